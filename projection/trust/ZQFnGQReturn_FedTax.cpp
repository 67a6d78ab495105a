// The trust's federal tax (schedule 11 with the donations of schedule 11A), its minimum tax
// (schedule 12, in two parts around the net federal tax) and the tax on income designated to
// non-resident beneficiaries (schedule 10).
#include <algorithm>

#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/trust/ZQFnGQEngine.h"
#include "projection/trust/ZQFnGQReturn.h"
#include "projection/trust/ZQFnGQRunContext.h"

namespace zq {

void GqFederalTax(TrustRunContext& c, bool FirstRun) {
  TGqReturn r(c);
  const std::int32_t year = c.YearCalc;
  const bool graduated = GqHasGraduatedRates(c);
  const double t56 = r.L(anT56);

  r.Set(anT11s1, t56);
  r.Set(anT11s8, FedBrackets.ApplyRates(t56, year, &c.md->GovInflRate()));
  r.Set(anT11s9c0, t56);
  r.Set(anT11s9, 0.33 * t56);
  r.Set(anT11s10, graduated ? r.L(anT11s8) : r.L(anT11s9));
  r.Set(anT11s11, 0);
  r.Set(anT11s12, r.L(anT11s10) + r.L(anT11s11));
  r.Set(anT11s13c0, r.L(anT8s24));
  r.Set(anT11s13, 0.545455 * r.L(anT8s24));
  r.Set(anT11s14c0, r.L(anT8s31));
  r.Set(anT11s14, 0.692308 * r.L(anT8s31));
  r.Set(anT11s15, r.L(anT11s13) + r.L(anT11s14));

  // Donations.
  const double t50 = r.L(anT50);
  // Lines anT1As1512 and anT1As1522 come from GqReservesAndDonatedSecurities, which must have run
  // for the year, or the gains on donated securities are left out of the gifts.
  r.Set(anT11As1, r.N("AV_REGDON1") + r.N("AV_ECODON1") + r.L(anT1As1512) + r.L(anT1As1522));
  r.Set(anT11As2, 0);
  r.Set(anT11As3, 0);
  r.Set(anT11As4, 0);
  r.Set(anT11As5, r.L(anT11As1) + r.L(anT11As2) + r.L(anT11As3) - r.L(anT11As4));
  r.Set(anT11As6c0, t50);
  r.Set(anT11As6, 0.75 * t50);
  r.Set(anT11As7, 0);
  r.Set(anT11As8, 0.25 * r.N("T11As8Pr"));
  // The gift limit is capped at the whole of t50. With t50 at 100,000 and T11As8Pr at 20,000 it is
  // 75,000 + 5,000 = 80,000; with T11As8Pr at 200,000 the sum of 125,000 is cut to 100,000.
  r.Set(anT11As9, std::min(r.L(anT11As6) + r.L(anT11As7) + r.L(anT11As8), t50));
  r.Set(anT11As10, std::min(r.L(anT11As9), r.L(anT11As5)));
  r.Set(anT11As11, r.N("AV_ECODON1") + r.L(anTC_CH2));
  r.Set(anT11As12, 0);
  r.Set(anT11As13, r.L(anT11As10) + r.L(anT11As11) - r.L(anT11As12));

  r.SetN("CRDUSE_REGDON", std::max(r.L(anT11As9), 0.0));
  TAccountDate* ex = c.md->Balance->FindOrAdd("EX_REGDON")->FindOrAdd(year);
  TAccountDate* av = c.md->Balance->FindOrAdd("AV_REGDON")->FindOrAdd(year);
  TAccountDate* cl = c.md->Balance->FindOrAdd("CL_REGDON")->FindOrAdd(year);
  c.md->CalcCRDUSEREGANDECODON(year, c.PartyID, c.md->Balance->FindOrAdd("CALC_REGDON"),
                               c.md->Balance->FindOrAdd("CALC_ECODON"), cl, av, ex, FirstRun);

  // Read after the pool call, which is handed this year's CL_REGDON account. An earlier read would
  // take the claim as it stood before this run.
  const double u = r.N("CL_REGDON");
  r.Set(anT11As14, u);
  r.Set(anT11As14A, 0);
  r.Set(anT11As15, std::min(u, 200.0));
  r.Set(anT11As16, u - r.L(anT11As15));
  const double top = GqTopThreshold(c);
  double a = 0;
  if (!(graduated && t56 <= top)) {
    r.Set(anT11As17, r.L(anT11As16));
    r.Set(anT11As18, 0);
    r.Set(anT11As19, r.L(anT11As17) - r.L(anT11As18));
    r.Set(anT11As20, r.L(anT11As18) > 0 ? std::min(r.L(anT11As15), r.L(anT11As18)) : 0);
    r.Set(anT11As21, r.L(anT11As19) + r.L(anT11As20));
    r.Set(anT11As22, t56);
    r.Set(anT11As23, top);
    r.Set(anT11As24, std::max(t56 - top, 0.0));
    a = graduated ? std::min(r.L(anT11As21), r.L(anT11As24)) : r.L(anT11As21);
  }
  r.Set(anT11As25, a);
  r.Set(anT11As26c0, a);
  r.Set(anT11As26, 0.33 * a);
  r.Set(anT11As27, 0);
  r.Set(anT11As28, 0.29 * r.L(anT11As27));
  r.Set(anT11As29, r.L(anT11As15));
  r.Set(anT11As30c0, r.L(anT11As15));
  r.Set(anT11As30, 0.15 * r.L(anT11As15));
  // The credit can't exceed the tax left after the dividend credits, so it never turns the tax
  // negative. Tax of 1,000, dividend credits of 900 and gift credits of 195 leave 100 to use.
  r.Set(anT11As31, std::min(r.L(anT11As26) + r.L(anT11As28) + r.L(anT11As30),
                            std::max(r.L(anT11s12) - r.L(anT11s15), 0.0)));
  r.Set(anT11s16, r.L(anT11As31));
  r.Set(anT11s17, r.L(anT11s15) + r.L(anT11As31));
  r.Set(anT11s18, std::max(r.L(anT11s12) - r.L(anT11s17), 0.0));
}

namespace {

// The trust's share of the minimum-tax exemption: testamentary trusts of one settlor share it.
double GqMinimumTaxExemption(TrustRunContext& c) {
  // A trust of another class, or a missing trust, gets no exemption, and neither does one without
  // a settlor.
  if (!c.Trust || c.Trust->TrClass() != TRCLS_TESTAMENTARY) return 0;
  TParticipant* settlor = c.md->GetTrustSettlor(c.PartyID);
  if (!settlor) return 0;
  int k = 0;
  for (int i = 0; i < c.md->Participants.Count(); ++i) {
    // The cast gives null for participants that are not trusts, and the test below skips them.
    auto* t = dynamic_cast<TTrust*>(c.md->Participants.Get(i));
    if (t && t->fRelStatus == 170 && t->TrClass() == TRCLS_TESTAMENTARY && c.md->IsPartyTrustSettlor(settlor->UID, t->ID))
      ++k;
  }
  // Guards the division below. With three counted trusts, each gets a third of the threshold.
  if (k == 0) return 0;
  return BracketThreshold(FedBrackets, 3, c.YearCalc, &c.md->GovInflRate()) / k;
}

}  // namespace

void GqMinimumTaxFirstPart(TrustRunContext& c, bool) {
  TGqReturn r(c);
  const std::int32_t year = c.YearCalc;
  r.Set(anT12s1, std::max(r.L(anT1s21), 0.0));
  r.Set(anT12s2, r.L(anT9s921c3));
  r.Set(anT12s2A, r.L(anT12s1) - r.L(anT12s2));
  r.Set(anT12s2B, 1);
  r.Set(anT12s3, r.L(anT12s2A) * r.L(anT12s2B));
  r.Set(anT12s4, std::max(r.N("T12s4pr"), 0.0));
  double s5 = std::max(r.N("T12s5pr"), 0.0);
  if (c.Trust && c.Trust->GetCurrentYear() == year) {
    // In the trust's current year the amount is scaled up to twelve months, counting the current
    // month. In October three months remain, so 900 becomes 3,600.
    const int months = 13 - MonthOf(c.Trust->ToFinDate(CurDate));
    s5 = months > 0 ? s5 * 12 / months : 0;
  }
  r.Set(anT12s5, s5);
  r.Set(anT12s6, std::max(r.L(anT12s4) - s5, 0.0));
  r.Set(anT12s8, 0);
  for (TAcNum l : {anT12s10, anT12s11, anT12s12}) r.Set(l, 0);
  r.Set(anT12s13, r.L(anT12s11) + r.L(anT12s12));
  r.Set(anT12s14, r.L(anT12s10) - r.L(anT12s13));
  r.Set(anT12s16, 0);
  r.Set(anT12s17, r.L(anT12s3) + r.L(anT12s6) + r.L(anT12s8) + r.L(anT12s14) + r.N("T12s15") + r.L(anT12s16));
  r.Set(anT12s18, 0);
  r.Set(anT12s19A, 0.5 * r.L(anT25));
  r.Set(anT12s19B, 1);
  r.Set(anT12s19C, 0.5 * r.L(anT21));
  r.Set(anT12s19, r.L(anT12s19A) * r.L(anT12s19B) + r.L(anT12s19C));
  r.Set(anT12s20, r.L(anT12s18) + r.L(anT12s19));
  r.Set(anT12s21, r.L(anT12s17) - r.L(anT12s20));
  r.Set(anT12s22, r.L(anT50) - r.L(anT55));
  r.Set(anT12s23, 0.5 * r.L(anT51));
  r.Set(anT12s24, r.L(anT12s21) + r.L(anT12s22) + r.L(anT12s23));
  r.Set(anT12s25A, 0.5 * r.L(anT52));
  r.Set(anT12s25B, 1);
  r.Set(anT12s25, r.L(anT12s25A) * r.L(anT12s25B));
  r.Set(anT12s26, r.L(anT12s24) - r.L(anT12s25));
  r.Set(anT12s27, GqMinimumTaxExemption(c));
  r.Set(anT12s28, std::max(r.L(anT12s26) - r.L(anT12s27), 0.0));
  r.Set(anT12s40, 0.205 * r.L(anT12s28));
  r.Set(anT12s41, r.L(anT56) < GqTopThreshold(c) ? 0.5 * r.L(anT11As16) : 0.5 * r.L(anT11As31));
  const double m = r.L(anT12s40) - r.L(anT12s41);
  r.Set(anT12s42, m);
  r.Set(anT12s43, 0);
  r.Set(anT12s44, r.L(anT12s42) - r.L(anT12s43));
  double start = 0;
  if (c.Trust && c.Trust->GetCurrentYear() == year)
    start = GqSetting(r.Owned(1529), "Tot");
  else
    start = c.TrustPrevYearLineValue(anT12s76);
  r.Set(anT12s67, start);
  r.Set(anT12s68, r.L(anT11s18));
  r.Set(anT12s69, m);
  r.Set(anT12s70, std::max(r.L(anT12s68) - m, 0.0));
  // Recovery is limited both by the carryover and by the excess of the regular tax over the
  // minimum. Regular tax of 10,000, a minimum of 7,000 and a carryover of 5,000 recover 3,000.
  r.Set(anT12s71, std::min(r.L(anT12s70), r.L(anT12s67)));
}

void GqFederalTaxAfterMinimumTax(TrustRunContext& c, bool) {
  TGqReturn r(c);
  r.Set(anT11s19, r.L(anT12s71));
  r.Set(anT11s20, std::max(r.L(anT11s18) - r.L(anT11s19), 0.0));
  r.Set(anT11s21c0, 0);
  r.Set(anT11s21, 0.48 * r.L(anT11s21c0));
  r.Set(anT11s22, r.L(anT11s20) + r.L(anT11s21));
  r.Set(anT11s23, 0);
  r.Set(anT11s25, GqFederalPoliticalCredit(r.L(anT11s24)));
  r.Set(anT11s30, r.L(anT11s26) + r.L(anT11s29) + r.L(anT11s23) + r.L(anT11s25));
  r.Set(anT11s31, std::max(r.L(anT11s22) - r.L(anT11s30), 0.0));
  r.Set(anT11s33, r.L(anT11s31));
  r.Set(anT11s34c0, r.L(anT11s20));
  r.Set(anT11s34, 0.165 * r.L(anT11s20));
}

// Compares the minimum tax with the net federal tax, adds the excess to the carryover and closes
// it in anT12s76, the line next year's first part opens with.
void GqMinimumTaxSecondPart(TrustRunContext& c, bool) {
  TGqReturn r(c);
  const double m = r.L(anT12s42);
  r.Set(anT12s45, r.L(anT11s33));
  r.Set(anT12s46, r.L(anT11s21));
  r.Set(anT12s47, r.L(anT12s45) - r.L(anT12s46));
  r.Set(anT12s48, std::max(r.L(anT12s44) - r.L(anT12s47), 0.0));
  double t = 0;
  if (r.L(anT12s48) > 0) {
    r.Set(anT12s49, r.L(anT11s20));
    r.Set(anT12s50, m);
    r.Set(anT12s51, std::max(r.L(anT12s49), m));
    r.Set(anT12s52, r.L(anT12s44));
    r.Set(anT12s53c0, 0);
    r.Set(anT12s53, 0.48 * r.L(anT12s53c0));
    r.Set(anT12s54, r.L(anT12s52) + r.L(anT12s53));
    r.Set(anT12s55c0, r.L(anT12s51));
    r.Set(anT12s55, GqProvinceID(c) == 894 ? 0.165 * r.L(anT12s51) : 0);
    r.Set(anT12s56, m);
    r.Set(anT12s57, r.L(anT11s20));
    r.Set(anT12s58, 0);
    r.Set(anT12s59, 0);
    r.Set(anT12s60, r.L(anT12s58) - r.L(anT12s59));
    r.Set(anT12s61, 0);
    r.Set(anT12s62, 0);
    r.Set(anT12s63, r.L(anT12s61) + r.L(anT12s62));
    r.Set(anT12s64c0, r.L(anT12s60));
    r.Set(anT12s64, r.L(anT12s63) != 0 ? r.L(anT12s60) / r.L(anT12s63) : 0);
    r.Set(anT12s65, r.L(anT12s64) + r.L(anT12s57));
    r.Set(anT12s66, std::max(r.L(anT12s56) - r.L(anT12s65), 0.0));
    t = r.L(anT12s66);
  }
  // The carryover loses what was recovered and gains the new excess. An opening 5,000 with nothing
  // recovered and 2,000 added closes at 7,000.
  r.Set(anT12s72, r.L(anT12s67) - r.L(anT12s71));
  r.Set(anT12s73, t);
  r.Set(anT12s74, r.L(anT12s72) + t);
  r.Set(anT12s75, 0);
  r.Set(anT12s76, r.L(anT12s74) - r.L(anT12s75));
}

// Works out two taxes: 40% on the designated income and 25% on the amounts for non-residents. It
// starts from the anT9s928 lines, which must be ready.
void GqSchedule10(TrustRunContext& c, bool) {
  TGqReturn r(c);
  r.Set(anT10s3, 0);
  r.Set(anT10s5, 0);
  r.Set(anT10s6, r.N("T10s1") + r.L(anT10s3) + r.L(anT10s5) + r.N("T10s2") + r.N("T10s4"));
  r.Set(anT10s7, r.L(anT9s928c0));
  r.Set(anT10s8, r.L(anT9s928c1));
  r.Set(anT10s9, r.L(anT10s7) + r.L(anT10s8));
  r.Set(anT10s10, r.N("T44"));
  const double s11 = std::max(r.L(anT10s9) - r.L(anT10s10), 0.0);
  r.Set(anT10s11, s11);
  r.Set(anT10s12c0, std::min(s11, r.L(anT10s6)));
  r.Set(anT10s12, 0.4 * r.L(anT10s12c0));
  r.Set(anT10s13, s11 != 0 ? r.L(anT9s928c2) / s11 * r.L(anT10s12) : 0);
  r.Set(anT10s14, r.L(anT10s12) - r.L(anT10s13));
  r.Set(anT10s15, r.L(anT9s928c1));
  // Income allocated to non-resident income beneficiaries, net of their cash.
  double nr = 0;
  TFinItemList list;
  c.md->FindByClassOwned(&list, {ItemClassOf(icl::TIncomeTrBenef)}, c.PartyID, false);
  for (TFinItem* fi : list) {
    auto* b = ItemAs<TIncomeTrBenef>(fi);
    if (!b || b->SpecProps().Values("NonResident") != "1") continue;
    auto val = [&](TTrustIncomeType t) {
      const TTrBenefAllocation* a = b->GetAllocItem(t);
      // A missing allocation or a year without a pay counts as 0.
      const TPay* p = a ? a->PayByYear(c.YearCalc) : nullptr;
      return p ? p->Val() : 0.0;
    };
    // The floor applies per beneficiary, so cash above one beneficiary's income does not lower
    // another's amount.
    nr += std::max(val(TIT_ELIGDIV) + val(TIT_ORDINDIV) + val(TIT_INCOME) + val(TIT_BUSINCOME) - val(TIT_CASH), 0.0);
  }
  r.Set(anT10s16, nr);
  r.Set(anT10s17, r.L(anT10s15) + nr);
  r.Set(anT10s24, r.L(anT10s17));
  r.Set(anT10s25, 0.25 * r.L(anT10s17));
  r.Set(anT10s26, 0);
  r.Set(anT10s27, r.L(anT10s25) - r.L(anT10s26));
}

}  // namespace zq
