#include "platform/ZQCipher.h"

namespace zq {

}  // namespace zq
