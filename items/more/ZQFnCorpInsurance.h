#pragma once
// Policies owned by corporations and trusts: a corporation's disability policy on an insured
// person (a fixed cover, a percentage of the salary it pays the insured, or the funding of a share
// buy-out), a corporation's critical-illness policy of one of three kinds, and the trust product's
// life policy, which adds nothing to a life policy.
#include <cstdint>

#include "items/loans/ZQFnHealthIns.h"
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

}  // namespace zq
