// The balance store under a projection's load: 1,000,000 person values (2,000 accounts over 100
// years, 5 persons a year, each value posted with an item value beside it), then lookups of single
// values by account name, year and person: at random over the whole store (every lookup a walk
// through memory not in any cache) and year by year as a projection reads them. Targets (Release): posting under 0.5 s, FindVal under
// 200 ns on average.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "items/core/ZQFnBalance.h"

namespace {

using namespace zq;

constexpr int kAccounts = 2000;
constexpr int kYears = 100;
constexpr int kPersons = 5;
constexpr int kFirstYear = 2024;

const std::vector<std::string>& AccountNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int a = 0; a < kAccounts; ++a) n.push_back("E1_" + std::to_string(100000 + a));
    return n;
  }();
  return names;
}

// Posts year by year, as a projection does: every account of the year, every person.
void Fill(TBalance& b) {
  const auto& names = AccountNames();
  for (int y = 0; y < kYears; ++y)
    for (int a = 0; a < kAccounts; ++a)
      for (int p = 1; p <= kPersons; ++p) {
        const double v = a * 0.5 + y + p;
        TAccountDate* d = b.SummOrAddDate(names[std::size_t(a)], kFirstYear + y, p, v);
        d->AddFinItem(p, v, 1000 + a, true, p);
      }
}

void BM_BalancePosting(benchmark::State& state) {
  for (auto _ : state) {
    auto b = std::make_unique<TBalance>(nullptr);
    Fill(*b);
    benchmark::DoNotOptimize(b->Count());
    state.PauseTiming();
    b.reset();  // freeing is not part of the posting
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(kAccounts) * kYears * kPersons);
}
BENCHMARK(BM_BalancePosting)->Unit(benchmark::kMillisecond)->Iterations(5);

struct Probe {
  const std::string* name;
  std::int32_t year, person;
};

// Random account names, years and persons of the store.
std::vector<Probe> RandomProbes() {
  const auto& names = AccountNames();
  std::vector<Probe> probes(1 << 16);
  std::mt19937 rng(42);
  for (auto& p : probes)
    p = {&names[rng() % kAccounts], std::int32_t(kFirstYear + rng() % kYears),
         std::int32_t(1 + rng() % kPersons)};
  return probes;
}

void BM_BalanceFindVal(benchmark::State& state) {
  TBalance b(nullptr);
  Fill(b);
  const std::vector<Probe> probes = RandomProbes();
  std::size_t i = 0;
  double sum = 0;
  for (auto _ : state) {
    const Probe& p = probes[i++ & (probes.size() - 1)];
    sum += b.FindVal(*p.name, p.year, p.person, 0);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BalanceFindVal);

// The steps of the random lookup alone: the account by name, then its year record too (the
// record itself is not read).
void BM_BalanceFindAccount(benchmark::State& state) {
  TBalance b(nullptr);
  Fill(b);
  const std::vector<Probe> probes = RandomProbes();
  std::size_t i = 0;
  for (auto _ : state) {
    const Probe& p = probes[i++ & (probes.size() - 1)];
    benchmark::DoNotOptimize(b.Find(*p.name));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BalanceFindAccount);

void BM_BalanceFindAccountDate(benchmark::State& state) {
  TBalance b(nullptr);
  Fill(b);
  const std::vector<Probe> probes = RandomProbes();
  std::size_t i = 0;
  for (auto _ : state) {
    const Probe& p = probes[i++ & (probes.size() - 1)];
    benchmark::DoNotOptimize(b.FindAccountDate(*p.name, p.year));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BalanceFindAccountDate);

// The lookups a projection makes: year by year, every account and person of the year (the year's
// values are what the year's calculation reads).
void BM_BalanceFindValByYear(benchmark::State& state) {
  TBalance b(nullptr);
  Fill(b);
  const auto& names = AccountNames();
  int y = 0, a = 0, p = 1;
  double sum = 0;
  for (auto _ : state) {
    sum += b.FindVal(names[std::size_t(a)], kFirstYear + y, p, 0);
    if (++p > kPersons) {
      p = 1;
      if (++a == kAccounts) {
        a = 0;
        y = (y + 1) % kYears;
      }
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BalanceFindValByYear);

}  // namespace
