#include "foundation/ZQFnBufFile.h"

namespace zq {

}  // namespace zq
