// Arrears owed by a person.
#include <gtest/gtest.h>

#include "items/more/ZQFnPersonalLoans.h"
#include "platform/ZQDateTime.h"
#include "tests/items/more/MoreFixture.h"

namespace {

using namespace zq;
namespace m = zqtest::more;

class ArrearsTest : public zqtest::MoreFixture {
protected:
  TArrears* NewArrears() {
    auto* a = Make<TArrears>(m::kArrears, fx.Paul);  // Paul's life expectancy ends in 2060
    a->SpecProps().SetValue("OWN", std::to_string(fx.Paul->ID));
    a->SpecProps().SetValue("I", "10");
    a->SetValue(1000);
    a->SetdtStart(EncodeDate(2024, 1, 1));
    a->SetdtEnd(EncodeDate(2065, 12, 31));
    return a;
  }
};

TEST_F(ArrearsTest, TheBalanceGrowsUntilTheDebtorsLifeExpectancyYearSettlesIt) {
  TArrears* a = NewArrears();
  a->ApplyRate();
  ASSERT_EQ(a->Ownership, Child(a, m::kArrears + 1));
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2024), 1100);
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2025), 1210);
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2026), 1331);
  const double before = Nom(a->Ownership, 2059);
  EXPECT_GT(before, 30000);
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2060), 0);
  EXPECT_DOUBLE_EQ(Nom(a->Repay, 2060), std::round(before * 1.1));
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2065), 0);
  EXPECT_EQ(a->Repay->PayByYear(2060)->Get(0)->Party, fx.Paul);
}

TEST_F(ArrearsTest, ARepaymentLargerThanTheBalanceIsCut) {
  TArrears* a = NewArrears();
  fx.AddPay(a->Repay, 2025, 500);
  fx.AddPay(a->Repay, 2026, 5000);
  a->ApplyRate();
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2025), 710);   // 1210 - 500
  EXPECT_DOUBLE_EQ(Nom(a->Repay, 2026), 781);       // cut to 710 x 1.1
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2026), 0);
  a->SpecProps().SetValue("OWN", "0");  // no debtor: nothing is owed
  a->ApplyRate();
  EXPECT_TRUE(a->Ownership->Pays()->Empty());
}

}  // namespace
