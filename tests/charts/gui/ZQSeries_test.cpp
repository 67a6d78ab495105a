/*
 * Checks the year series on three levels: pure values, the effect on the chart's axes, and the
 * drawn picture. Most tests fill a series with a few points, set a kind and compare results that
 * can be worked out by hand. A series built on a chart reads that chart's state, such as its
 * marked year, greatest value and pixel conversion, and moves its axes. The last test shows a
 * whole view and looks for the curves by colour in the grabbed image.
 */
#include "charts/gui/ZQSeries.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <QtCharts/QChart>

#include "charts/gui/ZQYearChart.h"
#include "charts/gui/ZQYearGrid.h"
#include "platform/ZQException.h"
#include "tests/common/QtTestApp.h"
#include "tests/common/TestUtil.h"

using namespace zq;

namespace {

TEST(ZQSeries, TypeLetters) {
  EXPECT_EQ(SeriesTypeSetToStr(0), "");
  const TZQSeriesTypeSet all = SeriesTypeBit(stOccasional) | SeriesTypeBit(stRepeated) | SeriesTypeBit(stInterpolated);
  EXPECT_EQ(SeriesTypeSetToStr(all), "ORI");
  // Reading accepts small letters in another order, while writing gives capitals in the fixed
  // order O, R, I.
  EXPECT_EQ(StrToSeriesTypeSet("iro"), all);
  EXPECT_EQ(CharToSeriesType('r'), stRepeated);
  EXPECT_EQ(SeriesTypeToChar(stInterpolated), 'I');
  try {
    CharToSeriesType('x');
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Cannot convert Char to TZQSeriesType");
  }
  // One unknown letter refuses the whole text, even after a valid one.
  EXPECT_THROW(StrToSeriesTypeSet("OX"), Exception);
}

TEST(ZQSeries, ConstAndRealValues) {
  struct Case {
    TZQSeriesType type;
    int year;
    double want;
  } cases[] = {
      {stOccasional, 2018, 100}, {stRepeated, 2018, 100}, {stInterpolated, 2018, 80},
      {stRepeated, 2022, 100},   {stInterpolated, 2022, 120}, {stRepeated, 2031, 200},
  };
  // Interpolated points rise 10 a year, so 2022 gives 100 + 2 * 10 = 120, and the first stretch is
  // extended backwards: 2018 gives 100 - 2 * 10 = 80. The other kinds hold the first value before
  // the first point, and a repeated series holds its last value after the last one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    TZQSeries s;
    s.SetZQType(c.type);
    s.AddXY(2020, 100);
    s.AddXY(2025, 150);
    s.AddXY(2030, 200);
    EXPECT_DOUBLE_EQ(s.GetConstValue(c.year), c.want);
  }
  TZQSeries s;
  s.AddXY(2020, 100);
  EXPECT_DOUBLE_EQ(s.GetRealValue(2020), 100);
  // A real value grows 2 percent for each year since its point, here 100 * 1.02. Years before the
  // first point are not discounted.
  EXPECT_DOUBLE_EQ(s.GetRealValue(2021), 102);
  EXPECT_DOUBLE_EQ(s.GetRealValue(2019), 100);
  // A small year is a point index.
  EXPECT_DOUBLE_EQ(s.GetConstValue(0), 100);
  // The handler takes the place of the built-in growth: it receives the plain 100, so 2021 gives
  // 300 and not 102 * 3 = 306.
  s.OnGetRealValue = [](int, double& v) { v *= 3; };
  EXPECT_DOUBLE_EQ(s.GetRealValue(2021), 300);
  EXPECT_DOUBLE_EQ(TZQSeries().GetRealValue(2020), 0);
}

TEST(ZQSeries, ChangeMovesTheLastPointAlong) {
  TYearChart chart;
  chart.MaxValue = 1000;
  TZQSeries s(&chart);
  s.SetZQType(stRepeated);
  s.AddXY(2020, 100);
  s.AddXY(2025, 150);
  s.AddXY(2030, 150);
  // Point 1 is the last but one, so its new value is copied to the last point as well. The year of
  // the last point stays.
  s.Change(1, 2026, 170, true);
  EXPECT_DOUBLE_EQ(s.XValue(1), 2026);
  EXPECT_DOUBLE_EQ(s.YValue(2), 170);
  EXPECT_EQ(s.Current(), 1);
  s.Change(1, 2026, 5000, false);  // clamped to the chart's greatest value
  EXPECT_DOUBLE_EQ(s.YValue(1), 1000);
  s.Change(0, 2020, 90, false);  // not the last-but-one: the last stays
  EXPECT_DOUBLE_EQ(s.YValue(2), 1000);
}

TEST(ZQSeries, ClickMissesAtHalfAnImageWidth) {
  TYearChart chart;
  // Puts the points at pixels (10, 100) and (60, 50), which the clicks below refer to.
  chart.ValueToScreen = [](double x, double y, double& px, double& py) {
    px = (x - 2020) * 50 + 10;
    py = 200 - y;
  };
  TZQSeries s(&chart);
  s.AddXY(2020, 100);
  s.AddXY(2021, 150);
  EXPECT_EQ(s.Clicked(10, 100), 0);
  // 7 pixels off in both directions is still a hit, as the limit is 8.
  EXPECT_EQ(s.Clicked(17, 93), 0);
  EXPECT_EQ(s.Clicked(18, 100), -1);  // 8 = half of the 16 wide image
  EXPECT_EQ(s.Clicked(60, 50), 1);
}

// A chart 400 x 300 pixels with fixed axes, so that pixels and values convert by hand.
struct FixedChart {
  TYearChart chart;
  FixedChart() {
    chart.ChartRect = {0, 0, 400, 300};
    chart.BottomAxis.SetMinMax(2020, 2030);
    chart.LeftAxis.SetMinMax(0, 300);
  }
};

TEST(ZQSeries, NormalizeAndMakeVisibleFitTheAxes) {
  FixedChart f;
  TZQSeries s(&f.chart);
  s.NormalizeX();  // no points: the axis keeps its range
  EXPECT_DOUBLE_EQ(f.chart.BottomAxis.Minimum, 2020);
  s.AddXY(2020, 100);
  s.AddXY(2025, 150);
  s.AddXY(2030, 120);
  // Half the 16 pixel image is 8 pixels: 0.2 years on 400 pixels for 10 years.
  s.NormalizeX();
  EXPECT_NEAR(f.chart.BottomAxis.Minimum, 2019.8, 1e-9);
  EXPECT_NEAR(f.chart.BottomAxis.Maximum, 2030.2, 1e-9);

  // The highest real value is that of 2029 (150 grown 9 years), the lowest entry 100.
  const double hi = 150 * std::pow(1.02, 9), d = 8 * (hi - 100) / 300;
  s.NormalizeY();
  EXPECT_NEAR(f.chart.LeftAxis.Minimum, 100 - d, 1e-9);
  EXPECT_NEAR(f.chart.LeftAxis.Maximum, hi + d, 1e-9);

  f.chart.LeftAxis.SetMinMax(110, 120);
  s.ActualPen.Visible = false;
  // Without the real-value curve only the point's own value 100 counts: the lower end drops to it
  // and the upper end stays, although another point lies at 150.
  s.MakeVisible(0);
  EXPECT_DOUBLE_EQ(f.chart.LeftAxis.Minimum, 100);
  EXPECT_DOUBLE_EQ(f.chart.LeftAxis.Maximum, 120);
  s.ActualPen.Visible = true;
  // With the curve shown, its highest value must fit too, not just the point asked for.
  s.MakeVisible(0);
  EXPECT_NEAR(f.chart.LeftAxis.Maximum, hi, 1e-9);
}

TEST(ZQSeries, CurrentPointScrollsFixedAxesOnly) {
  FixedChart f;
  f.chart.BottomAxis.SetMinMax(2020, 2024);
  TZQSeries s(&f.chart);
  s.AddXY(2022, 350);
  s.AddXY(2030, 100);
  // The axis keeps its span of 4 years and shifts just far enough for 2030 to become its right
  // end.
  s.SetCurrent(1);
  EXPECT_DOUBLE_EQ(f.chart.BottomAxis.Minimum, 2026);
  EXPECT_DOUBLE_EQ(f.chart.BottomAxis.Maximum, 2030);
  // Both axes shift: 2022 becomes the left end, and 350 lifts the value range from 0..300 to
  // 50..350.
  s.SetCurrent(0);
  EXPECT_DOUBLE_EQ(f.chart.BottomAxis.Minimum, 2022);
  EXPECT_DOUBLE_EQ(f.chart.LeftAxis.Maximum, 350);
  EXPECT_DOUBLE_EQ(f.chart.LeftAxis.Minimum, 50);
  TYearChart automatic;
  TZQSeries t(&automatic);
  t.AddXY(2022, 350);
  t.SetCurrent(0);
  EXPECT_TRUE(automatic.BottomAxis.Automatic);
  // The axis still has its initial maximum, as an automatic axis is left alone.
  EXPECT_DOUBLE_EQ(automatic.BottomAxis.Maximum, 0);
}

TEST(ZQSeries, PointImages) {
  const QImage coin = SeriesResourceImage("COIN1");
  ASSERT_FALSE(coin.isNull());
  EXPECT_EQ(coin.size(), QSize(16, 16));
  EXPECT_EQ(coin.depth(), 24);
  EXPECT_TRUE(SeriesResourceImage("COIN3").isNull());
  // Drawn transparent: the colour of the bottom-left pixel goes, the face stays.
  const QImage t = TransparentImage(coin);
  EXPECT_EQ(qAlpha(t.pixel(0, 15)), 0);
  EXPECT_EQ(qAlpha(t.pixel(8, 8)), 255);

  TYearChart chart;
  TZQSeries s(&chart);
  EXPECT_EQ(s.PointerHorizSize, 8);  // half the normal image
  EXPECT_NE(s.ImageNormal(), s.ImageActive());
  s.SetZQType(stRepeated);
  s.AddXY(2020, 1);
  s.AddXY(2025, 2);
  s.AddXY(2030, 3);
  // Makes the middle point the active one in all the cases below.
  s.SetCurrent(1);
  struct Case {
    int marked;
    bool constant;
    TPointImageKind want[3];
  } cases[] = {
      {0, false, {piNormal, piActive, piNormal}},
      {2025, false, {piNormal, piEventActive, piNormal}},
      {2020, false, {piEventNormal, piActive, piNormal}},
      {2030, true, {piNormal, piActive, piConstant}},
  };
  // The marked year turns an image into its event form, for the active point too. On the last
  // point a constant image, where one is set, wins over the marked year.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marked);
    chart.MarkedYear = c.marked;
    s.SetImage(piConstant, c.constant ? coin : QImage());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.PointImageKind(i), c.want[i]) << i;
  }
  s.SetZQType(stOccasional);  // an occasional series has no constant image
  // The marked year is still 2030 from the last case, and the constant image is still set, so the
  // event image shows through here.
  EXPECT_EQ(s.PointImageKind(2), piEventNormal);
  // Without a normal image the pointer sizes make the hit area.
  s.SetImage(piNormal, QImage());
  s.PointerHorizSize = 3;
  EXPECT_EQ(s.HalfWidth(), 3);
}

TEST(ZQSeries, MarkersAlongTheCurves) {
  TYearChart chart;
  TYearGridEditor grid(chart);
  // The series takes this letter from the grid attached to its chart.
  grid.PayerLetter = 'D';
  TZQSeries s(&chart);
  s.SetZQType(stRepeated);
  s.AddXY(2020, 100);
  s.AddXY(2023, 160);
  s.AddXY(2025, 160);
  s.OnGetIndexChanged = [](int y, bool& c) { c = y == 2022; };
  s.OnGetPayerChanged = [](int y, bool& c) { c = y == 2021 || y == 2024; };
  // Markers come stretch by stretch between points: first the one on the real-value curve, then
  // the payer marker on the entered curve. That is why 2022 stands before 2021.
  const std::vector<TSeriesMarker> want = {
      {smIndex, 'I', 2022, s.GetRealValue(2022)},
      {smPayer, 'D', 2021, 100},
      {smInflated, 'A', 2025, s.GetRealValue(2025)},
      {smPayer, 'D', 2024, 160},
  };
  EXPECT_EQ(s.Markers(), want);
  s.SetZQType(stInterpolated);
  const std::vector<TSeriesMarker> got = s.Markers();
  ASSERT_EQ(got.size(), 4u);
  // An interpolated series flies "P" whatever letter the grid has.
  EXPECT_EQ(got[1].Letter, 'P');
  EXPECT_DOUBLE_EQ(got[1].Y, 120);  // a third of the way from 100 to 160
  s.ActualPen.Visible = false;  // no real-value curve: only the payer markers
  EXPECT_EQ(s.Markers().size(), 2u);
  s.SetZQType(stOccasional);
  EXPECT_TRUE(s.Markers().empty());
  // Letters other than I and R fly a "P".
  EXPECT_EQ(MarkerLetterStrokes('D'), MarkerLetterStrokes('P'));
  EXPECT_NE(MarkerLetterStrokes('R'), MarkerLetterStrokes('P'));
}

TEST(ZQSeries, TopAxisShowsAges) {
  struct Case {
    double range;
    int length;
    double want;
  } cases[] = {{11, 400, 2}, {100, 400, 20}, {3, 400, 1}, {0, 400, 1}, {1000, 0, 1}};
  // Labels need at least 48 pixels each: 11 years on 400 pixels with step 1 would leave 36, so the
  // step becomes 2. For 100 years a step of 10 leaves 40, so it becomes 20. An empty range or
  // length falls back to 1.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(AxisIncrement(c.range, c.length, 48), c.want) << c.range;

  TYearChart chart;
  chart.BottomAxis = {2019.5, 2030.5, false, 5};
  TZQSeries s(&chart);
  using Labels = std::vector<std::pair<double, std::string>>;
  EXPECT_EQ(s.TopAxisLabels(), (Labels{{2020, "2020"}, {2025, "2025"}, {2030, "2030"}}));
  // The handler gets the year as text and replaces it with the label, so 2020 becomes 60.
  s.OnAgeFromYear = [](std::string& t) { t = std::to_string(std::stoi(t) - 1960); };
  EXPECT_EQ(s.TopAxisLabels(), (Labels{{2020, "60"}, {2025, "65"}, {2030, "70"}}));
}

TEST(YearChartView, RenderShowsTheSeries) {
  TYearChartView view;
  view.resize(480, 320);
  TZQSeries& s = view.AddSeries();
  s.SetZQType(stRepeated);
  s.AddXY(2020, 100);
  s.AddXY(2025, 160);
  s.AddXY(2030, 160);
  s.OnAgeFromYear = [](std::string& t) { t = std::to_string(std::stoi(t) - 1960); };
  s.OnGetPayerChanged = [](int y, bool& c) { c = y == 2027; };
  TYearGrid grid(view.Chart());
  // 11 years from 2020 to 2030 and the header row.
  EXPECT_EQ(grid.RowCount(), 12);
  view.show();
  // Lets the pending layout and paint events run before the picture is taken and pixels are
  // converted.
  QApplication::processEvents();
  const QImage img = view.grab().toImage();
  // docs/year-chart.png comes from here (docs/GUI.md).
  if (const char* file = std::getenv("ZQ_SCREENSHOT")) {
    EXPECT_TRUE(img.save(file));
  }
  // Counts bluish, yellowish and greenish pixels by loose limits, so blended edge pixels may count
  // too and the exact line shapes don't matter.
  int entered = 0, points = 0, real = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.blue() > 150 && c.red() < 60 && c.green() < 60) ++entered;
      if (c.red() > 180 && c.green() > 130 && c.blue() < 60) ++points;
      if (c.green() > 110 && c.red() < 60 && c.blue() < 60) ++real;
    }
  EXPECT_GT(entered, 100);
  EXPECT_GT(points, 20);
  EXPECT_GT(real, 50);
  // The payer flag of 2027 on the entered line: white flag, black shadow on its right.
  double fx = 0, fy = 0;
  view.Chart().ValueToScreen(2027, 160, fx, fy);
  EXPECT_EQ(img.pixelColor(int(fx) + 1, int(fy) - 19), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(int(fx) + 10, int(fy) - 15), QColor(Qt::black));
  // The inflated marker closes the real-value curve in its colour.
  view.Chart().ValueToScreen(2030, s.GetRealValue(2030), fx, fy);
  EXPECT_EQ(img.pixelColor(int(fx) - 6, int(fy)), s.ActualPen.Color);
  // Clicking on the middle point makes it the current one.
  double px = 0, py = 0;
  view.Chart().ValueToScreen(2025, 160, px, py);
  EXPECT_EQ(s.Clicked(int(px), int(py)), 1);
}

}  // namespace
