#include "tool/ZQYJTools.h"

namespace zq {

void InitYJTools() {}
void DoneYJTools() {}

}  // namespace zq
