// The kinds of policy: group term cover with employer-paid premiums, the premium deduction of a
// policy assigned as collateral, and the universal-life benefit with its fund.
#include "items/loans/ZQFnPolicyKinds.h"

#include <gtest/gtest.h>

#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/items/loans/PolicyFixture.h"

using namespace zq;

namespace zqtest {
namespace {

class PolicyKinds : public PolicyTest {
protected:
  PolicyKinds() { AddPolicyKindEntries(*fx.Chart); }
  // A policy of the kind's entry on Paul (beneficiary Kid) with premiums of Premium from 2024 to
  // 2060 and a flat benefit schedule.
  template <class T>
  T* NewKind(std::int32_t EntryID, double Face, double Premium, std::initializer_list<std::int32_t> Extra) {
    auto* p = ItemAs<T>(NewPolicyOf(EntryID, Face, Extra));
    EXPECT_NE(p, nullptr);
    Insure(p, {{fx.Paul, {{fx.Kid, 100}}}});
    for (int y = 2024; y <= 2060; ++y) {
      p->Expense->PayByYearEx(y)->SetNomVal(Premium);
      if (p->BenefVal) fx.AddPay(p->BenefVal, y, Face);
    }
    for (TPay* pay : *p->Expense->Pays()) pay->SetEnabled(true);
    return p;
  }
};

TEST_F(PolicyKinds, GroupTermEmployerPaysTheCoverAboveFiftyThousand) {
  auto* p = NewKind<TInsuranceGT>(policykinds::kGroupTerm, 150000, 600,
                                  {policies::kBenefVal, policykinds::kEmployerExpense});
  ASSERT_NE(p->EmployerExpense, nullptr);
  fx.AddPay(p->EmployerExpense, 2030, 600);
  p->ApplyRate();
  EXPECT_EQ(p->EmployerExpense->PayByYear(2030)->Props(), "400");
  // Without employment in a year the premium does not count, unless the cover is an association's.
  EXPECT_FALSE(p->IsPremPaid(2030));
  p->SpecProps().SetValue("ASSOC", "1");
  EXPECT_TRUE(p->IsPremPaid(2030));
}

TEST_F(PolicyKinds, PremiumsDeductedForTheCollateralLoan) {
  auto* p = NewKind<TInsuranceWL>(policykinds::kWholeLife, 500000, 2000,
                                  {policies::kBenefVal, policies::kCashVal, policies::kNCPI, policykinds::kDeduction});
  for (int y = 2024; y <= 2060; ++y) {
    fx.AddPay(p->CashVal, y, 200000);
    fx.AddPay(p->NCPI, y, 1500);
  }
  auto* loan = NewPolicyLoan<TInsPLoan>(p, policykinds::kWholeLifeLoan, {{"BAL", "100000"}, {"DED", "1"}});
  ASSERT_EQ(p->PLoan, loan);
  ASSERT_NE(p->PremiumsDeduction, nullptr);
  EXPECT_TRUE(p->DeductionPEnabled());
  p->ApplyRate();
  const TPay* d = p->PremiumsDeduction->PayByYear(2030);
  ASSERT_NE(d, nullptr);
  EXPECT_NEAR(d->NomVal(), 1500.0 * 100000 / 500000, 1e-6);  // 300
  // Interest that is not deductible gives no deduction.
  loan->InterestsDeductible = false;
  p->ApplyRate();
  EXPECT_EQ(p->PremiumsDeduction->Pays()->Count(), 0);
  p->SetDeductionPercent(25);
  EXPECT_DOUBLE_EQ(p->DeductionPercent(), 25);
}

TEST_F(PolicyKinds, UniversalLifePlusAddsTheFundAndTakesOffTheBankLoan) {
  auto* p = NewKind<TInsuranceULPlus>(policykinds::kULPlus, 250000, 3000,
                                      {policies::kBenefVal, policies::kCashVal, policykinds::kFund,
                                       policykinds::kBenefitCalc});
  for (int y = 2024; y <= 2060; ++y) {
    fx.AddPay(p->CashVal, y, 100000);
    fx.AddPay(p->FundVal, y, 40000);
  }
  auto* bank = NewPolicyLoan<TInsBLoan>(p, policykinds::kULPlusLoan, {{"BAL", "60000"}, {"PCNT", "100"}});
  ASSERT_EQ(p->BLoan(), bank);
  ASSERT_NE(p->BenefValCalc, nullptr);
  p->BenefVal->SetAccounts("INS");
  p->ApplyRate();
  EXPECT_NEAR(p->GetBenefVal(2030), 230000, 1e-6);
  EXPECT_EQ(p->CashVal->Entry()->EntryID, policykinds::kULPlus + policies::kCashVal);  // put back
  EXPECT_TRUE(p->BenefVal->Accounts().empty());  // only the computed benefit posts
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

TEST_F(PolicyKinds, ANewGroupTermPolicyStartsItsPremiumsAtOneThousandRisingToFifteenHundred) {
  auto* p = NewKind<TInsuranceGT>(policykinds::kGroupTerm, 150000, 0,
                                  {policies::kBenefVal, policykinds::kEmployerExpense});
  for (int y = 2024; y <= 2060; ++y) fx.AddPay(p->EmployerExpense, y, 700);
  TSharesList owners;
  owners.AddShare(fx.Paul, 100);
  p->AfterNewCreated(&owners);
  const TPaysList& prem = *p->Expense->Pays();
  ASSERT_GE(prem.Count(), 3);
  EXPECT_DOUBLE_EQ(prem.Get(0)->NomVal(), 1000);
  EXPECT_DOUBLE_EQ(prem.Get(prem.Count() - 1)->NomVal(), 1500);
  const double mid = prem.Get(prem.Count() / 2)->NomVal();
  EXPECT_GT(mid, 1000);
  EXPECT_LT(mid, 1500);  // a straight line between them
  EXPECT_TRUE(prem.Get(0)->Node());
  EXPECT_FALSE(prem.Get(1)->Node());
  EXPECT_DOUBLE_EQ(p->EmployerExpense->PayByYear(2030)->NomVal(), 0);  // the employer's part starts empty
}

TEST_F(PolicyKinds, ComputedCashValuesAreNodesEveryFiveYears) {
  TInsurance* p = NewPolicy(100000, {policies::kCashVal});
  Insure(p, {{fx.Paul, {{fx.Kid, 100}}}});
  for (int y = 2024; y <= 2060; ++y) p->Expense->PayByYearEx(y)->SetNomVal(3000);
  p->CashVal->SpecProps().SetValue("INPTYPE", "1");
  p->CashVal->SpecProps().SetValue("CSV1", "3");  // the first value in the policy's third year
  p->ApplyRate();
  const TPaysList& csv = *p->CashVal->Pays();
  ASSERT_GT(csv.Count(), 12);
  EXPECT_EQ(csv.Get(0)->Year(), 2024);
  EXPECT_DOUBLE_EQ(csv.Get(0)->NomVal(), 0);  // before the reference year
  EXPECT_GT(p->CashVal->PayByYear(2026)->NomVal(), 0);
  for (int i = 0; i < 12; ++i) {
    const std::int32_t y = csv.Get(i)->Year();
    const bool node = y == 2025 || y == 2026 || (i + 1) % 5 == 0;
    EXPECT_EQ(csv.Get(i)->Node(), node) << y;
  }
  EXPECT_TRUE(csv.Get(csv.Count() - 1)->Node());
  EXPECT_EQ(p->SpecProps().Values("CV"), p->CashVal->SpecProps().Values("PrevYearEndCSV"));
}

}  // namespace
}  // namespace zqtest
