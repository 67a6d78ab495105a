// Benchmark runner: starts the library once, then runs the benchmarks.
#include <benchmark/benchmark.h>

#include "foundation/ZQLibraryInit.h"

int main(int argc, char** argv) {
  zq::LibraryInit library(zq::ProgramUnits());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
