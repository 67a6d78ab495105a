// Returns, fees, regional splits, U.S. parts and turnover of allocations of every kind.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "tests/portfolio/PortfolioFixture.h"

namespace zq {
namespace {

using zqtest::PortfolioTest;

// Checks the figures that an allocation works out from its text and the global sub-class lists:
// returns, fees, deviation, regional splits, U.S. parts and turnover. Tests add sub-classes, build
// an allocation of one kind, and read it through the small helpers that gather the many output
// parameters into a struct. The -1 presets show which outputs a call left alone. Weights in the
// texts are percentages, so most expected values are a rate times a weight, summed over the
// holdings. Fixture tests run with 2024 as the current year, which matters wherever dividends
// grow.
struct ReturnFigures {
  double IntR = -1, DivR = -1, FDivR = -1, CGR = -1, NAVR = -1, Fees = -1, StD = -1, ROC = -1, OptPrem = -1;
};

ReturnFigures Get(TPortAllocation& a, int year) {
  ReturnFigures r;
  a.GetReturns(r.IntR, r.DivR, r.FDivR, r.CGR, r.NAVR, r.Fees, r.StD, r.ROC, year);
  return r;
}

// Reaches the variants that also report the option premium, which GetReturns does not hand out.
// Only PAT_AA takes the library pair; any other kind goes to the detailed pair, so call this with
// library or detailed allocations only.
ReturnFigures Calc(const TPortAllocation& a, int year, bool show) {
  ReturnFigures r;
  using Fn = void (TPortAllocation::*)(double&, double&, double&, double&, double&, double&, double&, double&,
                                       double&, int) const;
  // The four methods share one signature, so a single member pointer can serve both choices.
  Fn fn = a.AllocType == PAT_AA ? (show ? &TPortAllocation::GetShowLibReturns : &TPortAllocation::GetCalcLibReturns)
                                : (show ? &TPortAllocation::GetShowDtlReturns : &TPortAllocation::GetCalcDtlReturns);
  (a.*fn)(r.IntR, r.DivR, r.FDivR, r.CGR, r.OptPrem, r.NAVR, r.Fees, r.StD, r.ROC, year);
  return r;
}

struct Geo {
  TGeoVals Int{}, Div{}, FDiv{}, CG{}, NAV{}, ROC{};
};

Geo GetGeo(TPortAllocation& a, int year) {
  Geo g;
  a.GetGeoReturns(g.Int, g.Div, g.FDiv, g.CG, g.NAV, g.ROC, year);
  return g;
}

// Compares within a tolerance because the regional values are sums of products that binary
// floating point cannot hold exactly. The region number in the message tells which of the four
// failed.
void ExpectGeo(const TGeoVals& v, TGeoVals expected) {
  for (int r = 0; r < 4; ++r) EXPECT_NEAR(v[std::size_t(r)], expected[std::size_t(r)], 1e-9) << "region " << r;
}

class AllocReturns : public PortfolioTest {
protected:
  AllocReturns() : fDate(std::int32_t(EncodeDate(2024, 1, 1))) {}
  TCurDateGuard fDate;  // CurYear 2024
};

// ---------------------------------------------------------------------------------------------
// Basic and SMA texts

TEST_F(AllocReturns, BasicAndSMAFigures) {
  auto basic = Alloc(PAT_Basic, "1.91,0,0,3.08,0,1.25,0");
  ReturnFigures r = Get(*basic, 2024);
  EXPECT_DOUBLE_EQ(r.IntR, 1.91);
  EXPECT_DOUBLE_EQ(r.NAVR, 3.08);  // the capital-gains figure is growth
  EXPECT_EQ(r.CGR, 0);
  EXPECT_DOUBLE_EQ(r.Fees, 1.25);
  EXPECT_EQ(r.StD, 0);
  EXPECT_EQ(r.ROC, 0);
  EXPECT_DOUBLE_EQ(basic->GetTtlReturn(), 4.99);
  EXPECT_DOUBLE_EQ(basic->GetFees(), 1.25);
  EXPECT_EQ(basic->GetTotalStDev(), 0);

  // Figures 4 to 7 are interest, dividends, foreign dividends and growth; 9 is the fee, 11 the
  // deviation and 14 the turnover. The part after "|" holds the class weights.
  auto sma = Alloc(PAT_SMA, "1,1,5.70,0.53,0.21,1.77,4.27,5.70,0.8,6.14,8.16,6.69,8.84,7.5|1:25,7:75");
  r = Get(*sma, 2024);
  EXPECT_DOUBLE_EQ(r.IntR, 0.53);
  EXPECT_DOUBLE_EQ(r.DivR, 0.21);
  EXPECT_DOUBLE_EQ(r.FDivR, 1.77);
  EXPECT_DOUBLE_EQ(r.NAVR, 4.27);
  EXPECT_DOUBLE_EQ(r.Fees, 0.8);
  EXPECT_DOUBLE_EQ(r.StD, 8.16);
  EXPECT_EQ(r.CGR, 0);
  EXPECT_DOUBLE_EQ(sma->GetTtlReturn(), 0.53 + 0.21 + 1.77 + 4.27);
  EXPECT_DOUBLE_EQ(sma->GetTotalStDev(), 8.16);
  EXPECT_DOUBLE_EQ(sma->GetSMATurnOverRate(), 7.5);
}

TEST_F(AllocReturns, KindsWithoutFiguresLeaveTheOutputsAlone) {
  // For these kinds the calls return without writing, so a caller that does not preset its
  // variables would read whatever they held before. The functions that return a value give 0
  // instead.
  for (TPortAllocType kind : {PAT_NONE, PAT_Bnk, PAT_SMAMG}) {
    SCOPED_TRACE(int(kind));
    auto a = Alloc(kind, "3.5");
    ReturnFigures r = Get(*a, 2024);
    EXPECT_EQ(r.IntR, -1);
    EXPECT_EQ(r.Fees, -1);
    TGeoVals g{7, 7, 7, 7};
    a->CalcGeoAlloc(g);
    ExpectGeo(g, {7, 7, 7, 7});
    EXPECT_EQ(a->GetTtlReturn(), 0);
    EXPECT_EQ(a->GetFees(), 0);
    EXPECT_EQ(a->GetTotalStDev(), 0);
    EXPECT_EQ(a->GetUSCurrencyPercent(), 0);
    EXPECT_EQ(a->GetUSGeoPercent(), 0);
  }
}

TEST_F(AllocReturns, RegionalArraysNeedFourElements) {
  auto a = Alloc(PAT_Basic, "1,0,0,1,0,1,0");
  // The regional outputs accept arrays of other sizes at compile time, so the length is checked at
  // run time. Below, the short array stands in the gains position only, and that alone is enough
  // to throw.
  double three[3] = {};
  TGeoVals g{};
  EXPECT_THROW(a->CalcGeoAlloc(three), ERangeError);
  EXPECT_THROW(a->GetGeoReturns(g, g, g, three, g, g, 2024), ERangeError);
}

// ---------------------------------------------------------------------------------------------
// Library allocations

TEST_F(AllocReturns, LibraryIncomeTypes) {
  struct Case {
    TAclIncType inc;
    bool foreign;
    double IntR, DivR, FDivR;
  };
  // Half of interest 4 is 2 and half of dividend 3 is 1.5. The income type decides which of them
  // count, and the foreign flag moves the dividend to the other output instead of adding it twice.
  const Case cases[] = {
      {ALCINC_INT, false, 2, 0, 0},
      {ALCINC_DIV, false, 0, 1.5, 0},
      {ALCINC_BOTH, false, 2, 1.5, 0},
      {ALCINC_DIV, true, 0, 0, 1.5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.inc) * 10 + k.foreign);
    // Each case adds sub-class 15 anew, so the one from the case before has to go first.
    Reset();
    TLibAssetSubClass* s = AddLib(15, 2, {100, 0, 0, 0}, k.inc);
    s->Int = 4;
    s->Dvd = 3;
    s->ForeignDividend = k.foreign;
    auto a = Alloc(PAT_AA, "15:50~|0.9");
    ReturnFigures r = Get(*a, 2024);
    EXPECT_DOUBLE_EQ(r.IntR, k.IntR);
    EXPECT_DOUBLE_EQ(r.DivR, k.DivR);
    EXPECT_DOUBLE_EQ(r.FDivR, k.FDivR);
    EXPECT_DOUBLE_EQ(r.Fees, 0.9);  // field 2 of the text
  }
}

TEST_F(AllocReturns, LibraryGainsOfFundAndDirectClasses) {
  TLibAssetSubClass* direct = AddLib(15, 2);  // common shares: CG is growth
  direct->CG = 4;
  direct->NAV3 = 9;  // not used
  direct->StD3 = 16;
  direct->ROC = 1;
  TLibAssetSubClass* fund = AddLib(43, 3);  // a mutual fund: realised CG beside NAV growth
  fund->CG = 2;
  fund->NAV3 = 3;
  fund->StD3 = 10;
  fund->ROC = 2;
  fund->TClass = true;
  // Unknown sub-classes are skipped and the rest is not rescaled to 100 %.
  auto a = Alloc(PAT_AA, "15:50~43:50~999:10");  // 999 is no sub-class
  ReturnFigures calc = Calc(*a, 2024, false);
  EXPECT_DOUBLE_EQ(calc.CGR, 1);
  // The direct class gives its gains, 4 x 50 % = 2, and the fund its NAV column, 3 x 50 % = 1.5.
  EXPECT_DOUBLE_EQ(calc.NAVR, 2 + 1.5);
  EXPECT_DOUBLE_EQ(calc.StD, 13);
  // Deviations are averaged by weight, 16 x 50 % + 10 x 50 % = 13, with no correlation taken into
  // account.
  EXPECT_DOUBLE_EQ(calc.ROC, 1.5);
  EXPECT_EQ(calc.OptPrem, 0);
  ReturnFigures show = Calc(*a, 2024, true);
  EXPECT_DOUBLE_EQ(show.CGR, 2 + 1);     // every sub-class's gains
  EXPECT_DOUBLE_EQ(show.NAVR, 4.5 + 1.5);  // and NAV column
  EXPECT_DOUBLE_EQ(show.ROC, 1);         // T-class holdings only
  // Gains 1, growth 3.5 and return of capital 1.5, taken from the calculated figures and not from
  // the shown ones.
  EXPECT_DOUBLE_EQ(a->GetLibTtlReturn(), 1 + 3.5 + 1.5);

  // The NAV and deviation columns follow the class's period.
  LibNAVPeriod[3] = 2;
  fund->NAv10 = 5;
  EXPECT_DOUBLE_EQ(Calc(*a, 2024, false).NAVR, 2 + 2.5);
}

TEST_F(AllocReturns, DividendsGrowAfterTheCurrentYear) {
  TLibAssetSubClass* s = AddLib(15, 2, {100, 0, 0, 0}, ALCINC_DIV);
  s->Dvd = 2;
  s->DvdGR = 10;
  auto a = Alloc(PAT_AA, "15:100");
  // A year before the current one leaves the rate as it is; it is not discounted backwards.
  EXPECT_DOUBLE_EQ(Get(*a, 2020).DivR, 2);
  EXPECT_DOUBLE_EQ(Get(*a, 2024).DivR, 2);
  EXPECT_DOUBLE_EQ(Get(*a, 2025).DivR, 2.2);
  // Growth compounds once for each year after 2024, so two years give 2 x 1.1 x 1.1 = 2.42.
  EXPECT_DOUBLE_EQ(Get(*a, 2026).DivR, 2 * 1.1 * 1.1);
}

TEST_F(AllocReturns, LibraryRegionalReturnsAndSplit) {
  TLibAssetSubClass* s = AddLib(17, 2, {0, 60, 40, 0}, ALCINC_BOTH);
  s->Int = 1;
  s->Dvd = 2;
  s->CG = 5;
  s->ForeignDividend = true;
  TLibAssetSubClass* f = AddLib(43, 3, {100, 0, 0, 0}, ALCINC_INT);
  f->Int = 3;
  f->CG = 1;
  f->NAV3 = 2;
  auto a = Alloc(PAT_AA, "17:50~43:50");
  Geo g = GetGeo(*a, 2024);
  ExpectGeo(g.Int, {1.5, 0.3, 0.2, 0});
  // The regional dividends already contain the foreign ones, so adding both arrays would count
  // them twice. Here 2 x 50 % = 1 is spread 60/40.
  ExpectGeo(g.Div, {0, 0.6, 0.4, 0});
  ExpectGeo(g.FDiv, {0, 0.6, 0.4, 0});
  ExpectGeo(g.CG, {0.5, 0, 0, 0});
  // The fund puts 2 x 50 % = 1 in region 0. The direct class counts its gains as growth, 5 x 50 %
  // = 2.5, spread 1.5 and 1.
  ExpectGeo(g.NAV, {1, 1.5, 1, 0});
  TGeoVals split{};
  a->CalcGeoAlloc(split);  // percent
  ExpectGeo(split, {50, 30, 20, 0});
  // This is a fraction, while CalcGeoAlloc gives percent for a library allocation.
  EXPECT_DOUBLE_EQ(a->GetUSGeoPercent(), 0.3);
}

TEST_F(AllocReturns, StochasticRegionalNAVOfALibraryAllocation) {
  TLibAssetSubClass* s = AddLib(17, 2, {0, 60, 40, 0});
  s->CG = 5;
  AddLib(1, 0, {100, 0, 0, 0});
  StochasticRun = true;
  StochasticMode = 0;
  auto a = Alloc(PAT_AA, "17:50~1:50");
  a->SetRunStD(4);
  // The drawn growth is spread in proportion to the regional NAV growth.
  Geo g = GetGeo(*a, 2024);
  // The draw is random, so the test rebuilds its total and checks only how it is shared out.
  const double drawn = g.NAV[0] + g.NAV[1] + g.NAV[2] + g.NAV[3];
  // With a total of 0 the proportions below would hold trivially and prove nothing.
  ASSERT_NE(drawn, 0);
  ExpectGeo(g.NAV, {0, drawn * 0.6, drawn * 0.4, 0});
  // Without NAV growth it is spread by the allocation's regional split.
  s->CG = 0;
  g = GetGeo(*a, 2024);
  const double d2 = g.NAV[0] + g.NAV[1] + g.NAV[2] + g.NAV[3];
  // Sub-class 1 brings 50 % in region 0, and the other half splits 60/40 into 30 % and 20 %.
  ExpectGeo(g.NAV, {d2 * 0.5, d2 * 0.3, d2 * 0.2, 0});
  // With no deviation the draw is the growth itself.
  s->CG = 5;
  a->SetRunStD(0);
  g = GetGeo(*a, 2024);
  ExpectGeo(g.NAV, {0, 1.5, 1, 0});
}

// ---------------------------------------------------------------------------------------------
// Detailed allocations

TEST_F(AllocReturns, DetailedReturns) {
  BuildHeaders();
  TAssetSubClass* eq = AddDtl(1, 2, 7, GEO_US);  // common shares, a foreign-dividend header
  eq->Int = 1;
  eq->Dvd = 2;
  eq->CG = 6;
  eq->SetNAV(9);
  eq->Fees = 0.5;
  eq->SetStD(15);
  eq->OptPrem = 1;
  TAssetSubClass* fund = AddDtl(2, 4, 14);  // a mutual fund, Canadian
  fund->Dvd = 3;
  fund->CG = 2;
  fund->SetNAV(4);
  fund->Fees = 2;
  fund->ROC = 1;
  TAssetSubClass* dollars = AddDtl(3, 2, 7);
  dollars->Dvd = 50;  // a dollar amount, not a rate
  dollars->DividendsAsDlr = true;
  dollars->Int = 2;
  dollars->CG = 4;
  dollars->Fees = 1;
  // The text after the comma in "2:25,x" is ignored, and so is holding 9, which has no sub-class.
  auto a = Alloc(PAT_Dtl, "1:50|2:25,x|3:25|9:10|");
  ReturnFigures calc = Calc(*a, 2024, false);
  // 1 x 50 % + 2 x 25 %: interest of the holding with dollar dividends still counts here.
  EXPECT_DOUBLE_EQ(calc.IntR, 0.5 + 0.5);
  EXPECT_DOUBLE_EQ(calc.FDivR, 1);       // U.S. holding under a foreign-dividend header
  EXPECT_DOUBLE_EQ(calc.DivR, 0.75);     // the dollar dividends are left out
  EXPECT_DOUBLE_EQ(calc.CGR, 0.5);       // the fund's realised gains
  // 6 x 50 %, 4 x 25 % and 4 x 25 %. The NAV of 9 set on the equity is not used in this variant.
  EXPECT_DOUBLE_EQ(calc.NAVR, 3 + 1 + 1);  // equity gains are growth, beside the fund's NAV
  EXPECT_DOUBLE_EQ(calc.Fees, 0.25 + 0.5 + 0.25);
  EXPECT_DOUBLE_EQ(calc.OptPrem, 0.5);
  EXPECT_DOUBLE_EQ(calc.StD, 7.5);
  EXPECT_DOUBLE_EQ(calc.ROC, 0.25);
  EXPECT_DOUBLE_EQ(a->GetDtlFees(), 1);
  EXPECT_DOUBLE_EQ(a->GetFees(), 1);
  ReturnFigures show = Calc(*a, 2024, true);
  EXPECT_DOUBLE_EQ(show.CGR, 3 + 0.5 + 1);  // the equity's gains now count as gains
  // The shown figures take the NAV column as it stands: 9 x 50 % + 4 x 25 %. Gains are reported
  // apart from it, so the two variants must not be mixed.
  EXPECT_DOUBLE_EQ(show.NAVR, 4.5 + 1);
  EXPECT_EQ(show.ROC, 0);  // no T-class holding
  ReturnFigures r = Get(*a, 2024);
  EXPECT_DOUBLE_EQ(r.CGR, calc.CGR);  // the option premium is dropped
  // The option premium of 0.5 is part of the total even though GetReturns leaves it out, so adding
  // up that method's outputs falls short by this amount.
  EXPECT_DOUBLE_EQ(a->GetTtlReturn(), 1 + 0.75 + 1 + 0.5 + 5 + 0.5 + 0.25);
}

TEST_F(AllocReturns, DetailedRegionalReturnsAndSplit) {
  BuildHeaders();
  TAssetSubClass* us = AddDtl(1, 2, 7, GEO_US);
  us->Dvd = 60;
  us->DvdGR = 100;  // 120 next year: taken as 100 regionally
  us->CG = 4;
  TAssetSubClass* mix = AddDtl(2, 6, 28);  // an ETF with an imported regional mix
  mix->GeoAr = {50, 50, 0, 0};
  mix->Int = 2;
  mix->CG = 1;
  mix->SetNAV(3);
  TAssetSubClass* dollars = AddDtl(3, 2, 7);
  dollars->Int = 5;
  dollars->DividendsAsDlr = true;
  auto a = Alloc(PAT_Dtl, "1:20|2:40|3:40");
  Geo g = GetGeo(*a, 2025);
  // The dividend of 60 doubles to 120 in 2025 but is capped at 100 for the regions, so 20 % of it
  // is 20. The uncapped figure is 24.
  ExpectGeo(g.Div, {0, 20, 0, 0});
  ExpectGeo(g.FDiv, {0, 20, 0, 0});
  ExpectGeo(g.Int, {0.4, 0.4, 0, 0});  // nothing of the dollar holding
  ExpectGeo(g.CG, {0.2, 0.2, 0, 0});
  // The ETF's NAV gives 3 x 40 % = 1.2, halved over two regions, and the U.S. equity adds its
  // gains, 4 x 20 % = 0.8.
  ExpectGeo(g.NAV, {0.6, 0.8 + 0.6, 0, 0});
  EXPECT_DOUBLE_EQ(Calc(*a, 2025, false).FDivR, 24);  // the grown rate itself
  TGeoVals split{};
  a->CalcGeoAlloc(split);  // fractions
  // The dollar holding has no regional returns but keeps its weight in the split: region 0 gets
  // 0.4 from it and 0.2 from the ETF.
  ExpectGeo(split, {0.6, 0.4, 0, 0});
}

TEST_F(AllocReturns, RegionalSplitScales) {
  AddSMAClass("0007,7,Equities: Canada,8233012,0");
  AddSMAClass("0008,8,Equities: U.S.,10076484,1");
  struct Case {
    TPortAllocType kind;
    const char* text;
    TGeoVals split;
  };
  // The scale depends on the kind: a basic allocation gives percent and an SMA one gives
  // fractions, so callers must know the kind before they compare or add splits.
  const Case cases[] = {
      {PAT_Basic, "1,0,0,1,0,1,0", {100, 0, 0, 0}},
      {PAT_SMA, "1,1,1|7:100", {1, 0, 0, 0}},
      {PAT_SMA, "1,1,1|7:40,8:60,9:5,8:-5", {0.4, 0.6, 0, 0}},  // unknown and negative entries skipped
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    auto a = Alloc(k.kind, k.text);
    TGeoVals g{9, 9, 9, 9};
    a->CalcGeoAlloc(g);
    ExpectGeo(g, k.split);
  }
}

TEST_F(AllocReturns, BasicAndSMARegionalReturns) {
  AddSMAClass("0007,7,Equities: Canada,8233012,0");
  AddSMAClass("0008,8,Equities: U.S.,10076484,1");
  auto basic = Alloc(PAT_Basic, "2,1,0.5,3,0,1,0");
  Geo g;
  // The 7s show that a basic allocation does not clear elements 1 to 3, so callers have to pass
  // arrays that are already cleared.
  g.Int = {0, 7, 7, 7};
  basic->GetGeoReturns(g.Int, g.Div, g.FDiv, g.CG, g.NAV, g.ROC, 2024);
  ExpectGeo(g.Int, {2, 7, 7, 7});  // element 0 only
  ExpectGeo(g.Div, {1.5, 0, 0, 0});
  ExpectGeo(g.FDiv, {0.5, 0, 0, 0});
  ExpectGeo(g.NAV, {3, 0, 0, 0});
  // With weights of 25 % and 75 %, interest 2 becomes 0.5 and 1.5, and growth 4 becomes 1 and 3.
  auto sma = Alloc(PAT_SMA, "0,0,0,2,1,0.5,4|7:25,8:75");
  g = GetGeo(*sma, 2024);
  ExpectGeo(g.Int, {0.5, 1.5, 0, 0});
  ExpectGeo(g.Div, {0.375, 1.125, 0, 0});
  ExpectGeo(g.FDiv, {0.125, 0.375, 0, 0});
  ExpectGeo(g.NAV, {1, 3, 0, 0});
}

// ---------------------------------------------------------------------------------------------
// U.S. parts, T-class gains, regions, turnover

TEST_F(AllocReturns, USParts) {
  BuildHeaders();
  AddSMAClass("0008,8,Equities: U.S.,10076484,1");
  AddSMAClass("0007,7,Equities: Canada,8233012,0");
  AddLib(16, 2, {0, 100, 0, 0});         // U.S. common shares
  AddLib(47, 3, {0, 100, 0, 0});         // a U.S. equity fund
  AddLib(49, 3, {40, 60, 0, 0});         // North American: mostly U.S.
  AddLib(55, 5, {0, 50, 50, 0});         // equal values: the first (U.S.) wins
  TAssetSubClass* usEq = AddDtl(1, 2, 7, GEO_US);
  usEq->Currency = CRN_US;
  TAssetSubClass* usFund = AddDtl(2, 4, 14, GEO_US);
  usFund->Currency = CRN_US;
  AddDtl(3, 2, 7, GEO_CA);
  struct Case {
    TPortAllocType kind;
    const char* text;
    double currency, geoEstate, forEstate, geo;
  };
  // The library currency part takes a holding's full weight once the U.S. is its main region: 10 +
  // 20 + 30 + 40 = 100 %. The geographic part uses the region's own share, so the 30 % holding
  // adds only 30 % x 60 % = 0.18.
  const Case cases[] = {
      {PAT_SMA, "1|8:30,7:70,8:-10", 0.3, 0.3, 0, 0.3},
      // Funds (class 3) have no U.S. situs; the other classes count their U.S. region.
      {PAT_AA, "16:10~47:20~49:30~55:40", 1.0, 0.1 + 0.4 * 0.5, 0.1, 0.1 + 0.2 + 0.18 + 0.2},
      {PAT_Dtl, "1:10|2:20|3:70|1:-5", 0.3, 0.1, 0.1, 0.3 - 0.05},
      {PAT_Basic, "1,0,0,1,0,1,0", 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    auto a = Alloc(k.kind, k.text);
    EXPECT_NEAR(a->GetUSCurrencyPercent(), k.currency, 1e-12);
    EXPECT_NEAR(a->GetUSGeoEstatePercent(), k.geoEstate, 1e-12);
    EXPECT_NEAR(a->GetUSForEstatePercent(), k.forEstate, 1e-12);
    // A negative detailed holding is skipped in the other three parts but does lower this one, 0.3
    // - 0.05 = 0.25. For an SMA allocation the negative entry is skipped here too.
    EXPECT_NEAR(a->GetUSGeoPercent(), k.geo, 1e-12);
  }
}

TEST_F(AllocReturns, TClassGainsByRegion) {
  TLibAssetSubClass* lib = AddLib(43, 3, {50, 50, 0, 0});
  lib->CG = 4;
  lib->TClass = true;
  AddLib(44, 3, {100, 0, 0, 0})->CG = 9;  // not a T-class
  TAssetSubClass* own = AddDtl(1, 4, 14, GEO_GLOBAL);
  own->CG = 2;
  own->TClass = true;
  TAssetSubClass* mix = AddDtl(2, 4, 14);
  mix->CG = 10;
  mix->TClass = true;
  mix->GeoAr = {0, 0, 0, 100};
  // The 5s check that the outputs are cleared before anything is added, even for a basic
  // allocation, which has no T-class gains.
  TGeoVals g{5, 5, 5, 5};
  Alloc(PAT_AA, "43:50~44:50")->GetTClassGeoCGRate(g);
  // 4 x 50 % = 2 is halved over the two regions; sub-class 44 is not a T-class, so its gains of 9
  // do not appear.
  ExpectGeo(g, {1, 1, 0, 0});
  Alloc(PAT_Dtl, "1:50|2:10|2:-10")->GetTClassGeoCGRate(g);
  // The global holding gives 2 x 50 % = 1 in region 2 and the mixed one 10 x 10 % = 1 in region 3.
  // The entry of -10 does not cancel it.
  ExpectGeo(g, {0, 0, 1, 1});
  Alloc(PAT_Basic, "1")->GetTClassGeoCGRate(g);
  ExpectGeo(g, {0, 0, 0, 0});
}

TEST(MainRegion, FirstOfEqualValuesWins) {
  struct Case {
    TGeoVals v;
    int index;
    bool isUS;
  };
  const Case cases[] = {
      {{30, 30, 40, 0}, 2, false}, {{50, 50, 0, 0}, 0, false}, {{0, 0, 0, 0}, 0, false},
      {{10, 60, 60, 0}, 1, true},  {{0, 0, 0, 1}, 3, false},
  };
  for (const Case& k : cases) {
    // Both presets are wrong for most cases, so the call has to write both outputs. With all
    // values at 0 the index is 0.
    std::uint8_t index = 9;
    bool isUS = true;
    GetMainRegion(k.v, index, isUS);
    EXPECT_EQ(index, k.index);
    EXPECT_EQ(isUS, k.isUS);
  }
  TGeoVals a{1, 2, 3, 4};
  AddRegionValues(a, {1, 1, 1, 1});
  EXPECT_EQ(a, (TGeoVals{2, 3, 4, 5}));
  ClearRegionValues(a);
  EXPECT_EQ(a, (TGeoVals{0, 0, 0, 0}));
}

TEST_F(AllocReturns, LibraryAverageTurnover) {
  AddLib(15, 2)->SubClassInd = 7;
  AddLib(16, 2)->SubClassInd = 7;
  AddLib(43, 3)->SubClassInd = 14;
  struct Case {
    const char* text;
    double rate;
  };
  // Rates are weighted by holding: 50 % x 10 + 50 % x 20 = 15. In the third case sub-classes 15
  // and 16 share index 7, so their weights are added before the rate applies. In the fourth,
  // sub-class 15 has no rate and adds nothing, leaving 50 % x 7 = 3.5.
  const Case cases[] = {
      {"15:50~43:50|1|15:10~43:20", 15},             // no "=": all by sub-class
      {"15:50~43:50|1|15:10~=14:30~", 5 + 15},        // headers after "="
      {"15:30~16:30~43:40|1|=7:33.333~", 20},         // 60 % x 33.333 rounds to 20
      {"15:50~43:50|1|2.5|43:7", 3.5},                // field 3 a number: field 4
      {"15:100", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_DOUBLE_EQ(Alloc(PAT_AA, k.text)->GetLibAverageTurnoverRate(), k.rate);
  }
}

}  // namespace
}  // namespace zq
