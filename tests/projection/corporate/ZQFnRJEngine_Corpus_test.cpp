// The corporations of the corpus, read from their committed file, recalculated through the real
// pipeline and the corporate engine with the adjusting steps on, to 2090.
#include <gtest/gtest.h>

#include <algorithm>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnPCShares.h"
#include "model/ZQFnModelData.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlansMore.h"
#include "tests/common/PlanPromises.h"
#include "tests/common/CorpusTestKit.h"

namespace zqtest {
namespace {

using namespace zq;
// The corpus's names are written in full: a runner compiles several test files as one unit.

struct Corporations : corpus::TStoredPlan {
  Corporations() : corpus::TStoredPlan(corpus::CorpusFile("corporations"), PROD_RJ) {}
  // The corporation's holding of another corporation's shares (entry 9610), nil without one.
  TPCShares* Holding(std::int32_t ID) { return dynamic_cast<TPCShares*>(md().FindByEntryIDOwned({9610}, ID)); }
  // What the engine recorded for the party on the item in the item's entry account in the year.
  double Recorded(const TFinItem* Item, std::int32_t Year, std::int32_t ID) {
    const TAccount* a = Item ? md().Balance->Find(std::to_string(Item->Entry()->EntryID)) : nullptr;
    const TAccountDate* d = a ? a->Find(Year) : nullptr;
    return d ? d->GetPeopleFinItemVal(ID, Item->ItemID()) : 0;
  }
  // The corporation's holdings of shares of the other corporation: the shares at the held
  // corporation's value and the dividends declared to it and not yet paid (0 without a holding).
  double Shares(std::int32_t Year, std::int32_t ID) {
    TPCShares* h = Holding(ID);
    return h ? Recorded(h->Ownership, Year, ID) : 0;
  }
  double Receivable(std::int32_t Year, std::int32_t ID) {
    TPCShares* h = Holding(ID);
    return h ? Recorded(h->PromissoryNotes, Year, ID) : 0;
  }
};

TEST(CorpCorpus, TheCorporationsRecalculateTo2090AndTheirBalanceHolds) {
  Corporations t;
  ASSERT_NO_THROW(t.Recalc());
  // The identities every random plan keeps as well (the per-party checks below are closer: the
  // main bank account earns nothing).
  EXPECT_EQ(random::BrokenIdentity(t.md()), "");
  EXPECT_FALSE(t.md().BalanceIsOld());
  corpus::ExpectFinite(corpus::Snapshot(*t.md().Balance));
  for (std::int32_t id : {corpus::kOpcoID, corpus::kHoldcoID}) {
    SCOPED_TRACE(id);
    // What a corporation holds besides its cash: the items' assets and its holdings of the other
    // corporation less its liabilities (the items' debts and the dividends declared and not yet
    // paid).
    auto holdings = [&](std::int32_t y) { return t.Shares(y, id) + t.Receivable(y, id); };
    auto held = [&](std::int32_t y) { return t.Get("A", y, id) + holdings(y) - t.Get("L1", y, id); };
    for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y) {
      SCOPED_TRACE(y);
      EXPECT_NEAR(t.Get("NW", y, id), t.Get("A1", y, id) - t.Get("L1", y, id), 0.01);
      EXPECT_NEAR(t.Get("A1", y, id), t.Get("-2268", y, id) + t.Get("A", y, id) + holdings(y), 0.01);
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
  auto* dividends = dynamic_cast<TCDiv*>(t.md().FindByEntryIDOwned({-1047}, corpus::kOpcoID));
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

// Holdco holds all of Opco's common shares, and Opco is valued at its equity: Holdco's net worth
// holds its shares at Opco's net worth of the year. Opco's dividends are declared and never paid:
// what Opco owes on them (its promissory-note pool, a liability) is what Holdco is owed (an asset
// of Holdco, recorded on its holding's promissory-note child), so the dividends move value from
// one to the other and leave the two together as they were.
TEST(CorpCorpus, HoldcosNetWorthHoldsItsOpcoSharesAndTheDividendsOpcoOwesIt) {
  Corporations t;
  t.Recalc();
  ASSERT_NE(t.Holding(corpus::kHoldcoID), nullptr);
  ASSERT_NE(t.Holding(corpus::kHoldcoID)->PromissoryNotes, nullptr);
  EXPECT_EQ(t.Holding(corpus::kOpcoID), nullptr);
  for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y) {
    SCOPED_TRACE(y);
    const double opcoNW = t.Get("NW", y, corpus::kOpcoID), owed = t.Get("L1_PN", y, corpus::kOpcoID);
    EXPECT_NEAR(t.Get("TsCVAL", y, corpus::kOpcoID), opcoNW, 0.01);
    EXPECT_GT(opcoNW, 0);
    EXPECT_NEAR(t.Shares(y, corpus::kHoldcoID), opcoNW, 0.01);
    EXPECT_NEAR(owed, corpus::kOpcoDividends * (y - corpus::kFirst + 1), 0.01);
    EXPECT_NEAR(t.Receivable(y, corpus::kHoldcoID), owed, 0.01);
    EXPECT_NEAR(t.Get("NW", y, corpus::kHoldcoID),
                t.Get("-2268", y, corpus::kHoldcoID) + t.Get("A", y, corpus::kHoldcoID) + opcoNW + owed -
                    t.Get("L1", y, corpus::kHoldcoID),
                0.01);
  }
}

// A year whose cash flow takes more than a corporation's main bank account holds overdraws it: the
// account pays out what it holds, at its cost, and the rest is what the corporation owes on it (its
// cash position below 0), no sale. Nothing of it is a capital gain of the next year, and the deposit
// that repays it buys units with what is left over only. Opco's sales of 2030 are a loss of
// 2,000,000, beyond the 1,475,772.34 it holds: it owes 224,227.66 at the end of 2030 and repays it
// in 2031. Opco holds its cash at cost, so its cost base is the cash it holds, every year.
TEST(CorpCorpus, AnOverdrawnMainAccountBorrowsAndRealisesNoGain) {
  Corporations t;
  constexpr std::int32_t sales = 9971, loss = 2030, id = corpus::kOpcoID;
  corpus::kit::Yearly(t.fx, sales, t.md().GetParticipantByID(id), loss, loss, -2000000);
  t.Recalc();
  EXPECT_NEAR(t.Get("-2268", loss - 1, id), 1475772.34, 0.01);
  EXPECT_NEAR(t.Get("-2268", loss, id), -224227.66, 0.01);
  EXPECT_GT(t.Get("-2268", loss + 1, id), 0);
  for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y) {
    SCOPED_TRACE(y);
    EXPECT_NEAR(t.Get("CGNextYear", y, id), 0, 0.005);
    EXPECT_NEAR(t.Get("PT_ACBALL", y, id), std::max(0.0, t.Get("-2268", y, id)), 0.01);
  }
}

TEST(CorpCorpus, TheCorporationsSavedAndReadAgainRecalculateToTheSameBalance) {
  corpus::ExpectSavedAndReadAgainRecalculatesAlike("corporations", PROD_RJ);
}

// Holdco's holding of Opco's shares is worth Opco's value of the year from the plan's first
// recalculation on: its ownership line and pay are what the engine values the shares at, never the
// cost the holding was projected at before Opco was valued, nor a value per share a run before
// left; a second recalculation leaves the balance and the model as the first did.
TEST(CorpCorpus, TheHoldingsSharesAreWorthTheHeldCorporationsValueFromTheFirstRecalculation) {
  Corporations t;
  const std::int32_t id = corpus::kHoldcoID;
  t.Recalc();
  const corpus::TSnapshot first = corpus::Snapshot(*t.md().Balance);
  const std::string model = random::PlanStructure(t.md(), true);
  TPCShares* h = t.Holding(id);
  ASSERT_NE(h, nullptr);
  for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y) {
    SCOPED_TRACE(y);
    const double value = t.Get("TsCVAL_BV_A", y, id);
    EXPECT_GT(value, 1000) << "above the shares' cost";
    EXPECT_NEAR(t.Get("9611", y, id), value, 0.01);
    EXPECT_NEAR(t.Shares(y, id), value, 0.01);
    const TPay* pay = h->Ownership->PayByYear(y);
    ASSERT_NE(pay, nullptr);
    EXPECT_NEAR(pay->NomVal(), value, 0.01);
  }
  t.Recalc();
  EXPECT_EQ(corpus::FirstDifference(first, corpus::Snapshot(*t.md().Balance)), "");
  EXPECT_EQ(random::PlanStructure(t.md(), true), model);
}

}  // namespace
}  // namespace zqtest
