#pragma once
// The start-up units of the plan engine library (items, model, pipeline, projections).
#include "foundation/ZQLibraryInit.h"

namespace zq {

const TUnitList& PlanUnits();

}  // namespace zq
