// The classed families of the personal chart (registered plans and accounts, loans, capital
// assets) added to the corpus couple as a planner's screens add them, with values, recalculated
// through the real pipeline and the Canadian engine: every value an item computes reaches the
// figures the engine makes of it, by the item's own amount.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/loans/ZQFnLoans.h"
#include "items/plans/ZQFnRRIF.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace zqtest {
namespace classed {
namespace {

using namespace zq;

constexpr std::int32_t kPaul = 2, kMary = 3;
// The years the rows are checked in: both work, no automatic withdrawal draws for either.
constexpr std::int32_t kFrom = 2025, kTo = 2034;

using namespace wiring;
// The corpus couple over the default chart.
using Couple = CorpusPlan;

// ---- the settings a planner gives an item on its screen ----

// A withdrawal the planner types for the year, before the plan's withdrawals start.
void Withdraws(Couple& t, TFinItem* Item, std::int32_t Year, double Value) {
  auto* plan = ItemAs<TDCP>(Item);
  ASSERT_NE(plan, nullptr);
  ASSERT_NE(plan->DCPWD, nullptr);
  plan->DCPWD->ClearPays();
  t.fx.AddPay(plan->DCPWD, Year, Value, {{t.Person(kPaul), 100}});
}

// A loan of Value taken on 1 January 2020, paid monthly over Years at 5 %.
void Borrowed(TFinItem* Item, double Value, std::int32_t Years) {
  ASSERT_NE(ItemAs<TMortgage>(Item), nullptr);
  corpus::SetMortgageTerms(Item, Value, Years, 5, RepayBLND);
  ItemAs<TMortgage>(Item)->CalcAll();
}

// A capital asset bought in 2020 for Value, which does not grow.
void Bought(Couple& t, TFinItem* Item, TParticipant* owner, double Value) {
  auto* a = ItemAs<TAsset>(Item);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->BuySell, nullptr);
  if (a->Ownership) {
    a->Ownership->ClearPays();
    for (std::int32_t y = 2020; y <= corpus::kLast; ++y) t.fx.AddPay(a->Ownership, y, 0, {{owner, 100}});
  }
  a->BuySell->SpecProps().SetValue("BUY", FloatToStrDot(Value));
  a->SetValue(Value);
  a->BuySell->SetValue(Value);
  a->BuySell->ClearPays();
  t.fx.AddPay(a->BuySell, 2020, Value, {{owner, 100}});
  a->ApplyRate();
}

// ---- the rows ----

// Where a child's yearly value goes: the engine's figures of the owner it moves, each by the value
// times the sign; a child with no figures is a value the engine sends nowhere.
struct TGoes {
  std::int32_t Child;                                  // the child's entry (0: the item itself)
  std::vector<std::pair<const char*, double>> Figures;  // account and sign
  std::int32_t Person = kPaul;                          // whose figures
};

struct TRow {
  std::int32_t Entry;
  const char* Where;  // where the item's values are meant to go
  std::function<void(Couple&, TFinItem*, TParticipant*)> Settings;
  std::vector<TGoes> Goes;
  std::int32_t Owner = kPaul;
  // What the row checks further once the plan is recalculated.
  std::function<void(Couple&, TFinItem*)> After = nullptr;
  TFinItem* Item = nullptr;
};

// The figures every row is checked against, for both principals in every year checked: the
// assets and liabilities of the items ("A", "L": net worth is read from them), their cash income
// and expenses ("I", "E"), the deductions from total income and the taxable income.
const char* const kFigures[] = {"A", "L", "I", "E", "TD_NI", "TI1"};

std::vector<TRow> Rows() {
  constexpr double kPlanValue = 10000;
  return {
      // Registered plans: the value is an asset; a contribution is cash out and, in a retirement
      // savings plan and a first home account, deducted from total income; a withdrawal is cash
      // in, taxable from a retirement savings plan, not from a tax-free account.
      {1239, "RRSP: value A; contribution E and TD_NI (TI1 down); withdrawal I and TI1",
       [](Couple& t, TFinItem* fi, TParticipant* o) {
         Holds(t, fi, o, kPlanValue);
         Contributes(t, fi, 2025, 1000, t.Person(kPaul));
         Withdraws(t, fi, 2026, 500);
       },
       {{-123901, {{"A", 1}}},
        {-123905, {{"E", 1}, {"TD_NI", 1}, {"TI1", -1}}},
        {-123920, {{"I", 1}, {"TI1", 1}}}}},
      {5098, "Mary's spousal RRSP: value her A; Paul contributes: his E and his TD_NI",
       [](Couple& t, TFinItem* fi, TParticipant* o) {
         Holds(t, fi, o, kPlanValue);
         Contributes(t, fi, 2027, 1000, t.Person(kPaul));
       },
       {{-509801, {{"A", 1}}, kMary}, {-509805, {{"E", 1}, {"TD_NI", 1}, {"TI1", -1}}}},
       kMary},
      {2333, "TFSA: value A; contribution E only; withdrawal I only",
       [](Couple& t, TFinItem* fi, TParticipant* o) {
         Holds(t, fi, o, kPlanValue);
         Contributes(t, fi, 2028, 1000, t.Person(kPaul));
         Withdraws(t, fi, 2029, 500);
       },
       {{-233301, {{"A", 1}}}, {-233305, {{"E", 1}}}, {-233312, {{"I", 1}}}}},
      {9840, "FHSA: value A; contribution E and TD_NI",
       [](Couple& t, TFinItem* fi, TParticipant* o) {
         Holds(t, fi, o, kPlanValue);
         Contributes(t, fi, 2030, 1000, t.Person(kPaul));
       },
       {{-984001, {{"A", 1}}}, {-984005, {{"E", 1}, {"TD_NI", 1}, {"TI1", -1}}}}},
      {1307, "RRIF: value A; its minimum withdrawals I and TI1",
       [](Couple& t, TFinItem* fi, TParticipant* o) { Holds(t, fi, o, kPlanValue); },
       {{-130701, {{"A", 1}}}, {-130706, {{"I", 1}, {"TI1", 1}}}}},
      {9800, "LIF: value A; its withdrawals I and TI1",
       [](Couple& t, TFinItem* fi, TParticipant* o) { Holds(t, fi, o, kPlanValue); },
       {{-980001, {{"A", 1}}}, {-980006, {{"I", 1}, {"TI1", 1}}}}},
      {9810, "LRIF: value A; its withdrawals I and TI1",
       [](Couple& t, TFinItem* fi, TParticipant* o) { Holds(t, fi, o, kPlanValue); },
       {{-981001, {{"A", 1}}}, {-981006, {{"I", 1}, {"TI1", 1}}}}},
      // A contribution as a percentage of the salary follows the owner's salary (90,000 in the
      // year): it is cash out and deducted like one typed in dollars.
      {1239, "RRSP contribution of 5 % of the salary: 4,500, E and TD_NI",
       [](Couple& t, TFinItem* fi, TParticipant* o) {
         Holds(t, fi, o, kPlanValue);
         ContributesPercent(t, fi, 2031, 5, t.Person(kPaul));
       },
       {{-123901, {{"A", 1}}}, {-123905, {{"E", 1}, {"TD_NI", 1}, {"TI1", -1}}}},
       kPaul,
       [](Couple& t, TFinItem* fi) {
         EXPECT_NEAR(t.Get("601", 2031, kPaul), 90000, 0.01);
         EXPECT_NEAR(ValueOf(fi, -123905, 2031), 4500, 0.01) << "5 % of the salary";
       }},
      // The salary is the pensionable earnings of the Canada or Quebec pension plan: Mary's
      // government benefits, added as the screen adds them, pay her a pension from her 65th
      // birthday (June 2037), the same each full year, on her line 1446; her salary is 60,000 a
      // year to 2036. Nothing moves in the years checked.
      {1444, "Mary's CPP/QPP pension of her salary: 1446 from 2037, nothing before",
       [](Couple&, TFinItem*, TParticipant*) {}, {}, kMary,
       [](Couple& t, TFinItem* fi) {
         const double first = ValueOf(fi, 1446, 2038);
         EXPECT_GT(first, 5000) << "the pension of her earnings";
         for (std::int32_t y : {2038, 2045}) {
           EXPECT_NEAR(ValueOf(fi, 1446, y), first, 0.01) << y;
           EXPECT_NEAR(t.Get("1446", y, kMary), first, 0.01) << y;
         }
         EXPECT_NEAR(ValueOf(fi, 1446, kTo), 0, 0.01) << "nothing before 65";
       }},
      {9860, "DPSP: value A", [](Couple& t, TFinItem* fi, TParticipant* o) { Holds(t, fi, o, kPlanValue); }, {{-986001, {{"A", 1}}}}},
      {9820, "DC plan: value A", [](Couple& t, TFinItem* fi, TParticipant* o) { Holds(t, fi, o, kPlanValue); }, {{-982001, {{"A", 1}}}}},
      {9830, "pension plan: value A", [](Couple& t, TFinItem* fi, TParticipant* o) { Holds(t, fi, o, kPlanValue); },
       {{-983001, {{"A", 1}}}}},
      {9870, "RESP: value A; what it pays out cash I (a return of contributions, not taxed)",
       [](Couple& t, TFinItem* fi, TParticipant* o) { Holds(t, fi, o, kPlanValue); },
       {{-987001, {{"A", 1}}}, {-987006, {{"I", 1}}}, {-987009, {{"I", 1}, {"TI1", 1}}}}},
      {2232, "investment account: value A",
       [](Couple& t, TFinItem* fi, TParticipant* o) { Holds(t, fi, o, kPlanValue); }, {{-223201, {{"A", 1}}}}},
      // Loans: what is owed is a liability, the payments cash out (the interest is part of
      // them); a loan made to a person is an asset and its payments cash in, its interest taxed.
      {5000, "mortgage: balance L; principal and interest paid E", [](Couple&, TFinItem* fi, TParticipant*) { Borrowed(fi, 8000, 20); },
       {{5001, {{"L", 1}}}, {5002, {{"E", 1}}}, {5003, {{"E", 1}}}}},
      {5020, "investment loan: balance L; principal and interest paid E", [](Couple&, TFinItem* fi, TParticipant*) { Borrowed(fi, 5000, 15); },
       {{5021, {{"L", 1}}}, {5022, {{"E", 1}}}, {5023, {{"E", 1}}}}},
      {5080, "personal loan: balance L; principal and interest paid E", [](Couple&, TFinItem* fi, TParticipant*) { Borrowed(fi, 4000, 12); },
       {{5081, {{"L", 1}}}, {5082, {{"E", 1}}}, {5083, {{"E", 1}}}}},
      {5100, "student loan: balance L; principal and interest paid E", [](Couple&, TFinItem* fi, TParticipant*) { Borrowed(fi, 3000, 10); },
       {{5101, {{"L", 1}}}, {5102, {{"E", 1}}}, {5103, {{"E", 1}}}}},
      {5040, "loan to a person: balance A; principal and interest received I, the interest TI1",
       [](Couple&, TFinItem* fi, TParticipant*) { Borrowed(fi, 10000, 8); },
       {{5041, {{"A", 1}}}, {5042, {{"I", 1}}}, {5043, {{"I", 1}, {"TI1", 1}}}}},
      // Capital assets: their value is an asset.
      {9400, "cottage: value A", [](Couple& t, TFinItem* fi, TParticipant* o) { Bought(t, fi, o, 150000); }, {{9401, {{"A", 1}}}}},
      {9420, "vehicle: value A (what it loses a year is no cash)",
       [](Couple& t, TFinItem* fi, TParticipant* o) { Bought(t, fi, o, 30000); }, {{9421, {{"A", 1}}}}},
      {9440, "collectibles: value A", [](Couple& t, TFinItem* fi, TParticipant* o) { Bought(t, fi, o, 20000); }, {{9441, {{"A", 1}}}}},
        };
}

// The rows added for their owners as the screen adds them, their settings given and
// their edits finished, in one recalculation; each figure of each principal and year
// checked must have moved, against the couple as it is (its record, or with Reserved the couple
// holding the sweeps' cash reserve, recalculated), by what the rows send it: the items' own
// values, over the years From to To. Each child's value also stands in the balance under its entry.
void CheckRows(std::vector<TRow> rows, std::int32_t From = kFrom, std::int32_t To = kTo, bool Reserved = false) {
  const TRecord record = Recorded();
  ReservedCouple* reserved = Reserved ? &RecalculatedOnce<ReservedCouple>() : nullptr;
  auto was = [&](const std::string& a, std::int32_t y, std::int32_t id) {
    return reserved ? reserved->Get(a, y, id) : Was(record, a, y, id);
  };
  Couple t;
  if (Reserved) t.HoldsReserve();
  for (TRow& r : rows) {
    SCOPED_TRACE(std::to_string(r.Entry) + " " + r.Where);
    bool found = false;
    r.Item = t.md().AddEntry(nullptr, r.Entry, r.Owner, found, false, true);
    ASSERT_NE(r.Item, nullptr);
    r.Settings(t, r.Item, t.Person(r.Owner));
    t.md().CallItemAfterEdit(r.Item);
  }
  t.Recalc();
  CurrentModel = &t.md();

  // What the rows send each figure, and which rows send it.
  using TKey = std::tuple<std::string, std::int32_t, std::int32_t>;
  std::map<TKey, double> expected;
  std::map<TKey, std::string> from;
  std::map<TKey, double> lines;
  for (const TRow& r : rows) {
    SCOPED_TRACE(std::to_string(r.Entry) + " " + r.Where);
    double held = 0;
    for (const TGoes& g : r.Goes)
      for (std::int32_t y = From; y <= To; ++y) {
        const double v = ValueOf(r.Item, g.Child, y);
        held += std::fabs(v);
        for (const auto& [figure, sign] : g.Figures) {
          const TKey key{figure, y, g.Person};
          expected[key] += sign * v;
          from[key] += " " + std::to_string(g.Child);
        }
      }
    if (!r.Goes.empty()) {
      EXPECT_GT(held, 0) << "the row holds no value";
    }
    for (const TGoes& g : r.Goes)
      for (std::int32_t y = From; y <= To; ++y)
        if (g.Child != 0) lines[{std::to_string(g.Child), y, g.Person}] += ValueOf(r.Item, g.Child, y);
  }
  // Each child's value stands in the balance under its entry (with those of the other rows' items
  // of the entry).
  for (const auto& [key, value] : lines) {
    const auto& [line, y, id] = key;
    EXPECT_NEAR(t.Get(line, y, id) - was(line, y, id), value, 0.01) << line << " " << y << " of " << id;
  }
  for (const char* figure : kFigures)
    for (std::int32_t y = From; y <= To; ++y)
      for (std::int32_t id : {kPaul, kMary}) {
        const TKey key{figure, y, id};
        const double moved = t.Get(figure, y, id) - was(figure, y, id);
        EXPECT_NEAR(moved, expected[key], 0.01) << figure << " " << y << " of " << id << " from" << from[key];
      }
  for (TRow& r : rows)
    if (r.After) {
      SCOPED_TRACE(std::to_string(r.Entry) + " " + r.Where);
      r.After(t, r.Item);
    }
  // Net worth follows the items' assets and liabilities and the cash positions.
  for (std::int32_t y = From; y <= To; ++y)
    for (std::int32_t id : {kPaul, kMary}) {
      auto moved = [&](const char* a) { return t.Get(a, y, id) - was(a, y, id); };
      EXPECT_NEAR(moved("NW"), moved("A") - moved("L") + moved("-2268"), 0.01) << y << " of " << id;
    }
}

TEST(ChartWiring, EveryClassedFamilyOfThePersonalChartSendsItsValuesWhereTheyBelong) { CheckRows(Rows()); }

// ---- annuities ----

// A prescribed term annuity of the owner bought on 1 January 2020 for Value, paying Payment a
// year over Years at 5 %.
void Annuity(Couple& t, TFinItem* Item, TParticipant* Owner, double Value, double Payment, std::int32_t Years) {
  auto* a = ItemAs<TAnnuity>(Item);
  ASSERT_NE(a, nullptr);
  corpus::SetMortgageTerms(Item, Value, Years, 5, RepayBLND);
  a->SetdtStart(EncodeDate(2020, 1, 1));
  a->SetdtEnd(EncodeDate(2020 + Years - 1, 12, 31));
  a->SetValue(Value);
  a->dtPurchase = EncodeDate(2020, 1, 1);
  a->IsPrescribed = true;
  a->IsLife = false;
  a->PayCalcType = ANNCLC_VAL;
  a->PayYearVal = Payment;
  if (a->Ownership) {
    a->Ownership->ClearPays();
    corpus::kit::OwnedYears(t.fx, a->Ownership, Owner, 2020, "");
  }
  if (a->AnnPpl->Count() == 0) a->AnnPpl->AddShare(Owner, 100);
  a->CalcAll();
}

// A deposit annuity bought on 1 January 2040 by a fund of 10,000 today earning 5 % a year.
void DepositAnnuity(TFinItem* Item) {
  auto* a = ItemAs<TAnnuity>(Item);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->Deposits, nullptr);
  a->dtPurchase = EncodeDate(2040, 1, 1);
  a->FundCurrVal = 10000;
  a->RetRate = 5;
  a->CalcAll();
}

TEST(ChartWiring, EveryAnnuityTaxesWhatItsTaxableChildrenHold) {
  // Paul is 65 from 2035, his first two years out of work, before the couple retires and the
  // automatic withdrawals draw for him: the couple holds the sweeps' cash reserve (without it he
  // runs short in 2036).
  const auto annuity = [](Couple& t, TFinItem* fi, TParticipant* o) { Annuity(t, fi, o, 100000, 8000, 25); };
  std::vector<TRow> rows = {
      // A prescribed annuity is taxed on the interest of its payments: before 65 as other
      // income, from 65 as pension income as well; both are total income.
      {9100, "annuity: balance A; payments I; taxable interest TI1 (from 65 too)", annuity,
       {{9101, {{"A", 1}}}, {9102, {{"I", 1}}}, {9114, {{"TI1", 1}}}, {9115, {{"TI1", 1}}}}},
      {9160, "variable annuity: its yearly capital and interest as the annuity's",
       [](Couple& t, TFinItem* fi, TParticipant* o) {
         auto* a = ItemAs<TVariableAnnuity>(fi);
         ASSERT_NE(a, nullptr);
         ASSERT_TRUE(a->PrincPaymentOverTime && a->IntPaymentOverTime);
         for (std::int32_t y = 2020; y <= 2044; ++y) {
           t.fx.AddPay(a->PrincPaymentOverTime, y, 4000, {{o, 100}});
           t.fx.AddPay(a->IntPaymentOverTime, y, 1500, {{o, 100}});
         }
         Annuity(t, fi, o, 100000, 5500, 25);
       },
       {{9161, {{"A", 1}}}, {9162, {{"I", 1}}}, {9174, {{"TI1", 1}}}, {9175, {{"TI1", 1}}}}},
      {9190, "deferred annuity: as the annuity", annuity,
       {{9191, {{"A", 1}}}, {9192, {{"I", 1}}}, {9204, {{"TI1", 1}}}, {9205, {{"TI1", 1}}}}},
      // The deposit fund's return is taxable interest of the year it is earned, no cash.
      {9130, "deposit annuity: the fund A; its return TI1",
       [](Couple&, TFinItem* fi, TParticipant*) { DepositAnnuity(fi); },
       {{9131, {{"A", 1}}}, {9146, {{"E", 1}}}, {9147, {{"TI1", 1}}}, {9148, {{"I", 1}}}}},
  };
  CheckRows(rows, 2025, 2036, true);

  // A plan saved when the taxable income from 65 posted pension income only, and the deposit
  // fund's return interest only, reads them as the chart posts them now.
  const std::pair<std::int32_t, const char*> older[] = {{9115, "TI_PEN1"}, {9147, "TI_INT"}};
  TempDir dir;
  const std::string file = dir.Str() + "/FinItems.dat";
  auto childOf = [](TModelData& md, std::int32_t Entry) -> TFinItem* {
    for (int i = 0; i < md.Count(); ++i)
      for (TFinItem* c : md.Get(i)->Children)
        if (c->Entry() && c->Entry()->EntryID == Entry) return c;
    return nullptr;
  };
  {
    Couple t;
    for (const auto& [entry, accounts] : older) {
      TFinItem* c = childOf(t.md(), entry);
      ASSERT_NE(c, nullptr) << entry;
      c->SetAccounts(accounts);
    }
    ASSERT_EQ(t.md().Save(file), TModelData::TSaveResult::Saved);
  }
  Couple again;
  again.fx.Model = std::make_unique<TModelData>(PROD_KX, &again.info, nullptr, nullptr, nullptr, file,
                                                again.fx.Chart.get());
  again.fx.Model->Load();
  CurrentModel = again.fx.Model.get();
  for (const auto& [entry, accounts] : older) {
    TFinItem* c = childOf(again.md(), entry);
    ASSERT_NE(c, nullptr) << entry;
    EXPECT_EQ(c->Accounts(), c->Entry()->Accounts) << entry << " saved as " << accounts;
    EXPECT_NE(c->Accounts(), accounts) << entry;
  }
}

}  // namespace
}  // namespace classed
}  // namespace zqtest
