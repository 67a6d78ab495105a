// The projection order of a registered plan built on the defined-contribution plan: withdrawal
// start, the pre-conversion withdrawals, successors, contribution end years, contributions, two
// runs of value and withdrawals, the pre-conversion withdrawals cut to what was paid, transfers,
// estate and totals, the pension adjustment and whether contributions follow the salary.
#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/plans/ZQFnRRIF.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

double DcpRound(double v) { return RoundToDecimals(v, 0); }

// Ends a contribution child on 1 January of its last year when it runs past it.
void DcpEndContribChild(TFinItem* Child, std::int32_t LastYear, bool ByEndYear) {
  if (!Child || !Child->Pays()) return;
  const std::int32_t lastPay = Child->Pays()->Empty() ? 0 : Child->Pays()->Last()->Year();
  if (lastPay > LastYear || (ByEndYear && YearOf(Child->dtEnd()) > LastYear))
    Child->ShiftDate(Child->dtStart(), EncodeDate(LastYear, 1, 1), nullptr, false);
}

}  // namespace

void TDCP::ApplyRate() {
  TProjection P;
  BeginProjection(P);
  CalcCon(P.Contribs);
  ProjectValues(P);
  SettleDCPWD(P);
  SetWDFirstYearFrequency();
  FinishProjection(P);
}

void TDCP::BeginProjection(TProjection& P) {
  // The first year's withdrawal rating; today in the plan's fiscal year; withdrawal start.
  SetWDFirstYearFrequency();
  P.D = ToFinDate(CurDate);
  P.Y0 = YearOf(P.D);
  P.S0 = CalcWDSTARTYear();
  // The withdrawals before conversion end with the year withdrawals start; the plan takes them
  //    at the end of each year.
  if (DCPWD) {
    // Within a run each projection cuts the withdrawals anew (SettleDCPWD) from what they held
    // before the last one cut them, so that a cut follows what the plan holds at the run's last
    // projection, not the least it held at any; the record of the cuts is the run's alone.
    if (!typedwd::InRun(DCPWD)) {
      typedwd::Drop(DCPWD, typedwd::kRunCutLine);
    } else if (typedwd::UndoLastProjection(DCPWD)) {
      // What the run left in a typed pay is what it holds now.
      typedwd::Note(DCPWD);
    }
    RestoreManualWDPays();
    std::int32_t endYear = YearOf(dtEnd());
    if (P.S0 > 0) endYear = std::min(endYear, P.S0);
    DCPWD->ShiftDate(DCPWD->dtStart(), EncodeDate(endYear, 12, 31), nullptr, true);
    if (DCPWD->Pays())
      for (TPay* p : *DCPWD->Pays()) P.WDEnd.PutVal(p->Year(), p->Val());
  }
  // Successors and the ownership's payers.
  SuccPplToBenef();
  if (Ownership) {
    Ownership->AdjustPays(Ownership->BenefsAct(), true, false);
    SetPayersFromBenef(Ownership, Ownership->BenefsAct(), nullptr, true);
  }
  // Contributions end with their last years.
  std::int32_t empY = 0, ownPY = 0, ownDMax = 0, ownDDef = 0;
  CalcLastConYears(empY, ownPY, ownDMax, ownDDef);
  DcpEndContribChild(EmpCon, empY, true);
  DcpEndContribChild(YourCon, ownPY, true);
  DcpEndContribChild(EmpConD, empY, false);
  DcpEndContribChild(YourConD, ownDDef, false);
  for (TFinItem* c : {EmpCon, YourCon}) {
    auto* con = ItemAs<TRetPlanCon>(c);
    if (!con || con->isTwoRates || !c->Pays()) continue;
    for (TPay* p : *c->Pays()) {
      const std::string rate = FloatToStrDot(p->NomVal());
      p->SetProps(rate + "," + rate);
    }
  }
}

void TDCP::SetLRIFInitVal(const TProjection& P) {
  if (P.Y0 < P.S0) {
    const TPay* p = Ownership ? Ownership->PayByYear(P.S0 - 1) : nullptr;
    LRIFInitVal = p ? DcpRound(p->Val()) : 0;
  } else {
    LRIFInitVal = Value();
  }
}

void TDCP::ProjectValues(TProjection& P) {
  // The locked-in fund starts at conversion.
  STARTYEAR = 0;
  if (PlanTYPE == 1) {
    STARTYEAR = P.S0;
    SetLRIFInitVal(P);
    LRIFPrevDep = LRIFPrevOut = LRIFPrevAnn = LRIFPrevRet = 0;
  }
  // Two runs of the yearly value: the second sees the values of the first (the locked-in start
  // value among them); during automatic withdrawals an ordinary plan runs once.
  CalcWD(&P.Contribs, &P.WDStart, &P.WDEnd);
  if (PlanTYPE == 1) SetLRIFInitVal(P);
  if (!(md && md->DoingAutoWD.Act && PlanTYPE != 1)) CalcWD(&P.Contribs, &P.WDStart, &P.WDEnd);
}

void TDCP::SettleDCPWD(TProjection& P) {
  if (!DCPWD || !DCPWD->Pays()) return;
  // Every withdrawal is cut to what the plan pays, those of an item the owner's automatic asset
  // withdrawals draw included: no withdrawal pays out what the plan never held. A typed pay the
  // cut changes is kept as typed first: the cut is this run's value of the year.
  const bool wdRet = lSpecProps->Values("WDRET") == "1";
  const std::int32_t wdYear = StrToIntDef(lSpecProps->Values("WDYEAR"), CurYear);
  // Within a run, the pays as they were before the cut, for the next projection to start from
  // (typedwd::ProjectedInRun); taken only when the cut changes a year.
  std::vector<std::unique_ptr<TPay>> before;
  bool cuts = false;
  if (typedwd::InRun(DCPWD)) {
    for (int i = 0; i < P.WDEnd.Count() && !cuts; ++i) {
      const std::int32_t y = P.WDEnd.Items(i)->Ind;
      const TPay* p = DCPWD->PayByYear(y);
      cuts = (p && p->Val() > P.WDEnd.Items(i)->Val) || (wdRet && y >= wdYear);
    }
    if (cuts) {
      before.reserve(std::size_t(DCPWD->Pays()->Count()));
      for (const TPay* p : *DCPWD->Pays()) before.push_back(p->Clone());
    }
  }
  for (int i = 0; i < P.WDEnd.Count(); ++i) {
    const std::int32_t y = P.WDEnd.Items(i)->Ind;
    const double paid = P.WDEnd.Items(i)->Val;
    TPay* p = DCPWD->PayByYear(y);
    // What the plan could not pay is not withdrawn.
    if (p && p->Val() > paid) {
      typedwd::Keep(DCPWD, p);
      p->SetVal(std::max(DcpRound(paid), 0.0));
      p->SetNomVal(DcpRound(p->NomVal()));
      typedwd::Left(DCPWD, y);
    }
    if (wdRet && y >= wdYear) {
      if (p && p->NomVal() != paid) typedwd::Keep(DCPWD, p);
      if (!p) {
        p = DCPWDPay(y);
        if (const TPay* own = Ownership ? Ownership->PayByYear(y) : nullptr)
          p->TSharesList::Assign(static_cast<const TSharesList*>(own));
        else if (Ownership && !Ownership->Pays()->Empty())
          p->TSharesList::Assign(static_cast<const TSharesList*>(Ownership->Pays()->Get(0)));
      }
      p->SetNomVal(paid);
      typedwd::Left(DCPWD, y);
    }
  }
  MarkPayNodes(DCPWD);
  typedwd::Note(DCPWD);
  if (cuts) {
    std::vector<const TPay*> was;
    was.reserve(before.size());
    for (const auto& p : before) was.push_back(p.get());
    typedwd::ProjectedInRun(DCPWD, was);
  }
}

void TDCP::FinishProjection(TProjection&) {
  // Transfers, estate and totals; then the pension adjustment and whether the contributions
  // follow the salary.
  Transfer();
  CalcEstate();
  CalcTotals();
  CalcExtraAnnTax(true);
  CalcPensionAdjustment();
  SetTiedToSal();
}

void TDCP::CalcPensionAdjustment() {
  if (!RRSPPA) return;
  RRSPPA->ClearPays();
  TParticipant* contributor = FindContributor();
  auto book = [&](std::int32_t Year, double Value) {
    TPay* p = AddItemNomValByYear(RRSPPA, Year, false, Value);
    if (p && p->Count() == 0 && contributor) p->AddShare(contributor, 100);
  };
  // A contribution counts in the next year's adjustment; this year's also in this year's when
  // contributions apply to the year before.
  auto add = [&](TFinItem* Child, bool Percent) {
    if (!Child || !Child->Pays()) return;
    for (const TPay* p : *Child->Pays()) {
      const double v = Percent ? ReadConRates(p->Props()).Amount : p->Val();
      if (v == 0) continue;
      book(p->Year() + 1, v);
      if (ApplyContribToPrevYear && p->Year() == CurYear) book(p->Year(), v);
    }
  };
  add(EmpCon, true);
  add(YourCon, true);
  add(EmpConD, false);
  add(YourConD, false);
}

void TDCP::SetTiedToSal() {
  if (ylEmpIncome->Empty()) return;
  const std::int32_t first = ylEmpIncome->Items(0)->Ind;
  const std::int32_t last = ylEmpIncome->Items(ylEmpIncome->Count() - 1)->Ind;
  for (TFinItem* c : {EmpCon, EmpConD, YourCon, YourConD}) {
    if (!c) continue;
    TDateTime from = 0, to = 0;
    GetEnabledPayDates(c, from, to);
    const bool tied = from != 0 && YearOf(from) == first && YearOf(to) == last;
    c->SpecProps().SetValue("TiedToSal", tied ? "1" : "0");
  }
}

}  // namespace zq
