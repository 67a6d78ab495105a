// Person-level figures of the Canadian personal engine that are no lines of a return: the income
// ranking of the principals, the old age security recovery, the income on which the guaranteed
// income supplement is tested and its employment exemption, the pension income eligible for the
// pension amount and the taxable part of scholarships.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Lists.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnModelData.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

// The GIS exemption: the first 5000 of employment income, and half of the next 10000.
constexpr double kGISFullyExempt = 5000;
constexpr double kGISHalfExemptBand = 10000;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Ranking of the principals

void TKXEngine::RankPrincipalsByIncome() {
  LowestIncome = 2147483647.0;
  HighestIncome = -2147483648.0;
  LowestIncomePrincipal = LowIncomePrincipal = HighestIncomePrincipal = nullptr;
  EarnerCount = 0;
  // What earlier years carried is settled.
  std::erase_if(RankingLossCarried, [this](const TRankingLoss& c) { return c.Year < CurYear; });
  if (!YearPersons) {
    FewEarners = true;
    return;
  }
  for (int i = 0; i < YearPersons->Count(); ++i) {
    CurPersonID = YearPersonID(i);
    CurParticipant = Model->GetParticipantByID(CurPersonID);
    CurPersonRec = GetPersonRecord(CurPersonID, true);
    const double r = CurPartyValueIn(AD(kaTI1_XX)) + CurPersonRec->IncomeGE;
    WorkValue = r;
    // A negative ranking income is carried to next year as a business-loss deduction, once per
    // person and year: a later ranking of the year takes back what an earlier one carried.
    const double loss = r < 0 ? -r : 0;
    const TBalance* balance = Model->Balance.get();
    TRankingLoss* carried = nullptr;
    for (TRankingLoss& c : RankingLossCarried)
      if (c.Balance == balance && c.Year == CurYear && c.PersonID == CurPersonID) carried = &c;
    const double before = carried ? carried->Amount : 0;
    if (loss != before) {
      if (TAccount* bl = Acc(kaTD_BL)) bl->FindOrAdd(CurYear + 1)->SumVal(CurPersonID, loss - before);
      if (carried)
        carried->Amount = loss;
      else
        RankingLossCarried.push_back({balance, CurYear, CurPersonID, loss});
    }
    FindSpouseRecord(CurParticipant, CurPersonRec);
    if (CurParticipant && CurParticipant->fStatus == 1) {
      if (r < LowestIncome) {
        LowestIncome = r;
        LowestIncomePrincipal = LowIncomePrincipal = CurParticipant;
      }
      if (r > HighestIncome) {
        HighestIncome = r;
        HighestIncomePrincipal = CurParticipant;
      }
      if (i >= 2 && LowestIncomePrincipal == HighestIncomePrincipal)
        LowestIncomePrincipal = LowIncomePrincipal = CurParticipant;
    }
    if (r > 0) ++EarnerCount;
  }
  FewEarners = EarnerCount < 2;
}

// ---------------------------------------------------------------------------------------------
// OAS recovery

double TKXEngine::OASRecoveryOn(double Oas, double Income, double& Kept, const TTaxYear& Tax) {
  double rec = Oas > 0 ? OASRecoveryRate * MaxZero(Income - Tax(OASRecoveryThreshold)) : 0;
  if (Oas < rec) rec = Oas;
  Kept = Oas - rec;
  return rec;
}

double TKXEngine::CalcOASRecovery(std::int32_t PersonID, double Income) {
  const double oas = Model->Balance->FindVal("OAS", CurYear, PersonID, 0);
  if (oas <= 0) return 0;
  double t = 0;
  if (CurYear > std::int32_t(zq::CurYear)) {
    const TAccount* ni = Acc(kaTI1_NI);
    t = ni ? ni->FindVal(CurYear - 1, PersonID) : Model->Balance->FindVal("TI1_NI", CurYear - 1, PersonID, 0);
  } else {
    const TParticipant* p = Model->GetParticipantByID(PersonID);
    t = p ? p->IncomeVals.GetVal(std::int32_t(zq::CurYear) - 1) : 0;
    if (t == 0) t = Income;
  }
  return std::min(oas, OASRecoveryRate * MaxZero(t - TaxYear()(OASRecoveryThreshold)));
}

double TKXEngine::SplitOASRecovery(std::int32_t PersonID, double& Kept, double Income) {
  return OASRecoveryOn(Model->Balance->FindVal("OAS", CurYear, PersonID, 0), Income, Kept, TaxYear());
}

// ---------------------------------------------------------------------------------------------
// GIS income and its employment exemption

void TKXEngine::CalcGISIncome(TKXPersonRec* R) {
  if (!R) return;
  const std::int32_t id = R->PartyID;
  const double g = MaxZero(R->EmploymentIncome + R->OtherEmploymentIncome + R->BusinessIncome +
                           R->ProfessionalIncome + R->CommissionIncome + R->FarmingIncome +
                           R->FishingIncome -
                           (R->UnionDues + R->OtherEmploymentExpenses + R->CppSelfEmployedEnhanced));
  SetPartyBalanceValue("GIS_INC", CurYear, id, g);
  if (CurYear == std::int32_t(zq::CurYear)) {
    R->GISPrevNetIncome = R->NetIncome;
    R->GISPrevOAS = R->OASIncome;
    R->GISPrevIncomeValue = 0;
    R->GISPrevEmploymentIncome = g;
    return;
  }
  const std::int32_t y = CurYear - 1;
  const TBalance& b = *Model->Balance;
  R->GISPrevNetIncome = b.FindVal("TI1_NI", y, id, 0);
  R->GISPrevOAS = SumEntryTaxableIncome({1447}, y, id);
  R->GISPrevIncomeValue = b.FindVal("GIS_INCVAL", y, id, 0);
  R->GISPrevEmploymentIncome = b.FindVal("GIS_INC", y, id, 0);
}

double TKXEngine::GISExemptionOf(const TKXPersonRec& R, double E) {
  double v = MaxZero(R.GISPrevNetIncome - R.GISPrevOAS - R.GISPrevIncomeValue);
  if (v == 0) return 0;
  v = MaxZero(v - std::min(E, kGISFullyExempt));
  if (E > kGISFullyExempt) v = MaxZero(v - 0.5 * std::min(E - kGISFullyExempt, kGISHalfExemptBand));
  return v;
}

double TKXEngine::GISEmploymentExemption(const TKXPersonRec* R) {
  if (!R) return 0;
  const bool firstYear = CurYear == std::int32_t(zq::CurYear);
  const std::int32_t y = firstYear ? CurYear : CurYear - 1;
  const TBalance& b = *Model->Balance;
  double e = b.FindVal("EMPLINC", y, R->PartyID, 0) + b.FindVal("SEMPLINC", y, R->PartyID, 0);
  if (firstYear) e = AnnualizeFromMonth(TDateTime(zq::CurDate), e);
  return GISExemptionOf(*R, e);
}

// ---------------------------------------------------------------------------------------------
// Pension income and scholarships

double TKXEngine::EligiblePensionIncome(TParticipant* P) {
  if (!P) return 0;
  const TKXPersonRec* R = GetPersonRecord(P->ID, true);
  double v = PartyValueIn(AD(kaTI1_PEN1), P->ID) - R->PensionSplitBase;
  if (P->AgeInYear(CurYear) >= 65) v += R->RRSPIncome;
  return v;
}

double TKXEngine::TaxableScholarshipIncome() const {
  if (CurPartyValueIn(AD(kaTC_ED)) > 0) return 0;
  return MaxZero(CurPartyValueIn(AD(kaTI_SCL)));
}

}  // namespace zq
