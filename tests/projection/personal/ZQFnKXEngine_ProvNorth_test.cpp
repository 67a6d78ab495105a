// The own items of the Northwest Territories, Nunavut and Yukon in the provincial tax pass: each
// territory's row run for one person, and the risk-capital pool over an estimate and a final run.
#include <gtest/gtest.h>

#include <functional>

#include "tests/projection/personal/KXProvinceFixture.h"

using namespace zq;
using namespace zqtest;

namespace provnorth {

constexpr std::int32_t kNT = 5613, kNU = 5614, kYT = 5615;

// The value in tax goes into Run; provTax and credits are what the person's record must hold
// afterwards.
struct Case {
  const char* name;
  std::function<void(KXProvince&)> setup;
  double tax;
  double provTax, credits;
};

// Builds a new fixture for each case, so no entry or pool value reaches the next one. Person 2 is
// run with the supplement turned off (Mary as highest-income principal, not few earners); setup
// comes after these defaults, so a case can turn it on.
void RunCases(std::int32_t Code, std::initializer_list<Case> Cases) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    KXProvince k(Code);
    k.e.HighestIncomePrincipal = k.fx.Mary;
    k.e.FewEarners = false;
    if (c.setup) c.setup(k);
    TKXPersonRec* r = k.Run(2, c.tax, true);
    EXPECT_NEAR(r->ProvTax, c.provTax, 1e-9);
    EXPECT_NEAR(r->CreditTotal, c.credits, 1e-9);
  }
}

std::function<void(KXProvince&)> Taxable(double V) {
  return [V](KXProvince& k) { k.PutIn(kaTI1, 2, V); };
}


// The cost-of-living credit at 12000 is 312 alone, so the supplement adds 388 for the couple and
// 38 for the household of few earners. These credits go to CreditTotal and leave ProvTax as given,
// even where a political credit of 500 meets a tax of 100.
TEST(ProvNorthwestTerritories, ItemsOfTheRow) {
  RunCases(kNT, {
                    {"cost of living at the end of the first band", Taxable(12000), 5000, 5000, 312},
                    {"cost of living into the third band", Taxable(48001), 5000, 5000, 762.0125},
                    {"cost of living limited to its maximum", Taxable(100000), 5000, 5000, 942},
                    {"supplement of the highest-income principal with a spouse",
                     [](KXProvince& k) {
                       Taxable(12000)(k);
                       k.Couple();
                       // Paul is person 2, the one RunCases runs, so this replaces its default of
                       // Mary.
                       k.e.HighestIncomePrincipal = k.fx.Paul;
                     },
                     5000, 5000, 700},
                    {"supplement in a household of fewer than two earners",
                     [](KXProvince& k) {
                       Taxable(12000)(k);
                       k.e.FewEarners = true;
                     },
                     5000, 5000, 350},
                    {"political credit not limited to the tax", [](KXProvince& k) { k.PutIn(kaTC_PP, 2, 2000); },
                     100, 100, 500},
                });
}

// The claim is the least of the pool, 30000 and the tax: 50000 gives 30000 and leaves 20000, then
// a tax of 5000 takes 5000 and leaves 15000.
TEST(ProvNorthwestTerritories, RiskCapitalClaimIsAtMost30000AndThePoolKeepsTheRest) {
  KXProvince k(kNT);
  k.e.HighestIncomePrincipal = k.fx.Mary;
  k.e.NorthernRiskCapitalPool->SetVal(2, 50000);
  EXPECT_EQ(k.Run(2, 40000, false)->CreditTotal, 30000);
  EXPECT_EQ(k.Pool(k.e.NorthernRiskCapitalPool), 50000) << "an estimate run writes no pool";
  EXPECT_EQ(k.Run(2, 40000, true)->CreditTotal, 30000);
  EXPECT_EQ(k.Pool(k.e.NorthernRiskCapitalPool), 20000);
  k.NextYear();
  EXPECT_EQ(k.Run(2, 5000, true)->CreditTotal, 5000);
  EXPECT_EQ(k.Pool(k.e.NorthernRiskCapitalPool), 15000);
}

// The rate is 2 %: 100000 would give 2000 and is cut to 1500, while 1000 less 2000 gives -20, with
// no floor at 0.
TEST(ProvNunavut, ItemsOfTheRow) {
  RunCases(kNU, {
                    {"cost of living limited to its maximum",
                     [](KXProvince& k) { k.Rec(2)->NetIncome = 100000; }, 5000, 5000, 1500},
                    {"cost of living below 0 as it comes out",
                     [](KXProvince& k) {
                       k.Rec(2)->NetIncome = 1000;
                       k.Rec(2)->OtherPaymentsDeduction = 2000;
                     },
                     5000, 5000, -20},
                });
}

TEST(ProvNunavut, RiskCapitalEntryIsAtMost30000AndTheClaimAtMostTheTaxLeft) {
  struct {
    const char* name;
    double netIncome, tax, credits, pool;
  } cases[] = {
      {"entry limited to 30000", 0, 40000, 30000, 0},
      {"claim limited to the tax", 0, 10000, 10000, 20000},
      // The cost-of-living credit of 1500 is above the tax: nothing is claimed, all is kept.
      {"credits above the tax claim nothing", 100000, 1000, 1500, 30000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KXProvince k(kNU);
    // The 50000 is cut to 30000 before the tax limits the claim, so a tax of 10000 leaves 20000 in
    // the pool, not 40000.
    k.Entry("URC", 50000);
    k.Rec(2)->NetIncome = c.netIncome;
    EXPECT_EQ(k.Run(2, c.tax, false)->CreditTotal, c.credits);
    // The estimate claims from the entry without storing it; the final run then starts from the
    // same state and must give the same credits.
    EXPECT_EQ(k.Pool(k.e.NorthernRiskCapitalPool), 0);
    EXPECT_EQ(k.Run(2, c.tax, true)->CreditTotal, c.credits);
    EXPECT_EQ(k.Pool(k.e.NorthernRiskCapitalPool), c.pool);
  }
}

TEST(ProvYukon, ItemsOfTheRow) {
  RunCases(kYT, {
                    // Contributions of 600 earn 300 + 100: the credit of 400 takes the tax of 250.
                    {"political credit limited to the tax", [](KXProvince& k) { k.PutIn(kaTC_PP, 2, 600); }, 250, 0,
                     0},
                    {"small business at its cap, labour-sponsored within the tax left",
                     [](KXProvince& k) {
                       // 20000 and 10000 are cut to 25000; the 1000 then fits in the 5000 of tax
                       // left.
                       k.Entry("SB", 20000);
                       k.Entry("SBU", 10000);
                       k.Entry("LS", 1000);
                     },
                     30000, 30000, 25000 + 1000},
                    {"small business within the tax", [](KXProvince& k) { k.Entry("SB", 20000); }, 5000, 5000, 5000},
                });
  KXProvince k(kYT);
  // A value that differs from the tax of 5000 shows whether a run has written the form.
  k.Put("T1206t1c7YT", 2, 77);
  k.Run(2, 5000, false);
  EXPECT_EQ(k.Val("T1206t1c7YT", 2), 77) << "an estimate run keeps the form's value";
  k.Run(2, 5000, true);
  EXPECT_EQ(k.Val("T1206t1c7YT", 2), 5000);
}

}  // namespace provnorth
