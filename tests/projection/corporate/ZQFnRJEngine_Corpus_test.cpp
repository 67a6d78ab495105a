// The corporations of the corpus, read from their committed file, recalculated through the real
// pipeline and the corporate engine with the adjusting steps on, to 2090.
#include <gtest/gtest.h>

#include "items/core/ZQFnBalance.h"
#include "items/corporate/ZQFnCDiv.h"
#include "model/ZQFnModelData.h"
#include "tests/common/CorpusPlansMore.h"
#include "tests/common/CorpusTestKit.h"

namespace zqtest {
namespace {

using namespace zq;
// The corpus's names are written in full: a runner compiles several test files as one unit.

struct Corporations : corpus::TStoredPlan {
  Corporations() : corpus::TStoredPlan(corpus::CorpusFile("corporations"), PROD_RJ) {}
};

TEST(CorpCorpus, TheCorporationsRecalculateTo2090AndTheirBalanceHolds) {
  Corporations t;
  ASSERT_NO_THROW(t.Recalc());
  EXPECT_FALSE(t.md().BalanceIsOld());
  corpus::ExpectFinite(corpus::Snapshot(*t.md().Balance));
  for (std::int32_t id : {corpus::kOpcoID, corpus::kHoldcoID}) {
    SCOPED_TRACE(id);
    // What a corporation holds besides its cash: the items' assets less its liabilities (the
    // items' debts and the dividends declared and not yet paid).
    auto held = [&](std::int32_t y) { return t.Get("A", y, id) - t.Get("L1", y, id); };
    for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y) {
      SCOPED_TRACE(y);
      EXPECT_NEAR(t.Get("NW", y, id), t.Get("A1", y, id) - t.Get("L1", y, id), 0.01);
      EXPECT_NEAR(t.Get("A1", y, id), t.Get("-2268", y, id) + t.Get("A", y, id), 0.01);
      if (y == corpus::kFirst) continue;
      // The main bank account earns nothing: the cash moves by the year's cash flow, the net
      // worth by that and by the change of what is held.
      EXPECT_NEAR(t.Get("-2268", y, id) - t.Get("-2268", y - 1, id), t.Get("CF", y, id), 0.01);
      EXPECT_NEAR(t.Get("NW", y, id) - t.Get("NW", y - 1, id), t.Get("CF", y, id) + held(y) - held(y - 1), 0.01);
    }
  }
  EXPECT_NEAR(t.Get("T300", 2030, corpus::kOpcoID), corpus::kOpcoSales, 0.01);
  // The loan is paid off in its tenth year and stays so.
  EXPECT_GT(t.Get("L_MRG", corpus::kOpcoLoanLastYear - 1, corpus::kOpcoID), 0);
  for (std::int32_t y = corpus::kOpcoLoanLastYear; y <= corpus::kLast; ++y) EXPECT_EQ(t.Get("L_MRG", y, corpus::kOpcoID), 0) << y;
}

// Opco's refundable dividend tax item holds 8,000 of non-eligible tax on hand: its carry-forward
// posts the opening pool "B535" of the year before the first year, which the engine reads. Opco's
// dividends of 120,000 a year refund the least of 38.33 % of them (45,996) and the pool: 8,000 in
// 2024; Holdco, receiving the dividends from a connected corporation, owes Part IV tax of its share
// of that refund (all of it) and is refunded as much on its own dividends. The dividends reach
// Holdco through the child of Opco's dividend item kept for it.
TEST(CorpCorpus, TheOpeningRefundableTaxAndTheDividendsReachTheBalance) {
  Corporations t;
  t.Recalc();
  EXPECT_NEAR(t.Get("B535", corpus::kFirst - 1, corpus::kOpcoID), corpus::kOpcoNonEligibleRDTOH, 0.01);
  EXPECT_NEAR(t.Get("T784FF", corpus::kFirst, corpus::kOpcoID), corpus::kOpcoNonEligibleRDTOH, 0.01);
  EXPECT_NEAR(t.Get("T784", corpus::kFirst, corpus::kOpcoID), corpus::kOpcoNonEligibleRDTOH, 0.01);
  EXPECT_NEAR(t.Get("T712", corpus::kFirst, corpus::kHoldcoID), corpus::kOpcoNonEligibleRDTOH, 0.01);
  EXPECT_NEAR(t.Get("T784", corpus::kFirst, corpus::kHoldcoID), corpus::kOpcoNonEligibleRDTOH, 0.01);
  // Opco's dividend item keeps a child for Holdco (a child of the entry's shareholder child).
  auto* dividends = dynamic_cast<TCDiv*>(t.md().FindByEntryIDOwned({9660}, corpus::kOpcoID));
  ASSERT_NE(dividends, nullptr);
  TFinItem* toHoldco = dividends->FindDivItem(corpus::kHoldcoID);
  ASSERT_NE(toHoldco, nullptr);
  const TAccount* paid = t.md().Balance->Find(std::to_string(toHoldco->Entry()->EntryID));
  ASSERT_NE(paid, nullptr);
  for (std::int32_t y : {corpus::kFirst, 2050, corpus::kLast}) {
    SCOPED_TRACE(y);
    const TAccountDate* d = paid->Find(y);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->GetPeopleFinItemVal(corpus::kOpcoID, toHoldco->ItemID()), corpus::kOpcoDividends, 0.01);
    EXPECT_NEAR(t.Get("LRIPE", y, corpus::kOpcoID), corpus::kOpcoDividends, 0.01);
    EXPECT_NEAR(t.Get("LRIPI", y, corpus::kHoldcoID), corpus::kOpcoDividends, 0.01);
    EXPECT_NEAR(t.Get("LRIPE", y, corpus::kHoldcoID), corpus::kHoldcoDividends, 0.01);
  }
}

TEST(CorpCorpus, TheCorporationsSavedAndReadAgainRecalculateToTheSameBalance) {
  corpus::ExpectSavedAndReadAgainRecalculatesAlike("corporations", PROD_RJ);
}

}  // namespace
}  // namespace zqtest
