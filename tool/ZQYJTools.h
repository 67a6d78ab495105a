#pragma once

namespace zq {

void InitYJTools();
void DoneYJTools();

}  // namespace zq
