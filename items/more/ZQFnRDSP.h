#pragma once
// The disability savings plan (TRDSP, a registered plan).
#include "items/plans/ZQFnRetPlan.h"

namespace zq {

class TRDSP : public TRetPlan {
public:
  using TRetPlan::TRetPlan;
  static TItemClass ClassInfo();
  // Whether the plan's contributions show.
  bool IsContribVisible();
  // Whether the plan's disability assistance payments show.
  bool IsDAPVisible();
};

}  // namespace zq
