// Credit and benefit calculators of the Canadian engine.
#include <gtest/gtest.h>

#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "platform/ZQDateTime.h"
#include "tests/projection/personal/KXEngineFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// An engine computing Paul (2) in Year, its year accounts bound; plan-side accounts named in
// Accounts exist before the binding.
struct KXCalc : KXPlan {
  TKXEngine e{fx.Model.get()};
  explicit KXCalc(std::int32_t Year, std::initializer_list<const char*> Accounts = {}) {
    for (const char* a : Accounts) B().FindOrAdd(a);
    e.PrepareYearAccounts(true);
    e.CurYear = Year;
    e.BindYearAccountDates();
    e.CurPersonID = 2;
    e.CurParticipant = fx.Paul;
    e.CurPersonRec = e.GetPersonRecord(2, true);
  }
};

const TKXEngine::TTaxYear kTaxOf2024{nullptr, 2024};

TEST(KXCredits, MedicalThresholdsByProvince) {
  struct Case {
    std::int32_t code;
    double expected;
  } cases[] = {{885, 2828}, {886, 2616}, {887, 1728}, {888, 2725}, {889, 2356}, {890, 1637},
               {892, 2807}, {893, 1678}, {895, 2610}, {5613, 2759}, {5614, 2759}, {5615, 2759},
               {894, 2759}, {891, 2759}, {0, 2759}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_DOUBLE_EQ(TKXEngine::ProvinceMedicalThreshold(c.code, kTaxOf2024), c.expected);
  }
}

TEST(KXCredits, PoliticalContributionBands) {
  struct Case {
    double c, expected;
  } cases[] = {{400, 300}, {750, 475}, {1000, 475 + 250 * 0.33333}, {5000, 650}, {0, 0}, {-50, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    EXPECT_NEAR(TKXEngine::PoliticalCreditBands(c.c, 400, 0.75, 350, 0.5, 0.33333, 650), c.expected, 1e-9);
  }
  // The provincial credit joins the credit total and stays in the work value.
  KXCalc k(2030, {"TC_PP"});
  k.B().Find("TC_PP")->FindOrAdd(2030)->SetVal(2, 400);
  k.e.BindYearAccountDates();
  k.e.CurPersonRec->CreditTotal = 100;
  EXPECT_DOUBLE_EQ(k.e.ProvincialPoliticalCredit(400, 0.75, 350, 0.5, 0.33333, 650), 300);
  EXPECT_DOUBLE_EQ(k.e.CurPersonRec->CreditTotal, 400);
  EXPECT_DOUBLE_EQ(k.e.WorkValue, 300);
}

TEST(KXCredits, ReduceByBracketsFromTheTop) {
  const std::vector<double> t{0, 1000, 2000}, r{0.1, 0.2, 0.3};
  // On a threshold: that bracket reduces nothing, the next one starts from the same income.
  EXPECT_DOUBLE_EQ(TKXEngine::ReduceByBrackets(t, r, 1000, 2000), 1000 - 200 - 100);
  EXPECT_DOUBLE_EQ(TKXEngine::ReduceByBrackets(t, r, 1000, 2500), 1000 - 150 - 200 - 100);
  EXPECT_DOUBLE_EQ(TKXEngine::ReduceByBrackets(t, r, 10, 2500), 10 - 450);  // not limited at 0
  EXPECT_DOUBLE_EQ(TKXEngine::ReduceByBrackets({500}, {}, 10, 2500), 10);  // no rate, no reduction
}

TEST(KXCredits, PhasedBasicAmountAndAgeAmount) {
  TKXPersonRec r;
  r.TaxableIncome = 1000;
  EXPECT_DOUBLE_EQ(TKXEngine::PhasedAmountByIncome(r, kTaxOf2024), FedBasicPersonalAmount.fDefValue);
  KXCalc k(2040);
  // Paul is 70 in 2040.
  EXPECT_DOUBLE_EQ(TKXEngine::AgeAmountAfterReduction(k.fx.Paul, 2040, 50000, 100000, 40000, 9000), 7500);
  EXPECT_DOUBLE_EQ(TKXEngine::AgeAmountAfterReduction(k.fx.Paul, 2040, 100000, 100000, 40000, 9000), 0);
  EXPECT_DOUBLE_EQ(TKXEngine::AgeAmountAfterReduction(k.fx.Paul, 2030, 10000, 100000, 40000, 9000), 0);
}

TEST(KXCredits, TuitionTransferFromADependant) {
  // The dependant's own use above the cap leaves nothing to pass on, never a negative transfer.
  struct Case {
    double a, u, expected;
  } cases[] = {{7000, 0, 5000}, {3000, 1000, 2000}, {7000, 4000, 1000}, {7000, 6000, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + c.u);
    EXPECT_DOUBLE_EQ(TKXEngine::EducationTransferOf(c.a, c.u), c.expected);
  }
  KXCalc k(2030, {"TC_ED"});
  k.fx.Kid->SetTaxStatus(5);
  k.B().Find("TC_ED")->FindOrAdd(2030)->SetVal(4, 7000);
  k.e.BindYearAccountDates();
  EXPECT_DOUBLE_EQ(k.e.CalcEducationTransfer(2, nullptr, "TC_ED_F", false, false, false), 5000);
  k.e.GetPersonRecord(4, true)->TaxableIncome = 100;
  EXPECT_DOUBLE_EQ(k.e.CalcEducationTransfer(2, nullptr, "TC_ED_F", false, false, false), 0);
}

TEST(KXCredits, QuebecAgeAmountFromTheBirthday) {
  KXCalc k(2030);
  TKXPersonRec& r = *k.e.CurPersonRec;
  k.fx.Paul->SetBirthday(EncodeDate(2030 - 56, 1, 1));
  const double without = k.e.CalcIncomeTestedReduction(k.fx.Paul, &r);
  k.fx.Paul->SetBirthday(EncodeDate(2030 - 57, 12, 31));
  const double with = k.e.CalcIncomeTestedReduction(k.fx.Paul, &r);
  EXPECT_DOUBLE_EQ(with - without, QCAgeAmount.fDefValue);
  EXPECT_DOUBLE_EQ(without, QCLivingAloneAmount.fDefValue);  // no spouse linked
}

TEST(KXCredits, QuebecIncomeTestedAmountFallsWithTheFamilyIncome) {
  KXCalc k(2030);
  TKXPersonRec& r = *k.e.CurPersonRec;
  k.fx.Paul->SetBirthday(EncodeDate(1980, 1, 1));  // no age amount
  const double alone = QCLivingAloneAmount.fDefValue, threshold = QCFamilyIncomeThreshold.fDefValue;
  struct Case {
    std::int32_t principals;
    double excess, expected;
  } cases[] = {
      {2, 0, alone},
      {2, 1000, alone - 0.1875 * 1000},
      {2, 20000, 0},
      // The cut-offs compare the excess over the threshold, not the family income.
      {1, QCSingleExcessCutoff.fDefValue, 0},
      {2, QCCoupleExcessCutoff.fDefValue + 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.excess);
    k.e.PrincipalCount = c.principals;
    r.QCNetIncome = threshold + c.excess;
    EXPECT_NEAR(k.e.CalcIncomeTestedReduction(k.fx.Paul, &r), c.expected, 1e-9);
  }
  // The retirement income part is capped.
  k.e.PrincipalCount = 2;
  r.QCNetIncome = 0;
  r.QCPensionIncome = 1e6;
  EXPECT_DOUBLE_EQ(k.e.CalcIncomeTestedReduction(k.fx.Paul, &r), alone + QCRetirementIncomeMax.fDefValue);
}

TEST(KXCredits, CaregiverAmountGoesToTheSpouseWithTheHigherIncome) {
  KXCalc k(2030);
  k.fx.NonParty->fStatus = 3;
  k.fx.NonParty->SetTaxStatus(5);
  k.fx.NonParty->fInFirm = true;
  k.fx.NonParty->SetBirthday(EncodeDate(1950, 6, 1));
  TKXPersonRec& r = *k.e.CurPersonRec;
  r.Spouse = k.fx.Mary;
  k.e.AD(kaTI1_NI)->SetVal(3, 40000);
  r.NetIncome = 40000;
  EXPECT_EQ(k.e.CalcCaregiverAmount(false, false, true, 20000, 8000), 0);
  r.NetIncome = 40001;
  k.e.AD(kaTI1_NI)->SetVal(1, 15000);
  EXPECT_DOUBLE_EQ(k.e.CalcCaregiverAmount(false, false, true, 20000, 8000), 5000);
}

TEST(KXCredits, DisabilitySupplementOfAMinor) {
  KXCalc k(2024);
  k.fx.Kid->fDisabled = true;
  // The care expenses plus the supplement used, against the threshold.
  struct Case {
    double careExpenses, used, expected;
  } cases[] = {{1000, 2000, 9000 + 5000}, {3000, 0, 9000 + 5000}, {5000, 0, 9000 + 3000},
               {9000, 0, 9000}, {2000, 7000, 9000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.careExpenses + c.used);
    k.B().FindOrAdd("TC_DS")->FindOrAdd(2024)->SetVal(2, c.careExpenses);
    k.e.GetPersonRecord(4, true)->DisabilitySupplementUsed = c.used;
    EXPECT_DOUBLE_EQ(k.e.CalcDisabilitySupplement(k.fx.Kid, 9000, 5000, 3000, 9000), c.expected);
  }
  EXPECT_EQ(k.e.CalcDisabilitySupplement(k.fx.Mary, 9000, 5000, 3000, 9000), 0);  // not disabled
  EXPECT_FALSE(k.e.IsDisabledInYear(nullptr));
}

TEST(KXCredits, DisabilityTransferOnlyToTheHighestIncomePrincipal) {
  KXCalc k(2024);
  k.fx.Kid->fDisabled = true;
  k.fx.Kid->SetTaxStatus(5);
  EXPECT_EQ(k.e.CalcDisabilityTransfer(false, nullptr, 9000, 5000, 3000), 0);
  k.e.HighestIncomePrincipal = k.fx.Paul;
  EXPECT_DOUBLE_EQ(k.e.CalcDisabilityTransfer(false, nullptr, 9000, 5000, 3000), 14000);
  k.e.GetPersonRecord(4, true)->TaxableIncome = 10000;  // the dependant uses 10000 of its 14000
  EXPECT_DOUBLE_EQ(k.e.CalcDisabilityTransfer(false, nullptr, 9000, 5000, 3000), 4000);
}

TEST(KXCredits, WorkingIncomeBenefit) {
  TKXPersonRec r, s;
  r.EmploymentIncome = 10000;
  r.BusinessIncome = -5000;  // a loss counts as 0
  r.NetIncome = 10000;
  EXPECT_DOUBLE_EQ(TKXEngine::CalcWorkingIncomeBenefit(r, nullptr, true, false, false, kTaxOf2024), 1495);
  r.NetIncome = 30000;
  EXPECT_NEAR(TKXEngine::CalcWorkingIncomeBenefit(r, nullptr, true, false, false, kTaxOf2024),
              1495 - 0.15 * (30000 - FedCWBSingleThreshold.fDefValue), 1e-9);
  EXPECT_DOUBLE_EQ(FedCWBSingleThreshold.fDefValue, 24975);
  // A disabled person of a couple with a family net income of 50000: no benefit left, the
  // supplement reduced at the couple rate when the spouse is disabled too.
  r.NetIncome = 30000;
  s.NetIncome = 20000;
  const double over = 50000 - FedCWBDisabilityFamilyThreshold.fDefValue;
  EXPECT_NEAR(TKXEngine::CalcWorkingIncomeBenefit(r, &s, false, true, true, kTaxOf2024), 772 - 0.06 * over, 1e-9);
  EXPECT_NEAR(TKXEngine::CalcWorkingIncomeBenefit(r, &s, false, true, false, kTaxOf2024), 772 - 0.12 * over, 1e-9);
}

TEST(KXCredits, RefundableMedicalSupplementNeedsTheEarnedIncome) {
  TKXPersonRec r;
  r.MedicalClaim = 1000;
  r.EmploymentIncome = 4021;
  r.NetIncome = 4021;
  EXPECT_EQ(TKXEngine::CalcRefundableMedicalSupplement(r, nullptr, kTaxOf2024), 0);
  r.EmploymentIncome = 4022;
  EXPECT_DOUBLE_EQ(TKXEngine::CalcRefundableMedicalSupplement(r, nullptr, kTaxOf2024), 250);
  TKXPersonRec s;
  s.NetIncome = 58055 - 4021;  // the family at the cut-off
  EXPECT_EQ(TKXEngine::CalcRefundableMedicalSupplement(r, &s, kTaxOf2024), 0);
  s.NetIncome = 35000 - 4021;
  EXPECT_NEAR(TKXEngine::CalcRefundableMedicalSupplement(r, &s, kTaxOf2024), 250 - 0.05 * (35000 - 30498), 1e-9);
}

TEST(KXCredits, TaxDependantsAndSeniorHouseholds) {
  KXCalc k(2030);
  k.fx.Kid->SetTaxStatus(5);
  k.e.AD(kaCHINC1)->SetVal(4, 1000);
  EXPECT_TRUE(k.e.IsTaxDependant(k.fx.Kid, 2030));
  k.e.AD(kaCHINC1)->SetVal(4, 1e6);  // earns more than the basic amount
  EXPECT_FALSE(k.e.IsTaxDependant(k.fx.Kid, 2030));
  k.e.AD(kaCHINC1)->SetVal(4, 1000);
  EXPECT_FALSE(k.e.IsTaxDependant(k.fx.Kid, 2036));  // 26
  EXPECT_FALSE(k.e.IsTaxDependant(nullptr, 2030));

  TKXPersonRec& r = *k.e.CurPersonRec;
  EXPECT_FALSE(k.e.IsSeniorHousehold(&r, k.fx.Paul));  // 60, no spouse
  r.Spouse = k.fx.Mary;
  k.e.CurYear = 2037;  // Paul 67, Mary 65
  EXPECT_TRUE(k.e.IsSeniorHousehold(&r, k.fx.Kid));
  k.e.CurYear = 2036;  // Mary 64
  EXPECT_FALSE(k.e.IsSeniorHousehold(&r, k.fx.Kid));
  k.fx.Kid->fDisabled = true;
  EXPECT_TRUE(k.e.IsSeniorHousehold(nullptr, k.fx.Kid));
}

TEST(KXCredits, SpouseTransferAmount) {
  KXCalc k(2040);  // Mary is 68
  k.e.CurPersonRec->Spouse = k.fx.Mary;
  EXPECT_EQ(k.e.SpouseTransferAmount(0, 6000, 20000, 0, 100), 0);  // no spouse record
  TKXPersonRec* s = k.e.SpouseRec = k.e.GetPersonRecord(3, true);
  s->ProvAgeAmount = 5000;
  s->TuitionAmount = 300;
  s->TaxableIncome = 10000;
  s->ProvBasicAmount = 12000;
  k.e.ChildrenUnder19 = 2;
  EXPECT_DOUBLE_EQ(k.e.SpouseTransferAmount(0, 6000, 20000, 0, 100), 5000 + 200 + 300);
  // Above the income limit the spouse's income is its basic tax at the lowest rate.
  s->TaxableIncome = 30000;
  s->ProvBasicTax = 2400;
  EXPECT_NEAR(k.e.SpouseTransferAmount(0, 6000, 20000, 0, 100), 5500 - (2400 / 0.15 - 12000), 1e-9);
  // With an age threshold the full age amount passes while the spouse's income stays below it.
  s->TaxableIncome = 0;
  s->NetIncome = 30000;
  EXPECT_DOUBLE_EQ(k.e.SpouseTransferAmount(40000, 6000, 20000, 0.1, 0), 6000 + 300);
  EXPECT_DOUBLE_EQ(k.e.SpouseTransferAmount(20000, 6000, 20000, 0.1, 0), 5000 + 300);
}

}  // namespace
}  // namespace zqtest
