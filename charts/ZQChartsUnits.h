#pragma once
// The start-up units of the diagram library (the registry of node and link classes).
#include "foundation/ZQLibraryInit.h"

namespace zq {

const TUnitList& ChartsUnits();

}  // namespace zq
