// The automatic-withdrawal solver: two retired principals over 30 years, three retirement and two
// asset sources each, and a scripted personal engine that sets each principal's cash position of
// a year to income plus draws less expenses. Against a baseline that makes, in the same run, the
// same number of year clones, balance restores and engine runs without the solver's source lists
// and draws. Target (Release): the solver at most 2 times the baseline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "pipeline/ZQFnAutoWDRun.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"

namespace {

using namespace zq;
constexpr std::int32_t kFirst = 2030;
constexpr std::int32_t kLast = 2059;  // 30 years
constexpr double kExpense = 60000;

struct SolverBenchPlan {
  zqtest::PlanFixture fx;
  zqtest::FakeEngine engine;
  TEngineCallsGuard engineCalls{engine.Table()};
  TRecalcCallsGuard recalcCalls{zqtest::QuietRecalcCalls()};
  std::map<TParticipant*, TFinItem*> cash;
  std::map<TParticipant*, std::vector<TFinItem*>> draws;  // withdrawal children
  std::map<TFinItem*, std::pair<TFinItem*, double>> holds;  // source -> (withdrawal child, yearly value)
  int singleYearRuns = 0;
  std::map<std::int32_t, int> runsByYear;

  SolverBenchPlan() {
    TEntry* cashEntry = fx.AddEntry(autowd::kCashPositionEntry, 0, 2);
    int entry = 400;
    for (TParticipant* p : {fx.Paul, fx.Mary}) {
      p->SetTaxVal(TAX_ASSETWDAUTO, 1);
      p->SetTaxVal(TAX_RETWDAUTO, 1);
      cash[p] = zqtest::OwnedItem(fx, cashEntry, p);
      for (int i = 0; i < 5; ++i) {
        const bool bank = i >= 3;
        TFinItem* fi = zqtest::OwnedItem(fx, zqtest::ClassEntry(fx, entry++, bank ? icl::TBankAccount : icl::TTFSA), p);
        fi->ItemRETAUTOWD = fi->ItemASSETAUTOWD = true;
        fi->SpecProps().SetValue("AUTOWDORD", std::to_string(i + 1));
        fi->SpecProps().SetValue("AUTOWDSTART", bank ? "95" : "0");
        fi->Ownership = fx.NewItem(100, fi);
        TFinItem* wd = fx.NewItem(100, fi);
        zqtest::SetRoleChild(fi, bank ? TAutoPayChild::Withdrawals : TAutoPayChild::DCPWD, wd);
        for (std::int32_t y = kFirst; y <= kLast; ++y) {
          fx.AddPay(fi, y, 15000, {{p, 100}});
          fx.AddPay(fi->Ownership, y, 15000, {{p, 100}});
        }
        holds[fi] = {wd, 15000};
        draws[p].push_back(wd);
      }
    }
    engine.Run = [this](TModelData*, const std::string& call) {
      int k = 0;
      if (std::sscanf(call.c_str(), "KX 1,%d,-1", &k) == 1 && k >= 0) Project(CurYear + k);
    };
  }
  void Project(std::int32_t Year) {
    ++singleYearRuns;
    ++runsByYear[Year];
    for (auto& [p, item] : cash) {
      double drawn = 0;
      for (TFinItem* wd : draws[p])
        if (const TPay* w = wd->PayByYear(Year)) drawn += w->Val();
      item->PayByYearEx(Year)->SetNomVal(Year >= kFirst && Year <= kLast ? drawn - kExpense : 0);
    }
  }
};

// The state the recalculation runs the solver in: a balance calculation with the automatic
// withdrawals under way (the model's look-ups then read its indexes).
struct RecalcState {
  TModelData& md;
  bool calc, autoWD;
  explicit RecalcState(TModelData& m) : md(m), calc(m.DoingBalanceCalc.Act), autoWD(m.DoingAutoWD.Act) {
    md.DoingBalanceCalc.Act = md.DoingAutoWD.Act = true;
  }
  ~RecalcState() {
    md.DoingBalanceCalc.Act = calc;
    md.DoingAutoWD.Act = autoWD;
  }
};

void BM_SolverCalcRetPlanAutoWD(benchmark::State& state) {
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto plan = std::make_unique<SolverBenchPlan>();
    state.ResumeTiming();
    {
      RecalcState in(*plan->fx.Model);
      plan->fx.Model->CalcRetPlanAutoWD(-1, false);
    }
    runs = plan->singleYearRuns;
    state.PauseTiming();
    plan.reset();
    state.ResumeTiming();
  }
  state.counters["single_year_runs"] = runs;
}

// The same number of single-year runs, year clones and restores, without sources or draws.
void BM_SolverPlainBaseline(benchmark::State& state) {
  int runsPerPlan = 0;
  std::map<std::int32_t, int> runsByYear;
  {
    SolverBenchPlan probe;
    RecalcState in(*probe.fx.Model);
    probe.fx.Model->CalcRetPlanAutoWD(-1, false);
    runsPerPlan = probe.singleYearRuns;
    runsByYear = probe.runsByYear;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto plan = std::make_unique<SolverBenchPlan>();
    state.ResumeTiming();
    TModelData& md = *plan->fx.Model;
    RecalcState in(md);
    md.CalcBaseBalance(-1, false);
    md.CalcPrePfBalance();
    for (auto [y, runs] : runsByYear) {
      md.DoingAutoWD.Year = y;
      TModelData::TBalancePtr clone(md.Balance->Clone(&md, true, -1).release());
      for (int i = 0; i < runs; ++i) {
        md.Balance->AssignYear(clone.get(), y);
        plan->Project(y);
      }
    }
    state.PauseTiming();
    plan.reset();
    state.ResumeTiming();
  }
  state.counters["single_year_runs"] = runsPerPlan;
}

BENCHMARK(BM_SolverCalcRetPlanAutoWD)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolverPlainBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
