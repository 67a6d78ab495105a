// The Canadian personal projection in a recalculation: an Ontario couple with two children and 60
// items (the persons of the years, the employment, the pension, old age security, the principals'
// and the joint main bank accounts and 53 other incomes and expenses), from 2024 to 2090: 4 persons x 67 years = 268
// person-years. BM_KXRecalcEngine runs one forced CalcBalance with the Canadian engine in the
// seam; BM_KXRecalcFake, the baseline in the same run, the same recalculation with the
// pipeline's fake engine (which does nothing). The engine's share is the difference; target
// (Release): at most 250 microseconds per person-year.
// BM_KXCorpusCouple recalculates the corpus plan corpus/kx_couple (read from its file once) as a
// planner's recalculation does: the adjusting steps and the automatic-withdrawal solver on, every
// family of the plan projected; it is timed beside BM_KXRecalcEngine in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "items/core/ZQFnBalance.h"
#include "model/ZQFnCurrent.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/common/RecalcFakes.h"
#include "tests/projection/personal/KXCouplePlan.h"

namespace {

using namespace zq;

constexpr double kPersonYears = 4.0 * (zqtest::KXCouplePlan::kLast - zqtest::KXCouplePlan::kFirst + 1);

struct KXBenchPlan : zqtest::KXCouplePlan {
  TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls()};
  KXBenchPlan() : KXCouplePlan(2) {
    // 53 further items, incomes and expenses of the two principals in turn.
    for (int i = 0; i < 53; ++i) {
      TParticipant* who = i % 2 ? fx.Paul : fx.Mary;
      TFinItem* fi = Item(i % 4 < 2 ? zqtest::kxplan::kOtherIncome : zqtest::kxplan::kExpenses, who);
      for (std::int32_t y = kFirst; y <= kLast; ++y) fx.AddPay(fi, y, 100 + i, {{who, 100}});
    }
  }
};

void Counters(benchmark::State& state) {
  state.counters["s_per_person_year"] = benchmark::Counter(
      kPersonYears, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_KXRecalcEngine(benchmark::State& state) {
  KXBenchPlan p;
  for (auto _ : state) {
    p.md().CalcBalance(-1, false, false, true, -1);
    benchmark::DoNotOptimize(p.B().Count());
  }
  Counters(state);
}
BENCHMARK(BM_KXRecalcEngine)->Unit(benchmark::kMillisecond);

void BM_KXRecalcFake(benchmark::State& state) {
  KXBenchPlan p;
  zqtest::FakeEngine engine;
  TEngineCallsGuard seam{engine.Table()};
  for (auto _ : state) {
    p.md().CalcBalance(-1, false, false, true, -1);
    benchmark::DoNotOptimize(p.B().Count());
  }
  Counters(state);
}
BENCHMARK(BM_KXRecalcFake)->Unit(benchmark::kMillisecond);

// The corpus couple: 4 persons over the same 67 years.
void BM_KXCorpusCouple(benchmark::State& state) {
  TModelInfoRec info;
  info.LastEdit = 45000.5;
  zqtest::PlanFixture fx(PROD_KX, "", nullptr, &info);
  TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls()};
  fx.Model = std::make_unique<TModelData>(PROD_KX, &info, nullptr, nullptr, nullptr,
                                          std::string(ZQ_SOURCE_DIR) + "/corpus/kx_couple/FinItems.dat", fx.Chart.get());
  fx.Model->Load();
  CurrentModel = fx.Model.get();
  for (auto _ : state) {
    fx.Model->CalcBalance(-1, true, false, true, -1);
    benchmark::DoNotOptimize(fx.Model->Balance->Count());
  }
  Counters(state);
}
BENCHMARK(BM_KXCorpusCouple)->Unit(benchmark::kMillisecond);

}  // namespace
