#pragma once
// The plan fixture with the personal further items' entries, and items made with every role child
// of their entry.
#include <gtest/gtest.h>

#include "items/core/ZQFnFinItem.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {

class MoreFixture : public ::testing::Test {
protected:
  MoreFixture() { AddMoreEntries(*fx.Chart); }

  // An item of the entry with one child per child entry, bound (AfterLoaded) and, when Owner is
  // given, owned by it (owner flag 2).
  template <class T>
  T* Make(std::int32_t EntryID, zq::TParty* Owner = nullptr) {
    zq::TFinItem* item = fx.NewItem(EntryID);
    for (const auto& ce : fx.Entry(EntryID)->Children) fx.NewItem(ce.get(), item);
    if (Owner) {
      item->ItemOwners = std::make_unique<zq::TItemOwners>();
      item->ItemOwners->AddShare(Owner, 2);
    }
    item->AfterLoaded();
    T* t = zq::ItemAs<T>(item);
    EXPECT_NE(t, nullptr);
    return t;
  }
  // The child of the item made for that entry.
  zq::TFinItem* Child(const zq::TFinItem* Item, std::int32_t EntryID) const {
    for (zq::TFinItem* c : Item->Children)
      if (c->Entry() && c->Entry()->EntryID == EntryID) return c;
    return nullptr;
  }
  static double Nom(const zq::TFinItem* Item, std::int32_t Year) {
    const zq::TPay* p = Item ? Item->PayByYear(Year) : nullptr;
    return p ? p->NomVal() : -1;
  }

  PlanFixture fx;
};

}  // namespace zqtest
