// Copying an item into other solutions of the plan database and duplicating it within its own:
// a copy made again replaces the earlier one, an investment account is updated in place, and bad
// indexes or solutions that cannot be loaded are refused with a message.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQException.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace copy_items_test {

using namespace zq;
using zqtest::ClassEntry;
using zqtest::OwnedItem;
namespace fs = std::filesystem;

// A plan database of three solutions: the source (0, the fixture's model) and two others (1 and
// 2) holding the same participants and no items.
struct Solutions {
  // The order of these members matters: the models need the directory, the guard needs the models,
  // and the fixture uses both. They are destroyed in reverse, so the fixture goes first and the
  // directory last.
  zqtest::TempDir dir;
  TModels models{dir.Str(), "", "Main"};
  TCurrentModelsGuard current{&models};
  std::unique_ptr<zqtest::PlanFixture> fx;

  Solutions() {
    // File and the code below use k as the index of a solution, so Add must hand out 0, 1 and 2 in
    // turn.
    for (int k = 0; k < 3; ++k) {
      const int i = models.Add("Solution " + std::to_string(k), -1, NEEDS_NONE, 0);
      models.Get(i)->FileNo = k;
      fs::create_directories(dir.Path() / models.DirName(i));
    }
    // This fixture stays in memory as the source solution. The ones for 1 and 2 live only long
    // enough to write their files, and the tests read those back through Load.
    fx = std::make_unique<zqtest::PlanFixture>(PROD_KX, File(0), nullptr, models.Get(0), &models);
    for (int k = 1; k < 3; ++k) {
      zqtest::PlanFixture empty(PROD_KX, File(k), nullptr, models.Get(k), &models);
      // A constructor cannot hold a fatal assertion, hence EXPECT.
      EXPECT_EQ(empty.Model->Save(), TModelData::TSaveResult::Saved);
    }
  }
  std::string File(int k) const { return (dir.Path() / models.DirName(k) / "FinItems.dat").string(); }
  // Solution k as its file holds it now.
  std::unique_ptr<TModelData> Load(int k) {
    // A new model is read from the file, so the checks see what was saved and not what a model
    // still holds in memory.
    auto md = fx->NewModel(File(k));
    md->Load();
    return md;
  }
  static std::vector<std::string> Names(const TModelData& md) {
    std::vector<std::string> r;
    // ForEachItem also visits children, so the list holds nested items as well as top-level ones.
    md.ForEachItem([&](TFinItem* fi) { r.push_back(fi->FName); });
    return r;
  }
};

TEST(CopyFinItemToOtherSolutions, CopyingTwiceLeavesOneCopy) {
  Solutions s;
  TFinItem* item = s.fx->NewItem(100);
  item->FName = "Savings";
  s.fx->AddPay(item, 2025, 700, {{s.fx->Paul, 100}});
  s.fx->Model->CopyFinItemToOtherSolutions(item, {1, 2});
  item->FName = "Savings";
  // Solution 1 now receives the item a second time and solution 2 does not; both must end up with
  // a single copy and its payment of 700.
  s.fx->Model->CopyFinItemToOtherSolutions(item, {1});
  for (int k : {1, 2}) {
    SCOPED_TRACE(k);
    auto md = s.Load(k);
    EXPECT_EQ(Solutions::Names(*md), std::vector<std::string>{"Savings"});
    ASSERT_EQ(md->Count(), 1);
    ASSERT_NE(md->Get(0)->PayByYear(2025), nullptr);
    EXPECT_EQ(md->Get(0)->PayByYear(2025)->NomVal(), 700);
  }
}

TEST(CopyFinItemToOtherSolutions, AnInvestmentAccountIsUpdatedInPlace) {
  Solutions s;
  TFinItem* account = OwnedItem(*s.fx, ClassEntry(*s.fx, 2232, icl::TPortfolio), s.fx->Paul);
  account->FName = "Portfolio";
  s.fx->Model->CopyFinItemToOtherSolutions(account, {1});
  // Renaming between the copies shows that the earlier copy is not found by its name: a match by
  // name would miss it and leave two accounts in the file.
  account->FName = "Portfolio renamed";
  s.fx->Model->CopyFinItemToOtherSolutions(account, {1});
  EXPECT_EQ(Solutions::Names(*s.Load(1)), std::vector<std::string>{"Portfolio renamed"});
}

// Account2 is a child of Financed, and solution 1 holds neither. Copying the child alone would
// leave it without a place, so the parent arrives at the top level with the child beneath it.
TEST(CopyFinItemToOtherSolutions, AChildWhoseParentHasNoCopyComesWithItsParent) {
  Solutions s;
  s.fx->AddSampleItems();
  s.fx->Account2->FName = "Child";
  s.fx->Financed->FName = "Parent";
  s.fx->Model->CopyFinItemToOtherSolutions(s.fx->Account2, {1});
  auto md = s.Load(1);
  ASSERT_EQ(md->Count(), 1);
  EXPECT_EQ(md->Get(0)->FName, "Parent");
  ASSERT_EQ(md->Get(0)->Children.Count(), 1);
  EXPECT_EQ(md->Get(0)->Children.Get(0)->FName, "Child");
}

TEST(CopyFinItemToOtherSolutions, BadIndexesAndUnreadableSolutionsAreRefused) {
  Solutions s;
  TFinItem* item = s.fx->NewItem(100);
  item->FName = "Savings";
  const std::string before = zqtest::ReadFileBytes(s.File(1));
  // Valid indexes are 0 to 2. Two of the lists begin with the valid 1, so an unchanged file of
  // solution 1 shows that the whole list is checked before any copy is written.
  for (std::vector<std::int32_t> bad : {std::vector<std::int32_t>{1, 3}, {-1}, {1, 99}}) {
    try {
      s.fx->Model->CopyFinItemToOtherSolutions(item, bad);
      ADD_FAILURE() << "refused nothing";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("is not in the plan database"), std::string::npos) << e.what();
    }
    EXPECT_EQ(zqtest::ReadFileBytes(s.File(1)), before);  // checked before anything was loaded
  }
  // The index is valid this time, but its file is gone, so the refusal comes from loading and
  // carries a different message.
  fs::remove(s.File(2));
  try {
    s.fx->Model->CopyFinItemToOtherSolutions(item, {2});
    ADD_FAILURE() << "a missing solution file passed";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("could not be loaded"), std::string::npos) << e.what();
  }
  // With no current plan database there is nothing to look the index up in, so even a valid index
  // is refused.
  TCurrentModelsGuard none(nullptr);
  EXPECT_THROW(s.fx->Model->CopyFinItemToOtherSolutions(item, {1}), Exception);
}

TEST(CopyFinItemToSolution, DuplicatingWithinTheSolutionAddsANamedCopyUnderTheSameParent) {
  Solutions s;
  s.fx->AddSampleItems();
  s.fx->Account2->FName = "Child";
  // The target is the item's own model, so this is a duplicate: it gets a new name and leaves the
  // original in place, where a copy to another solution replaces an earlier one.
  TFinItem* copy = s.fx->Model->CopyFinItemToSolution(s.fx->Account2, s.fx->Model.get(), true);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, s.fx->Account2);
  EXPECT_EQ(copy->FName, "Child Copy");
  EXPECT_EQ(copy->Parent(), s.fx->Financed);
  EXPECT_EQ(s.fx->Financed->Children.Count(), 2);
  auto md = s.Load(0);  // the solution was saved
  int children = 0;
  // The count runs over nested items too, which it must, as the copy sits under its parent.
  md->ForEachItem([&](TFinItem* fi) { children += fi->FName == "Child Copy"; });
  EXPECT_EQ(children, 1);
}

}  // namespace copy_items_test
