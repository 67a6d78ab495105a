#include "items/plans/ZQFnRRSP.h"

#include "platform/ZQException.h"
#include "items/core/ZQFnItemClasses.h"

namespace zq {

TItemClass TRRSP::ClassInfo() { return ItemClassOf(icl::TRRSP); }

}  // namespace zq
