// The bank accounts, the credit card and the line of credit of every product's default chart, added
// to the product's corpus plan as a planner's screen adds them, with their settings, recalculated
// through the real pipeline and the product's engine: each balance, interest, payment and draw the
// item computes reaches the figures it belongs to, by the item's own amount, and nothing else moves
// them. A plan saved when the accounts and the card were root entries keeping no yearly pays reads
// them with their balances.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnBankAccount.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/CorpusPlansMore.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace zqtest {
namespace accounts {
namespace {

using namespace zq;

constexpr std::int32_t kPaul = 2, kMary = 3;
// The years checked: the couples both work, no automatic withdrawal draws for anyone.
constexpr std::int32_t kFrom = 2025, kTo = 2034;

using namespace wiring;
// A corpus plan over its product's default chart.
using Plan = CorpusPlan;

// ---- the settings a planner gives an item on its screen ----

// A deposit holding Balance today at the tiers of Rates ("" keeps the entry's own tiers).
void Deposit(TFinItem* Item, double Balance, const char* Rates) {
  auto* a = ItemAs<TBankAccount>(Item);
  ASSERT_NE(a, nullptr);
  a->SpecProps().SetValue("BAL", std::to_string(Balance));
  if (*Rates) a->SpecProps().SetValue("INT", Rates);
  a->CalcAll();
}

// A card carrying Balance from year to year, charged Rate percent a year on it.
void CardCarried(TFinItem* Item, double Balance, double Rate) {
  auto* c = ItemAs<TCreditCard>(Item);
  ASSERT_NE(c, nullptr);
  c->SpecProps().SetValue("PAYOPT", "0");
  c->SpecProps().SetValue("PAID", "0");
  c->SpecProps().SetValue("BAL", std::to_string(Balance));
  c->SpecProps().SetValue("INT", std::to_string(Rate));
  c->CalcAll();
}

// A card owing Balance today, paid Monthly a month at Rate percent a year until it is paid off.
void CardPaidOff(TFinItem* Item, double Balance, double Monthly, double Rate) {
  auto* c = ItemAs<TCreditCard>(Item);
  ASSERT_NE(c, nullptr);
  c->SpecProps().SetValue("PAYOPT", "1");
  c->SpecProps().SetValue("CURBAL", std::to_string(Balance));
  c->SpecProps().SetValue("MONTHPAY", std::to_string(Monthly));
  c->SpecProps().SetValue("INT", std::to_string(Rate));
  c->CalcAll();
}

// A line of credit as its screen made it, drawn Value in the year: the balance must follow the draw
// in whatever year of the line's life it falls.
void Drawn(Plan& P, TFinItem* Item, std::int32_t Year, double Value, std::int32_t Owner) {
  TParty* owner = P.md().GetParticipantByID(Owner);
  ASSERT_NE(Item->Ownership, nullptr);
  TFinItem* draws = ChildOfEntry(Item, 9507);
  ASSERT_NE(draws, nullptr);
  draws->ClearPays();
  P.fx.AddPay(draws, Year, Value, {{owner, 100}});
}

// The account's child of the entry takes Value in the year, the owner's.
void ChildPays(Plan& P, TFinItem* Item, std::int32_t Child, std::int32_t Year, double Value, std::int32_t Owner) {
  TFinItem* c = ChildOfEntry(Item, Child);
  ASSERT_NE(c, nullptr) << "the account has no child of entry " << Child;
  P.fx.AddPay(c, Year, Value, {{P.md().GetParticipantByID(Owner), 100}});
}

// ---- the rows ----

// Where a child's yearly value goes: figures of the item's owner, each moved by the value times
// the factor.
struct TGoes {
  std::int32_t Child;  // the child's entry (0: the item itself)
  std::vector<std::pair<const char*, double>> Figures;
};

struct TRow {
  std::int32_t Entry;
  const char* Where;
  std::int32_t Owner;
  std::function<void(Plan&, TFinItem*, std::int32_t Owner)> Settings;
  std::vector<TGoes> Goes;  // none: the item's values go nowhere
  TFinItem* Item = nullptr;
  std::function<void(TFinItem*)> Holds = nullptr;  // what the item must hold once recalculated
};

// A product's plan, the persons whose figures are checked and the figure of its return that takes
// the interest received ("TI1" for the Canadian taxable income).
struct TProductPlan {
  TProduct Product;
  const char* Folder;
  std::vector<std::int32_t> Persons;
  const char* Interest;
  bool Reserve = false;  // the couple holds the sweeps' cash reserve
};

// The rows the products share. The card rows of the personal products; a corporation's or a
// trust's card computes no balance (the card's projection is a person's), so there it goes nowhere.
std::vector<TRow> Rows(const TProductPlan& P, std::int32_t Owner, std::int32_t Other) {
  const char* in = P.Interest;
  const bool personal = P.Product == PROD_KX || P.Product == PROD_KXUS;
  std::vector<TRow> rows = {
      {9300, "savings account: its balance an investable asset A, FA; its interest cash I and taxable", Other,
       [](Plan&, TFinItem* fi, std::int32_t) { Deposit(fi, 20000, ""); },
       {{0, {{"A", 1}, {"FA", 1}}}, {9301, {{"I", 1}, {in, 1}}}}},
      {9310, "chequing account earning 1 %: its balance A, FA; its interest I and taxable", Owner,
       [](Plan&, TFinItem* fi, std::int32_t) { Deposit(fi, 3000, "999999999,1"); },
       {{0, {{"A", 1}, {"FA", 1}}}, {9311, {{"I", 1}, {in, 1}}}}},
  };
  if (personal) {
    rows.push_back({9320, "card carried at 18 %: its balance a liability L; its interest a cash expense E", Owner,
                    [](Plan&, TFinItem* fi, std::int32_t) { CardCarried(fi, 2000, 18); },
                    {{0, {{"L", 1}, {"E", 0.18}}}}});
    rows.push_back({9320, "card paid off at 200 a month: its balance L; its payments and pay-downs E", Owner,
                    [](Plan&, TFinItem* fi, std::int32_t) { CardPaidOff(fi, 4000, 200, 12); },
                    {{0, {{"L", 1}}}, {9321, {{"E", 1}}}, {9322, {{"E", 1}}}}});
  } else {
    rows.push_back({9320, "a body's card: no balance, nothing moves", Owner,
                    [](Plan&, TFinItem* fi, std::int32_t) { CardCarried(fi, 2000, 18); }, {}});
    // What a body takes out of its account is cash of its year.
    rows.push_back({9300,
                    "a body's savings account withdrawn 5,000 in 2027 and paid out 2,000 in 2029: the balance A, FA; "
                    "the withdrawal and the payment cash I",
                    Owner,
                    [](Plan& p, TFinItem* fi, std::int32_t o) {
                      ChildPays(p, fi, 9303, 2027, 5000, o);
                      ChildPays(p, fi, 9302, 2029, 2000, o);
                      Deposit(fi, 20000, "999999999,0");
                    },
                    {{0, {{"A", 1}, {"FA", 1}}}, {9302, {{"I", 1}}}, {9303, {{"I", 1}}}}});
  }
  rows.push_back({9500, "line of credit drawn 5,000: the draw cash I; the balance L; pay-downs, interest and fees E",
                  Owner, [](Plan& p, TFinItem* fi, std::int32_t o) { Drawn(p, fi, 2027, 5000, o); },
                  {{9501, {{"L", 1}}},
                   {9507, {{"I", 1}}},
                   {9502, {{"E", 1}}},
                   {9504, {{"E", 1}}},
                   {9506, {{"E", 1}}},
                   {9510, {{"E", 1}}}}});
  // A draw is owed until it is repaid: in no year does the balance fall by more than the principal
  // and the pay-downs of the year, so the draw of a later year is never cash without a liability.
  rows.back().Holds = [](TFinItem* Line) {
    for (std::int32_t y = kFrom; y <= kTo; ++y) {
      const double owed = ValueOf(Line, 9501, y - 1) + ValueOf(Line, 9507, y) - ValueOf(Line, 9503, y) -
                          ValueOf(Line, 9502, y);
      EXPECT_GE(ValueOf(Line, 9501, y), owed - 0.01) << "the line's balance of " << y;
    }
  };
  return rows;
}

void Sweep(const TProductPlan& P, std::int32_t Owner, std::int32_t Other) {
  Plan base(P.Product, CorpusFile(P.Folder));
  if (P.Reserve) base.HoldsReserve();
  base.Recalc();
  Plan t(P.Product, CorpusFile(P.Folder));
  if (P.Reserve) t.HoldsReserve();
  std::vector<TRow> rows = Rows(P, Owner, Other);
  for (TRow& r : rows) {
    SCOPED_TRACE(std::to_string(r.Entry) + " " + r.Where);
    bool found = false;
    r.Item = t.md().AddEntry(nullptr, r.Entry, r.Owner, found, false, true);
    ASSERT_NE(r.Item, nullptr);
    r.Settings(t, r.Item, r.Owner);
    t.md().CallItemAfterEdit(r.Item);
  }
  t.Recalc();
  CurrentModel = &t.md();

  using TKey = std::tuple<std::string, std::int32_t, std::int32_t>;
  std::map<TKey, double> expected;
  std::map<TKey, std::string> from;
  std::vector<std::string> figures;
  auto figure = [&figures](const char* F) {
    for (const std::string& f : figures)
      if (f == F) return;
    figures.push_back(F);
  };
  for (const char* f : {"A", "FA", "L", "I", "E", P.Interest}) figure(f);
  for (TRow& r : rows) {
    SCOPED_TRACE(std::to_string(r.Entry) + " " + r.Where);
    double held = 0;
    for (const TGoes& g : r.Goes)
      for (std::int32_t y = kFrom; y <= kTo; ++y) {
        const double v = ValueOf(r.Item, g.Child, y);
        held += std::fabs(v);
        for (const auto& [f, factor] : g.Figures) {
          expected[{f, y, r.Owner}] += factor * v;
          from[{f, y, r.Owner}] += " " + std::to_string(r.Entry) + "/" + std::to_string(g.Child);
        }
      }
    if (!r.Goes.empty()) {
      EXPECT_GT(held, 0) << "the row holds no value";
    }
    if (r.Holds) r.Holds(r.Item);
    // The item is its owner's (an account's or a card's header holds the owner).
    const TSharesList* owners = TFinItem::FindItemOwners(r.Item);
    ASSERT_TRUE(owners && owners->Count() == 1);
    EXPECT_EQ(owners->Get(0)->Party->ID, r.Owner);
    if (r.Goes.empty()) {
      for (std::int32_t y = kFrom; y <= kTo; ++y) EXPECT_NEAR(ValueOf(r.Item, 0, y), 0, 0.001) << y;
    }
  }
  for (const std::string& f : figures)
    for (std::int32_t y = kFrom; y <= kTo; ++y)
      for (std::int32_t id : P.Persons) {
        const TKey key{f, y, id};
        const double moved = t.Get(f, y, id) - base.Get(f, y, id);
        EXPECT_NEAR(moved, expected[key], 0.01) << f << " " << y << " of " << id << " from" << from[key];
      }
  if (P.Product == PROD_KX || P.Product == PROD_KXUS)
    for (std::int32_t y = kFrom; y <= kTo; ++y)
      for (std::int32_t id : P.Persons) {
        auto moved = [&](const char* a) { return t.Get(a, y, id) - base.Get(a, y, id); };
        EXPECT_NEAR(moved("NW"), moved("A") - moved("L") + moved("-2268"), 0.01) << y << " of " << id;
      }
}

// The personal products: the couple's net worth follows the items' assets and liabilities and the
// cash positions.
TEST(ChartWiringAccounts, TheCanadianCouplesAccountsCardsAndLineReachTheirFigures) {
  // Paul's, the couple holding the sweeps' cash reserve: without it the couple's cash runs short in
  // the years checked, and the solver's draws would move their figures by more than the rows do.
  Sweep({PROD_KX, "kx_couple", {kPaul, kMary}, "TI1", true}, kPaul, kPaul);
}

TEST(ChartWiringAccounts, TheUSHouseholdsAccountsCardsAndLineReachTheirFigures) {
  // Every row is Paul's, and his figures are checked: the couple's joint return shows its total
  // income for both, and Mary pays her part of the joint tax on his interest from her own account.
  Sweep({PROD_KXUS, "us_household", {kPaul}, "T1040s9"}, kPaul, kPaul);
}

TEST(ChartWiringAccounts, ACorporationsAccountsReachTheirFigures) {
  Sweep({PROD_RJ, "corporations", {corpus::kOpcoID}, "T125s8094"}, corpus::kOpcoID, corpus::kOpcoID);
}

TEST(ChartWiringAccounts, ATrustsAccountsReachTheirFigures) {
  Sweep({PROD_GQ, "family_trust", {corpus::kTrustID}, "T8s7pr"}, corpus::kTrustID, corpus::kTrustID);
}

// ---- a body's money moved out of its savings account into its cash ----

// A corporation's or a trust's savings account of 20,000 earning nothing, with and without one
// amount of a child in 2027: a withdrawal and a payment out of the account raise the body's cash
// position by what the account loses, and the net worth stays where it was in that year and after.
TEST(ChartWiringAccounts, ABodysWithdrawalAndPaymentMoveItsCashAndKeepItsNetWorth) {
  struct TCase {
    TProduct Product;
    const char* Folder;
    std::int32_t Body;
    std::int32_t Child;
  };
  const std::vector<TCase> cases = {
      {PROD_RJ, "corporations", corpus::kOpcoID, 9303},
      {PROD_RJ, "corporations", corpus::kOpcoID, 9302},
      {PROD_GQ, "family_trust", corpus::kTrustID, 9303},
      {PROD_GQ, "family_trust", corpus::kTrustID, 9302},
  };
  constexpr double kAmount = 5000;
  constexpr std::int32_t kYear = 2027;
  for (const TCase& k : cases) {
    SCOPED_TRACE(std::string(k.Folder) + " child " + std::to_string(k.Child));
    auto account = [&](Plan& P, bool WithPay) {
      bool found = false;
      TFinItem* fi = P.md().AddEntry(nullptr, 9300, k.Body, found, false, true);
      EXPECT_NE(fi, nullptr);
      if (!fi) return fi;
      if (WithPay) ChildPays(P, fi, k.Child, kYear, kAmount, k.Body);
      Deposit(fi, 20000, "999999999,0");
      P.md().CallItemAfterEdit(fi);
      P.Recalc();
      CurrentModel = &P.md();
      return fi;
    };
    Plan base(k.Product, CorpusFile(k.Folder));
    TFinItem* was = account(base, false);
    Plan t(k.Product, CorpusFile(k.Folder));
    TFinItem* now = account(t, true);
    ASSERT_TRUE(was && now);
    for (std::int32_t y = kYear; y <= kYear + 2; ++y) {
      auto moved = [&](const char* a) { return t.Get(a, y, k.Body) - base.Get(a, y, k.Body); };
      EXPECT_NEAR(ValueOf(now, 0, y) - ValueOf(was, 0, y), -kAmount, 0.01) << "the account in " << y;
      EXPECT_NEAR(moved("-2268"), kAmount, 0.01) << "the cash position in " << y;
      EXPECT_NEAR(moved("NW"), 0, 0.01) << "the net worth in " << y;
      EXPECT_NEAR(moved("I"), y == kYear ? kAmount : 0, 0.01) << "the cash income in " << y;
    }
  }
}

// ---- a contribution into a savings account ----

// A savings account of 20,000 earning nothing, with and without a contribution of 5,000 typed for
// 2027, its owner's, in every product's corpus plan: the contribution leaves the owner's cash
// position by what the account gains, that year and after, and the net worth stays.
TEST(ChartWiringAccounts, ATypedContributionLeavesTheCashAndKeepsTheNetWorth) {
  struct TCase {
    TProduct Product;
    const char* Folder;
    std::int32_t Owner;
    bool Reserve;  // the couple holds the sweeps' cash reserve, so that the solver draws nothing
  };
  const std::vector<TCase> cases = {
      {PROD_KX, "kx_couple", kPaul, true},
      {PROD_KXUS, "us_household", kPaul, false},
      {PROD_RJ, "corporations", corpus::kOpcoID, false},
      {PROD_GQ, "family_trust", corpus::kTrustID, false},
  };
  constexpr double kAmount = 5000;
  constexpr std::int32_t kYear = 2027;
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Folder);
    auto account = [&](Plan& P, bool WithPay) {
      if (k.Reserve) P.HoldsReserve();
      bool found = false;
      TFinItem* fi = P.md().AddEntry(nullptr, 9300, k.Owner, found, false, true);
      EXPECT_NE(fi, nullptr);
      if (!fi) return fi;
      if (WithPay) ChildPays(P, fi, 9304, kYear, kAmount, k.Owner);
      Deposit(fi, 20000, "999999999,0");
      P.md().CallItemAfterEdit(fi);
      P.Recalc();
      CurrentModel = &P.md();
      return fi;
    };
    Plan base(k.Product, CorpusFile(k.Folder));
    TFinItem* was = account(base, false);
    Plan t(k.Product, CorpusFile(k.Folder));
    TFinItem* now = account(t, true);
    ASSERT_TRUE(was && now);
    for (std::int32_t y = kYear - 1; y <= kYear + 2; ++y) {
      const double into = y < kYear ? 0 : kAmount;
      auto moved = [&](const char* a) { return t.Get(a, y, k.Owner) - base.Get(a, y, k.Owner); };
      EXPECT_NEAR(ValueOf(now, 0, y) - ValueOf(was, 0, y), into, 0.01) << "the account in " << y;
      EXPECT_NEAR(moved("-2268"), -into, 0.01) << "the cash position in " << y;
      EXPECT_NEAR(moved("NW"), 0, 0.01) << "the net worth in " << y;
    }
  }
}

// The owner's spare cash contributed automatically into a savings account of 20,000 earning
// nothing, the only line of the owner's contributions, beside a contribution of 5,000 typed for
// 2027, against the same account unmarked and without the typed one: what the account gains, the
// typed amount and the run's, leaves the owner's cash position, and the net worth stays; the run
// puts in what the year leaves beyond the typed amount, so that the cash falls in a year only by
// what the typed amount takes beyond the year's spare cash. (The trust's income is distributed:
// its spare cash is a withdrawal of 30,000 from the account in 2027.)
TEST(ChartWiringAccounts, AnAutomaticContributionLeavesTheCashOnce) {
  struct TCase {
    TProduct Product;
    const char* Folder;
    std::int32_t Owner;
    bool Reserve;
    double Withdrawn;
  };
  const std::vector<TCase> cases = {
      {PROD_KX, "kx_couple", kPaul, true, 0},
      {PROD_KXUS, "us_household", kPaul, false, 0},
      {PROD_RJ, "corporations", corpus::kOpcoID, false, 0},
      {PROD_GQ, "family_trust", corpus::kTrustID, false, 30000},
  };
  constexpr double kTyped = 5000;
  constexpr std::int32_t kYear = 2027;
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Folder);
    auto account = [&](Plan& P, bool Contributes) {
      if (k.Reserve) P.HoldsReserve();
      bool found = false;
      TFinItem* fi = P.md().AddEntry(nullptr, 9300, k.Owner, found, false, true);
      EXPECT_NE(fi, nullptr);
      if (!fi) return fi;
      if (k.Withdrawn > 0) ChildPays(P, fi, 9303, kYear, k.Withdrawn, k.Owner);
      if (Contributes) {
        ChildPays(P, fi, 9304, kYear, kTyped, k.Owner);
        fi->SetContribChecked(k.Owner, true);
        fi->SetContribPercent(k.Owner, 0);
      }
      Deposit(fi, 20000, "999999999,0");
      P.md().CallItemAfterEdit(fi);
      P.Recalc();
      CurrentModel = &P.md();
      return fi;
    };
    Plan base(k.Product, CorpusFile(k.Folder));
    TFinItem* was = account(base, false);
    Plan t(k.Product, CorpusFile(k.Folder));
    TFinItem* now = account(t, true);
    ASSERT_TRUE(was && now);
    auto* bank = ItemAs<TBankAccount>(now);
    ASSERT_NE(bank, nullptr);
    TParticipant* owner = t.Person(k.Owner);
    // What the run put in up to the year, from the plan's first year.
    double automatic = 0;
    for (std::int32_t y = kFrom - 5; y < kFrom; ++y) automatic += bank->AutoContribPart(y, owner);
    for (std::int32_t y = kFrom; y <= kTo; ++y) {
      automatic += bank->AutoContribPart(y, owner);
      const double typed = y == kYear ? kTyped : 0;
      const double into = ValueOf(now, 0, y) - ValueOf(was, 0, y);
      auto moved = [&](const char* a) { return t.Get(a, y, k.Owner) - base.Get(a, y, k.Owner); };
      auto change = [&](Plan& P) { return P.Get("-2268", y, k.Owner) - P.Get("-2268", y - 1, k.Owner); };
      EXPECT_NEAR(into, automatic + (y < kYear ? 0 : kTyped), 0.01) << "the account in " << y;
      EXPECT_NEAR(moved("-2268"), -into, 0.01) << "the cash position in " << y;
      EXPECT_NEAR(moved("NW"), 0, 0.01) << "the net worth in " << y;
      EXPECT_NEAR(change(t), std::min(0.0, change(base) - typed), 0.01) << "the cash of " << y;
    }
    EXPECT_GT(automatic, 1000) << "the run contributed";
  }
}

// ---- a plan saved with the older chart ----

// Restores the entry's type on every path.
struct TEntryTypeSwap {
  TEntry* Entry;
  TEntryType* Was;
  TEntryType* Now;
  TEntryTypeSwap(TEntry* E, TEntryType* T) : Entry(E), Was(E->EntryType), Now(T) { E->EntryType = T; }
  ~TEntryTypeSwap() { Entry->EntryType = Was; }
};

// The couple's savings account, chequing account and card saved as older charts kept them (a
// top-level item of the entry holding the owners and no yearly pays) read back under headers of
// their owners, with the balances of the same items made today, and the couple's figures are
// those of its record.
TEST(ChartWiringAccounts, APlanSavedWithTheOlderChartHoldsItsDepositsAndCardsBalances) {
  TempDir dir;
  const std::string file = dir.Str() + "/FinItems.dat";
  struct TWas {
    std::int32_t Entry, Owner, ItemID;
    std::map<std::int32_t, double> Balances;
  };
  std::vector<TWas> was = {{9300, kMary, 0, {}}, {9310, kPaul, 0, {}}, {9320, kPaul, 0, {}}};
  Plan record(PROD_KX, CorpusFile("kx_couple"));
  record.Recalc();
  {
    Plan t(PROD_KX, CorpusFile("kx_couple"));
    TEntries* chart = t.md().Entries();
    std::vector<std::unique_ptr<TEntryTypeSwap>> older;
    for (TWas& w : was) {
      TFinItem* item = t.md().FindByEntryIDOwned({w.Entry}, w.Owner);
      ASSERT_NE(item, nullptr) << w.Entry;
      TFinItem* header = item->Parent();
      ASSERT_NE(header, nullptr);
      w.ItemID = item->ItemID();
      for (std::int32_t y = kFrom; y <= kTo; ++y) w.Balances[y] = ValueOf(item, 0, y);
      EXPECT_GT(w.Balances[kFrom], 0) << w.Entry;
      // (The header's type keeps the owners.)
      older.push_back(std::make_unique<TEntryTypeSwap>(chart->GetEntryByID(w.Entry), header->Entry()->EntryType));
      std::unique_ptr<TFinItem> top = header->ExtractChild(item);
      top->ItemOwners = std::move(header->ItemOwners);
      top->ClearPays();
      t.md().Delete(t.md().IndexOf(header));
      t.md().Add(std::move(top));
    }
    ASSERT_EQ(t.md().Save(file), TModelData::TSaveResult::Saved);
  }
  Plan again(PROD_KX, file);
  for (const TWas& w : was) {
    SCOPED_TRACE(w.Entry);
    TFinItem* item = again.md().FindByEntryIDOwned({w.Entry}, w.Owner);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ItemID(), w.ItemID);
    ASSERT_NE(item->Parent(), nullptr);
    EXPECT_EQ(item->Parent()->Entry(), item->Entry()->Parent);
    const TSharesList* owners = TFinItem::FindItemOwners(item);
    ASSERT_TRUE(owners && owners->Count() == 1);
    EXPECT_EQ(owners->Get(0)->Party->ID, w.Owner);
    EXPECT_EQ(again.md().FindByEntryIDOwned({w.Entry}, w.Owner == kPaul ? kMary : kPaul), nullptr);
    for (const auto& [y, balance] : w.Balances) EXPECT_NEAR(ValueOf(item, 0, y), balance, 0.01) << y;
  }
  again.Recalc();
  for (const char* f : {"A", "FA", "L", "I", "E", "TI1", "NW"})
    for (std::int32_t y = kFrom; y <= kTo; ++y)
      for (std::int32_t id : {kPaul, kMary})
        EXPECT_NEAR(again.Get(f, y, id), record.Get(f, y, id), 0.01) << f << " " << y << " of " << id;
}

// A line of credit saved when its balance had a pay in the line's first year only reads with a
// balance pay in every year of its life, so a draw of a later year is owed as in a line made today.
TEST(ChartWiringAccounts, APlanSavedWithALineOfCreditOwnedInItsFirstYearOnlyOwesALaterDraw) {
  TempDir dir;
  const std::string file = dir.Str() + "/FinItems.dat";
  std::int32_t first = 0, last = 0;
  {
    Plan t(PROD_KX, CorpusFile("kx_couple"));
    TFinItem* line = t.md().FindByEntryIDOwned({9500}, kPaul);
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->Ownership && line->Ownership->Pays() && !line->Ownership->Pays()->Empty());
    line->Ownership->ClearPays(1);
    first = line->Ownership->Pays()->Get(0)->Year();
    last = YearOf(line->dtEnd());
    ASSERT_LT(first, 2027);
    ASSERT_GT(last, kTo);
    ASSERT_EQ(t.md().Save(file), TModelData::TSaveResult::Saved);
  }
  Plan again(PROD_KX, file);
  TFinItem* line = again.md().FindByEntryIDOwned({9500}, kPaul);
  ASSERT_NE(line, nullptr);
  for (std::int32_t y = first; y <= last; ++y) EXPECT_NE(line->Ownership->PayByYear(y), nullptr) << y;
  Plan record(PROD_KX, CorpusFile("kx_couple"));
  record.Recalc();
  Drawn(again, line, 2027, 5000, kPaul);
  again.md().CallItemAfterEdit(line);
  again.Recalc();
  EXPECT_GT(ValueOf(line, 9501, 2027), 4000);
  for (std::int32_t y = kFrom; y <= kTo; ++y) {
    EXPECT_NEAR(again.Get("L", y, kPaul) - record.Get("L", y, kPaul), ValueOf(line, 9501, y), 0.01) << y;
    EXPECT_NEAR(again.Get("I", y, kPaul) - record.Get("I", y, kPaul), ValueOf(line, 9507, y), 0.01) << y;
  }
}

}  // namespace
}  // namespace accounts
}  // namespace zqtest
