// Life and estate needs: the lump sum that keeps the survivor's assets from running out, searched
// on a trial copy of the plan over a scripted engine, and the estate need from the balance.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/ZQFnDecl.h"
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

// Paul dies in 2040, Mary in 2060; Mary's financial assets run from 2041 to 2059.
struct LifePlan {
  explicit LifePlan(bool Single = false)
      : path(dir.Str() + "/FinItems.dat"), fx(PROD_KX, path) {
    AddNeedsEntries(*fx.Chart);
    fx.Paul->LifeExp = EncodeDate(2040, 6, 1);
    fx.Mary->LifeExp = EncodeDate(2060, 6, 1);
    if (Single) fx.Mary->fStatus = 4;
    Hdr = static_cast<TInsNeedHdrKXL*>(fx.Model->AddInsNeedHdr(NEEDS_KX_L, fx.Paul, fx.Paul->LifeExp));
    // The survivor's assets without cover: Shortfall below 0 in every year.
    engine.Run = [this](TModelData* md, const std::string&) {
      const TFinItem* ins = md->FindByEntryID({needs::kTrialPolicy}, true);
      const double x = ins ? ins->Value() : 0;
      for (int y = 2041; y <= 2059; ++y)
        for (const char* a : {"FA1", "FA1_PF"}) {
          const double now = md->Balance->FindVal(a, y, fx.Mary->ID, 0);
          md->Balance->SummOrAdd(a, y, fx.Mary->ID, Shortfall + x - now);
        }
      ++trials;
    };
  }
  void Post(double Survivor, double Cover) {
    for (int y = 2041; y <= 2059; ++y)
      for (const char* a : {"FA1", "FA1_PF"}) fx.Model->Balance->SummOrAdd(a, y, fx.Mary->ID, Survivor);
    if (Cover) fx.Model->Balance->SummOrAdd("INS_L", fx.Paul->LifeExpYear(), fx.Paul->ID, Cover);
  }
  TempDir dir;
  std::string path;
  PlanFixture fx;
  TRecalcCallsGuard quiet{QuietRecalcCalls()};
  FakeEngine engine;
  TEngineCallsGuard seam{engine.Table()};
  TInsNeedHdrKXL* Hdr = nullptr;
  double Shortfall = -50000;
  int trials = 0;
};

TEST(LifeNeeds, WithoutASurvivorToProtectTheNeedIsTheCoverAlone) {
  const struct {
    const char* name;
    bool single;
    bool paulDiesLast;
    double survivor, cover, need;
  } cases[] = {{"single principal", true, false, -1000, 12345.4, 12345},
               {"the insured dies after the partner", false, true, -1000, 30000, 30000},
               {"assets never negative and no cover", false, false, 5000, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LifePlan p(c.single);
    if (c.paulDiesLast) p.fx.Paul->LifeExp = EncodeDate(2070, 6, 1);
    p.Post(c.survivor, c.cover);
    p.fx.Model->CalcLifeNeeds(p.fx.Paul, nullptr);
    EXPECT_EQ(p.trials, 0);
    EXPECT_TRUE(p.Hdr->Calculated);
    EXPECT_EQ(p.Hdr->NeedLS, c.need);
    EXPECT_FALSE(p.Hdr->NeedLSValid && c.single);
    EXPECT_FALSE(p.fx.Model->DoingLifeExp.Act);
  }
}

TEST(LifeNeeds, TheSearchFindsTheLumpSumThatKeepsTheSurvivorsAssets) {
  LifePlan p;
  p.Post(-50000, 0);
  ASSERT_EQ(p.fx.Model->Save(), TModelData::TSaveResult::Saved);
  TNeedsProgress progress;
  p.fx.Model->CalcLifeNeeds(p.fx.Paul, &progress);
  EXPECT_GT(p.trials, 0);
  EXPECT_TRUE(p.Hdr->NeedLSValid);
  EXPECT_NEAR(p.Hdr->NeedLS, 50000, 250);
  EXPECT_EQ(progress.Completed, 26);
  // The trials ran on a copy: the plan holds no trial policy and its balance is untouched.
  EXPECT_EQ(p.fx.Model->FindByEntryID({needs::kTrialPolicy}, true), nullptr);
  EXPECT_EQ(p.fx.Model->Balance->FindVal("FA1", 2045, p.fx.Mary->ID, 0), -50000);
  EXPECT_FALSE(p.fx.Model->DoingLifeExp.Act);
}

TEST(LifeNeeds, ExistingCoverIsRemovedByTheFirstTrial) {
  LifePlan p;
  p.Shortfall = 80000;  // with the cover of 100,000; without it the survivor falls short by 20,000
  p.Post(80000, 100000);
  ASSERT_EQ(p.fx.Model->Save(), TModelData::TSaveResult::Saved);
  p.fx.Model->CalcLifeNeeds(p.fx.Paul, nullptr);
  EXPECT_GE(p.trials, 2);
  EXPECT_NEAR(p.Hdr->NeedLS, 20000, 250);  // 100,000 of cover plus a trial amount of -80,000
}

TEST(LifeNeeds, ReduceByPortfolioRate) {
  PlanFixture fx;
  AddAccountEntries(*fx.Chart);
  EXPECT_EQ(fx.Model->ReduceByPortfolioRate(1000, 2030, 2029, fx.Paul->ID, 1), 1000);  // no account
  TFinItem* acc = fx.NewItem(948);
  ASSERT_NE(acc, nullptr);
  acc->SpecProps().SetValue("OWN", std::to_string(fx.Paul->ID));
  acc->SpecProps().SetValue("RATE", "5");
  acc->DecodeSpecProps();
  acc->ItemOwners = std::make_unique<TItemOwners>();
  acc->ItemOwners->AddShare(fx.Paul, 2);
  fx.AddPay(acc, 2024, 0, {{fx.Paul, 100}});
  ASSERT_EQ(fx.Model->FindByEntryIDOwned({948}, fx.Paul->ID), acc);
  EXPECT_NEAR(fx.Model->ReduceByPortfolioRate(1000, 2031, 2030, fx.Paul->ID, 1), 1000 / 1.05 / 1.05, 1e-9);
  EXPECT_EQ(fx.Model->ReduceByPortfolioRate(1000, 2029, 2030, fx.Paul->ID, 1), 1000);  // first after last
}

TEST(EstateNeeds, FromTheBalanceAndTheEstateSettings) {
  PlanFixture fx;
  auto* hdr = static_cast<TInsNeedHdrKXL*>(fx.Model->AddInsNeedHdr(NEEDS_KX_L, fx.Paul, fx.Paul->LifeExp));
  const std::int32_t Y = 2050;
  fx.Model->InflRate().SetValueByYear(2000, 0);
  TBalance& b = *fx.Model->Balance;
  b.SummOrAdd("INSEST", Y, fx.Paul->ID, 40000);
  // Without an estate item only the cover is read.
  fx.Model->CalcEstNeeds(fx.Paul, nullptr, Y, false, false);
  EXPECT_EQ(hdr->CurValEst, 40000);
  EXPECT_EQ(hdr->NeedEst, 0);
  EXPECT_FALSE(hdr->EstCalculated);

  TFinItem* estate = fx.NewItem(100);
  b.EstateWills.AddObject(std::to_string(fx.Paul->ID), estate);
  ASSERT_EQ(b.EstateWills.Find(fx.Paul->ID), estate);
  estate->SpecProps().SetValue("FUNERAL", "10000");
  estate->SpecProps().SetValue("SPSPREF", "0");
  for (const auto& [a, v] : {std::pair{"A1_PF", 30000.0}, std::pair{"E1_IT", 20000.0}, std::pair{"PROB", 5000.0},
                             std::pair{"BQST", 60000.0}, std::pair{"SPSPREF", 90000.0}})
    b.SummOrAdd(a, Y, fx.Paul->ID, v);
  fx.Model->CalcEstNeeds(fx.Paul, nullptr, Y, false, false);
  EXPECT_TRUE(hdr->EstCalculated);
  // L = 30,000 + 20,000 = 50,000; the need: tax 20,000 + probate 5,000 + funeral 10,000; the
  // residue 50,000 - 60,000 - 20,000 - 5,000 + 40,000 - 10,000 = -5,000 is negative, so is
  // L - B, and the preferential share takes nothing of a negative residue.
  EXPECT_EQ(hdr->NeedEst, 5000);
}

}  // namespace
}  // namespace zqtest
