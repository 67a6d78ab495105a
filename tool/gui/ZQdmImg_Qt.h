#pragma once
// The image data module: button pictures by name, the grids' check-box glyphs (pairs of checked and
// unchecked images: 0 and 1 for grids without selection, 2k+2 and 2k+3 for colour scheme k) and the
// drawing of menu items. The pictures are drawn by the program itself. dmImg is null unless a
// program creates the module; the look uses it only while it exists.
#include <QAction>
#include <QColor>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <vector>

#include "foundation/QvUtils.h"  // TColor

namespace zqgui {

class TAdvRepeatButton;

class TdmImg : public QObject {
  Q_OBJECT
public:
  explicit TdmImg(QObject* parent = nullptr);
  ~TdmImg() override;

  std::vector<QPixmap> imCheckButton;           // twelve check-box glyphs
  QMap<QString, QPixmap> ButtonsPictureContainer;  // button pictures by name ("PLUS", "OK", ...)

  // The picture of that name on the button's glyphs (normal on the button's colour or the window
  // colour, hot on the accent colour, pressed on the pressed colour); nothing without a picture.
  void SetToolButtonGlyph(TAdvRepeatButton* B, const QString& Name, bool ShowCaption, bool Small);
  // Copies image N of imCheckButton into Target (an empty picture for a number outside the list).
  void GetListGlyph(QPixmap& Target, int N) const;
  static void FillBitmapColor(QPixmap& Bitmap, zq::TColor Color);
  // The menu controller: takes over the drawing of a menu item.
  void RzMenuController(QAction* Item);
};

extern TdmImg* dmImg;

}  // namespace zqgui
