#include "platform/ZQRegistry.h"

namespace zq {

}  // namespace zq
