// A mortgage on an asset: the interest deduction follows the asset's principal-residence period
// or its conversion to rental; a vehicle's business use switches the interest's account.
#include <gtest/gtest.h>

#include "foundation/QvUtils.h"
#include "items/assets/ZQFnAsset.h"
#include "items/loans/ZQFnLoans.h"
#include "tests/common/ChartFixture.h"
#include "tests/items/assets/AssetFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// An asset fixture whose chart also has the loan entries. The constructor adds them, since LoanOn
// looks them up to build a mortgage and its children under an asset.
struct MortgagedAsset : AssetFixture {
  MortgagedAsset() { AddLoanEntries(*Chart); }
  TMortgage* LoanOn(TAsset* a) {
    auto* loan = ItemAs<TMortgage>(NewItem(loans::kMortgage, a));
    for (const auto& ce : Entry(loans::kMortgage)->Children) NewItem(ce.get(), loan)->FName = ce->fName;
    // Runs last, when the children exist, because the tests go on to use the loan's DeductInterest
    // and Interest.
    loan->AfterLoaded();
    return loan;
  }
};

TEST(AssetMortgage, InterestDeductionFollowsThePrincipalResidencePeriod) {
  MortgagedAsset f;
  TAsset* home = f.NewAsset(f.Entries.Home, 2020, 2040, 300000, {{f.Paul, 100}});
  TMortgage* loan = f.LoanOn(home);
  ASSERT_NE(loan->DeductInterest, nullptr);
  ASSERT_NE(loan->Interest, nullptr);
  TStringList& sp = loan->DeductInterest->SpecProps();

  // A CG of NO marks a principal residence for the whole ownership, so the period runs from the
  // asset's start to its end.
  home->BuySell->SpecProps().SetValue("CG", "NO");
  home->SetMortgagePays(loan);
  EXPECT_EQ(sp.Values("FromDate"), FloatToStrDot(home->dtStart()));
  EXPECT_EQ(sp.Values("ToDate"), FloatToStrDot(home->dtEnd()));

  home->BuySell->SpecProps().SetValue("CG", "YES");
  // With CG at YES it is the conversion to rental that opens a period: it starts on 1 July 2030
  // and still ends with the asset. Once the conversion date is back at 0, the stored start is
  // removed.
  home->SetConversionDate(EncodeDate(2030, 7, 1));
  home->SetMortgagePays(loan);
  EXPECT_EQ(sp.Values("FromDate"), FloatToStrDot(EncodeDate(2030, 7, 1)));
  EXPECT_EQ(sp.Values("ToDate"), FloatToStrDot(home->dtEnd()));

  home->SetConversionDate(0);
  home->SetMortgagePays(loan);
  EXPECT_EQ(sp.Values("FromDate"), "");
}

TEST(AssetMortgage, BusinessUseOfAVehicleSwitchesTheInterestAccount) {
  MortgagedAsset f;
  f.Entries.PersProp->Groups.Include(EGRP_VEHICLE);
  TAsset* car = f.NewAsset(f.Entries.PersProp, 2024, 2030, 40000, {{f.Paul, 100}});
  TMortgage* loan = f.LoanOn(car);
  auto has = [&] { return loan->Interest->Accounts().find("BUSVH") != std::string::npos; };
  struct Case {
    const char* Busns;
    bool Vehicle;
    bool Enabled;
  } cases[] = {{"40", true, true}, {"0", true, false}, {"x", true, false}, {"40", false, false}};
  // The first row switches the account on and the later ones must leave it off on the same loan:
  // by a use of 0, by a text that is no number, and by an asset outside the vehicle group.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Busns) + (c.Vehicle ? " vehicle" : " other"));
    if (c.Vehicle)
      f.Entries.PersProp->Groups.Include(EGRP_VEHICLE);
    else
      f.Entries.PersProp->Groups.Exclude(EGRP_VEHICLE);
    car->SpecProps().SetValue("BUSNS", c.Busns);
    car->SetMortgagePays(loan);
    EXPECT_EQ(has(), c.Enabled);
  }
}

}  // namespace
}  // namespace zqtest
