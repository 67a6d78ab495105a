// To-do tasks: year values kept in the linked item's settings and the name of whom a task concerns.
#include <gtest/gtest.h>

#include "items/more/ZQFnToDoData.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;

TEST(ToDoData, YearValuesStartAtTheFirstYearWritten) {
  zqtest::PlanFixture fx;
  fx.AddSampleItems();
  TToDoData task;
  task.FinItem = fx.Account;
  task.SetYearProp("RPT", 2026, "7");
  EXPECT_EQ(fx.Account->SpecProps().Values("RPTY"), "2026");
  EXPECT_EQ(fx.Account->SpecProps().Values("RPT"), ";7");
  EXPECT_EQ(task.GetYearProp("RPT", 2026), "7");
  EXPECT_EQ(task.GetYearProp("RPT", 2025), "");
  task.SetYearProp("RPT", 2028, "9");  // the year between stays empty
  task.SetYearProp("RPT", 0, "all");
  EXPECT_EQ(fx.Account->SpecProps().Values("RPT"), "all;7,,9");
  EXPECT_EQ(task.GetYearProp("RPT", 2028), "9");
  EXPECT_EQ(task.GetYearProp("RPT", -1), "all");
  task.SetYearProp("RPT", 2020, "x");  // before the first year: nothing changes
  EXPECT_EQ(fx.Account->SpecProps().Values("RPT"), "all;7,,9");
}

TEST(ToDoData, DamagedOrMissingFirstYearsReadEmpty) {
  zqtest::PlanFixture fx;
  fx.AddSampleItems();
  TToDoData task;
  EXPECT_EQ(task.GetYearProp("RPT", 2026), "");  // no item
  task.SetYearProp("RPT", 2026, "1");            // no item: nothing to write
  task.FinItem = fx.Account;
  EXPECT_EQ(task.GetYearProp("", 2026), "");
  struct Case {
    const char* rpty;
    const char* expected;
  } cases[] = {{"abc", ""}, {"", ""}, {"2025", "b"}, {"99999999999", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rpty);
    fx.Account->SpecProps().SetValue("RPTY", c.rpty);
    fx.Account->SpecProps().SetValue("RPT", "x;a,b");
    EXPECT_EQ(task.GetYearProp("RPT", 2026), c.expected);
  }
  // A year far beyond the first year does not grow the text without bound.
  fx.Account->SpecProps().SetValue("RPTY", "1");
  task.SetYearProp("RPT", 2000000000, "v");
  EXPECT_EQ(fx.Account->SpecProps().Values("RPT"), "x;a,b");
}

TEST(ToDoData, PartyNameNamesTheOnePrincipal) {
  zqtest::PlanFixture fx;
  struct Case {
    const char* name;
    std::vector<TParty*> persons;
    const char* expected;
  } cases[] = {{"nobody", {}, "Joint"},
               {"two principals", {fx.Paul, fx.Mary}, "Joint"},
               {"a principal and a child", {fx.Kid, fx.Mary}, "Mary"},
               {"a child alone", {fx.Kid}, "Kid"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TToDoData task;
    for (TParty* p : c.persons) task.AddShare(p, 100);
    EXPECT_EQ(task.GetPartyName(), c.expected);
  }
}

}  // namespace
