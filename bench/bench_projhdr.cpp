// Reading and writing a large plan-database header: 1,000 models in each list.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ZQFiles.h"
#include "platform/ZQRegistry.h"
#include "model/ZQProjHdr.h"

namespace {

using namespace zq;

// A header in a folder of its own, with the registry store in that folder too, so the benchmark
// never touches the user's settings.
struct THeaderFixture {
  std::string Root;
  std::unique_ptr<TProjHdr> Hdr;
  std::unique_ptr<TModels> Main, Needs;
  TEnValAr EnVal;
  TStringList RptTxt;
  TRptSettingsRec Rpt;

  THeaderFixture(int models, bool confidential) {
    std::string tmpl = GetTempFolder() + "zqbench-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    Root = tmpl + "/";
    setenv("XDG_CONFIG_HOME", (Root + "config").c_str(), 1);
    ForceDirectories(Root + "KXdb_Bench_db");
    Hdr = std::make_unique<TProjHdr>(PROD_KX, Root, "KXdb_Bench_db", "Models.dat");
    Hdr->Uid = 123456;
    Hdr->UserFileName = "Benchmark plan";
    Hdr->Comment = "A comment of some length for the benchmark";
    Hdr->Notes = std::string(2000, 'n');
    Hdr->isKeepConfidential = confidential;
    Hdr->KeepConfidentialPsw = confidential ? "bench password" : "";
    Main = std::make_unique<TModels>(Root, "KXdb_Bench_db", "Main");
    Needs = std::make_unique<TModels>(Root, "KXdb_Bench_db", "Needs");
    for (int i = 0; i < models; ++i) {
      for (TModels* list : {Main.get(), Needs.get()}) {
        const int k = list->Add("Model number " + std::to_string(i), -1, NEEDS_NONE, 0);
        TModelInfoRec* r = list->Get(k);
        r->Uid = 10000u + std::uint32_t(i);
        r->IMPORTUID = 20000u + std::uint32_t(i);
        r->Description = "Description of model " + std::to_string(i);
        r->FileNo = i;
        r->LastEdit = 45000 + i;
      }
    }
    for (auto& row : EnVal) row[0] = row[1] = "pair text";
    for (int i = 0; i < 50; ++i) RptTxt.Add("Report text line " + std::to_string(i));
    Rpt.USER = "Planner";
    Rpt.SETTINGS = std::string(1200, '1');
    Hdr->Save(*Main, *Needs, EnVal, RptTxt, Rpt, false);
  }
  ~THeaderFixture() {
    std::error_code ec;
    std::filesystem::remove_all(ToOsPath(Root), ec);
  }
};

void BM_ProjHdrSave(benchmark::State& state) {
  THeaderFixture fx(int(state.range(0)), false);
  for (auto _ : state) fx.Hdr->Save(*fx.Main, *fx.Needs, fx.EnVal, fx.RptTxt, fx.Rpt, true);
}
BENCHMARK(BM_ProjHdrSave)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ProjHdrLoad(benchmark::State& state) {
  THeaderFixture fx(int(state.range(0)), false);
  for (auto _ : state) {
    TProjHdr h(PROD_KX, fx.Root, "KXdb_Bench_db", "Models.dat");
    std::unique_ptr<TModels> mainModels, needsModels;
    TEnValAr enVal;
    TStringList rptTxt;
    TRptSettingsRec rpt;
    h.Load(true, mainModels, needsModels, enVal, rptTxt, rpt);
    benchmark::DoNotOptimize(mainModels->Count() + needsModels->Count());
  }
}
BENCHMARK(BM_ProjHdrLoad)->Arg(1000)->Unit(benchmark::kMillisecond);

// What the collection tool reads of every plan database it lists.
void BM_ProjHdrLoadHeader(benchmark::State& state) {
  THeaderFixture fx(int(state.range(0)), false);
  for (auto _ : state) {
    TProjHdr h(PROD_KX, fx.Root, "KXdb_Bench_db", "Models.dat");
    h.LoadHeader();
    benchmark::DoNotOptimize(h.Uid);
  }
}
BENCHMARK(BM_ProjHdrLoadHeader)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A confidential plan: one key derivation for the password check and the file key, then two
// cheap text keys per model and two for the comment and the notes. Target: under 100 ms each way
// with 1,000 models in each list.
void BM_ProjHdrLoadConfidential(benchmark::State& state) {
  THeaderFixture fx(int(state.range(0)), true);
  for (auto _ : state) {
    TProjHdr h(PROD_KX, fx.Root, "KXdb_Bench_db", "Models.dat");
    h.KeepConfidentialPsw = "bench password";
    std::unique_ptr<TModels> mainModels, needsModels;
    TEnValAr enVal;
    TStringList rptTxt;
    TRptSettingsRec rpt;
    h.Load(true, mainModels, needsModels, enVal, rptTxt, rpt);
    benchmark::DoNotOptimize(mainModels->Count());
  }
}
BENCHMARK(BM_ProjHdrLoadConfidential)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ProjHdrSaveConfidential(benchmark::State& state) {
  THeaderFixture fx(int(state.range(0)), true);
  for (auto _ : state) fx.Hdr->Save(*fx.Main, *fx.Needs, fx.EnVal, fx.RptTxt, fx.Rpt, true);
}
BENCHMARK(BM_ProjHdrSaveConfidential)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

// Trying one password against a confidential header: a header-only load with a wrong password
// costs one full key derivation, as it did when every text had a derivation of its own.
void BM_ProjHdrWrongPassword(benchmark::State& state) {
  THeaderFixture fx(int(state.range(0)), true);
  for (auto _ : state) {
    TProjHdr h(PROD_KX, fx.Root, "KXdb_Bench_db", "Models.dat");
    h.KeepConfidentialPsw = "wrong password";
    try {
      h.LoadHeader();
      std::abort();
    } catch (const EConfidentialPassword&) {
    }
  }
}
BENCHMARK(BM_ProjHdrWrongPassword)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
