/*
 * Keeps the button picture names in THBI order; the table is empty outside init and done, so
 * HBIName's range check covers that too.
 */
#include "tool/ZQdmImg.h"

#include <vector>

namespace zq {

namespace {
std::vector<std::string> gHBINames;
}  // namespace

std::string HBIName(THBI Value) {
  const int i = static_cast<int>(Value);
  if (i < 0 || i >= static_cast<int>(gHBINames.size())) return {};
  return gHBINames[static_cast<std::size_t>(i)];
}

void InitImgModule() {
  gHBINames = {"MINUS", "PLUS", "X", "DOTS", "LEFT", "RIGHT", "UP", "DOWN", "X_BLACK", "OK", "PRINT"};
}

void DoneImgModule() { gHBINames.clear(); }

}  // namespace zq
