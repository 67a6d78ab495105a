// Loss carry-forwards and capital-gain totals of the Canadian personal engine.
#include <gtest/gtest.h>

#include "items/core/ZQFnBalance.h"
#include "tests/projection/personal/KXEngineFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// A one-person plan (Paul) in 2024 with the year accounts bound.
struct KXLoss : KXPlan {
  TKXEngine e{fx.Model.get()};
  KXLoss() {
    Years(2024, 2024, {2});
    // These accounts get their 2024 entry before the binding, because Set needs a bound slot.
    for (const char* a : {"TD_NI_BIL", "TD_BL", "SharesSellCGLossCarriedForward"})
      B().FindOrAdd(a)->FindOrAdd(2024);
    e.PrepareYearAccounts(true);
    e.CurYear = 2024;
    e.YearPersons = B().Find("2136")->Find(2024);
    e.BindYearAccountDates();
  }
  TKXPersonRec* Rec() { return e.GetPersonRecord(2, true); }
  void Set(TKXAcc Slot, double v) { e.AD(Slot)->SetVal(2, v); }
  // This writes by account name and creates what is missing, so it also serves accounts without a
  // bound slot, such as TD_CGLSH.
  void SetBalance(const char* a, std::int32_t y, double v) { B().FindOrAdd(a)->FindOrAdd(y)->SetVal(2, v); }
};

// Of the 30,000 loss, the 20,000 of income takes 20,000. The other 10,000 goes into the balance of
// 2025, although the plan itself ends in 2024.
TEST(KXLosses, BusinessInvestmentLossIsLimitedToIncome) {
  KXLoss k;
  k.Set(kaTD_NI_BIL, 30000);
  k.Set(kaTI1_XX, 20000);
  k.e.CarryForwardsPass();
  EXPECT_DOUBLE_EQ(k.Rec()->BusinessInvestmentLoss, 20000);
  EXPECT_DOUBLE_EQ(k.Val("TD_BL", 2025, 2), 10000);
}

// Losses of both years are added and used up to the gains, and income falls by the amount used. In
// the second row 1,000 + 2,000 = 3,000 is used: gains drop from 5,000 to 2,000, income from 20,000
// to 17,000, and nothing is carried out.
TEST(KXLosses, ShareLossesAgainstTaxableGains) {
  struct Case {
    const char* name;
    double gains, thisYear, carriedIn;
    double gainsAfter, carriedOut, incomeAfter;
  } cases[] = {
      {"losses above the gains", 5000, 8000, 0, 0, 3000, 15000},
      {"carried losses join this year's", 5000, 1000, 2000, 2000, 0, 17000},
      {"negative gains leave the losses", -1000, 8000, 0, -1000, 8000, 20000},
      {"no carried value: this year's only", 5000, 2000, 0, 3000, 0, 18000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KXLoss k;
    k.Set(kaTI1_XX, 20000);
    k.Set(kaTI1_CGL, c.gains);
    k.SetBalance("TD_CGLSH", 2024, c.thisYear);
    // A row with 0 stores no value for Paul at all, which tests the missing balance instead of a
    // stored 0.
    if (c.carriedIn) k.SetBalance("SharesSellCGLossCarriedForward", 2024, c.carriedIn);
    k.e.CarryForwardsPass();
    EXPECT_DOUBLE_EQ(k.Rec()->TaxableCapitalGains, c.gainsAfter);
    EXPECT_DOUBLE_EQ(k.Val("SharesSellCGLossCarriedForward", 2025, 2), c.carriedOut);
    EXPECT_DOUBLE_EQ(k.Val("TI1_XX", 2024, 2), c.incomeAfter);
  }
}

}  // namespace
}  // namespace zqtest
