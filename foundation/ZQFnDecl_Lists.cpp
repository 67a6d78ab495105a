#include "foundation/ZQFnDecl_Lists.h"

namespace zq {

}  // namespace zq
