#include "foundation/QvUtils.h"

namespace zq {

void InitQvUtils() {}
void DoneQvUtils() {}

}  // namespace zq
