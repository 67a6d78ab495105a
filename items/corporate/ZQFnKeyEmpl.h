#pragma once
// Expenses of a corporation tied to one employee (TRJKeyEmplExp) and the employee's salary
// (TRJEmpSal) with its automatic-salary range, the loss-of-key-employee expense (TRJEmpLossExp)
// and the plain salaries-and-wages item (TRJEmplSW).
#include <cstdint>

#include "items/core/ZQFnFinItem.h"

namespace zq {

class TCorporation;

class TRJKeyEmplExp : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TCorporation* Corp = nullptr;      // the paying corporation
  TParticipant* Employee = nullptr;  // nil allowed

  // "Corp" and "Employee" hold participant IDs; 0 for none.
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  // Whether the salary entry 5742 lists this item's entry in its "USEDBY" setting.
  bool IsBasedOnSalary() const;
};

class TRJEmpSal : public TRJKeyEmplExp {
public:
  using TRJKeyEmplExp::TRJKeyEmplExp;
  static TItemClass ClassInfo();

  std::int32_t AutoWDYearFrom = 0, AutoWDYearTo = 0;
  bool AutoWD = false;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  // The employee is the group of other employees (participant 1) when none is set.
  void AfterNewCreated(TSharesList* slOwners) override;
  // Ends the salary by a winding-up corporation's last business income, refreshes the health
  // policies and the corporation's payroll expenses (creating its pension plan and insurance items
  // when missing), and ends the salary in the employee's retirement month.
  bool FinishEdit() override;
  bool CanBeExcludeInclude() override { return true; }

  // The automatic-salary range: its years start at 0 and are drawn by the withdrawal step.
  void SetAutoWD(std::int32_t YearFrom, std::int32_t YearTo);
  // Adds a yearly draw; in the current year and the year of the end it is spread over the months
  // left. Outside the range or after the end it is ignored.
  void SetAutoWDValue(std::int32_t Year, double Value);
  void ClearAutoWD();
};

// A defined-benefit pension contribution for the employee: BSalRate % of the salary base up to
// the year's maximum pensionable earnings, ESalRate % of the rest.
class TRJDBPContrib : public TRJKeyEmplExp {
public:
  using TRJKeyEmplExp::TRJKeyEmplExp;
  static TItemClass ClassInfo();

  TFinItem* Contrib = nullptr;  // child of class -1
  double BSalRate = 0, ESalRate = 0, SalPcnt = 0;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  // Rebuilds the contributions from the employee's salaries at the corporation.
  void Calculate();
};

class TRJEmpLossExp : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TFinItem* HireCharge = nullptr;  // child of class -1
  TFinItem* Severance = nullptr;   // child of class -2

  void AfterLoaded() override;
  // One pay each in the year after the event, paid by the owning corporation; nothing when the
  // owner is not a corporation.
  void SetLossAmounts(double SeveranceVal, double HireChargeVal, TDateTime EventDate);
};

class TRJEmplSW : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
};

}  // namespace zq
