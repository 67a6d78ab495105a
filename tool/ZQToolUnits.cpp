/*
 * Ties the tool library's start-up units to their init and done functions in one constant table,
 * which callers receive by reference.
 */
#include "tool/ZQToolUnits.h"

#include <iterator>

#include "tool/ZQFnGuiUtils.h"
#include "tool/ZQdmImg.h"

namespace zq {

namespace {

const TInitUnit kToolUnits[] = {
    {"ZQdmImg", InitImgModule, DoneImgModule},
    {"ZQFnGuiUtils", InitGuiUtils, DoneGuiUtils, "ZQFnDecl"},
};

const TUnitList kToolList = {"zq_tool", kToolUnits, int(std::size(kToolUnits))};

}  // namespace

const TUnitList& ToolUnits() { return kToolList; }

}  // namespace zq
