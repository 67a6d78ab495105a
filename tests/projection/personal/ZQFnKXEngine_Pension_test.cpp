// Canada and Quebec pension plan contributions of the Canadian personal engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "model/ZQFnCurrent.h"
#include "items/core/ZQFnBalance.h"
#include "platform/ZQDateTime.h"
#include "tests/projection/personal/KXEngineFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// A one-person plan (Paul, born June 1970) in Year with the year accounts bound.
struct KXCpp : KXPlan {
  TKXEngine e{fx.Model.get()};
  explicit KXCpp(std::int32_t Year) {
    Years(Year, Year, {2});
    B().FindOrAdd("TD_CPP1")->FindOrAdd(Year);
    // The pass writes into these two work accounts, and the tests read them back afterwards, so
    // they have to exist before it runs.
    e.CPPContribWork = std::make_unique<TAccountDate>(CurDate);
    e.CPPEnhancedWork = std::make_unique<TAccountDate>(CurDate);
    e.PrepareYearAccounts(true);
    e.CurYear = Year;
    e.YearPersons = B().Find("2136")->Find(Year);
    e.BindYearAccountDates();
  }
  TKXPersonRec* Rec() { return e.GetPersonRecord(2, true); }
  // Earnings go both to the bound account and to the record, so that the two agree when the pass
  // runs.
  void Employment(double Earnings) {
    e.AD(kaTD_CPP1)->SetVal(2, Earnings);
    Rec()->IncomeGE = Earnings;
  }
  double Posted() { return PartyValue(e.AD(kaE1_CA_CPP)); }
  static double PartyValue(const TAccountDate* d) { return TKXEngine::PartyValueIn(d, 2); }
};

// Pensionable earnings are 68,500 - 3,500 = 65,000. The base part is 65,000 * 0.0495 = 3,217.50.
// The enhanced part is 65,000 * 0.01 = 650 plus 0.04 * (73,200 - 68,500) = 188, together 838.
TEST(KXPension, EmploymentEarningsOf2024) {
  KXCpp k(2024);
  k.Employment(80000);
  k.e.PensionContributionsPass();
  const TKXPersonRec* r = k.Rec();
  EXPECT_NEAR(r->CppContributions, 3217.50, 1e-9);
  EXPECT_NEAR(r->CppEnhancedDeduction, 838, 1e-9);
  EXPECT_NEAR(k.Posted(), 4055.50, 1e-9);
  // The contribution has to reach the parent accounts E1_CA and E1 with the same amount as the
  // detail account.
  EXPECT_NEAR(KXCpp::PartyValue(k.e.AD(kaE1_CA)), 4055.50, 1e-9);
  EXPECT_NEAR(KXCpp::PartyValue(k.e.AD(kaE1)), 4055.50, 1e-9);
  EXPECT_NEAR(k.e.AD(kaE1_CA_CPP)->GetPeopleFinItemVal(2, -1), 4055.50, 1e-9);
  EXPECT_NEAR(KXCpp::PartyValue(k.e.CPPContribWork.get()), 3217.50, 1e-9);
  EXPECT_DOUBLE_EQ(r->CppSelfEmployedDeduction, 0);
  EXPECT_DOUBLE_EQ(r->CppContributions2, 0);
}

// EmployeeTotal is the sum of the base and enhanced parts, except below the exemption: 2,000 -
// 3,500 = -1,500 stays negative in Pensionable and EmployeeTotal, while the two parts stop at 0.
// At 70,000 the second contribution is 0.04 * (70,000 - 68,500) = 60.
TEST(KXPension, CalculatorTable) {
  struct Case {
    const char* name;
    std::int32_t year, residence;
    double earnings, se;
    double pensionable, employee, base, enhanced;
  } cases[] = {
      {"Ontario 2024", 2024, 0, 80000, 0, 65000, 4055.50, 3217.50, 838},
      // Quebec: 0.128 combined, 0.054 base.
      {"Quebec 2024", 2024, 894, 80000, 0, 65000, 65000 * 0.064 + 188, 65000 * 0.054,
       65000 * (0.064 - 0.054) + 188},
      // Below the exemption nothing is negative in the record.
      {"below the exemption", 2024, 0, 2000, 0, -1500, -1500 * 0.0595, 0, 0},
      // Earnings between the two ceilings: the second contribution on the part above the first.
      {"between the ceilings", 2024, 0, 70000, 0, 65000, 3867.50 + 0.04 * 1500, 3217.50, 650 + 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKXEngine::TCppInputs in;
    in.Residence = c.residence;
    in.Earnings = c.earnings;
    in.SEEarnings = c.se;
    // The table runs with a null model, so the figures of these years have to be found without
    // one.
    const auto f = TKXEngine::CalcCppFigures(in, {nullptr, c.year});
    EXPECT_NEAR(f.Pensionable, c.pensionable, 1e-9);
    EXPECT_NEAR(f.EmployeeTotal, c.employee, 1e-9);
    EXPECT_NEAR(f.CppContributions, c.base, 1e-9);
    EXPECT_NEAR(f.CppEnhancedDeduction, c.enhanced, 1e-9);
  }
}

TEST(KXPension, SecondCeilingFrom2025IsAFactorOfTheFirst) {
  TKXEngine::TCppInputs in;
  in.Earnings = 90000;
  const TKXEngine::TTaxYear tax{nullptr, 2025};
  // The expected value is rebuilt from the YMPE constant with the same rounding, so it stays valid
  // if the figure for 2025 changes. The exemption of 3,500 is still taken off the first part.
  const double ympe = RoundToDecimals(tax(YMPE), -2);
  const auto f = TKXEngine::CalcCppFigures(in, tax);
  const double second = 0.04 * (std::min(90000.0, 1.14 * ympe) - ympe);
  EXPECT_NEAR(f.CppEnhancedDeduction, (ympe - 3500) * 0.01 + second, 1e-6);
}

TEST(KXPension, TheYearOfTheSeventiethBirthdayIsProratedAndTheNextHasNone) {
  // Paul turns 70 on 1 June 2040.
  {
    KXCpp k(2040);
    k.Employment(200000);
    k.e.PensionContributionsPass();
    const double ympe = RoundToDecimals(TKXEngine::TTaxYear{k.fx.Model.get(), 2040}(YMPE), -2);
    // January to June count, the month of the birthday included, hence 6 of 12. The factor applies
    // after the exemption is taken off, so ceiling and exemption shrink together. The 200,000 has
    // to lie above the ceiling for this formula to hold.
    EXPECT_NEAR(k.Rec()->CppContributions, (ympe - 3500) * 6 / 12 * 0.0495, 1e-6);
    EXPECT_GT(k.Posted(), 0);
  }
  {
    // A second plan is built because the fixture binds its accounts to one year.
    KXCpp k(2041);
    k.Employment(200000);
    k.e.PensionContributionsPass();
    EXPECT_DOUBLE_EQ(k.Rec()->CppContributions, 0);
    EXPECT_DOUBLE_EQ(k.Rec()->CppEnhancedDeduction, 0);
    EXPECT_DOUBLE_EQ(k.Posted(), 0);
  }
}

TEST(KXPension, SelfEmploymentOnlyFillsTheSelfEmployedPartsAndPostsNothing) {
  KXCpp k(2024);
  k.B().FindOrAdd("TI_BUS")->FindOrAdd(2024)->SetVal(2, 50000);
  // Without the marker of self-employed contributions nothing is computed.
  k.e.PensionContributionsPass();
  EXPECT_DOUBLE_EQ(k.Rec()->CppSelfEmployedDeduction, 0);
  // Any test of self-employed contributions needs this marker as well as the business income. The
  // first run above left the figures at 0, so the same engine can be run again.
  k.B().FindOrAdd("-8631")->FindOrAdd(2024)->SetVal(2, 1);
  k.e.PensionContributionsPass();
  // On 50,000 - 3,500 = 46,500 the whole contribution is 5,533.50, of which about 5,025.84 is
  // base. Half of the base, about 2,512.92, goes to CppContributions2.
  const double total = 46500 * 0.119, base = total * 0.908257;
  // Despite its name, this field is expected to hold the whole contribution and not just the
  // enhanced part.
  EXPECT_NEAR(k.Rec()->CppSelfEmployedEnhanced, total, 1e-9);
  EXPECT_NEAR(k.Rec()->CppContributions2, base / 2, 1e-9);
  // The deduction is the enhanced part in full plus half of the base: about 507.66 + 2,512.92 =
  // 3,020.58.
  EXPECT_NEAR(k.Rec()->CppSelfEmployedDeduction, total - base + base / 2, 1e-9);
  EXPECT_DOUBLE_EQ(k.Rec()->CppContributions, 0);
  EXPECT_DOUBLE_EQ(k.Posted(), 0);
  EXPECT_NEAR(KXCpp::PartyValue(k.e.CPPEnhancedWork.get()), base / 2, 1e-9);
}

}  // namespace
}  // namespace zqtest
