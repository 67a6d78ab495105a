#include "items/loans/ZQFnLoans.h"

namespace zq {

TItemClass TMortgage::ClassInfo() { return ItemClassOf(icl::TMortgage); }
TItemClass TInsurance::ClassInfo() { return ItemClassOf(icl::TInsurance); }

}  // namespace zq
