// The optimisation of the automatic withdrawals: the taxable income a participant may still add
// in the year (below the OAS recovery threshold, inside a tax bracket or within the couple's
// combined-income target), the optimised-income rounds over the registered plans, the split of the
// joint expenses between the principals and the RRIF over-withdrawals into the TFSA room.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnAutoPayUtil.h"
#include "pipeline/ZQFnAutoWDRun.h"
#include "pipeline/ZQFnStrategy.h"

namespace zq::autowd {

using autopay::Kind;
using autopay::SwitchOn;

namespace {
// OverWithdrawRRIFs compares whole amounts: a pay going from 10000.4 to 10250.6 counts as 10000 to
// 10251, a gain of 251.
double RoundWhole(double v) { return RoundToDecimals(v, 0); }
}  // namespace

TParticipant* TAutoWDRun::OtherPrincipal(const TParticipant* P) const {
  if (P == Princ1) return Princ2;
  if (P == Princ2) return Princ1;
  return nullptr;
}

// Reads UsableRet, so Run must list the year's usable sources first. One target on either
// principal, or the combined-income target, is enough.
bool TAutoWDRun::SplitOptimisationYear(std::int32_t aYear) const {
  if (!md->PModelInfo() || !(md->PModelInfo()->TaxOpt & 64) || UsableRet.empty() || !Princ1 || !Princ2) return false;
  return OptimizeOAS(Princ1, aYear) || OptimizeTax(Princ1, aYear) || OptimizeOAS(Princ2, aYear) ||
         OptimizeTax(Princ2, aYear) ||
         md->OptimizeWDCombinedIncome.OptimizeTaxChecked(aYear);
}

// The tax room replaces the OAS room when both are asked for. Only an optimised call keeps the
// full negative room, which makes OptimisedWalk go through its list backwards.
void TAutoWDRun::ComputeRoom(TParticipant* P, bool Optimised, bool OAS, bool Tax, double OtherNeed,
                             double OtherTI1) {
  Room = 0;
  if (OAS) {
    double d = md->InflateTaxValue(OASRecoveryThreshold, Year) - TTLI;
    // The floor comes before the margin of 10: with income 5000 over the threshold the room is
    // -10, or -5010 when optimised.
    if (!Optimised) d = MaxZero(d);
    Room = d - 10;
  }
  if (!Tax) return;
  const TOptimizeWDCombinedIncome& ci = md->OptimizeWDCombinedIncome;
  if (ci.OptimizeTaxChecked(Year) && IsPrincipal(P)) {
    Room = ci.Inflate ? GrowByValueOverTime(CurYear + 1, Year, &md->GovInflRate(), ci.Amount, 0, 1) : ci.Amount;
    Room -= TI1 + 10;
    if (OtherPrincipal(P)) {
      Room -= OtherTI1 + LastPrincipalRoomUsed + 10;
      // At the start of the year the couple's room is shared in the proportion of their needs.
      if (YearStart && std::fabs(OtherNeed + Need) > 10 && OtherNeed < 500 && LastPrincipalRoomUsed == 0)
        Room = Room * Need / (OtherNeed + Need);
    }
    if (!Optimised) Room = MaxZero(Room);
    return;
  }
  const TTaxBrackets& brackets = GetBracketsByTaxCode(0);
  BracketIndexUsed = 1;
  // Index 3 of 5 brackets is used as it stands; an index of 1 or less, or one equal to the count,
  // falls back to 1.
  if (P->TaxBracketIndex > 1 && P->TaxBracketIndex < brackets.BracketCount(Year)) BracketIndexUsed = P->TaxBracketIndex;
  Room = BracketThreshold(brackets, BracketIndexUsed, Year, &md->GovInflRate()) - TI1;
  if (!Optimised) Room = MaxZero(Room);
  Room -= 10;
}

void TAutoWDRun::BuildOptimisedList(TParticipant* P) {
  OptimisedList.clear();
  if (!SplitOptimisation) return;
  // Walking backwards and inserting at the front keeps the order of UsableRet.
  for (auto it = UsableRet.rbegin(); it != UsableRet.rend(); ++it) {
    TAutoWD* s = *it;
    TParticipant* owner = s->fParty;
    // With P null the plans of both principals are taken, otherwise only those of P.
    if (!owner || (P ? owner != P : !IsPrincipal(owner))) continue;
    if (DrewMinMax.ValueExists(owner->ID) || owner->GetLastAutoWDYear() < Year) continue;
    if (!IsRegisteredDrawSource(s->fFI)) continue;
    OptimisedList.insert(OptimisedList.begin(), s);
  }
}

// Returns whether any round moved a draw. Each changed round is followed by a recalculation, so
// that the next one measures new balances; the loop ends after 19 rounds even if draws still move.
bool TAutoWDRun::OptimisedIncomeRounds(TParticipant* P, bool RecalcFirst) {
  BuildOptimisedList(P);
  if (OptimisedList.empty()) return false;
  if (RecalcFirst) RecalcYear(false, false, false);
  bool result = false;
  bool changed = true;
  const bool firstTrial = RoundCounter == 1;
  for (int round = 1; changed && round < 20; ++round) {
    changed = false;
    for (TParticipant* p : Allowed()) {
      if (!Alive(p)) continue;
      if (PartyTrialStep(Year, p, true, firstTrial) != 0) changed = true;
    }
    if (changed) {
      RecalcYear(false, false, false);
      result = true;
    }
  }
  return result;
}

void TAutoWDRun::OptimisedWalk() {
  if (std::fabs(Need) < 100 && Room >= 0) return;
  InOptimisedWalk = true;
  struct TReset {
    bool& b;
    ~TReset() { b = false; }
  } reset{InOptimisedWalk};
  // The walk runs over a copy, so a draw that rebuilds OptimisedList cannot invalidate the
  // iteration.
  const std::vector<TAutoWD*> list = OptimisedList;
  auto draw = [this](TAutoWD* s) {
    if (s->fParty != Party) return;
    const double x = -Need;
    if (Year < s->fWDStartYear)
      DrawFromSource(s, x);
    else
      DrawMinMaxPlan(s, x);
  };
  if (Room > 0)
    for (TAutoWD* s : list) draw(s);
  else
    for (auto it = list.rbegin(); it != list.rend(); ++it) draw(*it);
}

// Run passes the same FirstID and Two through all six lists, so principals found in different
// lists still count as two. A principal in its last year is not counted.
void TAutoWDRun::CheckTwoPrincipalSources(const std::vector<TAutoWD*>& List, bool& Two,
                                          std::int32_t& FirstID) const {
  for (TAutoWD* s : List) {
    if (Two) return;
    TParticipant* p = s->fParty;
    if (!IsPrincipal(p) || p->GetLastAutoWDYear() <= Year) continue;
    if (FirstID == 0)
      FirstID = p->ID;
    else if (FirstID != p->ID)
      Two = true;
  }
}

// Moves the split by 10 points away from the principal short of cash. At 50 with cash of -2000 and
// 3000 it becomes 40 and 60. Tried holds the year's earlier splits, so the search cannot swing
// back and forth.
bool TAutoWDRun::AdjustExpenseSplit(std::vector<double>& Tried) {
  if (!Princ1 || !Princ2) return false;
  double s1 = Princ1->SplitExpVals.GetVal(Year);
  if (std::find(Tried.begin(), Tried.end(), s1) == Tried.end()) Tried.push_back(s1);
  const double c1 = ItemPayValByYear(OwnedEntryItem(kCashPositionEntry, Princ1->ID), Year);
  const double c2 = ItemPayValByYear(OwnedEntryItem(kCashPositionEntry, Princ2->ID), Year);
  if (!(c1 < -500 || c2 < -500) || c1 * c2 >= 0) return false;
  auto tried = [&Tried](double v) { return std::find(Tried.begin(), Tried.end(), v) != Tried.end(); };
  const double s2 = 100 - s1;
  if (c1 < -500 && c2 > 500 && s1 > 0 && !tried(s1 - 10))
    s1 -= 10;
  else if (c2 < -500 && c1 > 500 && s2 > 0 && !tried(s1 + 10))
    s1 += 10;
  else
    return false;
  Princ1->SplitExpVals.PutVal(Year, s1);
  Princ2->SplitExpVals.PutVal(Year, 100 - s1);
  md->SplitExp(-1, s1, true, Year, Year);
  return true;
}

// The room is the distance to the target bracket less 200, capped by the TFSA limit: a target of
// 90000 and income of 80000 give 9800, cut to 7000 if that is the limit. A true result makes Run
// recalculate and try again.
bool TAutoWDRun::OverWithdrawRRIFs(TParticipant* P) {
  bool started = false;
  for (TAutoWD* s : OverWDSources)
    if (s->fParty == P && s->fWDStartYear <= Year) started = true;
  if (!started) return false;
  const double ti1 = md->Balance->FindVal("TI1", Year, P->ID, 0);
  double room = TAdditionalStrategyRRIFOverWithdrawals::FindTargetBracket(md, P->RRIFOverWDTaxBracketIndex, ti1, Year) -
                ti1 - 200;
  {
    TIndDblList limits;
    md->GetTFSALimits(limits, P, Year);
    const double tfsa = limits.GetVal(Year);
    if (tfsa < room) room = tfsa;
  }
  bool gained = false;
  for (TAutoWD* s : OverWDSources) {
    if (room <= 0) break;
    if (s->fParty != P || s->fWDStartYear > Year) continue;
    auto* plan = dynamic_cast<TRetPlan*>(s->fFI);
    if (Year == CurYear && plan && plan->WDAlreadyPayed()) continue;
    TFinItem* retWD = autopay::RoleChild(s->fFI, TAutoPayChild::RetWD);
    TPay* pay = retWD ? retWD->PayByYear(Year) : nullptr;
    if (!pay || !pay->Enabled()) continue;
    const TMinMax mm = ParseMinMax(pay->Props());
    // With a room of 7000, a Third of 20000 and 15000 already drawn, the amount is 5000; a Max of
    // 18000 cuts it to 3000. A Max of 0 sets no limit.
    double amount = std::min(room, mm.Third - pay->NomVal());
    if (mm.Max > 0) amount = std::min(amount, mm.Max - pay->NomVal());
    amount = MaxZero(amount);
    if (amount <= 0) continue;
    const double before = RoundWhole(pay->Val());
    pay->AddAbsNomVal(P, amount);
    if (s->fAWD) {
      const TPayer* share = pay->FindByPartyID(P->ID);
      s->fAWD->PayByYearEx(Year)->SetAbsNomVal(P, share ? pay->Val() * share->Share / 100 : 0);
    }
    autopay::ApplyRate(s->fFI);
    // Measured after ApplyRate, so the room falls by what the pay really gained and not by the
    // amount asked.
    const double gain = MaxZero(RoundWhole(pay->Val()) - before);
    if (s->fOverWD && gain > 0) {
      TPay* over = s->fOverWD->PayByYear(Year);
      if (!over) {
        over = s->fOverWD->PayByYearEx(Year);
        over->AddShare(P, 100);
      }
      // Gains add up over the rounds of a year: 1200 and then 300 leave 1500 on the
      // over-withdrawal child.
      over->SetNomVal(over->NomVal() + gain);
    }
    room -= gain;
    if (gain > 50) gained = true;
  }
  return gained;
}

}  // namespace zq::autowd
