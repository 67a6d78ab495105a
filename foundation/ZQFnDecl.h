#pragma once

namespace zq {

void InitDeclarations();
void DoneDeclarations();

}  // namespace zq
