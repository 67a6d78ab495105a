// The learning and home buyers' plans (withdrawals from a retirement plan and their repayment)
// and the retirement-plan tax data item.
#include "items/plans/ZQFnLLP.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

// Turns entered withdrawals into a repayment schedule and a yearly balance owed, for two kinds of
// plan that differ in limits, dates and payers. AfterLoaded finds the two child items and sets the
// limits; an edit of the plan itself goes through AfterChildEdit, which follows the linked expense
// and calls ApplyRate. ApplyRate gets the rules of the kind from CheckExpItem, GetPayers and
// AdjustRepayStartYear, trims the withdrawals and rebuilds the pays that GetNowValue reads. A
// separate tax data item resets its owner's tax values when it is deleted and no matching plan
// remains.
std::int32_t LpClassNo(const TFinItem* Item) {
  return Item && Item->Entry() ? Item->Entry()->ItemClassNo : 0;
}

// Nearest whole number, exact halves toward zero.
double LpRoundHalfDown(double v) {
  const double r = std::round(v);
  return std::fabs(v - std::trunc(v)) == 0.5 ? std::trunc(v) : r;
}

// The payer text of an item's first pay; empty without one.
std::string LpFirstPayers(const TFinItem* Item) {
  if (!Item || !Item->Pays() || Item->Pays()->Empty()) return {};
  return Item->Pays()->Get(0)->AsString();
}

// A year far from the plan's own years: the loops over years never run further than this.
constexpr std::int32_t kLpMaxSpan = 200;

}  // namespace

TItemClass TLLP::ClassInfo() { return ItemClassOf(icl::TLLP); }
TItemClass THBP::ClassInfo() { return ItemClassOf(icl::THBP); }
TItemClass TRRSPTaxInfo::ClassInfo() { return ItemClassOf(icl::TRRSPTaxInfo); }

// ---------------------------------------------------------------------------------------------
// Roles and creation

void TLLP::AfterLoaded() {
  // The roles are reset before the search, so a child that is gone leaves nil; the rest of the
  // code tests both for it.
  TFinItem::AfterLoaded();
  Withdraw = Repay = nullptr;
  for (TFinItem* c : Children) {
    const std::int32_t no = LpClassNo(c);
    if (no == -1) Withdraw = c;
    else if (no == -2) Repay = c;
  }
  WDYearLimit = 10000;
  WDAllLimit = 20000;
  WDYears = 4;
}

void THBP::AfterLoaded() {
  // The base call finds the children but also sets its own limits, so these values must come after
  // it.
  TLLP::AfterLoaded();
  WDYearLimit = 60000;
  WDAllLimit = 60000;
  WDYears = 1;
}

// The first repayment falls five years after the start. A plan begun in 2024 repays from 2029 to
// 2038 with an offset of 14, ten payments, and to 2039 with 15, eleven payments.
void TLLP::SetNewRepayDates(std::int32_t LastOffset) {
  if (!Repay) return;
  const std::int32_t y = YearOf(dtStart());
  Repay->SetdtStart(EncodeDate(y + 5, 1, 1));
  Repay->SetdtEnd(EncodeDate(y + LastOffset, 1, 1));
}

void TLLP::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  SetNewRepayDates(14);
}

void THBP::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  SetNewRepayDates(15);
}

// ---------------------------------------------------------------------------------------------
// The rules of the two kinds

bool TLLP::CheckExpItem(TFinItem* ExpItem, std::int32_t& FirstWDYear, std::int32_t& LastWDYear,
                        std::int32_t& LastRepayYear) {
  // A plan marked "PAST" needs no expense: its own start opens a window of 99 years, wide enough
  // to leave the entered withdrawals alone.
  if (lSpecProps->Values("PAST") == "1") {
    FirstWDYear = YearOf(dtStart());
    LastWDYear = FirstWDYear + 99;
    LastRepayYear = LastWDYear + 11;
    return true;
  }
  if (!ExpItem || !ExpItem->Pays() || ExpItem->Pays()->Empty()) return false;
  // The years follow the expense's payments: 2024 to 2027 set the last repayment year to 2038. An
  // expense without payments counts as none.
  FirstWDYear = ExpItem->Pays()->Get(0)->Year();
  LastWDYear = ExpItem->GetLastPayYear();
  LastRepayYear = LastWDYear + 11;
  return true;
}

// Only the start date of the expense matters here, so it needs no payments. A start in 2024 gives
// one withdrawal year, 2024, and repayment until 2039.
bool THBP::CheckExpItem(TFinItem* ExpItem, std::int32_t& FirstWDYear, std::int32_t& LastWDYear,
                        std::int32_t& LastRepayYear) {
  if (lSpecProps->Values("PAST") == "1") {
    FirstWDYear = YearOf(dtStart());
    LastWDYear = FirstWDYear + 99;
    LastRepayYear = FirstWDYear + 15;
    return true;
  }
  if (!ExpItem) return false;
  FirstWDYear = LastWDYear = YearOf(ExpItem->dtStart());
  LastRepayYear = FirstWDYear + 15;
  return true;
}

// A past plan takes the payers of the parent's holding. Otherwise those of the expense's first
// payment apply, and the withdrawals' own payers are the fallback when that payment names nobody.
std::string TLLP::GetPayers(TFinItem* ExpItem) {
  if (lSpecProps->Values("PAST") == "1") return LpFirstPayers(Parent() ? Parent()->Ownership : nullptr);
  if (ExpItem && ExpItem->Pays() && !ExpItem->Pays()->Empty() && ExpItem->Pays()->Get(0)->Count() > 0)
    return LpFirstPayers(ExpItem);
  return LpFirstPayers(Withdraw);
}

std::string THBP::GetPayers(TFinItem*) { return LpFirstPayers(Parent() ? Parent()->Ownership : nullptr); }

// Proposes a start two years after the last withdrawal year; the schedule uses it only if it is
// earlier than the start it already has.
std::int32_t TLLP::AdjustRepayStartYear(std::int32_t aWDYear, std::int32_t) { return aWDYear + 2; }
std::int32_t THBP::AdjustRepayStartYear(std::int32_t, std::int32_t aActRepayStartYear) {
  return aActRepayStartYear;
}

// ---------------------------------------------------------------------------------------------
// The schedule

void TLLP::ApplyRate(TFinItem* ExpItem) {
  // 1. Who owes, and who pays.
  TParticipant* party = nullptr;
  if (auto* plan = ItemAs<TRetPlan>(Parent())) party = plan->FindOwner();
  if (!party && lPays && !lPays->Empty() && lPays->Get(0)->Count() > 0)
    party = dynamic_cast<TParticipant*>(lPays->Get(0)->Get(0)->Party);
  // The payers, and the party taken from the item's own pays, are read before ClearPays, which
  // would remove that source.
  const std::string P = GetPayers(ExpItem);
  ClearPays();
  if (Repay) Repay->ClearPays();
  auto setPayers = [&](TPay* Pay) {
    if (md) Pay->SetAsString(P, md->Participants);
  };
  // 2. The withdrawal years.
  std::int32_t F = 0, W = 0, R = 0;
  const bool held = CheckExpItem(ExpItem, F, W, R);
  if (held) {
    // A past plan keeps the start that was entered; any other plan moves to the first year of its
    // expense.
    if (lSpecProps->Values("PAST") != "1") SetdtStart(EncodeDate(F, 1, 1));
    SetdtEnd(EncodeDate(R, 1, 1));
    // Amounts outside the plan's years are set to 0 here and deleted after the limits have been
    // applied.
    if (Withdraw)
      for (TPay* p : *Withdraw->Pays())
        if (p->Year() < YearOf(dtStart()) || p->Year() > W) p->SetNomVal(0);
  } else if (Withdraw) {
    // With neither an expense nor the past mark there is nothing to withdraw for, and the method
    // ends at the empty check below.
    Withdraw->ClearPays();
  }
  // 3. The withdrawals within the yearly and the total limits.
  if (Withdraw && !Withdraw->Pays()->Empty()) {
    const std::int32_t first = Withdraw->Pays()->Get(0)->Year();
    Withdraw->SetdtStart(dtStart());
    // The window counts from the first withdrawal: with four years and a first one in 2024 it
    // closes in 2027, with one year in 2024 itself.
    Withdraw->SetdtEnd(EncodeDate(first + WDYears - 1, 1, 1));
    const std::int32_t y0 = YearOf(dtStart()), y1 = first + WDYears - 1;
    double total = 0;
    // Runs backwards so that a deletion does not shift the entries still to be visited.
    for (int i = Withdraw->Pays()->Count() - 1; i >= 0; --i) {
      const std::int32_t y = Withdraw->Pays()->Get(i)->Year();
      if (y < y0 || y > y1) Withdraw->DeletePay(i);
    }
    for (TPay* p : *Withdraw->Pays()) {
      double v = std::min(p->NomVal(), double(WDYearLimit));
      // Cuts the withdrawal that crosses the total limit and leaves nothing for later ones. With
      // limits of 10,000 and 20,000, entries of 12,000, 9,000 and 5,000 become 10,000, 9,000 and
      // 1,000.
      if (total + v > WDAllLimit) v -= total + v - WDAllLimit;
      total = std::min(total + v, double(WDAllLimit));
      p->SetNomVal(v);
      setPayers(p);
    }
    // Once the zero entries are gone, the first and last pays are real withdrawals, which the
    // repayment years below rely on.
    for (int i = Withdraw->Pays()->Count() - 1; i >= 0; --i)
      if (Withdraw->Pays()->Get(i)->NomVal() <= 0) Withdraw->DeletePay(i);
  }
  if (!Withdraw || Withdraw->Pays()->Empty() || !Repay) {
    lSpecProps->SetValue("CV", "");
    return;
  }
  // 4. The repayment years.
  const std::int32_t fw = Withdraw->Pays()->Get(0)->Year();
  const std::int32_t lw = Withdraw->GetLastPayYear();
  const std::int32_t s = YearOf(Repay->dtStart()), e = YearOf(Repay->dtEnd());
  // An end before the start counts as length 0, which still leaves one repayment year.
  const std::int32_t length = std::clamp(e - s, 0, kLpMaxSpan);
  std::int32_t start = s;
  if (fw > start) start = fw;
  // Repayment starts no earlier than the first withdrawal and at most five years after it. With a
  // first withdrawal in 2024, an entered 2020 becomes 2024 and 2035 becomes 2029; the length is
  // kept.
  if (start > fw + 5) start = fw + 5;
  std::int32_t end = start + length;
  if (held) {
    const std::int32_t a = AdjustRepayStartYear(W, start);
    // The rule of the kind can only bring the start forward, and the end moves with it. If the
    // last expense year is 2024, a start in 2029 becomes 2026 and a length of 9 then ends in 2035.
    if (a < start) {
      start = a;
      end = start + length;
    }
    // Repayment lasts at least until the last withdrawal, so that one still has a year to be
    // repaid in.
    if (end < lw) end = lw;
  }
  Repay->SetdtStart(EncodeDate(start, 1, 1));
  Repay->SetdtEnd(EncodeDate(end, 1, 1));
  // 5. The balance falls by an equal share of each withdrawal each repayment year.
  std::int32_t n = end - start + 1;
  double B = 0, Q = 0;
  const std::int32_t from = YearOf(dtStart());
  for (std::int32_t y = from; y <= end && y <= from + kLpMaxSpan; ++y) {
    const double w = ItemPayValByYear(Withdraw, y);
    B += w;
    // n is the number of repayments left, so a withdrawal is spread over the remaining years only.
    // 10,000 taken before ten repayments adds 1,000 to each; a further 4,500 with nine left raises
    // them by 500.
    Q += n > 0 ? w / n : w;
    if (y >= start) {
      auto r = std::make_unique<TPay>(y);
      r->SetNomVal(Q);
      setPayers(r.get());
      Repay->AddPay(std::move(r));
      // The floor absorbs rounding remainders, so the last balance cannot drop below 0.
      B = MaxZero(B - Q);
      --n;
    }
    auto b = std::make_unique<TPay>(y);
    b->SetNomVal(B);
    // The balance belongs wholly to the plan's owner, while the repayments carry the payers found
    // at the start.
    if (party) b->AddShare(party, 100);
    AddPay(std::move(b));
  }
  // 6. What a plan of the past has withdrawn before this year.
  lSpecProps->SetValue("CV", "");
  if (lSpecProps->Values("PAST") == "1" && dtStart() < CurDate) {
    double cv = 0;
    // The current year counts only if the plan began in it. In 2025, a plan begun in 2023 with
    // 5,000 in each of 2023, 2024 and 2025 gives 10,000.
    for (TPay* p : *Withdraw->Pays())
      if (p->Year() < CurYear || (p->Year() == CurYear && YearOf(dtStart()) == CurYear)) cv += p->NomVal();
    lSpecProps->SetValue("CV", FloatToStrDot(LpRoundHalfDown(cv)));
  }
}

// ---------------------------------------------------------------------------------------------
// Editing

void TLLP::AfterChildEdit(TFinItem* FinItem) {
  if (FinItem) return;
  const std::int32_t eid = StrToIntDef(lSpecProps->Values("ExpEntryID"), -1);
  const std::int32_t iid = StrToIntDef(lSpecProps->Values("ExpItemID"), -1);
  TFinItem* exp = eid != -1 && iid != -1 && md ? md->FindByIDs(nullptr, eid, iid, false) : nullptr;
  if (exp) {
    std::int32_t F = 0, W = 0, R = 0;
    if (CheckExpItem(exp, F, W, R)) {
      // A plan starting in 2024 whose expense now begins in 2026 gives 2. For a past plan the
      // first year is its own start, so the shift is 0.
      const std::int32_t d = F - YearOf(dtStart());
      if (d != 0 && std::abs(d) <= kLpMaxSpan) {
        if (Withdraw) {
          std::vector<TPay*> pays(Withdraw->Pays()->begin(), Withdraw->Pays()->end());
          // Later years move first when shifting forward, so no pay lands on a year still
          // occupied: with 2024 and 2025 moved by one, 2025 goes to 2026 before 2024 takes its
          // place. The copied list keeps the walk independent of changes to the item's own.
          if (d > 0) std::reverse(pays.begin(), pays.end());
          for (TPay* p : pays) p->SetYear(p->Year() + d);
        }
        if (Repay) {
          Repay->SetdtStart(EncodeDate(YearOf(Repay->dtStart()) + d, 1, 1));
          Repay->SetdtEnd(EncodeDate(YearOf(Repay->dtEnd()) + d, 1, 1));
        }
      }
    }
    ApplyRate(exp);
  } else {
    // The expense can no longer be found, so the link is erased; unless the plan is marked past,
    // ApplyRate then drops its withdrawals.
    lSpecProps->SetValue("ExpEntryID", "");
    lSpecProps->SetValue("ExpItemID", "");
    ApplyRate(nullptr);
  }
  NotifyEdit();
  FinishEdit();
}

// Stores the link only; the schedule follows it at the next AfterChildEdit with nil. The ID -1
// stands for no link, as a blank setting also reads as -1.
void TLLP::SetExpItem(std::int32_t AEntryID, std::int32_t AItemID) {
  if (StrToIntDef(lSpecProps->Values("ExpEntryID"), -1) == AEntryID &&
      StrToIntDef(lSpecProps->Values("ExpItemID"), -1) == AItemID)
    return;
  lSpecProps->SetValue("ExpEntryID", std::to_string(AEntryID));
  lSpecProps->SetValue("ExpItemID", std::to_string(AItemID));
}

// Once a plan has run past its first calendar year, the value is last year's closing balance: in
// 2025 the pay of 2024. In the first year, or without such a pay, the withdrawn amount in "CV" is
// used, and outside the plan's dates the value is 0.
double TLLP::GetNowValue(bool) {
  if (dtStart() > CurDate || dtEnd() < CurDate) return 0;
  if (YearOf(dtStart()) < CurYear)
    if (const TPay* p = PayByYear(CurYear - 1)) return p->NomVal();
  const double v = StrToFloatDefDot(lSpecProps->Values("CV"), 0);
  return std::isfinite(v) ? v : 0;
}

// ---------------------------------------------------------------------------------------------
// The retirement-plan tax data

void TRRSPTaxInfo::BeforeDelete() {
  const TSharesList* owners = FindItemOwners(this);
  auto* p = owners && owners->Count() > 0 ? dynamic_cast<TParticipant*>(owners->Get(0)->Party) : nullptr;
  if (p && md) {
    TFinItemList plans;
    md->FindByClassOwned(&plans, {ItemClassOf(icl::TRRSP)}, p->ID, false);
    if (plans.Empty()) {
      for (TTaxVals v : {TAX_UNUSEDRRSP, TAX_UNDEDRRSP, TAX_PASTPA, TAX_PAR, TAX_RRSPOVER}) p->SetTaxVal(v, 0);
      const std::int32_t y = YearOf(CurDate) - 1;
      // Only an existing entry for last year is set to 0; no new one is created.
      if (p->IncomeVals.Find(y)) p->IncomeVals.PutVal(y, 0);
    }
  }
  TFinItem::BeforeDelete();
}

// The tie to TRRSP is reported for two products only; for others, or without a model, the list is
// empty.
TItemClassAr TRRSPTaxInfo::UsedByClasses() {
  if (md && (md->Product() == PROD_KX || md->Product() == PROD_KXUS)) return {ItemClassOf(icl::TRRSP)};
  return {};
}

}  // namespace zq
