#pragma once
// The income funds: the retirement income fund (TRRIF), the locked-in funds (TLRIF, one class for
// the life income fund, the locked-in and the prescribed fund) and the defined-contribution plan
// (TDCP) built on the locked-in fund, whose yearly projection order the savings plans reuse.
#include "items/plans/ZQFnRetPlan.h"

namespace zq {

class TRRIF : public TRetPlan {
public:
  using TRetPlan::TRetPlan;
  static TItemClass ClassInfo();
};

class TLRIF : public TRetPlan {
public:
  using TRetPlan::TRetPlan;
  static TItemClass ClassInfo();
};

class TDCP : public TLRIF {
public:
  using TLRIF::TLRIF;
  static TItemClass ClassInfo();
};

}  // namespace zq
