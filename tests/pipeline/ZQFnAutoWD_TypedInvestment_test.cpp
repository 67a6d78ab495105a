// A withdrawal the planner types on an investment account that the automatic withdrawals also
// draw from: the corpus couple's Mary, whose account of 80,000 (earning nothing) the solver draws
// from 2025 until it is empty in 2037, through the real pipeline and engine.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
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
#include "tests/common/PlanPromises.h"
#include "tests/common/SavedRuns.h"
#include "tests/common/TestUtil.h"

namespace zqtest {
namespace {

using namespace zq;
using namespace wiring;

constexpr std::int32_t kMary = 3;
constexpr std::int32_t kAccountEntry = 2232, kWithdrawals = -223204, kDraws = -223211, kOwnership = -223201;
constexpr double kHeld = 80000;

// What the account does besides the automatic draws.
enum class TBeside {
  Nothing,
  Returns,    // withdraws its returns (interest and dividends) from 2025
  Donation,   // a share donation linked to the account takes 2,000 of its withdrawal in the typed year
  Liquidated  // liquidated in the typed year
};

struct TRow {
  const char* Name;
  std::int32_t Year;
  double Amount;
  bool RetirementStart;  // drawn as a retirement source from the account's start age (60, 2032)
  bool Cut;              // more than the account holds in the year
  TBeside Beside = TBeside::Nothing;
};

constexpr double kDonated = 2000;

const TRow kRows[] = {
    {"in a year of an automatic draw", 2030, 3000, false, false},
    {"in a later year, the account drawn empty by then", 2040, 2000, false, true},
    {"from the retirement-withdrawal start", 2032, 3000, true, false},
    {"above the balance", 2030, 150000, false, true},
    {"on an account that withdraws its returns", 2030, 3000, false, false, TBeside::Returns},
    {"beside a linked share donation", 2030, 3000, false, false, TBeside::Donation},
    {"in the liquidation year", 2030, 3000, false, false, TBeside::Liquidated},
    {"above the balance in the liquidation year", 2030, 150000, false, true, TBeside::Liquidated},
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
  EXPECT_EQ(random::BrokenIdentity(md), "");
  const bool liquidated = Row.Beside == TBeside::Liquidated;
  double paid = 0;  // by the account, donated or into the cash
  for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y) {
    const double w = ValueOf(a, kWithdrawals, y), draw = ValueOf(a, kDraws, y);
    const double typed = y == Row.Year ? Row.Amount : 0;
    const double donated = Row.Beside == TBeside::Donation && y == Row.Year ? kDonated : 0;
    paid += w;
    EXPECT_GE(ValueOf(a, kOwnership, y), -0.5) << y;
    EXPECT_NEAR(md.Balance->FindVal("I1_PF_W", y, kMary, 0), w, 0.01) << "the cash of the withdrawals in " << y;
    if (!Drawn) { EXPECT_EQ(draw, 0) << y; }
    if (liquidated && y >= Row.Year) {
      // All the account held, the typed amount and the draws within it, and nothing after.
      if (y == Row.Year) {
        EXPECT_NEAR(w, ValueOf(a, kOwnership, y - 1), 0.5) << "the liquidation";
      } else {
        EXPECT_EQ(w, 0) << y;
      }
      EXPECT_NEAR(ValueOf(a, kOwnership, y), 0, 0.5) << y;
    } else if (Row.Cut && y == Row.Year) {
      EXPECT_LT(w, typed + draw) << "cut to what the account holds in " << y;
    } else {
      EXPECT_NEAR(w, typed + draw + donated, 0.01) << "the typed amount and the draws in " << y;
    }
  }
  EXPECT_LE(paid, kHeld + 0.5);
  if (liquidated) {
    EXPECT_NEAR(paid, kHeld, 0.5) << "the account pays out what it held, once";
  }
  if (Row.Cut && Row.Year < 2037) {
    // All the account held that year, and nothing left after it.
    EXPECT_NEAR(ValueOf(a, kWithdrawals, Row.Year), ValueOf(a, kOwnership, Row.Year - 1), 0.5);
    EXPECT_NEAR(ValueOf(a, kOwnership, Row.Year), 0, 0.5);
  }
  if (Drawn && !Row.Cut && Row.Beside != TBeside::Liquidated && Row.Beside != TBeside::Donation) {
    EXPECT_GT(ValueOf(a, kDraws, Row.Year), 0) << "the solver draws in the typed year";
  }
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
    switch (row.Beside) {
      case TBeside::Nothing: break;
      case TBeside::Returns:
        a->SpecProps().SetValue("WDRETIntDiv", "1");
        a->SpecProps().SetValue("WDYEAR", "2025");
        break;
      case TBeside::Donation: {
        // A share donation of the registry's class, its expense and gain children with it.
        TEntry* e = t.fx.AddEntry(personal::kDonShares, ItemClassIndex(ItemClassOf(icl::TDonShares)), 2);
        t.fx.AddEntry(personal::kDonShares + 1, -1, 0, FP_ALL, e);
        t.fx.AddEntry(personal::kDonShares + 2, -2, 0, FP_ALL, e);
        TFinItem* don = t.fx.NewItem(personal::kDonShares);
        ASSERT_NE(don, nullptr);
        don->SetdtStart(EncodeDate(2025, 1, 1));
        don->SetdtEnd(EncodeDate(2040, 12, 31));
        t.fx.AddPay(don, row.Year, kDonated, {{t.Person(kMary), 100}})->SetRuleNo(5);
        // Linked as the donation's editor links it.
        don->SpecProps().SetValue("PORTF", std::to_string(a->ItemID()));
        a->SpecProps().SetValue("HasLinkedItems", "1");
        break;
      }
      case TBeside::Liquidated: a->LiquidateInYear = row.Year; break;
    }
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

// The deferred-tax sale of the account, one year after the other as the corporate engine runs it:
// each sale starts from the withdrawals as the sale found them, their texts the planner's and the
// run's, and the plan runs as before once the sale is over.
TEST(TypedInvestmentWithdrawals, TheDeferredTaxSaleGivesEachWithdrawalBackAsItFoundIt) {
  CorpusPlan t(PROD_KX, CorpusFile("kx_couple"));
  TCurrentModelGuard current(&t.md());
  TPortfolioX* a = MarysAccount(t.md());
  ASSERT_NE(a, nullptr);
  TFinItem* wd = ChildOfEntry(a, kWithdrawals);
  ASSERT_NE(wd, nullptr);
  wd->DeletePayByYear(2031);
  t.fx.AddPay(wd, 2031, 3000, {{t.Person(kMary), 100}})->SetProps("typed");
  corpus::RecalcAsPlanner(t.md());
  const corpus::TSnapshot first = corpus::Snapshot(*t.md().Balance);
  struct TForm {
    double NomVal;
    std::string Props;
  };
  std::map<std::int32_t, TForm> found;
  for (const TPay* p : *wd->Pays()) found[p->Year()] = {p->NomVal(), p->Props()};
  ASSERT_GT(found[2030].NomVal, 0);
  ASSERT_GT(found[2031].NomVal, 3000);
  {
    struct TSale {
      TModelData& md;
      TDoingRec saved = md.DoingDeferredTaxesCalc;
      ~TSale() { md.DoingDeferredTaxesCalc = saved; }
    } sale{t.md()};
    t.md().DoingDeferredTaxesCalc.Act = true;
    a->BeforeSellAsset();
    for (std::int32_t y : {2030, 2031, 2032}) {
      SCOPED_TRACE(y);
      t.md().DoingDeferredTaxesCalc.Year = y;
      a->SellAsset(y);
      EXPECT_NEAR(ValueOf(a, kOwnership, y), 0, 0.5) << "sold in the year";
      for (const TPay* p : *wd->Pays()) {
        EXPECT_NE(p->Props().rfind("DTAUTOWD:", 0), 0u) << p->Year() << " " << p->Props();
        if (p->Year() >= y) continue;
        EXPECT_NEAR(p->NomVal(), found[p->Year()].NomVal, 0.01) << p->Year();
        EXPECT_EQ(p->Props(), found[p->Year()].Props) << p->Year();
      }
    }
  }
  corpus::RecalcAsPlanner(t.md());
  EXPECT_EQ(corpus::FirstDifference(first, corpus::Snapshot(*t.md().Balance)), "");
  typedwd::Restore(wd);
  const TPay* p = wd->PayByYear(2031);
  EXPECT_TRUE(p && p->NomVal() == 3000 && p->Props() == "typed") << "the planner's pay";
}

}  // namespace
}  // namespace zqtest
