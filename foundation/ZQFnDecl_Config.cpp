#include "foundation/ZQFnDecl_Config.h"

namespace zq {

}  // namespace zq
