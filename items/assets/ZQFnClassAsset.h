#pragma once
// Depreciable class assets: an asset whose tax cost is written off through a capital cost
// allowance class, bought (yearly additions, an undepreciated capital cost pool, a sale at the
// end) or leased (lease contracts, yearly lease payments and their deductible part).
//
// TBaseClassAsset holds what the personal (TClassAsset) and corporate (TRJClassAsset) forms
// share: the lease contract record and calculator, the lease deduction limit and the yearly
// projection, whose corporate differences are explicit branches.
//
// Sources: ZQFnClassAsset.cpp (the items, their settings, binding, creation and editing, the
// lease calculator), ZQFnClassAsset_Project.cpp (the yearly projection).
#include <cstdint>
#include <string>

#include "items/assets/ZQFnAsset.h"

namespace zq {

// One lease contract: the props text of an additions pay of a leased asset, 21 comma fields
// numbered from 1. Fields 1 and 18 to 20 are kept as read; a missing or unreadable number reads
// as 0. Write gives all 21 fields back.
struct TLeaseContract {
  static constexpr int FieldCount = 21;
  std::string Text[FieldCount];  // the fields as read (1-based number n at index n - 1)

  void Read(const std::string& Props);
  std::string Write() const;
  double Num(int Field) const;
  void SetNum(int Field, double Value);
  // A flag is set when its value rounds to a non-zero integer.
  bool Flag(int Field) const;
  // Term in months (field 2, rounded).
  std::int32_t Term() const;
  // First month, 1 to 12 (field 21: 0 or less counts as 1, above 12 as 12).
  std::int32_t FirstMonth() const;
  // The default contract of a new lease.
  static std::string Defaults();
};

class TBaseClassAsset : public TAsset {
public:
  using TAsset::TAsset;
  static TItemClass ClassInfo();

  // The deductible part of a year's lease cost CCA.
  double MaxLeaseDeduction(double MonthlyPayment, double CCA, std::int32_t iYear);

  // ---- shared by both forms ----
  bool IsLeased() const;
  bool IsVehicle() const;
  // Recomputes the computed fields of one lease contract; a term of 0 months leaves it unchanged.
  void CalcLease(TPay* Pay);
  // The latest of "ExpDate" and each contract's last month; 0 when neither gives a date.
  TDateTime LeaseEndDate();
  double MarketRateAtYear(std::int32_t Year);
  // The lease projection; Lease is the lease child (the buy-sell child when there is none).
  void ProjectLease(TFinItem* LeaseChild, TFinItem* LuxuryTaxChild, bool Personal);
  // The bought projection, personal or corporate.
  void ProjectBought(bool Corporate, TFinItem* LeaseChild, TFinItem* LuxuryTaxChild);
  // The year-end sale on 30 December of the pay's year.
  void YearEndSale(TPay* PayOwn, double Value, TSharesList* CostBases);
  // Moves an additions pay dated before the start year to the start year (a single pay only
  // when OnlyOne).
  void MoveEarlyAddition(bool OnlyOne);
  // "DSP" := one record of no disposition, dated 0.
  void StoreNoDisposition();
};

class TClassAsset : public TBaseClassAsset {
public:
  using TBaseClassAsset::TBaseClassAsset;
  static TItemClass ClassInfo();

  TFinItem* Lease = nullptr;          // hint "L": yearly lease payments
  TFinItem* Details = nullptr;        // hint "Details"
  TFinItem* SpendCashSell = nullptr;  // hint "SpendCashS"
  TFinItem* LuxuryTax = nullptr;      // hint "Luxury tax"

  bool FinishEdit() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  bool CustomDetails() override;
  using TAsset::ShiftDate;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  void FilterBenef(std::unique_ptr<TBenef>& Benef) override;
  TDateTime MaxDtEnd() override;
  double GetNowValue(bool Refresh) override;
  TDateTime MinDtStart() override;
  void ApplyRate() override;

  void SetDefHash();
  double PurchVal();
  double PurchaseValue();
  TPay* GetStartPay();
  TPay* StartPay() { return GetStartPay(); }
  bool CanContribute();
  bool IsSeparateDetails();
  // The owners' life-expectancy end date; Statuses empty: any participant caps it.
  TDateTime OwnersLifeExpEnd(bool AnyStatus);

protected:
  void SwitchBusinessVehicleAccounts();
};

class TRJClassAsset : public TBaseClassAsset {
public:
  using TBaseClassAsset::TBaseClassAsset;
  static TItemClass ClassInfo();

  TFinItem* Lease = nullptr;    // hint "L"
  TFinItem* CurrPay = nullptr;  // item class number -10

  bool FinishEdit() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  bool CustomDetails() override;
  TDateTime MaxDtEnd() override;
  TDateTime MinDtStart() override;
  void ApplyRate() override;
  std::int32_t GQTaxYearForBasedOnEndDateEntry(std::int32_t Year, TParticipant* Party) override;
  std::int32_t GQTaxYearForBasedOnStartDateEntry(std::int32_t Year, TParticipant* Party) override;

  void SetDefHash();
  double PurchVal();
  // A corporation's share of the immediate-expensing limit among associated corporations, and
  // the other associated corporations' use, by year 2022 to 2027.
  void CalcImmediateExpensingLimitPercent(TIndDblList& ImmediateExpensingLimitPercent,
                                          TIndDblList& OtherAssociatedImmediateExpensing);
};

}  // namespace zq
