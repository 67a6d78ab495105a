#include "foundation/ZQFnDecl_Attitudes.h"

namespace zq {

void InitLifeValues() {}
void DoneLifeValues() {}

}  // namespace zq
