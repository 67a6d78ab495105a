#pragma once
// Policies without a projection of their own: TImpRJInsurance, a corporation's life policy held in
// a plan that imports it (the insured, a benefit by year and the policy's value over time), and
// THInsurance, a plain insurance item.
#include <cstdint>
#include <memory>

#include "foundation/ZQFnDecl_Lists.h"
#include "items/core/ZQFnFinItem.h"

namespace zq {

class TImpRJInsurance : public TFinItem {
public:
  TImpRJInsurance(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TImpRJInsurance() override;
  static TItemClass ClassInfo();
  std::unique_ptr<TIndDblList> lValueOvertime;  // value of the policy by year
  TFinItem* Benefit = nullptr;                  // entry hint "Benefit"

  // Rebuilds the owners' yearly values: the living insured share each year equally.
  bool FinishEdit() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  TDateTime MaxDtEnd() override;

  // The insured whose death pays: the earliest life expectancy, the latest with "TYPE" 3.
  TParticipant* WhoDies();
  // The benefit of Year when Party dies in it, by the kind of cover.
  double GetBenefitIfDeadInYear(const TParty* Party, std::int32_t Year);
  // The value by year of the source's pays; a last value of 0 carries the one before it.
  void SaveValueOvertime(const TFinItem* Source);
};

class THInsurance : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  bool CanMoveTo() override { return true; }
};

}  // namespace zq
