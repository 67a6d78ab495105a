// The corpus couple's defined-benefit plan through the real pipeline and the Canadian engine: the
// pension, entered by year on a new plan or calculated from service and earnings once the planner
// chooses it, is the plan's pension income; the member's contributions are his cash expense and
// his deduction on the federal and the Quebec return; the pension adjustment is the retirement
// savings plan room he loses the year after.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnDBP.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {
namespace pension {
namespace {

using namespace zq;

// Paul: 90,000 of salary to 2034, his defined-benefit plan made as the screen makes it; Mary.
constexpr std::int32_t kPaul = 2, kMary = 3;

struct Couple : wiring::CorpusPlan {
  TDBP* Plan = ItemAs<TDBP>(md().FindByEntryIDOwned({1200}, kPaul, false));
  void Edited() {
    Plan->EncodeSpecProps();
    md().CallItemAfterEdit(Plan);
  }
};

double PayOf(TFinItem* Item, std::int32_t Year) {
  const TPay* p = Item ? Item->PayByYear(Year) : nullptr;
  return p ? p->Val() : 0;
}

// A new plan takes the pension entered by year, none until the planner enters one, so the couple's
// plans pay nothing as the screen makes them. The calculated pension, once chosen, pays from the
// pension's start as the plan's pension income, and the plan's value is paid out.
TEST(ChartWiringPension, ANewPlansPensionIsTheOneEnteredAndACalculatedOnePays) {
  Couple base;
  ASSERT_NE(base.Plan, nullptr);
  EXPECT_TRUE(base.Plan->isOverride);
  base.Recalc();
  Couple t;
  ASSERT_NE(t.Plan, nullptr);
  t.Plan->isOverride = false;
  t.Edited();
  t.Recalc();
  CurrentModel = &t.md();
  ASSERT_NE(base.Plan->RetWD, nullptr);
  ASSERT_NE(t.Plan->RetWD, nullptr);
  const std::int32_t start = t.Plan->CalcWDSTARTYear();
  for (std::int32_t y = start - 1; y <= start + 10; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(PayOf(base.Plan->RetWD, y), 0) << "nothing entered";
    const double pension = PayOf(t.Plan->RetWD, y);
    if (y < start) {
      EXPECT_EQ(pension, 0);
      continue;
    }
    EXPECT_GT(pension, 5000) << "about 1 % of his earnings a year of his eleven years' service";
    EXPECT_NEAR(PayOf(t.Plan->TotalIncome, y), pension, 0.01);
    auto moved = [&](const char* a) { return t.Get(a, y, kPaul) - base.Get(a, y, kPaul); };
    EXPECT_NEAR(moved("TI_PEN1"), pension, 0.01) << "pension income";
    EXPECT_NEAR(t.Get("-120001", y, kPaul), pension, 0.01) << "posted";
    EXPECT_NEAR(PayOf(t.Plan->Ownership, y), 0, 0.01) << "the plan's value is paid out as the pension";
  }
}

// Paul's contributions to his plan as the screen sets it (7 % of his salary up to the year's
// maximum pensionable earnings, 8.5 % above) are his cash expense and his pension plan deduction,
// counted once by each return: the federal return deducts them from total income ("TD_NI"), the
// Quebec return on its line 205 ("NID_RPP"). Measured against the couple whose plan takes none (the
// rates of a quick plan), in Ontario and in Quebec, both holding the sweeps' cash reserve.
TEST(ChartWiringPension, AMembersContributionsAreHisCashExpenseAndHisDeductionOnBothReturns) {
  constexpr std::int32_t kOntario = 892, kQuebec = 894;
  for (std::int32_t province : {kOntario, kQuebec}) {
    SCOPED_TRACE(province);
    wiring::QuebecReturns before(kPaul);
    Couple base;
    base.HoldsReserve();
    base.MovesTo(province);
    ASSERT_NE(base.Plan, nullptr);
    base.Plan->ConBSalRate = base.Plan->ConESalRate = 0;
    base.Edited();
    base.Recalc();
    wiring::QuebecReturns after(kPaul);
    Couple t;
    t.HoldsReserve();
    t.MovesTo(province);
    ASSERT_NE(t.Plan, nullptr);
    t.Recalc();
    CurrentModel = &t.md();
    for (std::int32_t y = 2025; y <= 2034; ++y) {
      SCOPED_TRACE(y);
      const double c = PayOf(t.Plan->Contrib, y);
      EXPECT_NEAR(PayOf(base.Plan->Contrib, y), 0, 0.01);
      auto moved = [&](const char* a) { return t.Get(a, y, kPaul) - base.Get(a, y, kPaul); };
      EXPECT_GT(c, 6000) << "his contribution of 90,000";
      EXPECT_NEAR(moved("E"), c, 0.01) << "paid from his cash";
      EXPECT_LT(moved("E1_IT"), -0.2 * c) << "his income tax falls";
      EXPECT_NEAR(moved("CF"), -c - moved("E1_IT"), 0.01) << "the year's cash: the contribution less the tax saved";
      EXPECT_NEAR(moved("TD_NI"), c, 0.01) << "deducted from total income";
      EXPECT_NEAR(moved("NID_RPP"), c, 0.01) << "the pension plan deduction";
      EXPECT_NEAR(moved("TI1"), -c, 0.01) << "federal taxable income";
      EXPECT_NEAR(t.Get("E", y, kMary) - base.Get("E", y, kMary), 0, 0.01) << "Mary's";
      auto line = [&](std::int32_t Key) { return after.Line(y, Key) - before.Line(y, Key); };
      if (province == kQuebec) {
        EXPECT_NEAR(line(205), c, 0.01) << "Quebec's line 205";
        EXPECT_NEAR(line(275), -c, 0.01) << "Quebec's net income";
        EXPECT_NEAR(line(299), -c, 0.01) << "Quebec's taxable income";
      } else {
        EXPECT_EQ(after.Line(y, 205), 0) << "no Quebec return";
      }
    }
  }
}

// The pension adjustment Paul's membership earns each year he contributes (nine times the year's
// benefit of 1 % of his salary up to the maximum pensionable earnings and 1.25 % above, less 600)
// is his retirement savings plan room the year after: the room falls by it, and his plan's own
// contribution, maximised to fill the room, with it, and so do his cash expense and his
// deduction. Measured against the couple whose plan earns no adjustment (benefit rates of 0), both
// holding the sweeps' cash reserve; the room of the plan's first year is the one the person's
// tax values give, before any adjustment.
TEST(ChartWiringPension, ThePlansPensionAdjustmentIsTheNextYearsRetirementSavingsRoomLost) {
  auto maximised = [](Couple& c) {
    c.HoldsReserve();
    TFinItem* rrsp = c.md().FindByEntryIDOwned({1239}, kPaul, false);
    ASSERT_NE(rrsp, nullptr);
    wiring::Contributes(c, rrsp, 2026, 0, c.Person(kPaul));
    auto* own = ItemAs<TRetPlanCon>(ItemAs<TRetPlan>(rrsp)->YourConD);
    ASSERT_NE(own, nullptr);
    own->isMaximized = true;
    c.md().CallItemAfterEdit(rrsp);
  };
  Couple base;
  maximised(base);
  ASSERT_NE(base.Plan, nullptr);
  base.Plan->BenBSalRate = base.Plan->BenESalRate = 0;
  base.Edited();
  base.Plan->ApplyRate();
  // The stamp of a later edit, as the planner's next edit gives the plan: the savings plan builds
  // its room again from the plans as they now stand.
  base.info.LastEdit += 1;
  base.Recalc();
  Couple t;
  maximised(t);
  ASSERT_NE(t.Plan, nullptr);
  ASSERT_NE(t.Plan->RRSPPA, nullptr) << "the pension adjustment";
  t.info.LastEdit += 1;
  t.Recalc();
  CurrentModel = &t.md();
  // 2024's adjustment, in the room of 2025: 9 x (1 % of 68,500 + 1.25 % of 21,500) - 600.
  EXPECT_NEAR(PayOf(t.Plan->RRSPPA, 2025), 7983.75, 0.01);
  EXPECT_EQ(PayOf(t.Plan->RRSPPA, 2024), 0);
  EXPECT_EQ(PayOf(base.Plan->RRSPPA, 2025), 0);
  auto moved = [&](const char* a, std::int32_t y) { return t.Get(a, y, kPaul) - base.Get(a, y, kPaul); };
  EXPECT_NEAR(moved("RRSPLIMIT", 2024), 0, 0.01) << "the first year's room";
  for (std::int32_t y = 2026; y <= 2034; ++y) {
    SCOPED_TRACE(y);
    const double pa = PayOf(t.Plan->RRSPPA, y);
    EXPECT_GT(pa, 7000) << "the adjustment of the year before";
    EXPECT_NEAR(t.Get("RRSPPA", y, kPaul), pa, 0.01);
    EXPECT_NEAR(moved("RRSPLIMIT", y), -pa, 0.01) << "his room";
    EXPECT_NEAR(moved("-123905", y), -pa, 0.01) << "the contribution that fills it";
    EXPECT_NEAR(moved("E", y), -pa, 0.01) << "his cash expense";
    EXPECT_NEAR(moved("TD_NI", y), -pa, 1) << "his deduction (in whole dollars)";
    EXPECT_NEAR(moved("TI1", y), pa, 1);
  }
}

}  // namespace
}  // namespace pension
}  // namespace zqtest
