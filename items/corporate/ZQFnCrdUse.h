#pragma once
// The use of a credit or loss carried forward (TCrdUse): which pool it draws on, whether the
// user types the yearly amounts or everything available is used, and the typed amounts.
#include <cstdint>

#include "foundation/ZQFnDecl_Lists.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"

namespace zq {

enum TCrdUseInpType : std::uint8_t { CrdUseINP_MAN, CrdUseINP_ALL };

class TCrdUse : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  TCrdUseType CrdUseType = CRDUSE_REGDON;
  TCrdUseInpType InpType = CrdUseINP_MAN;
  TIndDblList Values;  // year -> amount to use; -1 for no limit (never written)

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  // The pays are derived: they go before the base's step.
  bool FinishEdit() override;
};

}  // namespace zq
