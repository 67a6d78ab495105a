// The Quebec return of the Canadian personal engine, last part (the tenth provincial pass): the
// spouse's credits above the spouse's tax (lines 431 and 432), the contributions (441 to 447),
// the Quebec tax (450), the refundable credits (455 to 468), the balance (470) and the refundable
// medical expense credit, paid as income of the next year (final runs only). Then the eleventh
// pass, for every person of every province: the tax on split income.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

constexpr std::uint16_t kContributionCode = 1056, kTaxCode = 1073, kRefundableCode = 544,
                        kRefundableTotalCode = 1576, kMedicalRefundCode = 1024;

// Only the year is compared, so a child born on December 31 counts for the whole year.
bool QcChildBornBy(const TParticipant* P, std::int32_t Year) {
  int y = 0, m = 0, d = 0;
  DecodeDate(P->Birthday(), y, m, d);
  return y <= Year;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Calculators

double TKXEngine::QuebecHealthFund(double Base, double Deductions, const TTaxYear& Tax) {
  const double T1 = Tax(QCHealthFundThreshold1), T2 = Tax(QCHealthFundThreshold2);
  // The entry test uses the base before deductions, while the bands below use it after them. A
  // base over the threshold can therefore still give 0.
  if (Base <= T1) return 0;
  const double b = Base - Deductions;
  // The upper band starts again from 0 at its threshold.
  if (b > T2) return std::min(QCHealthFundRate * MaxZero(b - T2), Tax(QCHealthFundMax2));
  return std::min(QCHealthFundRate * MaxZero(b - T1), Tax(QCHealthFundMax1));
}

double TKXEngine::QuebecWorkPremium(const TKXPersonRec& Rec, const TKXPersonRec* Spouse, bool Children,
                                    const TTaxYear& Tax) {
  if (Spouse) {
    // The spouse with the lower net income claims the couple's premium.
    if (!(Spouse->QCNetIncome > Rec.QCNetIncome)) return 0;
    // The couple's work income is capped before the exemption comes off, so earnings above the cap
    // add nothing to the premium.
    const double H = std::min(Rec.QCEmploymentIncome + Spouse->QCEmploymentIncome, Tax(QCWorkPremiumIncomeMaxCouple));
    const double P = MaxZero(H - Tax(QCWorkPremiumExemptCouple)) *
                     (Children ? QCWorkPremiumRateCoupleChildren : QCWorkPremiumRateCouple);
    const double R = QCWorkPremiumReductionRateCouple *
                     MaxZero(Rec.QCNetIncome + Spouse->QCNetIncome - Tax(QCWorkPremiumReductionCouple));
    return MaxZero(P - R);
  }
  const double P = QCWorkPremiumRateSingle *
                   MaxZero(std::min(Rec.QCEmploymentIncome, Tax(QCWorkPremiumIncomeMaxSingle)) -
                           Tax(QCWorkPremiumExemptSingle));
  const double R = QCWorkPremiumReductionRateSingle * MaxZero(Rec.QCNetIncome - Tax(QCWorkPremiumReductionSingle));
  return MaxZero(P - R);
}

double TKXEngine::QuebecMedicalRefund(const TKXPersonRec& Rec, const TKXPersonRec* Spouse) {
  const TTaxYear Tax = TaxYear();
  const double F = Rec.QCNetIncome + (Spouse ? Spouse->QCNetIncome : 0);
  if (F >= Tax(QCMedicalRefundIncomeLimit)) return 0;
  // One person's result may be negative. It is cut at 0 only after the spouse's is added, so 500
  // for one and -200 for the other leave 300.
  auto expenses = [&](const TKXPersonRec& X) {
    return Model->Balance->FindVal("E1_FM_MD", CurYear, X.PartyID, 0) + X.QCMedical -
           QCMedicalRefundIncomeRate * X.QCNetIncome;
  };
  double M = expenses(Rec);
  if (Spouse) M += expenses(*Spouse);
  const double G = std::min(QCMedicalRefundRate * (MaxZero(M) + Rec.QCLine250), Tax(QCMedicalRefundMax));
  const double R = QCMedicalRefundReductionRate * MaxZero(F - Tax(QCMedicalRefundReductionThreshold));
  return MaxZero(G - R);
}

double TKXEngine::QuebecHomeSupport() {
  const TParticipant* P = CurParticipant;
  if (!P || !Model) return 0;
  double s = 0;
  const TModelInfoRec* info = Model->PModelInfo();
  if (info && info->Needs == NEEDS_KX_LTC) {
    const auto* h = dynamic_cast<const TInsNeedHdrKXLTC*>(Model->FindInsNeedHdr(std::uint8_t(NEEDS_KX_LTC), P->UID));
    if (h && P->AgeInDate(h->Date) >= 70 && !h->Fac)
      s = QCHomeSupportRate * QCHomeSupportMonths * double(h->MedExp);
  }
  if (TFinItem* item = Model->FindByEntryIDOwned({-4822}, CurPersonID, false)) {
    // This replaces the long-term care figure instead of adding to it, and only if the person
    // reaches 70 by the year the item starts.
    if (P->AgeInYear(YearOf(item->dtStart())) >= 70) s = QCHomeSupportItemRate * item->Value();
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// The tenth pass

void TKXEngine::QuebecContributionsPass(bool EstimateRun) {
  if (!YearPersons || !Model) return;
  for (int i = 0; i < YearPersons->Count(); ++i)
    if (QuebecVisit(i)) QuebecContributionsAndCredits(!EstimateRun);
}

void TKXEngine::QuebecContributionsAndCredits(bool Final) {
  TKXPersonRec* R = CurPersonRec;
  TParticipant* P = CurParticipant;
  if (!R || !P || !Model) return;
  const std::int32_t id = CurPersonID;
  const std::int32_t y = CurYear;
  const TTaxYear Tax = TaxYear();
  TIndDblList& L = QuebecLinesOf(id);
  auto put = [&](std::int32_t Key, double V, std::uint16_t Code = kContributionCode) {
    L.PutVal(Key, V);
    AddTaxLine("PQ_" + std::to_string(Key), Code, 0, V);
    return V;
  };
  // A line whose tax line is written only when it is not 0.
  auto putNonZero = [&](std::int32_t Key, double V) {
    // The table is written even for 0, so a later line reads this pass's value and not an older
    // one.
    L.PutVal(Key, V);
    if (V != 0) AddTaxLine("PQ_" + std::to_string(Key), kContributionCode, 0, V);
    return V;
  };
  auto line = [&L](std::int32_t Key) { return L.GetVal(Key); };
  auto bal = [this](const char* Name) { return CurPartyBalanceValue(Name, false); };

  // The spouse's credits above the spouse's tax.
  putNonZero(431, SpouseRec ? std::fabs(std::min(0.0, SpouseRec->QCLine430)) : 0);
  putNonZero(432, MaxZero(R->QCLine430 - line(431)));
  bool hasResidence = false;
  const double seniors = QuebecResidenceFigure("PQ_SEN", &hasResidence);
  // QuebecResidenceFigure finds an item only in the projection's first year, so this line is 0 in
  // later years.
  putNonZero(441, hasResidence ? std::min(MaxZero(seniors), 2500.0) : 0);

  // Contributions. The second pension contribution of line 445 is already in the federal total
  // with the self-employed contributions, so its line is shown but not added to the tax again.
  put(445, R->CppContributions2);
  const double fund = put(446, QuebecHealthFund(bal("1061") + R->QCContributionBase, R->QCContributionDeductions, Tax));
  AddTaxLine("PQ_447", kContributionCode, 0, R->QCMedical);
  R->ProvTax = put(450, line(432) + line(441) + fund + R->QCMedical, kTaxCode);

  // Refundable credits.
  R->CreditTotal = 0;
  AddTaxLine("", 0, 1, 0);
  AddTaxLine("*PTC", 1, 1, 0);

  const double W = bal("1061") + R->QCEmploymentIncome + R->QCOtherEmploymentIncome + R->QCLine111 + bal("808") +
                   R->QCLine154;
  double E = 0;
  std::int32_t disabled = 0, young = 0;
  // Reset for each person, as the count is a member and also selects the work premium's rate for
  // couples with children.
  QCDependantCount = 0;
  for (int i = 0; i < Model->Participants.Count(); ++i) {
    const TParticipant* c = Model->Participants.Get(i);
    if (!c || c->TaxStatus(y) != 5 || c->fRelStatus != 4 || !QcChildBornBy(c, y)) continue;
    E += Model->Balance->FindVal("-2466", y, c->ID, 0);
    ++QCDependantCount;
    // Disability is tested before age, so each child falls in one group. A disabled child of 5
    // takes the disabled maximum, not the young one.
    if (c->fDisabled || c->fInFirm)
      ++disabled;
    else if (c->AgeInYear(y) <= 7)
      ++young;
  }
  double cap = Tax(QCChildCareDisabledMax) * disabled;
  if (E > 0)
    cap += Tax(QCChildCareYoungMax) * young + Tax(QCChildCareOtherMax) * (QCDependantCount - disabled - young);
  const double family = R->QCNetIncome + (SpouseRec ? SpouseRec->QCNetIncome : 0);
  const double rate = family <= Tax(QCChildCareIncome1)   ? QCChildCareRate1
                      : family <= Tax(QCChildCareIncome2) ? QCChildCareRate2
                                                          : QCChildCareRate3;
  // The smallest of work income, expenses and cap earns the credit: 40,000, 9,000 and 8,000 give
  // the rate times 8,000.
  R->CreditTotal += put(455, rate * std::min({W, E, cap}), kRefundableCode);
  R->CreditTotal += put(456, QuebecWorkPremium(*R, SpouseRec, QCDependantCount > 0, Tax), kRefundableCode);
  R->CreditTotal += put(458, std::min(QuebecHomeSupport(), Tax(QCHomeSupportMax)), kRefundableCode);
  put(465, 0, kRefundableCode);
  L.PutVal(468, R->CreditTotal);
  if (R->ProvTax != 0) AddTaxLine("PQ_468", kRefundableTotalCode, 0, R->CreditTotal);
  // This may go below 0: tax of 1,000 with credits of 1,400 gives -400. ProvTax itself is not
  // reduced, so the credits stay separate.
  put(470, R->ProvTax - R->CreditTotal, kTaxCode);

  // The refundable medical expense credit, paid with next year's income.
  const double refund = QuebecMedicalRefund(*R, SpouseRec);
  // Estimate runs skip this block, so they leave no refund behind in next year's balance.
  if (refund > 0 && Final) {
    if (TAccountDate* next = AD(kaI1_PTC)) next->SumVal(id, refund);
    SetPartyBalanceValue("I1_PTC_OCMPQ", y + 1, id, refund);
    AddTaxLine("PQ_462", kMedicalRefundCode, 0, refund);
  }
}

// ---------------------------------------------------------------------------------------------
// The eleventh pass

void TKXEngine::SplitIncomeTaxOfPerson() {
  TKXPersonRec* R = CurPersonRec;
  if (!R || !Model) return;
  SetCurPartyBalanceValue("T1206s32", R->ProvTax);
  SetCurPartyBalanceValue("T1206s33",
                          std::max(CurPartyBalanceValue("T1206s32", false), CurPartyBalanceValue("T1206s31", false)));
  if (R->TOSIApplies) {
    R->ProvTax = CurPartyBalanceValue("T1206s33", false);
    R->CreditTotal = std::min(R->CreditTotal, R->ProvTax);
  }
}

void TKXEngine::SplitIncomeTaxPass() {
  if (!YearPersons || !Model) return;
  for (int i = 0; i < YearPersonCount(); ++i) ProvincialSplitIncomePass(i);
}

}  // namespace zq
