#pragma once
// A person's estate (TEstate): who inherits and in what shares, whether there is a will, and the
// special amounts left to named beneficiaries. Without a will the heirs come from the intestacy
// rules of the province where the person lives in the year of death. The heirs are the shares of
// the item's first beneficiary record, whose participant is the person.
#include <cstdint>

#include "items/core/ZQFnFinItem.h"

namespace zq {

class TEstate : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TFinItem* SpecAmounts = nullptr;       // class -1: the special amounts, a year before payment
  TFinItem* SpecAmountBenefs = nullptr;  // class -2: the amount and its beneficiaries

  TBenefList* GetBenefsAct() override;
  bool FinishEdit() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;

  // Whether a surviving partner of that tax status inherits on intestacy in the province.
  static bool SpouseEstateRights(std::int32_t ProvinceEntryID, std::uint8_t TaxStatus);
  // The heirs by the intestacy rules, into the first beneficiary record.
  void CreateIntestateBenefs();
  // The special-amounts pay from the beneficiaries' pay.
  void SaveSpecAmounts();

private:
  bool HasWill() const;
};

}  // namespace zq
