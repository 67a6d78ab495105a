// The refundable dividend tax on hand, the dividend refund and the year's tax balance of the
// corporate engine on the fixture's corporation (its first projection year is 2024).
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "foundation/ZQFnParty.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJRDTOH.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "tests/items/corporate/CorpLinkFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// Runs the corporate engine's refund, tax summary and balance steps one at a time for a single
// corporation and checks what each leaves behind. A test builds the plan for a year, puts amounts
// into the model's balance by name or into the run context's lines and value record, calls one
// step, then reads lines or out values back. The steps share that context, so a test that starts
// midway must first supply what earlier steps would have left, such as the first refund before a
// rerun.
struct RefundPlan : CorpLinkFixture {
  TCorpRunContext c{Model.get()};
  explicit RefundPlan(std::int32_t year = 2024) : CorpLinkFixture(PROD_RJ) {
    c.MapCorpLineAccounts(true);
    // Each written line gets an entry for the year and for the one before it, and this happens
    // before SetYear selects the year.
    for (TAcNum l : WrittenLines()) {
      c.Lines.Account(l)->FindOrAdd(year - 1);
      c.Lines.Account(l)->FindOrAdd(year);
    }
    c.YearCalc = year;
    c.Lines.SetYear(year);
    c.SetCurrentParty(Corp);
    // Stays at the first projection year whatever year is computed, so RefundPlan(2025) stands for
    // a later year: FYearNow is 2024 while YearCalc is 2025.
    c.ValRec->FYearNow = Corp->GetCurrentYear();
  }
  void Named(const char* name, std::int32_t year, double v) {
    Model->Balance->FindOrAdd(name)->FindOrAdd(year)->SetVal(Corp->ID, v);
  }
  void Seed(std::initializer_list<std::pair<const char*, double>> vals, std::int32_t year) {
    for (const auto& [n, v] : vals) Named(n, year, v);
  }
  // A missing amount reads as 0, so a check for 0 cannot tell a skipped line from one written as
  // 0.
  double Line(TAcNum l) { return c.LineValue(l, 0); }
};

const double kRate = 0.3833;

TEST(RJRefundableDividendTaxOnHand, OpeningAmountsOfTheFirstYearAndTheWorkingLines) {
  RefundPlan p;
  ASSERT_EQ(p.Corp->GetCurrentYear(), 2024);
  // A negative opening eligible pool is clipped; a negative opening refund adds unclipped.
  p.Seed({{"B520", -50}, {"B535", 200}, {"B570", -30}, {"B575", 20}}, 2023);
  p.Seed({{"T3s2G", 10}, {"T3s265NC", 5}, {"T525", 40}, {"T450", 100}, {"T3s275", 300},
          {"T540", 7}, {"T3s335", 0}, {"T3s345", 100}},
         2024);
  TTaxDataList lst;
  double v545 = -1, v530 = -1;
  RJRefundableDividendTaxOnHandPart1(*p.Model, &lst, p.Corp->ID, 2024, v545, v530);
  const double e = 15, l = 300 - e, o = kRate * 100;  // T3s335 of 0: T3s345 is used
  // L is 285 and O is 0.3833 x 100 = 38.33, so the pool is 200 + 100 + 7 + 246.67 - 20 = 533.67.
  EXPECT_DOUBLE_EQ(v545, 200 + 100 + 7 + (l - o) - 20);
  // Subtracting the opening refund of -30 adds 30: 0 + 40 + 15 + 30 = 85.
  EXPECT_DOUBLE_EQ(v530, 0 + 40 + e + 30);
  ASSERT_EQ(lst.size(), 20u);
  EXPECT_EQ(lst[2]->Code, "C520");
  // The rows show the amounts as the sum used them: B520 of -50 is listed as 0 after clipping,
  // while B570 below keeps its sign.
  EXPECT_EQ(lst[2]->Value, 0);
  EXPECT_EQ(lst[2]->TaxCode, "520");
  EXPECT_EQ(lst[8]->Code, "C570");
  EXPECT_EQ(lst[8]->Value, -30);
  EXPECT_EQ(lst[6]->Style, (TTaxStyleSet{TXS_RIGHT, TXS_COL1, TXS_COL2}));
  EXPECT_DOUBLE_EQ(lst[15]->Value, o);
  EXPECT_EQ(lst[19]->Code, "C530");
  EXPECT_EQ(lst[19]->Value, v530);
}

TEST(RJRefundableDividendTaxOnHand, LaterYearsOpenWithLastYearsLinesAndSmallLimitsClip) {
  RefundPlan p(2025);
  // Last year's refund of 25: 5 from the non-eligible pool, 10 of the eligible dividends and 10
  // of the non-eligible dividends from the eligible pool, which gives up both.
  p.Seed({{"T530", 100}, {"T545", 50}, {"T784CC", 10}, {"T784FF", 5}, {"T784", 25}, {"B520", 999}}, 2024);
  // L = 20 - 60 < O: P is 0 and Q is E - (O - L), not below 0.
  p.Seed({{"T3s2G", 40}, {"T3s265NC", 20}, {"T3s275", 80}, {"T3s335", 100}}, 2025);
  double v545 = 0, v530 = 0;
  RJRefundableDividendTaxOnHandPart1(*p.Model, nullptr, p.Corp->ID, 2025, v545, v530);
  EXPECT_DOUBLE_EQ(v545, 50 - 5);
  // E is 40 + 20 = 60, L is 80 - 60 = 20 and O is 38.33, so Q is 60 - 18.33 = 41.67.
  const double q = std::max(0.0, 60 - (kRate * 100 - 20));
  // 100 + 41.67 - 20 = 121.67. The 999 in B520 has no effect, because a later year opens with last
  // year's T530.
  EXPECT_DOUBLE_EQ(v530, 100 + q - 20);
}

TEST(RJRefundableDividendTaxOnHand, RefundPartsAndTotal) {
  struct Case {
    double aa, bb, dd, ee, cc, ff, jj;
  } cases[] = {
      {100, 60, 30, 50, 60, 30, 90},    // GG 0: CC + FF
      {20, 20, 80, 50, 20, 50, 70},     // HH 0: CC + FF
      {20, 100, 80, 50, 20, 50, 100},   // the non-eligible excess taken from the eligible pool left
  };
  // CC is the lesser of AA and BB, FF the lesser of DD and EE. In the third case 80 - 50 leaves 30
  // uncovered while the eligible pool still has 100 - 20 = 80, so JJ is 20 + 50 + 30 = 100.
  for (const Case& k : cases) {
    RefundPlan p;
    p.Seed({{"T3s3A", k.aa}, {"T530", k.bb}, {"T3s3B", k.dd}, {"T545", k.ee}}, 2024);
    TTaxDataList lst;
    double cc = 0, ff = 0, jj = 0;
    RJRefundableDividendTaxOnHandPart2(*p.Model, &lst, p.Corp->ID, 2024, cc, ff, jj);
    EXPECT_EQ(cc, k.cc);
    EXPECT_EQ(ff, k.ff);
    EXPECT_EQ(jj, k.jj);
    EXPECT_EQ(lst.size(), 13u);
  }
}

TEST(RJRefundableDividendTaxOnHand, UnknownPartyLeavesTheOutValues) {
  RefundPlan p;
  TTaxDataList lst;
  // For an unknown party neither part writes its out values, so a caller has to give them a
  // meaningful start value.
  double a = 7, b = 8, cc = 1, ff = 2, jj = 3;
  RJRefundableDividendTaxOnHandPart1(*p.Model, &lst, 987654, 2024, a, b);
  RJRefundableDividendTaxOnHandPart2(*p.Model, &lst, 987654, 2024, cc, ff, jj);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 8);
  EXPECT_EQ(jj, 3);
  EXPECT_TRUE(lst.empty());
}

TEST(CorpRefundableDividendTax, RefundablePortionAndPoolsOfACcpc) {
  RefundPlan p;
  p.Corp->CorpFlags.Include(CORPF_CCPC);
  p.c.ValRec->P.vAii = 1000;
  p.c.ValRec->Y.v360 = 10000;
  p.c.ValRec->P.v700 = 200;
  p.Named("B520", 2023, 500);
  p.Named("T3s3A", 2024, 100);
  p.c.ValRec->Y.T53sH = 500;
  CorpRefundableDividendTax(p.c, true);
  EXPECT_DOUBLE_EQ(p.Line(anT450), 200);  // the tax limit is the least
  EXPECT_EQ(p.Line(anT53s590), 500);      // the GRIP at the year end, nothing paid before
  EXPECT_EQ(p.Line(anT460), 0);           // only a first projection year of 2020
  EXPECT_DOUBLE_EQ(p.Line(anT530), 500);
  EXPECT_DOUBLE_EQ(p.Line(anT784CC), 100);
  EXPECT_DOUBLE_EQ(p.Line(anT784), 100);
  EXPECT_DOUBLE_EQ(p.c.RefundT784, 100);
}

TEST(CorpRefundableDividendTax, TransitionalBalancesOnlyInAFirstYearOf2020) {
  for (int year : {2020, 2021}) {
    SCOPED_TRACE(year);
    RefundPlan p(year);
    p.Corp->CorpFlags.Include(CORPF_CCPC);
    // Fixed at 2020 for both passes, so 2021 is a later year of the same projection and gets no
    // transitional balance.
    p.c.ValRec->FYearNow = 2020;
    p.Seed({{"B460", 11}, {"B465", 22}}, year - 1);
    CorpRefundableDividendTax(p.c, true);
    EXPECT_EQ(p.Line(anT460), year == 2020 ? 11 : 0);
    EXPECT_EQ(p.Line(anT465), year == 2020 ? 22 : 0);
  }
}

TEST(CorpRefundableDividendTax, NonCcpcGetsNoRefundableLines) {
  RefundPlan p;
  // The same amounts give a CCPC 200 on anT450, so the missing flag alone explains the 0.
  p.c.ValRec->P.v700 = 200;
  p.c.ValRec->P.vAii = 1000;
  p.c.ValRec->Y.v360 = 10000;
  CorpRefundableDividendTax(p.c, true);
  EXPECT_EQ(p.Line(anT450), 0);
  EXPECT_EQ(p.c.RefundT784, 0);
}

TEST(CorpSummaryLines, RefundAboveTheTaxIsIncome) {
  // 150 exceeds the tax of 100 by 50, which becomes income; 100 is the boundary, where both the
  // tax balance and the income are 0.
  for (double refund : {150.0, 100.0}) {
    SCOPED_TRACE(refund);
    RefundPlan p(2025);  // not the first projection year: the balance is the expense
    p.c.ValRec->P.v770 = 100;
    p.c.SetLine(anT784, refund);
    p.Named("E_IT", 2025, 3);
    CorpSummaryLines(p.c, false);
    EXPECT_EQ(p.Line(anT770), 100);
    EXPECT_EQ(p.Line(anT890), refund);
    EXPECT_EQ(p.Line(anT2), 0);
    EXPECT_EQ(p.Line(anE1_IT), 3);
    EXPECT_EQ(p.Line(anI1), refund - 100);
    EXPECT_EQ(p.Line(anI1_DR), refund - 100);
  }
}

TEST(CorpSummaryLines, FirstYearFromOctoberCountsThreeTwelfthsOfTheNonGainPart) {
  RefundPlan p;
  TPValRec& r = *p.c.ValRec;
  r.dtfNow = EncodeDate(2024, 10, 15);
  r.P.v770 = 1200;
  r.P.v750 = 1200;
  r.Y.v360 = 1000;
  r.P.v6sW = 250 + p.Model->GetCGRATE(2024) * 0;  // g = 0.25
  p.c.SetLine(anT760, 120);
  CorpSummaryLines(p.c, false);
  EXPECT_EQ(p.Line(anT2), 1200);
  // October to December is 3 of 12 months: 225 from the non-gain part, all 300 of the gain part
  // and 30 from anT760 make 555. anT2 above keeps the full 1200.
  EXPECT_DOUBLE_EQ(p.Line(anE1_IT_T2), 0.75 * 1200 * 3 / 12 + 0.25 * 1200 + 120 * 3.0 / 12);
  EXPECT_DOUBLE_EQ(p.Line(anE1), p.Line(anE1_IT_T2));
}

TEST(CorpSummaryLines, JointVentureGetsOnlyTheSummary) {
  RefundPlan p(2025);
  p.Corp->fRelStatus = 160;
  p.c.ValRec->P.v770 = 100;
  CorpSummaryLines(p.c, false);
  EXPECT_EQ(p.Line(anT770), 100);
  EXPECT_EQ(p.Line(anT2), 0);
  EXPECT_EQ(p.Line(anE1_IT_T2), 0);
}

TEST(CorpRefundReRun, OnlyARefundMovedByMoreThan100IsBookedAgain) {
  struct Case {
    double newRefund;
    // A move of exactly 100, up to 200 or down to 0, is not booked; 250 moves the refund by 150
    // and is.
    bool rebooked;
  } cases[] = {{200, false}, {0, false}, {250, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.newRefund);
    RefundPlan p(2025);
    p.Corp->CorpFlags.Include(CORPF_CCPC);
    TPValRec& r = *p.c.ValRec;
    // The first computation: a refund of 100 against a tax of 300.
    p.c.RefundT784 = 100;
    p.c.SetLine(anT784, 100);
    r.P.v770 = 300;
    r.P.v890 = 100;
    p.c.SetLine(anT890, 100);
    p.c.SetLine(anT2, 200);
    r.S.POWNext = 1000;
    p.Seed({{"T3s3A", k.newRefund}, {"T530", k.newRefund}}, 2025);
    CorpRefundReRun(p.c, false);
    EXPECT_EQ(p.Line(anT784), k.rebooked ? k.newRefund : 100);
    EXPECT_EQ(p.Line(anT890), k.rebooked ? 250 : 100);
    EXPECT_EQ(p.Line(anT2), k.rebooked ? 50 : 200);
    EXPECT_EQ(p.Line(anE1_IT_T2), k.rebooked ? -150 : 0);
    // The extra 150 of refund cuts the tax balance to 300 - 250 = 50, lowers the expense by 150
    // and raises POWNext by the same amount.
    EXPECT_EQ(r.S.POWNext, k.rebooked ? 1150 : 1000);
  }
}

TEST(CorpRefundReRun, TheFirstRunAndANonCcpcKeepTheirLines) {
  for (bool ccpc : {true, false}) {
    RefundPlan p(2025);
    if (ccpc) p.Corp->CorpFlags.Include(CORPF_CCPC);
    p.Seed({{"T3s3A", 500}, {"T530", 500}}, 2025);
    // Each pass blocks the rerun by a different condition: a CCPC on its first run, then a
    // non-CCPC on a later one.
    CorpRefundReRun(p.c, ccpc);
    EXPECT_EQ(p.Line(anT784), 0);
  }
}

TEST(CorpRetainedEarnings, ClosingIsOpeningPlusNetIncomeAfterTaxLessDividendsAndRedemptions) {
  RefundPlan p(2025);
  p.c.SetLine(anT100s3660, 10000);
  p.c.SetLine(anT125s9970, 5000);
  p.c.SetLine(anT770, 1200);
  p.c.SetLine(anT890, 200);
  p.c.DeclaredDividends = 700;
  CorpRetainedEarnings(p.c, false);
  // 5000 less the tax net of the refund, 1200 - 200 = 1000.
  EXPECT_EQ(p.Line(anT100s3680), 4000);
  EXPECT_EQ(p.Line(anT100s3849), 10000 + 4000 - 700 - p.Line(anT100s3741));
}

TEST(CorpPayCashDividendsFromItems, NothingToPayAsksForNoFurtherPass) {
  RefundPlan p(2025);
  p.c.ValRec->S.POWNext = -50;
  EXPECT_FALSE(CorpPayCashDividendsFromItems(p.c, true));
  EXPECT_FALSE(CorpPayCashDividendsFromItems(p.c, false));
}

TEST(CorpNetWorth, AssetsLessLiabilities) {
  RefundPlan p(2025);
  p.c.SetLine(anA1, 900);
  p.c.SetLine(anL1, 1200);
  CorpNetWorth(p.c, false);
  // The difference is not clipped at 0.
  EXPECT_EQ(p.Line(anNW), -300);
}

}  // namespace
}  // namespace zqtest
