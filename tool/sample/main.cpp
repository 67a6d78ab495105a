// Makes the sample installation of the planning products that "./run.sh --sample" opens:
//   parcelwick-sample <folder> [<plans folder>]
// The registry store ($XDG_CONFIG_HOME) and the local application-data folder ($XDG_DATA_HOME)
// must both lie inside the folder, so that the user's own installation is never touched; run.sh
// points them there for this command and for the window it starts next.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "foundation/ZQLibraryInit.h"
#include "platform/ZQFiles.h"
#include "platform/ZQText.h"
#include "tool/ZQCollect.h"
#include "tool/ZQSample.h"

namespace {

// The path made absolute (from the current folder) and lexically normal: no ".", "..", empty parts
// or trailing "/". Links are not resolved.
std::string Absolute(const std::string& Path) {
  std::string full = Path;
  if (full.empty() || full[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return {};
    full = std::string(cwd) + "/" + full;
  }
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= full.size()) {
    const std::size_t j = std::min(full.find('/', i), full.size());
    const std::string part = full.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// True when the environment variable names a folder inside Root (Root itself does not count).
bool Inside(const char* var, const std::string& root) {
  const char* v = std::getenv(var);
  if (!v || !*v) return false;
  const std::string p = Absolute(v);
  return p.size() > root.size() && p.compare(0, root.size(), root) == 0 && (root == "/" || p[root.size()] == '/');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <folder> [<plans folder>]\n", argv[0]);
    return 2;
  }
  const std::string root = Absolute(argv[1]);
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
        zq::MakeSampleInstallation(zq::FromOsPath(root), argc > 2 ? zq::FromOsPath(Absolute(argv[2])) : "");
    for (const std::string& s : r.Skipped) std::fprintf(stderr, "parcelwick-sample: skipped %s\n", s.c_str());
    // The plans the window lists: those of the products it collects.
    std::size_t listed = 0;
    for (const zq::TSamplePlan& p : r.Plans)
      if (std::any_of(zq::CollectProducts.begin(), zq::CollectProducts.end(),
                      [&](const zq::TCollectProduct& c) { return c.Product == p.Product; }))
        ++listed;
    std::printf("Sample installation in %s: %zu plans to collect\n", root.c_str(), listed);
    for (const std::string& k : r.Kept)
      std::printf("Kept an archive saved in the earlier sample: %s\n", zq::Cp1252ToUtf8(k).c_str());
    std::printf("Archives you save go to %s, which the next sample run keeps\n",
                zq::ToOsPath(r.SavedArchives).c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "parcelwick-sample: %s\n", e.what());
    return 1;
  }
}
