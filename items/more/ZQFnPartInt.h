#pragma once
// An inventory whose value now is entered under "CV".
#include "items/core/ZQFnFinItem.h"

namespace zq {

class TInventory : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  double GetNowValue(bool Refresh) override;
};

}  // namespace zq
