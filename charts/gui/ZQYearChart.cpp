#include "charts/gui/ZQYearChart.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

namespace zq {

TYearChartView::TYearChartView(QWidget* Parent) : QChartView(Parent) {
  setRenderHint(QPainter::Antialiasing);
  chart()->legend()->hide();
  fChart.OnInvalidate = [this] { Rebuild(); };
  fChart.ValueToScreen = [this](double x, double y, double& px, double& py) {
    if (chart()->series().isEmpty()) {
      px = py = -1e9;
      return;
    }
    const QPointF scene = chart()->mapToPosition(QPointF(x, y), chart()->series().first());
    const QPoint v = mapFromScene(scene);
    px = v.x();
    py = v.y();
  };
}

TYearChartView::~TYearChartView() {
  fChart.OnInvalidate = nullptr;
  fChart.Editor = nullptr;
}

TZQSeries& TYearChartView::AddSeries() {
  fSeries.push_back(std::make_unique<TZQSeries>(&fChart));
  return *fSeries.back();
}

void TYearChartView::Rebuild() {
  if (fRebuilding) return;
  fRebuilding = true;
  QChart* c = chart();
  c->removeAllSeries();
  // Series removed from the chart are deleted by it; removed axes come back to us.
  for (QAbstractAxis* a : c->axes()) {
    c->removeAxis(a);
    delete a;
  }
  auto* ax = new QValueAxis;
  auto* ay = new QValueAxis;
  ax->setLabelFormat("%d");
  c->addAxis(ax, Qt::AlignBottom);
  c->addAxis(ay, Qt::AlignLeft);
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  auto attach = [&](QXYSeries* s) {
    c->addSeries(s);
    s->attachAxis(ax);
    s->attachAxis(ay);
  };
  for (const auto& sp : fSeries) {
    const TZQSeries& s = *sp;
    if (s.Count() == 0) continue;
    auto* entered = new QLineSeries;
    entered->setPen(QPen(EnteredColor, 2));
    auto* real = new QLineSeries;
    real->setPen(QPen(RealColor, 1, Qt::DashLine));
    auto* points = new QScatterSeries;
    points->setColor(PointColor);
    points->setBorderColor(QColor(120, 90, 0));
    points->setMarkerSize(s.ImageWidth / 2.0 + 2);
    const int first = RoundYear(s.XValue(0)), last = RoundYear(s.XValue(s.Count() - 1));
    for (int i = 0; i < s.Count(); ++i) {
      const double x = s.XValue(i), y = s.YValue(i);
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
      if (s.ShowNodes || i == 0 || i == s.Count() - 1) points->append(x, y);
      if (s.ZQType() == stOccasional) {
        auto* stem = new QLineSeries;
        stem->setPen(QPen(EnteredColor, s.DrawBars ? 16 : 2, Qt::SolidLine, Qt::FlatCap));
        stem->append(x, 0);
        stem->append(x, y);
        attach(stem);
      } else {
        if (i > 0 && s.ZQType() == stRepeated) entered->append(x, s.YValue(i - 1));
        entered->append(x, y);
      }
    }
    for (int y = first; y <= std::max(last, first); ++y) {
      const double v = s.GetRealValue(y);
      y1 = std::max(y1, v);
      y0 = std::min(y0, v);
      if (s.ZQType() == stRepeated && y > first) real->append(y, s.GetRealValue(y - 1));
      real->append(y, v);
    }
    attach(real);
    if (s.ZQType() != stOccasional) attach(entered); else delete entered;
    attach(points);
  }
  if (x0 > x1) {
    x0 = fChart.MinYear;
    x1 = x0 + 10;
    y0 = 0;
    y1 = 1;
  }
  y0 = std::min(y0, 0.0);
  const double dy = std::max(1.0, (y1 - y0) * 0.08);
  ax->setRange(x0 - 0.5, x1 + 0.5);
  ay->setRange(y0, y1 + dy);
  fRebuilding = false;
}

void TYearChartView::mousePressEvent(QMouseEvent* e) {
  if (!fSeries.empty()) {
    const QPoint p = e->position().toPoint();
    const int i = fSeries.front()->Clicked(p.x(), p.y());
    if (i >= 0) fSeries.front()->SetCurrent(i);
  }
  QChartView::mousePressEvent(e);
}

// ---------------------------------------------------------------- the grid

TYearGrid::TYearGrid(TYearChart& Chart, QWidget* Parent) : QTableWidget(Parent), fEditor(Chart) {
  fDropDown = new QComboBox(viewport());
  fDropDown->hide();
  verticalHeader()->hide();
  horizontalHeader()->hide();
  fEditor.OnRepaint = [this] { Fill(); };
  fEditor.OnRepaintRow = [this](int) { Fill(); };
  connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
    if (fFilling || row < 0) return;
    bool can = true;
    fEditor.SelectCell(col, row, can);
    if (fEditor.DropDown.Shown) {
      fDropDown->clear();
      for (int y : fEditor.DropDown.Years) fDropDown->addItem(QString::number(y));
      fDropDown->setCurrentIndex(fEditor.DropDown.Selected);
      fDropDown->setGeometry(visualRect(model()->index(row, 1)).adjusted(-1, -1, 1, 0));
      fDropDown->show();
      fDropDown->setFocus();
    }
    if (!can && fEditor.Col != col) setCurrentCell(row, fEditor.Col);
  });
  Fill();
}

void TYearGrid::Fill() {
  fFilling = true;
  setColumnCount(fEditor.ColCount);
  setRowCount(fEditor.RowCount);
  setItem(0, 1, new QTableWidgetItem(tr("Year")));
  setItem(0, 2, new QTableWidgetItem(tr("Value")));
  const TZQSeries* s = fEditor.Series();
  for (int r = 1; r < fEditor.RowCount; ++r) {
    const int year = fEditor.YearOfRow(r);
    setItem(r, 1, new QTableWidgetItem(year ? QString::number(year) : QString()));
    const QString v = s && year ? QString::number(s->GetConstValue(year), 'f', 0) : QString();
    auto* it = new QTableWidgetItem(v);
    if (TYearGridEditor::IsReadOnlyYear(fEditor.Chart(), year)) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    setItem(r, 2, it);
  }
  if (fEditor.Row > 0 && fEditor.Row < rowCount()) setCurrentCell(fEditor.Row, fEditor.Col);
  fFilling = false;
}

}  // namespace zq
