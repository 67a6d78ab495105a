// Additional fees: schedules, dollar and percent fees, fees by asset class, the settings in force
// in a year and the yearly posting.
#include <gtest/gtest.h>

#include <string>

#include "foundation/QvCrypt.h"
#include "items/plans/ZQFnPortfolio.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "portfolio/ZQPTTools_Classes.h"
#include "tests/items/plans/AccountTestUtil.h"

namespace {

using namespace zq;
using zqtest::LoadedAccount;
using zqtest::PlanFixture;

// Each pair is the value from which a bracket applies and its percent rate. The cases below read
// it as 1.5 % from 0, 1.25 % from 100,000 and 1 % from 250,000.
constexpr const char* kFeSchedule = "0:1.5|100000:1.25|250000:1";

// With a flat schedule, the bracket the value falls in sets one rate for the whole value, and a
// graduated one charges each slice at its own rate. For 300,000 graduated, 100,000 at 1.5 % is
// 1,500, 150,000 at 1.25 % is 1,875 and 50,000 at 1 % is 500, so 3,875. The plain fee of 2 counts
// only when no schedule could be read: the row with the unreadable threshold expects 2 % of
// 300,000, which is 6,000, even though its first pair is fine.
TEST(AccountFees, FeeOfAValue) {
  struct Case {
    const char* name;
    TFeesType type;
    double fee;
    const char* brackets;
    bool flat;
    double value, expected;
  } cases[] = {
      {"dollars below 500", PFT_DLR, 250, "", true, 499.99, 0},
      {"dollars from 500", PFT_DLR, 250, "", true, 500, 250},
      {"percent without brackets", PFT_VALPROC, 2, "", true, 30000, 600},
      {"flat at a threshold", PFT_VALPROC, 2, kFeSchedule, true, 100000, 1250},
      {"flat below the second threshold", PFT_VALPROC, 2, kFeSchedule, true, 99999, 1499.985},
      {"graduated", PFT_VALPROC, 2, kFeSchedule, false, 300000, 1500 + 1875 + 500},
      {"graduated inside the second bracket", PFT_VALPROC, 2, kFeSchedule, false, 200000, 1500 + 1250},
      {"a threshold of 0 ends the schedule (flat)", PFT_VALPROC, 2, "0:1.5|0:3|100:9", true, 300000, 4500},
      {"a threshold of 0 ends the schedule (graduated)", PFT_VALPROC, 2, "0:1.5|0:3|100:9", false, 300000, 4500},
      {"a single bracket charges its rate on all", PFT_VALPROC, 2, "0:1.5", false, 300000, 4500},
      {"a schedule that does not read is none", PFT_VALPROC, 2, "0:1.5|x:2", false, 300000, 6000},
      {"by asset class on nothing", PFT_ASSETCLASS, 2, "", true, 0, 0},
      {"by asset class on a debt", PFT_ASSETCLASS, 2, "", true, -500, 0},
  };
  // The percents go into every case but matter only to the asset-class rows, where a value of 0 or
  // a debt must give no fee, not a negative one.
  TFeesAssetClassesPr percents;
  percents.AddOrSetValue(1, 0.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(TPortfolioBase::GetAddFeesValue(c.value, c.type, c.fee, c.brackets, c.flat, &percents, ""),
                c.expected, 1e-6);
  }
  // This returns the rate, not the fee. A value equal to a threshold already belongs to the
  // bracket that starts there, so 100,000 gets 1.25 and not 1.5.
  EXPECT_DOUBLE_EQ(TPortfolioBase::GetAddFlatFeesProc(kFeSchedule, 100000), 1.25);
  // For a graduated schedule the percent is the whole fee over the value, 3,875 of 300,000 or
  // about 1.29 %. A value of 0 has to be caught before that division and gives 0.
  EXPECT_NEAR(TPortfolioBase::GetAddFeesProc(kFeSchedule, false, 300000), 3875.0 * 100 / 300000, 1e-12);
  EXPECT_DOUBLE_EQ(TPortfolioBase::GetAddFeesProc(kFeSchedule, false, 0), 0);
}

TEST(AccountFees, FeeByAssetClassWeighsTheAllocationsClasses) {
  // A library preset held half in a sub-class of the first kind and half in one of the third.
  zqtest::SubClassesGuard subs;
  // The sub-class lies wholly in the class at index 0, and the next one in the class at index 2.
  // Those indexes are the keys the percents are looked up by.
  subs.Lib(10, 0)->Cls[0] = 100;
  subs.Lib(12, 2)->Cls[2] = 100;
  // Half of 100,000 goes to each sub-class, so the fee is 1 % of 50,000 plus 0.5 % of 50,000. The
  // 50 % set for class 999 would show at once if classes outside the allocation were counted.
  const std::string ref = "3|0|0|10:50~12:50";
  TFeesAssetClassesPr percents;
  percents.AddOrSetValue(0, 1);
  percents.AddOrSetValue(2, 0.5);
  percents.AddOrSetValue(999, 50);  // a class the allocation does not hold
  EXPECT_NEAR(TPortfolioBase::GetAddFeesValue(100000, PFT_ASSETCLASS, 0, "", true, &percents, ref),
              500 + 250, 1e-6);
  // Without a percent table the fee is 0, even with an allocation that has classes.
  EXPECT_DOUBLE_EQ(TPortfolioBase::GetAddFeesValue(100000, PFT_ASSETCLASS, 0, "", true, nullptr, ref), 0);
}

// Items are a base-62 class key, a colon and a percent, each closed by a comma. Writing drops zero
// percents and orders by key, and a repeated key keeps its last percent. One damaged item voids
// the whole text, including the good items before it.
TEST(AccountFees, AssetClassTextKeepsPositivePercents) {
  struct Case {
    const char* text;
    const char* written;
  } cases[] = {
      {"1A:0.5,2B:0,", "1A:0.5,"},
      {"2B:1,1A:0.5,", "1A:0.5,2B:1,"},
      {"1A:0.5,1A:0.7,", "1A:0.7,"},
      {"1A:0.5,2B,", ""},        // an item without its percent: nothing is read
      {"1A:0.5,2B:abc,", ""},
      {":4,", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TFeesAssetClassesPr d;
    ReadFeesAssetClasses(c.text, d);
    EXPECT_EQ(WriteFeesAssetClasses(d), c.written);
  }
  TFeesAssetClassesPr d;
  ReadFeesAssetClasses("1A:0.5,2B:0,", d);
  EXPECT_EQ(d.Count(), 1);
  // The table is keyed by the number the base-62 text stands for, so a lookup has to convert "1A"
  // first.
  EXPECT_DOUBLE_EQ(d.ProcValue(std::uint32_t(StrToInt62("1A"))), 0.5);
}

class AccountFeeSettings : public ::testing::Test {
protected:
  // The chart entries must be in place before LoadedAccount asks for entry 2232, so the
  // constructor adds them ahead of each test.
  AccountFeeSettings() { zqtest::AddAccountEntries(*fx.Chart); }
  PlanFixture fx;
};

// Overrides sit in the ownership's settings under names that end in their year. The allocation
// goes from A to B in 2026, so that year's override takes hold, and 2027, which has none of its
// own, carries it on. 2028 has its own override and uses it although the allocation is still B.
TEST_F(AccountFeeSettings, OverridesApplyFromTheYearTheAllocationChanges) {
  TPortfolio* a = LoadedAccount(fx, 2232, fx.Paul, {2024, 2025}, "1|A|0|x");
  for (int y : {2026, 2027}) fx.AddPay(a->Ownership, y, 0, {{fx.Paul, 100}})->SetProps("1|B|0|x");
  fx.AddPay(a->Ownership, 2028, 0, {{fx.Paul, 100}})->SetProps("1|B|0|x");
  a->SetdtStart(EncodeDate(2024, 1, 1));
  a->CURHOLD = "1|A|0|x";
  a->AddFees = 300;
  a->AddFeesType = PFT_DLR;
  a->AddFeesPrBrackets = "";
  TStringList& own = a->Ownership->SpecProps();
  own.SetValue("AddFeesOT2026", "1.5");
  own.SetValue("AddFeesPrOTBr2026", "0:1");
  // The override of 2028 names a fee and a type but no brackets. The expected empty text shows
  // that the brackets of 2026 are not carried into a year with its own override.
  own.SetValue("AddFeesOT2028", "0.75");
  own.SetValue("AddFeesPrOT2028", "0");
  struct Case {
    int year;
    double fee;
    const char* brackets;
    TFeesType type;
  } cases[] = {
      {2023, 300, "", PFT_DLR},     // before the start: the account's own
      {2025, 300, "", PFT_DLR},     // the allocation has not changed
      {2026, 1.5, "0:1", PFT_VALPROC},
      {2027, 1.5, "0:1", PFT_VALPROC},
      {2028, 0.75, "", PFT_DLR},    // an override without a change of allocation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    // The starting values differ from every expected one, so an output that GetAddFeesVal leaves
    // unset fails the case.
    double fee = -1;
    std::string brackets = "?";
    TFeesType type = PFT_ASSETCLASS;
    a->GetAddFeesVal(c.year, fee, brackets, type);
    EXPECT_DOUBLE_EQ(fee, c.fee);
    EXPECT_EQ(brackets, c.brackets);
    EXPECT_EQ(type, c.type);
  }
}

// The fee is 1 % of 200,000, posted as 2,000 to the year's pay of the fee child with the owners'
// shares. Only the PROD_KX row with a deductible fee expects a second pay of the same amount; the
// PROD_RJ and PROD_GQ rows expect an account on the fee child instead.
TEST(AccountFeePosting, FeePayAndItsDeductibleCopyByProduct) {
  struct Case {
    TProduct product;
    bool taxDed;
    bool copied;
    const char* account;  // enabled on the fee child, empty for none
  } cases[] = {
      {PROD_KX, true, true, ""},       {PROD_KX, false, false, ""},
      {PROD_RJ, true, false, "B125s8860"}, {PROD_GQ, true, false, "T8s15pr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.product) * 10 + c.taxDed);
    PlanFixture plan(c.product);
    zqtest::AddAccountEntries(*plan.Chart);
    TPortfolio* a = LoadedAccount(plan, 2232, plan.Paul, {2025}, "1|0|0|0");
    TPay* own = a->Ownership->PayByYear(2025);
    // The pay is emptied before the 70 and 30 are added, so that these two are its only shares and
    // the fee can be checked against them.
    own->Clear();
    own->AddShare(plan.Paul, 70);
    own->AddShare(plan.Mary, 30);
    a->AddFeesType = PFT_VALPROC;
    a->AddFees = 1;
    a->AddFeesTaxDed = c.taxDed;
    a->AddPortfolioFees(own, 200000);
    const TPay* fee = a->PortFees->PayByYear(2025);
    ASSERT_NE(fee, nullptr);
    EXPECT_DOUBLE_EQ(fee->NomVal(), 2000);
    EXPECT_DOUBLE_EQ(fee->ShareVal(plan.Mary), 30);
    // The deductible child may be absent altogether, which counts here the same as a child without
    // a pay for the year.
    const TPay* copy = a->PortFeesTaxDed ? a->PortFeesTaxDed->PayByYear(2025) : nullptr;
    EXPECT_EQ(copy != nullptr, c.copied);
    if (copy) {
      EXPECT_DOUBLE_EQ(copy->NomVal(), 2000);
    }
    if (*c.account) {
      EXPECT_NE(a->PortFees->Accounts().find(c.account), std::string::npos);
    }
  }
}

}  // namespace
