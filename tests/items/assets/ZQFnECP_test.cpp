#include <gtest/gtest.h>

#include <cmath>

#include "foundation/QvUtils.h"
#include "items/assets/ZQFnECP.h"
#include "platform/ZQDateTime.h"
#include "tests/items/assets/AssetFixture.h"

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(EligibleCapital, ThePoolTakesHalfTheAdditionsAndAStoredSalePriceNearTheValueFollowsIt) {
  AssetFixture f;
  auto* a = ItemAs<TEligCap>(f.NewClassAsset(f.Classes.Goodwill, 2024, 2030, {{f.Paul, 100}}));
  ASSERT_NE(a, nullptr);
  a->SpecProps().SetValue("Class", "-1");  // 7 %
  a->SpecProps().SetValue("CurVal", "10000");
  a->SetValue(10000);
  f.AddPay(a->Additions, 2024, 2000, {{f.Paul, 100}});
  a->ApplyRate();
  EXPECT_NEAR(a->CCA->NomValByYear(2024), 770, 1e-9);
  EXPECT_NEAR(a->CCA->NomValByYear(2025), 11230 * 0.07, 1e-9);
  // Sold at the end of 2030 at the projected value.
  const double value = StrToFloatDefDot(a->SpecProps().Values("SalePrice"), 0);
  EXPECT_NEAR(value, RoundToDecimals(12000 * std::pow(0.93, 7), 0), 1);
  for (auto [above, kept] : {std::pair{50.0, false}, {150.0, true}}) {
    SCOPED_TRACE(above);
    a->SpecProps().SetValue("SalePrice", FloatToStrDot(value + above));
    a->ApplyRate();
    EXPECT_DOUBLE_EQ(StrToFloatDefDot(a->SpecProps().Values("SalePrice"), 0), kept ? value + above : value);
  }
  // The sale year's allowance pay carries the gain and the recapture.
  const TPay* last = a->CCA->PayByYear(2030);
  ASSERT_NE(last, nullptr);
  EXPECT_DOUBLE_EQ(last->NomVal(), 0);
  EXPECT_NE(last->Props().find('*'), std::string::npos);
}

TEST(EligibleCapital, ADispositionWithoutTypeSellsNothing) {
  AssetFixture f;
  auto* a = ItemAs<TEligCap>(f.NewClassAsset(f.Classes.Goodwill, 2024, 2030, {{f.Paul, 100}}));
  EXPECT_EQ(a->GetSaleYear(), 2030);
  TBenef none;
  a->StoreNoDisposition();
  EXPECT_EQ(a->GetSaleYear(), 0);
  EXPECT_FALSE(a->IsSell());
}

TEST(CorporateEligibleCapital, TheBookValueNeverGoesBelowZero) {
  AssetFixture f(PROD_RJ);
  auto* a = ItemAs<TRJEligCap>(f.NewClassAsset(f.Classes.CorpGoodwill, 2024, 2030, {{f.Corp, 100}}));
  ASSERT_NE(a, nullptr);
  a->SpecProps().SetValue("CurRealVal", "1000");
  f.AddPay(a->Disposals, 2025, 5000, {{f.Corp, 100}});
  a->ApplyRate();
  EXPECT_DOUBLE_EQ(a->Book->NomValByYear(2024), 1000);
  EXPECT_DOUBLE_EQ(a->Book->NomValByYear(2025), 0);
}

TFranch* NewFranchise(AssetFixture& f, const char* cls) {
  auto* a = ItemAs<TFranch>(f.NewClassAsset(f.Classes.Franchise, 2030, 2040, {{f.Paul, 100}}));
  a->SetdtStart(EncodeDate(2030, 7, 1));
  a->SpecProps().SetValue("ExpDate", FloatToStrDot(IncMonth(a->dtStart(), 120) - 1));
  a->SpecProps().SetValue("Class", cls);
  a->BuySell->SpecProps().SetValue("BUY", "10000");
  a->SpecProps().SetValue("VALINFL", "1");  // the price of 2030 as it stands
  return a;
}

TEST(Franchise, WritesItsCostOffOverItsDaysNeverFasterThanTheClassRate) {
  AssetFixture f;
  TFranch* a = NewFranchise(f, "-2");  // 100 %, half-year rule
  ASSERT_NE(a, nullptr);
  a->ApplyRate();
  // 184 of 3,653 days in 2030, rounded to 0.050; 365 of the 3,469 days left in 2031.
  const double c2030 = 10000 * 0.5 * 0.050;
  EXPECT_NEAR(a->CCA->NomValByYear(2030), c2030, 1e-9);
  const double v2030 = 10000 * (1 - 0.050);
  EXPECT_NEAR(a->CCA->NomValByYear(2031), v2030 * 365 / 3469, 1e-6);
  // Whatever remains goes in the expiry year.
  EXPECT_GT(a->CCA->NomValByYear(2040), 0);
  EXPECT_DOUBLE_EQ(StrToFloatDefDot(a->SpecProps().Values("EndVal"), -1), 0);
  // At 7 % a balance remains.
  a->SpecProps().SetValue("Class", "-1");
  a->ApplyRate();
  EXPECT_GT(StrToFloatDefDot(a->SpecProps().Values("EndVal"), 0), 0);
  EXPECT_NEAR(a->CCA->NomValByYear(2031), 10000 * (1 - 0.05) * 0.07, 1e-6);
}

TEST(Franchise, AStoredSaleValueWithinTwoOfTheComputedOneIsOverwritten) {
  AssetFixture f;
  TFranch* a = NewFranchise(f, "-2");
  a->BuySell->SetdtEnd(EncodeDate(2035, 12, 31));
  for (auto [sell, kept] : {std::pair{"5000", false}, {"6000", true}}) {
    SCOPED_TRACE(sell);
    a->SpecProps().SetValue("SELLC", "4999");
    a->SpecProps().SetValue("SELL", sell);
    a->ApplyRate();
    const std::string computed = a->SpecProps().Values("SELLC");
    EXPECT_EQ(a->SpecProps().Values("SELL"), kept ? std::string(sell) : computed);
    // The sale settles the balance and ends the write-off.
    EXPECT_NE(a->Sell->PayByYear(2035), nullptr);
    EXPECT_EQ(a->CCA->PayByYear(2036), nullptr);
  }
  // 6,000 above the balance and below the cost: a recapture.
  const double balance = StrToFloatDefDot(a->SpecProps().Values("SELLC"), 0);
  EXPECT_NEAR(a->CCA->NomValByYear(2035), -(6000 - balance), 0.5);
}

// Bought on 1 July 2030 for 10,000 at 100 % and sold at the end of 2035 (the personal
// franchise's balance is then 5,749): below the balance the sale leaves a terminal loss, between
// balance and cost a recapture, and above the cost the recapture of everything written off plus
// the capital gain, so the income the sale reports grows with the price. The corporate
// franchise, sold by its disposition record, settles its sale the same way.
TEST(Franchise, ASaleSettlesTheBalanceWithALossARecaptureOrARecaptureAndAGain) {
  for (bool corporate : {false, true}) {
    SCOPED_TRACE(corporate ? "corporate" : "personal");
    AssetFixture f(corporate ? PROD_RJ : PROD_KX);
    TBaseClassAsset* a = nullptr;
    TParty* owner = corporate ? static_cast<TParty*>(f.Corp) : f.Paul;
    if (corporate) {
      // The corporation's allowance posts to an account, so its gain goes to the gain child.
      f.Entry(f.Classes.CorpFranchise->EntryID * 1000 + 6)->Accounts = "CCA";
      auto* c = ItemAs<TRJFranch>(f.NewClassAsset(f.Classes.CorpFranchise, 2030, 2040, {{f.Corp, 100}}));
      ASSERT_NE(c, nullptr);
      c->SetdtStart(EncodeDate(2030, 7, 1));
      c->SetValue(10000);
      c->SpecProps().SetValue("VALINFL", "1");
      TBenef sale;
      sale.DspType = DSPSELL;
      sale.SetDspDate(EncodeDate(2035, 12, 31));
      c->EncodeDisp(&sale, -1, 0);
      a = c;
    } else {
      TFranch* p = NewFranchise(f, "-2");
      ASSERT_NE(p, nullptr);
      p->BuySell->SetdtEnd(EncodeDate(2035, 12, 31));
      a = p;
    }
    a->SpecProps().SetValue("ExpDate", FloatToStrDot(IncMonth(a->dtStart(), 120) - 1));
    a->SpecProps().SetValue("Class", "-2");
    a->ApplyRate();
    const double B = StrToFloatDefDot(a->SpecProps().Values("SELLC"), 0);
    if (!corporate) {
      EXPECT_NEAR(B, 5749, 0.5);
    }
    ASSERT_GT(B, 1000);
    ASSERT_LT(B, 9000);
    double income = -1e9;
    for (double price : {B - 1000, B + 1000, 15000.0}) {
      SCOPED_TRACE(price);
      a->SpecProps().SetValue("SELL", FloatToStrDot(price));
      a->ApplyRate();
      const double allowance = price <= B ? B - price : -(std::min(price, 10000.0) - B);
      const double gain = std::max(0.0, price - 10000);
      ASSERT_NE(a->CCA->PayByYear(2035), nullptr);
      EXPECT_NEAR(a->CCA->NomValByYear(2035), allowance, 0.5);
      const TPay* g = a->CG->PayByYear(2035);
      EXPECT_NEAR(g ? g->NomVal() : 0, gain, 0.5);
      if (g) {
        EXPECT_DOUBLE_EQ(g->ShareVal(owner), 100);
      }
      const double reported = -a->CCA->NomValByYear(2035) + (g ? g->NomVal() : 0);
      EXPECT_GT(reported, income);
      income = reported;
      EXPECT_EQ(a->CCA->PayByYear(2036), nullptr);
    }
    EXPECT_NEAR(income, 15000 - B, 0.5);
  }
}

TEST(Franchise, AnExpiredTermWritesTheBalanceOffThisYear) {
  AssetFixture f;
  // Bought in 2014 with a ten-year term that ended on 30 December 2023, a balance still entered.
  auto* a = ItemAs<TFranch>(f.NewClassAsset(f.Classes.Franchise, 2014, 2030, {{f.Paul, 100}}));
  a->SetdtStart(EncodeDate(2013, 12, 31));
  a->SpecProps().SetValue("ExpDate", FloatToStrDot(EncodeDate(2023, 12, 30)));
  a->SpecProps().SetValue("Class", "-2");
  a->SpecProps().SetValue("CurVal", "3000");
  a->BuySell->SpecProps().SetValue("BUY", "10000");
  a->ApplyRate();
  EXPECT_NEAR(a->CCA->NomValByYear(2024), 3000, 1e-9);
  for (const TPay* p : *a->CCA->Pays()) EXPECT_TRUE(std::isfinite(p->NomVal()));
}

TEST(CorporateFranchise, WithoutASaleDateItNeverSellsWithinItsTerm) {
  AssetFixture f(PROD_RJ);
  auto* a = ItemAs<TRJFranch>(f.NewClassAsset(f.Classes.CorpFranchise, 2030, 2040, {{f.Corp, 100}}));
  ASSERT_NE(a, nullptr);
  a->SpecProps().SetValue("ExpDate", FloatToStrDot(IncMonth(a->dtStart(), 120) - 1));
  a->SpecProps().SetValue("Class", "-2");
  a->SetValue(10000);
  a->StoreNoDisposition();
  a->ApplyRate();
  EXPECT_TRUE(a->Sell->Pays()->Empty());
  EXPECT_GT(a->Book->NomValByYear(2031), 0);
}

}  // namespace
