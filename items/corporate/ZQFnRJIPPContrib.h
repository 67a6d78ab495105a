#pragma once
// The corporate product's individual pension plan contribution item, as far as the registered
// plans use it: the rated value of its contribution pays, asked by the contribution children
// placed under it.
#include "items/plans/ZQFnPortfolio.h"
#include "platform/ZQException.h"

namespace zq {

class TRJIPPContrib : public TPortfolio {
public:
  using TPortfolio::TPortfolio;
  static TItemClass ClassInfo() { return ItemClassOf(icl::TRJIPPContrib); }
  // The rated value of a contribution pay of the plan (from now when FromNow).
  double GetPayValRated(TPay* Pay, bool FromNow) {
    (void)Pay;
    (void)FromNow;
    ZQ_PENDING("TRJIPPContrib::GetPayValRated");
  }
};

}  // namespace zq
