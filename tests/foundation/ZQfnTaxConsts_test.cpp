/*
 * Checks the Canadian tax figures at four levels: one indexed amount, runs of yearly amounts,
 * bracket schedules, and the registries that list them. The first two levels and the schedules'
 * thresholds share one indexing rule, in which the step into a year uses the rate set for the year
 * before. The fixture supplies small rate series whose products can be worked out by hand, while
 * the tests without it read the tables as they stand. Apart from the last test, nothing here
 * builds the tables, so they must have been started up beforehand. That last test empties the
 * shared tables and has to build them again.
 */
#include "foundation/ZQfnTaxConsts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <type_traits>

#include "foundation/ZQFnDecl.h"
#include "platform/ZQDateTime.h"

namespace {

using namespace zq;

// Government indexation series used by the tests: 2 % for 2024, 3 % for 2025, 1 % from 2026 on, 0
// before 2024. Built under a current year of 2000 so that every setting is a future year.
class TaxSeries : public ::testing::Test {
protected:
  TaxSeries() : fGuard(static_cast<std::int32_t>(EncodeDate(2000, 1, 1))) {
    // Three different rates make an off-by-one year visible: indexing 100 into 2025 must give 102,
    // while taking the rate of 2025 itself would give 103. Changing a rate here shifts expected
    // values throughout the fixture's tests.
    Gov.SetValueByYear(2024, 0.02);
    Gov.SetValueByYear(2025, 0.03);
    Gov.SetValueByYear(2026, 0.01);
    Flat.SetValueByYear(2001, 0.02);
    Plan.SetValueByYear(2001, 0.05);
  }
  static double G(int year) { return year == 2024 ? 0.02 : year == 2025 ? 0.03 : year >= 2026 ? 0.01 : 0.0; }

  // Declared ahead of the series, so the substitute date is in place before they are constructed
  // and is withdrawn after they are destroyed.
  TCurDateGuard fGuard;
  TValueOverTime Gov;   // the stepped series above
  TValueOverTime Flat;  // 2 % in every year from 2001
  TValueOverTime Plan;  // 5 % in every year from 2001, as a plan's inflation
};

// ---- Indexing of one figure

TEST_F(TaxSeries, TaxValueIndexingFollowsItsFlags) {
  // Both years count as steps: from 2025 to 2026 multiplies twice, by the rates of 2024 and 2025,
  // so 100 becomes 100 x 1.02 x 1.03 = 105.06. From 2025 to 2025 is one step and gives 102, and a
  // range that ends before it starts has none. The last argument of MakeTaxValue adds percentage
  // points to each step, turning 2 % and 3 % into 3 % and 4 %. Without the first flag, neither the
  // added point nor a series has an effect.
  struct Case {
    const char* what;
    TTaxValue value;
    int from, to;
    const TValueOverTime* rate;
    const TValueOverTime* gov;
    double expected;
  } cases[] = {
      {"not indexed", MakeTaxValue(100, false, true, 1), 2025, 2030, &Plan, &Gov, 100},
      {"government series", MakeTaxValue(100, true, true, 0), 2025, 2026, &Plan, &Gov, 100 * 1.02 * 1.03},
      {"plan series when not government", MakeTaxValue(100, true, false, 0), 2025, 2026, &Plan, &Gov,
       100 * 1.05 * 1.05},
      {"added point every year", MakeTaxValue(100, true, true, 1), 2025, 2026, &Plan, &Gov, 100 * 1.03 * 1.04},
      {"null series", MakeTaxValue(100, true, true, 0), 2025, 2030, &Plan, nullptr, 100},
      {"null plan series", MakeTaxValue(100, true, false, 0), 2025, 2030, nullptr, &Gov, 100},
      {"to year before from year", MakeTaxValue(100, true, true, 0), 2025, 2024, &Plan, &Gov, 100},
      {"one year", MakeTaxValue(100, true, true, 0), 2025, 2025, &Plan, &Gov, 102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both series are passed together, so a figure that followed the wrong one would show: two
    // steps of the plan's 5 % give 110.25, against 105.06 for the government series.
    EXPECT_NEAR(c.value.InflateValueFromYearToYear(c.from, c.to, c.rate, c.gov), c.expected, 1e-9);
  }
}

TEST_F(TaxSeries, TypedConstantIsA2024FigureIndexedFrom2025) {
  // The base year and earlier years return the figure as written; it is not discounted backwards,
  // so 2010 gives 15,705 as 2024 does. With the flat series, 2025 is 15,705 x 1.02 = 16,019.10.
  // Without a government series the figure stays put, even for 2030.
  struct Case {
    int year;
    const TValueOverTime* gov;
    double expected;
  } cases[] = {
      {2024, &Gov, 15705},
      {2010, &Gov, 15705},
      {2025, &Flat, 16019.1},
      {2025, &Gov, 15705 * 1.02},
      {2026, &Gov, 15705 * 1.02 * 1.03},  // a basic amount indexed two years
      {2030, nullptr, 15705},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    // The plan series is supplied on purpose although the figure follows the government one; its 5
    // % would push 2025 to 16,490.25.
    EXPECT_NEAR(FedBasicPersonalAmount.InflateValueToYear(c.year, &Plan, c.gov), c.expected, 1e-9);
  }
  // A plain constant is the same in every year: it is an int or a double, not a TTaxValue.
  static_assert(std::is_same_v<decltype(SmallBusinessLimit), const int>);
  // decltype of a variable's name keeps its const, so the comparison has to be with the const
  // type. A figure changed to an indexed one stops the build here.
  static_assert(std::is_same_v<decltype(RDTOHRefundRate), const double>);
  EXPECT_EQ(SmallBusinessLimit, 500000);
}

// ---- Runs of yearly figures

TEST_F(TaxSeries, RunsTakeTheNearestDefinedEntryAndIndexAfterIt) {
  // A year before the run takes the first entry unindexed, a year inside it takes its own entry,
  // and a later year indexes the last entry if its flags say so. YMPE ends in 2024 at 68,500 with
  // one added point, so 2026 is 68,500 x 1.03 x 1.04 = 73,377.20. RRSPDollarLimit has an entry for
  // 2025, so its first step is into 2026, at 3 % plus one point: 32,490 x 1.04 = 33,789.60.
  struct Case {
    const char* what;
    const TTaxOverTimeValue* run;
    int year;
    const TValueOverTime* gov;
    double expected;
  } cases[] = {
      {"CPP rate up to 2018", &CPPRate, 2018, &Gov, 0.099},
      {"CPP rate before the run", &CPPRate, 2000, &Gov, 0.099},
      {"CPP rate of 2023 holds after the run", &CPPRate, 2030, &Gov, 0.119},
      {"QPP rate up to 2018", &QPPRate, 2017, &Gov, 0.108},
      {"QPP rate from 2023", &QPPRate, 2040, &Gov, 0.128},
      {"YMPE inside the run", &YMPE, 2020, &Gov, 58700},
      {"YMPE a year after the run", &YMPE, 2025, &Flat, 68500 * 1.03},
      {"YMPE two years after", &YMPE, 2026, &Gov, 68500 * 1.03 * 1.04},
      {"YMPE with a null series", &YMPE, 2030, nullptr, 68500},
      {"TFSA limit", &TFSALimit, 2025, &Flat, 7210},
      {"TFSA limit of 2023", &TFSALimit, 2023, &Gov, 6500},
      {"RRSP limit inside the run", &RRSPDollarLimit, 2025, &Gov, 32490},
      {"RRSP limit indexed from the year after its last entry", &RRSPDollarLimit, 2026, &Gov,
       32490 * (1 + 0.03 + 0.01)},
      {"money-purchase limit of 2024", &MoneyPurchaseLimit, 2024, &Gov, 32490},
      {"DB pension limit before the run", &DBPensionLimit, 1999, &Gov, 1722.22},
      {"DB pension limit of 2003", &DBPensionLimit, 2003, &Gov, 1722.22},
      {"capital-gains limit of 2024", &LCGELimit, 2024, &Gov, 1250000},
      {"capital-gains limit of 2025 is not indexed", &LCGELimit, 2025, &Gov, 1250000},
      {"capital-gains limit indexed from 2026", &LCGELimit, 2026, &Gov, 1250000 * 1.03},
      {"Manitoba income limit 0 in 2024", &MBBPAIncomeLimit, 2024, &Gov, 0},
      {"Manitoba income limit before the run", &MBBPAIncomeLimit, 2000, &Gov, 0},
      {"Manitoba income limit not indexed", &MBBPAIncomeLimit, 2035, &Gov, 400000},
      {"PEI basic amount 2024", &PEBasicPersonalAmount, 2024, &Gov, 13500},
      {"PEI basic amount earlier", &PEBasicPersonalAmount, 1990, &Gov, 13500},
      {"PEI basic amount later", &PEBasicPersonalAmount, 2040, &Gov, 14250},
      {"Saskatchewan dividend credit rate", &SKNonEligibleDTCRate, 2026, &Gov, 0.03362},
      {"Saskatchewan dividend credit rate later", &SKNonEligibleDTCRate, 2050, &Gov, 0.03362},
      {"child benefit threshold 2023", &CCBThreshold1, 2023, &Gov, 34863},
      {"child benefit threshold 2024", &CCBThreshold1, 2024, &Gov, 34863},
      {"child benefit threshold 2025", &CCBThreshold1, 2025, &Gov, 34863 * 1.02},
      {"Quebec corporate rate", &QCCorpYearRate, 2025, &Gov, 0.02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The tolerance grows with the figure: rates are held to 1e-9, while 1,250,000 may differ by
    // 0.00125. A fixed 1e-9 would be too tight for products of that size.
    EXPECT_NEAR(c.run->InflateValueToYear(c.year, &Plan, c.gov), c.expected, 1e-9 * std::max(1.0, c.expected));
  }
  EXPECT_EQ(TaxOverTimeValue2024(LCGELimit), 1250000);
}

TEST_F(TaxSeries, RunGapsAndEdges) {
  // A run built by hand reaches cases that need a hole in the middle. Init takes the first year
  // and then one entry for each following year, so the three entries stand for 2024, 2025 and
  // 2026.
  TTaxOverTimeValue run;
  // An entry of 0 without flags marks a year that has no figure of its own; it is not read as an
  // amount of zero when an earlier entry exists.
  const TTaxValue entries[] = {MakeTaxValue(100, true, true, 0), MakeTaxValue(0, false, false, 0),
                               MakeTaxValue(300, false, false, 0)};
  run.Init(2024, entries);
  EXPECT_DOUBLE_EQ(run.InflateValueToYear(2024, nullptr, &Gov), 100);
  // The gap of 2025 takes the 2024 entry, indexed from the year after that entry.
  EXPECT_NEAR(run.InflateValueToYear(2025, nullptr, &Gov), 100 * 1.02, 1e-12);
  // The entry of 2026 carries no indexing flag, so it ends the indexing begun by the 2024 entry
  // and stays at 300 however far the year lies ahead.
  EXPECT_DOUBLE_EQ(run.InflateValueToYear(2026, nullptr, &Gov), 300);
  EXPECT_DOUBLE_EQ(run.InflateValueToYear(2090, nullptr, &Gov), 300);

  // The search for a defined entry goes backwards. With nothing before the empty 2024 entry the
  // result is 0, and the 5 of 2025 is not borrowed for an earlier year.
  TTaxOverTimeValue noneBefore;
  const TTaxValue zeroFirst[] = {MakeTaxValue(0, false, false, 0), MakeTaxValue(5, true, true, 0)};
  noneBefore.Init(2024, zeroFirst);
  EXPECT_EQ(noneBefore.InflateValueToYear(2020, &Plan, &Gov), 0);
  EXPECT_EQ(noneBefore.InflateValueToYear(2024, &Plan, &Gov), 0);

  // A run that was not initialised answers 0 instead of failing, which is also how a run reads
  // once its entries have been released.
  TTaxOverTimeValue empty;
  EXPECT_EQ(empty.InflateValueToYear(2024, &Plan, &Gov), 0);
}

TEST_F(TaxSeries, MaximumPensionableEarningsAreCutToHundreds) {
  // The result is cut down, not rounded to the nearest hundred: 70,555 would round to 70,600 but
  // must give 70,500.
  EXPECT_EQ(GetCPPMaxEarnings(2025, &Flat), 70500);  // 68,500 x 1.03 = 70,555
  EXPECT_EQ(GetCPPMaxEarnings(2024, &Flat), 68500);
  EXPECT_EQ(GetCPPMaxEarnings(2026, &Flat), 72600);  // 70,555 x 1.03 = 72,671.65
  // The year has its own entry in the run, so no series is needed to answer it.
  EXPECT_EQ(GetCPPMaxEarnings(2019, nullptr), 57400);
}

// ---- Schedules

TEST_F(TaxSeries, FederalTaxByTheSchedule) {
  // Each slice of the amount is taxed at its own bracket's rate. For 60,000 in 2024 that is 55,867
  // x 0.15 = 8,380.05 plus 4,133 x 0.205 = 847.265, together 9,227.315. In 2025 the first
  // threshold moves to 55,867 x 1.02 = 56,984.34, so the same amount is taxed less. Zero and
  // negative amounts give no tax, not a negative one.
  struct Case {
    const char* what;
    double amount;
    int year;
    const TValueOverTime* gov;
    double expected;
  } cases[] = {
      {"2024 on 60,000", 60000, 2024, &Gov, 9227.315},
      {"first bracket", 10000, 2024, &Gov, 1500},
      {"on the first threshold", 55867, 2024, &Gov, 8380.05},
      {"top bracket", 300000, 2024, nullptr,
       55867 * 0.15 + (111733 - 55867) * 0.205 + (173205 - 111733) * 0.26 + (246752 - 173205) * 0.29 +
           (300000 - 246752) * 0.33},
      {"before the first row: the first row unindexed", 60000, 2020, &Gov, 9227.315},
      {"2025 with indexed thresholds", 60000, 2025, &Flat, 56984.34 * 0.15 + (60000 - 56984.34) * 0.205},
      {"zero", 0, 2024, &Gov, 0},
      {"negative", -1000, 2024, &Gov, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(FedBrackets.ApplyRates(c.amount, c.year, c.gov), c.expected, 1e-6);
  }
}

TEST_F(TaxSeries, RateOfTheBracketOfAnAmount) {
  // A bracket includes its lower threshold and excludes its upper one. The 2025 rows show that the
  // threshold is indexed before the lookup: 56,000 would fall in the 20.5 % bracket of 2024 but
  // lies below 56,984.34. An amount under the first threshold belongs to no bracket and reads as
  // 0.
  struct Case {
    double amount;
    int year;
    double expected;
  } cases[] = {
      {55867, 2024, 0.205},     // on a threshold: the bracket that starts there
      {55866.99, 2024, 0.15},   // one cent below
      {1, 2024, 0.15},
      {246752, 2024, 0.33},
      {1e9, 2024, 0.33},
      {56000, 2025, 0.15},      // 2025 threshold 56,984.34 with 2 %
      {57000, 2025, 0.205},
      {-1, 2024, 0},            // below the first threshold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    // Exact equality is right here because the rate is looked up and not calculated.
    EXPECT_EQ(FedBrackets.GetTaxRate(c.amount, c.year, &Flat), c.expected);
  }
}

TEST_F(TaxSeries, RowOfAYear) {
  // Alberta: 2024 row indexed for 2025, own rows for 2026 and 2027, the 2027 row indexed later.
  EXPECT_EQ(ABBrackets.BracketCount(2024), 5);
  // A year without a row takes the latest earlier row, including its number of brackets, so 2025
  // still has five although 2026 has six.
  EXPECT_EQ(ABBrackets.BracketCount(2025), 5);
  EXPECT_EQ(ABBrackets.BracketCount(2026), 6);
  EXPECT_EQ(ABBrackets.BracketCount(2040), 6);
  EXPECT_NEAR(BracketThreshold(ABBrackets, 1, 2025, &Gov), 148268 * 1.02, 1e-9);
  EXPECT_EQ(BracketThreshold(ABBrackets, 1, 2026, &Gov), 60000);
  EXPECT_EQ(BracketThreshold(ABBrackets, 1, 2027, &Gov), 61260);
  // Indexing restarts from the row in use: the 2027 threshold takes three steps to 2030, each at 1
  // %, giving about 63,116.24. Steps counted from 2024 would wrongly bring in the 2 % and 3 %
  // years.
  EXPECT_NEAR(BracketThreshold(ABBrackets, 1, 2030, &Gov), 61260 * 1.01 * 1.01 * 1.01, 1e-9);
  EXPECT_EQ(BracketRate(ABBrackets, 0, 2026), 0.09);
  // Rates come from the chosen row as they are; the series moves thresholds and not rates, which
  // is why BracketRate takes no series.
  EXPECT_EQ(BracketRate(ABBrackets, 0, 2030), 0.08);
  // Prince Edward Island: its 2025 row as written, and unchanged for 2026 (no indexing flags).
  EXPECT_EQ(BracketThreshold(PEBrackets, 1, 2024, &Gov), 32656);
  EXPECT_EQ(BracketThreshold(PEBrackets, 1, 2025, &Gov), 33328);
  EXPECT_EQ(BracketThreshold(PEBrackets, 1, 2026, &Gov), 33328);
  // The rates of the 2025 row apply too: 33,328 x 0.095 = 3,166.16 plus 6,672 x 0.1347 = 898.7184,
  // together 4,064.8784.
  EXPECT_NEAR(PEBrackets.ApplyRates(40000, 2026, &Gov), 33328 * 0.095 + (40000 - 33328) * 0.1347, 1e-9);
  // The federal schedule has one row: every year uses the 2024 thresholds indexed from 2025 on.
  EXPECT_NEAR(BracketThreshold(FedBrackets, 1, 2025, &Flat), 56984.34, 1e-9);
  EXPECT_NEAR(BracketThreshold(FedBrackets, 2, 2025, &Flat), 113967.66, 1e-9);
  EXPECT_EQ(BracketThreshold(FedBrackets, 0, 2030, &Flat), 0);
  EXPECT_EQ(BracketRate(FedBrackets, 1, 2025), 0.205);
  // Indexes beyond the row read as 0.
  EXPECT_EQ(BracketThreshold(FedBrackets, FedBrackets.BracketCount(2024), 2024, &Gov), 0);
  EXPECT_EQ(BracketRate(FedBrackets, FedBrackets.BracketCount(2024), 2024), 0);
  EXPECT_EQ(BracketThreshold(FedBrackets, -1, 2024, &Gov), 0);
  EXPECT_EQ(BracketRate(FedBrackets, -1, 2024), 0);
  // Ontario's fixed thresholds stay as written; the others follow the series.
  EXPECT_EQ(BracketThreshold(ONBrackets, 3, 2026, &Gov), 150000);
  // Flags belong to the single threshold and not to the row, so this one moves two steps, to
  // 51,722.0886, while index 3 of the same row stands still.
  EXPECT_NEAR(BracketThreshold(ONBrackets, 1, 2026, &Gov), 49231 * 1.02 * 1.03, 1e-9);
}

TEST_F(TaxSeries, ScheduleThresholdIndexedByThePlanStaysAsWritten) {
  TTaxBrackets b;
  const TTaxValue t[] = {MakeTaxValue(0, false, false, 0), MakeTaxValue(100, true, false, 0)};
  const double r[] = {0.1, 0.5};
  // The thresholds and the rates are separate lists matched by position, so each row has to be
  // added to both with the same year and length.
  b.fBrackets.push_back(MakeBracketArray(2024, t));
  b.fRates.push_back(MakeRateArray(2024, r));
  // ApplyRates and GetTaxRate pass no plan series: the threshold is not indexed.
  EXPECT_DOUBLE_EQ(b.ApplyRates(200, 2030, &Gov), 100 * 0.1 + 100 * 0.5);
  // The amount sits exactly on the threshold to catch unwanted indexing: had the threshold moved
  // above 100, the lookup would fall back to the first bracket's 0.1.
  EXPECT_EQ(b.GetTaxRate(100, 2030, &Gov), 0.5);
  // BracketThreshold uses its one series for both kinds of indexing.
  EXPECT_NEAR(BracketThreshold(b, 1, 2025, &Flat), 102, 1e-12);

  // A schedule without rows answers 0 to every question asked here, the same state the tables are
  // in after the last shut-down.
  TTaxBrackets empty;
  EXPECT_EQ(empty.BracketCount(2024), 0);
  EXPECT_EQ(empty.ApplyRates(1000, 2024, &Gov), 0);
  EXPECT_EQ(empty.GetTaxRate(1000, 2024, &Gov), 0);
  EXPECT_EQ(BracketThreshold(empty, 0, 2024, &Gov), 0);
  EXPECT_EQ(BracketRate(empty, 0, 2024), 0);
}

TEST(TaxSchedules, CombinedSchedulesHaveTheirRows) {
  // The count and the two ends of each schedule are compared, enough to show a missing bracket or
  // a schedule filled from another province's data. The thresholds are read for 2024 without a
  // series, so they are the figures as written.
  struct Case {
    const char* name;
    const TTaxBrackets* b;
    int count;
    double lastThreshold, firstRate, lastRate;
  } cases[] = {
      {"BC", &BCCombinedBrackets, 11, 252752, 0.2006, 0.535},
      {"AB", &ABCombinedBrackets, 9, 355845, 0.25, 0.48},
      {"SK", &SKCombinedBrackets, 7, 246752, 0.255, 0.475},
      {"MB", &MBCombinedBrackets, 7, 246752, 0.258, 0.504},
      {"NB", &NBCombinedBrackets, 8, 246752, 0.244, 0.525},
      {"NL", &NLCombinedBrackets, 12, 1103478, 0.237, 0.548},
      {"NS", &NSCombinedBrackets, 11, 246752, 0.2379, 0.54},
      {"NT", &NTCombinedBrackets, 8, 246752, 0.209, 0.4705},
      {"NU", &NUCombinedBrackets, 7, 246752, 0.19, 0.445},
      {"ON", &ONCombinedBrackets, 11, 246752, 0.2005, 0.5353},
      {"PE", &PECombinedBrackets, 9, 246752, 0.2465, 0.5175},
      {"YT", &YTCombinedBrackets, 6, 500000, 0.214, 0.48},
      {"QC", &QCCombinedBrackets, 8, 246752, 0.2653, 0.5331},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stops the test on a wrong count, since the checks below use the count to find the last
    // bracket.
    ASSERT_EQ(c.b->BracketCount(2024), c.count);
    EXPECT_EQ(BracketThreshold(*c.b, c.count - 1, 2024, nullptr), c.lastThreshold);
    EXPECT_EQ(BracketRate(*c.b, 0, 2024), c.firstRate);
    EXPECT_EQ(BracketRate(*c.b, c.count - 1, 2024), c.lastRate);
  }
  EXPECT_EQ(SKBrackets.BracketCount(2024), 3);
  EXPECT_EQ(NLCombinedBrackets.BracketCount(2024), 12);
  // The PEI combined schedule does not index its first two thresholds after 0.
  EXPECT_EQ(BracketThreshold(PECombinedBrackets, 1, 2030, nullptr), 32656);
  // The government flag alone does not index a figure; it selects the series once fInflated is
  // set, as the first case of TaxValueIndexingFollowsItsFlags shows. The two flags are therefore
  // checked separately.
  EXPECT_TRUE(PECombinedBrackets.fBrackets[0].fValues[2].fGovInflated);
  EXPECT_FALSE(PECombinedBrackets.fBrackets[0].fValues[3].fInflated);
}

TEST(TaxSchedules, EveryScheduleAndRunIsBuilt) {
  // These totals change whenever a schedule or run is added or removed. The loop counts the
  // entries again by kind, so a table listed as the wrong kind shows even when the sum is right.
  EXPECT_EQ(kTaxScheduleCount, 27);
  EXPECT_EQ(kTaxRunCount, 105);
  int schedules = 0, runs = 0;
  std::set<std::string> names;
  for (const TTaxTableInfo& t : TaxTables) {
    SCOPED_TRACE(std::string(t.Name));
    EXPECT_TRUE(names.insert(std::string(t.Name)).second);
    // An entry holds either a schedule or a run; a null Brackets pointer means that Run is the one
    // to read.
    if (t.Brackets) {
      ++schedules;
      const TTaxBrackets& b = *t.Brackets;
      ASSERT_FALSE(b.fBrackets.empty());
      // Must hold before the row loop, which uses one index for both lists.
      ASSERT_EQ(b.fBrackets.size(), b.fRates.size());
      for (std::size_t r = 0; r < b.fBrackets.size(); ++r) {
        EXPECT_EQ(b.fBrackets[r].fYear, b.fRates[r].fYear);
        EXPECT_EQ(b.fBrackets[r].fValues.size(), b.fRates[r].fValues.size());
        // The first threshold has to be 0 and unindexed so that the brackets cover an amount from
        // its first dollar in every year.
        EXPECT_EQ(b.fBrackets[r].fValues.at(0).fDefValue, 0);
        EXPECT_FALSE(b.fBrackets[r].fValues.at(0).fInflated);
        if (r > 0) {
          // Years must rise strictly, since picking the row of a year depends on their order and
          // two rows for one year would be ambiguous.
          EXPECT_LT(b.fBrackets[r - 1].fYear, b.fBrackets[r].fYear);
        }
      }
    } else {
      ++runs;
      EXPECT_FALSE(t.Run->fOverTimeValue.empty());
      EXPECT_GT(t.Run->fFirstYear, 2000);
    }
  }
  EXPECT_EQ(schedules, 27);
  EXPECT_EQ(runs, 105);
  EXPECT_EQ(YMPE.fFirstYear, 2013);
  // Twelve entries from 2013 end in 2024, which makes 2025 the first indexed year. Adding an entry
  // moves that start and changes the YMPE cases above.
  EXPECT_EQ(YMPE.fOverTimeValue.size(), 12u);
  EXPECT_EQ(YMPE.fOverTimeValue.back().fAdditionalInfl, 1);
  EXPECT_FALSE(LCGELimit.fOverTimeValue[0].fInflated);
  EXPECT_TRUE(LCGELimit.fOverTimeValue[1].fGovInflated);
  EXPECT_EQ(MoneyPurchaseLimit.fOverTimeValue.size(), 24u);
  EXPECT_EQ(DBPensionLimit.fOverTimeValue.size(), 22u);
}

TEST(TaxSchedules, ProvinceIdentifiersPickTheirSchedules) {
  // The addresses are compared, so the function must return the shared schedule itself; a copy
  // with equal contents would fail.
  EXPECT_EQ(&GetBracketsByTaxCode(885), &ABBrackets);
  EXPECT_EQ(&GetBracketsByTaxCode(889), &NLBrackets);
  EXPECT_EQ(&GetBracketsByTaxCode(894), &QCBrackets);
  EXPECT_EQ(&GetBracketsByTaxCode(5615), &YTBrackets);
  EXPECT_EQ(&GetCombinedBracketsByTaxCode(894), &QCCombinedBrackets);
  EXPECT_EQ(&GetCombinedBracketsByTaxCode(895), &SKCombinedBrackets);
  EXPECT_EQ(&GetCombinedBracketsByTaxCode(5614), &NUCombinedBrackets);
  // Any identifier outside the list gives the federal figures.
  for (int id : {0, 891, 884, 896, 5612, 5616, -1}) {
    SCOPED_TRACE(id);
    // The identifiers 884, 896, 5612 and 5616 lie just outside the two number ranges and 891 is a
    // hole inside the first, so a plain range check in place of a lookup would be caught.
    EXPECT_EQ(&GetBracketsByTaxCode(id), &FedBrackets);
    EXPECT_EQ(&GetCombinedBracketsByTaxCode(id), &FedBrackets);
    EXPECT_EQ(GetFirstRateByTaxCode(id, 2024), 0.15);
  }
  // The rate follows the row of the year as the schedules do: identifier 885 goes from 0.1 in 2024
  // to 0.09 in 2026 and 0.08 in 2027, and 895 keeps its single rate both before and after its row.
  struct Case {
    int id, year;
    double rate;
  } cases[] = {
      {894, 2024, 0.15},   {895, 2024, 0.1075}, {895, 2040, 0.1075}, {895, 1990, 0.1075},
      {885, 2024, 0.1},    {885, 2026, 0.09},   {885, 2027, 0.08},   {893, 2024, 0.0965},
      {893, 2025, 0.095},  {893, 2035, 0.095},  {886, 2024, 0.0506}, {889, 2024, 0.087},
      {892, 2024, 0.0505}, {5613, 2024, 0.059}, {5614, 2024, 0.04},  {5615, 2024, 0.064},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(GetFirstRateByTaxCode(c.id, c.year), c.rate);
  }
}

// ---- Typed constants and tables

TEST(TypedTaxConstants, SampleHoldsTheirFigures) {
  // Plain numbers and the base values of indexed figures are brought together as doubles. No
  // indexing takes place, so the comparison can be exact.
  struct Case {
    const char* name;
    double value;
    double expected;
  } cases[] = {
      {"DivGrossUpEligible", DivGrossUpEligible, 1.38},
      {"DivGrossUpOther", DivGrossUpOther, 1.15},
      {"OASRecoveryThreshold", OASRecoveryThreshold.fDefValue, 90997},
      {"OASRecoveryRate", OASRecoveryRate, 0.15},
      {"CGDeductionLimit", CGDeductionLimit, 1016836},
      {"FedDTCRateEligible", FedDTCRateEligible, 0.1502},
      {"FedDTCRateOther", FedDTCRateOther, 0.0903},
      {"FedPoliticalMaxCredit", FedPoliticalMaxCredit, 650},
      {"FedPoliticalRate3", FedPoliticalRate3, 0.33333},
      {"FedBasicPersonalAmount", FedBasicPersonalAmount.fDefValue, 15705},
      {"YAMPE", YAMPE, 73200},
      {"YAMPEFactor", YAMPEFactor, 1.14},
      {"CPPBasicExemption", CPPBasicExemption, 3500},
      {"CPP2Rate", CPP2Rate, 0.08},
      {"EIMaxInsurable", EIMaxInsurable.fDefValue, 63200},
      {"EIRate", EIRate, 0.0166},
      {"AdoptionExpenseMax", AdoptionExpenseMax.fDefValue, 19066},
      {"DisabilitySupplementBase", DisabilitySupplementBase.fDefValue, 3373},
      {"FedMedicalCap", FedMedicalCap.fDefValue, 2759},
      {"DonationTopThreshold", DonationTopThreshold.fDefValue, 246752},
      {"USEstateExclusion", USEstateExclusion.fDefValue, 13610000},
      {"ZeroEmissionVehicleLimit", ZeroEmissionVehicleLimit.fDefValue, 61000},
      {"CGRuleAmount", CGRuleAmount, 250000},
      {"BCBasicPersonalAmount", BCBasicPersonalAmount.fDefValue, 12580},
      {"SKBasicPersonalAmount", SKBasicPersonalAmount.fDefValue, 18491},
      {"MBBasicPersonalAmount", MBBasicPersonalAmount.fDefValue, 15780},
      {"NLBasicPersonalAmount", NLBasicPersonalAmount.fDefValue, 10818},
      {"NSBasicPersonalAmount", NSBasicPersonalAmount.fDefValue, 8481},
      {"NUBasicPersonalAmount", NUBasicPersonalAmount.fDefValue, 18767},
      {"ONBasicPersonalAmount", ONBasicPersonalAmount.fDefValue, 12399},
      {"YTBasicPersonalAmount", YTBasicPersonalAmount.fDefValue, 15705},
      {"QCBasicPersonalAmount", QCBasicPersonalAmount.fDefValue, 18056},
      {"SKLowestRateFixed", SKLowestRateFixed, 0.1075},
      {"ONSurtaxThreshold2", ONSurtaxThreshold2.fDefValue, 7108},
      {"ONSurtaxRate2", ONSurtaxRate2, 0.36},
      {"ONTaxReductionPerDependant", ONTaxReductionPerDependant.fDefValue, 529},
      {"BCMedicalCap", BCMedicalCap.fDefValue, 2616},
      {"NSMedicalCap", NSMedicalCap, 1637},
      {"PEMedicalCap", PEMedicalCap, 1678},
      {"BCClimateCreditThresholdFamily", BCClimateCreditThresholdFamily.fDefValue, 57288},
      {"ABClimateIncentiveBase", ABClimateIncentiveBase.fDefValue, 804},
      {"YTLandTransferTax11", YTLandTransferTax11, 0.25},
      {"QCLandTransferTax14", QCLandTransferTax14, 0.02},
      {"CESGIncomeThreshold2", CESGIncomeThreshold2.fDefValue, 106717},
      {"CESGExtraRate", CESGExtraRate, 0.1},
      {"CPPMaxPension", CPPMaxPension.fDefValue, 16375},
      {"OASMaxPension", OASMaxPension.fDefValue, 8560},
      {"GISMaxSingle", GISMaxSingle.fDefValue, 12786},
      {"GISMaxPartner", GISMaxPartner.fDefValue, 7696},
      {"FHSAMaxYears", FHSAMaxYears, 15},
      {"PayrollEIRateQC", PayrollEIRateQC, 0.0185},
      {"RDTOHRefundRate", RDTOHRefundRate, 0.3833},
      {"FarmFishingLimit", FarmFishingLimit.fDefValue, 1016836},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value, c.expected);
  }
  // The TTaxValue constants carry the government flags and no added points.
  for (const TTaxValue* v : {&FedBasicPersonalAmount, &OASRecoveryThreshold, &GISMaxSingle, &ONSurtaxThreshold1,
                             &QCBasicPersonalAmount, &LeaseMonthlyLimit}) {
    EXPECT_TRUE(v->fInflated);
    EXPECT_TRUE(v->fGovInflated);
    EXPECT_EQ(v->fAdditionalInfl, 0);
  }
  // The factor is the reciprocal of RDTOHRefundRate, 1 / 0.3833 = 2.60892 or so. The two must
  // change together, and this line fails if one is altered alone.
  EXPECT_NEAR(RefundDividendFactor, 1 / 0.3833, 1e-12);
  EXPECT_NEAR(RefundDividendFactor, 2.6089, 1e-4);
}

TEST(TypedTaxConstants, RegistryListsEveryConstantOnce) {
  EXPECT_EQ(kTypedTaxConstCount, static_cast<int>(TypedTaxConsts.size()));
  EXPECT_EQ(kTaxConstTableCount, 24);  // 13, and the 11 tables of the US return
  std::set<std::string> names;
  int tv = 0;
  for (const TTaxConstInfo& c : TypedTaxConsts) {
    SCOPED_TRACE(std::string(c.Name));
    // The insertion reports false for a name already present, which is how a constant listed twice
    // is found.
    EXPECT_TRUE(names.insert(std::string(c.Name)).second);
    EXPECT_TRUE(std::isfinite(c.Value));
    EXPECT_TRUE(c.Kind == 'T' || c.Kind == 'D' || c.Kind == 'I');
    EXPECT_FALSE(c.Block.empty());
    if (c.Kind == 'T') ++tv;
    // Values of every kind are held in one floating-point field, so a whole-number constant has to
    // be checked for a stray fraction.
    if (c.Kind == 'I') {
      EXPECT_EQ(c.Value, std::trunc(c.Value));
    }
  }
  EXPECT_GT(tv, 300);
  // The order of the registry matters as well as its contents: the block test below relies on
  // constants of one block standing together.
  EXPECT_EQ(TypedTaxConsts.front().Name, "FedBasicPersonalAmount");
  EXPECT_EQ(TypedTaxConsts.front().Block, "General");
}

TEST(TypedTaxConstants, JurisdictionBlocksAreComplete) {
  // The number of constants of each jurisdiction block (Ontario's health-premium figures are the
  // 20 entries of its three tables), so that a line lost from the data shows here.
  struct Case {
    const char* block;
    int count;
  } cases[] = {
      {"BC", 52}, {"AB", 34}, {"SK", 39}, {"MB", 59}, {"NB", 38},
      {"NL", 48}, {"NS", 50}, {"NT", 38}, {"NU", 29}, {"ON", 108 - 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    int n = 0;
    // The comparison counts as 1 or 0, so the sum is the number of constants in the block.
    for (const TTaxConstInfo& k : TypedTaxConsts) n += k.Block == c.block;
    EXPECT_EQ(n, c.count);
  }
  EXPECT_EQ(ONHealthPremiumBounds.size() + ONHealthPremiumRates.size() + ONHealthPremiumAmounts.size(), 20u);
  EXPECT_EQ(kTypedTaxConstCount, 818);  // with the single person's working income benefit threshold,
                                       // the Newfoundland and Labrador low-income threshold and the
                                       // Quebec tuition credit rate
  // Every block starts with its basic personal amount (Prince Edward Island's is a run).
  std::string_view last;
  for (const TTaxConstInfo& k : TypedTaxConsts) {
    // Acts where the block name changes, so only the first constant of a block is tested. A block
    // split in two would normally fail as well, because its second part would start with some
    // other constant.
    if (k.Block != last && k.Block != "General" && k.Block != "Closing" && k.Block != "PE") {
      SCOPED_TRACE(std::string(k.Block));
      EXPECT_EQ(std::string(k.Name), std::string(k.Block) + "BasicPersonalAmount");
    }
    // Updated for the exempt blocks too; otherwise the change into the next block could be missed.
    last = k.Block;
  }
}

TEST(TypedTaxConstants, TablesByAge) {
  ASSERT_EQ(RRIFMinFactors.size(), 28u);
  EXPECT_EQ(RRIFMinFactors.front(), 0.0455);
  // The index is the age less the table's first age, 68 here and 50 for MinWithdrawalFactors. The
  // 28 and 46 entries therefore both end at age 95, and both tables must agree on 0.0528 at 71.
  EXPECT_EQ(RRIFMinFactors[71 - 68], 0.0528);
  EXPECT_EQ(RRIFMinFactors[95 - 68], 0.2);
  ASSERT_EQ(MinWithdrawalFactors.size(), 46u);
  EXPECT_EQ(MinWithdrawalFactors.front(), 0.025);
  EXPECT_EQ(MinWithdrawalFactors.back(), 0.2);
  EXPECT_EQ(MinWithdrawalFactors[71 - 50], 0.0528);
  // The tables differ in length, so each is described by a pointer and a size to let one loop
  // check them all.
  struct Lif {
    const char* name;
    const double* data;
    std::size_t size, expectedSize;
    double first, last;
  } lifs[] = {
      {"A", LIFMaxFactorsA.data(), LIFMaxFactorsA.size(), 40, 0.0627, 1},
      {"B", LIFMaxFactorsB.data(), LIFMaxFactorsB.size(), 39, 0.061, 0.2},
      {"C", LIFMaxFactorsC.data(), LIFMaxFactorsC.size(), 41, 0.06232, 1},
      {"D", LIFMaxFactorsD.data(), LIFMaxFactorsD.size(), 40, 0.047726, 1},
  };
  for (const Lif& l : lifs) {
    SCOPED_TRACE(l.name);
    ASSERT_EQ(l.size, l.expectedSize);
    EXPECT_EQ(l.data[0], l.first);
    EXPECT_EQ(l.data[l.size - 1], l.last);
    // The factors may repeat but must not fall from one entry to the next, which exposes a
    // mistyped or misplaced figure between the two checked ends.
    for (std::size_t i = 1; i < l.size; ++i) EXPECT_GE(l.data[i], l.data[i - 1]);
  }
  ASSERT_EQ(DBTransferFactors.size(), 48u);
  EXPECT_EQ(DBTransferFactors.front(), 9.0);
  EXPECT_EQ(DBTransferFactors.back(), 3.0);
  ASSERT_EQ(USEstateTaxSchedule.size(), 12u);
  EXPECT_EQ(USEstateTaxSchedule.front()[2], 0.18);
  EXPECT_EQ(USEstateTaxSchedule.back()[0], 1000000);
  EXPECT_EQ(USEstateTaxSchedule.back()[1], 345800);
  EXPECT_EQ(USEstateTaxSchedule.back()[2], 0.40);
  // Each row's tax on its lower bound is the previous row's tax on the band below.
  for (std::size_t i = 1; i < USEstateTaxSchedule.size(); ++i) {
    const auto& p = USEstateTaxSchedule[i - 1];
    // The columns are lower bound, tax due at that bound, and rate above it. The middle column can
    // be derived from the row before, so changing a bound or a rate means recalculating the tax in
    // all the rows that follow.
    EXPECT_NEAR(USEstateTaxSchedule[i][1], p[1] + (USEstateTaxSchedule[i][0] - p[0]) * p[2], 1e-6);
  }
  EXPECT_EQ(ProvThreeBracketThresholds[2], 48001);
  EXPECT_EQ(ProvThreeBracketRates[0], 0.026);
  ASSERT_EQ(ONHealthPremiumBounds.size(), 10u);
  EXPECT_EQ(ONHealthPremiumBounds.back(), 200600);
  EXPECT_EQ(ONHealthPremiumRates.size(), 5u);
  EXPECT_EQ(ONHealthPremiumAmounts.back(), 900);
}

// ---- Start-up

TEST(TaxConstsLifecycle, NestedStartUpsKeepTheTablesUntilTheLastShutDown) {
  // Start-ups are counted, and this test expects exactly one in effect when it begins. With more
  // than that, the second shut-down below would not be the last and the tables would stay filled.
  InitTaxConsts();  // a second start-up while the library is running
  DoneTaxConsts();
  EXPECT_EQ(FedBrackets.BracketCount(2024), 5);

  DoneTaxConsts();  // the last shut-down releases every schedule and run
  // The schedule object itself remains and can still be asked; releasing takes away its rows, so
  // the answer is 0.
  EXPECT_EQ(FedBrackets.BracketCount(2024), 0);
  EXPECT_TRUE(YMPE.fOverTimeValue.empty());
  EXPECT_EQ(YMPE.InflateValueToYear(2024, nullptr, nullptr), 0);
  // The checks before this line are of the kind that lets the test go on after a failure. One that
  // returned early would skip this call and leave later tests with empty tables.
  InitTaxConsts();  // and the tables are built again for the tests that follow
  EXPECT_EQ(FedBrackets.BracketCount(2024), 5);
  // Compares computed results as well as a count, to show that the rebuilt tables hold the same
  // thresholds, rates and entries as before.
  EXPECT_NEAR(FedBrackets.ApplyRates(60000, 2024, nullptr), 9227.315, 1e-9);
  EXPECT_EQ(YMPE.InflateValueToYear(2024, nullptr, nullptr), 68500);
}

}  // namespace
