// A withdrawal the planner types on a corporation's or a trust's investment account that is a
// source of the body's automatic withdrawals, through the real pipeline and the body's engine: the
// typed amount stays the planner's at every recalculation, the body's draw comes on top of it, kept
// apart, and the account pays both into the body's cash once; a typed amount above what the
// account holds is cut for the run only.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "items/plans/ZQFnRRIF.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/BodyInvestmentKit.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/CorpusPlansMore.h"
#include "tests/common/CorpusTestKit.h"
#include "tests/common/SavedRuns.h"
#include "tests/common/TestUtil.h"

namespace zqtest::investmenttypeddraws {
namespace {

using namespace zq;
using namespace wiring;

using namespace bodyinvestment;

struct TRow {
  const char* Name;
  TProduct Product;
  const char* Folder;
  std::int32_t Body;
  double CashDividends;   // typed a year, 0 for none
  std::int32_t From, To;  // the years the body draws on the account
  std::int32_t Year;      // of the typed withdrawal
  double Amount;
  bool Cut;  // more than the account holds in the year
};

const std::vector<TRow>& Rows() {
  static const std::vector<TRow> rows = {
      {"trust", PROD_GQ, "family_trust", corpus::kTrustID, 0, 2055, 2080, 2070, 1000, false},
      {"trust, above the balance", PROD_GQ, "family_trust", corpus::kTrustID, 0, 2055, 2080, 2070, 5e7, true},
      {"holding corporation", PROD_RJ, "corporations", corpus::kHoldcoID, 30000, corpus::kFirst, 2034, 2027,
       5000, false},
      {"holding corporation, above the balance", PROD_RJ, "corporations", corpus::kHoldcoID, 30000, corpus::kFirst,
       2034, 2027, 5e7, true},
  };
  return rows;
}

// The pays of the account's withdrawals as the next run starts from them, the run's left as they
// are: the typed pay of the year as typed, no other pay holding anything.
void ExpectThePlannersPay(TFinItem* Withdrawals, const TRow& Row) {
  std::vector<std::unique_ptr<TPay>> run;
  for (const TPay* q : *Withdrawals->Pays()) run.push_back(q->Clone());
  const std::string record = Withdrawals->SpecProps().Values(typedwd::kLine);
  typedwd::Restore(Withdrawals);
  const TPay* p = Withdrawals->PayByYear(Row.Year);
  EXPECT_TRUE(p && p->NomVal() == Row.Amount && p->Count() == 1 && p->Get(0)->Party->ID == Row.Body)
      << "the typed pay of " << Row.Year;
  for (const TPay* q : *Withdrawals->Pays())
    if (q->Year() != Row.Year && q->Props() != "AUTOWD") { EXPECT_EQ(q->NomVal(), 0) << q->Year(); }
  Withdrawals->ClearPays();
  for (auto& q : run) Withdrawals->AddPay(std::move(q));
  Withdrawals->SpecProps().SetValue(typedwd::kLine, record);
}

// Against the same plan with the account no source (the typed withdrawal alone): each year the
// account pays the typed amount (as far as it holds it) and the draw, and loses that; the body's
// cash income moves by what the account pays more than the base's, what it pays out by the draw,
// its main account moves by its cash flow, and its net worth stays where it was.
void ExpectTypedAndDrawn(TModelData& md, CorpusPlan& Base, const TRow& Row, const char* When) {
  SCOPED_TRACE(When);
  CurrentModel = &md;
  TFinItem* a = AccountIn(md, Row.Body);
  TFinItem* was = AccountIn(Base.md(), Row.Body);
  ASSERT_TRUE(a && was);
  TFinItem* wd = ChildOfEntry(a, kWithdrawals);
  ASSERT_NE(wd, nullptr);
  auto get = [&](TModelData& m, const char* acc, std::int32_t y) { return m.Balance->FindVal(acc, y, Row.Body, 0); };
  double drawn = 0;
  for (std::int32_t y = Row.From; y <= Row.To; ++y) {
    SCOPED_TRACE(y);
    const double draw = ValueOf(a, kPaidOut, y), w = ValueOf(a, kWithdrawals, y);
    const double opening = y == corpus::kFirst ? kValue : ValueOf(a, kOwnership, y - 1);
    const double typed = y == Row.Year ? Row.Amount : 0;
    drawn += draw;
    if (Row.Cut && y == Row.Year) {
      EXPECT_NEAR(w, opening, 0.01) << "all the account holds, cut for the run";
      EXPECT_NEAR(draw, 0, 0.01);
    } else {
      EXPECT_NEAR(w, typed + draw, 0.01) << "the typed amount and the draw";
    }
    EXPECT_NEAR(ValueOf(a, kOwnership, y), opening - w, 0.01) << "the account loses what it pays";
    EXPECT_GE(ValueOf(a, kOwnership, y), -0.01);
    const double baseW = ValueOf(was, kWithdrawals, y);
    EXPECT_NEAR(baseW, Row.Cut && y == Row.Year ? ValueOf(was, kOwnership, y - 1) : typed, 0.01) << "the base's";
    auto moved = [&](const char* acc) { return get(md, acc, y) - get(Base.md(), acc, y); };
    EXPECT_NEAR(moved("I"), w - baseW, 0.01) << "the cash income";
    // Once the typed amount empties the account, the base pays out what this plan drew before.
    if (!Row.Cut || y < Row.Year) { EXPECT_NEAR(moved("E1_D_CP"), draw, 0.01) << "what the body pays out"; }
    EXPECT_NEAR(moved("NW"), 0, 0.01) << "the net worth";
    EXPECT_NEAR(get(md, "-2268", y) - get(md, "-2268", y - 1), get(md, "CF", y), 0.01) << "the main account";
    EXPECT_GE(get(md, "-2268", y), -0.01);
  }
  if (Row.Cut) {
    EXPECT_NEAR(ValueOf(a, kOwnership, Row.Year), 0, 0.01);
  } else {
    EXPECT_GT(ValueOf(a, kPaidOut, Row.Year), 0) << "the body draws in the typed year";
    EXPECT_GT(drawn, 10000);
  }
  ExpectThePlannersPay(wd, Row);
}

// Recalculated twice, then saved, read again and recalculated, the base recalculated beside each
// run: every run gives the figures of the first.
TEST(ChartWiringInvestmentTypedDraws, TheTypedWithdrawalStaysThePlannersAndTheDrawComesOnTop) {
  for (const TRow& r : Rows()) {
    SCOPED_TRACE(r.Name);
    auto plan = [&](CorpusPlan& P, bool Source) {
      TFinItem* a = Account(P, r.Body, Source);
      if (r.CashDividends > 0) PaysCashDividends(P, r.Body, r.CashDividends);
      TFinItem* wd = a ? ChildOfEntry(a, kWithdrawals) : nullptr;
      EXPECT_NE(wd, nullptr);
      if (!wd) return;
      wd->DeletePayByYear(r.Year);
      P.fx.AddPay(wd, r.Year, r.Amount, {{P.Person(r.Body), 100}});
    };
    CorpusPlan base(r.Product, CorpusFile(r.Folder)), t(r.Product, CorpusFile(r.Folder));
    plan(base, false);
    plan(t, true);
    if (HasFailure()) return;
    auto run = [&](TModelData& md, const char* When) {
      base.Recalc();
      CurrentModel = &md;
      corpus::RecalcAsPlanner(md);
      ExpectTypedAndDrawn(md, base, r, When);
      return corpus::Snapshot(*md.Balance);
    };
    const corpus::TSnapshot first = run(t.md(), "the first run");
    EXPECT_EQ(corpus::FirstDifference(first, run(t.md(), "the second run")), "");
    TempDir dir;
    std::unique_ptr<TModelData> again = TSavedPlan::SavedAndRead(t.fx, t.info, dir.Str() + "/FinItems.dat");
    ASSERT_NE(again, nullptr);
    TCurrentModelGuard current(again.get());
    EXPECT_EQ(corpus::FirstDifference(first, run(*again, "read again")), "");
  }
}

}  // namespace
}  // namespace zqtest::investmenttypeddraws
