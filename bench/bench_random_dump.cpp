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

#include "foundation/ZQLibraryInit.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"
#include "tests/common/RandomPlan.h"
#include "tests/common/TestUtil.h"

using namespace zq;

namespace {

void PrintPlan(TModelData& md) {
  const TBalance& b = *md.Balance;
  for (int i = 0; i < b.Count(); ++i) {
    std::printf("A %s\n", b.Strings(i).c_str());
    for (const auto& y : *b.GetAccount(i)) {
      std::printf(" Y %d\n", y->Year);
      for (const TAccountVal* v : *y) std::printf("  P %d %a\n", v->PeopleID, v->fVal);
    }
  }
  int k = 0;
  md.ForEachItem([&](TFinItem* fi) {
    std::printf("item %d %d %a\n", k++, fi->ItemID(), fi->Value());
    if (fi->Pays())
      for (const TPay* p : *fi->Pays())
        std::printf(" pay %d %a %a %a %s\n", p->Year(), p->NomVal(), p->ManualVal, p->RuleVal(), p->Props().c_str());
  });
}

}  // namespace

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
        PrintPlan(plan->md());
      }
    } catch (const std::exception& e) {
      std::printf("# raised: %s\n", e.what());
    }
  }
  return 0;
}
