// The income side of the trust return: what the trust allocates to each kind of beneficiary,
// schedule 8 (investment income and carrying charges), the income lines, the amounts designated to
// beneficiaries with the schedule 9 columns, the dividends retained, and the taxable income after
// the loss pools.
#include <algorithm>
#include <cmath>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/more/ZQFnPartInt.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/trust/ZQFnGQEngine.h"
#include "projection/trust/ZQFnGQReturn.h"
#include "projection/trust/ZQFnGQRunContext.h"

namespace zq {

namespace {

// The beneficiary's allocation of the type over the trust's taxable year, all months counted.
double GqAlloc(const TrustRunContext& c, const TTrustDistributions* b, TTrustIncomeType t) {
  // A missing beneficiary, allocation or trust counts as 0.
  const TTrBenefAllocation* a = b ? b->GetAllocItem(t) : nullptr;
  return a && c.Trust ? a->PayValByYear(c.Trust->EndOfCalcYear, c.Trust, true, true) : 0;
}

// Both conditions must hold. GqDesignations then takes T42 from other lines, and
// GqLossPoolsAndTaxableIncome deducts the beneficiaries' amounts one by one.
bool GqSettlorTaxedBenefPays(const TrustRunContext& c) {
  return c.Trust && c.Trust->SubjectToSettlorPayTaxes() && c.Trust->BenefPayTax();
}

// The first letter is the income: g gains, o ordinary dividends, i other income with personal
// distributions, e eligible dividends. The second is the beneficiary: R resident, N non-resident,
// M minor or preferred, D disabled or infirm.
struct TGqKindSums {
  double gR = 0, gN = 0, gM = 0;
  double oR = 0, oN = 0, oD = 0;
  double iR = 0, iN = 0, iM = 0;
  double eR = 0, eN = 0, eD = 0;
};

TGqKindSums GqSumsByKind(TrustRunContext& c) {
  TGqKindSums s;
  if (!c.Trust || !c.ValRec) return s;
  const std::int32_t year = c.YearCalc;
  const double rate = c.md->GetCGRATE(year);
  const double p = c.ValRec->P.CAPDIV50Proc;
  for (TTrBeneficiary* b : c.md->OwnedItemsAs<TTrBeneficiary>(icl::TTrBeneficiary, c.PartyID, true)) {
    const double g = GqAlloc(c, b, TIT_CAPITALGAINS) + GqAlloc(c, b, TIT_QSBSHARES);
    const double o = GqAlloc(c, b, TIT_ORDINDIV);
    const double i = GqAlloc(c, b, TIT_INCOME) + GqAlloc(c, b, TIT_BUSINCOME) + b->PersDistr.GetVal(year);
    const double e = GqAlloc(c, b, TIT_ELIGDIV);
    // Gains not yet distributed as taxable are converted here: the part p at one half, the rest at
    // the year's rate. For g 1,000, rate 0.6 and p 0.25 this is 450 + 125 = 575.
    const double gt = c.Trust->DistributeTaxableCapitalGains ? g : rate * (1 - p) * g + p * g * 0.5;
    // The tests are independent, so a resident minor counts under both R and M.
    if (b->IsResident(year)) {
      s.gR += gt; s.oR += o; s.iR += i; s.eR += e;
    }
    if (b->IsNonResident()) {
      // Non-residents carry the unconverted gain g, not the taxable amount gt.
      s.gN += g; s.oN += o; s.iN += i; s.eN += e;
    }
    if (b->IsMinor(year) || b->IsPreferred(year)) {
      s.gM += gt; s.iM += i;
    }
    if (b->IsDisabledInfirm()) {
      s.oD += o; s.eD += e;
    }
  }
  return s;
}

}  // namespace

void GqDesignations(TrustRunContext& c, bool) {
  // Without a value record no line is written at all.
  if (!c.ValRec) return;
  TGqReturn r(c);
  const TPValYRec& Y = c.ValRec->Y;
  const std::int32_t year = c.YearCalc;
  const bool currentYear = c.Trust && c.Trust->GetCurrentYear() == year;
  const TGqKindSums k = GqSumsByKind(c);

  // Schedule 8, first lines.
  double xa = r.N("I1_XA_TI");
  if (currentYear) {
    // Scales the part-year amount up to twelve months, counting the current month: in April 9
    // months remain, so 900 becomes 1,200.
    const int months = 13 - CurMonth;
    xa = months > 0 ? xa * 12 / months : 0;
  }
  double s1 = r.N("T8s1pr") + xa;
  // In the current year the dividends come from the portfolio's full-year figures; in other years
  // from the named account.
  double s2 = r.N("T8s2pr") + (currentYear ? Y.PD_FullYear - Y.PFD_FullYear : r.N("I1_PF_I_D"));
  double s4j = 0, s9j = 0;
  for (TGQTrustInt* ti : c.md->OwnedItemsAs<TGQTrustInt>(icl::TGQTrustInt, c.PartyID, false)) {
    TJointVenture* jv = ti->JV();
    if (!jv || ti->NumInYear(year) <= 0) continue;
    // A joint venture's amounts are stored under its own ID, not the trust's.
    auto jvVal = [&](const char* name) { return c.md->Balance->FindVal(name, year, jv->ID, 0); };
    s1 += jvVal("T8s1");
    s2 += jvVal("T8s2");
    s4j += jvVal("T8s4");
    s9j += jvVal("T8s9");
  }
  r.SetN("T8s1", s1);
  r.SetN("T8s2", s2);
  r.Set(anT8s3, s1 + s2);
  r.Set(anT8s4, r.N("T8s4pr") + Y.GeoIVals[GEO_US] + Y.GeoIVals[GEO_GLOBAL] + Y.GeoIVals[GEO_EMERGING] +
                    Y.GeoDVals[GEO_US] + Y.GeoDVals[GEO_GLOBAL] + Y.GeoDVals[GEO_EMERGING]);
  r.Set(anT8s5, r.N("T8s5pr") + s4j);
  r.Set(anT8s6, r.L(anT8s5) + r.L(anT8s4));
  // The totals read back lines set just above, so each must follow the lines it adds.
  r.Set(anT8s7, r.N("T8s7pr") + Y.GeoIVals[GEO_CA]);
  r.Set(anT8s8, 0);
  r.Set(anT8s9, r.N("T8s9pr") + s9j);
  r.Set(anT8s10, 0);
  r.Set(anT8s11, 0);
  r.Set(anT8s12, r.L(anT8s7) + r.L(anT8s8) + r.L(anT8s9) + r.L(anT8s10) + r.L(anT8s11));
  r.Set(anT8s13, r.N("T8s13pr") + Y.IntForPN);
  r.Set(anT8s15, r.N("T8s15pr") + Y.PMFAdd + Y.FeeTaxDed + Y.PAFeeTaxDed);
  r.Set(anT8s17, r.L(anT8s13) + r.L(anT8s15) + r.N("T8s16") + r.N("T8s14"));

  // The return's income lines.
  double cg = c.ValRec->S.T1055Shown ? std::max(r.L(anT1055s53), 0.0) : std::max(r.L(anT1s24), 0.0);
  // A negative T1055s25 lowers the gains, and the line below stops them at 0: 10,000 with -4,000
  // leaves 6,000.
  if (r.L(anT1055s25) < 0) cg -= std::fabs(r.L(anT1055s25));
  r.Set(anT01, std::max(cg, 0.0));
  r.Set(anT03, r.L(anT8s3));
  r.Set(anT03A, s1);
  r.Set(anT04, r.L(anT8s6));
  r.Set(anT05, r.L(anT8s12));
  r.Set(anT11, r.L(anT1055s42));
  // T06 to T09 and T19 are not set in this method and must already hold the year's amounts.
  const double t20 = r.L(anT01) + r.L(anT03) + r.L(anT04) + r.L(anT05) + r.L(anT06) + r.L(anT07) + r.L(anT08) +
                     r.L(anT09) + r.L(anT11) + r.L(anT19);
  r.Set(anT20, t20);
  r.Set(anT21, r.L(anT8s17));

  // The amounts allocated to beneficiaries. When the designation pushes the income below 0 it is
  // cut to what keeps the allocated total at the income; the part left over is carried as a loss.
  double d = r.N("T25pr");
  r.SumN("T40", 0.25 * r.N("T40pr"));
  double b = std::max(r.N("T40") + r.L(anT24) + r.L(anT21) + d, 0.0);
  double n = t20 - b;
  // Takes the designation out, then puts back only what the income can bear. With T20 10,000,
  // other deductions 8,000 and d 5,000, n is first -3,000; without d it is 2,000, so d becomes
  // 2,000 and n ends at 0. If the other deductions alone exceed the income, d becomes 0 and n
  // stays negative.
  if (n < 0 && d > 0) {
    b -= d;
    n = t20 - b;
    d = n < 0 ? 0 : std::min(d, n);
    b += d;
    n = t20 - b;
  }
  if (GqSettlorTaxedBenefPays(c)) {
    // Replaces only the amount for T42; T25 and T41 keep the figures worked out above.
    n = r.L(anT11);
    if (c.Trust->BusinessIncomePoolApplied()) n += std::max(r.L(anT06) + r.L(anT07), 0.0);
  }
  // The cut amount. The next step compares it with "T25pr" to find the part left over.
  r.Set(anT25, d);
  r.Set(anT41, b);
  r.Set(anT42, n);

  // Schedule 9 by kind of beneficiary.
  r.Set(anT9s921c0, k.gR);
  r.Set(anT9s921c1, k.gN);
  r.Set(anT9s921c2, k.gM);
  r.Set(anT9s921c3, k.gM + k.gR + k.gN);
  r.Set(anT9s923c0, k.oR);
  r.Set(anT9s923c1, k.oN);
  r.Set(anT9s923c2, k.oD);
  r.Set(anT9s923c3, k.oD + k.oR + k.oN);
  for (TAcNum l : {anT9s925c0, anT9s925c1, anT9s925c2, anT9s925c3}) r.Set(l, 0);
  r.Set(anT9s926c0, k.iR);
  // Non-residents' dividends of both kinds are reported in this column together with their other
  // income.
  r.Set(anT9s926c1, k.iN + k.oN + k.eN);
  r.Set(anT9s926c2, k.iM);
  r.Set(anT9s926c3, k.iM + k.iR + k.eN + k.oN + k.iN);
  r.Set(anT9s949c0, k.eR);
  r.Set(anT9s949c1, 0);
  r.Set(anT9s949c2, k.eD);
  r.Set(anT9s949c3, k.eD + k.eR + k.eN);
  r.Set(anT9s928c0, k.gR + k.oR + k.iR + k.eR);
  r.Set(anT9s928c1, k.gN + k.oN + k.iN + k.eN);
  r.Set(anT9s928c2, k.gM + k.oD + k.iM + k.eD);
  // Built from the row totals, so it must come after them. GqLossPoolsAndTaxableIncome may lower
  // it later.
  r.Set(anT9s928c3, r.L(anT9s921c3) + r.L(anT9s923c3) + r.L(anT9s925c3) + r.L(anT9s926c3) + r.L(anT9s949c3));

  // Dividends retained.
  r.Set(anT8s18, s2);
  r.Set(anT8s19, k.eR);
  r.Set(anT8s20, s2 - k.eR);
  r.Set(anT8s21, k.eN);
  r.Set(anT8s22, r.L(anT8s20) - k.eN);
  r.Set(anT8s23, (DivGrossUpEligible - 1) * r.L(anT8s22));
  r.Set(anT8s24, r.L(anT8s23));
  // The same steps for the other dividends, with their own factor.
  r.Set(anT8s25, s1);
  r.Set(anT8s26, k.oR);
  r.Set(anT8s27, s1 - k.oR);
  r.Set(anT8s28, k.oN);
  r.Set(anT8s29, r.L(anT8s27) - k.oN);
  r.Set(anT8s30, (DivGrossUpOther - 1) * r.L(anT8s29));
  r.Set(anT8s31, r.L(anT8s30));
  // Both gross-ups together; the next step carries them into the return as T49.
  r.Set(anT8s32, r.L(anT8s24) + r.L(anT8s31));
}

void GqLossPoolsAndTaxableIncome(TrustRunContext& c, bool FirstRun) {
  TGqReturn r(c);
  const std::int32_t year = c.YearCalc;
  const double t20 = r.L(anT20), t06 = r.L(anT06), t07 = r.L(anT07), t08 = r.L(anT08), t09 = r.L(anT09);

  // What the year adds to the non-capital losses: the business and other losses the income does
  // not absorb, the designation beyond the income and the designated part left over.
  double a = 0;
  // Counts only when the business loss explains the whole negative income: T20 -3,000 with T06
  // -5,000 adds 3,000, while T20 -6,000 adds nothing here.
  if (t20 < 0 && t06 < 0 && t20 >= t06) a = std::fabs(t20);
  if (t20 < 0 && t09 < 0 && t20 >= t09) a += std::fabs(t20);
  if (c.Trust && year > c.Trust->GetCurrentYear() && t20 < r.L(anT25)) a += std::fabs(r.L(anT42));
  // Adds the part of the designation that was cut: "T25pr" 5,000 against T25 2,000 gives 3,000.
  r.SetN("AV_NCAPLOSS1", a + (r.N("T25pr") - r.L(anT25)));

  // Fishing losses.
  r.SetN("AV_FSHLOSS1", t08 < 0 && t20 < 0 && t20 >= t08 ? std::fabs(t20) : 0);
  r.SetN("CRDUSE_FSHLOSS", std::max(r.N("T08"), 0.0));
  // The pool reads the addition and the requested use, so both must be written before this call;
  // the same holds for the pools below.
  GqLossPool(c, FirstRun, "FSHLOSS", 0, true, CRDUSE_FSHLOSS);

  // Farming and restricted-farming losses.
  r.SetN("AV_FRMLOSS1", 0);
  r.SetN("AV_RFRMLOSS1", 0);
  if (t07 < 0 && t20 < 0 && t20 >= t07) {
    TFinItemList farms;
    c.md->FindByEntryID(&farms, {-7720}, false);
    for (TFinItem* fi : farms) {
      const bool restricted = fi->Parent() && fi->Parent()->SpecProps().Values("LOSR") == "1";
      // Each farm sets the whole loss instead of adding to it, so two farms of one kind still give
      // it once.
      r.SetN(restricted ? "AV_RFRMLOSS1" : "AV_FRMLOSS1", std::fabs(t20));
    }
  }
  r.SetN("CRDUSE_FRMLOSS", std::max(r.N("T07") - r.N("TI_RF"), 0.0));
  GqLossPool(c, FirstRun, "FRMLOSS", 0, true, CRDUSE_FRMLOSS);
  r.SetN("CRDUSE_RFRMLOSS", std::max(r.N("T07") - r.N("TI_F"), 0.0));
  GqLossPool(c, FirstRun, "RFRMLOSS", 0, true, CRDUSE_RFRMLOSS);

  // Taxable income.
  const bool settlorTaxed = GqSettlorTaxedBenefPays(c);
  r.Set(anT43, r.N("T43pr"));
  r.Set(anT45, r.L(anT43) + r.L(anT44));
  const double t46 = r.L(anT42) + r.L(anT45);
  r.Set(anT46, t46);
  // Allocations cannot exceed the income: with T46 8,000 and a schedule 9 total of 10,000, both
  // the total and TA become 8,000.
  if (t46 < r.L(anT9s928c3) && !settlorTaxed) r.Set(anT9s928c3, t46);
  r.Set(anTA, r.L(anT9s928c3));
  r.Set(anT47, r.L(anTA) - r.L(anTB));
  double t48 = t46 - r.L(anT47);
  if (settlorTaxed) {
    // Here T47 is not deducted; the income beneficiaries' personal distributions, and their
    // business income where that pool applies, come off instead.
    t48 = t46;
    const bool business = c.Trust->BusinessIncomePoolApplied();
    // The business allocation is measured to the calendar year end, while GqAlloc uses the end of
    // the trust's taxation year.
    const TDateTime calendarEnd = EncodeDate(year, 12, 31);
    for (TIncomeTrBenef* b : c.md->OwnedItemsAs<TIncomeTrBenef>(icl::TIncomeTrBenef, c.PartyID, false)) {
      t48 -= b->PersDistr.GetVal(year);
      if (business)
        if (const TTrBenefAllocation* al = b->GetAllocItem(TIT_BUSINCOME))
          t48 -= al->PayValByYear(calendarEnd, c.Trust, false, true);
    }
  }
  r.Set(anT48, t48);
  r.Set(anT49, r.L(anT8s32));
  r.Set(anT50, r.L(anT48) + r.L(anT49));

  // Non-capital losses, then the losses claimed and the taxable income.
  r.SetN("CRDUSE_NCAPLOSS", std::max(std::min(r.L(anT50), t06 + t09), 0.0));
  GqLossPool(c, FirstRun, "NCAPLOSS", 0, true, CRDUSE_NCAPLOSS);
  // Read only after the pool call above has written the year's claim.
  r.Set(anT51, r.L(anCL_NCAPLOSS));
  r.Set(anT52, r.N("CL_CAPLOSS"));
  // The fishing and farming claims come from the pools run earlier in this method; the LPLOSS
  // claim is not computed here and must already be in place.
  r.Set(anT54, r.N("T54pr") + r.L(anCL_FRMLOSS) + r.L(anCL_FSHLOSS) + r.L(anCL_RFRMLOSS) + r.L(anCL_LPLOSS));
  r.Set(anT55, r.L(anT51) + r.L(anT52) + r.L(anT54));
  // Claims larger than the income stop at 0: T50 5,000 with T55 7,000 gives 0.
  r.Set(anT56, std::max(r.L(anT50) - r.L(anT55), 0.0));
}

}  // namespace zq
