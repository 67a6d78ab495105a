// The registered plan's yearly value and withdrawals.
#include <gtest/gtest.h>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "items/plans/ZQFnGMWP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/RetPlanTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;

// The tests project one registered plan over three years and read back its yearly values and
// withdrawals. A test builds the plan with Plan(), enters amounts through WD(), runs CalcWD() and
// compares the pays of RetWD and Ownership. CalcWD() works from what is set on the plan, its
// children and the model, so the settings have to be in place before the call. The minimum,
// maximum and available value it worked with are read back from the withdrawal's Props text.
class RetPlanProjectTest : public ::testing::Test {
protected:
  PlanFixture F;
  // Today is pinned because the current year is special: a 2026 withdrawal whose date has passed
  // does not reduce the value.
  TCurDateGuard Date{std::int32_t(EncodeDate(2026, 5, 10))};
  // Paul's plan (born 1970) from 2026 to 2028, withdrawals from 2026, no growth.
  TRetPlan* Plan(double Value) {
    TRetPlan* p = LoadedPlan(F, retplans::kPlan, F.Paul, {2026, 2027, 2028});
    DateTree(p, EncodeDate(2026, 1, 1), EncodeDate(2028, 12, 31));
    p->SetValue(Value);
    // Paul turns 56 in 2026, so this start age puts the first withdrawal in the plan's first year.
    p->WDSTART = 56;
    return p;
  }
  static TPay* WD(TRetPlan* p, std::int32_t Year, double Value) {
    // The pay is used without a null check, so the helper relies on PayByYearEx giving one even
    // for a year with no withdrawal yet.
    TPay* w = p->RetWD->PayByYearEx(Year);
    w->SetNomVal(Value);
    return w;
  }
};

TEST_F(RetPlanProjectTest, AYearlyWithdrawalWhoseDateHasPassedIsRecordedButNotTaken) {
  TRetPlan* p = Plan(100000);
  p->SetStatementDate(EncodeDate(2026, 4, 15));
  // January lies before both the statement date of 15 April and the pinned day in May, so the 2026
  // withdrawal counts as past.
  p->RetWD->SpecProps().SetValue("Month", "1");
  WD(p, 2026, 10000);
  p->CalcWD(nullptr, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(p->RetWD->PayByYear(2026)->NomVal(), 10000);
  EXPECT_DOUBLE_EQ(p->Ownership->PayByYear(2026)->NomVal(), 100000);
  // The next year's withdrawal is taken.
  EXPECT_LT(p->Ownership->PayByYear(2027)->NomVal(), 100000);
  // The withdrawal's props hold the minimum, the maximum and the value available.
  EXPECT_EQ(p->RetWD->PayByYear(2026)->Props(), "2857,-1,100000");
}

TEST_F(RetPlanProjectTest, MinMaxZeroResetsAWithdrawalToTheMinimum) {
  TRetPlan* p = Plan(100000);
  p->SpecProps().SetValue("MINMAX", "0");
  // 50,000 is far above the minimum, so the result shows that MINMAX 0 overrides an entered amount
  // and does not merely raise a low one.
  WD(p, 2026, 50000);
  p->CalcWD(nullptr, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(p->RetWD->PayByYear(2026)->NomVal(), 2857);  // 100,000 / (90 - 55)
}

// The cases watch 2027, when Paul turns 57: a start age of 65 is still ahead and one of 50 has
// passed. With 100,000 left at the end of 2026 the minimum is about 100,000 / 34 = 2,941, so 3,000
// and 7,000 both clear it and an amount left alone can be told from a forced minimum.
TEST_F(RetPlanProjectTest, AutomaticWithdrawalsAndMeltdownsDecideWhetherTheMinimumIsForced) {
  const struct {
    const char* Name;
    bool Auto;
    int StartAge;
    bool BalanceRun;
    std::int32_t AutoWDYear;  // 0: no automatic-withdrawal run
    bool Meltdown;
    const char* MinMax;
    bool ExpectMin;
    double Expect;  // when not the minimum
  } cases[] = {
      {"before the start age a balance run takes the manual value", true, 65, true, 0, false, "", false, 3000},
      {"before the start age otherwise as entered", true, 65, false, 0, false, "", false, 7000},
      {"from the start age MINMAX 0 no longer forces the minimum", true, 50, false, 0, false, "0", false, 7000},
      {"an automatic run deciding an earlier year forces the minimum", true, 50, false, 2026, false, "", true, 0},
      {"an automatic run deciding this year leaves it", true, 50, false, 2027, false, "", false, 7000},
      {"a meltdown in force lifts MINMAX 0", false, 0, false, 0, true, "0", false, 7000},
      {"without a meltdown MINMAX 0 forces the minimum", false, 0, false, 0, false, "0", true, 0},
  };
  const std::string oldVals = F.Paul->TaxVals;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    F.Paul->TaxVals = c.Auto ? "0,0,0,0,0,0,1" : "";
    TRetPlan* p = Plan(100000);
    p->ItemRETAUTOWD = c.Auto;
    if (c.StartAge) p->SpecProps().SetValue("AUTOWDSTART", std::to_string(c.StartAge));
    p->SpecProps().SetValue("MINMAX", c.MinMax);
    p->SubjectToMeltdown = c.Meltdown;
    // A last year of 2030 keeps 2027 inside the meltdown.
    p->SubjectToMeltdownLastYear = c.Meltdown ? 2030 : 0;
    TPay* w = WD(p, 2027, 7000);
    // The manual value differs from the entered 7,000, so the result tells which of the two was
    // used.
    w->ManualVal = 3000;
    F.Model->DoingBalanceCalc.Act = c.BalanceRun;
    F.Model->DoingAutoWD.Act = c.AutoWDYear != 0;
    // With 2026 being decided, 2027 lies after it and falls back to the minimum; with 2027 being
    // decided, the entered amount stays.
    F.Model->DoingAutoWD.Year = c.AutoWDYear;
    p->CalcWD(nullptr, nullptr, nullptr);
    // The cases share one model, so a flag left on would carry over into the building of the next
    // plan.
    F.Model->DoingBalanceCalc.Act = F.Model->DoingAutoWD.Act = false;
    // The first token is the minimum. The default of -1 makes the assertion below fail when no
    // minimum was recorded, so the comparison can't pass on an empty text.
    const double min = StrToFloatDefDot(GetNthToken(w->Props(), ",", 1), -1);
    ASSERT_GT(min, 0);
    EXPECT_DOUBLE_EQ(w->Val(), c.ExpectMin ? min : c.Expect);
  }
  F.Paul->TaxVals = oldVals;
}

TEST_F(RetPlanProjectTest, APlanHoldingOnlyAGuaranteedProductPaysItsIncomeWithinTheMinimum) {
  AddProjectedAccountEntries(*F.Chart);
  const struct {
    const char* Name;
    double Gross;
    const char* MinMax;
    const char* ManYears;
    bool ExpectGross;
  } cases[] = {
      {"the product's income above the minimum", 9000, "", "", true},
      {"an income below the minimum gives the minimum", 1000, "", "", false},
      {"MINMAX 0 takes the minimum", 9000, "0", "", false},
      {"a hand-set year keeps at least the minimum", 9000, "", ",2027", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRetPlan* p = Plan(50000);
    TFinItem* g = F.NewItem(2250, p);
    for (const auto& e : g->Entry()->Children) F.NewItem(e.get(), g);
    DateTree(g, EncodeDate(2026, 1, 1), EncodeDate(2028, 12, 31));
    // The product's children have to exist before this call, since GrossIncome and MarketValue are
    // expected to be bound after it.
    g->AfterLoaded();
    auto* gm = ItemAs<TGMWP>(g);
    ASSERT_TRUE(gm && gm->GrossIncome && gm->MarketValue);
    SetPays(F, gm->MarketValue, {2026, 2027, 2028}, 100000, F.Paul);
    SetPays(F, gm->GrossIncome, {2027}, c.Gross, F.Paul);
    ASSERT_EQ(p->AssetsCount(), 1);
    p->SpecProps().SetValue("MINMAX", c.MinMax);
    p->MANWDYEARS = c.ManYears;
    // The entered 1,000 is below the minimum, so an amount left unchanged fails in each case.
    TPay* w = WD(p, 2027, 1000);
    p->CalcWD(nullptr, nullptr, nullptr);
    // Age 56 gives a divisor of 90 - 56 = 34. The plan's own 50,000 alone would give about 1,470,
    // so a minimum above 100,000 / 34 = 2,941 proves that the product's value was counted.
    const double min = StrToFloatDefDot(GetNthToken(w->Props(), ",", 1), -1);
    // The minimum counts the product's market value of the year before.
    ASSERT_GT(min, 100000.0 / 34);
    EXPECT_DOUBLE_EQ(w->Val(), c.ExpectGross ? c.Gross : min);
    // The hand-set year is used up by the run: the last case starts with ",2027" and must end with
    // an empty list.
    EXPECT_EQ(p->MANWDYEARS, "");
  }
}

TEST_F(RetPlanProjectTest, SmallWithdrawalsAreDroppedBeforeRounding) {
  const struct {
    double Entered, Stored;
  } cases[] = {{4.60, 0}, {5.40, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entered);
    // 4.60 is above this minimum and would round to 5, yet it is stored as 0: the size test has to
    // see the unrounded amount. 5.40 passes the test and is then rounded to 5.
    TRetPlan* p = Plan(100);  // minimum 3
    WD(p, 2026, c.Entered);
    p->CalcWD(nullptr, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(p->RetWD->PayByYear(2026)->NomVal(), c.Stored);
  }
}

TEST_F(RetPlanProjectTest, AnOwnershipPayAfterThePlansEndIsNeitherProjectedNorWithdrawn) {
  TRetPlan* p = Plan(100000);
  // A value typed in a year after the plan's end: the item keeps it, not enabled.
  TPay* later = F.AddPay(p->Ownership, 2035, 5000, {{F.Paul, 100}});
  // A disabled pay must not stretch the projection to 2035, nor have its own value rewritten.
  later->SetEnabled(false);
  p->CalcWD(nullptr, nullptr, nullptr);
  EXPECT_NE(p->RetWD->PayByYear(2028), nullptr);
  EXPECT_EQ(p->RetWD->PayByYear(2035), nullptr);
  EXPECT_DOUBLE_EQ(p->Ownership->PayByYear(2035)->NomVal(), 5000);
  EXPECT_FALSE(p->Ownership->PayByYear(2035)->Enabled());
}

TEST_F(RetPlanProjectTest, AnEndValueAboveTheLimitIsStoredAtTheLimit) {
  TRetPlan* p = Plan(5e12);
  p->CalcWD(nullptr, nullptr, nullptr);
  // This year's withdrawal date has passed: nothing comes off the capped value.
  EXPECT_DOUBLE_EQ(p->Ownership->PayByYear(2026)->NomVal(), 999999999999.0);
}

TEST_F(RetPlanProjectTest, AWithdrawalAboveTheValueIsCutToIt) {
  TRetPlan* p = Plan(1000);
  // Nothing is taken in 2026, so the full 1,000 is there in 2027; the withdrawal is cut to it and
  // the year ends at zero.
  WD(p, 2027, 5000);
  p->CalcWD(nullptr, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(p->RetWD->PayByYear(2027)->Val(), 1000);
  EXPECT_DOUBLE_EQ(p->Ownership->PayByYear(2027)->NomVal(), 0);
}

TEST_F(RetPlanProjectTest, ATaxFreeAccountTakingThePlanReceivesItsWholeValue) {
  // The same outside a recalculation and while the lookups are kept (where the accounts are
  // grouped by the plan they name once); an account naming another plan takes nothing.
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "lookups kept" : "no lookups");
    TRetPlan* p = Plan(100000);
    auto* other = dynamic_cast<TPortfolio*>(LoadedPlan(F, retplans::kTFSA, F.Paul, {2026, 2027}));
    auto* tfsa = dynamic_cast<TPortfolio*>(LoadedPlan(F, retplans::kTFSA, F.Paul, {2026, 2027}));
    ASSERT_TRUE(tfsa && tfsa->TransIn && other && other->TransIn);
    // This names an id other than the plan's, so the account has the same settings as the real
    // receiver except for the plan it takes from.
    other->SpecProps().SetValue("TransIntoFrom", std::to_string(p->ItemID() + 1000));
    other->SpecProps().SetValue("Maximize", "1");
    tfsa->SpecProps().SetValue("TransIntoFrom", std::to_string(p->ItemID()));
    tfsa->SpecProps().SetValue("Maximize", "1");
    std::unique_ptr<TModelData::TLookupScope> scope;
    // The scope is made after the accounts name their plans, because the grouping is done once.
    // The pointer keeps it alive through CalcWD() to the end of this pass.
    if (kept) scope = std::make_unique<TModelData::TLookupScope>(*F.Model);
    p->CalcWD(nullptr, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(tfsa->TransIn->PayByYear(2026)->NomVal(), 100000);
    // Either no pay or a pay of zero is accepted for the account that takes nothing.
    EXPECT_EQ(other->TransIn->PayByYear(2026) ? other->TransIn->PayByYear(2026)->NomVal() : 0, 0);
    EXPECT_DOUBLE_EQ(p->Ownership->PayByYear(2026)->NomVal(), 0);
    // Nothing is left for the next year: its transfer pay is removed.
    EXPECT_EQ(tfsa->TransIn->PayByYear(2027), nullptr);
  }
}

TEST_F(RetPlanProjectTest, TotalsTakeTheValueAndTheWithdrawalsFromThisYearOn) {
  TRetPlan* p = Plan(100000);
  ASSERT_TRUE(p->RetTotalValue && p->TotalIncome == nullptr);
  WD(p, 2025, 700);
  WD(p, 2027, 3000);
  p->CalcWD(nullptr, nullptr, nullptr);
  // The totals are built from the projected pays, so CalcWD() has to run first.
  p->CalcTotals();
  EXPECT_DOUBLE_EQ(p->RetTotalValue->NomValByYear(2027), p->Ownership->NomValByYear(2027));
  // Equal counts show that the 2025 withdrawal, which precedes the plan's first year, adds no year
  // to the total value.
  EXPECT_EQ(p->RetTotalValue->Pays()->Count(), p->Ownership->Pays()->Count());
}

}  // namespace
}  // namespace zqtest
