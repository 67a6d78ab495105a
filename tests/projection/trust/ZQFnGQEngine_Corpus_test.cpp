// The family trust of the corpus, read from its committed file, recalculated through the real
// pipeline and the trust engine with the adjusting steps on, to 2090.
#include <gtest/gtest.h>

#include <memory>

#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/common/CorpusPlansMore.h"
#include "tests/common/CorpusTestKit.h"

namespace zqtest {
namespace {

using namespace zq;
using namespace corpus;

constexpr std::int32_t kMary = 3, kEmma = 40, kLouis = 41;

struct FamilyTrust : TStoredPlan {
  FamilyTrust() : TStoredPlan(CorpusFile("family_trust"), PROD_GQ) {}
};

TEST(TrustCorpus, TheFamilyTrustRecalculatesTo2090AndItsBalanceHolds) {
  FamilyTrust t;
  ASSERT_NO_THROW(t.Recalc());
  EXPECT_FALSE(t.md().BalanceIsOld());
  ExpectFinite(Snapshot(*t.md().Balance));
  for (std::int32_t y = kFirst; y <= kLast; ++y) {
    SCOPED_TRACE(y);
    EXPECT_NEAR(t.Get("T05", y, kTrustID), 40000, 0.01);
    EXPECT_NEAR(t.Get("NW", y, kTrustID), t.Get("A1", y, kTrustID) - t.Get("L1", y, kTrustID), 0.01);
    if (y == kFirst) continue;
    EXPECT_NEAR(t.Get("-2268", y, kTrustID) - t.Get("-2268", y - 1, kTrustID), t.Get("CF", y, kTrustID), 0.01);
    EXPECT_NEAR(t.Get("NW", y, kTrustID) - t.Get("NW", y - 1, kTrustID), t.Get("CF", y, kTrustID), 0.01);
  }
}

TEST(TrustCorpus, TheFamilyTrustSavedAndReadAgainRecalculatesToTheSameBalance) {
  ExpectSavedAndReadAgainRecalculatesAlike("family_trust", PROD_GQ);
}

// The trust engine runs a calendar year alone from the balance as the year's items post it, with
// the years before it as the full run left them.
TEST(TrustCorpus, ASingleYearRecalculatedAloneReproducesThatYearOfTheFullRun) {
  FamilyTrust t;
  t.Recalc();
  const TSnapshot full = Snapshot(*t.md().Balance);
  const std::unique_ptr<TBalance> fullRun = t.md().Balance->Clone(&t.md(), true, -1);
  for (std::int32_t year : {2030, 2060}) {
    SCOPED_TRACE(year);
    t.md().CalcBaseBalance(-1, false);
    t.md().CalcPrePfBalance();
    for (std::int32_t y = kFirst; y < year; ++y) t.md().Balance->AssignYear(fullRun.get(), y);
    TModelData::EngineCalls().GQCalcPfBalance(&t.md(), -1, year);
    const TSnapshot again = Snapshot(*t.md().Balance);
    for (const auto& [key, v] : full) {
      if (std::get<1>(key) != year) continue;
      auto it = again.find(key);
      ASSERT_NE(it, again.end()) << Where(key);
      EXPECT_NEAR(it->second, v, 1e-6) << Where(key);
    }
  }
}

}  // namespace
}  // namespace zqtest
namespace zqtest { namespace {
TEST(TrustCorpusDebug, DISABLED_Dump) {
  using namespace zq; using namespace corpus;
  FamilyTrust t;
  if (getenv("DUMPMODEL")) { printf("%s", DumpModel(t.md()).c_str()); return; }
  t.Recalc();
  const char* y = getenv("DUMPYEAR"); int yr = y ? atoi(y) : 2030;
  for (const auto& [k, v] : Snapshot(*t.md().Balance)) if (std::get<1>(k) == yr && v != 0) printf("%s %d %d %.2f\n", std::get<0>(k).c_str(), std::get<1>(k), std::get<2>(k), v);
}
}}
