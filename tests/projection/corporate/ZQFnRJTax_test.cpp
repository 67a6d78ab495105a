// The provincial and federal tax of the corporate year engine on the fixture's corporation (its
// first projection year is 2024): each province's tax, deductions, credits and net line, the
// federal rate reductions, Part I tax and the investment-tax-credit pools.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "items/more/ZQFnCorpResidences.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "tests/common/ChartFixture.h"
#include "tests/items/corporate/CorpLinkFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// Lines the engine reads that are not its written lines: they get accounts of their own.
// What a line without a value of the party reads as in these tests.
constexpr double kUnwritten = -999;

const TAcNum kReadLines[] = {anTPPC, anB644, anT31s240, anB31s540, anT31s880, anT602, anB415};

struct TaxPlan : CorpLinkFixture {
  TCorpRunContext c{Model.get()};
  explicit TaxPlan(std::int32_t year = 2024) : CorpLinkFixture(PROD_RJ) {
    AddCorpMoreEntries(*Chart);
    AddCorpDriverEntries(*Chart);
    AddTrustProjectionEntries(*Chart);
    AddCorpProvinceEntries(*Chart);
    for (TAcNum l : kReadLines) Model->Balance->FindOrAdd(AcNumNames[l])->FindOrAdd(year);
    c.MapCorpLineAccounts(true);
    for (TAcNum l : WrittenLines()) {
      c.Lines.Account(l)->FindOrAdd(year - 1);
      c.Lines.Account(l)->FindOrAdd(year);
    }
    c.YearCalc = year;
    c.Lines.SetYear(year);
    c.SetCurrentParty(Corp);
    c.ValRec->FYearNow = 2024;
  }
  TPValPRec& P() { return c.ValRec->P; }
  double Line(TAcNum l) { return c.LineValue(l, kUnwritten); }
  // A residence of the entry with its settings, as the corporation's residence of the year.
  TResidence* Residence(std::int32_t EntryID, const std::vector<std::string>& Settings = {}) {
    TFinItem* item = NewItem(EntryID);
    for (const std::string& s : Settings) item->SpecProps().Add(s);
    item->DecodeSpecProps();
    auto* res = ItemAs<TResidence>(item);
    c.ValRec->Residence = res;
    return res;
  }
  // Taxable income and one small-business amount for every province's choice.
  void Income(double TI, double M) {
    c.ValRec->Y.v360 = TI;
    P().vMin400_405_410_428 = P().vMin400_405_410_428_NS = P().vMin400_405_410_428_PR = M;
    P().vMin400_405_428_ON = M;
  }
  void Pool(TAcNum l, std::int32_t year, double v) { c.Lines.Account(l)->FindOrAdd(year)->SetVal(Corp->ID, v); }
  double PoolAt(TAcNum l, std::int32_t year) { return c.Lines.Account(l)->FindVal(year, Corp->ID); }
};

// ---------------------------------------------------------------------------------------------
// Provincial tax

// Taxable income 100,000 with 20,000 at the small-business rate, foreign income 1,000 with 50 of
// foreign tax: the provinces of the general form, each to its net line and T760.
TEST(CorpProvincialTax, GeneralFormByProvince) {
  struct Case {
    const char* name;
    std::int32_t entry;
    std::vector<std::string> settings;
    TAcNum taxLine, resultLine;
    double tax, net;
  } cases[] = {
      {"Manitoba, film credit", trustproj::kResMB, {"Film=100", "FilmToYear=2030"}, anT5s230, anT5s234, 9600, 9450},
      {"New Brunswick", corpprov::kResNB, {}, anT5s225, anT5s229, 11700, 11650},
      {"Newfoundland and Labrador", corpprov::kResNL, {"DEI=200", "DEIToYear=2024"}, anT5s200, anT5s209, 12500,
       12250},
      {"Nova Scotia, venture capital", trustproj::kResNS, {"VC=1000"}, anT5s215, anT5s224, 11700, 11500},
      {"Prince Edward Island", corpprov::kResPE, {"CorpInv=300", "CorpInvToYear=2023"}, anT5s210, anT5s214, 13000,
       12950},
      {"Nunavut", corpprov::kResNU, {}, anT5s260, anT5s264, 10200, 10150},
      {"Yukon, manufacturing", trustproj::kResYT, {}, anT5s245, anT5s249, 9600, 9500},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TaxPlan p;
    p.Residence(k.entry, k.settings);
    p.Income(100000, 20000);
    p.c.SetLine(anT631_, 1000);
    p.c.SetLine(anT632, 50);
    p.P().v27sB9 = 400;
    p.P().v27sH9 = 800;
    CorpProvincialTax(p.c, false);
    EXPECT_DOUBLE_EQ(p.Line(k.taxLine), k.tax);
    EXPECT_DOUBLE_EQ(p.Line(k.resultLine), k.net);
    EXPECT_DOUBLE_EQ(p.Line(anT760), k.net);
    EXPECT_EQ(p.Line(anT812), kUnwritten);
    EXPECT_DOUBLE_EQ(p.P().vPTax - p.P().vPCred, k.net);
  }
}

TEST(CorpProvincialTax, PoliticalContributionsAndDeductionsAboveTheTax) {
  struct Case {
    const char* name;
    std::int32_t entry;
    std::vector<std::string> settings;
    TAcNum creditLine, resultLine;
    double credit, result, vPTax;
  } cases[] = {
      // 0.75 x 200 + 0.5 x 900 + 0.33333 x 400, below the cap of 1,000; the tax may go negative.
      {"Alberta", corpprov::kResAB, {}, anTAs074, anTAs080, 733.332, -733.332, -733.332},
      // 1.0 x 100 + 0.5 x 800 + 0 x 600: the cap.
      {"Northwest Territories", corpmore::kResNT, {}, anT5s700, anT5s254, 500, -500, -500},
      {"Nunavut", corpprov::kResNU, {}, anT5s725, anT5s264, 500, -500, -500},
      // The cap of 500; the tax is held at 0 and the film credit makes the net negative.
      {"British Columbia", corpmore::kResBC, {"Film=100", "FilmToYear=2030"}, anT5s653, anT5s244, 500, -100, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TaxPlan p;
    p.Residence(k.entry, k.settings);
    p.c.SetLine(anTPPC, 1500);
    CorpProvincialTax(p.c, false);
    EXPECT_DOUBLE_EQ(p.Line(k.creditLine), k.credit);
    EXPECT_DOUBLE_EQ(p.Line(k.resultLine), k.result);
    EXPECT_DOUBLE_EQ(p.P().vPTax, k.vPTax);
    EXPECT_DOUBLE_EQ(p.Line(anT812), -k.result);
    EXPECT_EQ(p.Line(anT760), kUnwritten);
  }
}

TEST(CorpProvincialTax, NoNetAmountAndNoResidenceLeaveTheNetLines) {
  for (bool residence : {true, false}) {
    SCOPED_TRACE(residence);
    TaxPlan p;
    if (residence) p.Residence(trustproj::kResMB);
    p.c.SetLine(anT760, 7);
    p.c.SetLine(anT812, 9);
    p.P().vPTax = p.P().vPDed = p.P().vPCred = 5;
    p.Income(0, 0);
    CorpProvincialTax(p.c, false);
    EXPECT_EQ(p.Line(anT760), 7);
    EXPECT_EQ(p.Line(anT812), 9);
    EXPECT_EQ(p.P().vPTax, 0);
    EXPECT_EQ(p.P().vPDed, 0);
    EXPECT_EQ(p.P().vPCred, 0);
    EXPECT_EQ(p.Line(anT5s230), residence ? 0 : kUnwritten);
  }
}

TEST(CorpProvincialTax, SaskatchewanSmallBusinessRateByYearAndYearEnd) {
  struct Case {
    std::int32_t year, lifeExpMonth;
    double rate;
  } cases[] = {{2024, 12, 0.01}, {2025, 6, 0.01}, {2025, 7, 0.02}, {2026, 6, 0.02}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.year) + "/" + std::to_string(k.lifeExpMonth));
    TaxPlan p(k.year);
    p.Corp->LifeExp = EncodeDate(2060, k.lifeExpMonth, 30);
    p.Residence(corpdriver::kSaskatchewan);
    p.Income(10000, 10000);
    CorpProvincialTax(p.c, false);
    EXPECT_DOUBLE_EQ(p.Line(anT5s235), k.rate * 10000);
  }
}

TEST(CorpProvincialTax, BritishColumbiaMiningCreditEndsWith2016) {
  for (std::int32_t year : {2016, 2017}) {
    SCOPED_TRACE(year);
    TaxPlan p(year);
    p.c.ValRec->FYearNow = year;
    p.Residence(corpmore::kResBC, {"MinEx=300", "MinExToYear=2030"});
    p.Income(100000, 0);
    CorpProvincialTax(p.c, false);
    EXPECT_EQ(p.Line(anT5s673), year == 2016 ? 300 : 0);
  }
}

TEST(CorpProvincialTax, AlbertaHoldingCorporationGetsNoSmallBusinessDeduction) {
  for (bool holding : {false, true}) {
    SCOPED_TRACE(holding);
    TaxPlan p;
    p.Corp->fHolding = holding;
    p.Residence(corpprov::kResAB, {"X=100"});
    p.Income(100000, 0);
    p.c.ValRec->Y.v400 = 30000;
    p.c.ValRec->Y.v426 = 50000;
    CorpProvincialTax(p.c, false);
    EXPECT_DOUBLE_EQ(p.Line(anTAs070), holding ? 0 : 0.06 * 30000);
    EXPECT_DOUBLE_EQ(p.Line(anT760), 8000 - 100 - (holding ? 0 : 1800));
  }
}

// The carry-forward brought into the first projection year and the year's addition are claimed
// against the tax left after the other deductions; the pool's entries change in the second run
// only, and what is not claimed stays for later years.
TEST(CorpProvincialTax, BritishColumbiaVentureCapitalPool) {
  struct Case {
    const char* name;
    double TI, claim, left;
  } cases[] = {
      {"all claimed", 100000, 1500, 0},
      {"limited by the tax", 10000, 1200, 300},  // 0.12 x 10,000
  };
  for (const Case& k : cases) {
    for (bool first : {true, false}) {
      SCOPED_TRACE(std::string(k.name) + (first ? " first run" : " second run"));
      TaxPlan p;
      p.Residence(corpmore::kResBC, {"VenCapCfwd=1000", "VenCap=500"});
      p.Income(k.TI, 0);
      p.Pool(anT5s656_, 2024, 0);
      CorpProvincialTax(p.c, first);
      EXPECT_DOUBLE_EQ(p.Line(anT5s656), k.claim);
      EXPECT_DOUBLE_EQ(p.P().vPDed, k.claim);
      EXPECT_DOUBLE_EQ(p.PoolAt(anT5s656_, 2024), first ? 1000 : k.left);
    }
  }
  // In a later year the earlier entries are used oldest first.
  TaxPlan p(2025);
  p.Residence(corpmore::kResBC, {"VenCapCfwd=1000", "VenCap=500"});
  p.Income(5000, 0);  // a tax of 600
  p.Pool(anT5s656_, 2023, 400);
  p.Pool(anT5s656_, 2024, 700);
  CorpProvincialTax(p.c, false);
  EXPECT_DOUBLE_EQ(p.Line(anT5s656), 600);
  EXPECT_EQ(p.PoolAt(anT5s656_, 2023), 0);
  EXPECT_EQ(p.PoolAt(anT5s656_, 2024), 500);
}

TEST(CorpProvincialTax, OntarioKeepsItsAccumulatorsAtZero) {
  TaxPlan p;
  p.Residence(corpmore::kResON, {"OIDMTC=100", "Film=50", "FilmToYear=2030"});
  p.Income(100000, 20000);
  p.P().v27sB9 = 1000;
  p.P().v7sL = 1000;
  p.P().v632 = 60;
  CorpProvincialTax(p.c, false);
  const double basic = 0.115 * 100000, reduction = 0.083 * 20000, a = 0.015 * 1000, b = 60;
  EXPECT_DOUBLE_EQ(p.Line(anT5s402), reduction);
  EXPECT_DOUBLE_EQ(p.Line(anT5s290), basic - reduction - a - b - 50 - 100);
  EXPECT_DOUBLE_EQ(p.Line(anT760), p.Line(anT5s290));
  EXPECT_EQ(p.P().vPTax, 0);
  EXPECT_EQ(p.P().vPDed, 0);
}

TEST(CorpProvincialTax, QuebecCreditsComeFromTheSettingsText) {
  TaxPlan p;
  TResidence* qc = p.Residence(corpmore::kResQC, {"Log=40", "LogToYear=2030"});
  qc->SpecProps().SetValue("Film", "250.5");
  qc->SpecProps().SetValue("X", "many");  // not a number: 0
  p.Income(100000, 20000);
  p.P().v300 = 110000;
  p.P().v320 = 10000;
  CorpProvincialTax(p.c, false);
  EXPECT_DOUBLE_EQ(p.Line(anTQs299), 100000);
  EXPECT_DOUBLE_EQ(p.Line(anTQs420ab), 0.032 * 20000 + 0.115 * 80000);
  EXPECT_DOUBLE_EQ(p.Line(anTQs425), 11500 - 40);
  EXPECT_DOUBLE_EQ(p.Line(anTQs440ga), 250.5);
  EXPECT_EQ(p.Line(anTQs440p), 0);
  EXPECT_DOUBLE_EQ(p.Line(anTQsQIT), 11500 - 40 - 250.5);
  EXPECT_DOUBLE_EQ(p.Line(anT760), 11500 - 40 - 250.5);
}

// ---------------------------------------------------------------------------------------------
// Federal tax

// A corporation without flags: the general rate reduction, the abatement, the first pool's credit
// against the tax left, Part I tax and the totals.
TEST(CorpFederalTax, WorkedYearToTheTotalTax) {
  TaxPlan p;
  p.c.ValRec->Y.v360 = 100000;
  p.c.SetLine(anT31s240, 1000);
  p.c.SetLine(anT710, 100);
  p.c.SetLine(anT712, 200);
  p.c.SetLine(anT760, 12000);
  CorpFederalTax(p.c, false);
  EXPECT_DOUBLE_EQ(p.Line(anT639), 13000);
  EXPECT_EQ(p.Line(anT550), 38000);
  EXPECT_DOUBLE_EQ(p.Line(anT608), 10000);
  EXPECT_DOUBLE_EQ(p.P().vP1Tax, 38000);
  EXPECT_DOUBLE_EQ(p.Line(anT31s260), 1000);
  EXPECT_EQ(p.Line(anT31s310), 0);
  EXPECT_EQ(p.Line(anT652), 1000);
  EXPECT_EQ(p.Line(anT700), 14000);
  EXPECT_EQ(p.Line(anT750), 14300);
  EXPECT_EQ(p.P().v770, 26300);
  EXPECT_EQ(p.Line(anT600), 0);
  EXPECT_EQ(p.P().v600, 0);
}

TEST(CorpFederalTax, RateReductionsByFlags) {
  // -1 marks a line the step leaves as it was.
  struct Case {
    const char* name;
    std::initializer_list<TCorpFlag> flags;
    double t638, t639, t604;
  } cases[] = {
      {"CCPC", {CORPF_CCPC}, 0.13 * (10000 - 2000 - 500), -1, 0.10667 * 500},
      {"CCPC, mortgage investment", {CORPF_CCPC, CORPF_MORTG}, -1, -1, 0.10667 * 500},
      {"other corporation", {}, -1, 0.13 * 10000, -1},
      {"mortgage investment", {CORPF_MORTG}, -1, -1, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TaxPlan p;
    for (TCorpFlag f : k.flags) p.Corp->CorpFlags.Include(f);
    for (TAcNum l : {anT638, anT639, anT604}) p.c.SetLine(l, -1);
    p.c.ValRec->Y.v360 = 10000;
    p.P().vMin400_405_410_428 = 2000;
    p.P().vAii = 500;
    CorpFederalTax(p.c, true);
    EXPECT_DOUBLE_EQ(p.Line(anT638), k.t638);
    EXPECT_DOUBLE_EQ(p.Line(anT639), k.t639);
    EXPECT_DOUBLE_EQ(p.Line(anT604), k.t604);
  }
  // A CCPC's taxable income below its small-business amount gives a negative T604.
  {
    TaxPlan p;
    p.Corp->CorpFlags.Include(CORPF_CCPC);
    p.c.ValRec->Y.v360 = 1000;
    p.P().vMin400_405_410_428 = 2000;
    p.P().vAii = 500;
    CorpFederalTax(p.c, true);
    EXPECT_DOUBLE_EQ(p.Line(anT604), 0.10667 * -1000);
    EXPECT_EQ(p.Line(anT638), 0);
  }
  // Rounded abatement lines; the logging credit at most 6.6667 % of taxable income.
  TaxPlan p;
  p.c.ValRec->Y.v360 = 1001.3;
  p.c.SetLine(anT432, 31);
  p.c.SetLine(anT5s651, 100);
  CorpFederalTax(p.c, true);
  EXPECT_EQ(p.Line(anT550), 380);
  EXPECT_EQ(p.Line(anT560), 2);
  EXPECT_DOUBLE_EQ(p.Line(anT640), 0.066667 * 1001.3);
}

// The second pool's limit: taxable income 6,500,000 and a business limit of 500,000 leave a base
// of 5,350,000; K = 0.2 x |X - 500,000| + 0.35 x 5,350,000, at most 2,000,000.
TEST(CorpFederalTax, SecondPoolLimit) {
  struct Case {
    double X, t540;
  } cases[] = {{0, 0}, {1000000, 1000000}, {2500000, 2000000}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.X);
    TaxPlan p;
    p.c.ValRec->Y.v360 = 6500000;
    p.c.SetLine(anT410, 500000);
    p.c.SetLine(anB31s540, k.X);
    CorpFederalTax(p.c, true);
    EXPECT_EQ(p.Line(anT31s540), k.t540);
  }
}

// With no Part I tax left every credit is refunded: 0.4 x U from the first pool, 0.8 x the part
// of A above P plus P from the second. An entry of year - 20 expires: shown, not used.
TEST(CorpFederalTax, PoolsRefundWhenTheTaxIsCoveredAndExpireAfter20Years) {
  for (bool first : {true, false}) {
    SCOPED_TRACE(first);
    TaxPlan p;
    p.Pool(anT31s319, 2004, 100);
    p.Pool(anT31s319, 2010, 50);
    p.c.SetLine(anT31s240, 600);
    p.c.SetLine(anT31s250, 400);
    p.c.SetLine(anB31s540, 1000);
    p.c.SetLine(anT31s550, 500);
    p.Pool(anT31s889, 2010, 70);
    CorpFederalTax(p.c, first);
    EXPECT_EQ(p.Line(anT31s218), 150);
    EXPECT_EQ(p.Line(anT31s219), 100);
    EXPECT_EQ(p.Line(anT31s220), 50);
    EXPECT_EQ(p.Line(anT31s260), 0);
    EXPECT_DOUBLE_EQ(p.Line(anT31s310), 400);
    EXPECT_EQ(p.Line(anT31s540), 1000);
    EXPECT_DOUBLE_EQ(p.Line(anT31s610), 0.8 * 500 + 1000);
    EXPECT_DOUBLE_EQ(p.Line(anT780), 400 + 1400);
    // The refund comes out of the 2010 entry first, then out of the year's additions.
    EXPECT_DOUBLE_EQ(p.Line(anT31s320), 650);
    EXPECT_EQ(p.PoolAt(anT31s319, 2010), first ? 50 : 0);
    EXPECT_DOUBLE_EQ(p.PoolAt(anT31s319, 2024), first ? 0 : 650);
    EXPECT_EQ(p.PoolAt(anT31s319, 2004), 100);
    EXPECT_EQ(p.Line(anT31s890), 70);  // no refund from the third pool
    EXPECT_EQ(p.Line(anT700), 0);
  }
}

}  // namespace
}  // namespace zqtest
