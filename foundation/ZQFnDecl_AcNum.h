#pragma once

namespace zq {

// Called by InitDeclarations / the declarations finalization.
void InitAcNumNames();
void DoneAcNumNames();

}  // namespace zq
