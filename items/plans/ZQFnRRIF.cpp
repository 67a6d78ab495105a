// The retirement income fund: its first-year withdrawal share, the default start age, the minimum
// under an annuity bought with the whole fund, the owners' over-withdrawal strategy, and the
// yearly projection shared by the income funds.
#include "items/plans/ZQFnRRIF.h"

#include <algorithm>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnModelData.h"

namespace zq {

TItemClass TRRIF::ClassInfo() { return ItemClassOf(icl::TRRIF); }
TItemClass TLRIF::ClassInfo() { return ItemClassOf(icl::TLRIF); }
TItemClass TDCP::ClassInfo() { return ItemClassOf(icl::TDCP); }

double RateFromAge50(const double* Table, std::size_t Count, std::int32_t Age) {
  if (!Table || Count == 0) return 0;
  const std::int32_t i = std::clamp<std::int32_t>(Age - 50, 0, std::int32_t(Count) - 1);
  return Table[std::size_t(i)];
}

void ProjectIncomeFund(TRetPlan& Fund, bool RebuildBenefs) {
  Fund.SetWDFirstYearFrequency();
  Fund.SuccPplToBenef();
  if (TFinItem* own = Fund.Ownership) {
    own->AdjustPays(own->BenefsAct(), true, false);
    SetPayersFromBenef(own, own->BenefsAct(), nullptr, true);
    if (RebuildBenefs) own->StrToBenefs(true, false);
  }
  Fund.CalcWD(nullptr, nullptr, nullptr);
  // The withdrawal pays were rebuilt: the current year's rates itself again.
  Fund.SetWDFirstYearFrequency();
  Fund.Transfer();
  Fund.CalcEstate();
  Fund.CalcTotals();
  Fund.CalcExtraAnnTax(true);
}

namespace {

// The withdrawal child's frequency (0 yearly, 3 monthly) and month of a yearly withdrawal.
std::int32_t RfWDFreq(const TFinItem* RetWD) {
  return RetWD ? StrToIntDef(RetWD->SpecProps().Values("Freq"), 0) : 0;
}
std::int32_t RfWDMonth(const TFinItem* RetWD) {
  return RetWD ? StrToIntDef(RetWD->SpecProps().Values("Month"), 1) : 1;
}

// The owners of an item who take part in the over-withdrawal strategy.
template <class F>
void RfForOverWDOwners(const TFinItem* Item, F&& Fn) {
  const TSharesList* owners = TFinItem::FindItemOwners(Item);
  if (!owners) return;
  for (int i = 0; i < owners->Count(); ++i)
    if (auto* p = dynamic_cast<TParticipant*>(owners->Get(i)->Party))
      if (p->GetTaxVal(TAX_RRIFOVERWITHDRAWAL) > 0) Fn(p);
}

}  // namespace

double TRRIF::GetFirstYearWDVal(bool, TPay* Pay) {
  if (!Pay || Pay->Year() != CurYear) return 0;
  const std::int32_t f = RfWDFreq(RetWD);
  const bool fromAnnuity = f == 0 && lSpecProps->Values("PayedFromAnnuity") == "1";
  if (f == 0 && !fromAnnuity) return RfWDMonth(RetWD) < CurMonth ? 0 : Pay->NomVal();
  if (fromAnnuity) {
    // The annuity pays monthly from its first month: the year's amount is spread over the months
    // left, then rated for the part of the year. A month out of 1..12 counts as January.
    std::int32_t m = StrToIntDef(lSpecProps->Values("PayedFromAnnuityMonth"), 1);
    if (m < 1 || m > 12) m = 1;
    const double nominal = Pay->NomVal();
    struct Restore {
      TPay* P;
      double V;
      ~Restore() { P->SetNomVal(V); }
    } restore{Pay, nominal};
    Pay->SetNomVal(nominal * 12 / (13 - m));
    return Pay->GetValRated(true);
  }
  if (f == 3) return Pay->GetValRated(true);
  return Pay->NomVal();
}

void TRRIF::AfterLoaded() {
  TRetPlan::AfterLoaded();
  AutoOverWithdrawals = nullptr;
  for (TFinItem* c : Children)
    if (c->Entry() && c->Entry()->fHint == "AutoOverWithdrawals") {
      AutoOverWithdrawals = c;
      break;
    }
  SetWDFirstYearFrequency();
}

void TRRIF::AfterNewCreated(TSharesList* slOwners) {
  WDSTART = CalcWDStartDefValue(slOwners, 72);
  TRetPlan::AfterNewCreated(slOwners);
}

std::int32_t TRRIF::CalcWDStartDefValue(TSharesList* slOwners, std::int32_t) {
  auto* p = slOwners && slOwners->Count() > 0 ? dynamic_cast<TParticipant*>(slOwners->Get(0)->Party) : nullptr;
  if (!p) return 72;
  return std::min(p->AgeInYear(p->LifeExpYear()), 72);
}

double TRRIF::CalcWDMinRate(std::int32_t Age, std::int32_t Year, double LastValue) {
  if (HasAnnuityForFullValue(Year, true)) return 0;
  return TRetPlan::CalcWDMinRate(Age, Year, LastValue);
}

bool TRRIF::IsAutoWDItem(bool RetOnly) {
  if (TRetPlan::IsAutoWDItem(RetOnly)) return true;
  bool any = false;
  RfForOverWDOwners(this, [&](TParticipant*) { any = true; });
  return any;
}

std::int32_t TRRIF::GetAutoWDStartAge() {
  std::int32_t age = TRetPlan::GetAutoWDStartAge();
  RfForOverWDOwners(this, [&](TParticipant* p) { age = std::min(age, p->AgeInYear(p->RRIFOverWDFirstYear)); });
  return age;
}

void TRRIF::BeforeDelete() {
  if (TParticipant* owner = FindOwner(); owner && md) {
    TFinItemList funds;
    md->FindByClassOwned(&funds, {ClassInfo()}, owner->ID, false);
    if (funds.Count() == 1) owner->SetTaxVal(TAX_RRIFOVERWITHDRAWAL, 0);
  }
  TRetPlan::BeforeDelete();
}

void TRRIF::ApplyRate() {
  const typedwd::TProjectedPays typed(RetWD);
  ProjectIncomeFund(*this, false);
}

namespace typedwd {

TProjectedPays::TProjectedPays(TFinItem* Child) : fChild(Child && Child->Pays() ? Child : nullptr) {
  if (!fChild) return;
  fInRun = InRun(fChild);
  if (!fInRun) {
    Drop(fChild, kRunCutLine);
  } else if (UndoLastProjection(fChild)) {
    // The typed record follows what the pays hold again.
    Note(fChild);
  }
  fBefore.reserve(std::size_t(fChild->Pays()->Count()));
  for (const TPay* p : *fChild->Pays()) fBefore.push_back(p->Clone());
}

TProjectedPays::~TProjectedPays() {
  if (!fChild) return;
  try {
    std::vector<const TPay*> before;
    before.reserve(fBefore.size());
    for (const auto& p : fBefore) before.push_back(p.get());
    Projected(fChild, before);
    if (fInRun) ProjectedInRun(fChild, before);
  } catch (...) {
    // Only the allocator throws here: the pays hold the projection's values without their
    // record, as a plan saved before the typed pays were kept apart holds them.
  }
}

TInnerRunPays::TInnerRunPays(TModelData* Model) : fModel(Model && Running(Model) ? Model : nullptr) {
  if (!fModel) return;
  for (TFinItem* wd : ProjectedWithdrawals(*fModel)) {
    TSaved& s = fSaved.emplace_back();
    s.Child = wd;
    s.Record = Text(wd, kLine);
    s.LastProjection = Text(wd, kRunCutLine);
    // The recalculation's first projection starts from the typed pays, not from the run's last.
    Drop(wd, kRunCutLine);
    for (const TPay* p : *wd->Pays()) {
      s.Pays.push_back(p->Clone());
      s.ManualVals.push_back(p->ManualVal);
    }
    PutBack(wd);
  }
}

TInnerRunPays::~TInnerRunPays() {
  if (!fModel) return;
  try {
    // The children are looked up again: what the recalculation freed is left alone.
    const std::vector<TFinItem*> now = ProjectedWithdrawals(*fModel);
    for (TSaved& s : fSaved) {
      if (std::find(now.begin(), now.end(), s.Child) == now.end()) continue;
      TFinItem* wd = s.Child;
      for (int i = wd->Pays()->Count() - 1; i >= 0; --i) {
        const std::int32_t y = wd->Pays()->Get(i)->Year();
        if (std::none_of(s.Pays.begin(), s.Pays.end(), [&](const auto& p) { return p->Year() == y; }))
          wd->DeletePay(i);
      }
      // The pays the run holds stay the same objects (a projection's handler of the current year
      // stays on its pay).
      for (std::size_t i = 0; i < s.Pays.size(); ++i) {
        TPay* p = wd->PayByYear(s.Pays[i]->Year());
        if (!p) {
          p = s.Pays[i].get();
          wd->AddPay(std::move(s.Pays[i]));
        } else {
          p->Assign(s.Pays[i].get());
        }
        p->ManualVal = s.ManualVals[i];
      }
      if (Text(wd, kLine) != s.Record) SetText(wd, kLine, s.Record);
      if (Text(wd, kRunCutLine) != s.LastProjection) SetText(wd, kRunCutLine, s.LastProjection);
    }
  } catch (...) {
    // Only the allocator throws here: the run goes on from what the recalculation left, as
    // before such recalculations were told apart.
  }
}

}  // namespace typedwd

TFinItem* ProjectedWithdrawals(TFinItem* Plan) {
  if (ItemAs<TRRSP>(Plan) || ItemAs<TRRIF>(Plan)) return static_cast<TRetPlan*>(Plan)->RetWD;
  // The locked-in funds; of the plans built on them, the defined-contribution plan's projection
  // and the savings accounts' are their own.
  if (ItemAs<TLRIF>(Plan) && !ItemAs<TDCP>(Plan)) return static_cast<TRetPlan*>(Plan)->RetWD;
  return nullptr;
}

std::vector<TFinItem*> ProjectedWithdrawals(TModelData& md) {
  TFinItemList plans;
  md.FindByClassInherits(&plans, {ItemClassOf(icl::TRRSP), ItemClassOf(icl::TRRIF), ItemClassOf(icl::TLRIF)}, true);
  std::vector<TFinItem*> out;
  for (TFinItem* fi : plans)
    if (TFinItem* wd = ProjectedWithdrawals(fi); wd && wd->Pays() &&
                                                  std::find(out.begin(), out.end(), wd) == out.end())
      out.push_back(wd);
  return out;
}

}  // namespace zq
