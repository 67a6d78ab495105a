/*
 * Checks which tax accounts an asset's gains are posted to, and the gains a trust is deemed to
 * make while it holds the asset. SetAccounts picks accounts from the end date, and CalcDeemed
 * fills DeemedCG from the yearly ownership values. Both can be run again on the same asset without
 * piling up results.
 */
#include <gtest/gtest.h>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "tests/items/assets/AssetFixture.h"

namespace {

using namespace zq;
using zqtest::AssetFixture;

TEST(AssetAccounts, GainsBeforeTheInclusionChangeTakeTheOldAccounts) {
  // The days straddle 25 June 2024, where the two columns differ: the donation gain still takes
  // the old account while the realised gain already takes the new one.
  struct Case {
    int Day;
    const char* SetAccounts;
    const char* GetCGAccount;
  } cases[] = {{24, "TI_CG50", "TI_CG50"}, {25, "TI_CG50", "TI_CG"}, {26, "TI_CG", "TI_CG"}};
  AssetFixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Day);
    TAsset* a = f.NewAsset(f.Entries.Home, 2020, 2024, 300000, {{f.Paul, 100}});
    a->SetdtEnd(EncodeDate(2024, 6, c.Day));
    a->SetAccounts();
    // The donation gain takes the account of the end date; the realised gain GetCGAccount's.
    EXPECT_TRUE(TEntries::AccountIn(c.SetAccounts, a->DonCG->Accounts())) << a->DonCG->Accounts();
    EXPECT_EQ(a->GetCGAccount("TI_CG"), c.GetCGAccount);
    EXPECT_TRUE(TEntries::AccountIn(c.GetCGAccount, a->CG->Accounts())) << a->CG->Accounts();
    // A second run switches the same accounts.
    const std::string once = a->CG->Accounts() + "|" + a->DonCG->Accounts();
    a->SetAccounts();
    EXPECT_EQ(a->CG->Accounts() + "|" + a->DonCG->Accounts(), once);
  }
}

TEST(AssetAccounts, APrincipalResidenceHasNoDeemedGain) {
  AssetFixture f;
  TAsset* a = f.NewAsset(f.Entries.Home, 2010, 2060, 300000, {{f.Trust, 100}});
  f.Trust->fDeemDisp = EncodeDate(2026, 1, 1);
  // The value is 460000 in 2026 and 670000 in 2047, so the gains are 460000 - 300000 = 160000 and
  // 670000 - 460000 = 210000. The next date, 21 years on, is 2068, after the asset ends.
  for (int y = 2010; y <= 2060; ++y) a->Ownership->PayByYear(y)->SetNomVal(300000 + 10000.0 * (y - 2010));
  a->CalcDeemed();
  // Deemed in 2026 and 2047, each measured from the value deemed before.
  ASSERT_NE(a->DeemedCG->PayByYear(2026), nullptr);
  EXPECT_DOUBLE_EQ(a->DeemedCG->PayByYear(2026)->NomVal(), 160000);
  ASSERT_NE(a->DeemedCG->PayByYear(2047), nullptr);
  EXPECT_DOUBLE_EQ(a->DeemedCG->PayByYear(2047)->NomVal(), 210000);
  EXPECT_EQ(a->DeemedCG->Pays()->Count(), 2);
  // The two pays from the first run must go as well, so CalcDeemed has to clear the old list even
  // when it adds nothing.
  a->BuySell->SpecProps().SetValue("CG", "NO");
  a->CalcDeemed();
  EXPECT_TRUE(a->DeemedCG->Pays()->Empty());
}

}  // namespace
