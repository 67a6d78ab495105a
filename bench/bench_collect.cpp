// A collection run over a few hundred megabytes of plan data, beside Info-ZIP doing the same
// two-stage work on the same files: zip each plan folder at our deflate level ("zip -r -4"), then
// "zip -r -e -n .kxb" the staging folder (the plan ZIPs stored, not deflated again, as we store
// them). zip runs twice: as it comes (one plan after the other), and with one process per plan in
// its first stage (all plans at once, as our run zips them). The staging folder is emptied before
// each timed run, untimed on every side. The three runs of a round go in turn in a rotating order
// over at least five rounds, and each ratio reported is the median of the rounds' ratios. The data
// is generated in a temporary folder (model files of binary records with yearly amounts, and
// pictures that do not compress). Reported per case: the median times and ratios, both archives'
// sizes and their ratio, and this process's peak resident memory, which must not grow with the data
// (files are streamed, never loaded whole).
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

// Plan databases of four models each; about 85 % model files and 15 % pictures.
TPlanData MakeData(const fs::path& root, int plans, std::size_t totalMb) {
  TPlanData d;
  d.Root = root;
  std::mt19937_64 rng(20240513);
  const int models = 4;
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

// CPU seconds (user + system) used so far by this process (all threads) or by its waited-for children.
double CpuSeconds(int who) {
  rusage ru{};
  getrusage(who, &ru);
  return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The same two stages with Info-ZIP: each plan folder into its own ZIP at our level (one plan
// after the other, or with one process per plan at once), then the staging folder into the
// encrypted archive with the plan ZIPs stored.
double InfoZipSeconds(const TPlanData& d, const fs::path& staging, bool perPlanProcess, std::uintmax_t& archiveBytes,
                      double& cpu) {
  fs::remove_all(staging);
  fs::create_directories(staging);
  const auto t0 = Clock::now();
  const double c0 = CpuSeconds(RUSAGE_CHILDREN);
  std::string first;  // one shell: each plan's zip in the background, then every one waited for
  for (const auto& db : d.Plans) {
    const std::string cmd = "cd '" + zq::ToOsPath(db->Dir).string() + "' && zip -q -r -4 '" +
                            (staging / (db->UserName + ".kxb")).string() + "' .";
    if (!perPlanProcess) {
      if (std::system(cmd.c_str()) != 0) return -1;
      continue;
    }
    first += "(" + cmd + ") & p=\"$p $!\"; ";
  }
  if (perPlanProcess) {
    first += "for i in $p; do wait $i || exit 1; done";
    if (std::system(first.c_str()) != 0) return -1;
  }
  const std::string cmd = "cd '" + staging.string() + "' && zip -q -r -e -P pw -n .kxb '" +
                          (staging / "XJCollectedData.zip").string() + "' .";
  if (std::system(cmd.c_str()) != 0) return -1;
  const double s = Seconds(t0, Clock::now());
  cpu = CpuSeconds(RUSAGE_CHILDREN) - c0;
  archiveBytes = fs::file_size(staging / "XJCollectedData.zip");
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Arguments: number of plans, megabytes in all.
void BM_CollectAgainstInfoZip(benchmark::State& state) {
  const int plans = int(state.range(0));
  const std::size_t mb = std::size_t(state.range(1));
  constexpr int kRounds = 5;
  const fs::path root = fs::temp_directory_path() / ("zq_bench_collect_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "data");
  // The registry store of this run lives in the temporary folder, never in the user's own.
  fs::create_directories(root / "config");
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string savedConfig = oldConfig ? oldConfig : "";
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  TPlanData d = MakeData(root / "data", plans, mb);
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
  const std::string dataDir = zq::FromOsPath(root / "data") + "/";

  std::vector<double> ours, zip, zipPar, ratios, ratiosPar, oursCpu, zipCpu, zipParCpu;
  std::uintmax_t ourBytes = 0, zipBytes = 0, zipParBytes = 0;
  auto runOurs = [&]() {
    std::string why;
    zq::ClearFilesOfSubFolder(dataDir, zq::kStagingName, why);  // untimed, as zip's staging is
    const auto t0 = Clock::now();
    const double c0 = CpuSeconds(RUSAGE_SELF);
    const zq::TCollectResult r = zq::CollectAndZip(req);
    const double s = Seconds(t0, Clock::now());
    oursCpu.push_back(CpuSeconds(RUSAGE_SELF) - c0);
    if (!r.Complete()) state.SkipWithError("incomplete collection");
    ourBytes = fs::file_size(zq::ToOsPath(r.Archive));
    return s;
  };
  for (auto _ : state) {
    for (int i = 0; i < kRounds; ++i) {
      double a = 0, b = 0, c = 0, zc = 0, pc = 0;
      // The order turns each round: ours, zip, zip per plan; zip, zip per plan, ours; ...
      for (int k = 0; k < 3; ++k) {
        switch ((i + k) % 3) {
          case 0: a = runOurs(); break;
          case 1: b = InfoZipSeconds(d, root / "zipstaging", false, zipBytes, zc); break;
          default: c = InfoZipSeconds(d, root / "zipstaging", true, zipParBytes, pc); break;
        }
      }
      zipCpu.push_back(zc);
      zipParCpu.push_back(pc);
      if (b < 0 || c < 0) state.SkipWithError("zip failed");
      ours.push_back(a);
      zip.push_back(b);
      zipPar.push_back(c);
      ratios.push_back(b > 0 ? a / b : 0);
      ratiosPar.push_back(c > 0 ? a / c : 0);
    }
    state.SetIterationTime(Median(ours));
  }
  state.counters["data_MB"] = double(dataBytes) / (1024.0 * 1024.0);
  state.counters["ours_s"] = Median(ours);
  state.counters["zip_s"] = Median(zip);
  state.counters["ratio"] = Median(ratios);
  state.counters["ours_cpu_s"] = Median(oursCpu);
  state.counters["zip_cpu_s"] = Median(zipCpu);
  state.counters["zip_par_s"] = Median(zipPar);
  state.counters["ratio_par"] = Median(ratiosPar);
  state.counters["zip_par_cpu_s"] = Median(zipParCpu);
  state.counters["archive_MB"] = double(ourBytes) / (1024.0 * 1024.0);
  state.counters["zip_archive_MB"] = double(zipBytes) / (1024.0 * 1024.0);
  state.counters["size_ratio"] = zipBytes ? double(ourBytes) / double(zipBytes) : 0;
  state.counters["peak_rss_MB"] = PeakRssMb();
  fs::remove_all(root);
  if (oldConfig)
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}
// Four plans of 75 MB, and one plan of 300 MB.
BENCHMARK(BM_CollectAgainstInfoZip)
    ->Args({4, 300})
    ->Args({1, 300})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
