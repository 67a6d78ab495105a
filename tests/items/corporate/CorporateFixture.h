#pragma once
// A plan with the private-corporation entries and a maker of bound share and debt items, for the
// corporate tests.
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnPCDebt.h"
#include "items/corporate/ZQFnRedemptions.h"
#include "items/corporate/ZQFnPCShares.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {

struct CorporateFixture : PlanFixture {
  using Owners = std::initializer_list<std::pair<zq::TParty*, double>>;
  // ModelInfo, when given, is the plan's record (a needs plan names its kind there).
  explicit CorporateFixture(zq::TProduct product = zq::PROD_KX, zq::TModelInfoRec* ModelInfo = nullptr)
      : PlanFixture(product, "", nullptr, ModelInfo) {
    Entries = AddCorporateEntries(*Chart);
    Classes = AddShareClassEntries(*Chart);
  }

  // A share class of the fixture's corporation from StartYear to EndYear with these terms ("Shr"
  // text, ";" delimited; empty for none).
  zq::TCorpShare* NewClass(const std::string& Terms, int StartYear = 2020, int EndYear = 2040) {
    zq::TFinItem* item = NewItem(Classes.ShareClass);
    item->ItemOwners = std::make_unique<zq::TItemOwners>();
    item->ItemOwners->AddShare(Corp, 4);
    item->SetdtStart(zq::EncodeDate(StartYear, 1, 1));
    item->SetdtEnd(zq::EncodeDate(EndYear, 12, 31));
    for (const auto& c : Classes.ShareClass->Children) NewItem(c.get(), item);
    item->SpecProps().SetValue("Shr", Terms);
    item->DecodeSpecProps();
    item->AfterLoaded();
    return zq::ItemAs<zq::TCorpShare>(item);
  }

  // A dividend item of the kind, owned by the fixture's corporation, read from Settings.
  zq::TCDiv* NewDividends(zq::TDivType Kind, const std::string& Settings = "", zq::TEntry* Entry = nullptr) {
    zq::TFinItem* item = NewItem(Entry ? Entry : Classes.Dividends);
    item->ItemOwners = std::make_unique<zq::TItemOwners>();
    item->ItemOwners->AddShare(Corp, 4);
    item->SetdtStart(zq::EncodeDate(2020, 1, 1));
    item->SetdtEnd(zq::EncodeDate(2040, 12, 31));
    item->SpecProps().SetText(Settings);
    item->SpecProps().SetValue("DivType", std::to_string(Kind));
    item->DecodeSpecProps();
    return zq::ItemAs<zq::TCDiv>(item);
  }

  // The corporation's redemption list from 2020 to 2040, read from Settings.
  zq::TRedemptionsList* NewRedemptions(const std::string& Settings = "") {
    zq::TFinItem* item = NewItem(Classes.Redemptions);
    item->ItemOwners = std::make_unique<zq::TItemOwners>();
    item->ItemOwners->AddShare(Corp, 4);
    item->SetdtStart(zq::EncodeDate(2020, 1, 1));
    item->SetdtEnd(zq::EncodeDate(2040, 12, 31));
    item->SpecProps().SetText(Settings);
    item->DecodeSpecProps();
    return zq::ItemAs<zq::TRedemptionsList>(item);
  }

  // A holding in the class, of the fixture's corporation, held by the owners.
  zq::TCCShares* NewHolding(zq::TCorpShare* Class, int StartYear, int EndYear, Owners owners) {
    auto* h = zq::ItemAs<zq::TCCShares>(NewBound(Classes.Holding, StartYear, EndYear, owners));
    h->ItemOwners = std::make_unique<zq::TItemOwners>();
    for (const auto& [party, share] : owners) h->ItemOwners->AddShare(party, 4);
    h->CorpUid = Corp->UID;
    h->CorpShareId = Class ? Class->ItemID() : 0;
    h->EncodeSpecProps();
    h->DecodeSpecProps();
    return h;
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
  FxShareClassChart Classes;
};

}  // namespace zqtest
