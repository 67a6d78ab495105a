// The personal chart's policies, business, share plans, education and child care added to the
// corpus couple as a planner's screens add them, with values, recalculated through the real
// pipeline and the Canadian engine: every value an item holds reaches the figure the engine makes
// of it, by the item's own amount. And every family of the personal chart is swept somewhere, or
// says why not.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnEntries_Default.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/more/ZQFnEducation.h"
#include "items/plans/ZQFnDBP.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace zqtest {
namespace personalrest {
namespace {

using namespace zq;

// The corpus couple's persons: Paul (90,000 of salary to 2034), Mary (60,000 to 2036, the
// lower-income principal), Emma (born June 2015) and Louis (born June 2017, disabled).
constexpr std::int32_t kPaul = 2, kMary = 3, kEmma = 40, kLouis = 41;
// The years the rows are checked in: both work, no automatic withdrawal draws for either.
constexpr std::int32_t kFrom = 2025, kTo = 2034;

using namespace wiring;
// The corpus couple over the default chart.
using Couple = CorpusPlan;

// ---- the settings a planner gives an item on its screen ----

// A pay of a year the item does not hold yet: Value, paid by the payers' shares, its Props the
// screen's extra input.
void Typed(Couple& t, TFinItem* Item, std::int32_t Year, double Value,
           std::initializer_list<std::pair<std::int32_t, double>> Payers, const std::string& Props = "") {
  ASSERT_NE(Item, nullptr);
  ASSERT_EQ(Item->PayByYear(Year), nullptr);
  TPay* p = t.fx.AddPay(Item, Year, Value);
  for (const auto& [id, share] : Payers) p->AddShare(t.Person(id), share);
  p->SetProps(Props);
}

// ---- the rows ----

// Where a child's yearly value goes: the engine's figures of each payer of it, by the payer's
// share of the value times the sign.
struct TGoes {
  std::int32_t Child;                                  // the child's entry (0: the item itself)
  std::vector<std::pair<const char*, double>> Figures;  // account and sign
};

struct TRow {
  std::int32_t Entry;
  const char* Where;  // where the item's values are meant to go, and the rule that sends them
  std::int32_t Owner;
  std::function<void(Couple&, TFinItem*)> Settings;
  std::vector<TGoes> Goes;
  // What the row checks further once the plan is recalculated.
  std::function<void(Couple&, TFinItem*)> After = nullptr;
  TFinItem* Item = nullptr;
};

// The figures every row is checked against, for both principals in every year checked: the
// assets and liabilities of the items (net worth is read from them), their cash income and
// expenses, and total income: the employment income and the other income of the return.
const char* const kFigures[] = {"A", "L", "I", "E", "TI1_GE", "TI1_XX"};

// The couple holding the sweeps' cash reserve, recalculated once: its figure of the year.
double Before(const std::string& Account, std::int32_t Year, std::int32_t ID) {
  TModelData* now = CurrentModel;
  const double v = RecalculatedOnce<ReservedCouple>().Get(Account, Year, ID);
  CurrentModel = now;
  return v;
}

// The rows added for their owners as the screen adds them, their settings given and their edits
// finished, in one recalculation; each figure of each principal and year checked must have moved,
// against the couple holding the sweeps' cash reserve, by what the rows send it.
void CheckRows(std::vector<TRow> rows) {
  RecalculatedOnce<ReservedCouple>();
  Couple t;
  t.HoldsReserve();
  for (TRow& r : rows) {
    SCOPED_TRACE(std::to_string(r.Entry) + " " + r.Where);
    bool found = false;
    r.Item = t.md().AddEntry(nullptr, r.Entry, r.Owner, found, false, true);
    ASSERT_NE(r.Item, nullptr);
    r.Settings(t, r.Item);
    t.md().CallItemAfterEdit(r.Item);
  }
  t.Recalc();
  CurrentModel = &t.md();

  using TKey = std::tuple<std::string, std::int32_t, std::int32_t>;
  std::map<TKey, double> expected;
  std::map<TKey, std::string> from;
  for (const TRow& r : rows) {
    SCOPED_TRACE(std::to_string(r.Entry) + " " + r.Where);
    double held = 0;
    for (const TGoes& g : r.Goes)
      for (std::int32_t y = kFrom; y <= kTo; ++y) {
        held += std::fabs(ValueOf(r.Item, g.Child, y));
        for (std::int32_t id : {kPaul, kMary}) {
          const double v = ValueOf(r.Item, g.Child, y, id);
          for (const auto& [figure, sign] : g.Figures) {
            expected[{figure, y, id}] += sign * v;
            from[{figure, y, id}] += " " + std::to_string(g.Child);
          }
        }
      }
    if (!r.Goes.empty()) {
      EXPECT_GT(held, 0) << "the row holds no value";
    }
  }
  for (const char* figure : kFigures)
    for (std::int32_t y = kFrom; y <= kTo; ++y)
      for (std::int32_t id : {kPaul, kMary}) {
        const TKey key{figure, y, id};
        EXPECT_NEAR(t.Get(figure, y, id) - Before(figure, y, id), expected[key], 0.01)
            << figure << " " << y << " of " << id << " from" << from[key];
      }
  for (TRow& r : rows)
    if (r.After) {
      SCOPED_TRACE(std::to_string(r.Entry) + " " + r.Where);
      r.After(t, r.Item);
    }
  // Net worth follows the items' assets and liabilities and the cash positions.
  for (std::int32_t y = kFrom; y <= kTo; ++y)
    for (std::int32_t id : {kPaul, kMary}) {
      auto moved = [&](const char* a) { return t.Get(a, y, id) - Before(a, y, id); };
      EXPECT_NEAR(moved("NW"), moved("A") - moved("L") + moved("-2268"), 0.01) << y << " of " << id;
    }
}

// ---- child care ----

// A child care expense is the child's item, paid by the parents: the payers' cash expense. Its
// deduction child holds the year's expense within weeks x the weekly limit of the child's age
// (125 from 7 to 16, 0 from 17, 275 for a disabled child) and posts it as the child's claim; the
// return of the lower-income principal (Mary) deducts each child's claim within the yearly limit
// of the child (5,000 from 7 to 16, 11,000 for a disabled child), whoever pays. Paul pays every
// case here, from the cash reserve of the sweeps' couple. Mary draws no automatic withdrawals in
// either plan (she is short of cash in the couple's working years); what her tax saves still moves
// her cash, and with it the gains and losses of her investment account, so her deduction is read
// between her total income and her taxable income.
struct TCare {
  std::int32_t Child;
  std::int32_t Year;
  double Expense;
  int Weeks;
  double Held;     // the deduction child's value
  double Claimed;  // what Mary's return deducts for the child
};

TEST(ChartWiringPersonal, AChildCareExpenseIsDeductedByTheLowerIncomeParentWithinTheChildsLimits) {
  const TCare cases[] = {
      {kEmma, 2025, 6000, 40, 5000, 5000},    // 40 weeks x 125, and her yearly 5,000
      {kEmma, 2026, 3000, 40, 3000, 3000},    // within both limits
      {kEmma, 2027, 4000, 20, 2500, 2500},    // 20 weeks x 125
      {kEmma, 2032, 4000, 40, 0, 0},          // 17 in the year: no limit
      {kLouis, 2028, 12000, 44, 12000, 11000},  // 44 x 275 is above it; his yearly 11,000
      {kLouis, 2029, 2000, 0, 0, 0},          // no weeks given
      {kEmma, 2030, 1000, 10, 1000, 1000},    // both children in one year: the claims add up
      {kLouis, 2030, 2000, 10, 2000, 2000},
  };
  auto noDraws = [](Couple& c) {
    c.Person(kMary)->SetTaxVal(TAX_RETWDAUTO, 0);
    c.Person(kMary)->SetTaxVal(TAX_ASSETWDAUTO, 0);
  };
  ReservedCouple base;
  noDraws(base);
  base.Recalc();
  ReservedCouple t;
  noDraws(t);
  std::map<std::int32_t, TFinItem*> items;
  for (std::int32_t child : {kEmma, kLouis}) {
    bool found = false;
    TFinItem* fi = t.md().AddEntry(nullptr, 6810, child, found, false, true);
    ASSERT_NE(ItemAs<TChildCare>(fi), nullptr);
    ASSERT_NE(ChildOfEntry(fi, -681001), nullptr) << "the deduction child";
    // The screen's default pay is the parents': the case's pays take its place.
    fi->ClearPays();
    for (const TCare& c : cases)
      if (c.Child == child) Typed(t, fi, c.Year, c.Expense, {{kPaul, 100}}, std::to_string(c.Weeks));
    t.md().CallItemAfterEdit(fi);
    items[child] = fi;
  }
  t.Recalc();
  CurrentModel = &t.md();

  std::map<std::int32_t, double> expense, claimed;
  for (const TCare& c : cases) {
    SCOPED_TRACE(std::to_string(c.Child) + " in " + std::to_string(c.Year));
    EXPECT_NEAR(ValueOf(items[c.Child], -681001, c.Year), c.Held, 0.01) << "the deduction child";
    EXPECT_NEAR(t.Get("TD_NI_CH", c.Year, c.Child), c.Held, 0.01) << "the child's claim";
    expense[c.Year] += c.Expense;
    claimed[c.Year] += c.Claimed;
  }
  for (std::int32_t y = kFrom; y <= kTo; ++y) {
    SCOPED_TRACE(y);
    auto moved = [&](const char* a, std::int32_t id) { return t.Get(a, y, id) - base.Get(a, y, id); };
    EXPECT_NEAR(moved("E", kPaul), expense[y], 0.01) << "Paul pays";
    EXPECT_NEAR(moved("E", kMary), 0, 0.01);
    // What lies between Mary's total income and her taxable income: her deductions.
    EXPECT_NEAR(moved("TI1_XX", kMary) - moved("TI1", kMary), claimed[y], 0.01) << "Mary deducts";
    EXPECT_NEAR(moved("TI1", kPaul), 0, 0.01) << "Paul deducts none";
    EXPECT_NEAR(t.Get("TD_NI_CH", y, kPaul) + t.Get("TD_NI_CH", y, kMary), 0, 0.01) << "no parent's claim";
    if (claimed[y] > 0) {
      EXPECT_LT(moved("FTax", kMary), -0.1 * claimed[y]) << "her federal tax falls";
    }
  }
}
// ---- the policies, the business, the share purchase plan and education ----

// A yearly value the planner types into an item's child, paid by Paul, from 2025 to 2030.
void TypedYears(Couple& t, TFinItem* Item, std::int32_t Child, double Value) {
  TFinItem* c = ChildOfEntry(Item, Child);
  ASSERT_NE(c, nullptr) << Child;
  c->ClearPays();
  for (std::int32_t y = 2025; y <= 2030; ++y) Typed(t, c, y, Value, {{kPaul, 100}});
}

// Paul's plan of a share purchase plan: 100 shares of 20 at the start, 5 % of his salary bought
// each year at a discount of 10 %, his employer matching half of it, a dividend of 1 a share.
void SharePlan(TFinItem* Item) {
  auto& sp = Item->SpecProps();
  for (const auto& [key, value] : {std::pair{"Number", "100"}, {"PricePerShare", "20"}, {"Discount", "10"},
                                   {"CONTRIB", "5"}, {"MATCH", "50"}, {"DIVPS", "1"}})
    sp.SetValue(key, value);
  Item->DecodeSpecProps();
}

std::vector<TRow> Rows() {
  return {
      // A business: its net income (gross income less its expenses) is cash; its total income is
      // the income the return taxes, the owner's total income and self-employed earnings. The
      // screen recalculates the business after an edit of its gross income.
      {615, "business: net income I; total income TI1_XX (and TI_BUS)", kPaul,
       [](Couple& t, TFinItem* fi) {
         TypedYears(t, fi, 61502, 30000);
         TypedYears(t, fi, 61509, 5000);
         fi->AfterChildEdit(ChildOfEntry(fi, 61502));
       },
       {{61504, {{"I", 1}}}, {61506, {{"TI1_XX", 1}}}},
       [](Couple& t, TFinItem* fi) {
         for (std::int32_t y : {2025, 2030}) {
           EXPECT_NEAR(ValueOf(fi, 61504, y), 25000, 0.01) << y;
           EXPECT_NEAR(ValueOf(fi, 61506, y), 25000, 0.01) << y;
           EXPECT_NEAR(t.Get("TI_BUS", y, kPaul), 25000, 0.01) << "self-employed earnings " << y;
           EXPECT_GT(t.Get("FTax", y, kPaul) - Before("FTax", y, kPaul), 0.15 * 25000) << y;
         }
       }},
      // Health policies: the premiums the planner types are cash expenses; their benefits follow
      // a claim (the needs analysis's disability, illness or care), none in a plan.
      {1475, "disability policy: premiums E; no benefit without a claim", kPaul,
       [](Couple& t, TFinItem* fi) { TypedYears(t, fi, 147502, 600); }, {{147502, {{"E", 1}}}, {147503, {{"I", 1}}}}},
      {1477, "critical illness policy: premiums E", kPaul,
       [](Couple& t, TFinItem* fi) { TypedYears(t, fi, 147702, 700); }, {{147702, {{"E", 1}}}, {147703, {{"I", 1}}}}},
      {2062, "long-term care policy: premiums E", kPaul,
       [](Couple& t, TFinItem* fi) { TypedYears(t, fi, 206202, 800); }, {{206202, {{"E", 1}}}, {206203, {{"I", 1}}}}},
      // A share purchase plan: the shares held are an investable asset, the employee's
      // contributions cash out, the dividends cash in and taxable (the plan's dividends, not
      // foreign, are grossed up by 15 %), the discount and the employer's part an employment
      // benefit.
      {6210, "share purchase plan: shares A; contributions E; dividends I and TI1_XX; benefit TI1_GE", kPaul,
       [](Couple&, TFinItem* fi) { SharePlan(fi); },
       {{-621001, {{"A", 1}}},
        {-621009, {{"E", 1}}},
        {-621007, {{"I", 1}}},
        {-621008, {{"TI1_XX", 1.15}}},
        {-9317, {{"TI1_GE", 1}}}},
       [](Couple&, TFinItem* fi) {
         EXPECT_NEAR(ValueOf(fi, -621009, 2025), 4500, 0.01) << "5 % of 90,000";
         EXPECT_NEAR(ValueOf(fi, -9317, 2025), 2750, 0.01) << "the discount on 4,500 and the match of 2,250";
       }},
      // A survivor pension: taxable cash income.
      {1449, "survivor pension: I and TI1_XX", kPaul, [](Couple& t, TFinItem* fi) {
         fi->ClearPays();
         for (std::int32_t y = 2025; y <= 2030; ++y) Typed(t, fi, y, 3000, {{kPaul, 100}});
       },
       {{0, {{"I", 1}, {"TI1_XX", 1}}}}},
      // A defined-benefit employer pension: the pension Paul's plan pays him, entered by year
      // from 2030 (his employer's early pension), is taxable cash income and pension income; the
      // plan's value until then is his asset; the member's contributions the plan takes from his
      // salary while he works are his cash expense.
      {1200, "employer pension: the pension I, TI1_XX and pension income TI_PEN1; contributions E", kPaul,
       [](Couple&, TFinItem* fi) {
         auto* plan = ItemAs<TDBP>(fi);
         ASSERT_NE(plan, nullptr);
         plan->isOverride = true;
         plan->OverrideVals = {12000};
         plan->WdStartDt = EncodeDate(2030, 1, 1);
         plan->EncodeSpecProps();
       },
       {{-120001, {{"I", 1}, {"TI1_XX", 1}}}, {-120005, {{"A", 1}}}, {-120002, {{"E", 1}}}},
       [](Couple& t, TFinItem* fi) {
         EXPECT_NEAR(ValueOf(fi, -120001, 2029), 0, 0.01);
         for (std::int32_t y : {2030, 2034}) {
           EXPECT_NEAR(ValueOf(fi, -120001, y), 12000, 0.01) << y;
           EXPECT_NEAR(t.Get("TI_PEN1", y, kPaul) - Before("TI_PEN1", y, kPaul), 12000, 0.01) << "pension income " << y;
         }
       }},
      // Education: Emma's studies, paid by Paul, are his cash expense.
      {6800, "Emma's education: the cost E of the payer", kEmma,
       [](Couple& t, TFinItem* fi) {
         fi->ClearPays();
         Typed(t, fi, 2033, 8000, {{kPaul, 100}});
       },
       {{0, {{"E", 1}}}},
       // The student is the child the item is made for.
       [](Couple&, TFinItem* fi) {
         EXPECT_EQ(fi->SpecProps().Values("OWN"), std::to_string(kEmma));
         EXPECT_EQ(fi->SpecProps().Values("OWNER"), std::to_string(kEmma));
       }},
  };
}

TEST(ChartWiringPersonal, ThePoliciesBusinessSharePlanAndEducationSendTheirValuesWhereTheyBelong) { CheckRows(Rows()); }

// A plan saved when a business's net income posted the taxable business income and its total
// income nothing reads them as the chart posts them now.
TEST(ChartWiringPersonal, APlanSavedWithTheOlderChartTaxesTheBusinesssTotalIncome) {
  const std::pair<std::int32_t, const char*> older[] = {{61504, "I,TI_BUS"}, {61506, ""}};
  TempDir dir;
  const std::string file = dir.Str() + "/FinItems.dat";
  {
    Couple t;
    TFinItem* business = t.md().FindByEntryIDOwned({615}, kMary);
    ASSERT_NE(business, nullptr);
    for (const auto& [entry, accounts] : older) {
      ASSERT_NE(ChildOfEntry(business, entry), nullptr) << entry;
      ChildOfEntry(business, entry)->SetAccounts(accounts);
    }
    ASSERT_EQ(t.md().Save(file), TModelData::TSaveResult::Saved);
  }
  TModelInfoRec info;
  PlanFixture fx(PROD_KX, "", nullptr, &info);
  info.LastEdit = 45000.5;
  fx.Model = std::make_unique<TModelData>(PROD_KX, &info, nullptr, nullptr, nullptr, file, fx.Chart.get());
  fx.Model->Load();
  CurrentModel = fx.Model.get();
  TFinItem* business = fx.Model->FindByEntryIDOwned({615}, kMary);
  ASSERT_NE(business, nullptr);
  EXPECT_EQ(ChildOfEntry(business, 61504)->Accounts(), "I");
  EXPECT_EQ(ChildOfEntry(business, 61506)->Accounts(), "TI_XX,TI_BUS");
}

// ---- every family of the chart ----

// The families of the personal chart without a row here, each with where it is swept or why it
// is not.
struct TElsewhere {
  std::int32_t Entry;
  const char* Where;
};
constexpr const char* kClassed = "ChartWiring.EveryClassedFamilyOfThePersonalChartSendsItsValuesWhereTheyBelong";
constexpr const char* kAnnuities = "ChartWiring.EveryAnnuityTaxesWhatItsTaxableChildrenHold";
constexpr const char* kCorpus = "a plain yearly family the corpus couple holds with values, checked by its record "
                                "(Corpus.TheBalancesAreThoseOfTheRecord)";
constexpr const char* kPolicies =
    "ChartWiringPolicies.EveryLifePolicyPaysItsPremiumsHoldsItsCashValueAndPaysItsBenefitAtTheDeath";
constexpr const char* kDeposits = "ChartWiringAccounts.TheCanadianCouplesAccountsCardsAndLineReachTheirFigures";
constexpr const char* kRegistered = "ChartWiringPlans.EveryRegisteredPlanTaxesWhatItsTaxChildrenHold";
const TElsewhere kElsewhere[] = {
    {948, "the main bank account: the engine's own cash position"},
    {6213, "the joint main bank account: the engine's own cash position"},
    {2232, kClassed}, {1239, kClassed}, {1307, kClassed}, {2333, kClassed}, {1444, kClassed},
    {9860, kClassed}, {9820, kClassed}, {9830, kClassed}, {9800, kClassed}, {9810, kClassed},
    {5098, kClassed}, {9840, kClassed}, {9870, kClassed}, {5000, kClassed}, {5020, kClassed},
    {5040, kClassed}, {5080, kClassed}, {5100, kClassed}, {9400, kClassed}, {9420, kClassed},
    {9440, kClassed},
    {9985, kClassed},  // the plan deductions, made with the plans: the RRSP's and FHSA's rows
    {9100, kAnnuities}, {9130, kAnnuities}, {9160, kAnnuities}, {9190, kAnnuities},
    {1, "ChartWiring.TheSaleOfAResidenceIsTheYearsCashAndKeepsTheNetWorth"},
    {1080, "ChartWiring.TheRentalsNetIncomeIsTaxed"},
    {9982, "ChartWiring.TheGovernmentBenefitsReachTheirOwnLines"},
    {9290, kDeposits}, {9291, kDeposits}, {9292, kDeposits}, {9500, kDeposits},
    {9850, kRegistered},
    {9540, kPolicies}, {9560, kPolicies}, {9580, kPolicies}, {1464, kPolicies},
    {6215, "ChartWiringPolicies.AnOptionsBenefitIsTaxedLessItsDeductionAndItsSharesAreAnAssetSoldAtAGain"},
    {-2483, "the will: what the heirs receive is a memo line, no balance"},
    {880, "where the person lives: no amount"},
    {9900, kCorpus}, {9910, kCorpus}, {9920, kCorpus}, {9930, kCorpus}, {9940, kCorpus}, {9950, kCorpus},
};

TEST(ChartWiringPersonal, EveryFamilyOfTheChartHasARowOrAReason) {
  auto chart = std::make_unique<TEntries>(PROD_KX, "");
  LoadDefaultChart(*chart);
  auto family = [&](std::int32_t Entry) {
    const TEntry* e = chart->GetEntryByID(Entry);
    EXPECT_NE(e, nullptr) << Entry << " is no entry of the chart";
    while (e && e->Parent) e = e->Parent;
    return e ? e->EntryID : 0;
  };
  std::set<std::int32_t> swept, elsewhere;
  for (const TRow& r : Rows()) swept.insert(family(r.Entry));
  swept.insert(family(6810));  // AChildCareExpenseIsDeductedByTheLowerIncomeParentWithinTheChildsLimits
  for (const TElsewhere& e : kElsewhere) {
    EXPECT_EQ(family(e.Entry), e.Entry) << e.Entry << " is no family of the chart";
    EXPECT_EQ(swept.count(e.Entry), 0u) << e.Entry << " has a row here";
    EXPECT_TRUE(elsewhere.insert(e.Entry).second) << e.Entry << " is listed twice";
  }
  for (int i = 0; i < chart->lEntries.Count(); ++i) {
    const TEntry* top = chart->lEntries[i];
    if (top->Parent) continue;
    EXPECT_TRUE(swept.count(top->EntryID) || elsewhere.count(top->EntryID))
        << top->EntryID << " " << top->fName << ": no row and no reason";
  }
}

}  // namespace
}  // namespace personalrest
}  // namespace zqtest
