// The trust year engine: the order of the steps, their run conditions and the change site; the
// step table and the engine slot of the driver.
#include "projection/trust/ZQFnGQEngine.h"

#include "foundation/ZQFnParty.h"
#include "model/ZQFnCurrent.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "projection/trust/ZQFnGQDistribute.h"
#include "projection/trust/ZQFnGQRunContext.h"
#include "projection/trust/ZQFnGQSettlors.h"

namespace zq {

TTrustSteps DefaultTrustSteps() {
  TTrustSteps s;
  s.PromissoryNotes = GqPromissoryNotes;
  s.PortfolioIncome = GqPortfolioIncome;
  s.Fees = GqFees;
  s.PensionContributions = GqPensionContributions;
  s.OpeningPools = GqOpeningPools;
  s.PersonalPropertyLossPool = GqPersonalPropertyLossPool;
  s.ReservesAndDonatedSecurities = GqReservesAndDonatedSecurities;
  s.CapitalGains = GqCapitalGains;
  s.Designations = GqDesignations;
  s.LossPoolsAndTaxableIncome = GqLossPoolsAndTaxableIncome;
  s.FederalTax = GqFederalTax;
  s.MinimumTaxFirstPart = GqMinimumTaxFirstPart;
  s.FederalTaxAfterMinimumTax = GqFederalTaxAfterMinimumTax;
  s.MinimumTaxSecondPart = GqMinimumTaxSecondPart;
  s.Schedule10 = GqSchedule10;
  s.ProvincialTax = GqProvincialTax;
  s.ReturnTotals = GqReturnTotals;
  s.TaxByPeriod = GqTaxByPeriod;
  s.Schedules3And4 = GqSchedules3And4;
  s.PayDownLiabilities = GqPayDownLiabilities;
  s.IncomePools = GqIncomePools;
  s.SettlorsIncomeAllocation = GqSettlorsIncomeAllocation;
  s.DistributeIncome = GqDistributeIncome;
  s.AllocationByType = GqAllocationByType;
  s.SettlorsPOWNext = GqSettlorsPOWNext;
  s.CashPay = GqCashPay;
  s.ReduceIncomesToPayCash = GqReduceIncomesToPayCash;
  s.CapitalAllocation = GqCapitalAllocation;
  s.CashDistributionLines = GqCashDistributionLines;
  s.SettlorsPortfolioPays = GqSettlorsPortfolioPays;
  s.PromissoryNotePool = GqPromissoryNotePool;
  s.PortfolioAndNetWorth = GqPortfolioAndNetWorth;
  s.TrustValue = GqTrustValue;
  return s;
}

TTrustSteps& TrustSteps() {
  static TTrustSteps steps = DefaultTrustSteps();
  return steps;
}

TTrustEngine DefaultTrustEngine() {
  TTrustEngine e;
  e.CalcTrustYear = CalcTrustYear;
  return e;
}

TTrustEngine& TrustEngine() {
  static TTrustEngine engine = DefaultTrustEngine();
  return engine;
}

bool TrustSkipsMinimumTax(const TrustRunContext& c) {
  const TTrust* t = c.Trust;
  if (!t || t->fDeemDisp <= 0 || YearOf(t->fDeemDisp) != c.YearCalc) return false;
  switch (t->TrType()) {
    case TRTYPE_SPOUSAL:
    case TRTYPE_COMMONLAWPARTNER:
    case TRTYPE_DISABILITY:
    case TRTYPE_JOINTSPOUSAL:
    case TRTYPE_JOINTCOMMONLAWPARTNER:
    case TRTYPE_ALTEREGO: return true;
    default: return false;
  }
}

namespace {

// The calls that pay the year's cash distributions out of item incomes: one for the trust, or
// one per settlor when it has two or more. Gives whether any of them asked for another pass.
bool GqReduceCalls(const TTrustSteps& s, TrustRunContext& c, bool FirstRun) {
  if (!c.ValRec || c.ValRec->TrustSettlors.size() < 2) return s.ReduceIncomesToPayCash(c, FirstRun, nullptr);
  bool any = false;
  // Every settlor's answer counts: a change reported for an earlier settlor must not be lost to
  // a later one that reports none.
  for (TPValSettlor& st : c.ValRec->TrustSettlors)
    if (s.ReduceIncomesToPayCash(c, FirstRun, &st)) any = true;
  return any;
}

}  // namespace

void CalcTrustYear(TrustRunContext& c, bool FirstRun, std::int32_t, bool& Changed) {
  const TTrustSteps& s = TrustSteps();
  const bool fullYear = FullYearPass;
  const bool firstCalcYear = c.ValRec && c.ValRec->FYearNow == c.YearCalc;
  const bool skipMinimumTax = TrustSkipsMinimumTax(c);

  // ---- the return ----
  s.PromissoryNotes(c, FirstRun);                       // 1
  s.PortfolioIncome(c, FirstRun);                       // 2
  s.Fees(c, FirstRun);                                  // 3
  s.PensionContributions(c, FirstRun);                  // 4
  if (firstCalcYear) s.OpeningPools(c, FirstRun);       // 5
  s.PersonalPropertyLossPool(c, FirstRun);
  s.ReservesAndDonatedSecurities(c, FirstRun);          // 6
  s.CapitalGains(c, FirstRun);                          // 7
  s.Designations(c, FirstRun);                          // 8
  s.LossPoolsAndTaxableIncome(c, FirstRun);             // 9
  s.FederalTax(c, FirstRun);                            // 10
  if (!skipMinimumTax) s.MinimumTaxFirstPart(c, FirstRun);  // 11
  s.FederalTaxAfterMinimumTax(c, FirstRun);             // 12
  if (!skipMinimumTax) s.MinimumTaxSecondPart(c, FirstRun);
  s.Schedule10(c, FirstRun);                            // 13
  s.ProvincialTax(c, FirstRun);                         // 14
  s.ReturnTotals(c, FirstRun);                          // 15
  s.TaxByPeriod(c, FirstRun);                           // 16
  s.Schedules3And4(c, FirstRun);                        // 17

  // ---- allocation, cash and closing ----
  c.Alloc = {};
  if (!FirstRun && !fullYear) s.PayDownLiabilities(c, FirstRun);  // 18
  s.IncomePools(c, FirstRun);                           // 19
  s.SettlorsIncomeAllocation(c, FirstRun);              // 20
  if (c.Trust && c.Trust->AutoWD) s.DistributeIncome(c, FirstRun);
  s.AllocationByType(c, FirstRun);
  s.SettlorsPOWNext(c, FirstRun);
  if (!fullYear) {                                      // 21
    s.CashPay(c, FirstRun);
    GqReduceCalls(s, c, FirstRun);  // their answers are not used
    s.SettlorsIncomeAllocation(c, FirstRun);
    s.CapitalAllocation(c, FirstRun);
    s.CashPay(c, FirstRun);
    s.CashDistributionLines(c, FirstRun);
    if (!FirstRun) {
      if (GqReduceCalls(s, c, FirstRun)) Changed = true;
      s.SettlorsPOWNext(c, FirstRun);
      s.SettlorsPortfolioPays(c, FirstRun);
    }
    s.PromissoryNotePool(c, FirstRun);
    if (!FirstRun) s.PayDownLiabilities(c, FirstRun);
  }
  s.PortfolioAndNetWorth(c, FirstRun);                  // 22
  if (!c.Party || c.Party->fRelStatus != 160) s.TrustValue(c, FirstRun);  // 23
}

// ---------------------------------------------------------------------------------------------
// Steps built with the engine

void GqDistributeIncome(TrustRunContext& c, bool) {
  if (c.Trust) DistributeTrustIncome(c, c.YearCalc, *c.Trust);
}

void GqSettlorsPOWNext(TrustRunContext& c, bool) {
  if (c.ValRec) CalcSettlorsPOWNext(c, *c.ValRec);
}

// The steps of the return (steps 1 to 17) are in ZQFnGQReturn*.cpp.

// ---------------------------------------------------------------------------------------------
// Steps of the allocation, the cash pay and the closing (steps 18 to 23)

// The pools and allocation by type are in ZQFnGQAllocByType.cpp, the cash pay in ZQFnGQCashPay.cpp,
// the pay-down, portfolio and trust value in ZQFnGQClosing.cpp.

}  // namespace zq
