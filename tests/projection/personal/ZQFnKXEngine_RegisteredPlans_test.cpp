// The Ontario couple of the end-to-end run with a retirement savings plan, a tax-free account and
// a non-registered account, recalculated through the real pipeline with the adjusting steps and
// the automatic-withdrawal solver on, the Canadian engine in the engine seam.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnTFSA.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/AccountTestUtil.h"
#include "tests/items/plans/SavingsPlanTestUtil.h"
#include "tests/projection/personal/KXCouplePlan.h"

namespace zqtest {
namespace {

using namespace zq;

// Paul's plans, every one a source of the automatic withdrawals: the retirement savings plan of
// 100,000 paying its minimum withdrawal from his 65th year (2035), a tax-free account of 20,000
// and a non-registered account of 30,000; nothing grows.
struct CoupleWithPlans : KXCouplePlan {
  TRRSP* Rrsp = nullptr;
  TTFSA* Tfsa = nullptr;
  TPortfolio* Open = nullptr;

  CoupleWithPlans() {
    // The registered plans' block of the shared chart takes the place of the product chart's
    // retirement savings plan; its children keep the product chart's account expressions (by
    // role), which carry the plan's values to the balance lines the engine reads.
    std::map<std::int32_t, std::string> accounts;
    for (const auto& c : fx.Entry(retplans::kRRSP)->Children) accounts[c->ItemClassNo] = c->Accounts;
    // The registered plans' entries first: the savings plans' block adds its children to their
    // tax-free account (placed again after it, the account would be there twice).
    AddRetPlanEntries(*fx.Chart);
    AddSavingsPlanEntries(*fx.Chart);
    AddRRSPEntries(*fx.Chart);
    for (const auto& c : fx.Entry(retplans::kRRSP)->Children)
      if (auto a = accounts.find(c->ItemClassNo); a != accounts.end()) c->Accounts = a->second;
    for (TParticipant* p : {fx.Paul, fx.Mary}) {
      p->SetTaxVal(TAX_RETWDAUTO, 1);
      p->SetTaxVal(TAX_ASSETWDAUTO, 1);
    }
    const std::initializer_list<int> years = {kFirst};
    Rrsp = ItemAs<TRRSP>(LoadedPlan(fx, retplans::kRRSP, fx.Paul, years));
    Tfsa = ItemAs<TTFSA>(SavingsPlan(fx, savings::kTFSA, fx.Paul, years));
    Open = LoadedAccount(fx, 2232, fx.Paul, years);
    for (TPortfolio* a : {static_cast<TPortfolio*>(Rrsp), static_cast<TPortfolio*>(Tfsa), Open}) {
      if (!a) continue;
      DateTree(a, EncodeDate(kFirst, 1, 1), EncodeDate(kLast, 12, 31));
      a->ItemRETAUTOWD = a->ItemASSETAUTOWD = true;
      // The ownership holds a pay of every year of the plan, as a stored plan's does.
      for (std::int32_t y = kFirst + 1; y <= kLast; ++y) fx.AddPay(a->Ownership, y, 0, {{fx.Paul, 100}});
    }
    if (Rrsp) {
      Rrsp->SetValue(100000);
      Rrsp->WDSTART = 65;
      Rrsp->SpecProps().SetValue("MINMAX", "0");  // the minimum withdrawal of each year
      Rrsp->SpecProps().SetValue("AUTOWDORD", "1");
    }
    if (Tfsa) {
      Tfsa->SetValue(20000);
      Tfsa->SpecProps().SetValue("AUTOWDORD", "2");
    }
    if (Open) {
      Open->SetValue(30000);
      Open->SpecProps().SetValue("AUTOWDORD", "3");
    }
  }
  double Withdrawn(std::int32_t Year) const { return Rrsp->RetWD ? Rrsp->RetWD->NomValByYear(Year) : 0; }
};

TEST(KXEndToEnd, RegisteredPlansRecalculateWithTheSolverAndWithdrawFromTheirStartYear) {
  CoupleWithPlans t;
  ASSERT_NE(t.Rrsp, nullptr);
  ASSERT_NE(t.Tfsa, nullptr);
  ASSERT_NE(t.Open, nullptr);
  ASSERT_NE(t.Rrsp->RetWD, nullptr);
  ASSERT_NE(t.Tfsa->DCPWD, nullptr);
  ASSERT_NO_THROW(t.md().CalcBalance(-1, true, false, true));
  EXPECT_FALSE(t.md().BalanceIsOld());
  // The solver took the plan as a source of the retirement withdrawals (it keeps the plan's own
  // withdrawal setting aside).
  EXPECT_EQ(t.Rrsp->SpecProps().Values("MINMAXOLD"), "0");
  // The plan's withdrawals start in 2035, none before.
  for (std::int32_t y = KXCouplePlan::kFirst; y < 2035; ++y) EXPECT_EQ(t.Withdrawn(y), 0) << y;
  EXPECT_GT(t.Withdrawn(2035), 0);
  EXPECT_GT(t.Withdrawn(2036), 0);
  // The plan pays out what it holds, less its withdrawals: its value falls from 2035 on.
  EXPECT_NEAR(t.Rrsp->ValueInYear(2034), 100000, 1);
  EXPECT_LT(t.Rrsp->ValueInYear(2035), t.Rrsp->ValueInYear(2034));
  // The withdrawals are cash income and other taxable income of Paul's through the product
  // chart's account expressions, and the engine takes them into taxable income. Pension
  // splitting shares the rise between the two, and Mary's larger repayment of old age security,
  // a deduction, takes part of it: the couple's taxable income rises by the withdrawal less that
  // repayment, beyond the year-to-year drift it has without the plan (from 2033 to 2034).
  for (std::int32_t y : {2035, 2036}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(t.Get("TI_XX", y, t.fx.Paul), t.Withdrawn(y));
    EXPECT_EQ(t.Get("I", y, t.fx.Paul), 80000 + t.Withdrawn(y));
  }
  EXPECT_EQ(t.Get("TI_XX", 2034, t.fx.Paul), 0);
  auto couple = [&t](const char* account, std::int32_t y) {
    return t.Get(account, y, t.fx.Paul) + t.Get(account, y, t.fx.Mary);
  };
  const double drift = couple("TI1", 2034) - couple("TI1", 2033);
  const double repaid = couple("OASCLBCK", 2035) - couple("OASCLBCK", 2034);
  EXPECT_GT(repaid, 0);
  EXPECT_NEAR(couple("TI1", 2035) - couple("TI1", 2034) - drift, t.Withdrawn(2035) - repaid, 10);
  EXPECT_GT(t.Get("TI1", 2035, t.fx.Paul) - t.Get("TI1", 2034, t.fx.Paul), t.Withdrawn(2035) / 3);
  // The couple's income covers its spending: no account is drawn on automatically.
  EXPECT_EQ(t.Tfsa->DCPWD->NomValByYear(2035), 0);
}

}  // namespace
}  // namespace zqtest
