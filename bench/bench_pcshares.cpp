// The projection of private-corporation share holdings: 20 holdings of 50 operations each (25
// buys and 25 sales) over 60 ownership years, each projected once per round through
// TPCShares::ApplyRate (the yearly totals, the values, the dividends and the totals into the
// result children). The figure that counts is the time per holding-year; the budget is a
// corporate plan of 200 such holdings recalculated in up to 30 rounds within 1 s, that is 2.7
// microseconds per holding-year (Release).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "items/corporate/ZQFnPCShares.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;

constexpr int kHoldings = 20;
constexpr int kOps = 50;
constexpr int kYears = 60;
constexpr int kFirstYear = 2000;

struct SharesPlan {
  std::unique_ptr<zqtest::PlanFixture> f = std::make_unique<zqtest::PlanFixture>();
  std::vector<TPCShares*> holdings;
  SharesPlan() {
    const zqtest::FxCorporateChart chart = zqtest::AddCorporateEntries(*f->Chart);
    for (int h = 0; h < kHoldings; ++h) {
      TFinItem* item = f->NewItem(chart.Shares);
      item->SetdtStart(EncodeDate(kFirstYear, 1, 1));
      item->SetdtEnd(EncodeDate(kFirstYear + kYears - 1, 12, 31));
      for (const auto& c : chart.Shares->Children) f->NewItem(c.get(), item);
      item->DecodeSpecProps();
      item->AfterLoaded();
      auto* s = ItemAs<TPCShares>(item);
      for (int y = 0; y < kYears; ++y) f->AddPay(s->Ownership, kFirstYear + y, 0, {{f->Paul, 60}, {f->Mary, 40}});
      for (int k = 0; k < kOps; ++k) {
        TPCSharesOpRec op;
        op.OpType = k % 2 ? PCSOP_SELL : PCSOP_BUY;
        op.Date = EncodeDate(kFirstYear + k, 3 + k % 9, 1);
        op.Num = k % 2 ? 40 : 100;
        op.Price = op.Cost = op.MarketValue = 10 + k;
        op.Total = op.Num * op.Price;
        op.UID = 1000 + k;
        (k % 2 ? s->aSell : s->aBuy).push_back(op);
      }
      s->EncodeOps();
      holdings.push_back(s);
    }
  }
};

void BM_PCSharesApplyRate(benchmark::State& state) {
  SharesPlan plan;
  for (auto _ : state)
    for (TPCShares* s : plan.holdings) s->ApplyRate();
  state.counters["holding_years"] =
      benchmark::Counter(static_cast<double>(kHoldings * kYears), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["us_per_holding_year"] = benchmark::Counter(
      static_cast<double>(kHoldings * kYears),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PCSharesApplyRate)->Unit(benchmark::kMillisecond);

}  // namespace
