#include "foundation/ZQFnDecl_AlcCls.h"

namespace zq {

void InitAlcClasses() {}
void DoneAlcClasses() {}

}  // namespace zq
