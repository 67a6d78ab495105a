#pragma once
// The employer's payroll charges on one salary, and the yearly figures they use: public pension
// plan contributions, employment insurance premiums, workers' compensation and the two-tier
// defined-benefit contribution. The payroll items gather salaries and years around these.
#include <cstdint>
#include <span>

namespace zq {

// The combined pension plan rate of the year (the employer pays half); Quebec has its own.
double CombinedPensionRate(std::int32_t Year, bool Quebec);

// The employer's pension plan contribution on a yearly salary S. M is the year's maximum
// pensionable earnings, U the upper earnings limit (from 2024 the part of S between M and U pays
// the second-tier rate 0.04); a salary that ends in the year (EndMonth 1..12, 0 when it does not)
// counts the exemption and the maximums pro rata.
double PensionContribution(double S, std::int32_t Year, double M, double U, bool Quebec, int EndMonth = 0);
// The upper earnings limit: 73200 in 2024, 1.14 x M from 2025, M before.
double UpperEarningsLimit(std::int32_t Year, double M);

constexpr double kPensionExemption = 3500.0;
constexpr double kInsuranceRate = 0.0232, kInsuranceRateQC = 0.0185;
constexpr double kInsuranceEstimate = 914.0, kInsuranceEstimateQC = 744.0;
constexpr double kCompensationRate = 2.26;       // percent, when the province has none of its own
constexpr double kCompensationSalaryCap = 73300.0;  // per employee salary

// The employment insurance premium on a yearly salary: the rate's share, at most the rate's share
// of the maximum insurable earnings I.
double InsurancePremium(double Salary, double I, bool Quebec);
// The workers' compensation rate (percent) of a province entry; the default rate for any other.
double CompensationRate(std::int32_t ProvinceEntry);
// Workers' compensation on a payroll: each employee salary capped, the group payroll in full.
double CompensationCharge(std::span<const double> EmployeeSalaries, double GroupPayroll, double RatePcnt);
// A defined-benefit contribution: BRate % of the base up to T, ERate % of the rest.
double TwoTierValue(double Base, double T, double BRatePcnt, double ERatePcnt);

}  // namespace zq
