#include "items/plans/ZQFnRRSP.h"

#include "platform/ZQException.h"
#include "items/core/ZQFnItemClasses.h"

namespace zq {

TItemClass TRRSP::ClassInfo() { return ItemClassOf(icl::TRRSP); }
TItemClass TTFSA::ClassInfo() { return ItemClassOf(icl::TTFSA); }
double TTFSA::GetMaxTransIntoForYear(std::int32_t) { ZQ_PENDING("TTFSA::GetMaxTransIntoForYear"); }

}  // namespace zq
