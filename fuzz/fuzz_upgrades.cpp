// Fuzz target of the upgrades of old saved layouts: the first 82 bytes (or fewer) are a needs-age
// block of a model record, the rest the old 17-field needs text and, split at the first line feed,
// an allocation text and a sub-class coefficient text of the older class trees.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQLibraryInit.h"
#include "model/ZQFnModelData.h"
#include "model/services/ZQFnUpgrades.h"
#include "platform/ZQException.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  // The replay main starts the library; libFuzzer's own main does not.
  static std::unique_ptr<LibraryInit> library;
  if (ProdConsts[PROD_KX].NAME.empty() && !library) library = std::make_unique<LibraryInit>(ProgramUnits());

  const std::size_t blockSize = size < std::size_t(TOldNeedsAges::kSize) ? size : std::size_t(TOldNeedsAges::kSize);
  try {
    (void)TOldNeedsAges::Read(std::span<const std::uint8_t>(data, blockSize));
    if (blockSize < std::size_t(TOldNeedsAges::kSize)) std::abort();  // a short block must be refused
  } catch (const Exception&) {
    if (blockSize == std::size_t(TOldNeedsAges::kSize)) std::abort();  // a whole block always reads
  }
  const std::string rest(reinterpret_cast<const char*>(data) + blockSize, size - blockSize);
  (void)TOldNeedsText::Decode(rest);

  const std::size_t lf = rest.find('\n');
  const std::string alloc = rest.substr(0, lf);
  const std::string coefs = lf == std::string::npos ? std::string() : rest.substr(lf + 1);
  TModelData md(PROD_KX, nullptr, nullptr, nullptr, nullptr, "", nullptr);
  try {
    (void)md.Realloc_201304(alloc);
    (void)md.Realloc_201404(alloc);
    (void)md.Realloc_201304_AllocBin(alloc);
    (void)md.Realloc_201404_AllocBin(alloc);
    (void)md.Realloc_201404_AllocMFStr(alloc);
    (void)md.UpgradeSubCoefs(coefs, "40000");
  } catch (const Exception&) {
    // A damaged allocation text may be refused with the library's error.
  }
  return 0;
}
