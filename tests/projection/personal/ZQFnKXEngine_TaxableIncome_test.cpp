// Taxable income and family benefits of the Canadian engine, and the final runs of the returns.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "tests/projection/personal/KXYearFixture.h"

namespace zqtest {
namespace {

using namespace zq;

TEST(KXTaxableIncome, TheChildBenefitRunsOnAtTheSecondThreshold) {
  const TKXEngine::TTaxYear tax{nullptr, 2024};
  // One child: (75,537 - 34,863) x 0.07 reached at the second threshold.
  EXPECT_NEAR(TKXEngine::CCBReduction(1, 75537, tax), 2847.18, 1e-9);
  EXPECT_NEAR(TKXEngine::CCBReduction(1, 80000, tax), 2847.18 + 4463 * 0.032, 1e-9);
  EXPECT_DOUBLE_EQ(TKXEngine::CCBReduction(1, 34863, tax), 0);
  for (int n = 0; n <= 5; ++n) {
    SCOPED_TRACE(n);
    const double at = TKXEngine::CCBReduction(n, 75537, tax);
    const double above = TKXEngine::CCBReduction(n, 75537.01, tax);
    EXPECT_GT(above, at);
    EXPECT_LT(above - at, 0.01);
  }
  // No child counts as one.
  EXPECT_DOUBLE_EQ(TKXEngine::CCBReduction(0, 50000, tax), TKXEngine::CCBReduction(1, 50000, tax));
}

TEST(KXTaxableIncome, ChildAmountsByAgeAndBirthMonth) {
  // A year after the first: six months at last year's amounts (under 6: 7,000, 6 to 17: 6,000),
  // six at this year's (7,437 and 6,275).
  struct Case {
    const char* name;
    std::int32_t age, month;
    bool born;
    double under6, six17;
  } cases[] = {
      {"turns 6 in September", 5, 9, false, 3500 + 7437 * 2 / 12.0, 6275 * 4 / 12.0},
      {"turns 6 in March", 5, 3, false, 7000 * 2 / 12.0, 6000 * 4 / 12.0 + 6275 * 6 / 12.0},
      {"turns 18 in September", 17, 9, false, 0, 3000 + 6275 * 2 / 12.0},
      {"turns 18 in March", 17, 3, false, 0, 6000 * 2 / 12.0},
      {"born in September", 0, 9, true, 7437 * 4 / 12.0, 0},
      {"born in March", 0, 3, true, 7000 * 4 / 12.0 + 7437 * 6 / 12.0, 0},
      {"10", 10, 1, false, 0, 3000 + 3137.5},
      {"2", 2, 1, false, 3500 + 3718.5, 0},
      {"18", 18, 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKXEngine::TChildMonths m;
    m.AgeAtStart = c.age;
    m.BirthMonth = c.month;
    m.BornInYear = c.born;
    double under6 = 0, six17 = 0;
    TKXEngine::AddChildAmounts(m, 7000, 7437, 6000, 6275, under6, six17);
    EXPECT_NEAR(under6, c.under6, 1e-9);
    EXPECT_NEAR(six17, c.six17, 1e-9);
  }
}

TEST(KXTaxableIncome, TaxableIncomeBelowZeroIsPostedAsItIs) {
  KXYear k(2025, {2, 3}, {"TD_TI"});
  k.Put("TD_TI", 2, 3000);
  k.Bind();
  k.Rec(2)->NetIncome = k.Rec(2)->TotalIncome = 1000;
  k.e.RunTaxableIncome();
  EXPECT_DOUBLE_EQ(k.In(kaTI1, 2), -2000);
  EXPECT_DOUBLE_EQ(k.Rec(2)->TaxableIncome, 0);
  EXPECT_DOUBLE_EQ(k.Rec(2)->FederalTax, 0);
  EXPECT_DOUBLE_EQ(k.In(kaTI1_NI, 2), 1000);
  EXPECT_DOUBLE_EQ(k.Val("TI1_TTLI", 2), 1000);
  EXPECT_DOUBLE_EQ(k.fx.Paul->NetIncomeVals.GetVal(2025), 1000);
  // Above zero the first federal tax is the brackets' tax.
  KXYear t(2025);
  t.Rec(2)->NetIncome = 50000;
  t.e.RunTaxableIncome();
  EXPECT_DOUBLE_EQ(t.Rec(2)->TaxableIncome, 50000);
  EXPECT_DOUBLE_EQ(t.Rec(2)->FederalTax, t.e.FederalBracketTax(50000));
  EXPECT_GT(t.Rec(2)->FederalTax, 0);
  EXPECT_DOUBLE_EQ(t.In(kaE1_IT_T1_F, 2), t.Rec(2)->FederalTax);
}

TEST(KXTaxableIncome, LossesBeyondTheRoomCarryForTwentyYears) {
  for (std::int32_t year : {2025, 2043, 2044}) {
    SCOPED_TRACE(year);
    KXYear k(year);
    k.B().FindOrAdd("TD_BL")->FindOrAdd(year)->SetVal(2, 5000);
    k.Bind();
    k.Rec(2)->NetIncome = 3000;
    k.e.RunTaxableIncome();
    EXPECT_DOUBLE_EQ(k.In(kaTD_BL, 2), 3000);
    EXPECT_DOUBLE_EQ(k.B().FindVal("TD_BL", year + 1, 2, 0), year < 2044 ? 2000 : 0);
    EXPECT_DOUBLE_EQ(k.In(kaTI1, 2), 0);
  }
}

TEST(KXTaxableIncome, ASingleParentSharingTheChildrenGetsHalf) {
  for (std::int32_t taxOpt : {0x100, 0x300}) {
    SCOPED_TRACE(taxOpt);
    KXYear k(2025, {2, 4});
    k.info.TaxOpt = taxOpt;
    k.fx.Paul->SetTaxStatus(4);
    k.fx.Kid->SetTaxStatus(5);
    k.e.LowestIncomePrincipal = k.fx.Paul;
    k.Rec(2)->NetIncome = 30000;
    k.e.RunTaxableIncome();
    // The child, 14 at the start of 2025, takes the 6-to-17 amounts of both benefit years; last
    // year's family income (none) takes nothing off.
    const TKXEngine::TTaxYear now{k.fx.Model.get(), 2025}, prev{k.fx.Model.get(), 2024};
    const double full = prev(CCBMax6To17) / 2 + now(CCBMax6To17) / 2;
    const double paid = taxOpt == 0x300 ? full / 2 : full;
    EXPECT_NEAR(k.In(kaI1_FM_GP_CCB, 2), paid, 1e-9);
    EXPECT_NEAR(k.In(kaI1_FM, 2), k.In(kaI1_FM_GP_CCB, 2) + k.In(kaI1_FM_GP_OCB, 2), 1e-9);
  }
}

// Which persons' exclusion from the returns stops them: only every person's.
TEST(KXTaxableIncome, TheFinalReturnsRunUnlessEveryPersonIsExcluded) {
  struct Case {
    bool paulAbroad, maryAbroad;
    int runs;
  } cases[] = {{false, false, 1}, {false, true, 1}, {true, false, 1}, {true, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.paulAbroad << c.maryAbroad);
    KXYear k;
    k.fx.Paul->ApplyInternationalTaxes = c.paulAbroad;
    k.fx.Mary->ApplyInternationalTaxes = c.maryAbroad;
    int runs = 0;
    k.e.RunFinalReturns([&](TKXEngine&, bool Estimate) {
      EXPECT_FALSE(Estimate);
      ++runs;
    });
    EXPECT_EQ(runs, c.runs);
  }
  // Mary, the last of the year, pays no income tax: Paul's federal return is still computed (his
  // basic amount claimed, his tax after credits below the brackets' tax).
  KXYear k;
  k.fx.Mary->DoNotApplyIncomeTaxes = true;
  TKXPersonRec* paul = k.Rec(2);
  paul->TotalIncome = paul->NetIncome = 80000;
  k.e.RunTaxableIncome();
  const double bracketTax = paul->FederalTax;
  ASSERT_GT(bracketTax, 0);
  k.e.RunFinalReturns();
  EXPECT_GT(paul->BasicAmount, 0);
  EXPECT_GT(paul->FederalTax, 0);
  EXPECT_LT(paul->FederalTax, bracketTax);
}

}  // namespace
}  // namespace zqtest
