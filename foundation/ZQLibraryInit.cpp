/*
 * Starts units in list order and shuts them down in reverse, with fStarted as the single record of
 * what is running. The constructor checks each unit against that record before its init routine
 * runs, so a need is met only by a unit placed earlier, in the same list or a previous one. The
 * destructor unwinds the same record.
 */
#include "foundation/ZQLibraryInit.h"

#include <algorithm>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQfnCryptUtils2.h"
#include "foundation/ZQfnTaxConsts.h"

namespace zq {

namespace {

bool Started(const std::vector<const TInitUnit*>& started, std::string_view name) {
  return std::any_of(started.begin(), started.end(), [&](const TInitUnit* u) { return name == u->Name; });
}

// The first unit named in Needs that has not started, or "".
std::string MissingNeed(const std::vector<const TInitUnit*>& started, std::string_view needs) {
  while (!needs.empty()) {
    // For "A,B" the passes test "A" and then "B". Without a comma, find gives npos, substr takes
    // the whole rest, and the loop ends below. Empty names are skipped, but spaces are not
    // trimmed.
    const std::size_t comma = needs.find(',');
    const std::string_view name = needs.substr(0, comma);
    if (!name.empty() && !Started(started, name)) return std::string(name);
    if (comma == std::string_view::npos) break;
    needs.remove_prefix(comma + 1);
  }
  return {};
}

// Utilities, identifiers, encrypted strings, shared declarations, tax constants, chart of
// entries; the parties need no start-up.
const TInitUnit kFoundationUnits[] = {
    {"QvUtils", InitQvUtils, DoneQvUtils},
    {"QvCrypt", InitQvCrypt, DoneQvCrypt},
    {"ZQfnCryptUtils2", InitCryptUtils2, DoneCryptUtils2},
    {"ZQFnDecl", InitDeclarations, DoneDeclarations, "QvUtils"},
    {"ZQfnTaxConsts", InitTaxConsts, DoneTaxConsts, "ZQFnDecl"},
    {"ZQFnEntries", InitEntries, DoneEntries, "ZQFnDecl"},
};

const TUnitList kFoundationList = {"zq_foundation", kFoundationUnits, int(std::size(kFoundationUnits))};

}  // namespace

LibraryInit::LibraryInit(const std::vector<const TUnitList*>& Lists) {
  try {
    for (const TUnitList* list : Lists) {
      for (int i = 0; i < list->Count; ++i) {
        const TInitUnit& unit = list->Units[i];
        if (Started(fStarted, unit.Name))
          throw EStartUp(std::string("Unit ") + unit.Name + " is started twice");
        const std::string missing = MissingNeed(fStarted, unit.Needs);
        if (!missing.empty())
          throw EStartUp(std::string("Unit ") + unit.Name + " needs " + missing + ", which has not started");
        unit.Init();
        // Recorded only after Init returns, so a unit whose init throws does not get its Done
        // call.
        fStarted.push_back(&unit);
      }
    }
  } catch (...) {
    // The destructor does not run when the constructor throws, so the units already started must
    // be shut down here.
    while (!fStarted.empty()) {
      fStarted.back()->Done();
      fStarted.pop_back();
    }
    throw;
  }
}

LibraryInit::~LibraryInit() {
  while (!fStarted.empty()) {
    fStarted.back()->Done();
    fStarted.pop_back();
  }
}

std::vector<std::string> LibraryInit::UnitNames() const {
  std::vector<std::string> names;
  for (const TInitUnit* u : fStarted) names.emplace_back(u->Name);
  return names;
}

const TUnitList& FoundationUnits() { return kFoundationList; }

}  // namespace zq
