// The family trust of the corpus, read from its committed file, recalculated through the real
// pipeline and the trust engine with the adjusting steps on, to 2090.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnBalance.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlansMore.h"
#include "tests/common/PlanPromises.h"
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
  // The identities every random plan keeps as well (the per-party checks below are closer: the
  // main bank account earns nothing).
  EXPECT_EQ(random::BrokenIdentity(t.md()), "");
  EXPECT_FALSE(t.md().BalanceIsOld());
  corpus::ExpectFinite(corpus::Snapshot(*t.md().Balance));
  const std::int32_t id = corpus::kTrustID;
  // What the trust holds besides its cash: the items' assets less its liabilities (among them what
  // it owes its beneficiaries of the income allocated to them).
  auto held = [&](std::int32_t y) { return t.Get("A", y, id) - t.Get("L1", y, id); };
  for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y) {
    SCOPED_TRACE(y);
    EXPECT_NEAR(t.Get("T05", y, id), 40000, 0.01);
    EXPECT_NEAR(t.Get("NW", y, id), t.Get("A1", y, id) - t.Get("L1", y, id), 0.01);
    EXPECT_NEAR(t.Get("A1", y, id), t.Get("-2268", y, id) + t.Get("A", y, id), 0.01);
    if (y == corpus::kFirst) continue;
    // The main bank account earns nothing: the cash moves by the year's cash flow, the net worth
    // by that and by the change of what is held.
    EXPECT_NEAR(t.Get("-2268", y, id) - t.Get("-2268", y - 1, id), t.Get("CF", y, id), 0.01);
    EXPECT_NEAR(t.Get("NW", y, id) - t.Get("NW", y - 1, id), t.Get("CF", y, id) + held(y) - held(y - 1), 0.01);
  }
}

// The automatic distributions give the year's income, 40,000, half to Mary and a quarter to each
// child: the beneficiaries' allocations hold it, the trust's return deducts it as paid or payable
// to the beneficiaries and leaves the trust no taxable income and no tax. The trust pays it in cash
// from its main bank account: its cash of 100,000 falls by the trustee fees of 2,500 a year.
TEST(TrustCorpus, TheAutomaticDistributionsGiveTheIncomeToTheBeneficiaries) {
  FamilyTrust t;
  t.Recalc();
  const std::int32_t id = corpus::kTrustID;
  const auto* trust = dynamic_cast<const TTrust*>(t.md().GetParticipantByID(id));
  ASSERT_NE(trust, nullptr);
  for (std::int32_t y : {corpus::kFirst, 2030, 2050}) {
    SCOPED_TRACE(y);
    EXPECT_NEAR(t.Get("T47", y, id), 40000, 0.01);
    EXPECT_NEAR(t.Get("T56", y, id), 0, 0.01);
    EXPECT_NEAR(t.Get("T3", y, id), 0, 0.01);
    EXPECT_NEAR(t.Get("E1_D_CP", y, id), 40000, 0.01);
    EXPECT_NEAR(t.Get("-2268", y, id), corpus::kTrustOpeningCash - 2500.0 * (y - corpus::kFirst + 1), 0.01);
    for (const auto& [person, share] : {std::pair{kMary, 0.5}, std::pair{kEmma, 0.25}, std::pair{kLouis, 0.25}}) {
      const TParticipant* p = t.md().GetParticipantByID(person);
      ASSERT_NE(p, nullptr);
      TTrustDistributions* b = t.md().GetPartyTrustIncBenefEntry(p->UID, id);
      const TTrBenefAllocation* a = b ? b->GetAllocItem(TIT_INCOME) : nullptr;
      ASSERT_NE(a, nullptr) << person;
      EXPECT_NEAR(a->PayValByYear(EncodeDate(y, 12, 31), trust, false, true), 40000 * share, 0.01) << person;
    }
  }
}

// The trust's cash distribution is what the run works out (here the declared 40,000 of the
// automatic distributions) and posts itself. Yearly amounts typed on it, the trust paying, count for
// nothing: the cash falls by the trustee fees only, in the first recalculation and in the second,
// which starts from the pays the first one left.
TEST(TrustCorpus, TypedCashDistributionAmountsCountForNothingInEitherRecalculation) {
  FamilyTrust t;
  const std::int32_t id = corpus::kTrustID;
  TParticipant* trust = t.md().GetParticipantByID(id);
  TTrustDistributions* dist = t.md().GQTrustGetAlloc(trust);
  TTrBenefAllocation* cash = dist ? dist->GetAllocItem(TIT_CASH) : nullptr;
  ASSERT_NE(cash, nullptr);
  cash->ClearPays(0);
  for (std::int32_t y = corpus::kFirst; y <= 2030; ++y) {
    auto pay = std::make_unique<TPay>(y);
    pay->SetNomVal(425000);
    pay->AddShare(trust, 100);
    cash->AddPay(std::move(pay));
  }
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    t.Recalc();
    for (std::int32_t y : {corpus::kFirst, 2027, 2030, 2031}) {
      SCOPED_TRACE(y);
      EXPECT_NEAR(t.Get("E1_D_CP", y, id), 40000, 0.01);
      EXPECT_NEAR(t.Get("E1", y, id), 42500, 0.01);
      EXPECT_NEAR(t.Get("-2268", y, id), corpus::kTrustOpeningCash - 2500.0 * (y - corpus::kFirst + 1), 0.01);
      EXPECT_NEAR(cash->NomValByYear(y), 40000, 0.01);
    }
  }
}

// A year whose cash flow takes more than the trust's main bank account holds overdraws it: the
// account pays out what it holds and the rest is what the trust owes on it (its cash position below
// 0), no sale. Nothing of it is a capital gain of the next year, and the deposits that repay it buy
// nothing. Trustee fees of 200,000 more in 2030 take its 85,000 to -77,500; its distributions are
// owed, not paid, while its income repays the overdraft. Its opening cash has no cost, so the
// account's cost base is never more than the cash it holds.
TEST(TrustCorpus, AnOverdrawnMainAccountBorrowsAndRealisesNoGain) {
  FamilyTrust t;
  constexpr std::int32_t fees = 608, year = 2030, id = corpus::kTrustID;
  corpus::kit::Yearly(t.fx, fees, t.md().GetParticipantByID(id), year, year, 200000);
  t.Recalc();
  EXPECT_NEAR(t.Get("-2268", year - 1, id), 85000, 0.01);
  EXPECT_NEAR(t.Get("-2268", year, id), -77500, 0.01);
  int overdrawn = 0;
  for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y) {
    SCOPED_TRACE(y);
    const double cash = t.Get("-2268", y, id);
    if (cash < 0) ++overdrawn;
    EXPECT_NEAR(t.Get("CGNextYear", y, id), 0, 0.005);
    EXPECT_LE(t.Get("PT_ACBALL", y, id), std::max(0.0, cash) + 0.01);
  }
  EXPECT_GT(overdrawn, 1);
}

TEST(TrustCorpus, TheFamilyTrustSavedAndReadAgainRecalculatesToTheSameBalance) {
  corpus::ExpectSavedAndReadAgainRecalculatesAlike("family_trust", PROD_GQ);
}

// The trust engine runs a calendar year alone as the first year of a run: what it holds opens at
// the items' own values, not at the year before's, and so does the cash its distributions are paid
// from. After the recalculation stopped after the year before, the year run alone gives the full
// run's income, taxes and distributions of the year; what it holds, its cash flow and what of the
// distributions it pays in cash or still owes follow from its opening cash.
TEST(TrustCorpus, ASingleYearRecalculatedAloneReproducesTheReturnOfThatYear) {
  FamilyTrust t;
  t.Recalc();
  const corpus::TSnapshot full = corpus::Snapshot(*t.md().Balance);
  // What the trust holds (its cash, assets, debts and net worth, the capital pool, the
  // valuations) and what follows from its opening cash (the cash flow, the distributions paid in
  // cash and those still owed).
  auto held = [](const std::string& Account) {
    for (const char* a : {"-2268", "A1", "A1_PF", "FA1", "FA1_PF", "L1", "L1_PN", "NW", "CAP_P", "CF", "E1", "E1_D",
                          "E1_D_CP"})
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
  }
}

}  // namespace
}  // namespace zqtest
