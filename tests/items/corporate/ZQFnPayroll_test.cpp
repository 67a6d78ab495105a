// The employer's payroll charges on one salary.
#include "items/corporate/ZQFnPayroll.h"

#include <gtest/gtest.h>

#include <vector>

namespace zqtest {
namespace {

using namespace zq;

TEST(Payroll, PensionContributionOfOneSalary) {
  const double M = 71300;
  const double U = UpperEarningsLimit(2025, M);
  EXPECT_DOUBLE_EQ(U, 1.14 * M);
  // Above the maximum: the first tier's maximum plus the second tier up to the upper limit.
  EXPECT_DOUBLE_EQ(PensionContribution(100000, 2025, M, U, false), (M - 3500) * 0.0595 + 0.04 * (U - M));
  // Between the two limits the whole salary is the base of the second tier.
  EXPECT_DOUBLE_EQ(PensionContribution(75000, 2025, M, U, false), (M - 3500) * 0.0595 + 0.04 * (75000 - M));
  // Below the maximum the exemption comes off; below the exemption nothing is paid.
  EXPECT_DOUBLE_EQ(PensionContribution(40000, 2025, M, U, false), (40000 - 3500) * 0.0595);
  EXPECT_EQ(PensionContribution(3000, 2025, M, U, false), 0);
  // Quebec's rate, and no second tier before 2024.
  EXPECT_DOUBLE_EQ(PensionContribution(40000, 2025, M, U, true), (40000 - 3500) * 0.064);
  EXPECT_DOUBLE_EQ(PensionContribution(100000, 2022, M, M, false), (M - 3500) * 0.057);
  // A salary ending in June counts the maximums at half.
  EXPECT_DOUBLE_EQ(PensionContribution(100000, 2025, M, U, false, 6),
                   (M - 3500) * 0.0595 / 2 + 0.04 * (U / 2 - M / 2));
}

TEST(Payroll, RatesOverTime) {
  EXPECT_EQ(CombinedPensionRate(2010, false), 0.099);
  EXPECT_EQ(CombinedPensionRate(2022, false), 0.114);
  EXPECT_EQ(CombinedPensionRate(2040, false), 0.119);
  EXPECT_EQ(CombinedPensionRate(2023, true), 0.128);
  EXPECT_EQ(UpperEarningsLimit(2024, 68500), 73200);
}

TEST(Payroll, InsuranceAndCompensation) {
  EXPECT_DOUBLE_EQ(InsurancePremium(50000, 63200, false), 50000 * 0.0232);
  EXPECT_DOUBLE_EQ(InsurancePremium(90000, 63200, true), 63200 * 0.0185);
  const std::vector<double> salaries = {80000, 20000};
  EXPECT_DOUBLE_EQ(CompensationCharge(salaries, 0, 2.26), (73300 + 20000) * 0.0226);
  EXPECT_DOUBLE_EQ(CompensationCharge({}, 100000, 2.26), 2260);
  for (const auto& [province, rate] : {std::pair{5613, 2.4}, std::pair{5614, 2.4}, std::pair{894, 1.5},
                                       std::pair{886, 1.55}, std::pair{1, 2.26}})
    EXPECT_EQ(CompensationRate(province), rate) << province;
}

TEST(Payroll, TwoTierDefinedBenefit) {
  EXPECT_DOUBLE_EQ(TwoTierValue(2 * 68500, 68500, 7, 8.5), 68500 * 0.07 + 68500 * 0.085);
  EXPECT_DOUBLE_EQ(TwoTierValue(30000, 68500, 7, 8.5), 2100);
}

}  // namespace
}  // namespace zqtest
