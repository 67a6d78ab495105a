// The own items of New Brunswick, Newfoundland and Labrador, Nova Scotia and Prince Edward Island
// in the tax pass of the provincial returns: the low-income reductions, the investment credits
// entered for the first year, Nova Scotia's political, age and children's activity credits and
// Prince Edward Island's surtax of 2023.
#include <algorithm>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

namespace {

// Applies the four Atlantic provinces' own reductions, credits and surtax to the current person's
// provincial tax. The low-income methods build a family amount, take off a share of the family
// income above a threshold and hand the rest to ProvReduceTax. First-year credits do nothing
// unless ProvFirstYearApplies; most pass their entry and its maximum to ProvCreditWithinTax. The
// others add a tax line and raise CreditTotal themselves. The methods share the person's record,
// so ProvTax and CreditTotal carry over from one to the next.
int ProvHouseholdChildren(const TKXEngine& E) {
  int n = 0;
  for (int i = 0; i < E.Model->Participants.Count(); ++i)
    if (E.IsHouseholdChild(E.Model->Participants.Get(i))) ++n;
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// New Brunswick

void TKXEngine::ProvNBLowIncome(const TProvTaxRow&, bool) {
  TKXPersonRec* R = CurPersonRec;
  const TTaxYear Tax = TaxYear();
  const double each = Tax(NBLowIncomeAmount);
  double base = R->Spouse ? 2 * each : each;
  if (R->EligibleDependant) base += each;
  // The cap comes before the income reduction: with a base of 2,100, a cap of 1,400 and a
  // reduction of 300, 1,100 is left, not 1,400.
  base = std::min(base, Tax(NBLowIncomeMax));
  const double reduction = MaxZero(NBLowIncomeRate * (ProvFamilyIncome() - Tax(NBLowIncomeThreshold)));
  ProvReduceTax("NB_LOW", 1025, MaxZero(base - reduction));
}

// The entry is taken as the credit itself, with no rate applied; only the maximum limits the
// amount passed on.
void TKXEngine::ProvNBLabourSponsored(const TProvTaxRow&, bool) {
  if (!ProvFirstYearApplies()) return;
  ProvCreditWithinTax("NB_LS", 1025, 0, ProvFirstYearEntry("LS"), NBLabourSponsoredMax);
}

void TKXEngine::ProvNBSmallBusiness(const TProvTaxRow&, bool) {
  if (!ProvFirstYearApplies()) return;
  ProvCreditWithinTax("NB_SB", 1025, 0, ProvFirstYearEntry("SB"), NBSmallBusinessMax);
}

// ---------------------------------------------------------------------------------------------
// Newfoundland and Labrador

void TKXEngine::ProvNFVentureCapital(const TProvTaxRow&, bool) {
  if (!ProvFirstYearApplies()) return;
  // Both entries are added before the rate, so they share one maximum.
  ProvCreditWithinTax("NF_LSVC", 513, 0,
                      NLVentureCapitalRate * (ProvFirstYearEntry("LSVC") + ProvFirstYearEntry("LSVC1")),
                      NLVentureCapitalMax);
}

void TKXEngine::ProvNFEquity(const TProvTaxRow&, bool) {
  if (!ProvFirstYearApplies()) return;
  ProvCreditWithinTax("NF_EQ", 513, 0, ProvFirstYearEntry("EQ") + ProvFirstYearEntry("EQU"), NLEquityMax);
}

// After the tax line: the tax line shows the tax before it, the form's value the tax after it.
void TKXEngine::ProvNFLowIncome(const TProvTaxRow&, bool) {
  TKXPersonRec* R = CurPersonRec;
  double base = NLLowIncomeAmount;
  if (R->Spouse) base += NLLowIncomeFamilyAmount;
  if (R->EligibleDependant) base += NLLowIncomeFamilyAmount;
  const double reduction = MaxZero(NLLowIncomeRate * (ProvFamilyIncome() - TaxYear()(NLLowIncomeThreshold)));
  // Here the cap comes after the income reduction, unlike New Brunswick's: a base of 2,100, a
  // reduction of 300 and a cap of 1,400 leave 1,400, so income first uses up the part above the
  // cap.
  ProvReduceTax("NF_LOW", 1025, std::min(MaxZero(base - reduction), double(NLLowIncomeMax)));
}

// ---------------------------------------------------------------------------------------------
// Nova Scotia

void TKXEngine::ProvNSLowIncome(const TProvTaxRow&, bool) {
  TKXPersonRec* R = CurPersonRec;
  double base = NSLowIncomeAmount;
  if (R->Spouse) base += NSLowIncomeSpouseAmount;
  if (R->EligibleDependant) base += NSLowIncomeDependantAmount;
  // Each household child adds the same amount, and no maximum applies to the total.
  base += NSLowIncomeChildAmount * ProvHouseholdChildren(*this);
  const double reduction = MaxZero(NSLowIncomeRate * (ProvFamilyIncome() - NSLowIncomeThreshold));
  ProvReduceTax("NS_LOW", 1025, MaxZero(base - reduction));
}

// Runs in every year, not just the first, and adds the capped value to CreditTotal without
// comparing it with the tax left.
void TKXEngine::ProvNSPolitical(const TProvTaxRow&, bool) {
  const double value = std::min(NSPoliticalRate * CurPartyValueIn(AD(kaTC_PP)), double(NSPoliticalMax));
  AddTaxLine("NS_POL", 1025, 1, value);
  CurPersonRec->CreditTotal += value;
}

void TKXEngine::ProvNSLabourSponsored(const TProvTaxRow&, bool) {
  if (!ProvFirstYearApplies()) return;
  ProvCreditWithinTax("NS_LS", 513, 0, 0.15 * ProvFirstYearEntry("LS"), NSLabourSponsoredMax);
}

void TKXEngine::ProvNSVentureCapital(const TProvTaxRow&, bool) {
  if (!ProvFirstYearApplies()) return;
  ProvCreditWithinTax("NS_VC", 513, 0, NSVentureCapitalRate * ProvFirstYearEntry("VC"), NSVentureCapitalMax);
}

// The entry counts up to its maximum whatever tax is left, as it does not go through
// ProvCreditWithinTax.
void TKXEngine::ProvNSTSCH(const TProvTaxRow&, bool) {
  if (!ProvFirstYearApplies()) return;
  const double value = std::min(ProvFirstYearEntry("TSCH"), double(NSTSCHMax));
  AddTaxLine("NS_TSCH", 512, 1, value);
  CurPersonRec->CreditTotal += value;
}

// All or nothing: the flat amount is due from age 65, and taxable income exactly at the limit
// already loses it.
void TKXEngine::ProvNSAgeCredit(const TProvTaxRow&, bool) {
  TKXPersonRec* R = CurPersonRec;
  if (!CurParticipant || CurParticipant->AgeInYear(CurYear) <= 64 || R->TaxableIncome >= NSAgeCreditIncomeLimit)
    return;
  const double value = NSAgeCreditAmount;
  AddTaxLine("NS_ATC", 512, 1, value);
  R->CreditTotal += value;
}

// The children's activity credit lowers this year's tax through the credit total; it is not
// also posted as next year's refund.
void TKXEngine::ProvNSChildActivity(const TProvTaxRow&, bool Final) {
  // One person claims for all the children, so that a couple does not count them twice.
  if (!CurParticipant || CurParticipant != HighestIncomePrincipal) return;
  double sum = 0;
  for (int i = 0; i < Model->Participants.Count(); ++i) {
    const TParticipant* p = Model->Participants.Get(i);
    if (!p || p->fRelStatus != 4 || p->AgeInYear(CurYear) > 18) continue;
    int y = 0, m = 0, d = 0;
    DecodeDate(p->Birthday(), y, m, d);
    // A child born in a later year would otherwise pass the age test above.
    if (y > CurYear) continue;
    // The maximum applies per child: with 500 as the maximum, amounts of 700 and 300 give 800.
    sum += std::min(Model->Balance->FindVal("TC_SAA", CurYear, p->ID, 0), double(NSSAAMax));
  }
  CurPersonRec->CreditTotal += sum;
  // The credit counts on each call, but the line is written only on the final one.
  if (Final && sum > 0) AddTaxLine("NS_SAA", 512, 1, sum);
}

// ---------------------------------------------------------------------------------------------
// Prince Edward Island

void TKXEngine::ProvPESurtax(const TProvTaxRow&, bool) {
  if (CurYear != 2023) return;
  TKXPersonRec* R = CurPersonRec;
  // A tenth of the tax above the indexed threshold: at a threshold of 12,500, tax of 15,000 adds
  // 250. It is added to ProvTax, so whatever reads the tax afterwards includes it.
  const double value = MaxZero(0.1 * (R->ProvTax - InflateByGovInflationRate(12500)));
  R->ProvTax += value;
  AddTaxLine("PE_SUR", 512, 1, value);
}

// The person and the spouse each bring their own age amount from 65, so a couple aged 66 and 63
// gets only the person's.
void TKXEngine::ProvPELowIncome(const TProvTaxRow&, bool) {
  TKXPersonRec* R = CurPersonRec;
  double base = PELowIncomeAmount;
  if (CurParticipant && CurParticipant->AgeInYear(CurYear) > 64) base += PELowIncomeAgeAmount;
  if (const TParticipant* s = R->Spouse) {
    base += PELowIncomeSpouseAmount;
    if (s->AgeInYear(CurYear) > 64) base += PELowIncomeSpouseAgeAmount;
  }
  if (R->EligibleDependant) base += PELowIncomeDependantAmount;
  base += PELowIncomeChildAmount * ProvHouseholdChildren(*this);
  const double reduction = MaxZero(PELowIncomeRate * (ProvFamilyIncome() - PELowIncomeThreshold));
  ProvReduceTax("PE_LOW", 1024, MaxZero(base - reduction));
}

}  // namespace zq
