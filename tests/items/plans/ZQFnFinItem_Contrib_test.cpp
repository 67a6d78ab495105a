// Contribution settings of every item: checks, percents, orders and the percents of single years.
#include <gtest/gtest.h>

#include <string>

#include "items/core/ZQFnFinItem.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "tests/items/plans/AccountTestUtil.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

// The defaults of an item without contribution settings: not checked for party 2 or for any owner
// (-1), and zero percents.
TEST(ContribSettings, NothingStoredMeansNothingTaken) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  EXPECT_FALSE(item->ContribChecked(2));
  EXPECT_FALSE(item->ContribChecked(-1));
  EXPECT_DOUBLE_EQ(item->ContribPercent(2), 0);
  EXPECT_DOUBLE_EQ(item->GetContribPercentByYear(2030, 2), 0);
  // Preset to a value no order would have, so the check shows that ContribOrder writes an empty
  // string rather than leaving its argument alone.
  std::string order = "?";
  item->ContribOrder(2, order);
  EXPECT_EQ(order, "");
}

TEST(ContribSettings, PercentsOfSingleYears) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  // The key packs party and year into one number: party 3 in 2031 gives 302031.
  EXPECT_EQ(TFinItem::ContribPercentByYearKey(2031, 3), 3 * 100000 + 2031);
  item->SetContribChecked(3, true);
  item->SetContribPercent(3, 25);
  // A zero is a percent of its own, not a missing entry: 2030 reads 0, while 2032, which has no
  // entry, falls back to the general 25.
  item->SetContribPercentByYear(2030, 3, 0);
  item->SetContribPercentByYear(2031, 3, 40);
  EXPECT_DOUBLE_EQ(item->GetContribPercentByYear(2030, 3), 0);
  EXPECT_DOUBLE_EQ(item->GetContribPercentByYear(2031, 3), 40);
  EXPECT_DOUBLE_EQ(item->GetContribPercentByYear(2032, 3), 25);
  EXPECT_DOUBLE_EQ(item->fContribPercentByYear->GetVal(3 * 100000 + 2031), 40);
  // The general percent again drops the year's own entry.
  item->SetContribPercentByYear(2030, 3, 25);
  // An entry equal to the general percent is not kept, which leaves the one for 2031.
  EXPECT_FALSE(item->fContribPercentByYear->ValueExists(3 * 100000 + 2030));
  EXPECT_EQ(item->fContribPercentByYear->Count(), 1);
  // A party that is not checked takes nothing in any year.
  item->SetContribChecked(3, false);
  // The check mark gates the reading. The stored 40 survives the unchecking, as the copy below
  // still finds it.
  EXPECT_DOUBLE_EQ(item->GetContribPercentByYear(2031, 3), 0);
  // The years' percents live in the settings text.
  item->EncodeSpecProps();
  // The copy receives nothing but the settings text, so its percents can only come from decoding
  // that text.
  TFinItem* copy = fx.NewItem(100);
  copy->SpecProps().Assign(item->SpecProps());
  copy->DecodeSpecProps();
  EXPECT_DOUBLE_EQ(copy->fContribPercentByYear->GetVal(3 * 100000 + 2031), 40);
}

TEST(ContribSettings, AnyOwnerUpTheParentChain) {
  PlanFixture fx;
  TFinItem* parent = fx.NewItem(100);
  TFinItem* child = fx.NewItem(100, parent);
  parent->ItemOwners = std::make_unique<TItemOwners>();
  parent->ItemOwners->AddShare(fx.Paul, 2);
  parent->ItemOwners->AddShare(fx.Mary, 2);
  // Mary is not checked yet, so neither owner taken from the parent counts.
  EXPECT_FALSE(child->ContribChecked(-1));
  child->SetContribChecked(fx.Mary->ID, true);
  EXPECT_TRUE(child->ContribChecked(-1));  // the child's own owner list is empty
  // Once the child has an owner of its own, the parent's list is no longer used. Mary is still
  // checked on the child, but she is not among its owners.
  child->ItemOwners = std::make_unique<TItemOwners>();
  child->ItemOwners->AddShare(fx.Kid, 2);
  EXPECT_FALSE(child->ContribChecked(-1));  // its own owners hold now
}

TEST(ContribSettings, RemovingKeepsTheOrders) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  item->SetContribChecked(2, true);
  item->SetContribPercent(2, 10);
  item->SetContribOrder(2, "3");
  item->RemoveContribChecked();
  EXPECT_EQ(item->SpecProps().IndexOfName("ContribChecked2"), -1);
  EXPECT_EQ(item->SpecProps().IndexOfName("ContribPercent2"), -1);
  std::string order;
  item->ContribOrder(2, order);
  EXPECT_EQ(order, "3");
}

TEST(ContribSettings, ChangedItemIsLogged) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  // The status is emptied first, so the changed mark found below must come from SetChanged.
  item->SetStatus(TItemStatusSet{});
  item->SetChanged();
  EXPECT_TRUE(item->Status().Contains(isChanged));
  EXPECT_GE(fx.Model->FindLog(MDL_IEDT, item->UID()), 0);
}

TEST(ContribSettings, AccountHasAContributionYear) {
  PlanFixture fx;
  zqtest::AddAccountEntries(*fx.Chart);
  TPortfolio* a = zqtest::LoadedAccount(fx, 2232, fx.Paul);
  struct Case {
    const char* name;
    bool checked;
    double general, otherPartysYear;
    bool expected;
  } cases[] = {
      {"not checked", false, 50, 0, false},
      {"a general percent", true, 50, 0, true},
      {"nothing anywhere", true, 0, 0, false},
      {"a year's percent of any party", true, 0, 10, true},
  };
  // All cases share one account, so the entries for single years are cleared each time; otherwise
  // the 2030 percent could leak into a later case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a->fContribPercentByYear->Clear();
    a->SetContribChecked(2, c.checked);
    a->SetContribPercent(2, c.general);
    // Party 3 is checked in every case. The first case therefore shows that another party's check
    // mark does not stand in for party 2's, and the last that a year's percent entered for party 3
    // does count for it.
    a->SetContribChecked(3, true);
    if (c.otherPartysYear) a->SetContribPercentByYear(2030, 3, c.otherPartysYear);
    EXPECT_EQ(a->HaveNonZiroContribYear(2), c.expected);
  }
}

}  // namespace
