// The own items of Alberta, British Columbia and Manitoba in the tax pass of the provincial
// returns, and the small helpers that the items of every province share. Each item is a step of
// its province's row (ZQFnKXEngine_ProvincialTax.cpp) and writes its line.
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

// ---------------------------------------------------------------------------------------------
// Shared helpers

double TKXEngine::ProvFamilyIncome() const {
  const TKXPersonRec* R = CurPersonRec;
  // The person's own net income comes from the record, the spouse's from the kaTI1_NI account by
  // ID, so the sum doesn't depend on SpouseRec, which a visit may leave null for a person with a
  // spouse.
  double income = R->NetIncome;
  if (R->Spouse) income += PartyValueIn(AD(kaTI1_NI), R->Spouse->ID);
  return income;
}

// The claim is the smallest of the amount, its cap and the tax that earlier credits have left,
// floored at 0. With Amount 300, Cap 250, ProvTax 1000 and CreditTotal 900 the result is 100.
// ProvTax itself stays as it was; the credit only enters CreditTotal.
double TKXEngine::ProvCreditWithinTax(const std::string& Line, std::uint16_t Format, std::uint8_t Kind,
                                      double Amount, double Cap) {
  TKXPersonRec* R = CurPersonRec;
  const double amount = MaxZero(std::min({Amount, Cap, R->ProvTax - R->CreditTotal}));
  AddTaxLine(Line, Format, Kind, amount);
  R->CreditTotal += amount;
  return amount;
}

// Unlike ProvCreditWithinTax, this lowers ProvTax directly and ignores CreditTotal. A tax already
// below 0 gives an amount of 0 and isn't pushed lower, but the line is still written.
double TKXEngine::ProvReduceTax(const std::string& Line, std::uint16_t Format, double Amount) {
  TKXPersonRec* R = CurPersonRec;
  const double amount = MaxZero(std::min(Amount, R->ProvTax));
  AddTaxLine(Line, Format, 0, amount);
  R->ProvTax -= amount;
  return amount;
}

// ---------------------------------------------------------------------------------------------
// Alberta

void TKXEngine::ProvABRoyaltyCredit(const TProvTaxRow&, bool) {
  if (!ProvFirstYearApplies()) return;
  // The entry is taken in full, without a limit at the tax, so ProvTax may fall below 0 here. Code
  // that uses ProvTax as a limit afterwards has to floor it, as ProvABStockSavings does.
  const double value = ProvFirstYearEntry("ROY");
  AddTaxLine("AB_ITC", 1025, 1, value);
  CurPersonRec->ProvTax -= value;
}

// The stock savings credit not used by the tax waits in the pool for the next year; a first-year
// entry replaces what the pool holds.
void TKXEngine::ProvABStockSavings(const TProvTaxRow&, bool Final) {
  TKXPersonRec* R = CurPersonRec;
  TAccountDate* pool = ABStockSavingsPool.get();
  double value = PartyValueIn(pool, CurPersonID);
  if (ProvFirstYearApplies()) value = ProvFirstYearEntry("SSPU");
  // The room offered to the pool is the tax less the credits already counted: ProvTax 900 with
  // CreditTotal 700 leaves 200. Final is passed on because an estimate run must not change what
  // carries into the next year.
  value = ProvUsePool(pool, value, MaxZero(R->ProvTax - R->CreditTotal), Final);
  AddTaxLine("AB_SSP", 512, 0, value);
  R->CreditTotal += value;
}

// ---------------------------------------------------------------------------------------------
// British Columbia

void TKXEngine::ProvBCReduction(const TProvTaxRow&, bool) {
  TKXPersonRec* R = CurPersonRec;
  const TTaxYear Tax = TaxYear();
  double value = 0;
  // Three zones: below the threshold the full amount, from the threshold up to the limit the
  // amount less the rate on the excess, and at or above the limit nothing. With an amount of 400,
  // a rate of 0.03 and income 5000 over the threshold, 250 remains.
  if (R->NetIncome < Tax(BCReductionIncomeLimit)) {
    value = Tax(BCReductionAmount);
    if (R->NetIncome >= Tax(BCReductionThreshold))
      value = MaxZero(value - Tax(BCReductionRate) * (R->NetIncome - Tax(BCReductionThreshold)));
  }
  AddTaxLine("BC_RED", 1025, 0, value);
  R->ProvTax -= value;
}

void TKXEngine::ProvBCEmployeeInvestment(const TProvTaxRow&, bool) {
  if (!ProvFirstYearApplies()) return;
  // Both entries share one maximum, so the cap applies to their sum and not to each: entries of
  // 1500 and 1000 under a cap of 2000 give 2000.
  const double value =
      std::min(ProvFirstYearEntry("EVCC") + ProvFirstYearEntry("ESOP"), double(BCEmployeeInvestmentMax));
  AddTaxLine("BC_EINV", 1025, 0, value);
  CurPersonRec->ProvTax -= value;
}

void TKXEngine::ProvBCShares(const TProvTaxRow&, bool) {
  if (!ProvFirstYearApplies()) return;
  const double value = ProvFirstYearEntry("SHR");
  AddTaxLine("BC_SHR", 1025, 0, value);
  CurPersonRec->ProvTax -= value;
}

void TKXEngine::ProvBCSalesTaxCredit(const TProvTaxRow&, bool) {
  TKXPersonRec* R = CurPersonRec;
  double amount = BCSalesTaxCreditAmount;
  // From here on, income holds the excess over the threshold, not the income itself. It may be
  // negative, and the inner MaxZero below then makes the reduction 0 rather than letting it raise
  // the credit.
  double income = R->NetIncome - BCSalesTaxSingleThreshold;
  if (R->Spouse) {
    // A spouse changes both sides of the calculation: the amount grows and the excess is measured
    // from family income against the family threshold.
    amount += BCSalesTaxCreditSpouseAmount;
    income = ProvFamilyIncome() - BCSalesTaxFamilyThreshold;
  }
  double value = MaxZero(amount - MaxZero(BCSalesTaxReductionRate * income));
  if (value > std::max(R->ProvTax - R->CreditTotal, 0.0)) value = R->ProvTax - R->CreditTotal;
  AddTaxLine("BC_ST", 512, 1, value);
  R->CreditTotal += value;
}

// Contrast ProvBCEmployeeInvestment: this credit goes into CreditTotal and leaves ProvTax
// unchanged, so it belongs with the steps that count credits against the tax.
void TKXEngine::ProvBCVentureCapital(const TProvTaxRow&, bool) {
  if (!ProvFirstYearApplies()) return;
  const double value =
      std::min(ProvFirstYearEntry("EVCC10") + ProvFirstYearEntry("EVCCU"), double(BCVentureCapitalMax));
  AddTaxLine("BC_VC", 512, 0, value);
  CurPersonRec->CreditTotal += value;
}

void TKXEngine::ProvBCMiningExploration(const TProvTaxRow&, bool) {
  if (!ProvFirstYearApplies()) return;
  const double value = ProvFirstYearEntry("MINEX");
  AddTaxLine("BC_MINEX", 512, 0, value);
  CurPersonRec->CreditTotal += value;
}

// ---------------------------------------------------------------------------------------------
// Manitoba

void TKXEngine::ProvMBLabourSponsored(const TProvTaxRow&, bool) {
  if (!ProvFirstYearApplies()) return;
  TKXPersonRec* R = CurPersonRec;
  // "LS" is a base of which 15% counts, while "LSF" counts in full: 4000 and 100 give 600 + 100 =
  // 700, before the maximum and the remaining tax limit it.
  const double entry = 0.15 * ProvFirstYearEntry("LS") + ProvFirstYearEntry("LSF");
  const double value = MaxZero(std::min({entry, double(MBLabourSponsoredMax), R->ProvTax}));
  AddTaxLine("MB_LS", 1025, 0, value);
  R->ProvTax -= value;
}

void TKXEngine::ProvMBEquity(const TProvTaxRow&, bool) {
  if (!ProvFirstYearApplies()) return;
  TKXPersonRec* R = CurPersonRec;
  // The entry counts at its full value, with no rate. Including ProvTax in the minimum and
  // flooring the result keeps this step from taking the tax below 0.
  const double value = MaxZero(std::min({ProvFirstYearEntry("EDEV"), double(MBEquityMax), R->ProvTax}));
  AddTaxLine("MB_EDEV", 1025, 0, value);
  R->ProvTax -= value;
}

// The mineral exploration pool takes the first-year entry in the final run and gives up what the
// tax uses; it is never cleared.
void TKXEngine::ProvMBExploration(const TProvTaxRow&, bool Final) {
  TKXPersonRec* R = CurPersonRec;
  TAccountDate* pool = MBExplorationCreditPool.get();
  // The entry must be deposited before the pool is read below, so that it can be used in the same
  // year. With 500 in the pool, an entry of 200 and a tax of 600, the pool rises to 700, gives 600
  // and keeps 100.
  if (Final && pool && ProvFirstYearApplies())
    pool->SetVal(CurPersonID, MaxZero(PartyValueIn(pool, CurPersonID) + ProvFirstYearEntry("TCMinExpl")));
  double value = PartyValueIn(pool, CurPersonID);
  if (R->ProvTax < value) value = MaxZero(R->ProvTax);
  AddTaxLine("MB_MINEXPL", 1025, 0, value);
  R->ProvTax -= value;
  // The pool is read again instead of reusing an earlier figure, because it already includes the
  // deposit above. Only the part used is taken out.
  if (Final && pool) pool->SetVal(CurPersonID, PartyValueIn(pool, CurPersonID) - value);
}

void TKXEngine::ProvMBPersonalCredit(const TProvTaxRow&, bool) {
  // One claim covers the household, made by the higher-income principal. The null test comes first
  // because two null pointers would compare equal and pass the second test.
  if (!CurParticipant || CurParticipant != HighestIncomePrincipal) return;
  TKXPersonRec* R = CurPersonRec;
  const std::int32_t y = CurYear;
  double amount = MBPersonalBasic;
  if (CurParticipant->AgeInYear(y) > 64) amount += MBPersonalAgeDisability;
  if (const TParticipant* s = R->Spouse) {
    amount += MBPersonalBasic;
    if (s->AgeInYear(y) > 64) amount += MBPersonalAgeDisability;
    if (s->fDisabled) amount += MBPersonalAgeDisability;
  }
  if (R->EligibleDependant) amount += MBPersonalBasic;
  if (CurParticipant->fDisabled) amount += MBPersonalAgeDisability;
  for (int i = 0; i < Model->Participants.Count(); ++i) {
    const TParticipant* p = Model->Participants.Get(i);
    if (!p || p == CurParticipant || p->TaxStatus(y) != 5 || p->LifeExpYear() < y) continue;
    // The additions stack: a disabled dependant of 18 or over brings the disability and the adult
    // amounts, a disabled one under 18 the disability and the child amounts.
    if (p->fDisabled) {
      amount += MBPersonalAgeDisability;
      if (p->AgeInYear(y) > 17) amount += MBPersonalAdultDependant;
    }
    if (p->AgeInYear(y) < 18) amount += MBPersonalChild;
  }
  // The household's whole amount is reduced by a rate on family income from the first dollar, with
  // no threshold. The result isn't limited to the tax, so CreditTotal may exceed ProvTax.
  const double value = MaxZero(amount - MBPersonalReductionRate * ProvFamilyIncome());
  R->CreditTotal += value;
  AddTaxLine("MB_PERS", 544, 0, value);
}

void TKXEngine::ProvMBEducationProperty(const TProvTaxRow&, bool) {
  TKXPersonRec* R = CurPersonRec;
  double value = MaxZero(MBEdPropRentRate * CurPartyBalanceValue("E1_H_E_RE", false) - MBEdPropDeduction);
  const bool senior = CurParticipant && CurParticipant->AgeInYear(CurYear) > 64;
  // Income reduces the maximum, not the claim. If the rent share less the deduction is 500 and the
  // reduced maximum is 420, the credit is 420; a claim of 300 under the same maximum stays 300.
  const double maximum =
      MaxZero((senior ? MBEdPropSeniorMax : MBEdPropMax) - MBEdPropReductionRate * ProvFamilyIncome());
  value = std::min(value, maximum);
  if (value > 0) {
    R->CreditTotal += value;
    AddTaxLine("MB_EDPROP", 544, 0, value);
  }
}

}  // namespace zq
