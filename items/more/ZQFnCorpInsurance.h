#pragma once
// The trust product's life insurance policy: a policy of its own class that adds nothing.
#include "items/loans/ZQFnInsurance.h"

namespace zq {

class TGQInsurance : public TInsurance {
public:
  using TInsurance::TInsurance;
  static TItemClass ClassInfo();
  void AfterNewCreated(TSharesList* slOwners) override { TInsurance::AfterNewCreated(slOwners); }
};

}  // namespace zq
