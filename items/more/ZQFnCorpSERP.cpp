#include "items/more/ZQFnCorpSERP.h"

#include <functional>

#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnModelData.h"

namespace zq {

TItemClass TRJSERP::ClassInfo() { return ItemClassOf(icl::TRJSERP); }
TItemClass TRJSERPHdr::ClassInfo() { return ItemClassOf(icl::TRJSERPHdr); }
TItemClass TRJEPSP::ClassInfo() { return ItemClassOf(icl::TRJEPSP); }
TItemClass TRJRRSP::ClassInfo() { return ItemClassOf(icl::TRJRRSP); }

namespace {

bool SerpIsBenefits(const TFinItem* Item) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(icl::TRJSERPBenefits));
}

}  // namespace

void TRJSERP::AfterLoaded() {
  TRJPPContrib::AfterLoaded();
  MaxPcntSal = MaxPcntProf = 0;
}

void TRJSERP::SetContribBounds(const TFinItemList&) {}

TFinItem* TRJSERP::FindKeyEmpBenefits(const TParticipant* KeyEmployee) {
  for (TFinItem* c : Children) {
    const auto* k = ItemAs<TRJKeyEmplExp>(c);
    if (!k || c->isExclude() || !KeyEmployee || !k->Employee || k->Employee->ID != KeyEmployee->ID) continue;
    if (c->Children.Count() == 1 && SerpIsBenefits(c->Children.Get(0)) && !c->Children.Get(0)->isExclude())
      return c->Children.Get(0);
    return nullptr;
  }
  return nullptr;
}

void TRJSERPHdr::AfterNewCreated(TSharesList* slOwners) {
  TRJKeyEmplExp::AfterNewCreated(slOwners);
  std::function<void(TFinItem*)> walk = [&](TFinItem* Item) {
    for (TFinItem* c : Item->Children) {
      if (!c) continue;
      if (SerpIsBenefits(c)) c->AfterNewCreated(slOwners);
      else walk(c);
    }
  };
  walk(this);
}

void TRJEPSP::AfterLoaded() {
  TRJPPContrib::AfterLoaded();
  MaxPcntSal = MaxPcntProf = 0;
}

void TRJEPSP::Calculate() {
  TDateTime s = 0, e = 0;
  if (GetStartEndSalaryDates(s, e) && (s != dtStart() || e != dtEnd())) {
    // The shift takes the salary years and calculates.
    ShiftDate(dtStart(), dtEnd(), nullptr, false);
    return;
  }
  TRJPPContrib::Calculate();
}

void TRJEPSP::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  TDateTime s = 0, e = 0;
  if (GetStartEndSalaryDates(s, e)) {
    AStart = s;
    AEnd = e;
  }
  TRJPPContrib::ShiftDate(AStart, AEnd, CausedBy, SoftMode);
}

void TRJRRSP::AfterLoaded() {
  TRJPPContrib::AfterLoaded();
  MaxPcntSal = 18;
}

double TRJRRSP::MaxConConst(TModelData* Model, std::int32_t Year) { return RJRRSPMaxConConst(Model, Year); }

}  // namespace zq
