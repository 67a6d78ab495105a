#pragma once
// Year-indexed series: rates and amounts that change over the years (inflation, indexation, growth
// and return assumptions, yearly figures of an item).
//
// TValueOverTime is a step function over the years 1800 to 2300 that the user edits from the current
// year (CurYear of the shared declarations) on; TYearsArray is a plain array of one value per year for
// 2000 to 2200. Reads outside the covered years give 0 and writes outside are ignored.
#include <array>
#include <string>

namespace zq {

class TValueOverTime {
public:
  static constexpr int FirstYear = 1800;
  static constexpr int LastYear = 2300;

  TValueOverTime() { fValues.fill(0.0); }

  // The value of the year; 0 outside 1800..2300.
  double GetItemV(int year) const;
  // Sets the year and carries the value forward. A year in or before CurYear rewrites every year up
  // to CurYear; then every following year that still held the old value takes the new one, up to the
  // first later year that holds something else. A year outside 1800..2300 is ignored.
  void SetValueByYear(int year, double value);
  // All values 0.
  void Clear() { fValues.fill(0.0); }

  // Text form: from CurYear on, each year whose value differs from the year before, written as
  // "year;value|" (for instance "2024;0.02|2030;0.03|"). Empty when CurYear is after 2300.
  std::string GetAsString() const;
  // Clears the series and applies the "year;value|" pairs in text order through SetValueByYear; a
  // piece without a year stands for CurYear, a bad value reads as 0.
  void SetAsString(const std::string& text);
  std::string AsString() const { return GetAsString(); }

private:
  std::array<double, LastYear - FirstYear + 1> fValues;
};

class TYearsArray {
public:
  static constexpr int FirstYear = 2000;
  static constexpr int LastYear = 2200;

  TYearsArray() { Clear(); }

  void Clear() { fValues.fill(0.0); }
  // The value of the year; 0 outside 2000..2200.
  double GetItem(int year) const;
  // Sets the year; a year outside 2000..2200 is ignored.
  void SetItem(int year, double value);

private:
  std::array<double, LastYear - FirstYear + 1> fValues;
};

// Grows Value year by year from FirstYear to LastYear: in year y, Value := (rate * Factor + 1 + Extra)
// * Value with the rate of the series for the year y - 1. Value unchanged when Series is null or
// LastYear is before FirstYear.
double GrowByValueOverTime(int firstYear, int lastYear, const TValueOverTime* series, double value,
                           double extra, double factor);
// Discounts Value year by year from FirstYear to LastYear: in year y, Value := Value / (1 + the rate
// of the year y - 1). Value unchanged when Series is null or LastYear is before FirstYear.
double DiscountByValueOverTime(int firstYear, int lastYear, const TValueOverTime* series,
                               double value);

}  // namespace zq
