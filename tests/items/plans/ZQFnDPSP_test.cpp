// The deferred profit sharing plan: the employer contribution limits, the instalments, the
// minimum withdrawal schedule, the maturity year and the pension adjustment.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/ZQFnDecl.h"
#include "items/loans/ZQFnAnnuity.h"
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

TEST_F(DPSP, CutContributionsKeepOnlyTheNodesThatShapeTheirLine) {
  // Limits of 9000, 13500 and 18000: a straight line whose inner point is no node.
  Salary(F, F.Paul, {{2024, 50000}, {2025, 75000}, {2026, 100000}});
  for (TPay* p : *P->EmpConD->Pays()) p->GraphType = 3;
  TIndDblList dates;
  P->CalcCon(dates);
  ASSERT_EQ(P->EmpConD->NomValByYear(2025), 13500);
  std::vector<bool> nodes;
  for (TPay* p : *P->EmpConD->Pays()) nodes.push_back(p->Node());
  EXPECT_EQ(nodes, (std::vector<bool>{true, false, true}));
}

TEST_F(DPSP, TotalsTakeWhatThePlanHoldsFromThisYearOn) {
  AddLoanEntries(*F.Chart);
  AddAnnuityEntries(*F.Chart);
  auto held = [&](std::int32_t EntryID) {
    TFinItem* item = F.NewItem(EntryID, P);
    for (const auto& e : item->Entry()->Children) F.NewItem(e.get(), item);
    item->AfterLoaded();
    return item;
  };
  auto* a = ItemAs<TAnnuity>(held(annuities::kAnnuity));
  TFinItem* loan = held(loans::kInvMort);
  ASSERT_TRUE(a && a->Ownership && a->Expense && a->Interest && loan->Ownership);
  const int Y0 = YearOf(P->ToFinDate(CurDate));
  for (int y : {Y0, Y0 + 1}) F.AddPay(P->DPSPVal, y, 1000, {{F.Paul, 100}});
  F.AddPay(P->DPSPWD, Y0 + 1, 100, {{F.Paul, 100}});
  for (int y : {Y0 - 1, Y0 + 1}) {
    F.AddPay(a->Ownership, y, 5000, {{F.Paul, 100}});
    F.AddPay(a->Expense, y, 2000, {{F.Paul, 100}});
    F.AddPay(a->Interest, y, 500, {{F.Paul, 100}});
  }
  F.AddPay(loan->Ownership, Y0 + 1, 300, {{F.Paul, 100}});
  P->CalcTotals();
  // The value shown with the annuity and the loan; nothing of theirs before this year.
  EXPECT_FALSE(P->RetTotalValue->PayByYearExists(Y0 - 1));
  EXPECT_DOUBLE_EQ(P->RetTotalValue->NomValByYear(Y0), 1000);
  EXPECT_DOUBLE_EQ(P->RetTotalValue->NomValByYear(Y0 + 1), 1000 + 5000 + 300);
  // The distributions with the annuity's payments and interest.
  EXPECT_FALSE(P->TotalIncome->PayByYearExists(Y0 - 1));
  EXPECT_DOUBLE_EQ(P->TotalIncome->NomValByYear(Y0 + 1), 100 + 2000 + 500);
  EXPECT_DOUBLE_EQ(P->TotalIncome->PayByYear(Y0 + 1)->ShareVal(F.Paul), 100);
}

TEST_F(DPSP, TheHoldingsShowTheDistributionTerms) {
  ASSERT_NE(P->Holdings, nullptr);
  const int children = P->Children.Count();
  TFinItem* show = nullptr;
  TFinItem* terms = P->FindFinItemToShowPanel(P->Holdings, "", show);
  ASSERT_NE(terms, nullptr);
  EXPECT_EQ(terms->Entry()->fHint, "DPSP terms");
  EXPECT_EQ(show, terms);
  EXPECT_EQ(P->Children.Count(), children);  // the stored child is there once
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
