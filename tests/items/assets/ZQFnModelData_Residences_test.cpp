#include <gtest/gtest.h>

#include "model/ZQFnModelData.h"
#include "tests/items/assets/AssetFixture.h"

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(PrincipalResidences, TwoResidencePeriodsMayNotOverlap) {
  AssetFixture f;
  TAsset* home = f.NewAsset(f.Entries.Home, 2010, 2030, 300000, {{f.Paul, 100}});
  home->BuySell->SpecProps().SetValue("CG", "NO");
  TAsset* cottage = f.NewAsset(f.Entries.Home, 2020, 2040, 100000, {{f.Paul, 100}});
  double s = cottage->dtStart(), e = cottage->dtEnd();
  EXPECT_FALSE(f.Model->CheckPrimRes(s, e, cottage));
  s = EncodeDate(2031, 1, 1);
  EXPECT_TRUE(f.Model->CheckPrimRes(s, e, cottage));
  // A home with gains (not the principal residence) does not count.
  home->BuySell->SpecProps().SetValue("CG", "YES");
  s = cottage->dtStart();
  EXPECT_TRUE(f.Model->CheckPrimRes(s, e, cottage));
}

TEST(PrincipalResidences, TheExpensesOfAnAssetAreItsTaxAndOperatingChildren) {
  AssetFixture f;
  TAsset* home = f.NewAsset(f.Entries.Home, 2010, 2030, 300000, {{f.Paul, 100}});
  TFinItemList l;
  f.Model->ListAssetExpenses(home, l);
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l[0], home->PropertyTaxes);
  f.Model->ListAssetExpenses(home->Ownership, l);  // not an asset: nothing added
  EXPECT_EQ(l.Count(), 1);
}

}  // namespace

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(AssetSynch, AnEditedBuySellCarriesTheValuesAndTheDispositionToTheCopy) {
  AssetFixture f;
  TAsset* A = f.NewAsset(f.Entries.Home, 2020, 2040, 300000, {{f.Paul, 100}});
  TAsset* B = f.NewAsset(f.Entries.Home, 2020, 2040, 300000, {{f.Paul, 100}});
  A->SpecProps().SetValue("CurVal", "410000");
  A->SpecProps().SetValue("ASSETVAL", "2030:500000");
  TBenef sale;
  sale.DspType = DSPSELL;
  sale.SetDspDate(EncodeDate(2030, 6, 30));
  A->EncodeDisp(&sale, -1, -1);
  TModelData::SynchCalls().AssetBuySellCopy(A->BuySell, B->BuySell);
  EXPECT_EQ(B->SpecProps().Values("CurVal"), "410000");
  EXPECT_EQ(B->SpecProps().Values("ASSETVAL"), "2030:500000");
  EXPECT_EQ(B->SpecProps().Values("DSP"), A->SpecProps().Values("DSP"));
  TBenef copied;
  B->DecodeDisp(&copied, -1);
  EXPECT_EQ(copied.DspType, DSPSELL);
}

}  // namespace
