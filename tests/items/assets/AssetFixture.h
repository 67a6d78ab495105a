#pragma once
// A plan with the capital-asset entries and a maker of bound assets, for the asset tests.
#include <initializer_list>
#include <utility>

#include "items/assets/ZQFnAsset.h"
#include "platform/ZQDateTime.h"
#include "tests/common/AssetItems.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {

struct AssetFixture : PlanFixture {
  using Owners = std::initializer_list<std::pair<zq::TParty*, double>>;
  explicit AssetFixture(zq::TProduct product = zq::PROD_KX) : PlanFixture(product) {
    Entries = AddAssetEntries(*Chart);
    Classes = AddClassAssetEntries(*Chart);
  }

  // An asset of the entry with one child per role entry, bought for Price at the start of
  // StartYear and held by the owners until the end of EndYear (one ownership pay a year), bound.
  zq::TAsset* NewAsset(zq::TEntry* Entry, int StartYear, int EndYear, double Price, Owners owners) {
    return zqtest::NewAsset(*this, Entry, StartYear, EndYear, Price, owners);
  }

  // A class asset (or part, eligible capital, franchise) of the entry with one child per role
  // entry, held from the start of StartYear to the end of EndYear, with one ownership pay in
  // StartYear and the additions child over the item's dates; bound.
  zq::TAsset* NewClassAsset(zq::TEntry* Entry, int StartYear, int EndYear, Owners owners) {
    zq::TFinItem* item = NewItem(Entry);
    item->SetdtStart(zq::EncodeDate(StartYear, 1, 1));
    item->SetdtEnd(zq::EncodeDate(EndYear, 12, 31));
    for (const auto& c : Entry->Children) {
      zq::TFinItem* ch = NewItem(c.get(), item);
      ch->SetdtStart(item->dtStart());
      ch->SetdtEnd(item->dtEnd());
    }
    auto* a = zq::ItemAs<zq::TAsset>(item);
    a->DecodeSpecProps();
    a->AfterLoaded();
    AddPay(a->Ownership, StartYear, 0, owners);
    return a;
  }

  FxAssetChart Entries;
  FxClassAssetChart Classes;
};

}  // namespace zqtest
