#include <gtest/gtest.h>

#include "foundation/QvUtils.h"
#include "platform/ZQDateTime.h"
#include "tests/items/assets/AssetFixture.h"

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(AssetEditing, AJointYearLeftWithOnePayerWhileBothLiveIsNoLongerJoint) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.Home, 2024, 2040, 300000, {{f.Paul, 50}, {f.Mary, 50}});
  a->ItemOwners = std::make_unique<TSharesList>();
  a->ItemOwners->AddShare(f.Paul, 4);
  a->ItemOwners->AddShare(f.Mary, 4);
  a->SpecProps().SetValue("JTWROS", "1");
  // Paul alone holds the asset from 2030, both still alive.
  TSharesList paul;
  paul.AddShare(f.Paul, 100);
  a->Ownership->AddManualOwners(2030, &paul);
  ASSERT_EQ(a->Ownership->PayByYear(2030)->Count(), 1);
  a->AfterChildEdit(a->Ownership);
  EXPECT_TRUE(a->GetIsJTWROS(2029));
  EXPECT_FALSE(a->GetIsJTWROS(2030));
  EXPECT_EQ(a->SpecProps().Values("JTWROS"), "1");
}

TEST(AssetEditing, SellAssetKeepsAUserDispositionInOrBeforeTheYear) {
  AssetFixture f;
  struct Case {
    int UserYear;  // 0: no disposition of the user
    int SellYear, ExpectedYear;
  } cases[] = {{0, 2030, 2030}, {2028, 2030, 2028}, {2030, 2030, 2030}, {2035, 2030, 2030}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.UserYear);
    TAsset* a = f.NewAsset(f.Entries.PersProp, 2024, 2040, 1000, {{f.Paul, 100}});
    if (c.UserYear) {
      TBenef user;
      user.DspType = DSPDONATE;
      user.SetDspDate(EncodeDate(c.UserYear, 6, 30));
      a->EncodeDisp(&user, -1, 0);
    }
    a->BeforeSellAsset();
    a->SellAsset(c.SellYear);
    TBenef b;
    a->DecodeDisp(&b, -1);
    EXPECT_EQ(YearOf(b.DspDate()), c.ExpectedYear);
    EXPECT_EQ(b.DspType, c.UserYear && c.UserYear <= c.SellYear ? DSPDONATE : DSPSELL);
    // The user's dispositions are kept to be put back.
    EXPECT_EQ(a->SpecProps().Values("OrigDSP").empty(), c.UserYear == 0);
  }
}

TEST(AssetEditing, AWindUpTransferRealisesTheGainOnlyBySection88_2) {
  AssetFixture f(PROD_RJ);
  for (auto [method, cg, val] : {std::tuple{WD_Sec88_2, true, -1.0}, {WD_Sec84_2, false, -2.0}}) {
    SCOPED_TRACE(method);
    TAsset* a = f.NewAsset(f.Entries.PersProp, 2024, 2040, 1000, {{f.Corp, 100}});
    a->WindUpAction = DSPTRANSCORP;
    a->WindUpActionTo = f.Paul->ID;
    a->WindUpActionDate = EncodeDate(2030, 12, 31);
    a->SetWindUpActionBenef(0, 2030, method, false);
    TBenef b;
    a->DecodeDisp(&b, -1);
    EXPECT_EQ(b.DspType, DSPTRANSCORP);
    EXPECT_EQ(YearOf(b.DspDate()), 2030);
    EXPECT_EQ(b.DspCG, cg);
    EXPECT_DOUBLE_EQ(b.DspVal, val);
    ASSERT_NE(b.DspParty, nullptr);
    EXPECT_EQ(b.DspParty->ID, f.Paul->ID);
    // Removing it leaves no disposition.
    a->DeleteWindUpActionBenef(2030);
    a->DecodeDisp(&b, -1);
    EXPECT_EQ(b.DspType, DSPNONE);
  }
}

}  // namespace
