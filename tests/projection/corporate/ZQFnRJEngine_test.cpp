// The year engine's order of steps over recording steps: what each kind of party runs in each
// run, where Changed is set, and the pay-down outside the full-year run; the steps built with the
// engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// Steps that record their names; the two change sites answer PayCash and Correct.
struct RecordingSteps {
  std::vector<std::string> Calls;
  bool PayCash = false, Correct = false;
  TCorpSteps Table() {
    TCorpSteps s;
    auto step = [this](const char* name) {
      return [this, name](TCorpRunContext&, bool) { Calls.push_back(name); };
    };
    s.PartnershipInterests = step("1");
    s.JointVentureExpenses = step("2");
    s.OwnNotesInterest = step("2n");
    s.ConnectedShareholdings = step("3");
    s.ClearConnectedDividendLines = step("4");
    s.ReceivedFromConnected = step("4r");
    s.OpeningInvestmentIncome = step("5");
    s.PortfolioIncome = step("6");
    s.PortfolioFees = step("7");
    s.IncomeStatement = step("8");
    s.NetIncomeAndPensions = step("9");
    s.Donations = step("10don");
    s.CapitalDividendAndPartIV = step("10iv");
    s.CapitalGains = step("10cg");
    s.LossPools = step("10loss");
    s.TaxableIncome = step("10ti");
    s.SmallBusinessDeduction = step("10sbd");
    s.ManufacturingDeduction = step("10mp");
    s.ProvincialTax = step("10prov");
    s.FederalTax = step("10fed");
    s.DesignatedDividends = step("10dd");
    s.RefundableDividendTax = step("10rdtoh");
    s.SummaryLines = step("11");
    s.Schedule1Lines = step("12");
    s.OwnShareRedemptions = step("13rdm");
    s.DividendsFromPools = step("13div");
    s.PayDownLiabilities = step("paydown");
    s.WindUpDividendsAndCDALoans = step("13wu");
    s.Schedule3DividendLines = step("13s3");
    s.RefundReRun = step("13rerun");
    s.RetainedEarnings = step("13re");
    s.CashDividendsPaid = step("13cash");
    s.AfterCashDividends = step("13after");
    s.JointVenturePortfolioNext = step("14next");
    s.JointVenturePaidToPartners = step("14paid");
    s.JointVentureLiabilities = step("14liab");
    s.NetWorth = step("14nw");
    s.Valuation = step("15");
    s.HeldShareYearRecords = step("16");
    s.PayCashDividendsFromItems = [this](TCorpRunContext&, bool) {
      Calls.push_back("paycash");
      return PayCash;
    };
    s.CorrectPOWNextForAutoWD = [this](TCorpRunContext&, bool) {
      Calls.push_back("correct");
      return Correct;
    };
    return s;
  }
};

struct EnginePlan {
  PlanFixture fx{PROD_RJ};
  TCorpRunContext ctx{fx.Model.get()};
  RecordingSteps rec;
  std::vector<std::string> Run(TParticipant* p, bool FirstRun, bool& Changed) {
    rec.Calls.clear();
    TCorpStepsGuard g(rec.Table());
    ctx.SetCurrentParty(p);
    CalcCorporationYear(ctx, FirstRun, 0, Changed);
    return rec.Calls;
  }
};

using Steps = std::vector<std::string>;

TEST(CorpEngine, OrderOfStepsByPartyAndRun) {
  const Steps corpFirst = {"1", "2", "2n", "3", "4", "4r", "5", "6", "7", "8", "9", "10don", "10iv", "10cg",
                           "10loss", "10ti", "10sbd", "10mp", "10prov", "10fed", "10dd", "11", "12",
                           "13rdm", "13div", "13wu", "13s3", "13re", "13cash", "13after", "15", "16"};
  const Steps corpSecond = {"1", "2", "2n", "3", "4", "4r", "5", "6", "7", "8", "9", "10don", "10iv", "10cg",
                            "10loss", "10ti", "10sbd", "10mp", "10prov", "10fed", "10dd", "11", "13rdm",
                            "13div", "paydown", "13wu", "13s3", "13re", "13cash", "paycash", "correct", "13after",
                            "15", "16"};
  const Steps ccpcSecond = {"1", "2", "2n", "3", "4", "4r", "5", "6", "7", "8", "9", "10don", "10iv", "10cg",
                            "10loss", "10ti", "10sbd", "10mp", "10prov", "10fed", "10dd", "10rdtoh", "11",
                            "13rdm", "13div", "paydown", "13wu", "13s3", "13rerun", "13re", "13cash",
                            "paycash", "correct", "13after", "15", "16"};
  const Steps jv160 = {"2", "4", "5", "7", "8", "9", "11"};
  const Steps jv161First = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10don", "10iv", "10cg", "10loss",
                            "10ti", "10sbd", "10mp", "10prov", "10fed", "10dd", "11", "12", "14next", "14paid",
                            "14liab", "14nw", "15"};
  const Steps jv161Second = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10don", "10iv", "10cg", "10loss",
                             "10ti", "10sbd", "10mp", "10prov", "10fed", "10dd", "11", "14next", "paycash", "14paid",
                             "paydown", "14liab", "14nw", "15"};
  EnginePlan p;
  bool changed = false;
  EXPECT_EQ(p.Run(p.fx.Corp, true, changed), corpFirst);
  EXPECT_EQ(p.Run(p.fx.Corp, false, changed), corpSecond);
  p.fx.Corp->CorpFlags.Include(CORPF_CCPC);
  EXPECT_EQ(p.Run(p.fx.Corp, false, changed), ccpcSecond);
  EXPECT_EQ(p.Run(p.fx.JV, true, changed), jv160);
  EXPECT_EQ(p.Run(p.fx.JV, false, changed), jv160);
  p.fx.JV->fRelStatus = 161;
  EXPECT_EQ(p.Run(p.fx.JV, true, changed), jv161First);
  EXPECT_EQ(p.Run(p.fx.JV, false, changed), jv161Second);
  EXPECT_FALSE(changed);
}

TEST(CorpEngine, ChangedIsSetOnlyAtTheCashDividendSitesOfTheSecondRun) {
  struct Case {
    const char* name;
    bool jv161, firstRun, payCash, correct, changed;
    int correctCalls;
  } cases[] = {
      {"first run", false, true, true, true, false, 0},
      {"paid from items", false, false, true, true, true, 0},
      {"portfolio corrected", false, false, false, true, true, 1},
      {"nothing moved", false, false, false, false, false, 1},
      {"joint venture paid", true, false, true, true, true, 0},
      {"joint venture, nothing paid", true, false, false, true, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EnginePlan p;
    p.fx.JV->fRelStatus = 161;
    p.rec.PayCash = k.payCash;
    p.rec.Correct = k.correct;
    bool changed = false;
    const Steps calls = p.Run(k.jv161 ? static_cast<TParticipant*>(p.fx.JV) : p.fx.Corp, k.firstRun, changed);
    EXPECT_EQ(changed, k.changed);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "correct"), k.correctCalls);
    // The engine never clears the flag.
    bool set = true;
    p.rec.PayCash = p.rec.Correct = false;
    p.Run(k.jv161 ? static_cast<TParticipant*>(p.fx.JV) : p.fx.Corp, k.firstRun, set);
    EXPECT_TRUE(set);
  }
}

TEST(CorpEngine, NoPayDownInTheFullYearRun) {
  EnginePlan p;
  p.fx.JV->fRelStatus = 161;
  TFullYearPassGuard full(true);
  for (TParticipant* party : {static_cast<TParticipant*>(p.fx.Corp), static_cast<TParticipant*>(p.fx.JV)})
    for (bool first : {true, false}) {
      bool changed = false;
      const Steps calls = p.Run(party, first, changed);
      EXPECT_EQ(std::count(calls.begin(), calls.end(), "paydown"), 0);
      // A corporation covers no shortfall in the full-year run; a joint venture still pays.
      const bool jvSecond = party == p.fx.JV && !first;
      EXPECT_EQ(std::count(calls.begin(), calls.end(), "paycash"), jvSecond ? 1 : 0);
    }
}

TEST(CorpEngine, TheStepsBuiltWithTheEngine) {
  PlanFixture fx{PROD_RJ};
  TCorpRunContext c{fx.Model.get()};
  c.MapCorpLineAccounts(true);
  for (TAcNum l : WrittenLines()) c.Lines.Account(l)->FindOrAdd(2024);
  fx.Model->Balance->FindOrAdd("E1_JP_AC")->FindOrAdd(2024)->SetVal(300, 70);
  c.YearCalc = 2024;
  c.Lines.SetYear(2024);
  c.SetCurrentParty(fx.Corp);
  c.SetLine(anE1, 30);
  c.SetLine(anT3s2G, 9);
  CorpJointVentureExpenses(c, true);
  CorpClearConnectedDividendLines(c, true);
  EXPECT_EQ(c.LineValue(anE1, -1), 100);
  EXPECT_EQ(c.LineValue(anE1_JP, -1), 70);
  EXPECT_EQ(c.LineValue(anT3s2G, -1), 0);
  EXPECT_EQ(c.LineValue(anT3s260, -1), 0);
  // Every step is built: both runs of the corporation go through without a pending call.
  bool changed = false;
  EXPECT_NO_THROW(CalcCorporationYear(c, true, 0, changed));
  EXPECT_NO_THROW(CalcCorporationYear(c, false, 1, changed));
}

}  // namespace
}  // namespace zqtest
