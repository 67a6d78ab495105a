// The US engine's driver and account table: which years a call computes, the accounts a full run
// prepares, the copies of the entered accounts, the past years of the carry-forwards, the balance
// given back on every path, and the year's income tax posted from the return.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

#include "foundation/ZQFnDecl_AcNum.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnCurrent.h"
#include "platform/ZQDateTime.h"
#include "projection/personal/us/ZQFnUSEngine.h"
#include "tests/common/PlanFixture.h"
#include "tests/projection/personal/us/USPlan.h"

namespace {

using namespace zq;
using zqtest::USPlan;

// Checks how a run of the US engine goes through the years and what it leaves in the balance. Most
// tests fill a USPlan, call Run and compare accounts; the others build a TKXUSEngine themselves to
// reach single steps such as loading past years or swapping the balance. Entered accounts such as
// A, L and E are the input, and the run writes its results to accounts of their own such as A1 and
// E1. The persons of the years have to be entered first, since without them no year is computed.
TEST(USEngineDriver, ComputesTheYearsTheCallAsksFor) {
  struct Case {
    const char* what;
    // autoWD is a zero-based index into the plan's years, so 3 means 2027, and -1 asks for no
    // single year. The exit year is itself still computed. Ten years have the indexes 0 to 9, so
    // 10 matches none.
    std::int32_t autoWD, exitYear;
    std::set<std::int32_t> computed;
  } cases[] = {
      {"full run", -1, -1, {2024, 2025, 2026, 2027, 2028, 2029, 2030, 2031, 2032, 2033}},
      {"the fourth year only", 3, -1, {2027}},
      {"up to the exit year", -1, 2030, {2024, 2025, 2026, 2027, 2028, 2029, 2030}},
      {"an index past the last year", 10, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    USPlan t;
    t.Years(2024, 2033, {t.fx.Paul});
    for (int y = 2024; y <= 2033; ++y) t.Put("TW2s1", y, t.fx.Paul, 50000);
    t.Run(c.autoWD, c.exitYear);
    for (int y = 2024; y <= 2033; ++y) {
      SCOPED_TRACE(y);
      // Wages are entered in every year, so a zero can only mean that the year was not computed.
      EXPECT_EQ(t.Get("T1040s1", y, t.fx.Paul), c.computed.count(y) ? 50000 : 0);
    }
  }
}

TEST(USEngineDriver, WithoutPersonsAccountNoYearRuns) {
  // Years is left out on purpose: wages alone must not make Paul a person of the year.
  USPlan t;
  t.Put("TW2s1", 2024, t.fx.Paul, 50000);
  t.Run();
  const TAccount* pf = t.bal().Find("PF");
  ASSERT_NE(pf, nullptr);
  EXPECT_EQ(pf->Count(), 0);
  EXPECT_FALSE(t.Has("T1040s1", 2024));
  ASSERT_NE(t.bal().Find("2136"), nullptr);  // found or created by the copy into "PF"
}

TEST(USEngineDriver, FullRunEmptiesTheReturnLinesInPlace) {
  USPlan t;
  t.Years(2024, 2025, {t.fx.Paul});
  TAccount* old = t.bal().FindOrAdd("T1040s16");
  old->FindOrAdd(2019)->SetVal(t.fx.Paul->ID, 777);
  t.Run();
  // The account must be the same object after the run, emptied and not replaced, so that a pointer
  // taken earlier stays valid. The stale 2019 date has to go even though it lies before the plan's
  // years.
  EXPECT_EQ(t.bal().Find("T1040s16"), old);
  EXPECT_EQ(old->Find(2019), nullptr);
  EXPECT_NE(old->Find(2024), nullptr);
  // The computed accounts start from the entered ones.
  USPlan u;
  u.Years(2024, 2024, {u.fx.Paul});
  u.Put("A", 2024, u.fx.Paul, 1234);
  u.Put("L", 2024, u.fx.Paul, 234);
  u.Run();
  EXPECT_EQ(u.Get("A1", 2024, u.fx.Paul), 1234);
  // Net worth is taken from the copied accounts: 1,234 - 234 = 1,000.
  EXPECT_EQ(u.Get("NW", 2024, u.fx.Paul), 1000);
}

TEST(USEngineAccounts, PastYearsOfACarryForwardComeFromTheEntry) {
  USPlan t;
  TFinItem* item = t.fx.NewItem(zqtest::usengine::kGifts50);
  item->ItemOwners = std::make_unique<TItemOwners>();
  item->ItemOwners->AddShare(t.fx.Paul, kOwnerFlagOwner);
  t.fx.AddPay(item, 2016, 0)->ManualVal = 500;
  t.fx.AddPay(item, 2029, 0)->ManualVal = 900;
  TKXUSEngine e(&t.md(), true, -1, -1, true, true);
  // No run sets the current year and person here, so both have to be set before the call: the year
  // places the window and the person selects the owner.
  e.CurYear = 2030;
  e.CurPersonID = t.fx.Paul->ID;
  TAccount* acc = t.bal().FindOrAdd("TC_50_P");
  e.USFillPastYearsFromEntry(acc, -3325);
  // The window is the 15 years before the current one, 2015 to 2029 for 2030, and the current year
  // itself is not part of it.
  ASSERT_EQ(acc->Count(), 15);
  EXPECT_EQ(acc->AccountDate(0)->Year, 2015);
  EXPECT_EQ(acc->AccountDate(14)->Year, 2029);
  EXPECT_EQ(acc->FindVal(2016, t.fx.Paul->ID), 500);
  EXPECT_EQ(acc->FindVal(2029, t.fx.Paul->ID), 900);
  EXPECT_EQ(acc->FindVal(2020, t.fx.Paul->ID), 0);
  // A year without a payment still gets its date; the zero value above would not prove that by
  // itself.
  ASSERT_NE(acc->Find(2020), nullptr);
  // Mary owns no such item: nothing is written for her.
  e.CurPersonID = t.fx.Mary->ID;
  e.USFillPastYearsFromEntry(acc, -3325);
  EXPECT_EQ(acc->Find(2020)->Find(t.fx.Mary->ID), nullptr);
}

// A missing date counts as zero, so callers can pass the result of a failed lookup. The sum over
// one filer must equal that filer's own value.
TEST(USEngineAccounts, SumOverFilers) {
  TAccountDate d(EncodeDate(2024, 12, 31));
  d.SetVal(2, 100);
  d.SetVal(3, 50);
  EXPECT_EQ(TKXUSEngine::USSumPartiesValueIn(&d, {2, 3}), 150);
  EXPECT_EQ(TKXUSEngine::USSumPartiesValueIn(&d, {3}), TKXUSEngine::USPartyValueIn(&d, 3));
  EXPECT_EQ(TKXUSEngine::USSumPartiesValueIn(nullptr, {2}), 0);
}

// A clone standing in for the balance during a death-year redo goes when the run is left by an
// exception: the model has its own balance again.
TEST(USEngineDriver, ARaisedRunGivesTheModelItsOwnBalanceBack) {
  USPlan t;
  t.Years(2024, 2025, {t.fx.Paul});
  // Kept only to compare identity; the model goes on owning the balance.
  TBalance* own = t.md().Balance.get();
  try {
    // The engine has to live inside the try block: leaving it by the exception destroys the
    // engine, which puts the model's own balance back before the check at the end.
    TKXUSEngine e(&t.md(), true, -1, -1, true, true);
    e.CurYear = 2024;
    e.SwapToClone();
    EXPECT_NE(t.md().Balance.get(), own);
    throw std::runtime_error("midway");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(t.md().Balance.get(), own);
}

TEST(USEngineTaxPosting, TheReturnsTaxIsPostedUnlessAnIncomeTaxIsEntered) {
  struct Case {
    const char* what;
    bool entered;
    double expectIT;
  } cases[] = {
      // 50,000 of wages, single, less the standard deduction of 12,550: 37,450 taxable.
      {"computed", false, 0.10 * 9950 + 0.12 * (37450 - 9950)},
      {"entered", true, 12000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    USPlan t;
    t.Years(2024, 2025, {t.fx.Paul});
    t.Put("TW2s1", 2025, t.fx.Paul, 50000);
    if (c.entered) {
      t.Put("E_IT", 2025, t.fx.Paul, 12000);
      // The total is entered along with its part, because the balance is filled directly and
      // nothing here adds E_IT into E.
      t.Put("E", 2025, t.fx.Paul, 12000);
    }
    t.Run();
    EXPECT_NEAR(t.Get("T1040s22", 2025, t.fx.Paul), 0.10 * 9950 + 0.12 * (37450 - 9950), 1e-6);
    EXPECT_NEAR(t.Get("E1_IT", 2025, t.fx.Paul), c.expectIT, 1e-6);
    EXPECT_NEAR(t.Get("E1", 2025, t.fx.Paul), c.expectIT, 1e-6);
  }
}

TEST(USEngineTaxPosting, AJointReturnsTaxIsPostedOnceForTheHousehold) {
  USPlan t;
  t.fx.Paul->SetTaxStatus(9);
  t.fx.Mary->SetTaxStatus(9);
  t.Years(2024, 2025, {t.fx.Paul, t.fx.Mary});
  t.Put("TW2s1", 2025, t.fx.Paul, 60000);
  t.Put("TW2s1", 2025, t.fx.Mary, 40000);
  t.Put("TCs1", 2025, t.fx.Paul, 10000);
  t.Run();
  // Each spouse's return is the household's: 110,000 less 25,100.
  for (const TParticipant* p : {t.fx.Paul, t.fx.Mary}) {
    SCOPED_TRACE(p->ID);
    EXPECT_EQ(t.Get("T1s3", 2025, p), 10000);  // the business income counted once
    EXPECT_EQ(t.Get("T1040s9", 2025, p), 110000);
    EXPECT_EQ(t.Get("T1040s15", 2025, p), 110000 - 25100);
  }
  // The taxable 110,000 - 25,100 = 84,900 gives 1,990 + 7,338 + 847 = 10,175.
  const double tax = 0.10 * 19900 + 0.12 * (81050 - 19900) + 0.22 * (84900 - 81050);
  EXPECT_NEAR(t.Get("T1040s22", 2025, t.fx.Paul), tax, 1e-6);
  // Both returns show the whole household's tax, so posting each would give 20,350. Only the sum
  // is checked, which leaves open how the spouses share it.
  EXPECT_NEAR(t.Get("E1_IT", 2025, t.fx.Paul) + t.Get("E1_IT", 2025, t.fx.Mary), tax, 1e-6);
}

TEST(USEnginePortfolio, OASWithoutRecovery) {
  USPlan t;
  t.Years(2024, 2024, {t.fx.Paul});
  t.Put("OAS", 2024, t.fx.Paul, 8000);
  t.Run();
  // The benefit arrives in full, with nothing held back in the other two accounts.
  EXPECT_EQ(t.Get("1447", 2024, t.fx.Paul), 8000);
  EXPECT_EQ(t.Get("OASCLBCK", 2024, t.fx.Paul), 0);
  EXPECT_EQ(t.Get("SBR", 2024, t.fx.Paul), 0);
}

TEST(USEngineDriver, AStopRequestEndsTheRunAfterTheYearInProgress) {
  USPlan t;
  t.Years(2024, 2026, {t.fx.Paul});
  for (int y = 2024; y <= 2026; ++y) t.Put("TW2s1", y, t.fx.Paul, 1000);
  // The request already stands when the run starts, yet 2024 is completed: a year is never left
  // half computed, and the stop takes effect before 2025.
  TStopRequestedGuard stop(true);
  t.Run();
  EXPECT_EQ(t.Get("T1040s1", 2024, t.fx.Paul), 1000);
  EXPECT_EQ(t.Get("T1040s1", 2025, t.fx.Paul), 0);
}

}  // namespace
