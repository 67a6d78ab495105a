#include "foundation/md5.h"

namespace zq {

}  // namespace zq
