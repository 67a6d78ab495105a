// The household mix of bench_plan recalculated and written out exactly, to compare two builds
// bit for bit: for each size given (default 100, 400 and 800 items) the plan is recalculated four
// times without the solver ("solver" as first argument: with it), and after the third and the
// fourth every account, year, person value, item value (person, item, owner) and item sum, and
// every item's value, pays and settings lines, are printed, the numbers as hexadecimal floats.
// With "callgrind" as first argument only the fourth recalculation of the first size is measured
// (run under valgrind --tool=callgrind --instr-atstart=no) and nothing is printed.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/PlanDump.h"
#include "foundation/ZQLibraryInit.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/PlanFixture.h"

using namespace zq;

int main(int argc, char** argv) {
  LibraryInit library(ProgramUnits());
  int a = 1;
  bool cg = false, solver = false;
  for (; a < argc; ++a) {
    const std::string s = argv[a];
    if (s == "callgrind") cg = true;
    else if (s == "solver") solver = true;
    else break;
  }
  std::vector<int> sizes;
  for (; a < argc; ++a) sizes.push_back(std::atoi(argv[a]));
  if (sizes.empty()) sizes = {100, 400, 800};
  for (int n : sizes) {
    TModelInfoRec info;
    info.LastEdit = 45000.5;
    zqtest::PlanFixture fx(PROD_KX, "", nullptr, &info);
    zqtest::corpus::GrowMixed(fx, zqtest::corpus::MakeKXCouple(fx), n);
    TModelData& md = *fx.Model;
    for (int i = 0; i < 3; ++i) md.CalcBalance(-1, solver, false, true);
    if (cg) {
      CALLGRIND_START_INSTRUMENTATION;
      md.CalcBalance(-1, solver, false, true);
      CALLGRIND_STOP_INSTRUMENTATION;
      return 0;
    }
    for (int pass = 3; pass <= 4; ++pass) {
      if (pass == 4) md.CalcBalance(-1, solver, false, true);
      std::printf("# items %d, after recalculation %d\n", n, pass);
      zqbench::PrintBalance(*md.Balance, true);
      // The settings, each line in its place: the typed records the run wrote among them.
      zqbench::PrintItems(md, true);
    }
  }
  return 0;
}
