// The provincial returns of the Canadian engine: the frame, the credit amounts of lines 300 to
// 316, the transfers and totals, with the work records filled directly and the persons' provinces
// added to the plan.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "platform/ZQDateTime.h"
#include "tests/projection/personal/KXProvFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// ---------------------------------------------------------------------------------------------
// The frame

TEST(KXProvincial, PersonWithoutCreditsKeepsTheBasicTaxAndAnUnknownProvinceGetsNone) {
  KXProv k;
  k.Live(2, 885);
  k.Live(3, 891);  // a code of no jurisdiction
  k.PutIn(kaTI1, 2, 50000);
  k.PutIn(kaTI1, 3, 50000);
  k.Rec(2)->ClaimsCredits = false;  // 17 with split-income dividends
  k.e.CalcProvincialReturns(false);
  EXPECT_NEAR(k.Rec(2)->ProvBasicTax, 5000, 1e-9);  // 10 % of 50000
  EXPECT_NEAR(k.Rec(2)->ProvTax, 5000, 1e-9);
  EXPECT_DOUBLE_EQ(k.Rec(2)->CreditTotal, 0);
  EXPECT_DOUBLE_EQ(k.Rec(2)->ProvBasicAmount, 0);
  EXPECT_DOUBLE_EQ(k.Val("T1206t1c7AB", 2024, 2), 5000);
  EXPECT_DOUBLE_EQ(k.Rec(3)->ProvTax, 0);
  EXPECT_DOUBLE_EQ(k.Rec(3)->CreditTotal, 0);
}

TEST(KXProvincial, SplitIncomeTaxJoinsTheBasicTax) {
  KXProv k;
  k.Live(2, 885);
  k.PutIn(kaTI1, 2, 50000);
  k.Put("T1206s21", 2, 700);
  k.Rec(2)->TOSIApplies = true;
  k.e.ProvincialFirstPass(0, true);
  EXPECT_NEAR(k.Rec(2)->ProvBasicTax, 5700, 1e-9);
}

// Education children move to the front of the engine's visiting order; the driving account keeps
// its own order and a new year starts from it.
TEST(KXProvincial, EducationChildrenAreVisitedFirstAndTheDrivingAccountKeepsItsOrder) {
  KXProv k({2, 10, 3, 11});
  for (std::int32_t id : {10, 11}) k.AddChild(id, 2006)->SetTaxVal(TAX_EDUCATIONAUTOPD, 1);
  k.e.CalcProvincialReturns(true);
  std::vector<std::int32_t> visited;
  for (int i = 0; i < k.e.YearPersonCount(); ++i) visited.push_back(k.e.YearPersonID(i));
  EXPECT_EQ(visited, (std::vector<std::int32_t>{11, 10, 2, 3}));
  // The later steps of the year visit in that order; a second run keeps it.
  k.e.FederalVisit(0, false, false, false);
  EXPECT_EQ(k.e.CurPersonID, 11);
  k.e.CalcProvincialReturns(false);
  EXPECT_EQ(k.e.YearPersonID(0), 11);
  std::vector<std::int32_t> driving;
  for (const TAccountVal* v : *k.B().Find("2136")->Find(2024)) driving.push_back(v->PeopleID);
  EXPECT_EQ(driving, (std::vector<std::int32_t>{2, 10, 3, 11}));
  k.SetYear(2025);
  EXPECT_EQ(k.e.YearPersonID(0), 2);
}

// The British Columbia spouse amount and the eligible dependant amount are written only when
// claimed: a run that claims nothing must not keep an earlier run's figure, which the caregiver
// amounts would subtract.
TEST(KXProvincial, SpouseAndDependantAmountsOfAnEarlierRunDoNotCarryOver) {
  KXProv k;
  k.Live(2, 886);
  k.Live(3, 886);
  k.Couple();
  k.PutIn(kaTI1_NI, 2, 90000);
  k.PutIn(kaTI1_NI, 3, 5000);
  k.e.ProvincialFirstPass(0, false);
  EXPECT_NEAR(k.Rec(2)->BCSpouseAmount, 11850 - 5000, 1e-9);
  k.Rec(2)->ProvEligibleDependantAmount = 3000;  // an earlier run's dependant
  k.PutIn(kaTI1_NI, 3, 30000);
  k.e.ProvincialFirstPass(0, true);
  EXPECT_DOUBLE_EQ(k.Rec(2)->BCSpouseAmount, 0);
  EXPECT_DOUBLE_EQ(k.Rec(2)->ProvEligibleDependantAmount, 0);
}

// Two estimate runs of a year give the same figures and write only the split-income values.
TEST(KXProvincial, EstimateRunsRepeatAndWriteOnlyTheSplitIncomeValues) {
  KXProv k;
  k.Live(2, 887);
  k.Live(3, 887);
  k.Couple();
  k.info.TaxOpt = 0x02;
  k.PutIn(kaTI1, 2, 60000);
  k.PutIn(kaTI1, 3, 20000);
  k.Rec(2)->NetIncome = k.Rec(2)->TaxableIncome = 60000;
  k.Rec(3)->NetIncome = k.Rec(3)->TaxableIncome = 20000;
  k.PutIn(kaTC_ED, 2, 80000);  // beyond what the tax absorbs: carried on a final run only
  k.PutIn(kaTC_M, 3, 4000);
  k.Put("I1_PTC", 2, 50);
  const std::map<std::string, double> before = k.Snapshot();
  k.e.CalcProvincialReturns(true);
  const double tax = k.Rec(2)->ProvTax, credits = k.Rec(2)->CreditTotal, medical = k.Rec(3)->ProvMedicalAmount;
  EXPECT_GT(medical, 0);
  k.e.CalcProvincialReturns(true);
  EXPECT_DOUBLE_EQ(k.Rec(2)->ProvTax, tax);
  EXPECT_DOUBLE_EQ(k.Rec(2)->CreditTotal, credits);
  EXPECT_DOUBLE_EQ(k.Rec(3)->ProvMedicalAmount, medical);
  std::map<std::string, double> after = k.Snapshot();
  for (auto it = after.begin(); it != after.end();) {
    const std::string name = it->first.substr(0, it->first.find('|'));
    if (name == "T1206s32" || name == "T1206s33" || name.rfind("T1206t1c7", 0) == 0)
      it = after.erase(it);
    else
      ++it;
  }
  EXPECT_EQ(after, before);
  // The final run posts the carry-forward and the income sums, with the same figures.
  k.e.CalcProvincialReturns(false);
  EXPECT_DOUBLE_EQ(k.Rec(2)->ProvTax, tax);
  EXPECT_GT(k.Val("TC_ED_FP", 2025, 2), 0);
  EXPECT_DOUBLE_EQ(k.Val("I1", 2024, 2), 50);
}

// ---------------------------------------------------------------------------------------------
// The credit amounts

TEST(KXProvincialCredits, AlbertaAgeAmountFallsBetweenThresholdAndCutOff) {
  KXProv k;
  k.Live(2, 885);
  k.P(2)->SetBirthday(EncodeDate(1954, 3, 1));  // 70 in 2024
  struct Case {
    double income, expected;
  } cases[] = {{45399, 6098}, {30000, 6098}, {60000, 6098 - 0.15 * (60000 - 45399)}, {86052, 0}, {90000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.income);
    k.Rec(2)->NetIncome = c.income;
    k.e.ProvincialFirstPass(0, true);
    EXPECT_NEAR(k.Rec(2)->ProvAgeAmount, c.expected, 1e-9);
  }
}

TEST(KXProvincialCredits, ManitobaPooledAdoptionGoesToTheHigherIncomeSpouseUnindexed) {
  for (std::int32_t year : {2024, 2026}) {
    SCOPED_TRACE(year);
    KXProv k;
    k.Live(2, 887);
    k.Live(3, 887);
    k.Couple();
    k.info.TaxOpt = 0x20;
    k.SetYear(year);
    k.Put("TD_ADPT", 2, 6000, year);
    k.Put("TD_ADPT", 3, 7000, year);
    k.e.ProvincialFirstPass(0, true);
    k.e.ProvincialFirstPass(1, true);
    EXPECT_DOUBLE_EQ(k.Rec(2)->ProvAdoptionExpenses, 10000);
    EXPECT_DOUBLE_EQ(k.Rec(3)->ProvAdoptionExpenses, 0);
  }
}

TEST(KXProvincialCredits, ManitobaBasicAmountEndsAboveTheIncomeLimitFrom2025) {
  struct Case {
    std::int32_t year;
    double income;
    bool full;
  } cases[] = {{2024, 400001, true}, {2025, 400001, false}, {2025, 400000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    KXProv k;
    k.Live(2, 887);
    k.SetYear(c.year);
    k.Rec(2)->NetIncome = c.income;
    k.e.ProvincialFirstPass(0, true);
    if (c.full)
      EXPECT_GT(k.Rec(2)->ProvBasicAmount, 15000);
    else
      EXPECT_DOUBLE_EQ(k.Rec(2)->ProvBasicAmount, 0);
  }
}

TEST(KXProvincialCredits, NovaScotiaBasicSupplementByTaxableIncome) {
  KXProv k;
  k.Live(2, 890);
  struct Case {
    double taxable, expected;
  } cases[] = {{20000, 8481 + 3000}, {50000, 8481 + 1500}, {74999, 8481 + 3000 - 0.06 * 49999}, {75000, 8481}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taxable);
    k.Rec(2)->TaxableIncome = c.taxable;
    k.e.ProvincialFirstPass(0, true);
    EXPECT_NEAR(k.Rec(2)->ProvBasicAmount, c.expected, 1e-6);
  }
}

TEST(KXProvincialCredits, YoungChildAmountCountsTheDaysUpToTheSixthBirthday) {
  const TDateTime born = EncodeDate(2022, 7, 1);
  struct Case {
    std::int32_t year;
    double share;
  } cases[] = {{2021, 0}, {2022, 183.0 / 365}, {2023, 1}, {2027, 1}, {2028, 182.0 / 365}, {2029, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_NEAR(TKXEngine::YoungChildYearShare(born, c.year), c.share, 1e-12);
  }
  // A Nunavut claimant: the lower-income principal, or anyone when few earn.
  KXProv k;
  k.Live(2, 5614);
  k.Live(3, 5614);
  k.Couple();
  k.AddChild(20, 2022, 7, 1);
  k.e.ProvincialFirstPass(0, true);
  const double paul = k.Rec(2)->CreditTotal;
  k.e.FewEarners = true;
  k.e.ProvincialFirstPass(0, true);
  EXPECT_NEAR(k.Rec(2)->CreditTotal - paul, 1200, 1e-9);  // a whole year of 2024
}

TEST(KXProvincialCredits, YukonSpouseAmountTopUpWithTheFederalCaregiverLine) {
  KXProv k;
  k.Live(2, 5615);
  k.Couple();
  k.PutIn(kaTI1_NI, 3, 1000);
  k.e.ProvincialFirstPass(0, true);
  EXPECT_NEAR(k.Rec(2)->YTSpouseAmount, 15705 - 1000, 1e-9);
  k.Rec(2)->InfirmDependantAmount = 500;
  k.e.ProvincialFirstPass(0, true);
  EXPECT_NEAR(k.Rec(2)->YTSpouseAmount, 15705 + 2616 - 1000, 1e-9);
}

TEST(KXProvincialCredits, PensionAmountCapsAndTheTerritoriesFederalAmount) {
  struct Case {
    std::int32_t province;
    double expected;
  } cases[] = {{885, 1685}, {886, 1000}, {890, 1173}, {5614, 2000}, {5615, 2000}, {895, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.province);
    KXProv k;
    k.Live(2, c.province);
    k.PutIn(kaTD1_PE, 2, 5000);
    k.Rec(2)->PensionIncomeAmount = 2000;
    k.e.ProvincialFirstPass(0, true);
    EXPECT_DOUBLE_EQ(k.Rec(2)->ProvPensionIncomeAmount, c.expected);
  }
}

// "SK_43" comes before the claim test: a person who claims no credits still gets it.
TEST(KXProvincialCredits, SaskatchewanCapitalGainsLineBeforeTheClaimTest) {
  KXProv k;
  k.Live(2, 895);
  k.PutIn(kaTI1, 2, 60000);
  k.Rec(2)->TaxableIncome = 60000;
  k.Rec(2)->ClaimsCredits = false;
  k.e.ProvincialFirstPass(0, true);
  EXPECT_DOUBLE_EQ(k.Rec(2)->CreditTotal, 0);  // nothing to tax at the fixed rate
  k.Put("-7534", 2, 10000);
  k.e.ProvincialFirstPass(0, true);
  const double whole = 52057 * 0.105 + (60000 - 52057) * 0.125;
  const double rest = 50000 * 0.105 + 10000 * 0.11;
  EXPECT_NEAR(k.Rec(2)->ProvTax, whole, 1e-6);
  EXPECT_NEAR(k.Rec(2)->CreditTotal, whole - rest, 1e-6);
}

// ---------------------------------------------------------------------------------------------
// The transfers and totals

TEST(KXProvincialTransfers, ManitobaTuitionBeyondTheRoomCarriesForwardOnFinalRunsOnly) {
  for (bool final : {false, true}) {
    SCOPED_TRACE(final);
    KXProv k;
    k.Live(2, 887);
    k.PutIn(kaTC_ED, 2, 4000);
    k.Rec(2)->ProvTax = 1000;
    k.Rec(2)->CreditTotal = 12000;  // 1000 / 0.108 - 12000 < 0
    k.e.ProvincialEducationPass(0, final);
    EXPECT_DOUBLE_EQ(k.Rec(2)->TuitionAmount, 0);
    EXPECT_DOUBLE_EQ(k.Rec(2)->CreditTotal, 12000);
    EXPECT_DOUBLE_EQ(k.Val("TC_ED_FP", 2025, 2), final ? 4000 : 0);
  }
}

TEST(KXProvincialTransfers, TuitionByProvinceGroup) {
  struct Case {
    std::int32_t province;
    double credits;  // after lines 318 to 319
  } cases[] = {{885, 300}, {892, 300 + 2500 + 400}, {887, 300 + 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.province);
    KXProv k;
    k.Live(2, c.province);
    k.PutIn(kaTC_ED, 2, 1000);
    k.Rec(2)->TuitionAmount = 2500;  // the federal amounts
    k.Rec(2)->TuitionTransferred = 400;
    k.Rec(2)->StudentLoanInterest = 300;
    k.Rec(2)->ProvTax = 100000;
    k.e.ProvincialEducationPass(0, true);
    EXPECT_NEAR(k.Rec(2)->CreditTotal, c.credits, 1e-9);
    EXPECT_DOUBLE_EQ(k.Val("TC_ED_FP", 2025, 2), 0);
  }
}

// Line 326 by province: the spouse of 65 or more passes the age amount; Nova Scotia the lesser of
// the figure and the spouse's own amount; Saskatchewan adds its amount per child.
TEST(KXProvincialTransfers, SpouseTransferByProvince) {
  struct Case {
    std::int32_t province;
    double expected;
  } cases[] = {{885, 6098}, {890, 3000}, {895, 5618 + 2 * 7015}, {894, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.province);
    KXProv k;
    k.Live(2, c.province);
    k.Couple();
    k.P(3)->SetBirthday(EncodeDate(1950, 1, 1));
    k.Rec(3)->ProvAgeAmount = 3000;
    k.e.ChildrenUnder19 = 2;
    k.Put("I1_PTC", 2, 70);
    k.e.ProvincialSpouseTransferPass(0, false);
    EXPECT_NEAR(k.Rec(2)->SpouseTransferred, c.expected, 1e-9);
    EXPECT_NEAR(k.Rec(2)->CreditTotal, c.expected, 1e-9);
    EXPECT_DOUBLE_EQ(k.Val("I1", 2024, 2), 0);  // the income sums wait for a final run
  }
}

TEST(KXProvincialTransfers, PooledMedicalExpensesGoToTheLargerRoomFirst) {
  KXProv k;
  k.Live(2, 885);
  k.Live(3, 885);
  k.Couple();
  k.info.TaxOpt = 0x02;
  k.PutIn(kaTC_M, 2, 1000);
  k.PutIn(kaTC_M, 3, 2000);
  k.Rec(2)->ProvTax = 500;  // room 5000 at 10 %
  k.Rec(3)->ProvTax = 100;  // room 1000
  k.e.ProvincialMedicalBase(0);
  k.e.ProvincialMedicalBase(1);
  EXPECT_NEAR(k.Rec(2)->ProvMedicalAmount, 3000, 1e-9);
  EXPECT_NEAR(k.Rec(3)->ProvMedicalAmount, 0, 1e-9);
  // Without the option each claims its own above the threshold (3 % of the net income here).
  k.info.TaxOpt = 0;
  k.Rec(3)->NetIncome = 10000;
  k.e.ProvincialMedicalBase(1);
  EXPECT_NEAR(k.Rec(3)->ProvMedicalAmount, 2000 - 300, 1e-9);
}

TEST(KXProvincialTransfers, CreditValueAtTheLowestRateAndQuebecUntouched) {
  struct Case {
    std::int32_t province;
    double rate;
  } cases[] = {{885, 0.10}, {892, 0.0505}, {895, 0.1075}, {894, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.province);
    KXProv k;
    k.Live(2, c.province);
    k.Rec(2)->CreditTotal = 20000;
    k.Rec(2)->ProvMedicalAmount = 1000;
    k.e.ProvincialCreditValuePass(0);
    const double total = c.province == 894 ? 20000 : 21000;
    EXPECT_NEAR(k.Rec(2)->CreditTotal, total * c.rate, 1e-9);
  }
}

TEST(KXProvincialTransfers, ManitobaFamilyBenefit) {
  KXProv k;
  k.Live(2, 887);
  k.Live(3, 887);
  k.Couple();
  k.AddChild(20, 2015);
  k.Person(2, 887);
  k.Rec(2)->ProvSpouseAmount = 5000;
  // A for the person, B for the child, A for the spouse amount claimed; less 9 % of 30000.
  k.PutIn(kaTI1_NI, 2, 30000);
  EXPECT_NEAR(k.e.ManitobaFamilyBenefit(), 2065 + 2752 + 2065 - 0.09 * 30000, 1e-9);
  // The spouse for whom the amount was claimed gets nothing.
  k.Person(3, 887);
  k.Rec(3)->SpouseAmountClaimedByPartner = 5000;
  EXPECT_DOUBLE_EQ(k.e.ManitobaFamilyBenefit(), 0);
}

}  // namespace
}  // namespace zqtest
