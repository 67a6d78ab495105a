// Default items and participant edits: the couple's joint items follow the number of principals.
#include <gtest/gtest.h>

#include "model/ZQFnModelData.h"
#include "tests/common/PlanFixture.h"

using namespace zq;
using zqtest::PlanFixture;

namespace {

struct DefaultsCallsGuard {
  TModelData::TCreateCalls saved = TModelData::CreateCalls();
  int quickPlan = 0;
  std::vector<bool> indOrJoint;
  DefaultsCallsGuard() {
    auto& c = TModelData::CreateCalls();
    c.SetQuickPlanSettings = [this](TModelData*, std::int32_t, bool, bool, bool, bool, bool) { ++quickPlan; };
    c.SetIndOrJointPA = [this](TModelData*, bool v) { indOrJoint.push_back(v); };
  }
  ~DefaultsCallsGuard() { TModelData::CreateCalls() = saved; }
};

}  // namespace

TEST(DefaultItems, JointEntriesGoWithTheSecondPrincipal) {
  PlanFixture fx;
  DefaultsCallsGuard calls;
  fx.AddEntry(-2334, ItemClassIndex(ItemClassOf(icl::TJointLSExp)), 2)->fHint = "Joint living expenses";
  TFinItem* joint = fx.NewItem(-2334);
  TFinItem* other = fx.NewItem(100);
  fx.Model->DeleteJointEntries();
  ASSERT_EQ(fx.Model->Count(), 1);
  EXPECT_EQ(fx.Model->Get(0), other);
  EXPECT_EQ(calls.quickPlan, 1);  // the deletion refreshed the quick-plan settings
  fx.Model->DeleteJointEntries();  // nothing left to delete
  EXPECT_EQ(fx.Model->Count(), 1);
  (void)joint;

  TModelData second(PROD_KX, nullptr, nullptr, nullptr, nullptr, "", fx.Chart.get());
  TCurrentModelGuard current(&second);
  second.ShareByVal = true;
  fx.Model->OnAddSecondPrincipalParty();
  EXPECT_TRUE(fx.Model->JointPrimaryAccountPlan);
  EXPECT_FALSE(second.ShareByVal);
  EXPECT_EQ(calls.indOrJoint, std::vector<bool>{true});
}

TEST(DefaultItems, OnlyPersonsGetDefaultItems) {
  PlanFixture fx;
  DefaultsCallsGuard calls;
  // A party that does not exist, and one whose status is not a person's: nothing happens.
  fx.Model->CreateDefItems(77, true, 0);
  fx.Model->Participants.Get(0)->fStatus = 10;
  fx.Model->CreateDefItems(1, true, 0);
  EXPECT_EQ(fx.Model->Count(), 0);
  EXPECT_EQ(calls.quickPlan, 0);
}
