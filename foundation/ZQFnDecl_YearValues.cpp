#include "foundation/ZQFnDecl_YearValues.h"

namespace zq {

}  // namespace zq
