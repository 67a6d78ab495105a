#pragma once
// The kinds of life insurance policy: each changes a few steps of TInsurance (the binding of some
// role children, one more computation after the projection, or when a premium counts as paid).
//   TInsurance100, TInsuranceOT  the policy as it is
//   TInsuranceGT                 group term cover with employer-paid premiums
//   TInsuranceDeductible         premiums deducted for a policy assigned as collateral; the base
//                                of TInsuranceWL (whole life), TInsuranceUL (universal life),
//                                TInsuranceULPlus (a fund added to the benefit) and TInsuranceOT
#include "items/loans/ZQFnInsurance.h"

namespace zq {

class TInsurance100 : public TInsurance {
public:
  using TInsurance::TInsurance;
  static TItemClass ClassInfo();
};

class TInsuranceGT : public TInsurance {
public:
  using TInsurance::TInsurance;
  static TItemClass ClassInfo();
  TFinItem* EmployerExpense = nullptr;  // entry hint "Employer-paid premiums"
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  // After the projection each employer-paid pay's properties hold the part of it that covers
  // the benefit above 50,000.
  void ApplyRate() override;
  // Unless "ASSOC" is set, a premium counts only in a year the insured is employed.
  bool IsPremPaid(std::int32_t Year) override;
};

class TInsuranceDeductible : public TInsurance {
public:
  using TInsurance::TInsurance;
  static TItemClass ClassInfo();
  TFinItem* PremiumsDeduction = nullptr;      // class -51
  TFinItem* PremiumsDeductionGIFI = nullptr;  // class -53
  void AfterLoaded() override;
  // After the projection: the part of the cost of insurance the collateral loans make deductible.
  void ApplyRate() override;
  bool DeductionPAvailable();
  bool DeductionPEnabled();
  bool DeductionBAvailable();
  bool DeductionBEnabled();
  double DeductionPercent() const;
  void SetDeductionPercent(double Value);

protected:
  void ApplyDeduction();
};

class TInsuranceWL : public TInsuranceDeductible {
public:
  using TInsuranceDeductible::TInsuranceDeductible;
  static TItemClass ClassInfo();
  void AfterNewCreated(TSharesList* slOwners) override;
};

class TInsuranceUL : public TInsuranceDeductible {
public:
  using TInsuranceDeductible::TInsuranceDeductible;
  static TItemClass ClassInfo();
  // The death benefit is the child of class 63, a value that grows within a cap.
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void ApplyRate() override;
};

class TInsuranceULPlus : public TInsuranceDeductible {
public:
  using TInsuranceDeductible::TInsuranceDeductible;
  static TItemClass ClassInfo();
  TFinItem* BenefValCalc = nullptr;  // class -8: the benefit with the fund, less the bank loans
  TFinItem* FundVal = nullptr;       // class -7
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  // The projection runs on the fund in place of the cash value, then the benefit adds the fund.
  void ApplyRate() override;
  double GetBenefVal(std::int32_t Year) override;
  void SetTransferFrom(TInsurance* Source) override;
};

class TInsuranceOT : public TInsuranceDeductible {
public:
  using TInsuranceDeductible::TInsuranceDeductible;
  static TItemClass ClassInfo();
};

}  // namespace zq
