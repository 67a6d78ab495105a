/*
 * Works out what a pension plan receives each year from its contribution children and how that
 * splits among the members. Edits, deletions, exclusions and date shifts all lead to Calculate,
 * which limits the contributions to the salary years, fills the Received child year by year and
 * copies the totals into the plan's own pays. Percent caps and a yearly maximum per member shape
 * each amount. The derived plans set their percents after loading, and TRJDPSP also gathers the
 * owner's other plans first, because their contributions use up its yearly maximum.
 */
#include "items/corporate/ZQFnCorpPension.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnKeyEmpl.h"
#include "items/corporate/ZQFnRJIPPContrib.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

TItemClass TRJPPContrib::ClassInfo() { return ItemClassOf(icl::TRJPPContrib); }
TItemClass TRJDCP::ClassInfo() { return ItemClassOf(icl::TRJDCP); }
TItemClass TRJDBP::ClassInfo() { return ItemClassOf(icl::TRJDBP); }
TItemClass TRJDPSP::ClassInfo() { return ItemClassOf(icl::TRJDPSP); }

namespace {

constexpr std::int32_t kPpGroupParticipant = 1;
constexpr std::int32_t kPpGroupPayrollEntry = 5741;
constexpr std::int32_t kPpSalaryEntry = 5742;
// A plan's years never run longer than this.
constexpr std::int32_t kPpMaxPlanYears = 1000;

// Reads an entry that prorates by dividing over the months as one that pays the whole year at its
// end, for as long as the guard lives.
class TPpFullYearProration {
public:
  explicit TPpFullYearProration(const TFinItem* Item) : e(Item ? Item->Entry() : nullptr) {
    // Changes the entry itself, so anything reading that entry while the guard lives sees FP_END.
    // An entry with another setting is left alone.
    if (e && e->FPay == FP_DIV) {
      e->FPay = FP_END;
      changed = true;
    }
  }
  ~TPpFullYearProration() {
    // Runs on an exception too. A nested guard finds FP_END, changes nothing and so restores
    // nothing, leaving that to the outer one.
    if (changed) e->FPay = FP_DIV;
  }
  TPpFullYearProration(const TPpFullYearProration&) = delete;
  TPpFullYearProration& operator=(const TPpFullYearProration&) = delete;

private:
  TEntry* e;
  bool changed = false;
};

double PpFullYearVal(const TFinItem* Item, std::int32_t Year) {
  TPpFullYearProration guard(Item);
  return ItemPayValByYear(Item, Year);
}

// Two objects with the same ID count as one party. A null matches nothing, not even another null.
bool PpSameParty(const TParty* A, const TParty* B) { return A && B && (A == B || A->ID == B->ID); }

bool PpHasOwnPays(const TFinItem* Item) { return Item->Pays() && Item->Pays()->Count() > 0; }

// Visits the children that carry contributions: a child without pays is looked through to its
// children; excluded children and Skip are left out when SkipExcluded.
void PpForContributionChildren(TFinItem* Item, const TFinItem* Skip, bool SkipExcluded,
                             const std::function<void(TFinItem*)>& Visit) {
  for (TFinItem* c : Item->Children) {
    if (!c || c == Skip) continue;
    if (SkipExcluded && c->isExclude()) continue;
    // Visit therefore gets only children with at least one pay, which lets SetContribBounds use
    // Pays() unchecked. With SkipExcluded, an excluded child hides everything below it.
    if (!PpHasOwnPays(c)) PpForContributionChildren(c, Skip, SkipExcluded, Visit);
    else Visit(c);
  }
}

}  // namespace

double RJRRSPMaxConConst(TModelData* md, std::int32_t Year) {
  return md ? md->InflateTaxValue(RRSPDollarLimit, Year) : 0;
}

// ---------------------------------------------------------------------------------------------
// Shared routines

double TRJPPContrib::SumEmpSal(std::int32_t Year, const TFinItemList& lEmpSal, const TParty* Corp,
                               const TParticipant* Employee) {
  // Both the corporation and the employee must match, so a null for either gives 0.
  double sum = 0;
  for (TFinItem* i : lEmpSal) {
    const auto* k = ItemAs<TRJKeyEmplExp>(i);
    if (!k || !PpSameParty(k->Corp, Corp) || !PpSameParty(k->Employee, Employee)) continue;
    sum += PpFullYearVal(i, Year);
  }
  return sum;
}

void TRJPPContrib::FindKeyEmpCon(TFinItemList& lResult, const TParticipant* KeyEmployee) {
  std::function<void(TFinItem*)> walk = [&](TFinItem* Item) {
    for (TFinItem* c : Item->Children) {
      if (!c) continue;
      const auto* k = ItemAs<TRJKeyEmplExp>(c);
      // The search does not go below a match, but it does go on below an excluded one. Results are
      // added to lResult without clearing it.
      if (k && PpSameParty(k->Employee, KeyEmployee) && !c->isExclude()) lResult.Add(c);
      else walk(c);
    }
  };
  walk(this);
}

// Gives the span from 1 January of the first enabled salary year to 31 December of the last;
// enabled pays for 2024 to 2026 give 1 January 2024 and 31 December 2026. A date of 0 means
// nothing found yet, and both stay 0 when the result is false.
bool RJSalaryDates(TModelData* md, const TParticipant* Employee, TDateTime& StartDate, TDateTime& EndDate) {
  StartDate = EndDate = 0;
  if (!Employee || !md || (md->Product() != PROD_RJ && md->Product() != PROD_GQ)) return false;
  TFinItemList salaries;
  md->FindByEntryID(&salaries, {kPpSalaryEntry}, true);
  for (TFinItem* s : salaries) {
    const auto* k = ItemAs<TRJKeyEmplExp>(s);
    if (!k || !k->Employee || k->Employee->ID != Employee->ID || !s->Pays()) continue;
    for (const TPay* p : *s->Pays()) {
      if (!p->Enabled()) continue;
      const TDateTime first = EncodeDate(p->Year(), 1, 1), last = EncodeDate(p->Year(), 12, 31);
      if (StartDate == 0 || first < StartDate) StartDate = first;
      if (EndDate == 0 || last > EndDate) EndDate = last;
    }
  }
  return StartDate != 0 && EndDate != 0;
}

bool TRJPPContrib::GetStartEndSalaryDates(TDateTime& StartDate, TDateTime& EndDate) {
  const TParticipant* employee = nullptr;
  // The loop has no early exit, so the last included child with an employee decides. Only direct
  // children are looked at.
  for (TFinItem* c : Children)
    if (const auto* k = ItemAs<TRJKeyEmplExp>(c); k && !c->isExclude() && k->Employee) employee = k->Employee;
  return RJSalaryDates(md, employee, StartDate, EndDate);
}

TParty* TRJPPContrib::FirstOwnerParty() const {
  const TSharesList* owners = FindItemOwners(this);
  return owners && owners->Count() > 0 ? owners->Get(0)->Party : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The calculation

void TRJPPContrib::Calculate() {
  TParty* party = FirstOwnerParty();
  if (!party || !md) return;
  TFinItemList lGrpSal, lEmpSal, salaries;
  md->FindByEntryIDOwned(&lGrpSal, {kPpGroupPayrollEntry}, party->ID, false);
  md->FindByClassOwned(&salaries, {TRJEmpSal::ClassInfo()}, party->ID, false);
  for (TFinItem* s : salaries)
    if (const auto* k = ItemAs<TRJKeyEmplExp>(s); k && k->Employee) lEmpSal.Add(s);
  // Has to come before CalcIncome, which takes its range of years from the pays still enabled
  // here.
  SetContribBounds(lEmpSal);
  ClearPays();
  if (Received) Received->ClearPays();
  CalcIncome(lGrpSal, lEmpSal);
  if (!Received || !Received->Pays()) return;
  // The plan's own pays carry the yearly totals with the owner at 100 %, while Received keeps the
  // split by member.
  for (const TPay* r : *Received->Pays()) {
    auto p = std::make_unique<TPay>(r->Year());
    p->SetNomVal(r->NomVal());
    p->AddShare(party, 100);
    AddPay(std::move(p));
  }
}

void TRJPPContrib::SetContribBounds(const TFinItemList& lEmpSal) {
  PpForContributionChildren(this, nullptr, false, [&](TFinItem* c) {
    // Children below an excluded parent are still visited; only the child's own exclusion counts
    // here.
    if (c->isExclude()) return;
    const TParticipant* employee = nullptr;
    if (const auto* k = ItemAs<TRJKeyEmplExp>(c)) employee = k->Employee;
    else if (const auto* db = ItemAs<TRJDBPContrib>(c->Parent())) employee = db->Employee;
    if (!employee) return;
    // The plan's dates hold unless a salary of the same employee is found; the first such salary
    // sets the span.
    TDateTime start = dtStart(), end = dtEnd();
    for (TFinItem* s : lEmpSal)
      if (const auto* k = ItemAs<TRJKeyEmplExp>(s); k && PpSameParty(k->Employee, employee)) {
        GetEnabledPayDates(s, start, end);
        break;
      }
    c->SetdtStart(start);
    c->SetdtEnd(end);
    const std::int32_t first = YearOf(start), last = YearOf(end);
    // Pays outside the span are switched off rather than deleted, so a later run with a longer
    // span can switch them on again.
    for (TPay* p : *c->Pays()) p->SetEnabled(p->Year() >= first && p->Year() <= last);
  });
}

void TRJPPContrib::CalcIncome(const TFinItemList& lGrpSal, const TFinItemList& lEmpSal) {
  if (Received) Received->ClearPays();
  std::int32_t first = 0, last = 0;
  PpForContributionChildren(this, Received, true, [&](TFinItem* c) {
    std::int32_t f = 0, l = 0;
    GetEnabledPayYears(c, f, l);
    // A result of 0 means no enabled years, so such a child does not widen the range.
    if (f > 0 && (first == 0 || f < first)) first = f;
    if (l > 0 && l > last) last = l;
  });
  if (first == 0 || last == 0) return;
  // The second condition keeps a far-off end year from making the loop run on.
  for (std::int32_t y = first; y <= last && y - first < kPpMaxPlanYears; ++y) CalcIncomeYear(y, lGrpSal, 0, lEmpSal);
}

void TRJPPContrib::CalcIncomeYear(std::int32_t Year, const TFinItemList& lGrpSal, double Profit,
                                  const TFinItemList& lEmpSal) {
  TParty* party = FirstOwnerParty();
  if (!party || !Received || !Received->Pays() || !md) return;
  TParticipant* group = md->GetParticipantByID(kPpGroupParticipant);
  TPay* pay = Received->PayByYear(Year);
  if (pay) {
    // An existing pay is reused and must lose its old shares first, as amounts are added to it
    // below.
    pay->Clear();
    pay->SetNomVal(0);
  } else {
    auto p = std::make_unique<TPay>(Year);
    pay = p.get();
    Received->AddPay(std::move(p));
  }
  double groupSalary = 0;
  for (TFinItem* g : lGrpSal)
    if (g && IsItemOwnedByParty(g, party->ID)) groupSalary += PpFullYearVal(g, Year);

  // What each member's children ask for, capped by the plan's percents.
  PpForContributionChildren(this, Received, true, [&](TFinItem* c) {
    const double typeVal = StrToFloatDefDot(c->SpecProps().Values("PcntType"), 0);
    // Checked before the cast, because converting a value that is not finite to an integer is
    // undefined.
    const int pcntType = std::isfinite(typeVal) ? static_cast<int>(typeVal) : 0;
    // A child not tied to a key employee, directly or through its parent, counts for the group
    // participant and the group payroll. Without that participant it is passed over.
    TParty* member = group;
    double S = groupSalary;
    const auto* k = ItemAs<TRJKeyEmplExp>(c);
    if (!k) k = ItemAs<TRJKeyEmplExp>(c->Parent());
    if (k) {
      member = k->Employee;
      S = SumEmpSal(Year, lEmpSal, party, k->Employee);
    }
    if (!member) return;
    double D = ItemPayValByYear(c, Year);
    // Type 2 reads the child's value as a percent of profit, type 1 as a percent of salary,
    // anything else as an amount. With type 1, a value of 5 on a salary of 60000 asks for 3000.
    if (pcntType == 2) D = D * Profit / 100;
    else if (pcntType == 1) D = D * S / 100;
    if (MaxPcntSal > 0) D = std::min(D, S * MaxPcntSal / 100);
    if (MaxPcntProf > 0) D = std::min(D, Profit * MaxPcntProf / 100);
    // A negative amount counts as 0, and one that is not finite is dropped, so neither can spoil
    // the total.
    if (std::isfinite(D)) pay->AddAbsNomVal(member, std::max(0.0, D));
  });

  // Each member's part, capped by the salary percent and the yearly maximum.
  std::vector<double> amounts;
  double total = 0;
  for (int i = 0; i < pay->Count(); ++i) {
    const TPayer* payer = pay->Get(i);
    double A = pay->NomVal() * payer->Share / 100;
    const bool isGroup = PpSameParty(payer->Party, group);
    const auto* person = dynamic_cast<const TParticipant*>(payer->Party);
    const double S = isGroup ? groupSalary : SumEmpSal(Year, lEmpSal, party, person);
    // Needed again although each child was capped: two children asking 12000 each for a salary of
    // 100000 pass an 18 % cap singly, but together they are cut from 24000 to 18000.
    if (MaxPcntSal > 0) A = std::min(A, S * MaxPcntSal / 100);
    // The group stands for many people, so the maximum for one person does not apply to it.
    if (!isGroup && payer->Party) A = std::min(A, MaxCon(Year, payer->Party->ID));
    amounts.push_back(A);
    total += A;
  }
  if (total > 0) {
    pay->SetNomVal(total);
    // Amounts of 18000 and 6000 give a total of 24000 and shares of 75 and 25.
    for (int i = 0; i < pay->Count(); ++i) pay->Get(i)->Share = amounts[std::size_t(i)] / total * 100;
  } else {
    pay->SetNomVal(0);
    // Avoids dividing by a zero total.
    for (int i = 0; i < pay->Count(); ++i) pay->Get(i)->Share = 0;
  }
}

// The member makes no difference here; TRJDPSP has its own version that takes the member's other
// plans into account.
double TRJPPContrib::MaxCon(std::int32_t Year, std::int32_t) { return MaxConConst(md, Year); }

double TRJPPContrib::MaxConConst(TModelData* Model, std::int32_t Year) {
  return Model ? Model->InflateTaxValue(MoneyPurchaseLimit, Year) : 0;
}

// ---------------------------------------------------------------------------------------------
// Events

void TRJPPContrib::AfterChildEdit(TFinItem* FinItem) {
  TFinItem::AfterChildEdit(FinItem);
  Calculate();
}

void TRJPPContrib::AfterChildDelete(TFinItem* FinItem) {
  // The pointer is dropped before Calculate runs, which would otherwise write to the deleted
  // child.
  if (FinItem == Received) Received = nullptr;
  TFinItem::AfterChildDelete(FinItem);
  Calculate();
}

void TRJPPContrib::AfterIncludeExclude() {
  TFinItem::AfterIncludeExclude();
  Calculate();
}

void TRJPPContrib::AfterLoaded() {
  TFinItem::AfterLoaded();
  Received = nullptr;
  for (TFinItem* c : Children)
    if (c && c->Entry() && c->Entry()->ItemClassNo == -1) Received = c;
  // A cap of 0 means no cap. The derived plans must set theirs after this call, or it would wipe
  // them.
  MaxPcntSal = MaxPcntProf = 0;
}

void TRJPPContrib::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  if (AEnd < AStart) AStart = AEnd;
  // The old dates are kept because the children are compared with them after the plan has moved.
  const TDateTime oldStart = dtStart(), oldEnd = dtEnd();
  fStatus.Include(isDirty);
  SetdtStart(AStart);
  SetdtEnd(AEnd);
  AdjustPays(nullptr, SoftMode, false);
  for (TFinItem* c : Children) {
    if (!c || c == CausedBy) continue;
    // A child that shared the plan's old start or end follows it; other dates stay unless they
    // fall outside the new span. If a plan of 2020 to 2030 moves to 2021 to 2035, a child of 2022
    // to 2030 becomes 2022 to 2035.
    const TDateTime start = (c->dtStart() == oldStart || AStart > c->dtStart()) ? AStart : c->dtStart();
    const TDateTime end = (c->dtEnd() != oldEnd && AEnd >= c->dtEnd()) ? c->dtEnd() : AEnd;
    // Keeps a child's end from falling before its start.
    c->ShiftDate(start, std::max(start, end), CausedBy, SoftMode);
  }
  Calculate();
}

// ---------------------------------------------------------------------------------------------
// Plan kinds

void TRJDCP::AfterLoaded() {
  TRJPPContrib::AfterLoaded();
  MaxPcntSal = 18.0;
}

void TRJDBP::AfterLoaded() {
  TRJPPContrib::AfterLoaded();
  MaxPcntSal = 18.0;
}

TRJDPSP::TRJDPSP(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TRJPPContrib(Key, Entry, ItemID, md), lRPPCon(std::make_unique<TFinItemList>()) {}

void TRJDPSP::AfterLoaded() {
  TRJPPContrib::AfterLoaded();
  MaxPcntSal = 9.0;
  MaxPcntProf = 9.0;
}

void TRJDPSP::Calculate() {
  // The list is rebuilt on each run and must be ready before the base calculation, which asks
  // MaxCon for every member's limit.
  lRPPCon->Clear();
  if (TParty* party = FirstOwnerParty(); party && md) {
    TFinItemList found;
    md->FindByClassOwned(&found, {ItemClassOf(icl::TRJRRSP), TRJDCP::ClassInfo(), TRJDBP::ClassInfo(),
                                  TRJIPPContrib::ClassInfo()},
                         party->ID, false);
    for (TFinItem* i : found) lRPPCon->Add(i);
  }
  TRJPPContrib::Calculate();
}

double TRJDPSP::MaxCon(std::int32_t Year, std::int32_t PartyID) {
  double used = 0;
  for (TFinItem* i : *lRPPCon) {
    if (auto* plan = ItemAs<TRJPPContrib>(i)) {
      // Reads the other plan's stored result for this member, so the room left depends on that
      // plan having been calculated already.
      if (const TPay* r = plan->Received ? plan->Received->PayByYear(Year) : nullptr) used += r->PartyNomVal(PartyID);
    } else if (auto* ipp = ItemAs<TRJIPPContrib>(i); ipp && ipp->Employee && ipp->Employee->ID == PartyID) {
      if (const TPay* p = ipp->PayByYear(Year)) used += p->NomVal();
    }
  }
  // This class's halved limit applies: 30000 gives 15000, and with 4000 used elsewhere 11000 is
  // left. Overuse gives 0, never a negative limit.
  return std::max(0.0, MaxConConst(md, Year) - used);
}

double TRJDPSP::MaxConConst(TModelData* Model, std::int32_t Year) {
  return TRJPPContrib::MaxConConst(Model, Year) / 2;
}

}  // namespace zq
