/*
 * Ties corporate expense items to one employee and keeps their pays in step with that employee's
 * salary. The links to corporation and employee are stored as participant IDs in the item's
 * settings and turned back into pointers on decoding, while child items are found by entry class
 * after loading. Finishing a salary edit pushes the change outward to the health policies and the
 * corporation's payroll items. The pension and retirement-savings items work the other way,
 * looking the salaries up in the model when they recalculate. The loss expense stands apart and
 * only turns the amounts of a need record into pays.
 */
#include "items/corporate/ZQFnKeyEmpl.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnCorpPension.h"
#include "items/corporate/ZQFnPayroll.h"
#include "items/corporate/ZQFnPayrollItems.h"
#include "items/loans/ZQFnBusiness.h"
#include "items/loans/ZQFnHealthIns.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

TItemClass TRJKeyEmplExp::ClassInfo() { return ItemClassOf(icl::TRJKeyEmplExp); }
TItemClass TRJEmpSal::ClassInfo() { return ItemClassOf(icl::TRJEmpSal); }
TItemClass TRJEmpLossExp::ClassInfo() { return ItemClassOf(icl::TRJEmpLossExp); }
TItemClass TRJEmplSW::ClassInfo() { return ItemClassOf(icl::TRJEmplSW); }
TItemClass TRJDBPContrib::ClassInfo() { return ItemClassOf(icl::TRJDBPContrib); }
TItemClass TRJKeyEmplExpRRSP::ClassInfo() { return ItemClassOf(icl::TRJKeyEmplExpRRSP); }

namespace {

// The setting is read as a floating number and cut towards zero, so "3.9" gives 3. The range test
// has to precede the cast, because converting a double that does not fit an int32 is undefined.
// Missing, unreadable, non-finite or oversized text such as "5e9" gives 0.
std::int32_t KeInt(const TFinItemSplecProps& ss, const char* Key) {
  const double v = StrToFloatDefDot(ss.Values(Key), 0);
  return std::isfinite(v) && v >= -1e9 && v <= 1e9 ? static_cast<std::int32_t>(v) : 0;
}

constexpr std::int32_t kSalaryEntry = 5742;

}  // namespace

void TRJKeyEmplExp::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  const std::int32_t corp = KeInt(ss, "Corp"), emp = KeInt(ss, "Employee");
  // An ID of 0 skips the lookup, and a participant that is not a corporation leaves Corp null, so
  // users of Corp have to test it.
  Corp = md && corp ? dynamic_cast<TCorporation*>(md->GetParticipantByID(corp)) : nullptr;
  Employee = md && emp ? md->GetParticipantByID(emp) : nullptr;
}

void TRJKeyEmplExp::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("Corp", IntToStr(Corp ? Corp->ID : 0));
  ss.SetValue("Employee", IntToStr(Employee ? Employee->ID : 0));
}

// Corp is taken from the first owner only, and stays null when there is no owner or that owner is
// not a corporation.
void TRJKeyEmplExp::AfterNewCreated(TSharesList* slOwners) {
  TFinItem::AfterNewCreated(slOwners);
  const TSharesList* owners = FindItemOwners(this);
  Corp = owners && owners->Count() > 0 ? dynamic_cast<TCorporation*>(owners->Get(0)->Party) : nullptr;
}

bool TRJKeyEmplExp::IsBasedOnSalary() const {
  const TEntry* salary = md && md->Entries() ? md->Entries()->GetEntryByID(kSalaryEntry) : nullptr;
  if (!salary || !Entry()) return false;
  // Both the list and the searched ID are wrapped in commas so that only whole IDs match: in
  // "5,112" the search for ",12," finds nothing, while ",112," is found even as the last element.
  const std::string list = "," + salary->SpecProps.Values("USEDBY") + ",";
  return list.find("," + std::to_string(Entry()->EntryID) + ",") != std::string::npos;
}

void TRJKeyEmplExp::ApplyInsEvent(TInsNeedHdr* InsNeedHdr) {
  if (!Employee || !InsNeedHdr) return;
  // The end has to move first, since the two virtual calls after it run the subclass's own
  // recalculation on the new dates.
  ShiftDate(dtStart(), EncodeDateSafe(YearOf(InsNeedHdr->Date), 12, 31), nullptr, false);
  NotifyEdit();
  FinishEdit();
}

void TRJKeyEmplExpRRSP::NotifyEdit() {
  const TSharesList* owners = FindItemOwners(this);
  if (!owners || owners->Count() == 0 || !Employee) return;
  TParty* party = owners->Get(0)->Party;
  TFinItemList salaries;
  if (md && party) md->FindByClassOwned(&salaries, {TRJEmpSal::ClassInfo()}, party->ID, false);
  if (Pays())
    for (TPay* p : *Pays()) {
      // The lower of the two limits wins. With a salary of 100,000 the 18 % part is 18,000, so a
      // pay of 20,000 drops to 18,000, or further if the year's limit is lower. Pays under the cap
      // are left as they are and never raised.
      const double cap = std::min(RJRRSPMaxConConst(md, p->Year()),
                                  0.18 * TRJPPContrib::SumEmpSal(p->Year(), salaries, party, Employee));
      if (p->Val() > cap) p->SetVal(cap);
    }
  MarkPayNodes(this);
  TRJKeyEmplExp::NotifyEdit();
}

void TRJEmpSal::DecodeSpecProps() {
  TRJKeyEmplExp::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  AutoWDYearFrom = KeInt(ss, "AutoWDYearFrom");
  AutoWDYearTo = KeInt(ss, "AutoWDYearTo");
  AutoWD = KeInt(ss, "AutoWD") != 0;
}

void TRJEmpSal::EncodeSpecProps() {
  TRJKeyEmplExp::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("AutoWDYearFrom", IntToStr(AutoWDYearFrom));
  ss.SetValue("AutoWDYearTo", IntToStr(AutoWDYearTo));
  ss.SetValue("AutoWD", IntToStr(AutoWD ? 1 : 0));
}

void TRJEmpSal::AfterNewCreated(TSharesList* slOwners) {
  TRJKeyEmplExp::AfterNewCreated(slOwners);
  if (!Employee && md) Employee = md->GetParticipantByID(1);
}

// Works in a fixed sequence: the end is first cut for a corporation being wound up, then policies
// and payroll items are recalculated, then the retirement date is set, and the inherited finish
// comes last to close the edit.
bool TRJEmpSal::FinishEdit() {
  if (md && Corp && Corp->WindUp) {
    TDateTime end = 0;
    TFinItemList businesses;
    md->FindByClassOwned(&businesses, {TBusiness::ClassInfo()}, Corp->ID, false);
    for (int i = 0; i < businesses.Count(); ++i)
      if (auto* b = ItemAs<TBusiness>(businesses.Get(i)); b && b->GrossIncome)
        end = std::max(end, b->GrossIncome->dtEnd());
    // An end of 0 means that no business with gross income was found, and the corporation's own
    // wind-up date takes over. The salary is only ever shortened here, never extended.
    if (end == 0) end = Corp->WindUpLifeExp();
    if (end < dtEnd()) {
      SetdtEnd(end);
      ShiftDate(dtStart(), end, nullptr, false);
    }
  }
  if (md) {
    TFinItemList policies;
    md->FindByClassInherits(&policies, {TCIInsurance::ClassInfo(), TDInsurance::ClassInfo()}, false);
    for (int i = 0; i < policies.Count(); ++i) {
      if (auto* ci = ItemAs<TCIInsurance>(policies.Get(i))) ci->ApplyRate();
      else if (auto* di = ItemAs<TDInsurance>(policies.Get(i))) di->ApplyRate();
    }
  }
  if (md && Corp) {
    // Finds the corporation's item of the given class, or adds it from the entry ID, and
    // recalculates it. The class and the entry ID have to describe the same kind of item, or a
    // fresh one would be added each time the search fails.
    auto refresh = [&](TItemClass Cls, std::int32_t EntryID) {
      TFinItem* item = md->FindByClassOwned({Cls}, Corp->ID);
      if (!item) item = md->AddEntry(nullptr, EntryID, Corp->ID);
      if (auto* g = ItemAs<TRJGrpExp>(item)) g->Calculate();
    };
    refresh(TRJEmplIns::ClassInfo(), 1926);
    refresh(TRJCPP::ClassInfo(), 1925);
    // Unlike the two items above, these are recalculated where they exist but not created.
    TFinItemList wcb;
    md->FindByClassOwned(&wcb, {TRJWCB::ClassInfo()}, Corp->ID, false);
    for (int i = 0; i < wcb.Count(); ++i)
      if (auto* g = ItemAs<TRJGrpExp>(wcb.Get(i))) g->Calculate();
  }
  if (Employee && dtEnd() > 0) {
    const int birthMonth = Employee->fBirthday > 0 ? MonthOf(Employee->fBirthday) : 12;
    int retMonth = KeInt(SpecProps(), "RETMONTH");
    // The retirement month falls back to the birth month when the setting is empty or outside 1 to
    // 12, and the birth month itself falls back to December when no birthday is known.
    if (SpecProps().Values("RETMONTH").empty() || retMonth < 1 || retMonth > 12) retMonth = birthMonth;
    const int year = YearOf(dtEnd());
    const int day = Employee->fBirthday > 0 ? DayOf(Employee->fBirthday) : 1;
    TDateTime end = EncodeDateSafe(year, retMonth, day);
    const int fyEnd = Corp ? Corp->FinYearEndMonth(year) : 12;
    if (fyEnd < 12 && fyEnd < retMonth) end = EncodeDateSafe(year - 1, retMonth, day);
    SetdtEnd(end);
  }
  return TRJKeyEmplExp::FinishEdit();
}

void TRJEmpSal::SetAutoWD(std::int32_t YearFrom, std::int32_t YearTo) {
  AutoWD = true;
  AutoWDYearFrom = YearFrom;
  AutoWDYearTo = YearTo;
  // The second condition bounds the loop to 1000 years, so a wild range read from the settings
  // cannot create pays without end. Clearing the rule number along with the amount leaves a plain
  // zero for SetAutoWDValue to add to.
  for (std::int32_t y = YearFrom; y <= YearTo && y - YearFrom < 1000; ++y) {
    TPay* p = PayByYearEx(y);
    if (!p) continue;
    p->SetNomVal(0);
    p->SetNode(true);
    p->SetRuleNo(0);
  }
  if (TPay* next = PayByYear(YearTo + 1)) next->SetNode(true);
}

void TRJEmpSal::SetAutoWDValue(std::int32_t Year, double Value) {
  if (Year < AutoWDYearFrom || Year > AutoWDYearTo || Year > YearOf(dtEnd())) return;
  // Turns the amount drawn over the remaining months into a yearly rate. In October three months
  // are left, 13 - 10, so a draw of 3,000 is entered as 12,000.
  if (Year == YearOf(CurDate)) Value = Value * 12 / (13 - MonthOf(CurDate));
  // The same for the last year, by the months up to the end: with an end in June, 3,000 becomes
  // 6,000.
  if (Year == YearOf(dtEnd())) Value = Value * 12 / MonthOf(dtEnd());
  AddNomValByYear(Year, Value);
  TPay* p = PayByYear(Year);
  if (!p) return;
  // Draws accumulate over calls and a negative one takes money back, but the year's total is not
  // allowed below zero.
  if (p->NomVal() < 0) p->SetNomVal(0);
  p->SetNode(true);
  // The existing shares are dropped before the owner is added at 100 %; otherwise the new share
  // would come on top of them. If the party cannot be found, the shares stay untouched.
  if (TParticipant* party = md ? md->GetParticipantByID(GetPartyId()) : nullptr) {
    p->Clear();
    p->AddShare(party, 100);
  }
}

// Only the range is forgotten; amounts already written into the pays remain.
void TRJEmpSal::ClearAutoWD() {
  AutoWDYearFrom = AutoWDYearTo = 0;
  AutoWD = false;
}

void TRJDBPContrib::DecodeSpecProps() {
  TRJKeyEmplExp::DecodeSpecProps();
  const TFinItemSplecProps& ss = SpecProps();
  for (auto [key, field] : {std::pair{"BSalRate", &BSalRate}, std::pair{"ESalRate", &ESalRate},
                            std::pair{"SalPcnt", &SalPcnt}}) {
    // The three values are percentages, so 7 stands for 7 %. A non-finite value is stored as 0 to
    // keep it from spreading through the contribution arithmetic.
    const double v = StrToFloatDefDot(ss.Values(key), 0);
    *field = std::isfinite(v) ? v : 0;
  }
}

void TRJDBPContrib::EncodeSpecProps() {
  TRJKeyEmplExp::EncodeSpecProps();
  TFinItemSplecProps& ss = SpecProps();
  ss.SetValue("BSalRate", FloatToStrDot(BSalRate));
  ss.SetValue("ESalRate", FloatToStrDot(ESalRate));
  ss.SetValue("SalPcnt", FloatToStrDot(SalPcnt));
}

void TRJDBPContrib::AfterLoaded() {
  TRJKeyEmplExp::AfterLoaded();
  Contrib = nullptr;
  for (TFinItem* c : Children)
    if (c && c->Entry() && c->Entry()->ItemClassNo == -1) Contrib = c;
}

void TRJDBPContrib::AfterNewCreated(TSharesList* slOwners) {
  TRJKeyEmplExp::AfterNewCreated(slOwners);
  BSalRate = 7.0;
  ESalRate = 8.5;
  SalPcnt = 100.0;
  // Has an effect only if Employee is already set, as Calculate returns at once without one.
  Calculate();
}

void TRJDBPContrib::AfterChildEdit(TFinItem* FinItem) {
  TRJKeyEmplExp::AfterChildEdit(FinItem);
  // Runs after an edit of any child, so amounts typed into the contribution child are replaced by
  // calculated ones.
  Calculate();
}

void TRJDBPContrib::Calculate() {
  if (!Employee || !md) return;
  // The employee's yearly salary totals at the corporation; a salary prorated over the year is
  // read at its full value.
  std::map<std::int32_t, double> totals;
  TFinItemList salaries;
  if (Corp) md->FindByClassOwned(&salaries, {TRJEmpSal::ClassInfo()}, Corp->ID, false);
  for (int i = 0; i < salaries.Count(); ++i) {
    auto* s = ItemAs<TRJEmpSal>(salaries.Get(i));
    if (!s || s->Employee != Employee || !s->Pays()) continue;
    TEntry* e = s->Entry();
    const TFPay mode = e ? e->FPay : FP_ALL;
    // Val() depends on the entry's pay mode, and the entry is not this item's own. The mode is
    // therefore switched just for the reading loop and put back below; leaving the loop early
    // without restoring it would change how the salary itself is calculated.
    if (e && mode == FP_DIV) e->FPay = FP_END;
    for (int k = 0; k < s->Pays()->Count(); ++k) {
      const TPay* p = s->Pays()->Get(k);
      if (p->Enabled()) totals[p->Year()] += p->Val();
    }
    if (e) e->FPay = mode;
  }
  if (!Contrib) return;
  // Old pays go before the rebuild, so years without salary disappear. The map is ordered, which
  // adds the new pays by ascending year.
  Contrib->ClearPays();
  const TStringList* props = Contrib->Entry() ? &Contrib->Entry()->SpecProps : nullptr;
  // A missing or unreadable rule number counts as 1, a missing rule value as 0.
  const double ruleNo = props && !props->Values("RuleNo").empty() ? StrToFloatDefDot(props->Values("RuleNo"), 1) : 1;
  const double ruleVal = props ? StrToFloatDefDot(props->Values("RuleVal"), 0) : 0;
  for (const auto& [year, total] : totals) {
    auto p = std::make_unique<TPay>(year);
    p->SetRuleNo(std::isfinite(ruleNo) ? static_cast<std::int32_t>(ruleNo) : 1);
    p->SetRuleVal(std::isfinite(ruleVal) ? static_cast<std::int32_t>(ruleVal) : 0);
    if (Corp) p->AddShare(Corp, 100);
    const double base = total * SalPcnt / 100;
    // With a base of 80,000, a year's maximum of 60,000 and rates of 7 and 8.5, the contribution
    // is 4,200 + 1,700 = 5,900. A base of zero or less is stored unchanged, without going through
    // the tiers.
    p->SetNomVal(base > 0 ? TwoTierValue(base, GetCPPMaxEarnings(year, &md->GovInflRate()), BSalRate, ESalRate) : base);
    Contrib->AddPay(std::move(p));
  }
}

void TRJEmpLossExp::AfterLoaded() {
  TFinItem::AfterLoaded();
  HireCharge = Severance = nullptr;
  for (TFinItem* c : Children) {
    const TEntry* e = c ? c->Entry() : nullptr;
    if (!e) continue;
    if (e->ItemClassNo == -1) HireCharge = c;
    else if (e->ItemClassNo == -2) Severance = c;
  }
}

void TRJEmpLossExp::Init(const TInsNeedHdrRJLCorpRec& CorpRec, TDateTime EventDate) {
  SetLossAmounts(0, CorpRec.CorpUID != 0 ? CorpRec.HireCharge : 0, EventDate);
}

void TRJEmpLossExp::Init(const TInsNeedHdrRJDCorpRec& CorpRec, TDateTime EventDate) {
  const bool corp = CorpRec.CorpUID != 0;
  SetLossAmounts(corp ? CorpRec.Severance : 0, corp ? CorpRec.HireCharge : 0, EventDate);
}

void TRJEmpLossExp::Init(const TInsNeedHdrRJCICorpRec& CorpRec, TDateTime EventDate) {
  // The cast selects the overload above. Without it this function would be the best match for its
  // own argument and call itself endlessly.
  Init(static_cast<const TInsNeedHdrRJDCorpRec&>(CorpRec), EventDate);
}

void TRJEmpLossExp::SetLossAmounts(double SeveranceVal, double HireChargeVal, TDateTime EventDate) {
  const TSharesList* owners = FindItemOwners(this);
  auto* corp = owners && owners->Count() > 0 ? dynamic_cast<TCorporation*>(owners->Get(0)->Party) : nullptr;
  // The costs fall in the year after the event, so an event in 2030 gives pays in 2031.
  const std::int32_t year = YearOf(EventDate) + 1;
  for (auto [child, v] : {std::pair{HireCharge, HireChargeVal}, std::pair{Severance, SeveranceVal}}) {
    if (!child) continue;
    // Clearing comes before the test of the owner, so amounts from an earlier event vanish even
    // when the owner is not a corporation.
    child->ClearPays();
    if (!corp) continue;
    auto p = std::make_unique<TPay>(year);
    p->AddShare(corp, 100);
    p->SetNomVal(v);
    child->AddPay(std::move(p));
  }
}

}  // namespace zq
