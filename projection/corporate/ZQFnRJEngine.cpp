// The corporate year engine: the order of the steps, their run conditions and the two change
// sites; the step table and the engine slot of the driver.
#include "projection/corporate/ZQFnRJEngine.h"

#include <algorithm>

#include "foundation/ZQFnParty.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "projection/corporate/ZQFnRJValRec.h"

namespace zq {

TCorpSteps DefaultCorpSteps() {
  TCorpSteps s;
  s.PartnershipInterests = CorpPartnershipInterests;
  s.JointVentureExpenses = CorpJointVentureExpenses;
  s.OwnNotesInterest = CorpOwnNotesInterest;
  s.ConnectedShareholdings = CorpConnectedShareholdings;
  s.ClearConnectedDividendLines = CorpClearConnectedDividendLines;
  s.ReceivedFromConnected = CorpReceivedFromConnected;
  s.OpeningInvestmentIncome = CorpOpeningInvestmentIncome;
  s.PortfolioIncome = CorpPortfolioIncome;
  s.PortfolioFees = CorpPortfolioFees;
  s.IncomeStatement = CorpIncomeStatement;
  s.NetIncomeAndPensions = CorpNetIncomeAndPensions;
  s.Donations = CorpDonations;
  s.CapitalDividendAndPartIV = CorpCapitalDividendAndPartIV;
  s.CapitalGains = CorpCapitalGains;
  s.LossPools = CorpLossPools;
  s.TaxableIncome = CorpTaxableIncome;
  s.SmallBusinessDeduction = CorpSmallBusinessDeduction;
  s.ManufacturingDeduction = CorpManufacturingDeduction;
  s.ProvincialTax = CorpProvincialTax;
  s.FederalTax = CorpFederalTax;
  s.DesignatedDividends = CorpDesignatedDividends;
  s.RefundableDividendTax = CorpRefundableDividendTax;
  s.SummaryLines = CorpSummaryLines;
  s.Schedule1Lines = CorpSchedule1Lines;
  s.OwnShareRedemptions = CorpOwnShareRedemptions;
  s.DividendsFromPools = CorpDividendsFromPools;
  s.PayDownLiabilities = CorpPayDownLiabilities;
  s.WindUpDividendsAndCDALoans = CorpWindUpDividendsAndCDALoans;
  s.Schedule3DividendLines = CorpSchedule3DividendLines;
  s.RefundReRun = CorpRefundReRun;
  s.RetainedEarnings = CorpRetainedEarnings;
  s.CashDividendsPaid = CorpCashDividendsPaid;
  s.AfterCashDividends = CorpAfterCashDividends;
  s.JointVenturePortfolioNext = CorpJointVenturePortfolioNext;
  s.JointVenturePaidToPartners = CorpJointVenturePaidToPartners;
  s.JointVentureLiabilities = CorpJointVentureLiabilities;
  s.NetWorth = CorpNetWorth;
  s.Valuation = CorpValuation;
  s.HeldShareYearRecords = CorpHeldShareYearRecords;
  s.PayCashDividendsFromItems = CorpPayCashDividendsFromItems;
  s.CorrectPOWNextForAutoWD = CorpCorrectPOWNextForAutoWD;
  return s;
}

TCorpSteps& CorpSteps() {
  static TCorpSteps steps = DefaultCorpSteps();
  return steps;
}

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
bool CorpCashDividendSite(const TCorpSteps& s, TCorpRunContext& c, bool FirstRun) {
  bool f = s.PayCashDividendsFromItems(c, FirstRun);
  if (!f) f = s.CorrectPOWNextForAutoWD(c, FirstRun);
  return f;
}

}  // namespace

void CalcCorporationYear(TCorpRunContext& c, bool FirstRun, std::int32_t, bool& Changed) {
  const TCorpSteps& s = CorpSteps();
  TParticipant* party = c.Party;
  auto* corp = dynamic_cast<TCorporation*>(party);
  const bool jv160 = party && party->fRelStatus == 160;
  const bool jv161 = !corp && party && party->fRelStatus == 161 && dynamic_cast<TJointVenture*>(party);
  const bool ccpc = corp && corp->CorpFlags.Contains(CORPF_CCPC);
  const bool payDown = !FirstRun && !FullYearPass;
  c.RefundT784 = 0;
  c.CDAPayable = 0;
  c.DeclaredDividends = 0;

  if (!jv160) s.PartnershipInterests(c, FirstRun);  // 1
  s.JointVentureExpenses(c, FirstRun);               // 2
  if (corp) s.OwnNotesInterest(c, FirstRun);
  if (!jv160) s.ConnectedShareholdings(c, FirstRun);  // 3
  s.ClearConnectedDividendLines(c, FirstRun);         // 4
  if (corp) s.ReceivedFromConnected(c, FirstRun);
  s.OpeningInvestmentIncome(c, FirstRun);             // 5
  if (!jv160) s.PortfolioIncome(c, FirstRun);         // 6
  s.PortfolioFees(c, FirstRun);                       // 7
  s.IncomeStatement(c, FirstRun);                     // 8
  s.NetIncomeAndPensions(c, FirstRun);                // 9
  if (!jv160) {                                       // 10
    s.Donations(c, FirstRun);
    s.CapitalDividendAndPartIV(c, FirstRun);
    s.CapitalGains(c, FirstRun);
    s.LossPools(c, FirstRun);
    s.TaxableIncome(c, FirstRun);
    s.SmallBusinessDeduction(c, FirstRun);
    s.ManufacturingDeduction(c, FirstRun);
    s.ProvincialTax(c, FirstRun);
    s.FederalTax(c, FirstRun);
    // Every party's dividends are designated, a CCPC's refundable dividend tax computed.
    s.DesignatedDividends(c, FirstRun);
    if (ccpc) s.RefundableDividendTax(c, FirstRun);
  }
  s.SummaryLines(c, FirstRun);                          // 11
  if (FirstRun && !jv160) s.Schedule1Lines(c, FirstRun);  // 12
  if (corp) {                                           // 13
    s.OwnShareRedemptions(c, FirstRun);
    s.DividendsFromPools(c, FirstRun);
    if (payDown) s.PayDownLiabilities(c, FirstRun);
    s.WindUpDividendsAndCDALoans(c, FirstRun);
    s.Schedule3DividendLines(c, FirstRun);
    if (!FirstRun && ccpc) s.RefundReRun(c, FirstRun);
    s.RetainedEarnings(c, FirstRun);
    s.CashDividendsPaid(c, FirstRun);
    // The corporation covers a shortfall only outside the full-year run.
    if (payDown && CorpCashDividendSite(s, c, FirstRun)) Changed = true;
    s.AfterCashDividends(c, FirstRun);
  } else if (jv161) {                                   // 14
    s.JointVenturePortfolioNext(c, FirstRun);
    if (!FirstRun && s.PayCashDividendsFromItems(c, FirstRun)) Changed = true;
    s.JointVenturePaidToPartners(c, FirstRun);
    if (payDown) s.PayDownLiabilities(c, FirstRun);
    s.JointVentureLiabilities(c, FirstRun);
  }
  // The net worth belongs to step 14, which a joint venture of status 160 does not run.
  if (!corp && !jv160) s.NetWorth(c, FirstRun);
  if (!jv160) s.Valuation(c, FirstRun);                 // 15
  if (corp) s.HeldShareYearRecords(c, FirstRun);        // 16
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
