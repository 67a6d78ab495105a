#include "tool/gui/ZQControls.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QTabBar>

#include <algorithm>

#include "platform/ZQText.h"
#include "tool/ZQFnGuiUtils.h"

namespace zqgui {

QString FromLib(const std::string& s) { return QString::fromStdString(zq::Cp1252ToUtf8(s)); }
std::string ToLib(const QString& s) { return zq::Utf8ToCp1252(s.toStdString()); }

namespace {

constexpr int kRowObjectRole = Qt::UserRole + 1;

}  // namespace

int TagOf(const QObject* o) { return o ? o->property("Tag").toInt() : 0; }
void SetTag(QObject* o, int tag) { o->setProperty("Tag", tag); }

QColor ToQColor(TColor c) {
  if (zq::IsSystemColor(c)) {
    const QPalette pal = QApplication::palette();
    switch (static_cast<unsigned>(c) & 0xFFu) {
      case 5: return pal.color(QPalette::Base);        // clWindow
      case 15: return pal.color(QPalette::Button);     // clBtnFace
      case 16: return pal.color(QPalette::Dark);       // clBtnShadow
      default: return pal.color(QPalette::Window);
    }
  }
  return QColor(zq::ColorRed(c), zq::ColorGreen(c), zq::ColorBlue(c));
}

QString CssColor(TColor c) { return ToQColor(c).name(QColor::HexRgb); }

// ---- TAdvRepeatButton ----

TAdvRepeatButton::TAdvRepeatButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  SetTag(this, 0);
  UpdateLook();
}

void TAdvRepeatButton::paintEvent(QPaintEvent* e) {
  QPushButton::paintEvent(e);
  if (!hasFocus()) return;
  // The focus mark: a ring in the focus colour along the edge (against the window around the
  // button) and a white one inside it (against a dark face).
  QPainter p(this);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(ToQColor(FocusColor), 2));
  p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  p.setPen(QPen(Qt::white, 1));
  p.drawRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5));
}

void TAdvRepeatButton::UpdateLook() {
  auto face = [&](TColor from, TColor to) {
    return from == to || Shaded == false
               ? QString("background-color: %1;").arg(CssColor(from))
               : QString("background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);")
                     .arg(CssColor(from), CssColor(to));
  };
  const QString radius = Rounded ? "3px" : "0px";
  setStyleSheet(QString("QPushButton { %1 border: 1px solid %2; border-radius: %3; color: %4; padding: 0px 8px; }"
                        "QPushButton:hover { %5 border-color: %6; }"
                        "QPushButton:pressed { %7 border-color: %8; }"
                        "QPushButton:disabled { color: #a0a0a0; }")
                    .arg(face(Color, ColorTo), CssColor(BorderColor), radius, CssColor(FontColor),
                         face(ColorHot, ColorHotTo), CssColor(BorderHotColor), face(ColorDown, ColorDownTo),
                         CssColor(BorderDownColor)));
  setAutoRepeat(RepeatPause > 0);
  if (RepeatPause > 0) {
    setAutoRepeatInterval(RepeatPause);
    setAutoRepeatDelay(InitRepeatPause);
  }
  if (!Glyph.isNull()) {
    QIcon icon;
    icon.addPixmap(Glyph, QIcon::Normal);
    if (!GlyphHot.isNull()) icon.addPixmap(GlyphHot, QIcon::Active);
    if (!GlyphDown.isNull()) icon.addPixmap(GlyphDown, QIcon::Selected);
    if (!GlyphDisabled.isNull()) icon.addPixmap(GlyphDisabled, QIcon::Disabled);
    setIcon(icon);
  } else {
    setIcon(QIcon());
  }
}

// ---- TCheckGrid ----

// Draws column 0 as a centred check box (the grid's glyphs when it has them), the current cell in
// bold, and no focus rectangle when the grid hides it.
class TCheckGridDelegate : public QStyledItemDelegate {
public:
  explicit TCheckGridDelegate(TCheckGrid* grid) : QStyledItemDelegate(grid), fGrid(grid) {}

  QRect CheckRect(const QStyleOptionViewItem& option) const {
    const QSize sz = fGrid->CheckedGlyph.isNull() ? QSize(fGrid->CheckSize, fGrid->CheckSize) : fGrid->CheckedGlyph.size();
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, sz, option.rect);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    if (fGrid->HideFocusRect) opt.state &= ~QStyle::State_HasFocus;
    const bool current = index == fGrid->currentIndex();
    if (current) opt.font.setBold(true);
    // The current cell of the grid with the focus is framed in the focus colour: also the check
    // box of column 0, which Space ticks.
    struct TCurrentFrame {
      QPainter* p;
      QRect r;
      bool on;
      QColor c;
      ~TCurrentFrame() {
        if (!on) return;
        p->save();
        p->setPen(QPen(c, 2));
        p->setBrush(Qt::NoBrush);
        p->drawRect(r.adjusted(1, 1, -1, -1));
        p->restore();
      }
    } frame{painter, option.rect, current && fGrid->hasFocus(), ToQColor(fGrid->FocusColor)};
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    if (index.column() != 0) {
      // Drawn from this option as it is (QStyledItemDelegate::paint would fill it again and lose
      // the shortened text).
      fGrid->ElideText(opt, index);
      style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
      return;
    }
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    const QRect r = CheckRect(option);
    const QPixmap& glyph = checked ? fGrid->CheckedGlyph : fGrid->UnCheckedGlyph;
    if (!glyph.isNull()) {
      painter->drawPixmap(r.topLeft(), glyph);
      return;
    }
    QStyleOptionViewItem check(opt);
    check.rect = r;
    check.state = (opt.state & QStyle::State_Enabled) | (checked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, opt.widget);
  }

  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    if (index.column() != 0 || !(index.flags() & Qt::ItemIsUserCheckable)) return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* me = static_cast<QMouseEvent*>(event);
      toggle = me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
      return true;  // a double click is two toggles, not an edit
    } else if (event->type() == QEvent::KeyPress) {
      auto* ke = static_cast<QKeyEvent*>(event);
      toggle = ke->key() == Qt::Key_Space || ke->key() == Qt::Key_Select;
    }
    if (!toggle) return false;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  }

  // For TCheckGrid::ShownText: the option the delegate paints the cell with.
  void InitOption(QStyleOptionViewItem* opt, const QModelIndex& index) const { initStyleOption(opt, index); }

private:
  TCheckGrid* fGrid;
};

TCheckGrid::TCheckGrid(zq::TGridCellRules rules, QWidget* parent)
    : QTableWidget(parent), fDelegate(new TCheckGridDelegate(this)), fRules(std::move(rules)) {
  SetTag(this, 0);
  setItemDelegate(fDelegate);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(20);
  verticalHeader()->setMinimumSectionSize(8);
  horizontalHeader()->setHighlightSections(false);
  // The last column is as wide as its longest text (at least the width given), so that a long path
  // scrolls the grid sideways instead of being cut.
  horizontalHeader()->setStretchLastSection(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setFixedHeight(22);
  horizontalHeader()->setMinimumSectionSize(8);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The grid is one stop of the window's Tab order: the arrow keys move inside it, and Ctrl+Tab
  // reaches the page control around it.
  setTabKeyNavigation(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWordWrap(false);
  connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() == 0) emit CheckChanged(item->row() + 1);
  });
  // A click on a header sorts; it does not select the column as well.
  disconnect(horizontalHeader(), &QHeaderView::sectionPressed, this, nullptr);
  disconnect(horizontalHeader(), &QHeaderView::sectionEntered, this, nullptr);
  // Rows that bring the vertical scroll bar narrow the room of the last column.
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { FitLastColumn(); });
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
    if (!fHeaderSorting) return;
    fOrder = (col == fSortCol && fOrder == Qt::AscendingOrder) ? Qt::DescendingOrder : Qt::AscendingOrder;
    fSortCol = col;
    sortItems(col, fOrder);
    horizontalHeader()->setSortIndicator(col, fOrder);
  });
  UpdateLook();
}

int TCheckGrid::RowCount() const { return rowCount() + 1; }

void TCheckGrid::SetRowCount(int Count) {
  const int old = rowCount();
  if (std::max(Count, 1) - 1 < old) fLastWanted = -1;  // the longest text may go with its row
  setRowCount(std::max(Count, 1) - 1);
  for (int r = old; r < rowCount(); ++r) ItemAt(0, r + 1);
}

QTableWidgetItem* TCheckGrid::ItemAt(int col, int row) {
  QTableWidgetItem* it = item(row - 1, col);
  if (it) return it;
  it = new QTableWidgetItem();
  // Only the check box of a data row can be changed.
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (fRules.CanEditCell && fRules.CanEditCell(row, col)) flags |= Qt::ItemIsUserCheckable;
  it->setFlags(flags);
  const bool centred = fRules.GetAlignment && fRules.GetAlignment(row, col) == zq::TCellAlignment::taCenter;
  it->setTextAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
  if (col == 0) it->setData(Qt::CheckStateRole, Qt::Unchecked);
  const QSignalBlocker block(this);
  setItem(row - 1, col, it);
  return it;
}

std::string TCheckGrid::Cells(int Col, int Row) const {
  if (Col < 0 || Col >= columnCount() || Row < 0 || Row > rowCount()) return {};
  if (Row == 0) {
    const QTableWidgetItem* h = horizontalHeaderItem(Col);
    return h ? ToLib(h->text()) : std::string();
  }
  const QTableWidgetItem* it = item(Row - 1, Col);
  if (Col == 0) return it && it->data(Qt::CheckStateRole).toInt() == Qt::Checked ? "Y" : "N";
  return it ? ToLib(it->text()) : std::string();
}

void TCheckGrid::SetCells(int Col, int Row, const std::string& Text) {
  if (Col < 0 || Col >= columnCount() || Row < 0 || Row > rowCount()) return;
  if (Row == 0) {
    setHorizontalHeaderItem(Col, new QTableWidgetItem(FromLib(Text)));
    return;
  }
  QTableWidgetItem* it = ItemAt(Col, Row);
  if (Col == 0) {
    it->setData(Qt::CheckStateRole, Text == "Y" ? Qt::Checked : Qt::Unchecked);
    return;
  }
  const QString text = FromLib(Text);
  if (Col == columnCount() - 1 && fLastWanted >= 0) {
    // The longest text is known without measuring every row again, unless it is the one replaced.
    const int was = TextWidth(it->text()), now = TextWidth(text);
    if (now >= fLastWanted) fLastWanted = now;
    else if (was >= fLastWanted) fLastWanted = -1;
  }
  it->setText(text);
  it->setToolTip(it->text());
  if (Col == columnCount() - 1) FitLastColumn();
}

int TCheckGrid::TextWidth(const QString& text) const { return fontMetrics().horizontalAdvance(text) + 12; }

void TCheckGrid::focusInEvent(QFocusEvent* e) {
  QTableWidget::focusInEvent(e);
  // The current cell is shown as soon as the grid has the focus: the first row's check box when
  // none is current yet.
  if (!currentIndex().isValid() && rowCount() > 0) setCurrentCell(0, 0);
  viewport()->update();
}

void TCheckGrid::focusOutEvent(QFocusEvent* e) {
  QTableWidget::focusOutEvent(e);
  viewport()->update();
}

void TCheckGrid::changeEvent(QEvent* e) {
  QTableWidget::changeEvent(e);
  if (e->type() == QEvent::FontChange) fLastWanted = -1;
}

int TCheckGrid::RowObject(int Row) const {
  if (Row < 1 || Row > rowCount() || columnCount() < 2) return 0;
  const QTableWidgetItem* it = item(Row - 1, 1);
  return it ? it->data(kRowObjectRole).toInt() : 0;
}

void TCheckGrid::SetRowObject(int Row, int Object) {
  if (Row < 1 || Row > rowCount() || columnCount() < 2) return;
  ItemAt(1, Row)->setData(kRowObjectRole, Object);
}

void TCheckGrid::SortByColumn(int Col) {
  fSortCol = Col;
  fOrder = Qt::AscendingOrder;
  sortItems(Col, fOrder);
  if (fHeaderSorting) horizontalHeader()->setSortIndicator(Col, fOrder);
}

void TCheckGrid::SetCurrentRow(int Row) {
  if (Row >= 1 && Row <= rowCount()) setCurrentCell(Row - 1, std::min(1, columnCount() - 1));
}

void TCheckGrid::SetHeaderSorting(bool on) {
  fHeaderSorting = on;
  horizontalHeader()->setSortIndicatorShown(on);
  horizontalHeader()->setSectionsClickable(on);
}

void TCheckGrid::SetColumns(const QStringList& headers, const QList<int>& widths) {
  fLastWanted = -1;
  setColumnCount(int(headers.size()));
  setHorizontalHeaderLabels(headers);
  for (int i = 0; i < widths.size() && i < columnCount(); ++i) setColumnWidth(i, widths[i]);
}

void TCheckGrid::resizeEvent(QResizeEvent* e) {
  QTableWidget::resizeEvent(e);
  FitLastColumn();
}

void TCheckGrid::FitLastColumn() {
  const int last = columnCount() - 1;
  if (last < 0) return;
  int used = 0;
  for (int i = 0; i < last; ++i) used += columnWidth(i);
  if (fLastWanted < 0) {
    fLastWanted = 0;
    for (int r = 0; r < rowCount(); ++r)
      if (const QTableWidgetItem* it = item(r, last)) fLastWanted = std::max(fLastWanted, TextWidth(it->text()));
  }
  const int room = viewport()->width() - used;
  const int width = std::max({fElideLast == Qt::ElideNone ? fLastWanted : 0, room, horizontalHeader()->minimumSectionSize()});
  if (width != columnWidth(last)) setColumnWidth(last, width);
}

void TCheckGrid::SetElideLastColumn(Qt::TextElideMode mode) {
  fElideLast = mode;
  FitLastColumn();
  viewport()->update();
}

void TCheckGrid::ElideText(QStyleOptionViewItem& opt, const QModelIndex& index) const {
  if (fElideLast == Qt::ElideNone || index.column() != columnCount() - 1 || opt.text.isEmpty()) return;
  // The room the style gives the text, less the margins it keeps on either side of it.
  const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
  const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget).width() - 2 * margin;
  opt.text = QFontMetrics(opt.font).elidedText(opt.text, fElideLast, std::max(room, 0));
}

QString TCheckGrid::ShownText(int Col, int Row) const {
  if (Col < 0 || Col >= columnCount() || Row < 1 || Row > rowCount()) return {};
  const QModelIndex index = model()->index(Row - 1, Col);
  QStyleOptionViewItem opt;
  initViewItemOption(&opt);
  opt.rect = visualRect(index);
  fDelegate->InitOption(&opt, index);
  if (index == currentIndex()) opt.font.setBold(true);
  ElideText(opt, index);
  return opt.text;
}

void TCheckGrid::UpdateLook() {
  setShowGrid(VertLines);
  const QString selBack = ShowSelection ? CssColor(SelectionColor) : QString("transparent");
  const QString selText = ShowSelection ? CssColor(SelectionTextColor) : CssColor(FontColor);
  const QString itemLines =
      VertLines ? QString() : QString("QTableView::item { border-bottom: 1px solid %1; }").arg(CssColor(GridLineColor));
  const QString headerRight =
      FixedVertLine ? QString("border-right: 1px solid %1;").arg(CssColor(GridFixedLineColor)) : QString();
  setStyleSheet(
      // With the focus the border is twice as wide, in the focus colour, over the margin the
      // grid keeps without it: the cells stay where they are.
      QString("QTableView { background-color: #ffffff; margin: 1px; border: 1px solid %1; gridline-color: %2;"
              " color: %3; selection-background-color: %4; selection-color: %5; }"
              "QTableView:focus { margin: 0px; border: 2px solid " + CssColor(FocusColor) + "; }"
              "%6"
              "QHeaderView::section { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %7, stop:1 %8);"
              " color: %9; border: 0px; border-bottom: 1px solid %10; %11 padding-left: 3px; }")
          .arg(CssColor(BorderColor), CssColor(GridLineColor), CssColor(FontColor), selBack, selText, itemLines,
               CssColor(FixedGradientFrom), CssColor(FixedGradientTo), CssColor(FixedFontColor))
          .arg(CssColor(GridFixedLineColor), headerRight));
  viewport()->update();
}

// ---- TPageControl ----

namespace {

// A tab bar whose tabs are always as wide as their text in bold needs, so that the bold current tab
// is as wide as it was before it became current.
class TBoldTabBar : public QTabBar {
public:
  explicit TBoldTabBar(TPageControl* owner) : QTabBar(owner), fOwner(owner) {}

protected:
  QSize tabSizeHint(int index) const override {
    QSize s = QTabBar::tabSizeHint(index);
    if (!fOwner->BoldCurrentTab || index == currentIndex()) return s;
    QFont bold = font();
    bold.setBold(true);
    const QString text = tabText(index);
    // Measured as the tab bar and the style sheet measure the two: the bold text's bounding box
    // against the plain text's size.
    const int extra = QFontMetrics(bold).boundingRect(QRect(), Qt::TextShowMnemonic, text).width() -
                      fontMetrics().size(Qt::TextShowMnemonic, text).width();
    return QSize(s.width() + std::max(0, extra), s.height());
  }

private:
  TPageControl* fOwner;
};

}  // namespace

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
  SetTag(this, 0);
  setTabBar(new TBoldTabBar(this));
  UpdateLook();
}

void TPageControl::changeEvent(QEvent* e) {
  QTabWidget::changeEvent(e);
  if (e->type() == QEvent::FontChange) tabBar()->setFont(font());
}

void TPageControl::UpdateLook() {
  const QString radius = SquareCorners ? "0px" : "4px";
  const QString bold = BoldCurrentTab ? "bold" : "normal";
  setStyleSheet(QString("QTabWidget::pane { background-color: %1; border: 1px solid %2; top: -1px; }"
                        "QTabWidget { background-color: %3; }"
                        "QTabBar::tab { background-color: %4; color: %5; border: 1px solid %2;"
                        " border-top-left-radius: %6; border-top-right-radius: %6; padding: 3px 6px; margin-right: 1px; }"
                        "QTabBar::tab:selected { background-color: %1; color: %7; font-weight: %8;"
                        " border-bottom-color: %1; }"
                        "QTabBar::tab:!selected { margin-top: 2px; border-bottom-color: %9; }"
                        "QTabBar::tab:selected:focus { border-color: " + CssColor(FocusColor) +
                        "; border-bottom-color: %1; text-decoration: underline; }")
                    .arg(CssColor(Color), CssColor(FlatColor), CssColor(BackgroundColor), CssColor(TabUnselectedColor),
                         CssColor(TextUnselectedColor), radius, CssColor(TextSelectedColor), bold,
                         CssColor(TabShadowColor)));
  if (SheetColor != -1) {
    for (int i = 0; i < count(); ++i) {
      QWidget* sheet = widget(i);
      QPalette pal = sheet->palette();
      pal.setColor(QPalette::Window, ToQColor(SheetColor));
      sheet->setPalette(pal);
      sheet->setAutoFillBackground(true);
    }
  }
}

// ---- TOfficeImage ----

TOfficeImage::TOfficeImage(QWidget* parent) : QLabel(parent) { SetTag(this, 0); }

bool TOfficeImage::LoadFromFile(const QString& fileName) {
  fBytes.clear();
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) {
    clear();
    return false;
  }
  const QByteArray data = f.readAll();
  fBytes.assign(data.constData(), std::size_t(data.size()));
  QPixmap pm;
  pm.loadFromData(data);
  setPixmap(pm);
  return true;
}

}  // namespace zqgui
