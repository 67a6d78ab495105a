// The model file under a large plan: 2,000 top-level items, each with ten settings lines and 100
// years of pays paid by two persons (200,000 pays), saved to and loaded from "FinItems.dat". Beside
// them, in the same run, a plain write and a plain read of as many bytes as the file holds, and
// the plain write flushed to the disk and put in place as the save puts its file.
// Target: each of load and save within 5 times the plain read and write of the same bytes. Run
// with --benchmark_enable_random_interleaving=true so that the repetitions of the model file's
// benchmarks and of the plain ones alternate under the same load of the machine. The load and the
// plain read both start from a warm page cache: each reads the whole file once before it is timed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "model/ZQFnModelData.h"
#include "platform/ZQFiles.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;

constexpr int kItems = 2000;
constexpr int kYears = 100;
constexpr int kFirstYear = 2024;

struct BenchModel {
  std::string folder = GetTempFolder() + "bench_modelfile_" + std::to_string(::getpid()) + "/";
  std::string path = folder + "FinItems.dat";
  std::unique_ptr<zqtest::PlanFixture> f;

  BenchModel() {
    ForceDirectories(folder);
    f = std::make_unique<zqtest::PlanFixture>(PROD_KX, path);
    for (int i = 0; i < kItems; ++i) {
      TFinItem* fi = f->NewItem(100);
      fi->FName = "Account " + std::to_string(i);
      fi->SetAccounts("E1_" + std::to_string(100000 + i));
      for (int k = 0; k < 10; ++k)
        fi->SpecProps().SetValue("Setting" + std::to_string(k), std::to_string(i * 10 + k));
      // As the model's own creation of an item, which draws the item's UID: every item of a plan
      // the program saved holds one, so that a load draws none.
      fi->DecodeSpecProps();
      for (int y = 0; y < kYears; ++y)
        f->AddPay(fi, kFirstYear + y, 1000.0 + i + y, {{f->Paul, 60}, {f->Mary, 40}});
    }
    if (f->Model->Save() != TModelData::TSaveResult::Saved) std::abort();
  }
  std::int64_t FileSize() const {
    std::string b;
    ReadFileToString(path, b);
    return std::int64_t(b.size());
  }
  // Brings the file's pages into the page cache, so that no timed read waits on the disk.
  void WarmPageCache() const {
    std::string b;
    if (!ReadFileToString(path, b) || b.empty()) std::abort();
  }
};

// Removes the benchmark's folder at exit; the model itself is left to the end of the process,
// after the library's units have stopped.
struct FolderRemover {
  std::string folder;
  ~FolderRemover() {
    if (!folder.empty()) RemoveDirTree(folder);
  }
};

BenchModel& Model() {
  static BenchModel* m = new BenchModel;
  static FolderRemover remover{m->folder};
  return *m;
}

void BM_ModelFileSave(benchmark::State& state) {
  BenchModel& m = Model();
  for (auto _ : state)
    if (m.f->Model->Save() != TModelData::TSaveResult::Saved) state.SkipWithError("not saved");
  state.SetBytesProcessed(state.iterations() * m.FileSize());
  state.counters["file_bytes"] = double(m.FileSize());
}
BENCHMARK(BM_ModelFileSave)->Unit(benchmark::kMillisecond);

// Loads into a fresh model, as a plan is opened, then hands the model to use, timed with the
// load; true from use when the model holds what it should. Making and freeing the model are not
// timed.
template <class TUse>
void TimeLoads(benchmark::State& state, TUse&& use) {
  BenchModel& m = Model();
  m.WarmPageCache();
  for (auto _ : state) {
    state.PauseTiming();
    auto md = m.f->NewModel(m.path);
    state.ResumeTiming();
    md->Load();
    const bool loaded = use(*md);
    state.PauseTiming();
    if (!loaded) state.SkipWithError("not loaded");
    md.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * m.FileSize());
}

void BM_ModelFileLoad(benchmark::State& state) {
  TimeLoads(state, [](TModelData& md) { return md.Count() == kItems; });
}
BENCHMARK(BM_ModelFileLoad)->Unit(benchmark::kMillisecond);

// A load, and then every item's pays used once (each item's list made from the records the load
// kept): the whole work of reading the pays, whenever it is done.
void BM_ModelFileLoadAndUsePays(benchmark::State& state) {
  TimeLoads(state, [](TModelData& md) {
    int pays = 0;
    for (int i = 0; i < md.Count(); ++i) pays += md.Get(i)->Pays()->Count();
    return pays == kItems * kYears;
  });
}
BENCHMARK(BM_ModelFileLoadAndUsePays)->Unit(benchmark::kMillisecond);

// A load over a model that holds the same plan already: its items are freed first.
void BM_ModelFileReload(benchmark::State& state) {
  BenchModel& m = Model();
  auto md = m.f->NewModel(m.path);
  md->Load();
  for (auto _ : state) md->Load();
  if (md->Count() != kItems) state.SkipWithError("not loaded");
  state.SetBytesProcessed(state.iterations() * m.FileSize());
}
BENCHMARK(BM_ModelFileReload)->Unit(benchmark::kMillisecond);

// The pays of the plan alone: 200,000 pays with their two payers each made (as an item's saved
// pays are made, each pay's payers reserved) and kept, no file and no item. Freeing them is not
// timed. This is the part of making every pay that the plan's object layout sets.
void BM_PayObjects(benchmark::State& state) {
  BenchModel& m = Model();
  std::vector<std::unique_ptr<TPay>> pays;
  pays.reserve(std::size_t(kItems) * kYears);
  for (auto _ : state) {
    for (int i = 0; i < kItems * kYears; ++i) {
      auto p = std::make_unique<TPay>(kFirstYear + i % kYears);
      p->SetNomVal(1000.0 + i);
      p->Reserve(2);
      for (auto [party, share] : {std::pair<TParty*, double>{m.f->Paul, 60}, {m.f->Mary, 40}}) {
        std::unique_ptr<TPayer> payer(new TPayer);
        payer->Party = party;
        payer->Share = share;
        p->Add(std::move(payer));
      }
      pays.push_back(std::move(p));
    }
    state.PauseTiming();
    pays.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kItems * kYears);
  state.counters["pay_bytes"] = double(sizeof(TPay));
  state.counters["payer_bytes"] = double(sizeof(TPayer));
}
BENCHMARK(BM_PayObjects)->Unit(benchmark::kMillisecond);

// The same number of bytes written to a file of the same folder in one call and closed.
void BM_PlainWrite(benchmark::State& state) {
  BenchModel& m = Model();
  const std::string bytes(std::size_t(m.FileSize()), 'x');
  const std::string plain = m.folder + "plain.dat";
  for (auto _ : state) {
    std::FILE* out = std::fopen(plain.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) state.SkipWithError("write");
    if (out) std::fclose(out);
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

// The plain write made as durable as the save: the bytes written to a second file, flushed to the
// disk (fsync), renamed over the first, and the folder flushed, as the save replaces its file.
void BM_PlainWriteFlushed(benchmark::State& state) {
  BenchModel& m = Model();
  const std::string bytes(std::size_t(m.FileSize()), 'x');
  const std::string plain = m.folder + "plain.dat";
  const std::string tilde = m.folder + "~plain.dat";
  for (auto _ : state) {
    std::FILE* out = std::fopen(tilde.c_str(), "wb");
    bool ok = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0 &&
              ::fsync(::fileno(out)) == 0;
    if (out && std::fclose(out) != 0) ok = false;
    ok = ok && std::rename(tilde.c_str(), plain.c_str()) == 0;
    const int dir = ::open(m.folder.c_str(), O_RDONLY | O_DIRECTORY);
    ok = ok && dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0) ::close(dir);
    if (!ok) state.SkipWithError("write");
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}
BENCHMARK(BM_PlainWriteFlushed)->Unit(benchmark::kMillisecond);

// The model file itself read into memory.
void BM_PlainRead(benchmark::State& state) {
  BenchModel& m = Model();
  m.WarmPageCache();
  for (auto _ : state) {
    std::string b;
    ReadFileToString(m.path, b);
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(state.iterations() * m.FileSize());
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

}  // namespace
