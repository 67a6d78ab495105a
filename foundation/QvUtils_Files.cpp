#include "foundation/QvUtils.h"

namespace zq {

}  // namespace zq
