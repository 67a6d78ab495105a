#pragma once
// A plan with building-and-land entries and a maker of bound buildings, for the building tests.
#include <functional>

#include "items/assets/ZQFnAssetPreciable.h"
#include "items/assets/ZQFnBldLnd.h"
#include "items/loans/ZQFnLoans.h"
#include "platform/ZQDateTime.h"
#include "tests/items/assets/AssetFixture.h"

namespace zqtest {

struct BldLndFixture : AssetFixture {
  explicit BldLndFixture(zq::TProduct product = zq::PROD_KX) : AssetFixture(product) {
    Bld = AddBldLndEntry(*Chart, 120, 24);
    Bld612 = AddBldLndEntry(*Chart, 612, 24);
    AddLoanEntries(*Chart);
  }

  // A building of the entry with every role child (the parts with theirs), from Start to the end of
  // EndYear, bought for Price, owned by the owners (one ownership pay a year), bound.
  zq::TBldLnd* NewBuilding(zq::TEntry* Entry, zq::TDateTime Start, int EndYear, double Price, Owners owners,
                           zq::TFinItem* Parent = nullptr) {
    zq::TFinItem* item = NewItem(Entry, Parent);
    std::function<void(zq::TEntry*, zq::TFinItem*)> grow = [&](zq::TEntry* e, zq::TFinItem* it) {
      it->SetdtStart(Start);
      it->SetdtEnd(zq::EncodeDate(EndYear, 12, 31));
      for (const auto& c : e->Children) grow(c.get(), NewItem(c.get(), it));
    };
    grow(Entry, item);
    auto* b = zq::ItemAs<zq::TBldLnd>(item);
    for (zq::TFinItem* c : item->Children)
      if (auto* a = zq::ItemAs<zq::TAsset>(c)) {
        a->DecodeSpecProps();
        a->AfterLoaded();
      }
    b->DecodeSpecProps();
    b->AfterLoaded();
    for (int y = zq::YearOf(Start); y <= EndYear; ++y) AddPay(b->Ownership, y, 0, owners);
    b->BuySell->SpecProps().SetValue("BUY", std::to_string(Price));
    b->SetValue(Price);
    b->BuySell->SetValue(Price);
    AddPay(b->BuySell, zq::YearOf(Start), Price, owners);
    return b;
  }
  zq::TBldLnd* NewBuilding(int StartYear, int EndYear, double Price, Owners owners) {
    return NewBuilding(Bld, zq::EncodeDate(StartYear, 1, 1), EndYear, Price, owners);
  }

  zq::TMortgage* LoanOn(zq::TFinItem* Parent) {
    auto* loan = zq::ItemAs<zq::TMortgage>(NewItem(loans::kMortgage, Parent));
    for (const auto& ce : Entry(loans::kMortgage)->Children) NewItem(ce.get(), loan)->FName = ce->fName;
    loan->AfterLoaded();
    return loan;
  }

  zq::TEntry* Bld = nullptr;
  zq::TEntry* Bld612 = nullptr;
};

}  // namespace zqtest
