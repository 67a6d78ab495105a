// Household passes of the Canadian personal engine.
#include <gtest/gtest.h>

#include "items/core/ZQFnBalance.h"
#include "tests/projection/personal/KXEngineFixture.h"

namespace zqtest {
namespace {

using namespace zq;

struct KXHouse : KXPlan {
  TKXEngine e{fx.Model.get()};
  KXHouse() {
    Years(2024, 2024, {2});
    e.PrepareYearAccounts(true);
    e.CurYear = 2024;
    e.YearPersons = B().Find("2136")->Find(2024);
    e.BindYearAccountDates();
  }
};

TEST(KXHousehold, RetiringAllowanceValueNamesAmountAndParticipant) {
  struct Case {
    double value, amount;
    std::int32_t id;
  } cases[] = {{1500.17, 1500, 17}, {1500, 1500, 0}, {2000.4, 2000, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    double amount = -1;
    std::int32_t id = -1;
    TKXEngine::SplitRetiringAllowance(c.value, amount, id);
    EXPECT_DOUBLE_EQ(amount, c.amount);
    EXPECT_EQ(id, c.id);
  }
}

TEST(KXHousehold, NextYearsAllowanceGoesToTheParticipantItNames) {
  KXHouse k;
  k.B().FindOrAdd("RETBTAX")->FindOrAdd(2025)->SetVal(2, 1500.4);
  k.e.HouseholdPass();
  EXPECT_DOUBLE_EQ(k.Val("TI1_XX", 2024, 4), 1500);
  // An ID that names no participant adds nothing.
  KXHouse none;
  none.B().FindOrAdd("RETBTAX")->FindOrAdd(2025)->SetVal(2, 1500.17);
  none.e.HouseholdPass();
  EXPECT_DOUBLE_EQ(none.e.AD(kaTI1_XX)->TotalVal(), 0);
}

TEST(KXHousehold, DividendsJoinTheRankingIncome) {
  KXHouse k;
  k.e.AD(kaTI1_D)->SetVal(2, 700);
  k.e.AD(kaTI1_XX)->SetVal(2, 1000);
  k.e.HouseholdPass();
  EXPECT_DOUBLE_EQ(k.Val("TI1_XX", 2024, 2), 1700);
}

}  // namespace
}  // namespace zqtest
