/*
 * Tests a series of yearly values, a plain array of years, and the functions that grow or discount
 * an amount along a series. Setting a value and writing the text both depend on the global
 * CurYear, so the tests that use a series fix the year before either step. One write can change
 * many years at once, which is why ExpectRange checks whole spans.
 */
#include "foundation/ZQFnDecl_YearValues.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/ZQFnDecl.h"
#include "platform/ZQDateTime.h"

namespace {

using namespace zq;

// Sets CurYear for one test and restores the previous current date afterwards.
class CurYearIs {
public:
  // Moves the current date to 1 January of the year. The object must be a named local: an unnamed
  // temporary would restore the date at the end of its own statement.
  explicit CurYearIs(int year) : fGuard(static_cast<std::int32_t>(EncodeDate(year, 1, 1))) {}

private:
  TCurDateGuard fGuard;
};

// The years from..to (inclusive) all hold v.
void ExpectRange(const TValueOverTime& s, int from, int to, double v) {
  for (int y = from; y <= to; ++y)
    if (s.GetItemV(y) != v) {
      // Stops at the first wrong year, so one wrong carry does not report hundreds of failures.
      ADD_FAILURE() << "year " << y << " holds " << s.GetItemV(y) << ", expected " << v;
      return;
    }
}

TEST(TValueOverTime, NewSeriesIsZeroEverywhere) {
  CurYearIs cur(2024);
  TValueOverTime s;
  ExpectRange(s, 1800, 2300, 0);
  EXPECT_EQ(s.AsString(), "2024;0|");
  EXPECT_EQ(s.GetItemV(1799), 0.0);
  EXPECT_EQ(s.GetItemV(2301), 0.0);
}

TEST(TValueOverTime, CarryRules) {
  CurYearIs cur(2024);
  {
    SCOPED_TRACE("a past year rewrites every year up to the current year, then carries");
    TValueOverTime s;
    s.SetValueByYear(2030, 0.03);
    // 2010 is in the past, so 1800 to 2024 all take 0.02. The carry then goes on over the years
    // that still hold the old 0 and stops at 2030, which holds 0.03.
    s.SetValueByYear(2010, 0.02);
    ExpectRange(s, 1800, 2029, 0.02);
    ExpectRange(s, 2030, 2300, 0.03);
  }
  {
    SCOPED_TRACE("a future year carries only over the years that held the old value");
    TValueOverTime s;
    s.SetValueByYear(2024, 0.02);
    ExpectRange(s, 1800, 2300, 0.02);
    s.SetValueByYear(2030, 0.03);
    // The old value of 2026 is 0.02. The years 2027 to 2029 hold it too and follow to 0.05, while
    // 2030 holds 0.03 and ends the carry.
    s.SetValueByYear(2026, 0.05);
    ExpectRange(s, 1800, 2025, 0.02);
    ExpectRange(s, 2026, 2029, 0.05);
    ExpectRange(s, 2030, 2300, 0.03);
    // The text has the current year first and then just the years where the value changes.
    EXPECT_EQ(s.AsString(), "2024;0.02|2026;0.05|2030;0.03|");
  }
  {
    SCOPED_TRACE("the current year rewrites the past even where it held something else");
    TValueOverTime s;
    s.SetValueByYear(1900, 0.07);  // everything up to 2024, and on (all held 0)
    s.SetValueByYear(2040, 0.01);
    s.SetValueByYear(2024, 0.04);  // old value 0.07: carries up to 2039
    ExpectRange(s, 1800, 2039, 0.04);
    ExpectRange(s, 2040, 2300, 0.01);
  }
  {
    SCOPED_TRACE("years outside 1800..2300 are ignored");
    TValueOverTime s;
    s.SetValueByYear(1799, 5);
    s.SetValueByYear(2301, 5);
    s.SetValueByYear(-100000, 5);
    ExpectRange(s, 1800, 2300, 0);
  }
  {
    SCOPED_TRACE("the last year");
    TValueOverTime s;
    s.SetValueByYear(2300, 9);
    ExpectRange(s, 1800, 2299, 0);
    EXPECT_EQ(s.GetItemV(2300), 9.0);
    EXPECT_EQ(s.AsString(), "2024;0|2300;9|");
  }
}

TEST(TValueOverTime, TextForm) {
  CurYearIs cur(2024);
  struct Case {
    const char* text;
    const char* written;
    double v1900, v2029, v2030;
  } cases[] = {
      {"2024;0.02|2030;0.03|", "2024;0.02|2030;0.03|", 0.02, 0.02, 0.03},
      {";0.5|", "2024;0.5|", 0.5, 0.5, 0.5},        // no year: the current year
      {"2030;0.03", "2024;0|2030;0.03|", 0, 0, 0.03},  // no closing "|"
      {"2024;abc|", "2024;0|", 0, 0, 0},
      {"", "2024;0|", 0, 0, 0},
      {"1950;0.01|", "2024;0.01|", 0.01, 0.01, 0.01},  // a past year stands for all past years
      {"2030;0.03|2024;0.02|", "2024;0.02|2030;0.03|", 0.02, 0.02, 0.03},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TValueOverTime s;
    s.SetValueByYear(2100, 8);  // discarded by the read
    // The pairs are applied one by one under the carry rules. In the last row 2030 gets 0.03
    // first; 2024 then sets the past and carries 0.02 up to 2029, so the reversed order gives the
    // same series.
    s.SetAsString(c.text);
    EXPECT_EQ(s.AsString(), c.written);
    EXPECT_EQ(s.GetItemV(1900), c.v1900);
    EXPECT_EQ(s.GetItemV(2029), c.v2029);
    EXPECT_EQ(s.GetItemV(2030), c.v2030);
  }
}

TEST(TValueOverTime, TextDependsOnTheCurrentYear) {
  TValueOverTime s;
  {
    CurYearIs cur(2024);
    s.SetAsString("2024;0.02|2030;0.03|");
  }
  {
    CurYearIs cur(2035);
    EXPECT_EQ(s.AsString(), "2035;0.03|");  // years before the current year never appear
    TValueOverTime t;
    t.SetAsString("2024;0.02|2030;0.03|");  // both in the past now: the last wins for all
    ExpectRange(t, 1800, 2300, 0.03);
  }
  {
    CurYearIs cur(2301);
    // Writing starts at the current year, and 2301 lies past the last year of the series.
    EXPECT_EQ(s.AsString(), "");
  }
}

TEST(TValueOverTime, CurrentYearNotSetYet) {
  // Before the first recalculation the current year is 0: the text starts at 1800.
  struct Restore {
    std::uint16_t saved = CurYear;
    ~Restore() { CurYear = saved; }
  } restore;
  // The guard cannot produce year 0, since valid dates begin in year 1, so the variable is set
  // directly and Restore puts it back.
  CurYear = 0;
  TValueOverTime s;
  s.SetValueByYear(2024, 0.02);
  // With a current year of 0, 2024 counts as a future year, so its value carries forward only and
  // the earlier years keep 0.
  ExpectRange(s, 1800, 2023, 0);
  ExpectRange(s, 2024, 2300, 0.02);
  EXPECT_EQ(s.AsString(), "1800;0|2024;0.02|");
  TValueOverTime back;
  back.SetAsString(s.AsString());
  EXPECT_EQ(back.AsString(), s.AsString());
}

TEST(TYearsArray, CoversOnly2000To2200) {
  TYearsArray a;
  a.SetItem(2000, 1);
  a.SetItem(2200, 2);
  // These are the years just outside both ends. The writes are dropped and must not land on 2000
  // or 2200, which keep 1 and 2.
  a.SetItem(1999, 3);
  a.SetItem(2201, 5);
  EXPECT_EQ(a.GetItem(2000), 1.0);
  EXPECT_EQ(a.GetItem(2200), 2.0);
  EXPECT_EQ(a.GetItem(1999), 0.0);
  EXPECT_EQ(a.GetItem(2201), 0.0);
  EXPECT_EQ(a.GetItem(2100), 0.0);
  a.Clear();
  EXPECT_EQ(a.GetItem(2000), 0.0);
}

TEST(GrowAndDiscount, UseTheRateOfTheYearBefore) {
  CurYearIs cur(2020);
  TValueOverTime s;
  s.SetAsString("2020;0.02|2025;0.1|");
  struct Case {
    const char* what;
    int first, last;
    bool withSeries;
    double value, extra, factor, grown;
  } cases[] = {
      {"last before first", 2025, 2024, true, 100, 0, 1, 100},
      {"no series", 2025, 2030, false, 100, 0, 1, 100},
      {"one year", 2025, 2025, true, 100, 0, 1, 102},  // the rate of 2024
      {"rate changes", 2025, 2026, true, 100, 0, 1, 100 * 1.02 * 1.1},
      {"factor and extra", 2025, 2025, true, 100, 0.01, 0.5, 100 * (0.01 + 1 + 0.01)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TValueOverTime* series = c.withSeries ? &s : nullptr;
    // For 2025 to 2026 the rates are those of 2024 and 2025, giving 100 * 1.02 * 1.1 = 112.2. The
    // factor scales the rate and the extra is added to it: 0.02 * 0.5 + 0.01 gives 102.
    EXPECT_DOUBLE_EQ(GrowByValueOverTime(c.first, c.last, series, c.value, c.extra, c.factor), c.grown);
  }
  // Discounting divides by the same yearly factors that growing multiplies by.
  EXPECT_DOUBLE_EQ(DiscountByValueOverTime(2025, 2026, &s, 100), 100 / 1.02 / 1.1);
  EXPECT_EQ(DiscountByValueOverTime(2026, 2025, &s, 100), 100.0);
  EXPECT_EQ(DiscountByValueOverTime(2025, 2026, nullptr, 100), 100.0);
  // The year before 1800 reads as 0.
  EXPECT_DOUBLE_EQ(GrowByValueOverTime(1800, 1800, &s, 100, 0, 1), 100);
}

}  // namespace
