#pragma once

namespace zq {

void InitPTTools();
void DonePTTools();

}  // namespace zq
