#pragma once
// The rental property (TRentProp): a building with its land whose gross income is rent. It adds
// the change of use into a residence (a deemed disposition at the conversion date and the split of
// the year's income), the value it starts with when a residence was converted into it, and the
// corporate product's tax-form accounts of rental income.
#include "items/assets/ZQFnBldLnd.h"

namespace zq {

class TRentProp : public TBldLnd {
public:
  using TBldLnd::TBldLnd;
  static TItemClass ClassInfo();

  TFinItem* OwnershipRP = nullptr;      // entry -8300: ownership of the rental part
  TFinItem* OwnershipHM = nullptr;      // entry -8255: ownership of the residence part
  TFinItem* TransOutToInd = nullptr;    // class -77
  TFinItem* TransInFromCorp = nullptr;  // class -78

  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  // In the trust product a trust's rental income goes to its settlor when the trust allocates it.
  void SetAccounts() override;
  using TFinItem::SetAccounts;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterChildDelete(TFinItem* FinItem) override;
  void AfterIncludeExclude() override;
  void ApplyRate() override;
  // The rental and its parts share the date; the change of use realises the gain unless the
  // rental's class is "0".
  void SetConversionDate(TDateTime Value) override;
  double GetFinDeductInterestForYear(TFinItem* Interest, std::int32_t Year) override;
  bool FinDeductInterestIsRentedShare(TFinItem* Interest, std::int32_t Year) override;
  // The change of use after the building-and-land projection.
  void ApplyConversionDate();

private:
  void SetCorporateAccounts();
  // After a gift the rent follows the owners year by year and goes to the receivers from the
  // gift date.
  void PassRentToDonees();
  // The income and expense children split at the change of use into a rental part and a
  // residence part, each rebuilt from its source child.
  void SplitConvertedChildren(TFinItem* Item, TDateTime Conv);
  // The rental part of a financing interest split at the change of use, in the conversion year;
  // nil in other years or without one.
  TFinItem* RentalPartOf(TFinItem* Interest, std::int32_t Year);
  void RebuildSplitChild(TFinItem* Q, bool Home, TDateTime Conv);
};

}  // namespace zq
