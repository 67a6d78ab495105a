#include "items/core/ZQFnFIUtils.h"

namespace zq {

}  // namespace zq
