// Income and deduction lines of the Canadian personal engine.
#include <gtest/gtest.h>

#include "items/core/ZQFnBalance.h"
#include "tests/projection/personal/KXEngineFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// A one-person plan (Paul) in 2024 with the year accounts bound.
struct KXLines : KXPlan {
  // The engine takes the model from the base's fx, which is complete by then because a base is
  // constructed before the members.
  TKXEngine e{fx.Model.get()};
  KXLines() {
    Years(2024, 2024, {2});
    e.PrepareYearAccounts(true);
    // The binding below takes no year, so CurYear has to be set first.
    e.CurYear = 2024;
    e.YearPersons = B().Find("2136")->Find(2024);
    e.BindYearAccountDates();
  }
  TKXPersonRec* Rec() { return e.GetPersonRecord(2, true); }
  void SetBalance(const char* a, double v) { B().FindOrAdd(a)->FindOrAdd(2024)->SetVal(2, v); }
};

// The steps lie after 6 and after 16; a disabled child keeps 11,000 at ages where the others get
// nothing.
TEST(KXIncomeLines, ChildCareLimits) {
  struct Case {
    bool disabled;
    std::int32_t age;
    double limit;
  } cases[] = {{false, 0, 8000}, {false, 6, 8000}, {false, 7, 5000}, {false, 16, 5000},
               {false, 17, 0},   {true, 17, 11000}, {true, 30, 11000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    EXPECT_DOUBLE_EQ(TKXEngine::ChildCareLimit(c.disabled, c.age), c.limit);
  }
}

// The repayment is 30 % of the smaller of the benefits and the net income above 48,750. For 50,000
// that is 1,250 x 0.3 = 375; for 100,000 the 1,000 of benefits is the smaller, giving 300.
TEST(KXIncomeLines, EIRepayment) {
  struct Case {
    double net, benefits, repayment;
  } cases[] = {{48750, 10000, 0}, {48750.01, 0, 0}, {58750, 10000, 3000},
               {100000, 1000, 300}, {50000, 10000, 375}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.net);
    EXPECT_NEAR(TKXEngine::EIRepayment(c.net, c.benefits), c.repayment, 1e-9);
  }
}

TEST(KXIncomeLines, NetIncomeNeverBelowZeroAndOASRecoveryCapped) {
  {
    KXLines k;
    k.e.AD(kaTI1_XX)->SetVal(2, 1000);
    k.SetBalance("TD_FEE", 5000);
    k.e.IncomeLinesPass();
    EXPECT_DOUBLE_EQ(k.Rec()->TotalIncome, 1000);
    EXPECT_DOUBLE_EQ(k.Rec()->NetIncome, 0);
  }
  {
    // A fresh plan keeps the 5,000 fee of the first block out of this one. The recovery stops at
    // the 8,000 of OAS, and its base is the income before the recovery is taken off.
    KXLines k;
    k.e.AD(kaTI1_XX)->SetVal(2, 1000000);
    k.SetBalance("OAS", 8000);
    k.e.IncomeLinesPass();
    EXPECT_DOUBLE_EQ(k.Rec()->OASRecovery, 8000);
    EXPECT_DOUBLE_EQ(k.Val("OASCLBCK", 2024, 2), 8000);
    EXPECT_DOUBLE_EQ(k.Val("OASCLBKBASE", 2024, 2), 1000000);
    EXPECT_DOUBLE_EQ(k.Rec()->NetIncome, 1000000 - 8000);
  }
}

// The 1 in account 616 is tiny beside the 10,000 in APRINCEX; both lines must end at exactly 0,
// not below it.
TEST(KXIncomeLines, SmallSelfEmploymentIncomeTakesNoHomeOfficeDeduction) {
  KXLines k;
  k.SetBalance("616", 1);
  k.SetBalance("APRINCEX", 10000);
  k.SetBalance("TD_HM", 50);
  k.e.IncomeLinesPass();
  EXPECT_DOUBLE_EQ(k.Rec()->BusinessIncome, 0);
  EXPECT_DOUBLE_EQ(k.Rec()->SelfEmploymentIncome, 0);
}

TEST(KXIncomeLines, PensionDeductionsLowerNetIncome) {
  KXLines k;
  k.e.AD(kaTI1_XX)->SetVal(2, 80000);
  // P101 feeds the employment and earned income, while TI1_XX above feeds the total, so the salary
  // is entered in both. The deductions leave earned income at 80,000.
  k.SetBalance("P101", 80000);
  k.Rec()->CppEnhancedDeduction = 838;
  k.Rec()->BusinessInvestmentLoss = 2000;
  k.e.IncomeLinesPass();
  EXPECT_DOUBLE_EQ(k.Rec()->EmploymentIncome, 80000);
  EXPECT_DOUBLE_EQ(k.Rec()->EarnedIncome, 80000);
  // 80000 - 838 - 2000 = 77162, less the repayment of no benefits.
  EXPECT_DOUBLE_EQ(k.Rec()->NetIncome, 77162);
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

using namespace zq;

// The child (4, born June 2010) claimed by Paul, the plan's one earning principal.
double ChildCareOf(std::int32_t Year, bool Disabled, double Claimed) {
  KXPlan p;
  p.Years(Year, Year, {2, 4});
  p.B().FindOrAdd("TD_NI_CH")->FindOrAdd(Year)->SetVal(4, Claimed);
  p.fx.Kid->SetTaxStatus(5);
  p.fx.Kid->fDisabled = Disabled;
  // The engine works on the plan's model, so the plan is declared first and destroyed last.
  TKXEngine e(p.fx.Model.get());
  e.PrepareYearAccounts(true);
  e.CurYear = Year;
  e.YearPersons = p.B().Find("2136")->Find(Year);
  e.BindYearAccountDates();
  e.AD(kaTI1_XX)->SetVal(2, 50000);
  e.IncomeLinesPass();
  // This is an EXPECT because the ASSERT forms return without a value and cannot be used in a
  // function returning double.
  EXPECT_EQ(e.LowestIncomePrincipal, p.fx.Paul);
  return e.GetPersonRecord(2, true)->ChildCareExpenses;
}

// The claim is cut to the limit for the age at the start of the year: in 2027 that is 2027 - 2010
// - 1 = 16, so 9,000 becomes 5,000.
TEST(KXIncomeLines, ChildCareClaimsOfTheLowerIncomePrincipal) {
  EXPECT_DOUBLE_EQ(ChildCareOf(2027, false, 9000), 5000);  // 16 at the start of the year
  EXPECT_DOUBLE_EQ(ChildCareOf(2028, false, 9000), 0);     // 17
  EXPECT_DOUBLE_EQ(ChildCareOf(2028, true, 9000), 9000);   // disabled: up to 11000
  EXPECT_DOUBLE_EQ(ChildCareOf(2028, true, 20000), 11000);
}

}  // namespace
}  // namespace zqtest
