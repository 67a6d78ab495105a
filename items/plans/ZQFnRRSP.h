#pragma once
// The retirement savings plan (TRRSP), built on the defined-contribution plan.
#include "items/plans/ZQFnRRIF.h"

namespace zq {

class TRRSP : public TDCP {
public:
  using TDCP::TDCP;
  static TItemClass ClassInfo();
  TRRSPType RRSPType = RRSP_RRSP;
};


}  // namespace zq
