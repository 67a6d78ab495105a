#pragma once
// The employee share purchase plan (TESPP): shares of the employer bought each year from a
// percentage of the employee's salary at a discount, with an employer part, dividends paid out or
// reinvested, sold in chosen years and wholly in the employee's life-expectancy year. It is an
// asset: its buy-sell, sale, capital-gain, rate and ownership children carry the results of its
// yearly projection (Calc), which clears and rebuilds them.
//
// TRetPlanESPP is the same plan held inside a registered plan: there the plan's contribution step
// buys the shares and the share plan does not project them.
#include <cstdint>
#include <memory>

#include "foundation/ZQFnDecl_Lists.h"
#include "items/assets/ZQFnAsset.h"

namespace zq {

class TESPP : public TAsset {
public:
  TESPP(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TESPP() override;
  static TItemClass ClassInfo();

  // ---- fields, in declared order ----
  TFinItem* Income = nullptr;          // dividends paid out (class -21)
  TFinItem* TaxIncome = nullptr;       // taxable dividends (class -22)
  TFinItem* TaxableBenefit = nullptr;  // taxable employment benefit (entry -9317)
  // The cost base by year is the asset's ACB child (hint "ACB").
  double Number = 0;                   // "Number": shares held at the start
  double CurrACB = 0;                  // "CurrACB"
  double PricePerShare = 0;            // "PricePerShare"
  double Discount = 0;                 // "Discount", percent
  double ConPcnt = 0;                  // "CONTRIB", percent of salary
  double ConEmpMatch = 0;              // "MATCH", percent of the employee's contribution
  double ConEmpSalary = 0;             // "COMSALARY", percent of salary
  bool isEmpMatch = true;              // "ISCOMMAT"
  double ConEmpMatchLimit = 0;         // "MATCHLIM"; 0 none
  double ConSalaryLimit = 0;           // "SALLIM"; 0 none
  double SGRate = 0;                   // "RATE", share price growth percent a year
  double DivPerShare = 0;              // "DIVPS"
  bool isForeign = false;              // "FRN"
  bool ReInvDiv = false;               // "ReInvDiv"
  TFinItem* EmpContrib = nullptr;      // employee contributions (class -23)
  bool OverrideSellPrice = false;      // "OVRPrice"
  std::unique_ptr<TIndDblList> SellNum;  // "SellNum": shares to sell by year
  std::unique_ptr<TIndDblList> SellVal;  // "SellVal": sale proceeds by year

  // ---- new virtual operation ----
  // The yearly projection; fills ShPrice and ShNumber by year when both are given.
  virtual void Calc(TIndDblList* ShPrice, TIndDblList* ShNumber);

  // The plan is held inside a registered plan.
  bool Registered() const;

  // ---- overrides ----
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void ApplyRate() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  double GetNowValue(bool Refresh) override;
  std::string GetTermsFinItemEntryName() override;
};

class TRetPlanESPP : public TESPP {
public:
  using TESPP::TESPP;
  static TItemClass ClassInfo();

  double CalcNumber = 0;
  double CalcPricePerShare = 0;

  // Contributions follow the share plan's own settings (in a tax-free savings account).
  bool ContribBasedOnESPPValues() const;

  void AfterNewCreated(TSharesList* slOwners) override;
  // The registered plan buys the shares: nothing to project here.
  void Calc(TIndDblList* ShPrice, TIndDblList* ShNumber) override;
};

}  // namespace zq
