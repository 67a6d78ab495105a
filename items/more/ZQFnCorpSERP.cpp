/*
 * Ties a corporation's supplementary pension to its key employees: the benefits item projects a
 * defined benefit plan, then rewrites the pays of the key-employee item above it, so the pension's
 * income turns up there as an expense. It takes the employee and the corporation from that parent
 * and looks the salaries up in the model. The contribution items keep the calculation of their
 * shared base and change its percent caps, its salary bounds or its dates.
 */
#include "items/more/ZQFnCorpSERP.h"

#include <functional>
#include <memory>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"

namespace zq {

TItemClass TSERP::ClassInfo() { return ItemClassOf(icl::TSERP); }
TItemClass TRJSERPBenefits::ClassInfo() { return ItemClassOf(icl::TRJSERPBenefits); }
TItemClass TRJSERP::ClassInfo() { return ItemClassOf(icl::TRJSERP); }
TItemClass TRJSERPHdr::ClassInfo() { return ItemClassOf(icl::TRJSERPHdr); }
TItemClass TRJEPSP::ClassInfo() { return ItemClassOf(icl::TRJEPSP); }
TItemClass TRJRRSP::ClassInfo() { return ItemClassOf(icl::TRJRRSP); }

namespace {

bool SerpIsBenefits(const TFinItem* Item) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(icl::TRJSERPBenefits));
}

// Restores an entry's proration mode on every way out.
struct TFPayRestore {
  TEntry* E;
  TFPay Mode;
  ~TFPayRestore() {
    if (E) E->FPay = Mode;
  }
};

}  // namespace

double TSERP::ApplyServYears(double, double Value) { return Value; }

TRJKeyEmplExp* TRJSERPBenefits::KeyParent() const { return ItemAs<TRJKeyEmplExp>(Parent()); }

void TRJSERPBenefits::CalcRates(bool) { ApplyRate(); }

TDateTime TRJSERPBenefits::MaxDtEnd() {
  const TRJKeyEmplExp* k = KeyParent();
  if (k && k->Employee) return k->Employee->LifeExp;
  return IncMonth(ToFinDate(CurDate), 12);
}

TParticipant* TRJSERPBenefits::FindOwner() {
  const TRJKeyEmplExp* k = KeyParent();
  return k ? k->Employee : nullptr;
}

void TRJSERPBenefits::ApplyRate() {
  TDBP::ApplyRate();
  TRJKeyEmplExp* k = KeyParent();
  if (!k || !k->Employee) return;
  // In a disability or critical-illness needs analysis the benefits stop with the event's year.
  std::int32_t stopYear = -1;
  // A separate flag tells "no event found" from a real year, so without a matching header no pay
  // is cut. With an event in 2030 the pay of 2030 stays and that of 2031 is dropped.
  bool stops = false;
  if (md && md->PModelInfo()) {
    const TNeeds needs = md->PModelInfo()->Needs;
    if (needs == NEEDS_KX_D || needs == NEEDS_KX_CI || needs == NEEDS_RJ_D || needs == NEEDS_RJ_CI)
      if (const TInsNeedHdr* h = md->FindInsNeedHdr(needs, k->Employee->UID)) {
        stopYear = YearOf(h->Date);
        stops = true;
      }
  }
  // Clearing comes before the test on TotalIncome, so a plan without total income leaves the
  // parent without pays instead of with old ones. A parent without an employee returned earlier
  // and keeps its pays.
  k->ClearPays();
  if (!TotalIncome) return;
  for (TPay* p : *TotalIncome->Pays()) {
    if (stops && p->Year() > stopYear) continue;
    auto np = std::make_unique<TPay>(p->Year());
    np->SetNomVal(p->NomVal());
    if (k->Corp) np->AddShare(k->Corp, 100);
    k->AddPay(std::move(np));
  }
}

void TRJSERPBenefits::FindEmpIncome(const std::vector<std::int32_t>&, bool FullYear, TIndDblList& List) {
  List.Clear();
  TRJKeyEmplExp* k = KeyParent();
  if (!k || !md || !k->Corp) return;
  TFinItemList salaries;
  // The search goes by the corporation, so it also finds other employees' salaries; the loop drops
  // those by comparing Employee.
  md->FindByClassOwned(&salaries, {TRJEmpSal::ClassInfo()}, k->Corp->ID, false);
  for (int i = salaries.Count() - 1; i >= 0; --i) {
    auto* s = ItemAs<TRJEmpSal>(salaries.Get(i));
    if (!s || s->Employee != k->Employee || !s->Pays()) continue;
    TEntry* e = s->Entry();
    // The mode is switched on the entry object itself, so it is saved before the switch and put
    // back at the end of each pass, after a continue or an exception too.
    TFPayRestore restore{e, e ? e->FPay : FP_ALL};
    if (FullYear && e && e->FPay == FP_DIV) e->FPay = FP_ALL;
    for (TPay* p : *s->Pays()) {
      if (!p->Enabled()) continue;
      // Each pay is rounded before it is added: two salaries of 100.40 in one year give 200, not
      // 201.
      List.FindOrAdd(p->Year())->Val += RoundToDecimals(p->GetValRated(false), 0);
    }
  }
}

void TRJSERP::AfterLoaded() {
  TRJPPContrib::AfterLoaded();
  MaxPcntSal = MaxPcntProf = 0;
}

void TRJSERP::SetContribBounds(const TFinItemList&) {}

TFinItem* TRJSERP::FindKeyEmpBenefits(const TParticipant* KeyEmployee) {
  for (TFinItem* c : Children) {
    const auto* k = ItemAs<TRJKeyEmplExp>(c);
    if (!k || c->isExclude() || !KeyEmployee || !k->Employee || k->Employee->ID != KeyEmployee->ID) continue;
    // The first included key-employee child with this employee's ID settles the answer: with no
    // benefits item or with two children it gives null, and later children are not tried.
    if (c->Children.Count() == 1 && SerpIsBenefits(c->Children.Get(0)) && !c->Children.Get(0)->isExclude())
      return c->Children.Get(0);
    return nullptr;
  }
  return nullptr;
}

void TRJSERPHdr::AfterNewCreated(TSharesList* slOwners) {
  TRJKeyEmplExp::AfterNewCreated(slOwners);
  // The lambda calls itself, which needs a named std::function. It goes down through other items
  // but stops at a benefits item, whose own children are not walked.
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
  // Shifting only when the dates differ keeps this from repeating: once the item has the salary
  // dates, a further call goes straight to the base calculation.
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
