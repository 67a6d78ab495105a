// A corporation's business through the corporate engine: its net income (gross income less fixed
// expenses, meals and the variable expenses, a yearly percentage of the gross income) is the
// corporation's cash, a net loss its cash out, and its total income (half the meals only) the income
// statement's line of the business's kind of income, and so the corporation's net income for tax.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/CorpusPlansMore.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace zqtest::corpbusiness {
namespace {

using namespace zq;

using namespace wiring;

// The corpus corporations read from File into a model over the corporate chart; the opco's figures.
struct Corp : CorpusPlan {
  explicit Corp(const std::string& File = CorpusFile("corporations")) : CorpusPlan(PROD_RJ, File) {}
  TParty* Opco() { return md().GetParticipantByID(corpus::kOpcoID); }
  double Get(const std::string& Account, std::int32_t Year) {
    return md().Balance->FindVal(Account, Year, corpus::kOpcoID, 0);
  }
};

// The opco's business of the year Year, as the screen adds it: the amounts typed on its children,
// each edit recalculating the business, then the business's own edit.
TFinItem* Business(Corp& C, std::int32_t Year, double Gross, double Fixed, double Meals, double VarPercent) {
  bool found = false;
  TFinItem* b = C.md().AddEntry(nullptr, 677, corpus::kOpcoID, found, false, true);
  if (!b) return nullptr;
  b->ShiftDate(EncodeDate(Year, 1, 1), EncodeDate(Year, 12, 31), nullptr, false);
  if (TFinItem* own = b->Ownership) {
    own->ClearPays();
    corpus::kit::OwnedYears(C.fx, own, C.Opco(), Year);
  }
  for (const auto& [entry, value] : {std::pair{67702, Gross}, {67709, Fixed}, {67710, Meals}, {67711, VarPercent}}) {
    TFinItem* c = ChildOfEntry(b, entry);
    if (!c) {
      ADD_FAILURE() << "no child " << entry;
      continue;
    }
    c->ClearPays();
    C.fx.AddPay(c, Year, value, {{C.Opco(), 100}});
    b->AfterChildEdit(c);
  }
  C.md().CallItemAfterEdit(b);
  return b;
}

// A profitable year and a loss year, each business alone in its year, in one recalculation against
// the plan's own.
TEST(ChartWiringBusiness, ACorporationsBusinessIsItsCashAndItsIncomeStatementsIncome) {
  struct TCase {
    std::int32_t Year;
    double Gross, Fixed, Meals, VarPercent;
    double Net, Total;  // the net income (cash) and the total income (taxed)
  } cases[] = {
      // 30,000 less 5,000, 2,000 of meals and 10 % of the gross: 20,000; half the meals: 21,000.
      {2030, 30000, 5000, 2000, 10, 20000, 21000},
      // 5,000 less 8,000 and 4 %: a loss of 3,200, cash out and the income statement's loss.
      {2034, 5000, 8000, 0, 4, -3200, -3200},
  };
  Corp base;
  base.md().CalcBalance(-1, true, false, true);
  Corp t;
  std::vector<TFinItem*> items;
  for (const TCase& c : cases) items.push_back(Business(t, c.Year, c.Gross, c.Fixed, c.Meals, c.VarPercent));
  t.md().CalcBalance(-1, true, false, true);
  auto moved = [&](const char* Account, std::int32_t Y) { return t.Get(Account, Y) - base.Get(Account, Y); };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.Year);
    ASSERT_NE(items[i], nullptr);
    EXPECT_NEAR(PayOf(ChildOfEntry(items[i], 67704), c.Year), std::max(c.Net, 0.0), 0.01) << "net income";
    EXPECT_NEAR(PayOf(ChildOfEntry(items[i], 67705), c.Year), std::max(-c.Net, 0.0), 0.01) << "net losses";
    EXPECT_NEAR(PayOf(ChildOfEntry(items[i], 67706), c.Year), c.Total, 0.01) << "total income";
    // The cash: income less expenses before the year's tax.
    EXPECT_NEAR(moved("I1", c.Year) - moved("E1", c.Year) + moved("E1_IT", c.Year), c.Net, 0.05 * std::fabs(c.Net));
    EXPECT_NEAR(moved("T125s8044", c.Year), c.Total, 0.01) << "the business's income line";
    EXPECT_NEAR(moved("T125s8000", c.Year), 0, 0.01) << "not also trade sales";
    EXPECT_NEAR(moved("T300", c.Year), c.Total, 0.02 * std::fabs(c.Total)) << "net income for tax";
  }
}

// A plan saved when the business posted its gross income and its expenses (the variable ones as
// their percentages) reads them as the chart posts them now.
TEST(ChartWiringBusiness, APlanSavedWithTheOlderCorporateChartReadsTheBusinessAsTheChartPostsIt) {
  const std::pair<std::int32_t, const char*> older[] = {{67702, "I,T125s8000"}, {67704, ""}, {67705, ""},
                                                        {67709, "E"},           {67710, "E"}, {67711, "E"}};
  TempDir dir;
  const std::string file = dir.Str() + "/FinItems.dat";
  {
    Corp c;
    bool found = false;
    TFinItem* b = c.md().AddEntry(nullptr, 677, corpus::kOpcoID, found, false, true);
    ASSERT_NE(b, nullptr);
    for (const auto& [entry, accounts] : older) {
      ASSERT_NE(ChildOfEntry(b, entry), nullptr) << entry;
      ChildOfEntry(b, entry)->SetAccounts(accounts);
    }
    ASSERT_EQ(c.md().Save(file), TModelData::TSaveResult::Saved);
  }
  Corp c(file);
  TFinItem* b = c.md().FindByEntryIDOwned({677}, corpus::kOpcoID);
  ASSERT_NE(b, nullptr);
  for (const auto& [entry, accounts] : older) {
    TFinItem* child = ChildOfEntry(b, entry);
    ASSERT_NE(child, nullptr) << entry;
    EXPECT_EQ(child->Accounts(), entry == 67704 ? "I" : entry == 67705 ? "E" : "") << entry;
  }
}

}  // namespace
}  // namespace zqtest::corpbusiness
