#include "foundation/ZQFnDecl_Config.h"

namespace zq {

void InitDeclConfig() {}
void DoneDeclConfig() {}

}  // namespace zq
