// Investment income, fees, split income and the ranking income of a person in the Canadian
// personal engine.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "platform/ZQDateTime.h"
#include "tests/projection/personal/KXEngineFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// A plan in Year with the persons of the year and the year accounts bound; Select makes a
// person current.
struct KXIncome : KXPlan {
  TKXEngine e{fx.Model.get()};
  explicit KXIncome(std::int32_t Year, std::initializer_list<std::int32_t> Persons = {2}) {
    Years(Year, Year, Persons);
    // The accounts of Year are made before the two binding calls below. Set uses AD(Slot) without
    // a null check, so a test may fill only slots whose account is bound by then.
    for (const char* a : {"TI_D_G", "TI_D_L1206", "TI_XX", "TI_PEN"}) B().FindOrAdd(a)->FindOrAdd(Year);
    e.PrepareYearAccounts(true);
    e.CurYear = Year;
    e.YearIndex = 1;
    e.YearPersons = B().Find("2136")->Find(Year);
    e.BindYearAccountDates();
  }
  // The passes take no person argument and read the current person from the engine, so these three
  // fields have to change together. The record returned is the one the pass then fills.
  TKXPersonRec* Select(std::int32_t ID) {
    e.CurPersonID = ID;
    e.CurParticipant = md().GetParticipantByID(ID);
    e.CurPersonRec = e.GetPersonRecord(ID, true);
    return e.CurPersonRec;
  }
  void Set(TKXAcc Slot, std::int32_t ID, double v) { e.AD(Slot)->SetVal(ID, v); }
};

// The result is zero-based: l[0] is posted as T1206s1, l[8] as T1206s9 and l[13] as T1206s14.
TEST(KXInvestmentIncome, SplitIncomeWorksheetOf2018) {
  // 10,000 of other split dividends and nothing else.
  const auto l = TKXEngine::SplitIncomeLines(0, 10000, 0, 2018);
  // 10,000 is grossed up by 1.15 to 11,500. The tax is 33 % of that, 3,795, the credit is 11,500 *
  // 0.1003 = 1,153.45, and 3,795 - 1,153.45 leaves 2,641.55.
  EXPECT_DOUBLE_EQ(l[0], 11500);
  EXPECT_DOUBLE_EQ(l[1], 11500);
  EXPECT_DOUBLE_EQ(l[4], 3795);
  EXPECT_NEAR(l[8], 1153.45, 1e-9);
  EXPECT_NEAR(l[13], 2641.55, 1e-9);
  // The credit rate on other dividends by year; eligible dividends at 0.1502.
  EXPECT_NEAR(TKXEngine::SplitIncomeLines(0, 10000, 0, 2017)[8], 11500 * 0.1052, 1e-9);
  EXPECT_NEAR(TKXEngine::SplitIncomeLines(0, 10000, 0, 2019)[8], 11500 * 0.0903, 1e-9);
  // 1,000 of eligible dividends gross up by 1.38 to 1,380. The third argument is added as it
  // stands, so the total is 1,880, while the credit is worked out on the 1,380 alone.
  const auto g = TKXEngine::SplitIncomeLines(1000, 0, 500, 2024);
  EXPECT_DOUBLE_EQ(g[3], 1880);
  EXPECT_NEAR(g[9], 1380 * 0.1502, 1e-9);
  // The tax never falls below 0.
  EXPECT_DOUBLE_EQ(TKXEngine::SplitIncomeLines(0, 10000, -20000, 2024)[13], 0);
}

// The account holds the same 10,000 as the worksheet test above, so the posted lines must equal
// its figures. The pass also takes the person's right to claim credits away, which later passes
// could read from the record.
TEST(KXInvestmentIncome, SplitIncomeOfAChildIsPostedAndItsCreditsAreNotClaimed) {
  KXIncome k(2018, {4});
  TKXPersonRec* r = k.Select(4);  // 8 in 2018
  k.Set(kaTI_D_L1206, 4, 10000);
  k.e.InvestmentIncomePass();
  EXPECT_TRUE(r->TOSIApplies);
  EXPECT_FALSE(r->ClaimsCredits);
  EXPECT_DOUBLE_EQ(k.Val("T1206s1", 2018, 4), 11500);
  EXPECT_NEAR(k.Val("T1206s9", 2018, 4), 1153.45, 1e-9);
  EXPECT_NEAR(k.Val("T1206s14", 2018, 4), 2641.55, 1e-9);
}

// Age picks the one setting that counts: ApplyTOSI24 at 22, ApplyTOSI at 40 and ApplyTOSI65 at 70.
// A minor is caught without a setting, except a disabled one, who follows ApplyTOSI24. Some rows
// switch on the settings of other ages to show that they are ignored.
TEST(KXInvestmentIncome, SplitIncomeAppliesByAge) {
  struct Case {
    const char* name;
    std::int32_t age;
    bool disabled, tosi24, tosi, tosi65, applies;
  } cases[] = {
      {"minor", 16, false, false, false, false, true},
      {"disabled minor", 16, true, false, false, false, false},
      {"disabled minor with the young-adult setting", 16, true, true, false, false, true},
      {"young adult", 22, false, true, false, false, true},
      {"young adult without the setting", 22, false, false, true, true, false},
      {"adult", 40, false, false, true, false, true},
      {"senior", 70, false, false, true, false, false},
      {"senior with the setting", 70, false, false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from a new participant, and the age is passed in, so no birthday is needed.
    TParticipant p;
    p.fDisabled = c.disabled;
    p.ApplyTOSI24 = c.tosi24;
    p.ApplyTOSI = c.tosi;
    p.ApplyTOSI65 = c.tosi65;
    EXPECT_EQ(TKXEngine::SplitIncomeApplies(p, c.age, 2024), c.applies);
  }
}

// The age comes from the spouse but the settings are still read from Paul. With Mary at 66 his
// ApplyTOSI65 counts and his ApplyTOSI does not, although he is 54 himself.
TEST(KXInvestmentIncome, AboveTwentyFourTheSpousesAgeDecides) {
  KXIncome k(2024, {2, 3});
  TKXPersonRec* r = k.Select(2);
  // Paul is 54 and his spouse Mary 66.
  k.fx.Mary->fBirthday = EncodeDate(1958, 6, 1);
  r->Spouse = k.fx.Mary;
  k.fx.Paul->ApplyTOSI65 = true;
  k.e.InvestmentIncomePass();
  EXPECT_TRUE(r->TOSIApplies);
  k.fx.Paul->ApplyTOSI65 = false;
  k.fx.Paul->ApplyTOSI = true;
  // The second run works on the same record, so it also shows that the pass clears a flag set by
  // an earlier run.
  k.e.InvestmentIncomePass();
  EXPECT_FALSE(r->TOSIApplies);
}

TEST(KXInvestmentIncome, PortfolioIncomeIsPostedProratedInTheFirstYear) {
  KXIncome k(2024);
  TKXPersonRec* r = k.Select(2);
  // No portfolio pass runs in this test, so its results are put into the engine by hand.
  k.e.PortfolioInterest = 1200;
  k.e.PortfolioDividends = 600;
  k.e.PortfolioForeignDividends = 240;
  k.e.CGIncome = 360;
  // The month of the start date counts in full: April to December is 9 months, a factor of 0.75.
  k.e.PortfolioGrowthStart = EncodeDate(2024, 4, 15);  // 9 months of 12
  k.Set(kaTI_D_G, 2, 100);
  k.Set(kaTI_XX, 2, 5000);
  r->IncomeNE = 1000;
  k.e.InvestmentIncomePass();
  // The cash side is 2,400 * 0.75 = 1,800, split into 630 of dividends, 900 of interest and 270 of
  // gains. Foreign dividends count as dividends here: 600 + 240 = 840.
  EXPECT_DOUBLE_EQ(k.Val("I1", 2024, 2), (1200 + 840 + 360) * 0.75);
  EXPECT_DOUBLE_EQ(k.Val("I1_PF_I_D", 2024, 2), 840 * 0.75);
  EXPECT_DOUBLE_EQ(k.Val("I1_PF_I_I", 2024, 2), 900);
  EXPECT_DOUBLE_EQ(k.Val("I1_PF_I_C", 2024, 2), 270);
  // The taxable amounts are the year's, unprorated.
  EXPECT_DOUBLE_EQ(k.Val("TI1_D_G", 2024, 2), 700);
  EXPECT_DOUBLE_EQ(k.Val("TI1_D", 2024, 2), 700 * 1.38);
  EXPECT_DOUBLE_EQ(r->DividendsReceived, 700);
  // For tax the foreign dividends join the interest instead of the grossed-up dividends, which
  // gives 5,000 + 1,200 + 240 = 6,440.
  EXPECT_DOUBLE_EQ(k.Val("TI1_XX", 2024, 2), 5000 + 1200 + 240);
  // The ranking income counts the other income too.
  EXPECT_DOUBLE_EQ(k.e.LowestIncome, 5000 + 1200 + 240 + 1000);
  EXPECT_EQ(k.e.EarnerCount, 1);
}

TEST(KXInvestmentIncome, RankingOfThePrincipals) {
  struct Case {
    const char* name;
    double paul, mary;
    std::int32_t lowest, highest;
  } cases[] = {
      // Ties keep the earlier principal for both.
      {"equal incomes", 50000, 50000, 2, 2},
      {"Mary lower", 50000, 20000, 3, 2},
      {"Mary higher", 50000, 80000, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lowest, the highest and the earner count build up in the engine from one call to the
    // next, so each row needs a new one. Paul is ranked before Mary, which makes him the one kept
    // on a tie.
    KXIncome k(2024, {2, 3});
    k.Select(2);
    k.e.RankPersonIncome(c.paul, 0);
    k.Select(3);
    k.e.RankPersonIncome(c.mary, 1);
    EXPECT_EQ(k.e.LowestIncomePrincipal->ID, c.lowest);
    EXPECT_EQ(k.e.HighestIncomePrincipal->ID, c.highest);
    EXPECT_EQ(k.e.EarnerCount, 2);
  }
  // A single principal is both.
  KXIncome one(2024);
  one.Select(2);
  // An income of 0 still makes the person both lowest and highest, but does not count as an
  // earner.
  one.e.RankPersonIncome(0, 0);
  EXPECT_EQ(one.e.LowestIncomePrincipal, one.fx.Paul);
  EXPECT_EQ(one.e.HighestIncomePrincipal, one.fx.Paul);
  EXPECT_EQ(one.e.EarnerCount, 0);
}

}  // namespace
}  // namespace zqtest
