// Credit and benefit calculators of the Canadian personal engine, shared by the returns and the
// year passes: medical thresholds of the provinces, political-contribution bands, the dependant
// test, the phased basic amount, the spouse transfer, the age amount, the Quebec income-tested
// amount, the bracket reducer, the caregiver, disability and tuition amounts with their transfers
// from dependants, the working income benefit and the refundable medical supplement.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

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

// The year of death still counts as alive, and a null participant counts as not alive.
bool AliveIn(const TParticipant* P, std::int32_t Year) { return P && P->LifeExpYear() >= Year; }

// The tuition amount a dependant may pass on.
constexpr double kTuitionTransferCap = 5000;

// Employment income and the self-employment incomes, losses of the latter counted as 0.
double WorkingIncome(const TKXPersonRec& R) {
  // Each self-employment source is floored on its own before the sum, so a loss in one does not
  // eat the profit of another: a business loss of 4000 beside commissions of 10000 gives 10000,
  // not 6000.
  return R.EmploymentIncome + R.OtherEmploymentIncome + MaxZero(R.BusinessIncome) +
         MaxZero(R.ProfessionalIncome) + MaxZero(R.CommissionIncome) + MaxZero(R.FarmingIncome) +
         MaxZero(R.FishingIncome);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Thresholds and bands

double TKXEngine::ProvinceMedicalThreshold(std::int32_t ProvinceCode, const TTaxYear& Tax) {
  // Quebec (894) has no case of its own and takes the federal figure, as does a code outside this
  // list.
  switch (ProvinceCode) {
    case 885: return Tax(ABMedicalCap);
    case 886: return Tax(BCMedicalCap);
    case 887: return Tax(MBMedicalCap);
    case 888: return Tax(NBMedicalCap);
    case 889: return Tax(NLMedicalCap);
    case 890: return Tax(NSMedicalCap);
    case 892: return Tax(ONMedicalCap);
    case 893: return Tax(PEMedicalCap);
    case 895: return Tax(SKMedicalCap);
    case 5613: return Tax(NTMedicalCap);
    case 5614: return Tax(NUMedicalCap);
    case 5615: return Tax(YTMedicalCap);
    default: return Tax(FedMedicalCap);
  }
}

double TKXEngine::ProvinceMedicalThreshold(std::int32_t ProvinceCode) {
  return ProvinceMedicalThreshold(ProvinceCode, TaxYear());
}

// Band2 is the width of the second band, not its upper end. A contribution of 1000 with bands of
// 400 and 350 splits into 400, 350 and 250, each at its own rate. A negative contribution ends as
// a credit of 0, and a Maximum of 0 means no credit, not an unlimited one.
double TKXEngine::PoliticalCreditBands(double C, double Band1, double Rate1, double Band2,
                                       double Rate2, double Rate3, double Maximum) {
  const double part1 = std::min(C, Band1);
  const double part2 = std::min(MaxZero(C - Band1), Band2);
  const double part3 = MaxZero(C - Band1 - Band2);
  double credit = part1 * Rate1 + part2 * Rate2 + part3 * Rate3;
  if (Maximum < credit) credit = Maximum;
  return credit < 0 ? 0 : credit;
}

double TKXEngine::FederalPoliticalCreditBands(double Band1, double Rate1, double Band2, double Rate2,
                                              double Rate3, double Maximum) {
  return PoliticalCreditBands(CurPartyValueIn(AD(kaTC_FP)), Band1, Rate1, Band2, Rate2, Rate3, Maximum);
}

double TKXEngine::ProvincialPoliticalCreditBands(double Band1, double Rate1, double Band2,
                                                 double Rate2, double Rate3, double Maximum) {
  return PoliticalCreditBands(CurPartyValueIn(AD(kaTC_PP)), Band1, Rate1, Band2, Rate2, Rate3, Maximum);
}

// Unlike the two band functions above, this one posts what it computes: it sets WorkValue, adds to
// CreditTotal and writes a tax line. A second call for the same person adds the credit to
// CreditTotal again.
double TKXEngine::ProvincialPoliticalCredit(double Band1, double Rate1, double Band2, double Rate2,
                                            double Rate3, double Maximum) {
  const double credit = ProvincialPoliticalCreditBands(Band1, Rate1, Band2, Rate2, Rate3, Maximum);
  WorkValue = credit;
  if (CurPersonRec) CurPersonRec->CreditTotal += credit;
  AddTaxLine("TC_PPOL", 512, 1, credit);
  return credit;
}

// ---------------------------------------------------------------------------------------------
// Dependants, basic, spouse and age amounts

bool TKXEngine::IsTaxDependant(const TParticipant* P, std::int32_t Year) {
  if (!P) return false;
  const std::uint8_t ts = P->TaxStatus(Year);
  if (ts == 1 || ts == 2) return true;
  // Outside tax statuses 1 and 2 all these tests must hold together. The income test is strict, so
  // an income equal to the year's basic amount already fails it.
  return (P->fRelStatus == 4 || P->fRelStatus == 5) && P->AgeInYear(Year) <= 25 && P->fStatus == 2 &&
         ts == 5 && TTaxYear{Model, Year}(FedBasicPersonalAmount) > PartyValueIn(AD(kaCHINC1), P->ID);
}

double TKXEngine::PhasedAmountByIncome(const TKXPersonRec& Rec, const TTaxYear& Tax) {
  const double I = Rec.TaxableIncome;
  const double T3 = Tax.FedThreshold(3), T4 = Tax.FedThreshold(4);
  // Up to the fourth threshold's predecessor T3 the full amount comes from its own table value,
  // while above T3 it is built from base plus extra. The three values must agree, full = base +
  // extra, or the amount jumps at T3.
  if (I <= T3) return Tax(FedBasicPersonalAmount);
  const double W = T4 - T3;
  // The share of the extra part falls in a straight line from 1 at T3 to 0 at T4 and stays 0
  // above. With thresholds of 200000 and 250000, an income of 220000 keeps (50000 - 20000) / 50000
  // = 0.6 of it. The test of W avoids a division by 0 when the two thresholds coincide.
  const double share = W > 0 ? MaxZero(W - (I - T3)) / W : 0;
  return Tax(FedBasicAmountBase) + share * Tax(FedBasicAmountExtra);
}

double TKXEngine::PhasedAmountByIncome(const TKXPersonRec* Rec) {
  return Rec ? PhasedAmountByIncome(*Rec, TaxYear()) : 0;
}

// The transfer is what the spouse's amounts leave over once the spouse's own income has used them.
// It reads the spouse's income, tax and credit amounts from SpouseRec, so that record must be
// filled before the call.
double TKXEngine::SpouseTransferAmount(double AgeIncomeThreshold, double AgeAmount, double IncomeLimit,
                                       double LowestRate, double PerChildAmount) {
  const TKXPersonRec* S = SpouseRec;
  const TParticipant* sp = CurPersonRec ? CurPersonRec->Spouse : nullptr;
  if (!S || !sp) return 0;
  // The rate is a divisor below, so a rate of 0 is replaced by 0.15.
  const double r = LowestRate == 0 ? 0.15 : LowestRate;
  double T = 0;
  if (sp->AgeInYear(CurYear) >= 65) {
    // A threshold of 0 selects the smaller of the full age amount and the one on the spouse's
    // record. With a threshold, the recorded amount counts only when the spouse's net income is
    // above it; otherwise the full amount counts.
    if (AgeIncomeThreshold == 0)
      T = std::min(AgeAmount, S->ProvAgeAmount);
    else
      T = AgeIncomeThreshold < S->NetIncome ? S->ProvAgeAmount : AgeAmount;
  }
  T += ChildrenUnder19 * PerChildAmount + S->SKSeniorSupplement + S->ProvCaregiverAmount +
       S->ProvPensionIncomeAmount + S->ProvDisabilityAmount + S->TuitionAmount;
  // Above the limit the spouse's basic tax is turned back into the income that would bear it at
  // the lowest rate: a tax of 6000 at 0.10 stands for 60000. The amounts can then be compared with
  // it one for one.
  double N = S->TaxableIncome <= IncomeLimit ? S->TaxableIncome : S->ProvBasicTax / r;
  // The spouse's basic amount and payroll contributions absorb income first; only the income still
  // left uses up the transferable amounts.
  N = MaxZero(N - (S->ProvBasicAmount + S->CppContributions + S->CppContributions2 + S->EIPremiums));
  return MaxZero(T - N);
}

double TKXEngine::AgeAmountAfterReduction(const TParty* Party, std::int32_t Year, double NetIncome,
                                          double Ceiling, double Threshold, double Amount) {
  // A net income equal to the ceiling already gives nothing. Below it the amount loses 15 cents
  // per dollar above the threshold: 8000 with a threshold of 40000 and an income of 50000 leaves
  // 6500.
  if (!Party || Party->AgeInYear(Year) < 65 || !(Ceiling > NetIncome)) return 0;
  return MaxZero(Amount - 0.15 * MaxZero(NetIncome - Threshold));
}

// Employment and self-employment incomes are not part of this sum. Nothing is floored, so a
// negative rental or partnership figure lowers the total.
double TKXEngine::PersonRecordIncomeTotal(const TKXPersonRec* R) {
  if (!R) return 0;
  return R->OASIncome + R->CPPBenefits + R->OtherPensions + R->ElectedSplitPension + R->EIBenefits +
         R->TaxableDividends + R->DividendGrossUp + R->InterestIncome + R->PartnershipIncome +
         R->RDSPIncome + R->RentalIncome + R->TaxableCapitalGains + R->SupportReceived +
         R->RRSPIncome + R->WorkersCompensation + R->QCIncome142 + R->FederalSupplements;
}

double TKXEngine::CalcIncomeTestedReduction(const TParticipant* P, const TKXPersonRec* R) {
  if (!P || !R) return 0;
  const TTaxYear tax = TaxYearOfCalc();
  // Born before 1 January of the year 56 years back: 65 or more at the end of the year.
  const TDateTime cutoff = EncodeDate(CurYear - 56, 1, 1);
  double v = P->Birthday() < cutoff ? tax(QCAgeAmount) : 0;
  const TParticipant* sp = R->Spouse;
  if (sp && sp->Birthday() < cutoff) v += tax(QCSpouseAgeAmount);
  // A spouse who dies during the year still counts as present; the amount for living alone starts
  // the year after.
  if (!sp || sp->LifeExpYear() < CurYear) v += tax(QCLivingAloneAmount);
  v += std::min(tax(QCRetirementIncomeMax),
                QCRetirementIncomeFactor * (R->QCPensionIncome + R->QCTransferredRetirementIncome));
  double students = 0;
  // The amount depends only on whether some child has a positive EDUC value, not on how many do,
  // so the search stops at the first one found.
  for (int i = 0; i < Model->Participants.Count() && students <= 0; ++i) {
    const TParticipant* c = Model->Participants.Get(i);
    if (!c || c->fRelStatus != 4 || c->AgeInTheBeginningOfTheYear(CurYear) < 18) continue;
    const std::int32_t id = c->ID;
    students += Model->Balance->FindValX("EDUC", CurYear, std::span<const std::int32_t>(&id, 1));
  }
  if (students > 0) v += tax(QCStudentChildAmount);
  const TKXPersonRec* S = sp ? GetPersonRecord(sp->ID, true) : nullptr;
  if (S)
    v += std::min(tax(QCSpouseRetirementIncomeMax),
                  QCSpouseRetirementIncomeFactor * (S->QCPensionIncome + S->QCTransferredRetirementIncome));
  v = MaxZero(v);
  // The amounts of both spouses are pooled above, so they are tested against the joint net income,
  // and only its excess over the family threshold reduces them.
  const double F = R->QCNetIncome + (S ? S->QCNetIncome : 0);
  const double E = MaxZero(F - tax(QCFamilyIncomeThreshold));
  double result = MaxZero(v - QCFamilyIncomeReductionRate * E);
  // Past the cutoff the result drops to 0 at once, even where the gradual reduction would have
  // left something. Couples and single principals have separate cutoffs.
  if (PrincipalCount > 1 && E > tax(QCCoupleExcessCutoff)) result = 0;
  if (PrincipalCount == 1 && E > tax(QCSingleExcessCutoff)) result = 0;
  return result;
}

// Thresholds must be in ascending order. The loop runs from the top bracket down, charges only the
// slice above each threshold and then lowers Income to that threshold, so no slice is charged
// twice. With thresholds 0, 50000 and 100000 at 0.1, 0.2 and 0.3, an income of 120000 takes off
// 6000 + 10000 + 5000 = 21000. The result is not floored and may be negative.
double TKXEngine::ReduceByBrackets(const std::vector<double>& Thresholds,
                                   const std::vector<double>& Rates, double Base, double Income) {
  double result = Base;
  // Rates are indexed like the thresholds; a bracket without a rate reduces nothing.
  for (std::size_t i = Thresholds.size(); i-- > 0;) {
    if (Thresholds[i] > Income) continue;
    const double rate = i < Rates.size() ? Rates[i] : 0;
    result -= (Income - Thresholds[i]) * rate;
    Income = Thresholds[i];
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Caregiver and disability amounts

bool TKXEngine::QualifiesAsCaregiverDependant(const TParticipant* P) const {
  if (!P) return false;
  // Relation statuses 6 and 7 qualify by age alone from 65 on; other related persons must be
  // infirm. Both groups must also live in the household and require a caregiver.
  const bool elderly = (P->fRelStatus == 6 || P->fRelStatus == 7) && P->AgeInYear(CurYear) >= 65;
  return (elderly || (P->RelatedRelStatuse() && P->fInFirm)) && P->HouseholdDependant() &&
         P->fRequiresCaregiver;
}

double TKXEngine::CalcCaregiverAmount(bool AllowSpouse, bool HouseholdTest, bool InfirmStatus3Test,
                                      double IncomeLimit, double Maximum) {
  const TKXPersonRec* R = CurPersonRec;
  if (!R) return 0;
  // Of two spouses only the one with the higher net income claims.
  if (R->Spouse && R->NetIncome <= PartyValueIn(AD(kaTI1_NI), R->Spouse->ID)) return 0;
  double result = 0;
  for (int i = 0; i < Model->Participants.Count(); ++i) {
    const TParticipant* P = Model->Participants.Get(i);
    if (!P || P == CurParticipant || P->AgeInYear(CurYear) < 18 || !AliveIn(P, CurYear)) continue;
    bool qualifies;
    // The three tests exclude one another: InfirmStatus3Test wins over HouseholdTest, and
    // AllowSpouse matters only when neither is set.
    if (InfirmStatus3Test)
      qualifies = P->TaxStatus(-1) == 5 && P->fInFirm && P->fStatus == 3;
    else if (HouseholdTest)
      qualifies = QualifiesAsCaregiverDependant(P);
    else
      qualifies = (P->TaxStatus(-1) == 5 && P->fInFirm && P->fRequiresCaregiver) ||
                  (AllowSpouse && P == R->Spouse && P->fInFirm && P->fRequiresCaregiver);
    if (!qualifies) continue;
    // With a limit of 20000 and a maximum of 7000, a dependant's income of 15000 gives 5000. An
    // income above the limit gives a negative figure, which the floor at the end of the loop keeps
    // from reducing the amounts of other dependants.
    double a = std::min(IncomeLimit - PartyValueIn(AD(kaTI1_NI), P->ID), Maximum);
    // What was already claimed for the same person as eligible dependant or spouse is taken off,
    // so one person does not yield both amounts in full.
    if (P == R->EligibleDependant) a = MaxZero(a - R->ProvEligibleDependantAmount);
    if (P == R->Spouse) a = MaxZero(a - R->BCSpouseAmount);
    result += MaxZero(a);
  }
  return result;
}

bool TKXEngine::IsDisabledInYear(const TParticipant* P) const {
  if (!P) return false;
  if (P->fDisabled) return true;
  const TModelInfoRec* info = Model->PModelInfo();
  // Without the permanent flag, a person is disabled only in a disability needs calculation made
  // for that same person, and then from the year of the need's date on.
  if (!info || info->Needs != NEEDS_KX_D || info->Party != P->ID) return false;
  const TInsNeedHdr* h = Model->FindInsNeedHdr(std::uint8_t(NEEDS_KX_D), P->UID);
  return h && YearOf(h->Date) <= CurYear;
}

double TKXEngine::CalcDisabilitySupplement(const TParticipant* P, double Amount, double Supplement,
                                           double Threshold, double) {
  if (!IsDisabledInYear(P)) return 0;
  if (P->AgeInYear(CurYear) >= 18) return Amount;
  const TKXPersonRec* Q = GetPersonRecord(P->ID, true);
  const double D = CurPartyBalanceValue("TC_DS", false) + Q->DisabilitySupplementUsed;
  // Expenses up to the threshold leave the child supplement whole, and beyond it they reduce it
  // dollar for dollar: a supplement of 5000, a threshold of 3000 and expenses of 4500 leave 3500.
  return Amount + MaxZero(Supplement - MaxZero(D - Threshold));
}

double TKXEngine::CalcDisabilityTransfer(bool Provincial, const TParticipant*, double Amount,
                                         double Supplement, double Threshold) {
  // Only the principal with the highest income claims, so a dependant's unused amount is not
  // handed to both principals.
  if (!CurParticipant || CurParticipant != HighestIncomePrincipal) return 0;
  double result = 0;
  for (int i = 0; i < Model->Participants.Count(); ++i) {
    const TParticipant* D = Model->Participants.Get(i);
    if (!D || D == CurParticipant || D->TaxStatus(CurYear) != 5 || !D->fDisabled ||
        !AliveIn(D, CurYear) || YearOf(D->Birthday()) > CurYear)
      continue;
    const TKXPersonRec* Q = GetPersonRecord(D->ID, true);
    double amount = Amount;
    // The age at the start of the year decides, so a dependant who turns 18 during the year still
    // brings the supplement.
    if (D->AgeInTheBeginningOfTheYear(CurYear) < 18)
      amount += MaxZero(Supplement - MaxZero(Model->Balance->FindVal("TC_DS", CurYear, D->ID, 0) +
                                             Q->DisabilitySupplementUsed - Threshold));
    const double t = Provincial
                         ? MaxZero(amount + Q->ProvBasicAmount + Q->ProvAgeAmount + Q->ProvPensionIncomeAmount)
                         : MaxZero(amount + Q->BasicAmount + Q->AgeAmount + Q->PensionIncomeAmount);
    const double room =
        MaxZero(t - Q->TaxableIncome - Model->Balance->FindVal("T1206s4", CurYear, D->ID, 0));
    // The room is what the dependant's own income leaves of all amounts together, but no more than
    // the disability part may pass on. With a disability amount of 8000 and a basic amount of
    // 15000, an income of 18000 transfers 5000, and an income of 10000 transfers 8000 although the
    // room is 13000.
    result += std::min(amount, room);
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Tuition transfer

double TKXEngine::EducationTransferOf(double A, double U) {
  // A dependant whose own use passes the cap has nothing left to pass on (never a negative
  // transfer that would lower the claimant's credits).
  return MaxZero(std::min(A - U, std::min(A, kTuitionTransferCap) - U));
}

double TKXEngine::CalcEducationTransfer(std::int32_t, TAccount*, const std::string&, bool IncludeEDP,
                                        bool, bool Provincial) {
  const TTaxYear tax = TaxYear();
  double result = 0;
  for (int i = 0; i < Model->Participants.Count(); ++i) {
    const TParticipant* D = Model->Participants.Get(i);
    if (!D || D == CurParticipant || D->TaxStatus(CurYear) != 5 || !AliveIn(D, CurYear)) continue;
    const TKXPersonRec* Q = GetPersonRecord(D->ID, true);
    // A dependant with a taxable income of 100 or more passes on nothing.
    if (!(Q->TaxableIncome < 100)) continue;
    double a = PartyValueIn(AD(kaTC_ED), D->ID);
    if (IncludeEDP) a += PartyValueIn(AD(kaTC_EDP), D->ID);
    const double n = MaxZero(PartyValueIn(AD(kaCHINC1), D->ID) - PhasedAmountByIncome(Q) -
                             CalcDisabilityTransfer(Provincial, D, tax(DisabilityAmount),
                                                    tax(DisabilitySupplement), tax(DisabilitySupplementBase)));
    // The dependant's own use comes first and also consumes the cap: of 8000 with 1000 used, 4000
    // is passed on, not 5000.
    result += EducationTransferOf(a, std::min(a, n));
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Seniors, working income benefit, refundable medical supplement

bool TKXEngine::IsSeniorHousehold(const TKXPersonRec* Rec, const TParticipant* P) const {
  // Disability counts only for the person; the spouse counts by age alone, and only while alive in
  // the year.
  if (P && (P->fDisabled || P->AgeInYear(CurYear) >= 65)) return true;
  return Rec && Rec->Spouse && AliveIn(Rec->Spouse, CurYear) && Rec->Spouse->AgeInYear(CurYear) >= 65;
}

double TKXEngine::CalcWorkingIncomeBenefit(const TKXPersonRec& Rec, const TKXPersonRec* Spouse,
                                           bool Single, bool Disabled, bool SpouseDisabled,
                                           const TTaxYear& Tax) {
  const double W = WorkingIncome(Rec);
  const double FW = W + (Spouse ? WorkingIncome(*Spouse) : 0);
  // Each spouse's income is floored separately, so a negative figure of one does not shelter the
  // income of the other.
  const double AI = MaxZero(Rec.NetIncome - Rec.RDSPIncome) +
                    (Spouse ? MaxZero(Spouse->NetIncome - Spouse->RDSPIncome) : 0);
  const double floor = Tax(FedCWBIncomeFloor);
  double b = std::min(FedCWBRate * MaxZero(FW - floor), Single ? Tax(FedCWBSingleMax) : Tax(FedCWBFamilyMax));
  const double threshold = Single ? Tax(FedCWBSingleThreshold) : Tax(FedCWBFamilyThreshold);
  b = MaxZero(b - FedCWBReductionRate * MaxZero(AI - threshold));
  if (Disabled) {
    // The supplement builds on the claimant's own working income, not the family's. It has its own
    // threshold and floor, so an over-reduced supplement cannot eat into the basic benefit.
    const double s = std::min(FedCWBDisabilityRate * MaxZero(W - floor), Tax(FedCWBDisabilityMax));
    const double t2 = Single ? Tax(FedCWBDisabilitySingleThreshold) : Tax(FedCWBDisabilityFamilyThreshold);
    const double rate = SpouseDisabled ? FedCWBDisabilityCoupleRate : FedCWBDisabilityReductionRate;
    b += MaxZero(s - rate * MaxZero(AI - t2));
  }
  return b;
}

double TKXEngine::CalcWorkingIncomeBenefit() {
  if (!CurPersonRec || !CurParticipant) return 0;
  // A person of status 4 who claims an eligible dependant is measured by the family figures, so
  // EligibleDependantAmount must be set on the record before this call.
  const bool single = CurParticipant->TaxStatus(CurYear) == 4 && CurPersonRec->EligibleDependantAmount == 0;
  return CalcWorkingIncomeBenefit(*CurPersonRec, SpouseRec, single, IsDisabledInYear(CurParticipant),
                                  IsDisabledInYear(CurPersonRec->Spouse), TaxYearOfCalc());
}

double TKXEngine::CalcRefundableMedicalSupplement(const TKXPersonRec& Rec, const TKXPersonRec* Spouse,
                                                  const TTaxYear& Tax) {
  const double m = std::min(Tax(FedRMESMax), FedRMESRate * (Rec.MedicalClaim + Rec.DisabilitySupports));
  // Only employment income net of its deductions is floored. Self-employment losses count in full
  // here, unlike in WorkingIncome, and can push the person below the minimum earned income.
  const double earned =
      MaxZero(Rec.EmploymentIncome + Rec.OtherEmploymentIncome -
              (Rec.RPPDeduction + Rec.UnionDues + Rec.OtherEmploymentExpenses)) +
      Rec.BusinessIncome + Rec.ProfessionalIncome + Rec.CommissionIncome + Rec.FarmingIncome +
      Rec.FishingIncome;
  if (!(m > 0 && earned >= Tax(FedRMESMinEarnedIncome))) return 0;
  const double F = Rec.NetIncome + (Spouse ? Spouse->NetIncome : 0) - Rec.RDSPIncome;
  // At the cutoff the supplement ends outright, whatever the gradual reduction would still leave.
  if (F >= Tax(FedRMESIncomeCutoff)) return 0;
  return MaxZero(m - FedRMESReductionRate * MaxZero(F - Tax(FedRMESThreshold)));
}

double TKXEngine::CalcRefundableMedicalSupplement() {
  if (!CurPersonRec) return 0;
  return CalcRefundableMedicalSupplement(*CurPersonRec, SpouseRec, TaxYearOfCalc());
}

}  // namespace zq
