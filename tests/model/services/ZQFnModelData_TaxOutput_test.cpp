// A corporation's inventory from its purchases and sales, and the years seen from a participant.
#include <gtest/gtest.h>

#include "foundation/ZQFnDecl_TaxLines.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;

// Runs model calculations on small plans and reads the results back from payments, participant
// years and item properties. CalcInventory takes a business's movements, stored as a pair of
// purchases and sales per year, and rewrites the payments of the inventory item of the same owner.
// The year queries are compared between two products, and CalcProjectedTaxLiability turns tax
// lines and a balance already in the model into a stored property. Inputs must therefore be
// complete before each call.
TEST(Inventory, PurchasesOfTheYearAndWhatLeavesTheFollowingYear) {
  struct Case {
    bool windUp, deleting;
    double cur, next, later, afterWindUp;
  } cases[] = {
      {false, false, 1000, -200, -300, -50},
      {true, false, 1000, -200, -300, 0},   // winding up in 2028: nothing leaves after
      {false, true, 0, 0, 0, 0},            // the business being deleted counts no more
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windUp * 10 + c.deleting);
    zqtest::PlanFixture fx(PROD_RJ);
    TEntry* business = fx.AddEntry(7301, 0, 2);
    fx.AddEntry(-7302, 0, 2, FP_ALL, business);
    fx.AddEntry(-7317, 0, 2);
    auto own = [&](TFinItem* fi) {
      fi->ItemOwners = std::make_unique<TItemOwners>();
      fi->ItemOwners->AddShare(fx.Corp, 100);
      return fi;
    };
    TFinItem* b = own(fx.NewItem(7301));
    // The mark sits on the parent item, yet the movements of its child stop counting too.
    if (c.deleting) b->SpecProps().SetValue("OnDelete", "1");
    TFinItem* moves = own(fx.NewItem(-7302, b));
    TFinItem* inv = own(fx.NewItem(-7317));
    const int y0 = fx.Corp->GetCurrentYear();
    // The first figure counts in its own year and the second a year later with its sign turned:
    // 1000 in y0, then -200 in y0 + 1. The 500 bought in y0 + 1 does not enter that year's -200.
    fx.AddPay(moves, y0, 0, {{fx.Corp, 100}})->SetProps("1000,200");
    fx.AddPay(moves, y0 + 1, 0, {{fx.Corp, 100}})->SetProps("500,300");
    // The unreadable first figure does not spoil the second: -50 still appears in y0 + 6, unless
    // the winding up in y0 + 4 came before.
    fx.AddPay(moves, y0 + 5, 0, {{fx.Corp, 100}})->SetProps("x,50");
    // An old amount that the calculation has to replace, with 1000 or with 0.
    fx.AddPay(inv, y0, 999, {{fx.Corp, 100}});
    fx.Corp->WindUp = c.windUp;
    fx.Corp->WindUpYear1 = y0 + 4;
    fx.Model->CalcInventory();
    // A missing payment and one of zero both read as 0.
    auto nom = [&](int y) { return inv->PayByYear(y) ? inv->PayByYear(y)->NomVal() : 0; };
    EXPECT_EQ(nom(y0), c.cur);
    EXPECT_EQ(nom(y0 + 1), c.next);
    EXPECT_EQ(nom(y0 + 2), c.later);
    EXPECT_EQ(nom(y0 + 6), c.afterWindUp);
    if (!c.deleting) { EXPECT_EQ(inv->SpecProps().Values("CV"), "1000"); }
  }
}

// PROD_KX answers CurYear even for a corporation, while PROD_RJ gives the corporation's own year.
// An unknown ID, -99, falls back to CurYear, and the first year is CurYear for both products.
TEST(ParticipantYears, APersonalPlanAlwaysAnswersThePlansYear) {
  for (TProduct p : {PROD_KX, PROD_RJ}) {
    zqtest::PlanFixture fx(p);
    EXPECT_EQ(fx.Model->GetCurrentYear(fx.Corp->ID), p == PROD_KX ? CurYear : fx.Corp->GetCurrentYear());
    EXPECT_EQ(fx.Model->GetCurrentYear(-99), CurYear);
    EXPECT_EQ(fx.Model->GetFirstYear(fx.Corp->ID), CurYear);
  }
}

}  // namespace

namespace {

using namespace zq;

TEST(ProjectedTaxLiability, DeferredGainsCarryTheTaxTheyCauseUnderTheTabsKey) {
  zqtest::PlanFixture fx;
  TModelData& md = *fx.Model;
  fx.AddEntry(7401, 0, 2);
  TFinItem* gain = fx.NewItem(7401);
  gain->SetAccounts("TI_CGD");
  gain->SetdtStart(EncodeDate(2024, 1, 1));
  gain->SetdtEnd(EncodeDate(2040, 12, 31));
  fx.AddPay(gain, 2030, 100000, {{fx.Paul, 100}});
  TFinItem* other = fx.NewItem(7401);  // a plan of another party, never a tax item
  other->SetAccounts("");
  auto line = [&](const char* code, double v) {
    md.lTaxOutput.push_back(std::make_unique<TTaxData>(code, v, TTaxStyleSet{}));
    md.lTaxOutput.back()->Year = 2030;
    md.lTaxOutput.back()->PeopleID = fx.Paul->ID;
  };
  line("P150", 200000);
  line("P34", 40000);
  line("NTFTX", 30000);
  md.Balance->FindOrAdd("TI1")->FindOrAdd(2030)->SetVal(fx.Paul->ID, 200000);
  TFinItemList gains, plans;
  gains.Add(gain);
  gains.Add(other);
  // The last argument, -1, names the property the result goes to, so nothing may appear under
  // Paul's ID although the tax is his.
  md.CalcProjectedTaxLiability(&md, gains, plans, 2030, fx.Paul->ID, -1);
  TIndDblList l;
  l.SetAsString(gain->SpecProps().Values("EST_CG_OT:-1"));
  EXPECT_GT(l.GetVal(2030), 0);
  EXPECT_EQ(gain->SpecProps().IndexOfName("EST_CG_OT:" + std::to_string(fx.Paul->ID)), -1);
  EXPECT_EQ(other->SpecProps().IndexOfName("EST_CG_OT:-1"), -1);
  // Without deferred amounts nothing is written.
  TFinItemList none;
  // Uses Paul's ID as the key, so a stray write would show under a name not used before.
  md.CalcProjectedTaxLiability(&md, none, plans, 2030, fx.Paul->ID, fx.Paul->ID);
  EXPECT_EQ(gain->SpecProps().IndexOfName("EST_CG_OT:" + std::to_string(fx.Paul->ID)), -1);
}

}  // namespace
