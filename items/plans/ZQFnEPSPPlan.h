#pragma once
// The employee profit-sharing plan (TEPSPPlan), built on the defined-contribution plan: held for
// one employee, with no contribution limit, no automatic withdrawals during the owner's life and
// no minimum or maximum withdrawal. Its yearly investment income is taxable to the employee as it
// is earned: after the plan's projection a temporary full account, run over the plan's own
// holdings, measures the interest, dividends and capital gains into three taxable children.
//
// Not the employee share plan of the further items (TEPSP).
#include <cstdint>

#include "items/plans/ZQFnRRIF.h"

namespace zq {

class TEPSPPlan : public TDCP {
public:
  using TDCP::TDCP;
  static TItemClass ClassInfo();

  // ---- fields, in declared order ----
  double fCompanyOwn = 0;
  TFinItem* TaxableDividends = nullptr;     // role child (class -74)
  TFinItem* TaxableInterests = nullptr;     // role child (class -75)
  TFinItem* TaxableCapitalGains = nullptr;  // role child (class -76)
  TFinItem* ACB = nullptr;                  // role child (class -55)

  // ---- overrides ----
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void ApplyRate() override;
  std::int32_t CalcWDSTARTYear() override;
  std::int32_t CalcWDStartDefValue(TSharesList* slOwners, std::int32_t DefValue) override;
  double CalcWDMinRate(std::int32_t Age, std::int32_t Year, double LastValue) override;
  double CalcWDMax(std::int32_t Age, std::int32_t Year, double Grow, double LastValue) override;
  bool ConLimited() override;
  bool IsLumpSumTaxed() override;
  bool WDAlreadyPayed() override;

  // ---- plan members ----
  // The owner is a principal and another party's profit-sharing plan has a principal owner with
  // employment income.
  bool CanContributeToSpousal();
  // Measures the year's taxable income by a temporary full account over the plan's holdings; the
  // plan's own children and balance are as before afterwards, on every path.
  void CalcTaxableIncome();
};

}  // namespace zq
