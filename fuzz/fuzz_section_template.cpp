// Fuzz target of the report section settings export (the section-template texts): the first byte
// chooses the product (Kestova, Renholt, Gavrell), the rest holds the four values of its "\Rpt" key
// ("SETTINGS", "RPTORD", "RPTNAMES", "MANSEC") separated by NUL characters. The export makes its
// text or refuses a value with ESectionSettingsError; nothing else may escape, and the text holds
// the selection part's "|%" marker. The export works on the values in memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQLibraryInit.h"
#include "model/ZQSectionTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  static std::unique_ptr<LibraryInit> library;
  if (ProdConsts[PROD_KX].NAME.empty() && !library) library = std::make_unique<LibraryInit>(ProgramUnits());
  if (size == 0) return 0;
  static const TProduct products[] = {PROD_KX, PROD_RJ, PROD_GQ};
  const TProduct product = products[data[0] % 3];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  TSectionTemplateValues v;
  v.Key = "SOFTWARE\\Fuzz\\Rpt";
  for (std::string* field : {&v.Settings, &v.RptOrd, &v.RptNames, &v.ManSec}) {
    const std::size_t end = rest.find('\0');
    *field = std::string(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  try {
    const std::string text = SectionTemplateText(product, v);
    if (text.find("|%") == std::string::npos) std::abort();
  } catch (const ESectionSettingsError&) {
    // a value that is not a digit where one is read
  }
  return 0;
}
