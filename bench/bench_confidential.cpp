// A confidential model file read whole, sound and damaged: 200 top-level items, each with five
// settings lines of its own beside those every item holds, every name and line enciphered (some
// 2,800 enciphered texts). Damaged copies of
// the same file: its key seed changed (refused before any text is read) and its last enciphered
// text changed (refused after every other text has been read, the dearest damage there is).
// Target: a damaged file is refused no slower than the sound file loads. Figures and method in
// docs/BENCH_confidential.md.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQFiles.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;

struct BenchModel {
  std::string folder = GetTempFolder() + "bench_confidential_" + std::to_string(::getpid()) + "/";
  std::string sound = folder + "FinItems.dat";
  std::string seedDamaged = folder + "seed/FinItems.dat";
  std::string lastDamaged = folder + "last/FinItems.dat";
  std::unique_ptr<TModels> models;
  std::unique_ptr<zqtest::PlanFixture> f;

  BenchModel() {
    ForceDirectories(folder + "seed");
    ForceDirectories(folder + "last");
    models = std::make_unique<TModels>(folder, folder, "M");
    models->KeepConfidentialPsw = "secret";
    f = std::make_unique<zqtest::PlanFixture>(PROD_KX, sound, models.get());
    for (int i = 0; i < 200; ++i) {
      TFinItem* fi = f->NewItem(100);
      fi->FName = "Account " + std::to_string(i);
      for (int k = 0; k < 5; ++k) fi->SpecProps().SetValue("Setting" + std::to_string(k), std::to_string(i * 10 + k));
      fi->DecodeSpecProps();
    }
    f->Model->isKeepConfidential = true;
    if (f->Model->Save() != TModelData::TSaveResult::Saved) std::abort();
    std::string b;
    if (!ReadFileToString(sound, b)) std::abort();
    // The seed: the first Base64 text of 44 characters or more; the last enciphered text: the last.
    auto b64 = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'; };
    std::size_t first = std::string::npos, last = std::string::npos, run = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
      run = b64(b[i]) ? run + 1 : 0;
      if (run == 44) {
        if (first == std::string::npos) first = i;
        last = i;
      }
    }
    if (first == std::string::npos) std::abort();
    std::string d = b;
    d[first] = d[first] == 'A' ? 'B' : 'A';
    WriteFileAtomic(seedDamaged, d);
    d = b;
    d[last] = d[last] == 'A' ? 'B' : 'A';
    WriteFileAtomic(lastDamaged, d);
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

// Loads the file into a new model; true when it loaded.
bool Load(const std::string& path) {
  auto md = Model().f->NewModel(path, Model().models.get());
  md->isKeepConfidential = true;
  try {
    md->Load();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

void BM_ConfidentialSoundLoad(benchmark::State& state) {
  Model();  // made before the timing
  for (auto _ : state)
    if (!Load(Model().sound)) state.SkipWithError("the sound file did not load");
}
BENCHMARK(BM_ConfidentialSoundLoad)->Unit(benchmark::kMillisecond);

void BM_ConfidentialDamagedSeed(benchmark::State& state) {
  Model();  // made before the timing
  for (auto _ : state)
    if (Load(Model().seedDamaged)) state.SkipWithError("the damaged file loaded");
}
BENCHMARK(BM_ConfidentialDamagedSeed)->Unit(benchmark::kMillisecond);

void BM_ConfidentialDamagedLastText(benchmark::State& state) {
  Model();  // made before the timing
  for (auto _ : state)
    if (Load(Model().lastDamaged)) state.SkipWithError("the damaged file loaded");
}
BENCHMARK(BM_ConfidentialDamagedLastText)->Unit(benchmark::kMillisecond);

}  // namespace
