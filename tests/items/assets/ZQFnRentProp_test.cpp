#include <gtest/gtest.h>

#include "foundation/ZQFnParty_Corp.h"
#include "items/assets/ZQFnRentProp.h"
#include "items/core/ZQFnPayRoutines.h"
#include "tests/items/assets/BldLndFixture.h"

namespace {

using namespace zq;
using zqtest::BldLndFixture;

bool Has(const TFinItem* c, const char* acc) { return c->Accounts().find(acc) != std::string::npos; }

TEST(RentalProperty, TheCorporateRentalIncomePostsByTheCorporationsSize) {
  struct Case {
    int RelStatus, Employees;
    const char* Account;
  };
  for (const Case& c : {Case{150, 5, "B125s8141"}, Case{150, 6, "T125s8239"}, Case{160, 3, "T125s8234"}}) {
    SCOPED_TRACE(c.Account);
    BldLndFixture f(PROD_RJ);
    zqtest::AddBldLndEntry(*f.Chart, 1080, 24);
    f.Corp->fRelStatus = std::uint8_t(c.RelStatus);
    f.Corp->SetNumEmpl(c.Employees);
    auto* r = ItemAs<TRentProp>(f.NewBuilding(f.Entry(1080), EncodeDate(2020, 1, 1), 2040, 500000, {{f.Corp, 100}}));
    ASSERT_NE(r, nullptr);
    r->ItemOwners = std::make_unique<TSharesList>();
    r->ItemOwners->AddShare(f.Corp, 2);
    f.AddPay(r->GrossIncome, 2025, 10000, {{f.Corp, 100}});
    r->ApplyRate();
    for (const char* acc : {"B125s8141", "T125s8239", "T125s8234"})
      EXPECT_EQ(Has(r->TotalIncome, acc), std::string(acc) == c.Account) << acc;
  }
}

TEST(RentalProperty, AConversionDateOutsideItsLifeKeepsTheRentOverTheWholeLife) {
  for (TDateTime at : {EncodeDate(2018, 5, 1), EncodeDate(2045, 5, 1), EncodeDate(2030, 5, 1)}) {
    BldLndFixture f;
    auto* r = ItemAs<TRentProp>(f.NewBuilding(2020, 2040, 500000, {{f.Paul, 100}}));
    ASSERT_NE(r, nullptr);
    r->SetConversionDate(at);
    r->ApplyRate();
    const bool inside = YearOf(at) == 2030;
    EXPECT_DOUBLE_EQ(r->GrossIncome->dtStart(), r->dtStart());
    EXPECT_DOUBLE_EQ(r->GrossIncome->dtEnd(), inside ? EncodeDate(2030, 4, 30) : r->dtEnd());
  }
}

TEST(RentalProperty, TheChangeOfUseRealisesTheGainUnlessTheClassIsZero) {
  for (const char* cls : {"0", "1", ""}) {
    SCOPED_TRACE(cls);
    BldLndFixture f;
    auto* r = ItemAs<TRentProp>(f.NewBuilding(2020, 2040, 500000, {{f.Paul, 100}}));
    if (*cls) r->SpecProps().SetValue("Class", cls);
    r->SetConversionDate(EncodeDate(2030, 5, 1));
    const char* want = std::string(cls) == "0" ? "0" : "1";
    EXPECT_EQ(r->SpecProps().Values("PayCGConv"), want);
    EXPECT_EQ(r->Land->SpecProps().Values("PayCGConv"), want);
    EXPECT_EQ(r->Building->SpecProps().Values("PayCGConv"), want);
    EXPECT_DOUBLE_EQ(r->Building->ConversionDate(), EncodeDate(2030, 5, 1));
  }
}

}  // namespace
