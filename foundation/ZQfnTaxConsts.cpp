#include "foundation/ZQfnTaxConsts.h"

namespace zq {

void InitTaxConsts() {}
void DoneTaxConsts() {}

}  // namespace zq
