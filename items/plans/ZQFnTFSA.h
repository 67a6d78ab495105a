#pragma once
// The tax-free savings account (TTFSA), built on the defined-contribution plan.
#include "items/plans/ZQFnRRIF.h"

namespace zq {

class TTFSA : public TDCP {
public:
  using TDCP::TDCP;
  static TItemClass ClassInfo();
  // The largest transfer into the account in a year (its room for the year).
  double GetMaxTransIntoForYear(std::int32_t Year);
};

}  // namespace zq
