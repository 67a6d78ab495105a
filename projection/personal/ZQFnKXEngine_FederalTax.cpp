// The tax pass of the federal return of the Canadian personal engine: the work values for next
// year's donation passes, the dividend credit, the minimum-tax carry-over and the alternative
// minimum tax, the basic federal tax, the political, labour-sponsored and other credits, the
// provincial part of the split-income form, then the climate credit, the refundable medical
// supplement, the working income benefit and the net federal tax.
#include <algorithm>
#include <functional>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_TaxLines.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

constexpr std::int32_t kFedTaxQuebec = 894;
constexpr std::uint16_t kFedGiftedGainsKinds = 4097;
// The share of the federal tax a Quebec resident is abated.
constexpr double kQuebecAbatement = 0.165;
// The most that is credited in one year; FederalTaxAfterCredits carries the excess forward.
constexpr double kLabourFundCap = 750;
// The position matters: index plus one is the row handed to GetT1206ProvRate, so reordering the
// codes would pick other rates.
constexpr std::int32_t kSplitIncomeProvCodes[13] = {885, 886, 887, 888, 889, 890, 892,
                                                    893, 894, 895, 5613, 5614, 5615};

// Holds pointers to the tax values and not amounts, so that one static table serves every tax
// year.
struct TClimateAmounts {
  std::int32_t Code;
  const TTaxValue *Base, *Spouse, *Child;
};

}  // namespace

// The two halves must run in this order: the second reads the basic tax, the minimum-tax floor,
// the new credit total and the residence that the first leaves behind. SpouseRec stays null unless
// the person has status 1 and a spouse, and the climate credit then treats the person as single.
void TKXEngine::FederalTaxOfPerson(int Index, bool Final) {
  FederalVisit(Index, true, false, false);
  TParticipant* P = CurParticipant;
  if (!P) return;
  SpouseRec = (P->fStatus == 1 && CurPersonRec->Spouse) ? GetPersonRecord(CurPersonRec->Spouse->ID, true) : nullptr;
  FederalTaxAfterCredits(Final);
  FederalRefundablesAndNetTax(Final);
}

// Enters with the gross tax in FederalTax and the non-refundable credits in CreditTotal. It leaves
// with the basic federal tax in FederalTax and a fresh CreditTotal that holds only the political,
// labour-sponsored and other credits, still to be deducted.
void TKXEngine::FederalTaxAfterCredits(bool Final) {
  TKXPersonRec* R = CurPersonRec;
  TParticipant* P = CurParticipant;
  const std::int32_t y = CurYear;
  const bool from2024 = y >= 2024;

  // Work values read by next year's donation passes (written in every run).
  double gifted = 0;
  // Without a gains manager the gifted gains stay zero and the room rests on net income alone.
  if (const TCGManager* cg = Model->Balance->GetPartyCGManager(CurPersonID))
    gifted = cg->SumAdditions(TCGTypeSet::FromBits(kFedGiftedGainsKinds));
  // With a share of 0.75, net income of 80,000, gifted gains of 4,000 and 10,000 claimed, the room
  // is 60,000 + 1,000 - 10,000 = 51,000.
  if (DonationRoomPrevYear)
    DonationRoomPrevYear->SetVal(CurPersonID, MaxZero(DonationIncomeShare * R->NetIncome + 0.25 * gifted - R->DonationsClaimed));
  // Has to be taken before the dividend and minimum-tax credits join CreditTotal, or less tax
  // would appear to be left.
  if (TaxLeftPrevYear) TaxLeftPrevYear->SetVal(CurPersonID, MaxZero(R->FederalTax - R->CreditTotal));

  // Dividend tax credit.
  const double eligible = CurPartyValueIn(AD(kaTI1_D_G)) * DivGrossUpEligible;
  // The eligible dividends are grossed up first, so that they can be taken out of the taxable
  // total; the remainder gets the other rate.
  const double other = CurPartyValueIn(AD(kaTI1_D)) - eligible;
  const double dtc = FedDTCRateOther * other + FedDTCRateEligible * eligible;
  R->CreditTotal += dtc;
  R->FedDividendTaxCredit = dtc;
  AddTaxLine("TC_DIV", 512, 0, dtc);

  // Minimum-tax carry-over: the pool lives at the first projection year's date of "AMTCredit".
  R->MinimumTaxCredit = 0;
  const double added = CurPartyBalanceValue("1529", false);
  TAccountDate* amtDate = nullptr;
  // The qualified CurYear is the first projection year, while the plain one is the year being
  // calculated. Only the final run may create the date; a trial run just looks for it.
  if (TAccount* a = Acc(kaAMTCredit)) amtDate = Final ? a->FindOrAdd(zq::CurYear) : a->Find(zq::CurYear);
  double pool = PartyValueIn(amtDate, CurPersonID) + added;
  // The addition is posted before the claim is withdrawn, so the pool ends at its old value plus
  // the addition less the claim.
  if (Final && amtDate) amtDate->SumVal(CurPersonID, added);
  if (pool > 0 && R->FederalTax > 0) {
    double claim = pool;
    // The claim stops at the tax that is left: with tax of 10,000, credits of 8,000 and a pool of
    // 5,000 it is 2,000. If the credits already exceed the tax, the result is negative and the
    // next test drops it.
    if (R->FederalTax < pool + R->CreditTotal) claim = R->FederalTax - R->CreditTotal;
    if (claim > 0) {
      R->MinimumTaxCredit = claim;
      R->CreditTotal += claim;
      AddTaxLine("TC_AMT", 512, 0, claim);
      if (Final && amtDate) amtDate->SumVal(CurPersonID, -claim);
    }
  }
  // A copy of the total for later readers, since CreditTotal is cleared further down.
  R->TotalCreditsWork = R->CreditTotal;
  AddTaxLine("TC", 1544, 0, R->CreditTotal);

  // Alternative minimum tax (the rate 0.205 and the fourth threshold as the exemption in every
  // year).
  const double ti1 = CurPartyValueIn(AD(kaTI1));
  // Taxable dividends are swapped for the dividends received, which takes the gross-up out of the
  // minimum-tax base.
  const double base = MaxZero(CurPartyBalanceValue("MIN_RNT", false)) + ti1 + CurPartyBalanceValue("1055", false) -
                      R->TaxableDividends + R->DividendsReceived;
  const double gains = 0.3 * CurPartyBalanceValue("CG_CHSEC", false) + R->CapitalGainsChSec;
  double adjusted = CurPartyBalanceValue("863", false) + base + gains + R->SecurityOptionsDeduction;
  // From 2024 half of these deductions is added back, so only the other half lowers the
  // minimum-tax income.
  if (from2024)
    adjusted += 0.5 * (R->ChildCareExpenses + R->DisabilitySupports + R->MovingExpenses + R->CarryingCharges +
                       R->OtherEmploymentExpenses) +
                0.5 * CurPartyValueIn(AD(kaTD_BL));
  double dividends = 0.2754 * (R->TaxableDividends - R->DividendGrossUp) +
                     (R->TaxableDividends - 0.1453 * R->DividendGrossUp);
  if (from2024) dividends = 0;
  const double losses = 0;
  double gainsRelief = std::min(gains - PartyValueIn(CGDeductionWork.get(), CurPersonID), losses);
  gainsRelief = std::min(gainsRelief * (from2024 ? 1.0 : 0.8), 2000.0) - R->NetCapitalLossesUsed;
  double deductions = R->BusinessInvestmentLoss * (from2024 ? 0.5 : 0.6) + dividends + gainsRelief;
  if (from2024) deductions += 0.5 * (R->OtherPaymentsDeduction + R->NorthernResidents);
  const double exemption = TaxYear().FedThreshold(3);
  // Both steps are floored at zero. An adjusted income of 300,000 after deductions and an
  // exemption of 170,000 give 0.205 * 130,000 = 26,650.
  const double gross = 0.205 * MaxZero(MaxZero(adjusted - deductions) - exemption);
  double credits = R->Line350Total - R->Line349Credit + 1.6 * R->Line349Credit;
  if (from2024)
    credits = 0.5 * (credits + R->FederalPoliticalCredit + R->LabourFundCredit) +
              0.5 * (R->CppContributions + R->CppContributions2);
  // These amounts are turned into credit at 0.15 and removed, so they do not reduce the minimum
  // tax.
  credits -= 0.15 * (R->PensionIncomeAmount + R->DisabilityTransferred + R->TuitionClaimed + R->SpouseTransferred);
  const double amt = MaxZero(gross - credits);

  // The floor of the net federal tax.
  const double split5 = CurPartyBalanceValue("T1206s5", !R->TOSIApplies);
  const double split12 = CurPartyBalanceValue("T1206s12", !R->TOSIApplies);
  const double split14 = CurPartyBalanceValue("T1206s14", !R->TOSIApplies);
  // Uses the tax before its credits are deducted, so the floor has to be worked out before
  // FederalTax is overwritten below.
  double regular = split5 + R->FederalTax - (R->Line350Total + R->FedDividendTaxCredit) - R->MinimumTaxCredit;
  regular = MaxZero(regular - split12);
  // With split12 at 1,000, regular tax of 5,000, a minimum tax of 7,000 and split14 at 2,000, the
  // floor is the larger of 8,000 and 7,000, that is 8,000. It is only stored here and is compared
  // with the tax in FederalRefundablesAndNetTax.
  R->MinimumTaxFloor = std::max(split12 + std::max(regular, amt), std::max(amt, split14));
  // No floor applies in the last year of life, so the minimum tax has no effect then.
  if (y == P->LifeExpYear()) R->MinimumTaxFloor = 0;

  // A negative taxable income is cleared only after the minimum-tax base has used it.
  if (Final && ti1 < 0 && AD(kaTI1)) AD(kaTI1)->SetVal(CurPersonID, 0);

  // Basic federal tax.
  R->FederalTax = std::max(0.0, R->FederalTax - R->CreditTotal);
  if (R->TOSIApplies && Final) SetCurPartyBalanceValue("T1206s15", R->FederalTax);
  R->BasicFederalTax = R->FederalTax;
  // Starts the second group of credits. Without the reset, those already deducted would come off
  // again in the net tax.
  R->CreditTotal = 0;
  AddTaxLine("BSFTX", 1025, 1, R->FederalTax);

  // Political contributions (a Quebec resident's bands kept as they stand).
  const double political =
      CurResidence == kFedTaxQuebec
          ? FederalPoliticalCreditBands(100, 1.0, 400, 0.5, 0, 310)
          : FederalPoliticalCreditBands(FedPoliticalBand1, FedPoliticalRate1, FedPoliticalBand2, FedPoliticalRate2,
                                        FedPoliticalRate3, FedPoliticalMaxCredit);
  R->FederalPoliticalCredit = political;
  if (political > 0) {
    R->CreditTotal += political;
    AddTaxLine("TC_FPOL", 1024, 0, political);
  }

  // Labour-sponsored funds.
  const double labour = CurYear == zq::CurYear ? CurPartyBalanceValue("1530", false)
                                               : PartyValueIn(LabourCreditCarryWork.get(), CurPersonID);
  // Credit of 1,000 gives 750 this year and leaves 250 for the next.
  R->LabourFundCredit = std::min(labour, kLabourFundCap);
  R->CreditTotal += R->LabourFundCredit;
  AddTaxLine("TC_LBR", 1024, 0, R->LabourFundCredit);
  // Written only in the final run, so that trial runs of the same year do not use up the
  // carry-over.
  if (Final && LabourCreditCarryWork) LabourCreditCarryWork->SetVal(CurPersonID, MaxZero(labour - R->LabourFundCredit));

  const double otherCredits = CurPartyValueIn(AD(kaTC_XX));
  if (otherCredits > 0) {
    R->CreditTotal += otherCredits;
    AddTaxLine("TC_XX", 1024, 0, otherCredits);
  }

  // The province and residence item of the year, which the provincial return reads after this pass.
  CurResidence = Model->Residences ? Model->Residences->Find(CurPersonID, CurYear, true) : 0;
  CurResidenceItem = Model->Residences ? Model->Residences->FindItem(CurPersonID, CurYear) : nullptr;
  // A residence that is not in the list falls back to row 13.
  int row = 13;
  for (int i = 0; i < 13; ++i)
    if (kSplitIncomeProvCodes[i] == CurResidence) row = i + 1;

  if (R->TOSIApplies) {
    // These helpers read and write the form lines as balances of the current person, so each line
    // below sees the lines put before it and the sequence must not be changed.
    auto s = [this](const char* n) { return CurPartyBalanceValue(n, false); };
    auto put = [this](const char* n, double v) { SetCurPartyBalanceValue(n, v); };
    put("T1206s16", R->CreditTotal);
    put("T1206s17", MaxZero(s("T1206s15") - s("T1206s16")));
    put("T1206s18", std::max(s("T1206s14"), s("T1206s17")));
    put("T1206s19", s("T1206s4"));
    put("T1206s20", GetT1206ProvRate(row, 0, y));
    put("T1206s21", s("T1206s19") * s("T1206s20"));
    put("T1206s22", s("T1206s8"));
    put("T1206s23", GetT1206ProvRate(row, 2, y));
    put("T1206s24", s("T1206s22") * s("T1206s23"));
    put("T1206s25", s("T1206s7"));
    put("T1206s26", GetT1206ProvRate(row, 3, y));
    put("T1206s27", s("T1206s25") * s("T1206s26"));
    put("T1206s28", s("T1206s24") + s("T1206s27"));
    put("T1206s29", s("T1206s21") - s("T1206s28"));
    put("T1206s30", 0);
    put("T1206s31", s("T1206s29") - s("T1206s30"));
  }
}

// Finds the province in the table and adds up the household's amounts; a province that is not
// listed gets zero.
double TKXEngine::ClimateCreditOf(std::int32_t Province, bool Single, int Children, double FamilyIncome,
                                  const TTaxYear& Tax) {
  static const TClimateAmounts kAmounts[] = {
      {892, &ONClimateIncentiveBase, &ONClimateIncentiveSpouse, &ONClimateIncentiveChild},
      {886, &BCClimateCreditBase, &BCClimateCreditSpouse, &BCClimateCreditChild},
      {885, &ABClimateIncentiveBase, &ABClimateIncentiveSpouse, &ABClimateIncentiveChild},
      {887, &MBClimateIncentiveBase, &MBClimateIncentiveSpouse, &MBClimateIncentiveChild},
      {895, &SKClimateIncentiveBase, &SKClimateIncentiveSpouse, &SKClimateIncentiveChild},
      {889, &NLClimateIncentiveBase, &NLClimateIncentiveSpouse, &NLClimateIncentiveChild},
      {890, &NSClimateIncentiveBase, &NSClimateIncentiveSpouse, &NSClimateIncentiveChild},
      {893, &PEClimateIncentiveBase, &PEClimateIncentiveSpouse, &PEClimateIncentiveChild},
  };
  for (const TClimateAmounts& a : kAmounts) {
    if (a.Code != Province) continue;
    const double base = Tax(*a.Base), spouse = Tax(*a.Spouse), child = Tax(*a.Child);
    double credit = base;
    // A single parent's first child counts at the spouse amount. With a base of 400, spouse 200,
    // child 100 and three children, a single parent gets 400 + 200 + 200 = 800 and a couple 400 +
    // 200 + 300 = 900.
    if (Single && Children > 0) credit = base + spouse + (Children - 1) * child;
    if (!Single) credit = base + spouse + Children * child;
    // Only this province tests income: 2 percent of the family income above the threshold comes
    // off, so 10,000 too much cuts 500 to 300. A single person with children uses the family
    // threshold.
    if (Province == 886) {
      const double threshold = Single && Children == 0 ? Tax(BCClimateCreditThresholdSingle)
                                                       : Tax(BCClimateCreditThresholdFamily);
      credit = MaxZero(credit - 0.02 * MaxZero(FamilyIncome - threshold));
    }
    return credit;
  }
  return 0;
}

// Turns an amount calculated for a year into what is paid during the calendar year, where the
// first half rests on the previous year's calculation and the second half on this year's. The
// first projection year has its own branch, which calculates the previous year through Compute
// instead of reading it from the account.
double TKXEngine::PaidInYear(TKXAcc CalcAccount, double Amount, const std::function<double()>& Compute) {
  if (CurYear == zq::CurYear) {
    int firstHalf = 6, secondHalf = 6;
    const int month = zq::CurMonth;
    if (month > 6) {
      firstHalf = 0;
      // A start in September leaves 13 - 9 = 4 months, so an amount of 1,200 pays 400 and nothing
      // is taken from the year before.
      secondHalf = 13 - month;
    } else {
      firstHalf = 7 - month;
    }
    double paid = secondHalf * Amount / 12;
    if (firstHalf != 0) {
      const std::int32_t saved = CurYear;
      // The guard puts CurYear back even if Compute throws. A year left one too low would shift
      // everything calculated afterwards.
      struct TRestore {
        std::int32_t& Year;
        std::int32_t Value;
        ~TRestore() { Year = Value; }
      } restore{CurYear, saved};
      // Compute takes no year argument, so the member itself is moved back for the call.
      CurYear = saved - 1;
      paid += 6.0 / 12 * Compute();
    }
    return paid;
  }
  // Relies on the caller having stored each year's calculated amount in this account. With 600
  // last year and 1,000 now, 800 is paid; without the account the earlier half is zero.
  const TAccount* a = Acc(CalcAccount);
  const double prev = a ? a->FindVal(CurYear - 1, CurPersonID) : 0;
  return 0.5 * prev + 0.5 * Amount;
}

// Works out the refundable amounts first and then takes the tax down to its net figure. The order
// of the deductions, the floor, the abatement and the additions decides the result.
void TKXEngine::FederalRefundablesAndNetTax(bool Final) {
  TKXPersonRec* R = CurPersonRec;
  TParticipant* P = CurParticipant;

  // Climate credit, claimed by the highest-income principal.
  R->ClimateActionCredit = 0;
  // One person claims for the household, so everyone else keeps zero. The second test covers the
  // case where both pointers are null.
  if (P == HighestIncomePrincipal && P) {
    int children = 0;
    for (int i = 0; i < Model->Participants.Count(); ++i) {
      const TParticipant* q = Model->Participants.Get(i);
      int by = 0, bm = 0, bd = 0;
      DecodeDate(q->Birthday(), by, bm, bd);
      // Takes participants with relation status 4 up to age 17; the birth year test leaves out
      // children not yet born in the year.
      if (q->fRelStatus == 4 && q->AgeInYear(CurYear) <= 17 && by <= CurYear) ++children;
    }
    double income = R->NetIncome;
    if (R->Spouse && SpouseRec) income += SpouseRec->NetIncome;
    R->ClimateActionCredit = ClimateCreditOf(CurResidence, SpouseRec == nullptr, children, income, TaxYear());
    if (Final && R->ClimateActionCredit > 0) {
      // Two of these postings add to what is already there, so they are kept to the final run;
      // trial runs would pile them up.
      if (TAccountDate* d = AD(kaI1)) d->SumVal(CurPersonID, R->ClimateActionCredit);
      if (TAccountDate* d = AD(kaI1_RFND)) d->SumVal(CurPersonID, R->ClimateActionCredit);
      if (TAccountDate* d = AD(kaI1_RFND_CL)) d->SetVal(CurPersonID, R->ClimateActionCredit);
    }
  }

  // Refundable medical supplement (every person), spread over the payment year.
  {
    const double a = CalcRefundableMedicalSupplement();
    // Stored in every run and before PaidInYear, because next year's call reads it as the previous
    // amount.
    if (TAccount* acc = Acc(kaI1FTCRMECalc)) acc->FindOrAdd(CurYear)->SetVal(CurPersonID, a);
    R->RefundableMedicalSupplement = PaidInYear(kaI1FTCRMECalc, a, [this] { return CalcRefundableMedicalSupplement(); });
    if (Final && R->RefundableMedicalSupplement > 0) {
      if (TAccountDate* d = AD(kaI1_FTC)) d->SumVal(CurPersonID, R->RefundableMedicalSupplement);
      SetPartyBalanceValue("I1_FTC_RME", CurYear, CurPersonID, R->RefundableMedicalSupplement);
    }
  }

  // Working income benefit (principals).
  R->WorkingIncomeBenefit = 0;
  if (P && P->fStatus == 1) {
    const double a = CalcWorkingIncomeBenefit();
    // The calculated amount is stored, not the paid one; storing the paid one would spread it
    // twice.
    if (TAccount* acc = Acc(kaI1FTCCWBCalc)) acc->FindOrAdd(CurYear)->SetVal(CurPersonID, a);
    R->WorkingIncomeBenefit = PaidInYear(kaI1FTCCWBCalc, a, [this] { return CalcWorkingIncomeBenefit(); });
    if (Final && R->WorkingIncomeBenefit > 0) {
      if (TAccountDate* d = AD(kaI1_FTC)) d->SumVal(CurPersonID, R->WorkingIncomeBenefit);
      SetPartyBalanceValue("I1_FTC_CWB", CurYear, CurPersonID, R->WorkingIncomeBenefit);
    }
  }

  // Net federal tax.
  R->FederalTax = std::max(0.0, R->FederalTax - R->CreditTotal);
  R->CreditTotal = 0;
  if (R->TOSIApplies && CurPartyBalanceValue("T1206s5", false) > 0)
    R->FederalTax = CurPartyBalanceValue("T1206s18", false);
  const double resp = CurPartyBalanceValue("TI1_RESP1", false);
  // Added after the credits, so they cannot reduce this part.
  R->FederalTax = std::max(0.0, R->FederalTax + resp);
  AddTaxLine("RESP1", 1024, 0, resp);
  // The floor is tested before the refundable credits, which can therefore still take the tax
  // below it.
  if (R->MinimumTaxFloor > 0 && R->MinimumTaxFloor > R->FederalTax) R->FederalTax = R->MinimumTaxFloor;
  AddTaxLine("NTFTX", 1025, 0, R->FederalTax);
  const double v849 = CurPartyBalanceValue("849", false);
  // Refundable credits beyond the tax do not make it negative.
  R->FederalTax = MaxZero(R->FederalTax + v849 - R->RefundableCredits);
  // The Quebec abatement is taken on the federal tax alone: the OAS recovery and the enhanced
  // self-employed contribution are added after it, whole.
  if (CurResidence == kFedTaxQuebec) {
    // Federal tax of 10,000 is abated by 1,650 and leaves 8,350.
    const double abatement = kQuebecAbatement * R->FederalTax;
    AddTaxLine("FTQA", 1025, 0, abatement);
    R->FederalTax -= abatement;
  }
  R->FederalTax = MaxZero(R->FederalTax + R->OASRecovery + R->CppSelfEmployedEnhanced);
  if (Final)
    if (TAccountDate* d = AD(kaFTax)) d->Add(CurPersonID, R->FederalTax);

  AddTaxLine("P310", 1024, 0, R->CppSelfEmployedEnhanced);
  AddTaxLine("P235_0", 1024, 0, v849);
  AddTaxLine("P422", 1024, 0, R->OASRecovery);
  AddTaxLine("P449", 1024, 0, R->ClimateActionCredit);
  AddTaxLine("P452", 1024, 0, R->RefundableMedicalSupplement);
  // The line key changes with the year 2019.
  AddTaxLine(CurYear > 2018 ? "P453_1" : "P453", 1024, 0, R->WorkingIncomeBenefit);
  AddTaxLine("P459", 1024, 0, R->RefundableCredits);
  AddTaxLine(CurResidence == kFedTaxQuebec ? "PYFTX_PQ" : "PYFTX", 1025, 0, R->FederalTax);
}

}  // namespace zq
