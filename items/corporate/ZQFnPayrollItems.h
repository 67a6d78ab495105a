#pragma once
// The corporation's payroll expense items: the employer's public pension plan contributions
// (TRJCPP), employment insurance premiums (TRJEmplIns) and workers' compensation (TRJWCB), all
// computed each year from the corporation's salaries, and the two flat estimates (TRJCPPGE,
// TRJEmplInsGeneral). The per-salary formulas are in ZQFnPayroll.h.
#include <cstdint>
#include <vector>

#include "items/loans/ZQFnPersonalItems.h"

namespace zq {

class TCorporation;

class TRJGrpExp : public TIncomeExpenses {
public:
  using TIncomeExpenses::TIncomeExpenses;
  static TItemClass ClassInfo();

  TCorporation* Corp = nullptr;
  bool IsAuto = false;  // the amounts are computed from the salaries
  double Rate = 0;      // percent (workers' compensation)

  // "Corp" (participant ID), "Auto" (0/1) and "Rate" ("." decimals).
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterNewCreated(TSharesList* slOwners) override;
  // Rebuilds the pays from the salaries; the group base has nothing to compute.
  virtual void Calculate() {}
  virtual void SetDefaults() {}

protected:
  // A pay of the year paid in full by Corp.
  TPay* AddCorpPay(std::int32_t Year, std::int32_t RuleNo, double NomVal);
  // Adds the yearly totals as pays; a pay is a node unless its total rounds (to tens) as the
  // previous year's did, and the pay before a node is a node too.
  void AddYearTotals(std::int32_t First, std::int32_t Last, const std::vector<double>& Totals);
  // The first and last years of the salaries (the current year included).
  void SalaryYears(const TFinItemList& Salaries, std::int32_t& First, std::int32_t& Last) const;
  void CorpSalaries(TFinItemList& Salaries);
};

class TRJCPP : public TRJGrpExp {
public:
  using TRJGrpExp::TRJGrpExp;
  static TItemClass ClassInfo();

  double MaxEmplVal = 2564.0;  // the employer's yearly maximum of the estimate

  // MaxEmplVal is 2564.0 after every read; the stored value is not used.
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void Calculate() override;
  // The maximum pensionable earnings of the year, to the nearest hundred.
  double MaxEarnings(std::int32_t Year);
};

class TRJCPPGE : public TRJCPP {
public:
  using TRJCPP::TRJCPP;
  static TItemClass ClassInfo();
  void AfterNewCreated(TSharesList* slOwners) override;
};

class TRJEmplIns : public TRJGrpExp {
public:
  using TRJGrpExp::TRJGrpExp;
  static TItemClass ClassInfo();
  void AfterNewCreated(TSharesList* slOwners) override;
  void Calculate() override;
  // Whether the corporation resides in Quebec in the year.
  bool InQuebec(std::int32_t Year);
};

class TRJEmplInsGeneral : public TRJEmplIns {
public:
  using TRJEmplIns::TRJEmplIns;
  static TItemClass ClassInfo();
  void AfterNewCreated(TSharesList* slOwners) override;
};

class TRJWCB : public TRJGrpExp {
public:
  using TRJGrpExp::TRJGrpExp;
  static TItemClass ClassInfo();
  // The rate of the corporation's province in the current year (2.26 % elsewhere).
  void AfterNewCreated(TSharesList* slOwners) override;
  void Calculate() override;
};

}  // namespace zq
