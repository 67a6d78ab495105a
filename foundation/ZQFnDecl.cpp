#include "foundation/ZQFnDecl.h"

namespace zq {

void InitDeclarations() {}
void DoneDeclarations() {}

}  // namespace zq
