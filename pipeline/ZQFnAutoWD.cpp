// One source of the automatic withdrawals: its withdrawal child, start year, limits, the line of
// credit's cash factor and the clearing of earlier automatic values.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnCorpDebt.h"
#include "items/corporate/ZQFnRJIPPContrib.h"
#include "items/corporate/ZQFnShareholderLoan.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnLoans.h"
#include "items/plans/ZQFnRESP.h"
#include "items/plans/ZQFnRRIF.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "pipeline/ZQFnAutoPayUtil.h"
#include "pipeline/ZQFnAutoWDRun.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"
#include "platform/ZQStrings.h"

namespace zq {

using autopay::Exactly;
using autopay::Kind;
using autopay::KindOfAny;

namespace {

TFinItem* Child(TFinItem* fi, TAutoPayChild r) { return fi ? autopay::RoleChild(fi, r) : nullptr; }
std::int32_t StartYearOf(const TFinItem* fi) { return fi ? YearOf(fi->dtStart()) : 0; }
std::int32_t BirthYear(const TParticipant* p) { return p ? YearOf(p->Birthday()) : 0; }
std::int32_t SpecInt(TFinItem* fi, const char* Key, std::int32_t Default) {
  return StrToIntDef(fi->SpecProps().Values(Key), Default);
}
double SpecNumber(TFinItem* fi, const char* Key) { return StrToFloatDefDot(fi->SpecProps().Values(Key), 0); }

// The later of the year and, in a quick plan, the participant's first year that does not spend
// all cash.
std::int32_t QuickPlanStart(TFinItem* fi, TParticipant* p, std::int32_t Year) {
  TModelData* md = fi->md;
  if (md && md->isQuickPlan && p) Year = std::max(Year, md->FirstDoNoSpendAllCashYear(p->ID));
  return Year;
}

}  // namespace

TAutoWD::TAutoWD(TFinItem* FinItem, TParticipant* Participant, bool aForOverwithdrawals)
    : fParty(Participant), fFI(FinItem) {
  ClearTryResults();
  if (!fFI) return;
  fWDStartYear = fParty ? fParty->LifeExpYear() : 0;
  LimitedByOptimizedIncome = Exactly(fFI, {icl::TPortfolioX, icl::TPortfolioSeg, icl::TRRSP, icl::TDCP,
                                           icl::TRRIF, icl::TLRIF, icl::TDPSP, icl::TRDSP});
  auto planStart = [&] {
    if (KindOfAny(fFI, {icl::TTFSA, icl::TRDSP, icl::TEPSPPlan}) && fParty)
      return SpecInt(fFI, "AUTOWDSTART", 0) + BirthYear(fParty);
    return autopay::RetAutoWDStartYear(fFI);
  };
  if (autopay::EntryID(fFI) == 601) {
    fWD = fFI;
    fWDStartYear = StartYearOf(fFI);
  } else if (Kind(fFI, icl::TInsShareholderBLoan)) {
    fWD = Child(fFI, TAutoPayChild::Income);
    fWDStartYear = StartYearOf(fWD);
  } else if (Kind(fFI, icl::TIPPImp)) {
    fWD = Child(fFI, TAutoPayChild::Benefit);
    fWDStartYear = StartYearOf(fWD);
  } else if (Kind(fFI, icl::TRetPlan)) {
    if (Kind(fFI, icl::TDCP))
      fWD = Child(fFI, TAutoPayChild::DCPWD);
    else if (Kind(fFI, icl::TRDSP))
      fWD = Child(fFI, TAutoPayChild::RetWD2);
    fWDStartYear = planStart();
  } else if (Kind(fFI, icl::TPortfolioX)) {
    fWD = Child(fFI, TAutoPayChild::WithdrawAutoWD);
    fWDStartYear = fFI->GetRetWDStartYear(fParty);
  } else if (Kind(fFI, icl::TBankAccount)) {
    fWD = Child(fFI, TAutoPayChild::Withdrawals);
    fWDStartYear = fFI->GetRetWDStartYear(fParty);
  } else if (Kind(fFI, icl::TLoanToCorp)) {
    const auto* loan = ItemAs<TLoanToCorp>(fFI);
    const std::int32_t start = loan ? loan->GetStartLoanYear() : 0;
    fWDStartYear = QuickPlanStart(fFI, fParty, std::max(start, SpecInt(fFI, "RJWDFromYear", start)));
  } else if (Kind(fFI, icl::TLineOfCredit)) {
    fWD = Child(fFI, TAutoPayChild::Income);
    rInt = SpecNumber(fFI, "I") / 100;
    rPrinc = SpecNumber(fFI, "MP") / 100;
    if (fFI->Parent()) fWDStartYear = SpecInt(fFI, "AUTOWDSTART", 0) + BirthYear(fParty);
  } else if (Kind(fFI, icl::TRevMortgage)) {
    fWD = Child(fFI, TAutoPayChild::Withdraw);
    fWDStartYear = std::max(SpecInt(fFI, "AUTOWDSTART", 0) + BirthYear(fParty), StartYearOf(fFI));
  } else if (KindOfAny(fFI, {icl::TJQShares, icl::TTrBeneficiaryImp})) {
    fWDStartYear = QuickPlanStart(fFI, fParty, StartYearOf(fFI));
  } else if (Kind(fFI, icl::TJQDebt)) {
    const auto* debt = ItemAs<TJQDebt>(fFI);
    const std::int32_t start = (debt ? debt->GetStartDebtYear() : 0) + 1;
    fWDStartYear = QuickPlanStart(fFI, fParty, std::max(start, SpecInt(fFI, "RJWDFromYear", start)));
  }
  for (TFinItem* c : fFI->Children)
    if (c->FName == "Autowithdrawals") {
      fAWD = c;
      break;
    }
  if (Kind(fFI, icl::TRRIF)) {
    fOverWD = Child(fFI, TAutoPayChild::AutoOverWithdrawals);
    if (aForOverwithdrawals && fParty)
      fWDStartYear = std::max(fParty->RRIFMeltdownFirstYear,
                              BirthYear(fParty) + fFI->GetAutoWDStartAge());
  }
}

double TAutoWD::MaxWD(std::int32_t Year) const {
  if (!fFI) return 0;
  auto ownership = [Year](const TFinItem* fi) { return fi ? ItemPayValByYear(fi->Ownership, Year) : 0.0; };
  auto estate = [&] {
    if (fParty && Year == fParty->LifeExpYear() && fParty->StilAliveInLifeExpYear)
      return autopay::SellToEstateValue(fFI, Year, fParty);
    return 0.0;
  };
  if (Kind(fFI, icl::TPortfolio)) {
    const double v = KindOfAny(fFI, {icl::TRRSP, icl::TTFSA}) ? fFI->ValueInYear(Year) : MaxZero(ownership(fFI));
    return v + estate();
  }
  if (Kind(fFI, icl::TBankAccount)) return MaxZero(ownership(fFI));
  TFinItem* parent = fFI->Parent();
  if (KindOfAny(fFI, {icl::TLineOfCredit, icl::TRevMortgage}) && autopay::InGroup(parent, EGRP_HOME)) {
    double equity = ownership(parent);
    if (equity <= 0) return 0;
    for (TFinItem* c : parent->Children)
      if (KindOfAny(c, {icl::TMortgage, icl::TRevMortgage, icl::TLineOfCredit})) equity -= ownership(c);
    equity = MaxZero(equity);
    // A line of credit draws no more than the room left under its own limit.
    if (Kind(fFI, icl::TLineOfCredit)) equity = std::min(equity, MaxZero(autopay::CanDrawInYear(fFI, Year)));
    return equity;
  }
  if (Kind(fFI, icl::TLineOfCredit) && autopay::EntryID(fFI) == 1030)
    return MaxZero(autopay::CreditLimit(fFI, Year) - ownership(fFI));
  return 0;
}

double TAutoWD::MaxPB(std::int32_t Year) const {
  return fFI && fPB ? ItemPayValByYear(fFI->Ownership, Year) : 0;
}

double TAutoWD::PartOfPay(const TFinItem* Child, std::int32_t Year) const {
  if (!Child || !fParty) return 0;
  const TPay* pay = Child->PayByYear(Year);
  if (!pay) return 0;
  const TPayer* share = pay->FindByPartyID(fParty->ID);
  return share ? pay->Val() * share->Share / 100 : 0;
}

double TAutoWD::WDByYear(std::int32_t Year) const { return PartOfPay(fWD, Year); }
double TAutoWD::PBByYear(std::int32_t Year) const { return PartOfPay(fPB, Year); }

double TAutoWD::ValueInYear(std::int32_t Year) const {
  if (!fFI) return 0;
  double v = fFI->ValueInYear(Year);
  if (Kind(fFI, icl::TPortfolio) && fParty && Year == fParty->LifeExpYear() && fParty->StilAliveInLifeExpYear)
    v += autopay::SellToEstateValue(fFI, Year, fParty);
  return v;
}

bool TAutoWD::ClearOld(bool Auto) {
  bool changed = false;
  auto walk = [&](TFinItem* item, bool deleteFrozen) {
    if (!item || !item->Pays()) return;
    if (item == fWD && item->Parent()) item->Parent()->BeforeClearAutoWD();
    for (int i = item->Pays()->Count() - 1; i >= 0; --i) {
      TPay* pay = item->Pays()->Get(i);
      if (pay->Props() == "AUTO") {
        item->DeletePay(i);
        changed = true;
      } else if (Auto) {
        // A source that keeps its typed pays keeps the pay as typed before its growth rule is
        // frozen (or, on a disability savings plan, before the run drops it: the solver makes
        // the payments): the next run starts from the pay as typed.
        const double v = pay->Val();
        if (item == fWD && autowd::TypedDrawChild(fFI) == fWD &&
            (deleteFrozen || pay->RuleNo() != 1 || pay->RuleVal() != 0 || pay->NomVal() != v))
          typedwd::Keep(item, pay);
        pay->SetRuleNo(1);
        pay->SetRuleVal(0);
        pay->SetNomVal(v);
        if (deleteFrozen) {
          item->DeletePay(i);
          changed = true;
        }
      }
    }
  };
  // The projection that ran before the solver cut the typed draws to what the account held with
  // the last run's automatic pays still in it; those pays go here and the account is projected
  // again, so it starts from the draws as typed, as a run without them starts.
  if (fWD && fWD->Pays() && autowd::TypedDrawChild(fFI) == fWD &&
      std::any_of(fWD->Pays()->begin(), fWD->Pays()->end(), [](const TPay* p) { return p->Props() == "AUTO"; }))
    typedwd::Restore(fWD);
  walk(fWD, Kind(fFI, icl::TRDSP));
  walk(fPB, false);
  return changed;
}

bool TAutoWD::ClearRetWD() {
  if (!Kind(fFI, icl::TRetPlan)) return false;
  TFinItem* retWD = Child(fFI, TAutoPayChild::RetWD);
  if (!retWD || !retWD->Pays()) return false;
  std::int32_t lastYear = -1;
  const bool meltdown = autopay::SubjectToMeltdown(fFI, lastYear);
  bool changed = false;
  for (int i = 0; i < retWD->Pays()->Count(); ++i) {
    TPay* pay = retWD->Pays()->Get(i);
    if (meltdown && pay->Year() <= lastYear) continue;
    if (pay->NomVal() != 0 || pay->Val() != 0) changed = true;
    pay->SetRuleNo(1);
    pay->SetRuleVal(0);
    pay->SetNomVal(0);
  }
  return changed;
}

void TAutoWD::SaveOldVals() {
  OldVals.Clear();
  if (!Kind(fFI, icl::TLineOfCredit) || !fParty) return;
  TFinItem* interest = Child(fFI, TAutoPayChild::Interest);
  if (!interest || !interest->Pays()) return;
  for (int i = 0; i < interest->Pays()->Count(); ++i) {
    const TPay* pay = interest->Pays()->Get(i);
    if (const TPayer* share = pay->FindByPartyID(fParty->ID))
      OldVals.PutVal(pay->Year(), pay->Val() * share->Share / 100);
  }
}

double TAutoWD::CalcInt(std::int32_t Year) const {
  if (!Kind(fFI, icl::TLineOfCredit) || !fParty) return 0;
  TFinItem* interest = Child(const_cast<TFinItem*>(fFI), TAutoPayChild::Interest);
  const TPay* pay = interest ? interest->PayByYear(Year) : nullptr;
  const TPayer* share = pay ? pay->FindByPartyID(fParty->ID) : nullptr;
  if (!share) return 0;
  return pay->Val() * share->Share / 100 - OldVals.GetVal(Year);
}

double TAutoWD::CashFactor(std::int32_t Year) const {
  const TFinItem* holder = fFI->Parent() && Kind(fFI->Parent(), icl::TFinanced) ? fFI->Parent() : fFI;
  const TPay* pay = holder->Ownership ? holder->Ownership->PayByYear(Year) : nullptr;
  const TPayer* share = pay && fParty ? pay->FindByPartyID(fParty->ID) : nullptr;
  const double s = share ? share->Share / 100 : 1;
  const double m = Year == CurYear ? 13.0 - CurMonth : 12.0;
  const double f = 1 - (rInt + rPrinc) * m / 12 * s;
  return std::isfinite(f) ? std::max(f, kMinCashFactor) : kMinCashFactor;
}

double TAutoWD::WDToCF(std::int32_t Year, double WD) const { return fFI ? WD * CashFactor(Year) : WD; }
double TAutoWD::CFToWD(std::int32_t Year, double CF) const { return fFI ? CF / CashFactor(Year) : CF; }

void TAutoWD::PayOff() {
  if (!Kind(fFI, icl::TLineOfCredit) || !fFI->Ownership) return;
  TFinItem* asset = fFI->Parent();
  if (!Kind(asset, icl::TAsset)) return;
  TFinItem* sell = Child(asset, TAutoPayChild::Sell);
  if (!sell || !sell->Pays() || sell->Pays()->Count() == 0) return;
  // A sale switched off, or of nothing, sells nothing: the line is not paid off.
  const TPay* sale = sell->Pays()->Get(0);
  if (!sale->Enabled() || !(sale->NomVal() > 0)) return;
  const std::int32_t year = sale->Year();
  const TPay* balance = fFI->Ownership->PayByYear(year);
  // What the line still owes at the end of the year of the sale, after its own projection (which
  // pays it off there when it reads the sale itself): a line that owes nothing is paid nothing.
  const double owed = balance ? balance->NomVal() : 0;
  if (!(owed > 0)) return;
  TFinItem* payDowns = Child(fFI, TAutoPayChild::PayDowns);
  if (!payDowns) return;
  TPay* pay = payDowns->PayByYear(year);
  const auto runs = [](const TPay* P) { return P->Props() == "AUTO" || P->Props() == "AUTOPD" || P->Props() == "ASSET"; };
  if (pay && !runs(pay)) {
    // A pay-down the planner typed keeps its form: the rest owed is added onto it and recorded
    // apart, and the next projection takes it off again.
    AddPayOffPart(payDowns, year, owed);
    return;
  }
  if (!pay) {
    auto p = std::make_unique<TPay>(year);
    p->GraphType = 1;
    p->SetNode(true);
    pay = p.get();
    payDowns->AddPay(std::move(p));
    pay->SetNomVal(0);
    pay->CopySharesFrom(balance);
    pay->SetProps("AUTO");
  }
  // The run's own pay-down of the year pays the rest owed as well.
  pay->SetNomVal(pay->NomVal() + owed);
}

void TAutoWD::Recalc() {
  if (!fFI) return;
  if (Kind(fFI, icl::TLineOfCredit)) {
    autopay::LineCalcAll(fFI, false);
  } else if (Kind(fFI, icl::TRevMortgage)) {
    autopay::ApplyRate(fFI);
  } else if (Kind(fFI, icl::TBankAccount)) {
    autopay::CalcAll(fFI);
  } else if (Kind(fFI, icl::TTFSA)) {
    autopay::ApplyRate(fFI);
    TModelData* md = fFI->md;
    if (!md || !fParty) return;
    TFinItemList others;
    md->FindByClassOwned(&others, autopay::Classes({icl::TTFSA}), fParty->ID, false);
    for (TFinItem* t : others) {
      if (t == fFI) continue;
      TFinItem* unused = autopay::RoleChild(t, TAutoPayChild::ContribUnusedLimit);
      if (unused && unused->Pays() && unused->Pays()->Count() > 0 && !t->ContribChecked(fParty->ID))
        autopay::ApplyRate(t);
    }
  } else {
    autopay::ApplyRate(fFI);
  }
}

void TAutoWD::ClearTryResults() {
  fTryVals.Clear();
  fTryResults.Clear();
  fTryVals.Add(0);
}

double TAutoWD::FindTryVal(double NeedValue) const {
  if (fTryResults.Count() < 4 || std::fabs(NeedValue) <= 100) return NeedValue;
  TXYPoints points;
  bool negative = false;
  const int n = std::min(fTryVals.Count(), fTryResults.Count());
  for (int i = 0; i < n; ++i) {
    points.Set(fTryVals.Get(i), -fTryResults.Get(i));
    negative = negative || fTryResults.Get(i) < 0;
  }
  if (!negative || n == 0) return NeedValue;
  return EstimateXForY(points, 0) - fTryVals.Get(fTryVals.Count() - 1);
}

namespace autowd {

namespace {

std::vector<TFinItem*> EducationWithdrawals(TModelData& md) {
  std::vector<TFinItem*> out;
  TFinItemList plans;
  md.FindByClassInherits(&plans, {ItemClassOf(icl::TRESP)}, true);
  for (TFinItem* fi : plans)
    if (auto* plan = ItemAs<TRESP>(fi); plan && plan->Withdraw && plan->Withdraw->Pays()) out.push_back(plan->Withdraw);
  return out;
}

// The typed draw children of every source that keeps them.
std::vector<TFinItem*> TypedDrawChildren(TModelData& md) {
  TFinItemList sources;
  md.FindByClassInherits(&sources,
                         {ItemClassOf(icl::TDCP), ItemClassOf(icl::TRDSP), ItemClassOf(icl::TBankAccount),
                          ItemClassOf(icl::TLineOfCredit), ItemClassOf(icl::TRevMortgage)},
                         true);
  std::vector<TFinItem*> out;
  for (TFinItem* fi : sources) {
    // A corporation's guaranteed loan to its shareholder is drawn by the shareholder's plan: its
    // typed draws come back as that plan's solver starts (typedwd::StartDraws), not as the
    // corporation's own plan is recalculated, which keeps the draws of the solution.
    if (Kind(fi, icl::TInsSBLoan)) continue;
    if (TFinItem* wd = TypedDrawChild(fi); wd && wd->Pays()) out.push_back(wd);
  }
  return out;
}

// The children a corporate pension plan's own projection cuts to what the plan holds: an
// individual pension plan's benefits, a retirement compensation plan's withdrawals.
std::vector<TFinItem*> CutChildren(TModelData& md) {
  std::vector<TFinItem*> out;
  if (md.Product() != PROD_RJ) return out;
  TFinItemList plans;
  md.FindByClassInherits(&plans, {ItemClassOf(icl::TRJIPPContrib)}, true);
  for (TFinItem* fi : plans) {
    auto* plan = ItemAs<TRJIPPContrib>(fi);
    if (!plan) continue;
    if (plan->Benefit && plan->Benefit->Pays()) out.push_back(plan->Benefit);
    if (auto* rca = ItemAs<TRJRCAContrib>(fi); rca && rca->WD && rca->WD->Pays()) out.push_back(rca->WD);
  }
  return out;
}

// The children the automatic pay-down pays into, of every liability: a line of credit's and a
// reverse mortgage's pay-downs (which their projections also cut to what is owed), a card's, a
// mortgage's prepayments.
std::vector<TFinItem*> PayDownChildren(TModelData& md) {
  TFinItemList l;
  md.FindByClassInherits(&l,
                         {ItemClassOf(icl::TLineOfCredit), ItemClassOf(icl::TRevMortgage),
                          ItemClassOf(icl::TCreditCard), ItemClassOf(icl::TMortgage)},
                         true);
  std::vector<TFinItem*> out;
  for (TFinItem* fi : l) {
    auto* m = ItemAs<TMortgage>(fi);
    if (TFinItem* c = m ? m->Prepayments : fi->AutoPayDownEntry(); c && c->Pays()) out.push_back(c);
  }
  return out;
}

}  // namespace

TFinItem* TypedDrawChild(TFinItem* Source) {
  if (!Source) return nullptr;
  if (auto* plan = ItemAs<TDCP>(Source)) return plan->DCPWD;
  if (Kind(Source, icl::TRDSP)) return Child(Source, TAutoPayChild::RetWD2);
  if (Kind(Source, icl::TRetPlan) || autopay::EntryID(Source) == 601) return nullptr;
  if (Kind(Source, icl::TBankAccount)) return Child(Source, TAutoPayChild::Withdrawals);
  if (Kind(Source, icl::TLineOfCredit)) return Child(Source, TAutoPayChild::Income);
  if (Kind(Source, icl::TRevMortgage)) return Child(Source, TAutoPayChild::Withdraw);
  return nullptr;
}

void RestoreTypedMinMax(TModelData& md) {
  TFinItemList plans;
  md.FindByClassInherits(&plans, {ItemClassOf(icl::TRDSP)}, true);
  for (TFinItem* fi : plans) {
    auto& props = fi->SpecProps();
    const std::string now = props.Values("MINMAX");
    const std::string typed = props.Values(kTypedMinMaxLine);
    if (!now.empty()) {
      // A setting the solver has not emptied yet, or the planner's since the run before.
      if (typed != now) props.SetValue(kTypedMinMaxLine, now);
    } else if (!typed.empty()) {
      props.SetValue("MINMAX", typed);
    }
  }
}

bool RestoreTypedWithdrawals(TModelData& md, bool DropAutomatic) {
  bool changed = false;
  RestoreTypedMinMax(md);
  for (TFinItem* c : CutChildren(md))
    if (typedwd::Restore(c, typedwd::kCutLine)) changed = true;
  // A pay-down the planner changed since the last run is the planner's: the run's parts on it are
  // forgotten. One the last run cut comes back as typed, without what was added onto the cut.
  for (TFinItem* c : PayDownChildren(md)) {
    typedwd::Drop(c, typedwd::kRunCutLine);
    DropEditedAutoPayDownParts(c);
    bool restored = false;
    if (typedwd::Holds(c, typedwd::kCutLine)) {
      for (const TPay* p : *c->Pays())
        if (typedwd::Kept(c, p->Year(), typedwd::kCutLine)) {
          DropAutoPayDownParts(c, p->Year());
          DropPayOffPart(c, p->Year());
        }
      restored = typedwd::Restore(c, typedwd::kCutLine);
      if (restored) changed = true;
    }
    // A card carried unchanged is projected by no step of the run: one that holds pay-downs is
    // projected as the run starts, so that it takes none of them. A card paid monthly takes the
    // pay-downs put back in the same way before any step reads them.
    if (auto* card = ItemAs<TCreditCard>(c->Parent());
        card && (restored || (!card->PaidMonthly() && c->Pays()->Count() > 0)))
      card->CalcAll();
  }
  for (TFinItem* wd : TypedDrawChildren(md)) {
    // The cuts of the run before are no part of this one.
    typedwd::Drop(wd, typedwd::kRunCutLine);
    if (typedwd::Restore(wd)) changed = true;
    // The run before's automatic pays go before anything projects: the steps that open the run
    // project the accounts, and a draw of the run before read there moves what they leave.
    if (!DropAutomatic) continue;
    for (int i = wd->Pays()->Count() - 1; i >= 0; --i)
      if (wd->Pays()->Get(i)->Props() == "AUTO") {
        wd->DeletePay(i);
        changed = true;
      }
  }
  // An education plan's projection writes its withdrawals into the pays the planner typed (the
  // equal withdrawals its search finds, what is left in the last year): each typed pay is kept as
  // the run starts, and the next run starts from it again.
  for (TFinItem* wd : EducationWithdrawals(md)) {
    if (typedwd::Restore(wd)) changed = true;
    for (const TPay* p : *wd->Pays()) typedwd::Keep(wd, p);
  }
  // A retirement savings plan's and an income fund's withdrawals: the plan's projection sets each
  // year's on the typed pays (the minimum, the maximum, what the plan holds), the meltdown and the
  // solver add to them or clear them. Each typed pay is kept as the run starts; what the last
  // projection of the run before changed is no part of this one.
  for (TFinItem* wd : ProjectedWithdrawals(md)) {
    typedwd::Drop(wd, typedwd::kRunCutLine);
    if (typedwd::PutBack(wd)) changed = true;
  }
  return changed;
}

void NoteTypedWithdrawals(TModelData& md) noexcept {
  try {
    for (TFinItem* wd : TypedDrawChildren(md)) {
      typedwd::Drop(wd, typedwd::kRunCutLine);
      typedwd::Note(wd, true);
    }
    for (TFinItem* wd : EducationWithdrawals(md)) typedwd::Note(wd, true, true);
    for (TFinItem* wd : ProjectedWithdrawals(md)) {
      typedwd::Drop(wd, typedwd::kRunCutLine);
      typedwd::Note(wd, true, true);
    }
    for (TFinItem* c : CutChildren(md)) typedwd::Note(c, true, false, typedwd::kCutLine);
    for (TFinItem* c : PayDownChildren(md)) {
      typedwd::Drop(c, typedwd::kRunCutLine);
      typedwd::Note(c, true, false, typedwd::kCutLine);
      NoteAutoPayDownParts(c);
    }
  } catch (...) {
    // A run that ends by an exception has left its values in the pays all the same; the record of
    // the last projection of each plan stands.
  }
}

}  // namespace autowd

}  // namespace zq
