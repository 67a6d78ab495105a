// One source of the automatic withdrawals: start years, limits, the line of credit's cash factor,
// the clearing of earlier automatic values and the trial memory.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnPay.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "platform/ZQDateTime.h"
#include "tests/common/AutoPayFakes.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::ClassEntry;
using zqtest::OwnedItem;

struct SourcePlan {
  zqtest::PlanFixture fx;
  zqtest::FakeFamilies families;
  TAutoPayCallsGuard calls{families.Table()};
  TFinItem* Item(std::int32_t entry, icl::TItemClassId cls, TFinItem* parent = nullptr) {
    return OwnedItem(fx, ClassEntry(fx, entry, cls), fx.Paul, parent);
  }
  // A plain child of the item taking the role (and the item's Ownership for that role).
  TFinItem* RoleChild(TFinItem* fi, TAutoPayChild role) {
    TFinItem* c = fx.NewItem(100, fi);
    families.Children[{fi, role}] = c;
    return c;
  }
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
  TCurDateGuard july(static_cast<std::int32_t>(EncodeDate(2024, 7, 1)));
  TAutoWD w(t.Line(10, 2), t.fx.Paul);
  EXPECT_NEAR(w.WDToCF(2024, 1000), 940, 1e-9);
  EXPECT_NEAR(w.CFToWD(2024, 940), 1000, 1e-9);
  EXPECT_NEAR(w.WDToCF(2025, 1000), 880, 1e-9);  // a later year counts all twelve months
  // Rates that take the whole draw or more neither divide by zero nor turn the draw around.
  for (double rate : {200.0, 188.0, 500.0}) {
    TAutoWD big(t.Line(rate, 12), t.fx.Paul);
    SCOPED_TRACE(rate);
    const double wd = big.CFToWD(2025, 940);
    EXPECT_TRUE(std::isfinite(wd));
    EXPECT_GT(wd, 0);
    EXPECT_GT(big.WDToCF(2025, 1000), 0);
    EXPECT_NEAR(big.WDToCF(2025, wd), 940, 1e-6);
  }
}

TEST(AutoWDSource, UnlistedKindHasNoWithdrawalChild) {
  SourcePlan t;
  TFinItem* plain = t.fx.NewItem(100);
  t.fx.AddPay(plain, 2024, 500, {{t.fx.Paul, 100}});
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
  TFinItem* loose = t.Line(5, 1);
  loose->SpecProps().SetValue("AUTOWDSTART", "65");
  EXPECT_EQ(TAutoWD(loose, t.fx.Paul).fWDStartYear, t.fx.Paul->LifeExpYear());
  TFinItem* home = t.fx.NewItem(100);
  TFinItem* secured = t.Line(5, 1, home);
  secured->SpecProps().SetValue("AUTOWDSTART", "65");
  EXPECT_EQ(TAutoWD(secured, t.fx.Paul).fWDStartYear, 1970 + 65);
  TFinItem* tfsa = t.Item(320, icl::TTFSA);
  tfsa->SpecProps().SetValue("AUTOWDSTART", "60");
  EXPECT_EQ(TAutoWD(tfsa, t.fx.Paul).fWDStartYear, 1970 + 60);
  TFinItem* rrif = t.Item(321, icl::TRRIF);
  t.families.StartYear[rrif] = 2041;
  TAutoWD r(rrif, t.fx.Paul);
  EXPECT_EQ(r.fWDStartYear, 2041);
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
  EXPECT_NEAR(w.MaxWD(2030), 150000, 1e-6);
  t.families.Room[line] = 20000;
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
  EXPECT_NEAR(w.WDByYear(2024), 50, 1e-9);
  EXPECT_EQ(w.WDByYear(2025 + 1), 0);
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
  t.families.MeltdownLastYear[rrif] = 2030;
  TAutoWD w(rrif, t.fx.Paul);
  EXPECT_TRUE(w.ClearRetWD());
  EXPECT_EQ(retWD->PayByYear(2030)->NomVal(), 700);
  EXPECT_EQ(retWD->PayByYear(2031)->NomVal(), 0);
  EXPECT_FALSE(w.ClearRetWD());
}

TEST(AutoWDSource, FindTryValEstimatesOnlyOnceAResultTurnsNegative) {
  SourcePlan t;
  TAutoWD w(t.fx.NewItem(100), t.fx.Paul);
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
  EXPECT_NEAR(w.FindTryVal(5000), 250 - 300, 1e-6);
  w.ClearTryResults();
  EXPECT_EQ(w.fTryVals.Count(), 1);
  EXPECT_EQ(w.fTryResults.Count(), 0);
}

TEST(AutoWDSource, PayOffOfALineOnASoldAsset) {
  SourcePlan t;
  TFinItem* asset = t.Item(340, icl::TAsset);
  TFinItem* sell = t.RoleChild(asset, TAutoPayChild::Sell);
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

}  // namespace
