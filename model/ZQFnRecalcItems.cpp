// What the recalculation and the model services read and run of the item families.
#include "model/ZQFnRecalcItems.h"

#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnOwned.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCrdUse.h"
#include "items/loans/ZQFnGovPension.h"
#include "items/loans/ZQFnHealthIns.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRIF.h"
#include "items/plans/ZQFnRRSP.h"

namespace zq {

namespace recalc {

TFinItem* BuySell(TFinItem* Asset) {
  // A dynamic_cast of a nil pointer gives nil, so a nil Asset needs no test of its own.
  auto* o = dynamic_cast<TOwned*>(Asset);
  return o ? o->BuySell : nullptr;
}

const TSharesList* TransferredFrom(TFinItem* Asset) {
  // An empty list is answered like a missing one, so a caller that gets a pointer has at least one
  // entry. The asset keeps ownership; the pointer must not be freed or outlive its list.
  const TAsset* a = ItemAs<TAsset>(Asset);
  return a && a->slTransferredFromList && !a->slTransferredFromList->Empty() ? a->slTransferredFromList.get()
                                                                             : nullptr;
}

void DecodeDisp(TFinItem* Asset, TBenef& Benef) {
  // For a nil item Benef keeps what the caller put in it, so it should be set up beforehand.
  if (Asset) Asset->DecodeDisp(&Benef, -1);
}

void EncodeDisp(TFinItem* Asset, const TBenef& Benef) {
  if (Asset) Asset->EncodeDisp(&Benef, -1, -1);
}

TFinItem* RetWD(TFinItem* Plan) {
  auto* p = ItemAs<TRetPlan>(Plan);
  return p ? p->RetWD : nullptr;
}

TFinItem* DCPWD(TFinItem* Plan) {
  auto* p = ItemAs<TDCP>(Plan);
  return p ? p->DCPWD : nullptr;
}

TMeltdown GetMeltdown(TFinItem* Plan) {
  TMeltdown m;
  if (auto* p = ItemAs<TRetPlan>(Plan))
    m = {p->OldSubjectToMeltdown, p->SubjectToMeltdown, p->SubjectToMeltdownLastYear, p->SubjectToMeltdownFirstYear};
  return m;
}

void SetMeltdown(TFinItem* Plan, const TMeltdown& m) {
  // Writes back the same four fields that GetMeltdown reads, so the two can save and restore a
  // plan's state around a trial change.
  if (auto* p = ItemAs<TRetPlan>(Plan)) {
    p->OldSubjectToMeltdown = m.OldSubjectToMeltdown;
    p->SubjectToMeltdown = m.SubjectToMeltdown;
    p->SubjectToMeltdownLastYear = m.SubjectToMeltdownLastYear;
    p->SubjectToMeltdownFirstYear = m.SubjectToMeltdownFirstYear;
  }
}

void SaveWDValues(TFinItem* Plan) {
  if (auto* p = ItemAs<TRetPlan>(Plan)) p->SaveWDValues();
}

void RestoreWDValues(TFinItem* Plan) {
  if (auto* p = ItemAs<TRetPlan>(Plan)) p->RestoreWDValues();
}

void ClearMeltdown(TFinItem* Plan) {
  if (auto* p = ItemAs<TRetPlan>(Plan)) p->ClearMeltdown();
}

std::int32_t GetFirstMeltdownYear(TFinItem* Plan) {
  auto* p = ItemAs<TRetPlan>(Plan);
  return p ? p->GetFirstMeltdownYear() : -1;
}

void MeltdownToZero(TFinItem* Plan, std::int32_t FirstYear, std::int32_t LastYear) {
  if (auto* p = ItemAs<TRetPlan>(Plan)) p->MeltdownToZero(FirstYear, LastYear);
}

void ApplyRate(TFinItem* Item) {
  // Each match returns at once, so an item runs one projection at most, and the order of the tests
  // decides for an item that would match several.
  if (auto* p = ItemAs<TPortfolio>(Item)) return p->ApplyRate();
  if (auto* f = ItemAs<TFinanced>(Item)) return f->ApplyRate();
  if (auto* l = ItemAs<TLTCInsurance>(Item)) return l->ApplyRate();
}

TDateTime OASStartDate(TFinItem* OASCPP) {
  const auto* g = ItemAs<TOAS_CPP>(OASCPP);
  return g ? g->OASStartDate : 0;
}

TDivType DivType(TFinItem* CDiv) {
  auto* d = ItemAs<TCDiv>(CDiv);
  // The fallback is itself a valid kind, so a caller must know the item is a dividend before
  // relying on DIV_CDA.
  return d ? d->DivType : DIV_CDA;
}

TCrdUseType CrdUseType(TFinItem* Item) {
  // As with DivType, the fallback cannot be told from a real credit use of that kind.
  const auto* use = ItemAs<TCrdUse>(Item);
  return use ? use->CrdUseType : CRDUSE_REGDON;
}

}  // namespace recalc

}  // namespace zq
