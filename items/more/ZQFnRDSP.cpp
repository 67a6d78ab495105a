#include "items/more/ZQFnRDSP.h"

namespace zq {

TItemClass TRDSP::ClassInfo() { return ItemClassOf(icl::TRDSP); }
bool TRDSP::IsContribVisible() { ZQ_PENDING("TRDSP::IsContribVisible"); }
bool TRDSP::IsDAPVisible() { ZQ_PENDING("TRDSP::IsDAPVisible"); }

}  // namespace zq
