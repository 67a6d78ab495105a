// Tax totals of the Canadian personal engine: each person's federal and provincial taxes turned
// into the year's tax accounts, the foreign tax of a person taxed abroad in place of the Canadian
// taxes, the first-year proration, the tax expense or the refund, and the tax on a split pension
// moved from the spouse who received the pension to the spouse who gave it.
#include <algorithm>
#include <cstdint>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

// Adds to what the person already has on the date, where TotalsSetIn replaces it. With a null Date
// both post nothing.
void TotalsSumIn(TAccountDate* Date, std::int32_t PeopleID, double Value) {
  if (Date) Date->SumVal(PeopleID, Value);
}

void TotalsSetIn(TAccountDate* Date, std::int32_t PeopleID, double Value) {
  if (Date) Date->SetVal(PeopleID, Value);
}

// The participant writes its foreign-tax lines while this lives.
struct TWriteT1Taxes {
  // P must not be null, as the constructor reads through it. The flag returns to the value found,
  // not to false, so a flag that was already on stays on.
  TParticipant* P;
  bool Saved;
  explicit TWriteT1Taxes(TParticipant* aP) : P(aP), Saved(aP->WriteT1Taxes) { P->WriteT1Taxes = true; }
  ~TWriteT1Taxes() { P->WriteT1Taxes = Saved; }
  TWriteT1Taxes(const TWriteT1Taxes&) = delete;
  TWriteT1Taxes& operator=(const TWriteT1Taxes&) = delete;
};

}  // namespace

// Needs a current participant, which TaxTotalsForPerson tests before the call. The rates are
// percentages, hence the divisions by 100. The record's taxes, credits and NonProratedIncomeShare
// are overwritten, so the caller must read them only afterwards.
void TKXEngine::InternationalTaxForPerson() {
  TKXPersonRec* R = CurPersonRec;
  TParticipant* P = CurParticipant;
  R->FederalTax = R->ProvTax = R->CreditTotal = 0;
  // Interest, dividends and capital gains stay out of this sum because each is taxed below at its
  // own rate.
  const double regular = R->EmploymentIncome + R->OtherEmploymentIncome + R->OASIncome + R->CPPBenefits +
                         R->OtherPensions + R->ElectedSplitPension + R->EIBenefits + R->PartnershipIncome +
                         R->RDSPIncome + R->RentalIncome + R->SupportReceived + R->RRSPIncome +
                         R->OtherIncome + R->BusinessIncome + R->ProfessionalIncome + R->CommissionIncome +
                         R->FarmingIncome + R->FishingIncome;
  const double interest = R->InterestIncome;
  const double dividends = CurPartyValueIn(AD(kaTI1_D_G)) + CurPartyValueIn(AD(kaTI_D_L)) + CurPartyValueIn(AD(kaTI_D_O));
  const double gains = R->CapitalGainsNonReg;
  P->SetIntrnlTaxIncome(ITAX_Regular, regular);
  P->SetIntrnlTaxIncome(ITAX_Interest, interest);
  P->SetIntrnlTaxIncome(ITAX_Dividends, dividends);
  P->SetIntrnlTaxIncome(ITAX_CG, gains);
  const double D = CurPartyBalanceValue("854", false) + CurPartyBalanceValue("850", false);
  const auto fed = [P](TInternationalTax k) { return P->GetIntrnlTaxRateFed(k); };
  const auto prov = [P](TInternationalTax k) { return P->GetIntrnlTaxRateProv(k); };

  // The deductions reduce the federal base only.
  R->FederalTax = fed(ITAX_Regular) * std::max(0.0, regular - D) / 100;
  R->ProvTax = prov(ITAX_Regular) * regular / 100;
  R->FederalTax += fed(ITAX_Interest) * interest / 100 + fed(ITAX_Dividends) * dividends / 100;
  R->ProvTax += prov(ITAX_Interest) * interest / 100 + prov(ITAX_Dividends) * dividends / 100;
  // Gains pass through two percentages: gains of 10,000 at an inclusion rate of 50 give 5,000
  // included, and a tax rate of 20 on that gives 1,000 of tax.
  const double fedIncluded = fed(ITAX_CGInclusionRate) * gains / 100;
  const double provIncluded = prov(ITAX_CGInclusionRate) * gains / 100;
  const double fedGainsTax = fed(ITAX_CGTaxRate) * fedIncluded / 100;
  const double provGainsTax = prov(ITAX_CGTaxRate) * provIncluded / 100;
  R->FederalTax += fedGainsTax;
  R->ProvTax += provGainsTax;

  {
    TWriteT1Taxes writing(P);
    AddTaxLine("*FTX1", 0, 1, 0);
    // With deductions the rate is shown on the net line, since that is the amount taxed; without
    // them the income line carries the rate itself.
    if (D > 0) {
      AddTaxLine("INTRNL_REG", 512, 1, regular);
      AddTaxLine("INTRNL_DED", 512, 0, D);
      AddTaxLineAlt("INTRNL_NTI", 512, 0, std::max(0.0, regular - D), fed(ITAX_Regular));
    } else {
      AddTaxLineAlt("INTRNL_REG", 512, 1, regular, fed(ITAX_Regular));
    }
    AddTaxLineAlt("INTRNL_INT", 512, 0, interest, fed(ITAX_Interest));
    AddTaxLineAlt("INTRNL_DIV", 512, 0, dividends, fed(ITAX_Dividends));
    AddTaxLineAlt("INTRNL_CG", 512, 0, fedIncluded, fed(ITAX_CGTaxRate));
    AddTaxLine("FTX", 2049, 0, R->FederalTax);
    AddTaxLine("*SPTX", 0, 1, 0);
    AddTaxLineAlt("INTRNL_REG", 512, 1, regular, prov(ITAX_Regular));
    AddTaxLineAlt("INTRNL_INT", 512, 0, interest, prov(ITAX_Interest));
    AddTaxLineAlt("INTRNL_DIV", 512, 0, dividends, prov(ITAX_Dividends));
    AddTaxLineAlt("INTRNL_CG", 512, 0, provIncluded, prov(ITAX_CGTaxRate));
    AddTaxLine("PTX", 2049, 0, R->ProvTax);
    AddTaxLine("TX", 2049, 0, R->FederalTax + R->ProvTax);
  }
  const double total = R->FederalTax + R->ProvTax;
  // A share of the tax, not of the income: 3,000 of gains tax in a total of 10,000 gives 0.3,
  // which the first year then leaves unprorated. The test avoids dividing by a zero total.
  R->NonProratedIncomeShare = total > 0 ? (fedGainsTax + provGainsTax) / total : 0;
}

void TKXEngine::TaxTotalsForPerson() {
  TKXPersonRec* R = CurPersonRec;
  TParticipant* P = CurParticipant;
  const TModelInfoRec* info = Model->PModelInfo();
  if (P && P->DoNotApplyIncomeTaxesForYear(CurYear)) R->FederalTax = R->ProvTax = R->CreditTotal = 0;
  // Comes after the exemption above, so a person with both settings for the year still bears the
  // foreign tax.
  if (P && P->ApplyInternationalTaxesForYear(CurYear)) InternationalTaxForPerson();

  const bool firstYear = CurYear == std::int32_t(zq::CurYear);
  const TDateTime start = TDateTime(zq::CurDate);
  const double T = R->FederalTax + R->ProvTax - R->CreditTotal;
  double payable = T;
  // Only the first year is prorated. With T 10,000, a non-prorated share of 0.3 and an
  // Entry8997Share of 0.1, 7,000 is prorated, 2,000 is added whole and 1,000 is left out of the
  // payable amount.
  if (firstYear)
    payable = ProrateFromMonth(start, (1 - R->NonProratedIncomeShare) * T) +
              (R->NonProratedIncomeShare - R->Entry8997Share) * T;

  TotalsSetIn(AD(kaPTax), CurPersonID, R->ProvTax);
  TotalsSetIn(AD(kaPTxCr), CurPersonID, R->CreditTotal);
  ReplaceTaxOutputLine("*PTX", R->ProvTax);
  ReplaceTaxOutputLine("*PTC", R->CreditTotal);
  AddTaxLine("TX", 1025, 0, T);
  // Replaces the first bracket tax that TaxableIncomeForPerson posted to the same account.
  TotalsSetIn(AD(kaE1_IT_T1_F), CurPersonID, R->FederalTax);

  // The giver bears the receiver's tax on the split pension: the receiver's tax in the share of
  // its total income that the pension makes up (none without a total income). A year computed
  // again keeps no share of an earlier computation.
  double J = 0;
  // A negative transfer marks the giver, a positive one the receiver. A giver whose own T is a
  // refund takes no share, so J stays 0 and the receiver keeps the tax.
  if (T >= 0 && info && (info->TaxOpt & 0x80) != 0 && R->SplitPensionTransfer < 0) {
    const TKXPersonRec* S = R->SpouseID != -1 ? GetPersonRecord(R->SpouseID, false) : nullptr;
    if (S && S->TotalIncome > 0) {
      // For a receiver with a tax of 12,000, a transfer of 10,000 and a total income of 60,000, J
      // is 12,000 * 10,000 / 60,000 = 2,000.
      J = S->FederalTax + S->ProvTax - S->CreditTotal;
      if (firstYear) J = ProrateFromMonth(start, J);
      J = J * S->SplitPensionTransfer / S->TotalIncome;
    }
  }
  // A zero is written only when the year already has a date in this account, to overwrite an older
  // share; otherwise no entry is made for it.
  if (J != 0 || Model->Balance->FindAccountDate("E1_IT_ITSP", CurYear)) SetCurPartyBalanceValue("E1_IT_ITSP", J);

  if (T >= 0) {
    TotalsSetIn(AD(kaE1_IT_T1_P), CurPersonID, R->ProvTax);
    TotalsSumIn(AD(kaE1), CurPersonID, J);
    TotalsSetIn(AD(kaE1_IT_T1), CurPersonID, payable);
    const double entered = CurPartyBalanceValue("E_IT", false);
    TotalsSetIn(AD(kaE1_IT), CurPersonID, entered + payable + J);
    TotalsSumIn(AD(kaE1), CurPersonID, payable);
    // The full-year figure: T before proration, and without J. In later years payable equals T, so
    // it differs from kaE1_IT only by J.
    TotalsSetIn(AD(kaE1ITFULL), CurPersonID, entered + T);
  } else {
    // A refund.
    TotalsSetIn(AD(kaE1_IT_T1_F), CurPersonID, 0);
    // payable is negative here, so it is negated to post the refund as positive income. J is 0 in
    // this branch and needs no posting.
    TotalsSumIn(AD(kaI1_RFND), CurPersonID, -payable);
    TotalsSumIn(AD(kaI1_RFND_TR), CurPersonID, -payable);
    TotalsSumIn(AD(kaI1), CurPersonID, -payable);
  }
}

void TKXEngine::SplitPensionTaxToGiver() {
  const TKXPersonRec* R = CurPersonRec;
  // Acts for the receiver only; the giver's negative transfer ends here.
  if (!(R->SplitPensionTransfer > 0) || R->SpouseID == -1) return;
  const double J = Model->Balance->FindVal("E1_IT_ITSP", CurYear, R->SpouseID, 0);
  if (!(J > 0)) return;
  // Takes off the same J that the giver's kaE1_IT and kaE1 gained, so the couple's sum in those
  // two accounts is unchanged.
  for (TKXAcc s : {kaE1_IT_T1, kaE1_IT, kaE1}) TotalsSumIn(AD(s), CurPersonID, -J);
}

void TKXEngine::RunTaxTotals() {
  if (!YearPersons) return;
  for (int i = 0; i < YearPersons->Count(); ++i) {
    CurPersonID = YearPersons->AccountVal(i)->PeopleID;
    CurParticipant = Model->GetParticipantByID(CurPersonID);
    CurPersonRec = GetPersonRecord(CurPersonID, true);
    SetResidenceAndSpouse();
    TaxTotalsForPerson();
  }
  // A second pass, because a receiver may stand before the giver in the list. The giver's J must
  // be posted first, and the receiver's own totals too, since TaxTotalsForPerson sets kaE1_IT_T1
  // and kaE1_IT and would wipe out an earlier subtraction.
  for (int i = 0; i < YearPersons->Count(); ++i) {
    CurPersonID = YearPersons->AccountVal(i)->PeopleID;
    CurParticipant = Model->GetParticipantByID(CurPersonID);
    CurPersonRec = GetPersonRecord(CurPersonID, true);
    SplitPensionTaxToGiver();
  }
}

}  // namespace zq
