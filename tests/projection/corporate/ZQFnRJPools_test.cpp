// The corporate pools: sums over the usable years, oldest-first use with and without writing, the
// non-capital loss windows, redemptions treated as dividends paid from the dividend pools, and the
// previous year's adjusted aggregate investment income.
#include <gtest/gtest.h>

#include "items/corporate/ZQFnCDiv.h"
#include "model/ZQFnModelData.h"
#include "projection/corporate/ZQFnRJPools.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// One pool account with a row per year, in which only party 300, the fixture's corporation, has an
// amount. The members are built in the order they are declared, so the model exists before the
// context and the account use it.
struct PoolPlan {
  PlanFixture fx{PROD_RJ};
  TCorpRunContext c{fx.Model.get()};
  TAccount* pool = fx.Model->Balance->FindOrAdd("POOL");
  PoolPlan() { c.SetCurrentParty(fx.Corp); }
  void Entry(std::int32_t year, double v) { pool->FindOrAdd(year)->SetVal(300, v); }
  double At(std::int32_t year) const { return pool->FindVal(year, 300); }
};

// The window depends on the year of the loss: one of 2003 expires 7 years on, in 2010, one of 2005
// after 10 years and one of 2006 after 20. In the expiry year the amount counts as expiring and no
// longer as available; after it, and in the year of the loss itself, it counts as neither.
TEST(CorpPools, NonCapitalLossWindows) {
  struct Case {
    std::int32_t origin, year;
    double available, expiring;
  } cases[] = {
      {2003, 2009, 100, 0}, {2003, 2010, 0, 100}, {2003, 2011, 0, 0},
      {2005, 2014, 100, 0}, {2005, 2015, 0, 100},
      {2006, 2025, 100, 0}, {2006, 2026, 0, 100}, {2006, 2006, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.origin) + " in " + std::to_string(k.year));
    PoolPlan p;
    p.Entry(k.origin, 100);
    p.c.YearCalc = k.year;
    // Starting at -1 shows that both results are really set, even where 0 is expected.
    double available = -1, expiring = -1;
    SumNonCapitalLossPool(p.c, p.pool, available, expiring);
    EXPECT_EQ(available, k.available);
    EXPECT_EQ(expiring, k.expiring);
  }
}

// With 2020 as the start year its 10 is reported apart, the 20 of 2021 is the available sum, and
// the 1 of 2018 is too old to count.
TEST(CorpPools, SumFromTheStartYear) {
  PoolPlan p;
  p.Entry(2018, 1);
  p.Entry(2020, 10);
  p.Entry(2021, 20);
  p.Entry(2024, 40);  // the year itself and later years do not count
  p.Entry(2025, 80);
  p.c.YearCalc = 2024;
  double available = -1, atStart = -1;
  SumPoolFromYear(p.c, p.pool, 2020, available, atStart);
  EXPECT_EQ(available, 20);
  EXPECT_EQ(atStart, 10);
  // The variables still hold 20 and 10 here, so a pool that is null must set both to 0 and not
  // merely return.
  SumPoolFromYear(p.c, nullptr, 2020, available, atStart);
  EXPECT_EQ(available + atStart, 0);
}

// The pool has 10 + 20 from earlier years and 45 for the current one, 75 in all. Using 40 empties
// both old years and takes 10 from the 45, which leaves 35; using 1000 stops at 0.
TEST(CorpPools, UseOldestFirstComputeOnlyChangesNothing) {
  struct Case {
    const char* name;
    double amount, left, e2021, e2022, current;
  } cases[] = {
      {"part of the oldest", 5, 70, 5, 20, 45},
      {"into the current year", 40, 35, 0, 0, 35},
      {"more than the pool", 1000, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (bool computeOnly : {true, false}) {
      SCOPED_TRACE(computeOnly ? "compute only" : "writing");
      PoolPlan p;
      p.Entry(2020, 1000);  // the start year's own entry is neither used nor counted
      p.Entry(2021, 10);
      p.Entry(2022, 20);
      p.c.YearCalc = 2024;
      // The amount left is the same in both modes. The 1000 of the start year is not part of it.
      EXPECT_EQ(UsePoolFromYear(p.c, p.pool, 2020, computeOnly, k.amount, 45), k.left);
      EXPECT_EQ(p.At(2020), 1000);
      EXPECT_EQ(p.At(2021), computeOnly ? 10 : k.e2021);
      EXPECT_EQ(p.At(2022), computeOnly ? 20 : k.e2022);
      // Only a writing call creates the current year's row; when computing, even an empty row
      // would be a change.
      EXPECT_EQ(p.pool->Find(2024) != nullptr, !computeOnly);
      if (!computeOnly) { EXPECT_EQ(p.At(2024), k.current); }
    }
  }
}

// In 2010 just the 70 of 2005 and the current 30 can be used, so asking for 1000 leaves 0. The
// losses of 2000 and 2003 keep their amounts although the request was not met.
TEST(CorpPools, NonCapitalLossesOutsideTheirWindowAreNotUsed) {
  for (bool computeOnly : {true, false}) {
    SCOPED_TRACE(computeOnly ? "compute only" : "writing");
    PoolPlan p;
    p.Entry(2000, 50);  // past its window in 2010
    p.Entry(2003, 60);  // at its window's end in 2010
    p.Entry(2005, 70);
    p.c.YearCalc = 2010;
    EXPECT_EQ(UseNonCapitalLossPool(p.c, p.pool, computeOnly, 1000, 30), 0);
    EXPECT_EQ(p.At(2000), 50);
    EXPECT_EQ(p.At(2003), 60);
    EXPECT_EQ(p.At(2005), computeOnly ? 70 : 0);
    // 2010 is before the corporation's first projection year: its loss is not written.
    EXPECT_EQ(p.pool->Find(2010), nullptr);
  }
  // Now within the projection years: 4 comes off the 10 of 2020, which leaves 6, and the current
  // 30 is written to 2024 untouched, 36 in all.
  PoolPlan p;
  p.Entry(2020, 10);
  p.c.YearCalc = 2024;
  EXPECT_EQ(UseNonCapitalLossPool(p.c, p.pool, false, 4, 30), 36);
  EXPECT_EQ(p.At(2020), 6);
  EXPECT_EQ(p.At(2024), 30);
}

// The fixture's corporation with a share class, its three pool dividend items and the pools of 2025.
struct RedemptionPlan : CorporateFixture {
  // The base class is built before this member, so the model is already there for the context.
  TCorpRunContext c{Model.get()};
  TCorpShare* Class = nullptr;
  TCDiv* Div[3] = {};
  RedemptionPlan(double cda, double grip, double lrip) : CorporateFixture(PROD_RJ) {
    Class = NewClass("");
    // This order fixes the indexes the tests use: Div[0] is the CDA item and Div[2] the LRIP item.
    const TDivType kinds[3] = {DIV_CDA, DIV_GRIP, DIV_LRIP};
    for (int k = 0; k < 3; ++k) {
      Div[k] = NewDividends(kinds[k]);
      // The balance finds dividend items by the corporation's ID as text.
      Model->Balance->CDivs[kinds[k]].AddObject("300", Div[k]);
      Div[k]->ShareRedemptionTreatAsDiv.PutVal(2019, 5);  // cleared by the payment
    }
    c.lCorpShares.Add(Class);
    c.MapCorpLineAccounts(true);
    for (TAcNum l : WrittenLines()) c.Lines.Account(l)->FindOrAdd(2025);
    c.YearCalc = 2025;
    c.Lines.SetYear(2025);
    c.SetCurrentParty(Corp);
    // The three pools before any payment; what the payment leaves is read from the matching _D
    // lines.
    c.SetLine(anCDA_DBR, cda);
    c.SetLine(anGRIP_DBR, grip);
    c.SetLine(anLRIP_DBR, lrip);
  }
  // The order is read as three digits, with 0 for CDA, 1 for GRIP and 2 for LRIP. So 12 means 012,
  // CDA then GRIP then LRIP, while 120 starts with GRIP and ends with CDA.
  TPCSharesOpRec& Redeem(TDateTime date, double num, double price, double com, std::uint8_t order) {
    TPCSharesOpRec op = Op(PCSOP_BUY, date, num, price, -1, com);
    op.TreatAsDivOrder = order;
    // A mark that is neither 0 nor a likely result: it shows whether the payment overwrote the
    // percentage or passed the redemption by.
    op.TreatAsDivCDAPercent = 1;
    Class->aRedeem.push_back(op);
    return Class->aRedeem.back();
  }
};

// Percentages are in hundredths, 10000 being the whole redemption. The second one is 10 x 45 plus
// the commission of 50, so 300 of 500 from the CDA is 6000 and 200 from the GRIP is 4000. That
// empties both pools, and the next redemption takes its 300 from the LRIP, leaving 700 of 1000.
TEST(CorpPools, RedemptionsTreatedAsDividendsArePaidFromThePools) {
  RedemptionPlan p(300, 200, 1000);

  p.Redeem(EncodeDate(2025, 3, 1), 10, 40, 0, 0);     // 400, treated as nothing
  p.Redeem(EncodeDate(2025, 4, 1), 10, 45, 50, 12);   // 500: CDA 300, GRIP 200
  p.Redeem(EncodeDate(2025, 6, 1), 3, 100, 0, 12);    // 300: what the first left, the LRIP
  p.Redeem(EncodeDate(2024, 6, 1), 100, 100, 0, 12);  // another year
  PayRedemptionsFromPools(p.c);
  const auto& r = p.Class->aRedeem;
  // An order of 0 clears the percentages, including the 1 that Redeem had put in.
  EXPECT_EQ(r[0].TreatAsDivCDAPercent + r[0].TreatAsDivGRIPPercent + r[0].TreatAsDivLRIPPercent, 0);
  EXPECT_EQ(r[1].TreatAsDivCDAPercent, 6000);
  EXPECT_EQ(r[1].TreatAsDivGRIPPercent, 4000);
  EXPECT_EQ(r[1].TreatAsDivLRIPPercent, 0);
  EXPECT_EQ(r[2].TreatAsDivCDAPercent, 0);
  EXPECT_EQ(r[2].TreatAsDivGRIPPercent, 0);
  EXPECT_EQ(r[2].TreatAsDivLRIPPercent, 10000);
  EXPECT_EQ(r[3].TreatAsDivCDAPercent, 1);  // untouched
  EXPECT_EQ(p.c.LineValue(anCDA_RDM_ASDIV, -1), 300);
  EXPECT_EQ(p.c.LineValue(anGRIP_RDM_ASDIV, -1), 200);
  EXPECT_EQ(p.c.LineValue(anLRIP_RDM_ASDIV, -1), 300);
  EXPECT_EQ(p.c.LineValue(anCDA_D, -1), 0);
  EXPECT_EQ(p.c.LineValue(anGRIP_D, -1), 0);
  EXPECT_EQ(p.c.LineValue(anLRIP_D, -1), 700);
  EXPECT_EQ(p.Div[0]->ShareRedemptionTreatAsDiv.GetVal(2025), 300);
  // The old amount of 2019 is gone: the payment clears the item's years before it enters its own.
  EXPECT_EQ(p.Div[0]->ShareRedemptionTreatAsDiv.GetVal(2019), 0);
  EXPECT_EQ(p.Div[2]->ShareRedemptionTreatAsDiv.GetVal(2025), 300);
}

// A tie goes to the even neighbour, so 2.5 hundredths become 2 and not 3. In the first plan the
// small redemption uses up the whole 0.25, and nothing is left for the second.
TEST(CorpPools, PercentsRoundHalvesToEven) {
  RedemptionPlan p(0.25, 0, 0);
  p.Redeem(EncodeDate(2025, 3, 1), 1, 2, 0, 12);       // 0.25 of 2: 1,250 hundredths
  p.Redeem(EncodeDate(2025, 3, 1), 1, 80000, 0, 120);  // order "120": GRIP, LRIP, CDA
  PayRedemptionsFromPools(p.c);
  EXPECT_EQ(p.Class->aRedeem[0].TreatAsDivCDAPercent, 1250);
  EXPECT_EQ(p.Class->aRedeem[1].TreatAsDivCDAPercent, 0);
  RedemptionPlan q(5, 0, 0);
  q.Redeem(EncodeDate(2025, 3, 1), 1, 20000, 0, 12);  // 5 of 20,000: 2.5 hundredths, to even 2
  // With no shares and no price there is nothing to divide by; the mark of 1 must still be
  // replaced by 0.
  q.Redeem(EncodeDate(2025, 3, 1), 0, 0, 0, 12);      // no amount: the percent stays 0
  PayRedemptionsFromPools(q.c);
  EXPECT_EQ(q.Class->aRedeem[0].TreatAsDivCDAPercent, 2);
  EXPECT_EQ(q.Class->aRedeem[1].TreatAsDivCDAPercent, 0);
}

// In a later year the answer is the line of the year before, and the item's 900 is ignored. In the
// first year, 2024, the item decides: its amount if in use, 0 if that is not a number or there is
// no item, and the year's own line if the item is switched off.
TEST(CorpPools, PreviousYearAdjustedAggregateInvestmentIncome) {
  struct Case {
    const char* name;
    std::int32_t year;
    bool item;
    const char* use;
    const char* amount;
    double expected;
  } cases[] = {
      {"a later year: last year's line", 2025, true, "1", "900", 40},
      {"first year without the item", 2024, false, "", "", 0},
      {"first year, amount entered", 2024, true, "1", "900", 900},
      {"first year, amount not a number", 2024, true, "1", "abc", 0},
      {"first year, not used: the year's line", 2024, true, "0", "900", 70},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PlanFixture fx{PROD_RJ};
    AddCorpDriverEntries(*fx.Chart);
    if (k.item) {
      TFinItem* it = fx.NewItem(corpdriver::kAdjAggIncome);
      it->ItemOwners = std::make_unique<TItemOwners>();
      it->ItemOwners->AddShare(fx.Corp, 4);
      it->SpecProps().SetValue("UseAdjAggIncPrevYear", k.use);
      it->SpecProps().SetValue("AdjAggIncPrevYear", k.amount);
    }
    TCorpRunContext c{fx.Model.get()};
    c.MapCorpLineAccounts(true);
    TAccount* t = fx.Model->Balance->FindOrAdd("T7s745");
    t->FindOrAdd(2024)->SetVal(300, 40);
    t->FindOrAdd(2025)->SetVal(300, 70);
    // Gives the first-year cases a current line of 70, so that falling back on the line cannot be
    // confused with the 40 of the later-year case.
    if (k.year == 2024) t->Find(2024)->SetVal(300, 70);
    c.YearCalc = k.year;
    // The T7s745 account may not have existed at the first mapping, so the lines are mapped again
    // before the year is set.
    c.Lines.MapAccounts(*fx.Model->Balance);
    c.Lines.SetYear(k.year);
    c.SetCurrentParty(fx.Corp);
    EXPECT_EQ(PrevYearAdjAggInvIncome(c, fx.Corp), k.expected);
  }
}

}  // namespace
}  // namespace zqtest
