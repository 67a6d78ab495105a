// Carrying changed participant dates, salaries and retirement ages into the items: residences
// after a birthday change, the owners' date window, dropped payers, a corporate business's saved
// pays, a graduated-rate estate's re-based business pays, contribution plans after a salary edit
// and the quick-plan retirement year.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnCurrent.h"
#include "items/plans/ZQFnDBP.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/loans/ZQFnBusiness.h"
#include "items/loans/ZQFnGovPension.h"
#include "items/loans/ZQFnInsurance.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;
using Op = TModelData::TFamilyOp;
using Role = TModelData::TFamilyChild;

// Returns the class row that AddEntry expects. An unknown name gives a negative row, which is
// reported as a failure but still returned, since a fatal ASSERT cannot be used in a function that
// returns a value.
int AdRow(const char* cls) {
  const int row = ItemClassIndex(ItemClassByName(cls));
  EXPECT_GE(row, 0) << cls;
  return row;
}

// Common ground for the date tests: a plan with one entry per kind of item, a builder for dated
// and owned items, and a lookup by name. Each test changes a participant's date first and then
// hands the old date to the model, which works out from the two what has to move.
class ApplyDates : public ::testing::Test {
protected:
  explicit ApplyDates(TProduct product = PROD_KX) : fx(product) {
    fx.AddEntry(200, AdRow("TResidence"), 2);
    fx.AddEntry(201, AdRow("TGIS"), 2);
    fx.AddEntry(202, AdRow("TPortfolio"), 2);
    fx.AddEntry(203, AdRow("TBusiness"), 1);
    TEntry* gross = fx.AddEntry(204, 0, 2);
    gross->PayType = -1;
    gross->I_B = 1;
    fx.AddEntry(205, AdRow("TInsurance"), 2);
    fx.AddEntry(206, AdRow("TInsuranceUL"), 2);
  }
  // The number beside each owner is an ownership flag, not a percentage: 2 for a sole owner, 4 for
  // a joint principal. An empty list leaves ItemOwners as NewItem made it, which the tests use for
  // children placed under an owned parent.
  TFinItem* Item(std::int32_t entryID, const std::string& name, TDateTime start, TDateTime end,
                 std::initializer_list<std::pair<TParty*, double>> owners, TFinItem* parent = nullptr) {
    TFinItem* item = fx.NewItem(entryID, parent);
    item->FName = name;
    item->SetdtStart(start);
    item->SetdtEnd(end);
    if (owners.size()) {
      item->ItemOwners = std::make_unique<TItemOwners>();
      for (const auto& [p, f] : owners) item->ItemOwners->AddShare(p, f);
    }
    return item;
  }
  // Gives the first item of that name, or nullptr when the model no longer has one. Tests use it
  // to see whether an item was deleted, because a pointer kept from before the change could
  // dangle.
  TFinItem* ByName(const std::string& name) {
    TFinItem* found = nullptr;
    fx.Model->ForEachItem([&](TFinItem* i) {
      // The walk has no early exit, so the check on found is what keeps the first match from being
      // overwritten by a later one.
      if (i->FName == name && !found) found = i;
    });
    return found;
  }
  PlanFixture fx;
};

// Two residences start before the new birthday, in 1970 and 1971. The later of them survives and
// is moved to 1 June 1972, the earlier one is deleted, and the one from 1974 already starts late
// enough to stay as it is.
TEST_F(ApplyDates, LaterBirthdayKeepsOnlyTheLatestEarlierResidence) {
  // Paul was born 1 June 1970 and is now born 1 June 1972.
  const TDateTime oldBirthday = fx.Paul->fBirthday;
  Item(200, "R1970", EncodeDate(1970, 6, 1), EncodeDate(2050, 12, 31), {{fx.Paul, 2}});
  TFinItem* r71 = Item(200, "R1971", EncodeDate(1971, 3, 1), EncodeDate(2050, 12, 31), {{fx.Paul, 2}});
  // The first pay has to travel with the start date, from 1971 to 1972; otherwise the item would
  // have a pay from before it begins.
  fx.AddPay(r71, 1971, 10, {{fx.Paul, 100}});
  fx.AddPay(r71, 1980, 20, {{fx.Paul, 100}});
  Item(200, "R1974", EncodeDate(1974, 1, 1), EncodeDate(2050, 12, 31), {{fx.Paul, 2}});
  fx.Paul->fBirthday = EncodeDate(1972, 6, 1);

  // The two dates are the values before the change, and the two flags say which of them changed:
  // here the birthday did and the life expectancy did not.
  fx.Model->ApplyCreationDate(fx.Paul->ID, oldBirthday, fx.Paul->LifeExp, true, false, 0);

  EXPECT_EQ(ByName("R1970"), nullptr);
  // This check must come before r71 is used again, since the pointer is valid only if the
  // residence was kept.
  ASSERT_NE(ByName("R1971"), nullptr);
  EXPECT_EQ(r71->dtStart(), EncodeDate(1972, 6, 1));
  EXPECT_EQ(r71->Pays()->Get(0)->Year(), 1972);
  ASSERT_NE(ByName("R1974"), nullptr);
  EXPECT_EQ(ByName("R1974")->dtStart(), EncodeDate(1974, 1, 1));
}

// A residence that began on the old birthday is pulled back with it, so no gap opens at the start
// of life: 1 June 1970 becomes 1 February 1968, and the first pay moves from 1970 to 1968.
TEST_F(ApplyDates, EarlierBirthdayMovesTheFirstResidenceBack) {
  const TDateTime oldBirthday = fx.Paul->fBirthday;
  TFinItem* r = Item(200, "R", EncodeDate(1970, 6, 1), EncodeDate(2050, 12, 31), {{fx.Paul, 2}});
  fx.AddPay(r, 1970, 10, {{fx.Paul, 100}});
  fx.Paul->fBirthday = EncodeDate(1968, 2, 1);
  fx.Model->ApplyCreationDate(fx.Paul->ID, oldBirthday, fx.Paul->LifeExp, true, false, 0);
  EXPECT_EQ(r->dtStart(), EncodeDate(1968, 2, 1));
  EXPECT_EQ(r->Pays()->Get(0)->Year(), 1968);
}

// The owners' window on items of a personal plan: sole owners (flag 2) bound the item, joint
// principal owners (flag 4) widen it, only a portfolio may grow past its own dates.
TEST_F(ApplyDates, OwnerWindowOfPersonalItems) {
  struct Case {
    const char* what;
    std::int32_t entry;
    bool jointWithMary;
    TDateTime start, end;
    TDateTime newBirthday, newLifeExp;  // Paul's new dates (0: unchanged)
    TDateTime wantStart, wantEnd;
  };
  // Paul's dates before the change, passed as the old values in each case. They have to agree with
  // the dates the fixture gives him.
  const TDateTime b = EncodeDate(1970, 6, 1), le = EncodeDate(2060, 6, 1);
  const Case cases[] = {
      {"later death does not lengthen", 201, false, EncodeDate(2024, 1, 1), le, 0, EncodeDate(2070, 6, 1),
       EncodeDate(2024, 1, 1), le},
      {"earlier death cuts a sole item", 201, false, EncodeDate(2024, 1, 1), EncodeDate(2058, 12, 31), 0,
       EncodeDate(2050, 6, 1), EncodeDate(2024, 1, 1), EncodeDate(2050, 6, 1)},
      {"earlier death leaves a joint item to the survivor", 201, true, EncodeDate(2024, 1, 1),
       EncodeDate(2064, 12, 31), 0, EncodeDate(2050, 6, 1), EncodeDate(2024, 1, 1), EncodeDate(2064, 12, 31)},
      {"later birth moves a sole item", 201, false, EncodeDate(1971, 1, 1), EncodeDate(2050, 12, 31),
       EncodeDate(1980, 6, 1), 0, EncodeDate(1980, 6, 1), EncodeDate(2050, 12, 31)},
      {"a joint item starts with the earlier birthday", 201, true, EncodeDate(1971, 1, 1),
       EncodeDate(2050, 12, 31), EncodeDate(1980, 6, 1), 0, EncodeDate(1972, 6, 1), EncodeDate(2050, 12, 31)},
      {"an item wholly before the new start collapses onto it", 201, false, EncodeDate(1971, 1, 1),
       EncodeDate(1975, 12, 31), EncodeDate(1980, 6, 1), 0, EncodeDate(1980, 6, 1), EncodeDate(1980, 6, 1)},
      {"a portfolio follows a later death", 202, false, EncodeDate(2024, 1, 1), le, 0,
       EncodeDate(2070, 6, 1), EncodeDate(2024, 1, 1), EncodeDate(2070, 6, 1)},
  };
  // Two rows traced: a sole item of 1971 to 1975 with a new birthday in 1980 lies wholly outside
  // the window, so both its ends become 1 June 1980 and the end never precedes the start. With
  // Mary as joint owner, an item from 1971 starts on her birthday, 1 June 1972, because it is
  // earlier than Paul's new one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh plan for each row, so that Paul's changed dates do not carry over into the next
    // case.
    PlanFixture f;
    f.AddEntry(201, AdRow("TGIS"), 2);
    f.AddEntry(202, AdRow("TPortfolio"), 2);
    TFinItem* item = f.NewItem(c.entry);
    item->FName = "X";
    item->SetdtStart(c.start);
    item->SetdtEnd(c.end);
    item->ItemOwners = std::make_unique<TItemOwners>();
    item->ItemOwners->AddShare(f.Paul, c.jointWithMary ? 4 : 2);
    if (c.jointWithMary) item->ItemOwners->AddShare(f.Mary, 4);
    if (c.newBirthday) f.Paul->fBirthday = c.newBirthday;
    if (c.newLifeExp) f.Paul->LifeExp = c.newLifeExp;
    f.Model->ApplyCreationDate(f.Paul->ID, b, le, c.newBirthday != 0, c.newLifeExp != 0, 0);
    EXPECT_EQ(item->dtStart(), c.wantStart);
    EXPECT_EQ(item->dtEnd(), c.wantEnd);
  }
}

// DoingLifeExp.Act must be down again once the call returns. The portfolio is there to prove that
// the walk really ran: it is the kind of item that may grow, so its end moves to 2070.
TEST_F(ApplyDates, AnEndChangeLowersTheWalkFlagWhenItIsDone) {
  TFinItem* account = Item(202, "P", EncodeDate(2024, 1, 1), fx.Paul->LifeExp, {{fx.Paul, 2}});
  const TDateTime oldEnd = fx.Paul->LifeExp;
  fx.Paul->LifeExp = EncodeDate(2070, 6, 1);
  fx.Model->ApplyCreationDate(fx.Paul->ID, fx.Paul->fBirthday, oldEnd, false, true, 0);
  EXPECT_EQ(account->dtEnd(), EncodeDate(2070, 6, 1));
  EXPECT_FALSE(fx.Model->DoingLifeExp.Act);
}

// Being a payer is separate from being an owner. Mary owns the item, so its dates do not follow
// Paul's death, but his shares after 2058 have to go and hers must make up the whole.
TEST_F(ApplyDates, PayersOutsideTheirLifetimeLeaveItemsTheyDoNotOwn) {
  fx.Entry(100)->SetShow(TFormModeSet{mdEntries});
  // Mary's item that Paul helps to pay for.
  TFinItem* shared = Item(100, "Shared", EncodeDate(2055, 1, 1), EncodeDate(2062, 12, 31), {{fx.Mary, 2}});
  for (int y = 2055; y <= 2062; ++y) fx.AddPay(shared, y, 100, {{fx.Paul, 50}, {fx.Mary, 50}});
  const TDateTime oldEnd = fx.Paul->LifeExp;
  fx.Paul->LifeExp = EncodeDate(2058, 6, 1);
  fx.Model->ApplyCreationDate(fx.Paul->ID, fx.Paul->fBirthday, oldEnd, false, true, 0);
  for (const TPay* p : *shared->Pays()) {
    SCOPED_TRACE(p->Year());
    // The year of death still counts as part of his lifetime, so 2058 keeps the 50/50 split and
    // 2059 is the first year without him.
    if (p->Year() <= 2058) {
      EXPECT_EQ(p->ShareVal(fx.Paul), 50);
    } else {
      // His share is removed from the pay, not merely set to zero, and Mary's rises from 50 to 100
      // so that the pay is still fully covered.
      EXPECT_EQ(p->FindByPartyID(fx.Paul->ID), nullptr);
      EXPECT_EQ(p->ShareVal(fx.Mary), 100);
    }
  }
}

// The same entries and helpers on a corporate plan, where the rules about which owners bound an
// item differ from those of a personal plan.
class ApplyDatesCorporate : public ApplyDates {
protected:
  ApplyDatesCorporate() : ApplyDates(PROD_RJ) {}
};

// Shortening the corporation's life cuts the income's pays after 2090; lengthening it again has to
// bring back the pays that were cut, with their own amounts.
TEST_F(ApplyDatesCorporate, BusinessPaysBeyondAnEarlierEndComeBackWhenItMovesOut) {
  TFinItem* bus = Item(203, "Bus", EncodeDate(2020, 1, 1), EncodeDate(2100, 6, 1), {{fx.Corp, 2}});
  TFinItem* gross = Item(204, "Gross", EncodeDate(2020, 1, 1), EncodeDate(2100, 6, 1), {}, bus);
  // Each pay's amount is its own year. That makes a restored pay distinguishable from a copy of
  // the last remaining one: 2095 must hold 2095, whereas an extension from 2090 would hold 2090.
  for (int y = 2020; y <= 2100; ++y) fx.AddPay(gross, y, y, {{fx.Corp, 100}});
  ASSERT_NE(ItemAs<TBusiness>(bus), nullptr);
  // The income item is also linked to the business through this field; being its child in the item
  // tree is set up separately by the parent argument above.
  ItemAs<TBusiness>(bus)->GrossIncome = gross;

  const TDateTime end2100 = fx.Corp->LifeExp;
  fx.Corp->LifeExp = EncodeDate(2090, 6, 1);
  fx.Model->ApplyCreationDate(fx.Corp->ID, fx.Corp->fBirthday, end2100, false, true, 0);
  EXPECT_EQ(gross->dtEnd(), EncodeDate(2090, 6, 1));
  EXPECT_EQ(gross->GetLastPayYear(), 2090);

  // The business's own period follows its income when the business recalculates.
  bus->SetdtEnd(gross->dtEnd());
  // The corporation's end goes back to its first value, and the shortened end of 2090 is now the
  // old date handed to the model.
  fx.Corp->LifeExp = end2100;
  fx.Model->ApplyCreationDate(fx.Corp->ID, fx.Corp->fBirthday, EncodeDate(2090, 6, 1), false, true, 0);
  EXPECT_EQ(gross->dtEnd(), end2100);
  ASSERT_EQ(gross->GetLastPayYear(), 2100);
  for (int y : {2091, 2095, 2100}) EXPECT_EQ(gross->PayByYear(y)->NomVal(), y) << y;
}

TEST_F(ApplyDatesCorporate, ItemWithoutCorporateOwnersKeepsItsEnd) {
  // Only corporations, trusts and joint ventures bound items of a corporate plan; a person's item
  // keeps its own dates instead of collapsing to an empty window.
  TFinItem* item = Item(201, "Car", EncodeDate(2024, 1, 1), EncodeDate(2060, 12, 31), {{fx.Paul, 2}});
  const TDateTime oldEnd = fx.Paul->LifeExp;
  // The new death in 2050 falls well inside the item's period, so the same change would cut a
  // solely owned item of a personal plan.
  fx.Paul->LifeExp = EncodeDate(2050, 6, 1);
  fx.Model->ApplyCreationDate(fx.Paul->ID, fx.Paul->fBirthday, oldEnd, false, true, 0);
  EXPECT_EQ(item->dtStart(), EncodeDate(2024, 1, 1));
  EXPECT_EQ(item->dtEnd(), EncodeDate(2060, 12, 31));
}

// The same helpers on a trust plan, whose fixture supplies the Trust party used below.
class ApplyDatesTrust : public ApplyDates {
protected:
  ApplyDatesTrust() : ApplyDates(PROD_GQ) {}
};

TEST_F(ApplyDatesTrust, GraduatedRateEstateRebasesBusinessPaysToItsFiscalYear) {
  // An estate created on 15 March 2022: its fiscal year ends in March (M = 3).
  fx.Trust->SetTrClass(TRCLS_TESTAMENTARY);
  fx.Trust->fBirthday = EncodeDate(2022, 3, 15);
  // Set beforehand so that the later check for 0 proves the call cleared it.
  fx.Trust->SetTaxVal(TAX_LIABAUTOPD, 1);
  TEntry* income = fx.AddEntry(210, 0, 2);
  income->Panel = 1;
  income->FPay = FP_ENTRY;
  TFinItem* bus = Item(203, "Bus", EncodeDate(2022, 1, 1), EncodeDate(2040, 12, 31), {{fx.Trust, 2}});
  // The income has no owners or date change of its own; it is reached through the business and
  // must end up with the same start date.
  TFinItem* inc = Item(210, "Inc", EncodeDate(2022, 1, 1), EncodeDate(2040, 12, 31), {}, bus);
  // 1200 x (year - 2021) for 2022 to 2026; no pay in 2027.
  for (int y = 2022; y <= 2026; ++y) fx.AddPay(inc, y, 1200.0 * (y - 2021));

  fx.Model->ApplyThreeYearsLifeExpTW();

  EXPECT_EQ(fx.Trust->LifeExp, EncodeDate(2027, 12, 31));
  EXPECT_EQ(fx.Trust->GetTaxVal(TAX_LIABAUTOPD), 0);
  EXPECT_EQ(bus->dtStart(), EncodeDate(2022, 12, 15));
  EXPECT_EQ(bus->dtEnd(), EncodeDate(2026, 6, 15));
  EXPECT_EQ(inc->dtStart(), bus->dtStart());
  // Each year: 3/12 of its own value and 9/12 of the year before as it was.
  const double want[][2] = {{2022, 1200}, {2023, 2400 * 0.25 + 1200 * 0.75}, {2024, 3600 * 0.25 + 2400 * 0.75},
                            {2025, 4800 * 0.25 + 3600 * 0.75}, {2026, 6000 * 0.25 + 4800 * 0.75},
                            {2027, 6000 * 0.75}};
  for (const auto& w : want) {
    SCOPED_TRACE(w[0]);
    ASSERT_NE(inc->PayByYear(int(w[0])), nullptr);
    EXPECT_DOUBLE_EQ(inc->PayByYear(int(w[0]))->NomVal(), w[1]);
  }
}

// After a salary edit, contributions that stop in 2026 are carried forward. Children of the
// pension plan run to their own end dates, while those of the tax-free account stop at the
// contributor's last year of income, 2034, although that account lasts until 2060.
TEST_F(ApplyDates, SalaryEditExtendsContributionChildren) {
  fx.AddEntry(601, 0, 2);
  fx.AddEntry(500, AdRow("TDCP"), 1);
  fx.AddEntry(2333, AdRow("TTFSA"), 1);
  fx.AddEntry(501, 0, 2)->fHint = "ConOwn";  // the member's contributions
  fx.AddEntry(502, 0, 2)->fHint = "ConEmp";  // the employer's
  fx.AddEntry(503, -1, 2);  // the ownership, whose payer contributes
  TFinItem* salary = Item(601, "Salary", EncodeDate(2024, 1, 1), EncodeDate(2034, 12, 31), {{fx.Paul, 2}});
  for (int y = 2024; y <= 2034; ++y) fx.AddPay(salary, y, 50000, {{fx.Paul, 100}});

  TFinItem* dcp = Item(500, "DCP", EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), {{fx.Paul, 2}});
  TFinItem* mine = Item(501, "Mine", EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), {}, dcp);
  TFinItem* employer = Item(502, "Employer", EncodeDate(2024, 1, 1), EncodeDate(2028, 12, 31), {}, dcp);
  // Paul owns the plan and contributes: his contributions may run to the plan's end.
  fx.AddPay(Item(503, "DcpOwnership", EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), {}, dcp), 2024, 0,
            {{fx.Paul, 100}});
  TFinItem* tfsa = Item(2333, "TFSA", EncodeDate(2024, 1, 1), EncodeDate(2060, 12, 31), {{fx.Paul, 2}});
  TFinItem* tfsaMine = Item(501, "TfsaMine", EncodeDate(2024, 1, 1), EncodeDate(2060, 12, 31), {}, tfsa);
  fx.AddPay(Item(503, "Ownership", EncodeDate(2024, 1, 1), EncodeDate(2060, 12, 31), {}, tfsa), 2024, 0,
            {{fx.Paul, 100}});
  // The amounts differ from year to year, so the checks below can tell a copy of the last pay from
  // a copy of an earlier one.
  for (TFinItem* k : {mine, employer, tfsaMine})
    for (int y = 2024; y <= 2026; ++y) fx.AddPay(k, y, 100 * y, {{fx.Paul, 100}})->SetNode(true);
  // Runs once all the children exist. The asserts that follow confirm that each plan has its
  // children in their roles, without which the salary change would have nothing to extend.
  dcp->AfterLoaded();
  tfsa->AfterLoaded();
  ASSERT_EQ(TModelData::FamilyChild(dcp, Role::YourConD), mine);
  ASSERT_EQ(TModelData::FamilyChild(dcp, Role::EmpConD), employer);
  ASSERT_EQ(TModelData::FamilyChild(tfsa, Role::YourConD), tfsaMine);

  {
    // While the import switch is up a salary change must leave the contributions alone. The guard
    // lowers the switch at the closing brace, so the same call made after it does its work.
    TSwitchGuard importing(PreparingForImport, true);
    fx.Model->ApplySalaryChanges(salary);
    EXPECT_EQ(mine->GetLastPayYear(), 2026);
  }
  fx.Model->ApplySalaryChanges(salary);
  // The plan's own recalculation puts the contributions within its limits and their years; each
  // child then takes yearly copies of its last pay (2026) up to its own end.
  for (TFinItem* k : {mine, employer}) {
    SCOPED_TRACE(k->FName);
    // Read after the call, because the recalculation may have moved the child's end. The assert on
    // the next line keeps the loop over the added years from being empty and passing without
    // checking anything.
    const int end = YearOf(k->dtEnd());
    ASSERT_GT(end, 2026);
    EXPECT_EQ(k->GetLastPayYear(), end);
    for (int y = 2027; y <= end; ++y) EXPECT_EQ(k->PayByYear(y)->NomVal(), k->PayByYear(2026)->NomVal()) << y;
  }
  // A tax-free account follows the contributor's last income year, once.
  EXPECT_EQ(tfsaMine->GetLastPayYear(), 2034);
  EXPECT_EQ(tfsaMine->SpecProps().Values("PrevIncomeLastYear"), "2034");
  // 64 is 2034 less Paul's birth year, 1970, so withdrawals are set to begin at his age in the
  // last year of income.
  EXPECT_EQ(tfsa->WDSTART, 64);
  EXPECT_EQ(tfsa->SpecProps().Values("AUTOWDSTART"), "64");
  // A remembered year that differs from 2034 does not start the extension again: the deleted 2034
  // pay stays away, and 2033 remains the last.
  tfsaMine->SpecProps().SetValue("PrevIncomeLastYear", "2030");
  tfsaMine->DeletePayByYear(2034);
  fx.Model->ApplySalaryChanges(salary);
  EXPECT_EQ(tfsaMine->GetLastPayYear(), 2033);
}

// Three calls separate the conditions: without a quick plan nothing moves, the item whose ID is
// passed as the cause keeps its end, and with -1, which names no item, the end is moved.
TEST_F(ApplyDates, RetirementAgeMovesQuickPlanIncomeButNotTheCausingItem) {
  fx.AddEntry(601, 0, 2);
  fx.Paul->RetAge = 60;  // retires in 2030
  TFinItem* salary = Item(601, "Salary", EncodeDate(2024, 1, 1), EncodeDate(2035, 6, 30), {{fx.Paul, 2}});
  fx.Model->SetParticipantRetAgePart1(fx.Paul, -1);
  EXPECT_EQ(salary->dtEnd(), EncodeDate(2035, 6, 30)) << "not a quick plan";

  fx.Model->isQuickPlan = true;
  fx.Model->SetParticipantRetAgePart1(fx.Paul, salary->ItemID());
  EXPECT_EQ(salary->dtEnd(), EncodeDate(2035, 6, 30)) << "the item that caused the change";
  fx.Model->SetParticipantRetAgePart1(fx.Paul, -1);
  // Only the year is replaced, by 1970 + 60 = 2030; the day and month stay at 30 June.
  EXPECT_EQ(salary->dtEnd(), EncodeDate(2030, 6, 30));
}

// Paul retires in 1970 + 62 = 2032 and Mary in 1972 + 61 = 2033. Paul's year has to reach his
// pension's start and his tax-free contributions, and the couple's split year is checked on a
// second model that has a model record.
TEST_F(ApplyDates, RetirementYearReachesPensionsAccountsAndTheSplitYear) {
  fx.AddEntry(1200, AdRow("TDBP"), 2);
  TEntry* tfsaEntry = fx.AddEntry(2333, AdRow("TTFSA"), 1);
  fx.AddEntry(2334, AdRow("TRetPlanCon"), 2, FP_ALL, tfsaEntry)->fHint = "ConOwn";
  fx.AddEntry(2335, -1, 2, FP_ALL, tfsaEntry);  // the ownership, whose payer contributes
  fx.Model->isQuickPlan = true;
  fx.Paul->RetAge = 62;  // 2032
  fx.Mary->RetAge = 61;  // 2033
  TFinItem* dbp = Item(1200, "DBP", EncodeDate(2024, 1, 1), EncodeDate(2060, 12, 31), {{fx.Paul, 2}});
  // The pension plan's start date is the real plan's own field.
  ASSERT_NE(ItemAs<TDBP>(dbp), nullptr);
  // The year differs from the retirement year while the day and month are easy to recognise, so 1
  // April 2035 should become 1 April 2032.
  ItemAs<TDBP>(dbp)->WdStartDt = EncodeDate(2035, 4, 1);
  TFinItem* tfsa = Item(2333, "TFSA", EncodeDate(2024, 1, 1), EncodeDate(2060, 12, 31), {{fx.Paul, 2}});
  // This child ends in 2026, yet its pays are expected to reach 2032, so its own end date does not
  // hold the extension back.
  TFinItem* own = Item(2334, "Own", EncodeDate(2024, 1, 1), EncodeDate(2026, 12, 31), {}, tfsa);
  for (int y = 2024; y <= 2026; ++y) fx.AddPay(own, y, 1000, {{fx.Paul, 100}});
  TFinItem* ownership = Item(2335, "Ownership", EncodeDate(2024, 1, 1), EncodeDate(2060, 12, 31), {}, tfsa);
  fx.AddPay(ownership, 2024, 0, {{fx.Paul, 100}});
  tfsa->AfterLoaded();

  TModelInfoRec info;
  // The record is declared before the model that points to it and so outlives it. The new split
  // year is written into the record, which is why the checks read info and not the model.
  info.SplitPensionStartYear = 2025;
  TModelData md(PROD_KX, &info, nullptr, nullptr, nullptr, "", fx.Chart.get());
  // The split year is a setting of the model record: the fixture model has none, so nothing moves.
  fx.Model->SetParticipantRetAgePart2(fx.Paul, false, false);
  EXPECT_EQ(ItemAs<TDBP>(dbp)->WdStartDt, EncodeDate(2032, 4, 1));
  // The tax-free account's own contributions run to the retirement year.
  EXPECT_EQ(own->GetLastPayYear(), 2032);

  // The second model's list takes ownership of what is added, so it gets copies; the originals
  // stay with the fixture's plan. The copies carry over only the ID, status, birthday and
  // retirement age.
  for (TParticipant* p : {fx.Paul, fx.Mary}) {
    auto c = std::make_unique<TParticipant>();
    c->ID = p->ID;
    c->fStatus = p->fStatus;
    c->fBirthday = p->fBirthday;
    c->RetAge = p->RetAge;
    md.Participants.Add(std::move(c));
  }
  md.isQuickPlan = true;
  md.SetSplitPensionIncomeYear();
  // The result is the later of the two retirement years, Mary's 2033 and not Paul's 2032.
  EXPECT_EQ(info.SplitPensionStartYear, 2033);
  info.SplitPensionStartYear = 0;
  md.SetSplitPensionIncomeYear();
  // A year of 0 means that pensions are not split, so it must not be turned into a real year.
  EXPECT_EQ(info.SplitPensionStartYear, 0) << "no pension splitting";
}

// The families answer the walks for every item: an item that lacks an operation, a role child, a
// date field or a flag does nothing, gives nil or says it has none; the classes that have one
// answer with their own.
TEST(FamilyAnswers, EveryItemAnswersAndTheClassesGiveTheirOwn) {
  PlanFixture fx;
  using Field = TModelData::TFamilyDate;
  TFinItem* plain = fx.NewItem(100);
  // This loop and the two below run from 0 up to a named enumerator, so a value added after that
  // one would go untested until the bound is changed.
  for (int op = 0; op <= int(Op::ClearTransPayVal); ++op) {
    SCOPED_TRACE(op);
    EXPECT_NO_THROW(TModelData::FamilyRun(plain, Op(op), nullptr));
  }
  for (int r = 0; r <= int(Role::TransInContrib); ++r) EXPECT_EQ(TModelData::FamilyChild(plain, Role(r)), nullptr) << r;
  for (int d = 0; d <= int(Field::LoanStart); ++d) {
    // A marker value: when the item lacks the field, the call must return false and also leave the
    // caller's variable untouched.
    TDateTime v = 7;
    EXPECT_FALSE(TModelData::FamilyGetDate(plain, Field(d), v)) << d;
    EXPECT_EQ(v, 7);
    EXPECT_NO_THROW(TModelData::FamilySetDate(plain, Field(d), 9));
  }
  EXPECT_FALSE(TModelData::FamilyFlag(plain, TModelData::TFamilyFlag::IsAuto));

  // The government pensions' start dates, an annuity's purchase, an employment's salary and a
  // policy's premium schedule.
  fx.AddEntry(3200, AdRow("TOAS_CPP"), 2);
  fx.AddEntry(3201, AdRow("TAnnuity"), 2);
  fx.AddEntry(3202, AdRow("TEmployee"), 2);
  fx.AddEntry(3203, AdRow("TInsurance"), 2);
  auto* g = ItemAs<TOAS_CPP>(fx.NewItem(3200));
  auto* annuity = ItemAs<TAnnuity>(fx.NewItem(3201));
  auto* employee = ItemAs<TEmployee>(fx.NewItem(3202));
  auto* policy = ItemAs<TInsurance>(fx.NewItem(3203));
  ASSERT_TRUE(g && annuity && employee && policy);
  // Each row points straight at the member of the item, so the test sees that the setter reached
  // the real field and does not merely agree with the getter.
  struct Case {
    TFinItem* item;
    Field field;
    TDateTime* value;
  } cases[] = {{g, Field::OASStartDate, &g->OASStartDate},
               {g, Field::CPPStartDate, &g->CPPStartDate},
               {annuity, Field::dtPurchase, &annuity->dtPurchase}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.field));
    TModelData::FamilySetDate(c.item, c.field, EncodeDate(2035, 7, 1));
    EXPECT_EQ(*c.value, EncodeDate(2035, 7, 1));
    TDateTime read = 0;
    EXPECT_TRUE(TModelData::FamilyGetDate(c.item, c.field, read));
    EXPECT_EQ(read, EncodeDate(2035, 7, 1));
  }
  // The child is a plain item placed under the employment; assigning the field is what makes the
  // role answer with it.
  employee->Salary = fx.NewItem(100, employee);
  EXPECT_EQ(TModelData::FamilyChild(employee, Role::Salary), employee->Salary);
  policy->Expense = fx.NewItem(100, policy);
  EXPECT_EQ(TModelData::FamilyChild(policy, Role::Expense), policy->Expense);
  // The policy has a child by now, but in another role, so asking for a salary must still give
  // nil.
  EXPECT_EQ(TModelData::FamilyChild(policy, Role::Salary), nullptr);
}

}  // namespace
