#pragma once
// The year chart on Qt Charts with its year grid: the chart draws each year-value series as its
// entered line (stairs for a repeated series, stems or bars for an occasional one), the real-value
// curve and the points; the grid lists the points or years beside it.
#include <QtCharts/QChartView>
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
  QColor EnteredColor = QColor(0, 0, 200);
  QColor RealColor = QColor(0, 150, 0);
  QColor PointColor = QColor(220, 170, 0);

protected:
  void mousePressEvent(QMouseEvent* e) override;

private:
  TYearChart fChart;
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
