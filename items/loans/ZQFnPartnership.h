#pragma once
// A party's interest in a partnership: the yearly share of its result split into profits and
// losses (TPartnership), one contribution of capital turned into one income pay
// (TPartnershipAddCapital), and the amounts a partnership pays out to its partners
// (TPartnershipPaid), which the joint-venture ownership sets year by year.
#include <cstdint>

#include "items/core/ZQFnFinItem.h"
#include "items/corporate/ZQFnCDivInpType.h"

namespace zq {

class TPartnership : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TFinItem* Income = nullptr;   // class -1: profits
  TFinItem* Expense = nullptr;  // class -2: losses

  bool FinishEdit() override;
  void AfterLoaded() override;
};

class TPartnershipAddCapital : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TFinItem* Income = nullptr;  // class -1
  TDateTime AddDate = 0;
  double AddAmount = 0;
  double AddCommission = 0;
  double AddProceeds = 0;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void NotifyEdit() override;
  void AfterLoaded() override;
  // The proceeds as one income pay of the contribution's year, held by the first owner.
  void ApplyRate();
};

class TPartnershipPaid : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TCDivInpType InpType = CDivINP_ALL;
  double InpPcnt = 0;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  // The amount of Year from the cash available, by InpType.
  void AdjustForYear(std::int32_t Year, double CashValue);
};

}  // namespace zq
