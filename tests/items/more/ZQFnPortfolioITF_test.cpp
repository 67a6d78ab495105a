// An account held in trust for a child: its dividends are the settlors' until the child is 18.
#include <gtest/gtest.h>

#include "items/more/ZQFnPortfolioITF.h"
#include "tests/items/plans/ZQFnPortfolioX_TestUtil.h"

namespace {

using namespace zq;

class AccountInTrust : public ::testing::Test, public zqtest::FullAccountTest {};

TEST_F(AccountInTrust, DividendsAreTheSettlorsWhileThePersonIsAMinor) {
  TPortfolioX* x = Account(fx.Kid, EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), {2024, 2025, 2026, 2027, 2028},
                           zqtest::kFxBasic, 10000, zqtest::fullacc::kInTrust);
  auto* a = ItemAs<TPortfolioITF>(x);
  ASSERT_NE(a, nullptr);
  TSharesList owners;
  owners.AddShare(fx.Kid, 100);
  a->AfterNewCreated(&owners);
  TSharesList settlors;
  settlors.SetAsString(a->SpecProps().Values("Settlors"), fx.Model->Participants);
  ASSERT_EQ(settlors.Count(), 2);
  EXPECT_DOUBLE_EQ(settlors.ShareVal(fx.Paul), 50);
  a->ApplyRate();
  ASSERT_NE(a->Dividends, nullptr);
  const TPay* minor = a->Dividends->PayByYear(2027);  // the child is 17
  const TPay* adult = a->Dividends->PayByYear(2028);  // 18
  ASSERT_TRUE(minor && adult);
  EXPECT_DOUBLE_EQ(minor->ShareVal(fx.Paul), 50);
  EXPECT_DOUBLE_EQ(minor->ShareVal(fx.Mary), 50);
  EXPECT_EQ(minor->Find(fx.Kid), nullptr);
  ASSERT_EQ(adult->Count(), 1);
  EXPECT_EQ(adult->Get(0)->Party, fx.Kid);
  // The settlors a screen offers: everybody but the household's children and the non party.
  TStringList names;
  a->ListSettlors(names);
  for (int i = 0; i < names.Count(); ++i) EXPECT_NE(names.Objects(i), fx.Kid);
}

}  // namespace
