// The corporation's further contribution plans: the supplementary pension's contributions and
// header, the employee profit-sharing plan that follows the member's salary years, and the group
// retirement savings plan with its own yearly limit; the supplementary pension's benefits of one
// key employee, paid by the corporation.
#include "items/more/ZQFnCorpSERP.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {
namespace {

using namespace zq;
namespace cp = corppension;

struct CorpSERPTest : ::testing::Test, PlanFixture {
  CorpSERPTest() : PlanFixture(PROD_RJ) { AddCorpPensionEntries(*Chart); }

  // An item of the entry owned by the corporation, its children below it, from 2020 to 2040.
  TFinItem* Make(std::int32_t EntryID) {
    TFinItem* item = NewItem(EntryID);
    item->ItemOwners = std::make_unique<TItemOwners>();
    item->ItemOwners->AddShare(Corp, 100);
    item->SetdtStart(EncodeDate(2020, 1, 1));
    item->SetdtEnd(EncodeDate(2040, 12, 31));
    for (const auto& c : item->Entry()->Children) {
      TFinItem* ch = NewItem(c.get(), item);
      ch->SetdtStart(item->dtStart());
      ch->SetdtEnd(item->dtEnd());
      for (const auto& g : c->Children) NewItem(g.get(), ch)->SetdtEnd(item->dtEnd());
      ch->AfterLoaded();
    }
    item->AfterLoaded();
    return item;
  }
  static TFinItem* Child(TFinItem* Item, std::int32_t EntryID) {
    for (TFinItem* c : Item->Children)
      if (c->Entry()->EntryID == EntryID) return c;
    return nullptr;
  }
};

TEST_F(CorpSERPTest, GroupRetirementSavingsUsesItsOwnLimit) {
  auto* rrsp = ItemAs<TRJRRSP>(Make(cp::kGroupRRSP));
  ASSERT_NE(rrsp, nullptr);
  EXPECT_NEAR(rrsp->MaxConConst(Model.get(), 2024), 31560, 1e-6);
  EXPECT_NEAR(rrsp->MaxConConst(Model.get(), 2025), Model->InflateTaxValue(RRSPDollarLimit, 2025), 1e-6);
  EXPECT_NEAR(rrsp->MaxCon(2025, Paul->ID), RJRRSPMaxConConst(Model.get(), 2025), 1e-6);
  EXPECT_EQ(rrsp->MaxPcntSal, 18);
}

TEST_F(CorpSERPTest, ProfitSharingFollowsTheMembersSalaryYears) {
  auto* s = ItemAs<TRJEmpSal>(Make(corppools::kSalary));
  s->Corp = Corp;
  s->Employee = Paul;
  AddPay(s, 2026, 50000, {{Corp, 100}});
  AddPay(s, 2028, 50000, {{Corp, 100}});
  auto* epsp = ItemAs<TRJEPSP>(Make(cp::kEPSP));
  ASSERT_NE(epsp, nullptr);
  TFinItem* key = Child(epsp, cp::kEPSP + cp::kKeyEmployee);
  ItemAs<TRJKeyEmplExp>(key)->Employee = Paul;
  AddPay(key, 2026, 1500);
  epsp->Calculate();
  EXPECT_EQ(epsp->dtStart(), EncodeDate(2026, 1, 1));
  EXPECT_EQ(epsp->dtEnd(), EncodeDate(2028, 12, 31));
  ASSERT_NE(epsp->Received->PayByYear(2026), nullptr);
  EXPECT_NEAR(epsp->Received->PayByYear(2026)->NomVal(), 1500, 1e-6);  // no percent caps
  // A shift asked with other dates keeps to the salary years.
  epsp->ShiftDate(EncodeDate(2021, 1, 1), EncodeDate(2035, 12, 31), nullptr, false);
  EXPECT_EQ(epsp->dtStart(), EncodeDate(2026, 1, 1));
}

TEST_F(CorpSERPTest, SupplementaryPensionFindsTheEmployeesBenefits) {
  auto* serp = ItemAs<TRJSERP>(Make(cp::kSERP));
  ASSERT_NE(serp, nullptr);
  EXPECT_EQ(serp->MaxPcntSal, 0);
  TFinItem* key = Child(serp, cp::kSERP + cp::kKeyEmployee);
  ItemAs<TRJKeyEmplExp>(key)->Employee = Paul;
  // The key-employee item's only child is a plain contribution: no benefits.
  EXPECT_EQ(serp->FindKeyEmpBenefits(Paul), nullptr);
  EXPECT_EQ(serp->FindKeyEmpBenefits(Mary), nullptr);
  // Contribution children keep their dates: the salaries set no bounds.
  key->Children.Get(0)->SetdtStart(EncodeDate(2031, 1, 1));
  serp->SetContribBounds(TFinItemList());
  EXPECT_EQ(key->Children.Get(0)->dtStart(), EncodeDate(2031, 1, 1));

  auto* hdr = ItemAs<TRJSERPHdr>(Make(cp::kSERPHdr));
  ASSERT_NE(hdr, nullptr);
  hdr->AfterNewCreated(nullptr);
  EXPECT_EQ(hdr->Corp, Corp);
  EXPECT_TRUE(hdr->Children.Get(0)->ItemClass()->InheritsFrom(ItemClassOf(icl::TRJSERPBenefits)));
}

// The model record comes before the plan so the model can point at it.
struct SERPModelInfo {
  TModelInfoRec Info;
};

// A supplementary-pension header of the corporation for Paul, with its benefits plan: a flat
// pension of 1000 a month from 2035, service from 2000 to 2030.
struct SERPBenefitsTest : ::testing::Test, SERPModelInfo, PlanFixture {
  SERPBenefitsTest() : PlanFixture(PROD_RJ, "", nullptr, &Info) {
    AddCorpPensionEntries(*Chart);
    Hdr = ItemAs<TRJSERPHdr>(NewItem(cp::kSERPHdr));
    Hdr->ItemOwners = std::make_unique<TItemOwners>();
    Hdr->ItemOwners->AddShare(Corp, 100);
    Hdr->Corp = Corp;
    Hdr->Employee = Paul;
    Benefits = ItemAs<TRJSERPBenefits>(NewItem(cp::kSERPHdr + 1, Hdr));
    for (const auto& c : Benefits->Entry()->Children) NewItem(c.get(), Benefits);
    Benefits->AfterLoaded();
    for (int y = 2024; y <= 2060; ++y) AddPay(Benefits->Ownership, y, 0, {{Paul, 100}});
    for (TFinItem* i : {static_cast<TFinItem*>(Benefits), Benefits->RetWD, Benefits->TotalIncome}) {
      i->SetdtStart(EncodeDate(2024, 1, 1));
      i->SetdtEnd(EncodeDate(2060, 12, 31));
    }
    Benefits->BenInpType = 1;
    Benefits->BenCalcType = 3;
    Benefits->FlatBen = 1000;
    Benefits->PlnStartDt = EncodeDate(2000, 1, 1);
    Benefits->PlnEndDt = EncodeDate(2030, 12, 31);
    Benefits->NormRetDt = Benefits->WdStartDt = EncodeDate(2035, 1, 1);
    Benefits->SuccPostVal = 60;
  }
  TRJSERPHdr* Hdr = nullptr;
  TRJSERPBenefits* Benefits = nullptr;
};

TEST_F(SERPBenefitsTest, ThePensionIgnoresServiceAndBecomesTheCorporationsExpense) {
  ASSERT_NE(Benefits, nullptr);
  ASSERT_NE(Benefits->TotalIncome, nullptr);
  EXPECT_TRUE(Benefits->ItemClass()->InheritsFrom(ItemClassOf(icl::TSERP)));
  EXPECT_EQ(Benefits->FindOwner(), Paul);
  EXPECT_EQ(Benefits->MaxDtEnd(), Paul->LifeExp);
  Benefits->CalcRates(false);  // projects the plan
  // Thirty-one years of service leave the yearly flat pension as it is.
  EXPECT_NEAR(Benefits->RetWD->Value(), 12000, 1e-6);
  bool any = false;
  for (TPay* p : *Benefits->TotalIncome->Pays()) {
    const TPay* e = Hdr->PayByYear(p->Year());
    ASSERT_NE(e, nullptr) << p->Year();
    EXPECT_EQ(e->NomVal(), p->NomVal());
    ASSERT_EQ(e->Count(), 1);
    EXPECT_EQ(e->Get(0)->Party, Corp);
    EXPECT_EQ(e->Get(0)->Share, 100);
    any = any || p->NomVal() > 0;
  }
  EXPECT_TRUE(any);
  EXPECT_EQ(Hdr->Pays()->Count(), Benefits->TotalIncome->Pays()->Count());
  // A plain defined benefit plan multiplies the same benefit by the service years.
  EXPECT_NEAR(Benefits->TDBP::ApplyServYears(31, 12000), 31 * 12000, 1e-6);
}

TEST_F(SERPBenefitsTest, ADisabilityAnalysisStopsTheBenefitsInTheYearOfTheEvent) {
  Benefits->ApplyRate();
  const std::int32_t all = Hdr->Pays()->Count();
  ASSERT_GT(all, 0);
  ASSERT_NE(Hdr->PayByYear(2040), nullptr);
  Model->AddInsNeedHdr(NEEDS_RJ_D, Paul, EncodeDate(2038, 5, 1));
  // Outside a disability or critical-illness analysis the event does not count.
  Info.Needs = NEEDS_RJ_L;
  Benefits->ApplyRate();
  EXPECT_EQ(Hdr->Pays()->Count(), all);
  Info.Needs = NEEDS_RJ_D;
  Benefits->ApplyRate();
  EXPECT_NE(Hdr->PayByYear(2038), nullptr);
  EXPECT_EQ(Hdr->PayByYear(2039), nullptr);
  EXPECT_EQ(Hdr->Pays()->Last()->Year(), 2038);
}

TEST_F(SERPBenefitsTest, EmploymentIncomeIsTheEmployeesSalaryAtTheCorporation) {
  auto salary = [&](TParticipant* Employee, double Value) {
    auto* s = ItemAs<TRJEmpSal>(NewItem(corppools::kSalary));
    s->ItemOwners = std::make_unique<TItemOwners>();
    s->ItemOwners->AddShare(Corp, 100);
    s->Corp = Corp;
    s->Employee = Employee;
    s->SetdtStart(EncodeDate(2026, 7, 1));
    s->SetdtEnd(EncodeDate(2040, 12, 31));
    AddPay(s, 2026, Value, {{Corp, 100}});
    AddPay(s, 2027, Value, {{Corp, 100}});
    return s;
  };
  TRJEmpSal* paul = salary(Paul, 50000);
  salary(Mary, 90000);
  paul->Entry()->FPay = FP_DIV;
  TIndDblList full, rated;
  full.FindOrAdd(1999)->Val = 1;  // cleared first
  Benefits->FindEmpIncome({}, true, full);
  Benefits->FindEmpIncome({}, false, rated);
  EXPECT_EQ(full.Count(), 2);
  EXPECT_EQ(full.GetVal(2026), 50000);  // read whole
  EXPECT_EQ(full.GetVal(2027), 50000);
  EXPECT_LT(rated.GetVal(2026), 50000);  // the half year of the start
  EXPECT_EQ(rated.GetVal(2027), 50000);
  EXPECT_EQ(paul->Entry()->FPay, FP_DIV);  // the entry keeps its own proration
  // Without a key-employee parent there is no employee and no income.
  auto* loose = ItemAs<TRJSERPBenefits>(NewItem(cp::kSERPHdr + 1));
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->FindOwner(), nullptr);
  loose->FindEmpIncome({}, true, full);
  EXPECT_TRUE(full.Empty());
}

}  // namespace
}  // namespace zqtest
