// Test runner: points every per-user folder (configuration, data, documents, home) at a fresh
// temporary folder so that no test touches the user's own files, starts the library once, and
// runs the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/common/TestUtil.h"
#include "tool/ZQLibraryInit.h"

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
  int rc;
  {
    zq::LibraryInit library;
    rc = RUN_ALL_TESTS();
  }
  return rc;
}
