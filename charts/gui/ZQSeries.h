#pragma once
// The year-value series: a value that changes over the years, entered as points (year, value) and
// joined by its kind, with its "real" value (the entered value grown by inflation, 2 % a year
// unless a handler says otherwise); the year chart that holds it; and the year grid beside the
// chart that lists its points or years. All plain logic: the Qt view (ZQYearChart) draws it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

enum TZQSeriesType { stOccasional, stRepeated, stInterpolated };
// A set of kinds: bit (1 << kind).
using TZQSeriesTypeSet = std::uint8_t;
inline constexpr TZQSeriesTypeSet SeriesTypeBit(TZQSeriesType t) { return TZQSeriesTypeSet(1u << t); }

char SeriesTypeToChar(TZQSeriesType t);
// "O", "R" or "I" in either case; any other character raises "Cannot convert Char to TZQSeriesType".
TZQSeriesType CharToSeriesType(char c);
std::string SeriesTypeSetToStr(TZQSeriesTypeSet s);
TZQSeriesTypeSet StrToSeriesTypeSet(std::string_view s);

// Rounds to the nearest whole number, halves to the even one.
int RoundYear(double x);

class TZQSeries;
class TYearGridEditor;

// What the series uses of the chart that holds it.
class TYearChart {
public:
  TYearGridEditor* Editor = nullptr;
  std::vector<TZQSeries*> Series;
  int MarkedYear = 0;  // 0: none
  bool ReadOnly = false;
  int MinYear = 1900;
  int MaxYear = 2200;
  double MinValue = -1e12;
  double MaxValue = 1e12;
  std::function<void(TYearChart&, int Year)> OnYearChanged;
  // Set by the view: the pixel of a value pair, a repaint request.
  std::function<void(double X, double Y, double& PX, double& PY)> ValueToScreen;
  std::function<void()> OnInvalidate;
  void Invalidate() const {
    if (OnInvalidate) OnInvalidate();
  }
};

class TZQSeries {
public:
  explicit TZQSeries(TYearChart* Chart = nullptr);

  TYearChart* ParentChart() const { return fChart; }
  int Count() const { return int(fX.size()); }
  double XValue(int i) const { return fX.at(std::size_t(i)); }
  double YValue(int i) const { return fY.at(std::size_t(i)); }

  void BeginUpdate() { LockedUpdate = true; }
  void EndUpdate();
  int Add(double AValue);
  int AddXY(double AX, double AY);
  void Clear();
  void Delete(int Index);
  void NotifyChange();

  TZQSeriesType ZQType() const { return fType; }
  void SetZQType(TZQSeriesType Value);
  bool Stairs() const { return fType == stRepeated; }
  bool DrawBars = false;
  bool ShowNodes = true;
  // The half size of the normal point image (the pointer is half the image's size).
  int ImageWidth = 16;
  int ImageHeight = 16;

  int GetIndexFromYear(int Year) const;
  double GetConstValue(int Year) const;
  double GetRealValue(int Year) const;
  void Change(int Index, double NX, double NY, bool Notify);
  int Current() const { return fCurrent; }
  void SetCurrent(int Index);
  // The index of the point under the pixel, -1 for none.
  int Clicked(int X, int Y) const;

  std::function<void(TZQSeries&)> OnCurrentChanged;
  std::function<void(int Year, double& Value)> OnGetRealValue;
  std::function<void(TZQSeries&)> OnChange;
  std::function<void(int Year, bool& Changed)> OnGetIndexChanged;
  std::function<void(int Year, bool& Changed)> OnGetPayerChanged;

private:
  void RefreshGrid() const;
  TYearChart* fChart;
  std::vector<double> fX, fY;
  TZQSeriesType fType = stOccasional;
  int fCurrent = -1;
  bool LockedUpdate = false;
  bool Enter = false;
};

// The year grid's logic: rows of points (occasional series) or of years (the other kinds), the
// selected cell, the top row and the year drop-down. Row 0 is the header; column 1 the year,
// column 2 the value.
class TYearGridEditor {
public:
  explicit TYearGridEditor(TYearChart& Chart) : fChart(Chart) { Chart.Editor = this; }

  TYearChart& Chart() const { return fChart; }
  int ColCount = 3;
  int RowCount = 2;
  int Row = 1;
  int Col = 2;
  int TopRow = 1;
  // The rows that fit: the client height over the default row height plus the grid line width.
  int VisibleRowCount = 10;
  bool FourthColumn = false;
  bool CanEdit = true;
  char PayerLetter = 'R';
  int LastYear = 0;
  // The drop-down over the year column.
  struct TDropDown {
    bool Shown = false;
    int Tag = 0;
    std::vector<int> Years;
    int Selected = -1;  // index into Years
  } DropDown;
  std::function<void(int Row)> OnRepaintRow;
  std::function<void()> OnRepaint;

  TZQSeries* Series() const;
  int RowOfYear(int a) const;
  int YearOfRow(int Row) const;
  void SelectYear(int Year);
  void RepaintYear(int Year);
  void Refresh();
  void SelectCell(int ACol, int ARow, bool& CanSelect);
  static bool IsReadOnlyYear(const TYearChart& Chart, int Year);

private:
  TYearChart& fChart;
};

}  // namespace zq
