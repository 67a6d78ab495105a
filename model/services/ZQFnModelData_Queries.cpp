// Questions the withdrawal lists and the recalculation ask of the plan: which entries finance,
// which items are education expenses; the group recalculations run before a projection (fees,
// retirement plans, corporate class assets, living expenses); the copy of the previous balance.
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "pipeline/ZQFnAutoPayUtil.h"

namespace zq {

using namespace autopay;

bool TModelData::IsFinancingEntry(const TEntry* Entry) {
  if (!Entry) return false;
  const TItemClass c = ItemClassForEntry(Entry);
  auto is = [&](icl::TItemClassId id) { return c->InheritsFrom(ItemClassOf(id)); };
  return (is(icl::TMortgage) && !is(icl::TAnnuity)) || is(icl::TRevMortgage) || is(icl::TLineOfCredit) ||
         is(icl::TInsBLoan) || is(icl::TGMWP);
}

bool TModelData::IsEducationCashUse(const TFinItem* Item) const {
  if (!Item || !Item->oEntry) return false;
  const std::int32_t id = Item->oEntry->EntryID;
  return id == 1549 || id == 1553 || id == 1557 ||
         ItemClassForEntry(Item->oEntry)->InheritsFrom(ItemClassOf(icl::TEducationExpense));
}

void TModelData::CalculateAllPortfoliosFees() {
  TFinItemList l;
  FindByClass(&l, Classes({icl::TPortfolioFees}), false);
  for (TFinItem* fi : Items(l))
    if (Exactly(fi, {icl::TPortfolioFees}) && fi->Parent() && Kind(fi->Parent(), icl::TPortfolio))
      AutoPayCalls().CalculateManagementFee(fi->Parent());
}

void TModelData::ReCalcRetPlans() {
  TFinItemList l;
  FindByClassInherits(&l, Classes({icl::TRetPlan}), false);
  for (TFinItem* fi : Items(l)) AutoPayCalls().ApplyRate(fi);
}

void TModelData::ReCalculateRJAssetClasses() {
  TFinItemList l;
  FindByClass(&l, Classes({icl::TRJClassAsset}), false);
  for (TFinItem* fi : Items(l))
    if (Exactly(fi, {icl::TRJClassAsset})) AutoPayCalls().ApplyRate(fi);
}

void TModelData::GeneralExpRecalc() {
  TFinItemList l;
  FindByClass(&l, Classes({icl::TLSExp}), false);
  for (TFinItem* fi : Items(l))
    if (Exactly(fi, {icl::TLSExp})) fi->FinishEdit();
}

void TModelData::LockOldBalance() {
  fLockOldBalance = true;
  try {
    if (Balance) OldBalance.reset(Balance->Clone(this, true, -1).release());
    else OldBalance.reset();
  } catch (...) {
  }
}

void TModelData::FreeOldBalance() {
  try {
    OldBalance.reset();
  } catch (...) {
  }
}

void TModelData::UnLockOldBalance() { fLockOldBalance = false; }

}  // namespace zq
