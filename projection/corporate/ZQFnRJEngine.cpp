// The corporate year engine: the order of the steps, their run conditions and the two change
// sites; the engine slot of the driver.
#include "projection/corporate/ZQFnRJEngine.h"

#include <algorithm>

#include "foundation/ZQFnParty.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "projection/corporate/ZQFnRJValRec.h"

namespace zq {

TCorpEngine DefaultCorpEngine() {
  TCorpEngine e;
  e.CalcCorporationYear = CalcCorporationYear;
  return e;
}

TCorpEngine& CorpEngine() {
  static TCorpEngine engine = DefaultCorpEngine();
  return engine;
}

namespace {

// One change site: pay the year's cash dividends out of item incomes; when nothing moved,
// correct next year's portfolio value for the automatic withdrawals.
bool CorpCashDividendSite(TCorpRunContext& c, bool FirstRun) {
  bool f = CorpPayCashDividendsFromItems(c, FirstRun);
  if (!f) f = CorpCorrectPOWNextForAutoWD(c, FirstRun);
  return f;
}

}  // namespace

void CalcCorporationYear(TCorpRunContext& c, bool FirstRun, std::int32_t, bool& Changed) {
  TParticipant* party = c.Party;
  auto* corp = dynamic_cast<TCorporation*>(party);
  const bool jv160 = party && party->fRelStatus == 160;
  const bool jv161 = !corp && party && party->fRelStatus == 161 && dynamic_cast<TJointVenture*>(party);
  const bool ccpc = corp && corp->CorpFlags.Contains(CORPF_CCPC);
  const bool payDown = !FirstRun && !FullYearPass;
  c.RefundT784 = 0;
  c.CDAPayable = 0;
  c.DeclaredDividends = 0;

  if (!jv160) CorpPartnershipInterests(c, FirstRun);  // 1
  CorpJointVentureExpenses(c, FirstRun);               // 2
  if (corp) CorpOwnNotesInterest(c, FirstRun);
  if (!jv160) CorpConnectedShareholdings(c, FirstRun);  // 3
  CorpClearConnectedDividendLines(c, FirstRun);         // 4
  if (corp) CorpReceivedFromConnected(c, FirstRun);
  CorpOpeningInvestmentIncome(c, FirstRun);             // 5
  if (!jv160) CorpPortfolioIncome(c, FirstRun);         // 6
  CorpPortfolioFees(c, FirstRun);                       // 7
  CorpIncomeStatement(c, FirstRun);                     // 8
  CorpNetIncomeAndPensions(c, FirstRun);                // 9
  if (!jv160) {                                       // 10
    CorpDonations(c, FirstRun);
    CorpCapitalDividendAndPartIV(c, FirstRun);
    CorpCapitalGains(c, FirstRun);
    CorpLossPools(c, FirstRun);
    CorpTaxableIncome(c, FirstRun);
    CorpSmallBusinessDeduction(c, FirstRun);
    CorpManufacturingDeduction(c, FirstRun);
    CorpProvincialTax(c, FirstRun);
    CorpFederalTax(c, FirstRun);
    // Every party's dividends are designated, a CCPC's refundable dividend tax computed.
    CorpDesignatedDividends(c, FirstRun);
    if (ccpc) CorpRefundableDividendTax(c, FirstRun);
  }
  CorpSummaryLines(c, FirstRun);                          // 11
  if (FirstRun && !jv160) CorpSchedule1Lines(c, FirstRun);  // 12
  if (corp) {                                           // 13
    CorpOwnShareRedemptions(c, FirstRun);
    CorpDividendsFromPools(c, FirstRun);
    if (payDown) CorpPayDownLiabilities(c, FirstRun);
    CorpWindUpDividendsAndCDALoans(c, FirstRun);
    CorpSchedule3DividendLines(c, FirstRun);
    if (!FirstRun && ccpc) CorpRefundReRun(c, FirstRun);
    CorpRetainedEarnings(c, FirstRun);
    CorpCashDividendsPaid(c, FirstRun);
    // The corporation covers a shortfall only outside the full-year run.
    if (payDown && CorpCashDividendSite(c, FirstRun)) Changed = true;
    CorpAfterCashDividends(c, FirstRun);
  } else if (jv161) {                                   // 14
    CorpJointVenturePortfolioNext(c, FirstRun);
    if (!FirstRun && CorpPayCashDividendsFromItems(c, FirstRun)) Changed = true;
    CorpJointVenturePaidToPartners(c, FirstRun);
    if (payDown) CorpPayDownLiabilities(c, FirstRun);
    CorpJointVentureLiabilities(c, FirstRun);
  }
  // The net worth belongs to step 14, which a joint venture of status 160 does not run.
  if (!corp && !jv160) CorpNetWorth(c, FirstRun);
  if (!jv160) CorpValuation(c, FirstRun);                 // 15
  if (corp) CorpHeldShareYearRecords(c, FirstRun);        // 16
}

// ---------------------------------------------------------------------------------------------
// Steps built with the engine

void CorpClearConnectedDividendLines(TCorpRunContext& c, bool) {
  c.SetLine(anT3s260, 0);
  c.SetLine(anT3s2G, 0);
}

void CorpJointVentureExpenses(TCorpRunContext& c, bool) {
  const double v = c.md->Balance->FindVal("E1_JP_AC", c.YearCalc, c.PartyID, 0);
  c.SumLine(anE1, v);
  c.SumLine(anE1_JP, v);
}

// ---------------------------------------------------------------------------------------------
// Steps of the later parts of the engine

// The second run raises the year's cash dividends, redemptions and note payments out of the
// party's withdrawal sources, for the shortfall of its running cash.
bool CorpPayCashDividendsFromItems(TCorpRunContext& c, bool FirstRun) {
  if (FirstRun || !c.md || !c.ValRec) return false;
  const double shortfall = std::max(0.0, -c.ValRec->S.POWNext);
  return c.md->ReduceItemsIncomsToPayCashDividends(c.PartyID, c.YearCalc, false, nullptr, false, shortfall, c.Pass,
                                                   false, nullptr, 0, 0, true);
}
// The holding company's run corrects next year's portfolio value by the operating corporation's
// share withdrawals (second run only).
bool CorpCorrectPOWNextForAutoWD(TCorpRunContext& c, bool FirstRun) {
  if (FirstRun || !c.md || !c.ValRec) return false;
  return c.md->CorrectPOWNextForAutoWD(c.PartyID, c.YearCalc, std::max(0.0, c.ValRec->S.POWNext));
}

}  // namespace zq
