#include "foundation/ZQFnDecl_YearValues.h"

#include <algorithm>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "platform/ZQFormat.h"

namespace zq {

// ---------------------------------------------------------------------------------------------
// TValueOverTime

double TValueOverTime::GetItemV(int year) const {
  if (year < FirstYear || year > LastYear) return 0.0;
  return fValues[static_cast<std::size_t>(year - FirstYear)];
}

void TValueOverTime::SetValueByYear(int year, double value) {
  if (year < FirstYear || year > LastYear) return;
  const int curYear = CurYear;
  auto at = [this](int y) -> double& { return fValues[static_cast<std::size_t>(y - FirstYear)]; };
  const double old = at(year);
  at(year) = value;
  // A change in or before the current year rewrites every year up to the current year; from there
  // on the value is carried over the following years that still held the old value.
  const int start = year <= curYear ? FirstYear : year + 1;
  for (int i = start; i <= LastYear; ++i) {
    if (i > curYear && at(i) != old) break;
    at(i) = value;
  }
}

std::string TValueOverTime::GetAsString() const {
  const int curYear = CurYear;
  std::string s;
  if (curYear > LastYear) return s;
  // Years before 1800 (a current year that is not set yet) hold nothing: the text starts at the
  // first year the series covers.
  double previous = -1000;
  for (int i = std::max(curYear, FirstYear); i <= LastYear; ++i) {
    const double v = GetItemV(i);
    if (v == previous) continue;
    s += IntToStr(i);
    s += ';';
    s += FloatToStrDot(v);
    s += '|';
    previous = v;
  }
  return s;
}

void TValueOverTime::SetAsString(const std::string& text) {
  Clear();
  const int curYear = CurYear;
  std::string rest = text;
  while (!rest.empty()) {
    std::string piece = ExtractToken(rest, "|");
    const int year = StrToIntDef(ExtractToken(piece, ";"), curYear);
    SetValueByYear(year, StrToFloatDefDot(piece, 0));
  }
}

// ---------------------------------------------------------------------------------------------
// TYearsArray

double TYearsArray::GetItem(int year) const {
  if (year < FirstYear || year > LastYear) return 0.0;
  return fValues[static_cast<std::size_t>(year - FirstYear)];
}

void TYearsArray::SetItem(int year, double value) {
  if (year < FirstYear || year > LastYear) return;
  fValues[static_cast<std::size_t>(year - FirstYear)] = value;
}

// ---------------------------------------------------------------------------------------------
// Growing and discounting through a series

double GrowByValueOverTime(int firstYear, int lastYear, const TValueOverTime* series, double value,
                           double extra, double factor) {
  if (!series || lastYear < firstYear) return value;
  for (long long y = firstYear; y <= lastYear; ++y)
    value = (series->GetItemV(static_cast<int>(y - 1)) * factor + 1 + extra) * value;
  return value;
}

double DiscountByValueOverTime(int firstYear, int lastYear, const TValueOverTime* series,
                               double value) {
  if (!series || lastYear < firstYear) return value;
  for (long long y = firstYear; y <= lastYear; ++y)
    value = value / (1 + series->GetItemV(static_cast<int>(y - 1)));
  return value;
}

}  // namespace zq
