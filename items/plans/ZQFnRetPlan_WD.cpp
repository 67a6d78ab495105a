// The withdrawal rules of a registered plan: start year and ages, the minimum rate, growth,
// the withdrawal pays, annuities bought in the plan, the room of deferred annuities and the
// meltdown schedule.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "portfolio/ZQPTTools_Refs.h"

namespace zq {

namespace {

// The rate of a child's pay of the year in percent; 0 without the child or the pay.
double ChildRate(const TFinItem* Child, std::int32_t Year) {
  return Child ? Child->NomValByYear(Year) : 0;
}

// Divides by one plus a growth rate; a rate of -1 or below leaves the value as it is.
double Discount(double Value, double Rate) { return Rate > -1 ? Value / (1 + Rate) : Value; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start year and ages

std::int32_t TRetPlan::CalcWDSTARTYear() {
  TParticipant* o = FindOwner();
  if (!o) return -1;
  // The start age is capped at 72, so an owner born in 1960 with WDSTART 80 gets 2032, not 2040.
  // The -1 returned above without an owner is not a year, and callers have to expect it.
  return YearOf(o->Birthday()) + std::min<std::int32_t>(WDSTART, 72);
}

std::int32_t TRetPlan::GetRetAutoWDSTARTYear() {
  std::int32_t y = CalcWDSTARTYear();
  TParticipant* o = FindOwner();
  // AUTOWDSTART can push the start later but never earlier, and it is not held to the cap of 72.
  // Born in 1960 with WDSTART 65 and AUTOWDSTART 71, the result is 2031 instead of 2025; text that
  // is no number counts as age 0 and changes nothing.
  if (o && lSpecProps->IndexOfName("AUTOWDSTART") >= 0)
    y = std::max(y, YearOf(o->Birthday()) + StrToIntDef(lSpecProps->Values("AUTOWDSTART"), 0));
  return y;
}

std::int32_t TRetPlan::CalcWDValAge(std::int32_t Year) {
  TParticipant* o = FindOwner();
  if (!o) return -1;
  const TDateTime jan1 = EncodeDate(Year, 1, 1);
  // fWDSTARTSPS decides whose age counts. When it is set, a partner found for the year comes
  // first, and the deceased spouse's age is the fallback, also when there is no model to search.
  if (!fWDSTARTSPS) return o->AgeInDate(jan1);
  if (md)
    if (TParticipant* sp = md->GetPartnerByTaxStatus(o->ID, Year, {1, 2})) return sp->AgeInDate(jan1);
  return o->DeceasedSpouseAgeInDate(jan1);
}

std::int32_t TRetPlan::CalcOwnerWDValAge(std::int32_t Year) {
  TParticipant* o = FindOwner();
  return o ? o->AgeInDate(EncodeDate(Year, 1, 1)) : -1;
}

// ---------------------------------------------------------------------------------------------
// Minimum, maximum and growth

double TRetPlan::CalcWDMinRate(std::int32_t Age, std::int32_t Year, double) {
  double r;
  // Below 68 the rate follows from the age: at 65 it is 1 / 25, or 4%. From 68 to 95 the table is
  // indexed by age less 68, so it must hold at least 28 entries; higher ages keep its last one.
  if (Age < 68) r = 1.0 / (90 - Age);
  else if (Age <= 95) r = RRIFMinFactors[std::size_t(Age - 68)];
  else r = RRIFMinFactors.back();
  if (Year == 2020) r *= 0.75;
  return r;
}

double TRetPlan::CalcWDMax(std::int32_t, std::int32_t, double, double) { return -1; }

bool TRetPlan::CalcWDMinMax(std::int32_t Year, double& Min, double& Max) {
  // On false, Min and Max are left untouched, so a caller has to test the result before reading
  // them.
  if (!RetWD || !Ownership || Ownership->Pays()->Empty() || !RetWD->PayByYear(Year)) return false;
  const std::int32_t first = std::max(YearOf(Ownership->dtStart()), YearOf(ToFinDate(CurDate)));
  double v;
  // The first projected year has no earlier pay to build on, so the plan's present value is the
  // base. That year is the later of the ownership's start and the current date, or the year of the
  // first ownership pay.
  if (Year == first || Year == Ownership->Pays()->Get(0)->Year()) {
    v = Value();
  } else {
    // Later years take the base from the ownership pay of the year before; without that pay it is
    // 0, and so is the minimum.
    TPay* prev = Ownership->PayByYear(Year - 1);
    v = prev ? prev->GetValRated(false) : 0;
  }
  const std::int32_t age = CalcWDValAge(Year);
  // Both limits are rounded to whole units: a base of 100,000 at age 65 gives a minimum of 4,000.
  // The -1 of the base CalcWDMax passes through unchanged, so it must not be read as an amount.
  Min = RoundToDecimals(v * CalcWDMinRate(age, Year, v), 0);
  Max = RoundToDecimals(CalcWDMax(age, Year, 0, v), 0);
  return true;
}

double TRetPlan::CalcGrow(std::int32_t aYear, double aSaveGrowKoef, double aVal, double PFees) {
  // A plan rate of 0 or more decides the growth alone: the three children, PFees and the yearly
  // growth factors are then not used.
  if (Rate >= 0) return Rate * aVal / 100;
  const double h = ChildRate(Holdings, aYear) * aVal / 100;
  const double i = ChildRate(Interest, aYear) * aVal / 100;
  const double d = ChildRate(Dividends, aYear) * aVal / 100;
  const double f = aVal * PFees;
  // The recorded parts are scaled by aSaveGrowKoef, the returned growth is not. With a value of
  // 10,000, holdings 3, interest 1, dividends 1 and PFees 0.01, the result is 400; a coefficient
  // of 0.5 records 100, 150 and 50.
  fYearGrowFactors.Add(aSaveGrowKoef * (i + d), aSaveGrowKoef * h, f * aSaveGrowKoef, 0, 0);
  return h + i + d - f;
}

double TRetPlan::GetYearGrowRate(std::int32_t Year) {
  const double r = ChildRate(Holdings, Year) + ChildRate(Interest, Year) + ChildRate(Dividends, Year);
  double fees = 0;
  if (TPay* own = Ownership ? Ownership->PayByYear(Year) : nullptr) fees = GetAllocRefFees(nullptr, own->Props());
  // The result is a fraction, as Discount expects: children's rates of 5 in total and fees of 1
  // give 0.04.
  return r / 100 - fees / 100;
}

double TRetPlan::CalcRetWD2(std::int32_t, double, double) { return 0; }
double TRetPlan::CalcRepaymentsVal(std::int32_t, bool, bool) { return 0; }
double TRetPlan::ApplyWDPartYear(std::int32_t, double Value) { return Value; }
void TRetPlan::ApplyWDReceiver(TPay* WDPay, TPay* OwnershipPay) {
  // The qualified call copies the payers and their shares alone, so the withdrawal pay keeps its
  // own year and amount.
  if (WDPay && OwnershipPay) WDPay->TSharesList::Assign(static_cast<const TSharesList*>(OwnershipPay));
}
bool TRetPlan::AddWDToTotal() { return true; }
void TRetPlan::CalcExtraTax(std::int32_t, double, double) {}

// ---------------------------------------------------------------------------------------------
// Withdrawal pays

std::int32_t TRetPlan::RetWDFreq() const {
  return RetWD ? StrToIntDef(RetWD->SpecProps().Values("Freq"), 0) : 0;
}

std::int32_t TRetPlan::RetWDMonth() const {
  return RetWD ? StrToIntDef(RetWD->SpecProps().Values("Month"), 1) : 1;
}

double TRetPlan::GetFirstYearWDVal(bool, TPay*) { return 0; }

void TRetPlan::SetWDFirstYearFrequency() {
  if (!RetWD) return;
  if (TPay* p = RetWD->PayByYear(CurYear))
    p->SetValRatedHandler([this](bool FromNow, TPay* Pay) { return GetFirstYearWDVal(FromNow, Pay); });
}

// The comparison is strict: with Freq 0 and month 3 the pay is over in June, but one due in June
// itself still counts as open.
bool TRetPlan::WDAlreadyPayed() { return RetWD && RetWDFreq() == 0 && RetWDMonth() < CurMonth; }

double TRetPlan::GetCurrentYearWithdrawals() {
  double s = 0;
  for (TFinItem* c : {RetWD, RetWD2})
    if (c) s += c->NomValByYear(CurYear);
  return s;
}

void TRetPlan::SaveWDValues() {
  lSavedWDValues->Clear();
  if (!RetWD) return;
  // Amounts are kept by year and not by position, so RestoreWDValues can match them even if the
  // list of pays has changed in between. It overwrites the pays it finds, so a save has to come
  // first.
  for (TPay* p : *RetWD->Pays()) lSavedWDValues->PutVal(p->Year(), p->NomVal());
}

void TRetPlan::RestoreWDValues() {
  if (!RetWD) return;
  for (TPay* p : *RetWD->Pays()) p->SetNomVal(lSavedWDValues->GetVal(p->Year()));
}

// ---------------------------------------------------------------------------------------------
// Annuities bought in the plan

bool TRetPlan::IsFullValueAnnuity(TFinItem* Annuity) {
  auto* a = ItemAs<TAnnuity>(Annuity);
  if (a && a->FullValue) return true;
  // Without the FullValue flag, an annuity counts once its purchase year has been reached and the
  // plan's value is exactly 0.
  const TDateTime bought = a ? a->dtPurchase : (Annuity ? Annuity->dtStart() : 0);
  return Annuity && YearOf(bought) <= CurYear && Value() == 0;
}

bool TRetPlan::HasAnnuityForFullValue(std::int32_t Year, bool HalfYear) {
  TFinItemList l;
  FindAnnuities(this, l, true);
  const std::int32_t start = CalcWDSTARTYear();
  for (TFinItem* i : l) {
    auto* a = ItemAs<TAnnuity>(i);
    const TDateTime bought = a ? a->dtPurchase : i->dtStart();
    const std::int32_t by = YearOf(bought);
    // Purchases before the current date pass regardless of Year. A future one is skipped if it
    // falls after Year, or in the second half of Year when HalfYear is set: for 2030, a purchase
    // in August 2030 counts only without HalfYear.
    if (bought >= CurDate && by >= Year && (by != Year || (HalfYear && MonthOf(bought) > 6))) continue;
    if (IsFullValueAnnuity(i) && by >= start) return true;
  }
  return false;
}

bool TRetPlan::PayAnnuityAsWD(std::int32_t Year, bool HalfYear) {
  return HasAnnuityForFullValue(Year, HalfYear) && AnnuityWithdraw && PlanTYPE == 0 && !PayAnnuityDirectlyToOwner;
}

// ---------------------------------------------------------------------------------------------
// Room of deferred annuities

double TRetPlan::GetAmountAvailableForALDA(TFinItem* ALDA, TDateTime StartDate) {
  const std::int32_t sy = YearOf(StartDate);
  double L = GrowByValueOverTime(CurYear + 1, sy, md ? &md->GovInflRate() : nullptr, 150000, 0, 1);
  TFinItemList l;
  FindALDA(this, l);
  for (TFinItem* a : l) {
    // The annuity being measured must not use up its own room. Comparing IDs rather than pointers
    // leaves out a copy of it as well.
    if (ALDA && a->ItemID() == ALDA->ItemID()) continue;
    auto* an = ItemAs<TAnnuity>(a);
    const TDateTime bought = an ? an->dtPurchase : a->dtStart();
    // The room is held at 0 after each deduction: 150,000 less 100,000 leaves 50,000, and a
    // further 60,000 leaves 0.
    if (bought <= StartDate) L = std::max(L - a->Value(), 0.0);
  }
  // The second bound is a quarter of the plan's value in the year before the start: 400,000 allows
  // at most 100,000.
  return std::min(L, 0.25 * ValueInYear(sy - 1));
}

// ---------------------------------------------------------------------------------------------
// Meltdown

std::int32_t TRetPlan::GetFirstMeltdownYear() {
  std::int32_t y = std::max<std::int32_t>(CurYear, SubjectToMeltdownFirstYear);
  if (RetWD) y = std::max(y, YearOf(RetWD->dtStart()));
  return y;
}

TPay* TRetPlan::GetMeltdownWDPay(std::int32_t Year) { return RetWD ? RetWD->PayByYear(Year) : nullptr; }

std::int32_t TRetPlan::GetMeltdownFreq(std::int32_t& Month) {
  Month = RetWDMonth();
  return RetWDFreq();
}

void TRetPlan::Meltdown(std::int32_t S, std::int32_t E, std::int32_t K, double V) {
  // The first year is worked out as the schedule will stand, before anything changes: a schedule
  // whose first year is not before its last changes nothing at all (state, pays, projection).
  const std::int32_t oldFirst = SubjectToMeltdownFirstYear;
  SubjectToMeltdownFirstYear = S;
  std::int32_t F = GetFirstMeltdownYear();
  SubjectToMeltdownFirstYear = oldFirst;
  std::int32_t month = 1;
  const std::int32_t freq = GetMeltdownFreq(month);
  // With Freq 0 and the month already past, this year can take no more, so the schedule begins a
  // year later.
  if (F == CurYear && freq == 0 && month < CurMonth) ++F;
  if (F >= E) return;
  SubjectToMeltdown = true;
  // ClearMeltdown relies on these two years to find the pays it has to reset.
  SubjectToMeltdownLastYear = K - 1;
  SubjectToMeltdownFirstYear = S;
  // V is the amount at the far end of the schedule; it is first brought back over the years
  // between E and K - 1. When K is E + 1, as from MeltdownToZero, the loop does not run.
  for (std::int32_t y = K - 2; y >= E + 1; --y) V = Discount(V, GetYearGrowRate(y));
  double x = V / (E - F + 1);
  for (std::int32_t y = E; y >= F; --y) {
    // Going backwards, each year's part is discounted by that year's growth. With V 3,000, years
    // 2028 to 2030, K 2031 and growth of 4%, the parts are 1,000 for 2030, 961.54 for 2029 and
    // 924.56 for 2028.
    if (y < SubjectToMeltdownLastYear) x = Discount(x, GetYearGrowRate(y));
    double add = x;
    // The factor is 12 over the months left, the current one included: in October it is 12 / 3, so
    // x is entered fourfold.
    if (y == CurYear && freq == 3) add = x * 12 / (13 - CurMonth);
    TPay* p = GetMeltdownWDPay(y);
    if (!p) continue;
    // The part is added to what the pay already holds, so a second run builds on any amounts still
    // there.
    p->SetNomVal(p->NomVal() + add);
    if (AutoWithdrawals) {
      TPay* a = AutoWithdrawals->PayByYear(y);
      if (!a) {
        auto c = p->Clone();
        // The pointer is taken before the move, because c is empty afterwards.
        a = c.get();
        AutoWithdrawals->AddPay(std::move(c));
      }
      a->SetNomVal(p->NomVal());
    }
  }
  // Withdrawals after the last meltdown year are set to 0, and the projection follows once all
  // pays stand.
  if (RetWD)
    for (std::int32_t y = SubjectToMeltdownLastYear + 1; y <= YearOf(RetWD->dtEnd()); ++y)
      if (TPay* p = GetMeltdownWDPay(y)) p->SetNomVal(0);
  ApplyRate();
}

void TRetPlan::MeltdownToZero(std::int32_t FirstYear, std::int32_t LastYear) {
  TPay* p = Ownership ? Ownership->PayByYear(LastYear) : nullptr;
  // Without an ownership pay in LastYear the amount is 0: nothing is added, yet the schedule is
  // still recorded and later withdrawals are cleared.
  Meltdown(FirstYear, LastYear, LastYear + 1, p ? p->GetValRated(false) : 0);
}

void TRetPlan::ClearMeltdown() {
  if (!SubjectToMeltdown || !RetWD) return;
  bool any = false;
  for (TPay* p : *RetWD->Pays())
    if (p->Year() >= SubjectToMeltdownFirstYear && p->Year() <= SubjectToMeltdownLastYear) {
      // The amount has to be read before it is zeroed; the plan is projected again only if
      // something was actually removed.
      any = any || p->NomVal() > 0;
      p->SetNomVal(0);
    }
  if (any) ApplyRate();
}

}  // namespace zq
