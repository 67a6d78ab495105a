// The trust value records and line accounts: the settlor records of a trust whose income goes to
// its settlors (a settlor's death, a settlor portfolio naming no settlor), the small-business
// limit of a trust's residence, and the line mapping with and without clearing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ZQFnParty_Corp.h"
#include "items/loans/ZQFnResidences.h"
#include "items/more/ZQFnTrustItems.h"
#include "projection/trust/ZQFnGQSettlors.h"
#include "items/plans/ZQFnPortfolio.h"
#include "tests/common/ChartFixture.h"
#include "tests/items/plans/AccountTestUtil.h"
#include "tests/projection/trust/TrustTestKit.h"

namespace zqtest {
namespace {

using namespace zq;

// Exercises the trust projection at two depths. Two tests go through a whole run, one with a
// recording routine in place of the year engine and one through the model's own entry, and look at
// what the run leaves behind. The others call a single step on a hand-filled balance or run
// context and compare its result with worked numbers. Tests share no state: each builds its own
// PlanFixture, and the table tests that write balances or payments build a new one per case, so no
// case sees another's entries.
TEST(TrustValRecs, ASettlorsDeathHandsItsShareToTheOthersAndAPortfolioMustNameItsSettlor) {
  PlanFixture fx{PROD_GQ};
  AddTrustEntries(*fx.Chart);
  AddTrustProjectionEntries(*fx.Chart);
  TTrust* trust = fx.Trust;
  trust->SetTrClass(TRCLS_INTERVIVOSIRREVOCABLE);
  trust->SetTrType(TRTYPE_JOINTSPOUSAL);
  // Class and type together must make the trust attribute its income to the settlors; otherwise no
  // settlor records would be built and the later expectations would fail for an unrelated reason.
  ASSERT_TRUE(trust->IncomeAllocatedToSettlor());
  // Dying in mid-2030 keeps Paul's record through that year, and 2031 is the first year without
  // it.
  fx.Paul->LifeExp = EncodeDate(2030, 6, 1);
  MakeTrustItem(fx, trusts::kSettlor, trust, fx.Paul);
  MakeTrustItem(fx, trusts::kSettlor, trust, fx.Mary);
  TPortfolio* paulPf = LoadedAccount(fx, trustproj::kSettlorPortfolio, trust, {2029, 2030, 2031});
  paulPf->SpecProps().SetValue("SettlorID", std::to_string(fx.Paul->ID));
  TPortfolio* maryPf = LoadedAccount(fx, trustproj::kSettlorPortfolio, trust, {2029, 2030, 2031});
  maryPf->SpecProps().SetValue("SettlorID", "abc");  // no settlor's ID: it matches nobody
  for (int y = 2029; y <= 2031; ++y) TrustsOfYear(*fx.Model, y, {trust->ID});

  std::vector<std::string> seen;
  RecordingTrustEngine rec;
  // First runs only record what they find, so each string shows the values carried in from the
  // year before.
  rec.Then = [&](TrustRunContext& c, bool FirstRun, std::int32_t, bool&) {
    auto& st = c.ValRec->TrustSettlors;
    if (FirstRun) {
      std::string s = std::to_string(c.YearCalc) + ":";
      for (const TPValSettlor& r : st)
        s += " " + r.Settlor->fFirstName + "=" + std::to_string(int(r.POWNext)) + (r.Portfolio ? "+pf" : "");
      seen.push_back(s);
    } else if (c.YearCalc == 2030) {
      // Written in the second run because the driver undoes a first run's changes to the settlors.
      // Paul's 100 and Mary's 40 are both for 2031, when Paul is gone, so Mary opens that year at
      // 100 + 40 = 140.
      st[0].POWNext = 100;
      st[1].POWNext = 40;
    }
  };
  TrustProjection(*fx.Model, -1, -1, rec.Routine());
  // Three years with one trust, a first and a second run each, and no change reported that would
  // start another pass: 3 x 2 = 6.
  ASSERT_EQ(rec.Calls.size(), 6u);
  const std::vector<std::string> expected = {"2029: Paul=0+pf Mary=0", "2030: Paul=0+pf Mary=0", "2031: Mary=140"};
  EXPECT_EQ(seen, expected);
  (void)maryPf;
}

TEST(TrustValRecs, ATrustWithoutSettlorAttributionHasNoSettlorRecords) {
  PlanFixture fx{PROD_GQ};
  AddTrustEntries(*fx.Chart);
  // With a settlor linked to the trust, the empty list below comes from the missing attribution
  // and not from a lack of settlors.
  MakeTrustItem(fx, trusts::kSettlor, fx.Trust, fx.Paul);
  TrustRunContext c(fx.Model.get());
  EXPECT_TRUE(c.GetTrustValRec(fx.Trust, 2024)->TrustSettlors.empty());
  EXPECT_EQ(c.GetTrustValRec(fx.Trust, 2025), c.GetTrustValRec(fx.Trust, 2024)) << "one record per trust";
}

TEST(TrustValRecs, TheSmallBusinessLimitOfATrustsResidence) {
  PlanFixture fx{PROD_GQ};
  AddTrustProjectionEntries(*fx.Chart);
  AddCorpMoreEntries(*fx.Chart);
  // Ontario and the case without a residence expect exactly this figure, while the other three
  // expect their own lower amounts.
  fx.Model->SBDLIMIT = 500000;
  struct Case {
    const char* name;
    std::int32_t entry;
    double limit;
  } cases[] = {
      {"Manitoba", trustproj::kResMB, 425000},
      {"Nova Scotia", trustproj::kResNS, 400000},
      {"Yukon", trustproj::kResYT, 400000},
      {"Ontario", corpmore::kResON, 500000},
      {"no residence", 0, 500000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Entry 0 stands for a trust without a residence and passes null, which yields the plan's full
    // limit.
    const TResidence* r = k.entry ? ItemAs<TResidence>(fx.NewItem(k.entry)) : nullptr;
    if (k.entry) {
      // A residence that failed to build would be null too, and the Ontario case would then still
      // pass with 500000.
      ASSERT_NE(r, nullptr);
    }
    // The amount is not indexed: the same in every year the plan's limit stays.
    EXPECT_EQ(ProvincialTrustAmount(*fx.Model, r), k.limit);
  }
}

TEST(TrustValRecs, SettlorsNextYearValuesTakeWhatTheTrustsIncomeAndExpensesHoldBeyondTheirs) {
  struct Case {
    const char* name;
    double i1;
    double paul, mary;
  } cases[] = {
      // income gap 100 - 20 = 80 beyond the settlors' 35: 22.5 each; expense gap 10 beyond 7: 1.5
      {"income beyond the settlors' sums", 100, 100 + 15 + 22.5 - 1.5, 100 + 20 - 7 + 22.5 - 1.5},
      {"settlors' incomes above the gap get no addition", 30, 100 + 15 - 1.5, 100 + 20 - 7 - 1.5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PlanFixture fx{PROD_GQ};
    TBalance& b = *fx.Model->Balance;
    const std::int32_t t = fx.Trust->ID;
    b.FindOrAdd("I1")->FindOrAdd(2025)->SetVal(t, k.i1);
    b.FindOrAdd("I1_PF_I")->FindOrAdd(2025)->SetVal(t, 20);
    b.FindOrAdd("E1")->FindOrAdd(2025)->SetVal(t, 10);
    // The trust's ID is part of the account name and the settlor's ID is the key inside it, unlike
    // the lines above, which are keyed by the trust.
    b.FindOrAdd("SETTLORINCOME_" + std::to_string(t))->FindOrAdd(2025)->SetVal(fx.Paul->ID, 5);
    b.FindOrAdd("SETTLOREXPENSES_" + std::to_string(t))->FindOrAdd(2025)->SetVal(fx.Mary->ID, 7);
    TrustRunContext c(fx.Model.get());
    c.YearCalc = 2025;
    c.Lines.MapAccounts(b);
    c.Lines.SetYear(2025);
    // Must come before ValRec is dereferenced below, as it selects the trust whose record that is.
    c.SetCurrentTrust(fx.Trust);
    TPValRec& r = *c.ValRec;
    // No settlor items are linked in this fixture, so the two records are put in by hand; their
    // number is also the divisor of the shares.
    r.TrustSettlors.resize(2);
    r.TrustSettlors[0].Settlor = fx.Paul;
    r.TrustSettlors[1].Settlor = fx.Mary;
    for (TPValSettlor& s : r.TrustSettlors) s.Y.POW = 100;
    r.TrustSettlors[0].Y.PI = 10;
    r.TrustSettlors[1].Y.PI = 20;
    CalcSettlorsPOWNext(c, r);
    EXPECT_DOUBLE_EQ(r.TrustSettlors[0].POWNext, k.paul);
    EXPECT_DOUBLE_EQ(r.TrustSettlors[1].POWNext, k.mary);
  }
}

TEST(TrustDriverSetUp, OldMonthlyPaymentsGoAndOnlyAnEstatesLastDeclarationsSurvive) {
  struct Case {
    const char* name;
    bool estate;
  } cases[] = {{"a trust", false}, {"a graduated-rate estate", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PlanFixture fx{PROD_GQ};  // the plan date is 1 January 2024
    AddTrustEntries(*fx.Chart);
    if (k.estate) {
      fx.Trust->SetTrClass(TRCLS_TESTAMENTARY);
      fx.Trust->fBirthday = EncodeDate(2022, 5, 10);
      // If the class and start date did not qualify, the estate case would silently test a plain
      // trust.
      ASSERT_TRUE(fx.Trust->IsGraduatedRateEstate());
    }
    auto* b = ItemAs<TIncomeTrBenef>(MakeTrustItem(fx, trusts::kIncomeBenef, fx.Trust, fx.Paul));
    TTrBenefAllocation* a = b->GetAllocItem(TIT_INCOME);
    // Payments and declarations are keyed by whole-day numbers. These two dates lie on either side
    // of the plan date, the first by a single day.
    const std::int32_t dec2023 = std::int32_t(EncodeDate(2023, 12, 31)), jan2024 = std::int32_t(EncodeDate(2024, 1, 31));
    a->SinglePayments.PutVal(dec2023, 10);
    a->SinglePayments.PutVal(jan2024, 20);
    // The estate's 36th month (April 2025) lies in the taxation year ending 31 December 2025.
    const std::int32_t k36 = std::int32_t(EncodeDate(2025, 12, 31)), other = std::int32_t(EncodeDate(2024, 12, 31));
    b->PrYearDeclared.PutVal(k36, 700);
    // Falls in a year other than the one holding the 36th month, so it has to go for the estate as
    // well as for the trust.
    b->PrYearDeclared.PutVal(other, 300);
    b->PrYearDeclaredPN.PutVal(k36, 70);
    TaxableYearsRun run(false);
    fx.Model->GQCalcPfBalance(-1, -1);
    // Only the trust case claims anything about the December 2023 payment; the estate case leaves
    // it open.
    if (!k.estate) {
      EXPECT_FALSE(a->SinglePayments.ValueExists(dec2023)) << "dated before the first year";
    }
    EXPECT_TRUE(a->SinglePayments.ValueExists(jan2024));
    EXPECT_FALSE(b->PrYearDeclared.ValueExists(other));
    EXPECT_EQ(b->PrYearDeclared.GetVal(k36), k.estate ? 700 : 0);
    EXPECT_EQ(b->PrYearDeclaredPN.GetVal(k36), k.estate ? 70 : 0);
  }
}

// Seeds three situations before mapping: a source whose copy does not exist yet, a copy whose
// source is missing, and an engine line that already holds a value. The flag decides whether
// engine lines are created and emptied or left as they were.
TEST(TrustLines, MappingWithAndWithoutClearingAndTheOpeningCopies) {
  struct Case {
    const char* name;
    bool reset;
  } cases[] = {{"with clearing", true}, {"without clearing", false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PlanFixture fx{PROD_GQ};
    TBalance& b = *fx.Model->Balance;
    b.FindOrAdd("A")->FindOrAdd(2023)->SetVal(301, 9);   // the source of A1
    b.FindOrAdd("E1")->FindOrAdd(2023)->SetVal(301, 3);  // E1 exists, its source E does not
    b.FindOrAdd("T1s21")->FindOrAdd(2024)->SetVal(301, 4);
    TrustRunContext c(fx.Model.get());
    c.MapTrustLineAccounts(k.reset);
    // The copies are made either way; a missing source empties the copy.
    ASSERT_NE(c.Lines.Account(anE1), nullptr);
    // The 3 put into E1 must be gone in both cases, so a stale opening amount cannot outlive its
    // source.
    EXPECT_EQ(c.Lines.Account(anE1)->Count(), 0);
    if (k.reset) {
      ASSERT_NE(c.Lines.Account(anA1), nullptr);
      EXPECT_EQ(c.Lines.Account(anA1)->FindVal(2023, 301), 9);
      EXPECT_EQ(c.Lines.Account(anT1s21)->Count(), 0) << "an engine line is cleared";
      for (TAcNum l : TrustEngineLines) EXPECT_NE(c.Lines.Account(l), nullptr) << AcNumNames[l];
    } else {
      // A1 stays absent even though its source A holds 9.
      EXPECT_EQ(b.Find("A1"), nullptr) << "no engine line is made";
      // The 4 entered for 2024 is still readable through the mapped line, so mapping alone does
      // not disturb existing results.
      EXPECT_EQ(c.Lines.Account(anT1s21)->FindVal(2024, 301), 4);
    }
  }
}

}  // namespace
}  // namespace zqtest
