// A withdrawal the planner types on an investment account that the automatic withdrawals also
// draw from: the corpus couple's Mary, whose account of 80,000 (earning nothing) the solver draws
// from 2025 until it is empty in 2037, through the real pipeline and engine.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "items/plans/ZQFnRRIF.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/CorpusPlansMore.h"
#include "tests/common/CorpusTestKit.h"
#include "tests/common/SavedRuns.h"
#include "tests/common/TestUtil.h"

namespace zqtest {
namespace {

using namespace zq;
using namespace wiring;

constexpr std::int32_t kMary = 3;
constexpr std::int32_t kAccountEntry = 2232, kWithdrawals = -223204, kDraws = -223211, kOwnership = -223201;
constexpr double kHeld = 80000;

struct TRow {
  const char* Name;
  std::int32_t Year;
  double Amount;
  bool RetirementStart;  // drawn as a retirement source from the account's start age (60, 2032)
  bool Cut;              // more than the account holds in the year
};

const TRow kRows[] = {
    {"in a year of an automatic draw", 2030, 3000, false, false},
    {"in a later year, the account drawn empty by then", 2040, 2000, false, true},
    {"from the retirement-withdrawal start", 2032, 3000, true, false},
    {"above the balance", 2030, 150000, false, true},
};

TPortfolioX* MarysAccount(TModelData& md) { return ItemAs<TPortfolioX>(md.FindByEntryIDOwned({kAccountEntry}, kMary)); }

// What a run leaves: the account pays the typed amount (as far as it holds it) and the draws,
// each once, into Mary's cash; it pays nothing it did not hold; the planner's pay is as typed.
void ExpectTypedAndDrawn(TModelData& md, const TRow& Row, bool Drawn, const char* When) {
  SCOPED_TRACE(When);
  TPortfolioX* a = MarysAccount(md);
  ASSERT_NE(a, nullptr);
  TFinItem* wd = ChildOfEntry(a, kWithdrawals);
  ASSERT_NE(wd, nullptr);
  double paid = 0;
  for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y) {
    const double w = ValueOf(a, kWithdrawals, y), draw = ValueOf(a, kDraws, y);
    const double typed = y == Row.Year ? Row.Amount : 0;
    paid += w;
    EXPECT_GE(ValueOf(a, kOwnership, y), -0.5) << y;
    EXPECT_NEAR(md.Balance->FindVal("I1_PF_W", y, kMary, 0), w, 0.01) << "the cash of the withdrawals in " << y;
    if (!Drawn) { EXPECT_EQ(draw, 0) << y; }
    if (Row.Cut && y == Row.Year)
      EXPECT_LT(w, typed + draw) << "cut to what the account holds in " << y;
    else
      EXPECT_NEAR(w, typed + draw, 0.01) << "the typed amount and the draws in " << y;
  }
  EXPECT_LE(paid, kHeld + 0.5);
  if (Row.Cut && Row.Year < 2037) {
    // All the account held that year, and nothing left after it.
    EXPECT_NEAR(ValueOf(a, kWithdrawals, Row.Year), ValueOf(a, kOwnership, Row.Year - 1), 0.5);
    EXPECT_NEAR(ValueOf(a, kOwnership, Row.Year), 0, 0.5);
  }
  if (Drawn && !Row.Cut) { EXPECT_GT(ValueOf(a, kDraws, Row.Year), 0) << "the solver draws in the typed year"; }
  if (Row.RetirementStart) { EXPECT_EQ(a->RateRec.AutoWDStartYear, 2032); }
  // The planner's pay, as the next run starts from it; the run's pays are left as they are.
  std::vector<std::unique_ptr<TPay>> run;
  for (const TPay* q : *wd->Pays()) run.push_back(q->Clone());
  const std::string record = wd->SpecProps().Values(typedwd::kLine);
  typedwd::Restore(wd);
  const TPay* p = wd->PayByYear(Row.Year);
  EXPECT_TRUE(p && p->NomVal() == Row.Amount && p->Count() == 1 && p->Get(0)->Party->ID == kMary &&
              p->Get(0)->Share == 100)
      << "the typed pay of " << Row.Year;
  for (const TPay* q : *wd->Pays()) EXPECT_TRUE(q->Year() == Row.Year || q->NomVal() == 0) << q->Year();
  wd->ClearPays();
  for (auto& q : run) wd->AddPay(std::move(q));
  wd->SpecProps().SetValue(typedwd::kLine, record);
}

TEST(TypedInvestmentWithdrawals, ThePlannersAmountStaysBesideTheAutomaticDraws) {
  for (const TRow& row : kRows) {
    SCOPED_TRACE(row.Name);
    TempDir dir;
    CorpusPlan t(PROD_KX, CorpusFile("kx_couple"));
    TCurrentModelGuard current(&t.md());
    TPortfolioX* a = MarysAccount(t.md());
    ASSERT_NE(a, nullptr);
    if (row.RetirementStart) {
      t.Person(kMary)->SetTaxVal(TAX_ASSETWDAUTO, 0);
      a->SpecProps().SetValue("AUTOWDSTART", "60");
    }
    TFinItem* wd = ChildOfEntry(a, kWithdrawals);
    ASSERT_NE(wd, nullptr);
    wd->DeletePayByYear(row.Year);
    t.fx.AddPay(wd, row.Year, row.Amount, {{t.Person(kMary), 100}});
    std::unique_ptr<TModelData> again;
    RecalcTwiceSavedAndRead(t.fx, t.info, dir.Str() + "/FinItems.dat",
                            [&](TModelData& md, const char* When) { ExpectTypedAndDrawn(md, row, true, When); },
                            &again);
    ASSERT_NE(again, nullptr);
    TCurrentModelGuard currentAgain(again.get());
    // The automatic withdrawals off: the typed amount alone, as far as the account holds it.
    TParticipant* mary = again->GetParticipantByID(kMary);
    mary->SetTaxVal(TAX_ASSETWDAUTO, 0);
    mary->SetTaxVal(TAX_RETWDAUTO, 0);
    corpus::RecalcAsPlanner(*again);
    const corpus::TSnapshot off = corpus::Snapshot(*again->Balance);
    TRow alone = row;
    alone.RetirementStart = false;
    alone.Cut = row.Amount > kHeld;
    ExpectTypedAndDrawn(*again, alone, false, "automatic withdrawals off");
    corpus::RecalcAsPlanner(*again);
    EXPECT_EQ(corpus::FirstDifference(off, corpus::Snapshot(*again->Balance)), "");
    ExpectTypedAndDrawn(*again, alone, false, "automatic withdrawals off, twice");
  }
}

// A plan saved before the typed withdrawals were kept apart from the draws: its account's
// withdrawals hold, from the first draw on, the draws of its last run as pays of their own, and no
// record of them. Read again, it runs as it ran, the draws counted once.
TEST(TypedInvestmentWithdrawals, APlanSavedWithTheDrawsInTheWithdrawalsRunsAsItRan) {
  TempDir dir;
  CorpusPlan t(PROD_KX, CorpusFile("kx_couple"));
  TCurrentModelGuard current(&t.md());
  corpus::RecalcAsPlanner(t.md());
  const corpus::TSnapshot first = corpus::Snapshot(*t.md().Balance);
  TFinItem* wd = ChildOfEntry(MarysAccount(t.md()), kWithdrawals);
  ASSERT_NE(wd, nullptr);
  wd->SpecProps().SetValue(typedwd::kLine, "");
  wd->SpecProps().SetValue(typedwd::kDrawsMarkedLine, "");
  std::unique_ptr<TModelData> again = TSavedPlan::SavedAndRead(t.fx, t.info, dir.Str() + "/FinItems.dat");
  ASSERT_NE(again, nullptr);
  TCurrentModelGuard currentAgain(again.get());
  TPortfolioX* a = MarysAccount(*again);
  ASSERT_NE(a, nullptr);
  EXPECT_GT(ValueOf(a, kWithdrawals, 2030), 0) << "the saved withdrawals hold the draws";
  // An edit of the account projects it before any run.
  a->ApplyRate();
  corpus::RecalcAsPlanner(*again);
  EXPECT_EQ(corpus::FirstDifference(first, corpus::Snapshot(*again->Balance)), "");
  for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y)
    EXPECT_NEAR(ValueOf(a, kWithdrawals, y), ValueOf(a, kDraws, y), 0.01) << y;
}

}  // namespace
}  // namespace zqtest
