// The trust year engine: the order of the steps, their run conditions and the change site; the
// engine slot of the driver.
#include "projection/trust/ZQFnGQEngine.h"

#include "foundation/ZQFnParty.h"
#include "model/ZQFnCurrent.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "projection/trust/ZQFnGQDistribute.h"
#include "projection/trust/ZQFnGQRunContext.h"
#include "projection/trust/ZQFnGQSettlors.h"

namespace zq {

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
bool GqReduceCalls(TrustRunContext& c, bool FirstRun) {
  if (!c.ValRec || c.ValRec->TrustSettlors.size() < 2) return GqReduceIncomesToPayCash(c, FirstRun, nullptr);
  bool any = false;
  // Every settlor's answer counts: a change reported for an earlier settlor must not be lost to
  // a later one that reports none.
  for (TPValSettlor& st : c.ValRec->TrustSettlors)
    if (GqReduceIncomesToPayCash(c, FirstRun, &st)) any = true;
  return any;
}

}  // namespace

void CalcTrustYear(TrustRunContext& c, bool FirstRun, std::int32_t, bool& Changed) {
  const bool fullYear = FullYearPass;
  const bool firstCalcYear = c.ValRec && c.ValRec->FYearNow == c.YearCalc;
  const bool skipMinimumTax = TrustSkipsMinimumTax(c);

  // ---- the return ----
  GqPromissoryNotes(c, FirstRun);                       // 1
  GqPortfolioIncome(c, FirstRun);                       // 2
  GqFees(c, FirstRun);                                  // 3
  GqPensionContributions(c, FirstRun);                  // 4
  if (firstCalcYear) GqOpeningPools(c, FirstRun);       // 5
  GqPersonalPropertyLossPool(c, FirstRun);
  GqReservesAndDonatedSecurities(c, FirstRun);          // 6
  GqCapitalGains(c, FirstRun);                          // 7
  GqDesignations(c, FirstRun);                          // 8
  GqLossPoolsAndTaxableIncome(c, FirstRun);             // 9
  GqFederalTax(c, FirstRun);                            // 10
  if (!skipMinimumTax) GqMinimumTaxFirstPart(c, FirstRun);  // 11
  GqFederalTaxAfterMinimumTax(c, FirstRun);             // 12
  if (!skipMinimumTax) GqMinimumTaxSecondPart(c, FirstRun);
  GqSchedule10(c, FirstRun);                            // 13
  GqProvincialTax(c, FirstRun);                         // 14
  GqReturnTotals(c, FirstRun);                          // 15
  GqTaxByPeriod(c, FirstRun);                           // 16
  GqSchedules3And4(c, FirstRun);                        // 17

  // ---- allocation, cash and closing ----
  c.Alloc = {};
  if (!FirstRun && !fullYear) GqPayDownLiabilities(c, FirstRun);  // 18
  GqIncomePools(c, FirstRun);                           // 19
  GqSettlorsIncomeAllocation(c, FirstRun);              // 20
  if (c.Trust && c.Trust->AutoWD) GqDistributeIncome(c, FirstRun);
  GqAllocationByType(c, FirstRun);
  GqSettlorsPOWNext(c, FirstRun);
  if (!fullYear) {                                      // 21
    GqCashPay(c, FirstRun);
    GqReduceCalls(c, FirstRun);  // their answers are not used
    GqSettlorsIncomeAllocation(c, FirstRun);
    GqCapitalAllocation(c, FirstRun);
    GqCashPay(c, FirstRun);
    GqCashDistributionLines(c, FirstRun);
    if (!FirstRun) {
      if (GqReduceCalls(c, FirstRun)) Changed = true;
      GqSettlorsPOWNext(c, FirstRun);
      GqSettlorsPortfolioPays(c, FirstRun);
    }
    GqPromissoryNotePool(c, FirstRun);
    if (!FirstRun) GqPayDownLiabilities(c, FirstRun);
  }
  GqPortfolioAndNetWorth(c, FirstRun);                  // 22
  if (!c.Party || c.Party->fRelStatus != 160) GqTrustValue(c, FirstRun);  // 23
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
