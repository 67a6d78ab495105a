// The US return after adjusted gross income: the charitable-contribution limits worksheet, the
// itemized deductions with the carry-forward of gifts over their 5- and 15-year windows, and the
// standard deduction with its additions for age and blindness.
#include <algorithm>

#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "platform/ZQDateTime.h"
#include "projection/personal/us/ZQFnUSEngine.h"

namespace zq {

namespace usreturn {

// The first matching case wins, so the order of the tests matters: a joint principal is settled
// before the person's own age or blindness is looked at, and a person who matches no case ends at
// the third base amount.
double StandardDeduction(std::uint8_t TaxStatus, bool Principal, bool HasSpouse, std::uint8_t RelStatus,
                         bool Aged, bool Blind, bool SpouseAged, bool SpouseBlind, double Grow,
                         double Previous) {
  if (TaxStatus == 12) return 0;
  const int n = int(Aged) + int(SpouseAged) + int(Blind) + int(SpouseBlind);
  // Here n counts the flags of both spouses. Two aged spouses, one of them blind, give n = 3 and
  // index 2. The zero case must branch off first, because n - 1 would wrap when cast to an
  // unsigned index.
  if (Principal && TaxStatus == 9 && HasSpouse)
    return n == 0 ? USStdDeductionBase[0] * Grow : USStdDeductionJointAged[std::size_t(n - 1)];
  // A spouse's flags alone do not lead in here. One of the person's own flags must be set, which
  // also keeps n - 1 below from going under zero.
  if (Aged || Blind) {
    const std::size_t both = Aged && Blind ? 1 : 0;
    if (RelStatus == 3) return USStdDeductionSingleAged[both];
    if (TaxStatus == 11) return USStdDeductionWidowAged[both];
    if (TaxStatus == 10) return USStdDeductionHeadAged[both];
    if (TaxStatus == 8 && HasSpouse) return USStdDeductionSeparateAged[std::size_t(n - 1)];
    // None of the listed cases: the base amount of the person's status, as for a person who is
    // neither 65 nor blind.
  }
  if (Principal && TaxStatus == 11) return USStdDeductionBase[0] * Grow;
  if (Principal && TaxStatus == 10) return USStdDeductionBase[1] * Grow;
  (void)Previous;
  return USStdDeductionBase[2] * Grow;
}

}  // namespace usreturn

// Needs the adjusted gross income that ReturnIncome stores in the person's record, so it has to
// run after it for the same person and year.
void TKXUSEngine::ReturnDeductions() {
  TUSPersonRec& r = *CurPersonRec;
  const double AGI = r.AdjustedGrossIncome;
  // 1. the charitable worksheet, a report only
  {
    const double L1 = SUM(anTCDWs1), L2 = SUM(anTCDWs2), L3 = SUM(anTCDWs3), L4 = SUM(anTCDWs4),
                 L5 = SUM(anTCDWs5), Z = 0;
    // The index is the worksheet's line number, which lets the loop below post the lines by
    // number.
    double l[36] = {};
    l[7] = L5;
    l[9] = AGI;
    l[10] = 0.5 * AGI;
    l[11] = std::min(l[10], L3);
    l[12] = std::max(0.0, L3 - l[11]);
    l[13] = std::max(0.0, l[10] - l[11]);
    l[14] = L3 + L4;
    l[15] = 0.3 * AGI;
    l[16] = std::max(0.0, l[10] - l[14]);
    l[17] = std::min({L5, l[15], l[16]});
    l[18] = std::max(0.0, L5 - l[17]);
    l[19] = std::max(0.0, l[15] - l[17]);
    l[20] = std::min({L4, l[13], l[15]});
    l[21] = std::max(0.0, L4 - l[20]);
    l[22] = std::max(0.0, l[16] - l[17]);
    l[23] = std::max(0.0, l[15] - l[20]);
    l[24] = 0.2 * AGI;
    l[25] = std::min({Z, l[19], l[22], l[23], l[24]});
    l[26] = std::max(0.0, Z - l[25]);
    l[27] = l[11] + l[17] + l[20] + l[25];
    l[28] = std::max(0.0, l[10] - l[27]);
    l[29] = std::min(l[28], L2);
    l[30] = std::max(0.0, L2 - l[29]);
    l[31] = std::max(0.0, AGI - l[27]);
    l[32] = std::min(l[31], L1);
    l[33] = l[27] + l[29] + l[32];
    l[34] = std::max(0.0, L1 - l[32]);
    l[35] = l[12] + l[18] + l[21] + l[26] + l[30] + l[34];
    Set(anTCDWs7, l[7]);
    // Relies on the account constants from anTCDWs9 onward being consecutive and in line order;
    // inserting one between them would shift the amounts.
    for (int i = 9; i <= 35; ++i) Set(TAcNum(anTCDWs9 + (i - 9)), l[i]);
  }
  // 2. medical expenses and interest
  Set(anTAs1, SUM(anTA1s12) - SUM(anTA1s13a) - SUM(anTA1s13b));
  Set(anTAs2, AGI);
  Set(anTAs3, 0.075 * AGI);
  // Only the part above 7.5% of AGI counts: 9000 of expenses on an AGI of 100000 leaves 1500, and
  // 7500 or less leaves nothing.
  Set(anTAs4, std::max(0.0, CV(anTAs1) - CV(anTAs3)));
  const double interest = SUM(anTAs8d);
  // 3. gifts of the year
  const double G50 = SUM(anBAs11_50), G30 = SUM(anBAs11_30);
  Set(anTAs11, std::min(0.5 * AGI, 0.5 * G50 + 0.3 * G30));
  // The allowed total fills the G50 gifts first and only the rest falls to G30: 11000 allowed with
  // G50 of 10000 splits into 10000 and 1000.
  const double Used50 = std::min(CV(anTAs11), G50);
  const double Over50 = std::max(0.0, CV(anTAs11) - G50);
  // 4. carry-forwards
  if (CurYear == FirstYear) {
    // The entered past years must be in the accounts before GetUnusedCredit reads them below.
    USFillPastYearsFromEntry(Acc[anTC_50_P], -3325);
    USFillPastYearsFromEntry(Acc[anTC_30_P], -3326);
    USFillPastYearsFromEntry(Acc[anTC_QCC_P], -3327);
  }
  const std::int32_t Y = CurYear;
  double Avail50 = 0, Exp50 = 0, Avail30 = 0, Exp30 = 0, AvailQ = 0, ExpQ = 0;
  Model->GetUnusedCredit(Acc[anTC_50_P], Y - 5, Avail50, Exp50, Y, CurPersonID);
  Set(anTC_50_Exp, Exp50);
  Set(anTC_50_Pst, Avail50 + G50);
  Set(anTC_50_Max, 0.5 * AGI);
  Set(anTC_50_Usd, Used50 + Avail50);
  Model->GetUnusedCredit(Acc[anTC_30_P], Y - 5, Avail30, Exp30, Y, CurPersonID);
  Set(anTC_30_Exp, Exp30);
  Set(anTC_30_Pst, Avail30 + G30);
  Set(anTC_30_Max, 0.5 * AGI - Used50 + Avail50);
  Set(anTC_30_Usd, Over50 + Avail30);
  Model->CarryOver(Acc[anTC_50_P], Y - 5, G50, Used50 + Avail50, false, Y, CurPersonID);
  Model->CarryOver(Acc[anTC_30_P], Y - 5, G30, Over50 + Avail30, false, Y, CurPersonID);
  const double Q = SUM(anBAs12);
  Set(anTAs12, Q);
  Model->GetUnusedCredit(Acc[anTC_QCC_P], Y - 15, AvailQ, ExpQ, Y, CurPersonID);
  Set(anTC_QCC_Exp, ExpQ);
  Set(anTC_QCC_Pst, AvailQ + Q);
  Set(anTC_QCC_Max, 0.5 * Q);
  Set(anTC_QCC_Usd, Q + AvailQ);
  Model->CarryOver(Acc[anTC_QCC_P], Y - 15, Q, Q + AvailQ, false, Y, CurPersonID);
  Set(anTAs13, Avail50 + Avail30 + AvailQ);
  Set(anTAs14, CV(anTAs11) + CV(anTAs12) + CV(anTAs13));
  // 5. other deductions, with the management fee of the year already in "TAs16"
  const double m = SUM(anBAs16m);
  // The line is read before it is overwritten, so a repeated call without resetting the account
  // would take its own result for the fee.
  Set(anTAs16, std::min(SUM(anTAs16) + SUM(anBAs16) + (m < 2000 ? m : 2000), 0.02 * AGI));
  // 6. the itemized total
  r.ItemizedDeductions = CV(anTAs4) + interest + CV(anTAs14) + CV(anTAs16);
  Set(anTAs17, r.ItemizedDeductions);
  r.Deduction = r.ItemizedDeductions;
  // 7. the standard deduction
  const TDateTime jan2 = EncodeDate(CurYear, 1, 2);
  // Age is taken on 2 January of the current year, so a person who turns 65 in June is not yet
  // aged for that year.
  const bool aged = CurParticipant && CurParticipant->AgeInDate(jan2) >= 65;
  const bool blind = CurParticipant && CurParticipant->Blind;
  const bool spouseAged = r.Spouse && r.Spouse->AgeInDate(jan2) >= 65;
  const bool spouseBlind = r.Spouse && r.Spouse->Blind;
  const double grow = GrowByValueOverTime(FirstYear + 1, CurYear, &Model->GovInflRate(), 1, 0, 1);
  r.StandardDeduction = usreturn::StandardDeduction(
      CurParticipant ? CurParticipant->TaxStatus(CurYear) : 4, IsPrincipal(), r.Spouse != nullptr,
      CurParticipant ? CurParticipant->fRelStatus : 0, aged, blind, spouseAged, spouseBlind, grow,
      r.StandardDeduction);
  // A standard deduction of 0, as for status 12, leaves any positive itemized total standing.
  r.Deduction = std::max(r.ItemizedDeductions, r.StandardDeduction);
  Set(anT1040s12, r.Deduction);
}

}  // namespace zq
