#include "items/plans/ZQFnRRIF.h"

#include "items/core/ZQFnItemClasses.h"

namespace zq {

TItemClass TRRIF::ClassInfo() { return ItemClassOf(icl::TRRIF); }
TItemClass TLRIF::ClassInfo() { return ItemClassOf(icl::TLRIF); }
TItemClass TDCP::ClassInfo() { return ItemClassOf(icl::TDCP); }

}  // namespace zq
