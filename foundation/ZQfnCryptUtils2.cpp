#include "foundation/ZQfnCryptUtils2.h"

namespace zq {

void InitCryptUtils2() {}
void DoneCryptUtils2() {}

}  // namespace zq
