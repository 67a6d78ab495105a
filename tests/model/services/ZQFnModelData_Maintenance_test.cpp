// Default children, the chart's spec-property defaults, the current-year switch and the sale of
// the principals' homes at the move to a retirement home.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <string>

#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnOwned.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"

namespace {

using namespace zq;

// The index of a class in the item class table, which AddEntry takes as its second argument.
// Looking it up by name keeps the tests independent of the table's order.
int Row(const char* cls) { return ItemClassIndex(ItemClassByName(cls)); }

// Counts direct children only. A child without an entry is skipped, because the null check comes
// before the ID is read.
int ChildrenOf(const TFinItem* fi, std::int32_t entry) {
  int n = 0;
  for (const TFinItem* c : fi->Children) n += c->Entry() && c->Entry()->EntryID == entry;
  return n;
}

TEST(CreateDefChildren, MissingDefaultChildrenOnceAndTheExceptions) {
  zqtest::PlanFixture fx;
  // Entry 105 hangs under entry 100, the entry of the item created below, so it is a candidate for
  // a default child of that item.
  TEntry* stored = fx.AddEntry(105, 0, 2, FP_ALL, fx.Entry(100));
  stored->I_T = 20;
  stored->fHint = "Stored child";
  TFinItem* item = fx.NewItem(100);
  fx.Model->CreateDefChildren(item, false, {}, false);
  EXPECT_EQ(ChildrenOf(item, 105), 1);
  EXPECT_EQ(ChildrenOf(item, 104), 0);  // its entry stores nothing
  // The call can be repeated on the same item: the child from the first call is found and no
  // second one is added.
  fx.Model->CreateDefChildren(item, false, {}, false);
  EXPECT_EQ(ChildrenOf(item, 105), 1);

  // A retirement plan gets no employer-contribution child when the exceptions are checked.
  TEntry* plan = fx.AddEntry(1239, Row("TRRSP"), 2);
  TEntry* con = fx.AddEntry(1240, 0, 2, FP_ALL, plan);
  con->I_T = 20;
  con->fHint = "ConEmp";
  TFinItem* rrsp = fx.NewItem(plan);
  fx.Model->CreateDefChildren(rrsp, true, {}, false);
  EXPECT_EQ(ChildrenOf(rrsp, 1240), 0);
  // The same item with the check switched off does get the child, so it was the exception, not the
  // setup of entry 1240, that held it back above.
  fx.Model->CreateDefChildren(rrsp, false, {}, false);
  EXPECT_EQ(ChildrenOf(rrsp, 1240), 1);
}

TEST(UpdateSetDefSpecProps, ListedKeysTakeTheChartsValues) {
  zqtest::PlanFixture fx;
  fx.Entry(100)->SpecProps.SetValue("Rate", "5");
  fx.Entry(100)->SpecProps.SetValue("Kind", "a");
  TFinItem* item = fx.NewItem(100);
  // Both keys start out different from the chart's, so the result shows which were overwritten:
  // Rate is listed and goes from 7 to 5, Kind is not listed and stays b.
  item->SpecProps().SetValue("Rate", "7");
  item->SpecProps().SetValue("Kind", "b");
  TStringList keys;
  keys.Add("Rate");
  fx.Model->Update_SetDefSpecProps(keys);
  EXPECT_EQ(item->SpecProps().Values("Rate"), "5");
  EXPECT_EQ(item->SpecProps().Values("Kind"), "b");
}

TEST(SwitchCurrentYear, OncePerMonthAndLastYearsSalaries) {
  zqtest::PlanFixture fx;  // today 1 January 2024
  fx.AddEntry(601, 0, 2);
  fx.AddEntry(608, 0, 2);
  TFinItem* salary = fx.NewItem(601);
  salary->ItemOwners = std::make_unique<TItemOwners>();
  salary->ItemOwners->AddShare(fx.Paul, kOwnerFlagOwner);
  fx.AddPay(salary, 2023, 50000, {{fx.Paul, 100}});
  TFinItem* bonus = fx.NewItem(608);
  bonus->ItemOwners = std::make_unique<TItemOwners>();
  bonus->ItemOwners->AddShare(fx.Paul, kOwnerFlagOwner);
  fx.AddPay(bonus, 2023, 3000, {{fx.Paul, 50}, {fx.Mary, 50}});
  // A marker that no pay adds up to: as long as it is still 999, the salaries have not been taken
  // over.
  fx.Paul->LastYearSalaryVal = 999;
  // The same month as today, so the call does nothing; even the later day, the 20th against the
  // 1st, is left as it is.
  fx.Model->LastOpenDate = EncodeDate(2024, 1, 20);
  fx.Model->SwitchCurrentYear();
  EXPECT_EQ(fx.Paul->LastYearSalaryVal, 999);
  EXPECT_EQ(fx.Model->LastOpenDate, EncodeDate(2024, 1, 20));
  // An earlier month lets the switch run. It reads the pays of 2023, the year before the current
  // one, and moves LastOpenDate to today.
  fx.Model->LastOpenDate = EncodeDate(2023, 12, 10);
  fx.Model->SwitchCurrentYear();
  EXPECT_EQ(fx.Paul->LastYearSalaryVal, 50000);
  // Paul's share of the bonus: 50% of 3,000 is 1,500. The salary is wholly his, so it arrives as
  // the full 50,000.
  EXPECT_EQ(fx.Paul->LastYearBonusVal, 1500);
  EXPECT_EQ(fx.Model->LastOpenDate, CurDate);
  EXPECT_FALSE(fx.Model->DoingSwitchCurrentYear.Act);
}

// A home (entry 1) held by Paul and Mary and Mary's move to a retirement home in 2040.
struct HomePlan {
  zqtest::PlanFixture fx;
  // Declared after fx and so destroyed before it: the quiet recalculation calls stay in place
  // until the plan is about to go.
  TRecalcCallsGuard guard{zqtest::QuietRecalcCalls()};
  TFinItem* home = nullptr;
  TFinItem* ownership = nullptr;
  HomePlan() {
    fx.RemoveBodies();
    fx.AddEntry(1, Row("TAsset"), 2);
    fx.AddEntry(-4822, 0, 2);
    home = fx.NewItem(1);
    home->SetdtStart(EncodeDate(2000, 1, 1));
    home->SetdtEnd(EncodeDate(2060, 12, 31));
    home->SpecProps().SetValue("CG", "NO");
    ItemAs<TOwned>(home)->BuySell = home;
    // The pays of this item say who holds the home. None are added here, because each case of the
    // test sets its own shares.
    ownership = fx.NewItem(100, home);
    home->Ownership = ownership;
    TFinItem* move = fx.NewItem(-4822);
    move->ItemOwners = std::make_unique<TItemOwners>();
    move->ItemOwners->AddShare(fx.Mary, kOwnerFlagOwner);
    move->SetdtStart(EncodeDate(2040, 1, 1));
    fx.AddPay(move, 2040, 30000, {{fx.Mary, 100}});
    fx.Mary->SetTaxVal(TAX_RETHOMESELL, 1);
  }
  // The kind and the date of the home's own disposition.
  std::pair<TDspType, TDateTime> Own() const {
    // Decoded afresh from the item at each call, so the result reflects what KXT_SetDspProps last
    // left there.
    TBenef b;
    home->DecodeDisp(&b, -1);
    return {b.DspType, b.DspDate()};
  }
};

TEST(RetirementHomeSale, SoldInTheMoveYearUnlessThePartnerWhoStaysHoldsIt) {
  for (bool paulHolds : {true, false}) {
    SCOPED_TRACE(paulHolds);
    HomePlan t;
    // With half of the home in Paul's hands, the partner who stays still needs it, so Mary's move
    // must not trigger a sale.
    if (paulHolds) t.fx.AddPay(t.ownership, 2040, 0, {{t.fx.Paul, 50}, {t.fx.Mary, 50}});
    else t.fx.AddPay(t.ownership, 2040, 0, {{t.fx.Mary, 100}});
    t.fx.Model->KXT_SetDspProps();
    if (paulHolds) {
      EXPECT_EQ(t.Own().first, DSPNONE);
      EXPECT_EQ(t.home->SpecProps().Values("UNTILLCHANGED_BUYSELLOWN"), "");
      continue;
    }
    EXPECT_EQ(t.Own().first, DSPSELL);
    // The move is dated 1 January 2040, but the sale falls on the last day of that year, well
    // before the home's own end in 2060.
    EXPECT_EQ(t.Own().second, EncodeDate(2040, 12, 31));
    // A search limited to position 0 tests for a prefix: the saved text must start with RETHOME:,
    // whatever follows it.
    EXPECT_EQ(t.home->SpecProps().Values("UNTILLCHANGED_BUYSELLOWN").rfind("RETHOME:", 0), 0u);
    // Switched off: the next call puts the home's dispositions back as they were.
    t.fx.Mary->SetTaxVal(TAX_RETHOMESELL, 0);
    t.fx.Model->KXT_SetDspProps();
    // The home had no DSP text before the first call, so putting it back means an empty value.
    EXPECT_EQ(t.home->SpecProps().Values("DSP"), "");
  }
}

}  // namespace
