// A corporation's or a trust's investment account made a source of its automatic withdrawals, as
// the planner's screen makes it, recalculated through the real pipeline and the body's engine: what
// the body draws on the account to pay out (a trust's distributions once its main account is
// spent, a corporation's cash dividends it has no cash for) leaves the account and reaches the
// body's cash, once, and the passes of each year settle before their limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "projection/trust/ZQFnGQEngine.h"
#include "projection/trust/ZQFnGQRunContext.h"
#include "tests/common/BodyInvestmentKit.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/CorpusPlansMore.h"
#include "tests/common/TestUtil.h"

namespace zqtest::investmentdraws {
namespace {

using namespace zq;
using namespace wiring;

using namespace bodyinvestment;

// The passes each year of the body took, through the real engine behind the seam.
struct TPassCount {
  std::int32_t Body;
  std::map<std::int32_t, int> Passes;
  TEngineCallsGuard Guard{Calls()};
  explicit TPassCount(std::int32_t B) : Body(B) {}
  void See(std::int32_t PartyID, std::int32_t Year, bool FirstRun, std::int32_t Pass) {
    if (!FirstRun && PartyID == Body) Passes[Year] = std::max(Passes[Year], Pass + 1);
  }
  TEngineCalls Calls() {
    TEngineCalls e = DefaultEngineCalls();
    e.RJCalcPfBalance = [this](TModelData* md, std::int32_t ExitYear, std::int32_t AutoWDCalcYear) {
      CorpProjection(*md, ExitYear, AutoWDCalcYear,
                     [this](TCorpRunContext& c, bool FirstRun, std::int32_t Pass, bool& Changed) {
                       See(c.PartyID, c.YearCalc, FirstRun, Pass);
                       CalcCorporationYear(c, FirstRun, Pass, Changed);
                     });
    };
    e.GQCalcPfBalance = [this](TModelData* md, std::int32_t ExitYear, std::int32_t AutoWDCalcYear) {
      TrustProjection(*md, ExitYear, AutoWDCalcYear,
                      [this](TrustRunContext& c, bool FirstRun, std::int32_t Pass, bool& Changed) {
                        See(c.PartyID, c.YearCalc, FirstRun, Pass);
                        CalcTrustYear(c, FirstRun, Pass, Changed);
                      });
    };
    return e;
  }
};

struct TRow {
  const char* Name;
  TProduct Product;
  const char* Folder;
  std::int32_t Body;
  double CashDividends;  // typed a year, 0 for none
  int PassLimit;         // the engine's passes of a year at most
  std::int32_t From, To;  // the years checked
};

const std::vector<TRow>& Rows() {
  static const std::vector<TRow> rows = {
      // The trust distributes its income, more than its main account holds once that is spent.
      {"trust", PROD_GQ, "family_trust", corpus::kTrustID, 0, TrustRunContext::PassLimit, 2055, 2080},
      // The holding corporation has no cash of its own.
      {"holding corporation", PROD_RJ, "corporations", corpus::kHoldcoID, 30000, 5, corpus::kFirst,
       2034},
  };
  return rows;
}

// The account a source against the same account not one: each year the account loses what the body
// draws on it; the withdrawal is the draw, once; the body's cash income rises by the draw, and what
// it pays out (the cash dividends or distributions) by the same amount; its main account moves by
// its cash flow and is not overdrawn, and its net worth stays where it was (what is paid out was
// owed anyway).
TEST(ChartWiringInvestmentDraws, WhatTheBodyDrawsLeavesTheAccountAndReachesItsCashOnce) {
  for (const TRow& r : Rows()) {
    SCOPED_TRACE(r.Name);
    auto plan = [&](CorpusPlan& P, bool Source) {
      TFinItem* a = Account(P, r.Body, Source);
      if (r.CashDividends > 0) PaysCashDividends(P, r.Body, r.CashDividends);
      return a;
    };
    CorpusPlan base(r.Product, CorpusFile(r.Folder)), t(r.Product, CorpusFile(r.Folder));
    TFinItem* was = plan(base, false);
    TFinItem* now = plan(t, true);
    ASSERT_TRUE(was && now);
    ASSERT_NE(ChildOfEntry(now, kPaidOut), nullptr);
    base.Recalc();
    TPassCount count(r.Body);
    t.Recalc();
    CurrentModel = &t.md();
    double drawn = 0;
    for (std::int32_t y = r.From; y <= r.To; ++y) {
      SCOPED_TRACE(y);
      auto moved = [&](const char* a) { return t.Get(a, y, r.Body) - base.Get(a, y, r.Body); };
      const double draw = ValueOf(now, kPaidOut, y);
      drawn += draw;
      EXPECT_NEAR(ValueOf(was, kPaidOut, y), 0, 0.01);
      const double opening = y == corpus::kFirst ? kValue : ValueOf(now, kOwnership, y - 1);
      EXPECT_NEAR(ValueOf(now, kOwnership, y), opening - draw, 0.01) << "the account loses the draw";
      EXPECT_GE(ValueOf(now, kOwnership, y), -0.01);
      EXPECT_NEAR(ValueOf(now, kWithdrawals, y), draw, 0.01) << "the withdrawal is the draw";
      EXPECT_NEAR(moved("I"), draw, 0.01) << "the cash income";
      EXPECT_NEAR(t.Get("-2268", y, r.Body) - t.Get("-2268", y - 1, r.Body), t.Get("CF", y, r.Body), 0.01)
          << "the main account moves by the cash flow";
      EXPECT_NEAR(moved("E1_D_CP"), draw, 0.01) << "what the body pays out";
      EXPECT_GE(t.Get("-2268", y, r.Body), -0.01) << "the main account";
      EXPECT_NEAR(moved("NW"), 0, 0.01) << "the net worth";
      EXPECT_LT(count.Passes[y], r.PassLimit) << "the passes";
    }
    EXPECT_GT(drawn, 10000) << "the body drew on the account";
  }
}

// The trust's account saved before the chart gave the account the child of what is paid out of it:
// read again, it has the child, owned as the account is and holding nothing, and draws as the same
// account made today.
TEST(ChartWiringInvestmentDraws, AnAccountSavedWithoutItsPaidOutChildReadsWithItAndDraws) {
  const TRow& r = Rows().front();
  TempDir dir;
  const std::string file = dir.Str() + "/FinItems.dat";
  CorpusPlan today(r.Product, CorpusFile(r.Folder));
  TFinItem* made = Account(today, r.Body, true);
  ASSERT_NE(made, nullptr);
  const std::int32_t id = made->ItemID();
  {
    CorpusPlan t(r.Product, CorpusFile(r.Folder));
    TFinItem* older = Account(t, r.Body, true);
    ASSERT_NE(older, nullptr);
    TFinItem* c = ChildOfEntry(older, kPaidOut);
    ASSERT_NE(c, nullptr);
    std::unique_ptr<TFinItem> gone = older->ExtractChild(c);
    older->AfterLoaded();
    ASSERT_EQ(t.md().Save(file), TModelData::TSaveResult::Saved);
  }
  CorpusPlan again(r.Product, file);
  TFinItem* account = again.md().FindByID(id);
  ASSERT_NE(account, nullptr);
  TFinItem* paid = ChildOfEntry(account, kPaidOut);
  ASSERT_NE(paid, nullptr);
  EXPECT_EQ(ItemAs<TPortfolio>(account)->PaidValues, paid);
  EXPECT_TRUE(paid->Pays()->Empty()) << "it holds only what the run puts in it";
  today.Recalc();
  again.Recalc();
  CurrentModel = &again.md();
  double drawn = 0;
  for (std::int32_t y = r.From; y <= r.To; ++y) {
    SCOPED_TRACE(y);
    drawn += ValueOf(account, kPaidOut, y);
    for (std::int32_t child : {kPaidOut, kOwnership, kWithdrawals})
      EXPECT_NEAR(ValueOf(account, child, y), ValueOf(made, child, y), 0.01) << child;
    for (const char* a : {"-2268", "I", "NW"})
      EXPECT_NEAR(again.Get(a, y, r.Body), today.Get(a, y, r.Body), 0.01) << a;
  }
  EXPECT_GT(drawn, 10000);
}

}  // namespace
}  // namespace zqtest::investmentdraws
