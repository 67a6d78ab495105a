#pragma once
// Start-up and shut-down of the library's units. Every unit that builds global tables has an init
// and a done routine; LibraryInit runs the init routines in the fixed order below when it is
// created and the done routines in reverse when it is destroyed. The program's main and the test
// runner's main each hold one LibraryInit for their whole run.

#include <string>
#include <vector>

namespace zq {

class LibraryInit {
public:
  LibraryInit();
  ~LibraryInit();
  LibraryInit(const LibraryInit&) = delete;
  LibraryInit& operator=(const LibraryInit&) = delete;

  // Names of the units in start-up order (for the documentation test and diagnostics).
  static std::vector<std::string> UnitNames();

private:
  int fStarted = 0;  // how many units have started, so a failing start-up undoes only those
};

}  // namespace zq
