// Writes the plans of the corpus: corpus_make <corpus folder> makes each plan and saves it as
// <corpus folder>/<plan folder>/FinItems.dat (the folders made when missing), beside it the record
// of its recalculated balance, Balances.txt, then the record of the grown couples,
// GrownBalances.txt, and the folder's README.md with one line per plan.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "foundation/ZQLibraryInit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/TestUtil.h"

namespace fs = std::filesystem;

namespace {

// Writes Text to the file through a "~" file renamed into place; false, with a message, when not.
bool WriteText(const fs::path& File, const std::string& Text) {
  fs::path temp = File;
  temp += "~";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << Text;
    if (!out.flush()) {
      std::fprintf(stderr, "corpus_make: %s not written\n", File.string().c_str());
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, File, ec);
  if (ec) {
    std::fprintf(stderr, "corpus_make: %s not written (%s)\n", File.string().c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

}  // namespace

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
      const fs::path file = root / plan.Folder / "FinItems.dat";
      if (!zqtest::corpus::WritePlan(plan, file.string(), error)) {
        std::fprintf(stderr, "corpus_make: %s\n", error.c_str());
        return 1;
      }
      if (!WriteText(root / plan.Folder / "Balances.txt",
                     zqtest::corpus::PlanFileBalances(plan.Product, file.string())))
        return 1;
    }
    if (!WriteText(root / "GrownBalances.txt", zqtest::corpus::GrownBalances())) return 1;
    if (!WriteText(root / "README.md", readme)) return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corpus_make: %s\n", e.what());
    return 1;
  }
  return 0;
}
