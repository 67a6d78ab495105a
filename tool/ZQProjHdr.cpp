#include "tool/ZQProjHdr.h"

namespace zq {

}  // namespace zq
