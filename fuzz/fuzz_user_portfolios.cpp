// Fuzz target of the user portfolios reader ("UP.dat"): the input is read as a plan's file, its
// copies are brought up to the built-in library's version, and the use lists are rewritten for a
// copied model. Every failure must be one of the library's own errors; nothing may be read outside
// the input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ZQFnBufFile.h"
#include "portfolio/ZQPTTools.h"
#include "foundation/ZQLibraryInit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  static std::unique_ptr<LibraryInit> library;
  if (!BasicAllocList && !library) library = std::make_unique<LibraryInit>(ProgramUnits());
  // The built-in library (no portfolio files in a folder that does not exist), loaded once.
  static const bool loaded = [] {
    LoadPortfolioFiles("/nonexistent-zq-fuzz-portfolios/", true);
    return true;
  }();
  (void)loaded;
  auto f = TBufReadFile::FromBytes(std::string(reinterpret_cast<const char*>(data), size),
                                   "/nonexistent-zq-fuzz-plan/Plan_db/UP.dat");
  try {
    ReadUserPortfolios(*f, true);
  } catch (const Exception&) {
    // Damaged input is refused with an error; what was read before the damage stays.
  }
  UpdateUserAllocsFromLibrary();
  CopyModelAllocUses("/nonexistent-zq-fuzz-plan/Plan_db/Main1", "/nonexistent-zq-fuzz-plan/Plan_db/Main2");
  IsAllocUseMarked("Main2", 1);
  UnmarkModelAllocUses("Main1");
  ClearUserAllocLists();
  return 0;
}
