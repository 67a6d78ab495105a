// The corporate engine's income side on a one-corporation, one-year plan: the opening investment
// lines, the portfolio's dividends with their refundable portions, the Part IV tax after losses,
// the income statement's correction between the runs and the opening inventory, net income.
#include <gtest/gtest.h>

#include <initializer_list>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Config.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// The fixture's corporation in 2024; the lines named at construction get accounts of their own.
struct IncomePlan {
  // Declared before the context, which is built from this fixture's model.
  PlanFixture fx{PROD_RJ};
  TCorpRunContext c{fx.Model.get()};
  // Seeded lines need their accounts in the balance before the mapping, which links lines to
  // accounts by name. Written lines get theirs from the mapping itself, so only their 2024 entries
  // are added afterwards.
  explicit IncomePlan(std::initializer_list<TAcNum> seeded = {}) {
    for (TAcNum l : seeded) fx.Model->Balance->FindOrAdd(AcNumNames[l])->FindOrAdd(2024);
    c.MapCorpLineAccounts(true);
    for (TAcNum l : WrittenLines()) c.Lines.Account(l)->FindOrAdd(2024);
    c.YearCalc = 2024;
    c.Lines.SetYear(2024);
    c.SetCurrentParty(fx.Corp);
  }
  // The default of -999 separates a line that was not written from one that holds 0.
  double Line(TAcNum l) { return c.LineValue(l, -999); }
};

constexpr double kDivRate = 0.3833;

// The opening 50 and the 1000 of dividends make 1050. The bases left by the connected corporations
// are taken off before the rate applies: 1000 - 200 = 800 for T3s265 and 1050 - 300 = 750 for
// T3s275.
TEST(CorpDividendsReceived, RefundablePortionsWithoutConnectedDividends) {
  IncomePlan p({anB3s240});
  p.c.SetLine(anB3s240, 50);
  p.c.ValRec->Y.GeoDVals = {1000, 200, 0, 0};
  p.c.ValRec->Y.GeoFDVals = {0, 200, 0, 0};
  p.c.ValRec->P.v3s265 = 200;  // the bases the connected corporations left
  p.c.ValRec->P.v3s275 = 300;
  CorpOpeningInvestmentIncome(p.c, true);
  CorpPortfolioDividendLines(p.c, true);
  EXPECT_EQ(p.Line(anT3s240), 1050);
  EXPECT_EQ(p.Line(anT3s242), 1000);
  EXPECT_DOUBLE_EQ(p.Line(anT3s265), kDivRate * 800);
  EXPECT_DOUBLE_EQ(p.Line(anT3s275), kDivRate * 750);
  EXPECT_EQ(p.Line(anT3s275CC), 0);
  EXPECT_EQ(p.Line(anT125s8095), 200);
  EXPECT_EQ(p.Line(anT125s8096), 1000);
  EXPECT_EQ(p.c.ValRec->Y.v8096SecondPass, 1000);
}

// The tax before losses is 1000. Losses of 2.61 * 1000 = 2610 at the rate of 0.3833 are worth
// about 1000.41, so the non-capital case ends at 0 and not below it. With both options on, the
// non-capital losses cover the tax and the farm line stays 0.
TEST(CorpDividendsReceived, PartIVTaxAfterLossesKeptForIt) {
  struct Case {
    const char* name;
    bool nonCapital, farm;
    double v335, v345, payable;
  } cases[] = {
      {"no losses used", false, false, 0, 0, 1000},
      {"non-capital losses cover the tax", true, false, 2610, 0, 0},
      {"farm losses", false, true, 0, 2.61 * kDivRate * 1000, 1000 - kDivRate * 2.61 * kDivRate * 1000},
      {"farm losses not with non-capital ones", true, true, 2610, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    IncomePlan p;
    // The loss balances are entered in 2020, so the step has to find them in an earlier year than
    // the one calculated.
    p.c.Lines.Account(anT4s179)->FindOrAdd(2020)->SetVal(p.fx.Corp->ID, 5000);
    p.c.Lines.Account(anT4s379)->FindOrAdd(2020)->SetVal(p.fx.Corp->ID, 1000);
    p.fx.Corp->UseNonCapLossesToReduceTaxableDividends = k.nonCapital;
    p.fx.Corp->UseFarmLossesToReduceTaxableDividends = k.farm;
    p.c.SetLine(anT3s275, 1000);
    p.c.SetLine(anT3s240, 4000);
    p.c.ValRec->P.NIC = 10;
    CorpCapitalDividendAndPartIV(p.c, false);
    EXPECT_DOUBLE_EQ(p.Line(anT3s335), k.v335);
    EXPECT_DOUBLE_EQ(p.Line(anT3s345), k.v345);
    EXPECT_NEAR(p.Line(anT3s360), std::max(0.0, k.payable), 1e-9);
    EXPECT_EQ(p.Line(anT712), p.Line(anT3s360));
    EXPECT_EQ(p.c.ValRec->P.v320, 4000);
    // The 4000 of dividends is added to the 10 already there.
    EXPECT_EQ(p.c.ValRec->P.NIC, 4010);
  }
}

// The difference from the first run's 1000 has to exceed 100 in either direction. At 1100 and 900
// it is exactly 100 and nothing changes; at 1100.01 the revenue rises by 100.01 to 5100.01, and at
// 899.99 it falls by the same amount to 4899.99.
TEST(CorpIncomeStatement, SecondRunCorrectsTheRevenueOnlyAboveAHundred) {
  struct Case {
    double secondPass, revenue, dividends;
    bool schedule1;
  } cases[] = {
      {1100, 5000, 1000, false}, {900, 5000, 1000, false},
      {1100.01, 5100.01, 1100.01, true}, {899.99, 4899.99, 899.99, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.secondPass);
    IncomePlan p;
    // The schedule 1 lines write the net income into P.v300; the mark shows whether they ran.
    constexpr double kNotRun = -12345;
    p.c.ValRec->P.v300 = kNotRun;
    p.c.SetLine(anT125s8096, 1000);
    p.c.SetLine(anT125s8299, 5000);
    p.c.ValRec->Y.v8299 = 5000;
    p.c.ValRec->Y.v8096SecondPass = k.secondPass;
    CorpIncomeStatement(p.c, false);
    EXPECT_DOUBLE_EQ(p.Line(anT125s8299), k.revenue);
    EXPECT_DOUBLE_EQ(p.Line(anT125s8096), k.dividends);
    EXPECT_EQ(p.c.ValRec->P.v300 != kNotRun, k.schedule1);
  }
}

// The current date decides the opening inventory. On 1 January the entered -77 stands; on 15 June
// the line takes last year's closing 300 with its sign turned. The revenue is 100 + 20 = 120, plus
// dividends of 5 for the total of 125.
TEST(CorpIncomeStatement, TotalsOpeningInventoryAndNetIncome) {
  for (bool firstJanuary : {false, true}) {
    SCOPED_TRACE(firstJanuary ? "full-year run" : "later in the year");
    IncomePlan p({anB125s8300, anT125s8501, anT125s8000});
    TCurDateGuard date(static_cast<std::int32_t>(EncodeDate(2024, firstJanuary ? 1 : 6, firstJanuary ? 1 : 15)));
    p.c.ValRec->FYearNow = 2023;
    p.c.Lines.Account(anT125s8501)->FindOrAdd(2023)->SetVal(p.fx.Corp->ID, 300);
    p.c.SetLine(anB125s8300, -77);
    p.c.SetLine(anT125s8000, 100);
    p.c.SetLine(anT125s8052, 20);
    p.c.SetLine(anT125s8096, 5);
    CorpIncomeStatement(p.c, true);
    EXPECT_EQ(p.Line(anT125s8089), 120);
    EXPECT_EQ(p.Line(anT125s8299), 125);
    EXPECT_EQ(p.Line(anT125s8300), firstJanuary ? -77 : -300);
    CorpNetIncomeAndPensions(p.c, true);
    EXPECT_EQ(p.c.ValRec->P.v300, p.Line(anT125s9970));
    EXPECT_EQ(p.Line(anT300), p.Line(anT125s9970));
    // The first run sets T300 from the income statement. The second takes the line as it stands,
    // so a value put there in between, here 42, reaches the value record.
    p.c.SetLine(anT300, 42);
    CorpNetIncomeAndPensions(p.c, false);
    EXPECT_EQ(p.c.ValRec->P.v300, 42);
  }
}

// Interest of 10 and dividends of 20 give the income of 30. In the second run the realised 50 is
// added to the growth: -300 + 50 = -250.
TEST(CorpPortfolioIncome, NegativeGrowthIsTheGainWithoutRealisedGains) {
  IncomePlan p({anT125s8211});
  p.c.ValRec->Y.PN = -300;
  p.c.ValRec->Y.PI = 10;
  p.c.ValRec->Y.PD = 20;
  CorpPortfolioIncome(p.c, true);
  EXPECT_EQ(p.Line(anT6sA), -300);
  EXPECT_EQ(p.Line(anT125s8211), -300);
  EXPECT_EQ(p.c.ValRec->Y.ProratedAssetsPart, -300);
  EXPECT_EQ(p.Line(anI1_PF_I), 30);
  p.c.ValRec->Y.PCGVals = {50, 0, 0, 0};
  CorpPortfolioIncome(p.c, false);
  EXPECT_EQ(p.Line(anT6sA), -250);
  EXPECT_EQ(p.Line(anT125s8211), -300);  // the income statement only in the first run
}

// The program's portfolio-fee defaults for a scope.
struct PortFeeDefaultsGuard {
  // The initialisers copy the current settings, so the guard has to be created before a test
  // changes them.
  std::string brackets = PortFeeBrackets;
  bool all = PortFeeApplyAll, taxDed = PortFeeTaxDed, flat = PortFeeFlat;
  // Restoring in the destructor also covers a test that leaves its scope early, so that later
  // tests find the defaults unchanged.
  ~PortFeeDefaultsGuard() {
    PortFeeBrackets = brackets;
    PortFeeApplyAll = all;
    PortFeeTaxDed = taxDed;
    PortFeeFlat = flat;
  }
};

// The fee base is 90000 + 10000 = 100000, and 1.5 percent of it is 1500. When the year calculated
// is also the current one, July to December are charged: 1500 * 6 / 12 = 750.
TEST(CorpPortfolioFees, FeeOnAllPortfoliosFromTheMonthOfTheCurrentDate) {
  struct Case {
    const char* name;
    bool applyAll;
    std::int32_t fyearNow;
    double fee;
  } cases[] = {
      {"off", false, 2024, 0},
      {"a later year", true, 2023, 1500},
      {"the current year from July", true, 2024, 750},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PortFeeDefaultsGuard defaults;
    PortFeeApplyAll = k.applyAll;
    PortFeeBrackets = "0:1.5";
    PortFeeTaxDed = true;
    IncomePlan p;
    p.c.ValRec->Y.POW = 90000;
    p.fx.Model->Balance->FindOrAdd("PRFALL")->FindOrAdd(2024)->SetVal(p.fx.Corp->ID, 10000);
    p.c.ValRec->FYearNow = k.fyearNow;
    p.c.ValRec->dtfNow = EncodeDate(2000, 7, 10);
    CorpPortfolioFees(p.c, false);
    // When the fee is off the line is not written at all, hence the accessor's default instead of
    // 0.
    EXPECT_DOUBLE_EQ(p.Line(anE1), k.fee ? k.fee : -999);
    EXPECT_DOUBLE_EQ(p.c.ValRec->Y.FeeTaxDed, k.fee);
  }
}

// In the first year the base is the two amounts entered on the corporation, 1000 + 1000, and 5
// percent gives 100. Later it is the L1_PN balance at the end of the year before, 4000, which
// gives 200.
TEST(CorpOwnNotes, InterestOnTheNotesOutstandingAtTheStart) {
  for (bool firstYear : {true, false}) {
    SCOPED_TRACE(firstYear ? "the corporation's first year" : "a later year");
    IncomePlan p;
    p.fx.Corp->PromNoteRate = 5;
    p.fx.Corp->PromNoteOutst = 1000;
    p.fx.Corp->RdmPromNoteOutst = 1000;
    // Present in the first-year case as well, where using it would give 200 instead of 100.
    p.fx.Model->Balance->FindOrAdd("L1_PN")->FindOrAdd(2023)->SetVal(p.fx.Corp->ID, 4000);
    if (!firstYear) p.c.YearCalc = 2025;  // the line tables stay on 2024; only the year asked moves
    if (!firstYear) p.fx.Model->Balance->FindOrAdd("L1_PN")->FindOrAdd(2024)->SetVal(p.fx.Corp->ID, 4000);
    CorpOwnNotesInterest(p.c, true);
    const double x = firstYear ? 100 : 200;
    EXPECT_EQ(p.Line(anE1), x);
    // The account is read for the year asked, 2025 in the later case, while the line above is read
    // from the 2024 tables.
    EXPECT_EQ(p.fx.Model->Balance->FindVal("E1_DB_PN", p.c.YearCalc, p.fx.Corp->ID, 0), x);
  }
}

}  // namespace
}  // namespace zqtest
