// Loading and saving a diagram of 1,000 nodes and 1,500 links, in memory (the bytes of a diagram
// file), into a graph without a window as the plan routines use it and into one with a window.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "charts/SimpleGraph.h"

namespace {

using namespace zq;

std::string MakeDiagram() {
  TSimpleGraph g;
  std::vector<TGraphNode*> nodes;
  for (int i = 0; i < 1000; ++i) {
    TGraphNode* n = g.InsertNode({(i % 40) * 150, (i / 40) * 100, (i % 40) * 150 + 120, (i / 40) * 100 + 60},
                                 i % 3 == 0 ? TEllipticNode::ClassInfo() : nullptr);
    n->SetText("Participant " + std::to_string(i) + "\r\nRelation of participant " + std::to_string(i));
    n->SetPartyID(i + 1);
    n->SetShowDOB(i % 2 == 0);
    nodes.push_back(n);
  }
  // 1,500 links between distinct pairs: each node to its next and (for half) to the one after.
  int links = 0;
  for (int i = 0; i + 1 < 1000 && links < 1500; ++i) {
    if (g.InsertLink(nodes[i], nodes[i + 1])) ++links;
    if (i % 2 == 0 && i + 2 < 1000 && links < 1500 && g.InsertLink(nodes[i], nodes[i + 2])) ++links;
  }
  for (int i = 0; i + 3 < 1000 && links < 1500; i += 7)
    if (g.InsertLink(nodes[i], nodes[i + 3])) ++links;
  if (links != 1500 || g.ObjectsCount() != 2500) std::abort();
  std::string bytes;
  g.SaveToStream(bytes);
  return bytes;
}

void BM_DiagramLoad(benchmark::State& state) {
  const std::string bytes = MakeDiagram();
  TSimpleGraph g;
  g.SetHasParentWindow(state.range(0) != 0);
  for (auto _ : state) {
    g.LoadFromStream(bytes);
    benchmark::DoNotOptimize(g.ObjectsCount());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_DiagramLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DiagramSave(benchmark::State& state) {
  TSimpleGraph g;
  g.LoadFromStream(MakeDiagram());
  for (auto _ : state) {
    std::string out;
    g.SaveToStream(out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_DiagramSave)->Unit(benchmark::kMillisecond);

}  // namespace
