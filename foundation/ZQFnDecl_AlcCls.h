#pragma once

namespace zq {

// Called by InitDeclarations / the declarations finalization.
void InitAlcClasses();
void DoneAlcClasses();

}  // namespace zq
