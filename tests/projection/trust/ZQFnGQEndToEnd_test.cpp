// A trust plan recalculated through the real pipeline (CalcBalance) with the trust engine in the
// engine seam and the item families of the shared chart, checked against figures worked by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnCurrent.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "projection/trust/ZQFnGQEngine.h"
#include "projection/trust/ZQFnGQRunContext.h"
#include "tests/projection/trust/TrustPlan.h"

namespace trust_end_to_end_test {

using namespace zq;
namespace tp = zqtest::trustplan;

std::string Day(TDateTime d) {
  int y, m, dd;
  DecodeDate(d, y, m, dd);
  return std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(dd);
}

// Trust1 is an inter vivos family trust resident in Ontario, taxed at the top rate (no
// graduated rates: no disabled beneficiary, not an estate), from 2024 to 2030. Each year it earns
// Canadian interest of 10,000 (cash income and schedule 8) and pays an expense of 1,000; it holds
// no portfolio. Trust303 is a graduated-rate estate that began on 15 May 2022, with no income.
TEST(TrustEndToEnd, InterVivosTrustInOntarioAndAnEstateOfTheSamePlan) {
  zqtest::TrustPlan p;
  TTrust* t = p.fx.Trust;
  t->SetTrClass(TRCLS_INTERVIVOSIRREVOCABLE);
  t->SetTrType(TRTYPE_FAMILY);
  p.Years(t);
  p.Resident(t, tp::kResON);
  p.Yearly(tp::kInterest, t, 10000);
  p.Yearly(tp::kExpense, t, 1000);
  TTrust* estate = p.AddTrust(303, TRCLS_TESTAMENTARY, EncodeDate(2022, 5, 15));
  p.Years(estate);
  ASSERT_TRUE(estate->IsGraduatedRateEstate());

  // The real engine runs; the estate's taxation-year ends are noted as each pass sees them.
  std::vector<std::string> taxableEnds, calendarEnds;
  TEngineCalls calls = DefaultEngineCalls();
  calls.GQCalcPfBalance = [&](TModelData* md, std::int32_t ExitYear, std::int32_t AutoWDCalcYear) {
    TrustProjection(*md, ExitYear, AutoWDCalcYear,
                    [&](TrustRunContext& c, bool FirstRun, std::int32_t Pass, bool& Changed) {
                      if (c.PartyID == estate->ID && FirstRun && Pass == 0 && !FullYearPass)
                        (CalcByTaxableYears ? taxableEnds : calendarEnds)
                            .push_back(std::to_string(c.YearCalc) + ": " + Day(c.Trust->EndOfCalcYear));
                      CalcTrustYear(c, FirstRun, Pass, Changed);
                    });
  };
  TEngineCallsGuard seam(calls);
  p.md().CalcBalance(-1, false, false, true);

  for (int y : {2024, 2027, 2030}) {
    SCOPED_TRACE(y);
    // Schedule 8 and the income lines: taxable income 10,000 (the expense is no deduction).
    EXPECT_EQ(p.Get("T05", y, t), 10000);
    EXPECT_EQ(p.Get("T20", y, t), 10000);
    EXPECT_EQ(p.Get("T56", y, t), 10000);
    // Federal tax at the top rate: 0.33 x 10,000 = 3,300, no credits, no minimum tax above it.
    EXPECT_NEAR(p.Get("T11s10", y, t), 3300, 1e-6);
    EXPECT_NEAR(p.Get("T11s33", y, t), 3300, 1e-6);
    EXPECT_NEAR(p.Get("T81", y, t), 3300, 1e-6);
    // Ontario at the flat rate: 0.2053 x 10,000 = 2,053.
    EXPECT_NEAR(p.Get("TONs33", y, t), 2053, 1e-6);
    // The return's total 3,300 + 2,053 = 5,353, the year's tax expense.
    EXPECT_NEAR(p.Get("T3", y, t), 5353, 1e-6);
    EXPECT_NEAR(p.Get("E1_IT", y, t), 5353, 1e-6);
    // Expenses 1,000 + 5,353; cash flow 10,000 - 6,353 = 3,647, kept in the trust each year.
    EXPECT_NEAR(p.Get("E1", y, t), 6353, 1e-6);
    EXPECT_NEAR(p.Get("CF", y, t), 3647, 1e-6);
    EXPECT_NEAR(p.Get("A1", y, t), 3647.0 * (y - 2023), 1e-6);
    EXPECT_NEAR(p.Get("NW", y, t), 3647.0 * (y - 2023), 1e-6);
    // The estate, without income, owes nothing.
    EXPECT_EQ(p.Get("T3", y, estate), 0);
  }
  // The calendar passes end every year on 31 December; the taxable-year pass gives the estate
  // the year after its 36 months ending on 31 December of the year before, and calendar years
  // after that. (The taxable-year posting puts an estate's pays of a calendar year two years on,
  // so the pass begins in 2026.)
  EXPECT_EQ(taxableEnds, (std::vector<std::string>{"2026: 2025-12-31", "2027: 2027-12-31", "2028: 2028-12-31"}));
  ASSERT_EQ(calendarEnds.size(), 7u);
  EXPECT_EQ(calendarEnds.front(), "2024: 2024-12-31");
  EXPECT_EQ(calendarEnds.back(), "2030: 2030-12-31");
  EXPECT_FALSE(p.md().BalanceIsOld());
  EXPECT_FALSE(CalcByTaxableYears);
}

}  // namespace trust_end_to_end_test
