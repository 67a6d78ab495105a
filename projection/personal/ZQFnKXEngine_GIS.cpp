// The guaranteed income supplement and the allowance of the Canadian personal engine: the GIS
// income of every participant, each person's supplement and allowance by household situation with
// the proration of the OAS start year, and at the start of the taxable-income pass the couple
// averaging, the first-year proration and the postings to income and the year's accounts.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/loans/ZQFnGovPension.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

// The OAS item of a person (the item that may pay the supplement).
constexpr std::int32_t kOASEntry = 1444;
// Used when there is no item, no properties, or an age that cannot be read as a number.
constexpr std::int32_t kDefaultOASStartAge = 65;

// Both ends are included.
bool AgeBetween(std::int32_t Age, std::int32_t Low, std::int32_t High) { return Age >= Low && Age <= High; }

int BirthMonthOf(const TParty* P) {
  int y = 0, m = 0, d = 0;
  DecodeDate(P->Birthday(), y, m, d);
  return m;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The amounts

void TKXEngine::GISAndAllowance(const TGISInputs& In, const TTaxYear& Tax, double& G,
                                double& Allowance) {
  // G and Allowance are changed only where a case below applies; otherwise the caller's values
  // stand.
  const double I = In.Income;
  // The shortfall from a full OAS raises the maximum supplement: a full 8,000 with 5,000 received
  // adds 3,000 before the income reduction.
  const double topUp = In.FullOAS - In.OASReceived;
  const double spouseLimit = Tax(AlwSpouseLimit);
  // Each threshold is paired with the rate at the same position, so the two lists must stay
  // equally long and in the same order.
  const auto reduce = [&](std::vector<double> Thresholds, std::vector<double> Rates, double Base) {
    return ReduceByBrackets(Thresholds, Rates, Base, I);
  };
  const auto single = [&] {
    return reduce({0, Tax(GISSingleT2), Tax(GISSingleT3), Tax(GISSingleT4)},
                  {GISSingleR1, GISSingleR2, GISSingleR3, GISSingleR4}, Tax(GISMaxSingle) + topUp);
  };
  // Without a living partner there are two separate questions: the survivor's allowance, which
  // needs relation status 10 or 11 and income under its limit, and the single supplement, which
  // needs OAS received. In the OAS start year both can apply, and GISForPerson then divides the
  // year between them.
  if (!In.LivingPartner) {
    if (In.FirstYear && AgeBetween(In.Age, 60, 65) && (In.RelStatus == 10 || In.RelStatus == 11) &&
        I < Tax(AlwSurvivorLimit))
      Allowance = reduce({0, Tax(AlwSurvivorT2), Tax(AlwSurvivorT3), Tax(AlwSurvivorT4)},
                         {AlwSurvivorR1, double(AlwSurvivorR2), AlwSurvivorR3, AlwSurvivorR4},
                         Tax(AlwSurvivorMax));
    if (In.OASReceived > 0) G = single();
    return;
  }
  const std::vector<double> spouseThresholds = {0, Tax(AlwSpouseT2), Tax(AlwSpouseT3), Tax(AlwSpouseT4),
                                                Tax(AlwSpouseT5), spouseLimit};
  // The order of the cases counts. The last one would also match a partner of 60 to 64, so the
  // test with the age and the income limit has to come before it. A partner without OAS who is
  // outside that case leads to the single maximum instead of the partner maximum.
  if (In.OASReceived > 0 && In.PartnerOAS > 0) {
    G = reduce({0, Tax(GISBothOAST2), Tax(GISBothOAST3), Tax(GISBothOAST4)},
               {GISBothOASR1, GISBothOASR2, GISBothOASR3, GISBothOASR4}, Tax(GISMaxPartner) + topUp);
  } else if (I < spouseLimit && In.OASReceived > 0 && In.PartnerOAS == 0 && AgeBetween(In.PartnerAge, 60, 64)) {
    G = reduce(spouseThresholds,
               {double(GISSpouseAlwR1), GISSpouseAlwR2, double(GISSpouseAlwR3), GISSpouseAlwR4,
                double(GISSpouseAlwR5), GISSpouseAlwR6},
               Tax(GISMaxPartner) + topUp);
  } else if (In.OASReceived > 0 && In.PartnerOAS == 0) {
    G = reduce({0, Tax(GISSpouseNoOAST2), Tax(GISSpouseNoOAST3), Tax(GISSpouseNoOAST4), Tax(GISSpouseNoOAST5)},
               {double(GISSpouseNoOASR1), GISSpouseNoOASR2, GISSpouseNoOASR3, GISSpouseNoOASR4, GISSpouseNoOASR5},
               Tax(GISMaxSingle) + topUp);
  }
  // Independent of the supplement above, so a person in the OAS start year can have both. It needs
  // a partner who draws OAS.
  if (I < spouseLimit && In.FirstYear && AgeBetween(In.Age, 60, 65) && In.PartnerOAS > 0)
    Allowance = reduce(spouseThresholds,
                       {AlwSpouseR1, AlwSpouseR2, AlwSpouseR3, AlwSpouseR4, AlwSpouseR5, AlwSpouseR6},
                       Tax(AlwSpouseMax));
}

TFinItem* TKXEngine::OASItemOf(std::int32_t PersonID) {
  return Model->FindByEntryIDOwned({kOASEntry}, PersonID);
}

// Gives a calendar year only; the month within it is handled by the callers through the birth
// month.
std::int32_t TKXEngine::OASStartYear(const TParticipant* P, const TFinItem* OASItem) const {
  std::int32_t age = kDefaultOASStartAge;
  if (OASItem && OASItem->lSpecProps)
    age = StrToIntDef(OASItem->lSpecProps->Values("OASStartAge"), kDefaultOASStartAge);
  return P->YearAtAge(age);
}

// ---------------------------------------------------------------------------------------------
// The pass

void TKXEngine::GISForPerson() {
  TKXPersonRec* R = CurPersonRec;
  const TParticipant* P = CurParticipant;
  // Cleared before the early returns, so that a person without entitlement does not keep the
  // amounts of an earlier run.
  R->GISBenefit = R->AllowanceBenefit = 0;
  if (!P) return;
  const TFinItem* oas = OASItemOf(CurPersonID);
  if (!oas || !oas->lSpecProps || oas->lSpecProps->Values("GIS") != "1") return;
  double G = StrToFloatDefDot(oas->lSpecProps->Values("ImpGIS"), 0);
  const std::int32_t startYear = OASStartYear(P, oas);
  const bool startYearNow = CurYear == startYear;
  // A nonzero ImpGIS in the start year replaces the calculation. It is still prorated below, and
  // the allowance stays zero.
  if (!(startYearNow && G != 0)) {
    TGISInputs in;
    // True before any OAS is received and also in the start year, which is why the allowance tests
    // accept age 65.
    in.FirstYear = R->OASReceived == 0 || startYearNow;
    in.OASReceived = R->OASReceived;
    in.FullOAS = InflateByGovInflationRate(TOAS_CPP::OASBEN(P->Birthday(), EncodeDate(CurYear, 12, 31) + 0.99999));
    in.Income = GISEmploymentExemption(R);
    in.Age = P->AgeInYear(CurYear);
    in.RelStatus = P->fRelStatus;
    const TParticipant* partner = Model->GetPartnerByTaxStatus(CurPersonID, CurYear, {1, 2});
    if (partner) {
      in.PartnerOAS = Model->Balance->FindVal("OAS", CurYear, partner->ID, 0);
      in.PartnerAge = partner->AgeInYear(CurYear);
      // A partner's income still counts in the year after the last year of life. If that was 2040,
      // it counts in 2041 but not in 2042, while the status becomes 11 and LivingPartner false
      // already in 2041.
      if (partner->LifeExpYear() >= CurYear - 1) in.Income += GISEmploymentExemption(GetPersonRecord(partner->ID, true));
      if (partner->LifeExpYear() < CurYear) in.RelStatus = 11;
      in.LivingPartner = partner->LifeExpYear() >= CurYear;
    }
    double allowance = 0;
    GISAndAllowance(in, TaxYearOfCalc(), G, allowance);
    R->AllowanceBenefit = allowance;
  }
  if (startYearNow) {
    // The birth month divides the start year: the allowance runs through it and the supplement
    // begins after it. For April, a supplement of 6,000 becomes 8/12, or 4,000, and an allowance
    // of 3,000 becomes 4/12, or 1,000. A December birthday leaves no supplement.
    const int m = BirthMonthOf(P);
    G = (12 - m) * G / 12;
    R->AllowanceBenefit = m * R->AllowanceBenefit / 12;
  }
  R->GISBenefit = std::max(0.0, G);
}

// The residence of the current person and its spouse record, as the income lines set them.
void TKXEngine::SetResidenceAndSpouse() {
  CurResidence = Model->Residences ? Model->Residences->Find(CurPersonID, CurYear, true) : 0;
  // Has to come before the next line, which reads SpouseID from the record; -1 there means no
  // spouse.
  if (CurParticipant) FindSpouseRecord(CurParticipant, CurPersonRec);
  SpouseRec = CurPersonRec->SpouseID != -1 ? GetPersonRecord(CurPersonRec->SpouseID, false) : nullptr;
}

void TKXEngine::RunGIS() {
  if (!YearPersons) return;
  // The income of all participants is settled first, because GISForPerson also reads the partner's
  // record, and the partner may come later in the list.
  for (int i = 0; i < Model->Participants.Count(); ++i) {
    const TParticipant* p = Model->Participants.Get(i);
    if (p && p->ID >= 2) CalcGISIncome(GetPersonRecord(p->ID, true));
  }
  for (int i = 0; i < YearPersons->Count(); ++i) {
    // The helpers read the current person from these members, so they are set before each call.
    CurPersonID = YearPersons->AccountVal(i)->PeopleID;
    CurParticipant = Model->GetParticipantByID(CurPersonID);
    if (!CurParticipant || CurParticipant->DoNotCalculateT1TaxesForYear(CurYear)) continue;
    CurPersonRec = GetPersonRecord(CurPersonID, true);
    SetResidenceAndSpouse();
    GISForPerson();
  }
}

// ---------------------------------------------------------------------------------------------
// The finalisation

void TKXEngine::FinaliseGISForPerson() {
  // Needs RunGIS to be complete for both spouses. It writes the averaged result to
  // FederalSupplements and leaves GISBenefit and AllowanceBenefit alone, so that the spouse's own
  // turn averages the same figures.
  TKXPersonRec* R = CurPersonRec;
  const TKXPersonRec* S = R->Spouse ? GetPersonRecord(R->Spouse->ID, true) : nullptr;
  // A spouse without a supplement does not halve the person's.
  const auto averaged = [S](double Own, double Spouses) { return Own > 0 && S && Spouses > 0 ? (Own + Spouses) / 2 : Own; };
  R->FederalSupplements = averaged(R->GISBenefit + R->AllowanceBenefit,
                                   S ? S->GISBenefit + S->AllowanceBenefit : 0);
  SetCurPartyBalanceValue("GIS_INCVAL", R->FederalSupplements);
  const TFinItem* oas = CurParticipant ? OASItemOf(CurPersonID) : nullptr;
  if (oas && R->FederalSupplements > 0) {
    double gis = averaged(R->GISBenefit, S ? S->GISBenefit : 0);
    double alw = averaged(R->AllowanceBenefit, S ? S->AllowanceBenefit : 0);
    const bool firstYear = CurYear == std::int32_t(zq::CurYear);
    const int startMonth = int(zq::CurMonth);
    if (firstYear && CurYear == OASStartYear(CurParticipant, oas)) {
      const int m = BirthMonthOf(CurParticipant);
      // The supplement already covers only the 12 - m months after the birthday, so it is scaled
      // to the months left in the projection. Born in April with a September start, 4,000 for
      // eight months becomes 2,000 for four. As m is below startMonth, the divisor is at least 1.
      if (m < startMonth) gis = (13 - startMonth) * gis / (12 - m);
      alw = std::max(0, m - startMonth - 1) * alw / 12;
    } else if (firstYear && CurYear > OASStartYear(CurParticipant, oas)) {
      // OAS began in an earlier year, so only the months from the start of the projection count: a
      // September start gives 4/12.
      gis = gis * (13 - startMonth) / 12;
      alw = alw * (13 - startMonth) / 12;
    }
    // The income lines take the averaged figure for the year; the accounts below take the amounts
    // prorated for the first projection year.
    R->TotalIncome += R->FederalSupplements;
    R->NetIncome += R->FederalSupplements;
    for (const auto& [name, value] : {std::pair{"I1_GB_ALW", alw}, std::pair{"I1_GB_GIS", gis}}) {
      TAccount* a = Model->Balance->FindOrAdd(name);
      a->Accounts = "I1_GB";
      a->FindOrAdd(CurYear)->SetVal(CurPersonID, value);
    }
    // The two detail accounts are set, but I1_GB and the income account are added to, so this must
    // run only once for a person and year.
    Model->Balance->FindOrAdd("I1_GB")->FindOrAdd(CurYear)->SumVal(CurPersonID, gis + alw);
    if (TAccountDate* i1 = AD(kaI1)) i1->SumVal(CurPersonID, gis + alw);
  }
  // Lines are replaced or deleted rather than added, so that no outdated supplement remains on the
  // return. The total income line is refreshed because the supplement has changed it.
  if (R->FederalSupplements != 0) {
    ReplaceTaxOutputLine("P146", R->FederalSupplements);
    ReplaceTaxOutputLine("P150", R->TotalIncome);
  } else {
    DeleteTaxOutputLine("P146");
  }
}

}  // namespace zq
