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
    // What a corporation holds besides its cash: the items' assets less its liabilities (the
    // items' debts and the dividends declared and not yet paid).
    auto held = [&](std::int32_t y) { return t.Get("A", y, id) - t.Get("L1", y, id); };
    for (std::int32_t y = kFirst; y <= kLast; ++y) {
      SCOPED_TRACE(y);
      EXPECT_NEAR(t.Get("NW", y, id), t.Get("A1", y, id) - t.Get("L1", y, id), 0.01);
      EXPECT_NEAR(t.Get("A1", y, id), t.Get("-2268", y, id) + t.Get("A", y, id), 0.01);
      if (y == kFirst) continue;
      // The main bank account earns nothing: the cash moves by the year's cash flow, the net
      // worth by that and by the change of what is held.
      EXPECT_NEAR(t.Get("-2268", y, id) - t.Get("-2268", y - 1, id), t.Get("CF", y, id), 0.01);
      EXPECT_NEAR(t.Get("NW", y, id) - t.Get("NW", y - 1, id), t.Get("CF", y, id) + held(y) - held(y - 1), 0.01);
    }
  }
  EXPECT_NEAR(t.Get("T300", 2030, kOpcoID), kOpcoSales, 0.01);
  // The loan is paid off in its tenth year and stays so.
  EXPECT_GT(t.Get("L_MRG", kOpcoLoanLastYear - 1, kOpcoID), 0);
  for (std::int32_t y = kOpcoLoanLastYear; y <= kLast; ++y) EXPECT_EQ(t.Get("L_MRG", y, kOpcoID), 0) << y;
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
  EXPECT_NEAR(t.Get("B535", kFirst - 1, kOpcoID), kOpcoNonEligibleRDTOH, 0.01);
  EXPECT_NEAR(t.Get("T784FF", kFirst, kOpcoID), kOpcoNonEligibleRDTOH, 0.01);
  EXPECT_NEAR(t.Get("T784", kFirst, kOpcoID), kOpcoNonEligibleRDTOH, 0.01);
  EXPECT_NEAR(t.Get("T712", kFirst, kHoldcoID), kOpcoNonEligibleRDTOH, 0.01);
  EXPECT_NEAR(t.Get("T784", kFirst, kHoldcoID), kOpcoNonEligibleRDTOH, 0.01);
  // Opco's dividend item keeps a child for Holdco (a child of the entry's shareholder child).
  auto* dividends = dynamic_cast<TCDiv*>(t.md().FindByEntryIDOwned({9660}, kOpcoID));
  ASSERT_NE(dividends, nullptr);
  TFinItem* toHoldco = dividends->FindDivItem(kHoldcoID);
  ASSERT_NE(toHoldco, nullptr);
  const TAccount* paid = t.md().Balance->Find(std::to_string(toHoldco->Entry()->EntryID));
  ASSERT_NE(paid, nullptr);
  for (std::int32_t y : {kFirst, 2050, kLast}) {
    SCOPED_TRACE(y);
    const TAccountDate* d = paid->Find(y);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->GetPeopleFinItemVal(kOpcoID, toHoldco->ItemID()), kOpcoDividends, 0.01);
    EXPECT_NEAR(t.Get("LRIPE", y, kOpcoID), kOpcoDividends, 0.01);
    EXPECT_NEAR(t.Get("LRIPI", y, kHoldcoID), kOpcoDividends, 0.01);
    EXPECT_NEAR(t.Get("LRIPE", y, kHoldcoID), kHoldcoDividends, 0.01);
  }
}

TEST(CorpCorpus, TheCorporationsSavedAndReadAgainRecalculateToTheSameBalance) {
  ExpectSavedAndReadAgainRecalculatesAlike("corporations", PROD_RJ);
}

}  // namespace
}  // namespace zqtest
