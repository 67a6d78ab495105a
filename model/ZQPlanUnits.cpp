/*
 * Gives the library start-up code a constant table whose single entry pairs the start and finish
 * functions of ZQYJTools.
 */
#include "model/ZQPlanUnits.h"

#include <iterator>

#include "model/ZQYJTools.h"

namespace zq {

namespace {

const TInitUnit kPlanUnits[] = {
    {"ZQYJTools", InitYJTools, DoneYJTools, "ZQFnDecl"},
};

const TUnitList kPlanList = {"zq_plan", kPlanUnits, int(std::size(kPlanUnits))};

}  // namespace

const TUnitList& PlanUnits() { return kPlanList; }

}  // namespace zq
