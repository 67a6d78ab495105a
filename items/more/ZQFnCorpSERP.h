#pragma once
// The corporation's further contribution plans for its employees: the supplementary pension's
// contributions (TRJSERP) with its key-employee header (TRJSERPHdr), the employee profit-sharing
// plan (TRJEPSP) and the group retirement savings plan (TRJRRSP).
#include <cstdint>

#include "items/corporate/ZQFnCorpPension.h"
#include "items/corporate/ZQFnKeyEmpl.h"

namespace zq {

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
