#pragma once
// The allocation of a trust's income: the settlor allocation accounts and the state the year
// engine's allocation, cash-pay and closing steps hand on to each other within one call.
#include <cstdint>
#include <string>

#include "foundation/ZQFnDecl.h"

namespace zq {

class TrustRunContext;

// The settlor allocation accounts are MakeSettlorAccount's (foundation/ZQFnDecl.h).

// The pools of the year (step 19) from the return's lines and named accounts.
void GqFillIncomePools(TrustRunContext& c, bool FirstRun);

}  // namespace zq
