// The trust projection in a recalculation: a plan of three trusts from 2024 to 2060 (111
// trust-years): an inter vivos joint spousal trust whose income is attributed to its two settlors,
// a graduated-rate estate and an alter ego trust, four beneficiaries and 120 items.
// BM_TrustRecalcEngine runs one forced CalcBalance with the trust engine in the seam (both passes
// of a trust plan: the full-year pass and the year pass, and the estate's taxable-year pass);
// BM_TrustRecalcFake, the baseline in the same run, the same recalculation with the pipeline's
// fake engine (which does nothing). Target (Release): at most 1 millisecond per trust-year.
// BM_TrustCorpus recalculates the corpus plan corpus/family_trust (one trust, 2024 to 2090: 67
// trust-years) with the adjusting steps on, beside the two.
#include <benchmark/benchmark.h>

#include "bench/CorpusBench.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "projection/trust/ZQFnGQEngine.h"
#include "projection/trust/ZQFnGQRunContext.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/RecalcFakes.h"
#include "tests/projection/trust/TrustPlan.h"

namespace {

using namespace zq;
namespace tp = zqtest::trustplan;

constexpr int kFirstYear = 2024, kLastYear = 2060;
constexpr double kTrustYears = 3.0 * (kLastYear - kFirstYear + 1);

struct TrustBenchPlan {
  zqtest::TrustPlan p{kFirstYear, kLastYear};
  TTrust* joint = nullptr;
  TTrust* estate = nullptr;
  TTrust* alterEgo = nullptr;

  TrustBenchPlan() {
    zq::TModelData& md = p.md();
    for (TParticipant* x : {p.fx.Paul, p.fx.Mary}) x->LifeExp = EncodeDate(kLastYear + 10, 6, 1);
    auto ann = std::make_unique<TParticipant>();
    ann->ID = 5;
    ann->UID = 5005;
    ann->fStatus = 2;
    ann->fRelStatus = 4;
    ann->fFirstName = "Ann";
    ann->fBirthday = EncodeDate(2012, 6, 1);
    ann->LifeExp = EncodeDate(2095, 6, 1);
    TParticipant* annP = ann.get();
    md.Participants.Add(std::move(ann));

    joint = p.fx.Trust;
    joint->fBirthday = EncodeDate(2020, 6, 1);
    joint->SetTrClass(TRCLS_INTERVIVOSIRREVOCABLE);
    joint->SetTrType(TRTYPE_JOINTSPOUSAL);
    estate = p.AddTrust(303, TRCLS_TESTAMENTARY, EncodeDate(2022, 5, 15));
    alterEgo = p.AddTrust(304, TRCLS_INTERVIVOSIRREVOCABLE, EncodeDate(2023, 1, 1));
    alterEgo->SetTrType(TRTYPE_ALTEREGO);

    int items = 1;  // the trusts of the years
    for (TTrust* t : {joint, estate, alterEgo}) {
      p.Years(t);
      p.Resident(t, tp::kResON);
      ++items;
    }
    Linked(zqtest::trusts::kSettlor, joint, p.fx.Paul);
    Linked(zqtest::trusts::kSettlor, joint, p.fx.Mary);
    Linked(zqtest::trusts::kSettlor, alterEgo, p.fx.Paul);
    Linked(zqtest::trusts::kIncomeBenef, joint, p.fx.Kid);
    Linked(zqtest::trusts::kIncomeBenef, joint, annP);
    Linked(zqtest::trusts::kIncomeBenef, estate, p.fx.Mary);
    Linked(zqtest::trusts::kIncomeBenef, alterEgo, p.fx.Paul);
    items += 7;
    // The rest: each trust's interest and expenses, small and different.
    for (int i = 0; items < 120; ++i, ++items) {
      TTrust* t = i % 3 == 0 ? joint : i % 3 == 1 ? estate : alterEgo;
      p.Yearly(i % 2 == 0 ? tp::kInterest : tp::kExpense, t, i % 2 == 0 ? 2000 + 10 * i : 100 + i);
    }
  }
  void Linked(std::int32_t EntryID, TTrust* Trust, TParticipant* Person) {
    TFinItem* fi = p.Item(EntryID, Trust);
    fi->SpecProps().SetValue("ParticipantUID", IntToStr62(Person->UID, 0));
    fi->SpecProps().SetValue("TrustUID", IntToStr62(Trust->UID, 0));
    for (const auto& ce : p.fx.Entry(EntryID)->Children) {
      TFinItem* c = p.fx.NewItem(ce.get(), fi);
      c->SetdtStart(fi->dtStart());
      c->SetdtEnd(fi->dtEnd());
      c->DecodeSpecProps();
    }
    fi->DecodeSpecProps();
    fi->AfterLoaded();
  }
  void Recalc() { p.md().CalcBalance(-1, false, false, true, -1); }
};

void Counters(benchmark::State& state) {
  state.counters["s_per_trust_year"] = benchmark::Counter(
      kTrustYears, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The passes of each year of the year pass (the last pass number + 1) of one recalculation,
// counted once outside the timing.
void ReportPasses(const char* Plan, const std::function<void()>& Recalc) {
  std::map<int, int> passes;
  int calls = 0;
  TTrustEngine real = TrustEngine();
  TTrustEngine counting;
  counting.CalcTrustYear = [&](TrustRunContext& c, bool FirstRun, std::int32_t Pass, bool& Changed) {
    ++calls;
    if (!FullYearPass && !CalcByTaxableYears && FirstRun) passes[c.YearCalc] = std::max(passes[c.YearCalc], Pass + 1);
    real.CalcTrustYear(c, FirstRun, Pass, Changed);
  };
  TTrustEngineGuard g(counting);
  Recalc();
  std::map<int, int> histogram;
  for (const auto& [year, n] : passes) ++histogram[n];
  std::fprintf(stderr, "%s: engine calls per recalculation: %d; years of the year pass by passes:", Plan, calls);
  for (const auto& [n, years] : histogram) std::fprintf(stderr, " %d pass(es): %d years;", n, years);
  std::fprintf(stderr, "\n");
}

void BM_TrustRecalcEngine(benchmark::State& state) {
  static bool reported = false;
  if (!reported) {
    TrustBenchPlan b;
    ReportPasses("the bench plan", [&] { b.Recalc(); });
    reported = true;
  }
  TrustBenchPlan b;
  for (auto _ : state) {
    b.Recalc();
    benchmark::DoNotOptimize(b.p.md().Balance->Count());
  }
  Counters(state);
}
BENCHMARK(BM_TrustRecalcEngine)->Unit(benchmark::kMillisecond);

void BM_TrustRecalcFake(benchmark::State& state) {
  TrustBenchPlan b;
  zqtest::FakeEngine engine;
  TEngineCallsGuard seam{engine.Table()};
  for (auto _ : state) {
    b.Recalc();
    benchmark::DoNotOptimize(b.p.md().Balance->Count());
  }
  Counters(state);
}
BENCHMARK(BM_TrustRecalcFake)->Unit(benchmark::kMillisecond);

// The corpus family trust: 1 trust over 67 years.
void BM_TrustCorpus(benchmark::State& state) {
  static bool reported = false;
  zqbench::RecalcCorpusPlan(state, "family_trust", PROD_GQ, 67, "s_per_trust_year", [&](TModelData& md) {
    if (reported) return;
    ReportPasses("the corpus trust", [&] { md.CalcBalance(-1, true, false, true, -1); });
    reported = true;
  });
}
BENCHMARK(BM_TrustCorpus)->Unit(benchmark::kMillisecond);

// The baseline of the same recalculation: the fake engine in the seam.
void BM_TrustCorpusFake(benchmark::State& state) {
  zqbench::RecalcCorpusPlan(state, "family_trust", PROD_GQ, 67, "s_per_trust_year", {}, true);
}
BENCHMARK(BM_TrustCorpusFake)->Unit(benchmark::kMillisecond);

}  // namespace
