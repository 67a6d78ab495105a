#include "foundation/ZQFnDecl_AcNum.h"

namespace zq {

}  // namespace zq
