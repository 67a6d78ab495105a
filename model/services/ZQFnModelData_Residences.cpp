// Model services of the residences and the assets: whether a residence's principal-residence
// period overlaps another's, and the expense items that belong to an asset.
#include <algorithm>

#include "items/assets/ZQFnAsset.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"

namespace zq {

namespace {

bool IsPrincipalResidenceItem(TAsset* A) {
  return A && A->oEntry && A->oEntry->Groups.Contains(EGRP_HOME) && A->BuySell &&
         A->BuySell->SpecProps().Values("CG") == "NO";
}

}  // namespace

bool TModelData::CheckPrimRes(double& StartDate, double& EndDate, TFinItem* Asset) {
  TFinItemList assets;
  FindByClassInherits(&assets, ItemClassOf(icl::TAsset), false);
  for (TFinItem* f : assets) {
    if (f == Asset) continue;
    auto* a = ItemAs<TAsset>(f);
    if (!IsPrincipalResidenceItem(a)) continue;
    // A residence converted to rental is a principal residence up to its conversion only.
    const double end = a->ConversionDate() != 0 ? a->ConversionDate() : a->dtEnd();
    if (StartDate <= end && a->dtStart() <= EndDate) return false;
  }
  return true;
}

void TModelData::ListAssetExpenses(TFinItem* Asset, TFinItemList& List) {
  auto* a = ItemAs<TAsset>(Asset);
  if (!a) return;
  for (TFinItem* c : a->Children) {
    const TEntry* e = c->Entry();
    const bool expense = (e && e->EntryType && e->EntryType->ID == 14) || c == a->OperatingExp ||
                         c == a->PropertyTaxes;
    if (expense && List.IndexOf(c) < 0) List.Add(c);
  }
}

void TModelData::PopulateAllocateTo(TSharesList&, std::int32_t) {
  ZQ_PENDING("TModelData::PopulateAllocateTo");
}

}  // namespace zq
