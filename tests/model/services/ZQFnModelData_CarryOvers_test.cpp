// Carry-overs of credits and losses: availability and expiry, use oldest first, user limits,
// the two donation pools together, and trial passes that leave the pool alone.
#include <gtest/gtest.h>

#include <string>

#include "items/core/ZQFnBalance.h"
#include "items/corporate/ZQFnCrdUse.h"
#include "foundation/ZQFnDecl_TaxLines.h"
#include "model/ZQFnModelData.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;

// GoogleTest builds a new fixture object for each TEST_F, so the tests start from the same pool:
// Paul holds 100 from 2018 and 50 from 2020, and what one test uses up is not missing in the next.
class CarryOverTest : public ::testing::Test {
protected:
  CarryOverTest() {
    pool = md().Balance->FindOrAdd("POOL");
    pool->FindOrAdd(2018)->SetVal(P(), 100);
    pool->FindOrAdd(2020)->SetVal(P(), 50);
  }
  TModelData& md() { return *fx.Model; }
  std::int32_t P() const { return fx.Paul->ID; }
  // Gives -1 when the account has no record for the year, so a missing record can be told from one
  // that holds 0.
  double At(TAccount* a, std::int32_t y) { return a->Find(y) ? a->Find(y)->FindVal(P()) : -1; }
  void Put(const char* account, std::int32_t y, double v) { md().Balance->FindOrAdd(account)->FindOrAdd(y)->SetVal(P(), v); }
  TAccountDate* Rec(const char* account, std::int32_t y) { return md().Balance->FindOrAdd(account)->FindOrAdd(y); }
  // The party's typed amount of the year for the kind (-1: no limit).
  void Limit(TCrdUseType kind, std::int32_t y, double v) {
    // The chart entry is added once and then reused, since a test may call this in a loop.
    if (!fx.Entry(7105)) fx.AddEntry(7105, 105, 2);
    auto* use = ItemAs<TCrdUse>(fx.NewItem(7105));
    // A fatal assertion leaves only this helper, not the test that called it; it also needs the
    // helper to return void.
    ASSERT_NE(use, nullptr);
    use->CrdUseType = kind;
    use->Values.PutVal(y, v);
    // The list of the kind is keyed by the party's ID written as text, so the key must have this
    // form for the limit to be found.
    md().Balance->CrdUses[kind].AddObject(std::to_string(P()), use);
  }

  zqtest::PlanFixture fx;
  TAccount* pool = nullptr;
};

// The second argument is the oldest year still looked at, here five years back. The amount of that
// very year expires in T, later years up to T are available, and older ones appear in neither
// figure. In 2023 the 100 from 2018 expires and the 50 from 2020 is available; in 2024 the 100 is
// no longer reported; in 2019 the 50 has not arisen yet.
TEST_F(CarryOverTest, ACreditIsAvailableUntilItExpires) {
  struct Case {
    std::int32_t T;
    double available, expired;
  } cases[] = {{2023, 50, 100}, {2024, 50, 0}, {2025, 0, 50}, {2019, 100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.T);
    // Both start at -1 so that an expected 0 proves the call wrote the result.
    double a = -1, e = -1;
    md().GetUnusedCredit(pool, c.T - 5, a, e, c.T, P());
    EXPECT_EQ(a, c.available);
    EXPECT_EQ(e, c.expired);
  }
}

TEST_F(CarryOverTest, UseTakesTheOldestFirstAndATrialChangesNothing) {
  // The trial returns what would remain of the new amount: 70 is used, 50 of it from 2020 and 20
  // from the new 30, which leaves 10. The 100 from 2018 takes no part.
  EXPECT_EQ(md().CarryOver(pool, 2018, 30, 70, true, 2023, P()), 10);
  EXPECT_EQ(At(pool, 2020), 50);
  // A trial must not even add an empty record for the year.
  EXPECT_EQ(pool->Find(2023), nullptr);
  EXPECT_EQ(md().CarryOver(pool, 2018, 30, 70, false, 2023, P()), 10);
  EXPECT_EQ(At(pool, 2018), 100);  // expired: left as it is
  EXPECT_EQ(At(pool, 2020), 0);
  EXPECT_EQ(At(pool, 2023), 10);
}

// The life of a loss depends on its year of origin: the three cases stay available for 6, 9 and 19
// years after it. The loss of 2003 is available in 2009, is reported as expired in 2010 only, and
// is gone from both figures in 2011.
TEST_F(CarryOverTest, ALossLivesByTheYearItArose) {
  struct Case {
    std::int32_t origin, lastAvailable;
  } cases[] = {{2003, 2009}, {2005, 2014}, {2010, 2029}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    // A separate account per origin keeps the losses of earlier cases out of the sums.
    TAccount* loss = md().Balance->FindOrAdd("LOSS" + std::to_string(c.origin));
    loss->FindOrAdd(c.origin)->SetVal(P(), 1000);
    double a = 0, e = 0;
    md().GetUnusedNonCapLoss(loss, a, e, c.lastAvailable, P());
    EXPECT_EQ(a, 1000);
    EXPECT_EQ(e, 0);
    md().GetUnusedNonCapLoss(loss, a, e, c.lastAvailable + 1, P());
    EXPECT_EQ(a, 0);
    EXPECT_EQ(e, 1000);
    md().GetUnusedNonCapLoss(loss, a, e, c.lastAvailable + 2, P());
    EXPECT_EQ(a + e, 0);
  }
}

// Available is 150 in all three cases: 50 in the pool plus the 100 of the year before. Without a
// limit the 80 asked for is used, 50 from 2020 and 30 from the new amount, leaving 70. A limit of
// 0 is a real limit and blocks all use, unlike -1.
TEST_F(CarryOverTest, TheUsersYearlyAmountCapsWhatIsUsed) {
  struct Case {
    double limit, used, inPool;
  } cases[] = {{-1, 80, 70}, {0, 0, 150}, {30, 30, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    TAccount* p = md().Balance->FindOrAdd("CP" + std::to_string(int(c.limit)));
    p->FindOrAdd(2020)->SetVal(P(), 50);
    Put("NEW_CULT", 2022, 100);  // the year before
    Put("ASK_CULT", 2023, 80);
    // Without this the limit of the previous case would still be on the list.
    for (auto& l : md().Balance->CrdUses) l.Clear();
    Limit(CRDUSE_CULTDON, 2023, c.limit);
    // The cases share these three records, so the expected values hold only if the calculation
    // overwrites them and does not add to them.
    TAccountDate *cl = Rec("CL", 2023), *av = Rec("AV", 2023), *ex = Rec("EX", 2023);
    md().CalcCRDUSE(2023, P(), CRDUSE_CULTDON, "ASK_CULT", p, cl, av, ex, 5, false, "NEW_CULT", 0);
    EXPECT_EQ(av->FindVal(P()), 150);
    EXPECT_EQ(cl->FindVal(P()), c.used);
    EXPECT_EQ(At(p, 2020) + At(p, 2023), c.inPool);
  }
}

TEST_F(CarryOverTest, ATrialPassLeavesThePoolAsARealPassFindsIt) {
  Put("NEW_CULT", 2022, 100);
  Put("ASK_CULT", 2023, 80);
  TAccountDate *cl = Rec("CL", 2023), *av = Rec("AV", 2023);
  md().CalcCRDUSE(2023, P(), CRDUSE_CULTDON, "ASK_CULT", pool, cl, av, nullptr, 5, true, "NEW_CULT", 0);
  EXPECT_EQ(pool->Find(2023), nullptr);
  EXPECT_EQ(At(pool, 2020), 50);
  // The trial still reports the use; it is only the pool that stays as it was.
  EXPECT_EQ(cl->FindVal(P()), 80);
  md().CalcCRDUSE(2023, P(), CRDUSE_CULTDON, "ASK_CULT", pool, cl, av, nullptr, 5, false, "NEW_CULT", 0);
  EXPECT_EQ(At(pool, 2020), 0);
  // The real pass takes 50 from 2020 and 30 of the new 100, and the remaining 70 is stored under
  // 2023.
  EXPECT_EQ(At(pool, 2023), 70);
}

TEST_F(CarryOverTest, RegularDonationsAreUsedBeforeEcologicalOnes) {
  TAccount* reg = md().Balance->FindOrAdd("CALC_REGDON");
  TAccount* eco = md().Balance->FindOrAdd("CALC_ECODON");
  reg->FindOrAdd(2022)->SetVal(P(), 300);
  eco->FindOrAdd(2022)->SetVal(P(), 500);
  // One typed amount serves both pools, and the calculation reads it from this account by itself,
  // as it is not among the arguments.
  Put("CRDUSE_REGDON", 2023, 400);
  TAccountDate *cl = Rec("CL", 2023), *av = Rec("AV", 2023), *ex = Rec("EX", 2023);
  md().CalcCRDUSEREGANDECODON(2023, P(), reg, eco, cl, av, ex, false);
  EXPECT_EQ(av->FindVal(P()), 800);
  EXPECT_EQ(cl->FindVal(P()), 400);
  EXPECT_EQ(At(reg, 2022), 0);
  // The 400 asked for empties the regular pool of 300 and takes the other 100 from the ecological
  // 500.
  EXPECT_EQ(At(eco, 2022), 400);
}

TEST_F(CarryOverTest, TheLossWindowOnlyHandlesNonCapitalLosses) {
  Put("CRDUSE_NCAPLOSS", 2023, 10);
  md().CalcCRDUSEdlg(2023, P(), CRDUSE_FRMLOSS);
  // Find is needed here because FindOrAdd would create the account whose absence is checked.
  EXPECT_EQ(md().Balance->Find("CALC_NCAPLOSS"), nullptr);
  Put("AV_NCAPLOSS1", 2022, 40);
  md().CalcCRDUSEdlg(2023, P(), CRDUSE_NCAPLOSS);
  EXPECT_EQ(Rec("CL_NCAPLOSS", 2023)->FindVal(P()), 10);
  EXPECT_EQ(Rec("AV_NCAPLOSS", 2023)->FindVal(P()), 40);
}

// An amount of -1 means nothing was typed, so 2026 is left out of the encoded text. A kind that
// decoding does not know falls back to CRDUSE_REGDON and does not keep the earlier CRDUSE_FSHLOSS.
TEST(CrdUse, OnlyTypedAmountsAreWritten) {
  zqtest::PlanFixture fx;
  fx.AddEntry(7105, 105, 2);
  auto* use = ItemAs<TCrdUse>(fx.NewItem(7105));
  ASSERT_NE(use, nullptr);
  use->Values.PutVal(2025, 1000);
  use->Values.PutVal(2026, -1);
  use->CrdUseType = CRDUSE_FSHLOSS;
  use->EncodeSpecProps();
  EXPECT_EQ(use->SpecProps().Values("Values"), "2025:1000");
  use->SpecProps().SetValue("CrdUseType", "99");
  use->DecodeSpecProps();
  EXPECT_EQ(use->CrdUseType, CRDUSE_REGDON);
}

}  // namespace

namespace {

using namespace zq;

TEST(TaxOutput, TheFirstLineIsReadAndTheSumAddsRepeats) {
  zqtest::PlanFixture fx;
  TModelData& md = *fx.Model;
  for (double v : {100.0, 250.0}) {
    md.lTaxOutput.push_back(std::make_unique<TTaxData>("P150", v, TTaxStyleSet{}));
    // The lookups match on year and person as well as on the code, so both must be set for the
    // line to be found.
    md.lTaxOutput.back()->Year = 2025;
    md.lTaxOutput.back()->PeopleID = fx.Paul->ID;
  }
  EXPECT_EQ(md.GetTaxOutputValue(fx.Paul->ID, 2025, "P150"), 100);
  EXPECT_EQ(md.GetSumTaxOutputValue(fx.Paul->ID, 2025, "P150"), 350);
  EXPECT_EQ(md.GetTaxOutputValue(fx.Mary->ID, 2025, "P150"), 0);
  EXPECT_EQ(md.GetTaxOutputValue(fx.Paul->ID, 2026, "P150"), 0);
}

TEST(TaxOutput, TheGIFIListShowsTheCodesThatMatter) {
  zqtest::PlanFixture fx;
  TModelData& md = *fx.Model;
  // 12 is the party whose amounts are listed; the same number is passed to ListGIFI and starts the
  // expected rows.
  auto put = [&](const char* a, double v) { md.Balance->FindOrAdd(a)->FindOrAdd(2025)->SetVal(12, v); };
  put("T125s8000", 1500);
  put("T125s8091", 100.4);
  put("T125s8092", 200.3);
  put("T125s9600", 10);
  put("T125s9601", 5);
  TStringList rows;
  md.ListGIFI(12, 2025, rows);
  auto has = [&](const std::string& r) { return rows.IndexOf(r) >= 0; };
  EXPECT_EQ(rows.Strings(0), "12,0,8000,1500");
  // Codes 8091 and 8092 share one row, and rounding comes after adding: 100.4 + 200.3 = 300.7
  // gives 301, while rounding each first would give 300.
  EXPECT_TRUE(has("12,0,8091,301"));
  // 9601 is added to the row of 9600 in the same way: 10 + 5 = 15.
  EXPECT_TRUE(has("12,3,9600,15"));
  EXPECT_TRUE(has("12,0,8089,0"));   // always listed
  EXPECT_FALSE(has("12,0,8047,0"));  // listed only when not 0
  EXPECT_TRUE(has("12,4,9970,0"));
}

}  // namespace
