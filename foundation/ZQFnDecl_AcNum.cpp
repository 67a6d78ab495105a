#include "foundation/ZQFnDecl_AcNum.h"

namespace zq {

void InitAcNumNames() {}
void DoneAcNumNames() {}

}  // namespace zq
