#include "model/ZQFnModels.h"

namespace zq {

}  // namespace zq
