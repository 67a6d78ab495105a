#pragma once

namespace zq {

void InitQvUtils();
void DoneQvUtils();

}  // namespace zq
