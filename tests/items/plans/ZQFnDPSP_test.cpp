// The deferred profit sharing plan: the employer contribution limits, the instalments, the
// minimum withdrawal schedule, the maturity year and the pension adjustment.
#include <gtest/gtest.h>

#include "foundation/ZQFnDecl.h"
#include "items/plans/ZQFnDPSP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/PensionTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;
using namespace pensions;

class DPSP : public ::testing::Test {
protected:
  PlanFixture F;
  TaxConstGuard limit{MoneyPurchaseLimit, 100000};
  TDPSP* P = nullptr;
  void SetUp() override {
    P = PensionPlan<TDPSP>(F, kDPSP, F.Paul, 2024, 2060);
    ASSERT_NE(P, nullptr);
    P->AfterLoaded();
    // Dollar amounts from the employer only.
    P->YourCon = P->YourConD = P->EmpCon = nullptr;
    P->EmpConType = RETCON_ABS;
    for (int y : {2024, 2025, 2026}) F.AddPay(P->EmpConD, y, 20000, {{F.Paul, 100}});
  }
};

TEST_F(DPSP, EmployerContributionsStayWithinEighteenPercentOfEarningsAndTheLinkedPlan) {
  Salary(F, F.Paul, {{2024, 50000}, {2026, 200000}});
  TIndDblList dates;
  P->CalcCon(dates);
  EXPECT_EQ(P->EmpContrib->NomValByYear(2024), 9000);   // 18 % of 50000
  EXPECT_EQ(P->EmpContrib->NomValByYear(2025), 0);      // no employment income
  EXPECT_EQ(P->EmpContrib->NomValByYear(2026), 20000);  // below 36000 and half the limit
  EXPECT_EQ(dates.GetVal(std::int32_t(EncodeDate(2024, 1, 31))), 9000);
  EXPECT_EQ(P->SpecProps().Values("NOLIMIT"), "1");

  // A linked pension plan whose employer puts in more than the limit leaves no room.
  auto* rpp = PensionPlan<TRetPlan>(F, kDBP, F.Paul, 2024, 2060);
  rpp->AfterLoaded();
  rpp->EmpCon = nullptr;
  F.AddPay(rpp->EmpConD, 2024, 12000, {{F.Paul, 100}});
  P->SetEmpConRPPItem(kDBP, rpp->ItemID());
  EXPECT_EQ(rpp->SpecProps().Values("DPSPItemID"), std::to_string(P->ItemID()));
  P->CalcCon(dates);
  EXPECT_EQ(P->EmpContrib->NomValByYear(2024), 0);
  // Unlinking clears the other plan's link.
  P->SetEmpConRPPItem(-1, -1);
  EXPECT_EQ(rpp->SpecProps().Values("DPSPItemID"), "");
}

TEST_F(DPSP, TenInstalmentsOfAGrowingBalanceEachDivideByTheYearsLeft) {
  P->Rate = 8;
  P->SpecProps().SetValue("INST", "1");
  P->SpecProps().SetValue("DistrInstStart", "2030");
  P->SpecProps().SetValue("DistrInstYears", "10");
  P->Ownership->PayByYear(2030)->SetNomVal(100000);
  const TDPSPInst r = P->CalcInst();
  EXPECT_EQ(r.Year, 2030);
  EXPECT_EQ(r.Value, 100000);
  ASSERT_EQ(P->ssInst->Count(), 10);
  double D = 100000;
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const double I = D / (10 - i);
    EXPECT_EQ(P->ssInst->Strings(i), std::to_string(2030 + i) + "=" + FloatToStrDot(std::round(I)) + "," +
                                         FloatToStrDot(std::round(D - I)));
    D = (D - I) * 1.08;
  }
  EXPECT_EQ(P->ssInst->Strings(9).substr(P->ssInst->Strings(9).find(',')), ",0");  // the last takes the rest
  // Capped by the entered amount; without instalments nothing.
  P->SpecProps().SetValue("INSTALL", "0");
  P->SpecProps().SetValue("DistrInstVal", "50000");
  EXPECT_EQ(P->CalcInst().Value, 50000);
  P->SpecProps().SetValue("INST", "");
  EXPECT_EQ(P->CalcInst().Year, 0);
  EXPECT_EQ(P->ssInst->Count(), 0);
}

TEST(DPSPMinRate, TheScheduleWithoutTheReducedYear) {
  PlanFixture F;
  auto* P = PensionPlan<TDPSP>(F, kDPSP, F.Paul, 2024, 2060);
  const struct {
    int Age;
    double Rate;
  } cases[] = {{60, 1.0 / 30}, {67, 1.0 / 23}, {68, 0.0455}, {80, 0.0682}, {95, 0.2}, {99, 0.2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Age);
    EXPECT_DOUBLE_EQ(P->CalcWDMinRate(c.Age, 2020, 1000), c.Rate);
  }
}

TEST_F(DPSP, ProjectionWritesTheMaturityYearAndThePensionAdjustment) {
  Salary(F, F.Paul, {{2024, 50000}, {2025, 50000}, {2026, 50000}});
  P->ApplyContribToPrevYear = true;
  P->ApplyRate();
  EXPECT_EQ(P->SpecProps().Values("MATYEAR"), "2027");
  EXPECT_EQ(P->RRSPPA->NomValByYear(2024), 9000);  // the current year's, applied to it as well
  EXPECT_EQ(P->RRSPPA->NomValByYear(2025), 9000);
  EXPECT_EQ(P->RRSPPA->NomValByYear(2027), 9000);
  EXPECT_EQ(P->DPSPVal->Pays()->Count(), P->Ownership->Pays()->Count());
  // The shown value stood in for the ownership child only while the estate was worked out.
  EXPECT_EQ(P->Ownership, RoleChild(P, Child(kDPSP, kOwnership)));
}

}  // namespace
}  // namespace zqtest
