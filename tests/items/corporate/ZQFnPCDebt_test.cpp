/*
 * Projects a debt bought below its face value and checks what each year shows. The settings go in
 * as text on the debt and on its BuySell child, ApplyRate turns them into yearly pays, and the
 * tests read these from the Ownership, Income, CG, Sell and DeemedCG children. A plain sale, a
 * sale for nothing and a trust's deemed disposals are covered.
 */
#include <gtest/gtest.h>

#include "foundation/QvUtils.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace {

using namespace zq;
using zqtest::CorporateFixture;

// Paul's debt bought in 2025 for 95 % of 100,000, sold in 2029; held until the end of 2030.
TPCDebt* Debt(CorporateFixture& f, double sell) {
  auto* d = ItemAs<TPCDebt>(f.NewBound(f.Entries.Debt, 2025, 2030, {{f.Paul, 100}}));
  d->SpecProps().SetValue("NV", "100000");
  d->SpecProps().SetValue("PRICE", "95");
  d->SpecProps().SetValue("SELL", FloatToStrDot(sell));
  d->SpecProps().SetValue("I", "5");
  d->BuySell->SpecProps().SetValue("SELLDATE", FloatToStrDot(EncodeDate(2029, 6, 30)));
  // Income gets empty pays for ApplyRate to fill: 5 % of 100,000 gives 5,000 a year.
  for (int y = 2025; y <= 2030; ++y) f.AddPay(d->Income, y, 0, {{f.Paul, 100}});
  return d;
}

TEST(PCDebt, TheValueGrowsToTheSalePriceAndTheSaleRealisesTheGain) {
  CorporateFixture f;
  TPCDebt* d = Debt(f, 100000);
  ASSERT_NE(d->Income, nullptr);
  d->ApplyRate();
  // The gain of 5,000 is spread evenly over five years, so the value climbs from 95,000 in 2025 to
  // 99,000 in 2029. The sale itself shows in the 2030 pay.
  for (int y = 2025; y <= 2029; ++y)
    EXPECT_DOUBLE_EQ(d->Ownership->NomValByYear(y), 95000 + 1000 * (y - 2025)) << y;
  ASSERT_NE(d->CG->PayByYear(2030), nullptr);
  EXPECT_DOUBLE_EQ(d->CG->PayByYear(2030)->NomVal(), 5000);
  EXPECT_EQ(d->CG->Accounts().substr(0, 7), "TI_CGD,");
  EXPECT_DOUBLE_EQ(d->Sell->PayByYear(2030)->NomVal(), 100000);
  for (int y = 2025; y <= 2030; ++y) EXPECT_DOUBLE_EQ(d->Income->NomValByYear(y), 5000) << y;
  EXPECT_GT(d->MaxDtEnd(), 0);
}

TEST(PCDebt, ADebtSoldForNothingIsABusinessInvestmentLoss) {
  CorporateFixture f;
  TPCDebt* d = Debt(f, 0);
  d->ApplyRate();
  ASSERT_NE(d->CG->PayByYear(2030), nullptr);
  // The whole cost is lost, yet the amount stands as a positive 95,000; the account name is what
  // marks it as a loss.
  EXPECT_DOUBLE_EQ(d->CG->PayByYear(2030)->NomVal(), 95000);
  EXPECT_EQ(d->CG->Accounts().substr(0, 10), "TD_NI_BIL,");
}

}  // namespace

namespace {

using namespace zq;
using zqtest::CorporateFixture;

TEST(PCDebt, ATrustIsDeemedToDisposeEveryTwentyOneYears) {
  CorporateFixture f;
  auto* d = ItemAs<TPCDebt>(f.NewBound(f.Entries.Debt, 2025, 2060, {{f.Trust, 100}}));
  d->SpecProps().SetValue("NV", "100000");
  d->SpecProps().SetValue("PRICE", "95");
  d->SpecProps().SetValue("SELL", "100000");
  d->BuySell->SpecProps().SetValue("SELLDATE", FloatToStrDot(EncodeDate(2060, 6, 30)));
  f.Trust->SetDeemDisp(EncodeDate(2031, 5, 1));
  d->SaveOwnership(nullptr);
  d->ApplyRate();
  // 2025 to 2060 makes 36 years, so the value grows by about 138.89 a year. The disposal of 2031
  // takes 6 years of growth and that of 2052 the 21 years since; the next would fall in 2073,
  // after the end.
  const double r = 5000.0 / 36;
  ASSERT_NE(d->DeemedCG->PayByYear(2031), nullptr);
  EXPECT_NEAR(d->DeemedCG->PayByYear(2031)->NomVal(), 6 * r, 1e-6);
  ASSERT_NE(d->DeemedCG->PayByYear(2052), nullptr);
  EXPECT_NEAR(d->DeemedCG->PayByYear(2052)->NomVal(), 21 * r, 1e-6);
  EXPECT_EQ(d->DeemedCG->Pays()->Count(), 2);
}

}  // namespace
