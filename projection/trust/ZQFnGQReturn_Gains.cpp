// The trust's loss and donation pools, its reserves and donated securities, its capital gains of
// the year with the part taxed at one half, and the deemed disposition every 21 years.
#include <algorithm>
#include <cmath>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnTaxShelter.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "portfolio/ZQPTTools_Refs.h"
#include "projection/trust/ZQFnGQEngine.h"
#include "projection/trust/ZQFnGQReturn.h"
#include "projection/trust/ZQFnGQRunContext.h"

namespace zq {

namespace {

// Keeps just a loss: -300 stays -300 and 300 becomes 0. Callers take the absolute value where a
// line wants the loss as a positive amount.
double Neg(double x) { return x < 0 ? x : 0; }

TAccountDate* GqYearOf(TrustRunContext& c, const std::string& Name) {
  return c.md->Balance->FindOrAdd(Name)->FindOrAdd(c.YearCalc);
}

}  // namespace

// Runs one pool through CalcCRDUSE, with the account names built from Kind: "CAPLOSS" gives
// CALC_CAPLOSS, CL_CAPLOSS, AV_CAPLOSS and so on. The caller has to store the usable amount under
// "CRDUSE_" plus Kind first.
void GqLossPool(TrustRunContext& c, bool FirstRun, const std::string& Kind, std::int32_t Window, bool WithExpiry,
                std::uint8_t UseType) {
  TAccount* calc = c.md->Balance->FindOrAdd("CALC_" + Kind);
  TAccountDate* cl = GqYearOf(c, "CL_" + Kind);
  TAccountDate* av = GqYearOf(c, "AV_" + Kind);
  // A pool without expiry passes a null account here; the callers then use a window of 100,
  // against 7 for the pool that expires.
  TAccountDate* ex = WithExpiry ? GqYearOf(c, "EX_" + Kind) : nullptr;
  c.md->CalcCRDUSE(c.YearCalc, c.PartyID, UseType, "CRDUSE_" + Kind, calc, cl, av, ex, Window, FirstRun,
                   "AV_" + Kind + "1", 0);
}

void GqOpeningPools(TrustRunContext& c, bool FirstRun) {
  TGqReturn r(c);
  // The past years are filled from the entries on the first run, and later runs work on from those
  // accounts.
  if (FirstRun) {
    TAccount* reg = c.md->Balance->FindOrAdd("CALC_REGDON");
    c.TrustFillPastYearsFromEntry(reg, -1053, true);
    c.TrustFillPastYearsFromEntry(reg, -1058, false);
    c.TrustFillPastYearsFromEntry(c.md->Balance->FindOrAdd("CALC_ECODON"), -1054, false);
  }
  const double t = GqSetting(r.Owned(862), "TOT");
  // The opening loss is booked on the year before the calculated one: for 2025 it lands on 2024,
  // in both accounts.
  for (const char* name : {"CAPLOSS", "CALC_CAPLOSS"})
    c.md->Balance->FindOrAdd(name)->FindOrAdd(c.YearCalc - 1)->SetVal(c.PartyID, t);
}

void GqPersonalPropertyLossPool(TrustRunContext& c, bool FirstRun) {
  TGqReturn r(c);
  double u = r.L(anI1_XA_TI);
  // In the current year the income is scaled to twelve months, counting the current month: 6,000
  // in July has six months left and becomes 12,000. The usable loss below shrinks accordingly.
  if (c.YearCalc == CurYear && c.ValRec) {
    const int months = 13 - MonthOf(c.ValRec->dtfNow);
    u = months > 0 ? u * 12 / months : 0;
  }
  // Stored before the pool call, which is given this account's name. The floor keeps a year with
  // too little gain from offering a negative amount.
  r.SetN("CRDUSE_LPLOSS", std::max(r.N("T19") - r.N("TDEDLPLOSS") - u, 0.0));
  GqLossPool(c, FirstRun, "LPLOSS", 100, false, CRDUSE_LPLOSS);
}

// Prepares figures that GqCapitalGains reads, so it has to come first: the opening reserves in
// anT2s9 and the gains on donated securities in anT1As3. The two gains also count as gifts in
// GqFederalTax.
void GqReservesAndDonatedSecurities(TrustRunContext& c, bool) {
  TGqReturn r(c);
  // Without the owned entry, this function leaves the schedule 2 lines as they are.
  if (TFinItem* opening = r.Owned(862)) {
    static const TAcNum lines[] = {anT2s1, anT2s2, anT2s3, anT2s4, anT2s5, anT2s6};
    double sum = 0;
    for (int i = 0; i < 6; ++i) {
      // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
      const double v = GqSetting(opening, "L" + std::to_string(i + 1));
#pragma GCC diagnostic pop
      r.Set(lines[i], v);
      sum += v;
    }
    r.Set(anT2s7, 0);
    r.Set(anT2s8, 0);
    r.Set(anT2s9, sum);
  }
  // Stays 0 when the trust has no donated shares or no pay in the year.
  double d = 0;
  if (auto* don = ItemAs<TDonShares>(c.lDonShares.Find(c.PartyID)))
    if (const TPay* p = don->PayByYear(c.YearCalc)) d = don->CalcCG(p, p->NomVal());
  r.Set(anT1As1512, r.N("T1As1512Pr") + d);
  double s = 0;
  TFinItemList items;
  c.md->FindByEntryIDOwned(&items, {5724}, c.PartyID, false);
  for (TFinItem* fi : items)
    if (auto* a = ItemAs<TAsset>(fi); a && a->DonCG)
      if (const TPay* p = a->DonCG->PayByYear(c.YearCalc)) s += p->Val();
  r.Set(anT1As1522, s);
  r.Set(anT1As3, r.L(anT1As1512) + s);
}

bool GqDeemedDispositionShown(const TrustRunContext& c) {
  // TGqReturn wants a context it may change; the cast is for that, and this function just reads
  // through it.
  TGqReturn r(const_cast<TrustRunContext&>(c));
  if (c.Trust && c.Trust->fDeemDisp > 0) {
    const std::int32_t dd = YearOf(c.Trust->fDeemDisp);
    // A first deemed disposition in 2030 makes 2051 and 2072 match too. Steps of 21 years before
    // 2030 also leave no remainder, so the birthday test keeps out years up to the one the trust
    // began in.
    if (c.YearCalc > YearOf(c.Trust->fBirthday) && (c.YearCalc - dd) % 21 == 0) return true;
    if (c.YearCalc == dd) return true;
  }
  // Amounts on these two lines bring the form up even outside a deemed-disposition year.
  return r.N("T1055s4") > 0 || r.N("T1055s33") > 0;
}

namespace {

// The first of the trust's items of the entry gets the pay of Year (made when missing) with NomVal.
void GqLossItem(TGqReturn& r, std::int32_t EntryID, std::int32_t Year, double NomVal) {
  TFinItem* fi = r.Owned(EntryID);
  if (!fi) return;
  TPay* p = fi->PayByYear(Year);
  if (!p) p = fi->CreatePay(Year, NomVal, r.c.PartyID, std::string());
  // The amount replaces what the pay held, so a repeated run for the same year does not double the
  // loss.
  if (p) p->SetNomVal(NomVal);
}

}  // namespace

void GqCapitalGains(TrustRunContext& c, bool FirstRun) {
  if (!c.ValRec) return;
  TGqReturn r(c);
  TPValRec& R = *c.ValRec;
  const std::int32_t year = c.YearCalc;
  const bool shown = GqDeemedDispositionShown(c);
  R.S.T1055Shown = shown;

  r.Set(anT1s1, r.N("T1s1Pos") + r.N("T1s1RedNeg") - r.N("T1s1Neg"));
  r.Set(anT1s2, r.N("T1s2Pos") - r.N("T1s2Neg"));
  const TGeoVals& g = R.Y.PCGVals;
  double gain = 0;
  // A value below zero in GEO_CA selects the other path: the gain is the stored turnover times
  // that value, and the other regions and CGNextYear are left out. Without an ownership pay it
  // stays 0.
  if (g[GEO_CA] >= 0) {
    gain = g[GEO_CA] + g[GEO_US] + g[GEO_GLOBAL] + g[GEO_EMERGING] + r.N("CGNextYear");
  } else if (R.Portfolio && R.Portfolio->Ownership) {
    if (const TPay* p = R.Portfolio->Ownership->PayByYear(year)) gain = GetAllocRefStoredTurnover(p->Props()) * g[GEO_CA];
  }
  r.SetN("CAPGAIN_PORTF_PC", r.N("CAPGAIN_PORTF_P") + gain);
  r.Set(anT1s3, r.N("T1s3Pr") + gain + r.L(anT1As1512));
  r.Set(anT1s4, r.N("T1s4Pr") + r.L(anT1As1522));
  r.Set(anT1s5, r.N("T1s5Pos") - r.N("T1s5Neg"));
  r.Set(anT1s6, std::max(r.N("T1s6Pos") - r.N("T1s6Neg"), 0.0));
  const double s7 = r.N("T1s7Pos") - r.N("T1s7Neg");
  r.Set(anT1s7, s7);
  const double m = shown ? Neg(r.L(anT1055s7)) : 0;
  // The pool is recalculated at the end of this method, so both pool values are read here as they
  // stood before that.
  r.Set(anT1s8, std::fabs(r.N("CRDUSE_PPROPLOSS") - r.L(anCL_PPROPLOSS) + m));
  r.Set(anT1s9, s7 - r.L(anT1s8));
  r.Set(anT1s11, r.L(anT1s1) + r.L(anT1s2) + r.L(anT1s3) + r.L(anT1s4) + r.L(anT1s5) + r.L(anT1s6) + r.L(anT1s9) +
                     r.L(anT1s10));
  r.Set(anT1s13, r.L(anT1s11) - r.L(anT1s12));
  r.Set(anT1s14, r.L(anT2s9));
  r.Set(anT1s15, r.L(anT1s13) + r.L(anT1s14));
  r.Set(anT1s16, r.L(anT1As3));
  r.Set(anT1s17, r.L(anT1s15) - r.L(anT1s16));
  double s18 = r.L(anT1s18pr);
  TFinItemList items;
  c.md->FindByEntryIDOwned(&items, {-6142, -883, -6263, -6246, -6107, -7461}, c.PartyID, false);
  for (TFinItem* fi : items)
    if (const TPay* p = fi->PayByYear(year)) s18 += p->Val();
  r.Set(anT1s18, s18);
  const double s20 = r.L(anT1s17) + r.L(anT1s19);
  r.Set(anT1s20, s20);
  double h = r.N("T1s1Pos50") + r.N("T1s2Pos50") + r.N("T1s3Pr50") + r.N("T1s4Pr50") + r.N("T1s5Pos50") +
             r.N("T1s6Pos50") + r.N("T1s7Pos50");
  if (year == 2024) h += r.N("T1s3ACRD") + r.N("T1s1ACRD");
  R.P.T1s20_50 = h;
  const double rate = c.md->GetCGRATE(year);
  // The part in h is always taxed at one half. With a rate of two thirds, a gain of 90,000 and h
  // at 30,000, it is 40,000 + 15,000 = 55,000.
  const double s21 = rate * (s20 - h) + h * 0.5;
  r.Set(anT1s21, s21);
  r.Set(anT1s24, s21);

  if (s7 < 0) GqLossItem(r, 867, year, std::fabs(s7));
  if (s21 < 0) GqLossItem(r, -7796, year + 1, std::fabs(s21));

  // Reset first, so it stays 0 outside 2024, for a trust that distributes its taxable gains, and
  // when d is not positive. That last test also guards the division.
  R.P.CAPDIV50Proc = 0;
  if (year == 2024) {
    const double d = s20 + r.N("CAPGAIN_P") - r.N("QSB_P");
    if (c.Trust && !c.Trust->DistributeTaxableCapitalGains && d > 0) R.P.CAPDIV50Proc = R.P.T1s20_50 / d;
  }

  if (shown) {
    r.Set(anT1055s3, r.N("T1055s3Pr"));
    if (r.N("T1055s6") < 0) GqLossItem(r, 865, year, std::fabs(r.N("T1055s6")));
    if (r.N("T1055s7") < 0) GqLossItem(r, 867, year, std::fabs(r.N("T1055s7")));
    r.Set(anT1055s8, r.N("T1s7") + r.N("CRDUSE_PPROPLOSS") - r.L(anCL_PPROPLOSS));
    r.Set(anT1055s9, r.L(anT1055s7) - r.L(anT1055s8));
    const double s20f = r.L(anT1055s1) + r.L(anT1055s2) + r.L(anT1055s3) + r.L(anT1055s4) + r.L(anT1055s5) +
                        r.L(anT1055s6) + r.L(anT1055s9);
    r.Set(anT1055s20, s20f);
    r.Set(anT1055s25c0, s20f);
    const double e = rate * s20f;
    r.Set(anT1055s25, e);
    r.Set(anT1055s30, std::max(e, 0.0));
    r.Set(anT1055s31, std::fabs(Neg(s21)));
    r.Set(anT1055s32, std::max(r.L(anT1055s30) - r.L(anT1055s31), 0.0));
    r.Set(anT1055s42, r.N("T1055s37") + r.L(anT1055s33) + r.L(anT1055s32) + r.N("T1055s36"));
    r.Set(anT1055s51, std::max(s21, 0.0));
    r.Set(anT1055s52, std::fabs(Neg(e)));
    r.Set(anT1055s53, std::max(r.L(anT1055s51) - r.L(anT1055s52), 0.0));
  }

  // The personal-use-property and the capital loss pools.
  r.SetN("CRDUSE_PPROPLOSS", std::max(r.L(anT1s7), 0.0));
  GqLossPool(c, FirstRun, "PPROPLOSS", 7, true, CRDUSE_PPROPLOSS);
  // The year's new capital loss is the sum of both forms' losses: 1,000 on T1055 and 4,000 on
  // schedule 1 add 5,000 to the pool.
  r.SetN("AV_CAPLOSS1", std::fabs(Neg(r.L(anT1055s25))) + std::fabs(Neg(r.L(anT1s24))));
  r.SetN("CRDUSE_CAPLOSS", std::max(r.L(anT1s24), 0.0));
  GqLossPool(c, FirstRun, "CAPLOSS", 100, false, CRDUSE_CAPLOSS);
}

}  // namespace zq
