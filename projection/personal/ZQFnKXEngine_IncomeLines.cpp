// Income and deduction lines of the Canadian personal engine: each person's balance values
// turned into the income lines (total income) and the deduction lines (net income), with the
// OAS recovery and the employment-insurance benefit repayment that reduce net income.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

// Turns each person's balances into income lines, deduction lines and net income on the person
// record. RunIncomeLines drives it in two passes over the persons of the year: the income lines of
// all come first, because the child care deduction in the second pass compares each child's
// TotalIncome with a limit. Both passes work on the person set in CurPersonID, CurParticipant and
// CurPersonRec. The second also relies on amounts stored earlier by other steps, such as the
// business investment loss, the portfolio fees and the ranked principals.
constexpr std::int32_t kQuebecProvince = 894;
// Self-employment income this small is taken without home-office or vehicle deductions.
constexpr double kSelfEmploymentFloor = 10;
// The employment-insurance benefit repayment: 30 % of net income above the threshold, at most
// 30 % of the benefits. The threshold is not indexed.
constexpr double kEIRepaymentThreshold = 48750;
constexpr double kEIRepaymentRate = 0.3;
// Quebec parental insurance on self-employment income.
constexpr double kQPIPRate = 0.00878;
// Employment income uses up this ceiling first; only the room left is open to self-employment
// income.
constexpr double kQPIPMaxInsurable = 91000;
// At the full 91000 the rate gives 798.98, just under this cap.
constexpr double kQPIPMaxPremium = 799;
constexpr double kQPIPDeductibleShare = 0.4368;

// One row ties a kind's entry IDs to the balance names that switch on its home-office and vehicle
// deductions, and to the record field that receives the net result. The loop in
// IncomeLinesForPerson handles any row and adds it to the self-employment total.
struct TSelfEmploymentKind {
  std::vector<std::int32_t> Entries;
  const char* HomeOffice;
  const char* VehiclePercent;
  double TKXPersonRec::*Field;
};

const TSelfEmploymentKind kSelfEmploymentKinds[] = {
    {{-3524, -1790, -8840}, "616", "TD_VHB", &TKXPersonRec::BusinessIncome},
    {{-3735, -1796}, "657", "TD_VHP", &TKXPersonRec::ProfessionalIncome},
    {{-3525, -1802, 724}, "695", "TD_VHC", &TKXPersonRec::CommissionIncome},
    {{-3526, -1808, -8841}, "728", "TD_VHF", &TKXPersonRec::FarmingIncome},
    {{-3527, -1814, -8842}, "767", "TD_VHFS", &TKXPersonRec::FishingIncome},
};

}  // namespace

// Disability decides before age does, so it gives its limit at any age. Otherwise age 6 takes the
// first limit, 7 to 16 the second, and from 17 on nothing can be claimed.
double TKXEngine::ChildCareLimit(bool Disabled, std::int32_t AgeAtStart) {
  if (Disabled) return ChildCareDisabled;
  if (AgeAtStart < 7) return ChildCareUnder7;
  if (AgeAtStart < 17) return ChildCare7To16;
  return 0;
}

// With 2000 of benefits the cap is 600: net income of 49750 repays 300, while 58750 would give
// 3000 and is held to 600. Income at the threshold, or no benefits, repays nothing.
double TKXEngine::EIRepayment(double NetIncome, double Benefits) {
  const double cap = kEIRepaymentRate * Benefits;
  if (!(NetIncome > kEIRepaymentThreshold) || !(cap > 0)) return 0;
  return std::min(cap, std::max(0.0, (NetIncome - kEIRepaymentThreshold) * kEIRepaymentRate));
}

void TKXEngine::IncomeLinesForPerson() {
  TKXPersonRec* r = CurPersonRec;
  const auto bal = [this](const char* a) { return CurPartyBalanceValue(a, false); };
  r->EarnedIncome = 0;
  r->EmploymentIncome = bal("P101") + bal("TI_EMP");
  r->OtherEmploymentIncome = bal("TI_XEMP");
  r->EarnedIncome = r->EmploymentIncome + r->OtherEmploymentIncome;
  r->OASIncome = SumEntryTaxableIncomeOfYear({1447});
  r->CPPBenefits = SumEntryTaxableIncomeOfYear({1446, 1445, -5535, 1449});
  r->OtherPensions = CurPartyValueIn(AD(kaTI1_PEN1));
  r->OASRecovery = 0;
  // Only a transfer received shows here; a negative one becomes a deduction in
  // DeductionLinesForPerson.
  r->ElectedSplitPension = std::max(0.0, r->SplitPensionTransfer);
  double selfEmployed = 0;
  for (const TSelfEmploymentKind& k : kSelfEmploymentKinds) {
    double income = SumEntryTaxableIncomeOfYear(k.Entries);
    // The size is tested without its sign, so a loss of 500 still gets the deductions and grows,
    // while an income of 8 is taken as it is.
    if (std::fabs(income) > kSelfEmploymentFloor) {
      // The kind's own balance acts only as a switch. The amount is a percentage of the shared
      // home costs: 12000 at 10 % takes off 1200.
      if (bal(k.HomeOffice) > 0) income -= (bal("APRINCEX") + bal("APRINCMORT")) * bal("TD_HM") / 100;
      const double percent = bal(k.VehiclePercent);
      if (percent > 0)
        income -= Model->GetDeductedVehicleExpenses(nullptr, nullptr, percent, CurPersonID, CurYear);
    }
    r->*k.Field = income;
    selfEmployed += income;
  }
  r->SelfEmploymentIncome = selfEmployed;
  r->EarnedIncome += selfEmployed;
  r->PartnershipIncome = SumEntryTaxableIncomeOfYear({1056, -5629});
  r->RDSPIncome = CurPartyValueIn(AD(kaTI_RDSP));
  r->SupportReceived = SumEntryTaxableIncomeOfYear({1050, 3337});
  r->OtherIncome = bal("P130") + CurPartyValueIn(AD(kaTI1_PEN)) + TaxableScholarshipIncome();
  const bool excluded = CurParticipant && CurParticipant->DoNotCalculateT1TaxesForYear(CurYear);
  // An excluded person gets 0 here and is passed over by the deduction pass.
  r->TotalIncome = excluded ? 0 : CurPartyValueIn(AD(kaTI1_XX)) + r->IncomeGE;
  r->EIBenefits = SumEntryTaxableIncomeOfYear({810});
  r->InterestIncome = bal("TI_INT") + r->PortfolioInterestPart1 + r->PortfolioInterestPart2 + bal("TI_BA");
  r->RentalIncome = Model->Balance->FindVal("RNT_TI", CurYear, CurPersonID, 0);
  r->WorkersCompensation = SumEntryTaxableIncomeOfYear({811});
}

// The account is keyed by child, and each child's claim is the smaller of the amount entered and
// the age limit: 6200 against a limit of 5000 counts as 5000. Children whose total income reaches
// the income limit are left out.
double TKXEngine::ChildCareExpensesOfYear() {
  TAccountDate* d = AD(kaTD_NI_CH);
  if (!d) return 0;
  const double incomeLimit = TaxYearOfCalc()(ChildCareIncomeLimit);
  double sum = 0;
  for (int i = 0; i < d->Count(); ++i) {
    const TAccountVal* v = d->AccountVal(i);
    TParticipant* child = Model->GetParticipantByID(v->PeopleID);
    if (!child || !child->HouseholdDependantChild()) continue;
    TKXPersonRec* childRec = GetPersonRecord(child->ID, true);
    if (!(childRec->TotalIncome < incomeLimit)) continue;
    const double claim =
        std::min(ChildCareLimit(child->fDisabled, child->AgeInTheBeginningOfTheYear(CurYear)), v->fVal);
    childRec->DisabilitySupplementUsed = claim;
    sum += claim;
  }
  return sum;
}

// The running sum d holds what lowers net income. Several record fields are filled alongside
// without entering d, so check which of the two a new line belongs to.
void TKXEngine::DeductionLinesForPerson() {
  TKXPersonRec* r = CurPersonRec;
  const auto bal = [this](const char* a) { return CurPartyBalanceValue(a, false); };
  CurResidence = Model->Residences ? Model->Residences->Find(CurPersonID, CurYear, true) : 0;
  FindSpouseRecord(CurParticipant, r);
  SpouseRec = r->SpouseID != -1 ? GetPersonRecord(r->SpouseID, false) : nullptr;
  double d = 0;
  if (r->SplitPensionTransfer < 0) {
    r->SplitPensionDeduction = -r->SplitPensionTransfer;
    d += r->SplitPensionDeduction;
  }
  r->UnionDues = bal("TD_EIUPD");
  // Only the lowest-income principal claims child care, which keeps the household's expenses from
  // being deducted twice.
  if (CurParticipant == LowestIncomePrincipal && AD(kaTD_NI_CH)) {
    r->ChildCareExpenses = ChildCareExpensesOfYear();
    d += r->ChildCareExpenses;
  }
  const double tcd = bal("TC_D");
  // The deduction cannot exceed IncomeGE: 3000 of expenses against 2000 of income gives 2000.
  if (r->IncomeGE > 0 && tcd > 0) {
    r->DisabilitySupports = std::min(tcd, r->IncomeGE);
    d += r->DisabilitySupports;
  }
  // CarryForwardsForPerson has already limited this loss to the person's income.
  d += r->BusinessInvestmentLoss;
  d += bal("TD_FEE") + r->PortfolioFees + r->AdditionalFees;
  r->MovingExpenses = bal("847");
  // Kept on the record only. Its fees entered d just above, so adding this line to d would count
  // them twice.
  r->CarryingCharges = bal("TD_NI_CAR") + r->PortfolioFees + bal("TD_FEE") + r->AdditionalFees;
  if (r->CppSelfEmployedDeduction > 0) d += r->CppSelfEmployedDeduction;
  if (r->CppEnhancedDeduction > 0) d += r->CppEnhancedDeduction;
  if (CurResidence == kQuebecProvince) {
    // With 60000 of employment and 40000 of self-employment income, 31000 of room is left; the
    // premium is 272.18 and about 118.89 of it is deductible.
    const double premium = std::min(
        kQPIPRate * std::min(std::max(0.0, kQPIPMaxInsurable - r->EmploymentIncome), r->SelfEmploymentIncome),
        kQPIPMaxPremium);
    r->QPIPSelfEmployedPremium = premium;
    r->QPIPSelfEmployedDeduction = r->QPIPDeductionWork = premium * kQPIPDeductibleShare;
    d += r->QPIPSelfEmployedDeduction;
  }
  r->OtherEmploymentExpenses =
      bal("TD_EIEMP") + bal("TD_EIEMP50") / 2 + CurPartyValueIn(AD(kaD605)) + CurPartyValueIn(AD(kaD606));
  const double splitIncome = r->TOSIApplies ? bal("T1206s4") : 0;
  d += CurPartyValueIn(AD(kaTD_NI)) + splitIncome + CurPartyValueIn(AD(kaTI_TR)) + bal("-5630");
  // Adds amounts to the recovery base that d itself does not contain. The "849" deduction comes
  // after this line, so it lowers net income but not the base.
  r->OtherDeductions = d + CurPartyValueIn(AD(kaTD_EI)) + CurPartyValueIn(AD(kaTD_EI50)) / 2;
  if (bal("849") > 0) d += bal("849");
  r->OASReceived = bal("OAS");
  if (r->OASReceived > 0) {
    const double base = r->TotalIncome - r->OtherDeductions - r->UCCBIncome;
    SetCurPartyBalanceValue("OASCLBKBASE", base);
    double kept = 0;
    r->OASRecovery = OASRecoveryOn(r->OASReceived, base, kept, TaxYear());
  }
  // The year's recovery; a person without OAS (and no value yet) reads as 0 without a value.
  if (TAccountDate* oc = AD(kaOASCLBCK))
    if (r->OASReceived > 0 || oc->Find(CurPersonID)) oc->SetVal(CurPersonID, r->OASRecovery);
  // The recovery must be known by now, as it is itself deducted: 80000 of income less 10000 of
  // deductions and 2000 of recovery leaves 68000.
  r->NetIncome = std::max(0.0, CurPartyValueIn(AD(kaTI1_XX)) + r->IncomeGE - d - r->OASRecovery);
  // The repayment is measured on net income after the recovery. At 55000 with 10000 of benefits it
  // is 1875, leaving 53125.
  r->NetIncome = std::max(0.0, r->NetIncome - EIRepayment(r->NetIncome, bal("810")));
}

void TKXEngine::RunIncomeLines() {
  if (!YearPersons) return;
  for (int i = 0; i < YearPersons->Count(); ++i) {
    CurPersonID = YearPersonID(i);
    CurParticipant = Model->GetParticipantByID(CurPersonID);
    CurPersonRec = GetPersonRecord(CurPersonID, true);
    IncomeLinesForPerson();
  }
  for (int i = 0; i < YearPersons->Count(); ++i) {
    CurPersonID = YearPersonID(i);
    CurParticipant = Model->GetParticipantByID(CurPersonID);
    // For a person skipped here, NetIncome and the other deduction fields are not written by this
    // pass.
    if (!CurParticipant || CurParticipant->DoNotCalculateT1TaxesForYear(CurYear)) continue;
    CurPersonRec = GetPersonRecord(CurPersonID, true);
    DeductionLinesForPerson();
  }
}

}  // namespace zq
