/*
 * Projects the value of a corporation's pension account for one employee, year by year. ApplyRate
 * is the centre: it refreshes the return percentages, aligns the dates of the children, then
 * carries each year's value into the next through growth, contributions and benefit, and finally
 * merges in a bought annuity. Edits, deletions and inclusion changes of children all lead back to
 * it. The yearly tax and withdrawal steps are virtual and return 0 here, so a derived arrangement
 * can fill them in. The child pointers are not saved with the settings but found again after
 * loading.
 */
#include "items/corporate/ZQFnRJIPPContrib.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnCorpPension.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/plans/ZQFnRRIF.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"
#include "platform/ZQStrings.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

TItemClass TRJIPPContrib::ClassInfo() { return ItemClassOf(icl::TRJIPPContrib); }

namespace {

constexpr std::int32_t kIpAnnuityEntry = 6134;
constexpr std::int32_t kIpPlanBenefitEntry = -8125;
// Applies when the "EndAge" setting is missing or unreadable; AfterNewCreated stores 71 for a new
// plan.
constexpr std::int32_t kIpDefaultEndAge = 70;

// The text is read as a double and truncated, so "71.9" gives 71. The bounds are checked before
// the cast because an out-of-range conversion is undefined.
std::int32_t IpInt(const TStringList& s, const char* Key, std::int32_t Def) {
  const std::string v = s.Values(Key);
  if (v.empty()) return Def;
  const double d = StrToFloatDefDot(v, Def);
  return std::isfinite(d) && d >= -1e9 && d <= 1e9 ? static_cast<std::int32_t>(d) : Def;
}

double IpNum(const TStringList& s, const char* Key, double Def) {
  const std::string v = s.Values(Key);
  if (v.empty()) return Def;
  const double d = StrToFloatDefDot(v, Def);
  return std::isfinite(d) ? d : Def;
}

// A date number of the settings; 0 for a missing, damaged or out-of-range one.
TDateTime IpDate(const TStringList& s, const char* Key) {
  const double d = IpNum(s, Key, 0);
  return d > 0 && d < 2958466 ? d : 0;  // up to 31 December 9999
}

double IpPayValOf(const TFinItem* Item, std::int32_t Year) { return Item ? ItemPayValByYear(Item, Year) : 0; }

}  // namespace

TRJIPPContrib::TRJIPPContrib(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TPortfolio(Key, Entry, ItemID, md), GuaranteeYearEnd(YearOf(CurDate)) {}

// ---------------------------------------------------------------------------------------------
// People and dates

TParticipant* TRJIPPContrib::GetEmployeeSpouse() const {
  if (!Employee || !md || Employee->SpouseIDinRJ == -1) return nullptr;
  return md->GetParticipantByID(Employee->SpouseIDinRJ);
}

// With an employee life expectancy 2050 and a guarantee to 2045 give 2050. Without an employee the
// guarantee is ignored and the plan's own end year counts.
std::int32_t TRJIPPContrib::GetGuarantyEndYear() const {
  const std::int32_t end = YearOf(dtEnd());
  return Employee ? std::max(YearOf(Employee->LifeExp), GuaranteeYearEnd) : end;
}

TDateTime TRJIPPContrib::EmployeeEndAgeDate(std::int32_t DefAge) const {
  if (!Employee) return 0;
  const std::string age = SpecProps().Values("EndAge");
  // The word is tested before the number is read, since as a number it would fall back to DefAge.
  // For a number, a birthday of 10 May 1960 and an end age of 71 give 10 May 2031.
  if (SameText(age, "LifeExp")) return Employee->LifeExp;
  const std::int32_t years = std::clamp(IpInt(SpecProps(), "EndAge", DefAge), 0, 200);
  const TDateTime b = Employee->fBirthday;
  return EncodeDateSafe(YearOf(b) + years, MonthOf(b), DayOf(b));
}

double TRJIPPContrib::GetPayValRated(TPay* Pay, bool bProrate) {
  if (!Pay) return 0;
  double v = Pay->Enabled() ? Pay->NomVal() : 0;
  TParticipant* party = md ? md->GetParticipantByID(GetPartyId()) : nullptr;
  // Without a party the nominal value is returned as it stands, with no month share, no cut for
  // past years and no inflation.
  if (!party) return v;
  const TFinItem* child = Pay->FinItem;
  const std::int32_t y = Pay->Year();
  // A child ending in March keeps 3/12 of its last year; one starting in October keeps 13 - 10 = 3
  // months, also 3/12.
  if (child && y == YearOf(child->dtEnd())) v = v * MonthOf(child->dtEnd()) / 12;
  if (child && y == YearOf(child->dtStart())) v = v * (13 - MonthOf(child->dtStart())) / 12;
  const TDateTime today = ToFinDate(CurDate);
  const std::int32_t current = YearOf(today);
  if (y < current) return 0;
  if (bProrate && y == current) {
    const TDateTime le = party->LifeExp > 0 ? party->LifeExp : EncodeDate(current, 12, 31);
    v = ProrateByFrequency(2, false, today, EncodeDateSafe(current, MonthOf(le), DayOf(le)), v);
  }
  if (child && Pay->RuleNo() != 5) v = const_cast<TFinItem*>(child)->InflPayValX(y, v);
  return v;
}

// Goes by entry and stops at the first match, whereas LastAnnuity goes by class and takes the last
// child, whatever its entry.
TFinItem* TRJIPPContrib::BoughtAnnuity() const {
  for (TFinItem* c : Children)
    if (c && c->Entry() && c->Entry()->EntryID == kIpAnnuityEntry) return c;
  return nullptr;
}

TAnnuity* TRJIPPContrib::LastAnnuity() const {
  TAnnuity* found = nullptr;
  for (TFinItem* c : Children)
    if (auto* a = ItemAs<TAnnuity>(c)) found = a;
  return found;
}

TFinItem* TRJIPPContrib::AddChildEntry(std::int32_t EntryID) {
  if (!md || !Corp) return nullptr;
  return md->AddEntry(this, EntryID, Corp->ID);
}

// The caller's pointer is cleared before the model is called, so nothing that runs during the
// deletion can reach the child through it. Pass the member itself where it has to become null; a
// local copy leaves the member as it was. Without a model nothing changes.
void TRJIPPContrib::DeleteChild(TFinItem*& Child) {
  if (!Child || !md) return;
  TFinItem* c = Child;
  Child = nullptr;
  md->DeleteFinItemX(c, true, false);
}

void TRJIPPContrib::ShiftContributions(TDateTime End, bool SoftContrib) {
  const TDateTime start = EncodeDate(YearOf(dtStart()), 1, 1);
  // An end before the start is raised to the start, so the children never get a reversed range.
  // SoftContrib affects Contrib alone; the other children are shifted with false.
  End = std::max(start, End);
  if (Contrib) Contrib->ShiftDate(start, End, nullptr, SoftContrib);
  for (TFinItem* c : {TransIn, AddContrib, AddContribNonReg})
    if (c) c->ShiftDate(start, End, nullptr, false);
}

// ---------------------------------------------------------------------------------------------
// The yearly projection

void TRJIPPContrib::CalcRates(bool) {
  if (!Ownership || !Ownership->Pays()) return;
  const TPaysList& own = *Ownership->Pays();
  // Child pays are matched to the account's pays by position, not by year, and positions beyond
  // the child's list are skipped.
  auto set = [](TFinItem* Child, int Index, double Value) {
    if (Child && Child->Pays() && Index < Child->Pays()->Count()) Child->Pays()->Get(Index)->SetNomVal(Value);
  };
  for (int i = 0; i < own.Count(); ++i) {
    const TPay* p = own.Get(i);
    double intR = 0, divR = 0, fdivR = 0, cgR = 0, navR = 0, roc = 0, fees = 0;
    GetAllocRefReturns(p->Props(), intR, divR, fdivR, cgR, navR, roc, fees, p->Year());
    set(Interest, i, intR);
    set(Dividends, i, divR + roc);
    set(Holdings, i, fdivR + cgR + navR);
  }
}

// The order matters: the rates are refreshed before the loop reads them, and the date shifts come
// before it because they can change the account's pays. TotalValue is cleared even when there is
// no account, so no old values remain.
void TRJIPPContrib::ApplyRate() {
  TPortfolio::ApplyRate();
  CalcRates(true);
  TAnnuity* annuity = LastAnnuity();
  if (TotalValue) TotalValue->ClearPays();
  if (!Ownership) return;

  // The years: from today when the account started before, else from its start.
  const TDateTime today = ToFinDate(CurDate);
  std::int32_t startYear = YearOf(Ownership->dtStart()), startMonth = MonthOf(Ownership->dtStart());
  if (today > Ownership->dtStart()) {
    startYear = YearOf(today);
    startMonth = MonthOf(std::max<TDateTime>(StatementDate(), EncodeDate(startYear, 1, 1)));
  }
  const std::int32_t endYear = YearOf(Ownership->dtEnd()), endMonth = MonthOf(Ownership->dtEnd());
  double f1 = 0, fl = 0;
  if (startYear == endYear) {
    // April to September in a single year counts (9 - 4 + 1) / 12 = 0.5.
    f1 = fl = double(endMonth - startMonth + 1) / 12;
  } else {
    // A start in June leaves 13 - 6 = 7 months, so the first year earns 7/12 of its growth.
    f1 = double(13 - startMonth) / 12;
    fl = double(endMonth) / 12;
  }

  // The last day the plan pays: the later life of the employee and the spouse, or the guarantee.
  TDateTime lastLife = dtEnd();
  if (Employee) {
    if (const TParticipant* spouse = GetEmployeeSpouse()) lastLife = std::max(Employee->LifeExp, spouse->LifeExp);
    else lastLife = std::max(Employee->LifeExp, EncodeDate(std::clamp(GuaranteeYearEnd, 1900, 9999), 12, 31));
  }
  if (WdStartDt > 0) {
    // The benefit begins one month after the withdrawal start, and with option 2 the account ends
    // on that same day.
    const TDateTime afterStart = IncMonth(WdStartDt, 1);
    if (BenefOption == 2) Ownership->ShiftDate(Ownership->dtStart(), afterStart, nullptr, false);
    if (Benefit) Benefit->ShiftDate(afterStart, std::max(afterStart, Employee ? lastLife : dtEnd()), nullptr, false);
  }
  TDateTime contribEnd = WdStartDt > 0 ? WdStartDt : dtEnd();
  if (Employee) contribEnd = std::min(contribEnd, EmployeeEndAgeDate(kIpDefaultEndAge));
  ShiftContributions(contribEnd, true);
  SetFeesEndDate(lastLife);

  const double r = Rate / 100;
  TPaysList& own = *Ownership->Pays();
  for (int i = 0; i < own.Count(); ++i) {
    TPay* P = own.Get(i);
    const std::int32_t y = P->Year();
    if (y < startYear) continue;
    // The first projected year opens with the entered value; later years open with what the loop
    // stored for the year before, so the pays must be handled in ascending order.
    double V = (y == startYear || i == 0) ? fValue : own.Get(i - 1)->Val();
    double G = 0, H = 0;
    // A rate of zero or more applies to the whole value. A negative one selects the allocation's
    // percentages: with 100000, Holdings 2, Interest 1 and Dividends 1, H is 2000 and G is 4000. H
    // is kept apart because the refundable tax is based on it.
    if (r >= 0) {
      G = V * r;
    } else {
      H = IpPayValOf(Holdings, y) * V / 100;
      G = H + (IpPayValOf(Interest, y) + IpPayValOf(Dividends, y)) * V / 100;
    }
    if (y == startYear) {
      G *= f1;
      H *= f1;
    } else if (y == endYear) {
      G *= fl;
      H *= fl;
    }
    // Growth was computed on the opening value, so the year's contributions earn nothing until the
    // next year.
    V += AddContributions(y, V);
    V -= YearRefundableTax(y, H);
    if (annuity && annuity->Income && annuity->Income->PayByYear(y)) {
      annuity->SetValue(V + G);
      annuity->CalcAll();
      // This leaves -G, which the later addition of G brings back to zero. With V 100000 and G
      // 4000 the annuity receives 104000, V becomes -4000 and the account closes the year at 0.
      V -= V + G;
    }
    if (TPay* np = OwnershipNext ? OwnershipNext->PayByYear(y) : nullptr) {
      const double whole = std::round(G);
      // A small loss such as -0.3 rounds to negative zero, which is replaced by plain 0 before it
      // becomes text.
      np->SetProps(FloatToStrDot(whole == 0 ? 0.0 : whole));
    }
    if (Benefit) {
      // A benefit above what the plan holds pays what there is this run; a typed benefit is kept
      // as typed first, so that the next recalculation starts from the planner's amount.
      if (TPay* bp = BenefOption == 0 ? Benefit->PayByYear(y) : nullptr; bp && bp->NomVal() > V) {
        typedwd::Keep(Benefit, bp, typedwd::kCutLine);
        bp->SetNomVal(std::max(0.0, V));
        typedwd::Left(Benefit, y, typedwd::kCutLine);
      }
      // The benefit leaves before the year's growth is added, so the limit above compares it with
      // the value without that growth: with V 8000, a typed 10000 is cut to 8000.
      V -= IpPayValOf(Benefit, y);
    }
    V += G;
    const double W = ReduceWithdrawals(y, V);
    V -= W;
    V += YearTaxRefund(y, W);
    // A shortfall is stored as 0, so the next year does not open with a debt. TotalValue then gets
    // its own copy, because the account keeps this pay.
    P->SetNomVal(std::max(0.0, V));
    if (TotalValue) TotalValue->AddPay(P->Clone());
  }

  // An annuity bought by the plan carries on the value and the income.
  if (TotalIncome) TotalIncome->ClearPays();
  if (!annuity) return;
  const std::int32_t current = YearOf(today);
  // Each copy takes the source's computed Val as its nominal value and loses its rule value, so
  // the merged amount is the one the annuity arrived at. The source pays are not touched.
  auto merge = [](TFinItem* From, TFinItem* To, std::int32_t FromYear) {
    if (!From || !To || !From->Pays()) return;
    for (const TPay* p : *From->Pays()) {
      if (p->Year() < FromYear) continue;
      auto c = p->Clone();
      c->SetRuleNo(1);
      c->SetRuleVal(0);
      c->SetNomVal(p->Val());
      MergePayIntoItem(To, c.get(), false);
    }
  };
  // Values are merged from the current year on, income for every year the annuity has.
  merge(annuity->Ownership, TotalValue, current);
  merge(annuity->Expense, TotalIncome, 0);
  merge(annuity->Interest, TotalIncome, 0);
}

double TRJIPPContrib::YearRefundableTax(std::int32_t, double) { return 0; }
double TRJIPPContrib::YearTaxRefund(std::int32_t, double) { return 0; }
double TRJIPPContrib::ReduceWithdrawals(std::int32_t, double) { return 0; }

double TRJIPPContrib::AddContributions(std::int32_t aYear, double) {
  double v = 0;
  // Contrib's pay is checked for being enabled here; for the other children GetPayValRated does
  // that, and also applies their months and inflation.
  if (const TPay* p = Contrib ? Contrib->PayByYear(aYear) : nullptr; p && p->Enabled()) v += p->Val();
  for (TFinItem* c : {TransIn, AddContrib, AddContribNonReg})
    if (TPay* p = c ? c->PayByYear(aYear) : nullptr) v += GetPayValRated(p, false);
  return v;
}

void TRJIPPContrib::SetFeesEndDate(TDateTime LastLifeExp) {
  // An end before the start is raised to the start. When an option lacks its date or employee,
  // endBoth is not called and both items keep their dates.
  auto endBoth = [&](TDateTime FeesStart, TDateTime End) {
    if (Fees) Fees->ShiftDate(FeesStart, std::max(FeesStart, End), nullptr, false);
    if (Ownership) Ownership->ShiftDate(dtStart(), std::max(dtStart(), End), nullptr, false);
  };
  if (BenefOption == 0 && Employee) {
    endBoth(EncodeDate(YearOf(dtStart()), 1, 1), LastLifeExp);
  } else if (BenefOption == 1) {
    if (const auto* a = ItemAs<TAnnuity>(BoughtAnnuity()); a && a->dtPurchase > 0)
      endBoth(Fees ? Fees->dtStart() : dtStart(), a->dtPurchase);
  } else if (BenefOption == 2 && WdStartDt > 0) {
    endBoth(Fees ? Fees->dtStart() : dtStart(), IncMonth(WdStartDt, 1));
  }
}

void TRJIPPContrib::SetBenefitDefaults(TFinItem* Child) {
  const double v = IpNum(SpecProps(), "OVERVAL", 0);
  Child->SetValue(v);
  const std::int32_t current = YearOf(ToFinDate(CurDate));
  // A pay for the current year is put in first when the list is empty; the loop below then
  // overwrites every pay, whatever CreateDefPays gave it.
  if (Child->Pays() && Child->Pays()->Empty()) Child->AddPay(std::make_unique<TPay>(current));
  Child->CreateDefPays(current);
  if (Child->Pays())
    for (TPay* p : *Child->Pays()) p->SetNomVal(v);
}

// An annuity or benefit that already exists is kept unchanged, so repeated calls add no
// duplicates. Leaving an option deletes its child, together with amounts typed there.
void TRJIPPContrib::AddDelChildren() {
  TFinItem* bought = BoughtAnnuity();
  if (BenefOption == 1) {
    if (!bought && WdStartDt > 0)
      if (auto* a = ItemAs<TAnnuity>(AddChildEntry(kIpAnnuityEntry))) {
        a->dtPurchase = WdStartDt;
        a->ShiftDate(WdStartDt, std::max(WdStartDt, a->dtEnd()), nullptr, false);
        // The purchase value is read from the account's pay for that year, so the projection
        // should be up to date before this is called; a year without a pay has no value to hand
        // over.
        a->SetValue(IpPayValOf(Ownership, YearOf(WdStartDt)));
        a->CalcAll();
      }
  } else {
    DeleteChild(bought);
  }
  if (BenefOption == 0) {
    if (!Benefit)
      if (TFinItem* b = AddChildEntry(kIpPlanBenefitEntry)) {
        Benefit = b;
        SetBenefitDefaults(b);
        typedwd::MarkDraws(b);
      }
  } else {
    DeleteChild(Benefit);
  }
}

// ---------------------------------------------------------------------------------------------
// Settings and events

void TRJIPPContrib::DecodeSpecProps() {
  TPortfolio::DecodeSpecProps();
  const TStringList& s = SpecProps();
  WdStartDt = IpDate(s, "WdStartDt");
  BenefOption = IpInt(s, "BenefOption", 0);
  Transfer = IpInt(s, "Transfer", 0);
  const std::string emp = s.Values("Employee");
  Employee = md && !emp.empty() ? md->GetParticipantByID(IpInt(s, "Employee", 0)) : nullptr;
  // The bounds keep the year within what a date can hold, since ApplyRate builds 31 December of
  // it.
  GuaranteeYearEnd = std::clamp(IpInt(s, "GuaranteeYearEnd", YearOf(CurDate)), 1900, 9999);
  SurvivorPercent = IpNum(s, "SurvivorPercent", 100);
}

void TRJIPPContrib::EncodeSpecProps() {
  TPortfolio::EncodeSpecProps();
  TStringList& s = SpecProps();
  s.SetValue("WdStartDt", FloatToStrDot(WdStartDt));
  s.SetValue("BenefOption", IntToStr(BenefOption));
  s.SetValue("Transfer", IntToStr(Transfer));
  // An empty text stands for no employee and is read back as such by DecodeSpecProps.
  s.SetValue("Employee", Employee ? IntToStr(Employee->ID) : std::string());
  s.SetValue("GuaranteeYearEnd", IntToStr(GuaranteeYearEnd));
  s.SetValue("SurvivorPercent", FloatToStrDot(SurvivorPercent));
}

void TRJIPPContrib::AfterLoaded() {
  TPortfolio::AfterLoaded();
  // The pointers are reset first, so a child that no longer exists leaves null rather than an old
  // address. If two children share a class number, the later one wins.
  Contrib = TransIn = AddContrib = TotalIncome = Fees = Benefit = AddContribNonReg = nullptr;
  for (TFinItem* c : Children) {
    const TEntry* e = c ? c->Entry() : nullptr;
    if (!e) continue;
    switch (e->ItemClassNo) {
      // This class number alone does not identify the contributions, so the entry is checked as
      // well.
      case 219: if (e->EntryID == -1940) Contrib = c; break;
      case -43: TransIn = c; break;
      case -44: AddContrib = c; break;
      case -45: Benefit = c; break;
      case -46: Fees = c; break;
      case -25: TotalIncome = c; break;
      case -71: AddContribNonReg = c; break;
      default: break;
    }
  }
  // The benefit is no transfer of cash into the account.
  if (TPortfolio::TransInCash == Benefit) TPortfolio::TransInCash = nullptr;
  const TSharesList* owners = FindItemOwners(this);
  if (owners && owners->Count() > 0)
    if (auto* c = dynamic_cast<TCorporation*>(owners->Get(0)->Party)) Corp = c;
}

void TRJIPPContrib::AfterNewCreated(TSharesList* slOwners) {
  TPortfolio::AfterNewCreated(slOwners);
  const TSharesList* owners = FindItemOwners(this);
  if (owners && owners->Count() > 0)
    if (auto* c = dynamic_cast<TCorporation*>(owners->Get(0)->Party)) Corp = c;
  // Stored as a setting so that EmployeeEndAgeDate uses 71 instead of its default of 70.
  SpecProps().SetValue("EndAge", "71");
  DeleteChild(Benefit);
  // The deletion works on a copy of the pointer, so a can still be compared afterwards. If the
  // same annuity is found again the loop ends, as it would otherwise never stop.
  while (TFinItem* a = LastAnnuity()) {
    TFinItem* gone = a;
    DeleteChild(gone);
    if (LastAnnuity() == a) break;  // the model kept it
  }
}

void TRJIPPContrib::AfterChildCreated(TFinItem* FinItem) {
  TPortfolio::AfterChildCreated(FinItem);
  if (!FinItem || !FinItem->Entry() || FinItem->Entry()->EntryID != kIpPlanBenefitEntry) return;
  Benefit = FinItem;
  if (FinItem->Pays()) {
    const double v = IpNum(SpecProps(), "OVERVAL", 0);
    for (TPay* p : *FinItem->Pays()) p->SetNomVal(v);
  }
}

// The projection is renewed before the base handler runs, so the base sees the new values.
void TRJIPPContrib::AfterChildEdit(TFinItem* FinItem) {
  ApplyRate();
  TPortfolio::AfterChildEdit(FinItem);
}

void TRJIPPContrib::AfterChildDelete(TFinItem* FinItem) {
  TPortfolio::AfterChildDelete(FinItem);
  // The pointer has to be dropped before ApplyRate, which would otherwise still use the deleted
  // benefit.
  if (FinItem && FinItem == Benefit) Benefit = nullptr;
  ApplyRate();
}

void TRJIPPContrib::AfterIncludeExclude() {
  ApplyRate();
  TPortfolio::AfterIncludeExclude();
}

void TRJIPPContrib::ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) {
  TDateTime s = 0, e = 0;
  // When salary dates are found for the employee they replace the requested range, so the plan
  // follows the employment and not the caller.
  if (Employee && RJSalaryDates(md, Employee, s, e)) {
    AStart = s;
    AEnd = e;
  }
  TPortfolio::ShiftDate(AStart, AEnd, CausedBy, SoftMode);
  TDateTime end = WdStartDt > 0 ? WdStartDt : dtEnd();
  if (Employee) {
    const TDateTime b = Employee->fBirthday;
    end = std::min(end, EncodeDateSafe(YearOf(b) + 70, MonthOf(b), DayOf(b)));
  }
  end = std::max(dtStart(), end);
  // The child that caused the shift is skipped, so its own new dates are not overwritten.
  for (TFinItem* c : {Contrib, TransIn, AddContrib, AddContribNonReg})
    if (c && c != CausedBy) c->ShiftDate(dtStart(), end, CausedBy, SoftMode);
}

}  // namespace zq
