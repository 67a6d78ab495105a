// The tax pass of the provincial returns: the common steps of each province's row, the rates they
// read and the patterns of the province items.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "platform/ZQDateTime.h"
#include "tests/projection/personal/KXProvFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// Puts a schedule's rate rows in place for a scope and restores them on every path.
struct RatesSwap {
  TTaxBrackets& Target;
  std::vector<TTaxRateArray> Saved;
  RatesSwap(TTaxBrackets& T, std::vector<TTaxRateArray> Rates) : Target(T), Saved(T.fRates) {
    Target.fRates = std::move(Rates);
  }
  ~RatesSwap() { Target.fRates = Saved; }
};

TEST(KXProvincialTax, AlbertaDonationCreditAboveTheBand) {
  const TKXEngine::TProvTaxRates r = TKXEngine::ProvincialTaxRates(885, {nullptr, 2024});
  ASSERT_DOUBLE_EQ(r.DonationLowRate, 0.10);
  struct Case {
    double gifts, credit;
  } cases[] = {{150, 150 * 0.10}, {200, 20}, {1200, 200 * 0.10 + 1000 * 0.21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gifts);
    EXPECT_NEAR(TKXEngine::ProvincialDonationCredit(c.gifts, r.DonationBand, r.DonationLowRate, r.DonationHighRate),
                c.credit, 1e-9);
  }
  // New Brunswick has its own low rate.
  EXPECT_DOUBLE_EQ(TKXEngine::ProvincialTaxRates(888, {nullptr, 2024}).DonationLowRate, 0.0968);
}

// The gifts of the year of death carried back earn the seventh British Columbia rate above the
// band; a year whose table has fewer rates gives that part nothing. The territories refund nothing.
TEST(KXProvincialTax, CarriedBackDonationsRefundOnFinalRuns) {
  struct Case {
    std::int32_t province;
    bool sixRates, final;
    double refund;
  } cases[] = {{886, false, true, 200 * 0.0506 + 1000 * 0.205},
               {886, true, true, 200 * 0.0506},
               {886, false, false, 0},
               {885, false, true, 200 * 0.10 + 1000 * 0.21},
               {5613, false, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.province);
    SCOPED_TRACE(c.sixRates);
    KXProv k;
    std::vector<TTaxRateArray> rates = BCBrackets.fRates;
    if (c.sixRates) rates.back().fValues.resize(6);
    RatesSwap swap(BCBrackets, rates);
    k.Live(2, c.province);
    k.Person(2, c.province);
    k.Rec(2)->DonationsCarriedBack = 1200;
    k.Rec(2)->ProvTax = 5000;
    const TKXEngine::TProvTaxRow* row = TKXEngine::FindProvTaxRow(c.province);
    ASSERT_NE(row, nullptr);
    k.e.ProvTaxDonations(*row, c.final);
    EXPECT_NEAR(k.Val("I1_ITP", 2024, 2), c.refund, 1e-9);
  }
  EXPECT_DOUBLE_EQ(BracketRate(BCBrackets, 6, 2024), 0.205);  // restored
}

// Ontario refunds the gifts carried back at most up to last year's tax less the donation refunds
// already posted this year (the federal one among them).
TEST(KXProvincialTax, OntarioCarriedBackRefundIsLimitedByLastYearsTax) {
  const double full = 200 * 0.0505 + 1000 * 0.175;
  struct Case {
    const char* name;
    double lastYearsTax, refundedThisYear;
    bool final;
    double refund;
  } cases[] = {{"no tax last year", 0, 0, true, 0},
               {"last year's tax above the refund", 1000, 0, true, full},
               {"what this year's refunds leave of it", 1000, 900, true, 100},
               {"this year's refunds above last year's tax", 1000, 1200, true, 0},
               {"an estimate posts nothing", 1000, 0, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KXProv k;
    ASSERT_DOUBLE_EQ(TKXEngine::ProvincialTaxRates(892, {nullptr, 2024}).DonationLowRate, 0.0505);
    k.Live(2, 892);
    k.Person(2, 892);
    k.Put("E1_IT_T1", 2, c.lastYearsTax, 2023);
    k.Put("I1_ITP_DON", 2, c.refundedThisYear);
    k.Rec(2)->DonationsCarriedBack = 1200;
    k.Rec(2)->ProvTax = 5000;
    k.e.ProvTaxDonations(*TKXEngine::FindProvTaxRow(892), c.final);
    EXPECT_NEAR(k.Val("I1_ITP", 2024, 2), c.refund, 1e-9);
    EXPECT_NEAR(k.Val("I1_ITP_DON", 2024, 2), c.refundedThisYear + c.refund, 1e-9);
  }
}

TEST(KXProvincialTax, AlbertaRowFromBasicTaxToTheFormValue) {
  KXProv k;
  k.Live(2, 885);
  k.Put("TI1_D_G", 2, 1000);
  k.PutIn(kaTI1_D, 2, 2000);
  TKXPersonRec* R = k.Rec(2);
  R->ProvTax = 5000;
  R->CreditTotal = 2000;
  R->MinimumTaxCredit = 100;
  k.e.ProvincialTaxPass(0, true);
  const double dividend = 0.082 * 1380 + 0.0218 * (2000 - 1380);
  EXPECT_NEAR(R->ProvTax, 5000 - 2000 - dividend - 0.35 * 100, 1e-9);
  EXPECT_DOUBLE_EQ(R->CreditTotal, 0);
  EXPECT_NEAR(k.Val("T1206t1c7AB", 2024, 2), R->ProvTax, 1e-9);
  EXPECT_NEAR(k.Val("T1206s32", 2024, 2), R->ProvTax, 1e-9);
  // The credits are limited to the tax: no tax, no negative.
  R->ProvTax = 500;
  R->CreditTotal = 2000;
  R->MinimumTaxCredit = 0;
  k.Put("TI1_D_G", 2, 0);
  k.PutIn(kaTI1_D, 2, 0);
  k.e.ProvincialTaxPass(0, true);
  EXPECT_DOUBLE_EQ(R->ProvTax, 0);
}

TEST(KXProvincialTax, SplitIncomeFloorAndTheZeroFloor) {
  struct Case {
    double tax, s31;
    bool tosi;
    double expected;
  } cases[] = {{300, 500, true, 500},
               {300, 500, false, 300},
               {800, 500, true, 800},
               {-50, 0, false, 0},
               {std::numeric_limits<double>::quiet_NaN(), 0, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tax);
    KXProv k;
    k.Person(2, 892);
    k.Put("T1206s31", 2, c.s31);
    k.Rec(2)->ProvTax = c.tax;
    k.Rec(2)->TOSIApplies = c.tosi;
    k.e.ProvTaxFloorAndSplitIncome(*TKXEngine::FindProvTaxRow(892), true);
    EXPECT_DOUBLE_EQ(k.Rec(2)->ProvTax, c.expected);
    EXPECT_DOUBLE_EQ(k.Val("T1206s33", 2024, 2), std::max(std::isnan(c.tax) ? 0 : std::max(c.tax, 0.0), c.s31));
  }
}

TEST(KXProvincialTax, PoliticalCreditForms) {
  struct Case {
    std::int32_t province;
    double tax, credits, expectedTax, expectedCredits;
  } cases[] = {
      // New Brunswick: a credit within the tax left (475 on 1000 of contributions).
      {888, 300, 100, 300, 300},
      {888, 5000, 0, 5000, 150 + 175 + 450 * 0.33333},
      // Yukon: off the tax, at most the tax (200 x 0.75 + ... capped 650: 300 + 175 + 83.3325).
      {5615, 100, 0, 0, 0},
      // Northwest Territories: a credit without limit (100 + 400, at most 500).
      {5613, 10, 0, 10, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.province);
    KXProv k;
    k.PutIn(kaTC_PP, 2, 1000);
    k.Person(2, c.province);
    k.Rec(2)->ProvTax = c.tax;
    k.Rec(2)->CreditTotal = c.credits;
    const TKXEngine::TProvTaxRow& row = *TKXEngine::FindProvTaxRow(c.province);
    if (c.province == 5615)
      k.e.ProvTaxPoliticalWithinTax(row, true);
    else if (c.province == 5613)
      k.e.ProvTaxPoliticalCreditUnlimited(row, true);
    else
      k.e.ProvTaxPoliticalCredit(row, true);
    EXPECT_NEAR(k.Rec(2)->ProvTax, c.expectedTax, 1e-9);
    EXPECT_NEAR(k.Rec(2)->CreditTotal, c.expectedCredits, 1e-9);
  }
}

TEST(KXProvincialTax, YukonWritesItsFormValueOnFinalRunsOnlyAndQuebecHasNoRow) {
  KXProv k;
  k.Live(2, 5615);
  k.Rec(2)->ProvTax = 1000;
  k.e.ProvincialTaxPass(0, false);
  EXPECT_EQ(k.B().FindAccountDate("T1206t1c7YT", 2024), nullptr);
  EXPECT_DOUBLE_EQ(k.Val("T1206s32", 2024, 2), 1000);
  k.e.ProvincialTaxPass(0, true);
  EXPECT_DOUBLE_EQ(k.Val("T1206t1c7YT", 2024, 2), 1000);
  EXPECT_EQ(TKXEngine::FindProvTaxRow(894), nullptr);
  EXPECT_EQ(TKXEngine::ProvincialTaxSteps().size(), 12u);
}

TEST(KXProvincialTax, ItemPatterns) {
  KXProv k;
  k.Person(2, 885);
  TKXPersonRec* R = k.Rec(2);
  R->ProvTax = 1000;
  R->CreditTotal = 700;
  EXPECT_DOUBLE_EQ(k.e.ProvCappedCredit("X", 500, 400), 300);  // the tax left
  EXPECT_DOUBLE_EQ(R->CreditTotal, 1000);
  EXPECT_DOUBLE_EQ(k.e.ProvTaxCappedReduction("X", 1500), 1000);
  EXPECT_DOUBLE_EQ(R->ProvTax, 0);
  R->ProvTax = 1000;
  R->NetIncome = 20000;
  // 800 less 5 % of (20000 - 15000).
  EXPECT_DOUBLE_EQ(k.e.ProvLowIncomeReduction("X", 800, 0.05, 15000), 550);
  EXPECT_DOUBLE_EQ(R->ProvTax, 450);
  // A pool keeps the excess in final runs only.
  auto pool = std::make_unique<TAccountDate>(2024);
  pool->SetVal(2, 900);
  EXPECT_DOUBLE_EQ(k.e.ProvUsePool(pool.get(), 900, 300, false), 300);
  EXPECT_DOUBLE_EQ(pool->Find(2)->Val(), 900);
  EXPECT_DOUBLE_EQ(k.e.ProvUsePool(pool.get(), 900, 300, true), 300);
  EXPECT_DOUBLE_EQ(pool->Find(2)->Val(), 600);
  EXPECT_DOUBLE_EQ(k.e.ProvUsePool(pool.get(), 200, 300, true), 200);
  EXPECT_DOUBLE_EQ(pool->Find(2)->Val(), 0);
  // A next-year refund in final runs only.
  k.e.ProvNextYearRefund("I1_PTC_SAA", 40, false);
  EXPECT_DOUBLE_EQ(k.Val("I1_PTC_SAA", 2025, 2), 0);
  k.e.ProvNextYearRefund("I1_PTC_SAA", 40, true);
  EXPECT_DOUBLE_EQ(k.Val("I1_PTC_SAA", 2025, 2), 40);
  EXPECT_DOUBLE_EQ(k.Val("I1_PTC", 2025, 2), 40);
  // A first-year entry needs the first projection year and a residence item.
  EXPECT_FALSE(k.e.ProvFirstYearApplies());
  EXPECT_DOUBLE_EQ(k.e.ProvFirstYearEntry("ROY"), 0);
}

}  // namespace
}  // namespace zqtest
