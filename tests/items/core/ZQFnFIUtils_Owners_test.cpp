// Owner queries over the owner flags of an item's owners (1 later owner, 2 owner, 4 joint).
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnCurrent.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

using Owners = std::vector<std::pair<TParty*, double>>;

// The flags go into the share slot of each entry as a number, so 6 means owner and joint together.
// The caller owns the list and may hand it on to an item.
std::unique_ptr<TItemOwners> MakeOwners(const Owners& owners) {
  auto l = std::make_unique<TItemOwners>();
  for (const auto& [p, f] : owners) l->AddShare(p, f);
  return l;
}

// fx has to stay the first member, because the pointers after it are initialised from it. In the
// tables Paul is party 2, Mary 3 and Kid 4, while -1 stands for the joint party.
class OwnerQueries : public ::testing::Test {
protected:
  PlanFixture fx;
  TParty* paul = fx.Paul;
  TParty* mary = fx.Mary;
  TParty* kid = fx.Kid;
};

// An empty list counts as no list, so the search goes on to the parent and returns the parent's
// own list, not a copy. It ends with null when no item on the way up has owners.
TEST_F(OwnerQueries, FindItemOwnersSkipsEmptyLists) {
  TFinItem* parent = fx.NewItem(102);
  parent->ItemOwners = MakeOwners({{paul, 2}});
  TFinItem* child = fx.NewItem(103, parent);
  child->ItemOwners = std::make_unique<TItemOwners>();
  EXPECT_EQ(TFinItem::FindItemOwners(child), parent->ItemOwners.get());
  EXPECT_EQ(TFinItem::FindItemOwners(nullptr), nullptr);
  TFinItem* lone = fx.NewItem(100);
  EXPECT_EQ(TFinItem::FindItemOwners(lone), nullptr);
}

TEST_F(OwnerQueries, GetOwnerFlagParty) {
  // The first entry with the owner or joint bit decides: an owner gives its party's ID, a joint
  // entry gives -1. If there is none, the result is -2. A flag of 1.6 is read as 2 and makes Kid
  // an owner; cut off to 1 it would give -2.
  struct Case {
    const char* name;
    Owners owners;
    std::int32_t expected;
  } cases[] = {
      {"owner before joint", {{fx.Mary, 2}, {fx.Paul, 4}}, 3},
      {"joint before owner", {{fx.Paul, 4}, {fx.Mary, 2}}, -1},
      {"both bits on one entry: joint wins", {{fx.Mary, 6}}, -1},
      {"later owner only", {{fx.Kid, 1}}, -2},
      {"empty", {}, -2},
      {"flags read rounded", {{fx.Kid, 1.6}}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto l = MakeOwners(c.owners);
    EXPECT_EQ(GetOwnerFlagParty(l.get()), c.expected);
  }
  EXPECT_EQ(GetOwnerFlagParty(nullptr), -2);
}

TEST_F(OwnerQueries, OwnersAllowParty) {
  // Kid beside Paul is the central case: a principal among the entries shuts out a non-principal
  // unless the call is lenient. Under an account with several flagged owners, lenient no longer
  // helps, and a flagged principal lets only the joint party through, so even Paul is refused.
  // With Kid 2 and Paul 1 just one owner is flagged, so the usual scan runs, and there Paul's
  // entry still shuts Kid out.
  struct Case {
    const char* name;
    Owners owners;
    std::int32_t party;
    bool lenient, allowBit1, underAccount;
    bool expected;
  } cases[] = {
      {"empty list allows anyone", {}, 4, false, false, false, true},
      {"sole principal owner", {{paul, 2}}, 2, false, false, false, true},
      {"non-principal beside a principal", {{kid, 2}, {paul, 2}}, 4, false, false, false, false},
      {"non-principal beside a principal, lenient", {{kid, 2}, {paul, 2}}, 4, true, false, false, true},
      {"principal beside a non-principal", {{kid, 2}, {paul, 2}}, 2, false, false, false, true},
      {"non-principal alone", {{kid, 2}}, 4, false, false, false, true},
      {"non-principal beside another non-principal", {{kid, 2}, {fx.NonParty, 2}}, 4, false, false, false, true},
      {"later owner needs AllowBit1", {{kid, 1}}, 4, false, false, false, false},
      {"later owner with AllowBit1", {{kid, 1}}, 4, false, true, false, true},
      {"party not in the list", {{paul, 2}}, 3, true, true, false, false},
      {"joint party needs the joint bit", {{paul, 2}, {mary, 2}}, -1, false, false, false, false},
      {"joint party with the joint bit", {{paul, 4}, {mary, 4}}, -1, false, false, false, true},
      {"joint-bit entry is no owner of its own", {{paul, 4}}, 2, false, false, false, false},
      // Under an investment account with several flagged owners.
      {"account: joint with a principal flagged", {{kid, 2}, {paul, 4}}, -1, false, false, true, true},
      {"account: joint without principals", {{kid, 2}, {fx.NonParty, 2}}, -1, false, false, true, false},
      {"account: party beside a principal", {{kid, 2}, {paul, 2}}, 4, true, false, true, false},
      {"account: principal itself flagged", {{paul, 2}, {mary, 2}}, 2, true, false, true, false},
      {"account: non-principals only", {{kid, 2}, {fx.NonParty, 2}}, 4, false, false, true, true},
      {"account: own entry only joint", {{kid, 4}, {fx.NonParty, 2}}, 4, false, false, true, false},
      {"account: one flagged owner scans as usual", {{kid, 2}, {paul, 1}}, 4, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto l = MakeOwners(c.owners);
    EXPECT_EQ(OwnersAllowParty(l.get(), c.party, c.lenient, c.allowBit1, c.underAccount), c.expected);
  }
  // A missing list allows anyone, just as an empty one does.
  EXPECT_TRUE(OwnersAllowParty(nullptr, 4, false, false, false));
}

TEST_F(OwnerQueries, AllItemsJointLetsTheJointPartyThrough) {
  auto l = MakeOwners({{paul, 2}});
  // Shows that the list alone refuses the joint party, so the change inside the block comes from
  // the guard.
  EXPECT_FALSE(OwnersAllowParty(l.get(), -1, false, false, false));
  {
    // The guard sets the global AllItemsJoint for this block only. If it were not put back on
    // leaving, the setting would leak into later tests.
    TAllItemsJointGuard on(true);
    EXPECT_TRUE(OwnersAllowParty(l.get(), -1, false, false, false));
    EXPECT_FALSE(OwnersAllowParty(l.get(), 3, false, false, false));  // only the joint party
  }
  EXPECT_FALSE(AllItemsJoint);
}

TEST_F(OwnerQueries, IsItemOwnedByPartyLenientCases) {
  // Entry type with ID 0, a primary bank account (948), the asset header class and the
  // investment account class.
  auto t0 = std::make_unique<TEntryType>();
  t0->ID = 0;
  t0->StoreType = 1;
  // Taken before the move, since t0 is empty afterwards. The chart keeps the type alive.
  TEntryType* type0 = t0.get();
  fx.Chart->lEntryTypes.Add(std::move(t0));
  TEntry* plainOwned = fx.AddEntry(500, 0, 1);
  TEntry* typeZero = fx.AddEntry(501, 0, 1);
  typeZero->EntryType = type0;
  TEntry* bank = fx.AddEntry(948, 0, 1);
  const int portfolioRow = ItemClassIndex(ItemClassOf(icl::TPortfolioX));
  // Row 0 is what the plain entries use. If the class lookup gave 0, the account would be just
  // another plain item and its rows would prove nothing.
  ASSERT_GT(portfolioRow, 0);
  TEntry* portfolio = fx.AddEntry(502, portfolioRow, 1);

  // Kid beside Paul is a pairing that refuses Kid in a strict call. When party 4 is accepted
  // without lenient, the reason must be the item's entry or its parent.
  auto coOwned = [&](TEntry* e, TFinItem* parent = nullptr) {
    TFinItem* item = fx.NewItem(e, parent);
    item->ItemOwners = MakeOwners({{kid, 2}, {paul, 2}});
    return item;
  };
  TFinItem* plain = coOwned(plainOwned);
  TFinItem* zero = coOwned(typeZero);
  TFinItem* bankItem = coOwned(bank);
  // Has no owner list of its own and a plain entry, so both the owners and the lenient treatment
  // must come from the bank account above it.
  TFinItem* underBank = fx.NewItem(plainOwned, bankItem);
  TFinItem* header = coOwned(fx.Entry(102));
  TFinItem* account = coOwned(portfolio);
  TFinItem* inAccount = fx.NewItem(plainOwned, account);

  // The two rows for party 2 in the account differ only in checkAccount: with the check Paul is
  // refused as a flagged principal, without it he is an owner as usual. A null item belongs to
  // nobody, although a null owner list allows anyone.
  struct Case {
    const char* name;
    TFinItem* item;
    std::int32_t party;
    bool lenient, checkAccount;
    bool expected;
  } cases[] = {
      {"co-owner beside a principal", plain, 4, false, false, false},
      {"asked lenient", plain, 4, true, false, true},
      {"entry type 0", zero, 4, false, false, true},
      {"primary bank account", bankItem, 4, false, false, true},
      {"child of a primary bank account", underBank, 4, false, false, true},
      {"asset header", header, 4, false, false, true},
      {"the principal co-owner", plain, 2, false, false, true},
      {"under an account, principal flagged", inAccount, 4, true, true, false},
      {"under an account, the item's party does not count", inAccount, 2, false, true, false},
      {"account check off", inAccount, 2, false, false, true},
      {"nil item", nullptr, 2, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsItemOwnedByParty(c.item, c.party, false, c.lenient, c.checkAccount), c.expected);
  }
}

TEST_F(OwnerQueries, IsItemOwnedByPartyThroughTheItemsOwnParty) {
  // Kid holds the joint bit only: the scan finds no owner entry, but the item's party is Kid.
  TFinItem* item = fx.NewItem(100);
  // The joint bit alone makes Kid no owner in the scan. The child below has no list and is judged
  // by this one, so its true result must come from the party of the item and not from the flags.
  item->ItemOwners = MakeOwners({{kid, 4}});
  ASSERT_EQ(item->GetPartyId(), 4);
  EXPECT_FALSE(OwnersAllowParty(item->ItemOwners.get(), 4, false, false, false));
  TFinItem* child = fx.NewItem(103, item);
  EXPECT_TRUE(IsItemOwnedByParty(child, 4));
}

TEST_F(OwnerQueries, FlagCounts) {
  auto l = MakeOwners({{paul, 2}, {mary, 4}, {kid, 1}, {nullptr, 2}});
  // The mask 6 matches either bit, not only both: Paul with 2, Mary with 4 and the entry without a
  // party make 3. Kid's 1 is outside the mask.
  EXPECT_EQ(CountOwnersWithFlags(l.get(), 6), 3);
  EXPECT_EQ(CountOwnersWithFlags(l.get(), 1), 1);
  EXPECT_EQ(CountOwnersWithFlags(nullptr, 7), 0);
  // Paul dies in 2060, Mary in 2065; the entry without a party never counts as living.
  EXPECT_EQ(CountLivingOwnersWithFlags(l.get(), 6, 2060), 2);
  // The year of death still counts as living, so Paul is in for 2060 and out from 2061, when only
  // Mary is left.
  EXPECT_EQ(CountLivingOwnersWithFlags(l.get(), 6, 2061), 1);
  EXPECT_EQ(CountLivingOwnersWithFlags(l.get(), 6, 2066), 0);
  EXPECT_TRUE(OwnersHaveFlag(l.get(), 3, 4));
  EXPECT_FALSE(OwnersHaveFlag(l.get(), 3, 2));
  // Here -1 means any entry, not the joint party: Kid's bit 1 is enough.
  EXPECT_TRUE(OwnersHaveFlag(l.get(), -1, 1));
  EXPECT_FALSE(OwnersHaveFlag(nullptr, -1, 7));
}

// The party needs the owner bit itself, and no other entry may have it. Joint or later-owner bits
// of others do no harm, but a joint bit does not make the party itself a sole owner.
TEST_F(OwnerQueries, IsSoleFlaggedOwner) {
  struct Case {
    const char* name;
    Owners owners;
    std::int32_t party;
    bool expected;
  } cases[] = {
      {"alone", {{paul, 2}}, 2, true},
      {"another party shares the owner bit", {{paul, 2}, {mary, 2}}, 2, false},
      {"another party with other bits only", {{paul, 2}, {mary, 4}, {kid, 1}}, 2, true},
      {"both joint", {{paul, 4}, {mary, 4}}, 2, false},
      {"only a later-owner entry", {{paul, 1}}, 2, false},
      {"party absent", {{mary, 2}}, 2, false},
      {"empty", {}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto l = MakeOwners(c.owners);
    EXPECT_EQ(IsSoleFlaggedOwner(l.get(), c.party), c.expected);
  }
}

// Compares only which parties occur. Order and shares may differ, as with 60/40 against 10/90, but
// a party missing on either side makes the lists unequal. Two empty lists are equal.
TEST_F(OwnerQueries, SamePayerParties) {
  TPay pay(2024);
  pay.AddShare(paul, 60);
  pay.AddShare(mary, 40);
  auto same = MakeOwners({{mary, 10}, {paul, 90}});
  auto fewer = MakeOwners({{paul, 100}});
  auto more = MakeOwners({{paul, 50}, {mary, 25}, {kid, 25}});
  EXPECT_TRUE(SamePayerParties(same.get(), &pay));
  EXPECT_FALSE(SamePayerParties(fewer.get(), &pay));
  EXPECT_FALSE(SamePayerParties(more.get(), &pay));
  TPay empty(2024);
  TSharesList none;
  EXPECT_TRUE(SamePayerParties(&none, &empty));
  EXPECT_FALSE(SamePayerParties(nullptr, &pay));
}

}  // namespace
