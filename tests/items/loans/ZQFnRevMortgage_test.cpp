// The reverse mortgage: the amount lent, draws and their minimums, interest and the final
// repayment, and automatic pay-downs.
#include <gtest/gtest.h>

#include "items/loans/ZQFnRevMortgage.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
namespace rmf = zqtest::revmort;

class RevMortgageTest : public ::testing::Test {
protected:
  RevMortgageTest() { zqtest::AddRevMortgageEntries(*fx.Chart); }

  // A property owned by Paul from 2024 to 2040, worth 400,000 in 2024 and 100,000 more each
  // year, with a reverse mortgage of Percent from Start.
  TRevMortgage* NewLoan(TDateTime Start, double Percent, bool LumpSum, double Rate = 0) {
    property = fx.NewItem(rmf::kProperty);
    property->SetdtStart(EncodeDate(2024, 1, 1));
    for (int y = 2024; y <= 2040; ++y) fx.AddPay(property, y, 400000 + 100000 * (y - 2024), {{fx.Paul, 100}});
    auto* rm = ItemAs<TRevMortgage>(fx.NewItem(rmf::kRevMortgage, property));
    EXPECT_NE(rm, nullptr);
    rm->SetdtStart(Start);
    for (const auto& ce : fx.Entry(rmf::kRevMortgage)->Children) fx.NewItem(ce.get(), rm);
    rm->AfterLoaded();
    rm->isLumpSum = LumpSum;
    rm->SpecProps().SetValue("PCNT", FloatToStrDot(Percent));
    rm->SpecProps().SetValue("INT", FloatToStrDot(Rate));
    return rm;
  }
  static double Nom(const TFinItem* item, std::int32_t year) {
    const TPay* p = item ? item->PayByYear(year) : nullptr;
    return p ? p->NomVal() : -1;
  }

  zqtest::PlanFixture fx;
  TFinItem* property = nullptr;
};

TEST_F(RevMortgageTest, WithoutOwnershipPaysNothingIsTouched) {
  auto* rm = ItemAs<TRevMortgage>(fx.NewItem(rmf::kRevMortgage, fx.NewItem(rmf::kProperty)));
  fx.AddPay(rm, 2030, 777);
  rm->ApplyRate();
  EXPECT_DOUBLE_EQ(Nom(rm, 2030), 777);
}

TEST_F(RevMortgageTest, ALumpSumAccruesInterestAndIsRepaidInFullAtTheEnd) {
  // 10 % of the 2025 value (500,000) from July 2025 at 10 %.
  auto* rm = NewLoan(EncodeDate(2025, 7, 1), 10, true, 10);
  rm->Fee->SetValue(1500);
  fx.AddPay(rm->Repay, 2030, 1e9, {{fx.Paul, 100}});  // more than owed: lowered to the balance
  rm->ApplyRate();
  EXPECT_DOUBLE_EQ(rm->Value(), 50000);
  EXPECT_DOUBLE_EQ(Nom(rm->Income, 2025), 50000);
  EXPECT_DOUBLE_EQ(Nom(rm->Fee, 2025), 1500);
  EXPECT_DOUBLE_EQ(Nom(rm, 2025), 50000 * (1 + 0.1 * 6 / 12));
  EXPECT_DOUBLE_EQ(Nom(rm, 2030), 0);
  EXPECT_DOUBLE_EQ(Nom(rm, 2031), 0);

  // Without the manual repayment the whole balance goes back in the end year.
  rm->Repay->ClearPays();
  rm->ApplyRate();
  const double before = Nom(rm, 2039);
  EXPECT_GT(before, 50000);
  EXPECT_DOUBLE_EQ(Nom(rm, 2040), 0);
  EXPECT_DOUBLE_EQ(Nom(rm->Repay, 2040), before * 1.1);
  EXPECT_EQ(rm->Repay->PayByYear(2040)->Props(), "AUTOPAYDOWN");
}

TEST_F(RevMortgageTest, AStartInTheFirstHalfValuesThePropertyAtTheEndOfTheYearBefore) {
  auto* rm = NewLoan(EncodeDate(2025, 3, 1), 10, true);
  rm->ApplyRate();
  EXPECT_DOUBLE_EQ(rm->Value(), 40000);
}

TEST_F(RevMortgageTest, YearlyDrawsAreRaisedToTheMinimumsWithinWhatIsAvailable) {
  // 10 % of 500,000 from July 2025: 50,000 available.
  auto* rm = NewLoan(EncodeDate(2025, 7, 1), 10, false);
  for (int y = 2025; y <= 2028; ++y) fx.AddPay(rm->Withdraw, y, 1000, {{fx.Paul, 100}});
  rm->ApplyRate();
  EXPECT_DOUBLE_EQ(Nom(rm->Withdraw, 2025), 25000);
  EXPECT_DOUBLE_EQ(Nom(rm->Withdraw, 2026), 12000);
  EXPECT_DOUBLE_EQ(Nom(rm->Withdraw, 2027), 12000);
  EXPECT_DOUBLE_EQ(Nom(rm->Withdraw, 2028), 1000);  // what is left of the 50,000
  EXPECT_DOUBLE_EQ(Nom(rm, 2028), 50000);
  EXPECT_EQ(rm->Income->PayByYear(2025), nullptr);
}

TEST_F(RevMortgageTest, APayDownReturnsWhatThisCallLeavesUnspent) {
  auto* rm = NewLoan(EncodeDate(2025, 7, 1), 10, true);
  rm->ApplyRate();
  double used = -1;
  EXPECT_DOUBLE_EQ(rm->SetAutoPayDown(20000, 2027, fx.Paul, used), 0);
  EXPECT_DOUBLE_EQ(used, 20000);
  EXPECT_DOUBLE_EQ(Nom(rm, 2027), 30000);
  // A second call of the year: the first 20,000 is not counted as spent again.
  EXPECT_DOUBLE_EQ(rm->SetAutoPayDown(5000, 2027, fx.Paul, used), 0);
  EXPECT_DOUBLE_EQ(used, 5000);
  EXPECT_DOUBLE_EQ(Nom(rm, 2027), 25000);
  // More than is owed: only the balance is taken.
  EXPECT_DOUBLE_EQ(rm->SetAutoPayDown(100000, 2028, fx.Paul, used), 75000);
  EXPECT_DOUBLE_EQ(used, 25000);
  rm->ClearAutoPayDown();
  EXPECT_DOUBLE_EQ(Nom(rm, 2028), 50000);
}

}  // namespace
