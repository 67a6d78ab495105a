#include "foundation/ZQFnDecl_TaxLines.h"

namespace zq {

}  // namespace zq
