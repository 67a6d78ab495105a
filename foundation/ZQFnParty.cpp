#include "foundation/ZQFnParty.h"

namespace zq {

}  // namespace zq
