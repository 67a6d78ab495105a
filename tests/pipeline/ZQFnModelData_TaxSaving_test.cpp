// The tax-saving measures, run over a scripted engine whose taxes depend on the plan's options.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/loans/ZQFnGovPension.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "pipeline/ZQFnEstate.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"

namespace {

using namespace zq;
using zqtest::FakeEngine;
using zqtest::PlanFixture;

// The party's government pensions (an OAS and a public-plan child among the chart's children),
// the public plan paying Cpp a year from 65; the pays are projected.
TOAS_CPP* NewPensions(PlanFixture& fx, TParticipant* P, double Cpp) {
  if (!fx.Entry(zqtest::govpen::kOASCPP)) zqtest::AddGovPensionEntries(*fx.Chart);
  auto* g = ItemAs<TOAS_CPP>(fx.NewItem(zqtest::govpen::kOASCPP));
  for (const auto& ce : fx.Entry(zqtest::govpen::kOASCPP)->Children) fx.NewItem(ce.get(), g);
  g->ItemOwners = std::make_unique<TItemOwners>();
  g->ItemOwners->AddShare(P, 2);
  g->AfterLoaded();
  fx.AddPay(g->CPP, 2024, 0, {{P, 100}});
  g->CPP->SetValue(Cpp);
  g->SetRetAge(65);
  return g;
}

double Nom(const TFinItem* Item, std::int32_t Year) {
  const TPay* p = Item ? Item->PayByYear(Year) : nullptr;
  return p ? p->NomVal() : -1;
}

// Paul (dies 2060) and Mary (dies 2065). Each run posts Paul's tax of 2030, 10,000 less what the
// options set save (Saving, by option bit), a clawback of 1,000, and final assets
// of 2059 and 2064 that grow by what is saved; donations credits are posted when Donations is set.
struct TaxPlan {
  TaxPlan() : fx(PROD_KX, "", nullptr, &rec) {
    fx.RemoveBodies();
    rec.LastEdit = 45000.5;
    engine.Run = [this](TModelData* md, const std::string&) {
      opts.push_back(rec.TaxOpt);
      noOutput.push_back(TaxSavingsRun);
      if (PaulPensions) paulCPP2040.push_back(Nom(PaulPensions->CPP, 2040));
      if (static_cast<int>(opts.size()) == failAt) throw std::runtime_error("engine failed");
      double saved = 0;
      for (const auto& [bit, s] : Saving)
        if (rec.TaxOpt & bit) saved += s;
      md->Balance->SummOrAdd("E1_IT", 2030, fx.Paul->ID, 10000 - saved);
      md->Balance->SummOrAdd("OASCLBCK", 2030, fx.Paul->ID, 1000 - Clawback(rec.TaxOpt));
      md->Balance->SummOrAdd("E1_IT", 2062, fx.Mary->ID, 5000);  // after the earlier horizon
      for (int y : {2059, 2064}) md->Balance->SummOrAdd("FA1", y, fx.Paul->ID, 100000 + saved);
      if (Donations) md->Balance->SummOrAdd("TC_CH", 2030, fx.Mary->ID, 50);
    };
  }
  TModelData& md() { return *fx.Model; }
  void Calculate() {
    md().CalcBalance(-1, true, false, true);
    opts.clear();
    noOutput.clear();
    paulCPP2040.clear();
  }
  TModelInfoRec rec;
  PlanFixture fx;
  TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls()};
  FakeEngine engine;
  TEngineCallsGuard seam{engine.Table()};
  // Paul's pensions, when a test gives him some: what each run saw of his public plan in 2040.
  TOAS_CPP* PaulPensions = nullptr;
  std::vector<double> paulCPP2040;
  std::map<std::int32_t, double> Saving{{16, 300}, {64, 500}, {1, 150}, {2, 60}, {32, 0}};
  std::function<double(std::int32_t)> Clawback = [](std::int32_t) { return 0.0; };
  bool Donations = false;
  int failAt = 0;
  std::vector<std::int32_t> opts;
  std::vector<bool> noOutput;
};

TEST(CalcTotalTaxes, SumsTaxLessClawbackUpToTheYear) {
  TaxPlan p;
  p.Calculate();
  EXPECT_EQ(p.md().CalcTotalTaxes({2, 3}, 2059), 10000 - 1000);
  EXPECT_EQ(p.md().CalcTotalTaxes({2, 3}, -1), 10000 - 1000 + 5000);
  EXPECT_EQ(p.md().CalcTotalOASClbk({2}, 2029), 0);
}

TEST(CalcTotalTaxesSaved, MeasuresThePlanWithoutItsOptions) {
  TaxPlan p;
  // The married couple (together since 1988, before Paul's 18th birthday) with pensions: Paul's
  // public plan pays 12,000 and Mary's 8,000, hers from July 2037. Pension sharing (16) splits
  // the difference in half from then: Paul's 2040 pension is 12,000 - 4,000 / 2 = 10,000.
  for (TParticipant* who : {p.fx.Paul, p.fx.Mary}) {
    who->SetTaxStatus(1);
    who->SetTaxStatusYear(1988);
  }
  p.PaulPensions = NewPensions(p.fx, p.fx.Paul, 12000);
  NewPensions(p.fx, p.fx.Mary, 8000);
  p.rec.TaxOpt = 16 | 1 | 4;  // bit 4 is no option and stays
  p.md().RecalcCPP();
  ASSERT_EQ(Nom(p.PaulPensions->CPP, 2040), 10000);
  p.Calculate();
  double before = -1, after = -1;
  EXPECT_EQ(p.md().CalcTotalTaxesSaved(nullptr, nullptr, before, after, false), 450);
  EXPECT_EQ(p.opts, (std::vector<std::int32_t>{4, 16 | 1 | 4}));  // without, then again with
  EXPECT_EQ(p.noOutput, (std::vector<bool>{true, true}));
  EXPECT_FALSE(TaxSavingsRun);
  EXPECT_EQ(p.rec.TaxOpt, 16 | 1 | 4);
  // The run without the options sees the pensions unshared; they are shared again after it.
  EXPECT_EQ(p.paulCPP2040, (std::vector<double>{12000, 10000}));
  EXPECT_EQ(Nom(p.PaulPensions->CPP, 2040), 10000);
  EXPECT_EQ(before, 1000);
  EXPECT_EQ(after, 1000);
  EXPECT_EQ(p.md().SpecProps.Values("TaxesSaved"), "450");
  EXPECT_FALSE(p.md().BalanceIsOld());

  // Options that cost tax: negative, or 0 with PosOnly.
  p.Saving[16] = -800;
  p.Calculate();
  EXPECT_EQ(p.md().CalcTotalTaxesSaved(nullptr, nullptr, before, after, false), -650);
  EXPECT_EQ(p.md().CalcTotalTaxesSaved(nullptr, nullptr, before, after, true), 0);
}

TEST(CalcTotalTaxesSaved, WithoutACalculatedBalanceOrOptionsGivesTheStoredSaving) {
  for (std::int32_t taxOpt : {0, 16}) {
    TaxPlan p;
    p.rec.TaxOpt = taxOpt;
    p.md().SpecProps.SetValue("TaxesSaved", "123.5");
    if (taxOpt == 0) p.Calculate();  // calculated, but no option set
    double before = -1, after = -1;
    EXPECT_EQ(p.md().CalcTotalTaxesSaved(nullptr, nullptr, before, after, false), 123.5);
    EXPECT_TRUE(p.opts.empty());
    EXPECT_EQ(before, -1);
    EXPECT_EQ(after, -1);
  }
}

TEST(CalcTotalTaxesSaved, AFailingRecalculationPutsOptionsBalanceAndSwitchBack) {
  TaxPlan p;
  p.rec.TaxOpt = 64 | 2;
  p.Calculate();
  const double taxes = p.md().CalcTotalTaxes({2}, -1);
  p.failAt = 1;
  double before = 0, after = 0;
  EXPECT_THROW(p.md().CalcTotalTaxesSaved(nullptr, nullptr, before, after, false), std::runtime_error);
  EXPECT_EQ(p.rec.TaxOpt, 64 | 2);
  EXPECT_FALSE(TaxSavingsRun);
  EXPECT_EQ(p.md().CalcTotalTaxes({2}, -1), taxes);
  EXPECT_EQ(p.md().SpecProps.Values("TaxesSaved"), "");
}

TEST(CalcSplitTaxesSaved, OneOptionAgainstThePlan) {
  TaxPlan p;
  p.rec.TaxOpt = 64 | 16;
  p.Calculate();
  double dif = -1;
  EXPECT_EQ(p.md().CalcSplitTaxesSaved(64, nullptr, nullptr, false, dif), 500);
  EXPECT_EQ(dif, 500);
  EXPECT_EQ(p.opts, (std::vector<std::int32_t>{16}));
  EXPECT_EQ(p.rec.TaxOpt, 64 | 16);
  EXPECT_EQ(p.md().CalcSplitTaxesSaved(2, nullptr, nullptr, false, dif), 0);  // not set

  p.fx.Mary->SetStatus(2);
  dif = -1;
  EXPECT_EQ(p.md().CalcSplitTaxesSaved(64, nullptr, nullptr, false, dif), 0);  // one principal
  EXPECT_EQ(dif, -1);
}

TEST(CalcOptimizeTaxesSaved, FindsTheBestCombinationAndPutsTheOptionsBack) {
  TaxPlan p;
  p.rec.TaxOpt = 2 | 8;
  p.Calculate();
  bool cpp, pi, don, med, adpt;
  double saved, oas, diff;
  p.md().CalcOptimizeTaxesSaved(false, cpp, pi, don, med, adpt, saved, oas, diff);
  EXPECT_EQ(p.rec.TaxOpt, 2 | 8);
  EXPECT_FALSE(TaxSavingsRun);
  // Without donation, medical or adoption amounts only the CPP and splitting options are tried.
  EXPECT_EQ(p.opts, (std::vector<std::int32_t>{8, 16 | 8, 64 | 8, 16 | 64 | 8}));
  EXPECT_TRUE(cpp);
  EXPECT_TRUE(pi);
  EXPECT_FALSE(don || med || adpt);
  EXPECT_EQ(saved, 800);
  EXPECT_EQ(oas, 0);
  EXPECT_EQ(diff, 800);
}

TEST(CalcOptimizeTaxesSaved, ACombinationMustBeatTheBestByMoreThan100) {
  TaxPlan p;
  p.Donations = true;
  p.Saving = {{16, 100}, {64, 0}, {1, 150}, {2, 0}, {32, 0}};
  p.Calculate();
  bool cpp, pi, don, med, adpt;
  double saved, oas, diff;
  // The splitting option is tried but never set while the clawback option rules it out.
  p.md().CalcOptimizeTaxesSaved(true, cpp, pi, don, med, adpt, saved, oas, diff);
  std::set<std::int32_t> tried(p.opts.begin(), p.opts.end());
  EXPECT_EQ(tried, (std::set<std::int32_t>{0, 16, 1, 16 | 1}));
  EXPECT_EQ(p.opts.size(), 1u + 7u);  // the base and every combination of flags 1, 2 and 4
  EXPECT_FALSE(cpp);                  // 100 is not more than 100
  EXPECT_TRUE(don);
  EXPECT_EQ(saved, 150);
  EXPECT_EQ(diff, 150);

  TaxPlan q;
  q.Saving = {{16, 100}, {64, 0}, {1, 0}, {2, 0}, {32, 0}};
  q.Calculate();
  q.md().CalcOptimizeTaxesSaved(false, cpp, pi, don, med, adpt, saved, oas, diff);
  EXPECT_FALSE(cpp || pi || don || med || adpt);
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(diff, 0);
}

TEST(CalcOptimizeTaxesSaved, AFailingTrialPutsTheOptionsBack) {
  TaxPlan p;
  p.rec.TaxOpt = 64 | 4;
  p.Calculate();
  p.failAt = 3;
  bool cpp, pi, don, med, adpt;
  double saved, oas, diff;
  EXPECT_THROW(p.md().CalcOptimizeTaxesSaved(false, cpp, pi, don, med, adpt, saved, oas, diff), std::runtime_error);
  EXPECT_EQ(p.rec.TaxOpt, 64 | 4);
  EXPECT_FALSE(TaxSavingsRun);
}

TEST(OptTaxesNeedRecalc, ComparesTheStoredStampWithTheLastEdit) {
  TaxPlan p;
  EXPECT_FALSE(p.md().OptTaxesNeedRecalc());
  p.md().SpecProps.SetValue("OptimizeTaxesLastCalc", "45000.5");
  EXPECT_FALSE(p.md().OptTaxesNeedRecalc());
  p.rec.LastEdit = 45001;
  EXPECT_TRUE(p.md().OptTaxesNeedRecalc());
}

}  // namespace

namespace {

// The government pensions of Paul and Mary, each starting at 65 or, for one older, now (the
// start age is the younger of the OAS and public-plan ages). Mary's public plan (12,000) is twice
// Paul's (6,000), so her first pays are the larger although her OAS starts two years before his.
// Each run records the pair of start ages; Score gives the lowest main account and the net worth
// of a pair.
struct PensionPlan {
  PensionPlan(int paulAge, int maryAge) : fx(PROD_KX, "", nullptr, &rec) {
    fx.RemoveBodies();
    rec.LastEdit = 45000.5;
    fx.Paul->fBirthday = EncodeDate(2024 - paulAge, 1, 1);
    fx.Mary->fBirthday = EncodeDate(2024 - maryAge, 1, 1);
    items[0] = NewPensions(fx, fx.Paul, 6000);
    items[1] = NewPensions(fx, fx.Mary, 12000);
    items[0]->SetRetAge(std::max(65, paulAge));
    items[1]->SetRetAge(std::max(65, maryAge));
    engine.Run = [this](TModelData* md, const std::string&) {
      ++runs;
      tried.push_back({items[0]->RetAge(), items[1]->RetAge()});
      if (runs == failAt) throw std::runtime_error("engine failed");
      const auto [low, nw] = Score(items[0]->RetAge(), items[1]->RetAge());
      TAccount* cash = md->Balance->FindOrAdd("-2268");  // the year's cash position, by entry ID
      cash->FindOrAdd(2030)->SetVal(fx.Paul->ID, low);
      cash->FindOrAdd(2031)->SetVal(fx.Mary->ID, 0);
      md->Balance->SummOrAdd("NW", 2064, fx.Mary->ID, nw);
    };
  }
  // Enters the item's public plan by hand at the start age Age.
  void HandEntered(int i, int Age) {
    items[i]->SetRetAge(Age);
    items[i]->CPP->SpecProps().SetValue("TYPE", "1");
  }
  // What a search must put back: the start settings and the projected pays.
  struct TState {
    pension::TStart Start;
    std::vector<std::int32_t> OASYears, CPPYears;
    bool operator==(const TState& o) const {
      return Start.OASStartAge == o.Start.OASStartAge && Start.OASStartDate == o.Start.OASStartDate &&
             Start.CPPAge == o.Start.CPPAge && Start.CPPStartDate == o.Start.CPPStartDate &&
             OASYears == o.OASYears && CPPYears == o.CPPYears;
    }
  };
  TState State(int i) const {
    TState s{pension::GetStart(items[i]), {}, {}};
    for (const TPay* pay : *items[i]->OAS->Pays()) s.OASYears.push_back(pay->Year());
    for (const TPay* pay : *items[i]->CPP->Pays()) s.CPPYears.push_back(pay->Year());
    return s;
  }
  TModelData& md() { return *fx.Model; }
  TModelInfoRec rec;
  PlanFixture fx;
  TOAS_CPP* items[2] = {nullptr, nullptr};
  TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls()};
  FakeEngine engine;
  TEngineCallsGuard seam{engine.Table()};
  std::function<std::pair<double, double>(int, int)> Score = [](int a, int b) {
    return std::make_pair(a + b >= 134 ? 0.0 : -1000.0, 1000.0 - (a - 67) * (a - 67) - (b - 66) * (b - 66));
  };
  int runs = 0, failAt = 0;
  std::vector<std::pair<int, int>> tried;
};

TEST(OptimizeOASCPPStartAge, TheRealPensionsOfTheCouple) {
  PensionPlan p(60, 62);
  EXPECT_EQ(pension::PensionItem(&p.md(), p.fx.Paul), p.items[0]);
  EXPECT_EQ(pension::PensionItem(&p.md(), p.fx.Kid), nullptr);
  EXPECT_EQ(p.items[0]->FindOwner(), p.fx.Paul);
  double paul = 0, mary = 0;
  ASSERT_TRUE(pension::FirstPays(p.items[0], paul));
  ASSERT_TRUE(pension::FirstPays(p.items[1], mary));
  EXPECT_GT(mary, paul);
  EXPECT_FALSE(pension::HandEntered(p.items[0]));
  // Settings put back take the cached start age and the pays with them.
  const PensionPlan::TState saved = p.State(0);
  p.items[0]->SetRetAge(70);
  EXPECT_FALSE(p.State(0) == saved);
  pension::SetStart(p.items[0], saved.Start);
  EXPECT_EQ(p.items[0]->RetAge(), 65);
  EXPECT_TRUE(p.State(0) == saved);
  p.HandEntered(1, 63);
  EXPECT_TRUE(pension::HandEntered(p.items[1]));
}

TEST(OptimizeOASCPPStartAge, ClimbsAStaircaseFrom65To70AndPutsThePensionsBack) {
  PensionPlan p(60, 62);
  p.md().Balance->SummOrAdd("KEEP", 2030, 2, 7);
  const PensionPlan::TState before[2] = {p.State(0), p.State(1)};
  std::int32_t min1 = 0, min2 = 0, nw1 = 0, nw2 = 0;
  EXPECT_TRUE(p.md().OptimizeOASCPPStartAge(min1, min2, nw1, nw2));
  // Mary's pension has the larger first pays and leads by one year.
  EXPECT_EQ(p.tried, (std::vector<std::pair<int, int>>{{65, 65}, {65, 66}, {66, 66}, {66, 67}, {67, 67}, {67, 68},
                                                       {68, 68}, {68, 69}, {69, 69}, {69, 70}, {70, 70}}));
  EXPECT_EQ(std::make_pair(min1, min2), std::make_pair(67, 67));  // the first pair whose ages add up to 134
  EXPECT_EQ(std::make_pair(nw1, nw2), std::make_pair(66, 66));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(p.items[i]->RetAge(), 65);
    EXPECT_TRUE(p.State(i) == before[i]) << i;
  }
  EXPECT_EQ(p.md().Balance->FindVal("KEEP", 2030, 2, 0), 7);
  EXPECT_FALSE(TaxSavingsRun);
}

TEST(OptimizeOASCPPStartAge, OlderPrincipalsStartAtTheYoungerAgeAndAHandEnteredPensionStays) {
  PensionPlan p(68, 67);
  std::int32_t min1, min2, nw1, nw2;
  EXPECT_TRUE(p.md().OptimizeOASCPPStartAge(min1, min2, nw1, nw2));
  // Start 67: Mary moves to 67, Paul cannot go below 68.
  ASSERT_FALSE(p.tried.empty());
  EXPECT_EQ(p.tried.front(), std::make_pair(68, 67));
  for (const auto& t : p.tried) EXPECT_GE(t.first, 68);

  PensionPlan q(60, 62);
  q.HandEntered(1, 63);
  const PensionPlan::TState maryBefore = q.State(1);
  q.md().OptimizeOASCPPStartAge(min1, min2, nw1, nw2);
  EXPECT_EQ(q.tried.size(), 6u);  // Paul alone from 65 to 70
  for (const auto& t : q.tried) EXPECT_EQ(t.second, 63);
  EXPECT_TRUE(q.State(1) == maryBefore);

  PensionPlan none(60, 62);
  none.HandEntered(0, 65);
  none.HandEntered(1, 65);
  EXPECT_FALSE(none.md().OptimizeOASCPPStartAge(min1, min2, nw1, nw2));
  EXPECT_EQ(none.runs, 0);
}

TEST(OptimizeOASCPPStartAge, NoPossibleTrialRaisesAndAFailureRestores) {
  // Paul's pension is entered by hand and Mary, 72, is past every age from 65 to 70.
  PensionPlan old(60, 72);
  old.HandEntered(0, 65);
  old.md().Balance->SummOrAdd("KEEP", 2030, 2, 7);
  std::int32_t min1 = -1, min2 = -1, nw1 = -1, nw2 = -1;
  EXPECT_THROW(old.md().OptimizeOASCPPStartAge(min1, min2, nw1, nw2), std::out_of_range);
  EXPECT_EQ(old.runs, 0);
  EXPECT_EQ(old.items[1]->RetAge(), 72);
  EXPECT_EQ(min1, -1);
  EXPECT_EQ(old.md().Balance->FindVal("KEEP", 2030, 2, 0), 7);

  PensionPlan p(60, 62);
  p.failAt = 4;
  const PensionPlan::TState before[2] = {p.State(0), p.State(1)};
  EXPECT_THROW(p.md().OptimizeOASCPPStartAge(min1, min2, nw1, nw2), std::runtime_error);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(p.items[i]->RetAge(), 65);
    EXPECT_TRUE(p.State(i) == before[i]) << i;
  }
  EXPECT_FALSE(TaxSavingsRun);
}

}  // namespace

namespace {

TEST(CalcTaxTacticTaxesSaved, MeasuresThePlanWithoutItsTactics) {
  // Paul (born 1 January 1964) and Mary (1 January 1962) started both pensions at 65, a month
  // after the birthday: 1 February 2029 and 2027.
  PensionPlan p(60, 62);
  p.rec.TaxOpt = 64 | 16 | 8;
  p.md().SpecProps.SetValue("InitialOASDateP1", std::to_string(EncodeDate(2031, 1, 1)));
  p.md().SpecProps.SetValue("InitialCPPDateP1", "x");  // not a date: the current one stays
  p.md().SpecProps.SetValue("InitialOASDateP2", std::to_string(EncodeDate(2029, 1, 1)));
  for (TParticipant* who : {p.fx.Paul, p.fx.Mary}) who->SetTaxVal(TAX_OPTINCWDAUTO, 1);
  p.md().OptimizeWDCombinedIncome.Optimize = true;
  p.engine.Run = [&p](TModelData* md, const std::string&) {
    md->Balance->SummOrAdd("E1_IT", 2059, p.fx.Paul->ID, 300);
    md->Balance->SummOrAdd("E1_IT", 2062, p.fx.Mary->ID, 200);
    md->Balance->SummOrAdd("E1_IT", 2066, p.fx.Mary->ID, 99);  // after her death year
    md->Balance->SummOrAdd("OASCLBCK", 2059, p.fx.Paul->ID, 50);
    md->Balance->SummOrAdd("FA1", 2040, p.fx.Mary->ID, 7000);
  };
  double taxes, clawback, assets;
  p.md().CalcTaxTacticTaxesSaved(2040, taxes, clawback, assets);
  EXPECT_EQ(p.rec.TaxOpt, 8);
  // The pensions start at the initial dates, each age the owner's age on its date: Paul's OAS
  // in 2031 at 67, his public plan still in 2029 at 65; Mary's OAS in 2029 at 67.
  const pension::TStart paul = pension::GetStart(p.items[0]);
  EXPECT_EQ(paul.OASStartDate, EncodeDate(2031, 1, 1));
  EXPECT_EQ(paul.OASStartAge, "67");
  EXPECT_EQ(paul.CPPStartDate, EncodeDate(2029, 2, 1));
  EXPECT_EQ(paul.CPPAge, "65");
  EXPECT_EQ(p.items[0]->OAS->PayByYear(2030), nullptr);  // the pays follow
  EXPECT_NE(p.items[0]->OAS->PayByYear(2031), nullptr);
  const pension::TStart mary = pension::GetStart(p.items[1]);
  EXPECT_EQ(mary.OASStartDate, EncodeDate(2029, 1, 1));
  EXPECT_EQ(mary.OASStartAge, "67");
  EXPECT_EQ(mary.CPPStartDate, EncodeDate(2027, 2, 1));
  EXPECT_EQ(p.fx.Paul->GetTaxVal(TAX_OPTINCWDAUTO), 0);
  EXPECT_FALSE(p.md().OptimizeWDCombinedIncome.Optimize);
  EXPECT_EQ(taxes, 300 - 50 + 200);
  EXPECT_EQ(clawback, 50);
  EXPECT_EQ(assets, 7000);
  EXPECT_FALSE(TaxSavingsRun);
}

}  // namespace

namespace {


}  // namespace
