#pragma once
// The savings plans built on the defined-contribution plan: the retirement savings plan (TRRSP)
// and the tax-free savings account (TTFSA).
#include "items/plans/ZQFnRRIF.h"

namespace zq {

class TRRSP : public TDCP {
public:
  using TDCP::TDCP;
  static TItemClass ClassInfo();
  TRRSPType RRSPType = RRSP_RRSP;
};

class TTFSA : public TDCP {
public:
  using TDCP::TDCP;
  static TItemClass ClassInfo();
  // The largest transfer into the account in a year (its room for the year).
  double GetMaxTransIntoForYear(std::int32_t Year);
};

}  // namespace zq
