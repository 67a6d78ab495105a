// The corporation's pension plan contributions: members' contributions capped by salary percent,
// profit percent and the year's maximum; the plan's dates and the key-employee items around them.
#include "items/corporate/ZQFnCorpPension.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnKeyEmpl.h"
#include "items/corporate/ZQFnRJIPPContrib.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {
namespace {

using namespace zq;
namespace cp = corppension;

struct CorpPensionTest : ::testing::Test, PlanFixture {
  // The chart must hold the pension entries before the first item is made, because Make builds its
  // tree by walking the entry's Children.
  CorpPensionTest() : PlanFixture(PROD_RJ) { AddCorpPensionEntries(*Chart); }

  // An item of the entry with every child entry below it, owned by Owner, from 2020 to 2040.
  TFinItem* Make(std::int32_t EntryID, TParty* Owner = nullptr) {
    TFinItem* item = NewItem(EntryID);
    item->ItemOwners = std::make_unique<TItemOwners>();
    item->ItemOwners->AddShare(Owner ? Owner : Corp, 100);
    // The lambda calls itself to go down the whole entry tree, so it needs a named std::function
    // captured by reference; an auto lambda could not refer to itself.
    std::function<void(TFinItem*)> fill = [&](TFinItem* parent) {
      parent->SetdtStart(EncodeDate(2020, 1, 1));
      parent->SetdtEnd(EncodeDate(2040, 12, 31));
      for (const auto& c : parent->Entry()->Children) fill(NewItem(c.get(), parent));
      // AfterLoaded runs only once the item's children exist and are loaded themselves, so the
      // tree is completed from the leaves up to the item returned.
      parent->AfterLoaded();
    };
    fill(item);
    return item;
  }
  template <class T>
  T* Plan(std::int32_t EntryID) {
    auto* p = ItemAs<T>(Make(EntryID));
    // A wrong item class is reported here but does not stop the test, so the caller still receives
    // the null pointer.
    EXPECT_NE(p, nullptr);
    return p;
  }
  static TFinItem* Child(TFinItem* Item, std::int32_t EntryID) {
    // Only direct children are searched. A pay item two levels down is reached by calling this
    // twice, as the defined-benefit check does.
    for (TFinItem* c : Item->Children)
      if (c->Entry()->EntryID == EntryID) return c;
    return nullptr;
  }
  // The employee's salary at the corporation in the year.
  TRJEmpSal* Salary(TParticipant* Employee, std::int32_t Year, double Value) {
    // The salary is a top-level item of its own, not a child of a plan. Setting Corp and Employee
    // here is what ties it to the plan's members, so call this before the plan is calculated.
    auto* s = ItemAs<TRJEmpSal>(Make(corppools::kSalary));
    s->Corp = Corp;
    s->Employee = Employee;
    AddPay(s, Year, Value, {{Corp, 100}});
    return s;
  }
  // The plan's key-employee item for Employee asking Value (PcntType) in 2025.
  TFinItem* KeyAsk(TRJPPContrib* Plan, TParticipant* Employee, double Value, int PcntType) {
    // Child entries are numbered as the plan's entry plus a fixed offset, so the same helper
    // serves every plan kind that has a key-employee child.
    TFinItem* key = Child(Plan, Plan->Entry()->EntryID + cp::kKeyEmployee);
    ItemAs<TRJKeyEmplExp>(key)->Employee = Employee;
    AddPay(key, 2025, Value);
    // PcntType travels as text in the item's properties and decides how Value is read: 0 is an
    // amount, 1 a percent of salary, 2 a percent of profit.
    key->SpecProps().SetValue("PcntType", std::to_string(PcntType));
    return key;
  }
  static double Received(const TRJPPContrib* Plan, std::int32_t Year, const TParty* Member = nullptr) {
    const TPay* p = Plan->Received->PayByYear(Year);
    // -1 stands for no pay in the year, which keeps it apart from a pay that exists with the
    // amount 0.
    if (!p) return -1;
    // Received keeps one pay per year for all members, and a member's part follows from the share
    // in percent. With 11000 in total and 5000 for Paul, his share is about 45.45.
    return Member ? p->NomVal() * p->ShareVal(Member) / 100 : p->NomVal();
  }
  double Limit(std::int32_t Year) { return Model->InflateTaxValue(MoneyPurchaseLimit, Year); }
};

TEST_F(CorpPensionTest, PlanKindsBindReceivedAndSetTheirCaps) {
  const struct {
    std::int32_t Entry;
    double Sal, Prof;
  } cases[] = {{cp::kDCP, 18, 0}, {cp::kDBP, 18, 0}, {cp::kDPSP, 9, 9}, {cp::kGroupRRSP, 18, 0},
               {cp::kEPSP, 0, 0}, {cp::kSERP, 0, 0}};
  // Each kind is built with its full child tree, so that Received can be bound to the child of
  // that kind's own entry. The profit cap is above 0 for the DPSP entry alone, and the EPSP and
  // SERP entries have both caps at 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry);
    auto* p = Plan<TRJPPContrib>(c.Entry);
    ASSERT_NE(p->Received, nullptr);
    EXPECT_EQ(p->Received->Entry()->EntryID, c.Entry + cp::kReceived);
    EXPECT_EQ(p->MaxPcntSal, c.Sal);
    EXPECT_EQ(p->MaxPcntProf, c.Prof);
  }
  // The other tests take their expected amounts from this same helper and would not notice a wrong
  // limit, so three years are held here to fixed figures.
  EXPECT_NEAR(Limit(2024), 32490, 1e-6);
  EXPECT_NEAR(Limit(2010), 22970, 1e-6);
  EXPECT_NEAR(Limit(2012), 23820, 1e-6);
}

TEST_F(CorpPensionTest, SalaryPercentIsCutToTheCapThenToTheYearsLimit) {
  // With the 18 percent cap, 10 percent of 50000 passes as 5000, while 25 percent is cut to 18,
  // giving 9000. For a salary of 500000 the cap alone would allow 90000, so the year's limit
  // decides.
  const struct {
    double Salary, Percent, Expected;
  } cases[] = {{50000, 10, 5000}, {50000, 25, 9000}, {500000, 25, -1 /* the limit */}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Percent);
    Salary(Paul, 2025, c.Salary);
    auto* dcp = Plan<TRJDCP>(cp::kDCP);
    KeyAsk(dcp, Paul, c.Percent, 1);
    dcp->Calculate();
    const double expected = c.Expected < 0 ? Limit(2025) : c.Expected;
    EXPECT_NEAR(Received(dcp, 2025, Paul), expected, 1e-6);
    // The corporation pays the plan's total.
    ASSERT_NE(dcp->PayByYear(2025), nullptr);
    EXPECT_NEAR(dcp->PayByYear(2025)->NomVal(), expected, 1e-6);
    // Received is shared among the members, but the plan's own pay is borne by the corporation
    // alone.
    EXPECT_EQ(dcp->PayByYear(2025)->ShareVal(Corp), 100);
    // The next case starts without this plan and salary. A salary left behind would give Paul two
    // salaries in 2025, and a plan left behind would be a second one contributing for him.
    Model->DeleteFinItemX(dcp, false, false);
    TFinItemList salaries;
    Model->FindByEntryID(&salaries, {corppools::kSalary}, true);
    for (TFinItem* s : salaries) Model->DeleteFinItemX(s, false, false);
  }
}

TEST_F(CorpPensionTest, KeyEmployeeContributionsFollowTheSalaryYears) {
  TRJEmpSal* s = Salary(Paul, 2025, 50000);
  AddPay(s, 2026, 60000, {{Corp, 100}});
  auto* dcp = Plan<TRJDCP>(cp::kDCP);
  TFinItem* key = KeyAsk(dcp, Paul, 1000, 0);
  // KeyAsk has already added 2025, so the item now asks 1000 in each year from 2024 to 2027, one
  // year more than the salary on either side.
  for (std::int32_t y : {2024, 2026, 2027}) AddPay(key, y, 1000);
  dcp->Calculate();
  // Calculate narrows the item from 2020-2040 to the salary's first and last year. Pays outside
  // that span stay in the list but are disabled, so PayByYear still finds 2024 and 2027.
  EXPECT_EQ(key->dtStart(), EncodeDate(2025, 1, 1));
  EXPECT_EQ(key->dtEnd(), EncodeDate(2026, 12, 31));
  EXPECT_FALSE(key->PayByYear(2024)->Enabled());
  EXPECT_TRUE(key->PayByYear(2026)->Enabled());
  EXPECT_FALSE(key->PayByYear(2027)->Enabled());
  EXPECT_EQ(Received(dcp, 2024), -1);  // outside the enabled years: no pay
  EXPECT_NEAR(Received(dcp, 2026, Paul), 1000, 1e-6);
  EXPECT_EQ(dcp->Pays()->Count(), 2);

  // The pays of a defined-benefit contribution are bounded by its employee's salary too, and
  // count for that employee.
  TFinItem* db = Child(dcp, cp::kDCP + cp::kDBContrib);
  ItemAs<TRJDBPContrib>(db)->Employee = Paul;
  // The pays sit one level below the contribution item, while the employee is set on the
  // contribution itself.
  TFinItem* dbPays = Child(db, cp::kDCP + cp::kDBContribPays);
  AddPay(dbPays, 2026, 500);
  AddPay(dbPays, 2030, 500);
  dcp->Calculate();
  EXPECT_FALSE(dbPays->PayByYear(2030)->Enabled());
  // The 1000 of the key-employee item and the 500 of the defined-benefit item add up for the same
  // member. The 500 asked in 2030 has no salary behind it and produces no pay at all.
  EXPECT_NEAR(Received(dcp, 2026, Paul), 1500, 1e-6);
  EXPECT_EQ(Received(dcp, 2030), -1);
}

TEST_F(CorpPensionTest, GroupAndKeyEmployeesShareTheYearsPay) {
  Salary(Paul, 2025, 100000);
  TFinItem* group = Make(corppools::kGroupPayroll);
  AddPay(group, 2025, 200000, {{Corp, 100}});
  auto* dcp = Plan<TRJDCP>(cp::kDCP);
  KeyAsk(dcp, Paul, 5, 1);  // 5000
  TFinItem* others = Child(dcp, cp::kDCP + cp::kGroupContrib);
  AddPay(others, 2025, 3);  // 3 % of the group payroll: 6000
  others->SpecProps().SetValue("PcntType", "1");
  dcp->Calculate();
  const TPay* r = dcp->Received->PayByYear(2025);
  ASSERT_NE(r, nullptr);
  // 5 percent of Paul's 100000 plus 3 percent of the group's 200000 gives 5000 + 6000 in a single
  // pay, which the shares then split again.
  EXPECT_NEAR(r->NomVal(), 11000, 1e-6);
  EXPECT_NEAR(Received(dcp, 2025, Paul), 5000, 1e-6);
  EXPECT_NEAR(Received(dcp, 2025, NonParty), 6000, 1e-6);  // participant 1: the other employees
}

TEST_F(CorpPensionTest, ProfitPercentNeedsAProfit) {
  Salary(Paul, 2025, 100000);
  auto* dpsp = Plan<TRJDPSP>(cp::kDPSP);
  KeyAsk(dpsp, Paul, 10, 2);
  dpsp->Calculate();  // the plan's own recalculation knows no profit
  // The pay exists with the amount 0; Received would return -1 if it had not been created.
  EXPECT_EQ(Received(dpsp, 2025), 0);
  EXPECT_EQ(dpsp->Received->PayByYear(2025)->ShareVal(Paul), 0);

  TFinItemList grp, emp;
  emp.Add(Model->FindByEntryID({corppools::kSalary}));
  // The profit comes in as an argument, with the salary items in emp and no group payroll in grp.
  // Paul asks 5000, 9 percent of his salary would allow 9000 and 9 percent of the profit allows
  // 4500, so the smallest wins.
  dpsp->CalcIncomeYear(2025, grp, 50000, emp);  // 10 % of 50000, within 9 % of the salary and profit
  EXPECT_NEAR(Received(dpsp, 2025, Paul), 4500, 1e-6);
}

TEST_F(CorpPensionTest, ProfitSharingGetsOnlyWhatTheOtherPlansLeave) {
  Salary(Paul, 2025, 1000000);
  const double half = Limit(2025) / 2;
  auto* dcp = Plan<TRJDCP>(cp::kDCP);
  KeyAsk(dcp, Paul, half, 0);
  auto* dpsp = Plan<TRJDPSP>(cp::kDPSP);
  KeyAsk(dpsp, Paul, 20000, 0);
  // The order matters: the profit-sharing plan subtracts what the other plan has received, so that
  // plan's pays must be calculated first.
  dcp->Calculate();
  dpsp->Calculate();
  ASSERT_EQ(dpsp->lRPPCon->Count(), 1);
  // This plan's own maximum is half the limit, and the other plan has used exactly that amount.
  // Nothing is left for the 20000 asked.
  EXPECT_NEAR(dpsp->MaxConConst(Model.get(), 2025), half, 1e-6);
  EXPECT_EQ(Received(dpsp, 2025), 0);
  EXPECT_EQ(dpsp->Received->PayByYear(2025)->ShareVal(Paul), 0);  // all shares 0 with nothing paid

  // Half the room used elsewhere leaves the other half.
  dcp->Received->PayByYear(2025)->SetNomVal(half / 2);
  // MaxCon reads the other plan's received pays as they stand, so the amount changed by hand
  // counts without a recalculation: half less half / 2 leaves half / 2.
  EXPECT_NEAR(dpsp->MaxCon(2025, Paul->ID), half / 2, 1e-6);
}

TEST_F(CorpPensionTest, ShiftKeepsTheChildrensOwnDatesInside) {
  auto* dcp = Plan<TRJDCP>(cp::kDCP);
  TFinItem* own = Child(dcp, cp::kDCP + cp::kGroupContrib);
  own->SetdtStart(EncodeDate(2025, 1, 1));
  own->SetdtEnd(EncodeDate(2030, 12, 31));
  TFinItem* same = Child(dcp, cp::kDCP + cp::kKeyEmployee);  // the plan's dates
  // A child whose dates equal the plan's moves with the plan. One with dates of its own keeps them
  // as long as they lie inside the new period.
  dcp->ShiftDate(EncodeDate(2022, 1, 1), EncodeDate(2035, 12, 31), nullptr, false);
  EXPECT_EQ(own->dtStart(), EncodeDate(2025, 1, 1));
  EXPECT_EQ(own->dtEnd(), EncodeDate(2030, 12, 31));
  EXPECT_EQ(same->dtStart(), EncodeDate(2022, 1, 1));
  EXPECT_EQ(same->dtEnd(), EncodeDate(2035, 12, 31));
  // A shorter plan cuts the child's own period.
  dcp->ShiftDate(EncodeDate(2026, 1, 1), EncodeDate(2028, 12, 31), nullptr, false);
  // The child's 2025-2030 is cut at both ends to the plan's 2026-2028.
  EXPECT_EQ(own->dtStart(), EncodeDate(2026, 1, 1));
  EXPECT_EQ(own->dtEnd(), EncodeDate(2028, 12, 31));
}

TEST_F(CorpPensionTest, TheFamilyCalculationReachesThePlan) {
  Salary(Paul, 2025, 50000);
  auto* dcp = Plan<TRJDCP>(cp::kDCP);
  KeyAsk(dcp, Paul, 10, 1);
  // The calculation is started through the family run instead of the plan's own method, and must
  // give the same 10 percent of 50000.
  TModelData::FamilyRun(dcp, TModelData::TFamilyOp::Calculate);
  EXPECT_NEAR(Received(dcp, 2025, Paul), 5000, 1e-6);
}

TEST_F(CorpPensionTest, SalaryDatesOfTheKeyEmployee) {
  TRJEmpSal* s = Salary(Paul, 2025, 50000);
  AddPay(s, 2029, 50000, {{Corp, 100}});
  // Mary's earlier salary must not pull the start back to 2021 when the dates are asked for Paul.
  Salary(Mary, 2021, 50000);
  auto* dcp = Plan<TRJDCP>(cp::kDCP);
  // Both begin at a non-zero value so that the reset to 0 on failure can be seen.
  TDateTime start = 1, end = 1;
  EXPECT_FALSE(dcp->GetStartEndSalaryDates(start, end));  // no employee on the key item
  EXPECT_EQ(start, 0);
  ItemAs<TRJKeyEmplExp>(Child(dcp, cp::kDCP + cp::kKeyEmployee))->Employee = Paul;
  ASSERT_TRUE(dcp->GetStartEndSalaryDates(start, end));
  // The range runs from January 1 of the first paid year to December 31 of the last; the years
  // 2026 to 2028 without pay do not break it.
  EXPECT_EQ(start, EncodeDate(2025, 1, 1));
  EXPECT_EQ(end, EncodeDate(2029, 12, 31));
  TFinItemList found;
  dcp->FindKeyEmpCon(found, Paul);
  EXPECT_EQ(found.Count(), 1);
}

// ---------------------------------------------------------------------------------------------
// Key-employee items

TEST_F(CorpPensionTest, KeyEmployeeRetirementSavingsIsCappedBySalaryAndLimit) {
  Salary(Paul, 2025, 100000);
  Salary(Paul, 2026, 1000000);
  auto* rrsp = ItemAs<TRJKeyEmplExpRRSP>(Make(cp::kKeyRRSP));
  ASSERT_NE(rrsp, nullptr);
  AddPay(rrsp, 2025, 20000);
  AddPay(rrsp, 2026, 100000);
  AddPay(rrsp, 2027, 5000);  // no salary that year: nothing
  rrsp->NotifyEdit();
  EXPECT_EQ(rrsp->Employee, nullptr);  // without employee nothing is touched
  EXPECT_EQ(rrsp->PayByYear(2025)->NomVal(), 20000);
  rrsp->Employee = Paul;
  // The edit applies the caps year by year. In 2025, 18 percent of 100000 cuts the 20000 to 18000;
  // in 2026, 18 percent of 1000000 is above the 100000 asked, so the year's maximum decides.
  rrsp->NotifyEdit();
  EXPECT_NEAR(rrsp->PayByYear(2025)->Val(), 18000, 1e-3);
  EXPECT_NEAR(rrsp->PayByYear(2026)->Val(), RJRRSPMaxConConst(Model.get(), 2026), 1e-3);
  EXPECT_NEAR(rrsp->PayByYear(2027)->Val(), 0, 1e-3);
  EXPECT_TRUE(rrsp->PayByYear(2026)->Node());
}

TEST_F(CorpPensionTest, InsuredEventEndsTheKeyEmployeeExpense) {
  auto* k = ItemAs<TRJKeyEmplExp>(Make(corppools::kDBContrib));
  ASSERT_NE(k, nullptr);
  TInsNeedHdr hdr(Paul->UID, EncodeDate(2030, 5, 1));
  k->ApplyInsEvent(&hdr);  // no employee: unchanged
  EXPECT_EQ(k->dtEnd(), EncodeDate(2040, 12, 31));
  k->Employee = Paul;
  k->ApplyInsEvent(&hdr);
  EXPECT_EQ(k->dtStart(), EncodeDate(2020, 1, 1));
  // The expense runs to the end of the event's year, not to the event's day, and its start is
  // untouched.
  EXPECT_EQ(k->dtEnd(), EncodeDate(2030, 12, 31));
}

TEST_F(CorpPensionTest, LossExpenseFromTheCorporationsNeedRecord) {
  auto* l = ItemAs<TRJEmpLossExp>(Make(corppools::kEmplLoss));
  ASSERT_NE(l, nullptr);
  const TDateTime event = EncodeDate(2030, 5, 1);
  // -1 marks an item without pays, so that an amount of 0 in an existing pay can be told from
  // nothing having been built.
  auto values = [&] {
    return std::pair{l->Severance->Pays()->Count() ? l->Severance->Pays()->Get(0)->NomVal() : -1,
                     l->HireCharge->Pays()->Count() ? l->HireCharge->Pays()->Get(0)->NomVal() : -1};
  };
  TInsNeedHdrRJLCorpRec life;
  life.CorpUID = Corp->UID;
  life.HireCharge = 3000;
  l->Init(life, event);
  // The life record sets only a hiring charge, and severance still gets a pay, with the amount 0.
  EXPECT_EQ(values(), (std::pair{0.0, 3000.0}));
  TInsNeedHdrRJCICorpRec ci;
  ci.CorpUID = Corp->UID;
  ci.HireCharge = 2000;
  ci.Severance = 7000;
  l->Init(ci, event);
  // A second Init replaces the first pay of each item; the 3000 from the life record does not
  // remain or add up.
  EXPECT_EQ(values(), (std::pair{7000.0, 2000.0}));
  TInsNeedHdrRJDCorpRec none;  // no corporation in the record
  none.HireCharge = 1;
  none.Severance = 1;
  l->Init(none, event);
  // Without a matching corporation the amounts in the record are ignored, yet the pays are still
  // written as zeros in the year after the event.
  EXPECT_EQ(values(), (std::pair{0.0, 0.0}));
  EXPECT_EQ(l->Severance->Pays()->Get(0)->Year(), 2031);
}

}  // namespace
}  // namespace zqtest
