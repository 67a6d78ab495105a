// The year grid beside the year chart, driven on the widgets themselves (offscreen platform).
#include "charts/gui/ZQYearGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>
#include <QLocale>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QXYSeries>
#include <QtTest/QTest>

#include <cmath>
#include <functional>
#include <memory>

#include "charts/gui/ZQYearChart.h"
#include "tests/common/QtTestApp.h"

using namespace zq;

namespace {

// Number texts in English; the default locale comes back however the test ends.
struct EnglishNumbers {
  QLocale old;
  EnglishNumbers() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  ~EnglishNumbers() { QLocale::setDefault(old); }
};

class YearGridTest : public ::testing::Test {
protected:
  void SetUp() override {
    view = std::make_unique<TYearChartView>();
    view->resize(520, 340);
    view->Chart().MinYear = 2000;
    view->Chart().MaxYear = 2100;
    s = &view->AddSeries();
    grid = std::make_unique<TYearGrid>(view->Chart());
    grid->resize(220, 190);
    view->show();
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    view->Chart().OnYearChanged = [this](TYearChart&, int y) { reported = y; };
  }
  void TearDown() override {
    grid.reset();
    view.reset();
  }
  void Points(TZQSeriesType t, std::initializer_list<std::pair<int, double>> pts) {
    s->BeginUpdate();
    s->Clear();
    s->SetZQType(t);
    for (auto [x, y] : pts) s->AddXY(x, y);
    s->EndUpdate();
    QApplication::processEvents();
  }
  // A click on a cell; an open year list closes first, as a click outside it closes it.
  void ClickCell(int Col, int Row) {
    QComboBox& dd = grid->YearDropDown();
    if (dd.view()->isVisible()) dd.view()->window()->hide();
    QApplication::processEvents();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(Col, Row).center());
  }
  QString Cell(int Col, int Row) const {
    return grid->model()->index(Row - 1, Col - 1).data().toString();
  }
  // Types into the selected cell as a user does: the first key opens the cell's editor.
  void Type(const QString& Text) {
    QTest::keyClick(grid.get(), Text.at(0).toLatin1());
    for (QLineEdit* ed : grid->viewport()->findChildren<QLineEdit*>()) {
      if (!ed->isVisible()) continue;
      QTest::keyClicks(ed, Text.mid(1));
      QTest::keyClick(ed, Qt::Key_Return);
      break;
    }
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Whether a row lies wholly inside the grid's viewport.
  bool RowShown(int Row) const {
    const QRect r = grid->CellRect(2, Row);
    return r.top() >= 0 && r.bottom() < grid->viewport()->height();
  }
  // Whether the chart draws a point at (X, Y) in any of its curves.
  bool ChartHas(double X, double Y) const {
    for (QAbstractSeries* a : view->chart()->series())
      for (const QPointF& p : static_cast<QXYSeries*>(a)->points())
        if (p == QPointF(X, Y)) return true;
    return false;
  }
  EnglishNumbers english;
  std::unique_ptr<TYearChartView> view;
  std::unique_ptr<TYearGrid> grid;
  TZQSeries* s = nullptr;
  int reported = 0;
};

TEST_F(YearGridTest, RowsFollowTheSeriesKind) {
  TYearGridEditor& e = grid->Editor();
  EXPECT_EQ(YearGridSeries(e), s);
  // Without points: two rows, no row for any year, and selecting a year does nothing.
  EXPECT_EQ(grid->RowCount(), 2);
  EXPECT_EQ(YearGridRowOfYear(e, 2020), -1);
  EXPECT_EQ(YearGridYearOfRow(e, 1), 0);
  YearGridSelectYear(e, 2020);
  EXPECT_EQ(reported, 0);

  Points(stOccasional, {{2020, 1500}, {2025, 2500.4}, {2031, 60000}});
  EXPECT_EQ(grid->RowCount(), 4);
  EXPECT_EQ(grid->ColCount(), 3);
  struct Case {
    int a, row;
  } occasional[] = {{2025, 2}, {1, 2}, {2031, 3}, {2024, -1}, {0, 1}, {-1, -1}};
  for (const Case& c : occasional) EXPECT_EQ(YearGridRowOfYear(e, c.a), c.row) << c.a;
  EXPECT_EQ(YearGridYearOfRow(e, 3), 2031);
  EXPECT_EQ(YearGridYearOfRow(e, 4), 0);
  EXPECT_EQ(Cell(1, 3), "2031");
  EXPECT_EQ(Cell(2, 3), "60,000");
  EXPECT_EQ(Cell(2, 2), "2,500");
  EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Value");

  s->SetZQType(stRepeated);
  EXPECT_EQ(grid->RowCount(), 13);  // one row per year, 2020 to 2031
  EXPECT_EQ(YearGridRowOfYear(e, 2023), 4);
  EXPECT_EQ(YearGridYearOfRow(e, 4), 2023);
  EXPECT_EQ(Cell(2, 4), "1,500");  // the value holds until the next point
  grid->Editor().FourthColumn = true;
  YearGridRefresh(e);
  EXPECT_EQ(grid->ColCount(), 4);
  EXPECT_EQ(Cell(3, 2), FormatChartValue(1500 * 1.02));
  s->Clear();  // the grid and the chart both empty
  EXPECT_EQ(grid->RowCount(), 2);
  EXPECT_TRUE(view->chart()->series().isEmpty());
}

// In a form the chart may go before the grid beside it.
TEST_F(YearGridTest, GridOutlivesItsChart) {
  Points(stRepeated, {{2020, 10}, {2030, 20}});
  view.reset();
  EXPECT_EQ(YearGridSeries(grid->Editor()), nullptr);
  EXPECT_TRUE(Cell(2, 3).isEmpty());
  EXPECT_FALSE(grid->EnterValue(3, 5));
  grid->ChooseYear(3, 2024);
  ClickCell(1, 2);
  EXPECT_FALSE(grid->grab().isNull());
}

TEST_F(YearGridTest, ClickingAPointSelectsAndScrollsToItsYear) {
  Points(stRepeated, {{2020, 100}, {2025, 200}, {2035, 300}, {2045, 300}});
  ASSERT_EQ(grid->Row(), 1);
  ASSERT_FALSE(RowShown(16));
  double px = 0, py = 0;
  view->Chart().ValueToScreen(2035, 300, px, py);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(int(px), int(py)));
  EXPECT_EQ(s->Current(), 2);
  EXPECT_EQ(grid->Row(), 16);
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_TRUE(RowShown(16));
  EXPECT_EQ(reported, 2035);
  // Back to the first point: the grid scrolls up to it.
  view->Chart().ValueToScreen(2020, 100, px, py);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(int(px), int(py)));
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(grid->TopRow(), 1);
  EXPECT_EQ(reported, 2020);
}

TEST_F(YearGridTest, SelectingARowBelowMakesItTheLastShown) {
  Points(stRepeated, {{2000, 1}, {2040, 2}});
  TYearGridEditor& e = grid->Editor();
  const int fit = grid->ClientHeight() / (grid->DefaultRowHeight() + grid->GridLineWidth());
  ASSERT_GT(fit, 3);
  ASSERT_EQ(grid->TopRow(), 1);
  YearGridSelectYear(e, 2019);  // row 20
  EXPECT_EQ(grid->TopRow(), 20 + 2 - fit);
  EXPECT_TRUE(RowShown(20));
  EXPECT_FALSE(RowShown(21));
  // The row just below the last one shown scrolls too.
  YearGridSelectYear(e, 2020);
  EXPECT_EQ(grid->TopRow(), 21 + 2 - fit);
  YearGridSelectYear(e, 2005);  // above the top row: it becomes the top row
  EXPECT_EQ(grid->TopRow(), 6);
  EXPECT_EQ(grid->Row(), 6);
  YearGridSelectYear(e, 2041);  // past the last row: nothing
  EXPECT_EQ(grid->Row(), 6);
}

// However the grid is scrolled, its top row is whole under the header: also at the end of the
// range, where the space left below the last row stays empty.
TEST_F(YearGridTest, TheTopRowIsWholeAfterScrolling) {
  Points(stRepeated, {{2000, 1}, {2040, 2}});
  QScrollBar& bar = *grid->verticalScrollBar();
  ASSERT_GT(bar.maximum(), 10);
  auto wheel = [&] {
    const QPointF at(50, 50);
    QWheelEvent e(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &e);
  };
  const std::pair<const char*, std::function<void()>> moves[] = {
      {"a step", [&] { bar.triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
      {"the wheel", wheel},
      {"a page", [&] { bar.triggerAction(QAbstractSlider::SliderPageStepAdd); }},
      {"to the end", [&] { bar.triggerAction(QAbstractSlider::SliderToMaximum); }},
      {"the wheel at the end", wheel},
      {"the last year selected", [&] { YearGridSelectYear(grid->Editor(), 2040); }},
      {"a step back", [&] { bar.triggerAction(QAbstractSlider::SliderSingleStepSub); }},
      {"the end again", [&] { bar.setValue(bar.maximum()); }},
  };
  for (const auto& [what, move] : moves) {
    SCOPED_TRACE(what);
    move();
    QApplication::processEvents();
    const int top = grid->TopRow();
    EXPECT_EQ(grid->CellRect(2, top).top(), 0) << "row " << top;
    EXPECT_LT(grid->CellRect(2, top - 1).bottom(), 0);
    if (bar.value() == bar.maximum()) {
      EXPECT_TRUE(RowShown(grid->RowCount() - 1));
    }
  }
}

TEST_F(YearGridTest, YearDropDownCarriesTheRowsYears) {
  QComboBox& dd = grid->YearDropDown();
  auto items = [&] {
    std::vector<int> out;
    for (int i = 0; i < dd.count(); ++i) out.push_back(dd.itemText(i).toInt());
    return out;
  };
  auto range = [](int from, int to) {
    std::vector<int> out;
    for (int y = from; y <= to; ++y) out.push_back(y);
    return out;
  };
  Points(stOccasional, {{2020, 1}, {2025, 2}, {2030, 3}});
  ClickCell(1, 1);
  ASSERT_TRUE(dd.isVisible());
  EXPECT_TRUE(dd.view()->isVisible());  // dropped down
  EXPECT_EQ(grid->window()->focusWidget(), &dd);
  EXPECT_EQ(items(), range(2000, 2024));
  EXPECT_EQ(dd.currentText(), "2020");
  // The list is in the grid's font, its size too.
  EXPECT_EQ(dd.font().family(), grid->font().family());
  EXPECT_DOUBLE_EQ(dd.font().pointSizeF(), grid->font().pointSizeF());
  EXPECT_DOUBLE_EQ(dd.view()->font().pointSizeF(), grid->font().pointSizeF());
  EXPECT_EQ(QFontInfo(dd.view()->font()).pixelSize(), QFontInfo(grid->font()).pixelSize());
  EXPECT_TRUE(dd.geometry().contains(grid->CellRect(1, 1)));
  // The selection stays in the value column.
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 1);
  dd.hidePopup();
  QApplication::processEvents();
  EXPECT_FALSE(dd.isVisible());

  ClickCell(1, 3);
  EXPECT_EQ(items(), range(2026, 2100));
  ClickCell(2, 2);
  EXPECT_FALSE(dd.isVisible());  // another cell: the drop-down goes

  // One row per year: over 2027 and then over 2026, each shows its own year in its own list.
  Points(stRepeated, {{2020, 1}, {2025, 2}, {2030, 3}});
  ClickCell(1, 8);
  EXPECT_EQ(dd.currentText(), "2027");
  ClickCell(1, 7);
  EXPECT_EQ(dd.currentText(), "2026");
  EXPECT_EQ(items(), range(2025, 2029));
  ClickCell(1, 6);  // the row of a point: from the point before it
  EXPECT_EQ(items(), range(2020, 2029));
  ClickCell(1, 1);  // the first point: no point before it
  EXPECT_EQ(items(), range(2020, 2024));
}

TEST_F(YearGridTest, ChoosingAYearMovesTheRowsPoint) {
  QComboBox& dd = grid->YearDropDown();
  auto choose = [&](int Col, int Row, const QString& Year) {
    ClickCell(Col, Row);
    ASSERT_TRUE(dd.view()->isVisible());
    dd.view()->setCurrentIndex(dd.model()->index(dd.findText(Year), 0));
    QTest::keyClick(dd.view(), Qt::Key_Return);
    QApplication::processEvents();
  };
  Points(stOccasional, {{2020, 10}, {2025, 20}, {2030, 30}});
  choose(1, 2, "2027");
  EXPECT_DOUBLE_EQ(s->XValue(1), 2027);
  EXPECT_EQ(Cell(1, 2), "2027");
  EXPECT_EQ(s->Current(), 1);
  EXPECT_EQ(reported, 2027);
  EXPECT_TRUE(ChartHas(2027, 20));
  EXPECT_FALSE(dd.isVisible());

  // A repeated series: a row without a point goes to the chosen year's row; the first point moves.
  Points(stRepeated, {{2020, 10}, {2025, 20}, {2030, 30}});
  choose(1, 8, "2029");
  EXPECT_EQ(grid->Row(), 10);
  EXPECT_EQ(reported, 2029);
  EXPECT_DOUBLE_EQ(s->XValue(1), 2025);
  choose(1, 1, "2022");
  EXPECT_DOUBLE_EQ(s->XValue(0), 2022);
  EXPECT_EQ(grid->RowCount(), 10);
  EXPECT_EQ(grid->Row(), 1);

  // A point in a read-only year stays: its row opens no drop-down, and a choice made anyway is
  // refused.
  view->Chart().MarkedYear = 2025;
  ClickCell(1, 4);
  EXPECT_FALSE(dd.isVisible());
  grid->ChooseYear(4, 2027);
  EXPECT_DOUBLE_EQ(s->XValue(1), 2025);
}

// Only years that take edits are offered: read-only rows open no drop-down, and the list of an
// editable row leaves out the read-only years before it.
TEST_F(YearGridTest, YearDropDownOffersOnlyEditableYears) {
  QComboBox& dd = grid->YearDropDown();
  auto items = [&] {
    std::vector<int> out;
    for (int i = 0; i < dd.count(); ++i) out.push_back(dd.itemText(i).toInt());
    return out;
  };
  TYearChart& c = view->Chart();
  struct Case {
    const char* what;
    TZQSeriesType type;
    int marked;
    bool readOnly;
    int row;       // whose year cell is clicked
    int from, to;  // the years offered; none: no drop-down
  } cases[] = {
      {"repeated, a row after the marked year", stRepeated, 2022, false, 5, 2023, 2024},
      {"repeated, the row of the marked year", stRepeated, 2022, false, 3, 0, -1},
      {"repeated, a point after the marked year", stRepeated, 2022, false, 6, 2023, 2029},
      {"occasional, the first point", stOccasional, 2018, false, 1, 2019, 2024},
      {"occasional, a point not after the marked year", stOccasional, 2020, false, 1, 0, -1},
      {"read-only chart", stRepeated, 0, true, 8, 0, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.MarkedYear = k.marked;
    c.ReadOnly = k.readOnly;
    Points(k.type, {{2020, 1}, {2025, 2}, {2030, 3}});
    ClickCell(1, k.row);
    const bool opens = k.from <= k.to;
    EXPECT_EQ(dd.isVisible(), opens);
    if (opens) {
      std::vector<int> want;
      for (int y = k.from; y <= k.to; ++y) want.push_back(y);
      EXPECT_EQ(items(), want);
      EXPECT_EQ(dd.currentText().toInt(), YearGridYearOfRow(grid->Editor(), k.row));
    }
    dd.hidePopup();
    QApplication::processEvents();
  }
}

TEST_F(YearGridTest, EditingAValueChangesTheSeriesAndTheChart) {
  auto type = [&](int Row, const char* Text) {
    YearGridSelectYear(grid->Editor(), YearGridYearOfRow(grid->Editor(), Row));
    Type(Text);
  };
  Points(stOccasional, {{2020, 10}, {2031, 20}});
  type(2, "60000");
  EXPECT_DOUBLE_EQ(s->YValue(1), 60000);
  EXPECT_EQ(Cell(2, 2), "60,000");
  EXPECT_TRUE(ChartHas(2031, 60000));
  type(2, "7,500");  // with a thousands separator
  EXPECT_DOUBLE_EQ(s->YValue(1), 7500);
  type(2, "abc");  // refused: nothing changes
  EXPECT_DOUBLE_EQ(s->YValue(1), 7500);

  // A year between two points of a repeated series: the value starts in that year.
  Points(stRepeated, {{2020, 10}, {2030, 20}});
  int changes = 0;
  s->OnChange = [&](TZQSeries&) { ++changes; };
  type(8, "45000");
  ASSERT_EQ(s->Count(), 3);
  EXPECT_DOUBLE_EQ(s->XValue(1), 2027);
  EXPECT_DOUBLE_EQ(s->GetConstValue(2029), 45000);
  EXPECT_DOUBLE_EQ(s->GetConstValue(2026), 10);
  EXPECT_EQ(s->Current(), 1);
  EXPECT_GT(changes, 0);
  EXPECT_TRUE(ChartHas(2027, 45000));
}

TEST_F(YearGridTest, ReadOnlyYearsLookReadOnlyAndTakeNoEdits) {
  Points(stRepeated, {{2020, 10}, {2030, 20}});
  TYearChart& c = view->Chart();
  c.MarkedYear = 2025;
  EXPECT_TRUE(YearGridIsReadOnlyYear(c, 2025));
  EXPECT_FALSE(YearGridIsReadOnlyYear(c, 2026));
  YearGridRefresh(grid->Editor());
  QApplication::processEvents();
  const QImage img = grid->viewport()->grab().toImage();
  // A cell's background away from its text and grid lines.
  auto background = [&](int Row) {
    const QRect r = grid->CellRect(2, Row);
    return img.pixelColor(r.left() + 2, r.top() + 2);
  };
  EXPECT_NE(background(6), background(7));  // 2025 and 2026
  EXPECT_EQ(background(2), background(6));
  EXPECT_FALSE(grid->model()->flags(grid->model()->index(5, 1)) & Qt::ItemIsEditable);
  EXPECT_TRUE(grid->model()->flags(grid->model()->index(6, 1)) & Qt::ItemIsEditable);

  YearGridSelectYear(grid->Editor(), 2025);
  EXPECT_FALSE(grid->Editing());
  Type("99");
  EXPECT_DOUBLE_EQ(s->GetConstValue(2025), 10);
  EXPECT_FALSE(grid->EnterValue(6, 99));
  // From the year column of a read-only row the selection lands there read-only too.
  ClickCell(1, 7);
  EXPECT_TRUE(grid->Editing());
  ClickCell(1, 3);
  EXPECT_EQ(grid->Row(), 3);
  EXPECT_FALSE(grid->Editing());
  c.ReadOnly = true;
  EXPECT_TRUE(YearGridIsReadOnlyYear(c, 2099));
}

TEST_F(YearGridTest, ValueAxisLabelsRoundStepsWithSeparators) {
  Points(stRepeated, {{2020, 18525.5}, {2025, 55576.4}, {2030, 74101.9}});
  auto* axis = qobject_cast<QCategoryAxis*>(view->chart()->axes(Qt::Vertical).value(0));
  ASSERT_NE(axis, nullptr);
  const QStringList labels = axis->categoriesLabels();
  ASSERT_GE(labels.size(), 3);
  const double step = axis->endValue(labels[1]) - axis->endValue(labels[0]);
  const double decade = std::pow(10.0, std::floor(std::log10(step)));
  const double m = step / decade;
  EXPECT_TRUE(m == 1 || m == 2 || m == 5) << step;
  for (const QString& l : labels) {
    const double v = axis->endValue(l);
    EXPECT_EQ(std::fmod(v, step), 0) << l.toStdString();
    EXPECT_EQ(l, FormatChartValue(v));
  }
  EXPECT_TRUE(labels.contains("20,000")) << labels.join(' ').toStdString();
  // The axis ends on steps and holds every value and real value.
  EXPECT_EQ(std::fmod(axis->max(), step), 0);
  EXPECT_GE(axis->max(), s->GetRealValue(2030));
  EXPECT_EQ(axis->min(), 0);
}

TEST(ChartValues, FormatAndParse) {
  EnglishNumbers english;
  EXPECT_EQ(FormatChartValue(1234567.4), "1,234,567");
  EXPECT_EQ(FormatChartValue(-0.3), "0");
  EXPECT_EQ(FormatChartValue(-2500), "-2,500");
  {
    // A locale that leaves separators out by default still shows them.
    QLocale old;
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(FormatChartValue(60000), "60,000");
    QLocale::setDefault(old);
  }
  struct Case {
    const char* text;
    bool ok;
    double v;
  } cases[] = {{"60000", true, 60000}, {" 7,500 ", true, 7500}, {"1.5", true, 1.5},
               {"", false, 0},         {"abc", false, 0},       {"inf", false, 0}};
  for (const Case& c : cases) {
    double v = 0;
    EXPECT_EQ(ParseChartValue(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.v) << c.text;
    }
  }
}

}  // namespace
