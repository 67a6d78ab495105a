/*
 * Checks the yearly income of a rental building, first through CalcIncome, which writes the income
 * children, then through CalcYearIncome, which fills a record of lists holding one amount per
 * party. The cases cover negative rent, the limit on the allowance, part years and conversion. The
 * last test follows capitalised credit line interest into the land's cost base.
 */
#include <gtest/gtest.h>

#include "items/assets/ZQFnBldLnd.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "tests/items/assets/BldLndFixture.h"

namespace {

using namespace zq;
using zqtest::BldLndFixture;

// The lists are keyed by party ID, not by position.
double At(const TIndDblList& l, const TParty* p) { return l.GetVal(p->ID); }

TEST(BldLnd, BindsItsPartsAndIncomeChildrenSkippingConversionChildren) {
  BldLndFixture f;
  TBldLnd* b = f.NewBuilding(2020, 2040, 500000, {{f.Paul, 100}});
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b->Building, nullptr);
  EXPECT_NE(b->Land, nullptr);
  for (TFinItem* c : {b->GrossIncome, b->NetIncome, b->NetLosses, b->TotalIncome, b->NetIncome1, b->MinTax,
                      b->PropertyTaxesNoRent, b->RepairsOtherDecoratingNoRent, b->OperatingExpensesNoRent,
                      b->DeductibleInterestNoRent, b->CCANoRent})
    EXPECT_NE(c, nullptr);
  TFinItem* shown = nullptr;
  b->FindFinItemToShowPanel(b->TotalIncome, "", shown);
  // TotalIncome is a calculated result, so asking for its panel leads to the gross income it comes
  // from.
  EXPECT_EQ(shown, b->GrossIncome);
  b->GrossIncome->SpecProps().SetValue("RPConvItemID", "77");
  b->AfterLoaded();
  // The only gross income child is now marked as converted. Rebinding must clear the pointer and
  // not leave the old child bound.
  EXPECT_EQ(b->GrossIncome, nullptr);
}

TEST(BldLnd, ANegativeRevenueYearMovesToNetLosses) {
  BldLndFixture f;
  TBldLnd* b = f.NewBuilding(2020, 2030, 500000, {{f.Paul, 60}, {f.Mary, 40}});
  f.AddPay(b->GrossIncome, 2024, 12000, {{f.Paul, 60}, {f.Mary, 40}});
  f.AddPay(b->GrossIncome, 2025, -3000, {{f.Paul, 60}, {f.Mary, 40}});
  b->CalcIncome();
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(b->NetIncome, 2024), 12000);
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(b->NetLosses, 2024), 0);
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(b->NetIncome, 2025), 0);
  // The loss is stored as a positive amount here, while the total income below keeps its sign and
  // shows -3,000.
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(b->NetLosses, 2025), 3000);
  // The payers are percentages of the year's total.
  EXPECT_DOUBLE_EQ(ItemPayPartyNomValByYear(b->TotalIncome, 2024, f.Paul->ID), 7200);
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(b->TotalIncome, 2025), -3000);
  // A second run gives the same pays.
  b->CalcIncome();
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(b->NetLosses, 2025), 3000);
  // A year gets a pay in both children, one of them zero, so the counts have to match, also after
  // a second run.
  EXPECT_EQ(b->NetLosses->Pays()->Count(), b->NetIncome->Pays()->Count());
}

TEST(BldLnd, TheAllowanceCannotMakeALossExceptForACorporateEntry612) {
  // Rent of 3,000 less 800 of deductible interest leaves 2,200, and the allowance of 5,000 is cut
  // to that. Only PROD_RJ together with the 612 entry takes it in full: 2,200 - 5,000 = -2,800.
  // Either condition alone keeps the limit.
  struct Case {
    TProduct Product;
    bool Entry612;
    double CCA, Tax;
  };
  for (const Case& c : {Case{PROD_KX, false, 2200, 0}, Case{PROD_KX, true, 2200, 0}, Case{PROD_RJ, false, 2200, 0},
                        Case{PROD_RJ, true, 5000, -2800}}) {
    SCOPED_TRACE(std::to_string(c.Product) + (c.Entry612 ? " 612" : ""));
    BldLndFixture f(c.Product);
    TBldLnd* b = f.NewBuilding(c.Entry612 ? f.Bld612 : f.Bld, EncodeDate(2020, 1, 1), 2030, 500000, {{f.Paul, 100}});
    f.AddPay(b->GrossIncome, 2025, 3000, {{f.Paul, 100}});
    TMortgage* loan = f.LoanOn(b);
    TPay* in = f.AddPay(loan->Interest, 2025, 900, {{f.Paul, 100}});
    // The pay's amount is 900, but its property text says how much of it may be deducted, and that
    // 800 is what counts.
    in->SetProps("800");  // the deductible part
    f.AddPay(b->CCA, 2025, 5000, {{f.Paul, 100}});
    TRentPropIncYear r;
    b->CalcYearIncome(2025, r, false, true);
    EXPECT_DOUBLE_EQ(At(r.EINT, f.Paul), 800);
    EXPECT_DOUBLE_EQ(At(r.CCA, f.Paul), c.CCA);
    EXPECT_DOUBLE_EQ(At(r.TAX, f.Paul), c.Tax);
    // This figure stays at 3,000, as neither the interest nor the allowance is taken from it.
    EXPECT_DOUBLE_EQ(At(r.NET, f.Paul), 3000);
  }
}

TEST(BldLnd, TheFirstYearOfAPurchaseAndTheCurrentYearAreProrated) {
  BldLndFixture f;
  // Fixes today at 1 July 2024, so that the part years do not depend on the clock.
  TCurDateGuard today(std::int32_t(EncodeDate(2024, 7, 1)));
  // Bought next April: nine months of the first year.
  TBldLnd* later = f.NewBuilding(f.Bld, EncodeDate(2025, 4, 1), 2040, 500000, {{f.Paul, 100}});
  f.AddPay(later->GrossIncome, 2025, 12000, {{f.Paul, 100}});
  f.AddPay(later->PropertyTaxes, 2025, 1200, {{f.Paul, 100}});
  TRentPropIncYear r;
  later->CalcYearIncome(2025, r, true, true);
  // April to December is 9 of 12 months: 12,000 of rent becomes 9,000 and 1,200 of tax becomes
  // 900, which leaves 8,100 taxable.
  EXPECT_DOUBLE_EQ(At(r.IGR, f.Paul), 9000);
  EXPECT_DOUBLE_EQ(At(r.IRN, f.Paul), 9000);
  EXPECT_DOUBLE_EQ(At(r.EPT, f.Paul), 900);
  EXPECT_DOUBLE_EQ(At(r.TAX, f.Paul), 8100);
  // Owned already: the whole current year, except the revenue counted from today.
  TBldLnd* owned = f.NewBuilding(2020, 2040, 500000, {{f.Paul, 100}});
  f.AddPay(owned->GrossIncome, 2024, 12000, {{f.Paul, 100}});
  // The record still holds the other building's 2025 amounts. The call must start afresh, or
  // Paul's figures would add up.
  owned->CalcYearIncome(2024, r, true, true);
  EXPECT_DOUBLE_EQ(At(r.IGR, f.Paul), 12000);
  EXPECT_DOUBLE_EQ(At(r.TAX, f.Paul), 12000);
  // From 1 July half the year is left, so 6,000 of the 12,000.
  EXPECT_DOUBLE_EQ(At(r.IRN, f.Paul), 6000);
}

TEST(BldLnd, AfterAConversionTaxesAndExpensesLeaveTheTaxableIncomeAndTheAllowanceStops) {
  BldLndFixture f;
  TBldLnd* b = f.NewBuilding(2020, 2040, 500000, {{f.Paul, 100}});
  // One year on each side of the 2025 conversion, with the same amounts, so any difference comes
  // from the conversion.
  for (int y : {2024, 2027}) {
    f.AddPay(b->GrossIncome, y, 10000, {{f.Paul, 100}});
    f.AddPay(b->PropertyTaxes, y, 1000, {{f.Paul, 100}});
    f.AddPay(b->OperatingExp, y, 500, {{f.Paul, 100}});
    f.AddPay(b->CCA, y, 2000, {{f.Paul, 100}});
  }
  b->SetConversionDate(EncodeDate(2025, 7, 1));
  TRentPropIncYear r;
  b->CalcYearIncome(2024, r, false, true);
  EXPECT_DOUBLE_EQ(At(r.NET, f.Paul), 8500);
  // Before the conversion: 10,000 - 1,000 - 500 - 2,000 = 6,500.
  EXPECT_DOUBLE_EQ(At(r.TAX, f.Paul), 6500);
  b->CalcYearIncome(2027, r, false, true);
  EXPECT_DOUBLE_EQ(At(r.NET, f.Paul), 8500);
  // After it the full rent is taxable, because taxes and expenses are no longer deducted there,
  // though they still lower the net amount above.
  EXPECT_DOUBLE_EQ(At(r.TAX, f.Paul), 10000);
  EXPECT_DOUBLE_EQ(At(r.CCA, f.Paul), 0);
}

}  // namespace

namespace zqtest {
namespace {

using namespace zq;

// A line of credit under a rental building that capitalises its interest: the year's interest
// goes into the owners' cost bases of the building's parts, each by its share of the cost.
TEST(BldLndParts, CapitalisedLineOfCreditInterestJoinsTheOwnersCostBases) {
  BldLndFixture f;
  AddPolicyEntries(*f.Chart);
  TBldLnd* b = f.NewBuilding(2020, 2040, 500000, {{f.Paul, 100}});
  b->SpecProps().SetValue("CostBP", "40");
  auto* line = ItemAs<TLineOfCredit>(f.NewItem(lines::kLine, b));
  ASSERT_NE(line, nullptr);
  ASSERT_NE(b->Land, nullptr);
  line->CalculatedInterests->PutVal(2025, 1000);
  // The pay supplies the year: the interest looked up is that of 2025.
  TPay* pay = f.AddPay(b->Land->Ownership, 2025, 0, {{f.Paul, 100}});
  struct Case {
    const char* Class;
    bool Capitalise;
    // The building has 40 % of the cost, so the land takes 60 % of the 1,000 of interest, 600.
    // Class "0" adds nothing even when the line capitalises.
    double Added;
  } cases[] = {{"1", true, 1000 * 0.6}, {"1", false, 0}, {"0", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("class ") + c.Class + (c.Capitalise ? ", capitalised" : ""));
    b->SpecProps().SetValue("Class", c.Class);
    line->CapitalizeInterests = c.Capitalise;
    // The call changes this list in place, from 100 to 700 in the first case. A new list for each
    // case keeps the additions from piling up.
    TSharesList costBase;
    costBase.AddShare(f.Paul, 100);
    b->Land->AdjustCostBaseForLoCCapitalizeInterests(pay, &costBase);
    EXPECT_DOUBLE_EQ(costBase.FindByPartyID(f.Paul->ID)->Share, 100 + c.Added);
  }
}

}  // namespace
}  // namespace zqtest
