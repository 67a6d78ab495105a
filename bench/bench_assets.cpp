// The yearly projection of capital assets: 40 residences over 60 years (2,400 asset-years), each
// with a growth rate, two owners, property taxes and the land transfer tax of its purchase, every
// round projecting all of them again as the recalculation does. The baseline does the least work
// of the same projection on plain numbers: the yearly growth of 40 values over 60 years written
// into the same ownership pays.
#include <benchmark/benchmark.h>

#include <vector>

#include "items/assets/ZQFnAsset.h"
#include "items/loans/ZQFnResidences.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;

constexpr int kAssets = 40;
constexpr int kYears = 60;

struct TAssetPlan {
  zqtest::PlanFixture F;
  std::vector<TAsset*> Assets;
  TAssetPlan() {
    const zqtest::FxAssetChart chart = zqtest::AddAssetEntries(*F.Chart);
    F.Model->Residences->Add(F.Paul->ID, 2000, 892);
    for (int i = 0; i < kAssets; ++i) {
      TFinItem* item = F.NewItem(chart.Home);
      item->SetdtStart(EncodeDate(2024, 1, 1));
      item->SetdtEnd(EncodeDate(2024 + kYears - 1, 12, 31));
      for (const auto& c : chart.Home->Children) {
        TFinItem* ch = F.NewItem(c.get(), item);
        ch->SetdtStart(item->dtStart());
        ch->SetdtEnd(item->dtEnd());
      }
      auto* a = ItemAs<TAsset>(item);
      a->AfterLoaded();
      for (int y = 2024; y < 2024 + kYears; ++y) {
        F.AddPay(a->Ownership, y, 0, {{F.Paul, 50}, {F.Mary, 50}});
        F.AddPay(a->PropertyTaxes, y, 4000, {{F.Paul, 50}, {F.Mary, 50}});
      }
      F.AddPay(a->Rate, 2024, 3);
      a->BuySell->SpecProps().SetValue("BUY", std::to_string(300000 + 1000 * i));
      F.AddPay(a->BuySell, 2024, 300000 + 1000 * i, {{F.Paul, 50}, {F.Mary, 50}});
      Assets.push_back(a);
    }
  }
};

void BM_AssetProjection(benchmark::State& state) {
  TAssetPlan plan;
  for (auto _ : state)
    for (TAsset* a : plan.Assets) a->ApplyRate();
  state.counters["asset-years"] = kAssets * kYears;
  state.counters["per asset-year"] =
      benchmark::Counter(double(kAssets * kYears), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_AssetProjection)->Unit(benchmark::kMillisecond);

void BM_PlainGrowthBaseline(benchmark::State& state) {
  TAssetPlan plan;
  for (auto _ : state)
    for (TAsset* a : plan.Assets) {
      double v = 300000;
      for (TPay* p : *a->Ownership->Pays()) {
        v *= 1.03;
        p->SetNomVal(v);
      }
      benchmark::DoNotOptimize(v);
    }
  state.counters["per asset-year"] =
      benchmark::Counter(double(kAssets * kYears), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainGrowthBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
