#pragma once
// The reverse mortgage on a residence: the owners borrow a share of the property's value as a
// lump sum at the start or as yearly draws; interest accrues on the balance (or is paid each
// year) and the whole balance is repaid at the end: the owners' last life expectancy, the end of
// the property's ownership or a chosen pay-off date. The item's own pays hold the balance at the
// end of each year.
#include <cstdint>

#include "items/core/ZQFnFinItem.h"

namespace zq {

class TRevMortgage : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TFinItem* Withdraw = nullptr;      // yearly draws (class -1)
  TFinItem* Repay = nullptr;         // repayments, manual or automatic (-2)
  TFinItem* Fee = nullptr;           // set-up fee: its own value (-3)
  TFinItem* PaidByEstate = nullptr;  // (-4)
  TFinItem* Interests = nullptr;     // interest paid each year (-5)
  TFinItem* Income = nullptr;        // the lump sum received (-6)
  bool isLumpSum = true;
  double MinDrawAnnual = 12000;
  double MinDrawAnnualFirstYear = 25000;

  TFinItem* GetAutoPayDownEntry() const override { return Repay; }
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  double GetNowValue(bool Refresh) override;
  void ClearAutoPayDown() override;
  void ClearAutoPayDownForYear(std::int32_t Year) override;
  double SetAutoPayDown(double Value, std::int32_t Year, TParty* Party, double& UsedValue) override;

  // The yearly balances, draws, interest and the final repayment.
  void ApplyRate();
  // The day the youngest principal owner of the property turns 55; with Def, not before today.
  TDateTime MinDtStart(bool Def);
  // The property's value for a start date, times Percent.
  double GetPropertyValue(double Percent, TDateTime Start);
};

}  // namespace zq
