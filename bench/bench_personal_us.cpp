// The US edition's personal projection in a recalculation: a couple filing jointly with one
// child, 50 items (the persons of the years, two wages, other assets, two bank accounts and 44
// incomes and expenses), from 2024 to 2080: 3 persons x 57 years = 171 person-years.
// BM_USRecalcEngine runs one forced CalcBalance with the US engine in the seam; BM_USRecalcFake,
// the baseline in the same run, the same recalculation with the pipeline's fake engine (which
// does nothing). The engine's share is the difference; target (Release): at most 200
// microseconds per person-year.
// BM_USCorpusHousehold recalculates the corpus plan corpus/us_household (3 persons, 2024 to 2090:
// 201 person-years) with the adjusting steps and the automatic withdrawals on, beside the two.
#include <benchmark/benchmark.h>

#include "bench/CorpusBench.h"

#include <cstdint>
#include <memory>
#include <string>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"

namespace {

using namespace zq;

constexpr int kFirstYear = 2024, kLastYear = 2080;
constexpr double kPersonYears = 3.0 * (kLastYear - kFirstYear + 1);

struct USBenchPlan {
  TModelInfoRec rec;
  zqtest::PlanFixture fx{PROD_KXUS, "", nullptr, &rec};
  TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls()};

  USBenchPlan() {
    fx.RemoveBodies();
    fx.Paul->SetTaxStatus(9);
    fx.Mary->SetTaxStatus(9);
    fx.Kid->SetTaxStatus(5);
    fx.Paul->LifeExp = EncodeDate(kLastYear + 5, 6, 1);
    fx.Mary->LifeExp = EncodeDate(kLastYear + 5, 6, 1);
    fx.Model->GovInflRate().SetValueByYear(2024, 0.02);
    zqtest::AddUSEngineEntries(*fx.Chart);
    zqtest::AddAccountEntries(*fx.Chart);
    TEntry* income = fx.AddEntry(2410, 0, 2);
    income->Accounts = "I,TW2s1";
    TEntry* expense = fx.AddEntry(2411, 0, 2);
    expense->Accounts = "E,E_LV";
    TFinItem* persons = Item(fx.Entry(zqtest::usengine::kPersons), fx.Paul);
    TFinItem* paul = Item(fx.Entry(zqtest::usengine::kWages), fx.Paul);
    TFinItem* mary = Item(fx.Entry(zqtest::usengine::kWages), fx.Mary);
    TFinItem* assets = Item(fx.Entry(zqtest::usengine::kAssets), fx.Paul);
    for (int y = kFirstYear; y <= kLastYear; ++y) {
      fx.AddPay(persons, y, 1, {{fx.Paul, 40}, {fx.Mary, 40}, {fx.Kid, 20}});
      fx.AddPay(paul, y, 60000, {{fx.Paul, 100}});
      fx.AddPay(mary, y, 40000, {{fx.Mary, 100}});
      fx.AddPay(assets, y, 200000, {{fx.Paul, 100}});
    }
    for (TParticipant* p : {fx.Paul, fx.Mary}) {
      TFinItem* bank = Item(fx.Entry(948), p);
      for (const auto& c : fx.Entry(948)->Children) fx.NewItem(c.get(), bank);
      bank->AfterLoaded();
    }
    for (int i = 0; i < 44; ++i) {
      TParticipant* who = i % 2 ? fx.Paul : fx.Mary;
      TFinItem* fi = Item(i % 4 < 2 ? income : expense, who);
      for (int y = kFirstYear; y <= kLastYear; ++y) fx.AddPay(fi, y, 100 + i, {{who, 100}});
    }
    rec.LastEdit = 45000.5;
  }
  TFinItem* Item(TEntry* e, TParticipant* Owner) {
    TFinItem* fi = fx.NewItem(e);
    fi->SetAccounts(e->Accounts);
    fi->SetdtStart(EncodeDate(kFirstYear, 1, 1));
    fi->SetdtEnd(EncodeDate(kLastYear, 12, 31));
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(Owner, kOwnerFlagOwner);
    return fi;
  }
};

void Counters(benchmark::State& state) {
  state.counters["s_per_person_year"] = benchmark::Counter(
      kPersonYears, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_USRecalcEngine(benchmark::State& state) {
  USBenchPlan p;
  for (auto _ : state) {
    p.fx.Model->CalcBalance(-1, false, false, true, -1);
    benchmark::DoNotOptimize(p.fx.Model->Balance->Count());
  }
  Counters(state);
}
BENCHMARK(BM_USRecalcEngine)->Unit(benchmark::kMillisecond);

void BM_USRecalcFake(benchmark::State& state) {
  USBenchPlan p;
  zqtest::FakeEngine engine;
  TEngineCallsGuard seam{engine.Table()};
  for (auto _ : state) {
    p.fx.Model->CalcBalance(-1, false, false, true, -1);
    benchmark::DoNotOptimize(p.fx.Model->Balance->Count());
  }
  Counters(state);
}
BENCHMARK(BM_USRecalcFake)->Unit(benchmark::kMillisecond);

// The corpus household: 3 persons over 67 years.
void BM_USCorpusHousehold(benchmark::State& state) {
  zqbench::RecalcCorpusPlan(state, "us_household", PROD_KXUS, 3.0 * 67, "s_per_person_year");
}
BENCHMARK(BM_USCorpusHousehold)->Unit(benchmark::kMillisecond);

// The baseline of the same recalculation: the fake engine in the seam.
void BM_USCorpusHouseholdFake(benchmark::State& state) {
  zqbench::RecalcCorpusPlan(state, "us_household", PROD_KXUS, 3.0 * 67, "s_per_person_year", {}, true);
}
BENCHMARK(BM_USCorpusHouseholdFake)->Unit(benchmark::kMillisecond);

}  // namespace
