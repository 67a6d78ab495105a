#include "foundation/ZQFnDecl_AlcCls.h"

namespace zq {

}  // namespace zq
