// The fee items of an account: yearly fees with sales tax and their tax-deductible copy, the
// default sales-tax rates, and the fee charged on several accounts and split back over them.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/AccountTestUtil.h"

namespace {

using namespace zq;
using zqtest::LoadedAccount;
using zqtest::PlanFixture;

// Accounts with known values and owners are charged fees in two ways. An aggregated fee names its
// accounts by item ID, is prepared for a year and then calculated for it, which posts each owner's
// part to the model's balance and stores each account's part on the account. An account's own fee
// child is instead calculated through the account, which writes the fee into the child's pays.
// Most amounts are 1 % of a round value, so the expected figures can be worked out by hand.
class FeeItems : public ::testing::Test {
protected:
  FeeItems() { zqtest::AddProjectedAccountEntries(*fx.Chart); }

  // Builds an account whose value in Year is given directly. The owners are attached twice: as
  // item owners without their percentages, and as shares of the ownership pay, which carry them.
  // The allocation earns 0 % so that growth does not blur the fee, and the ownership runs from
  // 2020 to 2040 to cover the tested years.
  TPortfolio* Account(double Value, int Year, std::initializer_list<std::pair<TParty*, double>> Owners) {
    TPortfolio* a = LoadedAccount(fx, 2240, nullptr, {});
    a->ItemOwners = std::make_unique<TItemOwners>();
    for (const auto& [party, share] : Owners) a->ItemOwners->AddShare(party, 2);
    TPay* p = fx.AddPay(a->Ownership, Year, Value, Owners);
    p->SetProps("5|0||0");
    a->Ownership->fdtStart = EncodeDate(2020, 1, 1);
    a->Ownership->fdtEnd = EncodeDate(2040, 12, 31);
    return a;
  }
  // A fee of 1 % on the summed value of the listed accounts. PortList holds item IDs with a comma
  // before and after each one.
  TAggregatedFees* Aggregated(const std::string& PortList) {
    auto* f = ItemAs<TAggregatedFees>(fx.NewItem(2243));
    f->AddFeesType = PFT_VALPROC;
    f->AddFees = 1;
    f->SpecProps().SetValue("PortList", PortList);
    return f;
  }
  // What the balance holds for one party under an account name in a year.
  double Posted(const char* Account, int Year, TParty* P) {
    return fx.Model->Balance->FindVal(Account, Year, P->ID, 0);
  }

  PlanFixture fx;  // today is 1 January 2024
};

TEST_F(FeeItems, RegistryRowsMakeTheFeeClasses) {
  EXPECT_EQ(ItemClassRow(67), TPMF::ClassInfo());
  EXPECT_EQ(ItemClassRow(196), TPortfolioFees::ClassInfo());
  EXPECT_EQ(ItemClassRow(208), TPlanningFees::ClassInfo());
  EXPECT_EQ(ItemClassRow(243), TAggregatedFees::ClassInfo());
  for (int row : {67, 196, 208, 243}) EXPECT_FALSE(ItemClassRow(row)->IsPlaceholder()) << row;
}

TEST_F(FeeItems, AnAggregatedFeeIsSplitOverTheAccountsAndTheirOwners) {
  TPortfolio* big = Account(300000, 2025, {{fx.Paul, 50}, {fx.Mary, 50}});
  TPortfolio* small = Account(100000, 2025, {{fx.Paul, 100}});
  TPortfolio* hidden = Account(500000, 2025, {{fx.Mary, 100}});
  // Hidden before the fee reads its list. Were its 500,000 included, the total fee would be 9,000
  // instead of 4,000.
  hidden->SpecProps().SetValue("Visible", "0");
  TAggregatedFees* f = Aggregated("," + std::to_string(big->ItemID()) + "," + std::to_string(small->ItemID()) +
                                  "," + std::to_string(hidden->ItemID()) + ",");
  EXPECT_FALSE(f->PortfolioIncluded(hidden));
  ASSERT_EQ(f->PortList()->Count(), 2);
  TFinItemList deducting;
  // Preparation comes before the calculation of the same year.
  f->PrepareCalculationForYear(2025, &deducting);
  // Starting from -1 shows that the call itself sets the result to 0.
  double taxDed = -1;
  f->CalculateYear(2025, taxDed, CurDate);
  // The sum of 400,000 gives a fee of 4,000, which goes back by value: 3,000 to the first account
  // and 1,000 to the second. Mary owes half of the first, 1,500; Paul owes the other half and all
  // of the second, 2,500.
  EXPECT_NEAR(big->GetAggrFeeInYear(2025), 3000, 1e-6);
  EXPECT_NEAR(small->GetAggrFeeInYear(2025), 1000, 1e-6);
  EXPECT_NEAR(Posted("E1", 2025, fx.Mary), 1500, 1e-6) << "the half owner of the first account";
  EXPECT_NEAR(Posted("E1", 2025, fx.Paul), 2500, 1e-6);
  EXPECT_NEAR(Posted("E1_PMF", 2025, fx.Paul), 2500, 1e-6);
  EXPECT_DOUBLE_EQ(taxDed, 0);

  // The parties' fees by year, in the year's money and discounted to the year after this one.
  std::string pv, nominal;
  EXPECT_TRUE(big->GetAggFeesValuesStrings({2024, 2025}, pv, nominal, {fx.Mary}));
  // One field per requested year, each closed by a bar, with 0 for a year without a fee. Only
  // Mary's half of the 3,000 is counted because she alone was asked for.
  EXPECT_EQ(nominal, "0|1500|");
  const double discounted = DiscountByValueOverTime(2025, 2025, &fx.Model->InflRate(), 1500);
  EXPECT_LT(discounted, 1500);
  // The discounted amount is cut to a whole number, not rounded.
  EXPECT_EQ(pv, "0|" + FloatToStrDot(std::trunc(discounted)) + "|");
  // Mary owns nothing in this account, so there are no values to report.
  EXPECT_FALSE(small->GetAggFeesValuesStrings({2025}, pv, nominal, {fx.Mary}));

  // Clearing the model's calculated values empties the stores.
  big->ClearAggrFeeDeduction();
  EXPECT_DOUBLE_EQ(big->GetAggrFeeInYear(2025), 0);
}

TEST_F(FeeItems, AccountsWorthNothingChargeNothing) {
  // A plain 1 % of this value would be a negative fee of -50, which would credit the owner; the
  // charge has to stop at 0.
  TPortfolio* a = Account(-5000, 2025, {{fx.Paul, 100}});
  TAggregatedFees* f = Aggregated("," + std::to_string(a->ItemID()) + ",");
  f->PrepareCalculationForYear(2025, nullptr);
  double taxDed = 0;
  f->CalculateYear(2025, taxDed, CurDate);
  EXPECT_DOUBLE_EQ(a->GetAggrFeeInYear(2025), 0);
  EXPECT_DOUBLE_EQ(Posted("E1", 2025, fx.Paul), 0);
}

TEST_F(FeeItems, TheCurrentYearsSumIsProratedFromTodaysMonth) {
  // The date is moved before the account is made, so everything in the test sees April.
  TCurDateGuard april(std::int32_t(EncodeDate(2024, 4, 15)));
  TPortfolio* a = Account(120000, 2024, {{fx.Paul, 100}});
  a->fValue = 120000;
  TAggregatedFees* f = Aggregated("," + std::to_string(a->ItemID()) + ",");
  f->PrepareCalculationForYear(2024, nullptr);
  double taxDed = 0;
  f->CalculateYear(2024, taxDed, CurDate);
  // A full year would cost 1,200. April to December, the current month included, are nine of
  // twelve months, so 900.
  EXPECT_NEAR(Posted("E1", 2024, fx.Paul), 900, 1e-6);
}

TEST_F(FeeItems, SalesTaxIsAddedToTheFeeNotToItsDeductibleCopy) {
  TPortfolio* a = Account(200000, 2025, {{fx.Paul, 100}});
  auto* fee = ItemAs<TPortfolioFees>(a->FindManagementFeeChild());
  ASSERT_NE(fee, nullptr);
  // The deductible copy is a child item of its own; AfterLoaded then binds it to TaxDeduction,
  // which the next check relies on.
  fx.NewItem(fx.Entry(2242)->Children.Get(0), fee);
  fee->AfterLoaded();
  ASSERT_NE(fee->TaxDeduction, nullptr);
  fee->AddFeesType = PFT_DLR;
  fee->AddFees = 1000;
  fee->AddFeesTaxDed = true;
  fee->fApplyHST = true;
  fee->fHSTRate = 13;
  a->CalculateManagementFee();
  // The flat fee of 1,000 plus 13 % tax, 130, makes 1,130, while the deductible copy stays at
  // 1,000.
  EXPECT_NEAR(fee->PayByYear(2025)->NomVal(), 1130, 1e-9);
  EXPECT_NEAR(fee->TaxDeduction->PayByYear(2025)->NomVal(), 1000, 1e-9);
  EXPECT_EQ(fee->Accounts(), "E1");
  // The tax comes back through the reference and is not part of the returned fee.
  double hst = 0;
  EXPECT_NEAR(fee->GetManagementFee("", hst, 200000), 1000, 1e-9);
  EXPECT_NEAR(hst, 130, 1e-9);

  // An account that pays the fee out of itself keeps it from the owners' accounts.
  a->DEDUCTFEEFROMACC = true;
  a->CalculateManagementFee();
  EXPECT_EQ(fee->Accounts(), "");
}

TEST_F(FeeItems, AValueNetOfTheFeeChargedOnItself) {
  TPortfolio* a = Account(0, 2025, {{fx.Paul, 100}});
  auto* fee = ItemAs<TPortfolioFees>(a->FindManagementFeeChild());
  // The fee's own term must cover 2025, the year of the estimate.
  fee->fdtStart = EncodeDate(2020, 1, 1);
  fee->fdtEnd = EncodeDate(2040, 12, 31);
  fee->AddFeesType = PFT_VALPROC;
  fee->AddFees = 1;
  double taken = -1;
  // 1,000 on the whole value, then 990 on what is left, which moves it by less than 300.
  EXPECT_NEAR(a->AdjustValueToManagementFee(2025, taken, 100000), 99010, 1e-6);
  EXPECT_NEAR(taken, 990, 1e-6);
  EXPECT_EQ(fee->PayByYear(2025), nullptr) << "the pay made for the estimate goes";
  a->DEDUCTFEEFROMACC = true;
  // With the fee paid out of the account, this adjustment leaves the value whole and reports
  // nothing taken.
  EXPECT_DOUBLE_EQ(a->AdjustValueToManagementFee(2025, taken, 100000), 100000);
  EXPECT_DOUBLE_EQ(taken, 0);
}

TEST_F(FeeItems, DefaultSalesTaxRateByTheOwnersProvinceIndex) {
  struct Case {
    int index;
    // Index 13 still has a rate, while 14 and 255 give 0, so an index without a rate must yield no
    // tax.
    double rate;
  } cases[] = {{0, 24.0}, {7, 13.0}, {9, 14.975}, {13, 5.0}, {14, 0}, {255, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    fx.Paul->Province = std::uint8_t(c.index);
    TSharesList owners;
    owners.AddShare(fx.Paul, 100);
    auto* fee = ItemAs<TPortfolioFees>(fx.NewItem(2242));
    EXPECT_DOUBLE_EQ(fee->GetInitHSTRate(&owners), c.rate);
  }
  auto* fee = ItemAs<TPortfolioFees>(fx.NewItem(2242));
  EXPECT_DOUBLE_EQ(fee->GetInitHSTRate(nullptr), 0) << "no owners";
}

TEST_F(FeeItems, FeeSettingsSurviveTheirTextForm) {
  // Row 208 is the planning fee's class row; the entry made here is used again for the second item
  // below.
  auto* fee = ItemAs<TPlanningFees>(fx.NewItem(fx.AddEntry(7600, 208, 2)));
  ASSERT_NE(fee, nullptr);
  fee->fApplyHST = true;
  fee->fHSTRate = 14.975;
  fee->ManualPayers = "";
  fee->IncludeTFSA = true;
  fee->PortfolioValues->PutVal(2025, 1234.5);
  fee->EncodeSpecProps();
  auto* back = ItemAs<TPlanningFees>(fx.NewItem(7600));
  // Only the settings text is copied, so each value found afterwards has passed through encoding
  // and decoding.
  back->SpecProps().Assign(fee->SpecProps());
  back->DecodeSpecProps();
  EXPECT_TRUE(back->fApplyHST);
  EXPECT_DOUBLE_EQ(back->fHSTRate, 14.975);
  EXPECT_TRUE(back->IncludeTFSA);
  // Left unset on the first item, it checks that the neighbouring TFSA flag is not mistaken for
  // it.
  EXPECT_FALSE(back->IncludeSegFunds);
  EXPECT_DOUBLE_EQ(back->PortfolioValues->GetVal(2025), 1234.5);
}

}  // namespace

namespace {

// The report services and the automatic pays read an account's fee child, its fee settings and
// its holdings reference from the account itself; an item of another class answers nothing.
TEST_F(FeeItems, ThePlansNeighbourCallsReadTheAccountItself) {
  TPortfolio* a = Account(200000, 2025, {{fx.Paul, 100}});
  auto* fee = ItemAs<TPortfolioFees>(a->FindManagementFeeChild());
  ASSERT_NE(fee, nullptr);
  fee->ManualPayers = "1,2";
  // The ownership child is a valid item of another class, so both calls have to test the class and
  // answer with null or an empty string.
  TFinItem* other = a->Ownership;
  EXPECT_EQ(autopay::ManagementFeeChild(a), fee);
  EXPECT_EQ(autopay::ManagementFeeChild(other), nullptr);
  EXPECT_EQ(autopay::ManualPayers(fee), "1,2");
  EXPECT_EQ(autopay::ManualPayers(other), "");
}

}  // namespace
