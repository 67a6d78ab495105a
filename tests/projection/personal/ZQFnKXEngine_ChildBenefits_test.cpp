// Provincial and territorial child benefits of the Canadian engine, on the stored 2024 figures.
#include <gtest/gtest.h>

#include "projection/personal/ZQFnKXEngine.h"

namespace zqtest {
namespace {

using namespace zq;
using Family = TKXEngine::TChildBenefitFamily;

// The default year is 2025 because British Columbia pays a higher amount in 2024; the table rows
// below rely on the default to get the unraised figures.
double Benefit(const Family& F, double Income, std::int32_t Year = 2025) {
  // Without a model the figures are the stored ones: the 2024 entry for 2024 and later years.
  return TKXEngine::ProvincialChildBenefitAmount(F, Income, {nullptr, Year}, {nullptr, Year});
}

// The trailing defaults describe a couple with no child under 6 and no working income, so a row
// names only what its rule depends on. A single parent has to pass Principals as 1 explicitly.
Family Of(std::int32_t Code, std::int32_t Children, std::int32_t Under6 = 0, double Working = 0,
          std::int32_t Principals = 2) {
  Family f;
  f.ProvBenefitProvince = Code;
  f.ChildrenUnder18 = Children;
  f.ChildrenUnder6 = Under6;
  f.FamilyWorkingIncome = Working;
  f.PrincipalCount = Principals;
  return f;
}

// The arguments are income, full amount, end of the band and start of the band, with the end
// before the start. Halfway, at 2,000, the result is 600 x (3,000 - 2,000) / (3,000 - 1,000) =
// 300.
TEST(KXChildBenefits, LinearPhaseOut) {
  EXPECT_EQ(TKXEngine::LinearPhaseOut(1000, 600, 3000, 1000), 600);
  // Below the start the result is capped at the full amount; the bare line would give 750 here.
  EXPECT_EQ(TKXEngine::LinearPhaseOut(500, 600, 3000, 1000), 600);
  EXPECT_DOUBLE_EQ(TKXEngine::LinearPhaseOut(2000, 600, 3000, 1000), 300);
  EXPECT_EQ(TKXEngine::LinearPhaseOut(3000, 600, 3000, 1000), 0);
  // Past the end the result is held at 0, where the bare line would give -0.3.
  EXPECT_EQ(TKXEngine::LinearPhaseOut(3001, 600, 3000, 1000), 0);
}

TEST(KXChildBenefits, OneRowPerJurisdiction) {
  // The expected value is written as the sum of its parts, or as an amount less rate x excess
  // income. One New Brunswick child at 30,000 gets 250 - 0.025 x 9,079 = 23.025.
  struct Case {
    const char* what;
    Family family;
    double income, expected;
  } cases[] = {
      {"AB two children", Of(885, 2), 20000, 1450 + 743},
      {"AB with the working amount", Of(885, 2, 0, 5000), 20000, 1450 + 743 + 722 + 657},
      {"AB five children at the end of the band", Of(885, 5), 43460, 0},
      {"BC two children", Of(886, 2), 20000, 1750 + 1100},
      {"BC between the thresholds keeps the minimum", Of(886, 1), 60000, 775},
      {"BC above the second threshold", Of(886, 1), 100000, 775 - 0.04 * (100000 - 87533)},
      {"NB one child below the first threshold", Of(888, 1), 20500, 250},
      {"NB one child above it", Of(888, 1), 30000, 250 - 0.025 * (30000 - 20921)},
      {"NB two children with the working amount", Of(888, 2, 0, 5000), 10000, 500 + 500},
      {"NL three children", Of(889, 3), 10000, 447 + 474 + 509},
      {"NS two children", Of(890, 2), 0, 3050},
      {"NS halfway through the band", Of(890, 2), 30000, 1525},
      {"NT five children under 6", Of(5613, 5, 5), 10000, 2445 + 367},
      {"NT two under 6 and one older", Of(5613, 3, 2), 10000, 1467 + 652},
      {"NT at the end of the band", Of(5613, 2, 2), 80000, 0},
      {"NU on the income limit", Of(5614, 2), 21999, 2 * 347 + 289 + 368},
      {"NU above it", Of(5614, 2), 22000, 0},
      {"NU below the working floor", Of(5614, 1), 3000, 347},
      {"ON first band", Of(892, 1), 20000, 1607},
      {"ON one dollar above the third band", Of(892, 1), 33639, 0},
      {"YT one child", Of(5615, 1), 0, 876},
      {"PQ three children", Of(894, 3), 0, 3 * 2782},
      {"PQ high income keeps the minimum of two children", Of(894, 3), 1e6, 2 * 1107},
      {"PQ single parent", Of(894, 1, 0, 0, 1), 0, 2782 + 976},
      {"MB", Of(887, 2), 10000, 0},
      {"PE", Of(893, 2), 10000, 0},
      {"SK", Of(895, 2), 10000, 0},
      {"unknown code", Of(891, 2), 10000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(Benefit(c.family, c.income), c.expected, 1e-9);
  }
}

TEST(KXChildBenefits, BritishColumbiaPaysAQuarterMoreIn2024) {
  for (double income : {20000.0, 40000.0, 120000.0}) {
    SCOPED_TRACE(income);
    const Family f = Of(886, 3);
    const double base = Benefit(f, income, 2025);
    // The years on both sides of 2024 agree, so the increase must not carry over into 2025.
    EXPECT_DOUBLE_EQ(Benefit(f, income, 2023), base);
    // Amounts, minimums and thresholds all 25 % higher: the benefit at 1.25 x the income is
    // 1.25 x the benefit.
    EXPECT_NEAR(Benefit(f, income * 1.25, 2024), base * 1.25, 1e-9);
  }
}

TEST(KXChildBenefits, QuebecReductionStartsAtTheThreshold) {
  const Family f = Of(894, 2);
  const double full = Benefit(f, 0);
  // The threshold itself still pays in full; the next 1,000 of income costs 40.
  EXPECT_DOUBLE_EQ(Benefit(f, 38923), full);
  EXPECT_NEAR(Benefit(f, 38923 + 1000), full - 0.04 * 1000, 1e-9);
}

}  // namespace
}  // namespace zqtest
