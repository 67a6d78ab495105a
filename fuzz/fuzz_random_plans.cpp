// Fuzz target of the recalculation over random plans (tests/common/RandomPlan.h): the first byte of
// an input picks the product (personal, US edition, corporate, trust, by its remainder of 4) and,
// by its bit 4, whether the settings may hold numbers no screen types (EdgeNumbers); the rest is
// what the plan generator draws, eight bytes a number (zeros once the input runs out). Every
// promise of tests/common/PlanPromises.h is checked (ZQ_RANDOM_PLANS_PRODUCT=0..3 holds a run to
// one product); a broken one is printed and aborts, so that libFuzzer keeps the input. Run it with
// a time limit per input (docs/RANDOM_PLANS.md).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQLibraryInit.h"
#include "tests/common/PlanPromises.h"
#include "tests/common/RandomPlan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  static std::unique_ptr<LibraryInit> library;
  if (ProdConsts[PROD_KX].NAME.empty() && !library) library = std::make_unique<LibraryInit>(ProgramUnits());
  if (size == 0) return 0;
  using namespace zqtest::random;
  // ZQ_RANDOM_PLANS_PRODUCT (0 to 3) holds a run to one product whatever the first byte.
  static const int forced = [] {
    const char* v = std::getenv("ZQ_RANDOM_PLANS_PRODUCT");
    return v && *v >= '0' && *v <= '3' && !v[1] ? *v - '0' : -1;
  }();
  const TProduct product = kProducts[forced >= 0 ? forced : data[0] % 4].Product;
  // Its next bit lets the plan's settings take numbers no screen types, as a damaged file holds
  // them: the projection of such a plan writes only finite values as well.
  const bool edge = (data[0] & 4) != 0;
  TDraw draw(data + 1, size - 1);
  const TPromiseResult r = CheckDraw(product, draw, nullptr, edge);
  if (!r.Kept()) {
    std::fprintf(stderr, "random plans (%s): the promise \"%s\" is broken: %s\n", ProductName(product),
                 r.Broken.c_str(), r.Why.c_str());
    std::abort();
  }
  return 0;
}
