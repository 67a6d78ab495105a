// The tax-saving measures, run over a scripted engine whose taxes depend on the plan's options.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "pipeline/ZQFnEstate.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"

namespace {

using namespace zq;
using zqtest::FakeEngine;
using zqtest::PlanFixture;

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
  }
  TModelInfoRec rec;
  PlanFixture fx;
  TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls()};
  FakeEngine engine;
  TEngineCallsGuard seam{engine.Table()};
  int cppRecalcs = 0;
  TEstateCallsGuard calls{[this] {
    TEstateCalls c = DefaultEstateCalls();
    c.RecalcCPP = [this](TModelData*) { ++cppRecalcs; };
    return c;
  }()};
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
  p.rec.TaxOpt = 16 | 1 | 4;  // bit 4 is no option and stays
  p.Calculate();
  double before = -1, after = -1;
  EXPECT_EQ(p.md().CalcTotalTaxesSaved(nullptr, nullptr, before, after, false), 450);
  EXPECT_EQ(p.opts, (std::vector<std::int32_t>{4, 16 | 1 | 4}));  // without, then again with
  EXPECT_EQ(p.noOutput, (std::vector<bool>{true, true}));
  EXPECT_FALSE(TaxSavingsRun);
  EXPECT_EQ(p.rec.TaxOpt, 16 | 1 | 4);
  EXPECT_EQ(p.cppRecalcs, 2);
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
