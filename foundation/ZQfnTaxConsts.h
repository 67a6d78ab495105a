#pragma once

namespace zq {

void InitTaxConsts();
void DoneTaxConsts();

}  // namespace zq
