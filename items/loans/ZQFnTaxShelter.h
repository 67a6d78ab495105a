#pragma once
// Two investment items with tax effects: a tax shelter (TTaxShelter), bought partly with cash and
// partly with borrowed money, which gives yearly deductions and on disposal a capital gain from
// its price, the cash put in, the deductions taken and the debt still owed (with a deemed
// disposition every 21 years when a trust holds it); and a donation of securities from an
// investment account (TDonShares), one donation per pay.
#include <cstdint>
#include <string>

#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFinItem.h"

namespace zq {

class TTaxShelter : public TAsset {
public:
  using TAsset::TAsset;
  static TItemClass ClassInfo();

  TFinItem* ShelterLossorDeduction = nullptr;  // class -11
  TFinItem* Exploration = nullptr;             // class -12
  TFinItem* CanadianFilm = nullptr;            // class -13
  TFinItem* DepletionAllowance = nullptr;      // class -14
  TFinItem* Fees = nullptr;                    // class -71
  TFinItem* FeesDed = nullptr;                 // class -72

  bool FinishEdit() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void SetMortgageProps(TMortgage* Mortgage) override;
  std::int32_t GQTaxYearForBasedOnEndDateEntry(std::int32_t Year, TParticipant* Party) override;
  void ApplyRate() override;
  void CalcDeemed() override;

  // The deductions taken up to LastYear: every pay of the deduction children (class below -10).
  double Deductions(std::int32_t LastYear) const;
  // The yearly growth rate in percent ("RATE" for "TYPE" "1", else 0).
  double ShelterRate() const;
  // The value at the sale: the price grown by the rate over the years held and the months of the
  // first and last years.
  double GrownPrice(double Buy) const;
  // The base deducted at disposal ("SELL").
  double DisposalBase(double Buy, double Cash, double Ded);

private:
  double BuyValue() const;
  // Runs the asset projection with the purchase set to the cash put in.
  void ProjectOnCash();
};

class TDonShares : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TFinItem* Expense = nullptr;  // class -1
  TFinItem* CG = nullptr;       // class -2
  TFinItem* ACB = nullptr;      // class -3

  bool FinishEdit() override;
  void AfterLoaded() override;
  bool CustomDetails() override { return true; }

  // The gain realised on a donation of RealDon from the pay's holding.
  double CalcCG(const TPay* Pay, double RealDon) const;
  void GetClsSubCls(std::int32_t& Cls, std::int32_t& SubCls) const;
  // False only when the account "PORTF" names withdraws into this very item.
  bool FromDefPort() const;
  // The pay's detailed allocation: its Props after the third field.
  static std::string GetDtlAlloc(const TPay* Pay);
};

}  // namespace zq
