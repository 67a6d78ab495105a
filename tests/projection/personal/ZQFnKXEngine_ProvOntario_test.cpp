// The Ontario items of the provincial tax pass: the health premium and child care rate schedules,
// the row run for one person, and the credits after the tax line kept out of next year's income.
#include <gtest/gtest.h>

#include <functional>

#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnModelData.h"
#include "tests/common/AssetItems.h"
#include "tests/projection/personal/KXProvinceFixture.h"

using namespace zq;
using namespace zqtest;

namespace provontario {

constexpr std::int32_t kON = 892;

TEST(ProvOntario, HealthPremiumAndChildCareRateSchedules) {
  struct {
    double income, premium;
  } premiums[] = {{0, 0}, {-5, 0}, {20000, 0}, {22000, 120}, {30000, 300}, {37000, 360}, {300000, 900}};
  for (const auto& c : premiums) EXPECT_DOUBLE_EQ(TKXEngine::ONHealthPremiumOn(c.income), c.premium) << c.income;
  struct {
    double income, rate;
  } rates[] = {{150000, 0.01}, {150001, 0}, {21000, 0.73}, {20000, 0.75}, {0, 0.75}, {40000 + 5000, 0.59 - 0.02}};
  for (const auto& c : rates) EXPECT_NEAR(TKXEngine::ONChildCareRate(c.income), c.rate, 1e-12) << c.income;
}

struct Case {
  const char* name;
  std::function<void(KXProvince&)> setup;
  double tax;
  double provTax, credits;
};

TEST(ProvOntario, ItemsOfTheRow) {
  const Case cases[] = {
      // Each band floored on its own: 6000 pays the first band only (the second's negative part
      // does not cancel it).
      {"surtax on 6000: the first band only", nullptr, 6000, 6000 + 0.2 * 446, 0},
      {"no surtax up to the first threshold", nullptr, 5554, 5554, 0},
      {"surtax on 8000", nullptr, 8000, 8000 + 0.2 * 2446 + 0.36 * 892, 0},
      // 2 x 286 = 572 less the tax of 200 takes the tax to -172; the premium of 300 then leaves 128.
      {"reduction below 0 before the health premium", [](KXProvince& k) { k.PutIn(kaTI1, 2, 30000); }, 200, 128,
       0},
      {"reduction floored after the health premium", nullptr, 200, 0, 0},
      {"reduction for a child of the household",
       [](KXProvince& k) { k.fx.Kid->SetTaxStatus(5); }, 1000, 1000 - (572 + 1058 - 1000), 0},
      {"low-income credit at its maximum",
       [](KXProvince& k) { k.Rec(2)->EmploymentIncome = 30000; }, 5000, 5000 - 875, 0},
      {"low-income credit reduced by the other income",
       [](KXProvince& k) {
         k.Rec(2)->EmploymentIncome = 30000;
         k.Rec(2)->InterestIncome = 10000;
       },
       5000, 5000 - (875 - 0.05 * (30000 - 0.0015 * 26500 + 10000 - 32500)), 0},
      {"no low-income credit for a couple's employment income of 85000",
       [](KXProvince& k) {
         k.Couple();
         k.Rec(2)->EmploymentIncome = 50000;
         k.Rec(3)->EmploymentIncome = 35000;
       },
       5000, 5000, 0},
      {"political credit after the tax line", [](KXProvince& k) { k.PutIn(kaTC_PP, 2, 486); }, 5000, 5000, 364.5},
      {"flow-through entry", [](KXProvince& k) { k.Entry("FFTS", 100000); }, 5000, 5000, 50},
      {"energy and property tax credit under 65",
       [](KXProvince& k) {
         k.Rec(2)->NetIncome = 20000;
         k.Put("TC_OC", 2, 3000);
       },
       5000, 5000, 350},
      {"child care credit at 0.73",
       [](KXProvince& k) {
         k.Rec(2)->NetIncome = 21000;
         k.Rec(2)->ChildCareExpenses = 1000;
       },
       5000, 5000, 730},
      {"credits at most the tax",
       [](KXProvince& k) {
         k.Rec(2)->NetIncome = 21000;
         k.Rec(2)->ChildCareExpenses = 1000;
       },
       700, 700, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KXProvince k(kON);
    if (c.setup) c.setup(k);
    TKXPersonRec* r = k.Run(2, c.tax, true);
    EXPECT_NEAR(r->ProvTax, c.provTax, 1e-9);
    EXPECT_NEAR(r->CreditTotal, c.credits, 1e-9);
    EXPECT_NEAR(k.Val("T1206t1c7ON", 2), c.provTax, 1e-9);
  }
}

// The credits after the tax line lower this year's tax only: posted again as next year's refund
// they would reach next year's income as well.
TEST(ProvOntario, CreditsAfterTheTaxLineAreNotNextYearsIncome) {
  KXProvince k(kON);
  k.Rec(2)->NetIncome = 20000;
  k.Rec(2)->ChildCareExpenses = 1000;
  k.Put("TC_OC", 2, 3000);
  k.PutIn(kaTC_PP, 2, 486);
  k.Entry("FFTS", 100000);
  EXPECT_NEAR(k.Run(2, 5000, true)->CreditTotal, 350 + 750 + 364.5 + 50, 1e-9);
  EXPECT_EQ(k.In(kaI1_PTC, 2), 0);
  for (const char* a : {"I1_PTC_EPTC", "I1_PTC_CARE", "I1_PTC_PPOL", "I1_PTC_FFTS", "I1"})
    EXPECT_EQ(k.KXPlan::Val(a, 2025, 2), 0) << a;
}

// The senior homeowners' grant of a couple owning their principal residence: only the
// lowest-income principal gets it, unless the spouse is under 64 on 1 January.
TEST(ProvOntario, SeniorHomeownersGrantGoesToOneOfACouple) {
  struct {
    const char* name;
    int maryAge;
    double paul, mary;
  } cases[] = {
      {"both 64 or over: the lowest-income principal", 66, 0, 500},
      {"the spouse under 64: the person 64 or over", 60, 500, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KXProvince k(kON);
    // The couple's home, their principal residence in every year they hold it.
    TAsset* home = zqtest::NewAsset(k.fx, zqtest::AddAssetEntries(*k.fx.Chart).Home, 2020, 2060, 400000,
                                    {{k.fx.Paul, 50}, {k.fx.Mary, 50}});
    home->BuySell->SpecProps().SetValue("CG", "NO");
    home->ItemOwners = std::make_unique<TItemOwners>();
    for (TParticipant* p : {k.fx.Paul, k.fx.Mary}) home->ItemOwners->AddShare(p, kOwnerFlagJoint);
    k.Couple();
    k.Age(k.fx.Paul, 67);
    k.Age(k.fx.Mary, c.maryAge + 1);
    k.Rec(2)->NetIncome = 20000;
    k.Rec(3)->NetIncome = 10000;
    k.PutIn(kaTI1_NI, 2, 20000);
    k.PutIn(kaTI1_NI, 3, 10000);
    const double paul = k.Run(2, 5000, true)->CreditTotal;
    const double mary = k.Run(3, 5000, true)->CreditTotal;
    EXPECT_EQ(paul, c.paul);
    EXPECT_EQ(mary, c.mary);
  }
}

}  // namespace provontario
