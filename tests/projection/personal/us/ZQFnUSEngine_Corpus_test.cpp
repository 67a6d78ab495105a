// The US household of the corpus, read from its committed file, recalculated through the real
// pipeline and the US edition's engine with the adjusting steps and the automatic withdrawals on,
// to 2090.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/common/CorpusPlansMore.h"
#include "tests/common/PlanPromises.h"
#include "tests/common/CorpusTestKit.h"

namespace zqtest {
namespace {

using namespace zq;
// The corpus's names are written in full: a runner compiles several test files as one unit.

constexpr std::int32_t kPaul = 2, kMary = 3;

struct Household : corpus::TStoredPlan {
  Household() : corpus::TStoredPlan(corpus::CorpusFile("us_household"), PROD_KXUS) {}
};

TEST(USCorpus, TheHouseholdRecalculatesTo2090AndItsBalanceHolds) {
  Household t;
  ASSERT_NO_THROW(t.Recalc());
  // The identities every random plan keeps as well (the per-party checks below are closer: the
  // main bank account earns nothing).
  EXPECT_EQ(random::BrokenIdentity(t.md()), "");
  EXPECT_FALSE(t.md().BalanceIsOld());
  corpus::ExpectFinite(corpus::Snapshot(*t.md().Balance));
  EXPECT_GT(t.Get("T1040s1", 2030, kPaul), 0);
  EXPECT_NE(t.Get("NW", corpus::kLast, kPaul), 0);

  for (std::int32_t id : {kPaul, kMary}) {
    SCOPED_TRACE(id);
    // What is held outside the main bank account: the items' assets less the items' debts (the
    // US edition keeps a cash position below 0 in the assets, not in the liabilities).
    auto held = [&](std::int32_t y) { return t.Get("A", y, id) - t.Get("L", y, id); };
    for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y) {
      SCOPED_TRACE(y);
      EXPECT_NEAR(t.Get("NW", y, id), t.Get("A1", y, id) - t.Get("L", y, id), 0.01);
      if (y == corpus::kFirst) continue;
      // The main bank account earns nothing: the cash position moves by the year's cash flow, and
      // the net worth by that and by the change of what is held.
      EXPECT_NEAR(t.Get("-2268", y, id) - t.Get("-2268", y - 1, id), t.Get("CF", y, id), 0.01);
      EXPECT_NEAR(t.Get("NW", y, id) - t.Get("NW", y - 1, id), t.Get("CF", y, id) + held(y) - held(y - 1), 0.01);
    }
  }

  // The mortgage is paid off in its fifteenth year and stays so.
  EXPECT_GT(t.Get("L_MRG", corpus::kUSMortgageLastYear - 1, kPaul), 0);
  for (std::int32_t y = corpus::kUSMortgageLastYear; y <= corpus::kLast; ++y) EXPECT_EQ(t.Get("L_MRG", y, kPaul), 0) << y;
}

TEST(USCorpus, TheHouseholdSavedAndReadAgainRecalculatesToTheSameBalance) {
  corpus::ExpectSavedAndReadAgainRecalculatesAlike("us_household", PROD_KXUS);
}

// A year whose cash flow takes more than a principal's main bank account holds overdraws it: the
// account pays out what it holds and the rest is his cash position below 0, no sale. Nothing of it
// is a capital gain of the next year, and a deposit that only repays part of it buys nothing. Paul's
// account holds 30,886.48 at the end of 2035 and pays 39,190.62 in 2036; the cash that reaches it in
// 2090 leaves it at -61,651.64, still overdrawn, and so with no cost. Mary's is overdrawn from 2050.
TEST(USCorpus, AnOverdrawnMainAccountBorrowsAndRealisesNoGain) {
  Household t;
  t.Recalc();
  EXPECT_NEAR(t.Get("-2268", 2035, kPaul), 30886.48, 0.01);
  EXPECT_NEAR(t.Get("-2268", 2036, kPaul), -8304.14, 0.01);
  EXPECT_GT(t.Get("CF", corpus::kLast, kPaul), 0);
  EXPECT_NEAR(t.Get("-2268", corpus::kLast, kPaul), -61651.64, 0.01);
  for (std::int32_t id : {kPaul, kMary}) {
    SCOPED_TRACE(id);
    int overdrawn = 0;
    for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y) {
      if (t.Get("-2268", y, id) < 0) ++overdrawn;
      EXPECT_NEAR(t.Get("TI1_CGPR", y, id), 0, 0.005) << y;
    }
    EXPECT_GT(overdrawn, 0);
    auto* bank = dynamic_cast<TPortfolio*>(t.md().FindByEntryIDOwned({948}, id));
    ASSERT_NE(bank, nullptr);
    std::string detail;
    EXPECT_NEAR(bank->GetACB(detail), 0, 0.01);
  }
}

// A year run alone starts from the balance as the year's items post it, with the years before it
// as the full run left them, as the automatic-withdrawal solver runs a year.
TEST(USCorpus, ASingleYearRecalculatedAloneReproducesThatYearOfTheFullRun) {
  Household t;
  t.Recalc();
  const corpus::TSnapshot full = corpus::Snapshot(*t.md().Balance);
  const std::unique_ptr<TBalance> fullRun = t.md().Balance->Clone(&t.md(), true, -1);
  for (std::int32_t year : {2030, corpus::kUSRetired, 2060}) {
    SCOPED_TRACE(year);
    t.md().CalcBaseBalance(-1, false);
    t.md().CalcPrePfBalance();
    for (std::int32_t y = corpus::kFirst; y < year; ++y) t.md().Balance->AssignYear(fullRun.get(), y);
    TModelData::EngineCalls().KXUSCalcPfBalance(&t.md(), true, year - corpus::kFirst, -1, true, true);
    const corpus::TSnapshot again = corpus::Snapshot(*t.md().Balance);
    for (const auto& [key, v] : full) {
      if (std::get<1>(key) != year) continue;
      auto it = again.find(key);
      ASSERT_NE(it, again.end()) << corpus::Where(key);
      EXPECT_NEAR(it->second, v, 1e-6) << corpus::Where(key);
    }
  }
}

// ---- the automatic withdrawals of the household ----

// The household recalculated once with the automatic withdrawals and once without, shared by the
// tests of the withdrawals.
class USCorpusSolver : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    off_ = std::make_unique<Household>();
    off_->Recalc(false);
    on_ = std::make_unique<Household>();
    on_->Recalc(true);
  }
  static void TearDownTestSuite() {
    on_.reset();
    off_.reset();
  }
  static std::unique_ptr<Household> on_, off_;
  Household& on = *on_;
  Household& off = *off_;
};
std::unique_ptr<Household> USCorpusSolver::on_, USCorpusSolver::off_;

// What a principal's automatic-withdrawal sources hold at the end of a year.
double SourcesLeft(Household& t, std::int32_t ID, std::int32_t Year) {
  double v = 0;
  for (TFinItem* fi : t.md().RetAutoWDItems(ID, false))
    if (auto* pf = dynamic_cast<TPortfolio*>(fi); pf && pf->Ownership) v += ItemPayValByYear(pf->Ownership, Year);
  return v;
}

// Mary's investment account is her only source. Every year it still holds money at its end, her
// cash position stays at or above -500 with the withdrawals (and falls below without them in such
// years); a year that draws takes only that year's shortfall, not the shortfall of every year so
// far, so the account lasts until 2050, and from then on the shortfall is hers again.
TEST_F(USCorpusSolver, KeepsMarysCashWhileHerAccountLastsDrawingEachYearsShortfallOnly) {
  ASSERT_EQ(on.md().RetAutoWDItems(kMary, false).size(), 1u);
  int held = 0, shortWithout = 0;
  for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y) {
    SCOPED_TRACE(y);
    if (SourcesLeft(on, kMary, y) <= 50) continue;
    ++held;
    EXPECT_GE(on.Get("-2268", y, kMary), -500);
    if (off.Get("-2268", y, kMary) < -500) ++shortWithout;
    // A year that draws takes what the year is short of, not more: the position ends near 0.
    if (SourcesLeft(on, kMary, y - 1) - SourcesLeft(on, kMary, y) > 1) {
      EXPECT_LE(on.Get("-2268", y, kMary), 500);
    }
  }
  EXPECT_GE(held, 20);
  EXPECT_GE(shortWithout, 10);
  EXPECT_LT(SourcesLeft(on, kMary, corpus::kLast), 50);
  EXPECT_LT(on.Get("-2268", corpus::kLast, kMary), -500);
}

// A principal draws only from the sources it owns, and Paul owns none: Mary's account pays
// nothing for his shortfall, and his cash position is the same with the withdrawals as without.
TEST_F(USCorpusSolver, LeavesPaulsShortfallHisOwnAsHeHasNoSources) {
  EXPECT_TRUE(on.md().RetAutoWDItems(kPaul, false).empty());
  bool shortSome = false;
  for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y) {
    EXPECT_NEAR(on.Get("-2268", y, kPaul), off.Get("-2268", y, kPaul), 0.01) << y;
    shortSome = shortSome || on.Get("-2268", y, kPaul) < -500;
  }
  EXPECT_TRUE(shortSome);
}

}  // namespace
}  // namespace zqtest
