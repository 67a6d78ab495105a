#include "platform/ZQFiles.h"

namespace zq {

}  // namespace zq
