// The trial lists and their rankings, the estate-versus-wealth trials run over a scripted
// engine, the choice of a trial written back into the plan, and the family tax cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQfnTaxConsts.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "pipeline/ZQFnEstate.h"
#include "pipeline/ZQFnTrials.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"

namespace {

using namespace zq;
using zqtest::FakeEngine;
using zqtest::PlanFixture;

TResultsList Trials(std::initializer_list<std::array<double, 3>> rows) {
  TResultsList l;
  for (const auto& r : rows) l.AddResult("012", 0, r[0], r[1], r[2], true);
  return l;
}

TEST(TResultsList, AddResultRefusesARepeatOfTheLastTrialWithoutDuplicates) {
  TResultsList l;
  EXPECT_TRUE(l.AddResult("", 1, 100, 0, 50, false));
  EXPECT_FALSE(l.AddResult("", 2, 100, 0, 50, false));
  EXPECT_TRUE(l.AddResult("", 2, 100, 0, 50, true));
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Get(1)->TryNo, 1);
}

TEST(TResultsList, RankingsByEstateAndWealth) {
  // estate, estate test value, wealth
  TResultsList l = Trials({{100, 0, 50}, {300, 0, 10}, {300, 0, 90}});
  EXPECT_EQ(l.FindBestTry(true), 1);  // ties keep the earlier trial
  EXPECT_EQ(l.FindBestTry(false), 2);

  EXPECT_EQ(Trials({{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}}).FindMedian(true), 25);
  EXPECT_EQ(Trials({{10, 0, 0}, {20, -1, 0}, {30, 0, 0}}).FindMedian(true), 20);
  EXPECT_EQ(Trials({{10, -1, 0}}).FindMedian(true), 0);

  // Keys 5, 7, 7, 9, 11, 13: the second 7 is skipped and only 13, 11, 9 and 7 are weighed by
  // wealth; 5, the richest, is out of the top four.
  TResultsList top = Trials({{5, 0, 1000}, {7, 0, 60}, {7, 0, 900}, {9, 0, 10}, {11, 0, 20}, {13, 0, 30}});
  EXPECT_EQ(top.Find75Best(true), 1);
  EXPECT_EQ(Trials({{5, -1, 1000}}).Find75Best(true), -1);
}

TEST(TResultsList, AnalyzeLabelsTheWinners) {
  TResultsList l = Trials({{100, 0, 500}, {300, 0, 100}, {250, 0, 450}});
  EXPECT_EQ(l.Analyze(100), 1);
  EXPECT_EQ(l.Get(0)->Comment, "Best Wealth");
  EXPECT_EQ(l.Get(1)->Comment, "Best Estate");
  EXPECT_EQ(l.Get(2)->Comment, "Balanced");  // |250-300| + |450-500| is the smallest distance

  TResultsList one = Trials({{100, 0, 500}});
  EXPECT_EQ(one.Analyze(50), 0);
  EXPECT_EQ(one.Get(0)->Comment, "Best Wealth, Balanced, Best Estate");

  TResultsList none = Trials({{100, -30, 500}, {300, -5, 100}, {200, -10, 400}});
  for (int portion : {0, 25, 50, 75, 100, 33}) EXPECT_EQ(none.Analyze(portion), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(none.Get(i)->Comment, "");
  EXPECT_EQ(TResultsList().Analyze(50), 0);
}

TEST(TTryResult, Description) {
  EXPECT_EQ(TTryResult(0, "201", 0, 0, 0, 0).GetDescription(), "Reg. Plans / Non-Reg. Portfolios / TFSA");
  EXPECT_EQ(TTryResult(0, "012", 0, 0, 0, 0).GetDescription(), "TFSA / Reg. Plans / Non-Reg. Portfolios");
  EXPECT_EQ(TTryResult(0, "", 3, 0, 0, 0).GetDescription(), "Optimized to Tax Bracket #3");
}

TEST(TResultsListRetAge, AnalyzeGivesNoTrialForAnEmptyList) {
  TResultsListRetAge l;
  int main = 7;
  EXPECT_EQ(l.Analyze(main), -1);
  EXPECT_EQ(main, -1);
  l.AddResult(65, 65, -100, 500);
  l.AddResult(66, 65, 300, 500);
  l.AddResult(66, 66, 200, 800);
  EXPECT_EQ(l.Analyze(main), 2);
  EXPECT_EQ(main, 1);
}

// A personal plan with a model record, Paul (dies 2060) and Mary (dies 2065), a quiet pipeline
// and a scripted engine that posts Mary's net worth of 2064 and records what each run sees.
struct TrialPlan {
  TrialPlan() : fx(PROD_KX, "", nullptr, &rec) {
    fx.RemoveBodies();
    rec.LastEdit = 45000.5;
    engine.Run = [this](TModelData* md, const std::string&) {
      ++runs;
      brackets.push_back(fx.Mary->TaxBracketIndex);
      std::string order;
      for (TItemClass c : md->DoingEstateWealth.WDOrder)
        order += c == ItemClassOf(icl::TTFSA) ? "T" : c == ItemClassOf(icl::TRetPlan) ? "R"
                 : c == ItemClassOf(icl::TPortfolioX)                               ? "P"
                                                                                    : "-";
      orders.push_back(order);
      if (runs == failAt) throw std::runtime_error("engine failed");
      md->Balance->SummOrAdd("NW", 2064, fx.Mary->ID, netWorth(runs));
    };
  }
  TModelData& md() { return *fx.Model; }
  TModelInfoRec rec;
  PlanFixture fx;
  TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls()};
  FakeEngine engine;
  TEngineCallsGuard seam{engine.Table()};
  std::function<double(int)> netWorth = [](int run) { return 1000.0 * run; };
  int runs = 0, failAt = 0;
  std::vector<std::int32_t> brackets;
  std::vector<std::string> orders;
};

TEST(CalcEstateWealthProportion, TriesEveryBracketAndOrderAndPutsThePlanBack) {
  TrialPlan p;
  p.md().Balance->SummOrAdd("KEEP", 2030, 2, 7);
  p.md().Balance->SetDataLastEdit(p.rec.LastEdit);
  p.fx.Mary->TaxBracketIndex = 3;
  TResultsList trials;
  std::int32_t unused = 0;
  EXPECT_TRUE(p.md().CalcEstateWealthProportion(50, trials, unused));
  EXPECT_EQ(p.runs, 10);
  EXPECT_EQ(p.brackets, (std::vector<std::int32_t>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(p.orders, (std::vector<std::string>{"", "", "", "", "TRP", "TPR", "RTP", "PTR", "RPT", "PRT"}));
  ASSERT_EQ(trials.Count(), 10);
  EXPECT_EQ(trials.Get(3)->TaxBracket, 4);
  EXPECT_EQ(trials.Get(4)->WDOrder, "012");
  EXPECT_EQ(trials.Get(9)->ValWealth, 10000);

  // The balance is the one of before, left unstamped; the brackets stay at 0.
  EXPECT_EQ(p.md().Balance->FindVal("KEEP", 2030, 2, 0), 7);
  EXPECT_EQ(p.md().Balance->Find("NW"), nullptr);
  EXPECT_TRUE(p.md().BalanceIsOld());
  EXPECT_FALSE(p.md().DoingEstateWealth.Act);
  EXPECT_TRUE(p.md().DoingEstateWealth.WDOrder.empty());
  EXPECT_EQ(p.fx.Mary->TaxBracketIndex, 0);
}

TEST(CalcEstateWealthProportion, ARefusedBracketTrialEndsTheBracketsOnly) {
  TrialPlan p;
  p.netWorth = [](int) { return 500.0; };  // every trial alike
  TResultsList trials;
  std::int32_t unused = 0;
  p.md().CalcEstateWealthProportion(0, trials, unused);
  EXPECT_EQ(p.runs, 2 + 6);
  ASSERT_EQ(trials.Count(), 1 + 6);
  EXPECT_EQ(trials.Get(0)->TaxBracket, 1);
  EXPECT_EQ(trials.Get(1)->WDOrder, "012");
}

TEST(CalcEstateWealthProportion, AFailingTrialStillRestoresTheBalanceAndTheRunRecord) {
  TrialPlan p;
  p.failAt = 6;
  p.md().Balance->SummOrAdd("KEEP", 2030, 2, 7);
  p.md().DoingEstateWealth.PartyID = 42;
  TResultsList trials;
  std::int32_t unused = 0;
  EXPECT_THROW(p.md().CalcEstateWealthProportion(0, trials, unused), std::runtime_error);
  EXPECT_EQ(p.runs, 6);
  EXPECT_EQ(p.md().Balance->FindVal("KEEP", 2030, 2, 0), 7);
  EXPECT_EQ(p.md().Balance->Find("NW"), nullptr);
  EXPECT_FALSE(p.md().DoingEstateWealth.Act);
  EXPECT_EQ(p.md().DoingEstateWealth.PartyID, 42);
  EXPECT_TRUE(p.md().DoingEstateWealth.WDOrder.empty());
}

TEST(ApplyEstateWealthProportion, WritesTheChosenOrderOrBracket) {
  TrialPlan p;
  TEngineCalls c = p.engine.Table();
  int sorts = 0;
  c.SortWDForEstateWealth = [&](TModelData*, TStringList&) { ++sorts; };
  TEngineCallsGuard seam{c};
  TResultsList trials;
  trials.AddResult("201", 0, 1, 0, 1, true);
  trials.AddResult("", 2, 1, 0, 1, true);

  p.md().ApplyEstateWealthProportion(trials, 2);  // no such trial: nothing
  EXPECT_TRUE(p.md().DoingEstateWealth.WDOrder.empty());

  p.md().ApplyEstateWealthProportion(trials, 0);
  EXPECT_EQ(p.md().DoingEstateWealth.WDOrder,
            (TItemClassAr{ItemClassOf(icl::TRetPlan), ItemClassOf(icl::TPortfolioX), ItemClassOf(icl::TTFSA)}));
  EXPECT_EQ(sorts, 4);  // two source lists of each principal

  p.fx.Paul->SetTaxVal(TAX_OPTOASWDAUTO, 1);
  p.md().ApplyEstateWealthProportion(trials, 1);
  for (TParticipant* who : {p.fx.Paul, p.fx.Mary}) {
    EXPECT_EQ(who->TaxBracketIndex, 2);
    EXPECT_EQ(who->GetTaxVal(TAX_OPTINCWDAUTO), 1);
    EXPECT_EQ(who->GetTaxVal(TAX_OPTOASWDAUTO), 0);
    EXPECT_EQ(who->TaxBracketIndexApplyFrom, CurYear);
    EXPECT_EQ(who->TaxBracketIndexApplyTo, who->LifeExpYear());
  }
  p.md().SetTaxBracket(p.fx.Paul, 0, true);
  EXPECT_EQ(p.fx.Paul->TaxBracketIndex, 0);
  EXPECT_EQ(p.fx.Paul->GetTaxVal(TAX_OPTINCWDAUTO), 0);
  EXPECT_EQ(p.fx.Paul->GetTaxVal(TAX_OPTOASWDAUTO), 1);
}

// Paul and Mary as spouses with Kid (born 2010) a dependant; federal tax 15 % up to 100,000 and
// 30 % above.
double Tax(double income) { return 0.15 * std::min(income, 100000.0) + 0.30 * std::max(0.0, income - 100000); }

// The federal brackets of Tax for a scope; the year's own come back when it ends.
class FederalBracketsGuard {
public:
  FederalBracketsGuard() : fSaved(FedBrackets) {
    const TTaxValue thresholds[] = {MakeTaxValue(0, false, false, 0), MakeTaxValue(100000, false, false, 0)};
    const double rates[] = {0.15, 0.30};
    FedBrackets = TTaxBrackets{};
    FedBrackets.fBrackets.push_back(MakeBracketArray(2000, thresholds));
    FedBrackets.fRates.push_back(MakeRateArray(2000, rates));
  }
  ~FederalBracketsGuard() { FedBrackets = fSaved; }
  FederalBracketsGuard(const FederalBracketsGuard&) = delete;
  FederalBracketsGuard& operator=(const FederalBracketsGuard&) = delete;

private:
  TTaxBrackets fSaved;
};

struct FamilyPlan {
  FamilyPlan() : fx(PROD_KX, "", nullptr, &rec) {
    fx.RemoveBodies();
    for (TParticipant* p : {fx.Paul, fx.Mary}) p->SetTaxStatus(1);
    fx.Kid->SetTaxStatus(5);
  }
  TModelInfoRec rec;
  PlanFixture fx;
  FederalBracketsGuard brackets;
};

TEST(CalcFamilyTaxCut, TransfersAtMost50000AndCreditsAtMost2000) {
  FamilyPlan p;
  TPersonValsRec high{Tax(300000), 0, 300000}, low{};
  EXPECT_EQ(p.fx.Model->CalcFamilyTaxCut(2025, &high, &low), 2000);
  EXPECT_EQ(p.fx.Model->CalcFamilyTaxCut(2025, &low, &high), 2000);

  // Below the limit both meet at the average; equal incomes keep their own.
  TPersonValsRec a{Tax(60000), 0, 60000}, b{Tax(40000), 0, 40000};
  EXPECT_EQ(p.fx.Model->CalcFamilyTaxCut(2025, &a, &b), 0);
  TPersonValsRec same{Tax(80000), 0, 80000};
  EXPECT_EQ(p.fx.Model->CalcFamilyTaxCut(2025, &same, &same), 0);

  // 110,000 and 0: 18,000 of tax against 9,000 + 7,500 notional.
  TPersonValsRec h{Tax(110000), 0, 110000}, l{};
  EXPECT_NEAR(p.fx.Model->CalcFamilyTaxCut(2025, &h, &l), 1500, 1e-6);
  h.P303 = 2000;  // the spouse amount counts in the notional tax
  EXPECT_NEAR(p.fx.Model->CalcFamilyTaxCut(2025, &h, &l), 1500 - 300, 1e-6);
  h.P303 = 50000;  // capped at 11,327: the credit cannot go below 0
  EXPECT_EQ(p.fx.Model->CalcFamilyTaxCut(2025, &h, &l), 0);
  // An infirm partner: the partner's amount less what its income leaves of the caregiver amount;
  // the partner's own notional tax counts its amount in full.
  h.P303 = 0;
  h.Spouse = p.fx.Mary;
  p.fx.Mary->SetInFirm(true);
  l.P303 = 3000;
  EXPECT_NEAR(p.fx.Model->CalcFamilyTaxCut(2025, &h, &l), 1500 - 0.15 * (3000 - 2058) - 0.15 * 3000, 1e-6);
}

TEST(SubjectToFamilyTaxCut, NeedsTwoPartnersAndAYoungDependant) {
  {
    FamilyPlan p;
    EXPECT_TRUE(p.fx.Model->SubjectToFamilyTaxCut(2025));
    EXPECT_FALSE(p.fx.Model->SubjectToFamilyTaxCut(2028));  // Kid is 18
    p.rec.TaxOpt = 64;
    p.rec.SplitPensionStartYear = 2030;
    EXPECT_TRUE(p.fx.Model->SubjectToFamilyTaxCut(2025));
    p.rec.SplitPensionStartYear = 0;
    EXPECT_FALSE(p.fx.Model->SubjectToFamilyTaxCut(2025));
  }
  {
    FamilyPlan p;
    p.fx.Mary->SetTaxStatus(4);
    EXPECT_FALSE(p.fx.Model->SubjectToFamilyTaxCut(2025));
    TPersonValsRec a{60000, 0, 300000}, b{};
    EXPECT_EQ(p.fx.Model->CalcFamilyTaxCut(2025, &a, &b), 0);
  }
  {
    FamilyPlan p;
    p.fx.Kid->SetTaxStatus(0);
    EXPECT_FALSE(p.fx.Model->SubjectToFamilyTaxCut(2025));
  }
}

}  // namespace
