// Carrying changed life expectancies into the items: the end-date rule, deletion of items whose
// first-year owners are all dead, employments that keep their day of the year, the order in which
// registered plans are re-dated, rebuilt default pays that keep the user's payers, and the merge
// of a deceased party's living expenses into the partner's.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/loans/ZQFnBusiness.h"
#include "items/plans/ZQFnIPP.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

// Changes a party's life expectancy and checks what ApplyLifeExp makes of the items. The change is
// the difference between LifeExpOld and LifeExp, so a test sets both, builds items with dates,
// owners and pays, runs the call and compares the dates and payers that result. LifeExp works on
// the model of the plan fixture, or on a fresh fixture for each case where one run would spoil the
// next. LifeExpNeeds builds its own needs model and calls the merge of expenses directly. Items
// are created from chart entries, whose class row is looked up here by name.
int LeRow(const char* cls) {
  const int row = ItemClassIndex(ItemClassByName(cls));
  EXPECT_GE(row, 0) << cls;
  return row;
}

class LifeExp : public ::testing::Test {
protected:
  LifeExp() {
    fx.AddEntry(300, LeRow("TGIS"), 2);
    fx.AddEntry(301, LeRow("TEmployee"), 2);
    fx.AddEntry(302, LeRow("TDPSP"), 1);
    fx.AddEntry(303, LeRow("TTFSA"), 1);
    fx.AddEntry(304, LeRow("TRRSP"), 1);
    fx.AddEntry(305, 0, 2)->PayType = -1;
    fx.AddEntry(306, LeRow("TBankAccount"), 2);
    // Paul's life expectancy was 1 June 2040; Mary's did not change.
    fx.Paul->LifeExpOld = EncodeDate(2040, 6, 1);
    // Equal old and new values mean no change, so whatever moves in these tests is due to Paul.
    fx.Mary->LifeExpOld = fx.Mary->LifeExp;
  }
  TFinItem* Item(std::int32_t entryID, const std::string& name, TDateTime start, TDateTime end,
                 std::initializer_list<std::pair<TParty*, double>> owners, TFinItem* parent = nullptr) {
    TFinItem* item = fx.NewItem(entryID, parent);
    item->FName = name;
    item->SetdtStart(start);
    item->SetdtEnd(end);
    // Child items are passed without owners; they hang on the owners of their parent.
    if (owners.size()) {
      item->ItemOwners = std::make_unique<TItemOwners>();
      for (const auto& [p, f] : owners) item->ItemOwners->AddShare(p, f);
    }
    return item;
  }
  // Compares addresses over the whole tree, children included, and does not read through item, so
  // the answer does not depend on the item still existing.
  bool InModel(const TFinItem* item) {
    bool found = false;
    fx.Model->ForEachItem([&](TFinItem* i) { found = found || i == item; });
    return found;
  }
  PlanFixture fx;
};

TEST_F(LifeExp, EndDateRule) {
  struct Case {
    TDateTime start, end;
    int newDeathYear;
    TDateTime wantEnd;  // 0: the item is deleted
  };
  // An end in the old death year 2040 follows the death to 31 December of the new year, later or
  // earlier. An end before it, such as June 2038, stays when Paul lives longer and is cut to the
  // end of 2035 when he dies sooner. An item starting in 2037 would begin after a death in 2035
  // and is deleted.
  const Case cases[] = {
      {EncodeDate(2024, 1, 1), EncodeDate(2040, 12, 31), 2045, EncodeDate(2045, 12, 31)},
      {EncodeDate(2024, 1, 1), EncodeDate(2040, 12, 31), 2035, EncodeDate(2035, 12, 31)},
      {EncodeDate(2024, 1, 1), EncodeDate(2038, 6, 30), 2045, EncodeDate(2038, 6, 30)},
      {EncodeDate(2024, 1, 1), EncodeDate(2038, 6, 30), 2035, EncodeDate(2035, 12, 31)},
      {EncodeDate(2037, 1, 1), EncodeDate(2040, 12, 31), 2035, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(YearOf(c.start)) + " " + std::to_string(c.end) + " -> " +
                 std::to_string(c.newDeathYear));
    // Each case needs a fixture of its own, because a run may delete items and clears LifeExpOld.
    PlanFixture p;
    p.AddEntry(300, LeRow("TGIS"), 2);
    p.Paul->LifeExpOld = EncodeDate(2040, 6, 1);
    p.Paul->LifeExp = EncodeDate(c.newDeathYear, 6, 1);
    TFinItem* item = p.NewItem(300);
    item->SetdtStart(c.start);
    item->SetdtEnd(c.end);
    item->ItemOwners = std::make_unique<TItemOwners>();
    item->ItemOwners->AddShare(p.Paul, 2);
    // Has no owners of its own and still has to end with its parent.
    TFinItem* child = p.NewItem(300, item);
    child->SetdtStart(c.start);
    child->SetdtEnd(c.end);
    TFinItem* other = p.NewItem(300);  // no owners: nothing to measure, its dates stay
    other->SetdtStart(EncodeDate(2024, 1, 1));
    other->SetdtEnd(EncodeDate(2040, 12, 31));
    // Any value other than 0 will do; it makes the reset checked below visible.
    p.Model->Balance->SetDataLastEdit(100);

    p.Model->ApplyLifeExp(false);

    // In this case item and child have been deleted and their pointers must not be used, so only
    // the count and the surviving item are checked.
    if (c.wantEnd == 0) {
      EXPECT_EQ(p.Model->Count(), 1);
      EXPECT_EQ(p.Model->Get(0), other);
    } else {
      ASSERT_EQ(p.Model->Count(), 2);
      EXPECT_EQ(item->dtStart(), c.start);
      EXPECT_EQ(item->dtEnd(), c.wantEnd);
      EXPECT_EQ(child->dtEnd(), c.wantEnd);
    }
    EXPECT_EQ(other->dtEnd(), EncodeDate(2040, 12, 31));
    // These hold for each case, whether the item was re-dated, kept or deleted: the old expectancy
    // is used up, the edit mark is reset and the flag for a run in progress is off again.
    EXPECT_EQ(p.Paul->LifeExpOld, 0);
    EXPECT_EQ(p.Model->Balance->DataLastEdit(), 0);
    EXPECT_FALSE(p.Model->DoingLifeExp.Act);
  }
}

TEST_F(LifeExp, EmploymentKeepsItsDayOfTheYear) {
  struct Case {
    TDateTime end;
    int newDeathYear;
    TDateTime want;
  };
  // Only the year moves, unlike the 31 December of the general rule. 29 February 2040 becomes 28
  // February 2045, as 2045 is not a leap year, and an employment ending in 2038, before the old
  // death year, is left alone.
  const Case cases[] = {
      {EncodeDate(2040, 6, 30), 2045, EncodeDate(2045, 6, 30)},
      {EncodeDate(2040, 6, 30), 2035, EncodeDate(2035, 6, 30)},
      {EncodeDate(2040, 2, 29), 2045, EncodeDate(2045, 2, 28)},
      {EncodeDate(2038, 6, 30), 2045, EncodeDate(2038, 6, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.newDeathYear));
    PlanFixture p;
    p.AddEntry(301, LeRow("TEmployee"), 2);
    p.AddEntry(310, 0, 2);
    p.Paul->LifeExpOld = EncodeDate(2040, 6, 1);
    p.Paul->LifeExp = EncodeDate(c.newDeathYear, 6, 1);
    TFinItem* job = p.NewItem(301);
    job->SetdtStart(EncodeDate(2024, 1, 1));
    job->SetdtEnd(c.end);
    job->ItemOwners = std::make_unique<TItemOwners>();
    job->ItemOwners->AddShare(p.Paul, 2);
    TFinItem* pay = p.NewItem(310, job);  // ends with the employment
    pay->SetdtStart(EncodeDate(2024, 1, 1));
    pay->SetdtEnd(c.end);
    p.Model->ApplyLifeExp(false);
    EXPECT_EQ(job->dtEnd(), c.want);
    EXPECT_EQ(pay->dtEnd(), c.want);
  }
}

TEST_F(LifeExp, RegisteredPlansAreRedatedLockedInFirst) {
  const TDateTime s = EncodeDate(2024, 1, 1), e = EncodeDate(2060, 12, 31);
  Item(302, "DPSP", s, e, {{fx.Paul, 2}});
  Item(303, "TFSA", s, e, {{fx.Paul, 2}});
  // Both 304 items have the same class; only RRSPType tells the locked-in plan from the ordinary
  // one.
  ItemAs<TRRSP>(Item(304, "LIRA", s, e, {{fx.Paul, 2}}))->RRSPType = RRSP_LIRA;
  Item(304, "RRSP", s, e, {{fx.Paul, 2}});

  // The walk meets the plans from the last to the first.
  std::vector<TFinItem*> plans;
  for (int i = fx.Model->Count() - 1; i >= 0; --i) plans.push_back(fx.Model->Get(i));
  // The indexes undo the backward walk, so the input is in the order of creation. The expected
  // result is not its plain reverse, which would put the RRSP before the LIRA.
  std::vector<TFinItem*> listed = {plans[3], plans[2], plans[1], plans[0]};  // DPSP, TFSA, LIRA, RRSP
  TModelData::OrderRetPlansForLifeExp(listed);
  std::vector<std::string> names;
  for (TFinItem* p : listed) names.push_back(p->FName);
  EXPECT_EQ(names, (std::vector<std::string>{"LIRA", "RRSP", "TFSA", "DPSP"}));

  fx.Model->ApplyLifeExp(false);
  // All four plans must come through the run, since re-dating takes them in an order other than
  // that of the model.
  for (TFinItem* p : plans) EXPECT_TRUE(InModel(p)) << p->FName;
}

TEST_F(LifeExp, ContributionsTiedToTheSalaryTakeItsYears) {
  TFinItem* plan = Item(304, "RRSP", EncodeDate(2024, 1, 1), EncodeDate(2060, 12, 31), {{fx.Paul, 2}});
  TFinItem* tied = Item(305, "Tied", EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), {}, plan);
  tied->SpecProps().SetValue("TiedToSal", "1");
  // Same parent and dates as the tied contribution but without the property, so it shows what
  // happens to a contribution that does not follow the salary.
  TFinItem* free = Item(305, "Free", EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), {}, plan);
  TFinItem* job = Item(301, "Job", EncodeDate(2026, 1, 1), EncodeDate(2035, 12, 31), {{fx.Paul, 2}});
  TFinItem* salary = Item(305, "Salary", EncodeDate(2026, 1, 1), EncodeDate(2035, 12, 31), {}, job);
  for (int y = 2026; y <= 2035; ++y) fx.AddPay(salary, y, 1000, {{fx.Paul, 100}});
  // The plan's ownership names its contributor.
  fx.AddEntry(307, -1, 2);
  fx.AddPay(Item(307, "Ownership", EncodeDate(2024, 1, 1), EncodeDate(2060, 12, 31), {}, plan), 2024, 0,
            {{fx.Paul, 100}});
  plan->AfterLoaded();
  ASSERT_TRUE(ItemAs<TRetPlan>(plan) && ItemAs<TEmployee>(job));
  ItemAs<TRetPlan>(plan)->EmpCon = tied;
  ItemAs<TRetPlan>(plan)->YourCon = free;
  ItemAs<TEmployee>(job)->Salary = salary;
  // Stops the test if the plan does not name Paul, the owner of the job; otherwise a wrong date
  // below could stem from a missing contributor.
  ASSERT_EQ(ItemAs<TRetPlan>(plan)->FindContributor(), fx.Paul);

  fx.Model->ApplyLifeExp(false);
  // Both ends move to those of the salary: the start from 2024 to 2026, the end from 2030 to 2035.
  EXPECT_EQ(tied->dtStart(), EncodeDate(2026, 1, 1));
  EXPECT_EQ(tied->dtEnd(), EncodeDate(2035, 12, 31));
  EXPECT_EQ(free->dtEnd(), EncodeDate(2030, 12, 31));

  // Without pays there is no salary to follow, and the tied contribution loses both dates. Old and
  // new expectancy are made equal first, so the loss comes from the salary and not from a changed
  // death year.
  salary->ClearPays();
  fx.Paul->LifeExpOld = fx.Paul->LifeExp;
  fx.Model->ApplyLifeExp(false);
  EXPECT_EQ(tied->dtStart(), 0);
  EXPECT_EQ(tied->dtEnd(), 0);
}

TEST_F(LifeExp, AnIndividualPensionPlanTakesItsDefaultPensionStartAgain) {
  zqtest::AddPensionPlanEntries(*fx.Chart);
  TFinItem* plan =
      Item(zqtest::pensions::kIPP, "IPP", EncodeDate(2024, 1, 1), EncodeDate(2060, 12, 31), {{fx.Paul, 2}});
  ASSERT_NE(ItemAs<TIPP>(plan), nullptr);
  // Stands for a stored start that differs from the default, so the run has to write a new one.
  plan->SpecProps().SetValue("WDSTARTDATE", "0");
  fx.Model->ApplyLifeExp(false);
  // Without employment income the pension starts at 65.
  EXPECT_EQ(plan->SpecProps().Values("WDSTARTDATE"),
            FloatToStrDot(EncodeDate(YearOf(fx.Paul->Birthday()) + 65, 1, 1)));
}

// A life-insurance analysis never lets an owned item outlive the same item of the main plan.
TEST_F(LifeExp, LifeInsuranceKeepsOwnedItemsWithinTheMainPlan) {
  struct Case {
    bool lifeInsurance;
    TDateTime mainEnd;  // 0: no main plan
    TDateTime want;
  };
  // The new end is the earlier of Paul's new death year, 2045, and the end in the main plan, and
  // the second counts only in a life-insurance run with a main plan. A main plan ending in 2050
  // therefore does not stretch the item past 2045.
  const Case cases[] = {
      {false, EncodeDate(2042, 12, 31), EncodeDate(2045, 12, 31)},
      {true, 0, EncodeDate(2045, 12, 31)},
      {true, EncodeDate(2042, 12, 31), EncodeDate(2042, 12, 31)},
      {true, EncodeDate(2050, 12, 31), EncodeDate(2045, 12, 31)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lifeInsurance) + " " + std::to_string(c.mainEnd));
    PlanFixture main;
    PlanFixture needs;
    needs.Paul->LifeExpOld = EncodeDate(2040, 6, 1);
    needs.Paul->LifeExp = EncodeDate(2045, 6, 1);
    TFinItem* car = needs.NewItem(101);
    car->SetdtStart(EncodeDate(2024, 1, 1));
    car->SetdtEnd(EncodeDate(2040, 12, 31));
    car->ItemOwners = std::make_unique<TItemOwners>();
    car->ItemOwners->AddShare(needs.Paul, 2);
    TFinItem* own = needs.NewItem(100, car);
    own->SetdtStart(car->dtStart());
    own->SetdtEnd(car->dtEnd());
    for (int y = 2024; y <= 2040; ++y) needs.AddPay(own, y, 10, {{needs.Paul, 100}});
    // The ownership child is linked by hand and must end on the same day as the car.
    car->Ownership = own;
    TFinItem* mainCar = main.NewItem(101);
    // The two models share no objects; the item of the main plan is matched by its ID, so the IDs
    // have to be equal.
    mainCar->FItemID = car->ItemID();
    mainCar->SetdtEnd(c.mainEnd);
    // Makes the other model the main plan for this case only; null stands for having none.
    TMainPlanModelGuard mainPlan(c.mainEnd ? main.Model.get() : nullptr);

    needs.Model->ApplyLifeExp(c.lifeInsurance);
    EXPECT_EQ(car->dtEnd(), c.want);
    EXPECT_EQ(own->dtEnd(), c.want);
  }
}

TEST_F(LifeExp, RebuiltDefaultPaysKeepTheUsersPayers) {
  fx.Entry(305)->DefPays = true;  // a default item of the entry pays every year
  fx.Paul->LifeExp = EncodeDate(2045, 6, 1);
  TFinItem* item = Item(305, "Rent", EncodeDate(2024, 1, 1), EncodeDate(2065, 12, 31),
                        {{fx.Paul, 4}, {fx.Mary, 4}});
  // The user took the old default (both pay until Paul's death in 2040, then Mary alone), made
  // Paul the only payer of 2030 and left 2050 without payers.
  for (int y = 2024; y <= 2065; ++y) {
    TPay* pay = y <= 2040 ? fx.AddPay(item, y, 100, {{fx.Paul, 50}, {fx.Mary, 50}})
                          : fx.AddPay(item, y, 100, {{fx.Mary, 100}});
    // Differs from the old default of 50 and 50, which marks the year as the user's own choice.
    if (y == 2030) {
      pay->Clear();
      pay->AddShare(fx.Paul, 100);
    }
    if (y == 2050) pay->Clear();
  }

  fx.Model->ApplyLifeExp(false);

  // One pay for each year from 2024 to 2065, 42 in all: the rebuild neither drops nor doubles a
  // year.
  ASSERT_EQ(item->Pays()->Count(), 2065 - 2024 + 1);
  EXPECT_EQ(item->PayByYear(2030)->ShareVal(fx.Paul), 100);
  EXPECT_EQ(item->PayByYear(2030)->Count(), 1);
  // 2029 keeps the default split. 2041 and 2045 had Mary alone, and since they matched the old
  // default they take the new one, in which Paul pays until his death in 2045.
  for (int y : {2029, 2041, 2045}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(item->PayByYear(y)->ShareVal(fx.Paul), 50);
    EXPECT_EQ(item->PayByYear(y)->ShareVal(fx.Mary), 50);
  }
  EXPECT_EQ(item->PayByYear(2046)->ShareVal(fx.Mary), 100);
  // An empty payer list is a choice too and is not filled with the default, which would be Mary
  // alone.
  EXPECT_EQ(item->PayByYear(2050)->Count(), 0);
  // The item ends in the year of Mary's death, and hers has not changed.
  EXPECT_EQ(item->dtEnd(), EncodeDate(2065, 12, 31));
}

// A needs model of a life-insurance analysis for Paul (2), whose partner Mary (3) files jointly.
class LifeExpNeeds : public ::testing::Test {
protected:
  LifeExpNeeds() {
    fx.AddEntry(-2337, 0, 2);
    fx.AddEntry(320, LeRow("TLSExp"), 2)->PayType = -1;
    info.Needs = NEEDS_KX_L;
    info.Party = 2;
    md = std::make_unique<TModelData>(PROD_KX, &info, nullptr, nullptr, nullptr, "", fx.Chart.get());
    for (auto [id, born, dies] : {std::tuple{2, 1970, 2060}, std::tuple{3, 1972, 2065}}) {
      auto p = std::make_unique<TParticipant>();
      p->ID = id;
      p->UID = 7000 + id;
      p->fStatus = 1;
      p->fBirthday = EncodeDate(born, 6, 1);
      p->LifeExp = EncodeDate(dies, 6, 1);
      p->SetTaxStatus(1);
      (id == 2 ? paul : mary) = p.get();
      // The raw pointer is taken before the move, which leaves p empty; the participant itself
      // stays at the same address.
      md->Participants.Add(std::move(p));
    }
  }
  // The model goes first, while the info record it points to and the chart of fx still exist. For
  // the same reason both are declared above md.
  ~LifeExpNeeds() override { md.reset(); }
  TFinItem* Item(std::int32_t entryID, TParticipant* owner) {
    // Creates the item by hand because fx.NewItem would put it into the model of the fixture.
    // LastItemID is raised first, so IDs start one above it.
    auto made = ItemClassForEntry(fx.Entry(entryID))->Create(fx.Entry(entryID), ++md->LastItemID, md.get());
    TFinItem* item = md->Add(std::move(made));
    item->SetdtStart(EncodeDate(2024, 1, 1));
    item->SetdtEnd(EncodeDate(2065, 12, 31));
    item->ItemOwners = std::make_unique<TItemOwners>();
    item->ItemOwners->AddShare(owner, 2);
    return item;
  }
  // The properties are two numbers separated by a comma, and the merge averages each of them on
  // its own.
  static void Pay(TFinItem* item, int year, double nomVal, const std::string& props) {
    auto pay = std::make_unique<TPay>(year);
    pay->SetNomVal(nomVal);
    pay->SetProps(props);
    item->AddPay(std::move(pay));
  }
  PlanFixture fx;
  TModelInfoRec info;
  std::unique_ptr<TModelData> md;
  TParticipant* paul = nullptr;
  TParticipant* mary = nullptr;
};

TEST_F(LifeExpNeeds, DeceasedExpensesMergeIntoThePartnersWeightedByValue) {
  TFinItem* own = Item(320, paul);
  TFinItem* partner = Item(-2337, mary);
  Pay(own, 2060, 100, "9,9");
  Pay(own, 2061, 3000, "10,70");
  Pay(own, 2062, 0, "8,2");
  Pay(partner, 2060, 500, "1,1");
  Pay(partner, 2061, 1000, "50,30");
  Pay(partner, 2062, 0, "4,6");

  md->MergeIntoPartnerExpenses(own);

  // Paul dies in 2060, and that year still counts as his, so merging starts with 2061.
  EXPECT_EQ(partner->PayByYear(2060)->NomVal(), 500) << "before the death nothing moves";
  EXPECT_EQ(partner->PayByYear(2060)->Props(), "1,1");
  EXPECT_EQ(partner->PayByYear(2061)->NomVal(), 4000);
  // The amounts add up to 4000 and weight the properties: (3000 * 10 + 1000 * 50) / 4000 = 20 and
  // (3000 * 70 + 1000 * 30) / 4000 = 60.
  EXPECT_EQ(partner->PayByYear(2061)->Props(), "20,60");
  // Two zero amounts give no weights, so the plain mean is taken: (8 + 4) / 2 = 6 and (2 + 6) / 2
  // = 4.
  EXPECT_EQ(partner->PayByYear(2062)->Props(), "6,4");

  // The model was given the address of info, so the change takes effect without building it again.
  // A second merge would have raised 2061 from 4000 to 7000.
  info.Party = 3;  // an analysis for Mary: Paul's expenses are not hers to merge
  md->MergeIntoPartnerExpenses(own);
  EXPECT_EQ(partner->PayByYear(2061)->NomVal(), 4000);
}

}  // namespace
