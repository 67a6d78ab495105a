// Adding an entry for a party under the model's own ownership rules: the chain of parent items it
// builds, the parties it refuses, and the primary-account portfolios and the couple's joint
// account that are made through it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQException.h"
#include "tests/common/PlanFixture.h"

using namespace zq;
using zqtest::PlanFixture;

namespace {

// A chart chain root 150 (owners) > middle 151 (owners) > leaf 152 (pays), each entry allowed to
// have its parents made; one item of an entry per party. The bodies are removed so that the
// principals are Paul and Mary.
struct AeFixture : PlanFixture {
  explicit AeFixture(TProduct product = PROD_KX) : PlanFixture(product) {
    RemoveBodies();
    Root = Chain(150, 1, nullptr, "Root");
    Middle = Chain(151, 1, Root, "Middle");
    Leaf = Chain(152, 2, Middle, "Leaf");
    Type(1)->Multi = false;
    Type(2)->Multi = false;
  }
  TEntry* Chain(std::int32_t id, int storeType, TEntry* parent, const std::string& hint) {
    TEntry* e = AddEntry(id, 0, storeType, FP_ALL, parent);
    e->fHint = hint;
    e->I_T = 1;
    e->I_A = 1;
    e->I_B = 1;
    return e;
  }
  TFinItem* Add(std::int32_t entry, std::int32_t who, bool* found = nullptr) {
    bool f = false;
    TFinItem* item = Model->AddEntry(nullptr, entry, who, f);
    if (found) *found = f;
    return item;
  }
  TEntry* Root = nullptr;
  TEntry* Middle = nullptr;
  TEntry* Leaf = nullptr;
};

std::string OwnerIDs(const TFinItem* item) {
  std::string s;
  if (const TSharesList* o = TFinItem::FindItemOwners(item))
    for (int i = 0; i < o->Count(); ++i) s += std::to_string(o->Get(i)->Party->ID) + " ";
  return s;
}

}  // namespace

TEST(AddEntryChain, BuildsTheMissingParentsAndThenFindsTheItem) {
  AeFixture fx;
  bool found = true;
  TFinItem* leaf = fx.Add(152, fx.Paul->ID, &found);
  ASSERT_NE(leaf, nullptr);
  EXPECT_FALSE(found);
  EXPECT_EQ(leaf->oEntry, fx.Leaf);
  ASSERT_NE(leaf->FParent, nullptr);
  EXPECT_EQ(leaf->FParent->oEntry, fx.Middle);
  ASSERT_NE(leaf->FParent->FParent, nullptr);
  TFinItem* root = leaf->FParent->FParent;
  EXPECT_EQ(root->oEntry, fx.Root);
  // Only the root is a top-level item of the model; the chain carries Paul as owner.
  ASSERT_EQ(fx.Model->Count(), 1);
  EXPECT_EQ(fx.Model->Get(0), root);
  EXPECT_EQ(OwnerIDs(leaf), "2 ");
  EXPECT_TRUE(IsItemOwnedByParty(leaf, fx.Paul->ID));

  // Asked again, the item is found and nothing is made.
  const std::int32_t last = fx.Model->LastItemID;
  EXPECT_EQ(fx.Add(152, fx.Paul->ID, &found), leaf);
  EXPECT_TRUE(found);
  EXPECT_EQ(fx.Model->LastItemID, last);

  // Mary gets a chain of her own; a new leaf under an existing root of Mary's only adds what is
  // missing.
  TFinItem* maryRoot = fx.Add(150, fx.Mary->ID);
  ASSERT_NE(maryRoot, nullptr);
  EXPECT_NE(maryRoot, root);
  TFinItem* maryLeaf = fx.Add(152, fx.Mary->ID);
  ASSERT_NE(maryLeaf, nullptr);
  EXPECT_EQ(maryLeaf->FParent->FParent, maryRoot);
  EXPECT_EQ(fx.Model->Count(), 2);
  EXPECT_EQ(OwnerIDs(maryLeaf), "3 ");
}

TEST(AddEntryChain, ThePrincipalsTogetherOwnTheChainHalfEach) {
  AeFixture fx;
  fx.Model->CreateCorporation(0, true);  // a body of the couple's plan is no joint owner
  TFinItem* leaf = fx.Add(152, -1);
  ASSERT_NE(leaf, nullptr);
  const TSharesList* owners = TFinItem::FindItemOwners(leaf);
  ASSERT_NE(owners, nullptr);
  ASSERT_EQ(owners->Count(), 2);
  EXPECT_EQ(owners->Get(0)->Party, fx.Paul);
  EXPECT_EQ(owners->Get(1)->Party, fx.Mary);
  ASSERT_NE(leaf->Pays(), nullptr);
  ASSERT_GT(leaf->Pays()->Count(), 0);
  EXPECT_DOUBLE_EQ(leaf->Pays()->Get(0)->ShareVal(fx.Paul->ID), 50);
  EXPECT_DOUBLE_EQ(leaf->Pays()->Get(0)->ShareVal(fx.Mary->ID), 50);
}

TEST(AddEntryChain, ARefusedPartyGetsTheOwnerErrorAndNoItem) {
  struct Case {
    const char* rootParties;
    const char* leafParties;
    const char* who;
  } cases[] = {
      {"1", "", "child refused by the root entry"},
      {"", "1", "child refused by the leaf entry"},
      {"1;;A18", "", "child too young for the root entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    AeFixture fx;
    fx.Root->Parties = c.rootParties;
    fx.Leaf->Parties = c.leafParties;
    bool found = true;
    try {
      fx.Model->AddEntry(nullptr, 152, fx.Kid->ID, found);
      ADD_FAILURE() << "no error";
    } catch (const TModelData::EEntryOwner& e) {
      EXPECT_STREQ(e.what(), "This party cannot have this entry.");
    }
    EXPECT_FALSE(found);
    EXPECT_EQ(fx.Model->Count(), 0);
    EXPECT_EQ(fx.Model->LastItemID, 0);
    // A principal is let in, and the joint pseudo-party never.
    EXPECT_NE(fx.Add(152, fx.Paul->ID), nullptr);
    EXPECT_THROW(fx.Add(152, 1), TModelData::EEntryOwner);
    // An import adds what the party may not hold.
    bool f = false;
    EXPECT_NE(fx.Model->AddEntry(nullptr, 152, fx.Kid->ID, f, true), nullptr);
  }
}

TEST(AddEntryChain, ThePrimaryAccountIsMadeWhateverTheRules) {
  AeFixture fx;
  TEntry* account = fx.Chain(948, 1, nullptr, "Primary account");
  fx.Chain(949, 2, account, "Deposits");
  // With one joint account for the couple a principal may not hold a primary account of its own,
  // yet the account and what hangs under it are still made for it.
  fx.Model->JointPrimaryAccountPlan = true;
  EXPECT_FALSE(fx.Model->EntryCanBelongTo(account, fx.Paul->ID, -1));
  TFinItem* deposits = fx.Add(949, fx.Paul->ID);
  ASSERT_NE(deposits, nullptr);
  EXPECT_EQ(deposits->FParent->oEntry, account);
}

TEST(AddEntryChain, AnEntryThatMayNotHaveItsParentsMadeGivesNothing) {
  AeFixture fx;
  fx.Leaf->I_B = -1;
  EXPECT_EQ(fx.Add(152, fx.Paul->ID), nullptr);
  EXPECT_EQ(fx.Model->Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Primary-account portfolios and the couple's joint account

namespace {

// The primary account (948), its portfolio (2232) and the joint account (6213), investment
// accounts of the portfolio family.
struct PaFixture : AeFixture {
  explicit PaFixture(TProduct product = PROD_KX) : AeFixture(product) {
    for (auto [id, hint] : {std::pair{948, "Main Bank Account"}, std::pair{2232, "Non-registered"},
                            std::pair{6213, "Joint Account"}})
      Chain(id, 2, nullptr, hint)->ItemClassNo = ItemClassIndex(ItemClassOf(icl::TPortfolio));
    Entry(6213)->Parties = "-1";
    Entry(2232)->Parties = "-1,1";
  }
};

}  // namespace

TEST(AddEntryPortfolios, ANewPortfolioOfAPrincipalIsNamedAfterItsOwner) {
  PaFixture fx;
  TFinItem* mary = fx.Model->CreateNonRegPortForPrimaryAccount(fx.Mary, false);
  ASSERT_NE(mary, nullptr);
  EXPECT_EQ(mary->Name(), "Non-registered (Mary)");
  EXPECT_EQ(mary->SpecProps().Values("AUTOCREATEDBYPRACC"), "1");
  EXPECT_TRUE(IsItemOwnedByParty(mary, fx.Mary->ID));
  EXPECT_TRUE(mary->ItemASSETAUTOWD);
  EXPECT_TRUE(mary->ContribChecked(fx.Mary->ID));
  // Mary has one now: nothing more is made.
  EXPECT_EQ(fx.Model->CreateNonRegPortForPrimaryAccount(fx.Mary, false), nullptr);
  // A child may not hold the portfolio.
  EXPECT_EQ(fx.Model->CreateNonRegPortForPrimaryAccount(fx.Kid, true), nullptr);

  // Only personal plans put the owner's name in.
  PaFixture rj(PROD_RJ);
  TFinItem* p = rj.Model->CreateNonRegPortForPrimaryAccount(rj.Paul, false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Name(), "Non-registered");
}

TEST(AddEntryPortfolios, TheSecondPrincipalMakesTheFirstJointAccount) {
  PaFixture fx;
  TFinItem* paul = fx.Add(948, fx.Paul->ID);
  TFinItem* mary = fx.Add(948, fx.Mary->ID);
  ASSERT_TRUE(paul && mary && paul != mary);
  paul->SetValue(3000);
  mary->SetValue(1000);
  ASSERT_EQ(fx.Model->FindByEntryID({6213}, true), nullptr);

  fx.Model->OnAddSecondPrincipalParty();
  EXPECT_TRUE(fx.Model->JointPrimaryAccountPlan);
  TFinItem* joint = fx.Model->FindByEntryID({6213}, false);
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(joint->Name(), "Joint Account (Joint)");
  EXPECT_TRUE(IsItemOwnedByParty(joint, -1));
  EXPECT_TRUE(IsBankingAccount(joint));
  EXPECT_DOUBLE_EQ(joint->Value(), 4000);
  EXPECT_EQ(joint->SpecProps().Values("CV"), "4000");
  // The principals' own accounts hand over their value and are hidden.
  EXPECT_DOUBLE_EQ(paul->Value(), 0);
  EXPECT_EQ(mary->SpecProps().Values("Visible"), "0");
  // The couple's portfolio of the joint account.
  TFinItem* port = fx.Model->FindByEntryIDOwned(std::vector<std::int32_t>{2232}, -1, false);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->Name(), "Non-registered (Joint)");
  EXPECT_TRUE(port->ContribChecked(fx.Paul->ID));
  EXPECT_TRUE(port->ContribChecked(fx.Mary->ID));
}
