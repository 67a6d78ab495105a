#pragma once
// Registered plans: the plan base (TRetPlan) and the savings plans built on the locked-in fund
// (TLRIF > TDCP > TRRSP, TTFSA).
#include "items/plans/ZQFnPortfolio.h"

namespace zq {

// The kind of a registered savings plan.
enum TRRSPType : std::uint8_t { RRSP_RRSP, RRSP_LIRA, RRSP_SPS, RRSP_LIRRSP, RRSP_ESPP };

class TRetPlan : public TPortfolio {
public:
  using TPortfolio::TPortfolio;
  static TItemClass ClassInfo();
  TFinItem* YourCon = nullptr;   // borrowed: the member's percentage contributions child
  TFinItem* YourConD = nullptr;  // borrowed: the member's dollar contributions child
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
