// The farm savings account: deposits from the allowable net sales, the government match, the
// balance cap, the last year's withdrawal and its taxable part.
#include <gtest/gtest.h>

#include <memory>

#include "items/loans/ZQFnAgriInvest.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
namespace dep = zqtest::deposits;

class FarmAccountTest : public ::testing::Test {
protected:
  FarmAccountTest() { zqtest::AddDepositEntries(*fx.Chart); }

  // The account lives in 2024 alone, so its first year is also its last and one CalcAll covers
  // deposits, match and closing withdrawal. It opens with 10,000 and 8,000 of earlier own
  // deposits.
  TAgriInvestProgram* NewAccount(double Sales) {
    auto* a = ItemAs<TAgriInvestProgram>(fx.NewItem(dep::kFarm));
    EXPECT_NE(a, nullptr);
    a->ItemOwners = std::make_unique<TItemOwners>();
    a->ItemOwners->AddShare(fx.Paul, 2);
    a->SetdtStart(EncodeDate(2024, 1, 1));
    a->SetdtEnd(EncodeDate(2024, 12, 31));
    // The role children are created ahead of AfterLoaded; the tests then reach them through
    // members such as YourCon, GovCon and Withdrawals.
    for (const auto& ce : fx.Entry(dep::kFarm)->Children) fx.NewItem(ce.get(), a);
    fx.AddPay(a, 2024, 0, {{fx.Paul, 100}});
    a->AfterLoaded();
    a->fAllowableCommoditiesSales = Sales;
    a->SpecProps().SetValue("BAL", "10000");
    a->fYourPastContrib = 8000;
    return a;
  }
  // Gives -1 for a null item or a year without a pay, so an expected 0 also proves that the pay
  // exists.
  static double Nom(const TFinItem* item, std::int32_t year) {
    const TPay* p = item ? item->PayByYear(year) : nullptr;
    return p ? p->NomVal() : -1;
  }

  zqtest::PlanFixture fx;
};

TEST_F(FarmAccountTest, DepositsFollowTheNetSalesAboveTheThreshold) {
  struct Case {
    double sales, deposit;
  } cases[] = {{25000, 0}, {100000, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sales);
    auto* a = NewAccount(c.sales);
    a->CalcAll();
    EXPECT_DOUBLE_EQ(Nom(a->YourCon, 2024), c.deposit);
    // The match is 1 % of the deposit: 10 on 1,000, and a pay of 0 when nothing is deposited.
    EXPECT_DOUBLE_EQ(Nom(a->GovCon, 2024), c.deposit * 0.01);
    // The cap is four times the sales: 100,000 for 25,000 and 400,000 for 100,000.
    EXPECT_DOUBLE_EQ(a->BalanceCapInYear(2024, 0), 4 * c.sales);
  }
}

TEST_F(FarmAccountTest, TheLastYearEmptiesTheAccountAndTaxesWhatExceedsTheOwnDeposits) {
  auto* a = NewAccount(100000);
  a->CalcAll();
  ASSERT_NE(a->Withdrawals->PayByYear(2024), nullptr);
  EXPECT_EQ(a->Withdrawals->Pays()->Count(), 1);
  EXPECT_EQ(a->Withdrawals->PayByYear(2024)->Props(), "LYAUTOWD");
  EXPECT_DOUBLE_EQ(Nom(a->Withdrawals, 2024), 11010);  // 10,000 + 1,000 + 10
  EXPECT_DOUBLE_EQ(Nom(a, 2024), 0);
  EXPECT_DOUBLE_EQ(Nom(a->TaxableIncome, 2024), 11010 - 9000);  // past 8,000 + 1,000 deposited
  EXPECT_EQ(a->lFarmingIncome, nullptr);
  a->CalcAll();  // runs again to the same pays
  // A second run must replace the closing withdrawal, not add another beside it or tax it twice.
  EXPECT_EQ(a->Withdrawals->Pays()->Count(), 1);
  EXPECT_DOUBLE_EQ(Nom(a->TaxableIncome, 2024), 2010);
}

}  // namespace
