// The corporation's further contribution plans: the supplementary pension's contributions and
// header, the employee profit-sharing plan that follows the member's salary years, and the group
// retirement savings plan with its own yearly limit.
#include "items/more/ZQFnCorpSERP.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"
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
    item->ItemOwners = std::make_unique<TSharesList>();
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

}  // namespace
}  // namespace zqtest
