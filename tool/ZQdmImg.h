#pragma once
// The image data module's names: the button pictures the module holds by name (THBI) and their
// names without the "HBI_" prefix, filled at start-up. The module itself (button pictures, the
// grids' check-box glyphs, menu drawing) is a Qt object, tool/gui/ZQdmImg_Qt.h; a program that wants
// it creates it, and the look uses it only while it exists.
#include <string>

namespace zq {

enum THBI : int {
  HBI_MINUS,
  HBI_PLUS,
  HBI_X,
  HBI_DOTS,
  HBI_LEFT,
  HBI_RIGHT,
  HBI_UP,
  HBI_DOWN,
  HBI_X_BLACK,
  HBI_OK,
  HBI_PRINT,
};
inline constexpr int kHBICount = 11;

// "MINUS", "PLUS", "X", "DOTS", "LEFT", "RIGHT", "UP", "DOWN", "X_BLACK", "OK", "PRINT"; empty text
// before the unit's start-up, after its finalization and for a value outside the enumeration.
std::string HBIName(THBI Value);

void InitImgModule();
void DoneImgModule();

}  // namespace zq
