// The corporation's payroll expense items: pension plan, employment insurance and workers'
// compensation computed from its salaries, and the flat estimates.
#include "items/corporate/ZQFnPayrollItems.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnKeyEmpl.h"
#include "items/corporate/ZQFnPayroll.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace zqtest {
namespace {

using namespace zq;

struct PayrollItemsTest : ::testing::Test, CorporateFixture {
  PayrollItemsTest() : date(static_cast<std::int32_t>(EncodeDate(2025, 3, 10))) { AddCorpPoolEntries(*Chart); }

  // An item of the entry owned by the corporation from 2020 to 2040.
  TFinItem* Owned(std::int32_t EntryID) {
    TFinItem* item = NewItem(EntryID);
    item->ItemOwners = std::make_unique<TItemOwners>();
    item->ItemOwners->AddShare(Corp, 100);
    item->SetdtStart(EncodeDate(2020, 1, 1));
    item->SetdtEnd(EncodeDate(2040, 12, 31));
    item->AfterLoaded();
    return item;
  }

  TRJEmpSal* Salary(TParticipant* Employee, double Value2025) {
    auto* s = ItemAs<TRJEmpSal>(Owned(corppools::kSalary));
    s->Corp = Corp;
    s->Employee = Employee;
    AddPay(s, 2025, Value2025, {{Corp, 100}});
    return s;
  }

  template <class T>
  T* Created(std::int32_t EntryID) {
    auto* t = ItemAs<T>(Owned(EntryID));
    EXPECT_NE(t, nullptr);
    t->AfterNewCreated(nullptr);
    return t;
  }

  static double PayOf(TFinItem* Item, std::int32_t Year) {
    const TPay* p = Item->PayByYear(Year);
    return p ? p->NomVal() : -1;
  }

  TCurDateGuard date;
};

TEST_F(PayrollItemsTest, PensionPlanContributionsFromTheSalaries) {
  Salary(Paul, 100000);
  Salary(Mary, 3000);  // below the basic exemption: nothing
  auto* cpp = Created<TRJCPP>(corppools::kPension);
  ASSERT_TRUE(cpp->IsAuto);
  EXPECT_EQ(cpp->Corp, Corp);
  const double M = cpp->MaxEarnings(2025);
  EXPECT_EQ(M, std::round(M / 100) * 100);
  EXPECT_NEAR(PayOf(cpp, 2025), (M - 3500) * 0.0595 + 0.04 * (std::min(100000.0, 1.14 * M) - M), 1e-6);
  EXPECT_EQ(cpp->Pays()->Count(), 1);  // the years without salary get no pay
  EXPECT_EQ(cpp->PayByYear(2025)->ShareVal(Corp), 100);

  // A manual item keeps its pays; switching it back recomputes through the family service.
  cpp->IsAuto = false;
  cpp->ClearPays();
  TModelData::FamilyRun(cpp, TModelData::TFamilyOp::Calculate);
  EXPECT_EQ(cpp->Pays()->Count(), 0);
  cpp->IsAuto = true;
  EXPECT_TRUE(TModelData::FamilyFlag(cpp, TModelData::TFamilyFlag::IsAuto));
  TModelData::FamilyRun(cpp, TModelData::TFamilyOp::Calculate);
  EXPECT_EQ(cpp->Pays()->Count(), 1);
}

TEST_F(PayrollItemsTest, SalaryEndingInTheYearCountsTheMaximumsInPart) {
  TRJEmpSal* s = Salary(Paul, 100000);
  s->SetdtEnd(EncodeDate(2025, 6, 30));
  auto* cpp = Created<TRJCPP>(corppools::kPension);
  const double M = cpp->MaxEarnings(2025);
  EXPECT_NEAR(PayOf(cpp, 2025), PensionContribution(100000, 2025, M, 1.14 * M, false, 6), 1e-6);
  EXPECT_LT(PayOf(cpp, 2025), (M - 3500) * 0.0595);
}

TEST_F(PayrollItemsTest, CorporationsProvinceSetsTheRates) {
  Salary(Paul, 40000);
  const struct {
    std::int32_t Province;
    double Compensation, Pension;
  } cases[] = {{5613, 2.4, 0.0595}, {5614, 2.4, 0.0595}, {894, 1.5, 0.064}, {892, 1.3, 0.0595}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Province);
    Model->Residences->Clear();
    Model->Residences->Add(Corp->ID, 2000, c.Province);
    EXPECT_EQ(Created<TRJWCB>(corppools::kCompensation)->Rate, c.Compensation);
    EXPECT_NEAR(PayOf(Created<TRJCPP>(corppools::kPension), 2025), (40000 - 3500) * c.Pension, 1e-6);
  }
}

TEST_F(PayrollItemsTest, SettingsRoundTripAndTheFixedEstimateMaximum) {
  auto* cpp = Created<TRJCPP>(corppools::kPension);
  cpp->Rate = 1.25;
  cpp->MaxEmplVal = 100;
  cpp->EncodeSpecProps();
  EXPECT_EQ(cpp->SpecProps().Values("Auto"), "1");
  EXPECT_EQ(cpp->SpecProps().Values("MaxEmplVal"), "100");
  cpp->Corp = nullptr;
  cpp->IsAuto = false;
  cpp->DecodeSpecProps();
  EXPECT_EQ(cpp->Corp, Corp);
  EXPECT_TRUE(cpp->IsAuto);
  EXPECT_EQ(cpp->Rate, 1.25);
  EXPECT_EQ(cpp->MaxEmplVal, 2564.0);  // never read back
  // Damaged settings read as defaults.
  cpp->SpecProps().SetText("Corp=abc\nAuto=\nRate=1e999");
  cpp->DecodeSpecProps();
  EXPECT_EQ(cpp->Corp, nullptr);
  EXPECT_FALSE(cpp->IsAuto);
  EXPECT_EQ(cpp->Rate, 0);
}

TEST_F(PayrollItemsTest, InsuranceSkipsShareholdingEmployees) {
  Salary(Paul, 50000);
  Salary(Mary, 50000);
  NewHolding(nullptr, 2020, 2040, {{Mary, 100}});
  auto* ei = Created<TRJEmplIns>(corppools::kInsurance);
  EXPECT_NEAR(PayOf(ei, 2025), 50000 * 0.0232, 1e-6);
}

TEST_F(PayrollItemsTest, CompensationCapsEachEmployeeSalary) {
  Salary(Paul, 80000);
  Salary(Mary, 20000);
  auto* wcb = Created<TRJWCB>(corppools::kCompensation);
  EXPECT_EQ(wcb->Rate, 2.26);  // no residence: the default rate
  EXPECT_NEAR(PayOf(wcb, 2025), (73300 + 20000) * 0.0226, 1e-6);
  // Every year of the item gets a pay, 0 where no salary is paid.
  EXPECT_EQ(wcb->Pays()->Count(), 21);
  EXPECT_EQ(PayOf(wcb, 2024), 0);
  // Its own edit recomputes with the new rate.
  wcb->Rate = 1.0;
  wcb->AfterChildEdit(nullptr);
  EXPECT_NEAR(PayOf(wcb, 2025), 933, 1e-6);
}

TEST_F(PayrollItemsTest, EstimatesAreFlatAndManual) {
  Salary(Paul, 100000);
  auto* ei = Created<TRJEmplInsGeneral>(corppools::kInsuranceEstimate);
  auto* cpp = Created<TRJCPPGE>(corppools::kPensionEstimate);
  for (TRJGrpExp* e : {static_cast<TRJGrpExp*>(ei), static_cast<TRJGrpExp*>(cpp)}) {
    EXPECT_FALSE(e->IsAuto);
    ASSERT_NE(e->PayByYear(2025), nullptr);
    EXPECT_EQ(e->PayByYear(2025)->GraphType, 3);
    EXPECT_EQ(PayOf(e, 2024), -1);  // from the current year on
    EXPECT_NE(e->PayByYear(Corp->LifeExpYear()), nullptr);
  }
  EXPECT_EQ(PayOf(ei, 2025), 914.0);
  EXPECT_EQ(ei->PayByYear(2025)->ShareVal(Corp), 0);  // the premium estimate has no payer
  EXPECT_EQ(PayOf(cpp, 2025), 2564.0);
  EXPECT_EQ(cpp->PayByYear(2025)->ShareVal(Corp), 100);

  // A corporation with a Quebec residence item has the lower insurance estimate.
  AddCorpMoreEntries(*Chart);
  Owned(corpmore::kResQC);
  Model->Residences->Clear();
  Model->Residences->Add(Corp->ID, 2000, corpmore::kResQC);
  EXPECT_EQ(PayOf(Created<TRJEmplInsGeneral>(corppools::kInsuranceEstimate), 2025), 744.0);
}

TEST(PayrollClasses, RegistryRowsAndParents) {
  EXPECT_EQ(ItemClassOf(icl::TRJGrpExp)->ClassParent(), ItemClassOf(icl::TIncomeExpenses));
  for (auto id : {icl::TRJGrpExp, icl::TRJCPP, icl::TRJCPPGE, icl::TRJEmplIns, icl::TRJEmplInsGeneral, icl::TRJWCB})
    EXPECT_FALSE(ItemClassOf(id)->IsPlaceholder()) << ItemClassOf(id)->ClassName();
  EXPECT_EQ(ItemClassRow(112), ItemClassOf(icl::TRJCPP));
  EXPECT_EQ(ItemClassRow(154), ItemClassOf(icl::TRJCPPGE));
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

TEST_F(PayrollItemsTest, FinishedSalaryRefreshesThePayrollExpenses) {
  TRJEmpSal* s = Salary(Paul, 100000);
  auto* wcb = Created<TRJWCB>(corppools::kCompensation);
  EXPECT_NEAR(PayOf(wcb, 2025), 73300 * 0.0226, 1e-6);
  s->PayByYear(2025)->SetNomVal(50000);
  s->SpecProps().SetValue("RETMONTH", "3");
  s->FinishEdit();
  EXPECT_NEAR(PayOf(wcb, 2025), 50000 * 0.0226, 1e-6);
  // The pension plan and insurance items are made for the corporation when it has none.
  auto* ei = ItemAs<TRJEmplIns>(Model->FindByClassOwned({TRJEmplIns::ClassInfo()}, Corp->ID));
  auto* cpp = ItemAs<TRJCPP>(Model->FindByClassOwned({TRJCPP::ClassInfo()}, Corp->ID));
  ASSERT_NE(ei, nullptr);
  ASSERT_NE(cpp, nullptr);
  EXPECT_NEAR(PayOf(ei, 2025), 50000 * 0.0232, 1e-6);
  // The salary ends on the employee's birthday day in the retirement month of its last year.
  EXPECT_EQ(s->dtEnd(), EncodeDateSafe(2040, 3, DayOf(Paul->fBirthday)));
}

TEST_F(PayrollItemsTest, SalaryOfAWindingUpCorporationEndsWithIt) {
  TRJEmpSal* s = Salary(Paul, 100000);
  Corp->WindUp = true;
  Corp->WindUpYear1 = 2030;
  s->FinishEdit();
  EXPECT_LE(s->dtEnd(), Corp->WindUpLifeExp());
  EXPECT_EQ(YearOf(s->dtEnd()), YearOf(Corp->WindUpLifeExp()));
  EXPECT_EQ(MonthOf(s->dtEnd()), MonthOf(Paul->fBirthday));  // no retirement month: the birth month
}

}  // namespace
}  // namespace zqtest
