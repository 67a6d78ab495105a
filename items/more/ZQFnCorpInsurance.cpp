// The trust product's life insurance policy.
#include "items/more/ZQFnCorpInsurance.h"

#include "items/core/ZQFnItemClasses.h"

namespace zq {

TItemClass TGQInsurance::ClassInfo() { return ItemClassOf(icl::TGQInsurance); }

}  // namespace zq
