// The defined-contribution plan: the projection order (the locked-in start value after the second
// value run, withdrawals before conversion cut to what was paid, the pension adjustment, the last
// contribution year, "TiedToSal"), the meltdown over both withdrawal children and the saved
// withdrawals.
#include <gtest/gtest.h>

#include "foundation/ZQFnDecl.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/IncomeFundTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;
namespace ifd = incomefunds;
namespace rp = retplans;

// Builds a defined-contribution plan for Paul as a tree of items, runs it and checks the yearly
// amounts it leaves in its children. The clock stands at the start of 2026, and Plan and Salary
// supply the plan and the employment income. Most tests set fields, special properties or pays
// first and then call ApplyRate, because the run reads its settings at that moment and writes its
// results back into the same children. The second fixture builds on this one and swaps the
// withdrawals for a small known set on both sides of 2030.
class DCPTest : public ::testing::Test {
protected:
  PlanFixture F;
  TCurDateGuard Date{std::int32_t(EncodeDate(2026, 1, 1))};
  // Paul's plan (born June 1970) from FirstYear to 2032, withdrawals from 65 (2035).
  TDCP* Plan(double Value, int FirstYear = 2026) {
    std::initializer_list<int> years = {2025, 2026, 2027, 2028, 2029, 2030, 2031, 2032};
    auto* p = LoadedFund<TDCP>(F, ifd::kDCP, F.Paul, years);
    DateTree(p, EncodeDate(FirstYear, 1, 1), EncodeDate(2032, 12, 31));
    // Just one pay is dropped, the one of 2025, so the pays match the plan's dates for a FirstYear
    // of 2025 or 2026; a later year would leave pays before the start.
    if (FirstYear > 2025) p->Ownership->DeletePay(0);
    p->SetValue(Value);
    p->WDSTART = 65;
    return p;
  }
  // Paul's salary of the years.
  void Salary(int From, int To, double Value) {
    if (!F.Entry(rp::kPlan)) AddRetPlanEntries(*F.Chart);
    TFinItem* s = F.NewItemInPlace(rp::kSalary);
    s->ItemOwners = std::make_unique<TItemOwners>();
    s->ItemOwners->AddShare(F.Paul, 2);
    DateTree(s, EncodeDate(From, 1, 1), EncodeDate(To, 12, 31));
    for (int y = From; y <= To; ++y) F.AddPay(s, y, Value, {{F.Paul, 100}});
  }
};

TEST_F(DCPTest, APlanConvertingLaterTakesItsLockedInStartValueFromTheSecondRun) {
  TDCP* p = Plan(100000);
  p->Rate = 5;
  p->WDSTART = 60;  // converts in 2030
  p->PlanTYPE = 1;
  p->ApplyRate();
  EXPECT_EQ(p->STARTYEAR, 2030);
  // 2029 is the last year before conversion, so its projected value, rounded to whole dollars, is
  // what the locked-in account starts with.
  const double before = p->Ownership->PayByYear(2029)->Val();
  EXPECT_GT(before, 100000);
  EXPECT_DOUBLE_EQ(p->LRIFInitVal, RoundToDecimals(before, 0));
  // Converted already: the plan's value.
  p->WDSTART = 55;
  // Age 55 falls in 2025, before the plan's first year, so no projected year can supply the value
  // and the entered 100000 is used.
  p->ApplyRate();
  EXPECT_DOUBLE_EQ(p->LRIFInitVal, 100000);
  // An ordinary plan keeps no locked-in start.
  p->PlanTYPE = 0;
  p->ApplyRate();
  EXPECT_EQ(p->STARTYEAR, 0);
}

TEST_F(DCPTest, AWithdrawalBeforeConversionIsCutToWhatThePlanCouldPay) {
  TDCP* p = Plan(9500);
  ASSERT_NE(p->DCPWD, nullptr);
  F.AddPay(p->DCPWD, 2027, 12000);
  p->ApplyRate();
  // The run overwrites the entered 12000 with the 9500 the plan holds, which leaves nothing in the
  // same year.
  EXPECT_DOUBLE_EQ(p->DCPWD->PayByYear(2027)->Val(), 9500);
  EXPECT_DOUBLE_EQ(p->Ownership->PayByYear(2027)->NomVal(), 0);
  // The withdrawal child ends with the plan, before the withdrawal start year.
  EXPECT_EQ(YearOf(p->DCPWD->dtEnd()), 2032);
  // The pipeline's view of the child.
  EXPECT_EQ(recalc::DCPWD(p), p->DCPWD);
}

TEST_F(DCPTest, TheYearlyReturnTakenOutIsWrittenIntoTheWithdrawalsFromItsYear) {
  TDCP* p = Plan(100000);
  p->Rate = 4;
  p->SpecProps().SetValue("WDRET", "1");
  p->SpecProps().SetValue("WDYEAR", "2028");
  p->ApplyRate();
  EXPECT_EQ(p->DCPWD->PayByYear(2027), nullptr);
  ASSERT_NE(p->DCPWD->PayByYear(2028), nullptr);
  // The withdrawal is the year's return on the value shown for the year before: 104000 in 2027
  // would give 4160 in 2028.
  EXPECT_NEAR(p->DCPWD->PayByYear(2028)->NomVal(), 0.04 * p->Ownership->PayByYear(2027)->NomVal(), 1);
  EXPECT_EQ(p->DCPWD->PayByYear(2028)->Get(0)->Party, F.Paul);
  // The value stays where it was: each year's return leaves the plan.
  EXPECT_NEAR(p->Ownership->PayByYear(2030)->NomVal(), p->Ownership->PayByYear(2028)->NomVal(), 1);
}

TEST_F(DCPTest, AnEmployerContributionCountsInTheNextYearsPensionAdjustment) {
  // Moves the clock back for this test, so that the plan's first year, 2025, is the current year
  // and its contribution does not lie in the past.
  TCurDateGuard date{std::int32_t(EncodeDate(2025, 1, 1))};
  Salary(2025, 2030, 100000);
  for (bool prevYear : {false, true}) {
    SCOPED_TRACE(prevYear);
    TDCP* p = Plan(0, 2025);
    ASSERT_NE(p->RRSPPA, nullptr);
    p->ApplyContribToPrevYear = prevYear;
    p->SpecProps().SetValue("NOLIMIT", "1");
    F.AddPay(p->EmpCon, 2025, 5);  // 5 % of the salary
    p->ApplyRate();
    EXPECT_EQ(p->EmpCon->PayByYear(2025)->Props(), "5,5,5000");
    EXPECT_DOUBLE_EQ(p->RRSPPA->NomValByYear(2026), 5000);
    // The 5000 of 2025 counts in 2026 in both rounds; ApplyContribToPrevYear puts the same amount
    // into 2025 as well.
    EXPECT_DOUBLE_EQ(p->RRSPPA->NomValByYear(2025), prevYear ? 5000 : 0);
    F.Model->DeleteFinItemX(p, false, false);
  }
}

TEST_F(DCPTest, ContributionsEndWithTheEmploymentIncomeAndSayWhetherTheyFollowIt) {
  Salary(2026, 2030, 80000);
  TDCP* p = Plan(0);
  p->LAST_CON_AGE = 61;  // 2031
  // The earlier limit wins: the age allows 2031, but the salary stops in 2030.
  EXPECT_EQ(p->CalcLastDCPConYear(), 2030);
  for (int y = 2026; y <= 2032; ++y) F.AddPay(p->YourConD, y, 1000);
  // The employer's pays start a year after the salary, while Paul's cover all of it and run past
  // its end; just his are marked as following it.
  for (int y = 2027; y <= 2030; ++y) F.AddPay(p->EmpConD, y, 1000);
  p->ApplyRate();
  EXPECT_EQ(p->YourConD->GetLastPayYear(), 2030);
  EXPECT_EQ(p->YourConD->SpecProps().Values("TiedToSal"), "1");
  EXPECT_EQ(p->EmpConD->SpecProps().Values("TiedToSal"), "0");
}

TEST_F(DCPTest, TheEmployersFormulaTakesEnteredIncomesForPastYears) {
  TDCP* p = Plan(0);
  TIndDblList incomes;
  incomes.PutVal(2024, 70000);
  incomes.PutVal(2026, 80000);
  // For a past year this entered income beats the list: 5 % of 50000 is 2500, where the list's
  // 70000 would give 3500.
  F.Paul->IncomeVals.PutVal(2024, 50000);
  const struct {
    std::int32_t Year;
    double Factor, Expected;
  } cases[] = {{2024, 1, 2500}, {2026, 0.5, 2000}, {2027, 1, 0}};
  // 2026 is not past and uses the list, 80000 * 0.05 * 0.5 = 2000. 2027 has no income there and
  // gives 0; the 80000 is not carried forward.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Year);
    EXPECT_NEAR(p->CalcEmpContribVal(incomes, c.Year, false, 0.05, 0.05, c.Factor), c.Expected, 1e-6);
  }
  p->Ownership->ClearPays();  // no contributor
  EXPECT_DOUBLE_EQ(p->CalcEmpContribVal(incomes, 2026, false, 0.05, 0.05, 1), 0);
}

TEST_F(DCPTest, MovingThePlanLeavesItsLearningPlanWhereItIs) {
  TDCP* p = Plan(0);
  TFinItem* llp = FundChild(p, ifd::kLearningPlan);
  ASSERT_TRUE(llp && llp->ItemClass()->InheritsFrom(ItemClassOf(icl::TLLP)));
  p->ShiftDate(EncodeDate(2027, 1, 1), EncodeDate(2031, 12, 31), nullptr, true);
  EXPECT_EQ(YearOf(p->Holdings->dtStart()), 2027);
  EXPECT_EQ(YearOf(p->Holdings->dtEnd()), 2031);
  EXPECT_EQ(YearOf(llp->dtStart()), 2026);
  EXPECT_EQ(YearOf(llp->dtEnd()), 2032);
}

class DCPMeltdownTest : public DCPTest {
protected:
  TDCP* p = nullptr;
  void SetUp() override {
    p = Plan(100000);
    // The old pays go first, then the dates are set so that one child ends where the other starts
    // and each year has one child in charge.
    p->RetWD->ClearPays();
    p->DCPWD->ClearPays();
    p->DCPWD->SetdtEnd(EncodeDate(2029, 12, 31));
    p->RetWD->SetdtStart(EncodeDate(2030, 1, 1));
    F.AddPay(p->DCPWD, 2026, 1000);
    F.AddPay(p->DCPWD, 2027, 3000)->SetProps("AUTOWD");
    F.AddPay(p->RetWD, 2030, 5000);
  }
};

TEST_F(DCPMeltdownTest, TheWithdrawalsBeforeConversionAreTheMeltdownsUntilTheWithdrawalChildStarts) {
  TPay* w = p->GetMeltdownWDPay(2027);
  EXPECT_EQ(w, p->DCPWD->PayByYear(2027));
  // The lookup also changes the plan: it clears the AUTOWD mark of the pay it returns, and for
  // 2028, which has none, it adds a pay.
  EXPECT_EQ(w->Props(), "");
  TPay* made = p->GetMeltdownWDPay(2028);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made, p->DCPWD->PayByYear(2028));
  EXPECT_EQ(made->RuleNo(), 1);
  EXPECT_EQ(p->GetMeltdownWDPay(2030), p->RetWD->PayByYear(2030));
  // The meltdown starts with the earlier child; yearly at year end until withdrawals begin.
  p->SubjectToMeltdownFirstYear = 2020;
  EXPECT_EQ(p->GetFirstMeltdownYear(), 2026);
  std::int32_t month = 0;
  EXPECT_EQ(p->GetMeltdownFreq(month), 0);
  EXPECT_EQ(month, 12);
  EXPECT_DOUBLE_EQ(p->GetCurrentYearWithdrawals(), 1000);
}

TEST_F(DCPMeltdownTest, SavedWithdrawalsComeBackIntoBothChildren) {
  p->SaveWDValues();
  // Both children are zeroed in between, so the amounts found afterwards can come from the saved
  // copy alone.
  p->DCPWD->ZeroPays(0, false);
  p->RetWD->ZeroPays(0, false);
  p->RestoreWDValues();
  EXPECT_DOUBLE_EQ(p->DCPWD->NomValByYear(2027), 3000);
  EXPECT_DOUBLE_EQ(p->RetWD->NomValByYear(2030), 5000);
  EXPECT_EQ(p->DCPWD->PayByYear(2030), nullptr);  // past the child's end
}

TEST_F(DCPMeltdownTest, ClearingTheMeltdownZeroesBothChildrenInItsYears) {
  p->SubjectToMeltdown = true;
  p->SubjectToMeltdownFirstYear = 2027;
  p->SubjectToMeltdownLastYear = 2030;
  // Both end years belong to the range: 2027 and 2030 are zeroed, and 2026, one year before it,
  // keeps its 1000.
  p->ClearMeltdown();
  EXPECT_DOUBLE_EQ(p->DCPWD->NomValByYear(2026), 1000);
  EXPECT_DOUBLE_EQ(p->DCPWD->NomValByYear(2027), 0);
  EXPECT_DOUBLE_EQ(p->RetWD->NomValByYear(2030), 0);
}

}  // namespace
}  // namespace zqtest
