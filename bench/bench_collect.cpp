// A collection run over a few hundred megabytes of plan data, beside Info-ZIP doing the same
// two-stage work on the same files in the same run: zip each plan folder, then "zip -r -e" the
// staging folder. The data is generated in a temporary folder (model files of binary records with
// yearly amounts, and pictures that do not compress). Reported per size: our time (the benchmark's
// time), zip's time, their ratio, and this process's peak resident memory, which must not grow with
// the data (files are streamed, never loaded whole).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/ZQFiles.h"
#include "platform/ZQRegistry.h"
#include "tool/ZQCollect.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kWords[] = {"RRSP",     "TFSA",    "Mortgage", "Salary",  "Pension", "Residence", "Cottage",
                              "Portfolio", "Annuity", "Insurance", "Dividend", "Expense", "Loan",      "Savings"};

// One model file: item records as the planning products store them: an id, a kind, flags, a
// name and a description, and 40 yearly amounts: whole dollars that grow by one of the usual
// rates for the item's years and are 0 outside them.
void WriteModelFile(const fs::path& file, std::size_t bytes, std::mt19937_64& rng) {
  std::ofstream out(file, std::ios::binary);
  std::vector<char> buf;
  buf.reserve((1u << 20) + 4096);
  std::uniform_int_distribution<int> amount(1, 400), word(0, int(std::size(kWords)) - 1), kind(0, 40),
      year(0, 39), flags(0, 255);
  const double rates[] = {0, 0.02, 0.025, 0.03, 0.05};
  std::uint32_t id = 1;
  std::size_t written = 0;
  while (written < bytes) {
    buf.clear();
    while (buf.size() < (1u << 20)) {
      auto put = [&](const void* p, std::size_t n) { buf.insert(buf.end(), (const char*)p, (const char*)p + n); };
      auto putStr = [&](const std::string& t) {
        const unsigned char len = static_cast<unsigned char>(t.size());
        put(&len, 1);
        put(t.data(), t.size());
      };
      put(&id, 4);
      ++id;
      const unsigned char head[4] = {static_cast<unsigned char>(kind(rng)), static_cast<unsigned char>(flags(rng)), 0, 1};
      put(head, 4);
      std::string text = kWords[word(rng)];
      text += ' ';
      text += std::to_string(id % 97);
      putStr(text);
      text = "Owner ";
      text += std::to_string(id % 3 + 1);
      text += ", ";
      text += kWords[word(rng)];
      text += " account, reviewed";
      putStr(text);
      double v = amount(rng) * 250.0;
      const double r = rates[id % 5];
      const int first = year(rng) / 2, last = first + year(rng);
      for (int y = 0; y < 40; ++y) {
        const double shown = (y >= first && y <= last) ? v : 0.0;
        put(&shown, 8);
        if (y >= first) v = std::round(v * (1 + r));
      }
    }
    const std::size_t n = std::min(buf.size(), bytes - written);
    out.write(buf.data(), std::streamsize(n));
    written += n;
  }
}

void WriteRandomFile(const fs::path& file, std::size_t bytes, std::mt19937_64& rng) {
  std::ofstream out(file, std::ios::binary);
  std::vector<std::uint64_t> buf(1 << 17);
  for (std::size_t written = 0; written < bytes;) {
    for (auto& x : buf) x = rng();
    const std::size_t n = std::min(buf.size() * 8, bytes - written);
    out.write(reinterpret_cast<const char*>(buf.data()), std::streamsize(n));
    written += n;
  }
}

struct TPlanData {
  fs::path Root;
  std::vector<std::unique_ptr<zq::TDB>> Plans;
};

// Twelve plan databases of several models each; about 85 % model files and 15 % pictures.
TPlanData MakeData(const fs::path& root, std::size_t totalMb) {
  TPlanData d;
  d.Root = root;
  std::mt19937_64 rng(20240513);
  const int plans = 12, models = 4;
  const std::size_t perModel = totalMb * 1024 * 1024 / (plans * models);
  for (int p = 0; p < plans; ++p) {
    const fs::path dir = root / ("kx_db" + std::to_string(p));
    for (int m = 0; m < models; ++m) {
      fs::create_directories(dir / ("Main" + std::to_string(m)));
      WriteModelFile(dir / ("Main" + std::to_string(m)) / "FinItems.dat", perModel * 85 / 100, rng);
      WriteRandomFile(dir / ("Main" + std::to_string(m)) / "Photo.jpg", perModel * 15 / 100, rng);
    }
    std::ofstream(dir / "Models.dat", std::ios::binary) << "header of plan " << p;
    auto db = std::make_unique<zq::TDB>();
    db->ProdName = "Kestova";
    db->UserName = "Plan " + std::to_string(p);
    db->Dir = zq::FromOsPath(dir);
    d.Plans.push_back(std::move(db));
  }
  return d;
}

double PeakRssMb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return double(ru.ru_maxrss) / 1024.0;  // kilobytes on this platform
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The same two stages with Info-ZIP: each plan folder into its own ZIP, then the staging folder
// into the encrypted archive.
double InfoZipSeconds(const TPlanData& d, const fs::path& staging) {
  fs::remove_all(staging);
  fs::create_directories(staging);
  const auto t0 = Clock::now();
  for (const auto& db : d.Plans) {
    const std::string cmd = "cd '" + zq::ToOsPath(db->Dir).string() + "' && zip -q -r '" +
                            (staging / (db->UserName + ".kxb")).string() + "' .";
    if (std::system(cmd.c_str()) != 0) return -1;
  }
  const std::string cmd = "cd '" + staging.string() + "' && zip -q -r -e -P pw '" +
                          (staging / "XJCollectedData.zip").string() + "' .";
  if (std::system(cmd.c_str()) != 0) return -1;
  return Seconds(t0, Clock::now());
}

void BM_CollectAgainstInfoZip(benchmark::State& state) {
  const std::size_t mb = std::size_t(state.range(0));
  const fs::path root = fs::temp_directory_path() / ("zq_bench_collect_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "data");
  // The registry store of this run lives in the temporary folder, never in the user's own.
  fs::create_directories(root / "config");
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string savedConfig = oldConfig ? oldConfig : "";
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  TPlanData d = MakeData(root / "data", mb);
  std::uintmax_t dataBytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(root / "data"))
    if (e.is_regular_file()) dataBytes += e.file_size();
  {
    zq::TRegistry reg;
    reg.OpenKey(zq::KestovaKey(), true);
    reg.WriteString("DataDir", zq::FromOsPath(root / "data") + "/");
  }
  zq::TCollectRequest req;
  for (const auto& db : d.Plans) req.Databases.push_back(db.get());
  req.Password = "pw";
  req.Now = 45425.5;

  double ours = 0, zip = 0;
  std::uintmax_t archiveBytes = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const zq::TCollectResult r = zq::CollectAndZip(req);
    ours = Seconds(t0, Clock::now());
    state.SetIterationTime(ours);
    if (!r.Complete()) state.SkipWithError("incomplete collection");
    archiveBytes = fs::file_size(zq::ToOsPath(r.Archive));
    zip = InfoZipSeconds(d, root / "zipstaging");
    if (zip < 0) state.SkipWithError("zip failed");
  }
  state.counters["data_MB"] = double(dataBytes) / (1024.0 * 1024.0);
  state.counters["zip_s"] = zip;
  state.counters["ours_s"] = ours;
  state.counters["ratio"] = zip > 0 ? ours / zip : 0;
  state.counters["archive_MB"] = double(archiveBytes) / (1024.0 * 1024.0);
  state.counters["peak_rss_MB"] = PeakRssMb();
  fs::remove_all(root);
  if (oldConfig)
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}
BENCHMARK(BM_CollectAgainstInfoZip)->Arg(100)->Arg(300)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
