// A plan's recalculation as it grows: the corpus couple (tests/common/CorpusPlans.h) grown to 50,
// 100, 200, 400 and 800 top-level items by GrowKXCouple (accounts, registered plans, cottages,
// loans, life insurance, incomes and expenses in turn, about ten children an item), 4 persons from
// 2024 to 2090 (268 person-years), through the real pipeline and the Canadian engine.
//   BM_PlanNoSolver/N   one forced CalcBalance(-1, false, false, true): the adjusting steps off
//   BM_PlanSolver/N     one forced CalcBalance(-1, true, false, true): the adjusting steps and the
//                       automatic-withdrawal solver on, as a planner's screens recalculate
//   BM_PlanFakeEngine/N the no-solver recalculation with the engine seam's fake engine (which does
//                       nothing): the engine's share is BM_PlanNoSolver less this
// CPU time is the benchmark thread's. The counter "allocs" is the number of operator new calls a
// recalculation makes (this binary counts them); "us_per_person_year" is the time over the 268
// person-years.
// Targets (Release, in one run beside the same benchmark built from the commit before the lookups
// were kept): at 400 items without the solver at most 0.4 times the old time and under 100 ms;
// with the solver at most 0.4 times the old; 800 items at most 2.1 times the time of 400; the
// engine's share at most 250 microseconds per person-year at 400 items.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "items/core/ZQFnBalance.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"

namespace {
std::atomic<std::uint64_t> gNews{0};
}  // namespace

// Every allocation of this binary is counted (the library's included), then served by malloc. Both
// sides stay out of line, so that the compiler does not pair an inlined malloc or free with the
// replaced operators.
[[gnu::noinline]] void* operator new(std::size_t Size) {
  gNews.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(Size ? Size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t Size) { return operator new(Size); }
[[gnu::noinline]] void* operator new(std::size_t Size, std::align_val_t Align) {
  gNews.fetch_add(1, std::memory_order_relaxed);
  const std::size_t a = static_cast<std::size_t>(Align);
  if (void* p = std::aligned_alloc(a, (Size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t Size, std::align_val_t Align) { return operator new(Size, Align); }
[[gnu::noinline]] void operator delete(void* P) noexcept { std::free(P); }
[[gnu::noinline]] void operator delete[](void* P) noexcept { std::free(P); }
[[gnu::noinline]] void operator delete(void* P, std::size_t) noexcept { std::free(P); }
[[gnu::noinline]] void operator delete[](void* P, std::size_t) noexcept { std::free(P); }
[[gnu::noinline]] void operator delete(void* P, std::align_val_t) noexcept { std::free(P); }
[[gnu::noinline]] void operator delete[](void* P, std::align_val_t) noexcept { std::free(P); }
[[gnu::noinline]] void operator delete(void* P, std::size_t, std::align_val_t) noexcept { std::free(P); }
[[gnu::noinline]] void operator delete[](void* P, std::size_t, std::align_val_t) noexcept { std::free(P); }

namespace {

using namespace zq;

constexpr double kPersonYears = 4.0 * (zqtest::corpus::kLast - zqtest::corpus::kFirst + 1);

struct GrownPlan {
  TModelInfoRec info;
  std::unique_ptr<zqtest::PlanFixture> fx;
  explicit GrownPlan(int Items) {
    info.LastEdit = 45000.5;
    fx = std::make_unique<zqtest::PlanFixture>(PROD_KX, "", nullptr, &info);
    zqtest::corpus::GrowKXCouple(*fx, zqtest::corpus::MakeKXCouple(*fx), Items);
  }
  TModelData& md() { return *fx->Model; }
};

void Run(benchmark::State& state, bool Solver, bool Fake) {
  GrownPlan p(static_cast<int>(state.range(0)));
  zqtest::FakeEngine engine;
  std::unique_ptr<TEngineCallsGuard> seam;
  if (Fake) seam = std::make_unique<TEngineCallsGuard>(engine.Table());
  // One recalculation first, so that every pass times the same work (a plan recalculated before).
  p.md().CalcBalance(-1, Solver, false, true);
  const std::uint64_t before = gNews.load();
  for (auto _ : state) {
    p.md().CalcBalance(-1, Solver, false, true);
    benchmark::DoNotOptimize(p.md().Balance->Count());
  }
  state.counters["allocs"] =
      benchmark::Counter(double(gNews.load() - before), benchmark::Counter::kAvgIterations);
  state.counters["us_per_person_year"] = benchmark::Counter(
      kPersonYears * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PlanNoSolver(benchmark::State& state) { Run(state, false, false); }
void BM_PlanSolver(benchmark::State& state) { Run(state, true, false); }
void BM_PlanFakeEngine(benchmark::State& state) { Run(state, false, true); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : zqtest::corpus::kGrownSizes) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_PlanNoSolver)->Apply(Sizes);
BENCHMARK(BM_PlanSolver)->Apply(Sizes);
BENCHMARK(BM_PlanFakeEngine)->Apply(Sizes);

}  // namespace
