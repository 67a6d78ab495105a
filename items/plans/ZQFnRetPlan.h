#pragma once
// Registered plans: the plan base (TRetPlan) and the savings plans built on the locked-in fund
// (TLRIF > TDCP > TRRSP, TTFSA).
#include "items/plans/ZQFnPortfolio.h"

namespace zq {

class TRetPlan : public TPortfolio {
public:
  using TPortfolio::TPortfolio;
  static TItemClass ClassInfo();
  // Whether the plan's beneficiaries panel shows in a mode.
  bool BeneficiariesPanelShowForMode(TFormMode aMode);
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

class TRRSP : public TDCP {
public:
  using TDCP::TDCP;
  static TItemClass ClassInfo();
};

class TTFSA : public TDCP {
public:
  using TDCP::TDCP;
  static TItemClass ClassInfo();
};

}  // namespace zq
