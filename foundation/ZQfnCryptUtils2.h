#pragma once

namespace zq {

void InitCryptUtils2();
void DoneCryptUtils2();

}  // namespace zq
