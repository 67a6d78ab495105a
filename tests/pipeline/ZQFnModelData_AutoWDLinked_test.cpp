// The automatic withdrawals from a linked corporation or trust: which sources are taken, the
// draws through the engine seam and the linked corporation's recalculation after a change.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Config.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnPCShares.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "pipeline/ZQFnAutoWDRun.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/common/AutoPayFakes.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"

namespace autowd_linked_test {

using namespace zq;
using namespace zq::autowd;
using zqtest::ClassEntry;
using zqtest::OwnedItem;

constexpr std::int32_t kYear = 2030;

struct LinkedPlan {
  zqtest::PlanFixture fx;
  zqtest::PlanFixture corp;  // the linked plan
  zqtest::FakeFamilies families;
  TAutoPayCallsGuard calls{families.Table()};
  zqtest::FakeEngine engine;
  TEngineCallsGuard engineCalls{engine.Table()};
  TRecalcCallsGuard recalcCalls{zqtest::QuietRecalcCalls()};
  TFinItem* cash = nullptr;

  LinkedPlan() {
    fx.Paul->ImpAutoWDCalcRJ = true;
    fx.Paul->TmpPartyAutoWDAllowed = true;
    cash = OwnedItem(fx, fx.AddEntry(kCashPositionEntry, 0, 2), fx.Paul);
    fx.AddPay(cash, kYear, -5000, {{fx.Paul, 100}});
  }
  std::unique_ptr<TAutoWDRun> Run() {
    auto run = std::make_unique<TAutoWDRun>(fx.Model.get());
    run->Year = kYear;
    run->Party = fx.Paul;
    run->Linked.ImpAutoWD = true;
    run->Linked.ImpPartyUID = 77;
    run->Linked.ImpPartyID = 9;
    run->Linked.ImpMd = corp.Model.get();
    run->TaxOverride = [](double income) { return income; };
    run->AfterTax = run->TaxOverride;
    return run;
  }
  TAutoWD* Source(TAutoWDRun& run, std::vector<TAutoWD*>& list, TFinItem* fi) {
    TAutoWD* s = run.AddSource(fi, fx.Paul);
    s->fWDStartYear = kYear - 1;
    list.push_back(s);
    return s;
  }
};

TEST(AutoWDLinked, SalaryAndSharesOfTheLinkedCorporationBecomeSources) {
  LinkedPlan t;
  TEntry* salary = ClassEntry(t.fx, 601, icl::TIncomeUS);
  TFinItem* fromCorp = OwnedItem(t.fx, salary, t.fx.Paul);
  fromCorp->SpecProps().SetValue("FROMRJ", "1");
  TFinItem* own = OwnedItem(t.fx, salary, t.fx.Paul);
  t.fx.AddPay(own, CurYear, 1200, {{t.fx.Paul, 100}});
  TFinItem* marys = OwnedItem(t.fx, salary, t.fx.Mary);
  marys->SpecProps().SetValue("FROMRJ", "1");
  TEntry* sharesEntry = ClassEntry(t.fx, 6300, icl::TJQShares);
  TFinItem* linkedShares = t.fx.NewItem(sharesEntry);
  TFinItem* otherShares = t.fx.NewItem(sharesEntry);
  auto* ls = dynamic_cast<TPCShares*>(linkedShares);
  auto* os = dynamic_cast<TPCShares*>(otherShares);
  ASSERT_TRUE(ls && os);
  ls->CorpUid = 77;
  os->CorpUid = 78;
  auto run = t.Run();
  run->Linked.CalcKESalary = true;
  run->Linked.CalcDiv = true;
  std::int32_t yearsTo = 0;
  run->ListLinkedSources(t.fx.Paul, yearsTo);
  ASSERT_EQ(run->CorpSources.size(), 1u);
  EXPECT_EQ(run->CorpSources[0]->fFI, fromCorp);
  ASSERT_EQ(run->ShareSources.size(), 1u);
  EXPECT_EQ(run->ShareSources[0]->fFI, linkedShares);
  EXPECT_EQ(yearsTo, t.fx.Paul->LifeExpYear());
  // Every salary of the participant keeps its full value of the current year.
  EXPECT_EQ(StrToFloatDefDot(own->SpecProps().Values("OldFullVal"), -1), ItemPayFullValByYear(own, CurYear));
  EXPECT_EQ(marys->SpecProps().Values("OldFullVal"), "");
  // Without the switches nothing is taken.
  auto none = t.Run();
  yearsTo = 0;
  none->ListLinkedSources(t.fx.Paul, yearsTo);
  EXPECT_TRUE(none->CorpSources.empty() && none->ShareSources.empty());
  EXPECT_EQ(yearsTo, 0);
}

TEST(AutoWDLinked, SalaryDrawCountsWhatTheItemNowPays) {
  LinkedPlan t;
  TFinItem* salary = OwnedItem(t.fx, ClassEntry(t.fx, 601, icl::TIncomeUS), t.fx.Paul);
  t.fx.AddPay(salary, kYear, 1000, {{t.fx.Paul, 100}});
  std::vector<std::string> seen;
  bool report = false;
  TModelData::EngineCalls().SetKESalaryAutoWDVal = [&](TModelData* md, double v, std::int32_t y, std::int32_t corp,
                                                       TParticipant* p, bool limit, bool& changed) {
    seen.push_back(std::to_string(md == t.corp.Model.get()) + " " + std::to_string(int(v)) + " " +
                   std::to_string(y) + " " + std::to_string(corp) + " " + std::to_string(p->ID) + " " + std::to_string(limit));
    salary->PayByYear(y)->SetNomVal(1000 + v);
    changed = report;
  };
  auto run = t.Run();
  run->Need = -5000;
  t.Source(*run, run->UsableCorp, salary);
  run->PassCounter = 1;
  run->WalkLinkedCorporateSources(false);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "1 5000 2030 9 " + std::to_string(t.fx.Paul->ID) + " 0");
  EXPECT_EQ(run->Need, 0);
  EXPECT_FALSE(run->LinkedRecalculated);
  EXPECT_TRUE(t.engine.Calls.empty());
  // A reported change recalculates the linked corporation up to the year after.
  report = true;
  run->Need = -300;
  run->PassCounter = 1;
  run->WalkLinkedCorporateSources(false);
  EXPECT_TRUE(run->LinkedRecalculated);
  EXPECT_EQ(t.corp.Model->DoingAutoWD.Year, kYear);
  // The salary mix draws without using the pass counter.
  run->Need = -300;
  run->PassCounter = 5;
  run->CalcSalaryDivMix = true;
  run->WalkLinkedCorporateSources(true);
  EXPECT_EQ(run->PassCounter, 5);
  EXPECT_EQ(seen.back().back(), '1');  // limited to the RRSP room
}

TEST(AutoWDLinked, DebtPrepaymentsLeaveTheNeedAndShareDrawsUpdateIt) {
  LinkedPlan t;
  TFinItem* debt = OwnedItem(t.fx, ClassEntry(t.fx, 6301, icl::TJQDebt), t.fx.Paul);
  TFinItem* loan = OwnedItem(t.fx, ClassEntry(t.fx, 6302, icl::TLoanToCorp), t.fx.Paul);
  TFinItem* shares = t.fx.NewItem(ClassEntry(t.fx, 6300, icl::TJQShares));
  std::vector<std::string> seen;
  TEngineCalls& e = TModelData::EngineCalls();
  e.SetDebtAutoWDPrepayments = [&](TModelData*, std::int32_t corp, TFinItem* fi, double v, std::int32_t, bool& ch) {
    seen.push_back("debt " + std::to_string(corp) + " " + std::to_string(fi == debt) + " " + std::to_string(int(v)));
    ch = false;
  };
  e.SetCDALoanAutoWDPrepayments = [&](TModelData*, std::int32_t, TFinItem* fi, double v, std::int32_t, bool& ch) {
    seen.push_back("loan " + std::to_string(fi == loan) + " " + std::to_string(int(v)));
    ch = false;
  };
  e.DoSharesAutoWithdrawalsCalc = [&](TModelData*, bool, TStringList*, TModelData* imp, TModelData*, std::int32_t,
                                      std::int32_t, TParticipant*, TFinItem* fi, double v, bool, bool, double,
                                      double& room, double& need, bool&) {
    seen.push_back("shares " + std::to_string(imp == t.corp.Model.get()) + " " + std::to_string(fi == shares) + " " +
                   std::to_string(int(v)));
    need += v;
    room -= v;
  };
  auto run = t.Run();
  run->Need = -5000;
  t.Source(*run, run->UsableDebt, debt);
  t.Source(*run, run->UsableDebt, loan);
  t.Source(*run, run->UsableShare, shares);
  // The pass counter runs across the walks: pass 1 is the shares, 2 the debt, 3 the loan.
  for (int pass : {1, 2, 3}) {
    run->Need = -5000;
    run->PassCounter = pass;
    run->WalkShareSources();
    run->WalkDebtSources();
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "shares 1 1 5000");
  EXPECT_EQ(seen[1], "debt 9 1 5000");
  EXPECT_EQ(seen[2], "loan 1 5000");
  EXPECT_EQ(run->Need, -5000);  // prepayments free no cash
  EXPECT_EQ(run->Room, -5000);  // the share draw used the room
}

TEST(AutoWDLinked, LinkedRecalculationRestoresTheFeeDefaults) {
  for (bool raise : {false, true}) {
    SCOPED_TRACE(raise);
    LinkedPlan t;
    PortFeeBrackets = "personal";
    PortFeeApplyAll = true;
    PortFeeTaxDed = true;
    PortFeeFlat = false;
    std::string during;
    t.engine.Run = [&](TModelData*, const std::string&) {
      during = PortFeeBrackets + std::to_string(PortFeeApplyAll) + std::to_string(PortFeeFlat);
      if (raise) throw std::runtime_error("engine failed");
    };
    auto run = t.Run();
    if (raise)
      EXPECT_THROW(run->RecalcLinkedCorporation(), std::runtime_error);
    else
      run->RecalcLinkedCorporation();
    EXPECT_EQ(PortFeeBrackets, "personal");
    EXPECT_TRUE(PortFeeApplyAll && PortFeeTaxDed && !PortFeeFlat);
    EXPECT_EQ(run->LinkedRecalculated, !raise);
    if (!during.empty()) EXPECT_EQ(during, "01");  // the corporate defaults while it ran
    PortFeeBrackets.clear();
    PortFeeApplyAll = PortFeeTaxDed = false;
    PortFeeFlat = true;
  }
}

}  // namespace autowd_linked_test
