// The distributions a trust declares by taxation year, what stays owed as promissory notes to
// each beneficiary and to all of them, and the snapshot of the calculated monthly payments.
#include <cmath>
#include <cstdint>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

// Works out how much of a trust's declared income its beneficiaries have not yet been paid in
// cash, and carries that balance from one taxation year end to the next. The helpers give 0 for a
// null distribution or allocation and no years for a null trust, so the TModelData methods can
// chain them with few checks. The two ForYear methods leave results in the beneficiary's
// PrYearDeclared and PrYearDeclaredPN for the following year to read, so years must be taken in
// ascending order. The list and pool methods replay the years themselves.
double GqMaxZero(double x) { return x > 0 ? x : 0; }

// Year ends are kept under their whole day number.
std::int32_t GqDayKey(TDateTime d) { return std::int32_t(std::floor(d)); }

double GqSettingNumber(const TFinItem* Item, const char* Key, double Default) {
  return Item ? StrToFloatDefDot(Item->GetSpecProp(Key), Default) : Default;
}

struct TGqTrustBenef {
  const TTrust* Trust = nullptr;
  TTrBenefAllocation* Cash = nullptr;
  TTrBenefAllocation* NoteCash = nullptr;
};

TGqTrustBenef GqLookup(TModelData& md, std::int32_t PartyID, const TTrustDistributions* Dist) {
  TGqTrustBenef r;
  r.Trust = dynamic_cast<const TTrust*>(md.GetParticipantByID(PartyID));
  if (Dist) {
    r.Cash = Dist->GetAllocItem(TIT_CASH);
    r.NoteCash = Dist->GetAllocItem(TIT_PNCASH);
  }
  return r;
}

double GqDeclared(const TTrustDistributions* Dist, TDateTime E, const TTrust* Trust) {
  return Dist ? Dist->AllocationsPayValsByYear(DistributableIncomeTypes(), E, Trust, true, false) : 0;
}

double GqPaid(const TTrBenefAllocation* A, TDateTime E, const TTrust* Trust, bool FullYear) {
  return A ? A->PayValByYear(E, Trust, true, FullYear) : 0;
}

std::vector<std::int32_t> GqYearEnds(const TTrust* Trust, bool TaxableYears) {
  std::vector<std::int32_t> ends;
  if (!Trust) return ends;
  TIntrList l;
  Trust->GetYearsList(l, TaxableYears);
  for (int i = 0; i < l.Count(); ++i) ends.push_back(l.Get(i));
  return ends;
}

// A note balance the user typed for the trust's current year replaces a lower calculated one;
// the settings are used up when they replace it. Gives the balance to use.
double GqApplyManualPN(TTrBenefAllocation* NoteCash, const TTrust* Trust, double Calculated, double Default) {
  // Default decides what an unreadable ManualValue does: the calculated figure itself does not
  // exceed Calculated, so the settings stay, while 0 still replaces a negative balance and uses
  // them up.
  if (!NoteCash || !Trust) return Calculated;
  const std::int32_t year = StrToIntDef(NoteCash->GetSpecProp("ManualYear"), 0);
  if (year == 0 || year != Trust->GetCurrentYear()) return Calculated;
  const double v = StrToFloatDefDot(NoteCash->GetSpecProp("ManualValue"), Default);
  // A typed 900 against a calculated 700 wins and is cleared; a typed 500 loses and stays. NaN
  // needs its own tests because a comparison with it is false.
  if (v > Calculated || std::isnan(v) || std::isnan(Calculated)) {
    NoteCash->SpecProps().SetValue("ManualYear", "");
    NoteCash->SpecProps().SetValue("ManualValue", "");
    return v;
  }
  return Calculated;
}

}  // namespace

void TModelData::GQGetDeclaredIncome(std::int32_t PartyID, TTrustDistributionsToBeneficiary* aBenef,
                                     TIndDblList& Result, bool) {
  Result.Clear();
  if (!aBenef) return;
  const TGqTrustBenef t = GqLookup(*this, PartyID, aBenef);
  for (std::int32_t e : GqYearEnds(t.Trust, true)) Result.PutVal(e, Result.GetVal(e) + GqDeclared(aBenef, e, t.Trust));
  for (std::int32_t e : GqYearEnds(t.Trust, true)) Result.PutVal(e, GqMaxZero(Result.GetVal(e)));
}

void TModelData::GQGetTotalDeclaredIncome(std::int32_t PartyID, TIndDblList& Result) {
  Result.Clear();
  const TTrust* trust = dynamic_cast<const TTrust*>(GetParticipantByID(PartyID));
  if (!trust) return;
  TFinItemList benefs;
  FindByClassInheritsOwned(&benefs, {TTrustDistributionsToBeneficiary::ClassInfo()}, PartyID, false);
  const std::vector<std::int32_t> ends = GqYearEnds(trust, true);
  for (TFinItem* fi : benefs)
    if (auto* b = ItemAs<TTrustDistributionsToBeneficiary>(fi))
      for (std::int32_t e : ends) Result.PutVal(e, Result.GetVal(e) + GqDeclared(b, e, trust));
  // Clamped after all beneficiaries are added, so 300 from one and -100 from another give 200, not
  // 300.
  for (std::int32_t e : ends) Result.PutVal(e, GqMaxZero(Result.GetVal(e)));
}

// The two modes depend on each other: a call with AddPrevYearAlloc false stores the year's own
// declared amount, and a call with true for the next year end reads it to find what was left
// unpaid. The true mode stores nothing, so PrevPaid and the remainder do not enter the stored
// figure.
double TModelData::GQGetDeclaredIncomeForYear(std::int32_t PartyID, TTrustDistributionsToBeneficiary* aBenef,
                                              TDateTime EndOfYear, bool AddPrevYearAlloc) {
  if (!aBenef) return 0;
  const TGqTrustBenef t = GqLookup(*this, PartyID, aBenef);
  if (!t.Trust) return 0;
  double r = GqDeclared(aBenef, EndOfYear, t.Trust);
  if (AddPrevYearAlloc && YearOf(EndOfYear) == t.Trust->GetCurrentYear()) r += GqSettingNumber(t.Cash, "PrevPaid", 0);
  const TDateTime p = t.Trust->GetPreviousYearEnd(EndOfYear);
  // With 5000 declared last year, 3000 paid in cash and 1200 on notes, 800 is left and added; with
  // 1500 on notes exactly 500 is left and dropped.
  const double rem = aBenef->PrYearDeclared.GetVal(GqDayKey(p)) - GqPaid(t.Cash, p, t.Trust, true) -
                     GqPaid(t.NoteCash, p, t.Trust, false);
  // A remainder of 500 or less is not carried into the year.
  if (AddPrevYearAlloc && rem > 500) r += rem;
  r = GqMaxZero(r);
  if (!AddPrevYearAlloc) aBenef->PrYearDeclared.PutVal(GqDayKey(EndOfYear), r);
  return r;
}

double TModelData::GQGetDeclaredPNForYear(std::int32_t PartyID, TTrustDistributionsToBeneficiary* aBenef,
                                          TDateTime EndOfYear, bool IncludeCurrentYearDeclaredIncome) {
  if (!aBenef) return 0;
  const TGqTrustBenef t = GqLookup(*this, PartyID, aBenef);
  if (!t.Trust) return 0;
  double r = 0;
  if (IncludeCurrentYearDeclaredIncome)
    r = GQGetDeclaredIncomeForYear(PartyID, aBenef, EndOfYear, true) - GqPaid(t.Cash, EndOfYear, t.Trust, false);
  r = GqApplyManualPN(t.NoteCash, t.Trust, r, r);
  const TDateTime p = t.Trust->GetPreviousYearEnd(EndOfYear);
  // A stored balance of 4000, 1500 newly owed and 1000 paid on notes last year give 4500. This
  // year's note payments come off only when the next year end is worked out.
  r = GqMaxZero(aBenef->PrYearDeclaredPN.GetVal(GqDayKey(p)) + r - GqPaid(t.NoteCash, p, t.Trust, false));
  aBenef->PrYearDeclaredPN.PutVal(GqDayKey(EndOfYear), r);
  return r;
}

void TModelData::GQGetDeclaredPN(std::int32_t PartyID, TTrustDistributionsToBeneficiary* aBenef, TIndDblList& Result) {
  GQGetDeclaredIncome(PartyID, aBenef, Result, false);
  if (!aBenef) return;
  const TGqTrustBenef t = GqLookup(*this, PartyID, aBenef);
  const std::vector<std::int32_t> ends = GqYearEnds(t.Trust, true);
  if (ends.empty()) return;
  // An entry may go negative here. The clamp waits until the carried balance is added, so cash
  // paid beyond the year's declared amount first reduces older notes.
  for (std::int32_t e : ends) Result.PutVal(e, Result.GetVal(e) - GqPaid(t.Cash, e, t.Trust, false));
  const std::int32_t first = ends.front();
  Result.PutVal(first, GqApplyManualPN(t.NoteCash, t.Trust, Result.GetVal(first), 0));
  // Added after the typed balance is compared, so that figure competes with the year's own
  // shortfall alone.
  Result.PutVal(first, Result.GetVal(first) + GqSettingNumber(t.Cash, "PrevPaid", 0));
  for (std::size_t i = 0; i < ends.size(); ++i) {
    double v = Result.GetVal(ends[i]);
    // Earlier entries are already final balances, so the loop must run forward: with 1000 and 400
    // unpaid and 300 of notes paid in the first year, the second becomes 400 + 700 = 1100.
    if (i > 0) v += GqMaxZero(Result.GetVal(ends[i - 1]) - GqPaid(t.NoteCash, ends[i - 1], t.Trust, false));
    Result.PutVal(ends[i], GqMaxZero(v));
  }
}

double TModelData::GQGetCurrentOutstandingPN(std::int32_t PartyID) {
  const TTrustDistributions* dist = GQTrustGetAlloc(GetParticipantByID(PartyID));
  return GqSettingNumber(dist ? dist->GetAllocItem(TIT_CASH) : nullptr, "PrevPaid", 0);
}

void TModelData::GQGetPromNodePool(TIndDblList& lst, std::int32_t PartyID) {
  lst.Clear();
  const TTrust* trust = dynamic_cast<const TTrust*>(GetParticipantByID(PartyID));
  const TTrustDistributions* dist = GQTrustGetAlloc(trust);
  if (!trust || !dist) return;
  const double prevPaid = GqSettingNumber(dist->GetAllocItem(TIT_CASH), "PrevPaid", 0);
  double a = 0;
  for (std::int32_t e : GqYearEnds(trust, true)) {
    double d = GqDeclared(dist, e, trust);
    if (YearOf(e) == trust->GetCurrentYear()) d += prevPaid;
    // Overpaid cash is not kept as a credit: 1000 declared and 600 paid leave 400, then 500
    // declared and 1000 paid leave 0, not -100.
    a = GqMaxZero(d + a - dist->AllocationsPayValsByYear(CashIncomeTypes(), e, trust, true, false));
    lst.PutVal(e, a);
  }
}

// Replays the running balance of GQGetPromNodePool up to one date, but its year ends and amounts
// follow CalcByTaxableYears instead of being fixed to taxation years.
double TModelData::GQGetPromNodePoolByYear(std::int32_t PartyID, TDateTime EndOfYear) {
  const TTrust* trust = dynamic_cast<const TTrust*>(GetParticipantByID(PartyID));
  const TTrustDistributions* dist = GQTrustGetAlloc(trust);
  if (!trust || !dist) return 0;
  const bool taxable = CalcByTaxableYears;
  const double prevPaid = GqSettingNumber(dist->GetAllocItem(TIT_CASH), "PrevPaid", 0);
  double a = 0;
  for (std::int32_t e : GqYearEnds(trust, taxable)) {
    // Relies on ascending year ends: the first later one ends the replay.
    if (e > EndOfYear) break;
    double d = dist->AllocationsPayValsByYear(DistributableIncomeTypes(), e, trust, taxable, false);
    if (YearOf(e) == trust->GetCurrentYear()) d += prevPaid;
    a = GqMaxZero(d + a - dist->AllocationsPayValsByYear(CashIncomeTypes(), e, trust, taxable, false));
  }
  return GqMaxZero(a);
}

// Copies through the text form and replaces any earlier snapshot.
void TModelData::GQSaveDistributionsManualVals() {
  TFinItemList allocs;
  FindByClass(&allocs, {TTrBenefAllocation::ClassInfo()}, false);
  for (TFinItem* fi : allocs)
    if (auto* a = ItemAs<TTrBenefAllocation>(fi)) a->ManualSinglePayments.SetAsString(a->SinglePayments.GetAsString());
}

}  // namespace zq
