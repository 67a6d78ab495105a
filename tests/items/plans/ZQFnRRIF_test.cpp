// The retirement income fund: its registry rows, the first-year withdrawal share, the default
// start age, the minimum under a full-value annuity, the over-withdrawal strategy and the yearly
// projection.
#include <gtest/gtest.h>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/IncomeFundTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;
namespace ifd = incomefunds;

// Paul, born in June 1970, owns every fund made here, and the plan date is held at 15 April 2026,
// so he turns 56 in the current year. The expected ages, months and rates below all rest on these
// two dates; changing either one changes the numbers in most tests.
class RRIFTest : public ::testing::Test {
protected:
  PlanFixture F;
  TCurDateGuard Date{std::int32_t(EncodeDate(2026, 4, 15))};
  // Each call loads one more fund into the same model and leaves the earlier ones there, which the
  // deletion test relies on to give Paul two funds.
  TRRIF* Fund(double Value = 100000) {
    auto* f = LoadedFund<TRRIF>(F, ifd::kRRIF, F.Paul, {2026, 2027, 2028});
    DateTree(f, EncodeDate(2026, 1, 1), EncodeDate(2028, 12, 31));
    f->SetValue(Value);
    // Age 56 falls in 2026, so the current year is also the first year of withdrawals.
    f->WDSTART = 56;
    return f;
  }
};

TEST_F(RRIFTest, TheFundEntriesMakeTheirClassesAndTheSavingsPlansMakeTheDefinedContributionPlan) {
  TRRIF* rrif = Fund();
  ASSERT_NE(rrif, nullptr);
  EXPECT_EQ(rrif->ItemClass(), TRRIF::ClassInfo());
  EXPECT_EQ(rrif->AutoOverWithdrawals, FundChild(rrif, ifd::kAutoOverWD));
  auto* lrif = LoadedFund<TLRIF>(F, ifd::kLRIF, F.Paul);
  ASSERT_NE(lrif, nullptr);
  // The cast gives null because the locked-in fund does not derive from the defined contribution
  // plan, even though both are loaded through the same helper.
  EXPECT_EQ(dynamic_cast<TDCP*>(lrif), nullptr);
  auto* dcp = LoadedFund<TDCP>(F, ifd::kDCP, F.Paul);
  ASSERT_NE(dcp, nullptr);
  EXPECT_EQ(dcp->DCPWD, FundChild(dcp, ifd::kDCPWD));
  // The savings plans built on the defined-contribution plan make it until their own classes land.
  for (std::int32_t id : {retplans::kRRSP, retplans::kTFSA}) {
    SCOPED_TRACE(id);
    // A cast is checked instead of the exact class, so the test still holds when an entry makes a
    // class derived from TDCP.
    EXPECT_NE(dynamic_cast<TDCP*>(LoadedPlan(F, id, F.Paul)), nullptr);
  }
}

// The pay's amount is compared with the part of it that counts from the plan date on. Monthly from
// April leaves 9 of 12 months, so 12000 gives 9000. With an annuity bought in July the expected
// 18000 equals 12000 * 12/6, for the six months from July, times 9/12.
TEST_F(RRIFTest, TheCurrentYearWithdrawalRatesItselfByFrequencyAndMonth) {
  const struct {
    const char* Name;
    std::int32_t PlanDate;
    int Freq, Month, Year;
    const char* Annuity;  // "PayedFromAnnuity" and its month; empty: none
    const char* AnnuityMonth;
    double Expected;
  } cases[] = {
      {"yearly in March, plan date in April: already past", std::int32_t(EncodeDate(2026, 4, 15)), 0, 3, 2026, "", "", 0},
      {"yearly in March, plan date in February", std::int32_t(EncodeDate(2026, 2, 10)), 0, 3, 2026, "", "", 12000},
      {"yearly in the plan date's month", std::int32_t(EncodeDate(2026, 4, 15)), 0, 4, 2026, "", "", 12000},
      {"a pay of another year", std::int32_t(EncodeDate(2026, 2, 10)), 0, 3, 2027, "", "", 0},
      {"quarterly: the whole value", std::int32_t(EncodeDate(2026, 4, 15)), 1, 1, 2026, "", "", 12000},
      {"monthly: the months left", std::int32_t(EncodeDate(2026, 4, 15)), 3, 1, 2026, "", "", 9000},
      {"yearly paid monthly from an annuity bought in July", std::int32_t(EncodeDate(2026, 4, 15)), 0, 1, 2026, "1",
       "7", 18000},
      {"an annuity month out of range counts as January", std::int32_t(EncodeDate(2026, 4, 15)), 0, 1, 2026, "1",
       "13", 9000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The case's own date replaces the fixture's for one pass. It is set before the fund is made,
    // so loading and rating both see the same date.
    TCurDateGuard date{c.PlanDate};
    TRRIF* f = Fund();
    f->RetWD->SpecProps().SetValue("Freq", std::to_string(c.Freq));
    f->RetWD->SpecProps().SetValue("Month", std::to_string(c.Month));
    f->SpecProps().SetValue("PayedFromAnnuity", c.Annuity);
    f->SpecProps().SetValue("PayedFromAnnuityMonth", c.AnnuityMonth);
    f->RetWD->FPay = FP_DIV;  // withdrawals rate themselves from the plan date on
    TPay* p = F.AddPay(f->RetWD, c.Year, 12000);
    EXPECT_DOUBLE_EQ(f->GetFirstYearWDVal(true, p), c.Expected);
    EXPECT_DOUBLE_EQ(p->NomVal(), 12000);  // the annuity's scaling is undone
  }
}

TEST_F(RRIFTest, LoadingInstallsTheFirstYearRatingOnTheCurrentWithdrawal) {
  TRRIF* f = Fund();
  // March lies before the plan date in April, so the 2026 withdrawal counts as already taken and
  // its value is 0, while the 2027 pay keeps a value.
  f->RetWD->SpecProps().SetValue("Month", "3");
  F.AddPay(f->RetWD, 2026, 12000);
  F.AddPay(f->RetWD, 2027, 12000);
  f->AfterLoaded();
  EXPECT_DOUBLE_EQ(f->RetWD->PayByYear(2026)->Val(), 0);
  EXPECT_GT(f->RetWD->PayByYear(2027)->Val(), 0);
}

// The age at life expectancy counts only when it is below 72: 2038 - 1970 = 68 is taken, while
// 2060 gives 90 and is held to 72.
TEST_F(RRIFTest, TheDefaultStartAgeIsSeventyTwoOrTheAgeAtLifeExpectancy) {
  const struct {
    int DiesIn;
    std::int32_t Expected;
  } cases[] = {{2038, 68}, {2060, 72}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.DiesIn);
    F.Paul->LifeExp = EncodeDate(c.DiesIn, 12, 31);
    TRRIF* f = Fund();
    TSharesList owners;
    owners.AddShare(F.Paul, 100);
    EXPECT_EQ(f->CalcWDStartDefValue(&owners, 0), c.Expected);
  }
  // Without owners there is no life expectancy to go by, so the default of 72 stands.
  EXPECT_EQ(Fund()->CalcWDStartDefValue(nullptr, 0), 72);
}

TEST_F(RRIFTest, ANewFundStartsItsWithdrawalsAtTheDefaultAge) {
  F.Paul->LifeExp = EncodeDate(2038, 12, 31);
  TRRIF* f = Fund();
  TSharesList owners;
  owners.AddShare(F.Paul, 100);
  f->AfterNewCreated(&owners);
  EXPECT_EQ(f->WDSTART, 68);
  // The age is also kept as a text setting, the same one GetAutoWDStartAge answers from in the
  // strategy test below.
  EXPECT_EQ(f->SpecProps().Values("AUTOWDSTART"), "68");
}

TEST_F(RRIFTest, AFundWhoseWholeValueBuysAnAnnuityHasNoMinimum) {
  AddAnnuityEntries(*F.Chart);
  TRRIF* f = Fund();
  // Withdrawals from age 50 began in 2020, so 2026 is well past the start and has a minimum: 1 /
  // (90 - 60) = 1/30.
  f->WDSTART = 50;
  const double before = f->CalcWDMinRate(60, 2026, 0);
  EXPECT_DOUBLE_EQ(before, 1.0 / 30);
  auto* ann = dynamic_cast<TAnnuity*>(F.NewItem(annuities::kAnnuity, f));
  ASSERT_NE(ann, nullptr);
  ann->FullValue = true;
  // The purchase lies before 2026, the year asked for, so the annuity already holds the whole
  // value by then.
  ann->dtPurchase = EncodeDate(2024, 3, 1);
  EXPECT_DOUBLE_EQ(f->CalcWDMinRate(60, 2026, 0), 0);
}

TEST_F(RRIFTest, OwnersOfTheOverWithdrawalStrategyMakeTheFundAnAutomaticSourceFromTheirFirstYear) {
  TRRIF* f = Fund();
  f->SpecProps().SetValue("AUTOWDSTART", "65");
  EXPECT_FALSE(f->IsAutoWDItem(true));
  EXPECT_EQ(f->GetAutoWDStartAge(), 65);
  F.Paul->SetTaxVal(TAX_RRIFOVERWITHDRAWAL, 1);
  // 2030 is the year Paul turns 60, which is earlier than the stored 65, so the strategy's age
  // wins. The smaller of the two ages applies, as the 2040 case shows from the other side.
  F.Paul->RRIFOverWDFirstYear = 2030;
  EXPECT_TRUE(f->IsAutoWDItem(true));
  EXPECT_EQ(f->GetAutoWDStartAge(), 60);
  F.Paul->RRIFOverWDFirstYear = 2040;  // 70: later than the start age
  EXPECT_EQ(f->GetAutoWDStartAge(), 65);
}

// The strategy is a tax setting of the owner and not of a fund, so it has to outlast the first
// deletion and go back to 0 only when no fund of his remains.
TEST_F(RRIFTest, DeletingTheOwnersLastFundEndsTheOverWithdrawalStrategy) {
  TRRIF* first = Fund();
  TRRIF* second = Fund();
  F.Paul->SetTaxVal(TAX_RRIFOVERWITHDRAWAL, 1);
  F.Model->DeleteFinItemX(first, true, false);
  EXPECT_EQ(F.Paul->GetTaxVal(TAX_RRIFOVERWITHDRAWAL), 1);
  F.Model->DeleteFinItemX(second, true, false);
  EXPECT_EQ(F.Paul->GetTaxVal(TAX_RRIFOVERWITHDRAWAL), 0);
}

TEST_F(RRIFTest, TheProjectionTakesTheMinimumAndRatesThisYearsWithdrawalAgain) {
  TRRIF* f = Fund();
  f->RetWD->SpecProps().SetValue("Month", "3");  // already past in April
  f->SpecProps().SetValue("MINMAX", "0");
  // The pipeline reaches the fund's own projection.
  recalc::ApplyRate(f);
  // 100,000 / (90 - 55) in 2026, recorded but not taken; 2027 at 56.
  EXPECT_DOUBLE_EQ(f->RetWD->PayByYear(2026)->NomVal(), 2857);
  // The minimum of 2857 stays on record as the nominal amount, but its March date has passed, so
  // nothing leaves the fund in 2026 and 2027 starts from the full 100,000.
  EXPECT_DOUBLE_EQ(f->RetWD->PayByYear(2026)->Val(), 0);
  EXPECT_DOUBLE_EQ(f->Ownership->PayByYear(2026)->NomVal(), 100000);
  EXPECT_DOUBLE_EQ(f->RetWD->PayByYear(2027)->NomVal(), 2941);  // 100,000 / 34
  EXPECT_DOUBLE_EQ(f->Ownership->PayByYear(2027)->NomVal(), 100000 - 2941);
  // A second run gives the same.
  f->ApplyRate();
  // A run that started from its own earlier result would take the 2941 twice, so the balance must
  // come out unchanged.
  EXPECT_DOUBLE_EQ(f->Ownership->PayByYear(2027)->NomVal(), 100000 - 2941);
}

}  // namespace
}  // namespace zqtest
