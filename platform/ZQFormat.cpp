#include "platform/ZQFormat.h"

namespace zq {

}  // namespace zq
