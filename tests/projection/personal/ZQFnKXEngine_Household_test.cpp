// Household passes of the Canadian personal engine.
#include <gtest/gtest.h>

#include <string>

#include "foundation/ZQFnDecl_Config.h"
#include "items/core/ZQFnBalance.h"
#include "tests/projection/personal/KXEngineFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// Checks household passes that change members' yearly figures: retiring allowances taken from next
// year, dividends joined to the ranking income or moved between spouses, children's income and
// portfolio fees. The fixture builds a 2024 plan, creates the year accounts and binds the engine
// to that year. A test of a pass then fills accounts or settings, runs the pass and reads the
// balance back by account name. AD and Val reach the same figures, so what a test writes through a
// bound account is what Val later returns.
struct KXHouse : KXPlan {
  TKXEngine e{fx.Model.get()};
  explicit KXHouse(std::initializer_list<std::int32_t> Persons = {2}) {
    Years(2024, 2024, Persons);
    // These two need a 2024 row before the binding below, since the children's income test writes
    // to them through AD.
    for (const char* a : {"TI_SCL_CH", "TC_ED"}) B().FindOrAdd(a)->FindOrAdd(2024);
    e.PrepareYearAccounts(true);
    e.CurYear = 2024;
    e.YearPersons = B().Find("2136")->Find(2024);
    e.BindYearAccountDates();
  }
};

// The digits after the point are the ID as written, not hundredths: 2000.4 names participant 4,
// not 40, and a whole amount gives ID 0.
TEST(KXHousehold, RetiringAllowanceValueNamesAmountAndParticipant) {
  struct Case {
    double value, amount;
    std::int32_t id;
  } cases[] = {{1500.17, 1500, 17}, {1500, 1500, 0}, {2000.4, 2000, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Starting at -1 shows that the call really writes the 0 expected for a whole amount.
    double amount = -1;
    std::int32_t id = -1;
    TKXEngine::SplitRetiringAllowance(c.value, amount, id);
    EXPECT_DOUBLE_EQ(amount, c.amount);
    EXPECT_EQ(id, c.id);
  }
}

// The value stands in the 2025 row under Paul, yet 1,500 is added to 2024 for participant 4: the
// fraction decides who receives it, not the holder of the row.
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

// Bit 4 of the options turns the move on and bit 8 only picks the direction, so 8 alone moves
// nothing. When the move happens, one spouse gets the whole 700 + 300 and the other is left with
// 0.
TEST(KXHousehold, DividendsMoveBetweenSpouses) {
  struct Case {
    const char* name;
    std::uint32_t options;
    std::int32_t status;
    bool oneLow;  // Mary is the lower-income principal; else both are Paul
    double paul, mary;
  } cases[] = {
      {"to the lower income", 4, 2, true, 0, 1000},
      {"to the higher income", 4 | 8, 1, true, 1000, 0},
      // Equal ranking incomes leave one principal as both: nothing moves.
      {"one principal both lowest and highest", 4, 2, false, 700, 300},
      {"option off", 8, 2, true, 700, 300},
      {"spouses taxed apart", 4, 4, true, 700, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KXHouse k({2, 3});
    k.info.TaxOpt = std::int32_t(c.options);
    k.e.HouseholdTaxStatus = c.status;
    k.e.HighestIncomePrincipal = k.fx.Paul;
    k.e.LowestIncomePrincipal = c.oneLow ? k.fx.Mary : k.fx.Paul;
    k.e.AD(kaTI1_D)->SetVal(2, 700);
    k.e.AD(kaTI1_D)->SetVal(3, 300);
    k.e.DividendsBetweenSpouses();
    EXPECT_DOUBLE_EQ(k.Val("TI1_D", 2024, 2), c.paul);
    EXPECT_DOUBLE_EQ(k.Val("TI1_D", 2024, 3), c.mary);
  }
  // A year of one person moves nothing.
  KXHouse one;
  // Option, status and two different principals would all allow the move here, so only the single
  // person in the year prevents it.
  one.info.TaxOpt = 4;
  one.e.HouseholdTaxStatus = 2;
  one.e.HighestIncomePrincipal = one.fx.Paul;
  one.e.LowestIncomePrincipal = one.fx.Mary;
  one.e.AD(kaTI1_D)->SetVal(2, 700);
  one.e.DividendsBetweenSpouses();
  EXPECT_DOUBLE_EQ(one.Val("TI1_D", 2024, 2), 700);
}

TEST(KXHousehold, ChildrensIncomeOfTheYear) {
  struct Case {
    const char* name;
    double scholarship, education;
    double income;
  } cases[] = {
      {"income and scholarship", 500, 0, 3500},
      {"scholarship with an education credit", 500, 200, 3000},
      {"negative scholarship", -500, 0, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KXHouse k;
    // Participant 1 gets the same 3,000 as the child, so its missing CHINC1 row comes from the ID
    // and not from a lack of income.
    for (std::int32_t id : {1, 4}) k.B().FindOrAdd("CHINC")->FindOrAdd(2024)->SetVal(id, 3000);
    k.e.AD(kaTI_SCL_CH)->SetVal(4, c.scholarship);
    if (c.education) k.e.AD(kaTC_ED)->SetVal(4, c.education);
    k.e.ChildrenIncomeOfYear();
    EXPECT_DOUBLE_EQ(k.Val("CHINC1", 2024, 4), c.income);
    // Participants of IDs from -999 to 1 are not taken.
    EXPECT_EQ(k.e.AD(kaCHINC1)->Find(1), nullptr);
  }
}

// The program-wide portfolio-fee settings for a scope.
struct PortFeeSettings {
  // These initializers run before the constructor's body, so they save the global settings before
  // they are overwritten.
  bool applyAll = PortFeeApplyAll, flat = PortFeeFlat;
  std::string brackets = PortFeeBrackets;
  PortFeeSettings(bool ApplyAll, bool Flat, const std::string& Brackets) {
    PortFeeApplyAll = ApplyAll;
    PortFeeFlat = Flat;
    PortFeeBrackets = Brackets;
  }
  // Restoring at the end of the scope keeps one case's settings from reaching the next case or
  // another test.
  ~PortFeeSettings() {
    PortFeeApplyAll = applyAll;
    PortFeeFlat = flat;
    PortFeeBrackets = brackets;
  }
};

// The whole base is charged at the rate of the bracket it falls in, not slice by slice: 50,000 +
// 550,000 = 600,000 at 0.5 % gives 3,000, where slices would give 5,500.
TEST(KXHousehold, AdditionalPayeesFeesOnEveryAccount) {
  struct Case {
    const char* name;
    bool applyAll;
    double value;
    double fee;
  } cases[] = {
      // 50,000 outside the portfolio and the portfolio's value: 1 % below 500,000, 0.5 % above.
      {"below the bracket", true, 100000, 1500},
      {"above the bracket", true, 550000, 3000},
      {"fees not on every account", false, 100000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PortFeeSettings settings(c.applyAll, true, "0:1|500000:0.5");
    KXHouse k;
    k.fx.Paul->CurrentPRFALL = 50000;
    k.e.GetPersonRecord(2, true)->PortfolioValue = c.value;
    k.e.AdditionalPayeesFeesOfYear();
    EXPECT_DOUBLE_EQ(k.Val("E1", 2024, 2), c.fee);
    EXPECT_DOUBLE_EQ(k.Val("E1_XX", 2024, 2), c.fee);
  }
}

}  // namespace
}  // namespace zqtest
