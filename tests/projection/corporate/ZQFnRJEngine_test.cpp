// The steps built with the year engine, and both runs of a corporation's year through every step.
#include <gtest/gtest.h>

#include "model/ZQFnModelData.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {
namespace {

using namespace zq;

TEST(CorpEngine, TheStepsBuiltWithTheEngine) {
  PlanFixture fx{PROD_RJ};
  TCorpRunContext c{fx.Model.get()};
  c.MapCorpLineAccounts(true);
  for (TAcNum l : WrittenLines()) c.Lines.Account(l)->FindOrAdd(2024);
  fx.Model->Balance->FindOrAdd("E1_JP_AC")->FindOrAdd(2024)->SetVal(300, 70);
  c.YearCalc = 2024;
  c.Lines.SetYear(2024);
  c.SetCurrentParty(fx.Corp);
  c.SetLine(anE1, 30);
  c.SetLine(anT3s2G, 9);
  CorpJointVentureExpenses(c, true);
  CorpClearConnectedDividendLines(c, true);
  EXPECT_EQ(c.LineValue(anE1, -1), 100);
  EXPECT_EQ(c.LineValue(anE1_JP, -1), 70);
  EXPECT_EQ(c.LineValue(anT3s2G, -1), 0);
  EXPECT_EQ(c.LineValue(anT3s260, -1), 0);
  // Every step is built: both runs of the corporation go through without a pending call.
  bool changed = false;
  EXPECT_NO_THROW(CalcCorporationYear(c, true, 0, changed));
  EXPECT_NO_THROW(CalcCorporationYear(c, false, 1, changed));
}

}  // namespace
}  // namespace zqtest
