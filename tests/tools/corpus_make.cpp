// Writes the plans of the corpus: corpus_make <corpus folder> makes each plan and saves it as
// <corpus folder>/<plan folder>/FinItems.dat (the folders made when missing), and writes the
// folder's README.md with one line per plan.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "foundation/ZQLibraryInit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/TestUtil.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: corpus_make <corpus folder>\n");
    return 2;
  }
  // The library keeps its per-user settings under a temporary home, as the tests do.
  zqtest::TempDir home;
  setenv("HOME", home.Str().c_str(), 1);
  setenv("XDG_CONFIG_HOME", home.Str().c_str(), 1);
  setenv("XDG_DATA_HOME", home.Str().c_str(), 1);
  const fs::path root = argv[1];
  try {
    zq::LibraryInit library(zq::ProgramUnits());
    std::string readme = zqtest::corpus::CorpusReadme();
    for (const auto& plan : zqtest::corpus::CorpusPlans()) {
      fs::create_directories(root / plan.Folder);
      std::string error;
      if (!zqtest::corpus::WritePlan(plan, (root / plan.Folder / "FinItems.dat").string(), error)) {
        std::fprintf(stderr, "corpus_make: %s\n", error.c_str());
        return 1;
      }
    }
    std::ofstream out(root / "README.md", std::ios::binary | std::ios::trunc);
    out << readme;
    if (!out.flush()) {
      std::fprintf(stderr, "corpus_make: %s/README.md not written\n", root.string().c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corpus_make: %s\n", e.what());
    return 1;
  }
  return 0;
}
