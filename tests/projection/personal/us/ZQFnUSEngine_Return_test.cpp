// The US return: the bracket tax, the worksheets and credits as figures, and the lines a run of
// the engine writes for income, gifts and their carry-forward, child care and adoption.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "foundation/ZQFnDecl_YearValues.h"
#include "items/core/ZQFnPay.h"
#include "projection/personal/us/ZQFnUSEngine.h"
#include "tests/projection/personal/us/USPlan.h"

namespace {

using namespace zq;
using zqtest::USPlan;

// Checks the US return at two levels. The first group calls the functions of usreturn directly,
// mostly with tables of inputs around each limit, so that a wrong rate or threshold shows without
// a plan. The second group builds a USPlan, names the persons of the years with Years, enters
// amounts with Put or as items, calls Run and reads the lines back with Get. Everything entered
// has to be in place before Run, because the lines are computed there. Each test and each looped
// case has its own plan, so no balance carries over between them.
TEST(USReturnFigures, BracketTaxGrowsTheLimitsFromTheYearAfterTheFirst) {
  // The one rate, set for 2000, still holds in 2025. The limits 9,950 and 40,525 times 1.02 become
  // 10,149 and 41,335.50, and the tax on 50,000 is 1,014.90 + 3,742.38 + 1,906.19 = 6,663.47.
  TValueOverTime two;
  two.SetValueByYear(2000, 0.02);
  EXPECT_NEAR(usreturn::BracketTax(50000, 4, true, 2024, 2025, &two),
              0.10 * 10149 + 0.12 * (41335.5 - 10149) + 0.22 * (50000 - 41335.5), 1e-6);
  // No growth in the first year.
  EXPECT_NEAR(usreturn::BracketTax(50000, 4, true, 2024, 2024, &two),
              0.10 * 9950 + 0.12 * (40525 - 9950) + 0.22 * (50000 - 40525), 1e-6);
  // The table by status: head of household whoever files; joint and separate for principals only.
  const double big = 400000;
  // The amount has to be high: the single and separate tables share their lower brackets, so with
  // a small income the last EXPECT_NE would compare equal figures.
  const double head = usreturn::BracketTax(big, 10, false, 2024, 2024, nullptr);
  EXPECT_EQ(head, usreturn::BracketTax(big, 10, true, 2024, 2024, nullptr));
  EXPECT_NE(head, usreturn::BracketTax(big, 4, true, 2024, 2024, nullptr));
  // Status 8 without the principal flag falls back to the table of status 4; the next check shows
  // that the flag alone switches it.
  EXPECT_EQ(usreturn::BracketTax(big, 8, false, 2024, 2024, nullptr), usreturn::BracketTax(big, 4, true, 2024, 2024, nullptr));
  EXPECT_NE(usreturn::BracketTax(big, 8, true, 2024, 2024, nullptr), usreturn::BracketTax(big, 4, true, 2024, 2024, nullptr));
  EXPECT_EQ(usreturn::BracketTax(0, 4, true, 2024, 2024, nullptr), 0);
}

// The rate is 35% up to 15,000 and loses one point for each 2,000 or part of it above that, down
// to a floor of 20%. For 20,000 the excess of 5,000 makes 2.5 steps, counted as 3, hence 0.32. A
// negative income gives no rate at all.
TEST(USReturnFigures, ChildCareRate) {
  struct Case {
    double agi, rate;
  } cases[] = {{-1, 0}, {0, 0.35}, {15000, 0.35}, {15001, 0.34}, {20000, 0.32}, {43001, 0.20}, {90000, 0.20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.agi);
    EXPECT_NEAR(usreturn::ChildCareRate(c.agi), c.rate, 1e-12);
  }
}

TEST(USReturnFigures, StudentLoanWorksheet) {
  struct Case {
    const char* what;
    double interest, line3;
    std::uint8_t status;
    double l2, l4, l5, l6, l7, deduction;
  } cases[] = {
      {"single", 3000, 65000, 4, 2500, 60000, 5000, 0.333, 832.5, 1667.5},
      {"single at 80,000: not capped, no deduction", 3000, 80000, 4, 2500, 60000, 20000, 1.333, 3332.5, 0},
      {"married filing separately", 1000, 700, 8, 1000, 0, 700, 0, 0, 700},
      {"joint", 2000, 140000, 9, 2000, 125000, 15000, 0.5, 1000, 1000},
      {"joint above 155,000", 2000, 155001, 9, 2000, 125000, 30001, 1.0, 2000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The function stores each worksheet line under its own number, so the array has to reach
    // index 7.
    double l[8] = {};
    EXPECT_NEAR(usreturn::StudentLoanDeduction(c.interest, c.line3, c.status, l), c.deduction, 1e-9);
    EXPECT_EQ(l[2], c.l2);
    EXPECT_EQ(l[4], c.l4);
    EXPECT_EQ(l[5], c.l5);
    EXPECT_NEAR(l[6], c.l6, 1e-12);
    EXPECT_NEAR(l[7], c.l7, 1e-9);
  }
}

// The limits are inclusive: 65,000 still gives the full 4,000 and 80,000 still gives 2,000, while
// one dollar more drops to the next step. A joint return keeps the full amount up to 130,000 and
// has nothing left at 160,001.
TEST(USReturnFigures, TuitionDeduction) {
  struct Case {
    double line5;
    std::uint8_t status;
    double deduction;
  } cases[] = {{65000, 4, 4000}, {65001, 4, 2000}, {80000, 4, 2000}, {80001, 4, 0}, {0, 4, 0},
               {-10, 4, 4000}, {130000, 9, 4000}, {160001, 9, 0}, {10000, 8, 0}, {10000, 11, 4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line5);
    EXPECT_EQ(usreturn::TuitionDeduction(c.line5, c.status), c.deduction);
  }
}

// Age and blindness add a fixed amount for each condition met, 1,350 on a joint return: all four
// give 25,100 + 4 x 1,350 = 30,500. A single filer gets 1,700 each, so 12,550 + 2 x 1,700 =
// 15,950. Growth multiplies the plain amounts, as in 25,100 x 1.1.
TEST(USReturnFigures, StandardDeduction) {
  struct Case {
    const char* what;
    std::uint8_t status;
    bool principal, spouse;
    std::uint8_t rel;
    bool aged, blind, spouseAged, spouseBlind;
    double grow, expected;
  } cases[] = {
      {"joint, one 67 and blind, the other 60", 9, true, true, 2, true, true, false, false, 1.3, 27800},
      {"joint, nobody 65 or blind", 9, true, true, 2, false, false, false, false, 1.1, 25100 * 1.1},
      {"joint, all four", 9, true, true, 2, true, true, true, true, 1, 30500},
      {"dependent filing jointly", 12, false, true, 4, true, false, false, false, 1, 0},
      {"single 40, four years grown", 4, true, false, 3, false, false, false, false, 1.0824, 12550 * 1.0824},
      {"single 70 and blind", 4, true, false, 3, true, true, false, false, 1, 15950},
      {"widow(er) 65", 11, true, false, 10, true, false, false, false, 1, 26450},
      {"head of household, blind", 10, true, false, 2, false, true, false, false, 1, 20150},
      {"separate with a spouse, two additions", 8, true, true, 2, true, false, true, false, 1, 15250},
      {"principal head of household", 10, true, false, 2, false, false, false, false, 1, 18800},
      {"65 in none of the listed cases: the base amount", 8, true, false, 2, true, false, false, false, 1, 12550},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(usreturn::StandardDeduction(c.status, c.principal, c.spouse, c.rel, c.aged, c.blind, c.spouseAged,
                                            c.spouseBlind, c.grow, 0),
                c.expected, 1e-6);
  }
}

// A negative source is left out instead of raising the surplus: 10,000 - 4,000 is 6,000, not
// 6,500. When the sources exceed the need the result is zero, never negative.
TEST(USReturnFigures, SurplusLeftAfterTheOtherCashSources) {
  const std::array<double, 2> sources = {4000, -500};
  EXPECT_EQ(usreturn::SurplusToSpend(10000, sources), 6000);
  EXPECT_EQ(usreturn::SurplusToSpend(3000, sources), 0);
}

TEST(USReturnLines, EducatorExpensesAreCappedAt250) {
  for (double entered : {250.0, 249.99, 300.0}) {
    SCOPED_TRACE(entered);
    USPlan t;
    t.Years(2024, 2024, {t.fx.Paul});
    t.Put("B1s10", 2024, t.fx.Paul, entered);
    t.Put("TW2s1", 2024, t.fx.Paul, 30000);
    t.Run();
    EXPECT_EQ(t.Get("T1s10", 2024, t.fx.Paul), entered < 250 ? entered : 250);
    // The expected income is built from the computed deduction, so this line checks only that the
    // deduction reaches the total; the cap is checked above.
    EXPECT_EQ(t.Get("T1040s11", 2024, t.fx.Paul), 30000 - t.Get("T1s10", 2024, t.fx.Paul));
  }
}

// Uses the figures of the worksheet's first row, so the run must arrive at the same 1,667.50. The
// worksheet's income is the 65,000 before this deduction; taking it afterwards would make the
// deduction depend on itself.
TEST(USReturnLines, StudentLoanInterestOnTheReturnsOwnIncome) {
  USPlan t;
  t.Years(2024, 2024, {t.fx.Paul});
  t.Put("TW2s1", 2024, t.fx.Paul, 65000);
  t.Put("T1040As1Self", 2024, t.fx.Paul, 3000);
  t.Run();
  EXPECT_EQ(t.Get("T1040As3", 2024, t.fx.Paul), 65000);
  EXPECT_NEAR(t.Get("T1040As8", 2024, t.fx.Paul), 1667.5, 1e-9);
  EXPECT_NEAR(t.Get("T1040s11", 2024, t.fx.Paul), 65000 - 1667.5, 1e-9);
}

TEST(USReturnLines, GiftsOfTheYearAndTheirCarryForward) {
  USPlan t;
  t.Years(2024, 2025, {t.fx.Paul});
  t.Put("TW2s1", 2025, t.fx.Paul, 100000);
  t.Put("BAs11_50", 2025, t.fx.Paul, 80000);
  t.Put("BAs11_30", 2025, t.fx.Paul, 10000);
  t.Run();
  EXPECT_EQ(t.Get("TAs11", 2025, t.fx.Paul), 43000);
  EXPECT_EQ(t.Get("TC_50_Usd", 2025, t.fx.Paul), 43000);
  EXPECT_EQ(t.Get("TC_30_Usd", 2025, t.fx.Paul), 0);
  EXPECT_EQ(t.Get("TC_50_P", 2025, t.fx.Paul), 37000);
  EXPECT_EQ(t.Get("TC_30_P", 2025, t.fx.Paul), 10000);
  EXPECT_EQ(t.Get("TAs17", 2025, t.fx.Paul), 43000);
  EXPECT_EQ(t.Get("T1040s12", 2025, t.fx.Paul), 43000);
}

TEST(USReturnLines, CarryForwardWindowFromThePastYearsOfTheEntry) {
  USPlan t;
  t.Years(2024, 2024, {t.fx.Paul});
  t.Put("TW2s1", 2024, t.fx.Paul, 100000);
  // The past gifts are payments of an item, not amounts put into the balance, because the run
  // loads earlier years from the entry. The item needs its owner, or nothing would be loaded for
  // Paul.
  TFinItem* item = t.fx.NewItem(zqtest::usengine::kGifts50);
  item->ItemOwners = std::make_unique<TItemOwners>();
  item->ItemOwners->AddShare(t.fx.Paul, kOwnerFlagOwner);
  t.fx.AddPay(item, 2018, 0)->ManualVal = 7000;  // six years before: gone
  t.fx.AddPay(item, 2019, 0)->ManualVal = 2000;  // five years before: expires now
  t.fx.AddPay(item, 2020, 0)->ManualVal = 3000;  // four years before: used up now
  t.Run();
  EXPECT_EQ(t.Get("TC_50_Exp", 2024, t.fx.Paul), 2000);
  EXPECT_EQ(t.Get("TC_50_Pst", 2024, t.fx.Paul), 3000);
  EXPECT_EQ(t.Get("TAs13", 2024, t.fx.Paul), 3000);
  // Using an amount clears it in the year it came from, so 2020 drops to zero. The 7,000 of 2018
  // lies outside the window and stays as loaded, without counting as expired or used.
  EXPECT_EQ(t.Get("TC_50_P", 2020, t.fx.Paul), 0);
  EXPECT_EQ(t.Get("TC_50_P", 2018, t.fx.Paul), 7000);
}

TEST(USReturnLines, OtherDeductionsAreLimited) {
  USPlan t;
  t.Years(2024, 2024, {t.fx.Paul});
  t.Put("TW2s1", 2024, t.fx.Paul, 50000);
  t.Put("BAs16m", 2024, t.fx.Paul, 2500);
  t.Run();
  EXPECT_EQ(t.Get("TAs16", 2024, t.fx.Paul), 1000);
}

TEST(USReturnLines, ChildCareAndAdoptionCredits) {
  USPlan t;
  TParticipant* c1 = t.AddPerson(20, 2, 4, 5, 2015, 2095);
  TParticipant* c2 = t.AddPerson(21, 2, 4, 5, 2017, 2095);
  t.Years(2024, 2025, {t.fx.Paul, c1, c2});
  t.Put("TW2s1", 2025, t.fx.Paul, 20000);
  t.Put("B1040s19", 2025, t.fx.Paul, 10000);
  t.Put("B8839s5", 2025, t.fx.Paul, 30000);
  t.Put("B8839s16", 2025, t.fx.Paul, 30000);
  t.Run();
  // Income of 20,000 gives the rate 0.32, and 0.32 x 10,000 = 3,200. With two children this stays
  // below the cap, which a single child would hit at 3,000.
  EXPECT_NEAR(t.Get("T1040s19", 2025, t.fx.Paul), 3200, 1e-9);
  EXPECT_EQ(t.Get("T8839s2", 2025, t.fx.Paul), 25300);
  EXPECT_EQ(t.Get("T8839s6", 2025, t.fx.Paul), 25300);
  EXPECT_EQ(t.Get("T8839s11", 2025, t.fx.Paul), 25300);
  EXPECT_EQ(t.Get("T8839s12", 2025, t.fx.Paul), 25300);
  // Below the phase-out no entry is written for Paul, which is different from a written zero, so
  // the test looks for the entry itself. The date may be missing too, hence the first half of the
  // condition.
  EXPECT_FALSE(t.bal().FindAccountDate("T8839s8", 2025) && t.bal().FindAccountDate("T8839s8", 2025)->Find(t.fx.Paul->ID));
  // Line 25 of the year joins the next year's wages.
  EXPECT_EQ(t.Get("T8839s25", 2025, t.fx.Paul), 4700);
}

TEST(USReturnLines, ChildCareCountsChildrenOfTwelveOrLess) {
  struct Case {
    int born;
    double credit;
  } cases[] = {{2013, 3000}, {2012, 0}};  // 12 and 13 in 2025; one child caps the credit at 3,000
  for (const Case& c : cases) {
    SCOPED_TRACE(c.born);
    USPlan t;
    TParticipant* child = t.AddPerson(20, 2, 4, 5, c.born, 2095);
    t.Years(2024, 2025, {t.fx.Paul, child});
    t.Put("TW2s1", 2025, t.fx.Paul, 20000);
    t.Put("B1040s19", 2025, t.fx.Paul, 10000);
    t.Run();
    // The rate alone would give 0.32 x 10,000 = 3,200, so 3,000 shows the cap at work. The child
    // of 13 is the only one, and without a qualifying child the credit is zero.
    EXPECT_NEAR(t.Get("T1040s19", 2025, t.fx.Paul), c.credit, 1e-9);
  }
}

TEST(USReturnLines, AdoptionPhaseOut) {
  USPlan t;
  t.Years(2024, 2025, {t.fx.Paul});
  t.Put("TW2s1", 2025, t.fx.Paul, 209710);
  t.Run();
  // The excess of 20,000 puts the start of the phase-out at 189,710. It runs over 40,000, so
  // 20,000 / 40,000 gives the fraction 0.5.
  EXPECT_EQ(t.Get("T8839s8", 2025, t.fx.Paul), 20000);
  EXPECT_EQ(t.Get("T8839s9", 2025, t.fx.Paul), 0.5);
}

}  // namespace
