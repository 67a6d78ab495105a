// The life needs over time stored in the main plan: the up-to-date check, an insured whose life
// expectancy has passed, and the failures reported through the message.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "tests/common/AutoPayFakes.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace needs_over_time_test {

using namespace zq;
using zqtest::ClassEntry;
using zqtest::OwnedItem;
namespace fs = std::filesystem;

// A main plan with Paul's four needs-over-time items, saved in a temporary folder, and a needs
// model of Paul's life needs.
struct NeedsOverTime {
  zqtest::TempDir dir;
  TModelInfoRec mainInfo, needsInfo;
  zqtest::PlanFixture main{PROD_KX, (dir.Path() / "FinItems.dat").string(), nullptr, &mainInfo};
  zqtest::PlanFixture needs{PROD_KX, "", nullptr, &needsInfo};
  TMainPlanModelGuard current{main.Model.get()};
  TFinItem* items[4] = {};

  NeedsOverTime() {
    mainInfo.LastEdit = 45500.5;
    needsInfo.LastEdit = 45501.25;
    needsInfo.Party = main.Paul->ID;
    const std::int32_t entries[4] = {-8624, -8627, -8625, -8626};
    for (int k = 0; k < 4; ++k) {
      items[k] = OwnedItem(main, ClassEntry(main, entries[k], icl::TFinItem), main.Paul);
      main.AddPay(items[k], 2019, 100, {{main.Paul, 100}});
    }
    main.Paul->LifeExp = EncodeDate(2020, 6, 1);  // before the current year (2024)
    main.Model->Balance->FindOrAdd("NOTL_COV")->FindOrAdd(2019)->Add(main.Paul->ID, 100);
  }
  fs::path File() const { return dir.Path() / "FinItems.dat"; }
  bool Calc(bool Forced, std::string& msg) { return needs.Model->CalculateNeedsOT(Forced, nullptr, msg); }
};

TEST(CalculateNeedsOT, AnInsuredPastLifeExpectancyLeavesTheItemsEmptyAndSavesTheMainPlan) {
  NeedsOverTime t;
  TNeedsProgress progress;
  std::string msg = "old";
  EXPECT_TRUE(t.needs.Model->CalculateNeedsOT(false, &progress, msg));
  EXPECT_EQ(msg, "");
  for (TFinItem* fi : t.items) EXPECT_EQ(fi->Pays()->Count(), 0);
  EXPECT_EQ(t.main.Model->Balance->FindVal("NOTL_COV", 2019, t.main.Paul->ID, 0), 0);
  EXPECT_EQ(t.items[0]->SpecProps().Values("LastCalc"), FloatToStrDot(45500.5));
  EXPECT_TRUE(fs::exists(t.File()));
  EXPECT_EQ(progress.Total, 1);
  EXPECT_EQ(progress.Completed, 1);
}

TEST(CalculateNeedsOT, ASecondCallWithoutAnEditReturnsAtOnceUnlessForced) {
  NeedsOverTime t;
  std::string msg;
  ASSERT_TRUE(t.Calc(false, msg));
  fs::remove(t.File());
  EXPECT_TRUE(t.Calc(false, msg));
  EXPECT_FALSE(fs::exists(t.File()));  // nothing was worked out or saved again
  EXPECT_TRUE(t.Calc(true, msg));
  EXPECT_TRUE(fs::exists(t.File()));
  // An edit of either plan makes the results old.
  for (TModelInfoRec* edited : {&t.mainInfo, &t.needsInfo}) {
    fs::remove(t.File());
    edited->LastEdit += 1;
    EXPECT_TRUE(t.Calc(false, msg));
    EXPECT_TRUE(fs::exists(t.File()));
  }
}

TEST(CalculateNeedsOT, WithoutAMainPlanOrItsItemsTheMessageTellsTheFailure) {
  NeedsOverTime t;
  std::string msg;
  {
    TMainPlanModelGuard none(nullptr);
    EXPECT_FALSE(t.Calc(false, msg));
    EXPECT_EQ(msg, "Error while calculating");
  }
  t.needsInfo.Party = t.main.Mary->ID;  // Mary has no needs-over-time items
  EXPECT_FALSE(t.Calc(false, msg));
  EXPECT_EQ(msg, "Error while calculating");
}

}  // namespace needs_over_time_test
