/*
 * Works out payroll charges from the arguments alone, with no state kept between calls.
 * PensionContribution gets its rate from CombinedPensionRate and its limits from the caller, who
 * can take the upper one from UpperEarningsLimit. CompensationCharge likewise expects a percentage
 * such as CompensationRate returns.
 */
#include "items/corporate/ZQFnPayroll.h"

#include <algorithm>

namespace zq {

double CombinedPensionRate(std::int32_t Year, bool Quebec) {
  static constexpr double kRates[] = {0.099, 0.099, 0.102, 0.105, 0.109, 0.114, 0.119};
  static constexpr double kRatesQC[] = {0.108, 0.108, 0.111, 0.114, 0.118, 0.123, 0.128};
  // Years outside the table take its nearest end: 2015 uses the first rate, 2030 the last.
  const int i = std::clamp(Year - 2017, 0, 6);
  return Quebec ? kRatesQC[i] : kRates[i];
}

double UpperEarningsLimit(std::int32_t Year, double M) {
  if (Year == 2024) return 73200.0;
  return Year >= 2025 ? 1.14 * M : M;
}

double PensionContribution(double S, std::int32_t Year, double M, double U, bool Quebec, int EndMonth) {
  const double rate = CombinedPensionRate(Year, Quebec) / 2;
  double e = kPensionExemption;
  double max = (M - e) * rate;
  if (EndMonth >= 1 && EndMonth <= 12) {
    const double f = EndMonth / 12.0;
    max *= f;
    M *= f;
    U *= f;
    e *= f;
  }
  // For S = 80000, M = 70000, U = 75000 and a rate of 0.0595, max is 3956.75 + 200 = 4156.75.
  if (Year >= 2024 && S > M) max += 0.04 * (std::min(S, U) - M);
  // From M upward the exemption need not be deducted, because max is then the smaller amount and
  // decides.
  const double base = S < M ? S - e : S;
  return std::max(0.0, std::min(base * rate, max));
}

double InsurancePremium(double Salary, double I, bool Quebec) {
  const double rate = Quebec ? kInsuranceRateQC : kInsuranceRate;
  return std::min(Salary * rate, I * rate);
}

double CompensationRate(std::int32_t ProvinceEntry) {
  static constexpr struct {
    std::int32_t Entry;
    double Rate;
  } kRates[] = {{886, 1.55}, {885, 1.26}, {895, 1.28}, {887, 0.95}, {892, 1.3},   {894, 1.5}, {888, 1.31},
                {890, 2.65}, {893, 1.37}, {889, 1.69}, {5615, 2.07}, {5613, 2.4}, {5614, 2.4}};
  for (const auto& r : kRates)
    if (r.Entry == ProvinceEntry) return r.Rate;
  return kCompensationRate;
}

double CompensationCharge(std::span<const double> EmployeeSalaries, double GroupPayroll, double RatePcnt) {
  double total = GroupPayroll;
  for (double s : EmployeeSalaries) total += std::min(s, kCompensationSalaryCap);
  return total * RatePcnt / 100;
}

double TwoTierValue(double Base, double T, double BRatePcnt, double ERatePcnt) {
  return std::min(Base, T) * BRatePcnt / 100 + std::max(0.0, Base - T) * ERatePcnt / 100;
}

}  // namespace zq
