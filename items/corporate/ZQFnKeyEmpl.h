#pragma once
// Expenses of a corporation tied to one employee (TRJKeyEmplExp) and the employee's salary
// (TRJEmpSal) with its automatic-salary range, the loss-of-key-employee expense (TRJEmpLossExp)
// and the plain salaries-and-wages item (TRJEmplSW), and the retirement-savings contribution for a
// key employee (TRJKeyEmplExpRRSP).
#include <cstdint>

#include "items/core/ZQFnFinItem.h"

namespace zq {

class TCorporation;
class TInsNeedHdr;
struct TInsNeedHdrRJLCorpRec;
struct TInsNeedHdrRJDCorpRec;
struct TInsNeedHdrRJCICorpRec;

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

  // ---- new virtual operation ----
  // An insured event of the employee (the need header's date) ends the expense on 31 December of
  // that year, then the edit is notified and finished. Nothing without an employee.
  virtual void ApplyInsEvent(TInsNeedHdr* InsNeedHdr);
};

// A retirement-savings contribution for a key employee: each year's amount is kept within the
// corporate limit and 18 % of the employee's salary at the owning corporation.
class TRJKeyEmplExpRRSP : public TRJKeyEmplExp {
public:
  using TRJKeyEmplExp::TRJKeyEmplExp;
  static TItemClass ClassInfo();
  // Caps the pays, marks the nodes and notifies; nothing at all without owners or employee.
  void NotifyEdit() override;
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
  // The amounts of a corporation's need record (no severance for a death); both 0 for a record
  // without corporation.
  void Init(const TInsNeedHdrRJLCorpRec& CorpRec, TDateTime EventDate);
  void Init(const TInsNeedHdrRJDCorpRec& CorpRec, TDateTime EventDate);
  void Init(const TInsNeedHdrRJCICorpRec& CorpRec, TDateTime EventDate);
};

class TRJEmplSW : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
};

}  // namespace zq
