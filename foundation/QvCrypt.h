#pragma once

namespace zq {

void InitQvCrypt();
void DoneQvCrypt();

}  // namespace zq
