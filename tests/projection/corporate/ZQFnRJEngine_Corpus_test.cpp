// The corporations of the corpus, read from their committed file, recalculated through the real
// pipeline and the corporate engine with the adjusting steps on, to 2090.
#include <gtest/gtest.h>

#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"
#include "tests/common/CorpusPlansMore.h"
#include "tests/common/CorpusTestKit.h"

namespace zqtest {
namespace {

using namespace zq;
using namespace corpus;

struct Corporations : TStoredPlan {
  Corporations() : TStoredPlan(CorpusFile("corporations"), PROD_RJ) {}
};

TEST(CorpCorpus, TheCorporationsRecalculateTo2090AndTheirBalanceHolds) {
  Corporations t;
  ASSERT_NO_THROW(t.Recalc());
  EXPECT_FALSE(t.md().BalanceIsOld());
  ExpectFinite(Snapshot(*t.md().Balance));
  for (std::int32_t id : {kOpcoID, kHoldcoID}) {
    SCOPED_TRACE(id);
    for (std::int32_t y = kFirst; y <= kLast; ++y) {
      SCOPED_TRACE(y);
      EXPECT_NEAR(t.Get("NW", y, id), t.Get("A1", y, id) - t.Get("L1", y, id), 0.01);
      if (y == kFirst) continue;
      EXPECT_NEAR(t.Get("-2268", y, id) - t.Get("-2268", y - 1, id), t.Get("CF", y, id), 0.01);
    }
  }
  EXPECT_NEAR(t.Get("T300", 2030, kOpcoID), kOpcoSales, 0.01);
  // The loan is paid off in its tenth year and stays so.
  EXPECT_GT(t.Get("L_MRG", kOpcoLoanLastYear - 1, kOpcoID), 0);
  for (std::int32_t y = kOpcoLoanLastYear; y <= kLast; ++y) EXPECT_EQ(t.Get("L_MRG", y, kOpcoID), 0) << y;
}

TEST(CorpCorpus, TheCorporationsSavedAndReadAgainRecalculateToTheSameBalance) {
  ExpectSavedAndReadAgainRecalculatesAlike("corporations", PROD_RJ);
}

TEST(CorpCorpusDebug, DISABLED_Dump) {
  Corporations t;
  if (getenv("DUMPMODEL")) { printf("%s", DumpModel(t.md()).c_str()); return; }
  t.Recalc();
  const char* y = getenv("DUMPYEAR"); int yr = y ? atoi(y) : 2030;
  for (const auto& [k, v] : Snapshot(*t.md().Balance)) if (std::get<1>(k) == yr && v != 0) printf("%s %d %d %.2f\n", std::get<0>(k).c_str(), std::get<1>(k), std::get<2>(k), v);
}

}  // namespace
}  // namespace zqtest
