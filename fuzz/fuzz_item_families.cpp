// Fuzz target of the item families' settings texts: every case of the families' table reads the
// input's text, each in a plan of its own (see fuzz/families/FamilyFuzz.h). The first byte of an
// input only tells which case it was made for, so that a case added later cannot send a saved
// input to another case unread.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQLibraryInit.h"
#include "fuzz/families/FamilyFuzz.h"
#include "tests/common/PlanFixture.h"

namespace zqfuzz {

void Fail(const char* What) {
  std::fprintf(stderr, "item families: %s\n", What);
  std::abort();
}

namespace {

const std::vector<TFamilyFuzzCase>& Cases() {
  static const std::vector<TFamilyFuzzCase> cases = [] {
    std::vector<TFamilyFuzzCase> c;
    AddLoanCases(c);
    AddAssetCases(c);
    AddAccountCases(c);
    AddCorporateCases(c);
    AddCorpPoolCases(c);
    AddTrustCases(c);
    AddPersonalCases(c);
    AddRetPlanCases(c);
    AddMoreCases(c);
    AddCorpMoreCases(c);
    AddAccountXCases(c);
    AddPolicyCases(c);
    AddPensionCases(c);
    AddRetPlanWDCases(c);
    AddIncomeFundCases(c);
    AddRRSPCases(c);
    AddCorpPensionCases(c);
    AddCorpLinkCases(c);
    AddPensionPlanCases(c);
    AddSavingsPlanCases(c);
    AddTrustProjectionCases(c);
    AddProjectionQueryCases(c);
    return c;
  }();
  return cases;
}

}  // namespace
}  // namespace zqfuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  static std::unique_ptr<LibraryInit> library;
  if (ProdConsts[PROD_KX].NAME.empty() && !library) library = std::make_unique<LibraryInit>(ProgramUnits());
  const auto& cases = zqfuzz::Cases();
  if (size == 0 || cases.empty()) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (const auto& c : cases) {
    zqtest::PlanFixture f(PROD_KX);
    f.AddFullModel();
    c.Run(f, text);
  }
  return 0;
}
