// The item classes of the products' default charts: every entry whose item binds a value child
// (the yearly value of what is held or owed) posts that value through account expressions, so
// that it reaches the balance lines the engines and the reports read.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/ZQFnEntries_Default.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/corporate/ZQFnCDiv.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;

// The root entries of the product's default chart whose item binds a value child that posts
// nothing: its entry has no account expressions. The main bank accounts are left out: the engine
// posts their cash itself, into the entry account of their value child.
std::vector<std::string> ValueEntriesWithoutAccounts(TProduct Product) {
  TEntries chart(Product, "");
  LoadDefaultChart(chart);
  zqtest::PlanFixture fx(Product);
  std::vector<std::string> missing;
  for (int i = 0; i < chart.lEntries.Count(); ++i) {
    TEntry* e = fx.Entry(chart.lEntries[i]->EntryID);
    TFinItem* item = fx.NewItem(e);
    for (const auto& c : e->Children) fx.NewItem(c.get(), item);
    item->DecodeSpecProps();
    item->AfterLoaded();
    if (!item->Ownership || item->IsPrimaryAccount()) continue;
    if (item->Ownership->Entry()->Accounts.empty())
      missing.push_back(std::to_string(e->EntryID) + " " + e->fName + " (" + std::string(ItemClassForEntry(e)->ClassName()) +
                        "): value child " + std::to_string(item->Ownership->Entry()->EntryID));
  }
  return missing;
}

TEST(DefaultChartClasses, EveryValueThatAnItemHoldsPostsToTheBalance) {
  for (TProduct p : {PROD_KX, PROD_KXUS, PROD_RJ, PROD_GQ}) {
    SCOPED_TRACE(ProdConsts[p].NAME);
    EXPECT_EQ(ValueEntriesWithoutAccounts(p), std::vector<std::string>{});
  }
}

// A model file keeps an item's owners only when its entry's type stores owners, and its pays only
// when the type stores pays. Every root entry of a default chart whose item binds a value child (a
// family: the child holds the pays) stores owners, and every root entry with children of its own
// that store pays does too, so that a plan read again knows whose each item is.
TEST(DefaultChartClasses, EveryFamilyRootKeepsItsOwnersInTheModelFile) {
  for (TProduct p : {PROD_KX, PROD_KXUS, PROD_RJ, PROD_GQ}) {
    SCOPED_TRACE(ProdConsts[p].NAME);
    TEntries chart(p, "");
    LoadDefaultChart(chart);
    zqtest::PlanFixture fx(p);
    std::vector<std::string> withoutOwners;
    for (int i = 0; i < chart.lEntries.Count(); ++i) {
      TEntry* e = fx.Entry(chart.lEntries[i]->EntryID);
      bool childPays = false;
      for (const auto& c : e->Children) childPays = childPays || (c->EntryType && c->EntryType->StoreType == 2);
      if (!childPays) continue;
      if (!e->EntryType || e->EntryType->StoreType != 1) withoutOwners.push_back(std::to_string(e->EntryID) + " " + e->fName);
    }
    EXPECT_EQ(withoutOwners, std::vector<std::string>{});
  }
}

// An item whose entry posts values needs its owners after the plan is read again: a value is
// posted for the item's owners, and the engines find a person's or a corporation's item by its
// owners. A model file keeps an item's owners only when its entry's type stores owners, its pays
// only when it stores pays. Every root entry of a default chart that posts values, of a class of
// its own or none, therefore stores owners: a yearly item is a header that stores owners, its
// child (which keeps the entry ID the engines read) the pays.
TEST(DefaultChartClasses, EveryItemThatPostsValuesKeepsItsOwnersInTheModelFile) {
  for (TProduct p : {PROD_KX, PROD_KXUS, PROD_RJ, PROD_GQ}) {
    SCOPED_TRACE(ProdConsts[p].NAME);
    TEntries chart(p, "");
    LoadDefaultChart(chart);
    std::vector<std::string> losing;
    for (int i = 0; i < chart.lEntries.Count(); ++i) {
      const TEntry* e = chart.lEntries[i];
      if (e->Accounts.empty()) continue;
      if (!e->EntryType || e->EntryType->StoreType != 1) losing.push_back(std::to_string(e->EntryID) + " " + e->fName);
    }
    EXPECT_EQ(losing, std::vector<std::string>{});
  }
}

// The yearly items of a class of their own, added for their owner as a planner's screen adds them,
// are that owner's alone after the plan is saved and read again, found by the entry ID the engines
// read them by (an item that has lost its owners is found for every party).
TEST(DefaultChartClasses, TheYearlyClassItemsAreTheirOwnersAfterThePlanIsReadAgain) {
  struct Case {
    TProduct product;
    std::int32_t entry;
    bool corporate;  // owned by the corporation, else by Paul
  } cases[] = {
      {PROD_KX, 1448, false},    {PROD_KX, 1449, false},   {PROD_KX, 1202, false},
      {PROD_KX, 6800, false},    {PROD_KX, 6810, false},   {PROD_KXUS, -2337, false},
      {PROD_KXUS, 5540, false},  {PROD_KXUS, 6800, false}, {PROD_KXUS, 6810, false},
      {PROD_RJ, 5741, true},     {PROD_RJ, 5742, true},    {PROD_RJ, 1925, true},
      {PROD_RJ, 1926, true},     {PROD_RJ, 8590, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ProdConsts[c.product].NAME) + " " + std::to_string(c.entry));
    zqtest::PlanFixture fx(c.product);
    const std::int32_t owner = c.corporate ? fx.Corp->ID : fx.Paul->ID;
    TFinItem* item = fx.Model->AddEntry(nullptr, c.entry, owner);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(fx.Model->FindByEntryIDOwned({c.entry}, owner, true), item);
    zqtest::TempDir dir;
    const std::string file = dir.Str() + "/FinItems.dat";
    ASSERT_EQ(fx.Model->Save(file), TModelData::TSaveResult::Saved);
    auto again = fx.NewModel(file);
    again->Load();
    CurrentModel = again.get();
    TFinItem* read = again->FindByEntryIDOwned({c.entry}, owner, true);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ItemID(), item->ItemID());
    // An item without owners would be everyone's: it is its owner's alone.
    const TSharesList* owners = TFinItem::FindItemOwners(read);
    ASSERT_TRUE(owners && owners->Count() > 0);
    EXPECT_EQ(owners->Get(0)->Party->ID, owner);
    EXPECT_EQ(again->FindByEntryIDOwned({c.entry}, fx.Mary->ID, true), nullptr);
  }
}

// A corporation's dividend items of the entries the corporate engine reads by ID are the balance's
// dividend records of their kinds: what is declared on -1044, -1046 and -1047 is the capital,
// eligible and other dividend that the corporation owes, what -7313, -7314 and -8200 hold is paid.
TEST(DefaultChartClasses, TheCorporateDividendEntriesAreTheRecordsOfTheirKinds) {
  const std::pair<std::int32_t, TDivType> cases[] = {{-1044, DIV_CDA},    {-1046, DIV_GRIP},
                                                     {-1047, DIV_LRIP},   {-7313, DIV_CASH},
                                                     {-7314, DIV_CASH_PN}, {-8200, DIV_AUTOWD}};
  for (const auto& [entry, kind] : cases) {
    SCOPED_TRACE(entry);
    zqtest::PlanFixture fx(PROD_RJ);
    auto* d = dynamic_cast<TCDiv*>(fx.Model->AddEntry(nullptr, entry, fx.Corp->ID));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->DivType, kind);
  }
}

// The families that hold value bind a value child from the default chart, and the main bank
// accounts bind the cash positions the engine writes.
TEST(DefaultChartClasses, TheFamiliesBindTheirValueChildren) {
  struct Case {
    TProduct product;
    std::int32_t entry, valueChild;
  } cases[] = {
      {PROD_KX, 948, -2268},     {PROD_KX, 6213, -8995},    {PROD_KX, 2232, -223201},
      {PROD_KX, 1239, -123901},  {PROD_KX, 1, 1001},        {PROD_KX, 5000, 5001},
      {PROD_KXUS, 948, -2268},   {PROD_RJ, 948, -2268},     {PROD_GQ, 948, -2268},
      {PROD_GQ, 6242, -624201},  {PROD_RJ, 5000, 5001},     {PROD_GQ, 1, 1001},
      // registered plans, loans, a line of credit, deposits, policies, a rental, a business
      {PROD_KX, 9870, -987001},  {PROD_KX, 9850, -985001},  {PROD_KX, 9840, -984001},
      {PROD_KX, 9800, -980001},  {PROD_KX, 5098, -509801},  {PROD_KX, 9860, -986001},
      {PROD_KX, 5020, 5021},     {PROD_KX, 9500, 9501},     {PROD_KX, 9300, 9300},
      {PROD_KX, 9540, 9541},     {PROD_KX, 1475, 147501},   {PROD_KX, 1080, 108011},
      {PROD_KX, 615, 61501},     {PROD_KX, 6215, -621501},  {PROD_KXUS, 9500, 9501},
      {PROD_KXUS, 1080, 108011}, {PROD_RJ, 677, 67701},     {PROD_RJ, 6156, 6157},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ProdConsts[c.product].NAME) + " " + std::to_string(c.entry));
    zqtest::PlanFixture fx(c.product);
    TEntry* e = fx.Entry(c.entry);
    ASSERT_NE(e, nullptr);
    TFinItem* item = fx.NewItem(e);
    for (const auto& ch : e->Children) fx.NewItem(ch.get(), item);
    item->DecodeSpecProps();
    item->AfterLoaded();
    ASSERT_NE(item->Ownership, nullptr);
    EXPECT_EQ(item->Ownership->Entry()->EntryID, c.valueChild);
  }
}

}  // namespace
