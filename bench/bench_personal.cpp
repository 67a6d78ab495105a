// The Canadian personal projection in a recalculation: an Ontario couple with two children and 60
// items (the persons of the years, the employment, the pension, old age security, the principals'
// and the joint main bank accounts and 53 other incomes and expenses), from 2024 to 2090: 4 persons x 67 years = 268
// person-years. BM_KXRecalcEngine runs one forced CalcBalance with the Canadian engine in the
// seam; BM_KXRecalcFake, the baseline in the same run, the same recalculation with the
// pipeline's fake engine (which does nothing). The engine's share is the difference; target
// (Release): at most 250 microseconds per person-year.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "items/core/ZQFnBalance.h"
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

}  // namespace
