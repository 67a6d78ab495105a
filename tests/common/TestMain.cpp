// Test runner: points every per-user folder (configuration, data, documents, home) at a fresh
// temporary folder so that no test touches the user's own files, starts the program's units once,
// and runs the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "foundation/ZQLibraryInit.h"
#include "tests/common/TestUtil.h"

namespace {
std::optional<zq::LibraryInit> gLibrary;
}

// Under a real display Qt's platform plugin loads the D-Bus library, which keeps an allocation for
// the life of the process; the leak checker of a sanitized runner leaves it out, however the runner
// is started.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

void zqtest::StopLibrary() { gLibrary.reset(); }
void zqtest::StartLibrary() {
  if (!gLibrary) gLibrary.emplace(zq::ProgramUnits());
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  zqtest::TempDir home;
  auto sub = [&](const char* name) {
    auto p = home.Path() / name;
    std::filesystem::create_directories(p);
    return p.string();
  };
  setenv("HOME", home.Str().c_str(), 1);
  setenv("XDG_CONFIG_HOME", sub(".config").c_str(), 1);
  setenv("XDG_DATA_HOME", sub(".local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", sub(".cache").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", sub("Documents").c_str(), 1);
  setenv("XDG_DESKTOP_DIR", sub("Desktop").c_str(), 1);
  zqtest::StartLibrary();
  const int rc = RUN_ALL_TESTS();
  zqtest::StopLibrary();
  return rc;
}
