// A plan's recalculation as it grows: the corpus couple (tests/common/CorpusPlans.h) grown to 50,
// 100, 200, 400 and 800 top-level items by GrowKXCouple (accounts, registered plans, cottages,
// loans, life insurance, incomes and expenses in turn, about ten children an item), 4 persons from
// 2024 to 2090 (268 person-years), through the real pipeline and the Canadian engine.
//   BM_PlanNoSolver/N   one forced CalcBalance(-1, false, false, true): the adjusting steps off
//   BM_PlanSolver/N     one forced CalcBalance(-1, true, false, true): the adjusting steps and the
//                       automatic-withdrawal solver on, as a planner's screens recalculate
// CPU time is the benchmark thread's. Counters: "allocs", the operator new calls of a
// recalculation (this binary counts them); "engine_us_py", the thread CPU time spent in the
// Canadian engine (the outermost calls through the engine seam, what they call back included) a
// recalculation, in microseconds per person-year.
//   BM_MixNoSolver/N, BM_MixSolver/N   the same of the couple grown to N items by the mix of a
//                       planner's household (GrowMixed): in every ten items a mortgage, a
//                       residence, a life policy, a savings account, a retirement savings plan, a
//                       full investment account, a yearly other income, a yearly living expense, a
//                       tax-free savings account and a personal loan.
// Targets (Release, in one run beside the same benchmark built from the commit before the lookups
// were kept): at 400 items without the solver at most 0.4 times the old time and under 100 ms;
// with the solver at most 0.4 times the old; 800 items at most 2.1 times the time of 400; the
// engine's share at most 250 microseconds per person-year at 400 items.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "foundation/QvUtils.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnLoans.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/PlanFixture.h"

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
  GrownPlan(int Items, bool Mixed) {
    info.LastEdit = 45000.5;
    fx = std::make_unique<zqtest::PlanFixture>(PROD_KX, "", nullptr, &info);
    const auto couple = zqtest::corpus::MakeKXCouple(*fx);
    if (Mixed)
      zqtest::corpus::GrowMixed(*fx, couple, Items);
    else
      zqtest::corpus::GrowKXCouple(*fx, couple, Items);
  }
  TModelData& md() { return *fx->Model; }
};

std::int64_t ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void Run(benchmark::State& state, bool Solver, bool Mixed) {
  GrownPlan p(static_cast<int>(state.range(0)), Mixed);
  // The seam's engine, timed: the outermost calls only, as the engine's calls back into the
  // pipeline may reach it again.
  std::int64_t engineNs = 0;
  int depth = 0;
  TEngineCalls timed = TModelData::EngineCalls();
  timed.KXCalcPfBalance = [real = timed.KXCalcPfBalance, &engineNs, &depth](TModelData* md, bool Spend,
                                                                            std::int32_t AutoWD, std::int32_t Exit,
                                                                            bool Educ, bool Liab) {
    const std::int64_t start = depth++ == 0 ? ThreadCpuNs() : 0;
    real(md, Spend, AutoWD, Exit, Educ, Liab);
    if (--depth == 0) engineNs += ThreadCpuNs() - start;
  };
  TEngineCallsGuard seam(timed);
  // Recalculations first, so that every pass times the same work: a plan recalculated before, as a
  // planner's plan stands after its first few recalculations (a loan keeps its schedule from the
  // third clearing of the pay-downs on, once it stands as its rebuild left it).
  for (int i = 0; i < 3; ++i) p.md().CalcBalance(-1, Solver, false, true);
  const std::uint64_t before = gNews.load();
  engineNs = 0;
  for (auto _ : state) {
    p.md().CalcBalance(-1, Solver, false, true);
    benchmark::DoNotOptimize(p.md().Balance->Count());
  }
  state.counters["allocs"] =
      benchmark::Counter(double(gNews.load() - before), benchmark::Counter::kAvgIterations);
  state.counters["engine_us_py"] =
      benchmark::Counter(double(engineNs) / 1000 / kPersonYears, benchmark::Counter::kAvgIterations);
}

void BM_PlanNoSolver(benchmark::State& state) { Run(state, false, false); }
void BM_PlanSolver(benchmark::State& state) { Run(state, true, false); }
void BM_MixNoSolver(benchmark::State& state) { Run(state, false, true); }
void BM_MixSolver(benchmark::State& state) { Run(state, true, true); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : zqtest::corpus::kGrownSizes) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_PlanNoSolver)->Apply(Sizes);
BENCHMARK(BM_PlanSolver)->Apply(Sizes);
BENCHMARK(BM_MixNoSolver)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixSolver)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);

}  // namespace
