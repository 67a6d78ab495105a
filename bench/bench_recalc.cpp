// The recalculation of a personal plan: two principals and two children, 400 items (one pay a
// year from the current year to 2090, two account expressions each, one or two payers), about
// 26,800 item-years. BM_RecalcCalcBalance runs one forced CalcBalance(-1, false, false, true, -1)
// with an engine that writes "I1" less "E1" into "-2268" per person and year; BM_RecalcPlainLoop,
// the baseline, makes the same postings straight into the balance and runs the same engine.
// Targets (Release): at most 3 microseconds per item-year, and at most 2.5 times the baseline.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"

namespace {

using namespace zq;

constexpr int kItems = 400;
constexpr int kFirstYear = 2024, kLastYear = 2090;
constexpr std::int64_t kItemYears = std::int64_t(kItems) * (kLastYear - kFirstYear + 1);

// What the engine does in both runs: "-2268" := "I1" - "E1" for every person and year of "I1".
void Engine(TBalance& b) {
  const TAccount* inc = b.Find("I1");
  const TAccount* exp = b.Find("E1");
  if (!inc) return;
  TAccount* cash = b.FindOrAdd("-2268");
  for (const auto& d : *inc) {
    const TAccountDate* e = exp ? exp->Find(d->Year) : nullptr;
    TAccountDate* c = cash->FindOrAdd(d->Year);
    for (const TAccountVal* v : *d) c->SetVal(v->PeopleID, v->Val() - (e ? e->FindVal(v->PeopleID) : 0));
  }
}

struct BenchPlan {
  TModelInfoRec rec;
  zqtest::PlanFixture fx{PROD_KX, "", nullptr, &rec};
  zqtest::FakeEngine engine;
  TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls()};
  TEngineCallsGuard seam{engine.Table()};

  BenchPlan() {
    fx.RemoveBodies();
    fx.Paul->LifeExp = EncodeDate(kLastYear - 1, 6, 1);
    fx.Mary->LifeExp = EncodeDate(kLastYear - 1, 6, 1);
    auto kid = std::make_unique<TParticipant>();
    kid->ID = 5;
    kid->fStatus = 2;
    kid->fRelStatus = 4;
    kid->fBirthday = EncodeDate(2014, 3, 1);
    kid->LifeExp = EncodeDate(2100, 3, 1);
    fx.Model->Participants.Add(std::move(kid));
    TEntry* income = fx.AddEntry(300, 0, 2);
    TEntry* expense = fx.AddEntry(301, 0, 2);
    for (int i = 0; i < kItems; ++i) {
      const bool inc = i % 2 == 0;
      TFinItem* fi = fx.NewItem(inc ? income : expense);
      fi->SetAccounts(inc ? "I1,TI1_GE" : "E1,E1_LV");
      fi->SetdtStart(EncodeDate(kFirstYear, 1, 1));
      fi->SetdtEnd(EncodeDate(kLastYear, 12, 31));
      fi->ItemOwners = std::make_unique<TItemOwners>();
      TParticipant* who = i % 4 < 2 ? fx.Paul : fx.Mary;
      fi->ItemOwners->AddShare(who, kOwnerFlagOwner);
      for (int y = kFirstYear; y <= kLastYear; ++y) {
        if (i % 3 == 0)
          fx.AddPay(fi, y, 1000 + i, {{fx.Paul, 60}, {fx.Mary, 40}});
        else
          fx.AddPay(fi, y, 1000 + i, {{who, 100}});
      }
    }
    engine.Run = [](TModelData* md, const std::string&) { Engine(*md->Balance); };
  }
};

void BM_RecalcCalcBalance(benchmark::State& state) {
  BenchPlan p;
  for (auto _ : state) {
    p.fx.Model->CalcBalance(-1, false, false, true, -1);
    benchmark::DoNotOptimize(p.fx.Model->Balance->Count());
  }
  state.counters["s_per_item_year"] =
      benchmark::Counter(double(kItemYears), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecalcCalcBalance)->Unit(benchmark::kMillisecond);

// The same postings made straight into the balance: for each pay and payer the payer's share into
// the entry account (person value and item value) and into both expressions' accounts.
void PlainPost(TModelData& md) {
  TBalance& b = *md.Balance;
  b.Clear();
  for (int i = 0; i < md.Count(); ++i) {
    TFinItem* fi = md.Get(i);
    TAccount* entry = b.FindOrAdd(std::to_string(fi->Entry()->EntryID));
    const std::string& acc = fi->Accounts();
    const std::size_t comma = acc.find(',');
    const std::string a1 = acc.substr(0, comma), a2 = acc.substr(comma + 1);
    for (TPay* pay : *fi->Pays()) {
      TAccountDate* d = entry->FindOrAdd(pay->Year());
      for (int k = 0; k < pay->Count(); ++k) {
        const TPayer* w = pay->Get(k);
        const double v = pay->NomVal() * w->Share / 100;
        d->SumVal(w->Party->ID, v);
        d->AddFinItem(w->Party->ID, v, fi->ItemID(), true, 0);
        b.SummOrAddDate(a1, pay->Year(), w->Party->ID, v);
        b.SummOrAddDate(a2, pay->Year(), w->Party->ID, v);
      }
    }
  }
  Engine(b);
}

void BM_RecalcPlainLoop(benchmark::State& state) {
  BenchPlan p;
  for (auto _ : state) {
    PlainPost(*p.fx.Model);
    benchmark::DoNotOptimize(p.fx.Model->Balance->Count());
  }
  state.counters["s_per_item_year"] =
      benchmark::Counter(double(kItemYears), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecalcPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
