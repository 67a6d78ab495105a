#pragma once
// Start-up and shut-down of the library's units. Every unit that builds global tables has an init
// and a done routine. Each library lists its own units, in their order, with the units each one
// needs; a program starts the lists of the libraries it links, lowest layer first, through one
// LibraryInit, which runs the init routines in that order when it is created and the done routines
// in reverse when it is destroyed.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ZQException.h"

namespace zq {

// One unit of a library: its name, its routines, and the units (comma-separated names, possibly of
// lower libraries) whose tables it uses while it starts.
struct TInitUnit {
  const char* Name;
  void (*Init)();
  void (*Done)();
  const char* Needs = "";
};

// The units of one library, in start-up order.
struct TUnitList {
  const char* Library;
  const TInitUnit* Units;
  int Count;
};

// A unit started before a unit it needs, a unit named twice, or a failing init routine.
class EStartUp : public Exception {
public:
  using Exception::Exception;
};

class LibraryInit {
public:
  // Starts every unit of the lists in order. A unit whose needs have not started raises EStartUp
  // naming both; whatever started before a failure is shut down again, in reverse.
  explicit LibraryInit(const std::vector<const TUnitList*>& Lists);
  ~LibraryInit();
  LibraryInit(const LibraryInit&) = delete;
  LibraryInit& operator=(const LibraryInit&) = delete;

  // Names of the started units, in start-up order (for diagnostics).
  std::vector<std::string> UnitNames() const;

private:
  std::vector<const TInitUnit*> fStarted;
};

// The units of the foundation library.
const TUnitList& FoundationUnits();

// The unit lists of the program being run, lowest layer first. Every program (the desktop
// program, each test runner, fuzz replay and benchmark) defines it for the libraries it links.
std::vector<const TUnitList*> ProgramUnits();

}  // namespace zq
