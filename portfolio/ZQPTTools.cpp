#include "portfolio/ZQPTTools.h"

namespace zq {

void InitPTTools() {}
void DonePTTools() {}

}  // namespace zq
