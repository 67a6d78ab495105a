// The Ontario items of the tax pass of the provincial returns: the surtax (before the dividend
// credit), the tax reduction, the health premium and the low-income credit before the tax line;
// the political, flow-through, energy and property tax, senior homeowners' and child care
// credits after it.
//
// The credits after the tax line lower this year's tax through the credit total. They are not
// also posted as next year's refunds ("I1_PTC" and the item accounts "I1_PTC_..."): the next year
// adds "I1_PTC" to its income, so each credit would be counted a second time.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

// Each band is floored on its own: a tax below the second threshold pays the first band's rate
// on what exceeds the first threshold (a negative second band lowers nothing).
void TKXEngine::ProvONSurtax(const TProvTaxRow&, bool) {
  TKXPersonRec* R = CurPersonRec;
  const TTaxYear Tax = TaxYear();
  const double value = ONSurtaxRate1 * MaxZero(R->ProvTax - Tax(ONSurtaxThreshold1)) +
                       ONSurtaxRate2 * MaxZero(R->ProvTax - Tax(ONSurtaxThreshold2));
  AddTaxLine("ON_SRTX", 512, 0, value);
  R->ProvTax += value;
}

// The reduction may take the tax below 0; the health premium is added before the floor.
void TKXEngine::ProvONReduction(const TProvTaxRow&, bool) {
  TKXPersonRec* R = CurPersonRec;
  const TTaxYear Tax = TaxYear();
  const double perDependant = ONReductionDependantFactor * Tax(ONTaxReductionPerDependant);
  double amount = ONReductionFactor * Tax(ONTaxReductionBasic);
  for (int i = 0; i < Model->Participants.Count(); ++i) {
    const TParticipant* p = Model->Participants.Get(i);
    if (IsHouseholdChild(p)) amount += perDependant;
    if (!p || p == CurParticipant || p->LifeExpYear() < CurYear || p->TaxStatus(CurYear) != 5) continue;
    int y = 0, m = 0, d = 0;
    DecodeDate(p->Birthday(), y, m, d);
    if (y <= CurYear && (p->fInFirm || p->fDisabled)) amount += perDependant;
  }
  if (R->ProvTax > 0) {
    const double value = MaxZero(amount - R->ProvTax);
    AddTaxLine("ON_TR", 512, 0, value);
    R->ProvTax -= value;
  }
}

double TKXEngine::ONHealthPremiumOn(double t) {
  const auto& T = ONHealthPremiumBounds;
  const auto& Rt = ONHealthPremiumRates;
  const auto& P = ONHealthPremiumAmounts;
  if (!(t > 0) || t <= T[0]) return 0;
  if (t <= T[1]) return Rt[0] * (t - T[0]);
  if (t <= T[2]) return P[0];
  if (t <= T[3]) return P[0] + Rt[1] * (t - T[2]);
  if (t <= T[4]) return P[1];
  if (t <= T[5]) return P[1] + Rt[2] * (t - T[4]);
  if (t <= T[6]) return P[2];
  if (t <= T[7]) return P[2] + Rt[3] * (t - T[6]);
  if (t <= T[8]) return P[3];
  if (t <= T[9]) return P[3] + Rt[4] * (t - T[8]);
  return P[4];
}

void TKXEngine::ProvONHealthPremium(const TProvTaxRow&, bool) {
  TKXPersonRec* R = CurPersonRec;
  const double value = ONHealthPremiumOn(CurPartyValueIn(AD(kaTI1)));
  AddTaxLine("ON_HLTH", 512, 0, value);
  R->ProvTax = MaxZero(R->ProvTax + value);
}

void TKXEngine::ProvONLowIncome(const TProvTaxRow&, bool) {
  TKXPersonRec* R = CurPersonRec;
  if (!(R->ProvTax > 0)) return;
  const TTaxYear Tax = TaxYear();
  double income = R->EmploymentIncome + R->OtherEmploymentIncome;
  double limit = ONLIFTEmploymentLimit, exemption = ONLIFTCPPExemption, threshold = Tax(ONLIFTThreshold);
  if (SpouseRec) {
    income += SpouseRec->EmploymentIncome + SpouseRec->OtherEmploymentIncome;
    limit = ONLIFTFamilyEmploymentLimit, exemption = ONLIFTFamilyCPPExemption;
    threshold = Tax(ONLIFTFamilyThreshold);
  }
  if (income >= limit) return;
  const double base = std::min(ProvincialLowestRate(kxprov::ON) * income, Tax(ONLIFTMax));
  const double adjusted = income - ONLIFTCPPRate * (income - exemption) + PersonRecordIncomeTotal(R) +
                          PersonRecordIncomeTotal(SpouseRec);
  const double value = MaxZero(base - MaxZero(ONLIFTReductionRate * (adjusted - threshold)));
  AddTaxLine("ON_LIFT", 512, 0, value);
  R->ProvTax = MaxZero(R->ProvTax - value);
}

void TKXEngine::ProvONPolitical(const TProvTaxRow& Row, bool) {
  const TProvTaxRates k = ProvincialTaxRates(Row.Province.Code, TaxYear());
  ProvincialPoliticalCredit(k.PolBand1, k.PolRate1, k.PolBand2, k.PolRate2, k.PolRate3, k.PolMax);
}

void TKXEngine::ProvONFlowThrough(const TProvTaxRow&, bool) {
  if (!ProvFirstYearApplies()) return;
  const double value = ONFlowThroughRate * ProvFirstYearEntry("FFTS");
  AddTaxLine("ON_FFTS", 512, 0, value);
  CurPersonRec->CreditTotal += value;
}

void TKXEngine::ProvONEnergyProperty(const TProvTaxRow&, bool) {
  TKXPersonRec* R = CurPersonRec;
  const double cost = CurPartyBalanceValue("TC_OC", false);
  const double share = ONEPTCOccupancyRate * cost;
  const bool senior = CurParticipant && CurParticipant->AgeInYear(CurYear) >= 65;
  const double cap = senior ? ONEPTCSeniorBase + std::min(share, double(ONEPTCSeniorMax))
                            : ONEPTCBase + std::min(share, double(ONEPTCMax));
  const double amount = std::min(cost, cap);
  const double threshold = senior ? (R->Spouse ? ONEPTCSeniorFamilyThreshold : ONEPTCSeniorThreshold)
                                  : (R->Spouse ? ONEPTCFamilyThreshold : ONEPTCThreshold);
  const double value = MaxZero(amount - MaxZero(ONEPTCReductionRate * (ProvFamilyIncome() - threshold)));
  if (value > 0) {
    R->CreditTotal += value;
    AddTaxLine("ON_EPTC", 512, 0, value);
  }
}

void TKXEngine::ProvONSeniorHomeowners(const TProvTaxRow&, bool) {
  TKXPersonRec* R = CurPersonRec;
  double income = R->NetIncome;
  double limit = ONSHPIncomeLimit, threshold = ONSHPThreshold;
  if (R->Spouse && SpouseRec) {
    income += SpouseRec->NetIncome;
    limit = ONSHPFamilyIncomeLimit, threshold = ONSHPFamilyThreshold;
  }
  double value = 0;
  if (income < limit)
    value = std::min(MaxZero(ONSHPMax - ONSHPReductionRate * MaxZero(income - threshold)), double(ONSHPMax));
  if (!(value > 0) || !CurParticipant) return;
  // The ages first: the search of the residences walks the plan's assets.
  const TDateTime jan1 = EncodeDate(CurYear, 1, 1);
  if (CurParticipant->AgeInDate(jan1) < 64) return;
  if (CurParticipant != LowestIncomePrincipal && !(R->Spouse && R->Spouse->AgeInDate(jan1) < 64)) return;
  if (!Model->HasPrincipalResidence(CurParticipant, CurYear)) return;
  AddTaxLine("ON_SHP", 512, 1, value);
  R->CreditTotal += value;
}

double TKXEngine::ONChildCareRate(double Income) {
  if (Income > ONCareIncomeLimit) return 0;
  struct Band {
    double Threshold, Rate, Step;
  };
  const Band bands[] = {{double(ONCareThreshold3), ONCareRate3, double(ONCareStep3)},
                        {double(ONCareThreshold2), ONCareRate2, double(ONCareStep2)},
                        {double(ONCareThreshold1), ONCareRate1, double(ONCareStep1)}};
  for (const Band& b : bands) {
    if (!(Income > b.Threshold)) continue;
    const double d = std::trunc(Income - b.Threshold);
    const double steps = std::floor(d / b.Step);
    double rate = b.Rate - ONCareStepRate * steps;
    if (d - steps * b.Step != 0) rate -= ONCareStepRate;
    return rate;
  }
  return ONCareMaxRate;
}

void TKXEngine::ProvONChildCare(const TProvTaxRow&, bool) {
  TKXPersonRec* R = CurPersonRec;
  if (!(R->ChildCareExpenses > 0)) return;
  double income = R->NetIncome;
  if (R->Spouse && SpouseRec) income += SpouseRec->NetIncome;
  const double value = R->ChildCareExpenses * ONChildCareRate(income);
  R->CreditTotal += value;
  AddTaxLine("ON_CARE", 512, 1, value);
}

}  // namespace zq
