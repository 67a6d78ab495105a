#pragma once
// The year chart on Qt Charts with its year grid: Qt Charts draws the axes, each year-value
// series' entered line (stairs for a repeated series, stems or bars for an occasional one) and
// its real-value curve; the view draws the rest over it: the year axis again along the top (its
// labels can be ages), the arrows of occasional points, the index, payer and inflated markers and
// the point images. The value axis labels round steps with thousands separators. The year grid
// (ZQYearGrid) lists the points or years beside it.
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>

#include <memory>
#include <vector>

#include "charts/gui/ZQSeries.h"

namespace zq {

class TYearChartView : public QChartView {
  Q_OBJECT
public:
  explicit TYearChartView(QWidget* Parent = nullptr);
  ~TYearChartView() override;

  TYearChart& Chart() { return fChart; }
  // A new series owned by the chart.
  TZQSeries& AddSeries();
  // Draws the series again from their points.
  void Rebuild();
  // The space above the plot for the top axis' labels and title.
  static constexpr int kTopAxisRoom = 44;

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void drawForeground(QPainter* p, const QRectF& Rect) override;

private:
  QPointF ToScene(double X, double Y) const;
  void TakePlotArea(const QRectF& Area);
  void ApplyBottomTicks();
  void ApplyLeftTicks();
  void DrawTopAxis(QPainter& p, const TZQSeries& s);
  void DrawMarker(QPainter& p, const TZQSeries& s, const TSeriesMarker& m);

  TYearChart fChart;
  QValueAxis* fAxisX = nullptr;
  QCategoryAxis* fAxisY = nullptr;
  // The values' range of the last rebuild, which an automatic value axis rounds to its steps.
  double fValueLo = 0, fValueHi = 1;
  std::vector<std::unique_ptr<TZQSeries>> fSeries;
  bool fRebuilding = false;
};

}  // namespace zq
