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
// The corpus's names are written in full: a runner compiles several test files as one unit.

constexpr std::int32_t kMary = 3, kEmma = 40, kLouis = 41;

struct FamilyTrust : corpus::TStoredPlan {
  FamilyTrust() : corpus::TStoredPlan(corpus::CorpusFile("family_trust"), PROD_GQ) {}
};

TEST(TrustCorpus, TheFamilyTrustRecalculatesTo2090AndItsBalanceHolds) {
  FamilyTrust t;
  ASSERT_NO_THROW(t.Recalc());
  EXPECT_FALSE(t.md().BalanceIsOld());
  corpus::ExpectFinite(corpus::Snapshot(*t.md().Balance));
  for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y) {
    SCOPED_TRACE(y);
    EXPECT_NEAR(t.Get("T05", y, corpus::kTrustID), 40000, 0.01);
    EXPECT_NEAR(t.Get("NW", y, corpus::kTrustID), t.Get("A1", y, corpus::kTrustID) - t.Get("L1", y, corpus::kTrustID), 0.01);
    if (y == corpus::kFirst) continue;
    EXPECT_NEAR(t.Get("-2268", y, corpus::kTrustID) - t.Get("-2268", y - 1, corpus::kTrustID), t.Get("CF", y, corpus::kTrustID), 0.01);
    EXPECT_NEAR(t.Get("NW", y, corpus::kTrustID) - t.Get("NW", y - 1, corpus::kTrustID), t.Get("CF", y, corpus::kTrustID), 0.01);
  }
}

TEST(TrustCorpus, TheFamilyTrustSavedAndReadAgainRecalculatesToTheSameBalance) {
  corpus::ExpectSavedAndReadAgainRecalculatesAlike("family_trust", PROD_GQ);
}

// The trust engine runs a calendar year alone as the first year of a run: the year's flows are
// those of the full run, while what it holds opens at the items' own values, not at the year
// before's. After the recalculation stopped after the year before, the year run alone gives the
// full run's income, expenses, taxes and distributions of the year; its cash is the year's cash
// flow alone.
TEST(TrustCorpus, ASingleYearRecalculatedAloneReproducesTheFlowsOfThatYear) {
  FamilyTrust t;
  t.Recalc();
  const corpus::TSnapshot full = corpus::Snapshot(*t.md().Balance);
  // What the trust holds: its cash, assets and net worth, the capital pool and the valuations.
  auto held = [](const std::string& Account) {
    for (const char* a : {"-2268", "A1", "A1_PF", "FA1", "FA1_PF", "NW", "CAP_P"})
      if (Account == a) return true;
    return Account.rfind("TsCVAL_", 0) == 0;
  };
  for (std::int32_t year : {2030, 2060}) {
    SCOPED_TRACE(year);
    t.md().CalcBalance(-1, true, false, true, year - 1);
    TModelData::EngineCalls().GQCalcPfBalance(&t.md(), -1, year);
    const corpus::TSnapshot again = corpus::Snapshot(*t.md().Balance);
    for (const auto& [key, v] : full) {
      if (std::get<1>(key) != year || held(std::get<0>(key))) continue;
      auto it = again.find(key);
      ASSERT_NE(it, again.end()) << corpus::Where(key);
      EXPECT_NEAR(it->second, v, 1e-6) << corpus::Where(key);
    }
    EXPECT_NEAR(t.Get("-2268", year, corpus::kTrustID), full.at({"CF", year, corpus::kTrustID}), 0.01);
  }
}

}  // namespace
}  // namespace zqtest
