// The desktop program. Until the main window is built, it starts the library, reports what it
// does not do yet and ends.
#include <cstdio>
#include <exception>

#include "tool/ZQLibraryInit.h"

int main() {
  try {
    zq::LibraryInit library;
    std::puts("Parcelwick: the library started. The main window is not built yet; nothing to collect.");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Parcelwick: start-up failed: %s\n", e.what());
    return 1;
  }
}
