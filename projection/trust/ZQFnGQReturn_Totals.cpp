// The totals of the trust return (federal, provincial and non-resident taxes, credits and payments,
// the balance owing or refund), the income-tax expense of the calendar year over the taxation
// periods it overlaps, and schedules 3 and 4 with the schedule 9 columns that depend on them.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/QvUtils.h"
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

// Needs the provincial form written first, since T82 reads its last line. T84 gathers the taxes,
// T93 the credits and payments, and T3 their signed difference, from which GqTaxByPeriod starts.
void GqReturnTotals(TrustRunContext& c, bool) {
  TGqReturn r(c);
  const TTrust* t = c.Trust;
  const bool settlorTaxed = t && t->SubjectToSettlorPayTaxes() && t->BenefPayTax();
  // T12s54 is a floor unless the settlor is taxed: 20000 against 24000 gives 24000.
  r.Set(anT81, settlorTaxed ? r.L(anT11s33) : std::max(r.L(anT11s33), r.L(anT12s54)));
  r.Set(anT82, GqProvincialTaxAmount(c));
  r.Set(anT83, t && t->TrClass() == TRCLS_INTERVIVOSIRREVOCABLE && c.md->HaveNonResidentBenef(c.PartyID) ? r.L(anT10s12) : 0);
  r.Set(anT83A, r.N("T10s27"));
  r.Set(anT84, r.L(anT81) + r.L(anT82) + r.L(anT83) + r.L(anT83A));
  r.Set(anT87, GqProvinceID(c) == 894 ? std::max(r.L(anT11s34), r.L(anT12s55)) : 0);
  // Adds the trust's share of each joint venture's T83: 5000 at 40 percent adds 2000. An interest
  // without a venture adds nothing.
  double t90 = 0;
  TFinItemList list;
  c.md->FindByClassOwned(&list, {ItemClassOf(icl::TGQTrustInt)}, c.PartyID, false);
  for (TFinItem* fi : list)
    if (auto* ti = ItemAs<TGQTrustInt>(fi))
      if (TJointVenture* jv = ti->JV())
        t90 += c.md->Balance->FindVal("T83", c.YearCalc, jv->ID, 0) * ti->NumInYear(c.YearCalc) / 100;
  r.Set(anT90, t90);
  r.Set(anT93, r.L(anT86) + r.L(anT87) + r.L(anT88) + r.L(anT89) + r.L(anT90) + r.L(anT91));
  const double balance = r.L(anT84) - r.L(anT93);
  // T94 holds only a refund, as a negative number, while T3 keeps both signs. T84 at 10000 and T93
  // at 12000 put -2000 in both; the reverse gives 0 and 2000.
  r.Set(anT94, std::min(0.0, balance));
  r.Set(anT3, balance);
}

void GqTaxByPeriod(TrustRunContext& c, bool) {
  TGqReturn r(c);
  const TTrust* t = c.Trust;
  if (!t) return;
  const std::int32_t year = c.YearCalc;
  auto taxOf = [&](std::int32_t y) { return c.TrustTaxableYearsLineValue(anT3, y, 0); };
  double A = r.L(anT3);
  double B = 0;
  const int m0 = MonthOf(t->fBirthday);
  const int mP = CurMonth;
  const std::int32_t F = t->GetCurrentYear();
  if (!CalcByTaxableYears && t->IsGraduatedRateEstateRuleDate(t->EndOfCalcYear)) {
    // The calendar year is split between two taxation years at the month of fBirthday. With m0 4,
    // the tax of year + 1 counts for 9/12 here and that of year for 3/12 in the last branch.
    A = taxOf(year + 1) * (13 - m0) / 12;
    if (year == F && t->fBirthday <= CurDate) {
      // Only the months still to come count. With m0 4 and mP 2, two months of this year's tax are
      // added; when the taxable current year is another one, as with mP 6, the factor 7/9 turns
      // 9/12 into 7/12.
      if (t->GetTaxableCurrentYear() == year)
        A += taxOf(year) * (m0 - mP) / 12;
      else
        A *= MaxZero(double(13 - mP) / (13 - m0));
    } else {
      A += taxOf(year) * (m0 - 1) / 12;
    }
    // Replaces the blend above with two separate parts: A is the months before m0, and B the whole
    // tax of year + 1, which has its own line below.
    if (t->IsPartlyGraduatedRateEstateRuleDate(t->EndOfCalcYear)) {
      A = taxOf(year) * (m0 - 1) / 12;
      B = taxOf(year + 1);
    }
  } else if (year == F) {
    const double q = GqCurrentYearShare(c);
    const int mE = MonthOf(t->EndOfCalcYear);
    // Counts both end months: from November to a March year end it is 3 - 11 + 1 + 12 = 5.
    int n = mE - mP + 1;
    if (mE < mP) n += 12;
    // The share q counts whole and the rest by months: A 12000, q 0.25 and n 6 give 4500 + 3000 =
    // 7500.
    A = (1 - q) * A * n / 12 + q * A;
  }
  if (t->LifeExpYear() == year && t->IsLifeInterest() && !t->TrustPayTax()) A = 0;
  if (t->SubjectToSettlorPayTaxes() && t->BenefPayTax() && t->LifeExpYear() == year && !t->TrustPayTax()) A = 0;

  // A positive amount goes to expense, a negative one to income with its sign turned. E1_IT is set
  // here and added to for B, so this block has to come first.
  if (A > 0) {
    r.Sum(anE1, A);
    r.Set(anE1_IT, A);
    r.Set(anE1_IT_T2, A);
  } else {
    r.Sum(anI1, -A);
    r.Sum(anI1_TR, -A);
  }
  if (B > 0) {
    r.Sum(anE1, B);
    r.Sum(anE1_IT, B);
    r.Set(anE1_IT_T2PTR, B);
  } else {
    r.Sum(anI1, std::fabs(B));
    r.Sum(anI1_TR, std::fabs(B));
  }
}

void GqSchedules3And4(TrustRunContext& c, bool) {
  TGqReturn r(c);
  const std::int32_t year = c.YearCalc;
  auto prev = [&](TAcNum a) { return c.TrustPrevYearLineValue(a); };
  TFinItem* item = r.Owned(862);
  // In the opening year the running totals start from settings of the owned item instead of
  // earlier lines. A trust born in 2020 with a current year of 2025 opens in 2025.
  const std::int32_t Y0 = c.Trust ? std::max<std::int32_t>(YearOf(c.Trust->fBirthday), c.Trust->GetCurrentYear()) : year;
  const bool opening = year == Y0;

  // Schedule 3, first part.
  r.Set(anT3s1, r.L(anT1s1) + r.L(anT1s2) + r.L(anT1055s1) + r.L(anT1055s2));
  r.Set(anT3s2, r.L(anT2s1) + r.L(anT2s2));
  r.Set(anT3s3, r.L(anT3s1) + r.L(anT3s2));
  const double H = r.N("T1s1Pos50") + r.N("T1s2Pos50");
  r.Set(anT3s4, c.md->GetCGRATE(year) * (r.L(anT3s3) - H) + 0.5 * H);
  r.Set(anT3s5, r.L(anT1s24) + r.L(anT1055s25));
  r.Set(anT3s6, std::min(r.L(anT3s4), r.L(anT3s5)));
  r.Set(anT3s7, r.L(anT52));
  r.Set(anT3s8, r.L(anT3s5) - r.L(anT3s6));
  r.Set(anT3s9, MaxZero(r.L(anT3s7) - r.L(anT3s8)));
  r.Set(anT3s10, r.L(anT25));
  r.Set(anT3s11, r.L(anT3s9) + r.L(anT3s10));
  r.Set(anT3s12, MaxZero(r.L(anT3s6) - r.L(anT3s11)));
  double s13 = 0;
  if (opening) {
    if (item) {
      const bool farmFish = r.L(anT1s2) + r.L(anT1s5) + r.L(anT1055s2) != 0;
      s13 = MaxZero(c.md->TD_CG_MAX_GQ(year, c.PartyID, farmFish) - GqSetting(item, "BIL"));
    }
  } else {
    s13 = prev(anT3s15);
  }
  r.Set(anT3s13, s13);
  r.Set(anT3s14, r.L(anT3s6));
  r.Set(anT3s15, s13 + r.L(anT3s14));
  r.Set(anT3s16, opening ? GqSetting(item, "TOT") : prev(anT3s20));
  r.Set(anT3s17, 0);
  r.Set(anT3s18, r.L(anT3s16) - r.L(anT3s17));
  r.Set(anT3s19, r.L(anT3s11));
  r.Set(anT3s20, r.L(anT3s18) + r.L(anT3s19));

  // Schedule 4.
  r.Set(anT4s1, r.L(anT21));
  r.Set(anT4s4, 0);
  r.Set(anT4s5, 0);
  r.Set(anT4s6, -MinZero(r.N("T09")));
  r.Set(anT4s7, r.N("T4s7Pos") - MinZero(r.N("T4s7Neg1")) - MinZero(r.N("T4s7Neg2")));
  r.Set(anT4s8, 0);
  r.Set(anT4s9, r.L(anT52));
  r.Set(anT4s10, r.L(anT3s9));
  r.Set(anT4s11, MaxZero(r.L(anT4s9) - r.L(anT4s10)));
  r.Set(anT4s12, r.L(anT4s1) + r.N("T4s2") + r.N("T4s3") + r.L(anT4s4) + r.L(anT4s5) + r.L(anT4s6) + r.L(anT4s7) +
                     r.L(anT4s8) + r.L(anT4s11));
  r.Set(anT4s13, prev(anT4s14));
  r.Set(anT4s14, r.L(anT4s12) + r.L(anT4s13));
  r.Set(anT4s15c0, r.N("T8s2"));
  r.Set(anT4s15, 1.38 * r.N("T8s2"));
  r.Set(anT4s16c0, r.N("T8s1"));
  r.Set(anT4s16, 1.15 * r.N("T8s1"));
  r.Set(anT4s17, r.N("T04"));
  r.Set(anT4s18, r.N("T05"));
  r.Set(anT4s19, MaxZero(r.N("T09")));
  r.Set(anT4s20, MaxZero(r.N("T4s20Pr")));
  double s21 = r.L(anT10) + r.L(anT3s9) - r.L(anT3s6);
  // Looks at the last pay alone and gives null unless it falls in the year.
  auto lastPay = [&](TFinItem* fi) -> const TPay* {
    const TPaysList* pays = fi->Pays();
    if (!pays || pays->Count() == 0) return nullptr;
    const TPay* p = pays->Get(pays->Count() - 1);
    return p && p->Year() == year ? p : nullptr;
  };
  TFinItemList items;
  c.md->FindByEntryIDOwned(&items, {-3644, -3699, -3722}, c.PartyID, false);
  for (TFinItem* fi : items)
    if (const TPay* p = lastPay(fi); p && p->Val() < 0) s21 -= p->Val();
  items.Clear();
  c.md->FindByEntryIDOwned(&items, {-3239, -3291, -3253, -3260}, c.PartyID, false);
  for (TFinItem* fi : items)
    if (const TPay* p = lastPay(fi)) {
      // Text that is not a number counts as 0 and is skipped. A v of -100 with a nominal value of
      // -300 adds 200.
      const double v = StrToFloatDefDot(p->Props(), 0);
      if (v < 0) s21 += v - p->NomVal();
    }
  r.Set(anT4s21, s21);
  r.Set(anT4s22, r.L(anT3s5));
  r.Set(anT4s23, r.L(anT3s6));
  r.Set(anT4s24, MaxZero(r.L(anT4s22) - r.L(anT4s23)));
  r.Set(anT4s25, r.L(anT4s15) + r.L(anT4s16) + r.L(anT4s17) + r.L(anT4s18) + r.L(anT4s19) + r.L(anT4s20) +
                     r.L(anT4s21) + r.L(anT4s24));
  r.Set(anT4s26, prev(anT4s27) + (opening ? GqSetting(item, "PII") : 0));
  r.Set(anT4s27, r.L(anT4s25) + r.L(anT4s26));
  r.Set(anT4s28, MaxZero(r.L(anT4s14) - r.L(anT4s27)));

  // Schedule 3, second part.
  r.Set(anT3s21, r.L(anT4s28));
  r.Set(anT3s22, r.L(anT3s20) + r.L(anT3s21));
  r.Set(anT3s23, MaxZero(r.L(anT3s15) - r.L(anT3s22)));
  r.Set(anT3s24, r.L(anT3s12));
  r.Set(anT3s25, r.L(anT3s23));
  double s26 = 0;
  if (opening) {
    if (item) s26 = TaxOverTimeValue2024(LCGELimit) - GqSetting(item, "BIL");
  } else {
    s26 = prev(anT3s28);
  }
  r.Set(anT3s26, s26);
  r.Set(anT3s27, 0);
  r.Set(anT3s28, s26 + r.L(anT3s27));
  r.Set(anT3s29, MaxZero(r.L(anT3s25) - r.L(anT3s28)));
  r.Set(anT3s30, std::min(r.L(anT3s24), r.L(anT3s29)));

  // Schedule 9: gains eligible for the deduction and the grossed-up dividends with their credits.
  struct TColumn {
    TAcNum g921, g930, o923, o932, o939, e949, e950, e951;
  };
  static const TColumn columns[] = {
      {anT9s921c0, anT9s930c0, anT9s923c0, anT9s932c0, anT9s939c0, anT9s949c0, anT9s950c0, anT9s951c0},
      {anT9s921c1, anT9s930c1, anT9s923c1, anT9s932c1, anNW, anNW, anNW, anNW},  // no credits
      {anT9s921c2, anT9s930c2, anT9s923c2, anT9s932c2, anT9s939c2, anT9s949c2, anT9s950c2, anT9s951c2},
      {anT9s921c3, anT9s930c3, anT9s923c3, anT9s932c3, anT9s939c3, anT9s949c3, anT9s950c3, anT9s951c3}};
  for (const TColumn& k : columns) {
    r.Set(k.g930, std::min(r.L(anT3s30), r.L(k.g921)));
    r.Set(k.o932, 1.15 * r.L(k.o923));
    if (k.o939 == anNW) continue;
    r.Set(k.o939, 0.0903 * r.L(k.o932));
    r.Set(k.e950, 1.38 * r.L(k.e949));
    r.Set(k.e951, 0.150198 * r.L(k.e950));
  }
  r.Set(anT9s938c0, 0);
  r.Set(anT9s938c3, r.L(anT10s14));
}

}  // namespace zq
