// Tax values indexed to a year by the plan's series, and the capital-gains exemption limit.
#include <gtest/gtest.h>

#include "foundation/ZQfnTaxConsts.h"
#include "model/ZQFnModelData.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;

// Indexes amounts under two rate series that are easy to tell apart, so that an expected figure
// shows which series and which years went into it. The plan's own series is 5% throughout; the
// government series is 0% except 2% in 2024 and 3% in 2025. Those two are set after the loop,
// which would otherwise reset them to 0. The tests then ask the model for single amounts, for
// dated lists of amounts and for the exemption limit with its remainder.
struct InflPlan {
  zqtest::PlanFixture fx;
  TModelData& md = *fx.Model;
  InflPlan() {
    for (int y = 2000; y <= 2100; ++y) {
      md.SetInflRateByYear(y, 0.05);
      md.SetGovInflRateByYear(y, 0);
    }
    md.SetGovInflRateByYear(2024, 0.02);
    md.SetGovInflRateByYear(2025, 0.03);
  }
};

// A year's rate takes effect in the following year: 1000 becomes 1020 in 2025 by the 2% of 2024,
// then 1050.6 in 2026 by the 3% of 2025. An extra point is added to the rate itself, giving 1000 *
// 1.03.
TEST(InflateTaxValue, BaseAmountsGrowFrom2025ByTheirSeries) {
  struct Case {
    const char* what;
    TTaxValue value;
    std::int32_t year;
    double expected;
  } cases[] = {
      {"not indexed", {1000, false, true, 0}, 2040, 1000},
      {"not indexed, early", {1000, false, true, 0}, 2020, 1000},
      {"government, base year", {1000, true, true, 0}, 2024, 1000},
      {"government, before the base year", {1000, true, true, 0}, 2010, 1000},
      {"government, 2025", {1000, true, true, 0}, 2025, 1020},
      {"government, 2026", {1000, true, true, 0}, 2026, 1050.6},
      {"government plus one point", {1000, true, true, 1}, 2025, 1030},
      {"the plan's series", {1000, true, false, 0}, 2025, 1050},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InflPlan t;
    EXPECT_DOUBLE_EQ(t.md.InflateTaxValue(c.value, c.year), c.expected);
  }
  InflPlan t;
  EXPECT_EQ(t.md.InflateTaxValue(std::int32_t(3500), 2030), 3500);
  EXPECT_EQ(t.md.InflateTaxValue(12.5, 2030), 12.5);
}

TEST(InflateTaxValue, OverTimeValuesTakeTheLatestDefinedEntry) {
  InflPlan t;
  TTaxOverTimeValue v;
  // The entries stand for 2020, 2021 and 2022. An amount of 0 counts as not defined, so later
  // years fall back to the 500.
  const TTaxValue entries[] = {{500, true, false, 0}, {0, true, false, 0}, {0, true, false, 0}};
  v.Init(2020, entries);
  // 2023 grows the 2020 entry by the plan's rates of 2020, 2021 and 2022.
  EXPECT_DOUBLE_EQ(t.md.InflateTaxValue(v, 2023), 500 * 1.05 * 1.05 * 1.05);
  EXPECT_DOUBLE_EQ(t.md.InflateTaxValue(v, 2018), 500);
  // Year -1: the year being calculated during a recalculation, else the first entry unindexed.
  EXPECT_DOUBLE_EQ(t.md.InflateTaxValue(v, -1), 500);
  t.md.DoingBalanceCalc.Act = true;
  t.md.DoingBalanceCalc.Year = 2022;
  EXPECT_DOUBLE_EQ(t.md.InflateTaxValue(v, -1), 500 * 1.05 * 1.05);
  t.md.DoingBalanceCalc.Act = false;
  const TTaxValue zeros[] = {{0, true, false, 0}, {-1, true, false, 0}};
  v.Init(2020, zeros);
  EXPECT_EQ(t.md.InflateTaxValue(v, 2030), 0);
}

TEST(CapitalGainsExemption, LimitAndIndexationOfTheRemainder) {
  InflPlan t;
  for (std::int32_t y : {2023, 2024, 2025}) EXPECT_EQ(t.md.TD_CG_MAX(y), 1250000) << y;
  // The limit first moves in 2026, by the 3% of 2025; the 2% of 2024 does not enter it.
  EXPECT_DOUBLE_EQ(t.md.TD_CG_MAX(2026), 1250000 * 1.03);
  EXPECT_DOUBLE_EQ(t.md.TD_CG_MAX_GQ(2026, 301, true), t.md.TD_CG_MAX(2026));
  EXPECT_EQ(t.md.InflateTD_CG(1000, false, 2025), 1000);
  EXPECT_DOUBLE_EQ(t.md.InflateTD_CG(1000, false, 2026), 1030);
  EXPECT_DOUBLE_EQ(t.md.InflateTD_CG(1000, true, 2026), 1030);
  // A farm limit indexed above the exemption limit holds the remainder back.
  t.md.SetGovInflRateByYear(2025, 0.5);
  // By 2026 a government-indexed 1000 grows to 2250 through both rates, while the exemption limit
  // takes only the second and grows 1.5 times.
  t.md.SetGovInflRateByYear(2024, 0.5);
  EXPECT_GT(t.md.InflateTaxValue(FarmFishingLimit, 2026), t.md.TD_CG_MAX(2026));
  EXPECT_EQ(t.md.InflateTD_CG(1000, true, 2026), 1000);
  EXPECT_DOUBLE_EQ(t.md.InflateTD_CG(1000, false, 2026), 1500);
}

}  // namespace
