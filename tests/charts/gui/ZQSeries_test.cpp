#include "charts/gui/ZQSeries.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QtCharts/QChart>

#include "charts/gui/ZQYearChart.h"
#include "platform/ZQException.h"
#include "tests/common/QtTestApp.h"
#include "tests/common/TestUtil.h"

using namespace zq;

namespace {

TEST(ZQSeries, TypeLetters) {
  EXPECT_EQ(SeriesTypeSetToStr(0), "");
  const TZQSeriesTypeSet all = SeriesTypeBit(stOccasional) | SeriesTypeBit(stRepeated) | SeriesTypeBit(stInterpolated);
  EXPECT_EQ(SeriesTypeSetToStr(all), "ORI");
  EXPECT_EQ(StrToSeriesTypeSet("iro"), all);
  EXPECT_EQ(CharToSeriesType('r'), stRepeated);
  EXPECT_EQ(SeriesTypeToChar(stInterpolated), 'I');
  try {
    CharToSeriesType('x');
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Cannot convert Char to TZQSeriesType");
  }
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
  EXPECT_DOUBLE_EQ(s.GetRealValue(2021), 102);
  EXPECT_DOUBLE_EQ(s.GetRealValue(2019), 100);
  // A small year is a point index.
  EXPECT_DOUBLE_EQ(s.GetConstValue(0), 100);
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
  chart.ValueToScreen = [](double x, double y, double& px, double& py) {
    px = (x - 2020) * 50 + 10;
    py = 200 - y;
  };
  TZQSeries s(&chart);
  s.AddXY(2020, 100);
  s.AddXY(2021, 150);
  EXPECT_EQ(s.Clicked(10, 100), 0);
  EXPECT_EQ(s.Clicked(17, 93), 0);
  EXPECT_EQ(s.Clicked(18, 100), -1);  // 8 = half of the 16 wide image
  EXPECT_EQ(s.Clicked(60, 50), 1);
}

TEST(YearGrid, RowsYearsAndDropDowns) {
  TYearChart chart;
  chart.MinYear = 2000;
  chart.MaxYear = 2100;
  TYearGridEditor grid(chart);
  TZQSeries s(&chart);
  grid.Refresh();
  EXPECT_EQ(grid.RowCount, 2);
  grid.SelectYear(2020);
  EXPECT_EQ(grid.Row, 1);
  EXPECT_EQ(grid.RowOfYear(2020), -1);

  s.AddXY(2020, 1);
  s.AddXY(2025, 2);
  s.AddXY(2030, 3);
  EXPECT_EQ(grid.RowCount, 4);  // occasional: one row per point
  EXPECT_EQ(grid.RowOfYear(2025), 2);
  EXPECT_EQ(grid.RowOfYear(1), 2);  // a point index
  EXPECT_EQ(grid.YearOfRow(3), 2030);
  EXPECT_EQ(grid.YearOfRow(4), 0);
  bool can = false;
  grid.SelectCell(1, 1, can);
  EXPECT_FALSE(can);
  ASSERT_TRUE(grid.DropDown.Shown);
  EXPECT_EQ(grid.DropDown.Years.front(), 2000);
  EXPECT_EQ(grid.DropDown.Years.back(), 2024);
  EXPECT_EQ(grid.DropDown.Years[std::size_t(grid.DropDown.Selected)], 2020);
  EXPECT_EQ(grid.Col, 2);

  s.SetZQType(stRepeated);
  EXPECT_EQ(grid.RowCount, 12);  // one row per year, 2020 to 2030
  EXPECT_EQ(grid.RowOfYear(2023), 4);
  EXPECT_EQ(grid.YearOfRow(4), 2023);
  grid.SelectCell(1, 4, can);
  EXPECT_EQ(grid.DropDown.Years.front(), 2020);
  EXPECT_EQ(grid.DropDown.Years.back(), 2024);

  int reported = 0;
  chart.OnYearChanged = [&](TYearChart&, int y) { reported = y; };
  chart.MarkedYear = 2023;
  grid.SelectCell(2, 4, can);
  EXPECT_TRUE(can);
  EXPECT_FALSE(grid.CanEdit);
  grid.SelectCell(2, 5, can);
  EXPECT_TRUE(grid.CanEdit);
  EXPECT_EQ(reported, 2024);
  EXPECT_TRUE(TYearGridEditor::IsReadOnlyYear(chart, 2023));
  EXPECT_FALSE(TYearGridEditor::IsReadOnlyYear(chart, 2024));
  chart.ReadOnly = true;
  EXPECT_TRUE(TYearGridEditor::IsReadOnlyYear(chart, 2099));

  // A row below the visible rows becomes row + 2 - the rows that fit.
  grid.VisibleRowCount = 4;
  grid.TopRow = 1;
  grid.SelectYear(2029);
  EXPECT_EQ(grid.TopRow, 10 + 2 - 4);
  s.SetCurrent(0);
  EXPECT_EQ(grid.Row, 1);
  EXPECT_EQ(grid.TopRow, 1);
}

TEST(YearChartView, RenderShowsTheSeries) {
  TYearChartView view;
  view.resize(480, 320);
  TZQSeries& s = view.AddSeries();
  s.SetZQType(stRepeated);
  s.AddXY(2020, 100);
  s.AddXY(2025, 160);
  s.AddXY(2030, 160);
  TYearGrid grid(view.Chart());
  grid.Editor().Refresh();
  EXPECT_EQ(grid.rowCount(), 12);
  view.show();
  QApplication::processEvents();
  const QImage img = view.grab().toImage();
  // Kept beside the test runner for a look; docs/year-chart.png is a copy of it.
  img.save("year-chart.png");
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
  // Clicking on the middle point makes it the current one.
  double px = 0, py = 0;
  view.Chart().ValueToScreen(2025, 160, px, py);
  EXPECT_EQ(s.Clicked(int(px), int(py)), 1);
}

}  // namespace
