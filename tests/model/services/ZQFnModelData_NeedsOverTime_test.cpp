// The life needs over time stored in the main plan: the up-to-date check, an insured whose life
// expectancy has passed, and the failures reported through the message.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnBalance.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"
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

// An insured dying in the current year: one pass, whose life header and balance become the pays
// and accounts of the year in the main plan.
TEST(CalculateNeedsOT, EachYearStoresTheCoverTheNeedAndTheEstateCosts) {
  NeedsOverTime t;
  zqtest::TempDir needsDir;
  t.needsInfo.Needs = NEEDS_KX_L;
  // A needs model of its own, saved beside the main plan's folder (the fixture's one is replaced).
  t.needs.Model = std::make_unique<TModelData>(PROD_KX, &t.needsInfo, nullptr, nullptr, nullptr,
                                               (needsDir.Path() / "FinItems.dat").string(), t.needs.Chart.get());
  TModelData& N = *t.needs.Model;
  // The needs model's participants: Paul (the insured) and Mary, who dies first.
  for (TParticipant* src : {t.main.Paul, t.main.Mary}) {
    auto p = std::make_unique<TParticipant>();
    p->Assign(*src);
    p->fStatus = 1;
    N.Participants.Add(std::unique_ptr<TParticipant>(std::move(p)));
  }
  TParticipant* paul = N.GetParticipantByID(t.main.Paul->ID);
  N.GetParticipantByID(t.main.Mary->ID)->LifeExp = EncodeDate(2023, 6, 1);
  t.main.Paul->LifeExp = paul->LifeExp = EncodeDate(CurYear, 6, 1);
  auto* hdr = static_cast<TInsNeedHdrKXL*>(N.AddInsNeedHdr(NEEDS_KX_L, paul, paul->LifeExp));
  hdr->CurValEst = 2500;
  N.SpecProps.SetValue("InvPortfolioID", "17");
  zqtest::FakeEngine engine;
  engine.Run = [&](TModelData* md, const std::string&) {
    if (md != &N) return;
    md->Balance->FindOrAdd("INS_L")->FindOrAdd(CurYear)->Add(paul->ID, 123456);
    md->Balance->FindOrAdd("E1_IT")->FindOrAdd(CurYear)->Add(paul->ID, 3000);
    md->Balance->FindOrAdd("PROB")->FindOrAdd(CurYear)->Add(paul->ID, 400);
  };
  TEngineCallsGuard engineCalls{engine.Table()};
  TRecalcCallsGuard recalcCalls{zqtest::QuietRecalcCalls()};
  std::string msg;
  TNeedsProgress progress;
  ASSERT_TRUE(N.CalculateNeedsOT(false, &progress, msg)) << msg;
  const double expected[4] = {123456, 2500, 123460, 3400};
  const char* accounts[4] = {"NOTL_COV", "NOTL_COVE", "NOTL_LNEED", "NOTL_ENEED"};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(accounts[k]);
    ASSERT_EQ(t.items[k]->Pays()->Count(), 1);
    EXPECT_EQ(t.items[k]->PayByYear(CurYear)->NomVal(), expected[k]);
    EXPECT_EQ(t.main.Model->Balance->FindVal(accounts[k], CurYear, t.main.Paul->ID, 0), expected[k]);
  }
  EXPECT_EQ(N.SpecProps.Values("InvPortfolioID"), "17");
  EXPECT_EQ(progress.Completed, 3);
  EXPECT_TRUE(fs::exists(t.File()));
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
