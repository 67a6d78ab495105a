#pragma once
// Private-corporation shares (TPCShares, an asset) and the shares of the linked corporation of a
// personal plan (TJQShares).
#include "items/assets/ZQFnAsset.h"

namespace zq {

class TPCShares : public TAsset {
public:
  using TAsset::TAsset;
  static TItemClass ClassInfo();
};

class TJQShares : public TPCShares {
public:
  using TPCShares::TPCShares;
  static TItemClass ClassInfo();
  // Whether the promissory-notes child shows (it has a non-zero pay).
  bool IsPromNodeVisible();
};

}  // namespace zq
