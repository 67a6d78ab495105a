// Fuzz target of the item families' settings texts (see fuzz/families/FamilyFuzz.h). The first byte
// of an input chooses the case by its place in the families' table (modulo the table's size); the
// rest is the text the case reads, in a plan of its own. Every saved input begins with the place of
// the case it was made for, and every case has saved inputs; a case is therefore added at the end of
// the table, so that no saved input moves to another case.
//
// Measured under the sanitizers (-DZQ_FUZZ=ON, clang 14, AddressSanitizer and
// UndefinedBehaviorSanitizer, -O1, one process pinned to a core of a quiet 8-core machine, 60 s
// from the saved inputs): 50 to 53 inputs a second (3,053 and 3,255 in 60 s), about 51,950 edges
// after the saved inputs and 52,410 at the end. Each input makes its plan on the product's default
// chart of entries. An input must free what it makes: one that leaves memory behind is run again
// and the whole heap searched for leaks, which halves the rate. The replay of the saved inputs in
// the test build takes 4 s alone, 3 s in the parallel suite.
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
  const std::size_t which = data[0] % cases.size();
  zqtest::PlanFixture f(PROD_KX);
  f.AddFullModel();
  cases[which].Run(f, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}
