#pragma once
// The window's components on Qt Widgets: a tool button with the colours the look sets by its Tag,
// a string grid whose column 0 is a check box that reads and writes "Y"/"N", a page control with
// the look's tab colours, and an image control that keeps the bytes of the picture it loaded.
// Every component carries its Tag as the dynamic property "Tag".
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>

#include <string>

#include "foundation/QvUtils.h"  // TColor
#include "tool/ZQGridView.h"      // TGridView, TGridCellRules

namespace zqgui {

using zq::TColor;

// Library text (Windows-1252) as Qt text, and back.
QString FromLib(const std::string& s);
std::string ToLib(const QString& s);

// The Tag of a component (the dynamic property "Tag"; 0 when it has none).
int TagOf(const QObject* o);
void SetTag(QObject* o, int tag);

// A palette colour as Qt shows it: a plain colour $00BBGGRR, or one of the platform's system
// colours ($FF000000 + index) through the application's palette.
QColor ToQColor(TColor c);
// "#rrggbb" for a style sheet.
QString CssColor(TColor c);

// A tool button with the nine colours of its faces and borders, its caption colour, and glyphs for
// the normal, hot and pressed states.
class TAdvRepeatButton : public QPushButton {
  Q_OBJECT
public:
  explicit TAdvRepeatButton(const QString& caption = {}, QWidget* parent = nullptr);

  TColor BorderColor = 0x808080, BorderDownColor = 0x808080, BorderHotColor = 0x808080;
  TColor Color = 0xF0F0F0, ColorTo = 0xF0F0F0, ColorHot = 0xF0F0F0, ColorHotTo = 0xF0F0F0;
  TColor ColorDown = 0xF0F0F0, ColorDownTo = 0xF0F0F0;
  TColor FontColor = 0x000000;
  // The ring that marks the button with the focus (a white ring runs inside it).
  TColor FocusColor = 0x804000;
  bool Rounded = true;
  bool Shaded = true;
  int RepeatPause = 100;
  int InitRepeatPause = 400;
  bool ShowCaption = true;
  QPixmap Glyph, GlyphHot, GlyphDown, GlyphDisabled;

  // Makes the button show its colours, glyphs and repeat pauses.
  void UpdateLook();

protected:
  void paintEvent(QPaintEvent* e) override;
};

class TCheckGridDelegate;

// A string grid: one fixed header row, no fixed column, column 0 of every data row a check box.
// Which cells can be changed and how they are aligned are the given rules (all cells read-only and
// left-aligned when a rule is not given). Every text cell shows its whole text as its tooltip, and a
// long text scrolls the grid sideways, unless the last column elides its texts (SetElideLastColumn).
class TCheckGrid : public QTableWidget, public zq::TGridView {
  Q_OBJECT
public:
  explicit TCheckGrid(zq::TGridCellRules rules, QWidget* parent = nullptr);
  explicit TCheckGrid(QWidget* parent = nullptr) : TCheckGrid(zq::TGridCellRules{}, parent) {}

  // TGridView
  int RowCount() const override;
  void SetRowCount(int Count) override;
  std::string Cells(int Col, int Row) const override;
  void SetCells(int Col, int Row, const std::string& Text) override;
  int RowObject(int Row) const override;
  void SetRowObject(int Row, int Object) override;
  void SortByColumn(int Col) override;
  void SetCurrentRow(int Row) override;

  // Clicking a header sorts on that column (again: the other way), with the sort glyph shown.
  void SetHeaderSorting(bool on);
  // The column headers (column 0 empty) and their widths; the last column fills the width.
  void SetColumns(const QStringList& headers, const QList<int>& widths);

  // The look.
  TColor GridLineColor = 0xC0C0C0, GridFixedLineColor = 0xC0C0C0, BorderColor = 0x808080;
  TColor SelectionColor = 0xD77800, SelectionTextColor = 0xFFFFFF;
  TColor FixedGradientFrom = 0xF0F0F0, FixedGradientTo = 0xF0F0F0;
  TColor FontColor = 0x000000, FixedFontColor = 0x000000;
  // The border's colour while the grid has the focus.
  TColor FocusColor = 0xD77800;
  bool HideFocusRect = false;
  bool ShowSelection = true;
  int CheckSize = 13;  // of the check boxes of column 0, in pixels (scaled with the form)
  bool VertLines = true;
  bool FixedVertLine = true;
  QPixmap CheckedGlyph, UnCheckedGlyph;
  void UpdateLook();
  // The last column fills what the other columns leave of the grid's width, and is wider only for a
  // text that needs it: the grid scrolls sideways only when there is something to scroll to.
  void FitLastColumn();
  // With a mode other than Qt::ElideNone the last column takes exactly the width the other columns
  // leave, and a text longer than that is shown shortened with "…" (a path: in the middle, so that
  // its start and its last folders stay in view); the tooltip keeps the whole text, and the last
  // column needs no sideways scrolling.
  void SetElideLastColumn(Qt::TextElideMode mode);
  Qt::TextElideMode ElideLastColumn() const { return fElideLast; }
  // The text the grid draws in the cell (data rows from 1): the cell's text, shortened as the
  // last column elides it.
  QString ShownText(int Col, int Row) const;

signals:
  void CheckChanged(int row);

protected:
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

private:
  QTableWidgetItem* ItemAt(int col, int row);
  int TextWidth(const QString& text) const;
  friend class TCheckGridDelegate;
  // Shortens opt.text to what fits the text room of opt.rect when index is in an eliding column.
  void ElideText(QStyleOptionViewItem& opt, const QModelIndex& index) const;
  Qt::TextElideMode fElideLast = Qt::ElideNone;
  int fLastWanted = -1;  // the width the last column's longest text needs; -1: to be measured
  Qt::SortOrder fOrder = Qt::AscendingOrder;
  int fSortCol = -1;
  bool fHeaderSorting = false;
  TCheckGridDelegate* fDelegate;
  zq::TGridCellRules fRules;
};

// A page control with the look's colours of its background, frame, tabs and tab texts. With
// BoldCurrentTab the current tab's text is bold, and every tab is as wide as its bold text needs, so
// that the tabs keep their widths when another one becomes current.
class TPageControl : public QTabWidget {
  Q_OBJECT
public:
  explicit TPageControl(QWidget* parent = nullptr);
  TColor BackgroundColor = 0xFFFFFF, Color = 0xF0F0F0, FlatColor = 0xA0A0A0;
  TColor TabShadowColor = 0xFFFFFF, TabUnselectedColor = 0xF0F0F0;
  TColor TextSelectedColor = 0x000000, TextUnselectedColor = 0x000000;
  TColor FontColor = 0x000000;
  // The frame of the current tab while the tabs have the focus.
  TColor FocusColor = 0xD77800;
  bool SquareCorners = false;
  bool BoldCurrentTab = true;
  bool UseColoredTabs = false;
  // The colour of the tab sheets; -1 leaves them as they are.
  TColor SheetColor = -1;
  void UpdateLook();

protected:
  // The tabs take the page control's font.
  void changeEvent(QEvent* e) override;
};

// An image control; keeps the stored bytes of the picture it loaded.
class TOfficeImage : public QLabel {
  Q_OBJECT
public:
  explicit TOfficeImage(QWidget* parent = nullptr);
  // Loads the picture file; false when it cannot be read (the bytes are then empty).
  bool LoadFromFile(const QString& fileName);
  const std::string& PictureBytes() const { return fBytes; }
  bool Stretch() const { return hasScaledContents(); }
  void SetStretch(bool on) { setScaledContents(on); }

private:
  std::string fBytes;
};

}  // namespace zqgui
