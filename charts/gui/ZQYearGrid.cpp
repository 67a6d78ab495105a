/*
 * Lists the chart's first series as an editable table of years, values and real values, beside
 * free routines that translate between rows, years and points. A move in the table goes through
 * currentChanged to YearGridSelectCell, which reports the year, sets whether editing is open and
 * fills the year drop-down; YearGridSelectYear drives the same routine from the program's side.
 * Entered values and chosen years go back through EnterValue and ChooseYear, which change the
 * series' points. The model stores no values, only its size, so YearGridRefresh has to run when
 * the number of rows changes. Grid row 0 is the header and grid column 0 is not shown, hence the
 * offsets of one from the model.
 */
#include "charts/gui/ZQYearGrid.h"

#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>

namespace zq {

// ---------------------------------------------------------------- the editor and its routines

TYearGridEditor::TYearGridEditor(TYearChart& AChart) : Chart(&AChart) { AChart.Editor = this; }

// The chart may be gone already, or another editor may have registered with it since; the link is
// cleared just when it still points here.
TYearGridEditor::~TYearGridEditor() {
  if (Chart && Chart->Editor == this) Chart->Editor = nullptr;
}

TZQSeries* YearGridSeries(const TYearGridEditor& Editor) {
  return !Editor.Chart || Editor.Chart->Series.empty() ? nullptr : Editor.Chart->Series.front();
}

// A number below the count of points is taken as a point's index, a larger one as a year. With
// points in 2000, 2005 and 2010 of a repeated series, both 1 and 2005 give row 6. A year before
// the first point gives -1; one after the last can give a row past the end, so callers compare
// with the row count.
int YearGridRowOfYear(const TYearGridEditor& Editor, int A) {
  const TZQSeries* s = YearGridSeries(Editor);
  if (!s || s->Count() == 0) return -1;
  if (A >= 0 && A < s->Count()) A = RoundYear(s->XValue(A));
  const int row = s->ZQType() == stOccasional ? s->GetIndexFromYear(A) + 1 : A - RoundYear(s->XValue(0)) + 1;
  return row <= 0 ? -1 : row;
}

// The inverse of YearGridRowOfYear, with 0 for no year. Outside the occasional kind the row is not
// checked against the last point: row 1 is the first point's year and later rows simply count on.
int YearGridYearOfRow(const TYearGridEditor& Editor, int Row) {
  const TZQSeries* s = YearGridSeries(Editor);
  if (!s || s->Count() == 0) return 0;
  if (s->ZQType() != stOccasional) return Row + RoundYear(s->XValue(0)) - 1;
  return Row - 1 >= 0 && Row - 1 < s->Count() ? RoundYear(s->XValue(Row - 1)) : 0;
}

// The marked year closes itself and all years before it; with 2010 marked, 2011 is the first open
// year.
bool YearGridIsReadOnlyYear(const TYearChart& Chart, int Year) {
  return Chart.ReadOnly || (Chart.MarkedYear != 0 && Year <= Chart.MarkedYear);
}

void YearGridSelectYear(TYearGridEditor& Editor, int Year) {
  TYearGrid* g = Editor.Grid;
  const int row = YearGridRowOfYear(Editor, Year);
  if (!g || row < 0 || row >= g->RowCount()) return;
  // SetSelection stays silent, so the cell routine is called by hand to report the year and set
  // the editing state.
  g->SetSelection(2, row);
  bool can = true;
  YearGridSelectCell(Editor, *g, 2, row, can);
  // The rows that fit count the header row; the scrollable rows shown are the top row and those
  // after it up to one less than that. A row past them becomes the last one shown.
  const int pitch = g->DefaultRowHeight() + g->GridLineWidth();
  // A height of 200 with a pitch of 20 fits 10 rows, the header and 9 others. From top row 1, row
  // 12 is beyond row 9, so the top becomes 12 + 2 - 10 = 4 and rows 4 to 12 show. The minimum of 2
  // stands for the header and one row.
  const int fit = std::max(2, pitch > 0 ? g->ClientHeight() / pitch : 2);
  int top = g->TopRow();
  if (row < top)
    top = row;
  else if (row > top + fit - 2)
    top = row + 2 - fit;
  g->SetTopRow(std::max(top, 1));
}

void YearGridRepaintYear(TYearGridEditor& Editor, int Year) {
  // A year without a row gives -1, which the model ignores.
  if (Editor.Grid) Editor.Grid->RepaintRow(YearGridRowOfYear(Editor, Year));
}

void YearGridRefresh(TYearGridEditor& Editor) {
  TYearGrid* g = Editor.Grid;
  if (!g) return;
  if (const TZQSeries* s = YearGridSeries(Editor)) {
    const int n = s->Count();
    // Two rows are the header and one blank row, the least the grid shows. Other kinds list the
    // years between the points too: 2000 to 2010 needs 12 rows with the header.
    int rows = 2;
    if (n > 0)
      rows = s->ZQType() == stOccasional ? n + 1 : RoundYear(s->XValue(n - 1)) - RoundYear(s->XValue(0)) + 2;
    g->SetSize(Editor.FourthColumn ? 4 : 3, rows);
    const int c = s->Current();
    if (c >= 0 && c < n) {
      const int row = s->ZQType() == stOccasional ? c + 1 : RoundYear(s->XValue(c)) - RoundYear(s->XValue(0)) + 1;
      YearGridSelectYear(Editor, YearGridYearOfRow(Editor, row));
    }
  }
  // Needed even after SetSize, which returns early when the size is the same though values may
  // have changed.
  g->RepaintAll();
}

namespace {

// The years the drop-down of a row offers: between the neighbouring points for an occasional
// series; for the other kinds from the nearest earlier point's year to the year before the next
// point.
void DropDownRange(const TYearGridEditor& Editor, const TZQSeries* s, int RowCount, int ARow, int Year, int& From,
                   int& To) {
  From = To = Year;
  // For points in 2000, 2005 and 2010, row 2 offers 2001 to 2009. The first row reaches down to
  // the chart's MinYear, the last up to its MaxYear.
  if (!s || s->ZQType() == stOccasional) {
    From = ARow <= 1 ? Editor.Chart->MinYear : YearGridYearOfRow(Editor, ARow - 1) + 1;
    To = ARow >= RowCount - 1 ? Editor.Chart->MaxYear : YearGridYearOfRow(Editor, ARow + 1) - 1;
    return;
  }
  // Here 2005 between points in 2000 and 2010 gets 2000 to 2009. Without an earlier point the
  // range starts at the row's own year. Picking the earlier point's year selects it, since
  // ChooseYear does not move a point onto another.
  for (int r = ARow - 1; r >= 1; --r)
    if (s->GetIndexFromYear(YearGridYearOfRow(Editor, r)) >= 0) {
      From = YearGridYearOfRow(Editor, r);
      break;
    }
  for (int r = ARow + 1; r < RowCount; ++r) {
    if (s->GetIndexFromYear(YearGridYearOfRow(Editor, r)) >= 0) break;
    To = YearGridYearOfRow(Editor, r);
  }
}

}  // namespace

void YearGridSelectCell(TYearGridEditor& Editor, TYearGrid& Grid, int ACol, int ARow, bool& CanSelect) {
  if (!Editor.Chart) return;
  TYearChart& chart = *Editor.Chart;
  const int year = YearGridYearOfRow(Editor, ARow);
  if (year != Editor.LastYear) {
    // Set before the handler runs, so a handler that selects the same year again does not get a
    // second report.
    Editor.LastYear = year;
    if (chart.OnYearChanged) chart.OnYearChanged(chart, year);
  }
  CanSelect = ACol == 2;
  // This selection is silent and does not come back here through currentChanged.
  if (ACol != 2) Grid.SetSelection(2, ARow);
  // The selection ends in the value column either way: editing follows its year.
  Grid.SetEditing(!YearGridIsReadOnlyYear(chart, year));
  // A read-only row's year cannot be changed: its drop-down does not open.
  if (ACol != 1 || !Editor.DropDown || YearGridIsReadOnlyYear(chart, year)) return;

  QComboBox& dd = *Editor.DropDown;
  dd.clear();
  // The list reads as the grid does: in its font.
  dd.setFont(Grid.font());
  QPalette pal = dd.palette();
  pal.setColor(QPalette::Text, Grid.palette().color(QPalette::Text));
  pal.setColor(QPalette::ButtonText, Grid.palette().color(QPalette::Text));
  dd.setPalette(pal);
  const QRect r = Grid.CellRect(1, ARow);
  dd.setGeometry(r.left() - 1, r.top() - 1, r.width() + 2, r.height() + 1);
  // Remembered because the selection has moved to the value column by now; the choice must apply
  // to the row the list was opened for.
  Editor.DropDownRow = ARow;

  int from = year, to = year;
  DropDownRange(Editor, YearGridSeries(Editor), Grid.RowCount(), ARow, year, from, to);
  int selected = -1;
  for (int y = from; y <= to; ++y) {
    if (YearGridIsReadOnlyYear(chart, y)) continue;  // a point cannot move there
    // The count before the item is added is the index it will have.
    if (y == year) selected = dd.count();
    dd.addItem(QString::number(y));
  }
  // Setting the index in code does not emit activated, so filling the list changes no point.
  dd.setCurrentIndex(selected);
  if (!Grid.isVisible()) return;
  dd.show();
  dd.raise();
  dd.setFocus();
  dd.showPopup();
}

// ---------------------------------------------------------------- values as text

QString FormatChartValue(double Value) {
  QLocale loc;
  loc.setNumberOptions(loc.numberOptions() & ~QLocale::OmitGroupSeparator);
  const double v = std::nearbyint(Value);
  // A value such as -0.3 rounds to negative zero, which would print with a minus sign; it becomes
  // plain 0.
  return loc.toString(v == 0 ? 0.0 : v, 'f', 0);
}

// Tries the user's locale, then the C locale, so both 12,5 and 12.5 can be typed under a decimal
// comma. On failure Value keeps what it had.
bool ParseChartValue(const QString& Text, double& Value) {
  const QString t = Text.trimmed();
  if (t.isEmpty()) return false;
  bool ok = false;
  double v = QLocale().toDouble(t, &ok);
  if (!ok) v = QLocale::c().toDouble(t, &ok);
  if (!ok) {
    QString plain = t;
    // The last try drops separators and spaces, ordinary, no-break or narrow, that kept the text
    // from being read, such as misplaced groups.
    plain.remove(QLocale().groupSeparator());
    plain.remove(QLatin1Char(' '));
    plain.remove(QChar(0x00A0));
    plain.remove(QChar(0x202F));
    v = QLocale().toDouble(plain, &ok);
    if (!ok) v = QLocale::c().toDouble(plain, &ok);
  }
  // Words such as inf and nan parse as numbers but are not values a chart can show.
  if (!ok || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

// ---------------------------------------------------------------- the grid on Qt

// The cells of the grid, read from the series each time they are drawn. Model row r is grid row
// r + 1, model column c grid column c + 1.
class TYearGridModel : public QAbstractTableModel {
public:
  // The grid is the model's parent and deletes it.
  TYearGridModel(TYearGrid& Grid) : QAbstractTableModel(&Grid), fGrid(Grid) {}

  int rowCount(const QModelIndex& Parent = {}) const override { return Parent.isValid() ? 0 : fRows; }
  int columnCount(const QModelIndex& Parent = {}) const override { return Parent.isValid() ? 0 : fCols; }

  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
    switch (Section + 1) {
      case 1: return TYearGrid::tr("Year");
      case 2: return TYearGrid::tr("Value");
      case 3: return TYearGrid::tr("Real value");
    }
    return {};
  }

  Qt::ItemFlags flags(const QModelIndex& Index) const override {
    if (!Index.isValid()) return Qt::NoItemFlags;
    const int col = Index.column() + 1, year = Year(Index);
    // Only the value cell takes the selection; the year cell opens the drop-down.
    if (col != 2 || !year) return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Read-only rows can still be selected, so their year is reported to the chart, but no editor
    // opens on them.
    if (fGrid.Editor().Chart && !YearGridIsReadOnlyYear(*fGrid.Editor().Chart, year)) f |= Qt::ItemIsEditable;
    return f;
  }

  QVariant data(const QModelIndex& Index, int Role) const override {
    const TZQSeries* s = YearGridSeries(fGrid.Editor());
    const int year = Year(Index);
    if (!s || !year) return {};
    const int col = Index.column() + 1;
    const bool readOnly = YearGridIsReadOnlyYear(*fGrid.Editor().Chart, year);
    switch (Role) {
      case Qt::DisplayRole:
        if (col == 1) return QString::number(year);
        if (col == 2) return FormatChartValue(Value(*s, Index.row() + 1, year));
        if (col == 3) return FormatChartValue(s->GetRealValue(year));
        return {};
      case Qt::EditRole:
        // The editor starts with plain digits, without separators, which ParseChartValue reads
        // back in any locale.
        if (col == 2) return QString::number(Value(*s, Index.row() + 1, year), 'f', 0);
        return {};
      case Qt::TextAlignmentRole:
        return col == 1 ? int(Qt::AlignCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
      case Qt::FontRole:
        // The rows that hold a point are bold; the others show the value the points give them.
        if (s->ZQType() != stOccasional && s->GetIndexFromYear(year) >= 0) {
          QFont f = fGrid.font();
          f.setBold(true);
          return f;
        }
        return {};
      case Qt::BackgroundRole:
        if (readOnly) return fGrid.palette().brush(QPalette::Window);
        return {};
      case Qt::ForegroundRole:
        if (readOnly) return fGrid.palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    }
    return {};
  }

  bool setData(const QModelIndex& Index, const QVariant& V, int Role) override {
    if (Role != Qt::EditRole || Index.column() + 1 != 2) return false;
    double v = 0;
    // Unreadable text is refused and leaves the point as it was.
    if (!ParseChartValue(V.toString(), v)) return false;
    return fGrid.EnterValue(Index.row() + 1, v);
  }

  void Resize(int Rows, int Cols) {
    // Resetting the model drops the current cell; SetSize reads the row beforehand and selects it
    // again.
    beginResetModel();
    fRows = Rows;
    fCols = Cols;
    endResetModel();
  }
  void RowChanged(int r) {
    // Rows count from 0 here; one outside the table is ignored, so callers may pass the row of a
    // missing year.
    if (r >= 0 && r < fRows && fCols > 0) emit dataChanged(index(r, 0), index(r, fCols - 1));
  }
  void AllChanged() {
    if (fRows > 0 && fCols > 0) emit dataChanged(index(0, 0), index(fRows - 1, fCols - 1));
  }

private:
  int Year(const QModelIndex& Index) const {
    return Index.isValid() ? YearGridYearOfRow(fGrid.Editor(), Index.row() + 1) : 0;
  }
  // An occasional value is read by its row, which is its point; for the other kinds a row may lie
  // between points and its value comes from the year.
  static double Value(const TZQSeries& s, int Row, int Year) {
    if (s.ZQType() == stOccasional) return Row - 1 < s.Count() ? s.YValue(Row - 1) : 0;
    return s.GetConstValue(Year);
  }
  TYearGrid& fGrid;
  // Both leave out the header row and grid column 0.
  int fRows = 1;
  int fCols = 2;
};

namespace {

// The drop-down tells when its list closes, chosen or not.
class TYearDropDown : public QComboBox {
public:
  using QComboBox::QComboBox;
  std::function<void()> OnClosed;
  void hidePopup() override {
    QComboBox::hidePopup();
    if (OnClosed) OnClosed();
  }
};

}  // namespace

TYearGrid::TYearGrid(TYearChart& Chart, QWidget* Parent) : QTableView(Parent), fEditor(Chart) {
  fModel = new TYearGridModel(*this);
  setModel(fModel);
  // A child of the viewport, so the rectangle from CellRect can serve as its position without
  // conversion.
  auto* dd = new TYearDropDown(viewport());
  fDropDown = dd;
  dd->hide();
  fEditor.Grid = this;
  fEditor.DropDown = dd;
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // Scrolling by rows makes the scroll bar's value the index of the top row, which TopRow,
  // SetTopRow and KeepTopRowWhole rely on.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  verticalHeader()->hide();
  // The header is the grid's first row: as high as every other row.
  const int h = fontMetrics().height() + 6;
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(h);
  horizontalHeader()->setFixedHeight(h);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setStretchLastSection(true);
  SetEditing(true);
  // Closing waits for the event loop: a combo box hides its list before it emits activated, and
  // CloseDropDown clears the DropDownRow which that handler needs.
  dd->OnClosed = [this] { QTimer::singleShot(0, this, [this] { CloseDropDown(); }); };
  connect(dd, &QComboBox::activated, this, [this](int i) {
    const int row = fEditor.DropDownRow;
    const int year = fDropDown->itemText(i).toInt();
    if (row > 0 && year) ChooseYear(row, year);
  });
  fModel->Resize(1, 2);
  YearGridRefresh(fEditor);
}

TYearGrid::~TYearGrid() { fEditor.Grid = nullptr; }

int TYearGrid::RowCount() const { return fModel->rowCount() + 1; }
int TYearGrid::ColCount() const { return fModel->columnCount() + 1; }

void TYearGrid::SetSize(int Cols, int Rows) {
  Cols = std::max(Cols, 2);
  Rows = std::max(Rows, 2);
  // An unchanged size returns before the reset, so the selection and an open drop-down survive a
  // plain refresh.
  if (Cols == ColCount() && Rows == RowCount()) return;
  const int row = Row();
  CloseDropDown();
  fModel->Resize(Rows - 1, Cols - 1);
  SetSelection(2, std::clamp(row, 1, Rows - 1));
}

int TYearGrid::Row() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() + 1 : 0;
}

int TYearGrid::Col() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.column() + 1 : 0;
}

// Moves the current cell without telling the cell routine and without scrolling; callers that want
// the row in view set the top row themselves. The earlier states are put back, not just switched
// off, so nested calls work. A cell outside the table changes nothing.
void TYearGrid::SetSelection(int ACol, int ARow) {
  const QModelIndex i = fModel->index(ARow - 1, ACol - 1);
  if (!i.isValid()) return;
  const bool silent = fSilent, scroll = hasAutoScroll();
  fSilent = true;
  setAutoScroll(false);
  selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
  setAutoScroll(scroll);
  fSilent = silent;
}

int TYearGrid::TopRow() const { return verticalScrollBar()->value() + 1; }

void TYearGrid::SetTopRow(int Row) {
  // After a reset the scroll bar keeps its old range until the pending layout runs, and a row
  // beyond that range would be cut back to it.
  executeDelayedItemsLayout();
  verticalScrollBar()->setValue(Row - 1);
}

int TYearGrid::ClientHeight() const {
  // The header is counted in, because YearGridSelectYear divides this height into rows that
  // include it.
  return (horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height()) + viewport()->height();
}

// Qt's section size contains the grid line; taking it off here lets callers add GridLineWidth to
// get the full pitch.
int TYearGrid::DefaultRowHeight() const { return verticalHeader()->defaultSectionSize() - GridLineWidth(); }

int TYearGrid::GridLineWidth() const { return showGrid() ? 1 : 0; }

QRect TYearGrid::CellRect(int ACol, int ARow) const { return visualRect(fModel->index(ARow - 1, ACol - 1)); }

void TYearGrid::RepaintRow(int ARow) { fModel->RowChanged(ARow - 1); }

void TYearGrid::RepaintAll() {
  fModel->AllChanged();
  viewport()->update();
}

void TYearGrid::SetEditing(bool On) {
  // The edit triggers follow the current row; the model's flags bar a read-only cell independently
  // of them.
  fEditing = On;
  setEditTriggers(On ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                     : QAbstractItemView::NoEditTriggers);
}

void TYearGrid::CloseDropDown() {
  // Cleared before the check for a hidden box, since the list can be filled without being shown
  // while the grid is invisible.
  fEditor.DropDownRow = 0;
  if (fDropDown->isHidden()) return;
  // The focus comes back to the grid first: a focused widget that hides passes the focus on,
  // and the grid would take it as a move to the next cell.
  if (window()->focusWidget() == fDropDown) setFocus();
  fDropDown->hide();
}

void TYearGrid::currentChanged(const QModelIndex& Current, const QModelIndex& Previous) {
  QTableView::currentChanged(Current, Previous);
  if (fSilent || !Current.isValid()) return;
  const int row = Current.row() + 1, col = Current.column() + 1;
  // The drop-down stays open just when the move is to the year cell it belongs to.
  if (fEditor.DropDownRow != row || col != 1) CloseDropDown();
  bool can = true;
  YearGridSelectCell(fEditor, *this, col, row, can);
  // A click leaves the clicked cell selected; the selection belongs to the value cell.
  selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

void TYearGrid::scrollContentsBy(int DX, int DY) {
  QTableView::scrollContentsBy(DX, DY);
  KeepTopRowWhole();
}

void TYearGrid::updateGeometries() {
  QTableView::updateGeometries();
  KeepTopRowWhole();
}

// At the end of its range the table lines up the last row with the bottom edge, which can cut the
// top row. The header offset is set back to the start of the top row, and the pixels follow: an
// offset going from 95 to 100 moves them up by 5.
void TYearGrid::KeepTopRowWhole() {
  if (verticalScrollMode() != ScrollPerItem) return;
  QHeaderView* rows = verticalHeader();
  const int before = rows->offset();
  rows->setOffsetToSectionPosition(verticalScrollBar()->value());
  // The rows' pixels and the drop-down over them move together.
  if (const int dy = before - rows->offset()) viewport()->scroll(0, dy);
}

void TYearGrid::ChooseYear(int ARow, int Year) {
  TZQSeries* s = YearGridSeries(fEditor);
  if (!s) return;
  const int old = YearGridYearOfRow(fEditor, ARow);
  const int i = s->ZQType() == stOccasional ? ARow - 1 : s->GetIndexFromYear(old);
  const TYearChart& c = *fEditor.Chart;
  // A point moves when the row has one, both years are open and the new year is free; its value
  // goes with it. With points in 2000 and 2005, choosing 2003 in the row of 2005 moves the point,
  // while choosing 2000 just selects that year.
  const bool moves = Year != old && i >= 0 && i < s->Count() && !YearGridIsReadOnlyYear(c, old) &&
                     !YearGridIsReadOnlyYear(c, Year) && s->GetIndexFromYear(Year) < 0;
  if (moves)
    s->Change(i, Year, s->YValue(i), true);
  else
    YearGridSelectYear(fEditor, Year);
}

bool TYearGrid::EnterValue(int ARow, double Value) {
  TZQSeries* s = YearGridSeries(fEditor);
  const int year = YearGridYearOfRow(fEditor, ARow);
  if (!s || !year || YearGridIsReadOnlyYear(*fEditor.Chart, year)) return false;
  const int i = s->ZQType() == stOccasional ? ARow - 1 : s->GetIndexFromYear(year);
  // An occasional row with a year has a point, so the other branch is reached by the remaining
  // kinds alone.
  if (i >= 0 && i < s->Count()) {
    s->Change(i, s->XValue(i), Value, true);
  } else {
    // A year between two points of a repeated or interpolated series: the value starts there.
    const TYearChart& c = *fEditor.Chart;
    // AddXY gives the new point's index, which becomes the current one; the value is first held
    // within the chart's limits.
    s->SetCurrent(s->AddXY(year, std::clamp(Value, c.MinValue, c.MaxValue)));
  }
  return true;
}

}  // namespace zq
