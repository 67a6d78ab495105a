// The own items of Alberta, British Columbia and Manitoba in the provincial tax pass: each
// province's row run for one person, and the pools over an estimate and a final run of a year.
#include <gtest/gtest.h>

#include <functional>

#include "tests/projection/personal/KXProvinceFixture.h"

using namespace zq;
using namespace zqtest;

namespace provwest {

constexpr std::int32_t kAB = 885, kBC = 886, kMB = 887;

struct Case {
  const char* name;
  std::function<void(KXProvince&)> setup;
  double tax;
  double provTax, credits;
};

// Makes a final run of person 2 in a new fixture for each case. The highest-income principal stays
// as the fixture sets it, which is what lets person 2 get the Manitoba personal credit without
// further setup.
void RunCases(std::int32_t Code, const char* Form, std::initializer_list<Case> Cases) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    KXProvince k(Code);
    if (c.setup) c.setup(k);
    TKXPersonRec* r = k.Run(2, c.tax, true);
    EXPECT_NEAR(r->ProvTax, c.provTax, 1e-9);
    EXPECT_NEAR(r->CreditTotal, c.credits, 1e-9);
    EXPECT_NEAR(k.Val(Form, 2), c.provTax, 1e-9) << "the form's value is the tax of the row";
  }
}


// A royalty entry changes ProvTax itself and may be negative; stock savings go to CreditTotal, at
// most the tax, and leave ProvTax as it was.
TEST(ProvAlberta, ItemsOfTheRow) {
  RunCases(kAB, "T1206t1c7AB",
           {
               {"royalty entry off the tax", [](KXProvince& k) { k.Entry("ROY", 300); }, 1000, 700, 0},
               {"a negative royalty entry raises the tax", [](KXProvince& k) { k.Entry("ROY", -100); }, 1000, 1100, 0},
               {"stock savings within the tax", [](KXProvince& k) { k.Entry("SSPU", 400); }, 1000, 1000, 400},
               {"stock savings above the tax", [](KXProvince& k) { k.Entry("SSPU", 5000); }, 1200, 1200, 1200},
           });
}

// The royalty of 100 comes off first, so a tax of 1300 leaves 1200 for stock savings. The final
// run stores 5000 - 1200 = 3800; the next year uses 1000 of it and leaves 2800.
TEST(ProvAlberta, StockSavingsPoolCarriesWhatTheTaxCannotTake) {
  KXProvince k(kAB);
  k.Entry("SSPU", 5000);
  k.Entry("ROY", 100);
  EXPECT_EQ(k.Run(2, 1300, false)->CreditTotal, 1200);
  EXPECT_EQ(k.Pool(k.e.ABStockSavingsPool), 0) << "an estimate run writes no pool";
  EXPECT_EQ(k.Run(2, 1300, false)->CreditTotal, 1200) << "estimate runs start from the same pool";
  EXPECT_EQ(k.Run(2, 1300, true)->CreditTotal, 1200);
  EXPECT_EQ(k.Pool(k.e.ABStockSavingsPool), 3800);
  // The next year starts from the pool; the residence item's entries no longer count.
  k.NextYear();
  TKXPersonRec* r = k.Run(2, 1000, true);
  EXPECT_EQ(r->ProvTax, 1000) << "no royalty entry after the first year";
  EXPECT_EQ(r->CreditTotal, 1000);
  EXPECT_EQ(k.Pool(k.e.ABStockSavingsPool), 2800);
}

// The reduction is 548 less 3.56 % of the net income above 24339: 30000 is 5661 above it, which
// costs 201.53 and leaves 346.47 to take off the tax. At 39713 that formula would still leave
// 0.69, yet no reduction is expected, so the limit is a cut-off of its own.
TEST(ProvBritishColumbia, ItemsOfTheRow) {
  auto income = [](double Net) { return [Net](KXProvince& k) { k.Rec(2)->NetIncome = Net; }; };
  RunCases(kBC, "T1206t1c7BC",
           {
               // The reduction: none at the income limit, the full amount below the threshold.
               {"income at the reduction's limit", income(39713), 1000, 1000, 0},
               {"income below the threshold", income(20000), 1000, 452, 0},
               {"income between threshold and limit", income(30000), 1000, 1000 - (548 - 0.0356 * 5661), 0},
               // The sales tax credit of a single person of net income 15000 or less.
               {"sales tax credit of a single person", income(15000), 1000, 452, 75},
               {"sales tax credit limited to the tax left", income(15000), 600, 52, 52},
               {"sales tax credit of a couple on family income",
                [](KXProvince& k) {
                  k.Couple();
                  k.Rec(2)->NetIncome = 10000;
                  // The spouse's income goes into the plan's account, not her work record; 10000 +
                  // 5000 just meets the limit of 15000, and the couple gets 2 x 75.
                  k.PutIn(kaTI1_NI, 3, 5000);
                },
                1000, 452, 150},
               {"employee investment entries capped",
                [](KXProvince& k) {
                  // An income above 39713 rules out the reduction, so the change in tax comes from
                  // the entries: they add up to 2600, of which 2100 comes off.
                  k.Rec(2)->NetIncome = 50000;
                  k.Entry("EVCC", 1500);
                  k.Entry("ESOP", 1000);
                  k.Entry("SHR", 100);
                },
                5000, 2900, 0},
               {"venture capital and mining credits not limited to the tax",
                [](KXProvince& k) {
                  k.Rec(2)->NetIncome = 50000;
                  // The three entries add up to 70100, of which 60100 counts: a cap applies even
                  // though the tax of 5000 does not limit them.
                  k.Entry("EVCC10", 50000);
                  k.Entry("EVCCU", 20000);
                  k.Entry("MINEX", 100);
                },
                5000, 5000, 60100},
           });
}

TEST(ProvManitoba, ItemsOfTheRow) {
  // At 50000 the personal credit is gone, as 1 % of the income (500) exceeds the 195, so a case
  // sees its own item alone.
  auto rich = [](KXProvince& k) { k.Rec(2)->NetIncome = 50000; };
  RunCases(kMB, "T1206t1c7MB",
           {
               {"labour-sponsored entries", [&](KXProvince& k) { rich(k), k.Entry("LS", 1000), k.Entry("LSF", 100); },
                1000, 750, 0},
               {"labour-sponsored credit at its cap", [&](KXProvince& k) { rich(k), k.Entry("LSF", 5000); }, 1000, 250, 0},
               {"equity credit limited to the tax", [&](KXProvince& k) { rich(k), k.Entry("EDEV", 5000); }, 1000, 0, 0},
               // The personal credit: 195 less 1% of 10000, and 26 for the child of tax status 5;
               // the credits come off the tax at the closing.
               {"personal credit of the highest-income principal",
                [](KXProvince& k) {
                  k.Rec(2)->NetIncome = 10000;
                  k.fx.Kid->SetTaxStatus(5);
                },
                1000, 1000 - 121, 121},
               {"education property credit at the income-reduced maximum",
                [&](KXProvince& k) {
                  rich(k);
                  // Replaces the 50000 that rich has just set.
                  k.Rec(2)->NetIncome = 20000;
                  // With Mary as the highest-income principal, person 2 gets no personal credit
                  // and the 500 is the property credit alone.
                  k.e.HighestIncomePrincipal = k.fx.Mary;
                  k.Put("E1_H_E_RE", 2, 5000);
                },
                1000, 500, 500},
               {"education property of a person of 70 with family income 200000",
                [&](KXProvince& k) {
                  k.Rec(2)->NetIncome = 200000;
                  k.Age(k.fx.Paul, 70);
                  k.Put("E1_H_E_RE", 2, 5000);
                },
                1000, 1000, 0},
           });
  KXProvince k(kMB);
  // An income of 1000 would leave 195 - 10 = 185 of the credit, so the 0 comes from the principal
  // test and not from the income.
  k.Rec(3)->NetIncome = 1000;
  EXPECT_EQ(k.Run(3, 1000, true)->CreditTotal, 0) << "no personal credit but for the highest-income principal";
}

// Unlike Alberta's stock savings, the entry first counts in the final run: 2000 joins the pool,
// 1500 goes against the tax and 500 stays for the next year.
TEST(ProvManitoba, ExplorationPoolTakesTheEntryInTheFinalRunAndGivesUpWhatIsUsed) {
  KXProvince k(kMB);
  k.Rec(2)->NetIncome = 50000;
  k.Entry("TCMinExpl", 2000);
  EXPECT_EQ(k.Run(2, 1500, false)->ProvTax, 1500) << "an estimate run neither takes the entry nor uses the pool";
  EXPECT_EQ(k.Pool(k.e.MBExplorationCreditPool), 0);
  EXPECT_EQ(k.Run(2, 1500, true)->ProvTax, 0);
  EXPECT_EQ(k.Pool(k.e.MBExplorationCreditPool), 500);
  k.NextYear();
  // The 500 is now in the stored pool, so even an estimate lowers the tax by it, but the final run
  // is what empties the pool.
  EXPECT_EQ(k.Run(2, 1000, false)->ProvTax, 500);
  EXPECT_EQ(k.Pool(k.e.MBExplorationCreditPool), 500);
  EXPECT_EQ(k.Run(2, 1000, true)->ProvTax, 500);
  EXPECT_EQ(k.Pool(k.e.MBExplorationCreditPool), 0);
}

}  // namespace provwest
