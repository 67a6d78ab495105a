// A US couple filing jointly recalculated through the real pipeline (CalcBalance) with the US
// engine in the engine seam, checked against figures worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnCurrent.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/RecalcFakes.h"
#include "tests/projection/personal/us/USPlan.h"

namespace {

using namespace zq;

// Paul (born 1970, dies 2060) and Mary (born 1972, dies 2065) file jointly; their child Kid
// (born 2010) is a dependant. Paul earns 60,000 and Mary 40,000 a year, Paul holds 200,000 of
// assets. The plan's government indexation is 2 % a year, its inflation 0.
struct CouplePlan : zqtest::USPlan {
  explicit CouplePlan(double PaulWages = 60000, double MaryWages = 40000) {
    fx.Paul->SetTaxStatus(9);
    fx.Mary->SetTaxStatus(9);
    md().GovInflRate().SetValueByYear(2024, 0.02);
    rec.LastEdit = 45000.5;
    // The persons of each year, as the participants' item posts them.
    TFinItem* persons = Item(zqtest::usengine::kPersons);
    TFinItem* paul = Item(zqtest::usengine::kWages);
    TFinItem* mary = Item(zqtest::usengine::kWages);
    TFinItem* assets = Item(zqtest::usengine::kAssets);
    for (int y = 2024; y <= 2080; ++y) {
      fx.AddPay(persons, y, 1, {{fx.Paul, 40}, {fx.Mary, 40}, {fx.Kid, 20}});
      fx.AddPay(paul, y, PaulWages, {{fx.Paul, 100}});
      fx.AddPay(mary, y, MaryWages, {{fx.Mary, 100}});
      fx.AddPay(assets, y, 200000, {{fx.Paul, 100}});
    }
    // Each principal's main bank account, empty at the start and earning nothing: it takes the
    // year's cash.
    zqtest::AddAccountEntries(*fx.Chart);
    for (TParticipant* p : {fx.Paul, fx.Mary}) {
      TFinItem* bank = fx.NewItem(948);
      bank->ItemOwners = std::make_unique<TItemOwners>();
      bank->ItemOwners->AddShare(p, kOwnerFlagOwner);
      bank->SetdtStart(EncodeDate(2024, 1, 1));
      bank->SetdtEnd(EncodeDate(2080, 12, 31));
      for (const auto& c : fx.Entry(948)->Children) fx.NewItem(c.get(), bank);
      bank->AfterLoaded();
      Banks.push_back(ItemAs<TPortfolio>(bank));
    }
  }
  std::vector<TPortfolio*> Banks;  // Paul's, Mary's
  TFinItem* Item(std::int32_t EntryID) {
    TEntry* e = fx.Entry(EntryID);
    TFinItem* fi = fx.NewItem(e);
    fi->SetAccounts(e->Accounts);
    fi->SetdtStart(EncodeDate(2024, 1, 1));
    fi->SetdtEnd(EncodeDate(2080, 12, 31));
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(fx.Paul, kOwnerFlagOwner);
    return fi;
  }
  TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls()};
};

TEST(USEngineEndToEnd, CoupleFilingJointly) {
  CouplePlan t;
  t.md().CalcBalance(-1, false, false, true);
  struct Year {
    std::int32_t year;
    double deduction, taxable, tax;
  } years[] = {
      // 2024: total income 100,000 on each spouse's (joint) return; the standard deduction of
      // 25,100; taxable 74,900; tax 0.10 x 19,900 + 0.12 x (74,900 - 19,900) = 1,990 + 6,600.
      {2024, 25100, 74900, 8590},
      // 2030: the deduction grown six years by 2 %: 25,100 x 1.02^6 = 28,266.62; taxable
      // 71,733.38; tax 1,990 + 0.12 x (71,733.38 - 19,900) = 8,210.01.
      {2030, 25100 * std::pow(1.02, 6), 100000 - 25100 * std::pow(1.02, 6),
       1990 + 0.12 * (100000 - 25100 * std::pow(1.02, 6) - 19900)},
  };
  for (const Year& y : years) {
    SCOPED_TRACE(y.year);
    for (const TParticipant* p : {t.fx.Paul, t.fx.Mary}) {
      SCOPED_TRACE(p->ID);
      EXPECT_EQ(t.Get("T1040s9", y.year, p), 100000);
      EXPECT_NEAR(t.Get("T1040s12", y.year, p), y.deduction, 1e-6);
      EXPECT_NEAR(t.Get("T1040s15", y.year, p), y.taxable, 1e-6);
      EXPECT_NEAR(t.Get("T1040s22", y.year, p), y.tax, 1e-6);
      // The joint return's tax is shared by the two filers.
      EXPECT_NEAR(t.Get("E1_IT", y.year, p), y.tax / 2, 1e-6);
    }
    // The dependant earns nothing and pays nothing.
    EXPECT_EQ(t.Get("T1040s22", y.year, t.fx.Kid), 0);
    EXPECT_EQ(t.Get("E1_IT", y.year, t.fx.Kid), 0);
    // Net worth: the assets (no liabilities) and the bank account holding every year's cash
    // so far, each year's cash being the person's wages less the person's half of the tax.
    double paulCash = 0, maryCash = 0;
    for (int k = 2024; k <= y.year; ++k) {
      const double sd = 25100 * std::pow(1.02, k - 2024 > 0 ? k - 2024 : 0);
      const double tax = 1990 + 0.12 * (100000 - sd - 19900);
      paulCash += 60000 - tax / 2;
      maryCash += 40000 - tax / 2;
    }
    EXPECT_NEAR(t.Get("NW", y.year, t.fx.Paul), 200000 + paulCash, 1e-4);
    EXPECT_NEAR(t.Get("NW", y.year, t.fx.Mary), maryCash, 1e-4);
    // The year's cash: income less the expenses, the income tax among them.
    EXPECT_NEAR(t.Get("CF", y.year, t.fx.Paul), 60000 - y.tax / 2, 1e-6);
  }
  // The last projection year of the couple is computed; the balance is stamped.
  EXPECT_GT(t.Get("T1040s1", 2060, t.fx.Paul), 0);
  EXPECT_FALSE(t.md().BalanceIsOld());
}

// The couple earns 160,000 (Paul 100,000, Mary 60,000) and Paul's main account holds 100,000
// paying 5 % dividends a year (no growth, no fees). Their joint return of 2024, worked by hand
// from the tax data's figures (the edition's 2024 figures are its tax data's: standard
// deduction 25,100, brackets from 19,900, 81,050 and 172,750 at 10, 12 and 22 %):
//   line 1 wages 160,000; the account's dividends 5,000, taxed as ordinary dividends;
//   line 9 total income 165,000 = line 11 adjusted gross income (no adjustments);
//   line 12 standard deduction 25,100; line 15 taxable income 139,900;
//   tax 0.10 x 19,900 + 0.12 x (81,050 - 19,900) + 0.22 x (139,900 - 81,050)
//     = 1,990 + 7,338 + 12,947 = 22,275, shared by the two filers (11,137.50 each).
// Without the dividends the tax would be 21,175: the 5,000 are taxed at 22 %, 1,100.
TEST(USEngineEndToEnd, AnAccountsDividendsAreTaxedOnTheJointReturn) {
  CouplePlan t(100000, 60000);
  ASSERT_EQ(t.Banks.size(), 2u);
  TPortfolio* pf = t.Banks[0];
  ASSERT_NE(pf, nullptr);
  pf->SetValue(100000);
  pf->CURHOLD = "1||0|0,5,0,0,0,0,0";
  t.md().CalcBalance(-1, false, false, true);
  EXPECT_NEAR(t.Get("I1_PF_I_D", 2024, t.fx.Paul), 5000, 1e-6);
  for (const TParticipant* p : {t.fx.Paul, t.fx.Mary}) {
    SCOPED_TRACE(p->ID);
    EXPECT_NEAR(t.Get("T1040s1", 2024, p), 160000, 1e-6);
    EXPECT_NEAR(t.Get("T1040s9", 2024, p), 165000, 1e-6);
    EXPECT_NEAR(t.Get("T1040s11", 2024, p), 165000, 1e-6);
    EXPECT_NEAR(t.Get("T1040s12", 2024, p), 25100, 1e-6);
    EXPECT_NEAR(t.Get("T1040s15", 2024, p), 139900, 1e-6);
    EXPECT_NEAR(t.Get("T1040s22", 2024, p), 22275, 1e-6);
    EXPECT_NEAR(t.Get("E1_IT", 2024, p), 22275 / 2.0, 1e-6);
  }
}

}  // namespace
