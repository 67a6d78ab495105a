#pragma once
// A plan with the private-corporation entries and a maker of bound share and debt items, for the
// corporate tests.
#include <initializer_list>
#include <utility>

#include "items/corporate/ZQFnPCDebt.h"
#include "items/corporate/ZQFnPCShares.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {

struct CorporateFixture : PlanFixture {
  using Owners = std::initializer_list<std::pair<zq::TParty*, double>>;
  explicit CorporateFixture(zq::TProduct product = zq::PROD_KX) : PlanFixture(product) {
    Entries = AddCorporateEntries(*Chart);
  }

  // An item of the entry with one child per child entry, from the start of StartYear to the end
  // of EndYear, held by the owners (one ownership pay a year), bound.
  zq::TFinItem* NewBound(zq::TEntry* Entry, int StartYear, int EndYear, Owners owners) {
    zq::TFinItem* item = NewItem(Entry);
    item->SetdtStart(zq::EncodeDate(StartYear, 1, 1));
    item->SetdtEnd(zq::EncodeDate(EndYear, 12, 31));
    for (const auto& c : Entry->Children) {
      zq::TFinItem* ch = NewItem(c.get(), item);
      ch->SetdtStart(item->dtStart());
      ch->SetdtEnd(item->dtEnd());
    }
    item->DecodeSpecProps();
    item->AfterLoaded();
    for (int y = StartYear; y <= EndYear; ++y) AddPay(item->Ownership, y, 0, owners);
    return item;
  }

  zq::TPCShares* NewShares(int StartYear, int EndYear, Owners owners, bool growing = false) {
    return zq::ItemAs<zq::TPCShares>(
        NewBound(growing ? Entries.GrowingShares : Entries.Shares, StartYear, EndYear, owners));
  }

  static zq::TPCSharesOpRec Op(zq::TPCSharesOpType type, zq::TDateTime date, double num, double price,
                               double cost = -1, double com = 0) {
    zq::TPCSharesOpRec op;
    op.OpType = type;
    op.Date = date;
    op.Num = num;
    op.Price = op.MarketValue = price;
    op.Cost = cost < 0 ? price : cost;
    op.Com = com;
    op.Total = num * price;
    return op;
  }

  FxCorporateChart Entries;
};

}  // namespace zqtest
