#pragma once
// The item base classes of the core above TFinItem: owned items (TOwned), financed items
// (TFinanced), the asset header that groups the assets of one entry (TAssetHeader) and the item
// whose growth is capped (TMaxInflItem). Their own behaviour (estate roles, financing, additions)
// comes with the owned-and-financed items; here they carry what the item base reads of them.
#include "items/core/ZQFnFinItem.h"

namespace zq {

class TOwned : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  // The donation choice of the owner's estate: 4 to 0, -1 for none.
  std::int32_t IsDonation();
};

class TFinanced : public TOwned {
public:
  using TOwned::TOwned;
  static TItemClass ClassInfo();

  double MORTPERCENT = 0;     // the financed share of an expense (0.9 after loading)
  bool MORTASSET = false;     // the loan finances asset expenses
  TFinItem* Additions = nullptr;  // borrowed: the additions child
  TFinItem* BuySell = nullptr;    // borrowed: the buy-and-sell child
};

class TAssetHeader : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
};

class TMaxInflItem : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
};

}  // namespace zq
