// Item lookups of the plan model on a plan of 2,000 items (200 top-level items of 20 entries, each
// with 9 children of 20 other entries): by two entry IDs walking every tree, the same during a
// balance calculation through the entry index, by class with the owner filter, and the owner test
// alone. The index read is the hot path of a projection: it must stay well below the tree walk.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "model/ZQFnModelData.h"

namespace {

using namespace zq;

constexpr int kTopEntries = 20, kChildEntries = 20, kTops = 200, kChildren = 9;

// The chart is filled first, because the model is built on a bare pointer to it and each item is
// created from one of its entries. The participants belong to the model; persons only points at
// them.
struct Plan {
  std::unique_ptr<TEntries> chart = std::make_unique<TEntries>(PROD_KX, "");
  std::unique_ptr<TModelData> md;
  std::vector<TParticipant*> persons;

  Plan() {
    auto t = std::make_unique<TEntryType>();
    t->ID = 1;
    t->StoreType = 1;
    TEntryType* type = t.get();
    chart->lEntryTypes.Add(std::move(t));
    // The raw pointer is taken before the move, since e is empty afterwards. An entry is owned by
    // its parent or by lEntries, while lEntriesByID gets only the pointer, here in ascending order
    // of ID.
    auto add = [&](std::int32_t id, int row, TEntry* parent) {
      auto e = std::make_unique<TEntry>();
      e->EntryID = id;
      e->ItemClassNo = row;
      e->EntryType = type;
      TEntry* raw = e.get();
      if (parent)
        parent->AddChild(std::move(e));
      else
        chart->lEntries.Add(std::move(e));
      chart->lEntriesByID.push_back(raw);
      return raw;
    };
    std::vector<TEntry*> tops, children;
    for (int i = 0; i < kTopEntries; ++i) tops.push_back(add(1000 + i, 25, nullptr));
    for (int i = 0; i < kChildEntries; ++i) children.push_back(add(2000 + i, 0, tops[std::size_t(i)]));
    md = std::make_unique<TModelData>(PROD_KX, nullptr, nullptr, nullptr, nullptr, "", chart.get());
    for (int id = 2; id <= 4; ++id) {
      auto p = std::make_unique<TParticipant>();
      p->ID = id;
      p->fStatus = id < 4 ? 1 : 2;
      persons.push_back(p.get());
      md->Participants.Add(std::move(p));
    }
    // Each top-level entry serves ten items (200 / 20). IDs are drawn in tree order, the top item
    // first and then its nine children.
    for (int t = 0; t < kTops; ++t) {
      TEntry* e = tops[std::size_t(t % kTopEntries)];
      TFinItem* top = md->Add(ItemClassForEntry(e)->Create(e, ++md->LastItemID, md.get()));
      top->ItemOwners = std::make_unique<TItemOwners>();
      // Ownership rotates over the three participants: those with IDs 2 and 3 get 67 top-level
      // items each, the one with ID 4 gets 66. Shares are set on the top item only, not on its
      // children.
      top->ItemOwners->AddShare(persons[std::size_t(t % 3)], t % 3 == 2 ? 2 : 4);
      for (int c = 0; c < kChildren; ++c) {
        // The child entries shift by one from tree to tree. Tree 3 starts at 2003 and ends at
        // 2011, so it holds both entries the lookups ask for; over the plan each of the two occurs
        // 90 times.
        TEntry* ce = children[std::size_t((t + c) % kChildEntries)];
        top->AdoptChild(ItemClassForEntry(ce)->Create(ce, ++md->LastItemID, md.get()));
      }
    }
  }
  // The model is freed while the chart its items were created from still exists.
  ~Plan() { md.reset(); }
};

void BM_FindByEntryIDWalk(benchmark::State& state) {
  Plan plan;
  TModelData& md = *plan.md;
  TFinItemList l;
  for (auto _ : state) benchmark::DoNotOptimize(md.FindByEntryID(&l, {2003, 2011}, false)->Count());
  state.counters["found"] = l.Count();
}
BENCHMARK(BM_FindByEntryIDWalk);

void BM_FindByEntryIDIndex(benchmark::State& state) {
  Plan plan;
  TModelData& md = *plan.md;
  // This flag is what turns the lookup to the entry index. It is set outside the timed loop, and
  // the IDs are those of the walk, so the two "found" counters can be compared.
  md.DoingBalanceCalc.Act = true;
  TFinItemList l;
  for (auto _ : state) benchmark::DoNotOptimize(md.FindByEntryID(&l, {2003, 2011}, false)->Count());
  md.DoingBalanceCalc.Act = false;
  state.counters["found"] = l.Count();
}
BENCHMARK(BM_FindByEntryIDIndex);

void BM_FindByClassOwnedIndex(benchmark::State& state) {
  Plan plan;
  TModelData& md = *plan.md;
  md.DoingBalanceCalc.Act = true;
  TFinItemList l;
  for (auto _ : state)
    benchmark::DoNotOptimize(md.FindByClassOwned(&l, {ItemClassRow(25)}, 4, false)->Count());
  md.DoingBalanceCalc.Act = false;
  state.counters["found"] = l.Count();
}
BENCHMARK(BM_FindByClassOwnedIndex);

void BM_IsItemOwnedByParty(benchmark::State& state) {
  Plan plan;
  TModelData& md = *plan.md;
  // The sixth tree (5 % 3 = 2) has its only share with participant 4, whereas the test asks about
  // 3, and the child itself was given no owners.
  TFinItem* child = md.Get(5)->Children.Get(3);
  for (auto _ : state) benchmark::DoNotOptimize(IsItemOwnedByParty(child, 3, false, false, false));
}
BENCHMARK(BM_IsItemOwnedByParty);

}  // namespace
