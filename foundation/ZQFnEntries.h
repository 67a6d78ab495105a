#pragma once

namespace zq {

void InitEntries();
void DoneEntries();

}  // namespace zq
