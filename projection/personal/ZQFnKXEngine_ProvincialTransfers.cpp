// The credit transfers and totals of the provincial returns: lines 318 to 323_1 (disability
// transferred, tuition with its carry-forward, student loans), line 326 (amounts transferred from
// the spouse), the medical expenses with the couple's pooling, Manitoba's family benefit, line 335
// and the credit value at the province's lowest rate.
#include <algorithm>
#include <limits>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {


struct TProvTransferFigures {
  double DisAmount = 0, DisSupplement = 0, DisThreshold = 0;
  double AgeIncomeThreshold = 0, AgeAmount = 0, IncomeLimit = 0, PerChild = 0;
};

// A code without a case gets all zeros, and PerChild stays 0 except for Saskatchewan.
TProvTransferFigures ProvTransferFiguresOf(std::int32_t Code, const TKXEngine::TTaxYear& Tax) {
  TProvTransferFigures f;
  auto dis = [&](auto A, auto S, auto T) { f.DisAmount = Tax(A), f.DisSupplement = Tax(S), f.DisThreshold = Tax(T); };
  // The income threshold comes first here, while the disability helper above takes its threshold
  // last. Both accept any constants, so a swapped pair would compile and fill the wrong fields.
  auto sp = [&](auto T, auto A, auto L) { f.AgeIncomeThreshold = Tax(T), f.AgeAmount = Tax(A), f.IncomeLimit = Tax(L); };
  switch (Code) {
    case kxprov::AB:
      dis(ABDisabilityAmount, ABDisabilitySupplement, ABDisabilitySupplementThreshold);
      sp(ABSpouseAgeIncomeThreshold, ABSpouseAgeAmount, ABSpouseIncomeLimit);
      break;
    case kxprov::BC:
      dis(BCDisabilityAmount, BCDisabilitySupplement, BCDisabilitySupplementThreshold);
      sp(BCSpouseAgeIncomeThreshold, BCSpouseAgeAmount, BCSpouseIncomeLimit);
      break;
    case kxprov::MB:
      dis(MBDisabilityAmount, MBDisabilitySupplement, MBDisabilitySupplementThreshold);
      sp(MBSpouseAgeIncomeThreshold, MBSpouseAgeAmount, MBSpouseIncomeLimit);
      break;
    case kxprov::NB:
      dis(NBDisabilityTransferAmount, NBDisabilitySupplement, NBDisabilitySupplementThreshold);
      sp(NBSpouseAgeIncomeThreshold, NBSpouseAgeAmount, NBSpouseIncomeLimit);
      break;
    case kxprov::NF:
      dis(NLDisabilityTransferAmount, NLDisabilitySupplement, NLDisabilitySupplementThreshold);
      sp(NLSpouseAgeIncomeThreshold, NLSpouseAgeAmount, NLSpouseIncomeLimit);
      break;
    case kxprov::NS:
      // No age income threshold: the spouse's age amount as claimed, at most the figure.
      dis(NSDisabilityAmount, NSDisabilitySupplement, NSDisabilitySupplementThreshold);
      f.AgeAmount = Tax(NSSpouseAgeAmount), f.IncomeLimit = Tax(NSSpouseIncomeLimit);
      break;
    case kxprov::NT:
      dis(NTDisabilityAmount, NTDisabilitySupplement, NTDisabilitySupplementThreshold);
      sp(NTSpouseAgeIncomeThreshold, NTSpouseAgeAmount, NTSpouseIncomeLimit);
      break;
    case kxprov::NU:
      // Nunavut's income limit is its medical-expense threshold figure.
      dis(NUDisabilityAmount, NUDisabilitySupplement, NUDisabilitySupplementThreshold);
      sp(NUSpouseAgeIncomeThreshold, NUSpouseAgeAmount, NUMedicalCap);
      break;
    case kxprov::ON:
      dis(ONDisabilityAmount, ONDisabilitySupplement, ONDisabilitySupplementThreshold);
      sp(ONSpouseAgeIncomeThreshold, ONSpouseAgeAmount, ONSpouseIncomeLimit);
      break;
    case kxprov::PE:
      dis(PEDisabilityAmount, PEDisabilityTransferSupplement, PEDisabilityTransferThreshold);
      sp(PESpouseAgeIncomeThreshold, PESpouseAgeAmount, PESpouseIncomeLimit);
      break;
    case kxprov::SK:
      // The line-316 amount stands as the supplement.
      dis(SKDisabilityTransferAmount, SKDisabilityAmount, SKDisabilitySupplementThreshold);
      sp(SKSpouseAgeIncomeThreshold, SKSpouseAgeAmount, SKSpouseIncomeLimit);
      f.PerChild = Tax(SKSpouseChildAmount);
      break;
    case kxprov::YT:
      dis(YTDisabilityAmount, YTDisabilitySupplement, YTDisabilitySupplementThreshold);
      sp(YTSpouseAgeIncomeThreshold, YTSpouseAgeAmount, YTSpouseIncomeLimit);
      break;
    default:
      break;
  }
  return f;
}

// The provinces that limit the year's tuition to what the tax can absorb.
bool ProvLimitsTuition(std::int32_t Code) {
  return Code == kxprov::MB || Code == kxprov::NF || Code == kxprov::NS || Code == kxprov::NT || Code == kxprov::NU || Code == kxprov::PE;
}

// The credit amounts that bring Tax to nil at Rate; no limit for a rate of 0 or less.
double ProvRoomAt(double Tax, double Rate) {
  // Testing the rate first also avoids 0 / 0 when there is no tax. A tax of 1,000 at 10% gives
  // 10,000 of credit amounts.
  return Rate > 0 ? Tax / Rate : std::numeric_limits<double>::infinity();
}

// Both ends are inclusive: the year of birth and the last year of life each count in full.
bool ProvAliveBornIn(const TParticipant* P, std::int32_t Year) {
  int y = 0, m = 0, d = 0;
  DecodeDate(P->Birthday(), y, m, d);
  return P->LifeExpYear() >= Year && y <= Year;
}

}  // namespace

// Pass 2: lines 318, 323, 323_1 and 319.
void TKXEngine::ProvincialEducationPass(int Index, bool Final) {
  ProvincialVisit(Index, true, false);
  TKXPersonRec* R = CurPersonRec;
  const TProvince* prov = FindProvince(CurResidence);
  if (!prov || !CurParticipant || !R->ClaimsCredits) return;
  const TProvTransferFigures f = ProvTransferFiguresOf(prov->Code, TaxYear());
  const double u = CalcDisabilityTransfer(true, nullptr, f.DisAmount, f.DisSupplement, f.DisThreshold);
  AddTaxLine("P318", 544, 0, u);
  // Added before the tuition below, so the disability transfer uses up room first and can push
  // tuition into the next year.
  R->CreditTotal += u;

  if (ProvLimitsTuition(prov->Code)) {
    // For status 5 the block is skipped, and the TuitionAmount already on the record is shown and
    // credited without a limit.
    if (CurParticipant->TaxStatus(CurYear) != 5) {
      R->TuitionAmount =
          MaxZero(CurPartyValueIn(AD(kaTC_ED)) + CurPartyValueIn(AD(kaTC_ED_FP)) + CurPartyValueIn(AD(kaTC_EDP)));
      // The room is what the tax can still absorb after the credits so far. Tax of 1,000 at 10%
      // absorbs 10,000; with 8,000 already in CreditTotal, 2,000 is left, so tuition of 5,000 is
      // claimed at 2,000 and 3,000 is unused.
      const double room = MaxZero(ProvRoomAt(R->ProvTax, ProvincialLowestRate(prov->Code)) - R->CreditTotal);
      if (room < R->TuitionAmount) {
        // Only a final run carries the unused part forward. SumVal adds to next year's figure, so
        // posting in estimate runs too would carry the same tuition more than once.
        if (Final) {
          TAccount* a = Acc(kaTC_ED_FP);
          // The account may not exist yet. Storing it in YearAcc as well lets the Acc call for the
          // transfer below find the same account.
          if (!a) a = YearAcc[kaTC_ED_FP] = Model->Balance->FindOrAdd("TC_ED_FP");
          a->FindOrAdd(CurYear + 1)->SumVal(CurPersonID, R->TuitionAmount - room);
        }
        R->TuitionAmount = room;
      }
    }
    AddTaxLine("P323", 544, 0, R->TuitionAmount);
    R->CreditTotal += R->TuitionAmount;
    R->TuitionTransferred = 0;
    // Only the principal with the highest income takes transferred tuition, so it is not claimed
    // twice in a household; for the others the reset to 0 stands.
    if (CurParticipant == HighestIncomePrincipal)
      R->TuitionTransferred = CalcEducationTransfer(CurPersonID, Acc(kaTC_ED_FP), "TC_ED_FP", true, Final, true);
    AddTaxLine("P323_1", 544, 0, R->TuitionTransferred);
    R->CreditTotal += R->TuitionTransferred;
  } else if (prov->Code != kxprov::AB) {
    AddTaxLine("P323", 544, 0, R->TuitionAmount);
    R->CreditTotal += R->TuitionAmount;
    AddTaxLine("P323_1", 544, 0, R->TuitionTransferred);
    R->CreditTotal += R->TuitionTransferred;
  }

  AddTaxLine("P319", 544, 0, R->StudentLoanInterest);
  R->CreditTotal += R->StudentLoanInterest;
}

// Pass 4: the year's provincial and federal credits paid out join the income (final runs); line 326.
void TKXEngine::ProvincialSpouseTransferPass(int Index, bool Final) {
  ProvincialVisit(Index, true, false);
  TKXPersonRec* R = CurPersonRec;
  // This posting comes before the checks below, so it also reaches people who claim no credits or
  // have no spouse.
  if (Final) {
    if (TAccountDate* income = AD(kaI1)) {
      income->SumVal(CurPersonID, CurPartyBalanceValue("I1_PTC", false));
      income->SumVal(CurPersonID, CurPartyBalanceValue("I1_FTC", false));
    }
  }
  const TProvince* prov = FindProvince(CurResidence);
  if (!prov || !R->ClaimsCredits || !R->Spouse) return;
  // SpouseRec is set before SpouseTransferAmount is called, since the call receives only figures
  // and a rate, not the spouse.
  SpouseRec = GetPersonRecord(R->Spouse->ID, true);
  const TProvTransferFigures f = ProvTransferFiguresOf(prov->Code, TaxYear());
  R->SpouseTransferred = SpouseTransferAmount(f.AgeIncomeThreshold, f.AgeAmount, f.IncomeLimit,
                                              ProvincialLowestRate(prov->Code), f.PerChild);
  AddTaxLine("P326", 544, 0, R->SpouseTransferred);
  R->CreditTotal += R->SpouseTransferred;
}

// Pass 5: the medical expenses of the year, shared by a pooling couple by the room of each.
void TKXEngine::ProvincialMedicalBase(int Index) {
  ProvincialVisit(Index, false, false);
  TKXPersonRec* R = CurPersonRec;
  if (!R->ClaimsCredits) return;
  const std::int32_t spouseProv =
      R->Spouse && Model->Residences ? Model->Residences->Find(R->Spouse->ID, CurYear, true) : 0;
  const TModelInfoRec* info = Model->PModelInfo();
  // Pooling needs the model's option bit, a household status of 1 or 2, a spouse record and more
  // than few earners, and is off in the year of the estate calculation.
  PoolWithSpouse = info && (info->TaxOpt & 0x02) != 0 && (HouseholdTaxStatus == 1 || HouseholdTaxStatus == 2) &&
                   !FewEarners && SpouseRec && CurYear != Model->DoingEstateOverTimeCalcYear;
  auto floorOf = [this](const TKXPersonRec& X, std::int32_t Code) {
    // The part of the expenses that earns no credit: 3% of net income, at most the province's
    // threshold. Net income of 50,000 gives 1,500 unless the threshold is lower.
    return std::min(0.03 * X.NetIncome, ProvinceMedicalThreshold(Code));
  };
  auto roomOf = [&](const TKXPersonRec& X, std::int32_t Code) {
    // The floor is added back because that much expense earns nothing. Tax of 900 at 9% absorbs
    // 10,000; less 9,000 of credits and plus a floor of 1,500, the person can use 2,500 of
    // expenses, of which 1,000 counts.
    return MaxZero(ProvRoomAt(X.ProvTax, GetFirstRateByTaxCode(Code, CurYear)) - X.CreditTotal + floorOf(X, Code));
  };
  double u = CurPartyValueIn(AD(kaTC_M));
  if (PoolWithSpouse) {
    const double pooled = PartyValueIn(AD(kaTC_M), R->Spouse->ID) + u;
    u = HalfDifferenceTransfer(pooled, roomOf(*R, CurResidence), roomOf(*SpouseRec, spouseProv));
  }
  // The amount is kept off CreditTotal here. Adding it now would shrink this person's room when
  // the spouse is visited later, and the two would split the pool differently.
  R->ProvMedicalAmount = MaxZero(u - floorOf(*R, CurResidence));
}

// Pass 6: line 330, Manitoba's family benefit, line 335 and the credit value.
void TKXEngine::ProvincialCreditValuePass(int Index) {
  ProvincialVisit(Index, true, false);
  TKXPersonRec* R = CurPersonRec;
  const TProvince* prov = FindProvince(CurResidence);
  if (!prov || !R->ClaimsCredits) return;
  AddTaxLine("P330", 546, 0, R->ProvMedicalAmount);
  R->CreditTotal += R->ProvMedicalAmount;
  if (prov->Code == kxprov::MB) {
    const double benefit = ManitobaFamilyBenefit();
    AddTaxLine("MB_FAM", 546, 0, benefit);
    R->CreditTotal += benefit;
  }
  AddTaxLine("P335", 546, 0, R->CreditTotal);
  // From here CreditTotal is an amount of tax: 15,000 at 10% becomes 1,500. Running this step
  // twice would apply the rate twice.
  R->CreditTotal *= GetFirstRateByTaxCode(prov->Code, CurYear);
  AddTaxLine(std::string(prov->Abbrev) + "_TC%", 546, 0, R->CreditTotal);
}

// Adds up basic and disability amounts, then takes off a share of net income, never going below 0.
// It reads SpouseTransferred, so the spouse pass has to come first. Someone whose partner claims
// the spouse amount for them gets nothing.
double TKXEngine::ManitobaFamilyBenefit() {
  const TKXPersonRec* R = CurPersonRec;
  const TParticipant* P = CurParticipant;
  if (!P || R->SpouseAmountClaimedByPartner != 0) return 0;
  const double A = MBFamilyBasicAmount, B = MBFamilyDisabilityAmount;
  double benefit = A;
  if (P->AgeInYear(CurYear) >= 65) benefit += A;
  if (R->EligibleDependant) benefit += A;
  if (P->Disabled()) benefit += B;
  // Dependants and spouse are counted for one principal only, so a household's children are not
  // counted for both.
  if (P == HighestIncomePrincipal) {
    for (int i = 0; i < Model->Participants.Count(); ++i) {
      const TParticipant* q = Model->Participants.Get(i);
      // The eligible dependant is left out because a basic amount was already added for them
      // above.
      if (!q || q == P || q->fStatus == 1 || q == R->EligibleDependant || !ProvAliveBornIn(q, CurYear) ||
          q->TaxStatus(CurYear) != 5)
        continue;
      const bool young = q->AgeInYear(CurYear) <= 18;
      const bool infirm = q->Disabled() || q->InFirm();
      if (young || infirm) benefit += B;
      // A dependant who is both 18 or younger and infirm counts twice. A disabled principal of 66
      // with one infirm child of 10 gets 2A + 3B before the reduction.
      if (young && infirm) benefit += B;
    }
    if (const TParticipant* s = R->Spouse) {
      if (R->ProvSpouseAmount > 0) benefit += A;
      if (R->SpouseTransferred > 0) {
        if (s->AgeInYear(CurYear) >= 65) benefit += A;
        if (s->Disabled()) benefit += B;
      }
    }
  }
  return MaxZero(benefit - MBFamilyReductionRate * CurPartyValueIn(AD(kaTI1_NI)));
}

}  // namespace zq
