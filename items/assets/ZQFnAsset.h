#pragma once
// Capital assets: the asset item (TAsset), the base of every asset with a cost base, capital
// gains, dispositions and transfers.
#include "items/core/ZQFnOwned.h"

namespace zq {

class TAsset : public TFinanced {
public:
  using TFinanced::TFinanced;
  static TItemClass ClassInfo();
};

}  // namespace zq
