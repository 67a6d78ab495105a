// Reading and writing a large registry store: 20,000 keys with 5 values each (about 1.6 MB).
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

#include "platform/ZQFiles.h"
#include "platform/ZQRegistry.h"

namespace {

using namespace zq;

constexpr int kKeys = 20000;
constexpr int kValuesPerKey = 5;

// 200 product keys with 100 subkeys each, every key with a text, two dwords, an expand string and
// a short binary value, as regedit writes them.
std::string MakeStore() {
  std::string t = "Windows Registry Editor Version 5.00\n\n";
  char buf[160];
  for (int i = 0; i < kKeys; ++i) {
    std::snprintf(buf, sizeof buf, "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvel Systems Corp.\\Product %03d\\Set %05d]\n",
                  i / 100, i);
    t += buf;
    std::snprintf(buf, sizeof buf, "\"DataDir\"=\"C:\\\\Data\\\\Plans\\\\%05d\"\n", i);
    t += buf;
    std::snprintf(buf, sizeof buf, "\"Count\"=dword:%08x\n\"Flags\"=dword:00000001\n", i);
    t += buf;
    t += "\"Path\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00\n";
    t += "\"Blob\"=hex:01,02,03,04,05,06,07,08\n\n";
  }
  return t;
}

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
