// The trust year engine's order of steps over recording steps: the order of both runs, the steps
// that only one run or only some trusts and years take, and the one place where Changed is set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ZQFnParty_Corp.h"
#include "model/ZQFnCurrent.h"
#include "projection/trust/ZQFnGQReturn.h"
#include "tests/projection/trust/TrustTestKit.h"

namespace zqtest {
namespace {

using namespace zq;

// Steps that record their names; the reduce-incomes calls record "Reduce" (with the settlor's
// position) and answer Answer(FirstRun, position).
struct RecordingSteps {
  std::vector<std::string> Names;
  std::function<bool(bool FirstRun, int Settlor)> Answer = [](bool, int) { return false; };
  TTrustSteps Table() {
    TTrustSteps s;
    auto rec = [this](const char* name) {
      return [this, name](TrustRunContext&, bool) { Names.push_back(name); };
    };
    s.PromissoryNotes = rec("1");
    s.PortfolioIncome = rec("2");
    s.Fees = rec("3");
    s.PensionContributions = rec("4");
    s.OpeningPools = rec("5open");
    s.PersonalPropertyLossPool = rec("5lpp");
    s.ReservesAndDonatedSecurities = rec("6");
    s.CapitalGains = rec("7");
    s.Designations = rec("8");
    s.LossPoolsAndTaxableIncome = rec("9");
    s.FederalTax = rec("10");
    s.MinimumTaxFirstPart = rec("11");
    s.FederalTaxAfterMinimumTax = rec("12");
    s.MinimumTaxSecondPart = rec("12min");
    s.Schedule10 = rec("13");
    s.ProvincialTax = rec("14");
    s.ReturnTotals = rec("15");
    s.TaxByPeriod = rec("16");
    s.Schedules3And4 = rec("17");
    s.PayDownLiabilities = rec("paydown");
    s.IncomePools = rec("19");
    s.SettlorsIncomeAllocation = rec("settlorsAlloc");
    s.DistributeIncome = rec("distribute");
    s.AllocationByType = rec("byType");
    s.SettlorsPOWNext = rec("settlorsNext");
    s.CashPay = rec("cash");
    s.ReduceIncomesToPayCash = [this](TrustRunContext& c, bool FirstRun, TPValSettlor* st) {
      const int pos = st ? int(st - c.ValRec->TrustSettlors.data()) : -1;
      Names.push_back(pos < 0 ? "Reduce" : "Reduce" + std::to_string(pos));
      return Answer(FirstRun, pos);
    };
    s.CapitalAllocation = rec("capital");
    s.CashDistributionLines = rec("E1");
    s.SettlorsPortfolioPays = rec("settlorsPays");
    s.PromissoryNotePool = rec("L1");
    s.PortfolioAndNetWorth = rec("22");
    s.TrustValue = rec("23");
    return s;
  }
  std::string Joined() const {
    std::string r;
    for (const auto& n : Names) r += (r.empty() ? "" : " ") + n;
    return r;
  }
};

struct EngineFixture {
  PlanFixture fx{PROD_GQ};
  TrustRunContext c{fx.Model.get()};
  EngineFixture() {
    c.YearCalc = 2025;
    c.SetCurrentTrust(fx.Trust);
  }
};

const char* const kReturn = "1 2 3 4 5lpp 6 7 8 9 10 11 12 12min 13 14 15 16 17";

TEST(TrustEngine, OrderOfTheStepsInBothRuns) {
  struct Case {
    const char* name;
    bool firstRun, fullYear;
    std::string steps;
  } cases[] = {
      {"first run", true, false,
       std::string(kReturn) + " 19 settlorsAlloc byType settlorsNext cash Reduce settlorsAlloc capital cash E1 L1 22 23"},
      {"second run", false, false,
       std::string(kReturn) + " paydown 19 settlorsAlloc byType settlorsNext cash Reduce settlorsAlloc capital cash E1"
                              " Reduce settlorsNext settlorsPays L1 paydown 22 23"},
      {"first run of the full-year balance", true, true, std::string(kReturn) + " 19 settlorsAlloc byType settlorsNext 22 23"},
      {"second run of the full-year balance", false, true,
       std::string(kReturn) + " 19 settlorsAlloc byType settlorsNext 22 23"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EngineFixture f;
    RecordingSteps rec;
    TTrustStepsGuard g(rec.Table());
    TFullYearPassGuard full(k.fullYear);
    bool changed = false;
    CalcTrustYear(f.c, k.firstRun, 0, changed);
    EXPECT_EQ(rec.Joined(), k.steps);
  }
}

TEST(TrustEngine, StepsThatOnlySomeTrustsAndYearsTake) {
  struct Case {
    const char* name;
    std::function<void(EngineFixture&)> setUp;
    const char* present;
    const char* absent;
  } cases[] = {
      {"the trust's first calculation year opens its pools", [](EngineFixture& f) { f.c.ValRec->FYearNow = 2025; },
       "5open", nullptr},
      {"a later year does not", [](EngineFixture& f) { f.c.ValRec->FYearNow = 2024; }, nullptr, "5open"},
      {"a trust that distributes automatically", [](EngineFixture& f) { f.fx.Trust->AutoWD = true; }, "distribute",
       nullptr},
      {"a trust that does not", [](EngineFixture&) {}, nullptr, "distribute"},
      {"a joint venture without a value item is not valued", [](EngineFixture& f) { f.fx.Trust->fRelStatus = 160; },
       nullptr, "23"},
      {"a spousal trust in its deemed-disposition year skips the minimum tax",
       [](EngineFixture& f) {
         f.fx.Trust->SetTrType(TRTYPE_SPOUSAL);
         f.fx.Trust->SetDeemDisp(EncodeDate(2025, 6, 1));
       },
       nullptr, "11"},
      {"a family trust in that year does not",
       [](EngineFixture& f) {
         f.fx.Trust->SetTrType(TRTYPE_FAMILY);
         f.fx.Trust->SetDeemDisp(EncodeDate(2025, 6, 1));
       },
       "11", nullptr},
      {"a spousal trust in another year does not",
       [](EngineFixture& f) {
         f.fx.Trust->SetTrType(TRTYPE_SPOUSAL);
         f.fx.Trust->SetDeemDisp(EncodeDate(2030, 6, 1));
       },
       "12min", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EngineFixture f;
    k.setUp(f);
    RecordingSteps rec;
    TTrustStepsGuard g(rec.Table());
    bool changed = false;
    CalcTrustYear(f.c, false, 0, changed);
    const std::string all = " " + rec.Joined() + " ";
    if (k.present) {
      EXPECT_NE(all.find(std::string(" ") + k.present + " "), std::string::npos) << all;
    }
    if (k.absent) {
      EXPECT_EQ(all.find(std::string(" ") + k.absent + " "), std::string::npos) << all;
    }
    if (k.absent && std::string(k.absent) == "11") {
      EXPECT_EQ(all.find(" 12min "), std::string::npos) << all;
    }
  }
}

TEST(TrustEngine, OnlyTheSecondRunsLastReduceCallsSetChanged) {
  struct Case {
    const char* name;
    bool firstRun;
    int settlors;
    std::function<bool(bool FirstRun, int Settlor, int Call)> answer;
    bool changedBefore, changedAfter;
    const char* reduceCalls;
  } cases[] = {
      {"a first run's change is not reported", true, 0, [](bool, int, int) { return true; }, false, false, "Reduce"},
      {"the second run's first call is not used", false, 0, [](bool, int, int call) { return call == 0; }, false, false,
       "Reduce Reduce"},
      {"the second run's second call is", false, 0, [](bool, int, int call) { return call == 1; }, false, true,
       "Reduce Reduce"},
      {"Changed is never cleared", false, 0, [](bool, int, int) { return false; }, true, true, "Reduce Reduce"},
      {"one settlor: one call for the trust", false, 1, [](bool, int, int call) { return call == 1; }, false, true,
       "Reduce Reduce"},
      {"two settlors: a change of the first settlor counts", false, 2,
       [](bool, int settlor, int call) { return call >= 2 && settlor == 0; }, false, true,
       "Reduce0 Reduce1 Reduce0 Reduce1"},
      {"two settlors: a change of the last settlor counts", false, 2,
       [](bool, int settlor, int call) { return call >= 2 && settlor == 1; }, false, true,
       "Reduce0 Reduce1 Reduce0 Reduce1"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EngineFixture f;
    f.c.ValRec->TrustSettlors.resize(std::size_t(k.settlors));
    RecordingSteps rec;
    int call = 0;
    rec.Answer = [&](bool FirstRun, int settlor) { return k.answer(FirstRun, settlor, call++); };
    TTrustStepsGuard g(rec.Table());
    bool changed = k.changedBefore;
    CalcTrustYear(f.c, k.firstRun, 0, changed);
    EXPECT_EQ(changed, k.changedAfter);
    std::string reduce;
    for (const auto& n : rec.Names)
      if (n.rfind("Reduce", 0) == 0) reduce += (reduce.empty() ? "" : " ") + n;
    EXPECT_EQ(reduce, k.reduceCalls);
  }
}

TEST(TrustEngine, EveryStepIsBuiltAndTheClosingLinesFollowTheFlow) {
  for (bool firstRun : {true, false}) {
    SCOPED_TRACE(firstRun);
    EngineFixture f;
    f.c.MapTrustLineAccounts(true);
    TGqReturn r(f.c);
    r.Set(anI1, 1000);
    r.Set(anE1, 300);
    bool changed = false;
    EXPECT_NO_THROW(CalcTrustYear(f.c, firstRun, 0, changed));
    EXPECT_NEAR(r.L(anNW), r.L(anA1) - r.L(anL1), 1e-9);
    EXPECT_NEAR(r.L(anCF), r.L(anI1) - r.L(anE1), 1e-9);
    EXPECT_EQ(f.c.md->CurrentTaxRate, 0) << "no taxable income: the rate does not divide by zero";
  }
}

}  // namespace
}  // namespace zqtest
