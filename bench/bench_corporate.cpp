// The recalculation of a corporate plan: an operating CCPC (300), the holding corporation that owns
// all of its common shares (303) and a joint venture with a corporate value (302, relation status
// 161); the holding corporation's common shares are held 60/40 by the two principals. 150 items:
// the two share classes and their three holdings, a savings account of each corporation, the
// investments of each party ("PF") and income and expense items of the two corporations and the
// venture, with one pay a year. The plan
// runs from the current year (2024) to 2060, 37 years of three parties (111 party-years).
//
// BM_CorpCalcBalance runs one forced CalcBalance(-1, false, false, true, -1) with the corporate
// engine, every step of its year engine; BM_CorpFakeEngine, the baseline, runs the same
// recalculation with the seam's fake engine, which projects nothing. Target (Release): at most
// 1 ms per party-year.
// BM_CorpCorpus recalculates the corpus plan corpus/corporations (the operating and the holding
// corporation, 2024 to 2090: 134 party-years) with the adjusting steps on, beside the two.
#include <benchmark/benchmark.h>

#include "bench/CorpusBench.h"

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/RecalcFakes.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace {

using namespace zq;

constexpr int kItems = 150;
constexpr int kFirstYear = 2024, kLastYear = 2060;
constexpr int kParties = 3;
constexpr std::int64_t kPartyYears = std::int64_t(kParties) * (kLastYear - kFirstYear + 1);

TCorporation* NewCorporation(TModelData& md, std::int32_t ID) {
  auto p = std::make_unique<TCorporation>();
  p->ID = ID;
  p->UID = 5000 + ID;
  p->fStatus = 1;
  p->fRelStatus = 150;
  p->fBirthday = EncodeDate(2000, 1, 1);
  p->LifeExp = EncodeDate(kLastYear, 12, 31);
  TCorporation* r = p.get();
  md.Participants.Add(std::unique_ptr<TParticipant>(std::move(p)));
  return r;
}

struct CorpPlan {
  TModelInfoRec rec;
  zqtest::CorporateFixture fx{PROD_RJ, &rec};
  TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls()};
  // Counts the first runs of the engine: passes x parties.
  std::int64_t FirstRuns = 0;
  int Items = 0;

  CorpPlan() {
    rec.LastEdit = 45000.5;
    zqtest::AddDepositEntries(*fx.Chart);
    TModelData& md = *fx.Model;
    md.Participants.Delete(md.Participants.IndexOf(fx.Trust));
    fx.Trust = nullptr;
    TCorporation* op = fx.Corp;
    op->LifeExp = EncodeDate(kLastYear, 12, 31);
    op->CorpFlags.Include(CORPF_CCPC);
    TCorporation* hold = NewCorporation(md, 303);
    hold->CorpFlags.Include(CORPF_CCPC);
    fx.JV->fRelStatus = 161;
    fx.JV->LifeExp = EncodeDate(kLastYear, 12, 31);
    fx.Paul->LifeExp = fx.Mary->LifeExp = EncodeDate(kLastYear + 10, 6, 1);

    // the shares: the operating corporation's common class held by the holding corporation, the
    // holding corporation's common class held 60/40 by the principals
    TCorpShare* opCommon = fx.NewClass(";1;1;100;1;10;10;0;0;0;0;1", kFirstYear, kLastYear);
    fx.NewHolding(opCommon, kFirstYear, kLastYear, {{hold, 100}})->MaxNum = 100;
    fx.Corp = hold;
    TCorpShare* holdCommon = fx.NewClass(";1;1;100;1;10;10;0;0;0;0;1", kFirstYear, kLastYear);
    fx.NewHolding(holdCommon, kFirstYear, kLastYear, {{fx.Paul, 100}})->MaxNum = 60;
    fx.NewHolding(holdCommon, kFirstYear, kLastYear, {{fx.Mary, 100}})->MaxNum = 40;
    fx.Corp = op;
    Items = 5;
    for (TCorporation* c : {op, hold}) Savings(c);

    // income and expense items of the three parties up to 150 items
    TEntry* income = fx.AddEntry(9960, 0, 2);
    income->Accounts = "I1";
    TEntry* expense = fx.AddEntry(9961, 0, 2);
    expense->Accounts = "E1";
    TParticipant* owners[] = {op, hold, fx.JV};
    // each party's investments ("PF"), which make it a party of the projection's years
    TEntry* investments = fx.AddEntry(9962, 0, 2);
    investments->Accounts = "PF";
    for (TParticipant* o : owners) {
      TFinItem* fi = zqtest::OwnedItem(fx, investments, o);
      fi->SetdtStart(EncodeDate(kFirstYear, 1, 1));
      fi->SetdtEnd(EncodeDate(kLastYear, 12, 31));
      for (int y = kFirstYear; y <= kLastYear; ++y) fx.AddPay(fi, y, 100000, {{o, 100}});
      ++Items;
    }
    for (int i = 0; Items < kItems; ++i, ++Items) {
      const bool inc = i % 2 == 0;
      TFinItem* fi = zqtest::OwnedItem(fx, inc ? income : expense, owners[i % 3]);
      fi->SetdtStart(EncodeDate(kFirstYear, 1, 1));
      fi->SetdtEnd(EncodeDate(kLastYear, 12, 31));
      for (int y = kFirstYear; y <= kLastYear; ++y) fx.AddPay(fi, y, inc ? 2000 + i : 1000 + i, {{owners[i % 3], 100}});
    }
  }

  // The seam with the corporate projection run by a year routine that counts the first runs and
  // then runs the year engine.
  TEngineCalls Counting() {
    TEngineCalls calls = DefaultEngineCalls();
    calls.RJCalcPfBalance = [this](TModelData* md, std::int32_t ExitYear, std::int32_t AutoWDCalcYear) {
      CorpProjection(*md, ExitYear, AutoWDCalcYear,
                     [this](TCorpRunContext& c, bool FirstRun, std::int32_t Pass, bool& Changed) {
                       if (FirstRun) ++FirstRuns;
                       CalcCorporationYear(c, FirstRun, Pass, Changed);
                     });
    };
    return calls;
  }

  void Savings(TCorporation* Owner) {
    TFinItem* fi = fx.NewItem(zqtest::deposits::kSavings);
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(Owner, kOwnerFlagOwner);
    for (const auto& c : fx.Entry(zqtest::deposits::kSavings)->Children) fx.NewItem(c.get(), fi);
    fi->DecodeSpecProps();
    fi->AfterLoaded();
    fi->ItemASSETAUTOWD = true;
    fi->AUTOWDORD = "1";
    for (int y = kFirstYear; y <= kLastYear; ++y) fx.AddPay(fi, y, 50000, {{Owner, 100}});
    Owner->SetTaxVal(TAX_ASSETWDAUTO, 1);
    ++Items;
  }
};

void BM_CorpCalcBalance(benchmark::State& state) {
  CorpPlan p;
  TEngineCallsGuard seam{p.Counting()};
  for (auto _ : state) {
    p.fx.Model->CalcBalance(-1, false, false, true, -1);
    benchmark::DoNotOptimize(p.fx.Model->Balance->Count());
  }
  state.counters["s_per_party_year"] =
      benchmark::Counter(double(kPartyYears), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // a pass runs every party once with FirstRun: passes per year over both engine runs of a
  // recalculation (the full-year run and the projection)
  state.counters["passes_per_year"] = double(p.FirstRuns) / double(state.iterations()) / double(kPartyYears);
}
BENCHMARK(BM_CorpCalcBalance)->Unit(benchmark::kMillisecond);

void BM_CorpFakeEngine(benchmark::State& state) {
  CorpPlan p;
  zqtest::FakeEngine fake;
  TEngineCallsGuard seam{fake.Table()};
  for (auto _ : state) {
    p.fx.Model->CalcBalance(-1, false, false, true, -1);
    benchmark::DoNotOptimize(p.fx.Model->Balance->Count());
  }
  state.counters["s_per_party_year"] =
      benchmark::Counter(double(kPartyYears), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CorpFakeEngine)->Unit(benchmark::kMillisecond);

// The corpus corporations: 2 corporations over 67 years.
void BM_CorpCorpus(benchmark::State& state) {
  zqbench::RecalcCorpusPlan(state, "corporations", PROD_RJ, 2.0 * 67, "s_per_party_year");
}
BENCHMARK(BM_CorpCorpus)->Unit(benchmark::kMillisecond);

// The baseline of the same recalculation: the fake engine in the seam.
void BM_CorpCorpusFake(benchmark::State& state) {
  zqbench::RecalcCorpusPlan(state, "corporations", PROD_RJ, 2.0 * 67, "s_per_party_year", {}, true);
}
BENCHMARK(BM_CorpCorpusFake)->Unit(benchmark::kMillisecond);

}  // namespace
