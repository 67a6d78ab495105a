#pragma once
// The fee items of an account: the management-fee percent child (TPMF), the fee item that charges
// a yearly fee with sales tax and a tax-deductible copy (TPortfolioFees), the planning fee
// (TPlanningFees) and the fee charged once on the summed value of chosen accounts and split back
// over them (TAggregatedFees).
#include <cstdint>
#include <memory>
#include <string>

#include "items/plans/ZQFnPortfolio.h"

namespace zq {

// The management fee in percent of the account's value, by year; the projection writes the
// fee amounts into Expense.
class TPMF : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  TFinItem* Expense = nullptr;  // the first child; nil without children
  void AfterLoaded() override;
};

class TPortfolioFees : public TPortfolioBase {
public:
  TPortfolioFees(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TPortfolioFees() override;
  static TItemClass ClassInfo();

  bool fApplyHST = false;
  double fHSTRate = 0;
  TFinItem* TaxDeduction = nullptr;  // the first child
  std::string ManualPayers;
  std::unique_ptr<TIndDblList> PortfolioValues;

  bool ApplyHST() const { return fApplyHST; }
  double HSTRate() const { return fHSTRate; }

  // The fee on a portfolio value by the item's settings, and its sales tax (0 without ApplyHST).
  double GetManagementFee(const std::string& AllocRef, double& HST, double PortValue);
  double CalcHST(double Value) const { return Value * fHSTRate / 100; }
  // The sales-tax rate of the owners' first party's province index (0 above 13 or without
  // owners); nil owners: the payers of the item's first pay.
  double GetInitHSTRate(const TSharesList* Owners) const;
  static double HSTRateOfProvinceIndex(int Index);
  bool CanBeTaxDeductable() const;
  void AssignFee(const TPortfolioFees* Source);

  void ApplyRate();
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
};

// The planning fee: the kinds of account it covers, read by the engines.
class TPlanningFees : public TPortfolioFees {
public:
  using TPortfolioFees::TPortfolioFees;
  static TItemClass ClassInfo();
  bool IncludeSegFunds = false, IncludeTFSA = false, IncludeRRSPsRRIFs = false,
       IncludeDCPsLIRAsLIFsLRIFs = false;
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
};

class TAggregatedFees : public TPortfolioFees {
public:
  TAggregatedFees(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TAggregatedFees() override;
  static TItemClass ClassInfo();

  // The included accounts: in "PortList" (",id,id,") and not hidden.
  bool PortfolioIncluded(const TFinItem* Account) const;
  // Built once from the model's accounts; borrowed pointers.
  TFinItemList* PortList();
  void ClearPortList() { fPortList.reset(); }
  // Takes each included account's value of the year and zeroes its fee stores; the accounts that
  // deduct the fee from themselves are appended to List once.
  double PrepareCalculationForYear(std::int32_t Year, TFinItemList* List);
  // The year's fee split over the included accounts and their payers, posted to the balance.
  void CalculateYear(std::int32_t Year, double& TaxDeductible, TDateTime Today);

  void AfterNewCreated(TSharesList* slOwners) override;
  void BeforeDelete() override;

private:
  std::unique_ptr<TFinItemList> fPortList;
};

}  // namespace zq
