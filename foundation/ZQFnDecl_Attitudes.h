#pragma once

namespace zq {

// Called by InitDeclarations / the declarations finalization.
void InitLifeValues();
void DoneLifeValues();

}  // namespace zq
