#include "foundation/ZQFnEntries.h"

namespace zq {

void InitEntries() {}
void DoneEntries() {}

}  // namespace zq
