// The members of the plan model that the item core needs: the item list and lookups, the
// participant counters, the re-entrancy records, the nil-payer cleanup and the current values.
#include <gtest/gtest.h>

#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

TEST(ModelDataCore, NewModel) {
  TModelData md(PROD_KX, nullptr, nullptr, nullptr, nullptr, "FinItems.dat", nullptr);
  EXPECT_EQ(md.Count(), 0);
  EXPECT_EQ(md.LastItemID, 0);
  EXPECT_TRUE(md.CanSave);
  EXPECT_EQ(md.MaxJointYearCache(), -1);
  // -1 is the idle value of this year, and ClearAllDoing puts it back. The Year inside a record
  // idles at 0 instead.
  EXPECT_EQ(md.DoingEstateOverTimeCalcYear, -1);
  for (TDoingRec* r : md.DoingRecords()) EXPECT_FALSE(r->Act);
  EXPECT_EQ(md.GetPartyNewID(), -1);
}

TEST(ModelDataCore, DoingRecordsAreCleared) {
  TModelData md(PROD_RJ, nullptr, nullptr, nullptr, nullptr, "", nullptr);
  // A reference into the model, so the changes below are made to the model's own record and the
  // clearing shows through it.
  TDoingRec& r = md.DoingAutoWDForHoldingCompany;
  r.Act = true;
  r.PartyID = 5;
  r.Year = 2030;
  r.FirstCalcForYear = true;
  r.ProvID = 7;
  md.DoingBalanceCalc.Act = true;
  md.DoingBalanceCalcAfterAutoWD = true;
  md.DoingEstateOverTimeCalcYear = 2040;
  md.ClearAllDoing();
  for (TDoingRec* d : md.DoingRecords()) {
    EXPECT_FALSE(d->Act);
    EXPECT_EQ(d->PartyID, 0);
    EXPECT_EQ(d->Year, 0);
    EXPECT_EQ(d->ProvID, 0);
  }
  // Code that sets a record going again cannot rely on this flag being false; it has to assign it.
  EXPECT_TRUE(md.DoingAutoWDForHoldingCompany.FirstCalcForYear);  // other fields stay
  // This flag and the year below are plain members outside DoingRecords(), so the loop above does
  // not cover them.
  EXPECT_FALSE(md.DoingBalanceCalcAfterAutoWD);
  EXPECT_EQ(md.DoingEstateOverTimeCalcYear, -1);
}

TEST(ModelDataCore, ParticipantCounters) {
  PlanFixture fx;
  // Paul, Mary and the three bodies have status 1 and IDs of 2 or above, the non-party does not;
  // in a personal plan the bodies are no principals.
  EXPECT_EQ(fx.Model->PrincipalCount(), 2);
  // The 5 matches the participants counted in the note above: Paul and Mary plus three bodies. A
  // model without participants answers -1.
  EXPECT_EQ(fx.Model->GetPartyNewID(), 5);
  EXPECT_EQ(fx.Model->GetParticipantByID(3), fx.Mary);
  EXPECT_EQ(fx.Model->GetParticipantByID(77), nullptr);
}

TEST(ModelDataCore, LookupsInTreeOrder) {
  PlanFixture fx;
  TFinItem* a = fx.NewItem(100);
  TFinItem* b = fx.NewItem(100, a);
  TFinItem* c = fx.NewItem(100);
  b->SetUID(42);
  EXPECT_EQ(fx.Model->FindByID(b->ItemID()), b);
  EXPECT_EQ(fx.Model->FindByUID(42), b);
  EXPECT_EQ(fx.Model->FindByID(999), nullptr);
  a->SetisExclude(true);  // its child is excluded with it
  EXPECT_EQ(fx.Model->FindByID(b->ItemID()), nullptr);
  EXPECT_EQ(fx.Model->FindByID(b->ItemID(), true), b);
  EXPECT_EQ(fx.Model->FindByID(c->ItemID()), c);
  std::vector<TFinItem*> order;
  // The walk goes depth first, a parent before its children, and still visits a and b although a
  // is excluded; only FindByID hides them by default.
  fx.Model->ForEachItem([&](TFinItem* i) { order.push_back(i); });
  EXPECT_EQ(order, (std::vector<TFinItem*>{a, b, c}));
}

TEST(ModelDataCore, SampleItemsInTheIndexesAndTheTree) {
  PlanFixture fx;
  fx.AddSampleItems();
  EXPECT_EQ(fx.Model->Count(), 3);
  EXPECT_EQ(fx.Model->GetFinItemListByEntryID(100)->Count(), 2);
  EXPECT_EQ(fx.Model->GetFinItemListByClass(ItemClassByName("TAsset"))->Get(0), fx.HeaderAsset);
  EXPECT_EQ(fx.Account2->GetPartyId(), 2);      // the parent's owner
  EXPECT_EQ(fx.HeaderAsset->GetPartyId(), -1);  // owned jointly
  EXPECT_EQ(fx.Model->FindByID(fx.HeaderAsset->ItemID()), fx.HeaderAsset);
  fx.Model->Clear();
  EXPECT_EQ(fx.Model->Count(), 0);
  // The entry's list is still there after Clear, but empty, so the index must be emptied together
  // with the tree.
  EXPECT_EQ(fx.Model->GetFinItemListByEntryID(100)->Count(), 0);
}

TEST(ModelDataCore, DeleteNilPayersAndFinancing) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  TPay* pay = fx.AddPay(item, 2024, 10, {{fx.Paul, 50}});
  // The qualified call goes straight to the base list's AddShare, and the cast selects the
  // overload that takes a party. This plants the nil payer that the cleanup has to remove while
  // keeping Paul's share.
  pay->TSharesList::AddShare(static_cast<TParty*>(nullptr), 50);
  fx.Model->DeleteNilPayers();
  ASSERT_EQ(pay->Count(), 1);
  EXPECT_EQ(pay->Get(0)->Party, fx.Paul);

  struct Case {
    std::int32_t Row;
    bool Financing;
  } cases[] = {{5, true}, {27, true}, {40, false}, {19, true}, {55, true}, {42, true}, {0, false}, {1, false}};
  // Each case gets a fresh entry, numbered from 800, whose class is the registry row under test: 5
  // is TMortgage and counts as financing, 40 is TAnnuity and does not.
  std::int32_t id = 800;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Row);
    TFinItem* i = fx.NewItem(fx.AddEntry(id++, c.Row, 2));
    EXPECT_EQ(TModelData::IsFinancing(i), c.Financing);
  }
}

TEST(CurrentValues, GuardsRestore) {
  TModelData md(PROD_KX, nullptr, nullptr, nullptr, nullptr, "", nullptr);
  ASSERT_EQ(CurrentModel, nullptr);
  {
    // The guards put the earlier values back when the block ends, in reverse order of their
    // declaration. They need names: an unnamed temporary would restore at the end of its own
    // statement.
    TCurrentModelGuard g(&md);
    TCurPeopleIDGuard p(7);
    TSwitchGuard s(SavingDisabled, true);
    EXPECT_EQ(CurrentModel, &md);
    EXPECT_EQ(CurPeopleID, 7);
    EXPECT_TRUE(SavingDisabled);
  }
  EXPECT_EQ(CurrentModel, nullptr);
  EXPECT_EQ(CurPeopleID, 0);
  EXPECT_FALSE(SavingDisabled);
  EXPECT_EQ(AppModeCode, 7);
  EXPECT_FALSE(OpenPlanDatabaseIsConfidential());
}

}  // namespace
