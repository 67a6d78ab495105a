#pragma once
// The farm savings account: a bank account into which the producer deposits a share of the
// farm's allowable net sales each year, matched by a government contribution of 1 % of the
// deposit, with the balance capped at four times the average allowable net sales and emptied by
// one automatic withdrawal in the last year. The part of a withdrawal above the producer's own
// deposits not yet withdrawn is taxable.
#include <cstdint>
#include <memory>

#include "foundation/ZQFnDecl_Lists.h"
#include "items/loans/ZQFnBankAccount.h"

namespace zq {

class TAgriInvestProgramCon : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  bool fCalculateContributions = true;
  double fContributionsPercent = 1;
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  // Every contribution child but the producer's deposit.
  bool ConType() const;
};

class TAgriInvestProgram : public TBankAccount {
public:
  using TBankAccount::TBankAccount;
  static TItemClass ClassInfo();

  double fAllowableCommoditiesSales = 0;
  double fAllowableCommoditiesPurchase = 0;
  double fSupplyManagedCommoditiesSales = 0;
  double fSupplyManagedCommoditiesPurchase = 0;
  double fMaxANS = 1000000;
  double fYourPastContrib = 0;
  std::unique_ptr<TIndDblList> lFarmingIncome;  // only while CalcAll runs
  TAgriInvestProgramCon* YourCon = nullptr;     // entry -9334
  TAgriInvestProgramCon* GovCon = nullptr;      // entry -9337
  TFinItem* TaxableIncome = nullptr;            // hint "Taxed Income"

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  double ContribInYear(std::int32_t Year, double Balance) override;
  double BalanceCapInYear(std::int32_t Year, double Balance) override;
  void CalcAll() override;
  void SetAccounts() override {}

  double GetAllowableNetSales(std::int32_t Year);
  double SupplyManagedCommoditiesNetSales() const;
  double AdjustedAllowableNetSales();
  double MaxANS();
};

}  // namespace zq
