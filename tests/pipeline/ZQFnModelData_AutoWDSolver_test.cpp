// The automatic-withdrawal solver and its participant step, driven by a scripted personal engine
// that sets each participant's cash position of a year to income plus draws less expenses less a
// flat tax on the taxable draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnPay.h"
#include "platform/ZQDateTime.h"
#include "items/loans/ZQFnGovPension.h"
#include "foundation/QvUtils.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/plans/ZQFnRRIF.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/core/ZQFnPayRoutines.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "pipeline/ZQFnAutoWDRun.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"
#include "tests/items/plans/IncomeFundTestUtil.h"
#include "tests/items/plans/SavingsPlanTestUtil.h"

namespace {

using namespace zq;
using namespace zq::autowd;
using zqtest::ClassEntry;
using zqtest::OwnedItem;

constexpr std::int32_t kYear = 2030;

struct SolverPlan {
  zqtest::PlanFixture fx;
  zqtest::FakeEngine engine;
  TEngineCallsGuard engineCalls{engine.Table()};
  TRecalcCallsGuard recalcCalls{zqtest::QuietRecalcCalls()};
  TFinItem* cash = nullptr;
  double Income = 0, Expense = 0, FlatTax = 0;
  std::vector<std::pair<TFinItem*, bool>> drawChildren;  // withdrawal child, taxable
  std::map<TFinItem*, TFinItem*> drawChild;

  SolverPlan() {
    fx.Paul->SetTaxVal(TAX_ASSETWDAUTO, 1);
    fx.Paul->SetTaxVal(TAX_RETWDAUTO, 1);
    cash = OwnedItem(fx, fx.AddEntry(kCashPositionEntry, 0, 2), fx.Paul);
    // The account the projection opens ("A1_PF"), from the year on.
    fx.AddPay(OwnedItem(fx, ClassEntry(fx, 399, icl::TFinItem), fx.Paul), kYear, 1, {{fx.Paul, 100}});
    engine.Run = [this](TModelData*, const std::string& call) {
      int k = 0;
      if (std::sscanf(call.c_str(), "KX 1,%d,-1", &k) == 1 && k >= 0) Project(CurYear + k);
    };
  }
  // The engine's year: the cash position from the draws the items hold.
  void Project(std::int32_t Year) {
    double draws = 0;
    for (auto [child, taxable] : drawChildren) {
      const TPay* p = child->PayByYear(Year);
      const double v = p ? p->Val() * p->ShareVal(fx.Paul->ID) / 100 : 0;
      draws += taxable ? v * (1 - FlatTax) : v;
    }
    TPay* p = cash->PayByYearEx(Year);
    p->SetNomVal(Year == kYear ? Income - Expense + draws : 0);
  }
  // A source of Paul as a plan file loads it: a TFSA, an RRSP or a RRIF (tax free here) or a
  // savings account (taxable) holding Value in the year before its draws, nothing growing.
  TFinItem* Source(icl::TItemClassId cls, double Value, const std::string& order) {
    TFinItem* fi = nullptr;
    TFinItem* wd = nullptr;
    const std::initializer_list<int> years = {2024, 2025, 2026, 2027, 2028, 2029, 2030, 2031};
    if (cls == icl::TBankAccount) {
      if (!fx.Entry(zqtest::deposits::kSavings)) zqtest::AddDepositEntries(*fx.Chart);
      auto* bank = ItemAs<TBankAccount>(zqtest::LoadedItem(fx, zqtest::deposits::kSavings, fx.Paul,
                                                            EncodeDate(2024, 1, 1), EncodeDate(2031, 12, 31)));
      for (int y : years) fx.AddPay(bank, y, 0, {{fx.Paul, 100}});
      bank->Income = nullptr;  // interest, were there any, stays in the account
      bank->SpecProps().SetValue("BAL", FloatToStrDot(Value));
      bank->CalcAll();
      fi = bank;
      wd = bank->Withdrawals;
    } else {
      if (!fx.Entry(zqtest::rrsp::kDeduction)) zqtest::AddRRSPEntries(*fx.Chart);
      TRetPlan* plan = nullptr;
      if (cls == icl::TTFSA) plan = zqtest::SavingsPlan(fx, zqtest::savings::kTFSA, fx.Paul, years);
      else if (cls == icl::TRRIF) plan = zqtest::LoadedFund<TRRIF>(fx, zqtest::incomefunds::kRRIF, fx.Paul, years);
      else plan = zqtest::LoadedPlan(fx, zqtest::retplans::kRRSP, fx.Paul, years);
      plan->SetValue(Value);
      plan->WDSTART = 55;  // withdrawals from 2025 on
      fi = plan;
      wd = ItemAs<TDCP>(plan) ? ItemAs<TDCP>(plan)->DCPWD : nullptr;
      if (!wd) wd = fx.NewItem(100, fi);
    }
    fi->ItemRETAUTOWD = fi->ItemASSETAUTOWD = true;
    fi->SpecProps().SetValue("AUTOWDORD", order);
    fi->SpecProps().SetValue("AUTOWDSTART", cls == icl::TBankAccount ? "90" : "0");
    autopay::ApplyRate(fi);
    drawChildren.push_back({wd, cls == icl::TBankAccount});
    drawChild[fi] = wd;
    return fi;
  }
  double Drawn(TFinItem* fi) {
    const TPay* p = drawChild[fi]->PayByYear(kYear);
    return p ? p->Val() * p->ShareVal(fx.Paul->ID) / 100 : 0;
  }
  void SetCash(double v) { fx.AddPay(cash, kYear, v, {{fx.Paul, 100}}); }
  // The source's withdrawal pay of the year made anew, Paul's alone.
  TPay* NewDrawPay(TFinItem* fi, double Value) {
    drawChild[fi]->DeletePayByYear(kYear);
    return fx.AddPay(drawChild[fi], kYear, Value, {{fx.Paul, 100}});
  }
  // A run of the step for the year with the sources usable as given.
  std::unique_ptr<TAutoWDRun> Run(std::vector<TFinItem*> asset, std::vector<TFinItem*> ret) {
    auto run = std::make_unique<TAutoWDRun>(fx.Model.get());
    run->Year = kYear;
    run->TaxOverride = [this](double income) { return income * (1 - FlatTax); };
    for (TFinItem* fi : asset) {
      TAutoWD* s = run->AddSource(fi, fx.Paul);
      s->fWDStartYear = kYear + 10;
      run->UsableAsset.push_back(s);
    }
    for (TFinItem* fi : ret) {
      TAutoWD* s = run->AddSource(fi, fx.Paul);
      s->fWDStartYear = kYear - 5;
      run->UsableRet.push_back(s);
    }
    return run;
  }
};

TEST(AutoWDStep, PassNumberPicksOneSourceAcrossTheWalks) {
  SolverPlan t;
  TFinItem* bank = t.Source(icl::TBankAccount, 50000, "1");
  TFinItem* first = t.Source(icl::TTFSA, 50000, "2");
  TFinItem* second = t.Source(icl::TTFSA, 50000, "3");
  t.SetCash(-1000);
  auto run = t.Run({bank}, {first, second});
  run->PassNo.PutVal(t.fx.Paul->ID, 2);
  EXPECT_EQ(run->PartyTrialStep(kYear, t.fx.Paul, false, true), 1000);
  EXPECT_EQ(t.Drawn(bank), 0);
  EXPECT_EQ(t.Drawn(first), 1000);
  EXPECT_EQ(t.Drawn(second), 0);
}

TEST(AutoWDStep, SmallNeedsDrawNothing) {
  SolverPlan t;
  TFinItem* bank = t.Source(icl::TBankAccount, 50000, "1");
  TFinItem* tfsa = t.Source(icl::TTFSA, 50000, "2");
  t.SetCash(-40);
  auto run = t.Run({bank}, {tfsa});
  run->PassNo.PutVal(t.fx.Paul->ID, 1);
  EXPECT_EQ(run->PartyTrialStep(kYear, t.fx.Paul, false, true), 0);
  EXPECT_EQ(t.Drawn(bank) + t.Drawn(tfsa), 0);
  // Below 200 the retirement walk does not run at all: the pass counter is left as it was.
  t.cash->PayByYear(kYear)->SetNomVal(-150);
  auto ret = t.Run({}, {tfsa});
  ret->PassNo.PutVal(t.fx.Paul->ID, 1);
  EXPECT_EQ(ret->PartyTrialStep(kYear, t.fx.Paul, false, true), 0);
  EXPECT_EQ(ret->PassCounter, 1);
  EXPECT_EQ(t.Drawn(tfsa), 0);
}

TEST(AutoWDStep, TaxFreeDrawCountsInFullTaxableOnlyAfterTax) {
  struct Case {
    icl::TItemClassId cls;
    double need, drawn, change;
  } cases[] = {
      {icl::TTFSA, -1000, 1000, 1000},
      {icl::TBankAccount, -700, 1000, 700},  // 30 % tax: 1,000 gross leaves 700
  };
  for (const Case& c : cases) {
    SolverPlan t;
    t.FlatTax = 0.3;
    TFinItem* fi = t.Source(c.cls, 50000, "1");
    t.SetCash(c.need);
    auto run = c.cls == icl::TTFSA ? t.Run({}, {fi}) : t.Run({fi}, {});
    run->PassNo.PutVal(t.fx.Paul->ID, 1);
    SCOPED_TRACE(c.need);
    EXPECT_NEAR(run->PartyTrialStep(kYear, t.fx.Paul, false, true), c.change, 1);
    EXPECT_NEAR(t.Drawn(fi), c.drawn, 1);
  }
}

TEST(AutoWDStep, ADrawIntoTheChildsEmptyPayLeavesThePayTheNextRunMakes) {
  SolverPlan t;
  TFinItem* tfsa = t.Source(icl::TTFSA, 50000, "1");
  TFinItem* wd = t.drawChild[tfsa];
  // The pay of the year the withdrawal child was made with: no amount, a fixed value, no graph.
  TPay* empty = t.NewDrawPay(tfsa, 0);
  empty->SetRuleNo(1);
  empty->SetNode(true);
  t.SetCash(-1000);
  auto state = [&] {
    const TPay* p = wd->PayByYear(kYear);
    if (!p) return std::string("none");
    std::string s = FloatToStrDot(p->NomVal()) + " rule " + std::to_string(p->RuleNo()) + " " +
                    FloatToStrDot(p->RuleVal()) + " flags " + std::to_string(p->Flags.ToBits()) + " [" +
                    p->Props() + "] graph " + std::to_string(p->GraphType);
    for (int i = 0; i < p->Count(); ++i)
      s += " " + std::to_string(p->Get(i)->Party->ID) + ":" + FloatToStrDot(p->Get(i)->Share);
    return s;
  };
  std::string first;
  {
    auto run = t.Run({}, {tfsa});
    run->PassNo.PutVal(t.fx.Paul->ID, 1);
    EXPECT_EQ(run->PartyTrialStep(kYear, t.fx.Paul, false, true), 1000);
    first = state();
    // The next recalculation drops the automatic pays before it draws again.
    ASSERT_EQ(run->UsableRet.size(), 1u);
    EXPECT_TRUE(run->UsableRet[0]->ClearOld(true));
  }
  EXPECT_EQ(state(), "none");
  t.cash->PayByYear(kYear)->SetNomVal(-1000);
  auto again = t.Run({}, {tfsa});
  again->PassNo.PutVal(t.fx.Paul->ID, 1);
  EXPECT_EQ(again->PartyTrialStep(kYear, t.fx.Paul, false, true), 1000);
  EXPECT_EQ(state(), first);
  EXPECT_EQ(wd->PayByYear(kYear)->GraphType, 1);
  EXPECT_EQ(wd->PayByYear(kYear)->Props(), "AUTO");
}

// A pay the planner typed in the year takes the automatic amount and so becomes an automatic pay,
// which the next run drops: it carries the marks of one the step makes. A need of a half unit is
// drawn in whole units, so that the last draw, held to the rounded room, empties the plan.
TEST(AutoWDStep, ATypedPayTakesWholeUnitsAndStaysThePlannersPay) {
  SolverPlan t;
  TFinItem* tfsa = t.Source(icl::TTFSA, 1001, "1");
  TFinItem* wd = t.drawChild[tfsa];
  TPay* typed = t.NewDrawPay(tfsa, 300);
  typed->GraphType = 0;
  autopay::ApplyRate(tfsa);
  // As within a recalculation.
  struct TRunning {
    bool& act;
    ~TRunning() { act = false; }
  } running{t.fx.Model->DoingBalanceCalc.Act};
  running.act = true;
  for (double need : {-400.5, -5000.0}) {
    SCOPED_TRACE(need);
    t.SetCash(need);
    auto run = t.Run({}, {tfsa});
    run->PassNo.PutVal(t.fx.Paul->ID, 1);
    run->PartyTrialStep(kYear, t.fx.Paul, false, true);
    const TPay* p = wd->PayByYear(kYear);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->NomVal(), std::round(p->NomVal()));
    // The draw is this run's value of the planner's pay, which stays the planner's: not an
    // automatic pay the next run drops, its marks as typed, its typed amount kept.
    EXPECT_EQ(p->Props(), "");
    EXPECT_EQ(p->GraphType, 0);
    EXPECT_TRUE(typedwd::Kept(wd, kYear));
  }
  EXPECT_EQ(t.Drawn(tfsa), 1001);
  // The next run starts from the typed amount.
  ASSERT_TRUE(typedwd::Restore(wd));
  EXPECT_EQ(wd->PayByYear(kYear)->NomVal(), 300);
  EXPECT_EQ(wd->SpecProps().Values(typedwd::kLine), "");
}

TEST(AutoWDStep, SpareCashCutsATypedPayForTheRunOnly) {
  SolverPlan t;
  TFinItem* tfsa = t.Source(icl::TTFSA, 5000, "1");
  TFinItem* wd = t.drawChild[tfsa];
  t.NewDrawPay(tfsa, 3000);
  autopay::ApplyRate(tfsa);
  struct TRunning {
    bool& act;
    ~TRunning() { act = false; }
  } running{t.fx.Model->DoingBalanceCalc.Act};
  running.act = true;
  t.SetCash(1000);
  auto run = t.Run({}, {tfsa});
  run->PassNo.PutVal(t.fx.Paul->ID, 1);
  run->PartyTrialStep(kYear, t.fx.Paul, false, true);
  // The spare cash of the year takes the withdrawal back to what the year needs: this run's value.
  const TPay* p = wd->PayByYear(kYear);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->NomVal(), 2000);
  EXPECT_EQ(p->Props(), "");
  // The planner's 3,000 is what the next run starts from.
  ASSERT_TRUE(typedwd::Restore(wd));
  EXPECT_EQ(wd->PayByYear(kYear)->NomVal(), 3000);
}

TEST(AutoWDStep, GrossUpStopsAfterTenRefinements) {
  int calls = 0;
  // No gross amount ever leaves the wanted net: the search must still end.
  const TAfterTax jumpy = [&calls](double income) {
    ++calls;
    return income < 5000 ? 0.0 : income;
  };
  int refinements = -1;
  GrossUpForTax(jumpy, 0, 1000, &refinements);
  EXPECT_EQ(refinements, kGrossUpRefinements);
  EXPECT_EQ(calls, 2 + kGrossUpRefinements);
  const TAfterTax flat = [](double income) { return income * 0.6; };
  EXPECT_NEAR(GrossUpForTax(flat, 20000, 600, &refinements), 1000, 10);
  EXPECT_LT(refinements, kGrossUpRefinements);
  EXPECT_NEAR(NetOfTax(flat, 20000, 1000), 600, 1e-9);
}

TEST(AutoWDStep, MinMaxTextsReadTheirDefaults) {
  struct Case {
    const char* text;
    double min, max, third;
  } cases[] = {
      {"100,2000,3000", 100, 2000, 3000},
      {"", 0, 0, 0},
      {"abc,,x", 0, 0, 0},
      {"5,-1", 5, -1, 0},
      {"1e999,nan,7", 0, 0, 7},
      {",,,,,", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TMinMax m = ParseMinMax(c.text);
    EXPECT_EQ(m.Min, c.min);
    EXPECT_EQ(m.Max, c.max);
    EXPECT_EQ(m.Third, c.third);
  }
}

// The whole run: the first TFSA holds A, the need of 10,000 in the year.
TEST(CalcRetPlanAutoWD, ShortfallMovesToTheNextSourceOnlyBelowMinus250) {
  struct Case {
    double firstHolds;
    double secondDraws;
  } cases[] = {{9700, 300}, {9800, 0}};
  for (const Case& c : cases) {
    SolverPlan t;
    t.Expense = 10000;
    TFinItem* first = t.Source(icl::TTFSA, c.firstHolds, "1");
    TFinItem* second = t.Source(icl::TTFSA, 50000, "2");
    t.fx.Model->CalcRetPlanAutoWD(-1, false);
    SCOPED_TRACE(c.firstHolds);
    EXPECT_NEAR(t.Drawn(first), c.firstHolds, 1);
    EXPECT_NEAR(t.Drawn(second), c.secondDraws, 1);
    // One full projection before the first year; every other run is of a single year.
    int full = 0;
    for (const std::string& call : t.engine.Calls) full += call.rfind("KX 1,-1,", 0) == 0;
    EXPECT_EQ(full, 1);
  }
}

TEST(CalcRetPlanAutoWD, SavesOnlyWhenAskedAndThereWasSomethingToSave) {
  {
    SolverPlan t;
    t.Source(icl::TTFSA, 1000, "1");
    t.fx.Model->CanSave = false;  // a save would be refused
    t.fx.Model->CalcRetPlanAutoWD(-1, false);
    EXPECT_FALSE(t.fx.Model->AutoWDSaveMissed);
    t.fx.Model->CalcRetPlanAutoWD(-1, true);
    EXPECT_TRUE(t.fx.Model->AutoWDSaveMissed);  // the refused save is not taken as done
  }
  {
    SolverPlan t;  // no sources and nothing cleared: nothing to save
    t.fx.Paul->SetTaxVal(TAX_ASSETWDAUTO, 0);
    t.fx.Paul->SetTaxVal(TAX_RETWDAUTO, 0);
    t.fx.Model->CanSave = false;
    t.fx.Model->CalcRetPlanAutoWD(-1, true);
    EXPECT_FALSE(t.fx.Model->AutoWDSaveMissed);
  }
}

}  // namespace

namespace {

// A source the engine does not see: every trial still finds the participant short, so the pass
// runs to its trial limit, and the single pass ends the year.
TEST(CalcRetPlanAutoWD, APassRunsAtMostItsTrialLimit) {
  for (bool salaryMix : {false, true}) {
    SolverPlan t;
    t.Expense = 10000;
    TFinItem* plan = t.Source(icl::TTFSA, 1e9, "1");
    t.drawChildren.clear();
    autowd::TAutoWDRun run(t.fx.Model.get());
    run.CalcSalaryDivMix = salaryMix;
    run.Run(-1, false);
    int inYear = 0;
    for (const std::string& call : t.engine.Calls) inYear += call.rfind("KX 1,6,", 0) == 0;
    SCOPED_TRACE(salaryMix);
    // The year's first run, one per trial and one net-income round (no RRSP contributes).
    EXPECT_EQ(inYear, 1 + (salaryMix ? 20 : 15) + 1);
    EXPECT_GT(t.Drawn(plan), 0);
  }
}

}  // namespace

namespace {

// With redemptions computed, the linked corporation is recalculated after the passes of every
// year in which no draw recalculated it; without them it is left alone.
TEST(CalcRetPlanAutoWD, RedemptionsRecalculateTheLinkedCorporationEachYear) {
  for (bool redemption : {false, true}) {
    SCOPED_TRACE(redemption);
    SolverPlan t;
    zqtest::PlanFixture corp;
    t.Expense = 1000;
    t.Source(icl::TTFSA, 50000, "1");
    std::vector<std::int32_t> corpYears;
    std::vector<std::string> mainCalls;
    auto project = t.engine.Run;
    t.engine.Run = [&](TModelData* md, const std::string& call) {
      if (md == corp.Model.get()) {
        corpYears.push_back(corp.Model->DoingAutoWD.Year);
      } else {
        mainCalls.push_back(call);
        project(md, call);
      }
    };
    t.fx.Model->CalcRetPlanAutoWD(-1, false, true, 77, 9, nullptr, corp.Model.get(), false, false, false, false,
                                  false, redemption, false);
    // A linked run projects the years before the first, and once more up to the first year.
    std::vector<std::string> full;
    for (const std::string& call : mainCalls)
      if (call.rfind("KX 1,-1,", 0) == 0) full.push_back(call);
    EXPECT_EQ(full, (std::vector<std::string>{"KX 1,-1," + std::to_string(kYear - 1) + ",1,0",
                                              "KX 1,-1," + std::to_string(kYear) + ",1,1"}));
    if (!redemption) {
      EXPECT_TRUE(corpYears.empty());
      continue;
    }
    ASSERT_FALSE(corpYears.empty());
    EXPECT_EQ(corpYears.front(), kYear);
    EXPECT_EQ(corp.Model->DoingAutoWD.Year, t.fx.Model->DoingAutoWD.Year);  // the last year run
    EXPECT_NEAR(t.Drawn(t.drawChild.begin()->first), 1000, 1);
  }
}

}  // namespace

namespace {

// A restored year corrects the account of an entry with a negative ID under that very name: the
// account of the positive ID is another entry's and stays as it was.
TEST(CalcRetPlanAutoWD, RestoredYearCorrectsANegativeEntryInItsOwnAccount) {
  for (std::int32_t id : {-9051, 1375}) {
    SCOPED_TRACE(id);
    SolverPlan t;
    TModelData& md = *t.fx.Model;
    // A listed entry's own account is corrected when it is a bank account's entry.
    TEntry* e = ClassEntry(t.fx, id, icl::TBankAccount);
    e->Accounts.clear();
    TFinItem* fi = OwnedItem(t.fx, e, t.fx.Paul);
    fi->SetAccounts("");
    t.fx.AddPay(fi, kYear, 700, {{t.fx.Paul, 100}});
    const std::string own = std::to_string(id), other = std::to_string(-id);
    md.Balance->FindOrAdd(own)->FindOrAdd(kYear)->SumVal(t.fx.Paul->ID, 500);  // as the year began
    md.Balance->FindOrAdd(other)->FindOrAdd(kYear)->SumVal(t.fx.Paul->ID, 1000);
    t.fx.Paul->TmpPartyAutoWDAllowed = true;
    TAutoWDRun run(&md);
    run.Year = kYear;
    run.YearClone = TModelData::TBalancePtr(md.Balance->Clone(&md, true, -1).release());
    run.RestoreYearBalance(false, false);
    EXPECT_EQ(md.Balance->FindVal(own, kYear, t.fx.Paul->ID, 0), 700);
    EXPECT_EQ(md.Balance->FindVal(other, kYear, t.fx.Paul->ID, 0), 1000);
  }
}

}  // namespace

namespace {

// For a linked trust plan the run keeps the trust's balance as each year began; a linked
// corporation's balance is not kept.
TEST(CalcRetPlanAutoWD, ALinkedTrustKeepsItsBalanceAsTheYearBegan) {
  for (TProduct product : {PROD_GQ, PROD_RJ}) {
    SCOPED_TRACE(int(product));
    SolverPlan t;
    zqtest::PlanFixture linked(product);
    t.Expense = 1000;
    t.Source(icl::TTFSA, 50000, "1");
    int linkedRuns = 0;
    auto project = t.engine.Run;
    t.engine.Run = [&](TModelData* md, const std::string& call) {
      if (md != linked.Model.get()) return project(md, call);
      // Each projection of the linked plan leaves its mark in the plan's balance.
      md->Balance->FindOrAdd("LINKED")->FindOrAdd(kYear)->SumVal(1, ++linkedRuns);
    };
    autowd::TAutoWDRun run(t.fx.Model.get());
    run.Linked.ImpAutoWD = true;
    run.Linked.ImpPartyUID = 88;
    run.Linked.ImpMd = run.Linked.ImpMainMd = linked.Model.get();
    run.Run(-1, false);
    if (product == PROD_RJ) {
      EXPECT_EQ(run.LinkedYearClone, nullptr);
      continue;
    }
    ASSERT_NE(run.LinkedYearClone, nullptr);
    EXPECT_GT(linkedRuns, 0);
    EXPECT_EQ(run.LinkedYearClone->FindVal("LINKED", kYear, 1, 0),
              linked.Model->Balance->FindVal("LINKED", kYear, 1, 0));
    EXPECT_NE(run.LinkedYearClone.get(), linked.Model->Balance.get());
  }
}

}  // namespace

namespace {

// Every step switches the asset sources' withdrawal account on, also after something else switched
// it off between the steps.
TEST(AutoWDStep, AssetWalkSwitchesTheWithdrawalAccountOnEachStep) {
  SolverPlan t;
  TFinItem* bank = t.Source(icl::TBankAccount, 50000, "1");
  TFinItem* wd = t.drawChild[bank];
  t.SetCash(-1000);
  auto run = t.Run({bank}, {});
  run->PassNo.PutVal(t.fx.Paul->ID, 1);
  // Whether the text has the account switched on: switching it on again changes nothing.
  TFinItem* probe = t.fx.NewItem(100, bank);
  auto isOn = [probe](const std::string& text) {
    probe->SetAccounts(text);
    probe->EnableAccount("AUTOWD", true);
    return probe->Accounts() == text;
  };
  wd->EnableAccount("AUTOWD", false);
  ASSERT_FALSE(isOn(wd->Accounts())) << wd->Accounts();
  run->PartyTrialStep(kYear, t.fx.Paul, false, true);
  EXPECT_TRUE(isOn(wd->Accounts())) << wd->Accounts();
  for (int step = 0; step < 2; ++step) {
    wd->EnableAccount("AUTOWD", false);
    run->PartyTrialStep(kYear, t.fx.Paul, false, false);
    EXPECT_TRUE(isOn(wd->Accounts())) << wd->Accounts();
  }
}

}  // namespace

namespace {

// The year of the participant's OAS start is the first year the OAS optimisation may apply; a
// registered plan drawn as an asset source stops being usable once its withdrawals have ended.
TEST(CalcRetPlanAutoWD, OASStartYearAndEndedPlanWithdrawals) {
  SolverPlan t;
  t.Expense = 1000;
  t.Source(icl::TTFSA, 50000, "1");
  TFinItem* oas = OwnedItem(t.fx, ClassEntry(t.fx, 1444, icl::TOAS_CPP), t.fx.Paul);
  ASSERT_NE(ItemAs<TOAS_CPP>(oas), nullptr);
  ItemAs<TOAS_CPP>(oas)->OASStartDate = EncodeDate(2035, 3, 1);
  t.fx.Model->CalcRetPlanAutoWD(-1, false);
  EXPECT_EQ(t.fx.Paul->FirstOASYear, 2035);
  EXPECT_EQ(t.fx.Mary->FirstOASYear, 2000);  // without a government pension item

  TFinItem* rrsp = t.Source(icl::TRRSP, 50000, "2");
  ItemAs<TRetPlan>(rrsp)->WDSTART = 65;  // drawn as an asset until its withdrawals start in 2035
  TFinItem* wd = t.drawChild[rrsp];
  ASSERT_EQ(wd, ItemAs<TDCP>(rrsp)->DCPWD);
  TAutoWDRun run(t.fx.Model.get());
  TAutoWD* s = run.AddSource(rrsp, t.fx.Paul);
  s->fWDStartYear = kYear + 10;
  run.AssetSources.push_back(s);
  run.Year = kYear;
  for (auto [end, usable] : {std::pair{kYear, true}, std::pair{kYear - 1, false}}) {
    SCOPED_TRACE(end);
    wd->SetdtEnd(EncodeDate(end, 12, 31));
    run.ListUsableSources();
    EXPECT_EQ(run.UsableAsset.size(), usable ? 1u : 0u);
  }
}

}  // namespace

namespace {

// What a restored year corrects below a listed entry (1375, a category without items of its own):
// the child entries that post to accounts, through the items' account expressions.
struct RestoreCase {
  const char* name;
  std::int32_t child;           // child entry of 1375
  const char* entryAccounts;    // the child entry's accounts ("" posts to none)
  const char* itemAccounts;     // the item's account expressions
  const char* props;            // the pay's property fields
  std::vector<std::pair<const char*, double>> expect;  // account, value after the restore
};

TEST(CalcRetPlanAutoWD, RestoredYearCorrectsTheAccountsChildEntriesPostTo) {
  const std::vector<RestoreCase> cases{
      {"plain accounts take the change", 5101, "X", "ACC1,ACC2", "", {{"5101", 700}, {"ACC1", 1200}, {"ACC2", 1200}}},
      {"a factor scales the change", 5102, "X", "*ACC1:0.5", "", {{"5102", 700}, {"ACC1", 1100}}},
      {"a fixed value does not change", 5103, "X", "=ACC1:40", "", {{"5103", 700}, {"ACC1", 1000}}},
      {"taxable income also corrects the net", 5104, "X", "TI1_GE", "", {{"TI1_GE", 1200}, {"TI1_NE", 1200}}},
      {"withdrawals correct AUTOWD", 5105, "X", "AUTOWD", "", {{"AUTOWD", 1200}}},
      {"an entry posting nowhere is left", 5106, "", "ACC1", "", {{"5106", 500}, {"ACC1", 1000}}},
      {"the linked draw entry is collected", -8727, "", "ACC1", "", {{"-8727", 700}, {"ACC1", 1200}}},
      {"sale records carry proceeds and cost", -5777, "X", "", "300,200",
       {{"-5777", 700}, {"SLESTNR", 300}, {"SLESTNRACB", 200}}},
      {"redemptions carry gain and loss", -8511, "X", "", "300,200",
       {{"-8511", 700}, {"TI_D_L_8511", 300}, {"TI_D_G_8511", 200}}},
  };
  for (const RestoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    SolverPlan t;
    TModelData& md = *t.fx.Model;
    TEntry* parent = t.fx.AddEntry(1375, 0, 2);
    TFinItem* top = OwnedItem(t.fx, parent, t.fx.Paul);
    t.fx.AddPay(top, kYear, 900, {{t.fx.Paul, 100}});
    TEntry* child = t.fx.AddEntry(c.child, 0, 2, FP_ALL, parent);
    child->Accounts = c.entryAccounts;
    TFinItem* fi = t.fx.NewItem(child, top);
    fi->SetAccounts(c.itemAccounts);
    t.fx.AddPay(fi, kYear, 700, {{t.fx.Paul, 100}})->SetProps(c.props);
    // The year began with the item paying 500 through every account.
    for (const char* acc : {"ACC1", "ACC2", "TI1_GE", "TI1_NE", "AUTOWD"})
      md.Balance->FindOrAdd(acc)->FindOrAdd(kYear)->SumVal(t.fx.Paul->ID, 1000);
    md.Balance->FindOrAdd(std::to_string(c.child))->FindOrAdd(kYear)->SumVal(t.fx.Paul->ID, 500);
    t.fx.Paul->TmpPartyAutoWDAllowed = true;
    TAutoWDRun run(&md);
    run.Year = kYear;
    run.Linked.CalcRedemption = c.child == -8511;
    run.YearClone = TModelData::TBalancePtr(md.Balance->Clone(&md, true, -1).release());
    run.RestoreYearBalance(false, false);
    // The category's own account is no balance of its own.
    EXPECT_EQ(md.Balance->FindVal("1375", kYear, t.fx.Paul->ID, 0), 0);
    for (auto [acc, v] : c.expect) EXPECT_DOUBLE_EQ(md.Balance->FindVal(acc, kYear, t.fx.Paul->ID, 0), v) << acc;
  }
}

// The linked salary of the current year corrects full-year accounts by the full-year change.
TEST(CalcRetPlanAutoWD, RestoredYearTakesTheFullYearChangeOfTheLinkedSalary) {
  {
    SolverPlan t;
    TModelData& md = *t.fx.Model;
    TEntry* salary = t.fx.AddEntry(601, 0, 2);
    md.EntryIDsExists.PutVal(601, 1);
    TFinItem* fi = OwnedItem(t.fx, salary, t.fx.Paul);
    fi->SetAccounts("@FULLACC,PARTACC");
    fi->SpecProps().SetValue("OldFullVal", "800");
    t.fx.AddPay(fi, CurYear, 700, {{t.fx.Paul, 100}});
    md.Balance->FindOrAdd("601")->FindOrAdd(CurYear)->SumVal(t.fx.Paul->ID, 500);
    t.fx.Paul->TmpPartyAutoWDAllowed = true;
    TAutoWDRun run(&md);
    run.Linked.ImpAutoWD = true;
    run.Year = CurYear;
    run.YearClone = TModelData::TBalancePtr(md.Balance->Clone(&md, true, -1).release());
    run.RestoreYearBalance(false, false);
    const double full = fi->PayByYear(CurYear)->FullVal();
    EXPECT_DOUBLE_EQ(md.Balance->FindVal("601", CurYear, t.fx.Paul->ID, 0), 700);
    EXPECT_DOUBLE_EQ(md.Balance->FindVal("PARTACC", CurYear, t.fx.Paul->ID, 0), 200);
    EXPECT_DOUBLE_EQ(md.Balance->FindVal("FULLACC", CurYear, t.fx.Paul->ID, 0), full - 800);
  }
}

}  // namespace

namespace {

// Joint postings are corrected for the person they were posted for: an item posting its entry
// for the joint person only ("^" first), for the joint person and each payer ("^<entry ID>"),
// an account for the joint person ("^ACC"), or an account with the whole pay for each payer ("~").
struct JointRestoreCase {
  const char* name;
  const char* accounts;
  int ownerFlag;  // the owner's flag: 4 joint (person -1), 2 Paul's own
  std::vector<std::tuple<const char*, std::int32_t, double>> before, expect;  // account, person, value
};

TEST(CalcRetPlanAutoWD, RestoredYearSplitsJointPostings) {
  constexpr std::int32_t P = 2, M = 3, J = -1;  // Paul, Mary, the joint person
  const std::vector<JointRestoreCase> cases{
      {"joint only", "^ACC1", kOwnerFlagJoint,
       {{"5107", J, 500}, {"ACC1", J, 1000}},
       {{"5107", J, 700}, {"ACC1", J, 1200}, {"5107", P, 0}, {"5107", M, 0}, {"ACC1", P, 0}}},
      {"joint and each payer", "ACC1,^5107", kOwnerFlagJoint,
       {{"5107", J, 500}, {"5107", P, 300}, {"5107", M, 200}, {"ACC1", P, 1000}, {"ACC1", M, 1000}},
       {{"5107", J, 700}, {"5107", P, 420}, {"5107", M, 280}, {"ACC1", P, 1120}, {"ACC1", M, 1080},
        {"ACC1", J, 0}}},
      {"an account for the owner", "ACC1,^ACC3", kOwnerFlagOwner,
       {{"5107", P, 300}, {"5107", M, 200}, {"ACC3", P, 1000}},
       {{"5107", P, 420}, {"5107", M, 280}, {"ACC3", P, 1200}, {"ACC3", M, 0}}},
      {"the whole pay for each payer", "~ACC2", kOwnerFlagOwner,
       {{"5107", P, 300}, {"5107", M, 200}, {"ACC2", P, 1000}, {"ACC2", M, 1000}},
       {{"ACC2", P, 1200}, {"ACC2", M, 1200}}},
  };
  for (const JointRestoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    SolverPlan t;
    TModelData& md = *t.fx.Model;
    ASSERT_EQ(t.fx.Paul->ID, P);
    ASSERT_EQ(t.fx.Mary->ID, M);
    TEntry* parent = t.fx.AddEntry(1375, 0, 2);
    TFinItem* top = OwnedItem(t.fx, parent, t.fx.Paul);
    t.fx.AddPay(top, kYear, 900, {{t.fx.Paul, 100}});
    TEntry* child = t.fx.AddEntry(5107, 0, 2, FP_ALL, parent);
    child->Accounts = "X";
    TFinItem* fi = t.fx.NewItem(child, top);
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(t.fx.Paul, c.ownerFlag);
    fi->SetAccounts(c.accounts);
    // The year began with the item paying 500, 60/40.
    t.fx.AddPay(fi, kYear, 700, {{t.fx.Paul, 60}, {t.fx.Mary, 40}});
    for (auto [acc, pid, v] : c.before) md.Balance->FindOrAdd(acc)->FindOrAdd(kYear)->SumVal(pid, v);
    t.fx.Paul->TmpPartyAutoWDAllowed = t.fx.Mary->TmpPartyAutoWDAllowed = true;
    TAutoWDRun run(&md);
    run.Year = kYear;
    run.YearClone = TModelData::TBalancePtr(md.Balance->Clone(&md, true, -1).release());
    run.RestoreYearBalance(false, false);
    for (auto [acc, pid, v] : c.expect) {
      const TAccount* a = md.Balance->Find(acc);
      const TAccountDate* y = a ? a->Find(kYear) : nullptr;
      EXPECT_DOUBLE_EQ(y ? y->FindVal(pid) : 0.0, v) << acc << " person " << pid;
    }
  }
}

}  // namespace

namespace {

// A RRIF whose withdrawal of the current year is already paid (a yearly withdrawal in a month
// gone by) is no usable source in the current year, and is again in the next; the plan of entry
// 1239 is drawn as an asset only before its withdrawals start.
TEST(CalcRetPlanAutoWD, PaidThisYearAndEntry1239Sources) {
  SolverPlan t;
  TFinItem* rrif = t.Source(icl::TRRIF, 50000, "1");
  auto* plan = dynamic_cast<TRetPlan*>(rrif);
  ASSERT_NE(plan, nullptr);
  ASSERT_NE(plan->RetWD, nullptr);
  plan->RetWD->SpecProps().SetValue("Freq", "0");
  TAutoWDRun run(t.fx.Model.get());
  TAutoWD* s = run.AddSource(rrif, t.fx.Paul);
  s->fWDStartYear = 0;
  run.RetSources.push_back(s);
  struct Case {
    std::int32_t year;
    const char* month;  // the month of the yearly withdrawal
    bool usable;
  };
  for (const Case& c : {Case{CurYear, "0", false}, Case{CurYear, "13", true}, Case{CurYear + 1, "0", true}}) {
    SCOPED_TRACE(std::to_string(c.year) + " month " + c.month);
    plan->RetWD->SpecProps().SetValue("Month", c.month);
    run.Year = c.year;
    run.ListUsableSources();
    EXPECT_EQ(run.UsableRet.size(), c.usable ? 1u : 0u);
  }

  TFinItem* rrsp = t.Source(icl::TRRSP, 50000, "2");
  t.drawChild[rrsp]->SetdtEnd(EncodeDate(kYear + 20, 12, 31));
  TAutoWDRun assets(t.fx.Model.get());
  TAutoWD* a = assets.AddSource(rrsp, t.fx.Paul);
  a->fWDStartYear = kYear + 10;
  assets.AssetSources.push_back(a);
  assets.Year = kYear;
  for (auto [start, usable] : {std::pair{61, true}, std::pair{60, false}}) {  // Paul born 1970
    SCOPED_TRACE(start);
    rrsp->WDSTART = start;
    assets.ListUsableSources();
    EXPECT_EQ(assets.UsableAsset.size(), usable ? 1u : 0u);
  }
}

}  // namespace
