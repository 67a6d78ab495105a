// The entered inventory.
#include "items/more/ZQFnPartInt.h"

#include <cmath>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnItemClasses.h"

namespace zq {

TItemClass TInventory::ClassInfo() { return ItemClassOf(icl::TInventory); }

double TInventory::GetNowValue(bool /*Refresh*/) {
  const double v = StrToFloatDefDot(SpecProps().Values("CV"), 0);
  return std::isfinite(v) ? v : 0;
}

}  // namespace zq
