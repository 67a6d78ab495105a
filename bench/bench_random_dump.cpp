// The random plans of tests/common/RandomPlan.h recalculated and written out exactly, to compare
// two builds bit for bit on plans the benchmark's mix does not make:
//   bench_random_dump <personal|us|corporate|trust> <first seed> <N>
// For each seed the plan is recalculated twice with the solver, as the recalculation's promises
// do, and after each every account, year and person value and every item's value and pays are
// printed, the numbers as hexadecimal floats. A plan whose making or recalculation raises prints
// the message instead.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "bench/PlanDump.h"
#include "foundation/ZQLibraryInit.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"
#include "tests/common/RandomPlan.h"
#include "tests/common/TestUtil.h"

using namespace zq;

int main(int argc, char** argv) {
  using namespace zqtest::random;
  TProduct product;
  if (argc < 4 || !ProductByName(argv[1], product)) {
    std::fprintf(stderr, "usage: bench_random_dump <personal|us|corporate|trust> <first seed> <N>\n");
    return 2;
  }
  const std::uint64_t first = std::strtoull(argv[2], nullptr, 10);
  const std::uint64_t count = std::strtoull(argv[3], nullptr, 10);
  zqtest::TempDir home;
  setenv("HOME", home.Str().c_str(), 1);
  setenv("XDG_CONFIG_HOME", home.Str().c_str(), 1);
  setenv("XDG_DATA_HOME", home.Str().c_str(), 1);
  LibraryInit library(ProgramUnits());
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t seed = PlanSeed(first, i);
    std::printf("# seed %llu\n", static_cast<unsigned long long>(seed));
    try {
      TDraw draw(seed);
      std::unique_ptr<TRandomPlan> plan = MakeRandomPlan(product, draw);
      for (int pass = 1; pass <= 2; ++pass) {
        plan->md().CalcBalance(-1, true, false, true);
        std::printf("# after recalculation %d\n", pass);
        zqbench::PrintBalance(*plan->md().Balance, false);
        zqbench::PrintItems(plan->md(), false);
      }
    } catch (const std::exception& e) {
      std::printf("# raised: %s\n", e.what());
    }
  }
  return 0;
}
