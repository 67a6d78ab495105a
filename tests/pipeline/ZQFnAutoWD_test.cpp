// One source of the automatic withdrawals: start years, limits, the line of credit's cash factor,
// the clearing of earlier automatic values and the trial memory.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnPay.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "platform/ZQDateTime.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/plans/ZQFnRRIF.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnTFSA.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/plans/IncomeFundTestUtil.h"
#include "tests/items/plans/SavingsPlanTestUtil.h"

namespace {

using namespace zq;
using zqtest::ClassEntry;
using zqtest::OwnedItem;

// Each test builds its own SourcePlan, so items and pays do not carry over from one test to the
// next. The helpers create items for Paul, and an optional parent puts an item under an asset,
// which the start year, equity and payoff tests depend on.
struct SourcePlan {
  zqtest::PlanFixture fx;
  TFinItem* Item(std::int32_t entry, icl::TItemClassId cls, TFinItem* parent = nullptr) {
    return OwnedItem(fx, ClassEntry(fx, entry, cls), fx.Paul, parent);
  }
  // A plain child of the item in the family's field for the role.
  TFinItem* RoleChild(TFinItem* fi, TAutoPayChild role) { return zqtest::AddRoleChild(fx, fi, role); }
  // The Ownership child is created on first use and reused after that, so further calls can add
  // more years to the same item. Each value is held 100 percent by Paul.
  TFinItem* Owned(TFinItem* fi, std::int32_t year, double value) {
    if (!fi->Ownership) fi->Ownership = fx.NewItem(100, fi);
    fx.AddPay(fi->Ownership, year, value, {{fx.Paul, 100}});
    return fi;
  }
  TFinItem* Line(double rate, double princ, TFinItem* parent = nullptr) {
    TFinItem* l = Item(311, icl::TLineOfCredit, parent);
    l->SpecProps().SetValue("I", FloatToStrDot(rate));
    l->SpecProps().SetValue("MP", FloatToStrDot(princ));
    return l;
  }
};

TEST(AutoWDSource, LineOfCreditCashFactorRoundTripsAndStaysPositive) {
  SourcePlan t;
  // The current-year factor depends on the months left, so the date is pinned to July 1 to make
  // the 2024 figures repeatable.
  TCurDateGuard july(static_cast<std::int32_t>(EncodeDate(2024, 7, 1)));
  TAutoWD w(t.Line(10, 2), t.fx.Paul);
  // Rate 10 plus principal 2 takes 12 percent over a full year. Half of 2024 is left, so 6 percent
  // goes: 1000 becomes 940, and in 2025 the full 12 percent leaves 880.
  EXPECT_NEAR(w.WDToCF(2024, 1000), 940, 1e-9);
  EXPECT_NEAR(w.CFToWD(2024, 940), 1000, 1e-9);
  EXPECT_NEAR(w.WDToCF(2025, 1000), 880, 1e-9);  // a later year counts all twelve months
  // Rates that take the whole draw or more neither divide by zero nor turn the draw around.
  for (double rate : {200.0, 188.0, 500.0}) {
    // With 12 for principal, even the lowest rate adds up to 200 percent a year, so simply
    // subtracting the cost from 1 would give a negative factor.
    TAutoWD big(t.Line(rate, 12), t.fx.Paul);
    SCOPED_TRACE(rate);
    const double wd = big.CFToWD(2025, 940);
    EXPECT_TRUE(std::isfinite(wd));
    EXPECT_GT(wd, 0);
    EXPECT_GT(big.WDToCF(2025, 1000), 0);
    // Converting back must return the 940 asked for, which shows that both directions use the same
    // adjusted factor.
    EXPECT_NEAR(big.WDToCF(2025, wd), 940, 1e-6);
  }
}

TEST(AutoWDSource, UnlistedKindHasNoWithdrawalChild) {
  SourcePlan t;
  TFinItem* plain = t.fx.NewItem(100);
  t.fx.AddPay(plain, 2024, 500, {{t.fx.Paul, 100}});
  // The pay is marked automatic but sits on the item itself, not on a withdrawal child. ClearOld
  // must therefore leave it alone and return false.
  plain->Pays()->Get(0)->SetProps("AUTO");
  TAutoWD w(plain, t.fx.Paul);
  EXPECT_EQ(w.fWD, nullptr);
  EXPECT_EQ(w.WDByYear(2024), 0);
  EXPECT_FALSE(w.ClearOld(true));
  EXPECT_EQ(plain->Pays()->Count(), 1);
  EXPECT_EQ(w.fWDStartYear, t.fx.Paul->LifeExpYear());
  EXPECT_EQ(w.MaxWD(2024), 0);
}

TEST(AutoWDSource, StartYearsOfLinesAndPlans) {
  SourcePlan t;
  // A line without a parent ignores its AUTOWDSTART of 65 and falls back to Paul's life expectancy
  // year.
  TFinItem* loose = t.Line(5, 1);
  loose->SpecProps().SetValue("AUTOWDSTART", "65");
  EXPECT_EQ(TAutoWD(loose, t.fx.Paul).fWDStartYear, t.fx.Paul->LifeExpYear());
  TFinItem* home = t.fx.NewItem(100);
  TFinItem* secured = t.Line(5, 1, home);
  secured->SpecProps().SetValue("AUTOWDSTART", "65");
  // The start is stored as an age and turned into a calendar year: 1970 + 65 = 2035. Having a
  // parent item is what makes the line's setting count here.
  EXPECT_EQ(TAutoWD(secured, t.fx.Paul).fWDStartYear, 1970 + 65);
  TFinItem* tfsa = t.Item(320, icl::TTFSA);
  tfsa->SpecProps().SetValue("AUTOWDSTART", "60");
  EXPECT_EQ(TAutoWD(tfsa, t.fx.Paul).fWDStartYear, 1970 + 60);
  auto* rrif = zqtest::LoadedFund<TRRIF>(t.fx, zqtest::incomefunds::kRRIF, t.fx.Paul, {2024});
  ASSERT_NE(rrif, nullptr);
  // The RRIF takes its start age from the WDSTART field, whereas the TFSA above takes it from the
  // AUTOWDSTART property.
  rrif->WDSTART = 71;
  TAutoWD r(rrif, t.fx.Paul);
  EXPECT_EQ(r.fWDStartYear, 1970 + 71);
  EXPECT_EQ(r.fWD, nullptr);
  EXPECT_TRUE(r.LimitedByOptimizedIncome);
  EXPECT_FALSE(TAutoWD(tfsa, t.fx.Paul).LimitedByOptimizedIncome);
}

TEST(AutoWDSource, HomeEquityLessItsDebtsCappedByTheLinesRoom) {
  SourcePlan t;
  TEntry* homeEntry = t.fx.AddEntry(310, 0, 2);
  homeEntry->Groups.Include(EGRP_HOME);
  TFinItem* home = t.Owned(OwnedItem(t.fx, homeEntry, t.fx.Paul), 2030, 300000);
  t.Owned(t.Item(312, icl::TMortgage, home), 2030, 100000);
  TFinItem* line = t.Owned(t.Line(5, 1, home), 2030, 50000);
  TAutoWD w(line, t.fx.Paul);
  // Equity is 300,000 less the 100,000 mortgage and the line's own 50,000 balance, which leaves
  // 150,000.
  EXPECT_NEAR(w.MaxWD(2030), 150000, 1e-6);
  // The limit is set after the source was built, so MaxWD has to read it at the time of the call.
  // The smaller of room and equity wins.
  line->SpecProps().SetValue("L", "70000");  // 20,000 left under the limit
  EXPECT_NEAR(w.MaxWD(2030), 20000, 1e-6);
  EXPECT_EQ(w.MaxWD(2031), 0);  // no home value that year
}

TEST(AutoWDSource, ClearOldDropsAutomaticPaysAndFreezesTheRest) {
  SourcePlan t;
  TFinItem* bank = t.Item(330, icl::TBankAccount);
  TFinItem* wd = t.RoleChild(bank, TAutoPayChild::Withdrawals);
  t.fx.AddPay(wd, 2024, 100, {{t.fx.Paul, 50}});
  t.fx.AddPay(wd, 2025, 200, {{t.fx.Paul, 50}})->SetProps("AUTO");
  TAutoWD w(bank, t.fx.Paul);
  ASSERT_EQ(w.fWD, wd);
  // WDByYear counts Paul's share, so 50 percent of the 100 typed for 2024 gives 50.
  EXPECT_NEAR(w.WDByYear(2024), 50, 1e-9);
  EXPECT_EQ(w.WDByYear(2025 + 1), 0);
  // The return value tells whether an automatic pay was removed. The typed 2024 pay must survive
  // with its amount and carry rule 1.
  EXPECT_TRUE(w.ClearOld(true));
  ASSERT_EQ(wd->Pays()->Count(), 1);
  EXPECT_EQ(wd->Pays()->Get(0)->RuleNo(), 1);
  EXPECT_NEAR(wd->Pays()->Get(0)->NomVal(), 100, 1e-9);
  EXPECT_FALSE(w.ClearOld(true));  // nothing automatic is left
}

TEST(AutoWDSource, ClearRetWDKeepsTheMeltdownYears) {
  SourcePlan t;
  TFinItem* rrif = t.Item(321, icl::TRRIF);
  TFinItem* retWD = t.RoleChild(rrif, TAutoPayChild::RetWD);
  t.fx.AddPay(retWD, 2030, 700);
  t.fx.AddPay(retWD, 2031, 800);
  auto* plan = ItemAs<TRetPlan>(rrif);
  plan->SubjectToMeltdown = true;
  // The last meltdown year is inclusive: 2030 keeps its 700 while 2031 is cleared.
  plan->SubjectToMeltdownLastYear = 2030;
  TAutoWD w(rrif, t.fx.Paul);
  EXPECT_TRUE(w.ClearRetWD());
  EXPECT_EQ(retWD->PayByYear(2030)->NomVal(), 700);
  // Clearing sets the amount to zero and leaves the pay in place, so PayByYear still finds it. A
  // second call has nothing to change and returns false.
  EXPECT_EQ(retWD->PayByYear(2031)->NomVal(), 0);
  EXPECT_FALSE(w.ClearRetWD());
}

TEST(AutoWDSource, FindTryValEstimatesOnlyOnceAResultTurnsNegative) {
  SourcePlan t;
  TAutoWD w(t.fx.NewItem(100), t.fx.Paul);
  // Values and results are paired by position, so the list is emptied before the test adds its own
  // trials.
  w.fTryVals.Clear();
  for (int x : {0, 100, 200, 300, 400}) {
    w.AddTryVal(x);
    w.AddTryResult(1000 - x);  // still short of the need at every trial
  }
  EXPECT_EQ(w.FindTryVal(5000), 5000);
  w.fTryVals.Clear();
  w.fTryResults.Clear();
  for (int x : {0, 100, 200, 300}) {
    w.AddTryVal(x);
    w.AddTryResult(250 - x);
  }
  EXPECT_EQ(w.FindTryVal(50), 50);  // a small need is taken as it is
  // The results 250, 150, 50 and -50 cross zero at a trial of 250. That less the last trial of 300
  // gives -50, whatever the size of the need.
  EXPECT_NEAR(w.FindTryVal(5000), 250 - 300, 1e-6);
  w.ClearTryResults();
  // Clearing the results still leaves one trial value, so the two lists do not end up equally
  // long.
  EXPECT_EQ(w.fTryVals.Count(), 1);
  EXPECT_EQ(w.fTryResults.Count(), 0);
}

TEST(AutoWDSource, PayOffOfALineOnASoldAsset) {
  SourcePlan t;
  TFinItem* asset = t.Item(340, icl::TAsset);
  TFinItem* sell = t.RoleChild(asset, TAutoPayChild::Sell);
  // The sell pay supplies the year 2032. Its amount of 1 differs from the line's 40,000 balance,
  // so the check below shows which of them is paid off.
  t.fx.AddPay(sell, 2032, 1);
  TFinItem* line = t.Owned(t.Line(5, 1, asset), 2032, 40000);
  TFinItem* payDowns = t.RoleChild(line, TAutoPayChild::PayDowns);
  TAutoWD(line, t.fx.Paul).PayOff();
  const TPay* p = payDowns->PayByYear(2032);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->NomVal(), 40000);
  EXPECT_EQ(p->Props(), "AUTO");
  EXPECT_EQ(p->ShareVal(t.fx.Paul->ID), 100);
}

// Registered plans as a plan file loads them: the withdrawal source finds the plan's own
// withdrawal child, and a plan whose chart gives it none has none.
TEST(AutoWDSource, RegisteredPlansDrawIntoTheirOwnWithdrawalChild) {
  zqtest::PlanFixture fx;
  auto* tfsa = ItemAs<TTFSA>(zqtest::SavingsPlan(fx, zqtest::savings::kTFSA, fx.Paul, {2024, 2025}));
  ASSERT_NE(tfsa, nullptr);
  // Without this check, two null pointers would compare equal below and the test would pass
  // without proving anything.
  ASSERT_NE(tfsa->DCPWD, nullptr);
  TAutoWD w(tfsa, fx.Paul);
  EXPECT_EQ(w.fWD, tfsa->DCPWD);
  TFinItem* rrsp = zqtest::LoadedPlan(fx, zqtest::retplans::kRRSP, fx.Paul, {2024, 2025});
  ASSERT_NE(ItemAs<TDCP>(rrsp), nullptr);
  TAutoWD r(rrsp, fx.Paul);
  EXPECT_EQ(r.fWD, nullptr);
  EXPECT_EQ(r.fWDStartYear, ItemAs<TRetPlan>(rrsp)->GetRetAutoWDSTARTYear());
}

// Every role asked of every kind of item is the family's field or nil, never a failure.
TEST(AutoWDSource, EveryRoleOfEveryKindIsItsChildOrNil) {
  SourcePlan t;
  auto* tfsa = ItemAs<TTFSA>(zqtest::SavingsPlan(t.fx, zqtest::savings::kTFSA, t.fx.Paul, {2024}));
  ASSERT_NE(tfsa, nullptr);
  std::vector<TFinItem*> items = {t.fx.NewItem(100),
                                  tfsa,
                                  zqtest::LoadedPlan(t.fx, zqtest::retplans::kRRSP, t.fx.Paul),
                                  t.Item(321, icl::TRRIF),
                                  t.Item(330, icl::TBankAccount),
                                  t.Line(5, 1),
                                  t.Item(312, icl::TMortgage),
                                  t.Item(340, icl::TAsset),
                                  nullptr};
  // The list ends with a null item, which must also be accepted. The inner loop stops at
  // Dividends, so a role added after that one would not be tried.
  for (TFinItem* fi : items)
    for (int r = 0; r <= static_cast<int>(TAutoPayChild::Dividends); ++r) {
      const auto role = static_cast<TAutoPayChild>(r);
      SCOPED_TRACE(std::to_string(r) + (fi ? " " + std::string(fi->ItemClass()->ClassName()) : " nil"));
      TFinItem* c = nullptr;
      EXPECT_NO_THROW(c = autopay::RoleChild(fi, role));
      // This role is checked just for not throwing, as its result is not compared with a field.
      if (role == TAutoPayChild::FirstTransferOut) continue;
      // RoleField gives the address of the field, or null where the kind has none. An absent field
      // and an empty one both mean a null child.
      TFinItem** field = autopay::RoleField(fi, role);
      EXPECT_EQ(c, field ? *field : nullptr);
    }
  // The loop compares two lookups with each other, so these lines tie the roles to named fields.
  EXPECT_EQ(autopay::RoleChild(tfsa, TAutoPayChild::DCPWD), tfsa->DCPWD);
  EXPECT_EQ(autopay::RoleChild(tfsa, TAutoPayChild::RetWD), tfsa->RetWD);
  EXPECT_EQ(autopay::RoleChild(tfsa, TAutoPayChild::Withdrawals), nullptr);
  TFinItem* line = t.Line(5, 1);
  TFinItem* draws = t.RoleChild(line, TAutoPayChild::Income);
  EXPECT_EQ(ItemAs<TLineOfCredit>(line)->Income, draws);
  // A line has no field for this role, so the helper returns null.
  EXPECT_EQ(t.RoleChild(line, TAutoPayChild::DCPWD), nullptr);
}

}  // namespace
