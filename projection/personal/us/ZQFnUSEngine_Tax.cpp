// The US return's tax: taxable income, the tax by brackets, the child and dependent care credit,
// the adoption credit, the totals; the spouse links set again, the minimum-tax credit account and
// the posting of the year's income tax into the expense accounts.
#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFIUtils.h"
#include "platform/ZQDateTime.h"
#include "projection/personal/us/ZQFnUSEngine.h"

namespace zq {

namespace usreturn {

double BracketTax(double TaxableIncome, std::uint8_t TaxStatus, bool Principal, std::int32_t FirstYear,
                  std::int32_t Year, const TValueOverTime* Series) {
  const std::array<double, 7>* limits = &USBracketsSingle;
  if (Principal && TaxStatus == 9)
    limits = &USBracketsJoint;
  else if (TaxStatus == 10)
    limits = &USBracketsHead;
  else if (Principal && TaxStatus == 8)
    limits = &USBracketsSeparate;
  return CalcInflatedBracketSum(*limits, USBracketRates, TaxableIncome, FirstYear + 1, Year, Series, true, true);
}

double ChildCareRate(double AGI) {
  if (AGI < 0) return 0;
  double a = std::min(AGI, 43001.0);
  double rate = 0.35;
  a -= 15000;
  while (a > 0) {
    rate -= 0.01;
    a -= 2000;
  }
  return rate;
}

}  // namespace usreturn

void TKXUSEngine::ReturnTax() {
  BuildFilers();
  TUSPersonRec& r = *CurPersonRec;
  const double AGI = r.AdjustedGrossIncome;
  SpouseRec = r.SpouseID != -1 && r.SpouseID != 0 ? USGetPersonRecord(r.SpouseID) : nullptr;
  const std::uint8_t status = CurParticipant ? CurParticipant->TaxStatus(CurYear) : 4;
  // 1. a spouse filing separately who itemizes leaves this person no deduction
  if (IsPrincipal() && status == 8 && SpouseRec && SpouseRec->Deduction > 0 &&
      SpouseRec->Deduction > SpouseRec->StandardDeduction) {
    r.Deduction = 0;
    Set(anT1040s12, 0);
  }
  // 2.-4. taxable income and the tax
  Set(anT1040s14, r.Deduction);
  Set(anT1040s15, std::max(0.0, AGI - CV(anT1040s14)));
  Set(anT1040s16, usreturn::BracketTax(CV(anT1040s15), status, IsPrincipal(), FirstYear, CurYear,
                                       &Model->InflRate()));
  Set(anT1040s17, 0);
  Set(anT1040s18, CV(anT1040s16) + CV(anT1040s17));
  // 5. child and dependent care credit
  double care = 0;
  if ((r.Wages > 0 || r.Deduction > 0) && ChildrenUnder13 > 0 && IsPrincipal()) {
    care = SUM(anB1040s19) * usreturn::ChildCareRate(AGI);
    care = std::min(care, ChildrenUnder13 == 1 ? 3000.0 : 6000.0);
  }
  Set(anT1040s19, care);
  // 6. totals
  Set(anT1040s20, 0);
  Set(anT1040s21, CV(anT1040s19) + CV(anT1040s20));
  Set(anT1040s22, std::max(0.0, CV(anT1040s18) - CV(anT1040s21)));
  LastTotalTaxLine = CV(anT1040s22);
  Set(anT1040s23, 0);
  Set(anT1040s24, CV(anT1040s22) + CV(anT1040s23));
  // 7. adoption credit
  const double threshold = USInflateByInflationRate(189710);
  const double line2 = 12650.0 * double(MinorChildren.size());
  Set(anT8839s2, line2);
  Set(anT8839s5, SUM(anB8839s5));
  const double line6 = std::min(line2, CV(anT8839s5));
  Set(anT8839s6, line6);
  Set(anT8839s7, AGI);
  double line10 = 0;
  if (AGI > threshold) {
    Set(anT8839s8, AGI - threshold);
    const double line9 = RoundToDecimals(std::min((AGI - threshold) / 40000, 1.0), 3);
    Set(anT8839s9, line9);
    line10 = line6 * line9;
    Set(anT8839s10, line10);
  }
  Set(anT8839s11, line6 - line10);
  Set(anT8839s12, line6 - line10);
  Set(anT8839s13, line2);
  const double line17 = SUM(anB8839s16);
  Set(anT8839s17, line17);
  const double line18 = std::min(line2, line17);
  Set(anT8839s18, line18);
  Set(anT8839s19, AGI);
  double line22 = 0;
  if (AGI > threshold) {
    Set(anT8839s20, AGI - threshold);
    const double line21 = RoundToDecimals(std::min((AGI - threshold) / 40000, 1.0), 3);
    Set(anT8839s21, line21);
    line22 = line18 * line21;
    Set(anT8839s22, line22);
  }
  Set(anT8839s23, line18 - line22);
  Set(anT8839s24, line18 - line22);
  Set(anT8839s25, std::abs(line18 - line22 - line17));
  // 8. payments
  Set(anT1040s32, 0);
  Set(anT1040s33, CV(anT1040s32));
  // The year's income tax is the return's total tax; a return filed jointly is shared equally
  // by its filers, so that the household's tax is posted once.
  r.ReturnTax = CV(anT1040s22) / double(std::max<std::size_t>(1, Filers.size()));
  r.FederalTax = r.ReturnTax;
}

void TKXUSEngine::PassMinTaxCredit() {
  for (std::int32_t id : Persons()) {
    SelectPerson(id);
    USFindSpouseRecord(CurParticipant, CurPersonRec);
  }
  for (std::int32_t id : Persons()) {
    SelectPerson(id);
    TUSPersonRec& r = *CurPersonRec;
    r.MinTaxCreditUsed = 0;
    AddTo(anAMTCredit, BV("1529"));
    const double available = CV(anAMTCredit);
    if (available > 0 && r.FederalTax > 0) {
      double used = available;
      if (available + r.MinTaxCreditTotal > r.FederalTax) used = r.FederalTax - r.MinTaxCreditTotal;
      if (used > 0) {
        r.MinTaxCreditUsed = used;
        r.MinTaxCreditTotal += used;
        AddTo(anAMTCredit, -used);
      }
    }
  }
}

void TKXUSEngine::PassTaxPosting() {
  int y = 0, m = 0, d = 0;
  DecodeDate(CurrentDate, y, m, d);
  for (std::int32_t id : Persons()) {
    SelectPerson(id);
    TUSPersonRec& r = *CurPersonRec;
    // An income tax entered for the person stands; otherwise the return's tax, less the
    // minimum-tax credit used, is the year's income tax.
    const TAccountDate* entered = Model->Balance->FindAccountDate("E_IT", CurYear);
    const bool hasEntered = entered && entered->Find(CurPersonID);
    double T = hasEntered ? 0 : r.FederalTax - r.MinTaxCreditUsed;
    if (CurYear == FirstYear) T = T * (13 - m) / 12;
    if (T >= 0) {
      Append(anE1_IT_T1040, T);
      Append(anE1_IT, BV("E_IT") + T);
      AddTo(anE1, T);
    } else {
      AddTo(anI1_RFND, -T);
      AddTo(anI1_RFND_TR, -T);
      Set(anI1, CV(anI1) - T);
    }
    if (CurParticipant && CurParticipant->GetTaxVal(TAX_EDUCATIONAUTOPD) == 1 && CurParticipant->IsEducationChild())
      Model->CalcEducationAutoPD(CurYear, CurParticipant, NeedEducCalc);
  }
}

}  // namespace zq
