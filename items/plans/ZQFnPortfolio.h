#pragma once
// Investment accounts: the account bases (TPortfolioBase, TPortfolioBaseShares), the investment
// account (TPortfolio) and the full account (TPortfolioX), and the education savings plan (TRESP).
#include <cstdint>

#include "items/core/ZQFnFinItem.h"

namespace zq {

class TPortfolioBase : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
};

class TPortfolioBaseShares : public TPortfolioBase {
public:
  using TPortfolioBase::TPortfolioBase;
  static TItemClass ClassInfo();
};

class TPortfolio : public TPortfolioBaseShares {
public:
  using TPortfolioBaseShares::TPortfolioBaseShares;
  static TItemClass ClassInfo();
  // Forgets the fee deduction aggregated over the accounts of the last calculation.
  void ClearAggrFeeDeduction();
};

class TPortfolioX : public TPortfolio {
public:
  using TPortfolio::TPortfolio;
  static TItemClass ClassInfo();
};

// The education savings plan.
class TRESP : public TPortfolio {
public:
  using TPortfolio::TPortfolio;
  static TItemClass ClassInfo();
  // Whether the plan's contributions show for that party.
  bool IsContribVisible(std::int32_t PartyID);
};

}  // namespace zq
