#pragma once
// A debt of a private corporation held as an investment (TPCDebt, an asset): a bond or note
// bought at a percentage of its face value ("NV", "PRICE"), paying interest each year ("I") and
// sold or redeemed at the sale date for "SELL". Its value grows in a straight line from the cost
// to the sale price; the sale realises a gain or a loss, and a trust holder has it deemed
// disposed of every 21 years.
#include "items/assets/ZQFnAsset.h"

namespace zq {

class TPCDebt : public TAsset {
public:
  using TAsset::TAsset;
  static TItemClass ClassInfo();

  TFinItem* Income = nullptr;  // the yearly interest (entry item class -21)

  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  TDateTime MaxDtEnd() override;
  double GetNowValue(bool Refresh) override;
  void ApplyRate() override;
  void SetAccounts() override;
  using TAsset::SetAccounts;
  void CalcDeemed() override;

  double Spec(const char* Key) const;
  // The latest life expectancy among the owners.
  TDateTime OwnersLifeExp();
};

}  // namespace zq
