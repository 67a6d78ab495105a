// The federal return of the Canadian personal engine: the frame of CalcFederalReturn (its
// seventeen passes over the year's persons, the per-person preamble and the two run modes) and
// the credit amounts of lines 300 to 338 with the transfers and the medical pooling. The donation
// passes are in ZQFnKXEngine_FederalDonations.cpp, the tax of pass 17 in ZQFnKXEngine_FederalTax.cpp.
//
// An estimate run computes every figure of the records as a final run does, but posts nothing
// that carries into another year or into the plan's results: every such posting stands behind
// the one test `Final` (not EstimateRun).
#include <algorithm>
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

// A null participant counts as not alive, and the year of death itself still counts as alive.
bool FedAliveIn(const TParticipant* P, std::int32_t Year) { return P && P->LifeExpYear() >= Year; }

// Compares birth years alone, so a child born in December of Year passes. P must not be null.
bool FedBornBy(const TParticipant* P, std::int32_t Year) {
  int y = 0, m = 0, d = 0;
  DecodeDate(P->Birthday(), y, m, d);
  return y <= Year;
}

constexpr std::int32_t kFedQuebec = 894;
// The Quebec parental-insurance amount of line 378 is capped at this fixed figure.
constexpr double kQPIPLineCap = 449.54;

}  // namespace

// ---------------------------------------------------------------------------------------------
// The per-person preamble

void TKXEngine::FederalVisit(int Index, bool Residence, bool FindSpouse, bool SetSpouseRec) {
  // The passes read the current person from these members, so each visit sets them before any
  // figure is touched. The ID comes first because both lookups use it.
  CurPersonID = YearPersonID(Index);
  CurParticipant = Model->GetParticipantByID(CurPersonID);
  CurPersonRec = GetPersonRecord(CurPersonID, true);
  // Without Residence the member keeps the value of an earlier visit, so a pass that reads
  // CurResidence has to ask for it. A model without residences gives 0.
  if (Residence)
    CurResidence = Model->Residences ? Model->Residences->Find(CurPersonID, CurYear, true) : 0;
  if (FindSpouse && CurParticipant) FindSpouseRecord(CurParticipant, CurPersonRec);
  // Runs after the optional spouse search because it reads the record's Spouse. A pass that does
  // not ask for it still sees the SpouseRec of an earlier visit.
  if (SetSpouseRec)
    SpouseRec = CurPersonRec->Spouse ? GetPersonRecord(CurPersonRec->Spouse->ID, true) : nullptr;
}

// A zero or negative amount changes neither the total nor the tax lines. Callers that must show a
// zero line or keep a negative amount call AddTaxLine and add to CreditTotal themselves.
void TKXEngine::ClaimCredit(const char* Line, double Amount) {
  if (Amount > 0) {
    CurPersonRec->CreditTotal += Amount;
    AddTaxLine(Line, 544, 0, Amount);
  }
}

// The rate links dollars of tax and credit amounts: dividing tax by it gives the amount that would
// cancel the tax, and multiplying an amount by it gives dollars of credit. It is used as a
// divisor, so it must not be zero.
double TKXEngine::FederalLowestRate() const { return TaxYear().FedRate(0); }

// ---------------------------------------------------------------------------------------------
// The frame

void TKXEngine::CalcFederalReturn(bool EstimateRun) {
  if (!YearPersons || !Model) return;
  const bool Final = !EstimateRun;
  // Each pass finishes for every person before the next begins, because later passes read the
  // spouse's record as well as the person's own. Merging two loops would let the first person see
  // a spouse's figures that are not yet computed.
  FederalClearAndRank();
  for (int i = 0; i < YearPersons->Count(); ++i) FederalBasicCredits(i, Final);
  for (int i = 0; i < YearPersons->Count(); ++i) FederalEducationCredits(i, Final);
  for (int i = 0; i < YearPersons->Count(); ++i) FederalDonationPools(i, Final);
  // Needs the tuition claimed in pass 3 and the amounts of pass 2 on the spouse's record.
  for (int i = 0; i < YearPersons->Count(); ++i) FederalSpouseTransfer(i);
  // Weighs both spouses' CreditTotal, so it follows the spouse transfer, which still raises it,
  // and precedes pass 7, which turns it from an amount into dollars.
  for (int i = 0; i < YearPersons->Count(); ++i) FederalMedicalShare(i);
  for (int i = 0; i < YearPersons->Count(); ++i) FederalCreditInDollars(i, Final);
  FederalDonationPasses(Final);
  for (int i = 0; i < YearPersons->Count(); ++i) FederalTaxOfPerson(i, Final);
}

// Pass 1: the return's fields cleared, the lowest- and highest-income principals found.
void TKXEngine::FederalClearAndRank() {
  // The value -1 means that nobody is ranked yet. It cannot be mistaken for an income, since only
  // net incomes above 1 are ranked.
  LowestIncome = HighestIncome = -1;
  LowestIncomePrincipal = HighestIncomePrincipal = nullptr;
  for (int i = 0; i < YearPersons->Count(); ++i) {
    FederalVisit(i, false, false, false);
    TKXPersonRec* R = CurPersonRec;
    // The fields are cleared before the status test below, so dependants and persons without
    // income are reset too. Later passes set several of them only when a claim arises and
    // otherwise rely on this zero.
    R->SpouseAmount = R->StudentLoanInterestClaimed = R->TuitionClaimed = 0;
    R->ClimateActionCredit = R->RefundableCredits = R->RefundableMedicalSupplement = 0;
    R->WorkingIncomeBenefit = R->EligibleDependantAmount = R->EIPremiums = 0;
    R->ProvDonationsClaimed = R->DonationsClaimed = 0;
    R->EligibleDependant = nullptr;
    if (!CurParticipant || CurParticipant->fStatus != 1 || !(R->NetIncome > 1)) continue;
    // A later person must differ by more than a cent to take either place. With two principals at
    // 50,000 each, the first visited is both lowest and highest, and the adoption pooling, which
    // needs two different persons, does not apply.
    if (LowestIncome == -1 || R->NetIncome < LowestIncome - 0.01) {
      LowestIncome = R->NetIncome;
      LowestIncomePrincipal = CurParticipant;
    }
    if (HighestIncome == -1 || R->NetIncome > HighestIncome + 0.01) {
      HighestIncome = R->NetIncome;
      HighestIncomePrincipal = CurParticipant;
    }
  }
  // Reset on each run; otherwise a flag left by an estimate run would keep the next run from
  // adding the other persons' renovation costs.
  HomeAccessibilityPooled = false;
}

// Pass 2: lines 300 to 316.
void TKXEngine::FederalBasicCredits(int Index, bool Final) {
  FederalVisit(Index, true, true, true);
  TKXPersonRec* R = CurPersonRec;
  TParticipant* P = CurParticipant;
  if (!R->ClaimsCredits || !P) return;
  const TTaxYear Tax = TaxYear();
  // Household claims go to one person. If no principal has a net income above 1,
  // HighestIncomePrincipal is null and nobody makes them.
  const bool highest = P == HighestIncomePrincipal;

  // An assignment, not an addition: it restarts the total, which an earlier run may have left in
  // dollars.
  R->CreditTotal = PhasedAmountByIncome(R);
  R->BasicAmount = R->CreditTotal;
  AddTaxLine("P350_0", 0, 1, 0);
  AddTaxLine("P300", 544, 0, R->BasicAmount);

  R->AgeAmount = AgeAmountAfterReduction(P, CurYear, R->NetIncome, Tax(FedAgeCeiling),
                                         Tax(FedAgeThreshold), Tax(FedAgeAmount));
  ClaimCredit("P301", R->AgeAmount);
  R->AgeAmountUnclaimed = 0;

  R->InfirmChildAmount = 0;
  if (highest) {
    if (TParticipant* S = R->Spouse) {
      // The spouse's own phased amount, raised by the top-up if a disabled or infirm spouse needs
      // a caregiver, less the spouse's income. A base of 15,000 and an income of 4,000 give
      // 11,000; an income at or above the base leaves SpouseAmount at the zero of pass 1.
      double base = PhasedAmountByIncome(SpouseRec ? SpouseRec : GetPersonRecord(S->ID, true));
      if ((S->fDisabled || S->fInFirm) && S->fRequiresCaregiver) base += Tax(FedSpouseCaregiverTopUp);
      const double amount = base - PartyValueIn(AD(kaTI1_NI), S->ID);
      if (amount > 0) {
        R->SpouseAmount = amount;
        ClaimCredit("P303", amount);
      }
    }
    // Another living participant of status 1 rules out the eligible-dependant claim, whether or
    // not that person is the spouse.
    bool otherPrincipal = false;
    for (int i = 0; i < Model->Participants.Count(); ++i) {
      const TParticipant* q = Model->Participants.Get(i);
      if (q != P && q->fStatus == 1 && FedAliveIn(q, CurYear)) otherPrincipal = true;
    }
    if (!otherPrincipal) {
      for (int i = 0; i < Model->Participants.Count(); ++i) {
        TParticipant* q = Model->Participants.Get(i);
        if (q == P || !FedAliveIn(q, CurYear) || !q->fEqvToSpouse || !q->CanBeEligibleDependant(CurYear))
          continue;
        // The first participant who qualifies is taken and the search ends, even if that person's
        // income brings the amount to zero.
        R->EligibleDependant = q;
        const double base = (!q->fInFirm || q->fRequiresCaregiver)
                                ? PhasedAmountByIncome(GetPersonRecord(q->ID, true))
                                : Tax(FedEligibleDependantAmount);
        double amount = base - PartyValueIn(AD(kaTI1_NI), q->ID);
        // The supplement is added before the floor at zero, so income above the base eats into it:
        // base 15,000, income 16,000 and supplement 2,600 give 1,600.
        if (q->fInFirm && q->fRequiresCaregiver && q->fEqvToSpouse) amount += Tax(FedInfirmChildAmount);
        R->EligibleDependantAmount = MaxZero(amount);
        break;
      }
      R->CreditTotal += R->EligibleDependantAmount;
      AddTaxLine("P305", 544, 0, R->EligibleDependantAmount);
    }
    double infirm = 0, children = 0;
    for (int i = 0; i < Model->Participants.Count(); ++i) {
      const TParticipant* q = Model->Participants.Get(i);
      if (q == P || !FedAliveIn(q, CurYear)) continue;
      // An infirm household dependant who is flagged fEqvToSpouse and needs a caregiver is left
      // out here. Such a person can come under the eligible-dependant and caregiver claims
      // instead.
      if (q->fInFirm && q->AgeInYear(CurYear) >= 18 &&
          ((q->HouseholdDependant() && !(q->fEqvToSpouse && q->fRequiresCaregiver)) ||
           (q->OtherParty() && q->Dependant() && q->fRequiresCaregiver))) {
        // Worked out per dependant, so one with a high income does not reduce another's amount.
        // With a limit of 25,000 and a maximum of 7,000, an income of 20,000 gives 5,000 and an
        // income of 10,000 gives 7,000.
        const double a = std::min(
            MaxZero(Tax(FedInfirmDependantIncomeLimit) - PartyValueIn(AD(kaTI1_NI), q->ID)),
            Tax(FedInfirmDependantAmount));
        if (a > 0) infirm += a;
      }
      // The year fraction is only a yes-or-no test: any positive part of the year gives the whole
      // amount, without proration. Children flagged fEqvToSpouse are skipped because the
      // eligible-dependant branch adds this same amount.
      if (q->fStatus == 2 && q->fRelStatus == 4 && q->fInFirm && q->fRequiresCaregiver &&
          !q->fEqvToSpouse && q->TaxStatus(CurYear) == 5 && FedBornBy(q, CurYear) &&
          YearFractionInYear(CurYear, q->BirthdayDate(0), q->BirthdayDate(18)) > 0)
        children += Tax(FedInfirmChildAmount);
    }
    ClaimCredit("P307", infirm);
    // Kept on the record as well as claimed, because pass 5 can offer it to the spouse.
    R->InfirmChildAmount = children;
    ClaimCredit("P367", children);
  }

  R->CreditTotal += R->CppContributions + R->CppContributions2;
  AddTaxLine("P308", 544, 0, R->CppContributions);
  AddTaxLine("P310", 544, 0, R->CppContributions2);

  FederalEIPremiums(Final);

  if (CurResidence == kFedQuebec) FederalQPIPLine();

  if (CurPartyBalanceValue("601", false) > 0) {
    R->CanadaEmploymentAmount = FedCanadaEmploymentAmount;
    AddTaxLine("P363", 544, 0, R->CanadaEmploymentAmount);
    R->CreditTotal += R->CanadaEmploymentAmount;
  }
  if (CurPartyBalanceValue("TC_HBTC", false) > 0) {
    AddTaxLine("P31270", 544, 0, FedHomeBuyersAmount);
    R->CreditTotal += FedHomeBuyersAmount;
  }

  FederalHomeCredits(Final);
  FederalAdoption();

  // The pension account counts only if the person has other pensions or an elected split pension;
  // otherwise the amount is zero whatever the account holds.
  const double available = (R->OtherPensions > 0 || R->ElectedSplitPension > 0) ? CurPartyValueIn(AD(kaTD1_PE)) : 0;
  R->PensionIncomeAmount = std::min<double>(available, PensionSplitKeep);
  ClaimCredit("P314", R->PensionIncomeAmount);
  R->PensionIncomeAmountUnclaimed = 0;

  R->InfirmDependantAmount = R->CaregiverAmount = 0;
  if (highest) {
    double sum = 0;
    for (int i = 0; i < Model->Participants.Count(); ++i) {
      const TParticipant* q = Model->Participants.Get(i);
      if (q == P || !q->fRequiresCaregiver || !FedAliveIn(q, CurYear) || !FedBornBy(q, CurYear)) continue;
      // Besides the spouse, only an infirm adult of the household who is flagged fEqvToSpouse
      // passes.
      if (q != R->Spouse && !(q->AgeInYear(CurYear) >= 18 && q->fRelStatus == 4 && q->fInFirm &&
                              q->fEqvToSpouse && q->Household()))
        continue;
      const double a = std::min(MaxZero(Tax(FedCaregiverIncomeLimit) - PartyValueIn(AD(kaTI1_NI), q->ID)),
                                Tax(FedCaregiverAmount));
      if (a > 0) sum += a;
    }
    R->CaregiverAmount = sum;
    const double amount = MaxZero(sum - (R->SpouseAmount + R->EligibleDependantAmount));
    if (amount > 0) {
      R->InfirmDependantAmount = amount;
      ClaimCredit("P304", amount);
    }
  }

  R->DisabilityAmount = CalcDisabilitySupplement(P, Tax(DisabilityAmount), Tax(DisabilitySupplement),
                                                 Tax(DisabilitySupplementBase), Tax(DisabilityAmount));
  ClaimCredit("P316", R->DisabilityAmount);
  R->DisabilityAmountUnclaimed = 0;
}

// Line 312: the premiums on the insurable earnings, the month of the employment's end limiting
// the maximum of its last year.
void TKXEngine::FederalEIPremiums(bool Final) {
  TKXPersonRec* R = CurPersonRec;
  const double insurable = CurPartyBalanceValue("EMPI", false);
  double maximum = TaxYear()(EIMaxInsurable);
  if (insurable > 0 && R->Entry601EndDate != 0) {
    int y = 0, m = 0, d = 0;
    DecodeDate(R->Entry601EndDate, y, m, d);
    // The month of the end date counts in full and the day is ignored: an end in June halves a
    // maximum of 60,000 to 30,000. An end date in another year leaves the maximum whole.
    if (y == CurYear) maximum = m * maximum / 12;
  }
  const double rate = CurResidence == kFedQuebec ? FedEIRateQC : EIRate;
  R->EIPremiums = MaxZero(std::min(insurable, maximum) * rate);
  if (!(R->EIPremiums > 0)) return;
  ClaimCredit("P312", R->EIPremiums);
  // The credit above rests on the full premium; only the amount posted as paid is prorated in the
  // first year.
  double paid = R->EIPremiums;
  if (CurYear == zq::CurYear) {
    // The premiums of the plan's first year run to the date in "RETDATE" of the person's first
    // item of entry 600, else to the year's end; a missing or unreadable date is the year's end.
    const TDateTime yearEnd = EncodeDate(CurYear, 12, 31);
    TDateTime end = yearEnd;
    if (const TFinItem* e600 = Model->FindByEntryIDOwned({600}, CurPersonID))
      if (e600->lSpecProps) end = StrToFloatDefDot(e600->lSpecProps->Values("RETDATE"), yearEnd);
    paid = ProrateFirstYear(EncodeDate(CurYear, 1, 1), end, R->EIPremiums);
  }
  // The same payment goes to its own account and to two further accounts, so the three postings
  // have to change together. An estimate run must skip them, or the premium would be counted again
  // by the final run.
  if (paid > 0 && Final) {
    if (TAccountDate* d = AD(kaE1_CA_EMPI)) {
      d->Add(CurPersonID, paid);
      d->AddFinItem(CurPersonID, -1, -1, true, paid);
    }
    if (TAccountDate* d = AD(kaE1_CA)) d->SumVal(CurPersonID, paid);
    if (TAccountDate* d = AD(kaE1)) d->SumVal(CurPersonID, paid);
  }
}

// Line 378 (Quebec): the parental-insurance premium on self-employment above its deduction,
// capped; a negative difference is kept and lowers the credits.
void TKXEngine::FederalQPIPLine() {
  TKXPersonRec* R = CurPersonRec;
  // A premium of 900 less a deduction of 300 gives 600 and is cut to 449.54; 300 less 400 stays at
  // -100. The amount bypasses ClaimCredit, which would drop the negative one.
  const double amount = std::min(R->QPIPSelfEmployedPremium - R->QPIPSelfEmployedDeduction, kQPIPLineCap);
  AddTaxLine("P378", 544, 0, amount);
  R->CreditTotal += amount;
}

// Lines 31285 (home accessibility) and "PMHR" (multigenerational home renovation).
void TKXEngine::FederalHomeCredits(bool Final) {
  TKXPersonRec* R = CurPersonRec;
  TParticipant* P = CurParticipant;
  if (IsSeniorHousehold(R, P) && !P->TC_HSTC_Taken && AD(kaTC_HSTC)) {
    double own = CurPartyValueIn(AD(kaTC_HSTC)), pool = 0;
    if (own > 0) {
      pool = own;
      for (int i = 0; i < Model->Participants.Count(); ++i) {
        TParticipant* q = Model->Participants.Get(i);
        if (q == P || q->ID < 1) continue;
        const double w = PartyValueIn(AD(kaTC_HSTC), q->ID);
        if (!(w > 0)) continue;
        pool += w;
        // The pool takes in everyone's positive costs, but the person's own part grows only by
        // those of persons outside a senior household, and only before the flag below is set.
        // Later claimants therefore do not count the same costs again.
        if (!HomeAccessibilityPooled && !IsSeniorHousehold(GetPersonRecord(q->ID, true), q)) own += w;
      }
    }
    HomeAccessibilityPooled = true;
    // The limit is split by each claimant's part of the pool and never exceeds that part. With a
    // limit of 20,000 and two senior claimants at 15,000 each, the pool is 30,000 and each gets
    // 10,000.
    const double amount = pool > 0 ? std::min<double>(FedHomeAccessibilityMax * own / pool, own) : 0;
    AddTaxLine("P31285", 544, 0, amount);
    R->CreditTotal += amount;
    // The claim is marked as used only in a final run with NeedLiabCalcArg set. Marking it in an
    // estimate would make the final run skip the credit.
    if (Final && NeedLiabCalcArg) P->TC_HSTC_Taken = true;
  }
  const bool senior = DisabledPortfolioOwner || P->AgeInYear(CurYear) > 64 ||
                      (R->Spouse && FedAliveIn(R->Spouse, CurYear) && R->Spouse->AgeInYear(CurYear) >= 65);
  if (senior && !P->TC_MGHTC_Taken) {
    const double own = CurPartyBalanceValue("TC_MGHTC", false);
    if (own > 0) {
      // Other persons' negative values can bring the year's total to 0 or below: no share then.
      const double total = Model->Balance->FindValXX("TC_MGHTC", CurYear);
      // With a limit of 50,000, own costs of 20,000 in a total of 80,000 give 12,500. In a total
      // of 40,000 the share would be 25,000, so the own costs of 20,000 are the bound.
      const double amount = total > 0 ? std::min<double>(FedMultigenHomeMax * own / total, own) : 0;
      AddTaxLine("PMHR", 544, 0, amount);
      R->CreditTotal += amount;
      if (Final && NeedLiabCalcArg) P->TC_MGHTC_Taken = true;
    }
  }
}

// Adoption expenses: the higher-income principal of a pooling couple claims both.
void TKXEngine::FederalAdoption() {
  TKXPersonRec* R = CurPersonRec;
  const TModelInfoRec* info = Model->PModelInfo();
  double amount = CurPartyBalanceValue("TD_ADPT", false);
  // Pooling needs the option bit, a couple's tax status and two different ranked principals.
  // Anyone but the higher earner then gets zero, so the expenses are not claimed twice; without
  // pooling each person keeps their own.
  if (info && (info->TaxOpt & 0x20) != 0 && (HouseholdTaxStatus == 1 || HouseholdTaxStatus == 2) &&
      LowestIncomePrincipal != HighestIncomePrincipal && !FewEarners) {
    if (CurParticipant == HighestIncomePrincipal && LowestIncomePrincipal)
      amount += Model->Balance->FindVal("TD_ADPT", CurYear, LowestIncomePrincipal->ID, 0);
    else
      amount = 0;
  }
  // Stores the pooled amount before the yearly maximum is applied; the record and the tax line
  // carry the capped one.
  SetCurPartyBalanceValue("TD_ADPTP", amount);
  R->AdoptionExpenses = std::min(amount, TaxYear()(AdoptionExpenseMax));
  AddTaxLine("TC_ADPT", 544, 0, R->AdoptionExpenses);
  R->CreditTotal += R->AdoptionExpenses;
}

// Pass 3: lines 318, 323, 323_1 and 319.
void TKXEngine::FederalEducationCredits(int Index, bool Final) {
  FederalVisit(Index, true, true, true);
  TKXPersonRec* R = CurPersonRec;
  TParticipant* P = CurParticipant;
  if (!R->ClaimsCredits || !P) return;
  const TTaxYear Tax = TaxYear();
  R->DisabilityTransferred = CalcDisabilityTransfer(false, P, Tax(DisabilityAmount), Tax(DisabilitySupplement),
                                                    Tax(DisabilitySupplementBase));
  ClaimCredit("P318", R->DisabilityTransferred);

  R->TuitionAmount = 0;
  // A person of tax status 5 with a taxable income of at most 100 makes no tuition claim and
  // carries nothing forward here.
  if (!(P->TaxStatus(CurYear) == 5 && R->TaxableIncome <= 100)) {
    R->TuitionAmount = MaxZero(CurPartyValueIn(AD(kaTC_ED_F)) + CurPartyValueIn(AD(kaTC_ED)));
    // Room is the credit amount that would still reduce tax, so every earlier claim must already
    // be in CreditTotal. Tax of 3,000 at a rate of 0.15 equals 20,000; with 17,000 claimed, 3,000
    // is left, and of 5,000 in tuition the other 2,000 goes to next year in a final run.
    const double room = MaxZero(R->FederalTax / FederalLowestRate() - R->CreditTotal);
    if (room < R->TuitionAmount) {
      if (Final && Acc(kaTC_ED_F))
        Acc(kaTC_ED_F)->FindOrAdd(CurYear + 1)->SumVal(CurPersonID, R->TuitionAmount - room);
      R->TuitionAmount = room;
    }
    if (R->TuitionAmount > 0) {
      R->TuitionClaimed = R->TuitionAmount;
      ClaimCredit("P323", R->TuitionClaimed);
      R->TuitionAmountUnclaimed = 0;
    }
  }

  R->TuitionTransferred = 0;
  if (P == HighestIncomePrincipal) {
    R->TuitionTransferred = CalcEducationTransfer(CurPersonID, Acc(kaTC_ED_F), "TC_ED_F", false, Final, false);
    ClaimCredit("P323_1", R->TuitionTransferred);
  }

  R->StudentLoanInterest = CurPartyValueIn(AD(kaTC_EDL_F)) + CurPartyValueIn(AD(kaTC_EDL));
  // Unlike the tuition room, this is measured in income: net income less two deductions, the
  // credits claimed so far, tuition included, and a fixed offset. Interest above it moves to next
  // year in a final run.
  const double room = MaxZero(R->NetIncome - CurPartyValueIn(AD(kaTD_TI)) - CurPartyValueIn(AD(kaTD_BL)) -
                              R->CreditTotal - FedStudentLoanOffset);
  if (room < R->StudentLoanInterest) {
    if (Final && Acc(kaTC_EDL_F))
      Acc(kaTC_EDL_F)->FindOrAdd(CurYear + 1)->SumVal(CurPersonID, R->StudentLoanInterest - room);
    R->StudentLoanInterest = room;
  }
  if (R->StudentLoanInterest > 0) {
    R->StudentLoanInterestClaimed = R->StudentLoanInterest;
    ClaimCredit("P319", R->StudentLoanInterestClaimed);
  }
}

// Pass 4: this year's gifts of each kind into the kind's two pools (final runs).
void TKXEngine::FederalDonationPools(int Index, bool Final) {
  FederalVisit(Index, false, false, false);
  static constexpr TKXAcc kPools[][3] = {{kaTC_CH, kaTC1_CH_AVR, kaTC1_CH_AVRPR},
                                         {kaTC_CH1, kaTC1_CH_AVE, kaTC1_CH_AVEPR},
                                         {kaTC_CH2, kaTC1_CH_AVC, kaTC1_CH_AVCPR},
                                         {kaTC_CH5, kaTC1_CH_AVS, kaTC1_CH_AVSPR}};
  // In each row the first slot is the source account and the other two are the pools; both receive
  // from the same source.
  for (const auto& k : kPools) {
    AddAccountValueTo(Acc(k[0]), Acc(k[1]), CurPersonID, Final);
    AddAccountValueTo(Acc(k[0]), Acc(k[2]), CurPersonID, Final);
  }
}

// Pass 5: line 326, the spouse's unused amounts.
void TKXEngine::FederalSpouseTransfer(int Index) {
  // No spouse search is made here; the pass relies on the Spouse that the earlier passes left on
  // the record.
  FederalVisit(Index, false, false, true);
  TKXPersonRec* R = CurPersonRec;
  if (!R->ClaimsCredits || !R->Spouse || !SpouseRec) return;
  const TTaxYear Tax = TaxYear();
  const TKXPersonRec* S = SpouseRec;
  double transferable = 0;
  // Up to the income threshold the full age amount is offered; above it, the reduced amount
  // already worked out on the spouse's record.
  if (R->Spouse->AgeInYear(CurYear) > 64)
    transferable = Tax(FedSpouseAgeIncomeThreshold) < S->NetIncome ? S->AgeAmount : Tax(FedSpouseAgeAmount);
  transferable += S->InfirmChildAmount + S->PensionIncomeAmount + S->DisabilityAmount + S->TuitionClaimed;
  // Above the threshold the spouse's bracket tax is converted to an equivalent income: a tax of
  // 9,000 counts as 60,000.
  double income = Tax(FedSpouseTransferIncomeThreshold) < S->TaxableIncome ? S->BracketTax / 0.15 : S->TaxableIncome;
  income = MaxZero(income - (S->BasicAmount + S->CppContributions + S->CppContributions2 + S->EIPremiums +
                             S->CanadaEmploymentAmount + S->AdoptionExpenses));
  // The spouse's income, after the spouse's own basic claims, uses up the transferable amounts
  // first. An income of 10,000 less 8,000 of such claims leaves 2,000, so 7,000 of a transferable
  // 9,000 passes over.
  R->SpouseTransferred = MaxZero(transferable - income);
  R->CreditTotal += R->SpouseTransferred;
  AddTaxLine("P326", 544, 0, R->SpouseTransferred);
}

// The medical expenses a person could use before the tax reaches zero: the threshold that earns no
// credit plus the unused credit room. A net income of 50,000 with a cap above 1,500, tax of 3,000
// at 0.15 and credits of 18,000 give 1,500 + 20,000 - 18,000 = 3,500.
double TKXEngine::MedicalNeed(const TKXPersonRec& X, double LowestRate, double Cap) {
  return MaxZero(std::min(0.03 * X.NetIncome, Cap) + X.FederalTax / LowestRate - X.CreditTotal);
}

// Pass 6: the medical expenses, shared by a pooling couple by their needs.
void TKXEngine::FederalMedicalShare(int Index) {
  FederalVisit(Index, false, false, true);
  TKXPersonRec* R = CurPersonRec;
  R->MedicalClaim = 0;
  if (!R->ClaimsCredits) return;
  const TModelInfoRec* info = Model->PModelInfo();
  const double cap = TaxYear()(FedMedicalCap);
  const bool pooled = info && (info->TaxOpt & 0x02) != 0 && (HouseholdTaxStatus == 1 || HouseholdTaxStatus == 2) &&
                      !FewEarners && SpouseRec && CurYear != Model->DoingEstateOverTimeCalcYear;
  PoolWithSpouse = pooled;
  double share = CurPartyValueIn(AD(kaTC_M));
  if (pooled) {
    const double total = PartyValueIn(AD(kaTC_M), R->SpouseID) + share;
    const double rate = FederalLowestRate();
    // On the spouse's turn the two needs change places while the total stays the same. The split
    // is consistent only because this pass leaves both CreditTotal figures unchanged.
    share = HalfDifferenceTransfer(total, MedicalNeed(*R, rate, cap), MedicalNeed(*SpouseRec, rate, cap));
  }
  // The threshold comes off each person's own share after the split: a share of 4,000 at a net
  // income of 50,000 leaves 2,500 when the cap is above 1,500.
  R->MedicalClaim = MaxZero(share - std::min(0.03 * R->NetIncome, cap));
}

// Pass 7: lines 330, 335 and 338, the credit amounts turned into dollars.
void TKXEngine::FederalCreditInDollars(int Index, bool Final) {
  FederalVisit(Index, false, false, false);
  TKXPersonRec* R = CurPersonRec;
  if (!R->ClaimsCredits) return;
  if (R->MedicalClaim > 0) {
    TAccount* a = Acc(kaTC1_M);
    // A missing account is created and its slot filled even in an estimate run; only the posting
    // waits for the final run.
    if (!a) a = YearAcc[kaTC1_M] = Model->Balance->FindOrAdd("TC1_M");
    TAccountDate* d = a->FindOrAdd(CurYear);
    if (Final) d->SumVal(CurPersonID, R->MedicalClaim);
    R->CreditTotal += R->MedicalClaim;
    AddTaxLine("P330", 546, 0, R->MedicalClaim);
  }
  AddTaxLine("P335", 544, 0, R->CreditTotal);
  const double rate = FederalLowestRate();
  // From here CreditTotal is in dollars: 20,000 at 0.15 becomes 3,000. Any claim still stated as
  // an amount has to be added before this line, as the medical claim is.
  R->CreditTotal = R->CreditTotal * rate;
  AddTaxLine("P338", 544, 0, rate * 100);
}

}  // namespace zq
