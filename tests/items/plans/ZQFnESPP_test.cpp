// The employee share purchase plan: settings, purchases, employer part, dividends and sales.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/ZQFnDecl.h"
#include "items/plans/ZQFnESPP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/RetPlanTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;

// Runs an employee share purchase plan of Paul's from its text settings and checks the yearly
// share values, contributions, dividends, sales and gains it writes into its children. Make builds
// the salary and the plan, Set writes settings and decodes them into fields, and ApplyRate then
// projects from those fields, so the three go in that order. Paul's life expectancy fixes the last
// year, in which the remaining shares are sold. S points to the plan made last, while the salary
// is created once and shared by later plans in the same test.
class ESPP : public ::testing::Test {
protected:
  PlanFixture F;
  TESPP* S = nullptr;
  TFinItem* Salary = nullptr;

  // A share plan of Paul's (life expectancy moved to 2027) with a salary of 100,000 a year.
  void Make(std::int32_t Entry = retplans::kESPP, TFinItem* Parent = nullptr) {
    if (!F.Entry(retplans::kPlan)) AddRetPlanEntries(*F.Chart);
    F.Paul->LifeExp = EncodeDate(2027, 6, 30);
    if (!Salary) {
      Salary = F.NewItemInPlace(retplans::kSalary);
      Salary->ItemOwners = std::make_unique<TItemOwners>();
      Salary->ItemOwners->AddShare(F.Paul, 2);
      for (int y = 2024; y <= 2027; ++y) F.AddPay(Salary, y, 100000, {{F.Paul, 100}});
      DateTree(Salary, EncodeDate(2000, 1, 1), EncodeDate(2027, 12, 31));
    }
    TFinItem* item = F.NewItem(Entry, Parent);
    // The child items must exist before AfterLoaded runs below, since the tests reach them through
    // the plan's own pointers.
    for (const auto& e : item->Entry()->Children) F.NewItem(e.get(), item);
    DateTree(item, EncodeDate(2020, 1, 1), EncodeDate(2027, 12, 31));
    item->SpecProps().SetValue("OWN", std::to_string(F.Paul->ID));
    // Matches the year of the life expectancy set above. If the two differ, the next ApplyRate
    // moves the plan's dates and does not yet project with them.
    item->SpecProps().SetValue("LASTINC", "2027");
    S = ItemAs<TESPP>(item);
    ASSERT_NE(S, nullptr);
    S->DecodeSpecProps();
    S->AfterLoaded();
  }
  void Set(std::initializer_list<std::pair<const char*, const char*>> kv) {
    for (const auto& [k, v] : kv) S->SpecProps().SetValue(k, v);
    // Writing the text alone leaves the plan's fields as they were; decoding brings them up to
    // date. Keys that are not passed keep their earlier values.
    S->DecodeSpecProps();
  }
  double Own(int y) const { return S->Ownership->NomValByYear(y); }
};

TEST_F(ESPP, APriceOfZeroBuysAtOneCentAndNeverDividesByZero) {
  Make();
  Set({{"CONTRIB", "1"}, {"PricePerShare", "0"}, {"Number", "0"}, {"DIVPS", "1"}});
  S->ApplyRate();
  // 1,000 a year at 0.01 a share: 100,000 shares, worth 1,000 at 0.01.
  EXPECT_NEAR(Own(2024), 1000, 1e-6);
  EXPECT_NEAR(S->Income->NomValByYear(2024), 100000, 1e-6);
  for (TPay* p : *S->Ownership->Pays()) EXPECT_TRUE(std::isfinite(p->NomVal()));
  // 2027 is the year of the closing sale, so the gain is worked out there on shares bought at one
  // cent.
  EXPECT_TRUE(std::isfinite(S->CG->NomValByYear(2027)));
}

TEST_F(ESPP, TheContributionIsCappedAndProratedInTheCurrentYear) {
  TCurDateGuard july(std::int32_t(EncodeDate(2024, 7, 1)));
  Make();
  Set({{"CONTRIB", "6"}, {"SALLIM", "5000"}, {"PricePerShare", "10"}});
  S->ApplyRate();
  // 6 % of 100,000 is 6,000, cut to 5,000 by the limit. From 1 July six of twelve months remain,
  // which leaves 2,500 for 2024.
  EXPECT_NEAR(S->EmpContrib->NomValByYear(2024), 5000.0 * 6 / 12, 1e-9);
  EXPECT_NEAR(S->EmpContrib->NomValByYear(2025), 5000, 1e-9);
  EXPECT_EQ(S->EmpContrib->PayByYear(2025)->Get(0)->Party, F.Paul);
}

TEST_F(ESPP, TheEmployerPartIsAMatchOrAPercentOfSalary) {
  const struct {
    const char* Name;
    const char* IsMatch;
    const char* Match;
    const char* Salary;
    const char* Limit;
    double Shares2024;
  } cases[] = {{"match 50 % of 1,000", "1", "50", "0", "0", 150},
               {"match capped at 200", "1", "50", "0", "200", 120},
               {"2 % of salary", "0", "50", "2", "0", 300}};
  // Paul's 1,000 buys 100 shares at 10. The match adds 500, or 50 shares; the cap of 200 makes
  // that 20; 2 % of salary adds 2,000, or 200 shares, and ignores the match rate. A limit of 0
  // means no limit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Make();
    Set({{"CONTRIB", "1"}, {"PricePerShare", "10"}, {"ISCOMMAT", c.IsMatch}, {"MATCH", c.Match},
         {"COMSALARY", c.Salary}, {"MATCHLIM", c.Limit}});
    S->ApplyRate();
    EXPECT_NEAR(Own(2024), c.Shares2024 * 10, 1e-6);
  }
}

TEST_F(ESPP, DividendsArePaidOutOrReinvested) {
  Make();
  Set({{"Number", "100"}, {"PricePerShare", "10"}, {"DIVPS", "1"}});
  S->ApplyRate();
  EXPECT_NEAR(S->Income->NomValByYear(2024), 100, 1e-9);
  EXPECT_NEAR(S->TaxIncome->NomValByYear(2024), 100, 1e-9);
  EXPECT_EQ(S->TaxIncome->Accounts(), "TI_D_L,TI_D");
  Set({{"ReInvDiv", "1"}, {"FRN", "1"}});
  S->ApplyRate();
  EXPECT_EQ(S->Income->NomValByYear(2024), 0);
  // The dividend of 100 buys 10 more shares at 10, so 110 shares are held and nothing is paid out.
  EXPECT_NEAR(Own(2024), 110 * 10, 1e-6);
  EXPECT_EQ(S->TaxIncome->Accounts(), "TI_XX,TI_INT");
}

TEST_F(ESPP, SalesAreCutToTheSharesHeldAndEverythingGoesInTheLastYear) {
  Make();
  Set({{"Number", "100"}, {"PricePerShare", "10"}, {"CurrACB", "500"}, {"SellNum", "2025:150"}});
  S->ApplyRate();
  EXPECT_EQ(S->SellNum->GetVal(2025), 100);  // rewritten to what was held
  EXPECT_NEAR(S->Sell->NomValByYear(2025), 1000, 1e-9);
  // The 100 shares bring 1,000 against a cost of 500, which leaves a gain of 500.
  EXPECT_NEAR(S->CG->NomValByYear(2025), 500, 1e-9);
  EXPECT_EQ(Own(2025), 0);
  // Without an entered sale the shares last until 2027, when the plan sells all 100 by itself; the
  // sale's pay carries that number in its properties.
  Set({{"SellNum", ""}});
  S->ApplyRate();
  EXPECT_NEAR(S->Sell->NomValByYear(2027), 1000, 1e-9);
  EXPECT_EQ(S->Sell->PayByYear(2027)->Props(), "100");
  EXPECT_EQ(Own(2027), 0);
  EXPECT_NEAR(Own(2026), 1000, 1e-9);
}

TEST_F(ESPP, AChangedLifeExpectancyOnlyMovesTheDatesOnThatRun) {
  Make();
  Set({{"Number", "100"}, {"PricePerShare", "10"}});
  S->ApplyRate();
  ASSERT_NEAR(Own(2026), 1000, 1e-9);
  F.Paul->LifeExp = EncodeDate(2030, 6, 30);
  S->ApplyRate();
  EXPECT_EQ(S->SpecProps().Values("LASTINC"), "2030");
  EXPECT_EQ(YearOf(S->BuySell->dtEnd()), 2030);
  // The run before has stored 2030 as the last year, so this one projects to it and the closing
  // sale moves there from 2027.
  S->ApplyRate();
  EXPECT_NEAR(Own(2029), 1000, 1e-9);
  EXPECT_EQ(S->Sell->NomValByYear(2027), 0);
  EXPECT_NEAR(S->Sell->NomValByYear(2030), 1000, 1e-9);
}

TEST_F(ESPP, InsideASavingsPlanTheSharePlanDoesNotProjectAndTheTaxFreeAccountBuysByIt) {
  TRetPlan* tfsa = LoadedPlan(F, retplans::kTFSA, F.Paul, {2024});
  TRetPlan* plan = LoadedPlan(F, retplans::kPlan, F.Paul, {2024});
  Make(retplans::kPlanESPP, tfsa);
  auto* inTFSA = ItemAs<TRetPlanESPP>(S);
  ASSERT_NE(inTFSA, nullptr);
  EXPECT_TRUE(S->Registered());
  EXPECT_TRUE(inTFSA->ContribBasedOnESPPValues());
  Set({{"Number", "100"}, {"PricePerShare", "10"}});
  S->ApplyRate();
  EXPECT_TRUE(S->Ownership->Pays()->Empty());
  EXPECT_TRUE(tfsa->HasESPP());
  EXPECT_EQ(tfsa->FindESPP(), S);
  // S now points to the plan inside the other parent, where contributions do not follow the share
  // plan's values.
  Make(retplans::kPlanESPP, plan);
  EXPECT_FALSE(ItemAs<TRetPlanESPP>(S)->ContribBasedOnESPPValues());
}

TEST_F(ESPP, SettingsRoundTrip) {
  Make();
  Set({{"Discount", "15"}, {"ISCOMMAT", "0"}, {"SellVal", "2025:10.5"}, {"Other", "kept"}});
  EXPECT_EQ(S->Discount, 15);
  EXPECT_FALSE(S->isEmpMatch);
  S->EncodeSpecProps();
  const std::string once = S->SpecProps().Text();
  S->DecodeSpecProps();
  S->EncodeSpecProps();
  // Compares two encoded texts, not the entered one, so it checks that decoding and encoding again
  // changes nothing. The unknown key has to survive as well.
  EXPECT_EQ(S->SpecProps().Text(), once);
  EXPECT_EQ(S->SpecProps().Values("Other"), "kept");
  EXPECT_EQ(S->GetTermsFinItemEntryName(), "Details");
}

}  // namespace
}  // namespace zqtest
