// Faults random plans found, each on the corpus plan that shows it most plainly, through the real
// pipeline and engines.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/more/ZQFnRDSP.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/CorpusTestKit.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace zqtest {
namespace {

using namespace zq;

using corpus::FirstDifference;
using corpus::Snapshot;
using corpus::TSnapshot;

// Louis's disability savings plan, his assistance payments typed far above what it holds in every
// year from now on. Each year the plan pays what it holds at most, less the grants and bonds the
// payment makes it repay (three times the payment, at most those of the last ten years): no
// payment is below nothing, the plan never holds less than nothing (but the cents of paying whole
// dollars), and a second run, or the plan saved and read again, gives the same figures.
TEST(SweepSeeds, ADisabilityPlanPaysNoMoreThanItHoldsWithTheGrantsItRepays) {
  constexpr std::int32_t kFirst = 2024, kLast = 2060;
  constexpr double kTyped = 1405000;
  TempDir dir;
  const std::string file = dir.Str() + "/FinItems.dat";
  TModelInfoRec info;
  info.LastEdit = 45000.5;
  PlanFixture f(PROD_KX, file, nullptr, &info);
  const corpus::TKXCouple c = corpus::MakeKXCouple(f);
  TParticipant* louis = c.Children[1];
  auto plan = [&](TModelData& md) {
    TFinItemList l;
    md.FindByClassInherits(&l, {ItemClassOf(icl::TRDSP)}, false);
    return l.Count() == 1 ? ItemAs<TRDSP>(l.Get(0)) : nullptr;
  };
  ASSERT_NE(plan(*f.Model), nullptr);
  // Contributions above the grants, so that the plan may pay out its whole value before the
  // lifetime payments start.
  for (std::int32_t y = kFirst; y <= kFirst + 8; ++y) f.AddPay(plan(*f.Model)->ContribPnl, y, 20000, {{louis, 100}});
  for (std::int32_t y = kFirst; y <= kLast; ++y) f.AddPay(plan(*f.Model)->RetWD2, y, kTyped, {{louis, 100}});
  auto expectHeld = [&](TModelData& md, const char* When) {
    SCOPED_TRACE(When);
    TRDSP* r = plan(md);
    ASSERT_NE(r, nullptr);
    int paid = 0;
    for (const TPay* p : *r->RetWD2->Pays()) {
      EXPECT_GE(p->NomVal(), 0) << p->Year();
      paid += p->NomVal() > 0;
    }
    EXPECT_GT(paid, 0);
    for (const TPay* o : *r->Ownership->Pays()) EXPECT_GE(o->Val(), -1) << o->Year();
    const TSnapshot s = Snapshot(*md.Balance);
    for (const auto& [k, v] : s)
      if (std::get<0>(k) == "-985001") {
        EXPECT_GE(v, -1) << std::get<1>(k);
      }
  };
  TCurrentModelGuard current(f.Model.get());
  corpus::RecalcAsPlanner(*f.Model);
  const TSnapshot first = Snapshot(*f.Model->Balance);
  expectHeld(*f.Model, "the first run");
  corpus::RecalcAsPlanner(*f.Model);
  EXPECT_EQ(FirstDifference(first, Snapshot(*f.Model->Balance)), "");
  expectHeld(*f.Model, "the second run");
  ASSERT_EQ(f.Model->Save(file), TModelData::TSaveResult::Saved);
  auto again = std::make_unique<TModelData>(PROD_KX, &info, nullptr, nullptr, nullptr, file, f.Chart.get());
  TCurrentModelGuard currentAgain(again.get());
  again->Load();
  corpus::RecalcAsPlanner(*again);
  EXPECT_EQ(FirstDifference(first, Snapshot(*again->Balance)), "");
  expectHeld(*again, "read again");
}

}  // namespace
}  // namespace zqtest
