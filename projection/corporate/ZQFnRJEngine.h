#pragma once
// The corporate year engine: CalcCorporationYear computes one corporation or joint venture of a
// corporate plan for one year, in the run context the driver prepared. The driver calls it twice
// per party in every pass: first with FirstRun true for every party, then, after every account but
// the carried lines is back at the year's snapshot, with FirstRun false.
//
// CalcCorporationYear fixes the order of the steps, which run they belong to, which steps a joint
// venture without a corporate value item (relation status 160) skips, and the only two places
// where Changed is set (the two calls that pay cash dividends out of item incomes, second run
// only). It calls the step routines declared below directly.
//
// A step routine takes the run context (the current party, its value record, YearCalc, the line
// tables) and FirstRun. The steps are declared below in sections, one per part of the engine, in
// the order they run.
#include <cstdint>
#include <functional>

#include "foundation/ZQServicesGuard.h"

namespace zq {

class TCorpRunContext;

// One party, one year: the steps in their order for FirstRun. Pass is the driver's pass number;
// Changed is only ever set, never cleared.
void CalcCorporationYear(TCorpRunContext& c, bool FirstRun, std::int32_t Pass, bool& Changed);

// The engine the driver calls for each party and run; tests put a recording engine in place with
// TCorpEngineGuard.
struct TCorpEngine {
  std::function<void(TCorpRunContext& c, bool FirstRun, std::int32_t Pass, bool& Changed)> CalcCorporationYear;
};
TCorpEngine DefaultCorpEngine();
TCorpEngine& CorpEngine();
using TCorpEngineGuard = TServicesGuard<TCorpEngine, &CorpEngine>;

// ---------------------------------------------------------------------------------------------
// Steps built with the engine

// T3s260 and T3s2G of the party at 0.
void CorpClearConnectedDividendLines(TCorpRunContext& c, bool FirstRun);
// The amount of "E1_JP_AC" added to E1 and E1_JP.
void CorpJointVentureExpenses(TCorpRunContext& c, bool FirstRun);

// ---------------------------------------------------------------------------------------------
// Partnership interests and connected-corporation shareholdings (steps 1 to 3)

void CorpPartnershipInterests(TCorpRunContext& c, bool FirstRun);
void CorpOwnNotesInterest(TCorpRunContext& c, bool FirstRun);
void CorpConnectedShareholdings(TCorpRunContext& c, bool FirstRun);

// ---------------------------------------------------------------------------------------------
// Dividends, redemptions and notes received from connected corporations (step 4)

void CorpReceivedFromConnected(TCorpRunContext& c, bool FirstRun);

// ---------------------------------------------------------------------------------------------
// Investment income, portfolio income and fees (steps 5 to 7)

void CorpOpeningInvestmentIncome(TCorpRunContext& c, bool FirstRun);
void CorpPortfolioIncome(TCorpRunContext& c, bool FirstRun);
// The first part of the portfolio income: the portfolio's dividends into schedule 3 with their
// refundable portions.
void CorpPortfolioDividendLines(TCorpRunContext& c, bool FirstRun);
void CorpPortfolioFees(TCorpRunContext& c, bool FirstRun);

// ---------------------------------------------------------------------------------------------
// Income statement, net income and pension contributions (steps 8 and 9)

void CorpIncomeStatement(TCorpRunContext& c, bool FirstRun);
void CorpNetIncomeAndPensions(TCorpRunContext& c, bool FirstRun);

// ---------------------------------------------------------------------------------------------
// From donations to federal tax (step 10)

void CorpDonations(TCorpRunContext& c, bool FirstRun);
void CorpCapitalDividendAndPartIV(TCorpRunContext& c, bool FirstRun);
void CorpCapitalGains(TCorpRunContext& c, bool FirstRun);
void CorpLossPools(TCorpRunContext& c, bool FirstRun);
void CorpTaxableIncome(TCorpRunContext& c, bool FirstRun);
void CorpSmallBusinessDeduction(TCorpRunContext& c, bool FirstRun);
void CorpManufacturingDeduction(TCorpRunContext& c, bool FirstRun);
void CorpProvincialTax(TCorpRunContext& c, bool FirstRun);
void CorpFederalTax(TCorpRunContext& c, bool FirstRun);

// ---------------------------------------------------------------------------------------------
// Refundable tax, dividend refund and the year's tax balance (steps 10 to 12)

void CorpDesignatedDividends(TCorpRunContext& c, bool FirstRun);
void CorpRefundableDividendTax(TCorpRunContext& c, bool FirstRun);
void CorpSummaryLines(TCorpRunContext& c, bool FirstRun);
void CorpSchedule1Lines(TCorpRunContext& c, bool FirstRun);

// ---------------------------------------------------------------------------------------------
// Redemptions, dividends paid and year-end cash (step 13)

void CorpOwnShareRedemptions(TCorpRunContext& c, bool FirstRun);
void CorpDividendsFromPools(TCorpRunContext& c, bool FirstRun);
void CorpPayDownLiabilities(TCorpRunContext& c, bool FirstRun);
void CorpWindUpDividendsAndCDALoans(TCorpRunContext& c, bool FirstRun);
void CorpSchedule3DividendLines(TCorpRunContext& c, bool FirstRun);
void CorpRefundReRun(TCorpRunContext& c, bool FirstRun);
void CorpRetainedEarnings(TCorpRunContext& c, bool FirstRun);
void CorpCashDividendsPaid(TCorpRunContext& c, bool FirstRun);
void CorpAfterCashDividends(TCorpRunContext& c, bool FirstRun);

// ---------------------------------------------------------------------------------------------
// Joint ventures and net worth (step 14)

void CorpJointVenturePortfolioNext(TCorpRunContext& c, bool FirstRun);
void CorpJointVenturePaidToPartners(TCorpRunContext& c, bool FirstRun);
void CorpJointVentureLiabilities(TCorpRunContext& c, bool FirstRun);
void CorpNetWorth(TCorpRunContext& c, bool FirstRun);

// ---------------------------------------------------------------------------------------------
// Valuation, held-share year records and wind-up hand-over (steps 15 and 16)

void CorpValuation(TCorpRunContext& c, bool FirstRun);
void CorpHeldShareYearRecords(TCorpRunContext& c, bool FirstRun);

// ---------------------------------------------------------------------------------------------
// Paying cash dividends out of item incomes and the automatic-withdrawal correction (the two
// change sites)

bool CorpPayCashDividendsFromItems(TCorpRunContext& c, bool FirstRun);
bool CorpCorrectPOWNextForAutoWD(TCorpRunContext& c, bool FirstRun);

}  // namespace zq
