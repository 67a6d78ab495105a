#pragma once
// The corporation's further contribution plans for its employees: the supplementary pension's
// contributions (TRJSERP) with its key-employee header (TRJSERPHdr), the employee profit-sharing
// plan (TRJEPSP) and the group retirement savings plan (TRJRRSP); the supplementary pension
// itself (TSERP) and one key employee's benefits under it (TRJSERPBenefits).
#include <cstdint>
#include <vector>

#include "items/corporate/ZQFnCorpPension.h"
#include "items/corporate/ZQFnKeyEmpl.h"
#include "items/plans/ZQFnDBP.h"

namespace zq {

// A supplementary pension: a defined benefit plan whose benefit does not grow with the years of
// service.
class TSERP : public TDBP {
public:
  using TDBP::TDBP;
  static TItemClass ClassInfo();
  // The benefit stays as given, whatever the service years.
  double ApplyServYears(double ServiceYears, double Value) override;
};

// The supplementary pension of one key employee, kept under the corporation's key-employee item
// (TRJKeyEmplExp with Corp and Employee). The plan's yearly income becomes that item's expense.
class TRJSERPBenefits : public TSERP {
public:
  using TSERP::TSERP;
  static TItemClass ClassInfo();
  void CalcRates(bool ForceRecalc) override;
  // The employee's life-expectancy date; without an employee 12 months after today in the item's
  // fiscal year.
  TDateTime MaxDtEnd() override;
  // The pension projection; then the parent's pays become the plan's total income by year, paid
  // by the corporation, up to the year of the employee's disability or critical illness in such
  // a needs analysis.
  void ApplyRate() override;
  // The parent's employee; nil when the parent is not a key-employee item.
  TParticipant* FindOwner() override;
  // The employee's salaries at the corporation by year, prorated and rounded to whole dollars;
  // with FullYear a salary spread over the year is read whole. EntryIDs are not used.
  void FindEmpIncome(const std::vector<std::int32_t>& EntryIDs, bool FullYear, TIndDblList& List) override;

private:
  TRJKeyEmplExp* KeyParent() const;
};

class TRJSERP : public TRJPPContrib {
public:
  using TRJPPContrib::TRJPPContrib;
  static TItemClass ClassInfo();
  // No percent caps.
  void AfterLoaded() override;
  // The supplementary pension takes no bounds from the salaries.
  void SetContribBounds(const TFinItemList& lEmpSal) override;
  // The benefits of the employee: the only child of the employee's key-employee child, when that
  // is a supplementary-pension benefits item; nil otherwise (excluded items do not count).
  TFinItem* FindKeyEmpBenefits(const TParticipant* KeyEmployee);
};

class TRJSERPHdr : public TRJKeyEmplExp {
public:
  using TRJKeyEmplExp::TRJKeyEmplExp;
  static TItemClass ClassInfo();
  // The corporation becomes the first owner; then every benefits item below is made new too.
  void AfterNewCreated(TSharesList* slOwners) override;
};

class TRJEPSP : public TRJPPContrib {
public:
  using TRJPPContrib::TRJPPContrib;
  static TItemClass ClassInfo();
  // No percent caps.
  void AfterLoaded() override;
  // Follows the member's salary years first, then the plan's calculation.
  void Calculate() override;
  using TRJPPContrib::ShiftDate;
  // The member's salary years replace the dates when they are found.
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
};

class TRJRRSP : public TRJPPContrib {
public:
  using TRJPPContrib::TRJPPContrib;
  static TItemClass ClassInfo();
  // A member gets at most 18 % of the salary.
  void AfterLoaded() override;
  // The corporate retirement-savings dollar limit of the year.
  double MaxConConst(TModelData* Model, std::int32_t Year) override;
};

}  // namespace zq
