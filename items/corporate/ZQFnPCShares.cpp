#include "items/corporate/ZQFnPCShares.h"

namespace zq {

TItemClass TPCShares::ClassInfo() { return ItemClassOf(icl::TPCShares); }
TItemClass TJQShares::ClassInfo() { return ItemClassOf(icl::TJQShares); }
bool TJQShares::IsPromNodeVisible() { ZQ_PENDING("TJQShares::IsPromNodeVisible"); }

}  // namespace zq
