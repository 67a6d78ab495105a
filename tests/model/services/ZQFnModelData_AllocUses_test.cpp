// The plan's uses of the user portfolios of its plan database, the recalculation of accounts whose
// allocations changed, and the retirement savings plans a party may contribute to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnDecl_AlcCls.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "portfolio/ZQPTTools.h"
#include "portfolio/ZQPTTools_User.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;
using zqtest::ClassEntry;
using zqtest::OwnedItem;
using zqtest::PlanFixture;

std::vector<std::string> Names(const TFinItemList& l) {
  std::vector<std::string> r;
  for (TFinItem* fi : l) r.push_back(fi->FName);
  return r;
}

TEST(ListRRSPSelfAndSpousal, OwnPlansThenTheSpousesSpousalPlans) {
  PlanFixture fx;
  auto plan = [&](TParty* owner, const char* name, int type) {
    TFinItem* fi = OwnedItem(fx, ClassEntry(fx, 300, icl::TRRSP), owner);
    fi->FName = name;
    ItemAs<TRRSP>(fi)->RRSPType = TRRSPType(type);
  };
  plan(fx.Paul, "Paul's", RRSP_RRSP);
  plan(fx.Mary, "Mary's spousal", RRSP_SPS);
  plan(fx.Paul, "Paul's spousal", RRSP_SPS);
  plan(fx.Mary, "Mary's", RRSP_RRSP);
  plan(fx.Paul, "Paul's locked-in", RRSP_LIRA);
  TFinItemList l;
  fx.Model->ListRRSPSelfAndSpousal(l, fx.Paul->ID, -1);
  EXPECT_EQ(Names(l), (std::vector<std::string>{"Paul's", "Paul's locked-in"}));
  fx.Model->ListRRSPSelfAndSpousal(l, fx.Paul->ID, fx.Mary->ID);
  EXPECT_EQ(Names(l), (std::vector<std::string>{"Paul's", "Paul's locked-in", "Mary's spousal"}));
}

TEST(ClearAllDoing, TheEstateYearGoesBackToMinusOne) {
  PlanFixture fx;
  fx.Model->DoingEstateOverTimeCalcYear = 2030;
  fx.Model->DoingAutoWD.Act = true;
  fx.Model->ClearAllDoing();
  EXPECT_EQ(fx.Model->DoingEstateOverTimeCalcYear, -1);
  EXPECT_FALSE(fx.Model->DoingAutoWD.Act);
}

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A plan database "M3db" with the plan's folder "M3" and another plan's folder "Other" (each
// holding its model file) and an emptied folder "Gone".
struct AllocPlan {
  zqtest::TempDir tmp;
  std::filesystem::path dbPath = tmp.Path() / "M3db";
  std::string db = dbPath.string() + "/";
  bool made = [this] {
    for (const char* f : {"M3", "Other", "Gone"}) std::filesystem::create_directories(dbPath / f);
    std::ofstream(dbPath / "M3" / "FinItems.dat") << "x";
    std::ofstream(dbPath / "Other" / "FinItems.dat") << "x";
    FreeAllocationLists();
    CreateAllocationLists();
    PendingAllocUses.clear();
    ResetUserPortfoliosBinding();
    return true;
  }();
  PlanFixture fx{PROD_KX, db + "M3/FinItems.dat"};
  ~AllocPlan() {
    FreeAllocationLists();
    CreateAllocationLists();
    PendingAllocUses.clear();
    ResetUserPortfoliosBinding();
  }
  static std::string Ref(std::uint32_t uid) { return "1|" + IntToStr62(uid) + "|0|"; }
  TFinItem* Account(std::int32_t id, std::uint32_t uid) {
    TFinItem* fi = OwnedItem(fx, ClassEntry(fx, 300, icl::TPortfolioX), fx.Paul);
    fi->SetItemID(id);
    fi->SpecProps().SetValue("CURHOLD", Ref(uid));
    return fi;
  }
  void LibraryAlloc(std::uint32_t uid, const std::string& name) {
    auto a = std::make_unique<TPortAllocation>();
    a->UID = uid;
    a->Name = name;
    a->AllocType = PAT_Basic;
    BasicAllocList->Add(std::move(a));
  }
};

TEST(UpdateUsedAllocations, EachUseRecordedOnceAndStaleUsesDropped) {
  AllocPlan t;
  t.LibraryAlloc(77, "Growth");
  // A copy still held for this plan's old item and for a plan whose folder lost its model file.
  auto old = std::make_unique<TPortAllocation>();
  old->UID = 88;
  old->Name = "Old";
  old->AllocType = PAT_Basic;
  UserPortfolioList->AddObject("Gone:5,M3:99,", old.release());
  // Another plan's use stays: its folder holds a model file (the database's own name, which holds
  // "M3" too, is not touched when the folder is put in).
  auto other = std::make_unique<TPortAllocation>();
  other->UID = 99;
  other->AllocType = PAT_Basic;
  UserPortfolioList->AddObject("Other:4,", other.release());
  // Item 170 is handled first: its use must not hide item 17's.
  t.Account(170, 77);
  t.Account(17, 77);
  t.fx.Model->UpdateUsedAllocations();
  ASSERT_EQ(UserPortfolioList->Count(), 2);
  EXPECT_EQ(UserPortfolioList->Strings(0), "Other:4,");
  EXPECT_EQ(UserPortfolioList->Strings(1), "M3:170,M3:17,");
  const auto* copy = dynamic_cast<const TPortAllocation*>(UserPortfolioList->Objects(1));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Name, "Growth*");
  EXPECT_TRUE(copy->Third);
  EXPECT_EQ(t.fx.Model->SpecProps.Values("UsersAllocAdded"), "M3");
  EXPECT_TRUE(std::filesystem::exists(t.dbPath / "UP.dat"));
  // Running again changes nothing.
  t.fx.Model->UpdateUsedAllocations();
  EXPECT_EQ(UserPortfolioList->Strings(1), "M3:170,M3:17,");
}

TEST(UpdateUsedAllocations, AFailedWriteKeepsTheOldFileAndIsReported) {
  AllocPlan t;
  t.LibraryAlloc(77, "Growth");
  t.Account(17, 77);
  std::ofstream(t.dbPath / "UP.dat") << "old";
  // The new file cannot be made beside the old one.
  std::filesystem::create_directories(t.dbPath / "~UP.dat");
  EXPECT_ANY_THROW(t.fx.Model->UpdateUsedAllocations());
  EXPECT_EQ(ReadAll(t.dbPath / "UP.dat"), "old");
}

TEST(RecalculateEntiesUsedTQAllocations, RecalculatesAndSavesOnlyWhenAUseWasPending) {
  AllocPlan t;
  TFinItem* a = t.Account(17, 77);
  t.fx.Model->RecalculateEntiesUsedTQAllocations(a);
  EXPECT_FALSE(std::filesystem::exists(t.dbPath / "UP.dat"));
  // A drawn-from account keeps its values.
  a->ItemASSETAUTOWD = true;
  a->Ownership = t.fx.NewItem(100, a);
  t.fx.AddPay(a->Ownership, 2024, 1234, {{t.fx.Paul, 100}});
  MarkAllocUses("M3:17,");
  t.fx.Model->RecalculateEntiesUsedTQAllocations(nullptr);
  EXPECT_EQ(a->Ownership->NomValByYear(2024), 1234);
  EXPECT_FALSE(IsAllocUseMarked("M3", 17));
  EXPECT_TRUE(std::filesystem::exists(t.dbPath / "UP.dat"));
  EXPECT_FALSE(t.fx.Model->DoingRecalUsedAlloc.Act);
}

}  // namespace

namespace {

TEST(ExcludeFinItem, ExcludingAndIncludingAreLogged) {
  PlanFixture fx;
  fx.AddSampleItems();
  TModelData& md = *fx.Model;
  fx.Account->SetUID(4711);
  md.ExcludeFinItem(fx.Account);
  EXPECT_TRUE(fx.Account->isExclude());
  EXPECT_GE(md.FindLog(MDL_IEXC, 4711), 0);
  md.IncludeFinItem(fx.Account);
  EXPECT_FALSE(fx.Account->isExclude());
  EXPECT_GE(md.FindLog(MDL_IINC, 4711), 0);
}

TEST(HasAutoContribRRSP, AnyRRSPTickedForAnOwner) {
  PlanFixture fx;
  TFinItem* rrsp = OwnedItem(fx, ClassEntry(fx, 300, icl::TRRSP), fx.Paul);
  EXPECT_FALSE(fx.Model->HasAutoContribRRSP());
  // Ticked for someone who does not own the plan: no contribution is made.
  rrsp->SetContribChecked(fx.Mary->ID, true);
  EXPECT_FALSE(fx.Model->HasAutoContribRRSP());
  rrsp->SetContribChecked(fx.Paul->ID, true);
  EXPECT_TRUE(fx.Model->HasAutoContribRRSP());
  rrsp->SetisExclude(true);
  EXPECT_FALSE(fx.Model->HasAutoContribRRSP());
}

}  // namespace
