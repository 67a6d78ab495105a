// The individual pension plan: the commuted value, the pension by service, the fund with the
// employer contribution of employed years, the pension adjustment and death before retirement.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "items/plans/ZQFnIPP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/PensionTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;
using namespace pensions;

TEST(IPPCommutedValue, RatesOfZeroGiveNothingAndAShortLifeAddsNoLifePart) {
  const double P = 2000;
  const double mc = std::pow(1.0425, 1.0 / 12) - 1;
  const double guaranteed = (1 - std::pow(1 + mc, -180.0)) / mc * P * 0.99;
  const double bridge = (1 - std::pow(1 + mc, -120.0)) / mc * 0.99 * 444;
  const double life20 = (1 - std::pow(1 + mc, -(240.0 - 180))) / mc * P / std::pow(1.0425, 15);
  const struct {
    double n, CRate, BRate;
    double Value;
  } cases[] = {
      {20, 0, 0, 0},                            // all three rates 0
      {20, 4.25, 0, 0},                         // a life rate of 0
      {20, 4.25, 4.25, life20 + guaranteed + bridge},
      {15, 4.25, 4.25, guaranteed + bridge},    // 12n = 180: no month after the guarantee
      {10, 4.25, 4.25, guaranteed + bridge},    // never below the guaranteed and bridge parts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n * 100 + c.CRate + c.BRate);
    EXPECT_NEAR(IPPCommutedValue(P, c.n, c.CRate, c.BRate, 1, 444, 120), c.Value, 1e-6);
  }
}

class IPP : public ::testing::Test {
protected:
  PlanFixture F;
  TaxConstGuard limit{MoneyPurchaseLimit, 60000};
  TaxConstGuard pension{DBPensionLimit, 3000};
  TIPP* P = nullptr;
  void SetUp() override {
    P = PensionPlan<TIPP>(F, kIPP, F.Paul, 2024, 2060);
    ASSERT_NE(P, nullptr);
    P->AfterLoaded();
    TStringList& s = P->SpecProps();
    s.SetValue("WDSTARTDATE", FloatToStrDot(EncodeDate(2035, 1, 1)));
    s.SetValue("SERV", "20");
    s.SetValue("BENINPTYPE", "1");
    s.SetValue("CONCURVAL", "100000");
    s.SetValue("EMPCON", "5000");
    s.SetValue("CRATE", "4.25");
    s.SetValue("BRATE", "4.25");
    P->Rate = 6;
  }
};

TEST_F(IPP, TheFundTakesTheEmployerContributionOnlyInEmployedYears) {
  Salary(F, F.Paul, {{2024, 100000}});
  P->ApplyRate();
  EXPECT_NEAR(P->Ownership->NomValByYear(2024), 100000 * 1.06 + 5000, 1e-6);
  EXPECT_NEAR(P->Ownership->NomValByYear(2025), (100000 * 1.06 + 5000) * 1.06, 1e-6);
  // The pension adjustment: the smaller of half the limit and 18 % of the earnings.
  EXPECT_EQ(P->RRSPPA->NomValByYear(2025), 18000);
  EXPECT_FALSE(P->RRSPPA->PayByYearExists(2026));
  // The pension from the start year: the maximum per year of service times the service.
  EXPECT_EQ(P->RetWD->NomValByYear(2034), 0);
  EXPECT_EQ(P->RetWD->NomValByYear(2035), 60000);
  EXPECT_EQ(P->TaxInc1->NomValByYear(2035), 60000);
  EXPECT_GT(StrToFloatDefDot(P->SpecProps().Values("COMVAL"), 0), 0);
  P->SpecProps().SetValue("CRATE", "0");
  P->SpecProps().SetValue("BRATE", "0");
  P->CalcComVal();
  EXPECT_EQ(P->SpecProps().Values("COMVAL"), "0");
}

TEST_F(IPP, AMemberWhoseFirstPensionYearIsItsLastDiesBeforeRetirement) {
  P->ApplyRate();
  EXPECT_FALSE(P->DiesPreRet());
  F.Paul->LifeExp = EncodeDate(2035, 6, 30);
  P->ApplyRate();
  EXPECT_TRUE(P->DiesPreRet());
}

TEST_F(IPP, EnteredContributionsKeepOnlyTheNodesThatShapeTheirLine) {
  ASSERT_NE(P->Contrib, nullptr);
  // A straight line of entered contributions: its inner point is no node of its own.
  int y = 2024;
  for (double v : {1000.0, 2000.0, 3000.0, 3000.0}) {
    TPay* p = F.AddPay(P->Contrib, y++, v, {{F.Paul, 100}});
    p->GraphType = 3;
    p->SetNode(true);
  }
  P->CalcCon();
  std::vector<bool> nodes;
  for (TPay* p : *P->Contrib->Pays()) nodes.push_back(p->Node());
  EXPECT_EQ(nodes, (std::vector<bool>{true, false, true, true}));
}

TEST_F(IPP, ANewPlanStartsWithItsDefaultsAndUneditedPayments) {
  auto* q = PensionPlan<TIPP>(F, kIPP, F.Paul, 2024, 2060);
  ASSERT_TRUE(q && q->RetWD);
  TSharesList owners;
  owners.AddShare(F.Paul, 100);
  q->AfterNewCreated(&owners);
  EXPECT_EQ(q->Rate, 6);
  EXPECT_EQ(q->SpecProps().Values("BENINPTYPE"), "1");
  EXPECT_EQ(q->SpecProps().Values("SUCCPOSTVAL"), "60");
  EXPECT_EQ(q->SpecProps().Values("BRDGLN"), "120");
  EXPECT_FALSE(q->RetWD->Status().Contains(isChanged));
}

TEST_F(IPP, TheDefaultStartFollowsTheLastEmployedYear) {
  Salary(F, F.Paul, {{2024, 50000}, {2029, 50000}});
  P->RefreshEmpIncome();
  P->SetDefWDSTART();
  EXPECT_EQ(P->SpecProps().Values("WDSTARTDATE"), FloatToStrDot(EncodeDate(2030, 1, 1)));  // aged 60 then
  EXPECT_EQ(P->CalcWDSTARTYear(), 2030);
  P->SpecProps().SetValue("BENINPTYPE", "0");
  EXPECT_EQ(P->CalcWDSTARTYear(), 2024);
}

}  // namespace
}  // namespace zqtest
