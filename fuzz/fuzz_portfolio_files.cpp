// Fuzz target of the five portfolio file readers: every input is read as each of the five files
// in turn (basic, SMA, presets, library returns, detailed), and what loads is walked through its
// returns, regional splits and breakdowns. Every failure must be one of the library's own errors;
// nothing may be read outside the input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQFnDecl.h"
#include "portfolio/ZQPTTools.h"
#include "foundation/ZQLibraryInit.h"

namespace {

void Walk(zq::TPortAllocList& list) {
  using namespace zq;
  for (int i = 0; i < list.Count(); ++i) {
    TPortAllocation& a = *list.Get(i);
    double v[8] = {};
    a.GetReturns(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], CurYear + 1);
    TGeoVals g[6] = {};
    a.GetGeoReturns(g[0], g[1], g[2], g[3], g[4], g[5], CurYear + 1);
    a.CalcGeoAlloc(g[0]);
    a.GetTClassGeoCGRate(g[1]);
    a.GetUSCurrencyPercent();
    a.GetUSGeoEstatePercent();
    a.GetLibAverageTurnoverRate();
    std::vector<std::unique_ptr<TAllocBy>> rows;
    a.GetAllocBy(rows, true);
    a.GetAllocBy(rows, false);
    TIndDblList sectors;
    a.PopulateSectorsList(sectors);
    TFeesAssetClassesPr classes;
    a.CalcDtlByClassAlloc(classes);
    try {
      TPortAllocation::CalcSMAByClassAlloc(a.Alloc, classes);
    } catch (const Exception&) {
      // A class named twice is refused with the dictionary's error.
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  static std::unique_ptr<LibraryInit> library;
  if (!BasicAllocList && !library) library = std::make_unique<LibraryInit>(ProgramUnits());
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto read = [&](const char* name, void (*reader)(TBufReadFile&)) {
    auto f = TBufReadFile::FromBytes(bytes, name);
    try {
      reader(*f);
    } catch (const Exception&) {
      // Damaged input is refused with an error; what was read before the damage stays.
    }
  };
  read("PortfolioBasic.dat", ReadBasicPortfolios);
  read("PortfolioSMA.dat", ReadSMAPortfolios);
  read("PortfolioLibrary.dat", ReadLibraryPresets);
  BuildLibSubClasses();
  read("PortfolioReturns.dat", ReadLibraryReturns);
  read("PortfolioDetailed.dat", ReadDetailedPortfolios);
  for (TPortAllocList* list : {BasicAllocList.get(), SMAPortfolioList.get(), LibAllocList.get(), DtlAllocList.get()})
    Walk(*list);
  return 0;
}
