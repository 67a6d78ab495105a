#pragma once
// Policies owned by corporations and trusts: a corporation's disability policy on an insured
// person (a fixed cover, a percentage of the salary it pays the insured, or the funding of a share
// buy-out), a corporation's critical-illness policy of one of three kinds, the trust product's
// life policy, which adds nothing to a life policy, and the life policy held through the personal
// product's linked corporation (TJQLIInsurance): its death benefit at the first death (the last
// for a joint last-to-die policy, "TYPE" "3"), less the liabilities it repays, goes to the
// beneficiaries of that life the year after the death, with the premiums paid as the taxable
// part.
#include <cstdint>

#include "items/loans/ZQFnHealthIns.h"
#include "items/core/ZQFnOwned.h"
#include "items/loans/ZQFnInsurance.h"

namespace zq {

class TCorpDInsurance : public TDInsurance {
public:
  using TDInsurance::TDInsurance;
  static TItemClass ClassInfo();
  bool InsShares = false;  // "InsShares": the policy funds a share buy-out

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  // A buy-out pays a fixed amount once at the end of the first benefit year; other policies pay
  // for two years. Returned premiums go to the owning corporation.
  void AfterNewCreated(TSharesList* slOwners) override;
  // Unless it funds a buy-out the benefit is the insured's.
  void ApplyRate() override;
  double CoverageAmt(std::int32_t Year) override;
  bool BenefPaidNextYear() override { return false; }
};

enum TCorpCIInsType : std::int32_t { CORPCI_KEYEMP = 0, CORPCI_WLR = 1, CORPCI_SHR = 2 };

class TCorpCIInsurance : public TCIInsurance {
public:
  using TCIInsurance::TCIInsurance;
  static TItemClass ClassInfo();
  TCorpCIInsType CorpCIInsType = CORPCI_KEYEMP;  // "CorpCIInsType"

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  // Of the CORPCI_WLR kind the benefits are paid to the insured.
  void ApplyRate() override;
  bool BenefPaidNextYear() override { return false; }
};

class TGQInsurance : public TInsurance {
public:
  using TInsurance::TInsurance;
  static TItemClass ClassInfo();
  void AfterNewCreated(TSharesList* slOwners) override { TInsurance::AfterNewCreated(slOwners); }
};

class TJQLIInsurance : public TFinanced {
public:
  using TFinanced::TFinanced;
  static TItemClass ClassInfo();

  TFinItem* Benefits = nullptr;     // the insured persons (TInsBenefits) and their beneficiaries
  TFinItem* BenefVal = nullptr;     // class -3: the benefit by year
  TFinItem* Liabilities = nullptr;  // class -4
  TFinItem* Premiums = nullptr;     // class -5
  TFinItem* TaxIncome = nullptr;    // class -6
  double PremPaid = 0;              // "PremPaid": premiums paid before the plan

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override { TFinanced::AfterNewCreated(slOwners); }
  void ApplyRate() override;
  // The premiums paid up to the year: PremPaid and the premiums from the start year to Year.
  double GetTax(std::int32_t Year);
};

}  // namespace zq
