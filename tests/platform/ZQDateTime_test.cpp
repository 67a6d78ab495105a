/*
 * Checks date and time values kept as a double: whole days counted from 30 December 1899, with the
 * time of day as the fraction. The tests encode calendar dates, decode them again and compare
 * month arithmetic with fixed results. Impossible dates given to EncodeDate throw, but day numbers
 * and month steps that leave the years 1 to 9999 are clamped.
 */
#include "platform/ZQDateTime.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/ZQException.h"

TEST(DateTime, DayNumbers) {
  struct Case {
    int y, m, d;
    double day;
  } cases[] = {
      {1899, 12, 30, 0}, {1900, 1, 1, 2}, {2024, 5, 13, 45425}, {2024, 6, 25, 45468},
      {2000, 1, 1, 36526}, {1899, 12, 29, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    // Whole day numbers are exact in a double, so plain equality holds.
    EXPECT_EQ(zq::EncodeDate(c.y, c.m, c.d), c.day);
    int y, m, d;
    zq::DecodeDate(c.day, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
  EXPECT_THROW(zq::EncodeDate(2023, 2, 29), zq::EConvertError);
  EXPECT_THROW(zq::EncodeDate(2023, 13, 1), zq::EConvertError);
}

// Decoding the days of two centuries in turn with dates that share their places among the days
// kept decoded (64 days apart) gives each day's own date.
TEST(DateTime, EveryDayDecodesAsItsOwnDate) {
  int y = 1900, m = 1, d = 1;
  for (double day = zq::EncodeDate(1900, 1, 1); day <= zq::EncodeDate(2100, 12, 31); ++day) {
    int dy, dm, dd;
    // The fraction must not round up: 18:00 still belongs to the same day.
    zq::DecodeDate(day + 0.75, dy, dm, dd);
    ASSERT_EQ(dy * 10000 + dm * 100 + dd, y * 10000 + m * 100 + d) << day;
    zq::DecodeDate(day + 64, dy, dm, dd);
    ASSERT_EQ(zq::EncodeDate(dy, dm, dd), day + 64);
    zq::DecodeDate(day - 128, dy, dm, dd);
    ASSERT_EQ(zq::EncodeDate(dy, dm, dd), day - 128);
    // The expected date advances by itself, with DaysInAMonth as its one help, so it does not
    // repeat the decoder's arithmetic.
    if (++d > zq::DaysInAMonth(y, m)) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
}

TEST(DateTime, DatesOutsideTheCalendarDecodeAsItsEnds) {
  // A damaged setting may hold any number: it decodes within years 1 to 9999.
  for (double day : {1e300, 2958466.0, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(day);
    EXPECT_EQ(zq::YearOf(day), 9999);
  }
  for (double day : {-1e300, -693594.0, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(day);
    EXPECT_EQ(zq::YearOf(day), 1);
  }
  EXPECT_EQ(zq::IncMonth(zq::EncodeDate(2024, 3, 31), 1000000000), zq::EncodeDate(9999, 12, 31));
  // The year and month are clamped but the day is kept: the 15th stays the 15th.
  EXPECT_EQ(zq::IncMonth(zq::EncodeDate(2024, 3, 15), -1000000000), zq::EncodeDate(1, 1, 15));
}

TEST(DateTime, IncMonthClampsTheDay) {
  EXPECT_EQ(zq::IncMonth(zq::EncodeDate(2024, 1, 31), 1), zq::EncodeDate(2024, 2, 29));
  EXPECT_EQ(zq::IncMonth(zq::EncodeDate(2024, 3, 31), -13), zq::EncodeDate(2023, 2, 28));
  EXPECT_EQ(zq::IncMonth(zq::EncodeDate(2024, 12, 15) + 0.5, 1), zq::EncodeDate(2025, 1, 15) + 0.5);
}

TEST(DateTime, MonthFractionsCountTheDaysLeftOverInQuarters) {
  struct Case {
    int y1, m1, d1, y2, m2, d2;
    double months;
  } cases[] = {
      {2024, 1, 15, 2024, 1, 16, 0},      // one day: nothing
      {2024, 1, 15, 2024, 1, 17, 0.25},   // 2 days
      {2024, 1, 1, 2024, 1, 7, 0.25},     // 6 days
      {2024, 1, 1, 2024, 1, 8, 0.5},      // 7 days
      {2024, 1, 1, 2024, 1, 15, 0.5},     // 14 days
      {2024, 1, 1, 2024, 1, 16, 0.75},    // 15 days
      {2024, 1, 1, 2024, 1, 21, 0.75},    // 20 days
      {2024, 1, 1, 2024, 1, 22, 1},       // 21 days
      {2024, 1, 31, 2024, 2, 29, 1},      // a clamped month end is a whole month
      {2023, 12, 1, 2049, 12, 1, 312},
      {2024, 3, 10, 2024, 1, 10, 2},      // either order
  };
  // Whole months are counted first and the days left over are graded: up to 1 gives 0, 2 to 6 a
  // quarter, 7 to 14 a half, 15 to 20 three quarters, 21 or more a whole month.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.y1) + "-" + std::to_string(c.m1) + "-" + std::to_string(c.d1));
    EXPECT_DOUBLE_EQ(zq::MonthFractionsBetween(zq::EncodeDate(c.y1, c.m1, c.d1), zq::EncodeDate(c.y2, c.m2, c.d2)),
                     c.months);
  }
}

TEST(DateTime, TimeAndWeekday) {
  double t = zq::EncodeTime(13, 45, 30, 250);
  int h, mi, s, ms;
  // A day number of this size leaves fewer bits for the fraction, so a decode that cut down
  // instead of rounding could give 249 ms.
  zq::DecodeTime(45425 + t, h, mi, s, ms);
  EXPECT_EQ(h, 13);
  EXPECT_EQ(mi, 45);
  EXPECT_EQ(s, 30);
  EXPECT_EQ(ms, 250);
  // Weekdays count from Sunday as 1.
  EXPECT_EQ(zq::DayOfWeek(zq::EncodeDate(2024, 5, 13)), 2);  // a Monday
}
