#pragma once

namespace zq {

// Called by InitDeclarations / the declarations finalization.
void InitDeclConfig();
void DoneDeclConfig();

}  // namespace zq
