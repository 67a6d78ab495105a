/*
 * Turns a corporation's salary items into yearly payroll charges: pension contributions,
 * employment insurance premiums and workers' compensation. Each automatic calculation clears the
 * old pays, collects the salaries, works out the charge year by year and writes the results back
 * as pays. IsAuto decides whether that happens at all. The two general variants switch it off
 * after creation and fill in an estimate grown by inflation, which later recalculations leave
 * alone. Corp must be set before a calculation, because the salary lookup of the pension and
 * insurance items depends on it.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnKeyEmpl.h"
#include "items/corporate/ZQFnPayroll.h"
#include "items/corporate/ZQFnPayrollItems.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

TItemClass TRJGrpExp::ClassInfo() { return ItemClassOf(icl::TRJGrpExp); }
TItemClass TRJCPP::ClassInfo() { return ItemClassOf(icl::TRJCPP); }
TItemClass TRJCPPGE::ClassInfo() { return ItemClassOf(icl::TRJCPPGE); }
TItemClass TRJEmplIns::ClassInfo() { return ItemClassOf(icl::TRJEmplIns); }
TItemClass TRJEmplInsGeneral::ClassInfo() { return ItemClassOf(icl::TRJEmplInsGeneral); }
TItemClass TRJWCB::ClassInfo() { return ItemClassOf(icl::TRJWCB); }

namespace {

constexpr std::int32_t kPrSalaryEntry = 5742, kPrGroupPayrollEntry = 5741, kPrQuebec = 894;
constexpr TTaxValue kPrMaxInsurableEarnings = MakeTaxValue(63200.0, true, true, 0);
// A corrupt date could make a year range of millions; no plan runs past this many years.
constexpr std::int32_t kPrMaxYears = 200;

// Text that does not parse gives 0, and so does a parsed infinity or NaN, so callers can compare
// and cast the result without checking it again.
double PrNum(const TFinItemSplecProps& ss, const char* Key) {
  const double v = StrToFloatDefDot(ss.Values(Key), 0);
  return std::isfinite(v) ? v : 0;
}

bool PrIsQuebecResidence(const TFinItem* H) {
  return H && H->ItemClass() && H->ItemClass()->InheritsFrom(ItemClassOf(icl::TRJResQC));
}

}  // namespace

void TRJGrpExp::DecodeSpecProps() {
  TIncomeExpenses::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  const double corp = PrNum(ss, "Corp");
  // The range is tested before the cast because converting a double that does not fit an int32 is
  // undefined. 0 stands for no corporation, which is also what EncodeSpecProps writes for a null
  // Corp.
  const auto id = corp >= 1 && corp <= 1e9 ? static_cast<std::int32_t>(corp) : 0;
  Corp = md && id ? dynamic_cast<TCorporation*>(md->GetParticipantByID(id)) : nullptr;
  IsAuto = PrNum(ss, "Auto") != 0;
  Rate = PrNum(ss, "Rate");
}

void TRJGrpExp::EncodeSpecProps() {
  TIncomeExpenses::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("Corp", IntToStr(Corp ? Corp->ID : 0));
  ss.SetValue("Auto", IntToStr(IsAuto ? 1 : 0));
  ss.SetValue("Rate", FloatToStrDot(Rate));
}

void TRJGrpExp::AfterNewCreated(TSharesList* slOwners) {
  TIncomeExpenses::AfterNewCreated(slOwners);
  // The caller's owners win when there are some; otherwise the item's own are looked up. The first
  // owner alone counts, and Corp stays null when that owner is not a corporation.
  const TSharesList* owners = slOwners && slOwners->Count() > 0 ? slOwners : FindItemOwners(this);
  Corp = owners && owners->Count() > 0 ? dynamic_cast<TCorporation*>(owners->Get(0)->Party) : nullptr;
  IsAuto = true;
}

void TRJGrpExp::AfterChildEdit(TFinItem* FinItem) {
  if (FinItem) {
    TIncomeExpenses::AfterChildEdit(FinItem);
    return;
  }
  // Without a child the item itself is recalculated, and this comes before the notification so
  // that the new pays are already in place.
  Calculate();
  NotifyEdit();
  FinishEdit();
}

// The raw pointer is taken before the move, which empties p. Callers use it to set node and graph
// flags, but the item owns the pay. Without a corporation the pay gets no share.
TPay* TRJGrpExp::AddCorpPay(std::int32_t Year, std::int32_t RuleNo, double NomVal) {
  auto p = std::make_unique<TPay>(Year);
  p->SetRuleNo(RuleNo);
  p->SetRuleVal(0);
  p->SetNomVal(NomVal);
  if (Corp) p->AddShare(Corp, 100);
  TPay* raw = p.get();
  AddPay(std::move(p));
  return raw;
}

void TRJGrpExp::CorpSalaries(TFinItemList& Salaries) {
  if (md && Corp) md->FindByEntryIDOwned(&Salaries, {kPrSalaryEntry}, Corp->ID, false);
}

// The range starts as the current year and is widened by each salary, so an empty list still gives
// one year and Last is never below First. The callers rely on this when they size their totals by
// Last - First + 1.
void TRJGrpExp::SalaryYears(const TFinItemList& Salaries, std::int32_t& First, std::int32_t& Last) const {
  First = Last = YearOf(CurDate);
  for (int i = 0; i < Salaries.Count(); ++i) {
    const TFinItem* s = Salaries.Get(i);
    First = std::min(First, YearOf(s->dtStart()));
    Last = std::max(Last, YearOf(s->dtEnd()));
  }
  Last = std::min(Last, First + kPrMaxYears);
}

// Totals[0] belongs to First. A year with a zero total gets no pay and breaks the link to the pay
// before it.
void TRJGrpExp::AddYearTotals(std::int32_t First, std::int32_t Last, const std::vector<double>& Totals) {
  double prev = 0;
  TPay* prevPay = nullptr;
  for (std::int32_t y = First; y <= Last; ++y) {
    const double total = Totals[std::size_t(y - First)];
    if (total != 0) {
      TPay* p = AddCorpPay(y, 1, total);
      // Totals are compared in tens, so small drifts make no node. After 1003, a total of 1004
      // rounds to 100 both times and is no node, while 1016 rounds to 102 and is one; the pay
      // before it then becomes a node too, marking where the level ended.
      const bool node = std::round(total / 10) != std::round(prev / 10);
      p->SetNode(node);
      if (node && prevPay) prevPay->SetNode(true);
      prevPay = p;
    } else {
      prevPay = nullptr;
    }
    prev = total;
  }
}

// ---- pension plan ----

void TRJCPP::DecodeSpecProps() {
  TRJGrpExp::DecodeSpecProps();
  MaxEmplVal = 2564.0;
}

void TRJCPP::EncodeSpecProps() {
  TRJGrpExp::EncodeSpecProps();
  SpecProps().SetValue("MaxEmplVal", FloatToStrDot(MaxEmplVal));
}

void TRJCPP::AfterNewCreated(TSharesList* slOwners) {
  TRJGrpExp::AfterNewCreated(slOwners);
  Calculate();
}

double TRJCPP::MaxEarnings(std::int32_t Year) {
  // Rounds to the nearest hundred: an inflated 68540 becomes 68500.
  return md ? std::round(md->InflateTaxValue(YMPE, Year) / 100) * 100 : 0;
}

void TRJCPP::Calculate() {
  // Returning before ClearPays is what preserves the pays of an item that is not automatic.
  if (!IsAuto || !md) return;
  ClearPays();
  TFinItemList salaries;
  CorpSalaries(salaries);
  std::int32_t first = 0, last = 0;
  SalaryYears(salaries, first, last);
  std::vector<double> totals(std::size_t(last - first + 1), 0.0);
  for (std::int32_t y = first; y <= last; ++y) {
    // Residence is looked up for each year, since a move changes the contribution from that year
    // on.
    const bool quebec = md->Residences && md->Residences->Find(GetPartyId(), y, true) == kPrQuebec;
    const double M = MaxEarnings(y);
    const double U = UpperEarningsLimit(y, M);
    double total = 0;
    for (int i = 0; i < salaries.Count(); ++i) {
      const TFinItem* s = salaries.Get(i);
      // The end month is passed just for the year in which the salary ends; 0 means that it does
      // not end in this year.
      const int endMonth = YearOf(s->dtEnd()) == y ? MonthOf(s->dtEnd()) : 0;
      total += PensionContribution(ItemPayFullValByYear(s, y), y, M, U, quebec, endMonth);
    }
    totals[std::size_t(y - first)] = total;
  }
  AddYearTotals(first, last, totals);
}

// The base call calculates automatic pays first, so they are cleared again here. IsAuto has to go
// off as well, or the next Calculate would replace the estimate. Without a corporation the
// estimate covers the current year alone.
void TRJCPPGE::AfterNewCreated(TSharesList* slOwners) {
  TRJCPP::AfterNewCreated(slOwners);
  IsAuto = false;
  ClearPays();
  if (!md) return;
  const std::int32_t now = YearOf(CurDate);
  const std::int32_t end = std::min(Corp ? YearOf(Corp->LifeExp) : now, now + kPrMaxYears);
  for (std::int32_t y = now; y <= end; ++y) {
    TPay* p = AddCorpPay(y, 2, GrowByValueOverTime(now + 1, y, &md->GovInflRate(), MaxEmplVal, 0, 1));
    p->GraphType = 2;
    p->SetNode(false);
  }
  InterpolatePaysBetweenNodes(this);
}

// ---- employment insurance ----

void TRJEmplIns::AfterNewCreated(TSharesList* slOwners) {
  TRJGrpExp::AfterNewCreated(slOwners);
  Calculate();
}

bool TRJEmplIns::InQuebec(std::int32_t Year) {
  return md && Corp && md->Residences && PrIsQuebecResidence(md->Residences->FindItem(Corp->ID, Year));
}

void TRJEmplIns::Calculate() {
  if (!IsAuto || !md) return;
  ClearPays();
  TFinItemList all, salaries;
  CorpSalaries(all);
  // An employee who holds shares of a corporation of the plan pays no premiums.
  for (int i = 0; i < all.Count(); ++i) {
    // A salary of another class, or one without an employee, cannot be matched to a shareholder
    // and stays in the list.
    auto* s = ItemAs<TRJEmpSal>(all.Get(i));
    if (s && s->Employee && md->FindByClassOwned({TCCShares::ClassInfo()}, s->Employee->ID)) continue;
    salaries.Add(all.Get(i));
  }
  std::int32_t first = 0, last = 0;
  SalaryYears(salaries, first, last);
  std::vector<double> totals(std::size_t(last - first + 1), 0.0);
  for (std::int32_t y = first; y <= last; ++y) {
    const double I = md->InflateTaxValue(kPrMaxInsurableEarnings, y);
    const bool quebec = InQuebec(y);
    double total = 0;
    for (int i = 0; i < salaries.Count(); ++i)
      total += InsurancePremium(ItemPayNomValByYear(salaries.Get(i), y), I, quebec);
    totals[std::size_t(y - first)] = std::min(total, I);
  }
  AddYearTotals(first, last, totals);
}

void TRJEmplInsGeneral::AfterNewCreated(TSharesList* slOwners) {
  TRJEmplIns::AfterNewCreated(slOwners);
  IsAuto = false;
  ClearPays();
  if (!md) return;
  const std::int32_t now = YearOf(CurDate);
  const std::int32_t end = std::min(Corp ? YearOf(Corp->LifeExp) : now, now + kPrMaxYears);
  for (std::int32_t y = now; y <= end; ++y) {
    // The estimate is picked for each year, so a change of residence switches it. The pay is built
    // here without AddCorpPay and therefore carries no corporation share.
    const double a = InQuebec(y) ? kInsuranceEstimateQC : kInsuranceEstimate;
    auto p = std::make_unique<TPay>(y);
    p->SetRuleNo(2);
    p->SetRuleVal(0);
    p->SetNomVal(GrowByValueOverTime(now + 1, y, &md->GovInflRate(), a, 0, 1));
    p->GraphType = 2;
    p->SetNode(false);
    AddPay(std::move(p));
  }
  InterpolatePaysBetweenNodes(this);
}

// ---- workers' compensation ----

void TRJWCB::AfterNewCreated(TSharesList* slOwners) {
  TRJGrpExp::AfterNewCreated(slOwners);
  // This default remains when the model, the owner or the residences are missing. The rate must be
  // final before Calculate runs, since every charge uses it.
  Rate = kCompensationRate;
  const TSharesList* owners = slOwners && slOwners->Count() > 0 ? slOwners : FindItemOwners(this);
  const TParty* party = owners && owners->Count() > 0 ? owners->Get(0)->Party : nullptr;
  if (md && party && md->Residences)
    Rate = CompensationRate(md->Residences->Find(party->ID, YearOf(CurDate), true));
  Calculate();
}

void TRJWCB::Calculate() {
  if (!IsAuto || !md) return;
  ClearPays();
  TFinItemList payroll;
  md->FindByEntryIDOwned(&payroll, {kPrGroupPayrollEntry, kPrSalaryEntry}, GetPartyId(), false);
  // The years come from this item's own dates, not from the salaries; an end year before the start
  // year gives no pays.
  const std::int32_t first = YearOf(dtStart());
  const std::int32_t last = std::min(YearOf(dtEnd()), first + kPrMaxYears);
  for (std::int32_t y = first; y <= last; ++y) {
    std::vector<double> salaries;
    double group = 0;
    for (int i = 0; i < payroll.Count(); ++i) {
      const TFinItem* s = payroll.Get(i);
      const double v = ItemPayNomValByYear(s, y);
      // Single salaries are handed over one by one, whereas everything else, including an item
      // without an entry, is added into one group sum.
      if (s->Entry() && s->Entry()->EntryID == kPrSalaryEntry) salaries.push_back(v);
      else group += v;
    }
    // A pay is added even for a zero charge, unlike in AddYearTotals, so the years have no gaps.
    AddCorpPay(y, 2, CompensationCharge(salaries, group, Rate))->SetNode(true);
  }
  MarkPayNodes(this);
}

}  // namespace zq
