#include <gtest/gtest.h>

#include <vector>

#include "items/assets/ZQFnBldLnd.h"
#include "items/core/ZQFnPayRoutines.h"
#include "tests/items/assets/BldLndFixture.h"

namespace {

using namespace zq;
using zqtest::BldLndFixture;

std::vector<double> NomVals(const TFinItem* Item, int From, int To) {
  std::vector<double> r;
  for (int y = From; y <= To; ++y) r.push_back(ItemPayNomValByYear(Item, y));
  return r;
}

TEST(BldLndProjection, ThePriceIsSplitBetweenTheBuildingAndTheLand) {
  struct Case {
    const char* CostBP;
    const char* InitCostBP;
    double Building, Land;
  };
  for (const Case& c : {Case{"40", nullptr, 200000, 300000}, Case{"40", "30", 150000, 350000},
                        Case{nullptr, nullptr, 0, 500000}}) {
    SCOPED_TRACE(c.InitCostBP ? c.InitCostBP : c.CostBP ? c.CostBP : "none");
    BldLndFixture f;
    TBldLnd* b = f.NewBuilding(2020, 2040, 500000, {{f.Paul, 100}});
    if (c.CostBP) b->SpecProps().SetValue("CostBP", c.CostBP);
    if (c.InitCostBP) b->SpecProps().SetValue("InitCostBP", c.InitCostBP);
    b->SpecProps().SetValue("Class", "1");
    b->ApplyRate();
    EXPECT_DOUBLE_EQ(b->Building->Value(), c.Building);
    EXPECT_DOUBLE_EQ(b->Land->Value(), c.Land);
    EXPECT_EQ(b->Land->BuySell->SpecProps().Values("BUY"), std::to_string(int(c.Land)));
    EXPECT_EQ(b->Building->SpecProps().Values("Class"), "1");
    // The item's purchase is the sum of its parts'.
    EXPECT_DOUBLE_EQ(b->BuySell->Value(), 500000);
    // Each part is owned over the item's years.
    EXPECT_EQ(b->Building->Ownership->Pays()->Count(), 21);
    EXPECT_EQ(b->Land->Ownership->Pays()->Count(), 21);
  }
}

struct RentedBuilding : BldLndFixture {
  TBldLnd* b = nullptr;
  TMortgage* loan = nullptr;
  RentedBuilding() {
    b = NewBuilding(2020, 2040, 500000, {{Paul, 100}});
    b->SpecProps().SetValue("CostBP", "40");
    b->SpecProps().SetValue("Class", "1");
    AddPay(b->GrossIncome, 2024, 20000, {{Paul, 100}});
    AddPay(b->GrossIncome, 2025, 3000, {{Paul, 100}});
    AddPay(b->GrossIncome, 2026, -1000, {{Paul, 100}});
    loan = LoanOn(b);
    for (int y : {2025, 2027}) {
      AddPay(b->PropertyTaxes, y, 1000, {{Paul, 100}});
      AddPay(b->OperatingExp, y, 500, {{Paul, 100}});
      AddPay(loan->Interest, y, 900, {{Paul, 100}});
    }
  }
};

TEST(BldLndProjection, TheBuildingsAllowanceIsLimitedByTheRentalIncome) {
  RentedBuilding f;
  f.b->ApplyRate();
  // 4 % of 200,000 fits in 2024; 2025 leaves 1,500 after the expenses; a loss year keeps none.
  EXPECT_GT(f.b->CCA->NomValByYear(2024), 0);
  EXPECT_LE(f.b->CCA->NomValByYear(2024), 8000);
  EXPECT_DOUBLE_EQ(f.b->CCA->NomValByYear(2025), 1500);
  EXPECT_DOUBLE_EQ(f.b->CCA->NomValByYear(2026), 0);
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(f.b->TotalIncome, 2025), 0);
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(f.b->NetLosses, 2026), 1000);
}

TEST(BldLndProjection, AYearWithoutRentCollectsItsExpensesInTheNoRentChildren) {
  RentedBuilding f;
  f.b->ApplyRate();
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(f.b->PropertyTaxesNoRent, 2027), 1000);
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(f.b->OperatingExpensesNoRent, 2027), 500);
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(f.b->DeductibleInterestNoRent, 2027), 900);
  for (TFinItem* c : {f.b->PropertyTaxesNoRent, f.b->OperatingExpensesNoRent, f.b->DeductibleInterestNoRent})
    EXPECT_EQ(c->PayByYear(2025), nullptr);
  // The loss year's interest is kept as financing interest of a negative taxable income.
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(f.b->MinTax, 2027), 900);
  EXPECT_EQ(f.b->MinTax->PayByYear(2025), nullptr);
}

TEST(BldLndProjection, ASecondRunGivesTheSamePays) {
  RentedBuilding f;
  f.b->ApplyRate();
  const auto cca = NomVals(f.b->CCA, 2020, 2040), total = NomVals(f.b->TotalIncome, 2020, 2040),
             own = NomVals(f.b->Ownership, 2020, 2040), noRent = NomVals(f.b->PropertyTaxesNoRent, 2020, 2040),
             minTax = NomVals(f.b->MinTax, 2020, 2040);
  const int ownCount = f.b->Ownership->Pays()->Count();
  f.b->ApplyRate();
  EXPECT_EQ(NomVals(f.b->CCA, 2020, 2040), cca);
  EXPECT_EQ(NomVals(f.b->TotalIncome, 2020, 2040), total);
  EXPECT_EQ(NomVals(f.b->Ownership, 2020, 2040), own);
  EXPECT_EQ(NomVals(f.b->PropertyTaxesNoRent, 2020, 2040), noRent);
  EXPECT_EQ(NomVals(f.b->MinTax, 2020, 2040), minTax);
  EXPECT_EQ(f.b->Ownership->Pays()->Count(), ownCount);
}

}  // namespace
