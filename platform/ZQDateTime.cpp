#include "platform/ZQDateTime.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/ZQException.h"

namespace zq {

namespace {

// Days from 1 January 1970 of a proleptic Gregorian date (the civil-calendar algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

const std::int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);  // day 0

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + ((month == 2 && IsLeapYear(year)) ? 1 : 0);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
    return false;
  date = static_cast<double>(DaysFromCivil(year, unsigned(month), unsigned(day)) - kEpochOffset);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime d;
  if (!TryEncodeDate(year, month, day, d)) throw EConvertError("Invalid argument to date encode");
  return d;
}

namespace {

// A day decoded, kept by DecodeDate.
struct TDecodedDay {
  std::int64_t Day = INT64_MIN;
  int Year = 0, Month = 0, DayOfMonth = 0;
};

// Decodes a day into its slot; out of line, so that a day found in its slot is read without the
// calendar arithmetic's register saves.
[[gnu::noinline]] void DecodeIntoSlot(std::int64_t z, TDecodedDay& slot) {
  CivilFromDays(z, slot.Year, slot.Month, slot.DayOfMonth);
  slot.Day = z;
}

}  // namespace

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
  // A date outside 1 January 1 to 31 December 9999 (or no number at all, as a damaged setting may
  // give) decodes as the nearest end of that range.
  constexpr TDateTime kFirst = -693593, kLast = 2958465;
  if (!(date >= kFirst)) date = kFirst;
  if (date > kLast) date = kLast;
  // A plan decodes the same few dates again and again (today, its items' starts and ends): the
  // last days decoded are kept, each in the slot of its day number, and each thread keeps its own.
  constexpr std::size_t kSlots = 64;
  thread_local TDecodedDay decoded[kSlots];
  const std::int64_t z = static_cast<std::int64_t>(std::trunc(date)) + kEpochOffset;
  TDecodedDay& slot = decoded[static_cast<std::uint64_t>(z) % kSlots];
  if (slot.Day != z) DecodeIntoSlot(z, slot);
  year = slot.Year;
  month = slot.Month;
  day = slot.DayOfMonth;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    throw EConvertError("Invalid argument to time encode");
  return (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / 86400000.0;
}

void DecodeTime(TDateTime date, int& hour, int& min, int& sec, int& msec) {
  double frac = std::fabs(date - std::trunc(date));
  auto ms = static_cast<std::int64_t>(std::llround(frac * 86400000.0));
  if (ms >= 86400000) ms = 86399999;
  msec = int(ms % 1000);
  ms /= 1000;
  sec = int(ms % 60);
  ms /= 60;
  min = int(ms % 60);
  hour = int(ms / 60);
}

int YearOf(TDateTime date) {
  int y, m, d;
  DecodeDate(date, y, m, d);
  return y;
}

int MonthOf(TDateTime date) {
  int y, m, d;
  DecodeDate(date, y, m, d);
  return m;
}

int DayOf(TDateTime date) {
  int y, m, d;
  DecodeDate(date, y, m, d);
  return d;
}

TDateTime DateOf(TDateTime date) { return std::trunc(date); }

int DayOfWeek(TDateTime date) {
  std::int64_t days = static_cast<std::int64_t>(std::trunc(date));
  // Day 0 (30 December 1899) was a Saturday.
  std::int64_t w = ((days % 7) + 7 + 6) % 7;  // 0 = Sunday
  return int(w) + 1;
}

TDateTime IncMonth(TDateTime date, int months) {
  int y, m, d;
  DecodeDate(date, y, m, d);
  std::int64_t total = std::int64_t(y) * 12 + (m - 1) + months;
  // A result outside the calendar (years 1 to 9999) stops at its end, as DecodeDate does.
  total = std::clamp<std::int64_t>(total, 12, 9999 * 12 + 11);
  int ny = int(total >= 0 ? total / 12 : (total - 11) / 12);
  int nm = int(total - std::int64_t(ny) * 12) + 1;
  int nd = d;
  if (nd > DaysInAMonth(ny, nm)) nd = DaysInAMonth(ny, nm);
  TDateTime result = EncodeDate(ny, nm, nd);
  double frac = date - std::trunc(date);
  return result + (result < 0 ? -std::fabs(frac) : std::fabs(frac));
}

TDateTime IncYear(TDateTime date, int years) { return IncMonth(date, years * 12); }

double MonthFractionsBetween(TDateTime date1, TDateTime date2) {
  TDateTime from = std::trunc(date1 < date2 ? date1 : date2);
  TDateTime to = std::trunc(date1 < date2 ? date2 : date1);
  int y1, m1, d1, y2, m2, d2;
  DecodeDate(from, y1, m1, d1);
  DecodeDate(to, y2, m2, d2);
  int months = (y2 - y1) * 12 + (m2 - m1);
  if (months > 0 && IncMonth(from, months) > to) --months;
  const double days = to - IncMonth(from, months);
  double part = 0;
  if (days > 20) part = 1;
  else if (days >= 15) part = 0.75;
  else if (days >= 7) part = 0.5;
  else if (days >= 2) part = 0.25;
  return months + part;
}

}  // namespace zq
