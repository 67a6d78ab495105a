// Reading and writing a large registry store: 20,000 keys with 5 values each (4.9 MB of text).
// bench_registry_start.cpp times a first read as a whole process, start-up included.
//
// Read: the first call after the store changed parses the whole file. Each round points the
// configuration folder at the other of two folders holding the same store, so every round parses
// the file again without any write in the timed part.
// Write: one value changed in the loaded store; the whole store is written through the atomic
// replace (temporary file, flush to disk, rename).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/RegistryStoreText.h"
#include "platform/ZQFiles.h"
#include "platform/ZQRegistry.h"

namespace {

using namespace zq;

constexpr int kKeys = 20000;
constexpr int kValuesPerKey = 5;

std::string MakeStore() { return zqbench::MakeRegistryStore(kKeys); }

struct TStoreFolders {
  std::string Root;
  std::string Config[2];

  TStoreFolders() {
    std::string tmpl = GetTempFolder() + "zqbench-reg-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    Root = tmpl;
    const std::string text = MakeStore();
    for (int i = 0; i < 2; ++i) {
      Config[i] = Root + "/config" + std::to_string(i);
      ForceDirectories(Config[i] + "/Quorvel Systems Corp");
      WriteFileAtomic(Config[i] + "/Quorvel Systems Corp/registry.reg", text);
    }
  }
  ~TStoreFolders() {
    std::error_code ec;
    std::filesystem::remove_all(ToOsPath(Root), ec);
  }
};

void BM_RegistryRead(benchmark::State& state) {
  TStoreFolders folders;
  int round = 0;
  for (auto _ : state) {
    setenv("XDG_CONFIG_HOME", folders.Config[round++ & 1].c_str(), 1);
    TRegistry reg;
    if (!reg.OpenKeyReadOnly("SOFTWARE\\Quorvel Systems Corp.\\Product 199\\Set 19999")) std::abort();
    benchmark::DoNotOptimize(reg.ReadInteger("Count"));
  }
  state.counters["keys"] = kKeys;
  state.counters["values"] = kKeys * kValuesPerKey;
}
BENCHMARK(BM_RegistryRead)->Unit(benchmark::kMillisecond);

void BM_RegistryWrite(benchmark::State& state) {
  TStoreFolders folders;
  setenv("XDG_CONFIG_HOME", folders.Config[0].c_str(), 1);
  TRegistry reg;
  if (!reg.OpenKey("SOFTWARE\\Quorvel Systems Corp.\\Product 100\\Set 10000", false)) std::abort();
  int n = 0;
  for (auto _ : state) reg.WriteInteger("Count", ++n);
  state.counters["keys"] = kKeys;
  state.counters["values"] = kKeys * kValuesPerKey;
}
BENCHMARK(BM_RegistryWrite)->Unit(benchmark::kMillisecond);

// A lookup in the loaded store, as every call after the first makes.
void BM_RegistryLookup(benchmark::State& state) {
  TStoreFolders folders;
  setenv("XDG_CONFIG_HOME", folders.Config[0].c_str(), 1);
  TRegistry reg;
  if (!reg.OpenKeyReadOnly("SOFTWARE\\Quorvel Systems Corp.\\Product 050\\Set 05050")) std::abort();
  for (auto _ : state) benchmark::DoNotOptimize(reg.ReadString("DataDir"));
}
BENCHMARK(BM_RegistryLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
