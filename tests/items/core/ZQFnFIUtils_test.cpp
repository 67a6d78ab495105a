#include "items/core/ZQFnFIUtils.h"

#include <gtest/gtest.h>

#include "tests/common/TestUtil.h"

#include <climits>
#include <cstdint>
#include <limits>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQfnTaxConsts.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnFinItem.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;

TEST(NewUniqueID, NeverBelowOneThousandAndFreshEachTime) {
  // Every draw keeps clear of the small numbers, and draws do not repeat.
  std::set<std::int32_t> seen;
  for (int i = 0; i < 3000; ++i) {
    const std::int32_t id = NewUniqueID(i % 2 ? "Models.dat" : "");
    ASSERT_GE(std::llabs(std::int64_t(id)), 1000) << i;
    seen.insert(id);
  }
  EXPECT_GT(seen.size(), 2990u);
  // The clock is part of the hashed text: a fixed clock still gives different draws.
  SetFixedNow(45000.5);
  EXPECT_NE(NewUniqueID("x"), NewUniqueID("x"));
  SetNowSource(nullptr);
}

}  // namespace

namespace {

using namespace zq;

TEST(RoundToSteps, NearestStepHalfStepDownSignDropped) {
  struct Case {
    double (*fn)(double);
    double x, expected;
  } cases[] = {
      {RoundTo50, 1225, 1200},      {RoundTo50, 1226, 1250},      {RoundTo50, -1276, 1300},
      {RoundTo50, 1224.5, 1200},    {RoundTo50, 1225.5, 1250},  // 1224 and 1226: halves to even
      {RoundTo50, 0, 0},            {RoundTo500, 1250, 1000},     {RoundTo500, 1251, 1500},
      {RoundTo500, -249.6, 0},      {RoundTo1000, 2500.4, 2000},  {RoundTo1000, 2500.6, 3000},
      {RoundTo1000, 2500.5, 2000},  {RoundTo1000, 1e12 + 501, 1e12 + 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(c.fn(c.x), c.expected);
  }
}

TEST(CeilToInt, SmallestIntegerNotBelow) {
  EXPECT_EQ(CeilToInt(-1.5), -1);
  EXPECT_EQ(CeilToInt(3), 3);
  EXPECT_EQ(CeilToInt(2.0001), 3);
  EXPECT_EQ(CeilToInt(-0.2), 0);
  EXPECT_EQ(CeilToInt(1e20), INT_MAX);
  EXPECT_EQ(CeilToInt(-1e20), INT_MIN);
  EXPECT_EQ(CeilToInt(std::nan("")), 0);
}

TStringList Lines(std::initializer_list<const char*> lines) {
  TStringList list;
  for (const char* l : lines) list.Add(l);
  return list;
}

TEST(EstimateXForY, NextTrialFromTheTrialsSoFar) {
  struct Case {
    const char* what;
    TStringList trials;
    double target, expected;
  } cases[] = {
      {"no trial", Lines({}), 5, 0},
      {"one trial moves one for one", Lines({"10=4"}), 7, 13},
      // The secant over (10, 20) gives 15, in the middle of the bracket; the polynomial through
      // the three trials gives 30 there and the refined secant is again 15.
      {"secant in the middle", Lines({"0=0", "10=20", "20=40"}), 30, 15},
      // 10 lies within a fifth of the bracket from 0: the step is doubled away from it.
      {"step near a bracket end doubled", Lines({"0=0", "100=100"}), 10, 20},
      {"near the upper end", Lines({"0=0", "100=100"}), 95, 90},
      {"last three outputs equal", Lines({"1=5", "2=7", "3=7", "4=7"}), 10, 4},
      // Target above every output of a falling curve: twice the last output.
      {"falling curve", Lines({"1=10", "2=8"}), 20, 16},
      // Two trials at one x define no line: twice that x, and no slope to act on.
      {"equal x", Lines({"5=1", "5=3"}), 10, 10},
      {"equal y", Lines({"4=3", "6=3"}), 10, 8},
      {"text that is no number reads as 0", Lines({"abc=4"}), 7, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(EstimateXForY(c.trials, c.target), c.expected);
  }
}

TEST(EstimateXForY, SearchConvergesOnACurve) {
  // The loop of the callers: try, record, ask again; at most 20 trials. A straight line is found
  // by the first secant step.
  struct Case {
    double (*f)(double);
    double target, root;
    int maxTrials;
  } cases[] = {
      {[](double x) { return x * x; }, 50, std::sqrt(50.0), 20},
      {[](double x) { return x + 0.01 * x * x; }, 500, (std::sqrt(21.0) - 1) / 0.02, 20},
      {[](double x) { return 3 * x - 7; }, 20, 9, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    TStringList trials;
    double x = 1, y = c.f(x);
    int tried = 0;
    for (; tried < 20 && std::fabs(y - c.target) > 1e-9; ++tried) {
      SetXYPoint(trials, x, y);
      x = EstimateXForY(trials, c.target);
      y = c.f(x);
    }
    EXPECT_NEAR(x, c.root, 1e-6);
    EXPECT_LE(tried, c.maxTrials);
  }
}

TEST(EstimateXForY, MoreTrialsThanThePolynomialHoldsUseTheSecant) {
  TStringList trials;
  for (int i = 0; i < 60; ++i) SetXYPoint(trials, i, 2.0 * i);
  EXPECT_DOUBLE_EQ(EstimateXForY(trials, 41), 20.5);
}

// The numeric trial list gives bit for bit the estimates of the text list over the same trials,
// numbers with more digits than the text keeps and non-finite outputs included.
TEST(EstimateXForY, NumericTrialsEstimateAsTheTextList) {
  const double third = 1.0 / 3;
  const std::vector<std::vector<std::pair<double, double>>> searches = {
      {{0, 0}, {1300, 871.123456789012345}, {1492.7 + third, 1000.000000000001}},
      {{10, 4}, {2.5, 1}, {20, -3.25}, {10, 9}, {7 * third, 1e-7 * third}},
      {{0, 0}, {1e-300 * third, 5}, {-0.0, 2}, {1e300 * third, 7}},
      {{1, 10}, {2, std::numeric_limits<double>::infinity()}, {3, std::nan("")}},
      {{1, 5}, {2, 7}, {3, 7}, {4, 7}},
  };
  for (std::size_t k = 0; k < searches.size(); ++k) {
    SCOPED_TRACE(k);
    TStringList text;
    TXYPoints numbers;
    for (auto [x, y] : searches[k]) {
      SetXYPoint(text, x, y);
      numbers.Set(x, y);
      ASSERT_EQ(numbers.Count(), text.Count());
      for (double target : {0.0, 1000.0, -12.5 * third}) {
        const double a = EstimateXForY(text, target), b = EstimateXForY(numbers, target);
        if (std::isnan(a))
          EXPECT_TRUE(std::isnan(b));
        else
          EXPECT_EQ(a, b);
      }
    }
  }
  // Kept numbers are the written text read back, for numbers of every size, exact halves at the
  // fifteenth digit and the ends of the powers of ten included.
  auto text = [](double v) { return StrToFloatDefDot(FloatToStrDot(v), 0); };
  for (double v : {third, -2e-305 * third, 1.7976931348623157e308, -0.0, 123456789.123456789, 123456789012345.5,
                   123456789012344.5, -98765432101234.5, 1e14, 1e15, 999999999999999.5, 99999999999999.99,
                   1e-7, 9.9999999999999995e-8, 0.30000000000000004, 1e22, 5e-324})
    EXPECT_EQ(TXYPoints::Kept(v), text(v)) << v;
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  int differ = 0;
  for (int i = 0; i < 100000; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // A mantissa of all 53 bits and an exponent between 1e-9 and 1e17.
    const double m = 1 + double(seed >> 11) / double(1ull << 53);
    const double v = std::ldexp(m, int((seed >> 3) % 87) - 30) * ((seed & 1) ? -1 : 1);
    if (TXYPoints::Kept(v) != text(v)) ++differ;
  }
  EXPECT_EQ(differ, 0);
}

TEST(SetXYPoint, KeepsAscendingXAndReplacesAnEqualX) {
  TStringList trials;
  SetXYPoint(trials, 10, 4);
  SetXYPoint(trials, 2.5, 1);
  SetXYPoint(trials, 20, -3.25);
  SetXYPoint(trials, 12, 7);
  EXPECT_EQ(trials.ToVector(), (std::vector<std::string>{"2.5=1", "10=4", "12=7", "20=-3.25"}));
  SetXYPoint(trials, 10, 9);
  EXPECT_EQ(trials.ToVector(), (std::vector<std::string>{"2.5=1", "10=9", "12=7", "20=-3.25"}));
}

TEST(NearestXForY, FirstOfTheNearestOutputs) {
  EXPECT_EQ(NearestXForY(Lines({"1=10", "2=20", "3=30"}), 24), 2);
  EXPECT_EQ(NearestXForY(Lines({"1=10", "2=20", "3=30"}), 25), 2);
  EXPECT_EQ(NearestXForY(Lines({"1=10", "2=20", "3=30"}), -100), 1);
  EXPECT_THROW(NearestXForY(TStringList(), 1), EListError);
}

TEST(PolyInterpolate, FitsThroughThePointsAndReportsWhatItCannotFit) {
  // y = 1 + 2x + 3x^2
  const double xs[] = {-1, 0, 2}, ys[] = {2, 1, 17}, xe[] = {4, 0.5};
  double ye[2];
  TPolyCoefs coef;
  int err = -1;
  PolyInterpolate(xs, ys, xe, ye, coef, err);
  EXPECT_EQ(err, 0);
  EXPECT_NEAR(coef[0], 1, 1e-12);
  EXPECT_NEAR(coef[1], 2, 1e-12);
  EXPECT_NEAR(coef[2], 3, 1e-12);
  EXPECT_EQ(coef[3], 0);
  EXPECT_NEAR(ye[0], 57, 1e-9);
  EXPECT_NEAR(ye[1], 2.75, 1e-12);

  // A repeated x is left out of the fit: the line through the other two points.
  const double dx[] = {0, 0, 1}, dy[] = {1, 5, 3};
  PolyInterpolate(dx, dy, xe, ye, coef, err);
  EXPECT_EQ(err, 1);
  EXPECT_NEAR(ye[0], 9, 1e-12);

  std::vector<double> many(kPolyMaxPoints + 1, 1.0);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = double(i);
  ye[0] = -7;
  PolyInterpolate(many, many, xe, ye, coef, err);
  EXPECT_EQ(err, 2);
  PolyInterpolate({}, {}, xe, ye, coef, err);
  EXPECT_EQ(err, 2);
  EXPECT_EQ(ye[0], -7);

  // Fifty points still fit (the largest fit the fixed arrays hold).
  std::span<const double> fifty(many.data(), kPolyMaxPoints);
  PolyInterpolate(fifty, fifty, xe, ye, coef, err);
  EXPECT_EQ(err, 0);
  EXPECT_NEAR(ye[0], 4, 1e-6);
}

using zqtest::D;

TEST(Proration, MonthsOfAYear) {
  EXPECT_DOUBLE_EQ(ProrateToMonth(D(2024, 3, 31), 120), 30);
  EXPECT_DOUBLE_EQ(ProrateFromMonth(D(2024, 3, 1), 120), 100);
  EXPECT_DOUBLE_EQ(AnnualizeFromMonth(D(2024, 10, 15), 30), 120);
  EXPECT_DOUBLE_EQ(AnnualizeFromMonth(D(2024, 12, 15), 10), 120);

  struct Case {
    int mode;
    bool roundUp;
    TDateTime from, to;
    double prorated, annualized;
  } cases[] = {
      // March to July, 5 months: one whole quarter, two with RoundUp.
      {1, false, D(2024, 3, 1), D(2024, 7, 31), 300, 800},
      {1, true, D(2024, 3, 1), D(2024, 7, 31), 600, 800},
      {2, false, D(2024, 3, 1), D(2024, 7, 31), 1200.0 * 5 / 12, 400 * 12.0 / 5},
      {0, false, D(2024, 3, 1), D(2024, 7, 31), 400, 400},
      // November to February wraps over the year end: 4 months.
      {2, false, D(2024, 11, 1), D(2025, 2, 28), 400, 1200},
      {1, true, D(2024, 11, 1), D(2025, 2, 28), 600, 800},
      {0, false, D(2024, 11, 1), D(2025, 2, 28), 400, 400},
      {0, false, D(2024, 11, 1), D(2024, 2, 28), 0, 0},
      // A period that ends in an earlier year prorates nothing yearly.
      {0, false, D(2025, 3, 1), D(2024, 7, 1), 0, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.roundUp << " " << c.from << " " << c.to);
    EXPECT_DOUBLE_EQ(ProrateByFrequency(c.mode, c.roundUp, c.from, c.to, c.mode == 1 || c.mode == 2 ? 1200 : 400),
                     c.prorated);
    EXPECT_DOUBLE_EQ(AnnualizeByFrequency(c.mode, c.from, c.to, 400), c.annualized);
  }
}

TEST(GetYearFractions, FirstAndLastYearInMonths) {
  struct Case {
    TDateTime start, end;
    double first, last;
  } cases[] = {
      {D(2024, 10, 15), D(2026, 3, 3), 3.0 / 12, 2.0 / 12},
      {D(2024, 10, 15), D(2026, 3, 5), 3.0 / 12, 3.0 / 12},
      {D(2024, 3, 20), D(2024, 7, 2), 5.0 / 12, 5.0 / 12},
      {D(2024, 7, 20), D(2024, 3, 2), 0, 0},
      {D(2026, 1, 1), D(2024, 3, 2), 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.end);
    double first = -1, last = -1;
    GetYearFractions(first, last, c.start, c.end);
    EXPECT_DOUBLE_EQ(first, c.first);
    EXPECT_DOUBLE_EQ(last, c.last);
  }
}

TEST(FractionInYear, DaysAndMonthsOfTheYearCovered) {
  struct Case {
    int year;
    TDateTime start, end;
    double days, months;
  } cases[] = {
      // One year: the day count with both ends; 3 months and 29 days count as 4 months.
      {2024, D(2024, 3, 1), D(2024, 6, 30), 122.0 / 365, 4.0 / 12},
      {2024, D(2024, 3, 1), D(2024, 3, 2), 2.0 / 365, 0},
      {2024, D(2024, 3, 1), D(2024, 3, 7), 7.0 / 365, 0.25 / 12},
      {2024, D(2024, 3, 1), D(2024, 3, 8), 8.0 / 365, 0.5 / 12},
      // Over three years: 15 October to 31 December is 77 days, 2 months 16 days (2.75 months,
      // counted as 3 months begun); 1 January to 10 March is 68 days, 2 months 9 days (2.5).
      {2024, D(2024, 10, 15), D(2026, 3, 10), 77.0 / 365, 3.0 / 12},
      {2025, D(2024, 10, 15), D(2026, 3, 10), 1, 1},
      {2026, D(2024, 10, 15), D(2026, 3, 10), 68.0 / 365, 2.5 / 12},
      {2023, D(2024, 10, 15), D(2026, 3, 10), 0, 0},
      {2027, D(2024, 10, 15), D(2026, 3, 10), 0, 0},
      {2024, D(2024, 6, 1), D(2024, 6, 1), 0, 0},
      {2024, D(2024, 6, 2), D(2024, 6, 1), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << " " << c.start << " " << c.end);
    EXPECT_DOUBLE_EQ(YearFractionInYear(c.year, c.start, c.end), c.days);
    EXPECT_DOUBLE_EQ(MonthFractionInYear(c.year, c.start, c.end), c.months);
  }
}

TEST(PaymentsInYear, ScaleAndDivideByThePaymentsOfTheYear) {
  struct Case {
    const char* what;
    int year, startYear, endMonth;
    TDateTime start;
    int freq;
    double scaled, divided;
  } cases[] = {
      {"yearly", 2024, 2024, 12, D(2024, 5, 1), 0, 120, 120},
      {"unknown frequency", 2024, 2024, 12, D(2024, 5, 1), 7, 120, 120},
      {"monthly from May", 2024, 2024, 12, D(2024, 5, 1), 2, 960, 15},
      {"quarterly from May, a part quarter", 2024, 2024, 12, D(2024, 5, 1), 1, 360, 40},
      {"quarterly, whole quarters", 2024, 2024, 12, D(2024, 4, 1), 1, 360, 40},
      {"begun in the previous year", 2024, 2024, 6, D(2023, 11, 1), 2, 960, 15},
      {"later year quarterly", 2025, 2024, 6, D(2024, 5, 1), 1, 480, 30},
      {"later year monthly", 2025, 2024, 6, D(2024, 5, 1), 2, 1440, 10},
      // The first year ends before the start month: no payment, and no division by zero.
      {"no payment monthly", 2024, 2024, 3, D(2024, 6, 1), 2, 0, 0},
      {"no payment quarterly", 2024, 2024, 5, D(2024, 6, 1), 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(ScaleToPaymentsInYear(c.year, c.startYear, c.endMonth, c.start, c.freq, 120), c.scaled);
    EXPECT_DOUBLE_EQ(DivideByPaymentsInYear(c.year, c.startYear, c.endMonth, c.start, c.freq, 120), c.divided);
  }
}

TEST(PeriodEnds, QuarterAndHalfYear) {
  const TDateTime lastMs = EncodeTime(23, 59, 59, 999);
  EXPECT_DOUBLE_EQ(EndOfQuarter(D(2024, 2, 15) + 0.25), D(2024, 3, 31) + lastMs);
  EXPECT_DOUBLE_EQ(EndOfQuarter(D(2024, 4, 1)), D(2024, 6, 30) + lastMs);
  EXPECT_DOUBLE_EQ(EndOfQuarter(D(2024, 9, 30)), D(2024, 9, 30) + lastMs);
  EXPECT_DOUBLE_EQ(EndOfQuarter(D(2024, 12, 1)), D(2024, 12, 31) + lastMs);
  EXPECT_DOUBLE_EQ(EndOfHalfYear(D(2024, 6, 30) + 0.9), D(2024, 6, 30) + lastMs);
  EXPECT_DOUBLE_EQ(EndOfHalfYear(D(2024, 1, 1)), D(2024, 6, 30) + lastMs);
  EXPECT_DOUBLE_EQ(EndOfHalfYear(D(2024, 7, 1)), D(2024, 12, 31) + lastMs);
}

TEST(Brackets, SumOverTheBracketsReached) {
  const double limits[] = {0, 50000, 100000}, rates[] = {0.01, 0.015, 0.02};
  EXPECT_DOUBLE_EQ(CalcBracketSum(limits, rates, 120000), 1650);  // 500 + 750 + 400
  EXPECT_DOUBLE_EQ(CalcBracketSum(limits, rates, 30000), 300);
  EXPECT_DOUBLE_EQ(CalcBracketSum(limits, rates, 75000), 875);
  EXPECT_DOUBLE_EQ(CalcBracketSum(limits, rates, 0), 0);
  EXPECT_DOUBLE_EQ(CalcBracketSum(limits, rates, -10), 0);
  const double from1000[] = {1000, 2000};
  EXPECT_DOUBLE_EQ(CalcBracketSum(from1000, rates, 500), 0);
  // Only brackets with a rate count; no limits, no sum.
  EXPECT_DOUBLE_EQ(CalcBracketSum(limits, std::span(rates, 2), 120000), 1250);
  EXPECT_DOUBLE_EQ(CalcBracketSum({}, rates, 120000), 0);
}

TEST(Brackets, InflatedLimits) {
  TValueOverTime series;
  for (int y = 2000; y <= 2100; ++y) series.SetValueByYear(y, 0.1);
  const double limits[] = {0, 50000, 100000}, rates[] = {0.01, 0.015, 0.02};
  struct Case {
    bool last, secondLast;
    double expected;
  } cases[] = {
      {false, false, 1650},
      {true, false, 1650},                  // the last limit needs both flags
      {false, true, 550 + 675 + 400},       // 0, 55000, 100000
      {true, true, 550 + 825 + 200},        // 0, 55000, 110000
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.last << c.secondLast);
    EXPECT_NEAR(CalcInflatedBracketSum(limits, rates, 120000, 2025, 2025, &series, c.last, c.secondLast),
                c.expected, 1e-9);
  }
  // Two years of 10 %: the first limit 1000 grows to 1210.
  const double four[] = {1000, 2000, 3000, 4000};
  EXPECT_NEAR(CalcInflatedBracketSum(four, rates, 1500, 2025, 2026, &series, false, false), 2.9, 1e-9);
  EXPECT_DOUBLE_EQ(CalcInflatedBracketSum(limits, rates, 120000, 2025, 2030, nullptr, true, true), 1650);
}

TEST(CalcTwoTierValue, LowRateUpToThePensionableLimit) {
  const double limit = GetCPPMaxEarnings(2024, nullptr);
  ASSERT_GT(limit, 0);
  EXPECT_DOUBLE_EQ(CalcTwoTierValue(2024, nullptr, limit + 1000, 0.05, 0.1), limit * 0.05 + 100);
  EXPECT_DOUBLE_EQ(CalcTwoTierValue(2024, nullptr, 1000, 0.05, 0.1), 50);
  EXPECT_DOUBLE_EQ(CalcTwoTierValue(2024, nullptr, 0, 0.05, 0.1), 0);
  EXPECT_DOUBLE_EQ(CalcTwoTierValue(2024, nullptr, -5, 0.05, 0.1), 0);
}

TEST(ReplaceIfEarlier, KeepsTheEarliestDate) {
  TDateTime stored = D(2024, 6, 1);
  EXPECT_EQ(ReplaceIfEarlier(stored, D(2024, 7, 1), 5), 0);
  EXPECT_EQ(ReplaceIfEarlier(stored, D(2024, 6, 1), 5), 0);
  EXPECT_EQ(stored, D(2024, 6, 1));
  EXPECT_EQ(ReplaceIfEarlier(stored, D(2024, 5, 1), 5), 5);
  EXPECT_EQ(stored, D(2024, 5, 1));
}

TEST(LookupLifeExpectancyAge, RowByAgeColumnBySexAndFlags) {
  struct Case {
    int age;
    bool male, disabled, smoker, quick;
    int expected;
  } cases[] = {
      {62, true, false, true, false, 75},     // row 60, male smoker
      {12, false, true, false, false, 75},    // row 10, female disabled
      {104, false, false, false, false, 102}, // above 100: the row of 100
      {0, true, false, false, false, 75},
      {4, false, false, false, false, 81},
      {5, false, false, false, false, 82},
      {47, true, true, true, false, 69},      // row 45, male smoker and disabled
      {84, false, true, true, false, 85},     // row 80, female smoker and disabled
      {85, false, false, true, false, 92},
      {75, true, true, false, false, 82},
      {-1, true, false, false, false, 0},
      {40, true, true, false, true, 91},      // quick plan: fixed ages, disability ignored
      {40, false, false, false, true, 96},
      {40, true, false, true, true, 85},
      {-1, false, false, true, true, 88},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.age << " " << c.male << c.disabled << c.smoker << c.quick);
    EXPECT_EQ(LookupLifeExpectancyAge(c.age, c.male, c.disabled, c.smoker, c.quick), c.expected);
  }
  for (std::size_t i = 0; i < LifeExpectancyTable.size(); ++i) EXPECT_EQ(LifeExpectancyTable[i][0], 5 * i);
  EXPECT_EQ(LifeExpectancyTable[15], (TLifeExpectancyRow{75, 85, 81, 82, 81, 86, 83, 84, 83}));
  EXPECT_EQ(LifeExpectancyTable[4], (TLifeExpectancyRow{20, 76, 72, 72, 67, 82, 77, 75, 71}));
}

}  // namespace

TEST(ItemCurrentYearFraction, RunningItemsByTheirFirstLastOrWholeYear) {
  zqtest::PlanFixture fx;
  const TCurDateGuard today(std::int32_t(D(2026, 6, 15)));
  struct Case {
    const char* what;
    TDateTime start, end, date;
    double fraction;
  } cases[] = {
      {"starts this year: March to September", D(2026, 3, 1), D(2030, 1, 1), D(2026, 9, 15), 7.0 / 12},
      {"ends this year: January to July, August not begun by the 5th", D(2020, 1, 1), D(2026, 11, 10),
       D(2026, 8, 3), 7.0 / 12},
      {"runs through the year: January to August", D(2020, 1, 1), D(2030, 1, 1), D(2026, 8, 3), 8.0 / 12},
      {"not started yet", D(2026, 7, 1), D(2030, 1, 1), D(2026, 8, 3), 0},
      {"already ended", D(2020, 1, 1), D(2026, 6, 15), D(2026, 8, 3), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFinItem* item = fx.NewItem(100);
    item->SetdtStart(c.start);
    item->SetdtEnd(c.end);
    EXPECT_DOUBLE_EQ(ItemCurrentYearFraction(*item, c.date), c.fraction);
  }
  // An item with an ownership child is judged by the child's dates.
  TFinItem* parent = fx.NewItem(100);
  parent->SetdtStart(D(2020, 1, 1));
  parent->SetdtEnd(D(2030, 1, 1));
  TFinItem* child = fx.NewItem(100, parent);
  child->SetdtStart(D(2026, 3, 1));
  child->SetdtEnd(D(2030, 1, 1));
  parent->Ownership = child;
  EXPECT_DOUBLE_EQ(ItemCurrentYearFraction(*parent, D(2026, 9, 15)), 7.0 / 12);
}
