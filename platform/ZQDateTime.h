#pragma once
// Date routines over day numbers: a date is a double counting days from 30 December 1899 (day 0);
// the fraction is the time of day.
#include <cstdint>

namespace zq {

using TDateTime = double;

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);  // month 1..12

// Raises EConvertError "Invalid argument to date encode" for a date that does not exist.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
void DecodeDate(TDateTime date, int& year, int& month, int& day);
// Raises EConvertError "Invalid argument to time encode" outside 0:00:00.000 .. 23:59:59.999.
TDateTime EncodeTime(int hour, int min, int sec, int msec);
void DecodeTime(TDateTime date, int& hour, int& min, int& sec, int& msec);

int YearOf(TDateTime date);
int MonthOf(TDateTime date);
int DayOf(TDateTime date);
TDateTime DateOf(TDateTime date);  // the whole day, time dropped
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime date);

// Adds months keeping the time of day; a day beyond the end of the target month becomes its last day.
TDateTime IncMonth(TDateTime date, int months);
TDateTime IncYear(TDateTime date, int years);
// The months between two dates (in either order): the whole months, plus 0.25 for 2 to 6 days
// left over, 0.5 for 7 to 14, 0.75 for 15 to 20 and 1 for more than 20.
double MonthFractionsBetween(TDateTime date1, TDateTime date2);

}  // namespace zq
