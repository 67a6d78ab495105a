// The reverse mortgage.
#include "items/loans/ZQFnRevMortgage.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnOwned.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/plans/ZQFnRRIF.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

TItemClass TRevMortgage::ClassInfo() { return ItemClassOf(icl::TRevMortgage); }

namespace {

double RmNum(const std::string& s, double Def) {
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, Def);
  return std::isfinite(v) ? v : Def;
}
const TPaysList* PropertyOwnership(const TFinItem* Loan) {
  const TFinItem* p = Loan->Parent();
  const TFinItem* own = p ? (p->Ownership ? p->Ownership : p) : nullptr;
  return own && own->Pays() && own->Pays()->Count() > 0 ? own->Pays() : nullptr;
}

// A repayment of the run's own: the automatic pay-down's, or the final repayment's.
bool RmIsRunsRepay(const TPay* P) { return P->Props() == "AUTOPD" || P->Props() == "AUTOPAYDOWN"; }

// The cut of a repayment to the balance: what the automatic pay-down added onto a repayment the
// planner typed gives first; what is left of the cut falls on the typed amount, as the run's value
// of the year, with the typed form kept ("TYPEDCUT") for the next recalculation.
void RmCutRepay(TFinItem* Repay, TPay* P, double To) {
  if (RmIsRunsRepay(P)) {
    P->SetNomVal(To);
    return;
  }
  const std::int32_t y = P->Year();
  if (HasAutoPayDownPart(Repay, y) && !(CutAutoPayDownParts(Repay, y, P->NomVal() - To) > 0.005)) return;
  typedwd::Keep(Repay, P, typedwd::kCutLine);
  P->SetNomVal(To);
  typedwd::Left(Repay, y, typedwd::kCutLine);
}

// A draw of the run's own: the automatic withdrawals'.
bool RmIsRunsDraw(const TPay* P) { return P->Props() == "AUTO"; }

// A projection's change of a draw the planner typed (raised to the year's least draw, cut to the
// credit left, or dropped): the typed form is kept (typedwd) and the change is the run's value of
// the year; the next recalculation starts from the typed amount again. Within a run each
// projection starts from what the draws held before the last one changed them
// (typedwd::kRunCutLine) and changes them anew, so that a cut follows the draws of the run's last
// projection, not the most the run's earlier trials drew.
void RmSetDraw(TFinItem* Withdraw, TPay* P, double To, bool InRun) {
  if (To == P->NomVal()) return;
  const bool typed = !RmIsRunsDraw(P);
  if (typed) {
    typedwd::Keep(Withdraw, P);
    if (InRun) typedwd::Keep(Withdraw, P, typedwd::kRunCutLine);
  }
  P->SetNomVal(To);
  if (typed) {
    typedwd::Left(Withdraw, P->Year());
    if (InRun) typedwd::Left(Withdraw, P->Year(), typedwd::kRunCutLine);
  }
}

// A draw of a year outside the loan's draws (before its start, from the year it is paid off), of
// nothing, or of a loan paid out in a lump sum: dropped for the run only, as above.
void RmDropDraw(TFinItem* Withdraw, int Index, bool InRun) {
  const TPay* p = Withdraw->Pays()->Get(Index);
  const std::int32_t y = p->Year();
  const bool typed = !RmIsRunsDraw(p);
  if (typed) {
    typedwd::Keep(Withdraw, p);
    if (InRun) typedwd::Keep(Withdraw, p, typedwd::kRunCutLine);
  }
  Withdraw->DeletePay(Index);
  if (typed) {
    typedwd::Left(Withdraw, y);
    if (InRun) typedwd::Left(Withdraw, y, typedwd::kRunCutLine);
  }
}

}  // namespace

void TRevMortgage::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  isLumpSum = RmNum(ss.Values("LumpSum"), 1) != 0;
  ItemASSETAUTOWD = RmNum(ss.Values("ASSETAUTOWD"), 0) != 0;
  ItemRETAUTOWD = RmNum(ss.Values("RETAUTOWD"), 0) != 0;
  MinDrawAnnual = RmNum(ss.Values("MinDrawAnnual"), 12000);
  MinDrawAnnualFirstYear = RmNum(ss.Values("MinDrawAnnualFirstYear"), 25000);
}

void TRevMortgage::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("LumpSum", isLumpSum ? "1" : "0");
  ss.SetValue("ASSETAUTOWD", ItemASSETAUTOWD ? "1" : "0");
  ss.SetValue("RETAUTOWD", ItemRETAUTOWD ? "1" : "0");
  ss.SetValue("MinDrawAnnual", FloatToStrDot(MinDrawAnnual));
  ss.SetValue("MinDrawAnnualFirstYear", FloatToStrDot(MinDrawAnnualFirstYear));
}

void TRevMortgage::AfterLoaded() {
  TFinItem::AfterLoaded();
  Withdraw = Repay = Fee = PaidByEstate = Interests = Income = nullptr;
  for (TFinItem* c : Children) {
    switch (c->Entry() ? c->Entry()->ItemClassNo : 0) {
      case -1: Withdraw = c; break;
      case -2: Repay = c; break;
      case -3: Fee = c; break;
      case -4: PaidByEstate = c; break;
      case -5: Interests = c; break;
      case -6: Income = c; break;
      default: break;
    }
  }
}

TDateTime TRevMortgage::MinDtStart(bool Def) {
  TDateTime r = 0;
  if (const TPaysList* own = PropertyOwnership(this); own && own->Get(0)->Count() > 0) {
    const TPay* first = own->Get(0);
    const TParty* youngest = first->Get(0)->Party;
    for (int i = 0; i < first->Count(); ++i) {
      const auto* p = dynamic_cast<const TParticipant*>(first->Get(i)->Party);
      if (p && p->Status() == PEOPLE_PRT && youngest && p->Birthday() > youngest->Birthday()) youngest = p;
    }
    if (youngest) r = youngest->BirthdayDate(55);
  }
  if (Def) r = std::max(r, TDateTime(ToFinDate(CurDate)));
  return r;
}

void TRevMortgage::AfterNewCreated(TSharesList* slOwners) {
  SetdtStart(MinDtStart(true));
  TFinItem::AfterNewCreated(slOwners);
  SpecProps().SetValue("AUTOWDSTART", "65");
  ApplyRate();
}

double TRevMortgage::GetPropertyValue(double Percent, TDateTime Start) {
  TFinItem* prop = Parent();
  if (!prop) return 0;
  int y, m, d;
  DecodeDate(Start, y, m, d);
  const TDateTime at = m <= 6 ? EncodeDate(y - 1, 12, 31) : Start;
  const TDateTime today = ToFinDate(CurDate);
  double value = 0;
  if (Start < today || (prop->dtStart() > today && prop->dtStart() > Start)) {
    const auto* owned = ItemAs<TOwned>(prop);
    const TFinItem* buySell = owned ? owned->BuySell : nullptr;
    const double buy = buySell ? RmNum(buySell->SpecProps().Values("BUY"), 0) : 0;
    value = RmNum(prop->SpecProps().Values("CurVal"), buy);
  } else {
    const TFinItem* own = prop->Ownership ? prop->Ownership : prop;
    const TPay* p = own->PayByYear(YearOf(ToFinDate(at)));
    value = p ? p->NomVal() : 0;
  }
  return value * Percent;
}

double TRevMortgage::GetNowValue(bool) {
  const TDateTime today = ToFinDate(CurDate);
  if (dtStart() > today) return 0;
  const TPay* p = PayByYear(YearOf(today));
  return p ? p->Val() : 0;
}

void TRevMortgage::ClearAutoPayDown() {
  TFinItem::ClearAutoPayDown();
  ApplyRate();
}

void TRevMortgage::ClearAutoPayDownForYear(std::int32_t Year) {
  TFinItem::ClearAutoPayDownForYear(Year);
  ApplyRate();
}

double TRevMortgage::SetAutoPayDown(double Value, std::int32_t Year, TParty* Party, double& UsedValue) {
  UsedValue = 0;
  const TPay* bal = PayByYear(Year);
  if (!bal || !(bal->NomVal() > 1) || !(Value > 0) || !Repay || !Repay->Pays() || !Party) return Value;
  TPay* p = Repay->PayByYear(Year);
  // A repayment the planner typed keeps its form: what this call adds is recorded apart, and the
  // cut to the balance that follows takes it back first.
  const bool typed = p && !RmIsRunsRepay(p);
  if (!p) {
    p = Repay->CreatePay(Year, 0, 0, "");
    if (!p) return Value;
    p->Clear();
    p->SetNomVal(0);
    p->SetNode(true);
  }
  const double old = p->NomVal();
  const double amount = std::min(bal->NomVal() + old, Value);
  p->AddAbsNomVal(Party, amount);
  if (typed) AddAutoPayDownPart(Repay, Year, Party->ID, amount);
  else p->SetProps("AUTOPD");
  ApplyRate();
  p = Repay->PayByYear(Year);
  const double added = MaxZero((p ? p->NomVal() : old) - old);
  // What this call took: an amount booked by an earlier call is not spent again.
  UsedValue = added;
  return Value - added;
}

void TRevMortgage::ApplyRate() {
  const TPaysList* own = PropertyOwnership(this);
  if (!own) return;
  TFinItemSplecProps& ss = SpecProps();
  // 1.
  const double r = RmNum(ss.Values("INT"), 0) / 100;
  TDateTime E = EncodeDate(std::clamp(own->Get(own->Count() - 1)->Year(), 1, 9999), 12, 31);
  const TPay* first = own->Get(0);
  TDateTime lastLife = 0;
  for (int i = 0; i < first->Count(); ++i)
    if (const TParty* p = first->Get(i)->Party) lastLife = std::max(lastLife, p->LifeExp);
  if (lastLife > 0 && lastLife < E) E = lastLife;
  if (ss.Values("PAYOFF") == "1") {
    const double po = RmNum(ss.Values("PAYOFFDATE"), 0);
    if (po > 0 && po < E) E = TDateTime(po);
  }
  const bool payInt = ss.Values("PAYINT") == "1";
  const std::int32_t endYear = YearOf(E);
  // Within a run the draws start from what they held before the last projection changed them;
  // the record of those changes is the run's alone.
  const bool inRun = typedwd::InRun(Withdraw);
  if (Withdraw && !Withdraw->SpecProps().Values(typedwd::kRunCutLine).empty()) {
    if (!inRun) Withdraw->SpecProps().SetValue(typedwd::kRunCutLine, "");
    // What the run left in a typed draw is what it holds now.
    else if (typedwd::Restore(Withdraw, typedwd::kRunCutLine)) typedwd::Note(Withdraw);
  }
  // 2.
  SetValue(GetPropertyValue(RmNum(ss.Values("PCNT"), 0) / 100, dtStart()));
  int sy, sm, sd;
  DecodeDate(dtStart(), sy, sm, sd);
  int ey, em, ed;
  DecodeDate(E, ey, em, ed);
  if (Pays()) {
    ClearPays();
    for (std::int32_t y = sy; y <= endYear; ++y) CreatePay(y, 0, 0, "");
  }
  for (TFinItem* c : {Withdraw, Repay})
    if (c) c->SetdtStart(dtStart());
  if (Withdraw) Withdraw->SpecProps().SetValue("Visible", isLumpSum ? "0" : "1");
  // 3. The final repayment of the last projection goes, also off a repayment the planner typed
  // (one the planner has changed since, outside a run, stands).
  TakeOffPayOffPart(Repay, typedwd::InRun(Repay));
  if (Repay && Repay->Pays())
    for (int i = Repay->Pays()->Count() - 1; i >= 0; --i) {
      const TPay* p = Repay->Pays()->Get(i);
      if (p->Props() == "AUTOPAYDOWN" || p->Year() < sy) Repay->DeletePay(i);
    }
  if (Withdraw && Withdraw->Pays())
    for (int i = Withdraw->Pays()->Count() - 1; i >= 0; --i) {
      const TPay* p = Withdraw->Pays()->Get(i);
      if (isLumpSum || p->Year() < sy || p->NomVal() == 0 || !(p->Year() < endYear)) RmDropDraw(Withdraw, i, inRun);
    }
  for (TFinItem* c : {Fee, PaidByEstate, Interests, Income})
    if (c) c->ClearPays();
  // 4.
  const TDateTime today = ToFinDate(CurDate);
  double B = 0, W = 0;
  bool firstDraw = true;
  if (Pays())
    for (int k = 0; k < Pays()->Count(); ++k) {
      TPay* bal = Pays()->Get(k);
      const std::int32_t y = bal->Year();
      B = k > 0 ? Pays()->Get(k - 1)->NomVal() : 0;
      if (k == 0 && isLumpSum) {
        B = Value();
        if (dtStart() > today) {
          if (Income) Income->AddNomValByYear(y, Value());
          if (Fee) Fee->AddNomValByYear(y, Fee->Value());
        }
      }
      double i = B * r;
      if (y == sy) i *= (13.0 - sm) / 12;
      if (y == endYear) i *= em / 12.0;
      B += i;
      if (TPay* w = Withdraw ? Withdraw->PayByYear(y) : nullptr) {
        double draw = std::max(w->NomVal(), firstDraw ? MinDrawAnnualFirstYear : MinDrawAnnual);
        draw = std::max(0.0, std::min(draw, Value() - W));
        RmSetDraw(Withdraw, w, draw, inRun);
        firstDraw = false;
        B += draw;
        W += draw;
      }
      if (TPay* rp = Repay ? Repay->PayByYear(y) : nullptr) {
        if (rp->NomVal() > B) RmCutRepay(Repay, rp, B);
        B -= rp->NomVal();
      }
      if (payInt && Interests) {
        Interests->AddNomValByYear(y, i);
        B -= i;
      }
      bal->SetNomVal(B);
      if (y == endYear && Repay && Repay->Pays()) {
        TPay* rp = Repay->PayByYear(y);
        if (rp && !RmIsRunsRepay(rp)) {
          // A repayment the planner typed in the year of the pay-off keeps its form: the rest of
          // the balance is added onto it and recorded apart.
          if (B != 0) AddPayOffPart(Repay, y, B);
          B = 0;
          bal->SetNomVal(0);
          continue;
        }
        if (!rp) {
          rp = Repay->CreatePay(y, 0, 0, "");
          if (rp) rp->SetNomVal(0);
        }
        if (rp) {
          rp->SetNomVal(rp->NomVal() + B);
          rp->SetNode(true);
          rp->SetProps("AUTOPAYDOWN");
          rp->Clear();
          rp->CopySharesFrom(bal);
        }
        B = 0;
        bal->SetNomVal(0);
      }
    }
  // 5.
  for (TFinItem* c : {static_cast<TFinItem*>(this), Income, Interests, Fee, PaidByEstate})
    if (c) CopyPayersFromPays(c, *own);
}

}  // namespace zq
