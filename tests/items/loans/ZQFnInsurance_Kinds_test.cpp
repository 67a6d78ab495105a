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
