// The living-benefit needs: the critical-illness lump sum, the monthly disability benefit and the
// daily care benefit that keep the insured's own assets from running out after the event.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/ZQFnParty_Person.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"
#include "tests/common/TestUtil.h"

using namespace zq;

namespace zqtest {
namespace {

// Paul (born 1970) has his event at 55 (2025) and lives to 2060. The engine gives his financial
// assets of 2026 to 2059 the shortfall plus what the trial policy of the kind pays a year.
struct LivingPlan {
  LivingPlan() : path(dir.Str() + "/FinItems.dat"), fx(PROD_KX, path) {
    AddNeedsEntries(*fx.Chart);
    fx.Paul->LifeExp = EncodeDate(2060, 6, 1);
    engine.Run = [this](TModelData* md, const std::string&) {
      double paid = 0;
      for (const auto& [entry, perYear] : {std::pair{needs::kTrialCI, 1.0}, std::pair{needs::kTrialLTC, 1.0},
                                           std::pair{needs::kTrialDI, 1.0}})
        if (const TFinItem* p = md->FindByEntryID({entry}, true)) paid += p->Value() * perYear;
      for (int y = 2026; y <= 2059; ++y)
        for (const char* a : {"FA1", "FA1_PF"})
          md->Balance->SummOrAdd(a, y, fx.Paul->ID, Shortfall + paid - md->Balance->FindVal(a, y, fx.Paul->ID, 0));
      ++trials;
    };
  }
  void Post(double v) {
    for (int y = 2026; y <= 2059; ++y)
      for (const char* a : {"FA1", "FA1_PF"}) fx.Model->Balance->SummOrAdd(a, y, fx.Paul->ID, v);
  }
  TempDir dir;
  std::string path;
  PlanFixture fx;
  TRecalcCallsGuard quiet{QuietRecalcCalls()};
  FakeEngine engine;
  TEngineCallsGuard seam{engine.Table()};
  double Shortfall = -60000;
  int trials = 0;
};

TEST(LivingNeeds, WithoutAHeaderOrAShortfallNothingIsSearched) {
  LivingPlan p;
  p.Post(5000);
  p.fx.Model->CalcCINeeds(p.fx.Paul, 55, nullptr);  // no header: nothing
  EXPECT_EQ(p.trials, 0);
  const struct {
    TNeeds Kind;
    std::function<void(TModelData&, TParticipant*)> Calc;
  } cases[] = {{NEEDS_KX_CI, [](TModelData& m, TParticipant* pp) { m.CalcCINeeds(pp, 55, nullptr); }},
               {NEEDS_KX_LTC, [](TModelData& m, TParticipant* pp) { m.CalcLTCNeeds(pp, 55, nullptr); }},
               {NEEDS_KX_D, [](TModelData& m, TParticipant* pp) { m.CalcDisNeeds(pp, 55, nullptr, 55); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Kind));
    TInsNeedHdr* h = p.fx.Model->AddInsNeedHdr(c.Kind, p.fx.Paul, p.fx.Paul->BirthdayDate(55));
    h->SetNeed(999);
    c.Calc(*p.fx.Model, p.fx.Paul);
    EXPECT_EQ(p.trials, 0);
    EXPECT_TRUE(h->Calculated);
    EXPECT_EQ(h->Need(), 0);
    EXPECT_FALSE(p.fx.Model->DoingXNeeds.Act);
  }
}

TEST(LivingNeeds, TheCriticalIllnessLumpSumClosesTheShortfall) {
  LivingPlan p;
  p.Post(-60000);
  auto* h = p.fx.Model->AddInsNeedHdr(NEEDS_KX_CI, p.fx.Paul, p.fx.Paul->BirthdayDate(55));
  ASSERT_EQ(p.fx.Model->Save(), TModelData::TSaveResult::Saved);
  TNeedsProgress progress;
  p.fx.Model->CalcCINeeds(p.fx.Paul, 55, &progress);
  EXPECT_GT(p.trials, 0);
  EXPECT_NEAR(h->Need(), 60000, 250);
  EXPECT_EQ(progress.Completed, 26);
  EXPECT_EQ(p.fx.Model->FindByEntryID({needs::kTrialCI}, true), nullptr);  // the trials ran on a copy
}

}  // namespace
}  // namespace zqtest
