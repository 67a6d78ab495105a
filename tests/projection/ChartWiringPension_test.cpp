// The corpus couple's defined-benefit plan through the real pipeline and the Canadian engine: the
// pension, entered by year on a new plan or calculated from service and earnings once the planner
// chooses it, is the plan's pension income.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnDBP.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {
namespace pension {
namespace {

using namespace zq;

// Paul: 90,000 of salary to 2034, his defined-benefit plan made as the screen makes it.
constexpr std::int32_t kPaul = 2;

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

}  // namespace
}  // namespace pension
}  // namespace zqtest
