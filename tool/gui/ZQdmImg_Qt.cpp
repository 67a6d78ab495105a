/*
 * Draws the window's small pictures in code with QPainter. The TdmImg constructor puts check-box
 * glyphs into an indexed list and button pictures into a map by name, and the first module made
 * becomes the shared dmImg. The theming then fetches from both: GetListGlyph hands out a glyph by
 * index, and SetToolButtonGlyph lays a named picture over the colours of a button's states.
 */
#include "tool/gui/ZQdmImg_Qt.h"

#include <QPainter>
#include <QPen>

#include "foundation/ZQFnDecl_Config.h"
#include "tool/ZQdmImg.h"
#include "tool/gui/ZQControls.h"

namespace zqgui {

TdmImg* dmImg = nullptr;

namespace {

// With a one-pixel pen a rectangle of 12 covers 13 pixels, so the frame runs along the very edge.
// It is drawn before antialiasing is switched on, which keeps it sharp.
QPixmap CheckGlyph(bool checked, const QColor& frame, const QColor& mark) {
  QPixmap pm(13, 13);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setPen(frame);
  p.drawRect(0, 0, 12, 12);
  if (checked) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(mark, 2));
    p.drawLine(QPointF(3, 6.5), QPointF(5.5, 9));
    p.drawLine(QPointF(5.5, 9), QPointF(10, 3.5));
  }
  return pm;
}

// The background stays transparent, so SetToolButtonGlyph can lay the picture over any colour.
QPixmap ButtonPicture(zq::THBI kind) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kind == zq::HBI_X_BLACK ? Qt::black : QColor(0x35, 0x33, 0x33), 2));
  switch (kind) {
    case zq::HBI_MINUS: p.drawLine(4, 8, 12, 8); break;
    case zq::HBI_PLUS: p.drawLine(4, 8, 12, 8); p.drawLine(8, 4, 8, 12); break;
    case zq::HBI_X:
    case zq::HBI_X_BLACK: p.drawLine(4, 4, 12, 12); p.drawLine(12, 4, 4, 12); break;
    case zq::HBI_DOTS: for (int x : {4, 8, 12}) p.drawPoint(x, 10); break;
    case zq::HBI_LEFT: p.drawLine(10, 4, 6, 8); p.drawLine(6, 8, 10, 12); break;
    case zq::HBI_RIGHT: p.drawLine(6, 4, 10, 8); p.drawLine(10, 8, 6, 12); break;
    case zq::HBI_UP: p.drawLine(4, 10, 8, 6); p.drawLine(8, 6, 12, 10); break;
    case zq::HBI_DOWN: p.drawLine(4, 6, 8, 10); p.drawLine(8, 10, 12, 6); break;
    case zq::HBI_OK: p.drawLine(3, 8, 7, 12); p.drawLine(7, 12, 13, 4); break;
    case zq::HBI_PRINT: p.drawRect(3, 6, 10, 6); p.drawLine(5, 3, 11, 3); break;
  }
  return pm;
}

}  // namespace

TdmImg::TdmImg(QObject* parent) : QObject(parent) {
  // Grids without selection: grey; then one pair per colour scheme in its accent and bar colours.
  imCheckButton.push_back(CheckGlyph(true, QColor(0x80, 0x80, 0x80), QColor(0x40, 0x40, 0x40)));
  imCheckButton.push_back(CheckGlyph(false, QColor(0x80, 0x80, 0x80), QColor(0x40, 0x40, 0x40)));
  // StyleGridCheckGlyphs relies on this order: scheme s has its checked glyph at 2 * s + 2 and its
  // unchecked one right after.
  for (const auto& scheme : zq::ColorSchemes) {
    imCheckButton.push_back(CheckGlyph(true, ToQColor(scheme.Accent), ToQColor(scheme.Bar)));
    imCheckButton.push_back(CheckGlyph(false, ToQColor(scheme.Accent), ToQColor(scheme.Bar)));
  }
  for (int i = 0; i < zq::kHBICount; ++i) {
    const auto kind = static_cast<zq::THBI>(i);
    const std::string name = zq::HBIName(kind);
    if (!name.empty()) ButtonsPictureContainer.insert(QString::fromStdString(name), ButtonPicture(kind));
  }
  if (!dmImg) dmImg = this;
}

TdmImg::~TdmImg() {
  // Resets the pointer just for the module it names, so the theming's null tests work once that
  // module is gone.
  if (dmImg == this) dmImg = nullptr;
}

void TdmImg::FillBitmapColor(QPixmap& Bitmap, zq::TColor Color) { Bitmap.fill(ToQColor(Color)); }

void TdmImg::SetToolButtonGlyph(TAdvRepeatButton* B, const QString& Name, bool ShowCaption, bool Small) {
  const auto found = ButtonsPictureContainer.constFind(Name);
  if (found == ButtonsPictureContainer.constEnd()) return;
  const QPixmap& picture = *found;
  QPixmap bitmap(Small ? QSize(16, 16) : picture.size());
  // One bitmap is repainted for each state, so the result is copied out before the next draw.
  auto draw = [&](zq::TColor back) {
    FillBitmapColor(bitmap, back);
    QPainter p(&bitmap);
    p.drawPixmap(0, 0, picture);
  };
  draw(ShowCaption ? B->Color : zq::clrWindow);
  B->GlyphDisabled = QPixmap();
  B->Glyph = bitmap.copy();
  draw(zq::clrSchemeAccent);
  B->GlyphHot = bitmap.copy();
  draw(zq::clrButtonDown);
  B->GlyphDown = bitmap.copy();
  B->ShowCaption = ShowCaption;
  if (!ShowCaption) B->setText(QString());
  B->UpdateLook();
}

void TdmImg::GetListGlyph(QPixmap& Target, int N) const {
  // An index outside the list clears the target to a null pixmap.
  Target = (N >= 0 && N < static_cast<int>(imCheckButton.size())) ? imCheckButton[std::size_t(N)] : QPixmap();
}

void TdmImg::RzMenuController(QAction* Item) {
  if (!Item) return;
  Item->setProperty("OwnerDrawn", true);
  Item->setIconVisibleInMenu(true);
}

}  // namespace zqgui
