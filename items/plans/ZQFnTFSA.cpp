#include "items/plans/ZQFnTFSA.h"

#include "items/core/ZQFnItemClasses.h"
#include "platform/ZQException.h"

namespace zq {

TItemClass TTFSA::ClassInfo() { return ItemClassOf(icl::TTFSA); }
double TTFSA::GetMaxTransIntoForYear(std::int32_t) { ZQ_PENDING("TTFSA::GetMaxTransIntoForYear"); }

}  // namespace zq
