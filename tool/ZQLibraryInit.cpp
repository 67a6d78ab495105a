/*
 * Runs a fixed table of init routines forwards and the matching done routines backwards. fStarted
 * links the constructor and destructor: it counts the units whose init has returned, so both undo
 * exactly those.
 */
#include "tool/ZQLibraryInit.h"

#include <string>
#include <vector>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQfnCryptUtils2.h"
#include "foundation/ZQfnTaxConsts.h"
#include "portfolio/ZQPTTools.h"
#include "tool/ZQFnGuiUtils.h"
#include "model/ZQYJTools.h"
#include "tool/ZQdmImg.h"

namespace zq {

namespace {

// Both routines are called without a null check, so each row must supply them.
struct Unit {
  const char* name;
  void (*init)();
  void (*done)();
};

// The start-up order: utilities, identifiers, encrypted strings, shared declarations, tax
// constants, chart of entries, parties, portfolio unit, image module, look, tags.
const Unit kUnits[] = {
    {"QvUtils", InitQvUtils, DoneQvUtils},
    {"QvCrypt", InitQvCrypt, DoneQvCrypt},
    {"ZQfnCryptUtils2", InitCryptUtils2, DoneCryptUtils2},
    {"ZQFnDecl", InitDeclarations, DoneDeclarations},
    {"ZQfnTaxConsts", InitTaxConsts, DoneTaxConsts},
    {"ZQFnEntries", InitEntries, DoneEntries},
    {"ZQPTTools", InitPTTools, DonePTTools},
    {"ZQdmImg", InitImgModule, DoneImgModule},
    {"ZQFnGuiUtils", InitGuiUtils, DoneGuiUtils},
    {"ZQYJTools", InitYJTools, DoneYJTools},
};

constexpr int kUnitCount = int(sizeof(kUnits) / sizeof(kUnits[0]));

}  // namespace

LibraryInit::LibraryInit() {
  try {
    // The count rises only after init returns: if the fourth unit throws, fStarted is 3 and the
    // failing unit's done is not called.
    for (; fStarted < kUnitCount; ++fStarted) kUnits[fStarted].init();
  } catch (...) {
    while (fStarted > 0) kUnits[--fStarted].done();
    // The destructor does not run for an object whose constructor throws, so the undoing has to
    // happen before this.
    throw;
  }
}

LibraryInit::~LibraryInit() {
  while (fStarted > 0) kUnits[--fStarted].done();
}

std::vector<std::string> LibraryInit::UnitNames() {
  std::vector<std::string> names;
  for (const Unit& u : kUnits) names.push_back(u.name);
  return names;
}

}  // namespace zq
