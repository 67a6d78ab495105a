// The own items of New Brunswick, Newfoundland and Labrador, Nova Scotia and Prince Edward Island
// in the provincial tax pass: each province's row run for one person.
#include <gtest/gtest.h>

#include <functional>

#include "tests/projection/personal/KXProvinceFixture.h"

using namespace zq;
using namespace zqtest;

namespace provatlantic {

constexpr std::int32_t kNB = 888, kNF = 889, kNS = 890, kPE = 893;

// A row gives the provincial tax before the province's own items and what is expected after them.
// Reductions lower provTax, while credits leave it as it is and add up in credits.
struct Case {
  const char* name;
  std::function<void(KXProvince&)> setup;
  double tax;
  double provTax, credits;
  // False stands for the estimate run. Most rows test the final one.
  bool final = true;
};

// Each row gets a new plan, so entries and records of one row can't reach the next. The row is run
// for person 2, so a setup has to put its values on Paul.
void RunCases(std::int32_t Code, std::initializer_list<Case> Cases, std::int32_t Year = 2024) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    KXProvince k(Code, Year);
    // A row may pass nullptr as its setup, which leaves the empty function uncalled and the plan
    // as the fixture builds it.
    if (c.setup) c.setup(k);
    TKXPersonRec* r = k.Run(2, c.tax, c.final);
    EXPECT_NEAR(r->ProvTax, c.provTax, 1e-9);
    EXPECT_NEAR(r->CreditTotal, c.credits, 1e-9);
  }
}

// A net income at which no low-income reduction is left.
void Rich(KXProvince& k) { k.Rec(2)->NetIncome = 100000; }


// The reduction comes off first and the credits are then limited to the tax that is left. In the
// second row 780 - 0.03 * 9,333 = 500.01 exceeds the tax of 100, so the result is 0 and not
// negative.
TEST(ProvNewBrunswick, ItemsOfTheRow) {
  RunCases(kNB, {
                    {"couple with an eligible dependant: three amounts limited to the maximum",
                     [](KXProvince& k) {
                       k.Couple();
                       k.Rec(2)->EligibleDependant = k.fx.Kid;
                     },
                     2000, 2000 - 1561, 0},
                    // 780 less 3% of the 9333 above the threshold: 500.01, of which the tax takes 100.
                    {"a reduction above the tax takes the tax",
                     [](KXProvince& k) { k.Rec(2)->NetIncome = 21343 + 9333; }, 100, 0, 0},
                    {"labour-sponsored and small business credits within the tax",
                     [](KXProvince& k) {
                       Rich(k);
                       k.Entry("LS", 3000);
                       k.Entry("SB", 500);
                     },
                     1500, 1500, 1500},
                    {"credits after the tax line never above the tax",
                     [](KXProvince& k) {
                       // The contribution credit and the labour-sponsored credit share one limit:
                       // together they fill the tax of 200 and stop there.
                       Rich(k);
                       k.PutIn(kaTC_PP, 2, 400);
                       k.Entry("LS", 100);
                     },
                     200, 200, 200},
                });
}

// A single person gets 937. With 1,000 above the threshold, 16 % or 160 is lost and 777 is left.
// With a tax of 500 the same 937 would go below 0, so it stops at the tax.
TEST(ProvNewfoundland, ItemsOfTheRow) {
  RunCases(kNF, {
                    {"single person without income", nullptr, 2000, 2000 - 937, 0},
                    {"couple with an eligible dependant limited to the maximum",
                     [](KXProvince& k) {
                       k.Couple();
                       k.Rec(2)->EligibleDependant = k.fx.Kid;
                     },
                     2000, 2000 - 1457, 0},
                    {"16% of the family income above the 2024 threshold",
                     [](KXProvince& k) { k.Rec(2)->NetIncome = 23390 + 1000; }, 2000, 2000 - 777, 0},
                    {"the reduction after the tax line is limited to the tax", nullptr, 500, 0, 0},
                    {"venture capital at its cap, equity within the tax left",
                     [](KXProvince& k) {
                       Rich(k);
                       // The capped venture credit is taken first, and the large equity entry then
                       // fills the rest up to the tax of 5,000.
                       k.Entry("LSVC", 4000);
                       k.Entry("LSVC1", 2000);
                       k.Entry("EQ", 60000);
                     },
                     5000, 5000, 5000},
                });
  KXProvince k(kNF);
  k.Run(2, 2000, true);
  // The form has to show 2,000 - 937 = 1,063, the same value as the record's ProvTax, and not the
  // tax before the reduction.
  EXPECT_EQ(k.Val("T1206t1c7NF", 2), 2000 - 937) << "the form's value is the tax after the reduction";
}

// Some Nova Scotia credits stop at the tax and others do not, so the rows with a tax of 100
// matter: they expect 300 and 500 of credits. The political credit gives 300 on 400 and stops at
// 750.
TEST(ProvNovaScotia, ItemsOfTheRow) {
  RunCases(kNS, {
                    // 300 for the person, 300 for the eligible dependant and 165 for the child.
                    {"single parent whose child is the eligible dependant",
                     [](KXProvince& k) {
                       k.fx.Kid->SetTaxStatus(5);
                       k.Rec(2)->EligibleDependant = k.fx.Kid;
                       // Mary is made the highest-income principal to show that Paul still gets
                       // the reduction for the child, 300 + 300 + 165 = 765.
                       k.e.HighestIncomePrincipal = k.fx.Mary;
                     },
                     2000, 2000 - 765, 0},
                    {"age credit at 65 below the income limit",
                     [](KXProvince& k) {
                       Rich(k);
                       k.Age(k.fx.Paul, 65);
                       // The limit is strict and looks at taxable income, not net income: 23,999
                       // gives the full 1,000 and 24,000 gives nothing.
                       k.Rec(2)->TaxableIncome = 23999;
                     },
                     5000, 5000, 1000},
                    {"no age credit at the income limit",
                     [](KXProvince& k) {
                       Rich(k);
                       k.Age(k.fx.Paul, 65);
                       k.Rec(2)->TaxableIncome = 24000;
                     },
                     5000, 5000, 0},
                    {"political credit not limited to the tax",
                     [](KXProvince& k) { Rich(k), k.PutIn(kaTC_PP, 2, 400); }, 100, 100, 300},
                    {"political credit at its maximum", [](KXProvince& k) { Rich(k), k.PutIn(kaTC_PP, 2, 1200); },
                     5000, 5000, 750},
                    {"labour-sponsored and venture credits within the tax",
                     [](KXProvince& k) {
                       Rich(k);
                       k.Entry("LS", 20000);
                       k.Entry("VC", 100000);
                     },
                     5000, 5000, 5000},
                    {"tuition entry at its cap, beyond the tax",
                     [](KXProvince& k) { Rich(k), k.Entry("TSCH", 800); }, 100, 100, 500},
                    {"children's activity amounts of the highest-income principal, estimate run too",
                     [](KXProvince& k) {
                       Rich(k);
                       // The amount is stored on the child, person 4, but the credit goes to the
                       // principal. 700 is cut to 500, while the 300 used in the tests below
                       // passes whole.
                       k.Put("TC_SAA", 4, 700);
                     },
                     5000, 5000, 500, false},
                });
  KXProvince k(kNS);
  Rich(k);
  k.Put("TC_SAA", 4, 300);
  // Mary is run here while Paul is the highest-income principal, so the child's amount must not be
  // claimed a second time.
  EXPECT_EQ(k.Run(3, 5000, true)->CreditTotal, 0) << "only the highest-income principal claims the amounts";
}

// The credit counts in the year itself. Posting it as income of 2025 as well would count the same
// 300 twice.
TEST(ProvNovaScotia, ChildActivityCreditIsNotPostedAsNextYearsIncome) {
  KXProvince k(kNS);
  Rich(k);
  k.Put("TC_SAA", 4, 300);
  EXPECT_EQ(k.Run(2, 5000, true)->CreditTotal, 300);
  EXPECT_EQ(k.In(kaI1_PTC, 2), 0);
  // KXProvince has its own Val with fewer arguments, which hides the one of the base, so a value
  // of another year needs the qualified call.
  EXPECT_EQ(k.KXPlan::Val("I1_PTC_SAA", 2025, 2), 0);
}

TEST(ProvPrinceEdwardIsland, ItemsOfTheRow) {
  // The setup is shared by two rows that differ just in the tax. Paul's income comes from his
  // record and Mary's from the bound account: 11,500 + 10,000 = 21,500, exactly the threshold, so
  // the reduction is still whole at 1,500.
  auto seniors = [](KXProvince& k) {
    k.Couple();
    k.Age(k.fx.Paul, 66);
    k.Age(k.fx.Mary, 65);
    k.fx.Kid->SetTaxStatus(5);
    k.Rec(2)->NetIncome = 11500;
    k.PutIn(kaTI1_NI, 3, 10000);
  };
  // A tax of 1,000 is below the reduction of 1,500 and ends at 0. For the single person 1,000
  // above the threshold costs 5 %, or 50, which leaves 300.
  RunCases(kPE, {
                    {"couple over 64 with one child at the threshold", seniors, 2000, 500, 0},
                    {"the same limited to the tax", seniors, 1000, 0, 0},
                    {"5% of the family income above the threshold",
                     [](KXProvince& k) { k.Rec(2)->NetIncome = 21500 + 1000; }, 2000, 2000 - 300, 0},
                    {"no surtax outside 2023", [](KXProvince& k) { Rich(k); }, 20000, 20000, 0},
                });
  // The same income and tax as in the last row above, but in 2023, where 750 of surtax is added to
  // the 20,000. The pair fixes the surtax to that year.
  RunCases(kPE, {{"surtax of 2023", [](KXProvince& k) { Rich(k); }, 20000, 20750, 0}}, 2023);
}

}  // namespace provatlantic
