// Model services of the residences: whether a residence's principal-residence period overlaps
// another's.
#include <algorithm>

#include "foundation/QvCrypt.h"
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

void TModelData::PopulateAllocateTo(TSharesList& List, std::int32_t TrustID) {
  List.Clear();
  // The settlors are the participants the trust's settlor items name by UID ("ParticipantUID").
  TFinItemList settlors;
  FindByClassOwned(&settlors, {ItemClassOf(icl::TTrSettlor)}, TrustID, false);
  std::vector<TParticipant*> found;
  for (TFinItem* s : settlors) {
    const auto uid = std::uint32_t(StrToInt62(s->SpecProps().Values("ParticipantUID")));
    if (TParticipant* p = uid != 0 ? GetParticipantByUID(uid) : nullptr) found.push_back(p);
  }
  for (TParticipant* p : found) List.AddShare(p, 100.0 / double(found.size()));
}

}  // namespace zq
