/*
 * Checks how a plan's assets relate to each other: whether two homes of one owner clash as
 * principal residences, which children count as an asset's expenses, and what a synchronised copy
 * takes over. The inputs go through the BuySell item or the asset's SpecProps before the model is
 * asked. A fixture is made per test, or per row of a table, so no asset outlives its case.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "model/ZQFnModelData.h"
#include "tests/items/assets/AssetFixture.h"

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(PrincipalResidences, TwoResidencePeriodsMayNotOverlap) {
  struct Case {
    int s1, e1, s2, e2;
    bool ok;
    int overlapStart, overlapEnd;
  } cases[] = {
      {2000, 2010, 2010, 2020, true, 0, 0},        // adjacent
      {2000, 2012, 2010, 2020, false, 2010, 2012},  // the overlap is reported
      {2000, 2010, 2000, 2010, false, 2000, 2010},  // identical
  };
  for (const Case& c : cases) {
    // The trace number tells the rows apart: the second gives 2010 * 10000 + 2012 = 20102012.
    SCOPED_TRACE(c.s2 * 10000 + c.e1);
    AssetFixture f;
    TAsset* home = f.NewAsset(f.Entries.Home, 2000, 2040, 300000, {{f.Paul, 100}});
    TAsset* cottage = f.NewAsset(f.Entries.Home, 2000, 2040, 100000, {{f.Paul, 100}});
    for (auto [a, s, e] : {std::tuple{home, c.s1, c.e1}, std::tuple{cottage, c.s2, c.e2}}) {
      a->BuySell->SpecProps().SetValue("CG", "NO");
      a->BuySell->SetdtStart(EncodeDate(s, 1, 1));
      a->BuySell->SetdtEnd(EncodeDate(e, 1, 1));
    }
    double s = 0, e = 0;
    // s and e receive the overlap, the later start to the earlier end: 2000-2012 against 2010-2020
    // gives 2010 to 2012. Sharing only 1 January 2010 is no overlap.
    EXPECT_EQ(f.Model->CheckPrimRes(s, e, cottage), c.ok);
    if (!c.ok) {
      EXPECT_EQ(s, EncodeDate(c.overlapStart, 1, 1));
      EXPECT_EQ(e, EncodeDate(c.overlapEnd, 1, 1));
    }
    // A home with gains (not the principal residence) and no conversion does not count.
    home->BuySell->SpecProps().SetValue("CG", "YES");
    EXPECT_TRUE(f.Model->CheckPrimRes(s, e, cottage));
  }
}

TEST(PrincipalResidences, TheExpensesOfAnAssetAreItsExpenseChildren) {
  AssetFixture f;
  TAsset* home = f.NewAsset(f.Entries.Home, 2010, 2030, 300000, {{f.Paul, 100}});
  TFinItemList l;
  f.Model->ListAssetExpenses(home, l);
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l[0], home->PropertyTaxes);
  // The list is reused unemptied, so a count still at 1 shows that this call neither adds nor
  // clears.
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
  TModelData::SynchAssetBuySell(A->BuySell, B->BuySell);
  EXPECT_EQ(B->SpecProps().Values("CurVal"), "410000");
  EXPECT_EQ(B->SpecProps().Values("ASSETVAL"), "2030:500000");
  EXPECT_EQ(B->SpecProps().Values("DSP"), A->SpecProps().Values("DSP"));
  TBenef copied;
  // Two empty strings would also compare equal above, so the copy is decoded too.
  B->DecodeDisp(&copied, -1);
  EXPECT_EQ(copied.DspType, DSPSELL);
}

}  // namespace
