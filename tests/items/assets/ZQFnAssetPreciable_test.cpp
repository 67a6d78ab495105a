/*
 * Checks how the depreciating and appreciating parts of a property project their values and share
 * the parent's cost and gains. The tests build a part, write its inputs as special properties or
 * pays, call ApplyRate and then read the yearly amounts from its role children, such as CCA and
 * Ownership. An input changed after a projection needs another ApplyRate before the results are
 * read again. The last test needs no projection and asks the parts directly for their shares.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/QvUtils.h"
#include "items/assets/ZQFnAssetPreciable.h"
#include "platform/ZQDateTime.h"
#include "tests/items/assets/AssetFixture.h"

namespace {

using namespace zq;
using zqtest::AssetFixture;

// The class is written after the part is bound, so callers run ApplyRate before they read any
// allowance.
TAssetDepr* NewPart(AssetFixture& f, int from, int to, double price, const char* cls) {
  auto* a = ItemAs<TAssetDepr>(f.NewAsset(f.Classes.BuildingPart, from, to, price, {{f.Paul, 100}}));
  a->SpecProps().SetValue("Class", cls);
  return a;
}

TEST(DepreciatingPart, TheFirstYearAllowanceTakesTheClassFactorAndTheMonthsOwned) {
  AssetFixture f;
  TAssetDepr* a = NewPart(f, 2023, 2040, 10000, "10");
  ASSERT_NE(a, nullptr);
  // Bought on 1 July 2023: half a year owned.
  a->SetdtStart(EncodeDate(2023, 7, 1));
  a->ApplyRate();
  // 10000 * 1.5 * 0.30 is 4500, and half a year of it is 2250. The rounding comes before the
  // halving. The pool left for 2024 is 7750, which at 30 % gives 2325.
  const double first = std::nearbyint((10000 * 1.5 + 0) * 0.30) * 0.5;
  EXPECT_DOUBLE_EQ(a->CCA->NomValByYear(2023), first);
  // 2024 is the current year of a part owned since 2023: the pool left, at 30 %.
  EXPECT_DOUBLE_EQ(a->CCA->NomValByYear(2024), std::nearbyint((10000 - first) * 0.30));
  EXPECT_EQ(a->Ownership->SpecProps().Values("COSTBASE"), "10000");
  EXPECT_DOUBLE_EQ(a->Book->NomValByYear(2030), 10000);
}

TEST(DepreciatingPart, ARentalBuildingsIncomeCapsTheAllowanceNeverBelowZero) {
  AssetFixture f;
  // A rental property (row 24) with its taxable income child (class -4).
  TEntry* rental = f.AddEntry(9001, 24, 2);
  TEntry* income = f.AddEntry(9002, -4, 2, FP_ALL, rental);
  TFinItem* building = f.NewItem(rental);
  building->SetdtStart(EncodeDate(2020, 1, 1));
  building->SetdtEnd(EncodeDate(2040, 12, 31));
  TFinItem* total = f.NewItem(income, building);
  f.AddPay(total, 2025, 100);
  f.AddPay(total, 2026, -500);
  f.AddPay(total, 2027, 1e6);
  // The part is built by hand because the fixture's makers take no parent, and the cap comes from
  // the income child beside it under the same building.
  TFinItem* item = f.NewItem(f.Classes.BuildingPart, building);
  item->SetdtStart(EncodeDate(2020, 1, 1));
  item->SetdtEnd(EncodeDate(2040, 12, 31));
  for (const auto& c : f.Classes.BuildingPart->Children) {
    TFinItem* ch = f.NewItem(c.get(), item);
    ch->SetdtStart(item->dtStart());
    ch->SetdtEnd(item->dtEnd());
  }
  auto* a = ItemAs<TAssetDepr>(item);
  a->DecodeSpecProps();
  a->AfterLoaded();
  for (int y = 2020; y <= 2040; ++y) f.AddPay(a->Ownership, y, 0, {{f.Paul, 100}});
  a->BuySell->SpecProps().SetValue("BUY", "100000");
  a->SpecProps().SetValue("Class", "1");
  a->ApplyRate();
  // An income of 100 caps the allowance at 100, the loss of 500 brings it to 0 and not to a
  // negative amount, and the income of 1e6 is too high to hold it down.
  EXPECT_DOUBLE_EQ(a->CCA->NomValByYear(2025), 100);
  EXPECT_DOUBLE_EQ(a->CCA->NomValByYear(2026), 0);
  EXPECT_GT(a->CCA->NomValByYear(2027), 100);
  // Before the current year the income does not cap it.
  EXPECT_GT(a->CCA->NomValByYear(2022), 100);
  // A building incorporated into a business is not capped.
  building->SpecProps().SetValue("INCORP", "1");
  a->ApplyRate();
  EXPECT_GT(a->CCA->NomValByYear(2025), 100);
}

TEST(DepreciatingPart, AFurnishingPartWithoutRatePaysLosesTheClassRateEachYear) {
  AssetFixture f;
  for (const char* name : {"Office furnishing", "Office"}) {
    SCOPED_TRACE(name);
    TAssetDepr* a = NewPart(f, 2020, 2040, 10000, "8");
    a->FName = name;
    a->ApplyRate();
    // Dividing one year by the year before cancels the starting value and leaves the yearly
    // factor: 0.80 for the furnishing name and 0.998 for the other.
    const double k = a->Ownership->NomValByYear(2031) / a->Ownership->NomValByYear(2030);
    // Furnishings take the rate as a fraction; other parts as a percent.
    EXPECT_NEAR(k, std::string(name) == "Office" ? 1 - 0.002 : 1 - 0.20, 1e-9);
  }
}

TEST(DepreciatingPart, TheUsersPoolAboveTheComputedOneRaisesTheCapitalCost) {
  AssetFixture f;
  TAssetDepr* a = NewPart(f, 2020, 2040, 10000, "8");
  a->ApplyRate();
  // The first projection stores its own pool in CurValC. The user's CurVal is set 500 above it,
  // and that difference is added to the capital cost: 10000 becomes 10500.
  const double computed = StrToFloatDefDot(a->SpecProps().Values("CurValC"), 0);
  a->SpecProps().SetValue("CurVal", FloatToStrDot(computed + 500));
  a->ApplyRate();
  EXPECT_EQ(a->Ownership->SpecProps().Values("COSTBASE"), "10500");
  EXPECT_DOUBLE_EQ(a->CCA->NomValByYear(2024), std::nearbyint((computed + 500) * 0.20));
}

TEST(AppreciatingPart, ProjectsAsAnAssetFromItsPurchase) {
  AssetFixture f;
  auto* land = ItemAs<TAssetAppr>(f.NewAsset(f.Classes.LandPart, 2020, 2040, 100000, {{f.Paul, 100}}));
  ASSERT_NE(land, nullptr);
  f.AddPay(land->Rate, 2020, 5);
  land->ApplyRate();
  // The purchase year counts as a full year of growth, so 2020 to 2024 is five years at 5 %, about
  // 127628.16.
  EXPECT_NEAR(land->Ownership->NomValByYear(2024), 100000 * std::pow(1.05, 5), 1e-6);
  // Its gain is the land's share of the parent's; without a parent all of it.
  EXPECT_DOUBLE_EQ(land->PercentFromParentCost(), 1.0);
}

TEST(PreciableParts, TheirShareOfTheParentAndNoWindUpDisposition) {
  AssetFixture f(PROD_RJ);
  TAsset* parent = f.NewAsset(f.Entries.Home, 2020, 2040, 500000, {{f.Corp, 100}});
  parent->SpecProps().SetValue("CostBP", "60");
  parent->SpecProps().SetValue("CostBPCurr", "70");
  auto* land = ItemAs<TAssetAppr>(f.NewItem(f.Classes.LandPart, parent));
  auto* building = ItemAs<TAssetDepr>(f.NewItem(f.Classes.BuildingPart, parent));
  ASSERT_NE(land, nullptr);
  ASSERT_NE(building, nullptr);
  EXPECT_DOUBLE_EQ(land->PercentFromParentCost(), 0.4);
  EXPECT_DOUBLE_EQ(building->PercentFromParentCost(), 0.6);
  TBenef b;
  b.AddShare(f.Paul, 100);
  // The gain of 1000 gives the land 400, its 0.4 share from CostBP, while the building's 700
  // matches the 70 in CostBPCurr.
  b.SetRealizeCG(0, 1000);
  EXPECT_DOUBLE_EQ(land->GetRealizedCG(&b), 400);
  EXPECT_DOUBLE_EQ(building->GetRealizedCG(&b), 700);
  EXPECT_TRUE(land->UseFullYearRate());
  land->SpecProps().SetValue("CurValApp", "1");
  EXPECT_FALSE(land->UseFullYearRate());
  // The casts give both parts one type, which the braced list needs. DSP still being empty shows
  // that the wind-up call recorded no disposition on either part.
  for (TAsset* a : {static_cast<TAsset*>(land), static_cast<TAsset*>(building)}) {
    a->WindUpAction = DSPSELL;
    a->WindUpActionDate = EncodeDate(2030, 12, 31);
    a->SetWindUpActionBenef(0, 2030, WD_Sec88_2, false);
    EXPECT_EQ(a->SpecProps().Values("DSP"), "");
  }
}

}  // namespace
