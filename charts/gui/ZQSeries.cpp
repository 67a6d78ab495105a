/*
 * Keeps a series of year and value points, maps them to pixels and back, and works out the images,
 * markers and axis labels the chart needs. A series enters its chart's list when constructed and
 * leaves it when destroyed. AddXY, Delete and Change edit the points and report through
 * NotifyChange, which calls the host's handler and then refreshes the year grid and the chart.
 * LockedUpdate holds these reports back until EndUpdate. GetRealValue builds on GetConstValue and
 * in turn feeds the markers and the vertical range.
 */
#include "charts/gui/ZQSeries.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <QPainter>

#include "charts/gui/ZQYearGrid.h"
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

// Accepts either case; any other character throws EConvertError.
TZQSeriesType CharToSeriesType(char c) {
  switch (std::toupper((unsigned char)c)) {
    case 'O': return stOccasional;
    case 'R': return stRepeated;
    case 'I': return stInterpolated;
    default: throw EConvertError(kBadSeriesChar);
  }
}

// The letters come out in a fixed order, so a set read from "IO" is written as "OI".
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

// Rounds to the nearest year, with halves going to the even one in the default rounding mode:
// 2020.5 gives 2020 and 2021.5 gives 2022. WholeYear truncates instead, so 2020.7 is 2021 here and
// 2020 there.
int RoundYear(double x) { return int(std::nearbyint(x)); }

namespace {

// The whole year of a point's X.
int WholeYear(double x) { return int(std::trunc(x)); }

}  // namespace

// ---------------------------------------------------------------- axes and pixels

void TChartAxis::SetMinMax(double Min, double Max) {
  Minimum = Min;
  Maximum = Max;
  Automatic = false;
}

void TChartAxis::SetMinimum(double Value) {
  Minimum = Value;
  Automatic = false;
}

void TChartAxis::SetMaximum(double Value) {
  Maximum = Value;
  Automatic = false;
}

// Both ends move by the same amount, so the length of the range is kept.
void TChartAxis::Scroll(double Delta) {
  Minimum += Delta;
  Maximum += Delta;
  Automatic = false;
}

// Picks the smallest step of 1, 2 or 5 times a power of ten that leaves no more intervals than
// there is room for. A range of 37 on 200 pixels with a spacing of 40 has room for 5: step 5 gives
// 7.4, too many, so 10 is taken. The step is never below 1.
double AxisIncrement(double Range, int Length, int Spacing) {
  if (!(Range > 0) || Length <= 0 || Spacing <= 0) return 1;
  const double labels = std::max(1.0, double(Length) / Spacing);
  for (double decade = 1; decade < 1e15; decade *= 10)
    for (double m : {1.0, 2.0, 5.0})
      if (Range / (m * decade) <= labels) return m * decade;
  return 1e15;
}

std::vector<double> AxisLabelValues(const TChartAxis& Axis) {
  std::vector<double> out;
  const double inc = Axis.Increment;
  if (!(inc > 0) || !(Axis.Maximum >= Axis.Minimum) || (Axis.Maximum - Axis.Minimum) / inc > 10000) return out;
  // Starts at the first multiple of the step inside the range: 2003 to 2021 by 5 gives 2005, 2010,
  // 2015 and 2020. The small tolerance keeps a label that rounding would push just past either
  // end.
  for (double v = std::ceil(Axis.Minimum / inc - 1e-9) * inc; v <= Axis.Maximum + 1e-9 * inc; v += inc) out.push_back(v);
  return out;
}

TYearChart::~TYearChart() {
  if (!Editor) return;
  // The editor's pointer is cleared before the repaint, so that the grid does not reach a chart
  // that is being destroyed.
  Editor->Chart = nullptr;
  if (Editor->Grid) Editor->Grid->RepaintAll();
}

// With an axis of 2000 to 2020 on 200 pixels starting at 50, the year 2005 falls on 100. A range
// of zero length puts everything on the left edge instead of dividing by zero.
double TYearChart::CalcXPosValue(double X) const {
  const double r = BottomAxis.Maximum - BottomAxis.Minimum;
  if (!(r != 0)) return ChartRect.Left;
  return ChartRect.Left + (X - BottomAxis.Minimum) * ChartRect.Width() / r;
}

// Pixels grow downwards while values grow upwards, hence the subtraction from Bottom.
double TYearChart::CalcYPosValue(double Y) const {
  const double r = LeftAxis.Maximum - LeftAxis.Minimum;
  if (!(r != 0)) return ChartRect.Bottom;
  return ChartRect.Bottom - (Y - LeftAxis.Minimum) * ChartRect.Height() / r;
}

double TYearChart::XScreenToValue(double PX) const {
  if (ChartRect.Width() == 0) return BottomAxis.Minimum;
  return BottomAxis.Minimum + (PX - ChartRect.Left) * (BottomAxis.Maximum - BottomAxis.Minimum) / ChartRect.Width();
}

double TYearChart::YScreenToValue(double PY) const {
  if (ChartRect.Height() == 0) return LeftAxis.Minimum;
  return LeftAxis.Minimum + (ChartRect.Bottom - PY) * (LeftAxis.Maximum - LeftAxis.Minimum) / ChartRect.Height();
}

// A host's ValueToScreen replaces the axis mapping altogether; Clicked follows it through this
// method, while XScreenToValue and YScreenToValue keep to the axes.
void TYearChart::ValueToPixel(double X, double Y, double& PX, double& PY) const {
  if (ValueToScreen) {
    ValueToScreen(X, Y, PX, PY);
    return;
  }
  PX = CalcXPosValue(X);
  PY = CalcYPosValue(Y);
}

// ---------------------------------------------------------------- markers and images

std::vector<TPixelLine> MarkerLetterStrokes(char Letter) {
  switch (Letter) {
    case 'I': return {{3, 2, 7, 2}, {5, 2, 5, 8}, {3, 8, 7, 8}};
    case 'R': return {{3, 2, 3, 8}, {3, 2, 6, 2}, {6, 2, 7, 3}, {7, 3, 7, 4}, {7, 4, 6, 5}, {6, 5, 3, 5}, {4, 5, 7, 8}};
    default: return {{3, 2, 3, 8}, {3, 2, 6, 2}, {6, 2, 7, 3}, {7, 3, 7, 4}, {7, 4, 6, 5}, {6, 5, 3, 5}};
  }
}

// The shaft runs from Y to R, and the wings start 6 pixels below R, so the head points up. For X
// 10, Y 50 and R 20 they start at (8, 26) and (12, 26).
std::vector<TPixelLine> RealValueArrow(int X, int Y, int R) {
  return {{X, Y, X, R}, {X - 2, R + 6, X, R}, {X + 2, R + 6, X, R}, {X, R - 1, X, R + 1}};
}

QImage SeriesResourceImage(std::string_view Name) {
  QColor face, rim, shine;
  if (Name == "COIN1") {
    face = QColor(218, 165, 32);
    rim = QColor(150, 110, 0);
    shine = QColor(255, 230, 140);
  } else if (Name == "COIN2") {
    face = QColor(230, 90, 30);
    rim = QColor(150, 40, 0);
    shine = QColor(255, 190, 150);
  } else {
    return {};
  }
  // Drawn without smoothing, so that no pixel blends the face into the transparent colour.
  QImage img(16, 16, QImage::Format_RGB32);
  // The disc stays clear of the corners, so the bottom left pixel keeps this colour, and
  // TransparentImage takes its key from there.
  img.fill(QColor(255, 0, 255));
  {
    // The inner block ends the painter before the image is converted.
    QPainter p(&img);
    p.setPen(QPen(rim, 1));
    p.setBrush(face);
    p.drawEllipse(1, 1, 13, 13);
    p.setPen(QPen(shine, 1));
    p.drawArc(4, 4, 7, 7, 90 * 16, 90 * 16);
  }
  return img.convertToFormat(QImage::Format_RGB888);
}

// Clears each pixel that has the colour of the bottom left one. A null image, or one with an alpha
// channel, is returned unchanged.
QImage TransparentImage(const QImage& Image) {
  if (Image.isNull() || Image.hasAlphaChannel()) return Image;
  QImage out = Image.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = out.pixel(0, out.height() - 1);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if (line[x] == key) line[x] = 0;
  }
  return out;
}

// ---------------------------------------------------------------- the series

TZQSeries::TZQSeries(TYearChart* Chart) : fChart(Chart) {
  if (fChart) fChart->Series.push_back(this);
  SetImage(piNormal, SeriesResourceImage("COIN1"));
  const QImage active = SeriesResourceImage("COIN2");
  SetImage(piActive, active);
  // The marked year's points look like the current one until the host gives them images.
  SetImage(piEventNormal, active);
  SetImage(piEventActive, active);
}

TZQSeries::~TZQSeries() {
  if (!fChart) return;
  auto& list = fChart->Series;
  // Whether the grid shows this series is settled while it is still in the list; the refresh comes
  // after its removal.
  const bool shown = fChart->Editor && YearGridSeries(*fChart->Editor) == this;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (shown) YearGridRefresh(*fChart->Editor);
}

void TZQSeries::SetImage(TPointImageKind Kind, const QImage& Image) {
  fImages[Kind] = Image;
  // Only the normal image sets the pointer's half size: 16 pixels wide gives 8. The other kinds do
  // not affect it.
  if (Kind == piNormal && !Image.isNull()) {
    PointerHorizSize = Image.width() / 2;
    PointerVertSize = Image.height() / 2;
  }
  if (fChart) fChart->Invalidate();
}

TPointImageKind TZQSeries::PointImageKind(int i) const {
  // The constant image, once set, wins over the current and marked ones on the last point of a
  // repeated or interpolated series.
  if (fType != stOccasional && i == Count() - 1 && !fImages[piConstant].isNull()) return piConstant;
  const bool marked = fChart && fChart->MarkedYear != 0 && i >= 0 && i < Count() &&
                      WholeYear(fX[std::size_t(i)]) == fChart->MarkedYear;
  if (i == fCurrent) return marked ? piEventActive : piActive;
  return marked ? piEventNormal : piNormal;
}

void TZQSeries::RefreshGrid() const {
  if (fChart && fChart->Editor && YearGridSeries(*fChart->Editor) == this) YearGridRefresh(*fChart->Editor);
}

// The lock is a plain flag and does not nest: one call releases it. OnChange is not called here
// for the edits held back.
void TZQSeries::EndUpdate() {
  LockedUpdate = false;
  // The chart draws what changed while updates were held back.
  if (fChart) fChart->Invalidate();
  RefreshGrid();
}

int TZQSeries::Add(double AValue) { return AddXY(double(Count()), AValue); }

int TZQSeries::AddXY(double AX, double AY) {
  // Points are kept in the order of their years, as the chart's value list keeps them.
  const auto at = std::upper_bound(fX.begin(), fX.end(), AX);
  const auto i = at - fX.begin();
  fX.insert(at, AX);
  fY.insert(fY.begin() + i, AY);
  // The current point keeps its identity: with 2 current, an insertion at 1 makes it 3. With none
  // current, -1 stays -1.
  if (fCurrent >= i) ++fCurrent;
  NotifyChange();
  return int(i);
}

void TZQSeries::Clear() {
  fX.clear();
  fY.clear();
  fCurrent = -1;
  if (fChart && !LockedUpdate) {
    RefreshGrid();
    fChart->Invalidate();
  }
}

// Deleting the current point leaves none current; deleting an earlier one moves the current index
// down by one.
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
  // The handler runs first, so the grid and the chart then show whatever it changed as well.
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
  // Looks for the last point not later than Year; when there is none, the first point is used.
  for (int j = Count() - 1; j >= 1; --j)
    if (fX[std::size_t(j)] <= Year) {
      i = j;
      break;
    }
  const std::size_t k = std::size_t(i);
  // Between 100 in 2010 and 200 in 2020, the year 2013 gives 130. Points sharing an X are
  // excluded, as they would divide by zero.
  if (fType == stInterpolated && i < Count() - 1 && fX[k + 1] != fX[k])
    return fY[k] + (Year - fX[k]) * (fY[k + 1] - fY[k]) / (fX[k + 1] - fX[k]);
  return fY[k];
}

// The host's handler receives the constant value and may replace it. Without a handler the value
// grows by 2% a year from the first point: 100 in 2020 is 104.04 in 2022.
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

// An index out of range is ignored, unlike in Delete. The point keeps its place in the list, so NX
// should stay between its neighbours: AddXY's search relies on sorted years.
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
  // A last point that merely repeated the value before it follows the change: 10, 20, 20 with the
  // middle one set to 30 becomes 10, 30, 30.
  if (fType != stOccasional && Index == Count() - 2 && fY.back() == old) fY.back() = NY;
  if (!LockedUpdate) {
    if (fChart && fChart->Editor) {
      if (fType == stRepeated)
        RefreshGrid();
      else
        YearGridRepaintYear(*fChart->Editor, RoundYear(NX));
    }
    if (Notify) NotifyChange();
  }
  SetCurrent(Index);
  if (fChart) fChart->Invalidate();
}

// Calls made while one is running, such as from a handler or the grid's selection, return at once.
// The guard clears the flag even when a handler throws.
void TZQSeries::SetCurrent(int Index) {
  if (Enter) return;
  Enter = true;
  struct Guard {
    bool& f;
    ~Guard() { f = false; }
  } guard{Enter};
  // Called before fCurrent is assigned, so the handler still finds the old index there.
  if (Index != fCurrent && OnCurrentChanged) OnCurrentChanged(*this);
  fCurrent = Index;
  if (!LockedUpdate && fChart) fChart->Repaint();
  const bool valid = Index >= 0 && Index < Count();
  if (valid) {
    // A fixed axis scrolls so that the point comes into its range (an automatic one holds it).
    if (fChart) {
      const double x = fX[std::size_t(Index)], y = fY[std::size_t(Index)];
      TChartAxis& bx = fChart->BottomAxis;
      TChartAxis& ly = fChart->LeftAxis;
      // Scroll moves both ends alike, so comparing the minimums is enough to see whether an axis
      // moved.
      const TChartAxis before[] = {bx, ly};
      if (!bx.Automatic && x > bx.Maximum) bx.Scroll(x - bx.Maximum);
      else if (!bx.Automatic && x < bx.Minimum) bx.Scroll(x - bx.Minimum);
      if (!ly.Automatic && y > ly.Maximum) ly.Scroll(y - ly.Maximum);
      else if (!ly.Automatic && y < ly.Minimum) ly.Scroll(y - ly.Minimum);
      if (!LockedUpdate && (bx.Minimum != before[0].Minimum || ly.Minimum != before[1].Minimum)) fChart->Invalidate();
    }
    if (!LockedUpdate && fChart && fChart->Editor) YearGridSelectYear(*fChart->Editor, RoundYear(fX[std::size_t(Index)]));
  } else if (fChart && fChart->Editor) {
    YearGridSelectYear(*fChart->Editor, -1);
  }
}

int TZQSeries::Clicked(int X, int Y) const {
  if (!fChart) return -1;
  const int hw = HalfWidth(), hh = HalfHeight();
  for (int i = 0; i < Count(); ++i) {
    double px = 0, py = 0;
    fChart->ValueToPixel(fX[std::size_t(i)], fY[std::size_t(i)], px, py);
    // The bounds are strict: with a half width of 8, a click 7 pixels away hits and one 8 away
    // misses. Where images overlap, the earliest point wins.
    if (std::abs(std::lround(px) - X) < hw && std::abs(std::lround(py) - Y) < hh) return i;
  }
  return -1;
}

void TZQSeries::MakeVisible(int) {
  if (!fChart) return;
  // The axis is only ever widened here: real values can raise its maximum, and the points' own
  // values can lower its minimum.
  TChartAxis& ax = fChart->LeftAxis;
  for (int i = 0; i < Count(); ++i) {
    const int year = WholeYear(fX[std::size_t(i)]);
    if (ActualPen.Visible)
      for (double r : {GetRealValue(year), GetRealValue(year - 1)})
        if (r > ax.Maximum) ax.SetMaximum(r);
    if (fY[std::size_t(i)] < ax.Minimum) ax.SetMinimum(fY[std::size_t(i)]);
  }
}

void TZQSeries::NormalizeX() {
  // Without points the axis keeps its range.
  if (!fChart || Count() == 0) return;
  // Half an image's width in years, on the scale before the change: 8 pixels at 10 pixels a year
  // add 0.8 year at each end.
  const double d = fChart->XScreenToValue(fChart->ChartRect.Left + HalfWidth()) -
                   fChart->XScreenToValue(fChart->ChartRect.Left);
  fChart->BottomAxis.SetMinMax(fX.front() - d, fX.back() + d);
  fChart->Invalidate();
}

void TZQSeries::NormalizeY() {
  if (!fChart || Count() == 0) return;
  TChartAxis& ax = fChart->LeftAxis;
  const double y0 = fY.front(), r0 = GetRealValue(WholeYear(fX.front()));
  double lo = std::min(y0, r0), hi = std::max(y0, r0);
  for (int i = 1; i < Count(); ++i) {
    const int year = WholeYear(fX[std::size_t(i)]);
    // The year before a point matters because growth peaks just before a drop. In a repeated
    // series with 100 in 2000 and 50 in 2010, the default growth gives about 119.5 in 2009 but
    // only about 61 in 2010.
    hi = std::max({hi, GetRealValue(year), GetRealValue(year - 1)});
    lo = std::min(lo, fY[std::size_t(i)]);
  }
  ax.SetMinMax(lo, hi);
  // Half an image's height in values, on the scale of the range just set.
  const double d = std::abs(fChart->YScreenToValue(fChart->ChartRect.Bottom - HalfHeight()) -
                            fChart->YScreenToValue(fChart->ChartRect.Bottom));
  ax.SetMinMax(lo - d, hi + d);
  fChart->Invalidate();
}

std::vector<TSeriesMarker> TZQSeries::Markers() const {
  std::vector<TSeriesMarker> out;
  if (fType == stOccasional) return out;
  const char payer = fChart && fChart->Editor ? fChart->Editor->PayerLetter : 'R';
  for (int i = 0; i + 1 < Count(); ++i) {
    const std::size_t k = std::size_t(i);
    const int from = WholeYear(fX[k]), to = WholeYear(fX[k + 1]);
    if (ActualPen.Visible) {
      // Index changes are asked for the years after from up to and including to, so a year shared
      // by two segments is asked about once.
      for (int y = from; y < to; ++y) {
        bool changed = false;
        if (OnGetIndexChanged) OnGetIndexChanged(y + 1, changed);
        if (changed) out.push_back({smIndex, 'I', double(y + 1), GetRealValue(y + 1)});
      }
      // The last segment alone adds this marker, at the year of the last point.
      if (i == Count() - 2) out.push_back({smInflated, 'A', double(to), GetRealValue(to)});
    }
    // Payer changes are asked from the segment's first year up to the one before its end. An
    // interpolated series places the marker on the line between the points, a repeated one at the
    // segment's starting value.
    for (int y = from; y < to; ++y) {
      bool changed = false;
      if (OnGetPayerChanged) OnGetPayerChanged(y, changed);
      if (!changed) continue;
      if (fType == stRepeated) {
        out.push_back({smPayer, payer, double(y), fY[k]});
      } else {
        const double v = fX[k + 1] == fX[k] ? fY[k] : fY[k] + (y - fX[k]) * (fY[k + 1] - fY[k]) / (fX[k + 1] - fX[k]);
        out.push_back({smPayer, 'P', double(y), v});
      }
    }
  }
  return out;
}

// Uses the same positions as the bottom axis. The text starts as the rounded year, which
// OnAgeFromYear may rewrite in place.
std::vector<std::pair<double, std::string>> TZQSeries::TopAxisLabels() const {
  std::vector<std::pair<double, std::string>> out;
  if (!fChart) return out;
  for (double v : AxisLabelValues(fChart->BottomAxis)) {
    std::string text = std::to_string(std::lround(v));
    if (OnAgeFromYear) OnAgeFromYear(text);
    out.emplace_back(v, std::move(text));
  }
  return out;
}

}  // namespace zq
