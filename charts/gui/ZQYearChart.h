#pragma once
// The year chart on Qt Charts with its year grid: Qt Charts draws the axes, each year-value
// series' entered line (stairs for a repeated series, stems or bars for an occasional one) and
// its real-value curve; the view draws the rest over it: the year axis again along the top (its
// labels can be ages), the arrows of occasional points, the index, payer and inflated markers and
// the point images. The grid lists the points or years beside it.
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>
#include <QComboBox>
#include <QTableWidget>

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
  void DrawTopAxis(QPainter& p, const TZQSeries& s);
  void DrawMarker(QPainter& p, const TZQSeries& s, const TSeriesMarker& m);

  TYearChart fChart;
  QValueAxis* fAxisX = nullptr;
  std::vector<std::unique_ptr<TZQSeries>> fSeries;
  bool fRebuilding = false;
};

class TYearGrid : public QTableWidget {
  Q_OBJECT
public:
  TYearGrid(TYearChart& Chart, QWidget* Parent = nullptr);
  TYearGridEditor& Editor() { return fEditor; }
  QComboBox& YearDropDown() { return *fDropDown; }

private:
  void Fill();
  TYearGridEditor fEditor;
  QComboBox* fDropDown;
  bool fFilling = false;
};

}  // namespace zq
