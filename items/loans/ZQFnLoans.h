#pragma once
// Loans and insurance: the mortgage (TMortgage, an owned loan) and the life insurance policy
// (TInsurance, a financed item).
#include "items/core/ZQFnOwned.h"

namespace zq {

class TMortgage : public TOwned {
public:
  using TOwned::TOwned;
  static TItemClass ClassInfo();
};

class TInsurance : public TFinanced {
public:
  using TFinanced::TFinanced;
  static TItemClass ClassInfo();
};

}  // namespace zq
