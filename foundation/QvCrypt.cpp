#include "foundation/QvCrypt.h"

namespace zq {

void InitQvCrypt() {}
void DoneQvCrypt() {}

}  // namespace zq
