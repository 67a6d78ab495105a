// Changes of items' pays booked into the balance, the deferred taxes of a corporation's assets and
// the quick tax estimates.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "foundation/ZQfnTaxConsts.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "platform/ZQDateTime.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

TEST(ChangeBalanceValues, BooksTheDifferenceOnTheEntryAndItsAccounts) {
  PlanFixture fx;
  TEntry* e = fx.AddEntry(400, 0, 2);
  e->Accounts = "L,A1_PF,FA1_PF,I_PF";
  auto item = [&](double v) {
    TFinItem* fi = fx.NewItem(e);
    fi->SetAccounts(e->Accounts);
    fx.AddPay(fi, 2024, v, {{fx.Paul, 100}});
    return fi;
  };
  TFinItemList changed;
  changed.Add(item(1000));
  changed.Add(item(500));  // the same entry: its total is rebuilt once from both
  TModelData& md = *fx.Model;
  TBalance& b = *md.Balance;
  auto paul = [&](const char* acc) { return b.FindVal(acc, 2024, fx.Paul->ID, -1); };
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);  // the second run changes nothing and books nothing
    md.ChangeBalanceValues(2024, changed, true);
    EXPECT_EQ(paul("400"), 1500);
    EXPECT_EQ(paul("L"), 1500);
    EXPECT_EQ(paul("L1"), 1500);
    EXPECT_EQ(paul("I_PF"), 1500);
    EXPECT_EQ(paul("I1_PF"), 1500);
    EXPECT_EQ(b.Find("A1_PF"), nullptr);
    EXPECT_EQ(b.Find("FA1_PF"), nullptr);
    // Mary has no share: her total stays 0 and she gets no value anywhere.
    EXPECT_EQ(b.FindAccountDate("L", 2024)->Find(fx.Mary->ID), nullptr);
  }
  // A lower pay books the difference only.
  changed.Get(1)->Pays()->Get(0)->SetNomVal(200);
  md.ChangeBalanceValues(2024, changed, true);
  EXPECT_EQ(paul("L1"), 1200);
}

TEST(EstimateIncTax, NothingForNoIncomeAndTheFederalTaxForAnUnlistedCode) {
  PlanFixture fx;
  TModelData& md = *fx.Model;
  for (double v : {0.0, -500.0}) {
    EXPECT_EQ(md.EstimateIncTax(v, 0, 2024, 892), 0);
    EXPECT_EQ(md.GetMarginalTaxRate(v, 2024, 892), 0);
  }
  const double federal =
      std::max(0.0, FedBrackets.ApplyRates(80000, 2024, &md.GovInflRate()) -
                        BracketRate(FedBrackets, 0, 2024) * FedBasicPersonalAmount.fDefValue);
  EXPECT_DOUBLE_EQ(md.EstimateIncTax(80000, 0, 2024, 1), federal);
  EXPECT_DOUBLE_EQ(md.EstimateIncTax(80000, 0, 2024, 891), federal);
  EXPECT_NE(md.EstimateIncTax(80000, 0, 2024, 892), federal);
  // Alberta takes no credit.
  EXPECT_DOUBLE_EQ(md.EstimateIncTax(80000, 0, 2024, 885), ABBrackets.ApplyRates(80000, 2024, &md.GovInflRate()));
  EXPECT_DOUBLE_EQ(md.GetMarginalTaxRate(80000, 2024, 891), FedBrackets.GetTaxRate(80000, 2024, &md.GovInflRate()));
}

// A corporation with one asset. The engine books income tax in every year: 10, and 10 more for
// each year from the corporation's current year to the year of the asset's sale when the asset
// is sold; it fails in FailYear.
struct DeferredPlan {
  PlanFixture fx{PROD_RJ};
  TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls()};
  zqtest::FakeEngine engine;
  TEngineCallsGuard seam{engine.Table()};
  TFinItem* Asset = nullptr;
  TFinItem* Taxes = nullptr;
  std::int32_t FailYear = 0;
  DeferredPlan() {
    fx.Corp->OutputUntil = fx.Corp->GetCurrentYear() + 2;
    Asset = fx.NewItem(zqtest::ClassEntry(fx, 300, icl::TAsset));
    Asset->ItemOwners = std::make_unique<TItemOwners>();
    Asset->ItemOwners->AddShare(fx.Corp, kOwnerFlagOwner);
    fx.AddPay(Asset, 2020, 100, {{fx.Corp, 100}});
    Taxes = fx.NewItem(fx.AddEntry(301, 0, 2));
    fx.AddPay(Taxes, 2000, 1, {{fx.Corp, 100}});
    engine.Run = [this](TModelData* md, const std::string&) {
      if (md->DoingDeferredTaxesCalc.Act && md->DoingDeferredTaxesCalc.Year == FailYear)
        throw std::runtime_error("projection failed");
      for (std::int32_t y = 2024; y <= 2040; ++y) md->Balance->SummOrAdd("E1_IT", y, fx.Corp->ID, 10.0 * (1 + Sold()));
    };
  }
  // Years from the current year to the year of the asset's sale, that year counted; 0 unsold.
  std::int32_t Sold() const {
    TBenef b;
    Asset->DecodeDisp(&b, -1);
    return b.DspType == DSPSELL ? YearOf(b.DspDate()) - fx.Corp->GetCurrentYear() + 1 : 0;
  }
};

TEST(CalcDeferredTaxes, MeasuresEachYearAndGivesTheAssetsBack) {
  DeferredPlan t;
  TModelData& md = *t.fx.Model;
  const std::int32_t first = t.fx.Corp->GetCurrentYear();
  md.CalcDeferredTaxes(t.fx.Corp, t.Taxes);
  // Each year's sale adds one more pay: 10 more tax than before the sales, then 20, 30.
  ASSERT_EQ(t.Taxes->Pays()->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t.Taxes->Pays()->Get(i)->Year(), first + i);
    EXPECT_EQ(t.Taxes->Pays()->Get(i)->NomVal(), 10.0 * (i + 1));
    EXPECT_EQ(t.Taxes->Pays()->Get(i)->ShareVal(t.fx.Corp->ID), 100);
  }
  EXPECT_EQ(t.Sold(), 0);
  EXPECT_EQ(t.Asset->SpecProps().Values("DSP"), "");
  EXPECT_EQ(md.Balance->FindVal("E1_IT", first, t.fx.Corp->ID, 0), 10);
  EXPECT_FALSE(md.DoingDeferredTaxesCalc.Act);
}

TEST(CalcDeferredTaxes, AFailedSaleStillGivesTheAssetsBack) {
  DeferredPlan t;
  TModelData& md = *t.fx.Model;
  t.FailYear = t.fx.Corp->GetCurrentYear() + 1;
  EXPECT_THROW(md.CalcDeferredTaxes(t.fx.Corp, t.Taxes), std::runtime_error);
  EXPECT_EQ(t.Taxes->Pays()->Count(), 1);  // the year measured before the failure
  EXPECT_EQ(t.Sold(), 0);
  EXPECT_FALSE(md.DoingDeferredTaxesCalc.Act);
  EXPECT_EQ(md.DoingDeferredTaxesCalc.Year, 0);
}

}  // namespace

namespace {

TEST(ChangeBalanceValues, ACorporateHashTokenBooksItsPropsTotalLessTheAccount) {
  PlanFixture fx(PROD_RJ);
  TEntry* e = fx.AddEntry(400, 0, 2);
  e->Accounts = "#E:2";
  TFinItem* fi = fx.NewItem(e);
  fi->SetAccounts(e->Accounts);
  fx.AddPay(fi, 2024, 1000, {{fx.Paul, 100}})->SetProps("10,20,30,40");
  TBalance& b = *fx.Model->Balance;
  b.SummOrAdd("E", 2024, fx.Paul->ID, 5);
  TFinItemList changed;
  changed.Add(fi);
  fx.Model->ChangeBalanceValues(2024, changed, true);
  EXPECT_EQ(b.FindVal("400", 2024, fx.Paul->ID, 0), 1000);
  EXPECT_EQ(b.FindVal("E", 2024, fx.Paul->ID, 0), 20);   // 5 + (20 - 5)
  EXPECT_EQ(b.FindVal("E1", 2024, fx.Paul->ID, 0), 15);
}

}  // namespace

namespace {

TEST(ChangeJointExpensesItemsBalanceValues, TheJointExpensesAndTheCouplesExpenseItems) {
  PlanFixture fx;
  fx.RemoveBodies();
  auto expense = [&](std::int32_t entry, double v, bool joint) {
    TEntry* e = fx.Entry(entry) ? fx.Entry(entry) : fx.AddEntry(entry, 0, 2);
    e->Accounts = "E";
    TFinItem* fi = fx.NewItem(e);
    fi->SetAccounts("E");
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(fx.Paul, joint ? kOwnerFlagJoint : kOwnerFlagOwner);
    if (joint) fi->ItemOwners->AddShare(fx.Mary, kOwnerFlagJoint);
    fx.AddPay(fi, 2024, v, {{fx.Paul, 50}, {fx.Mary, 50}});
    return fi;
  };
  expense(-2337, 1000, false);
  expense(410, 400, true);
  expense(411, 9000, false);  // Paul's own expense: not a joint one
  fx.Model->ChangeJointExpensesItemsBalanceValues(2024);
  TBalance& b = *fx.Model->Balance;
  EXPECT_EQ(b.FindVal("E1", 2024, fx.Paul->ID, 0), 700);
  EXPECT_EQ(b.FindVal("E1", 2024, fx.Mary->ID, 0), 700);
  EXPECT_EQ(b.Find("411"), nullptr);
}

}  // namespace
