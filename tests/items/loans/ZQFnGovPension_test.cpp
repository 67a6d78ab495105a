// Government pensions: the benefit formulas, the yearly old-age security and public plan pays,
// the income supplement and the US social security benefit.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "items/loans/ZQFnGovPension.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
namespace gp = zqtest::govpen;

class GovPensionTest : public ::testing::Test {
protected:
  GovPensionTest() { zqtest::AddGovPensionEntries(*fx.Chart); }

  // Paul's pensions item with every child; the public plan's first pay names him.
  TOAS_CPP* NewPensions() {
    auto* g = ItemAs<TOAS_CPP>(fx.NewItem(gp::kOASCPP));
    EXPECT_NE(g, nullptr);
    for (const auto& ce : fx.Entry(gp::kOASCPP)->Children) fx.NewItem(ce.get(), g);
    g->ItemOwners = std::make_unique<TSharesList>();
    g->ItemOwners->AddShare(fx.Paul, 2);  // the owner
    g->AfterLoaded();
    fx.AddPay(g->CPP, 2024, 0, {{fx.Paul, 100}});
    return g;
  }
  static double Nom(const TFinItem* item, std::int32_t year) {
    const TPay* p = item ? item->PayByYear(year) : nullptr;
    return p ? p->NomVal() : -1;
  }

  zqtest::PlanFixture fx;
};

TEST_F(GovPensionTest, OldAgeSecurityRisesFromTheMonthOfThe75thBirthday) {
  const TDateTime born = EncodeDate(1970, 6, 15);
  EXPECT_DOUBLE_EQ(TOAS_CPP::OASBEN(born, EncodeDate(2045, 6, 1)), 8560.0 * 1.1);
  EXPECT_DOUBLE_EQ(TOAS_CPP::OASBEN(born, EncodeDate(2045, 5, 31)), 8560.0);
  EXPECT_DOUBLE_EQ(TOAS_CPP::OASBEN(born, EncodeDate(2046, 1, 1)), 8560.0 * 1.1);
}

TEST_F(GovPensionTest, ResidenceYearsProrateThePensionAndNeverMakeItNegative) {
  auto* g = NewPensions();
  const TDateTime start = EncodeDate(2035, 7, 1);
  struct Case {
    std::int32_t resYear;
    double share;
  } cases[] = {{1970, 1}, {2015, 0.5}, {2040, 0}};  // the last: residence after the start
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resYear);
    EXPECT_DOUBLE_EQ(g->GetOASValue(c.resYear, start), 8560.0 * c.share);
  }
}

TEST_F(GovPensionTest, TheStartAgeFactorsOfThePublicPlan) {
  auto* g = NewPensions();
  struct Case {
    const char* name;
    int age;
    TDateTime start;
    double factor;
  } cases[] = {{"at 60", 60, EncodeDate(2030, 7, 1), 1 - 0.36},
               {"at 70", 70, EncodeDate(2040, 7, 1), 1 + 0.42},
               {"at 65 and three months", 65, EncodeDate(2035, 10, 1), 1 + 0.021}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g->CPP->SpecProps().SetValue("AGE", std::to_string(c.age));
    g->CPPStartDate = c.start;
    EXPECT_NEAR(g->CalcCPPDeferredAmount(false, 1000), 1000 * c.factor, 1e-9);
  }
  EXPECT_DOUBLE_EQ(TOAS_CPP::GetCPPCoef(2008, 60), 0.005);
  EXPECT_DOUBLE_EQ(TOAS_CPP::GetCPPCoef(2012, 70), 0.0064);
  EXPECT_DOUBLE_EQ(TOAS_CPP::GetCPPCoef(2030, 65), 0);
}

TEST_F(GovPensionTest, ASurvivorsPensionDependsOnTheSurvivorsAge) {
  auto* g = NewPensions();
  g->CPP->SetValue(10000);
  g->CPP->SpecProps().SetValue("AGE", "65");
  g->CPPStartDate = EncodeDate(2035, 7, 1);
  bool immediate = false;
  double amount = 0;
  g->CalcSpouseAmount(fx.Paul, fx.Mary, immediate, amount);  // Mary is 88 in 2060
  EXPECT_TRUE(immediate);
  EXPECT_DOUBLE_EQ(amount, 6000);
  fx.Mary->fBirthday = EncodeDate(2000, 6, 1);  // 60 in 2060
  g->CalcSpouseAmount(fx.Paul, fx.Mary, immediate, amount);
  EXPECT_NEAR(amount, g->CalcCPPAmount(false) * 0.375 + 2556, 1e-9);
}

TEST_F(GovPensionTest, TurningSeventyFiveRaisesThatYearsPayByTheMonthsLeft) {
  fx.Paul->fBirthday = EncodeDate(1955, 3, 10);  // 75 in March 2030, 69 today
  fx.Paul->LifeExp = EncodeDate(2040, 6, 1);
  auto* g = NewPensions();
  g->OASStartDate = EncodeDate(2020, 4, 10);
  g->CalcAll();
  EXPECT_DOUBLE_EQ(Nom(g->OAS, 2029), 8560.0);
  EXPECT_NEAR(Nom(g->OAS, 2030), 8560.0 * (1 + 0.1 * 10 / 12), 1e-9);
  EXPECT_NEAR(Nom(g->OAS, 2031), 8560.0 * 1.1, 1e-9);

  g->SpecProps().SetValue("ExcludeOAS", "1");
  g->CalcAll();
  ASSERT_NE(g->OAS->PayByYear(2031), nullptr);
  EXPECT_DOUBLE_EQ(Nom(g->OAS, 2031), 0);
}

TEST_F(GovPensionTest, ADeferredOldAgeSecurityGrowsByMonthOrByWholeYears) {
  struct Case {
    const char* name;
    TDateTime born, start;
    double factor;
  } cases[] = {{"to 70", EncodeDate(1970, 6, 1), EncodeDate(2040, 7, 1), 1.36},
               {"18 months after January", EncodeDate(1970, 12, 1), EncodeDate(2037, 7, 1), 1.108},
               {"18 months after November", EncodeDate(1970, 10, 1), EncodeDate(2037, 5, 1), 1.144}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fx.Paul->fBirthday = c.born;
    auto* g = NewPensions();
    g->OASStartDate = c.start;
    g->CalcAll();
    EXPECT_NEAR(Nom(g->OAS, YearOf(c.start) + 1), 8560.0 * c.factor, 1e-6);
  }
}

TEST_F(GovPensionTest, ThePublicPlanPaysTheOwnAmountFromItsStartToTheLifeExpectancy) {
  auto* g = NewPensions();
  g->CPP->SetValue(12000);
  g->CPP->SpecProps().SetValue("AGE", "65");
  g->CPPStartDate = EncodeDate(2035, 7, 1);
  g->CalcAll();
  EXPECT_EQ(g->CPP->PayByYear(2034), nullptr);
  EXPECT_DOUBLE_EQ(Nom(g->CPP, 2036), 12000);
  EXPECT_DOUBLE_EQ(Nom(g->CPP, 2060), 12000);
  EXPECT_EQ(g->CPP->PayByYear(2061), nullptr);
  EXPECT_EQ(g->dtStart(), EncodeDate(2024, 1, 1));
}

TEST_F(GovPensionTest, TheIncomeSupplementFollowsThePartnerAndTheBirthday) {
  auto* gis = ItemAs<TGIS>(fx.NewItem(gp::kGIS));
  ASSERT_NE(gis, nullptr);
  fx.AddPay(gis, 2030, 0, {{fx.Paul, 100}});
  gis->ItemOwners = std::make_unique<TSharesList>();
  gis->ItemOwners->AddShare(fx.Paul, 2);
  TSharesList owners;
  owners.AddShare(fx.Paul, 100);
  fx.Paul->SetTaxStatus(1);
  fx.Mary->SetTaxStatus(1);
  gis->AfterNewCreated(&owners);
  EXPECT_DOUBLE_EQ(gis->Value(), 7696.0);
  EXPECT_DOUBLE_EQ(Nom(gis, 2030), 7696.0);
  fx.Mary->SetTaxStatus(0);
  fx.Paul->SetTaxStatus(0);
  gis->AfterNewCreated(&owners);
  EXPECT_DOUBLE_EQ(gis->Value(), 12786.0);

  fx.Paul->fBirthday = EncodeDate(1970, 12, 15);
  gis->FinishEdit();
  EXPECT_EQ(gis->dtStart(), EncodeDate(2030, 1, 15));
}

TEST_F(GovPensionTest, SocialSecurityConvertsItsPaysToThePlansCurrency) {
  auto* us = ItemAs<TUSSocialSecurity>(fx.NewItem(gp::kUSSS));
  ASSERT_NE(us, nullptr);
  fx.NewItem(gp::kUSSS + 1, us);
  us->AfterLoaded();
  fx.AddPay(us, 2030, 1250, {{fx.Paul, 100}});
  struct Case {
    bool convert;
    double rate, value;
  } cases[] = {{true, 1.25, 1000}, {false, 1.25, 1250}, {true, 0, 1250}};
  for (const Case& c : cases) {
    us->ConvertFromUS = c.convert;
    us->SUSRate = c.rate;
    us->FinishEdit();
    EXPECT_DOUBLE_EQ(Nom(us->Income, 2030), c.value);
  }
  // The plan's exchange rate reaches the item through the model's call.
  TModelData::PlanFamilyCalls().SetSUSRate(us, 1.4);
  EXPECT_DOUBLE_EQ(us->SUSRate, 1.4);
}

}  // namespace
