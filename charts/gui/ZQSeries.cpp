#include "charts/gui/ZQSeries.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/ZQException.h"

namespace zq {

namespace {

constexpr const char* kBadSeriesChar = "Cannot convert Char to TZQSeriesType";

}  // namespace

char SeriesTypeToChar(TZQSeriesType t) {
  switch (t) {
    case stOccasional: return 'O';
    case stRepeated: return 'R';
    case stInterpolated: return 'I';
  }
  return 'O';
}

TZQSeriesType CharToSeriesType(char c) {
  switch (std::toupper((unsigned char)c)) {
    case 'O': return stOccasional;
    case 'R': return stRepeated;
    case 'I': return stInterpolated;
    default: throw EConvertError(kBadSeriesChar);
  }
}

std::string SeriesTypeSetToStr(TZQSeriesTypeSet s) {
  std::string out;
  for (TZQSeriesType t : {stOccasional, stRepeated, stInterpolated})
    if (s & SeriesTypeBit(t)) out += SeriesTypeToChar(t);
  return out;
}

TZQSeriesTypeSet StrToSeriesTypeSet(std::string_view s) {
  TZQSeriesTypeSet out = 0;
  for (char c : s) out |= SeriesTypeBit(CharToSeriesType(c));
  return out;
}

int RoundYear(double x) { return int(std::nearbyint(x)); }

// ---------------------------------------------------------------- the series

TZQSeries::TZQSeries(TYearChart* Chart) : fChart(Chart) {
  if (fChart) fChart->Series.push_back(this);
}

void TZQSeries::RefreshGrid() const {
  if (fChart && fChart->Editor && fChart->Editor->Series() == this) fChart->Editor->Refresh();
}

void TZQSeries::EndUpdate() {
  LockedUpdate = false;
  RefreshGrid();
}

int TZQSeries::Add(double AValue) { return AddXY(double(Count()), AValue); }

int TZQSeries::AddXY(double AX, double AY) {
  // Points are kept in the order of their years, as the chart's value list keeps them.
  const auto at = std::upper_bound(fX.begin(), fX.end(), AX);
  const auto i = at - fX.begin();
  fX.insert(at, AX);
  fY.insert(fY.begin() + i, AY);
  if (fCurrent >= i) ++fCurrent;
  NotifyChange();
  return int(i);
}

void TZQSeries::Clear() {
  fX.clear();
  fY.clear();
  fCurrent = -1;
  if (fChart && !LockedUpdate) RefreshGrid();
}

void TZQSeries::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  fX.erase(fX.begin() + Index);
  fY.erase(fY.begin() + Index);
  if (fCurrent == Index)
    fCurrent = -1;
  else if (fCurrent > Index)
    --fCurrent;
  NotifyChange();
}

void TZQSeries::NotifyChange() {
  if (LockedUpdate) return;
  if (OnChange) OnChange(*this);
  if (fChart) {
    RefreshGrid();
    fChart->Invalidate();
  }
}

void TZQSeries::SetZQType(TZQSeriesType Value) {
  if (Value == fType) return;
  fType = Value;
  if (fChart) fChart->Invalidate();
  RefreshGrid();
}

int TZQSeries::GetIndexFromYear(int Year) const {
  for (int i = 0; i < Count(); ++i)
    if (RoundYear(fX[std::size_t(i)]) == Year) return i;
  return -1;
}

double TZQSeries::GetConstValue(int Year) const {
  if (Year >= 0 && Year < Count()) return fY[std::size_t(Year)];
  if (Count() == 0) return 0;
  int i = 0;
  for (int j = Count() - 1; j >= 1; --j)
    if (fX[std::size_t(j)] <= Year) {
      i = j;
      break;
    }
  const std::size_t k = std::size_t(i);
  if (fType == stInterpolated && i < Count() - 1 && fX[k + 1] != fX[k])
    return fY[k] + (Year - fX[k]) * (fY[k + 1] - fY[k]) / (fX[k + 1] - fX[k]);
  return fY[k];
}

double TZQSeries::GetRealValue(int Year) const {
  double v = GetConstValue(Year);
  if (OnGetRealValue) {
    OnGetRealValue(Year, v);
    return v;
  }
  if (Count() == 0) return v;
  const int n = Year - int(std::trunc(fX[0]));
  return n > 0 ? v * std::pow(1.02, n) : v;
}

void TZQSeries::Change(int Index, double NX, double NY, bool Notify) {
  if (Index < 0 || Index >= Count()) return;
  if (fChart) {
    NX = std::clamp(NX, double(fChart->MinYear), double(fChart->MaxYear));
    NY = std::clamp(NY, fChart->MinValue, fChart->MaxValue);
  }
  const std::size_t i = std::size_t(Index);
  fX[i] = NX;
  const double old = fY[i];
  fY[i] = NY;
  if (fType != stOccasional && Index == Count() - 2 && fY.back() == old) fY.back() = NY;
  if (!LockedUpdate) {
    if (fChart && fChart->Editor) {
      if (fType == stRepeated)
        RefreshGrid();
      else
        fChart->Editor->RepaintYear(RoundYear(NX));
    }
    if (Notify) NotifyChange();
  }
  SetCurrent(Index);
  if (fChart) fChart->Invalidate();
}

void TZQSeries::SetCurrent(int Index) {
  if (Enter) return;
  Enter = true;
  struct Guard {
    bool& f;
    ~Guard() { f = false; }
  } guard{Enter};
  if (Index != fCurrent && OnCurrentChanged) OnCurrentChanged(*this);
  fCurrent = Index;
  if (!LockedUpdate && fChart) fChart->Invalidate();
  const bool valid = Index >= 0 && Index < Count();
  if (valid) {
    if (!LockedUpdate && fChart && fChart->Editor) fChart->Editor->SelectYear(RoundYear(fX[std::size_t(Index)]));
  } else if (fChart && fChart->Editor) {
    fChart->Editor->SelectYear(-1);
  }
}

int TZQSeries::Clicked(int X, int Y) const {
  if (!fChart || !fChart->ValueToScreen) return -1;
  const double hw = ImageWidth / 2.0, hh = ImageHeight / 2.0;
  for (int i = 0; i < Count(); ++i) {
    double px = 0, py = 0;
    fChart->ValueToScreen(fX[std::size_t(i)], fY[std::size_t(i)], px, py);
    if (std::abs(std::lround(px) - X) < hw && std::abs(std::lround(py) - Y) < hh) return i;
  }
  return -1;
}

// ---------------------------------------------------------------- the year grid

TZQSeries* TYearGridEditor::Series() const { return fChart.Series.empty() ? nullptr : fChart.Series.front(); }

int TYearGridEditor::RowOfYear(int a) const {
  const TZQSeries* s = Series();
  if (!s || s->Count() == 0) return -1;
  if (a >= 0 && a < s->Count()) a = RoundYear(s->XValue(a));
  int row = s->ZQType() == stOccasional ? s->GetIndexFromYear(a) + 1 : a - RoundYear(s->XValue(0)) + 1;
  return row <= 0 ? -1 : row;
}

int TYearGridEditor::YearOfRow(int ARow) const {
  const TZQSeries* s = Series();
  if (!s || s->Count() == 0) return 0;
  if (s->ZQType() != stOccasional) return ARow + RoundYear(s->XValue(0)) - 1;
  return ARow - 1 >= 0 && ARow - 1 < s->Count() ? RoundYear(s->XValue(ARow - 1)) : 0;
}

void TYearGridEditor::SelectYear(int Year) {
  const int r = RowOfYear(Year);
  if (r < 0 || r >= RowCount) return;
  Row = r;
  Col = 2;
  bool can = true;
  SelectCell(2, r, can);
  if (r < TopRow)
    TopRow = r;
  else if (r >= TopRow + VisibleRowCount)
    TopRow = r + 2 - VisibleRowCount;
  TopRow = std::max(TopRow, 1);
}

void TYearGridEditor::RepaintYear(int Year) {
  if (OnRepaintRow) OnRepaintRow(RowOfYear(Year));
}

void TYearGridEditor::Refresh() {
  if (TZQSeries* s = Series()) {
    ColCount = FourthColumn ? 4 : 3;
    if (s->Count() == 0)
      RowCount = 2;
    else if (s->ZQType() == stOccasional)
      RowCount = s->Count() + 1;
    else
      RowCount = RoundYear(s->XValue(s->Count() - 1)) - RoundYear(s->XValue(0)) + 2;
    const int c = s->Current();
    if (c >= 0 && c < s->Count()) {
      Row = s->ZQType() == stOccasional ? c + 1 : RoundYear(s->XValue(c)) - RoundYear(s->XValue(0)) + 1;
      SelectYear(YearOfRow(Row));
    }
  }
  if (OnRepaint) OnRepaint();
}

bool TYearGridEditor::IsReadOnlyYear(const TYearChart& Chart, int Year) {
  return Chart.ReadOnly || (Chart.MarkedYear != 0 && Year <= Chart.MarkedYear);
}

void TYearGridEditor::SelectCell(int ACol, int ARow, bool& CanSelect) {
  const int year = YearOfRow(ARow);
  if (year != LastYear) {
    LastYear = year;
    if (fChart.OnYearChanged) fChart.OnYearChanged(fChart, year);
  }
  CanSelect = ACol == 2;
  if (ACol == 2) {
    CanEdit = !IsReadOnlyYear(fChart, year);
  } else {
    Row = ARow;
    Col = 2;
  }
  if (ACol != 1) return;
  TZQSeries* s = Series();
  DropDown = {};
  DropDown.Tag = ARow;
  int from = year, to = year;
  if (!s || s->ZQType() == stOccasional) {
    from = ARow <= 1 ? fChart.MinYear : YearOfRow(ARow - 1) + 1;
    to = ARow >= RowCount - 1 ? fChart.MaxYear : YearOfRow(ARow + 1) - 1;
  } else {
    for (int r = ARow - 1; r >= 1; --r)
      if (s->GetIndexFromYear(YearOfRow(r)) >= 0) {
        from = YearOfRow(r);
        break;
      }
    for (int r = ARow + 1; r < RowCount; ++r) {
      if (s->GetIndexFromYear(YearOfRow(r)) >= 0) break;
      to = YearOfRow(r);
    }
  }
  for (int y = from; y <= to; ++y) {
    if (y == year) DropDown.Selected = int(DropDown.Years.size());
    DropDown.Years.push_back(y);
  }
  DropDown.Shown = true;
}

}  // namespace zq
