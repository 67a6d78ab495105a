// The Quebec return of the Canadian personal engine, second part (the ninth provincial pass): the
// non-refundable credits (lines 350 to 399), the prescription drug insurance premium (kept under
// line 447 for the tenth pass), the income tax on taxable income (401) and the tax after credits
// (406 to 430). The only postings are the two donation dates of a final run.
#include <algorithm>
#include <array>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

constexpr std::uint16_t kCreditCode = 1056, kCreditBaseCode = 1072, kDonationCode = 1568,
                        kDividendCode = 544;

bool QcBornBy(const TParticipant* P, std::int32_t Year) {
  int y = 0, m = 0, d = 0;
  DecodeDate(P->Birthday(), y, m, d);
  return y <= Year;
}

const TValueOverTime* QcGovSeries(const TKXEngine::TTaxYear& Tax) {
  return Tax.Model ? &Tax.Model->GovInflRate() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Calculators

double TKXEngine::QuebecDrugExemption(bool OnePrincipal, std::int32_t Dependants, const TTaxYear& Tax) {
  // The exemption grows with the household: nothing added without a dependant, the one-child
  // addition for one, the addition for two or more otherwise.
  double e = Tax(OnePrincipal ? QCDrugExemptionSingle : QCDrugExemptionCouple);
  if (Dependants == 1) e += Tax(OnePrincipal ? QCDrugExemptionSingleOneChild : QCDrugExemptionCoupleOneChild);
  if (Dependants > 1) e += Tax(OnePrincipal ? QCDrugExemptionSingleChildren : QCDrugExemptionCoupleChildren);
  return e;
}

double TKXEngine::QuebecDrugPremium(double Base, bool OnePrincipal, const TTaxYear& Tax) {
  const std::array<double, 3> limits = {0, Tax(QCDrugBand1), Tax(QCDrugBand2)};
  const std::array<double, 3> rates = {OnePrincipal ? QCDrugRateSingle1 : QCDrugRateCouple1,
                                       OnePrincipal ? QCDrugRateSingle2 : QCDrugRateCouple2, 1.0};
  return std::min(CalcBracketSum(limits, rates, Base),
                  Tax(OnePrincipal ? QCDrugPremiumMaxSingle : QCDrugPremiumMaxCouple));
}

double TKXEngine::QuebecCareerCredit(std::int32_t Age, double W, const TTaxYear& Tax) {
  if (Age < 60 || !(W > 0)) return 0;
  const double cap = Tax(Age >= 65 ? QCCareerMax65 : QCCareerMax60);
  const double B = QCCareerRate * std::min(cap, W - Tax(QCCareerExemptIncome));
  const double D = QCCareerReductionRate * MaxZero(W - Tax(QCCareerReductionThreshold));
  // The credit on the work income above the exemption, reduced by the share of the work income
  // above the reduction threshold, never below 0.
  return MaxZero(B - D);
}

double TKXEngine::QuebecDonationCredit(double I, double TaxableIncome, const TTaxYear& Tax) {
  const double K = Tax(QCDonationFirstBand);
  const double rest = MaxZero(I - K);
  double credit = QCDonationFirstRate * std::min(I, K);
  // Gifts above the first band take the third rate; the part of them as large as the taxable
  // income above the top threshold takes the top rate.
  const double J = MaxZero(TaxableIncome - Tax(QCDonationTopThreshold));
  const double top = std::min(rest, J);
  credit += BracketRate(QCBrackets, 2, Tax.Year) * (rest - top) + BracketRate(QCBrackets, 3, Tax.Year) * top;
  return credit;
}

// ---------------------------------------------------------------------------------------------
// The pass

void TKXEngine::QuebecCreditsPass(bool EstimateRun) {
  if (!YearPersons || !Model) return;
  for (int i = 0; i < YearPersons->Count(); ++i)
    if (QuebecVisit(i)) QuebecCreditsAndTax(!EstimateRun);
}

void TKXEngine::QuebecCreditsAndTax(bool Final) {
  TKXPersonRec* R = CurPersonRec;
  TParticipant* P = CurParticipant;
  if (!R || !P || !Model) return;
  const std::int32_t id = CurPersonID;
  const std::int32_t y = CurYear;
  const TTaxYear Tax = TaxYear();
  TIndDblList& L = QuebecLinesOf(id);
  auto put = [&](std::int32_t Key, double V, std::uint16_t Code = kCreditCode, std::uint8_t Kind = 0,
                 const char* Name = nullptr) {
    L.PutVal(Key, V);
    AddTaxLine(Name ? std::string(Name) : "PQ_" + std::to_string(Key), Code, Kind, V);
    return V;
  };
  auto added = [&](std::int32_t Key, double V, std::uint16_t Code = kCreditCode, const char* Name = nullptr) {
    R->CreditTotal += put(Key, V, Code, 0, Name);
  };
  auto line = [&L](std::int32_t Key) { return L.GetVal(Key); };
  auto bal = [this](const char* Name) { return CurPartyBalanceValue(Name, false); };
  const double spouseNet = SpouseRec ? SpouseRec->QCNetIncome : 0;

  AddTaxLine("PQ_NRTC", 1, 1, 0);
  added(350, Tax(QCBasicPersonalAmount));
  added(358, std::min(Tax(QCLine358Max), 0.8 * R->QCLine148));
  R->CreditTotal = put(359, line(350) - line(358), kCreditCode, 1);
  R->QCLine361 = P == HighestIncomePrincipal ? CalcIncomeTestedReduction(P, R) : 0;
  added(361, R->QCLine361);

  // Dependants: each one's amount less its income, on the running amount.
  double a = 0;
  QCDependantCount = QCDependantsOver17 = 0;
  for (int i = 0; i < Model->Participants.Count(); ++i) {
    const TParticipant* q = Model->Participants.Get(i);
    if (!q || q->TaxStatus(y) != 5 || q->fRelStatus != 4 || !QcBornBy(q, y)) continue;
    const TKXPersonRec* Q = GetPersonRecord(q->ID, true);
    ++QCDependantCount;
    const std::int32_t qid = q->ID;
    const std::span<const std::int32_t> who(&qid, 1);
    const double educ = Model->Balance->FindValX("EDUC", y, who);
    const double own = Model->Balance->FindValX("1061", y, who);
    if (q->AgeInYear(y) <= 17) {
      const double e = std::min(educ, Tax(QCDependantMinorAmount));
      if (e > 0) a = MaxZero(a + e - Q->QCNetIncome - own);
    } else {
      const double e = std::min(educ, Tax(QCDependantStudentAmount));
      if (e > 0)
        a = MaxZero(a + e - Q->QCTaxableIncome - own);
      else
        a = MaxZero(a + Tax(QCDependantAdultAmount) - Q->QCNetIncome);
      ++QCDependantsOver17;
    }
  }
  added(367, a);
  added(376, P->fDisabled ? Tax(QCDisabilityAmount) + std::min(R->DisabilityAmount, double(QCDisabilityExtraCap)) : 0);
  put(377, R->CreditTotal);
  put(3771, BracketRate(QCBrackets, 0, y) * line(377), kCreditCode, 0, "PQ_377_1");

  // The prescription drug insurance premium (added to the tax by the tenth pass).
  const bool one = PrincipalCount == 1;
  const double exemption = QuebecDrugExemption(one, QCDependantCount, Tax);
  const double base = R->QCNetIncome + (one ? 0 : spouseNet) - exemption;
  double premium = QuebecDrugPremium(base, one, Tax);
  if (!Model->FindByEntryIDOwned({600, 615}, id, false) ||
      (P->fStatus == PEOPLE_PRT && Model->FindByEntryID({2060}, false)))
    premium = 0;
  L.PutVal(447, premium);
  R->QCMedical = premium;

  R->CreditTotal =
      put(381, MaxZero(bal("TC_M") + premium - QCMedicalIncomeRate * (R->QCNetIncome + spouseNet) + bal("TC_MPQ")));
  added(385, R->StudentLoanInterestClaimed);
  put(388, R->CreditTotal, kCreditBaseCode);
  R->CreditTotal = put(389, QCCreditRate * R->CreditTotal);

  L.PutVal(401, QCBrackets.ApplyRates(R->QCTaxableIncome, y, QcGovSeries(Tax)));

  // Career extension, limited to the tax left after the basic credits.
  const double W = bal("808") + R->QCEmploymentIncome + R->QCOtherEmploymentIncome;
  const double H = MaxZero(line(401) - QCCareerTaxRate * (line(359) + line(361) + line(367)));
  put(391, std::min(QuebecCareerCredit(P->AgeInYear(y), W, Tax), H));

  // Donations.
  double gifts = CurPartyValueIn(AD(kaTC_CH));
  if (P->LifeExpYear() == y) gifts += CurPartyValueIn(AD(kaTC_CH_FPR));
  if (Final) {
    for (TKXAcc slot : {kaTC1_CH_RAPR, kaTC1_CH_RPR})
      if (TAccountDate* d = AD(slot)) d->SetVal(id, gifts);
  }
  const double donation = QuebecDonationCredit(gifts, R->QCTaxableIncome, Tax);
  put(393, donation, kDonationCode);
  put(395, donation);

  put(397, QCUnionDuesRate * R->UnionDues);
  // Tuition is claimed and transferred in dollars of fees; the Quebec credit is its rate of them.
  added(398, QCTuitionRate * R->TuitionClaimed);
  added(3981, QCTuitionRate * R->TuitionTransferred, kCreditCode, "PQ_398.1");
  put(399, line(3771) + line(389) + line(390) + line(391) + line(392) + line(395) + line(397) + line(398) +
               line(3981));

  // Income tax after the non-refundable credits.
  AddTaxLine("PQ_ITC", 1, 1, 0);
  R->ProvTax = put(401, line(401));
  put(406, line(399));
  put(413, line(401) - line(406));
  R->ProvTax = MaxZero(R->ProvTax - line(399));
  R->CreditTotal = 0;

  added(415, QCEligibleDividendRate * (CurPartyValueIn(AD(kaTI1_D_G)) + CurPartyValueIn(AD(kaTI_D_G_8511))) +
                 QCOtherDividendRate * (CurPartyValueIn(AD(kaTI_D_L)) + CurPartyValueIn(AD(kaTI_D_L_8511))),
        kDividendCode);
  bool hasResidence = false;
  const double desj = QuebecResidenceFigure("PQ_DESJ", &hasResidence);
  added(422, hasResidence ? std::min(double(QCLabourFundMax), MaxZero(desj)) : 0);
  double labour = R->LabourFundCredit;
  if (y >= 2024 && R->OtherEmploymentExpenses > BracketThreshold(QCBrackets, 3, y, QcGovSeries(Tax))) labour = 0;
  added(424, labour);
  put(425, line(414) + line(415) + line(422) + line(424), kDonationCode);

  R->QCLine430 = line(413) - line(425);
  L.PutVal(430, R->QCLine430);
  if (R->QCLine430 != 0) AddTaxLine("PQ_430", kCreditCode, 0, R->QCLine430);
}

}  // namespace zq
