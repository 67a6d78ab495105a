// The registered plans of the personal chart whose money goes through their tax children: the
// disability savings plan's taxable parts, a spousal plan's withdrawals taxed to the contributor,
// a defined-contribution plan's own contributions by percent of the salary, and a plan saved before the
// chart gave it its room, contribution and deduction children. Each plan is set as a planner's
// screens set it on the corpus couple and recalculated through the real pipeline and engine.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/more/ZQFnRDSP.h"
#include "items/plans/ZQFnRRIF.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace zqtest {
namespace plans {
namespace {

using namespace zq;

constexpr std::int32_t kPaul = 2, kMary = 3, kLouis = 41;

using namespace wiring;
// The corpus couple (or the plan of another file) over the default chart.
using Couple = CorpusPlan;

// ---- the settings a planner gives a plan on its screen ----

// Withdrawals the owner types, before the plan's own withdrawals start.
void Withdraws(TFinItem* Item, TParticipant* Owner, std::vector<std::pair<std::int32_t, double>> Pays) {
  auto* plan = ItemAs<TDCP>(Item);
  ASSERT_NE(plan, nullptr);
  ASSERT_NE(plan->DCPWD, nullptr);
  plan->DCPWD->ClearPays();
  for (const auto& [year, value] : Pays) {
    auto p = std::make_unique<TPay>(year);
    p->SetNomVal(value);
    p->AddShare(Owner, 100);
    plan->DCPWD->AddPay(std::move(p));
  }
}

// ---- the rows ----

struct TRow {
  const char* Where;  // where the plan's values are meant to go
  std::function<void(Couple&)> Settings;
  std::function<void(Couple&, const TRecord&)> Check;
};

// Louis's disability savings plan of the corpus: lifetime payments from his 60th year (2076),
// the contributions of his parents and the grants and bonds in it.
TRDSP* LouisPlan(Couple& t) {
  TRDSP* plan = nullptr;
  for (int i = 0; i < t.md().Count() && !plan; ++i)
    if (auto* p = ItemAs<TRDSP>(t.md().Get(i)); p && p->Beneficiary && p->Beneficiary->ID == kLouis) plan = p;
  EXPECT_NE(plan, nullptr) << "Louis's plan";
  return plan;
}

// His parents' contributions of 2,000 a year from 2025 to 2029.
void Contributed(Couple& t, TRDSP* Plan) {
  ASSERT_NE(Plan->ContribPnl, nullptr);
  Plan->ContribPnl->ClearPays();
  for (std::int32_t y = 2025; y <= 2029; ++y) t.fx.AddPay(Plan->ContribPnl, y, 2000, {{t.Person(kLouis), 100}});
}

std::vector<TRow> Rows() {
  return {
      // The taxable part of a lifetime payment is the payment less its share of the
      // contributions not yet paid out, P - P x C / V in its first year (C the contributions to
      // date, V the plan's value the year starts with); only that part is income, on the
      // plan's income line and in total income; the whole payment is cash.
      {"disability savings plan: lifetime payments I; their taxable part TI_XX and TI_RDSP",
       [](Couple& t) {
         TRDSP* plan = LouisPlan(t);
         ASSERT_NE(plan, nullptr);
         Contributed(t, plan);
         t.md().CallItemAfterEdit(plan);
       },
       [](Couple& t, const TRecord&) {
         TRDSP* plan = LouisPlan(t);
         ASSERT_NE(plan, nullptr);
         // In the year of his life expectancy the plan's value less the contributions and
         // grants in it is taxable too.
         const std::int32_t death = plan->Beneficiary->LifeExpYear();
         std::int32_t first = 0;
         double paid = 0, taxed = 0;
         for (std::int32_t y = 2060; y <= death; ++y) {
           SCOPED_TRACE(y);
           const double P = ValueOf(plan, -985005, y), tax = ValueOf(plan, -985007, y) + ValueOf(plan, -985008, y);
           if (P > 0 && first == 0) first = y;
           if (y < death) {
             paid += P;
             taxed += tax;
             EXPECT_GE(tax, -0.01);
             EXPECT_LE(tax, P + 0.01);
           }
           EXPECT_NEAR(t.Get("TI_RDSP", y, kLouis), tax, 0.01);
           EXPECT_NEAR(t.Get("TI_XX", y, kLouis), tax, 0.01) << "Louis has no other taxable income";
           EXPECT_NEAR(t.Get("-985005", y, kLouis), P, 0.01);
         }
         ASSERT_GT(first, 0) << "the plan pays";
         EXPECT_LT(taxed, paid - 1) << "the contributions' part of the payments is not income";
         EXPECT_GT(taxed, 0) << "the grants' and growth's part is";
         const double V = ChildOfEntry(plan, -985001)->PayByYear(first - 1)->Val();
         const double P = ValueOf(plan, -985005, first);
         EXPECT_NEAR(ValueOf(plan, -985007, first), P - P * plan->GetContribToDate(first) / V, 0.01);
       }},
      // An assistance payment typed for the year: its taxable part as the lifetime payments'.
      {"disability savings plan: an assistance payment I; its taxable part TI_XX and TI_RDSP",
       [](Couple& t) {
         TRDSP* plan = LouisPlan(t);
         ASSERT_NE(plan, nullptr);
         ASSERT_NE(plan->RetWD2, nullptr);
         Contributed(t, plan);
         plan->RetWD2->ClearPays();
         t.fx.AddPay(plan->RetWD2, 2045, 2000, {{t.Person(kLouis), 100}});
         t.md().CallItemAfterEdit(plan);
       },
       [](Couple& t, const TRecord& R) {
         TRDSP* plan = LouisPlan(t);
         ASSERT_NE(plan, nullptr);
         const double Q = ValueOf(plan, -8685, 2045), tax = ValueOf(plan, -985008, 2045);
         EXPECT_GT(Q, 0);
         EXPECT_GT(tax, 0);
         EXPECT_LT(tax, Q - 1) << "the contributions' part is not income";
         EXPECT_NEAR(t.Get("TI_RDSP", 2045, kLouis), tax, 0.01);
         EXPECT_NEAR(t.Get("TI_XX", 2045, kLouis) - Was(R, "TI_XX", 2045, kLouis), tax, 0.01);
         EXPECT_NEAR(t.Get("I", 2045, kLouis) - Was(R, "I", 2045, kLouis), Q, 0.01);
       }},
      // Mary's spousal plan, to which Paul contributes 1,000 in 2027: what she takes out in
      // 2028, within the contribution's year and the two after, is Paul's income; what she takes
      // out in 2031 is hers. Both are her cash (the withdrawals' own line of cash income).
      {"spousal RRSP: a withdrawal within three years of Paul's contribution his TI1, a later one hers",
       [](Couple& t) {
         TFinItem* plan = t.ItemOf(5098, kMary);
         ASSERT_NE(plan, nullptr);
         Holds(t, plan, t.Person(kMary), 10000);
         Contributes(t, plan, 2027, 1000, t.Person(kPaul));
         Withdraws(plan, t.Person(kMary), {{2028, 600}, {2031, 400}});
         t.md().CallItemAfterEdit(plan);
       },
       [](Couple& t, const TRecord& R) {
         auto moved = [&](const char* a, std::int32_t y, std::int32_t id) { return t.Get(a, y, id) - Was(R, a, y, id); };
         EXPECT_NEAR(moved("TI1", 2027, kPaul), -1000, 0.01) << "his deduction";
         EXPECT_NEAR(moved("TI1", 2028, kPaul), 600, 0.01);
         EXPECT_NEAR(moved("TI1", 2028, kMary), 0, 0.01);
         EXPECT_NEAR(moved("TI1", 2031, kPaul), 0, 0.01);
         EXPECT_NEAR(moved("TI1", 2031, kMary), 400, 0.01);
         EXPECT_NEAR(moved("-509817", 2028, kMary), 600, 0.01);
         EXPECT_NEAR(moved("-509817", 2031, kMary), 400, 0.01);
         EXPECT_NEAR(moved("-509817", 2028, kPaul), 0, 0.01);
         // From her 72nd year (2044) the plan pays her its minimum: with no contribution in the
         // year or the two before, her taxable income.
         for (std::int32_t y = 2044; y <= 2046; ++y) {
           SCOPED_TRACE(y);
           const double paid = t.Get("-509806", y, kMary);
           EXPECT_GT(paid, 0);
           EXPECT_NEAR(t.Get("-509808", y, kMary) + t.Get("-509809", y, kMary), paid, 0.01);
           EXPECT_NEAR(t.Get("-509808", y, kPaul) + t.Get("-509809", y, kPaul), 0, 0.01);
         }
       }},
      // Own contributions of 5 % of Paul's salary of 90,000 to his employer's plan: cash out,
      // deducted from total income and on the return's pension plan deduction line.
      {"DC plan: own contribution of 5 % of the salary E, TD_NI and NID_RPP",
       [](Couple& t) {
         bool found = false;
         TFinItem* plan = t.md().AddEntry(nullptr, 9820, kPaul, found, false, true);
         ASSERT_NE(plan, nullptr);
         Holds(t, plan, t.Person(kPaul), 10000);
         ContributesPercent(t, plan, 2031, 5, t.Person(kPaul));
         t.md().CallItemAfterEdit(plan);
       },
       [](Couple& t, const TRecord& R) {
         TFinItem* plan = t.ItemOf(9820, kPaul);
         ASSERT_NE(plan, nullptr);
         EXPECT_NEAR(ValueOf(plan, -982005, 2031), 4500, 0.01);
         auto moved = [&](const char* a, std::int32_t y) { return t.Get(a, y, kPaul) - Was(R, a, y, kPaul); };
         EXPECT_NEAR(moved("E", 2031), 4500, 0.01);
         EXPECT_NEAR(moved("TD_NI", 2031), 4500, 0.01);
         EXPECT_NEAR(moved("TI1", 2031), -4500, 0.01);
         EXPECT_NEAR(moved("NID_RPP", 2031), 4500, 0.01);
         EXPECT_NEAR(moved("E", 2030), 0, 0.01);
       }},
  };
}

TEST(ChartWiringPlans, EveryRegisteredPlanTaxesWhatItsTaxChildrenHold) {
  const TRecord base = Recorded();
  for (const TRow& r : Rows()) {
    SCOPED_TRACE(r.Where);
    Couple t;
    r.Settings(t);
    t.Recalc();
    CurrentModel = &t.md();
    r.Check(t, base);
  }
}

// Paul's retirement savings plan saved as the chart made it before it gave the plan its room,
// total-contributions and deduction children, and before a contributor's deduction item was made
// with the plan: read again, the plan has them, and a contribution is deducted as a new plan's is.
TEST(ChartWiringPlans, APlanSavedWithoutItsNewerChildrenGetsThemOnReading) {
  const std::int32_t newer[] = {-123921, -123922, -123923};
  TempDir dir;
  const std::string file = dir.Str() + "/FinItems.dat";
  {
    Couple t;
    TFinItem* plan = t.ItemOf(1239, kPaul);
    ASSERT_NE(plan, nullptr);
    for (std::int32_t e : newer) {
      TFinItem* c = ChildOfEntry(plan, e);
      ASSERT_NE(c, nullptr) << e;
      plan->ExtractChild(c).reset();
    }
    TFinItem* ded = t.md().FindByEntryIDOwned({9988}, kPaul, false);
    ASSERT_NE(ded, nullptr);
    t.md().DeleteFinItemX(ded, false, false);
    ASSERT_EQ(t.md().FindByEntryIDOwned({9988}, kPaul, false), nullptr);
    ASSERT_EQ(t.md().Save(file), TModelData::TSaveResult::Saved);
  }
  Couple t(PROD_KX, file);
  TFinItem* plan = t.ItemOf(1239, kPaul);
  ASSERT_NE(plan, nullptr);
  for (std::int32_t e : newer) {
    int n = 0;
    for (const TFinItem* c : plan->Children) n += c->Entry() && c->Entry()->EntryID == e;
    EXPECT_EQ(n, 1) << e;
  }
  auto* rrsp = ItemAs<TRRSP>(plan);
  ASSERT_NE(rrsp, nullptr);
  EXPECT_NE(rrsp->RRSPDedPanel, nullptr);
  EXPECT_NE(rrsp->RRSPLimit, nullptr);
  EXPECT_NE(rrsp->RRSPContrib, nullptr);
  EXPECT_NE(t.md().FindByEntryIDOwned({9988}, kPaul, false), nullptr) << "Paul's deduction item";
  // The new children are numbered after every item of the file.
  std::set<std::int32_t> ids;
  std::vector<const TFinItem*> walk;
  for (int i = 0; i < t.md().Count(); ++i) walk.push_back(t.md().Get(i));
  while (!walk.empty()) {
    const TFinItem* fi = walk.back();
    walk.pop_back();
    if (fi->ItemID() != 0) {
      EXPECT_TRUE(ids.insert(std::abs(fi->ItemID())).second) << "item number " << fi->ItemID();
    }
    for (const TFinItem* c : fi->Children) walk.push_back(c);
  }

  // A contribution of 1,000 in 2027 is paid and deducted.
  const TRecord base = Recorded();
  Contributes(t, plan, 2027, 1000, t.Person(kPaul));
  t.md().CallItemAfterEdit(plan);
  t.Recalc();
  CurrentModel = &t.md();
  EXPECT_NEAR(ValueOf(plan, -123905, 2027), 1000, 0.01);
  EXPECT_NEAR(t.Get("TD_NI", 2027, kPaul) - Was(base, "TD_NI", 2027, kPaul), 1000, 0.01);
  EXPECT_NEAR(t.Get("E", 2027, kPaul) - Was(base, "E", 2027, kPaul), 1000, 0.01);

  // Read once more, the plan keeps one child of each entry.
  ASSERT_EQ(t.md().Save(file), TModelData::TSaveResult::Saved);
  Couple again(PROD_KX, file);
  TFinItem* plan2 = again.ItemOf(1239, kPaul);
  ASSERT_NE(plan2, nullptr);
  EXPECT_EQ(plan2->Children.Count(), plan->Children.Count());
}

}  // namespace
}  // namespace plans
}  // namespace zqtest
