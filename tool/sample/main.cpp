// Makes the sample installation of the planning products that "./run.sh --sample" opens:
//   parcelwick-sample <folder> [<plans folder>]
// The registry store ($XDG_CONFIG_HOME) and the local application-data folder ($XDG_DATA_HOME)
// must both lie inside the folder, so that the user's own installation is never touched; run.sh
// points them there for this command and for the window it starts next.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "foundation/ZQLibraryInit.h"
#include "platform/ZQFiles.h"
#include "tool/ZQSample.h"

namespace fs = std::filesystem;

namespace {

// True when the environment variable names a folder inside Root.
bool Inside(const char* var, const fs::path& root) {
  const char* v = std::getenv(var);
  if (!v || !*v) return false;
  const fs::path p = fs::weakly_canonical(fs::absolute(v));
  const fs::path r = fs::weakly_canonical(root);
  auto [ri, pi] = std::mismatch(r.begin(), r.end(), p.begin(), p.end());
  return ri == r.end() && pi != p.end();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <folder> [<plans folder>]\n", argv[0]);
    return 2;
  }
  const fs::path root = fs::absolute(argv[1]);
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    if (!Inside(var, root)) {
      std::fprintf(stderr,
                   "parcelwick-sample: %s must name a folder inside %s, so that the sample installation "
                   "does not touch your own; run it through ./run.sh --sample\n",
                   var, root.c_str());
      return 2;
    }
  }
  try {
    zq::LibraryInit library(zq::ProgramUnits());
    const zq::TSampleResult r =
        zq::MakeSampleInstallation(zq::FromOsPath(root), argc > 2 ? zq::FromOsPath(fs::absolute(argv[2])) : "");
    for (const std::string& s : r.Skipped) std::fprintf(stderr, "parcelwick-sample: skipped %s\n", s.c_str());
    std::printf("Sample installation in %s: %zu plans\n", root.c_str(), r.Plans.size());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "parcelwick-sample: %s\n", e.what());
    return 1;
  }
}
