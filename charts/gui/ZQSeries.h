#pragma once
// The year-value series: a value that changes over the years, entered as points (year, value) and
// joined by its kind, with its "real" value (the entered value grown by inflation, 2 % a year
// unless a handler says otherwise); the year chart that holds it; and the year grid beside the
// chart that lists its points or years (ZQYearGrid). The point images are QImages, needing no
// screen; the Qt view (ZQYearChart) draws the series.
#include <QColor>
#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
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

// An axis of the year chart. An automatic axis takes its range from the values each time the
// chart is drawn; setting or scrolling the range makes it fixed.
struct TChartAxis {
  double Minimum = 0;
  double Maximum = 0;
  bool Automatic = true;
  // The distance between two labels, as last computed for the drawn range.
  double Increment = 1;
  void SetMinMax(double Min, double Max);
  void SetMinimum(double Value);
  void SetMaximum(double Value);
  void Scroll(double Delta);
};

// The smallest of 1, 2, 5, 10, 20, 50 ... whose labels stay at least Spacing pixels apart on an
// axis Length pixels long showing Range values.
double AxisIncrement(double Range, int Length, int Spacing);
// The label values of an axis: the multiples of its increment within its range.
std::vector<double> AxisLabelValues(const TChartAxis& Axis);

// The plot area of a chart in pixels of its window.
struct TChartRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

// What the series uses of the chart that holds it.
class TYearChart {
public:
  TYearChart() = default;
  TYearChart(const TYearChart&) = delete;
  TYearChart& operator=(const TYearChart&) = delete;
  // Tells its grid editor that it is gone.
  ~TYearChart();
  TYearGridEditor* Editor = nullptr;
  std::vector<TZQSeries*> Series;
  int MarkedYear = 0;  // 0: none
  bool ReadOnly = false;
  int MinYear = 1900;
  int MaxYear = 2200;
  double MinValue = -1e12;
  double MaxValue = 1e12;
  std::function<void(TYearChart&, int Year)> OnYearChanged;
  TChartAxis BottomAxis;
  TChartAxis LeftAxis;
  // Kept by the view: where the axes' ranges lie on the window.
  TChartRect ChartRect;
  // Pixels of values and values of pixels along the axes, over ChartRect (the left axis grows
  // upwards). An axis without range or without length maps everything to its start.
  double CalcXPosValue(double X) const;
  double CalcYPosValue(double Y) const;
  double XScreenToValue(double PX) const;
  double YScreenToValue(double PY) const;
  // The pixel of a value pair: the view's own mapping when it sets one, else the one above.
  void ValueToPixel(double X, double Y, double& PX, double& PY) const;
  // Set by the view: the pixel of a value pair, a repaint request.
  std::function<void(double X, double Y, double& PX, double& PY)> ValueToScreen;
  std::function<void()> OnInvalidate;
  void Invalidate() const {
    if (OnInvalidate) OnInvalidate();
  }
  // Set by the view: draws the chart again with the curves as they are (the points' images
  // change); without it the chart is invalidated.
  std::function<void()> OnRepaint;
  void Repaint() const {
    if (OnRepaint)
      OnRepaint();
    else
      Invalidate();
  }
};

// The pen of a curve.
struct TSeriesPen {
  QColor Color;
  int Width = 1;
  bool Visible = true;
};

// Which image a point is drawn with.
enum TPointImageKind { piNormal, piActive, piConstant, piEventNormal, piEventActive };

// A marker on a curve: an index change ("I"), a payer change (the grid's letter, or "P"), or the
// inflated value at the end of the real-value curve ("A").
enum TSeriesMarkerKind { smIndex, smPayer, smInflated };
struct TSeriesMarker {
  TSeriesMarkerKind Kind;
  char Letter;
  double X, Y;
  bool operator==(const TSeriesMarker&) const = default;
};

// A line of a drawing, in pixels.
struct TPixelLine {
  int X1, Y1, X2, Y2;
  bool operator==(const TPixelLine&) const = default;
};
// The strokes of a marker's flag letter inside its 10 x 10 flag, from the flag's top left: "I" and
// "R" have their own, any other letter is drawn as "P".
std::vector<TPixelLine> MarkerLetterStrokes(char Letter);
// The arrow of an occasional point at (X, Y) up (or down) to the height R of its real value:
// the shaft, the two head strokes and the tick across the tip.
std::vector<TPixelLine> RealValueArrow(int X, int Y, int R);

// The point images the chart is built with: "COIN1" (a point) and "COIN2" (the current point),
// 16 x 16 in 24-bit colour, their corners in the colour that is drawn transparent. Any other name
// gives a null image.
QImage SeriesResourceImage(std::string_view Name);
// An image as it is drawn: an image without alpha loses the colour of its bottom-left pixel.
QImage TransparentImage(const QImage& Image);

class TZQSeries {
public:
  explicit TZQSeries(TYearChart* Chart = nullptr);
  // Leaves its chart's series list; a grid that showed it shows the chart's next series.
  ~TZQSeries();
  TZQSeries(const TZQSeries&) = delete;
  TZQSeries& operator=(const TZQSeries&) = delete;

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
  // The pen of the real-value curve, and the series' own line.
  TSeriesPen ActualPen{QColor(0, 150, 0), 1, true};
  TSeriesPen LinePen{QColor(0, 0, 200), 2, true};
  // The pointer drawn where a point has no image: its half width and half height.
  int PointerHorizSize = 4;
  int PointerVertSize = 4;

  // The point images. Setting the normal image also sizes the pointer to half the image.
  const QImage& ImageNormal() const { return fImages[piNormal]; }
  const QImage& ImageActive() const { return fImages[piActive]; }
  const QImage& ImageConstant() const { return fImages[piConstant]; }
  const QImage& ImageEventNormal() const { return fImages[piEventNormal]; }
  const QImage& ImageEventActive() const { return fImages[piEventActive]; }
  const QImage& ImageInflated() const { return fInflated; }
  void SetImage(TPointImageKind Kind, const QImage& Image);
  void SetImageInflated(const QImage& Image) { fInflated = Image; }
  // Which image the point i is drawn with, and that image (null: the pointer is drawn).
  TPointImageKind PointImageKind(int i) const;
  const QImage& PointImage(int i) const { return fImages[PointImageKind(i)]; }
  // Whether the point i is drawn at all (every point with ShowNodes, else the first and last).
  bool PointShown(int i) const { return ShowNodes || i == 0 || i == Count() - 1; }
  // Half the size of a point's hit area: of the normal image, or the pointer's sizes.
  int HalfWidth() const { return ImageNormal().isNull() ? PointerHorizSize : ImageNormal().width() / 2; }
  int HalfHeight() const { return ImageNormal().isNull() ? PointerVertSize : ImageNormal().height() / 2; }

  int GetIndexFromYear(int Year) const;
  double GetConstValue(int Year) const;
  double GetRealValue(int Year) const;
  void Change(int Index, double NX, double NY, bool Notify);
  int Current() const { return fCurrent; }
  void SetCurrent(int Index);
  // The index of the point under the pixel, -1 for none.
  int Clicked(int X, int Y) const;
  // Widens the left axis over every point and, while the real-value curve shows, over the real
  // values of each point's year and the year before. The index is not used.
  void MakeVisible(int Index);
  // Fits the bottom axis to the points, with room for half a point image at each end.
  void NormalizeX();
  // Fits the left axis to the points and their real values, with room for half a point image.
  void NormalizeY();
  // The markers along the curves of a repeated or interpolated series, in drawing order.
  std::vector<TSeriesMarker> Markers() const;
  // The labels of the top axis: the bottom axis' labels (years), each passed through
  // OnAgeFromYear so that it can show the age in that year instead.
  std::vector<std::pair<double, std::string>> TopAxisLabels() const;

  std::function<void(TZQSeries&)> OnCurrentChanged;
  std::function<void(int Year, double& Value)> OnGetRealValue;
  std::function<void(TZQSeries&)> OnChange;
  std::function<void(int Year, bool& Changed)> OnGetIndexChanged;
  std::function<void(int Year, bool& Changed)> OnGetPayerChanged;
  std::function<void(std::string& LabelText)> OnAgeFromYear;

private:
  void RefreshGrid() const;
  TYearChart* fChart;
  std::vector<double> fX, fY;
  TZQSeriesType fType = stOccasional;
  int fCurrent = -1;
  QImage fImages[5];
  QImage fInflated;
  bool LockedUpdate = false;
  bool Enter = false;
};

}  // namespace zq
