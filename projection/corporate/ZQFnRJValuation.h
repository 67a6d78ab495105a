#pragma once
// The share totals the valuation step and the held-share step of the corporate year engine both
// read: the current party's common shares outstanding in YearCalc with their value at the class
// price, and its preferred shares' value.
#include "projection/corporate/ZQFnRJRunContext.h"

namespace zq {

struct TCorpShareTotals {
  double Common = 0;           // shares of the classes that count as common (100 units for a venture)
  double CommonValue = 0;      // those shares at their class price
  double PreferredValue = 0;   // preferred, cumulative and redeemable preferred shares at their price
};

// For a corporation: the classes of the balance's share list it owns, in list order; any other
// party counts as 100 units with no share values.
TCorpShareTotals CorpShareTotals(const TCorpRunContext& c);

// The year's value per common share: TsCVAL over the common shares; 0 without common shares.
double CorpValuePerShare(const TCorpRunContext& c);

}  // namespace zq
