#pragma once
// The start-up units of the collection tool library (image module, look).
#include "foundation/ZQLibraryInit.h"

namespace zq {

const TUnitList& ToolUnits();

}  // namespace zq
