#pragma once
// The trust year engine: CalcTrustYear computes one trust for one year, in the run context the
// driver prepared. The driver calls it twice per trust in every pass: first with FirstRun true
// for every trust, then, after every account but the carried lines is back at the year's
// snapshot, with FirstRun false.
//
// CalcTrustYear fixes the order of the 23 steps, which run each belongs to, the conditions under
// which a step is skipped, and the one place where Changed is set (the second-run calls that pay
// the year's cash distributions out of item incomes). It calls the step routines declared below
// directly.
//
// A step routine takes the run context (the current trust, its value record, YearCalc, the line
// tables) and FirstRun. The routines are declared below in sections, one per part of the engine,
// in the order they run.
#include <cstdint>
#include <functional>

#include "foundation/ZQServicesGuard.h"

namespace zq {

class TrustRunContext;
struct TPValSettlor;
struct TPValRec;

// One trust, one year: the steps in their order for FirstRun. Pass is the driver's pass number;
// Changed is only ever set, never cleared.
void CalcTrustYear(TrustRunContext& c, bool FirstRun, std::int32_t Pass, bool& Changed);

// True when the minimum-tax steps are skipped: a spousal, common-law-partner, disability, joint
// or alter-ego trust in the year of its deemed disposition.
bool TrustSkipsMinimumTax(const TrustRunContext& c);

// The engine the driver calls for each trust and run; tests put a recording engine in place with
// TTrustEngineGuard.
struct TTrustEngine {
  std::function<void(TrustRunContext& c, bool FirstRun, std::int32_t Pass, bool& Changed)> CalcTrustYear;
};
TTrustEngine DefaultTrustEngine();
TTrustEngine& TrustEngine();
using TTrustEngineGuard = TServicesGuard<TTrustEngine, &TrustEngine>;

// ---------------------------------------------------------------------------------------------
// Portfolio income, fees, promissory notes and pension contributions (steps 1 to 4)

void GqPromissoryNotes(TrustRunContext& c, bool FirstRun);
void GqPortfolioIncome(TrustRunContext& c, bool FirstRun);
void GqFees(TrustRunContext& c, bool FirstRun);
void GqPensionContributions(TrustRunContext& c, bool FirstRun);

// ---------------------------------------------------------------------------------------------
// Loss and donation pools, capital gains and the deemed-disposition form (steps 5 to 7)

void GqOpeningPools(TrustRunContext& c, bool FirstRun);
void GqPersonalPropertyLossPool(TrustRunContext& c, bool FirstRun);
void GqReservesAndDonatedSecurities(TrustRunContext& c, bool FirstRun);
void GqCapitalGains(TrustRunContext& c, bool FirstRun);

// ---------------------------------------------------------------------------------------------
// Income, designations to beneficiaries and taxable income (steps 8 and 9)

void GqDesignations(TrustRunContext& c, bool FirstRun);
void GqLossPoolsAndTaxableIncome(TrustRunContext& c, bool FirstRun);

// ---------------------------------------------------------------------------------------------
// Federal tax, minimum tax and schedule 10 (steps 10 to 13)

void GqFederalTax(TrustRunContext& c, bool FirstRun);
void GqMinimumTaxFirstPart(TrustRunContext& c, bool FirstRun);
void GqFederalTaxAfterMinimumTax(TrustRunContext& c, bool FirstRun);
void GqMinimumTaxSecondPart(TrustRunContext& c, bool FirstRun);
void GqSchedule10(TrustRunContext& c, bool FirstRun);

// ---------------------------------------------------------------------------------------------
// Provincial tax, the return's totals, the tax by period and schedules 3 and 4 (steps 14 to 17)

void GqProvincialTax(TrustRunContext& c, bool FirstRun);
void GqReturnTotals(TrustRunContext& c, bool FirstRun);
void GqTaxByPeriod(TrustRunContext& c, bool FirstRun);
void GqSchedules3And4(TrustRunContext& c, bool FirstRun);

// ---------------------------------------------------------------------------------------------
// Income pools and allocation by type (steps 19 and 20)

void GqIncomePools(TrustRunContext& c, bool FirstRun);
void GqSettlorsIncomeAllocation(TrustRunContext& c, bool FirstRun);
void GqAllocationByType(TrustRunContext& c, bool FirstRun);
// The automatic distribution of the current trust's income (DistributeTrustIncome).
void GqDistributeIncome(TrustRunContext& c, bool FirstRun);
// The settlors' next-year portfolio values of the current trust (CalcSettlorsPOWNext).
void GqSettlorsPOWNext(TrustRunContext& c, bool FirstRun);

// ---------------------------------------------------------------------------------------------
// Cash pay of the distributions (step 21)

void GqCashPay(TrustRunContext& c, bool FirstRun);
bool GqReduceIncomesToPayCash(TrustRunContext& c, bool FirstRun, TPValSettlor* Settlor);
// Whether the call for Settlor (nil: the trust's own call) clears the withdrawals of the year on
// the sources the settlors hold jointly: the trust's own call and the first settlor's only.
bool GqClearsJointSources(const TPValRec& v, const TPValSettlor* Settlor);
void GqCapitalAllocation(TrustRunContext& c, bool FirstRun);
void GqCashDistributionLines(TrustRunContext& c, bool FirstRun);
void GqSettlorsPortfolioPays(TrustRunContext& c, bool FirstRun);
void GqPromissoryNotePool(TrustRunContext& c, bool FirstRun);

// ---------------------------------------------------------------------------------------------
// Liabilities pay-down, portfolio, adjusted cost base and trust value (steps 18, 22 and 23)

void GqPayDownLiabilities(TrustRunContext& c, bool FirstRun);
void GqPortfolioAndNetWorth(TrustRunContext& c, bool FirstRun);
void GqTrustValue(TrustRunContext& c, bool FirstRun);

}  // namespace zq
