#pragma once
// Bound capital assets made in a plan fixture, for the tests of the asset family and of those
// that read assets (principal residences, savings plans for a first home).
#include <initializer_list>
#include <utility>

#include "items/assets/ZQFnAsset.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {

using AssetOwners = std::initializer_list<std::pair<zq::TParty*, double>>;

// An asset of the entry (one of AddAssetEntries) with one child per role entry, bought for Price
// at the start of StartYear and held by the owners until the end of EndYear (one ownership pay a
// year), bound.
inline zq::TAsset* NewAsset(PlanFixture& fx, zq::TEntry* Entry, int StartYear, int EndYear, double Price,
                            AssetOwners owners) {
  zq::TFinItem* item = fx.NewItem(Entry);
  item->SetdtStart(zq::EncodeDate(StartYear, 1, 1));
  item->SetdtEnd(zq::EncodeDate(EndYear, 12, 31));
  for (const auto& c : Entry->Children) {
    zq::TFinItem* ch = fx.NewItem(c.get(), item);
    ch->SetdtStart(item->dtStart());
    ch->SetdtEnd(item->dtEnd());
  }
  auto* a = zq::ItemAs<zq::TAsset>(item);
  a->DecodeSpecProps();
  a->AfterLoaded();
  for (int y = StartYear; y <= EndYear; ++y) fx.AddPay(a->Ownership, y, 0, owners);
  a->BuySell->SpecProps().SetValue("BUY", std::to_string(Price));
  a->SetValue(Price);
  a->BuySell->SetValue(Price);
  fx.AddPay(a->BuySell, StartYear, Price, owners);
  return a;
}

}  // namespace zqtest
