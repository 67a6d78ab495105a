#pragma once
// A plan of the corpus (corpus/<folder>/FinItems.dat, read from its file once) recalculated as a
// planner's recalculation does: the adjusting steps and the automatic withdrawals on, every family
// of the plan projected. Units is the number of party-years the counter divides the time by;
// Before, when given, runs once on the plan outside the timing. With Fake the pipeline's fake
// engine (which projects nothing) stands in the seam: the baseline of the same recalculation.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "items/core/ZQFnBalance.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"

namespace zqbench {

inline void RecalcCorpusPlan(benchmark::State& state, const char* Folder, zq::TProduct Product, double Units,
                             const char* Counter, const std::function<void(zq::TModelData&)>& Before = {}, bool Fake = false) {
  zq::TModelInfoRec info;
  info.LastEdit = 45000.5;
  zqtest::PlanFixture fx(Product, "", nullptr, &info);
  zq::TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls()};
  fx.Model = std::make_unique<zq::TModelData>(Product, &info, nullptr, nullptr, nullptr,
                                              std::string(ZQ_SOURCE_DIR) + "/corpus/" + Folder + "/FinItems.dat",
                                              fx.Chart.get());
  fx.Model->Load();
  zq::CurrentModel = fx.Model.get();
  if (Before) Before(*fx.Model);
  zqtest::FakeEngine fake;
  std::unique_ptr<zq::TEngineCallsGuard> seam;
  if (Fake) seam = std::make_unique<zq::TEngineCallsGuard>(fake.Table());
  for (auto _ : state) {
    fx.Model->CalcBalance(-1, true, false, true, -1);
    benchmark::DoNotOptimize(fx.Model->Balance->Count());
  }
  state.counters[Counter] =
      benchmark::Counter(Units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace zqbench
