#pragma once
// A grid of the window as the window's logic sees it, and the rules of its cells. The Qt grid
// (tool/gui/ZQControls.h) implements it and takes the rules as parameters.
#include <functional>
#include <string>

namespace zq {

// Row 0 is the header row, data rows follow. Column 0 of a data row is a check box that reads and
// writes "Y" (checked) or "N". Each data row carries a number (its object) that stays with the row
// when the grid is sorted.
class TGridView {
public:
  virtual ~TGridView() = default;
  virtual int RowCount() const = 0;         // the header row included
  virtual void SetRowCount(int Count) = 0;  // at least 1; new rows are empty
  virtual std::string Cells(int Col, int Row) const = 0;
  virtual void SetCells(int Col, int Row, const std::string& Text) = 0;
  virtual int RowObject(int Row) const = 0;  // 0 when none
  virtual void SetRowObject(int Row, int Object) = 0;
  virtual void SortByColumn(int Col) = 0;    // ascending
  virtual void SetCurrentRow(int Row) = 0;
};

enum class TCellAlignment { taLeftJustify, taCenter };

// Which cells the user may change and how each is aligned (row and column as the grid counts them).
struct TGridCellRules {
  std::function<bool(int ARow, int ACol)> CanEditCell;
  std::function<TCellAlignment(int ARow, int ACol)> GetAlignment;
};

}  // namespace zq
