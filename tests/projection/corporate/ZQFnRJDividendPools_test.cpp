// The dividend pools of the corporate engine: the general and low rate pools of the year, the
// room for non-eligible dividends, the automatic dividends paid from the pools and schedule 1.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJDividendPools.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// The fixture's corporation in YearCalc (its first projection year unless given).
struct PoolPlan : CorporateFixture {
  // The base class is constructed before its derived members, so Model already exists when the
  // context takes its pointer.
  TCorpRunContext c{Model.get()};
  std::int32_t Year = 0;
  // Year 0: the corporation's current year plus After.
  explicit PoolPlan(std::int32_t year = 0, std::int32_t After = 0) : CorporateFixture(PROD_RJ) {
    // A given year wins and After is then ignored; only a year of 0 falls back to the current year
    // plus After.
    Year = year ? year : Corp->GetCurrentYear() + After;
    c.MapCorpLineAccounts(true);
    // The rows of the year before and of the year itself are made before SetYear below, so the
    // context starts with both years present.
    for (TAcNum l : WrittenLines())
      for (std::int32_t y : {Year - 1, Year}) c.Lines.Account(l)->FindOrAdd(y);
    c.YearCalc = Year;
    c.Lines.SetYear(Year);
    c.SetCurrentParty(Corp);
    // FYearNow stays at the corporation's current year even when Year lies later. That is how
    // PoolPlan(0, 1) reaches a year past the first projection year, where opening amounts come
    // from the lines of the year before.
    c.ValRec->FYearNow = Corp->GetCurrentYear();
  }
  TCDiv* Dividends(TDivType Kind) {
    // The item is also registered in the balance under the corporation's ID as text, because
    // functions such as CalcEligibleDividends are handed only the context and not the item.
    TCDiv* d = NewDividends(Kind);
    Model->Balance->CDivs[Kind].AddObject(std::to_string(Corp->ID), d);
    return d;
  }
  // Writes straight to the balance by account name, bypassing the mapped lines; a year of 0 means
  // the plan's own year.
  void Named(const std::string& Name, double v, std::int32_t year = 0) {
    Model->Balance->FindOrAdd(Name)->FindOrAdd(year ? year : Year)->SetVal(Corp->ID, v);
  }
  double Line(TAcNum l) { return c.LineValue(l, 0); }
  // A line the projection does not own (an input of the year), made and mapped.
  void Input(TAcNum l, double v) {
    // The order matters: the account may not have existed when the constructor mapped the lines,
    // so the value goes in first, then the mapping is run again, then the year is selected again
    // on the new mapping.
    Named(AcNumNames[l], v);
    c.MapCorpLineAccounts(false);
    c.Lines.SetYear(Year);
  }
  void Ccpc(bool on) {
    if (on) Corp->CorpFlags.Include(CORPF_CCPC);
    else Corp->CorpFlags.Exclude(CORPF_CCPC);
  }
};

TEST(CorpDividendPools, TheGeneralRatePoolOfTheYear) {
  PoolPlan p;
  p.Ccpc(true);
  TCDiv* grip = p.Dividends(DIV_GRIP);
  // In the first projection year the pool opens at the item's CurVal, so these 1,000 come back as
  // T53s100; PrevYearPaid comes off only after the whole pool is added up.
  grip->CurVal = 1000;
  grip->PrevYearPaid = 200;
  TPValRec& r = *p.c.ValRec;
  r.Y.v360 = 10000;
  r.P.vMin400_405_410_428 = 2000;
  r.Y.GeoDVals = {60, 40, 0, 0};
  r.Y.GeoFDVals = {20, 0, 0, 0};
  p.c.SetLine(anT440, 3000);
  p.c.SetLine(anGRIPI, 50);
  p.Named("6133", 10);
  const double w = CalcEligibleDividends(p.c);
  EXPECT_EQ(p.Line(anT53s100), 1000);
  EXPECT_EQ(p.Line(anT53s140), 3000);
  EXPECT_EQ(p.Line(anT53s150), 5000);
  // T53s150 is 10,000 - 2,000 - 3,000 = 5,000, and 0.72 of it is 3,600.
  EXPECT_DOUBLE_EQ(p.Line(anT53s190), 3600);
  EXPECT_DOUBLE_EQ(p.Line(anT53s200), 100 + 50 - 20 + 10);
  EXPECT_DOUBLE_EQ(r.Y.T53sH, 1000 + 3600 + 140);
  // The pool of 1,000 + 3,600 + 140 = 4,740 less the 200 already paid leaves 4,540 to pay.
  EXPECT_DOUBLE_EQ(w, 4740 - 200);
  EXPECT_DOUBLE_EQ(p.Line(anGRIP_D), w);
  EXPECT_DOUBLE_EQ(p.Line(anGRIP_DBR), w);
  // The year end: the paid part of the year before leaves the rest for next year.
  EXPECT_DOUBLE_EQ(CalcGRIPYearEnd(p.c), 4540);
  EXPECT_DOUBLE_EQ(p.Line(anT53s590), 4540);
  EXPECT_DOUBLE_EQ(p.Line(anT53s300), 200);
}

TEST(CorpDividendPools, ALowRatePoolAboveOneHundredStopsEligibleDividendsOfANonCcpc) {
  // The limit itself still passes: 100 leaves the dividends alone, 100.01 stops them. The CCPC
  // case with 500 shows that the test applies to other corporations only.
  struct Case {
    bool ccpc;
    double lripDbr;
    bool zero;
  } cases[] = {{false, 100, false}, {false, 100.01, true}, {true, 500, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.lripDbr);
    PoolPlan p;
    p.Ccpc(k.ccpc);
    // Nothing else feeds the pool here, so the result is either the full 700 or 0.
    p.Dividends(DIV_GRIP)->CurVal = 700;
    p.c.SetLine(anLRIP_DBR, k.lripDbr);
    EXPECT_EQ(CalcEligibleDividends(p.c), k.zero ? 0 : 700);
  }
}

TEST(CorpDividendPools, TheLowRatePoolOfANonCcpcAndNoneForACcpc) {
  PoolPlan later(0, 1);
  later.c.Lines.Account(anT54s590)->FindOrAdd(later.Year - 1)->SetVal(later.Corp->ID, 1000);
  later.c.Lines.Account(anT440)->FindOrAdd(later.Year - 1)->SetVal(later.Corp->ID, 500);
  later.c.SetLine(anLRIPE, 100);
  later.c.SetLine(anGRIPE, 300);
  later.c.SetLine(anREDEEM, 50);
  // The opening 1,000 plus 0.8 x 500 = 400 on last year's T440 gives 1,400; the deductions of 750
  // leave 650.
  EXPECT_DOUBLE_EQ(CalcNonEligibleDividends(later.c), 1400 - (300 + 450));
  EXPECT_DOUBLE_EQ(later.Line(anT54s150), 400);
  EXPECT_DOUBLE_EQ(later.Line(anT54s280), 300);

  later.Ccpc(true);
  // The value -7 is a marker no calculation here would produce, so a line that was overwritten,
  // even with 0, can be told from one left untouched.
  later.c.SetLine(anT54s590, -7);
  later.c.SetLine(anT54s150, -7);
  EXPECT_EQ(CalcNonEligibleDividends(later.c), 0);
  EXPECT_EQ(later.Line(anT54s590), -7) << "a CCPC writes no line of the schedule";
  EXPECT_EQ(later.Line(anT54s150), -7);
}

TEST(CorpDividendPools, SmallBusinessRateOfTheNonEligibleRoom) {
  // Both rooms start from 100,000 and lose the tax on it: 38,000 less the small-business deduction
  // and the 10,000 abatement. The deduction is 18,000 in 2018 and 19,000 in 2019, so the rooms are
  // 90,000 and 91,000.
  struct Case {
    std::int32_t year;
    double room;
  } cases[] = {{2018, 100000 - (38000 - 18000 - 10000)}, {2019, 100000 - (38000 - 19000 - 10000)}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.year);
    PoolPlan p(k.year);
    p.Ccpc(true);
    p.c.SetLine(anT53s130, 100000);
    p.c.ValRec->P.vMin400_405_410_428 = 100000;
    EXPECT_DOUBLE_EQ(NonEligibleDividendRoom(p.c, p.Dividends(DIV_LRIP)), k.room);
  }
}

TEST(CorpDividendPools, PoolDividendsPaidFromCashInListOrder) {
  // The general rate dividends take the whole pool whatever the cash; the capital dividends
  // typed as all the cash take what is left of it.
  struct Case {
    bool gripFirst;
    double cda, cashLeft;
  } cases[] = {{true, 400, 0}, {false, 800, 0}};
  // With the general rate item first, 1,000 - 600 leaves 400 for the capital dividends although
  // their pool holds 800. In the other order they take 800, and the 600 is still paid from the
  // remaining 200, with cash stopping at 0 instead of going to -400.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.gripFirst);
    PoolPlan p(0, 1);
    TCDiv* grip = p.Dividends(DIV_GRIP);
    TCDiv* cda = p.Dividends(DIV_CDA);
    grip->InpType = CDivINP_ALL;
    cda->InpType = CDivINP_ALLCASH;
    for (TCDiv* d : {grip, cda}) {
      // A single row of 100 sends the whole payment of each item to common class A.
      d->InpShares.push_back(std::make_unique<TCDivPay>(0, SHRTYPE_COMMON, SHRCLS_A));
      d->InpShares.back()->SetValue(100);
    }
    p.c.SetLine(anGRIP_D, 600);
    p.c.SetLine(anCDA_D, 800);
    double total = 0, cash = 1000, gripPaid = 0, taxable = 0;
    // The null entry checks that a gap in the list is skipped and does not end the payments after
    // it.
    const std::vector<TCDiv*> items = k.gripFirst ? std::vector<TCDiv*>{grip, nullptr, cda} : std::vector<TCDiv*>{cda, grip};
    PayPoolDividendsFromCash(p.c, false, items, total, cash, gripPaid, taxable);
    EXPECT_DOUBLE_EQ(grip->PaySumByYear(p.Year), 600);
    EXPECT_DOUBLE_EQ(cda->PaySumByYear(p.Year), k.cda);
    EXPECT_DOUBLE_EQ(cash, k.cashLeft);
    EXPECT_DOUBLE_EQ(total, 600 + k.cda);
    EXPECT_DOUBLE_EQ(gripPaid, 600);
    // Capital dividends count in the total but not in the taxable amount, so this stays at 600 in
    // both orders.
    EXPECT_DOUBLE_EQ(taxable, 600);
  }
  // Computing only, typed amounts keep their rows.
  PoolPlan p(0, 1);
  TCDiv* cda = p.Dividends(DIV_CDA);
  cda->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, p.Year)->SetValue(900);
  double total = 0, cash = 100, g = 0, t = 0;
  // The typed 900 exceeds the cash of 100, yet it is counted in full and cash ends at 0.
  PayPoolDividendsFromCash(p.c, true, {cda}, total, cash, g, t);
  EXPECT_DOUBLE_EQ(cda->PaySumByYear(p.Year), 900);
  EXPECT_EQ(cash, 0);
  EXPECT_DOUBLE_EQ(total, 900);
  EXPECT_EQ(t, 0);
}

// Two participating common classes and the automatic dividends each asks for.
struct AutoDividendPlan : PoolPlan {
  TCorpShare* A = NewClass(";;1;1;100;1;10;10;0;0;0;0;1");
  TCorpShare* B = NewClass(";;1;2;100;1;10;10;0;0;0;0;1");
  TCDiv* AutoWD = Dividends(DIV_AUTOWD);
  TCDiv* CDA = Dividends(DIV_CDA);
  AutoDividendPlan() {
    AutoWD->AutoWD = true;
    AutoWD->AutoWDYearFrom = Year;
    AutoWD->AutoWDYearTo = Year + 5;
    AutoWD->SpecProps().SetValue("DivTypes", "0");
    // The rows of the automatic item are what each class asks for, not what it gets: 300 and 100
    // make a demand of 400 against a capital pool of 200.
    AutoWD->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, Year)->SetValue(300);
    AutoWD->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_B, Year)->SetValue(100);
    c.SetLine(anCDA_D, 200);
  }
  double Paid(TCDiv* d, TCrpShrCls k) { return d->PaySumForShareByYear(SHRTYPE_COMMON, k, Year); }
};

TEST(CorpDividendPools, AutomaticDividendsShareAPoolByWhatEachClassAsks) {
  AutoDividendPlan p;
  ASSERT_EQ(p.A->CrpShr->FShareType, SHRTYPE_COMMON);
  PayDividendsInTypeOrder(p.c, p.Year, p.Corp);
  EXPECT_DOUBLE_EQ(p.Paid(p.CDA, SHRCLS_A), 150) << "200 x 300 / 400";
  EXPECT_DOUBLE_EQ(p.Paid(p.CDA, SHRCLS_B), 50) << "the rest of the pool";
}

TEST(CorpDividendPools, AutomaticDividendsThatPayNothing) {
  struct Case {
    const char* name;
    int kind;  // 0 the wind-up payout year, 1 the class's capital dividends go to its loan, 2 no order
  } cases[] = {{"wind-up payout year", 0}, {"shareholder loan", 1}, {"empty order", 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    AutoDividendPlan p;
    if (k.kind == 0) {
      p.Corp->WindUp = true;
      p.Corp->WindUpYear1 = p.Year;
    }
    // Both classes are switched, since the other one would otherwise still draw on the pool.
    if (k.kind == 1) p.A->AddCDAToShareholderLoan = p.B->AddCDAToShareholderLoan = true;
    if (k.kind == 2) p.AutoWD->SpecProps().SetValue("DivTypes", "");
    PayDividendsInTypeOrder(p.c, p.Year, p.Corp);
    // The same plan without these changes pays 150 + 50 = 200, as the test before shows, so 0 can
    // only come from the case's own setting.
    EXPECT_EQ(p.CDA->PaySumByYear(p.Year), 0);
  }
}

TEST(CorpDividendPools, OptimizedIncomeTargetsTheTaxableAmountFirst) {
  // A target of 138 takes 100 from the general rate pool (grossed up 138); the 200 left of the
  // demand of 300 comes from the capital pool, which holds 150.
  AutoDividendPlan p;
  TCDiv* grip = p.Dividends(DIV_GRIP);
  // Class B asks for nothing, which leaves class A alone with its demand of 300.
  p.AutoWD->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_B, p.Year)->SetValue(0);
  p.A->CalcOptTaxIncomeYearFrom = p.Year;
  p.A->ValuesForOptimizedIncome.PutVal(p.Year, 138);
  p.c.SetLine(anGRIP_D, 1000);
  p.c.SetLine(anCDA_D, 150);
  PayDividendsInTypeOrder(p.c, p.Year, p.Corp);
  EXPECT_NEAR(p.Paid(grip, SHRCLS_A), 100, 1e-9);
  // The payments stop at 250: the last 50 of the demand stays unpaid although the general rate
  // pool still has 900.
  EXPECT_NEAR(p.Paid(p.CDA, SHRCLS_A), 150, 1e-9);
  // A target of 10 or less skips the taxable payment: the capital pool pays first.
  AutoDividendPlan q;
  TCDiv* grip2 = q.Dividends(DIV_GRIP);
  q.AutoWD->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_B, q.Year)->SetValue(0);
  q.A->CalcOptTaxIncomeYearFrom = q.Year;
  q.A->ValuesForOptimizedIncome.PutVal(q.Year, 10);
  q.c.SetLine(anGRIP_D, 1000);
  PayDividendsInTypeOrder(q.c, q.Year, q.Corp);
  // The capital pool keeps the constructor's 200 and is used up first; the remaining 100 of the
  // demand then comes from the general rate pool.
  EXPECT_NEAR(q.Paid(q.CDA, SHRCLS_A), 200, 1e-9);
  EXPECT_NEAR(q.Paid(grip2, SHRCLS_A), 100, 1e-9);
}

TEST(CorpDividendPools, ScheduleOneAndNetIncome) {
  PoolPlan p;
  p.c.SetLine(anT125s9970, 1000);
  // The loss is entered as a negative amount and is added back as a positive 200 on T1s111, while
  // the gain of 300 below is deducted on T1s401.
  p.Input(anT125s8210, -200);
  p.Input(anT125s8211, 300);
  p.c.SetLine(anT1s104, 10);
  p.c.SetLine(anT1s417, 40);
  p.c.ValRec->P.v6sW = 50;
  p.Named("T1s132", 5);
  CalcSchedule1Lines(p.c);
  EXPECT_DOUBLE_EQ(p.Line(anT1s111), 200);
  EXPECT_DOUBLE_EQ(p.Line(anT1s401), 300);
  EXPECT_DOUBLE_EQ(p.Line(anT1s500), 10 + 200 + 50 + 5);
  EXPECT_DOUBLE_EQ(p.Line(anT1s510), 300 + 40);
  // Additions of 265 and deductions of 340 turn 1,000 into 925, which must also reach the run's
  // own record checked below.
  EXPECT_DOUBLE_EQ(p.Line(anT300), 1000 + 265 - 340);
  EXPECT_DOUBLE_EQ(p.c.ValRec->P.v300, 925);
}

}  // namespace
}  // namespace zqtest
