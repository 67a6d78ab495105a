// The estate at death in the US engine: the second computation of a year whose will gives to a
// charity, the residue and its heirs, the years before the redo left as computed, and a dying
// person without a will.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnCurrent.h"
#include "platform/ZQDateTime.h"
#include "projection/personal/us/ZQFnUSEngine.h"
#include "tests/common/AutoPayItems.h"
#include "tests/projection/personal/us/USPlan.h"

namespace {

using namespace zq;
using zqtest::USPlan;

// The will of the person, giving the residue to the heirs by share.
TFinItem* AddWill(USPlan& t, TParticipant* Person, std::vector<std::pair<TParticipant*, double>> Heirs) {
  TFinItem* will = zqtest::OwnedItem(t.fx, zqtest::ClassEntry(t.fx, 9630, icl::TEstate), Person);
  will->SpecProps().SetValue("WILL", "1");
  will->lBenefsAct = std::make_unique<TBenefList>(will);
  auto rec = std::make_unique<TBenef>();
  rec->Participant = Person;
  for (auto& [heir, share] : Heirs) rec->AddShare(heir, share);
  will->lBenefsAct->Add(rec.release());
  t.bal().EstateWills.AddObject(std::to_string(Person->ID), will);
  return will;
}

// Paul dies in 2025 with 100,000 of assets; Mary outlives the plan.
struct DeathPlan : USPlan {
  DeathPlan() {
    fx.Paul->LifeExp = EncodeDate(2025, 6, 1);
    Years(2024, 2025, {fx.Paul, fx.Mary});
    Years(2026, 2026, {fx.Mary});
    Put("TW2s1", 2024, fx.Paul, 50000);
    Put("A", 2025, fx.Paul, 100000);
    for (int y = 2024; y <= 2026; ++y) Put("TW2s1", y, fx.Mary, 1000);
  }
};

TEST(USEngineEstate, ACharitableGiftOfTheWillComputesTheYearAgain) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> heirs;  // status, tax status, each 50/n %
    double charity;                                               // the charity records posted
  } cases[] = {
      {"a charitable trust (tax status 107)", {{10, 107}}, 50000},
      {"a trust of tax status 109", {{10, 109}}, 0},
      {"a charity (status 20)", {{20, 0}}, 50000},
      {"two charities", {{20, 0}, {20, 0}}, 50000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeathPlan t;
    std::vector<std::pair<TParticipant*, double>> heirs = {{t.fx.Mary, 50}};
    std::int32_t id = 400;
    for (auto [status, tax] : c.heirs) heirs.emplace_back(t.AddPerson(id++, status, 9, tax, 1990, 2200), 50.0 / double(c.heirs.size()));
    AddWill(t, t.fx.Paul, heirs);
    t.Run();
    EXPECT_NEAR(t.Get("TC_CH_F", 2025, t.fx.Paul), c.charity, 1e-6);
    EXPECT_NEAR(t.Get("INH", 2026, t.fx.Mary), 50000, 1e-6);
    // The year after follows normally, and the year before keeps what it computed: its
    // computed expenses still hold its income tax.
    EXPECT_EQ(t.Get("T1040s1", 2026, t.fx.Mary), 1000);
    EXPECT_GT(t.Get("E1_IT", 2024, t.fx.Paul), 0);
    EXPECT_EQ(t.Get("E1", 2024, t.fx.Paul), t.Get("E1_IT", 2024, t.fx.Paul));
  }
}

TEST(USEngineEstate, ResidueToTheSpouseAndACharity) {
  DeathPlan t;
  t.fx.Paul->SetTaxStatus(1);
  t.fx.Mary->SetTaxStatus(1);
  TParticipant* charity = t.AddPerson(400, 20, 9, 0, 1990, 2200);
  TFinItem* will = AddWill(t, t.fx.Paul, {{t.fx.Mary, 50}, {charity, 50}});
  will->SpecProps().SetValue("EQSPS", "10000");
  t.Put("A", 2025, t.fx.Paul, 130000);
  t.Put("SPSPREF", 2025, t.fx.Paul, 20000);
  // A single-year call: the entered preferential share stays (a full run prepares its account).
  t.Run(1);
  EXPECT_NEAR(t.Get("INH", 2026, t.fx.Mary), 80000, 1e-6);
  EXPECT_NEAR(t.Get("INH", 2026, charity), 50000, 1e-6);
  const TAccountDate* gifts = t.bal().FindAccountDate("TC_CH_F", 2025);
  ASSERT_NE(gifts, nullptr);
  ASSERT_EQ(gifts->Count(), 1);
  EXPECT_EQ(gifts->AccountVal(0)->PeopleID, t.fx.Paul->ID);
  EXPECT_EQ(gifts->AccountVal(0)->fVal, 50000);
}

TEST(USEngineEstate, AResidueBelowThePreferentialShareLowersIt) {
  DeathPlan t;
  TFinItem* will = AddWill(t, t.fx.Paul, {{t.fx.Mary, 100}});
  will->SpecProps().SetValue("FUNERAL", "130000");
  t.Put("SPSPREF", 2025, t.fx.Paul, 20000);
  t.Run(1);
  EXPECT_EQ(t.Get("SPSPREF", 2025, t.fx.Paul), 0);
}

TEST(USEngineEstate, WithoutAWillTheResidueIsStillDistributed) {
  DeathPlan t;
  TFinItem* will = AddWill(t, t.fx.Paul, {{t.fx.Mary, 100}});
  will->SpecProps().SetValue("WILL", "0");
  t.Put("WILLxS", 2025, t.fx.Paul, 500);
  t.Run();
  EXPECT_NEAR(t.Get("INH", 2026, t.fx.Mary), 100000, 1e-6);
  EXPECT_EQ(t.bal().FindAccountDate("WILLxS1", 2025)->Count(), 0);
}

TEST(USEngineEstate, ExecutorFee) {
  struct Case {
    const char* spec;
    double inheritance;  // of the single heir, on 100,000 of assets
  } cases[] = {{"0.03%", 97000}, {"%", 95000}, {"2500", 97500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    DeathPlan t;
    TFinItem* will = AddWill(t, t.fx.Paul, {{t.fx.Mary, 100}});
    will->SpecProps().SetValue("EXECUTOR", c.spec);
    t.Run();
    EXPECT_NEAR(t.Get("INH", 2026, t.fx.Mary), c.inheritance, 1e-6);
  }
}

// A stop request in the first computation of a year of death: the run ends with the model
// holding its own balance, without the clone's results.
TEST(USEngineEstate, AStopDuringARedoGivesTheModelItsOwnBalance) {
  DeathPlan t;
  t.fx.Paul->LifeExp = EncodeDate(2024, 6, 1);
  AddWill(t, t.fx.Paul, {{t.AddPerson(400, 20, 9, 0, 1990, 2200), 100}});
  TBalance* own = t.md().Balance.get();
  TStopRequestedGuard stop(true);
  t.Run();
  EXPECT_EQ(t.md().Balance.get(), own);
  EXPECT_FALSE(t.Has("T1040s1", 2024) && t.bal().FindAccountDate("T1040s1", 2024)->Find(t.fx.Paul->ID));
  EXPECT_EQ(t.Get("TC_CH_F", 2024, t.fx.Paul), 0);
}

TEST(USEngineEstate, ADyingPersonWithoutAWillLeavesNoDistribution) {
  DeathPlan t;
  t.Run();
  EXPECT_FALSE(t.Has("INH", 2026) && t.bal().FindAccountDate("INH", 2026)->Count() > 0);
  EXPECT_EQ(t.Get("T1040s1", 2026, t.fx.Mary), 1000);
  EXPECT_EQ(t.Get("A1", 2025, t.fx.Paul), 100000);
}

// Everything is sold in the year of death. Paul dies in 2024 with an account of 1,000, half in
// fixed income (cost 300) and half in shares growing 5 % (cost 200); the gain on shares counts
// only for the part of the will whose passing is taxed.
TEST(USEngineEstate, TheSalesAtDeathCountTheTaxedPartOfTheGrowingHoldings) {
  struct Case {
    std::uint8_t heirTax;  // the tax status of the heir of 40 %
    double taxed;          // percent
  } cases[] = {{101, 60}, {5, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.heirTax));
    zqtest::USLibClasses libs(5);
    USPlan t;
    zqtest::AddProjectedAccountEntries(*t.fx.Chart);
    t.fx.Paul->LifeExp = EncodeDate(2024, 6, 1);
    t.fx.Paul->SetTaxStatus(2);
    t.Years(2024, 2024, {t.fx.Paul, t.fx.Mary});
    TFinItem* item = t.fx.NewItem(2240);
    item->ItemOwners = std::make_unique<TItemOwners>();
    item->ItemOwners->AddShare(t.fx.Paul, kOwnerFlagOwner);
    for (const auto& e : t.fx.Entry(2240)->Children) t.fx.NewItem(e.get(), item);
    item->AfterLoaded();
    auto* pf = ItemAs<TPortfolio>(item);
    pf->SetValue(1000);
    pf->CURHOLD = "3|0|0|8:50~15:50";
    pf->GetOwnership()->SpecProps().SetValue("TURNA", "8:300~15:200");
    t.fx.AddPay(pf->GetOwnership(), 2024, 1000, {{t.fx.Paul, 100}})->SetProps(pf->CURHOLD);
    t.bal().Portfolios.AddObject(std::to_string(t.fx.Paul->ID), item);
    AddWill(t, t.fx.Paul, {{t.fx.Mary, 60}, {t.AddPerson(400, 3, 9, c.heirTax, 1990, 2200), 40}});
    t.Run();
    // The account grows to 1,025 and each half of 512.5 is sold whole: its 100 shares with all of
    // their cost. Fixed income: 512.5 - 300, in full; shares: 512.5 - 200, at the taxed part.
    const double fixedGain = 512.5 - 300, sharesGain = 512.5 - 200;
    EXPECT_NEAR(t.Get("I1_PF_I_C", 2024, t.fx.Paul), fixedGain + sharesGain * c.taxed / 100, 1e-6);
  }
}

}  // namespace
