#pragma once
// The year grid beside the year chart: one row per point (occasional series) or per year (repeated
// and interpolated series), the year drop-down over the year column, and the routines that keep
// the grid in step with the chart's first series. Grid coordinates: row 0 is the fixed header row
// (the table's header), column 0 the fixed column (not shown), column 1 the year, column 2 the
// value, column 3 (when the editor asks for it) the real value.
#include <QComboBox>
#include <QTableView>

#include "charts/gui/ZQSeries.h"

namespace zq {

class TYearGrid;

// What the chart and its series know of the grid. The editor registers itself with the chart.
class TYearGridEditor {
public:
  explicit TYearGridEditor(TYearChart& Chart);
  ~TYearGridEditor();
  TYearGridEditor(const TYearGridEditor&) = delete;
  TYearGridEditor& operator=(const TYearGridEditor&) = delete;

  // The chart; null once the chart is gone.
  TYearChart* Chart;
  // The grid and its year drop-down; null for an editor without a window.
  TYearGrid* Grid = nullptr;
  QComboBox* DropDown = nullptr;
  // The row whose year the drop-down shows (its tag), 0 when it is not open.
  int DropDownRow = 0;
  // The last year reported through the chart's year event.
  int LastYear = 0;
  bool FourthColumn = false;
  // The letter that repeated series fly at payer changes.
  char PayerLetter = 'R';
};

// The chart's first series, null when it has none.
TZQSeries* YearGridSeries(const TYearGridEditor& Editor);
// The row of a year (a valid point index stands for its point's year), -1 when none.
int YearGridRowOfYear(const TYearGridEditor& Editor, int A);
// The year of a row, 0 when none.
int YearGridYearOfRow(const TYearGridEditor& Editor, int Row);
// Selects the value cell of the year's row and scrolls the grid so that the row shows.
void YearGridSelectYear(TYearGridEditor& Editor, int Year);
// Repaints the year's row.
void YearGridRepaintYear(TYearGridEditor& Editor, int Year);
// Sizes the grid from the series and selects the current point's row.
void YearGridRefresh(TYearGridEditor& Editor);
// The grid's cell-selection handler: reports a new year, switches editing by the year, keeps the
// selection in the value column and opens the year drop-down over a year cell.
void YearGridSelectCell(TYearGridEditor& Editor, TYearGrid& Grid, int ACol, int ARow, bool& CanSelect);
// True when the chart is read-only, or when it has a marked year and the year is not after it.
bool YearGridIsReadOnlyYear(const TYearChart& Chart, int Year);

// A whole number with thousands separators in the user's locale (also where the locale leaves
// them out by default).
QString FormatChartValue(double Value);
// A value typed by the user: in the user's locale or plain, with or without thousands separators.
bool ParseChartValue(const QString& Text, double& Value);

class TYearGridModel;

// The grid on Qt: a table whose header is row 0 and whose cells are drawn from the series.
class TYearGrid : public QTableView {
  Q_OBJECT
public:
  explicit TYearGrid(TYearChart& Chart, QWidget* Parent = nullptr);
  ~TYearGrid() override;

  TYearGridEditor& Editor() { return fEditor; }
  QComboBox& YearDropDown() { return *fDropDown; }

  // The grid as the routines see it, in grid coordinates.
  int RowCount() const;
  int ColCount() const;
  void SetSize(int Cols, int Rows);
  int Row() const;
  int Col() const;
  // Moves the selection without running the cell-selection handler or scrolling.
  void SetSelection(int ACol, int ARow);
  // The first scrollable row shown.
  int TopRow() const;
  void SetTopRow(int Row);
  // The height of the grid inside its frame, the header row included.
  int ClientHeight() const;
  // A row's height without its grid line, and the grid line's width.
  int DefaultRowHeight() const;
  int GridLineWidth() const;
  // A cell's rectangle on the grid's viewport.
  QRect CellRect(int ACol, int ARow) const;
  void RepaintRow(int ARow);
  void RepaintAll();
  // The editing option: whether the value cell under the selection may be edited.
  bool Editing() const { return fEditing; }
  void SetEditing(bool On);

  // The user chose a year in the drop-down of a row: the row's point moves there, or, where the
  // row holds no point or the point may not move, the year's row is selected.
  void ChooseYear(int ARow, int Year);
  // The user typed a value into the row's value cell: the row's point takes it, or a row of a
  // repeated or interpolated series without a point gets one. False when refused.
  bool EnterValue(int ARow, double Value);

protected:
  void currentChanged(const QModelIndex& Current, const QModelIndex& Previous) override;
  void scrollContentsBy(int DX, int DY) override;
  void updateGeometries() override;

private:
  void CloseDropDown();
  // The top row is whole at the end of the scroll range too (Qt would align the last row with the
  // bottom there, leaving the top row partly under the header).
  void KeepTopRowWhole();
  TYearGridEditor fEditor;
  TYearGridModel* fModel;
  QComboBox* fDropDown;
  bool fSilent = false;
  bool fEditing = true;
};

}  // namespace zq
