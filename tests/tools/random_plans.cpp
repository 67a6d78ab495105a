// Runs random plans through the recalculation's promises (tests/common/PlanPromises.h):
//   random_plans <product> <first seed> <N> [--timeout <seconds>] [--steps] [--edge] [--dump <folder>]
// <product> is personal, us, corporate or trust; the plans are those of the seeds first seed to
// first seed + N - 1. One line a plan: its seed, its item count, its time in milliseconds and the
// promise it broke with why ("ok" when it kept them all, "ok refused: <message>" when the
// recalculation refused it with the library's error); then a summary. --steps prints what the
// generator drew before each plan's line. A plan still running after the timeout (default 60 s)
// is reported as "hang" and ends the run (exit status 3): the next run starts after its seed.
// --edge lets the settings redrawn take numbers no screen types (MakeRandomPlan's EdgeNumbers), as
// a damaged or hand-edited file holds them: the seeds make other plans then.
// --dump <folder> writes the model's structure before and after into <folder>/<product>_<seed>.before
// and .after for a plan that changed it (the folder is made when missing).
// The exit status is 1 when some plan broke a promise.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "foundation/ZQLibraryInit.h"
#include "tests/common/PlanPromises.h"
#include "tests/common/RandomPlan.h"
#include "tests/common/TestUtil.h"

namespace {

volatile std::sig_atomic_t gSeedHigh = 0, gSeedLow = 0;

extern "C" void OnAlarm(int) {
  char buf[96];
  const unsigned long long seed = (static_cast<unsigned long long>(gSeedHigh) << 32) | static_cast<unsigned>(gSeedLow);
  const int n = std::snprintf(buf, sizeof buf, "%llu hang\n", seed);
  if (n > 0) {
    ssize_t w = write(STDOUT_FILENO, buf, std::size_t(n));
    (void)w;
  }
  _exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zqtest::random;
  if (argc < 4) {
    std::fprintf(stderr, "usage: random_plans <personal|us|corporate|trust> <first seed> <N> [--timeout <s>] [--steps] [--edge] [--dump <folder>]\n");
    return 2;
  }
  zq::TProduct product;
  if (!ProductByName(argv[1], product)) {
    std::fprintf(stderr, "random_plans: no product %s\n", argv[1]);
    return 2;
  }
  const std::uint64_t first = std::strtoull(argv[2], nullptr, 10);
  const std::uint64_t count = std::strtoull(argv[3], nullptr, 10);
  unsigned timeout = 60;
  bool steps = false, edge = false;
  std::string dump;
  for (int i = 4; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--timeout") && i + 1 < argc) timeout = unsigned(std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--steps")) steps = true;
    else if (!std::strcmp(argv[i], "--edge")) edge = true;
    else if (!std::strcmp(argv[i], "--dump") && i + 1 < argc) dump = argv[++i];
  }
  // The dump's folder is made when it is missing; one that cannot be made ends the run before a
  // plan is made.
  if (!dump.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(dump, ec);
    if (ec || !std::filesystem::is_directory(dump)) {
      std::fprintf(stderr, "random_plans: cannot make the folder %s\n", dump.c_str());
      return 2;
    }
  }
  // The library keeps its per-user settings under a temporary home, as the tests do.
  zqtest::TempDir home;
  setenv("HOME", home.Str().c_str(), 1);
  setenv("XDG_CONFIG_HOME", home.Str().c_str(), 1);
  setenv("XDG_DATA_HOME", home.Str().c_str(), 1);
  std::signal(SIGALRM, OnAlarm);
  zq::LibraryInit library(zq::ProgramUnits());
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  std::uint64_t ok = 0, refused = 0, broken = 0, slowestSeed = first;
  double slowest = 0, total = 0;
  std::map<std::string, std::uint64_t> byPromise;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t seed = PlanSeed(first, i);
    gSeedHigh = std::sig_atomic_t(seed >> 32);
    gSeedLow = std::sig_atomic_t(seed & 0xffffffffu);
    alarm(timeout);
    const auto t0 = std::chrono::steady_clock::now();
    int items = 0;
    TPromiseResult r;
    std::unique_ptr<TRandomPlan> plan;
    TDraw draw(seed);
    try {
      plan = MakeRandomPlan(product, draw, edge);
      items = plan->Items;
      if (steps)
        for (const auto& s : plan->Steps) std::printf("  %s\n", s.c_str());
      r = CheckPromises(*plan);
    } catch (const std::exception& e) {
      r.Broken = "make";
      r.Why = e.what();
    }
    plan.reset();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    alarm(0);
    total += ms;
    if (ms > slowest) {
      slowest = ms;
      slowestSeed = seed;
    }
    if (r.Kept()) {
      if (r.Refused.empty()) {
        ++ok;
        std::printf("%llu %d %.0f ok\n", static_cast<unsigned long long>(seed), items, ms);
      } else {
        ++refused;
        std::printf("%llu %d %.0f ok refused: %s\n", static_cast<unsigned long long>(seed), items, ms,
                    r.Refused.c_str());
      }
    } else {
      ++broken;
      if (!dump.empty() && !r.Before.empty()) {
        const std::string stem = dump + "/" + argv[1] + "_" + std::to_string(seed);
        zqtest::WriteFileBytes(stem + ".before", r.Before);
        zqtest::WriteFileBytes(stem + ".after", r.After);
      }
      ++byPromise[r.Broken];
      std::printf("%llu %d %.0f %s: %s\n", static_cast<unsigned long long>(seed), items, ms, r.Broken.c_str(),
                  r.Why.c_str());
    }
  }
  std::printf("# %s: %llu plans from seed %llu: %llu kept every promise (%llu of them refused), %llu broke one", argv[1],
              static_cast<unsigned long long>(count), static_cast<unsigned long long>(first),
              static_cast<unsigned long long>(ok + refused), static_cast<unsigned long long>(refused),
              static_cast<unsigned long long>(broken));
  for (const auto& [p, n] : byPromise) std::printf(" (%s %llu)", p.c_str(), static_cast<unsigned long long>(n));
  std::printf("; %.1f s in all, %.0f ms a plan, the slowest %.0f ms (seed %llu)\n", total / 1000,
              count ? total / double(count) : 0.0, slowest, static_cast<unsigned long long>(slowestSeed));
  return broken ? 1 : 0;
}
