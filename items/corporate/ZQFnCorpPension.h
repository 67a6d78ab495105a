#pragma once
// The corporation's contributions to pension and profit-sharing plans for its employees
// (TRJPPContrib and its defined-contribution, defined-benefit and deferred profit-sharing plans).
// The plan's children say what each member gets (an amount, a percent of the member's salary or
// of the profit), under a key-employee child for one employee or as general children for the
// group of other employees (participant 1, paid from the group payroll, entry 5741). Each year's
// contributions land in the Received child, one pay whose payers are the members, capped by the
// plan's percents and the year's legal maximum; the plan's own pays are the corporation's expense.
#include <cstdint>
#include <memory>

#include "items/core/ZQFnFinItem.h"

namespace zq {

class TModelData;
class TParticipant;

// The corporate retirement-savings contribution limit of a year (the dollar limit indexed by the
// plan model); 0 without a model.
double RJRRSPMaxConConst(TModelData* md, std::int32_t Year);

// The first and last days of the years in which the employee draws a salary (entry 5742) in a
// corporate or trust plan; false unless both are found.
bool RJSalaryDates(TModelData* md, const TParticipant* Employee, TDateTime& StartDate, TDateTime& EndDate);

class TRJPPContrib : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TFinItem* Received = nullptr;  // child of class -1: one pay a year, the members as payers
  double MaxPcntSal = 0;         // a member gets at most this percent of the salary; 0 no cap
  double MaxPcntProf = 0;        // at most this percent of the profit; 0 no cap

  // ---- new virtual operations, in slot order ----
  // Dates the key-employee children by the employee's salary (lEmpSal) and enables their pays
  // within those years.
  virtual void SetContribBounds(const TFinItemList& lEmpSal);
  // Rebuilds Received and the plan's own pays from the owning corporation's salaries; nothing
  // without owners.
  virtual void Calculate();
  // The most a member may receive in the year.
  virtual double MaxCon(std::int32_t Year, std::int32_t PartyID);
  // The year's legal maximum: the money-purchase limit indexed by the plan model.
  virtual double MaxConConst(TModelData* Model, std::int32_t Year);

  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterChildDelete(TFinItem* FinItem) override;
  // Binds Received; both caps 0 (a plan kind then sets its own).
  void AfterLoaded() override;
  void AfterIncludeExclude() override;
  using TFinItem::ShiftDate;
  // The plan takes the dates; a child keeps a start or end of its own that lies inside them.
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;

  // The year's salary of the employee at the corporation over the key-employee items of lEmpSal;
  // a salary prorated over the year is read at its full yearly value.
  static double SumEmpSal(std::int32_t Year, const TFinItemList& lEmpSal, const TParty* Corp,
                          const TParticipant* Employee);
  // Appends the key-employee descendants of that employee that are not excluded (a match is not
  // searched further).
  void FindKeyEmpCon(TFinItemList& lResult, const TParticipant* KeyEmployee);
  // The first and last days of the salary years of the member of the last key-employee child that
  // is not excluded (corporate and trust plans only); false unless both are found.
  bool GetStartEndSalaryDates(TDateTime& StartDate, TDateTime& EndDate);
  // Received's pays from the first to the last year of the children's enabled pays.
  void CalcIncome(const TFinItemList& lGrpSal, const TFinItemList& lEmpSal);
  // Received's pay of the year from the members' contributions (Profit for the profit percents),
  // each member capped.
  void CalcIncomeYear(std::int32_t Year, const TFinItemList& lGrpSal, double Profit,
                      const TFinItemList& lEmpSal);

protected:
  // The party of the first owner share; nil without owners.
  TParty* FirstOwnerParty() const;
};

class TRJDCP : public TRJPPContrib {
public:
  using TRJPPContrib::TRJPPContrib;
  static TItemClass ClassInfo();
  // A member gets at most 18 % of the salary.
  void AfterLoaded() override;
};

class TRJDBP : public TRJPPContrib {
public:
  using TRJPPContrib::TRJPPContrib;
  static TItemClass ClassInfo();
  // A member gets at most 18 % of the salary.
  void AfterLoaded() override;
};

class TRJDPSP : public TRJPPContrib {
public:
  TRJDPSP(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  static TItemClass ClassInfo();

  // The corporation's other plans (retirement savings, defined contribution, defined benefit,
  // individual pension), gathered by Calculate; borrowed.
  std::unique_ptr<TFinItemList> lRPPCon;

  // At most 9 % of the salary and 9 % of the profit.
  void AfterLoaded() override;
  // Gathers the corporation's other plans, then the plan's calculation.
  void Calculate() override;
  // Half the limit less what the member receives in the other plans of the year; never below 0.
  double MaxCon(std::int32_t Year, std::int32_t PartyID) override;
  // Half the money-purchase limit.
  double MaxConConst(TModelData* Model, std::int32_t Year) override;
};

}  // namespace zq
