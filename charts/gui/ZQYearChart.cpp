/*
 * Turns year-value series into Qt Charts lines and paints over the plot what those lines cannot
 * show. Rebuild makes new lines and axes from the points, works out the value range and leaves the
 * labels to the two tick routines; a change of the plot's size runs those routines again without a
 * rebuild. The chart object reaches the view through callbacks set in the constructor:
 * invalidating it rebuilds, repainting it redraws the viewport. Painting and hit testing both go
 * through ToScene, which needs at least one line in the chart.
 */
#include "charts/gui/ZQYearChart.h"

#include <QMouseEvent>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

#include "charts/gui/ZQMiniHtml.h"
#include "charts/gui/ZQYearGrid.h"

namespace zq {

TYearChartView::TYearChartView(QWidget* Parent) : QChartView(Parent) {
  setRenderHint(QPainter::Antialiasing);
  chart()->legend()->hide();
  chart()->setMargins(QMargins(8, kTopAxisRoom, 8, 8));
  fChart.OnInvalidate = [this] { Rebuild(); };
  fChart.OnRepaint = [this] { viewport()->update(); };
  fChart.ValueToScreen = [this](double x, double y, double& px, double& py) {
    // The mapping needs a line in the chart; without one the pixel is put far outside the window.
    if (chart()->series().isEmpty()) {
      px = py = -1e9;
      return;
    }
    const QPoint v = mapFromScene(ToScene(x, y));
    px = v.x();
    py = v.y();
  };
  connect(chart(), &QChart::plotAreaChanged, this, [this](const QRectF& a) { TakePlotArea(a); });
}

// The series are destroyed before fChart, because fSeries is declared after it. Clearing the
// callbacks first keeps a late repaint request from running Rebuild on a half-destroyed view.
TYearChartView::~TYearChartView() {
  fChart.OnInvalidate = nullptr;
  fChart.OnRepaint = nullptr;
}

TZQSeries& TYearChartView::AddSeries() {
  // The vector holds pointers, so the returned reference stays valid when more series are added.
  fSeries.push_back(std::make_unique<TZQSeries>(&fChart));
  return *fSeries.back();
}

// The lines share both axes, so the first one gives the mapping for all of them. The result is in
// scene coordinates, or (0, 0) for a chart without lines.
QPointF TYearChartView::ToScene(double X, double Y) const {
  if (chart()->series().isEmpty()) return {};
  return chart()->mapToScene(chart()->mapToPosition(QPointF(X, Y), chart()->series().first()));
}

void TYearChartView::TakePlotArea(const QRectF& Area) {
  const QRect r = mapFromScene(chart()->mapToScene(Area)).boundingRect();
  const TChartRect cr{r.left(), r.top(), r.right(), r.bottom()};
  const bool wider = cr.Width() != fChart.ChartRect.Width();
  const bool higher = cr.Height() != fChart.ChartRect.Height();
  // Stored before the ticks are set: they read it, and new labels can change the plot area and
  // bring control back here. Comparing the sizes ends that loop once the layout settles.
  fChart.ChartRect = cr;
  if (wider) ApplyBottomTicks();
  if (higher) ApplyLeftTicks();
}

void TYearChartView::ApplyBottomTicks() {
  if (!fAxisX) return;
  TChartAxis& b = fChart.BottomAxis;
  // Before the first layout there is no plot width yet, so the window's width stands in.
  const int length = fChart.ChartRect.Width() > 0 ? fChart.ChartRect.Width() : width();
  // Years: whole steps only, labels at least 48 pixels apart.
  b.Increment = std::max(1.0, AxisIncrement(b.Maximum - b.Minimum, length, 48));
  fAxisX->setTickType(QValueAxis::TicksDynamic);
  // Ticks counted from 0 fall on multiples of the interval: with a step of 5 they are at 2000,
  // 2005, not at 2003, 2008.
  fAxisX->setTickAnchor(0);
  fAxisX->setTickInterval(b.Increment);
}

void TYearChartView::ApplyLeftTicks() {
  if (!fAxisY) return;
  TChartAxis& l = fChart.LeftAxis;
  const int length = fChart.ChartRect.Height() > 0 ? fChart.ChartRect.Height() : std::max(1, height() - kTopAxisRoom - 40);
  // Values: round steps (1, 2 or 5 times a power of ten), labels at least 36 pixels apart; an
  // automatic axis also starts and ends on a step.
  if (l.Automatic) {
    // With values from 0 to 1080 on 360 pixels a step must cover at least 108, so it is 200 and
    // the axis runs from 0 to 1200.
    const double inc = AxisIncrement(fValueHi - fValueLo, length, 36);
    l.Minimum = std::floor(fValueLo / inc) * inc;
    l.Maximum = std::ceil(fValueHi / inc) * inc;
    // An empty range lying on a step rounds to the same number at both ends; the axis then gets
    // one step of height.
    if (!(l.Maximum > l.Minimum)) l.Maximum = l.Minimum + inc;
  }
  l.Increment = AxisIncrement(l.Maximum - l.Minimum, length, 36);
  const QStringList old = fAxisY->categoriesLabels();
  // The old categories go first, because the axis refuses a label it already holds. Steps are at
  // least 1, so labels rounded to whole numbers stay distinct.
  for (const QString& label : old) fAxisY->remove(label);
  fAxisY->setStartValue(l.Minimum);
  for (double v : AxisLabelValues(l)) fAxisY->append(FormatChartValue(v), v);
  fAxisY->setRange(l.Minimum, l.Maximum);
}

void TYearChartView::Rebuild() {
  // A request arriving during a rebuild, for instance from a handler of a series, is dropped
  // instead of deleting the lines being filled.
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
  auto* ay = new QCategoryAxis;
  ay->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  fAxisX = ax;
  fAxisY = ay;
  ax->setLabelFormat("%d");
  c->addAxis(ax, Qt::AlignBottom);
  c->addAxis(ay, Qt::AlignLeft);
  // The bounds start inverted, so x0 > x1 after the loop means that no series has a point.
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  auto attach = [&](QXYSeries* s) {
    // A line must belong to the chart before axes can be attached to it.
    c->addSeries(s);
    s->attachAxis(ax);
    s->attachAxis(ay);
  };
  for (const auto& sp : fSeries) {
    const TZQSeries& s = *sp;
    if (s.Count() == 0) continue;
    const QColor line = s.LinePen.Color;
    auto* entered = new QLineSeries;
    entered->setPen(QPen(line, s.LinePen.Width));
    // The real-value curve takes the line's style with its own colour, one pixel wide.
    auto* real = new QLineSeries;
    real->setPen(QPen(s.ActualPen.Color, 1));
    // The real-value curve runs year by year from the first point to the last, which relies on the
    // points being in order of year.
    const int first = int(std::trunc(s.XValue(0))), last = int(std::trunc(s.XValue(s.Count() - 1)));
    for (int i = 0; i < s.Count(); ++i) {
      const double x = s.XValue(i), y = s.YValue(i);
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
      if (s.ZQType() == stOccasional) {
        // Each occasional point gets a line of its own from 0 to its value, so that neighbouring
        // points are not joined.
        auto* stem = new QLineSeries;
        stem->setPen(QPen(line, s.DrawBars ? 16 : s.LinePen.Width, Qt::SolidLine, Qt::FlatCap));
        stem->append(x, 0);
        stem->append(x, y);
        attach(stem);
        y1 = std::max(y1, s.GetRealValue(int(std::trunc(x))));
      } else {
        // The extra point makes the stair: (2000, 5) and (2003, 8) give (2000, 5), (2003, 5),
        // (2003, 8).
        if (i > 0 && s.ZQType() == stRepeated) entered->append(x, s.YValue(i - 1));
        entered->append(x, y);
      }
    }
    if (s.ZQType() != stOccasional) {
      for (int y = first; y <= std::max(last, first); ++y) {
        const double v = s.GetRealValue(y);
        y1 = std::max(y1, v);
        y0 = std::min(y0, v);
        if (s.ZQType() == stRepeated && y > first) real->append(y, s.GetRealValue(y - 1));
        real->append(y, v);
      }
    }
    // The chart owns the lines added to it; one that is not added has to be deleted here. The
    // real-value curve goes in first, so the entered line is drawn over it.
    if (s.ZQType() != stOccasional && s.ActualPen.Visible) attach(real); else delete real;
    if (s.ZQType() != stOccasional) attach(entered); else delete entered;
  }
  if (x0 > x1) {
    x0 = fChart.MinYear;
    x1 = x0 + 10;
    y0 = 0;
    y1 = 1;
  }
  // Zero stays in the range because the stems start there. The headroom is 8 % of the range and at
  // least 1: values from 0 to 1000 reach up to 1080.
  y0 = std::min(y0, 0.0);
  const double dy = std::max(1.0, (y1 - y0) * 0.08);
  // An automatic axis takes the values' range; a fixed one keeps what was set.
  TChartAxis& bx = fChart.BottomAxis;
  if (bx.Automatic) {
    // Half a year on either side also gives a single year a range that is not empty.
    bx.Minimum = x0 - 0.5;
    bx.Maximum = x1 + 0.5;
  }
  // Kept unrounded, so that a new plot height can be fitted to other steps without reading the
  // points again.
  fValueLo = y0;
  fValueHi = y1 + dy;
  ax->setRange(bx.Minimum, bx.Maximum);
  ApplyBottomTicks();
  ApplyLeftTicks();
  fRebuilding = false;
  viewport()->update();
}

void TYearChartView::DrawTopAxis(QPainter& p, const TZQSeries& s) {
  const QRectF plot = chart()->mapToScene(chart()->plotArea()).boundingRect();
  const double top = plot.top();
  p.setPen(QPen(Qt::gray, 1));
  p.drawLine(QPointF(plot.left(), top), QPointF(plot.right(), top));
  const QFontMetrics fm(p.font());
  for (const auto& [value, text] : s.TopAxisLabels()) {
    const double x = ToScene(value, 0).x();
    // A fixed range can leave labels outside the plot; the half pixel keeps those on its edges
    // despite rounding.
    if (x < plot.left() - 0.5 || x > plot.right() + 0.5) continue;
    p.setPen(QPen(Qt::gray, 1));
    p.drawLine(QPointF(x, top), QPointF(x, top - 4));
    p.setPen(Qt::black);
    // The labels sit 15 pixels above the axis, the title 40.
    p.drawText(QRectF(x - 40, top - 15 - fm.height(), 80, fm.height()), Qt::AlignHCenter | Qt::AlignBottom, LibText(text));
  }
  const QString title = fAxisX ? fAxisX->titleText() : QString();
  if (!title.isEmpty())
    p.drawText(QRectF(plot.left(), top - 40 - fm.height(), plot.width(), fm.height()), Qt::AlignHCenter | Qt::AlignBottom, title);
}

void TYearChartView::DrawMarker(QPainter& p, const TZQSeries& s, const TSeriesMarker& m) {
  const QPoint at = ToScene(m.X, m.Y).toPoint();
  const int x = at.x(), y = at.y();
  const QColor colour = m.Kind == smPayer ? s.LinePen.Color : s.ActualPen.Color;
  if (m.Kind == smInflated) {
    const QImage img = TransparentImage(s.ImageInflated());
    if (!img.isNull()) {
      p.drawImage(x - img.width() / 2, y - img.height() / 2, img);
      return;
    }
    const QImage& chosen = s.PointImage(s.Count() - 2);
    const int r = chosen.isNull() ? 8 : chosen.width() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPoint(x, y), r, r);
    QFont f("Arial");
    f.setBold(true);
    // The letter is one and a half radii high, 12 pixels for a radius of 8; the minimum keeps the
    // font size positive for a tiny image.
    f.setPixelSize(std::max(6, r + r / 2));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(x - r, y - r, 2 * r, 2 * r), Qt::AlignCenter, QStringLiteral("A"));
    return;
  }
  // A dot on the curve, a pole 20 pixels up with a 10 x 10 flag holding the letter, and a shadow.
  p.setPen(colour);
  p.setBrush(colour);
  p.drawEllipse(x - 2, y - 2, 5, 5);
  p.setPen(Qt::white);
  p.drawLine(x, y, x, y - 20);
  p.fillRect(x, y - 20, 10, 10, Qt::white);
  p.setPen(Qt::black);
  p.drawLine(x + 10, y - 19, x + 10, y - 10);
  p.drawLine(x + 1, y - 10, x + 10, y - 10);
  p.drawLine(x + 1, y - 9, x + 1, y - 3);
  p.setPen(colour);
  // The strokes count from the flag's top left, which is at (x, y - 20).
  for (const TPixelLine& l : MarkerLetterStrokes(m.Letter)) p.drawLine(x + l.X1, y - 20 + l.Y1, x + l.X2, y - 20 + l.Y2);
}

void TYearChartView::drawForeground(QPainter* p, const QRectF& Rect) {
  QChartView::drawForeground(p, Rect);
  if (fSeries.empty() || chart()->series().isEmpty()) return;
  p->save();
  // Drawn before the clip is set, since the labels lie above the plot. The labels come from the
  // first series.
  DrawTopAxis(*p, *fSeries.front());
  // The margins leave room for point images on the edges and, above, for the 20-pixel poles of the
  // markers.
  p->setClipRect(chart()->mapToScene(chart()->plotArea()).boundingRect().adjusted(-10, -24, 10, 10));
  for (const auto& sp : fSeries) {
    const TZQSeries& s = *sp;
    // Arrows and flags use whole pixels and stay sharp without smoothing; it comes back on for the
    // points, which are drawn last and so cover the markers.
    p->setRenderHint(QPainter::Antialiasing, false);
    if (s.ZQType() == stOccasional && s.ActualPen.Visible) {
      p->setPen(QPen(s.ActualPen.Color, s.ActualPen.Width));
      for (int i = 0; i < s.Count(); ++i) {
        const QPoint a = ToScene(s.XValue(i), s.YValue(i)).toPoint();
        const int r = ToScene(s.XValue(i), s.GetRealValue(int(std::trunc(s.XValue(i))))).toPoint().y();
        for (const TPixelLine& l : RealValueArrow(a.x(), a.y(), r)) p->drawLine(l.X1, l.Y1, l.X2, l.Y2);
      }
    }
    for (const TSeriesMarker& m : s.Markers()) DrawMarker(*p, s, m);
    p->setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < s.Count(); ++i) {
      if (!s.PointShown(i)) continue;
      const QPointF a = ToScene(s.XValue(i), s.YValue(i));
      const QImage img = TransparentImage(s.PointImage(i));
      if (!img.isNull()) {
        p->drawImage(QPointF(a.x() - img.width() / 2.0, a.y() - img.height() / 2.0), img);
      } else {
        p->setPen(QPen(s.LinePen.Color.darker(), 1));
        p->setBrush(s.LinePen.Color);
        p->drawEllipse(a, s.PointerHorizSize, s.PointerVertSize);
      }
    }
  }
  p->restore();
}

void TYearChartView::mousePressEvent(QMouseEvent* e) {
  // The chart handles the press first: making a point current may rebuild the chart's items.
  QChartView::mousePressEvent(e);
  if (!fSeries.empty()) {
    const QPoint p = e->position().toPoint();
    // The first series alone answers clicks. The event's position is in viewport pixels, as are
    // those from ValueToScreen.
    const int i = fSeries.front()->Clicked(p.x(), p.y());
    if (i >= 0) fSeries.front()->SetCurrent(i);
  }
}

}  // namespace zq
