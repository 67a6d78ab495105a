// Capital gains and the investment loss of a person in the Canadian personal engine.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnBalance.h"
#include "tests/projection/personal/KXEngineFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// A one-person plan (Paul) in Year with the year accounts bound; Credit: the exemption left at
// the start of the year (none when negative).
struct KXGains : KXPlan {
  TKXEngine e{fx.Model.get()};
  std::int32_t Year;
  explicit KXGains(std::int32_t Year, double Credit = -1) : Year(Year) {
    Years(Year, Year, {2});
    for (const char* a : {"TI_CGL", "TI_CGL50", "TI_CGD", "TI_CGD50", "TD_NI_BIL"}) B().FindOrAdd(a)->FindOrAdd(Year);
    e.CNILWork = std::make_unique<TAccountDate>(CurDate);
    e.CGDeductionWork = std::make_unique<TAccountDate>(CurDate);
    e.PrepareYearAccounts(true);
    e.CurYear = Year;
    e.YearIndex = 1;
    e.YearPersons = B().Find("2136")->Find(Year);
    e.BindYearAccountDates();
    e.CurPersonID = 2;
    e.CurParticipant = fx.Paul;
    e.CurPersonRec = e.GetPersonRecord(2, true);
    B().adCGCredit->Clear();
    if (Credit >= 0) B().adCGCredit->Add(2, Credit);
  }
  void Set(TKXAcc Slot, double v) { e.AD(Slot)->SetVal(2, v); }
  double Work(const std::unique_ptr<TAccountDate>& d) { return TKXEngine::PartyValueIn(d.get(), 2); }
};

TEST(KXCapitalGains, NetCapitalLossesCarriedInAndOut) {
  struct Case {
    const char* name;
    double gains, gains50, carriedIn;
    double netTaxable, thisYear, nextYear;
  } cases[] = {
      // 10,000 of gains, 5,000 taxable, against 8,000 carried in: 3,000 left for next year.
      {"carry above the taxable gains", 10000, 0, -8000, 5000, 0, -3000},
      {"carry below the taxable gains", 10000, 0, -2000, 2000, 3000, 0},
      // A net loss of the year (2,000 at the rate) joins the carry.
      {"net loss of the year", 0, -4000, 0, 0, 0, -2000},
      {"net loss with a carry", 0, -4000, -1000, 0, 0, -3000},
      {"no carry", 10000, 0, 0, 0, 5000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KXGains k(2025);
    k.Set(kaTI_CGL, c.gains);
    k.Set(kaTI_CGL50, c.gains50);
    if (c.carriedIn) k.Set(kaTI1_CGL, c.carriedIn);
    k.e.CapitalGainsPass();
    EXPECT_DOUBLE_EQ(k.e.CurPersonRec->NetTaxableCapitalGains, c.netTaxable);
    EXPECT_DOUBLE_EQ(k.Val("TI1_CGL", 2025, 2), c.thisYear);
    EXPECT_DOUBLE_EQ(k.Val("TI1_CGL", 2026, 2), c.nextYear);
    EXPECT_DOUBLE_EQ(k.Val("CGLCrfw", 2025, 2), c.carriedIn);
  }
}

TEST(KXCapitalGains, ExemptionLimitRaisedIn2024) {
  struct Case {
    const char* name;
    double gains50, credit;
    double exemptLeft, deducted, deductionAtRate;
  } cases[] = {
      // Raised by 233,164 to 1,250,000 before the 300,000 deducted are taken off.
      {"gains at one half", 300000, 1016836, 950000, 300000, 150000},
      {"no eligible gains", 0, 500000, 733164, 0, 0},
      // A limit above the old one is not raised; the deduction stops at the limit.
      {"limit already raised", 300000, 1100000, 800000, 300000, 150000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KXGains k(2024, c.credit);
    k.Set(kaTI_CGD50, c.gains50);
    k.e.CapitalGainsPass();
    EXPECT_DOUBLE_EQ(k.Val("CGExemp", 2024, 2), c.exemptLeft);
    EXPECT_DOUBLE_EQ(k.B().adCGCredit->FindVal(2), c.exemptLeft);
    EXPECT_DOUBLE_EQ(k.Val("CGDADec", 2024, 2), c.deducted);
    EXPECT_DOUBLE_EQ(k.Work(k.e.CGDeductionWork), c.deductionAtRate);
  }
}

TEST(KXCapitalGains, BusinessInvestmentLossesLowerTheDeductibleGains) {
  struct Case {
    double bil;
    double deducted, exemptLeft;
  } cases[] = {{20000, 0, 500000}, {5000, 20000, 480000}, {0, 30000, 470000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bil);
    KXGains k(2025, 500000);
    k.Set(kaTI_CGD, 30000);  // 15,000 taxable
    k.Set(kaTD_NI_BIL, c.bil);
    k.e.CapitalGainsPass();
    EXPECT_DOUBLE_EQ(k.Val("CGDADec", 2025, 2), c.deducted);
    EXPECT_DOUBLE_EQ(k.Val("CGExemp", 2025, 2), c.exemptLeft);
    EXPECT_DOUBLE_EQ(k.Work(k.e.CGDeductionWork), c.deducted / 2);
  }
}

TEST(KXCapitalGains, WithoutAnExemptionNothingIsDeducted) {
  KXGains k(2024);
  k.Set(kaTI_CGD50, 300000);
  k.e.CapitalGainsPass();
  EXPECT_DOUBLE_EQ(k.Val("CGDADec", 2024, 2), 0);
  EXPECT_EQ(k.B().Find("CGExemp"), nullptr);
  // The taxable gains stay whole.
  EXPECT_DOUBLE_EQ(k.Val("TI1_CGL", 2024, 2), 150000);
}

TEST(KXCapitalGains, InvestmentLossAndTheYearEndValue) {
  KXGains k(2025);
  k.B().FindOrAdd("TD_NI_CAR")->FindOrAdd(2025)->SetVal(2, 1000);
  k.B().FindOrAdd("1118")->FindOrAdd(2025)->SetVal(2, 100);
  k.e.PortfolioInterest = 200;
  k.e.CNILWork->SetVal(2, 50);  // carried from the year before
  k.e.CurPersonRec->PortfolioGrowthBase = 12345;
  k.e.CapitalGainsPass();
  EXPECT_DOUBLE_EQ(k.Work(k.e.CNILWork), 50 + 1000 - 200 - 145);
  EXPECT_DOUBLE_EQ(k.Val("-2321", 2025, 2), 12345);
}

}  // namespace
}  // namespace zqtest
