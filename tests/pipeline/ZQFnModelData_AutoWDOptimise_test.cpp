// The optimisation of the automatic withdrawals: the room a participant may still fill with
// taxable income, the ordering and the caps of the registered plans by that room, the optimised
// rounds, the split of the joint expenses, the disability plan's draw and the joint primary
// account's need.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/plans/ZQFnRRIF.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "pipeline/ZQFnAutoWDRun.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/plans/IncomeFundTestUtil.h"
#include "tests/common/RecalcFakes.h"

namespace autowd_optimise_test {

using namespace zq;
using namespace zq::autowd;
using zqtest::ClassEntry;
using zqtest::OwnedItem;

constexpr std::int32_t kYear = 2030;

struct OptPlan {
  zqtest::PlanFixture fx;
  zqtest::FakeEngine engine;
  TEngineCallsGuard engineCalls{engine.Table()};
  TRecalcCallsGuard recalcCalls{zqtest::QuietRecalcCalls()};
  TFinItem* cashPaul = nullptr;
  TFinItem* cashMary = nullptr;
  int engineRuns = 0;

  OptPlan() {
    for (TParticipant* p : {fx.Paul, fx.Mary}) {
      p->SetTaxVal(TAX_RETWDAUTO, 1);
      p->SetTaxVal(TAX_ASSETWDAUTO, 1);
      p->TmpPartyAutoWDAllowed = true;
    }
    cashPaul = OwnedItem(fx, fx.AddEntry(kCashPositionEntry, 0, 2), fx.Paul);
    cashMary = OwnedItem(fx, fx.Entry(kCashPositionEntry), fx.Mary);
    engine.Run = [this](TModelData*, const std::string&) { ++engineRuns; };
  }
  void SetCash(TFinItem* cash, TParticipant* p, double v) { fx.AddPay(cash, kYear, v, {{p, 100}}); }
  // A plan of the class for the participant with a withdrawal child and, for a registered plan,
  // its yearly withdrawal pay carrying the limits text.
  TFinItem* Plan(icl::TItemClassId cls, std::int32_t entry, TParticipant* p, const std::string& limits = "",
                 double nomVal = 0) {
    TFinItem* fi = OwnedItem(fx, ClassEntry(fx, entry, cls), p);
    fi->Ownership = fx.NewItem(100, fi);
    fx.AddPay(fi->Ownership, kYear, 100000, {{p, 100}});
    TFinItem* wd = fx.NewItem(100, fi);
    zqtest::SetRoleChild(fi, TAutoPayChild::DCPWD, wd);
    if (!limits.empty()) {
      TFinItem* retWD = fx.NewItem(100, fi);
      zqtest::SetRoleChild(fi, TAutoPayChild::RetWD, retWD);
      fx.AddPay(retWD, kYear, nomVal, {{p, 100}})->SetProps(limits);
    }
    return fi;
  }
  // A RRIF of the shared chart as a plan file loads it, holding 100,000 and nothing growing,
  // its yearly withdrawal pay carrying the limits text.
  TFinItem* LoadedRRIF(TParticipant* p, const std::string& limits, double nomVal) {
    auto* rrif = zqtest::LoadedFund<TRRIF>(fx, zqtest::incomefunds::kRRIF, p, {2024, 2030, 2031});
    rrif->SetValue(100000);
    rrif->ApplyRate();
    TPay* w = rrif->RetWD->PayByYearEx(kYear);
    w->Clear();
    w->AddShare(p, 100);
    w->SetNomVal(nomVal);
    w->SetProps(limits);
    return rrif;
  }
  TPay* RetWDPay(TFinItem* fi, std::int32_t y = kYear) {
    return autopay::RoleChild(fi, TAutoPayChild::RetWD)->PayByYear(y);
  }
  std::unique_ptr<TAutoWDRun> Run() {
    auto run = std::make_unique<TAutoWDRun>(fx.Model.get());
    run->Year = kYear;
    run->TaxOverride = [](double income) { return income; };
    run->AfterTax = run->TaxOverride;
    return run;
  }
  TAutoWD* Usable(TAutoWDRun& run, TFinItem* fi, TParticipant* p, std::int32_t start = kYear - 5) {
    TAutoWD* s = run.AddSource(fi, p);
    s->fWDStartYear = start;
    run.UsableRet.push_back(s);
    return s;
  }
};

TEST(AutoWDRoom, OASBracketAndCombinedIncome) {
  OptPlan t;
  const double oas = t.fx.Model->InflateTaxValue(OASRecoveryThreshold, kYear);
  const TTaxBrackets& fed = GetBracketsByTaxCode(0);
  const double bracket1 = BracketThreshold(fed, 1, kYear, &t.fx.Model->GovInflRate());
  const double bracket2 = BracketThreshold(fed, 2, kYear, &t.fx.Model->GovInflRate());
  ASSERT_GT(fed.BracketCount(kYear), 2);
  struct Case {
    const char* name;
    bool oas, tax, optimised;
    double ttli, ti1;
    int bracketIndex;
    double expected;
  } cases[] = {
      {"OAS under the threshold", true, false, false, 50000, 0, 0, oas - 50000 - 10},
      {"OAS above it, floored before the margin", true, false, false, oas + 5000, 0, 0, -10},
      {"OAS above it in the optimised walk", true, false, true, oas + 5000, 0, 0, -5010},
      {"first bracket by default", false, true, false, 0, 30000, 0, bracket1 - 30000 - 10},
      {"the participant's bracket", false, true, false, 0, 30000, 2, bracket2 - 30000 - 10},
      {"a bracket past the schedule takes the first", false, true, false, 0, 30000, 99, bracket1 - 30000 - 10},
      {"above the bracket", false, true, false, 0, bracket1 + 1000, 0, -10},
      {"above the bracket, optimised", false, true, true, 0, bracket1 + 1000, 0, -1010},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = t.Run();
    run->TTLI = c.ttli;
    run->TI1 = c.ti1;
    t.fx.Paul->TaxBracketIndex = c.bracketIndex;
    run->ComputeRoom(t.fx.Paul, c.optimised, c.oas, c.tax, 0, 0);
    EXPECT_NEAR(run->Room, c.expected, 1e-6);
  }
  // The couple's combined income: each principal's room is the target less both incomes and what
  // the other principal already used; at the start of the year it is shared by the needs.
  TOptimizeWDCombinedIncome& ci = t.fx.Model->OptimizeWDCombinedIncome;
  ci.Optimize = true;
  ci.YearFrom = 2025;
  ci.YearTo = 2040;
  ci.Amount = 100000;
  ci.Inflate = false;
  struct Couple {
    const char* name;
    bool yearStart;
    double used, need, otherNeed, expected;
  } couples[] = {
      {"later trial", false, 0, -3000, -1000, 100000 - 30010 - 20010},
      {"year start shares by need", true, 0, -3000, -1000, (100000 - 30010 - 20010) * 3000.0 / 4000},
      {"the other used room", true, 5000, -3000, -1000, 100000 - 30010 - 25010},
      {"never below 0", false, 60000, -3000, -1000, 0},
  };
  for (const Couple& c : couples) {
    SCOPED_TRACE(c.name);
    auto run = t.Run();
    run->TI1 = 30000;
    run->Need = c.need;
    run->YearStart = c.yearStart;
    run->LastPrincipalRoomUsed = c.used;
    run->ComputeRoom(t.fx.Paul, false, false, true, c.otherNeed, 20000);
    EXPECT_NEAR(run->Room, c.expected, 1e-6);
  }
  // A participant other than the principals keeps to the tax bracket.
  auto run = t.Run();
  run->ComputeRoom(t.fx.Kid, false, false, true, 0, 0);
  EXPECT_NEAR(run->Room, bracket1 - 10, 1e-6);
}

TEST(AutoWDRoom, RegisteredPlansGoFirstOnlyWithRoom) {
  for (bool withRoom : {true, false}) {
    SCOPED_TRACE(withRoom);
    OptPlan t;
    TParticipant* paul = t.fx.Paul;
    paul->SetTaxVal(TAX_OPTOASWDAUTO, 1);
    paul->FirstOASYear = 2000;
    paul->TaxBracketIndexApplyFrom = 2000;
    paul->TaxBracketIndexApplyTo = 2100;
    paul->FirstOASTaxBracketOptimizationYear = -1;
    const double oas = t.fx.Model->InflateTaxValue(OASRecoveryThreshold, kYear);
    t.fx.Model->Balance->SummOrAddDate("TI1_TTLI", kYear, paul->ID, withRoom ? 20000 : oas);
    t.SetCash(t.cashPaul, paul, -40);  // too small to draw: only the ordering is seen
    TFinItem* tfsa = t.Plan(icl::TTFSA, 320, paul);
    TFinItem* rrif = t.Plan(icl::TRRIF, 321, paul, "0,-1,50000");
    auto run = t.Run();
    t.Usable(*run, tfsa, paul);
    t.Usable(*run, rrif, paul);
    run->PassNo.PutVal(paul->ID, 1);
    run->PartyTrialStep(kYear, paul, false, false);
    ASSERT_EQ(run->UsableRet.size(), 2u);
    EXPECT_EQ(run->UsableRet[0]->fFI, withRoom ? rrif : tfsa);
    EXPECT_EQ(run->DoOptimization, withRoom);
    EXPECT_EQ(paul->FirstOASTaxBracketOptimizationYear, kYear);
  }
}

TEST(AutoWDRoom, MinMaxPlanDrawIsCappedByTheRoom) {
  OptPlan t;
  TParticipant* paul = t.fx.Paul;
  TFinItem* rrif = t.LoadedRRIF(paul, "0,-1,50000", 0);
  auto run = t.Run();
  TAutoWD* s = t.Usable(*run, rrif, paul);
  ASSERT_TRUE(s->LimitedByOptimizedIncome);
  run->Party = paul;
  run->DoOptimization = true;
  // The fund's own minimum of the year (Paul is 60) is below the amounts drawn here.
  run->Room = 4000;
  run->Need = -10000;
  run->DrawMinMaxPlan(s, 10000);
  EXPECT_EQ(t.RetWDPay(rrif)->NomVal(), 4000);
  EXPECT_EQ(run->Need, -6000);
  EXPECT_EQ(run->Room, 0);
  // Without room the withdrawal falls to the capped maximum even with no cash asked for.
  // The plan's projection writes its own limits into the pay: the step reads them as given here.
  t.RetWDPay(rrif)->SetNomVal(6000);
  t.RetWDPay(rrif)->SetProps("0,-1,50000");
  run->Room = -2000;
  run->Need = 0;
  run->DrawMinMaxPlan(s, 0);
  EXPECT_EQ(t.RetWDPay(rrif)->NomVal(), 4000);
  // Without the optimisation the plan's own maximum (its third number) holds.
  run->DoOptimization = false;
  t.RetWDPay(rrif)->SetProps("0,-1,50000");
  run->Room = 0;
  run->DrawMinMaxPlan(s, 60000);
  EXPECT_EQ(t.RetWDPay(rrif)->NomVal(), 50000);
}

TEST(AutoWDOptimisedRounds, ListHoldsThePrincipalsRegisteredPlansOnly) {
  OptPlan t;
  TFinItem* rrifPaul = t.Plan(icl::TRRIF, 321, t.fx.Paul, "0,-1,50000");
  TFinItem* tfsaPaul = t.Plan(icl::TTFSA, 320, t.fx.Paul);
  TFinItem* rrifMary = t.Plan(icl::TRRIF, 321, t.fx.Mary, "0,-1,50000");
  TFinItem* rrifKid = t.Plan(icl::TRRIF, 321, t.fx.Kid, "0,-1,50000");
  auto run = t.Run();
  for (auto [fi, p] : std::vector<std::pair<TFinItem*, TParticipant*>>{
           {rrifPaul, t.fx.Paul}, {tfsaPaul, t.fx.Paul}, {rrifMary, t.fx.Mary}, {rrifKid, t.fx.Kid}})
    t.Usable(*run, fi, p);
  // Without the split optimisation nothing is optimised and the year is not re-run.
  EXPECT_FALSE(run->OptimisedIncomeRounds(nullptr, true));
  EXPECT_EQ(t.engineRuns, 0);
  run->SplitOptimisation = true;
  run->BuildOptimisedList(nullptr);
  ASSERT_EQ(run->OptimisedList.size(), 2u);
  EXPECT_EQ(run->OptimisedList[0]->fFI, rrifPaul);
  EXPECT_EQ(run->OptimisedList[1]->fFI, rrifMary);
  run->BuildOptimisedList(t.fx.Mary);
  ASSERT_EQ(run->OptimisedList.size(), 1u);
  EXPECT_EQ(run->OptimisedList[0]->fFI, rrifMary);
  // A principal that drew from a minimum-maximum plan this year is left as it is.
  run->DrewMinMax.PutVal(t.fx.Paul->ID, 1);
  run->BuildOptimisedList(nullptr);
  ASSERT_EQ(run->OptimisedList.size(), 1u);
  EXPECT_EQ(run->OptimisedList[0]->fFI, rrifMary);
}

TEST(AutoWDOptimisedRounds, RoundsEndWhenNothingChanges) {
  OptPlan t;
  TParticipant* paul = t.fx.Paul;
  paul->SetTaxVal(TAX_OPTINCWDAUTO, 1);
  paul->TaxBracketIndexApplyFrom = 2000;
  paul->TaxBracketIndexApplyTo = 2100;
  t.SetCash(t.cashPaul, paul, -5000);
  t.SetCash(t.cashMary, t.fx.Mary, 0);
  TFinItem* rrif = t.Plan(icl::TRRIF, 321, paul, "0,-1,50000");
  // The engine's year: Paul's cash position is his shortfall less what the plan pays him.
  t.engine.Run = [&](TModelData*, const std::string&) {
    ++t.engineRuns;
    t.cashPaul->PayByYear(kYear)->SetNomVal(-5000 + t.RetWDPay(rrif)->NomVal());
  };
  auto run = t.Run();
  t.Usable(*run, rrif, paul);
  run->SplitOptimisation = true;
  EXPECT_TRUE(run->OptimisedIncomeRounds(nullptr, true));
  EXPECT_EQ(t.RetWDPay(rrif)->NomVal(), 5000);
  EXPECT_EQ(t.engineRuns, 2);  // the first re-run and the one after the draw
  // A second call finds nothing left to do.
  EXPECT_FALSE(run->OptimisedIncomeRounds(nullptr, false));
  EXPECT_EQ(t.engineRuns, 2);
}

TEST(AutoWDExpenseSplit, MovesByTenTowardsTheShortPrincipalNeverBack) {
  OptPlan t;
  t.fx.Paul->SplitExpVals.PutVal(kYear, 50);
  t.fx.Mary->SplitExpVals.PutVal(kYear, 50);
  t.SetCash(t.cashPaul, t.fx.Paul, -1000);
  t.SetCash(t.cashMary, t.fx.Mary, 1000);
  auto run = t.Run();
  std::vector<double> tried;
  EXPECT_TRUE(run->AdjustExpenseSplit(tried));
  EXPECT_EQ(t.fx.Paul->SplitExpVals.GetVal(kYear), 40);
  EXPECT_EQ(t.fx.Mary->SplitExpVals.GetVal(kYear), 60);
  EXPECT_TRUE(run->AdjustExpenseSplit(tried));
  EXPECT_EQ(t.fx.Paul->SplitExpVals.GetVal(kYear), 30);
  // Now Mary is short: the share would return to 40, which was tried.
  t.cashPaul->PayByYear(kYear)->SetNomVal(1000);
  t.cashMary->PayByYear(kYear)->SetNomVal(-1000);
  EXPECT_FALSE(run->AdjustExpenseSplit(tried));
  EXPECT_EQ(t.fx.Paul->SplitExpVals.GetVal(kYear), 30);
  // Both short, or a small shortfall: no change.
  t.cashPaul->PayByYear(kYear)->SetNomVal(-1000);
  EXPECT_FALSE(run->AdjustExpenseSplit(tried));
  t.cashPaul->PayByYear(kYear)->SetNomVal(400);
  t.cashMary->PayByYear(kYear)->SetNomVal(-400);
  EXPECT_FALSE(run->AdjustExpenseSplit(tried));
}

TEST(AutoWDJointAccount, TwoPrincipalSourcesAndTheSharedNeed) {
  OptPlan t;
  TFinItem* a = t.Plan(icl::TTFSA, 320, t.fx.Paul);
  TFinItem* b = t.Plan(icl::TTFSA, 320, t.fx.Mary);
  TFinItem* c = t.Plan(icl::TTFSA, 320, t.fx.Kid);
  auto run = t.Run();
  TAutoWD* sa = run->AddSource(a, t.fx.Paul);
  TAutoWD* sb = run->AddSource(b, t.fx.Mary);
  TAutoWD* sc = run->AddSource(c, t.fx.Kid);
  struct Case {
    std::vector<TAutoWD*> list;
    bool two;
  } cases[] = {{{sa, sc}, false}, {{sa, sa}, false}, {{sc, sa, sb}, true}, {{}, false}};
  for (const Case& k : cases) {
    bool two = false;
    std::int32_t first = 0;
    run->CheckTwoPrincipalSources(k.list, two, first);
    EXPECT_EQ(two, k.two);
  }
  // A principal in its last year of automatic withdrawals does not count.
  run->Year = t.fx.Paul->GetLastAutoWDYear();
  bool two = false;
  std::int32_t first = 0;
  run->CheckTwoPrincipalSources({sa, sb}, two, first);
  EXPECT_FALSE(two);
  EXPECT_EQ(first, t.fx.Mary->ID);

  // Measured together, Paul's need takes what Mary's part of the account holds beyond her needs.
  run->Year = kYear;
  TEntry* joint = t.fx.AddEntry(kJointAccountEntry, 0, 2);
  t.fx.AddPay(OwnedItem(t.fx, joint, t.fx.Paul), kYear, 1000, {{t.fx.Paul, 100}});
  TFinItem* maryPart = OwnedItem(t.fx, joint, t.fx.Mary);
  t.fx.AddPay(maryPart, kYear, 3000, {{t.fx.Mary, 100}});
  t.fx.Model->Balance->FindOrAdd("-7464")->FindOrAdd(kYear)->SumVal(t.fx.Mary->ID, 1000);
  t.SetCash(t.cashPaul, t.fx.Paul, -5000);
  t.fx.Model->JointPrimaryAccountPlan = true;
  double ttli = 0, ti1 = 0;
  EXPECT_EQ(run->PartyCashNeed(t.fx.Paul, false, ttli, ti1), -5000);  // not measured together
  run->TwoPrincipals = true;
  EXPECT_EQ(run->PartyCashNeed(t.fx.Paul, false, ttli, ti1), 1000 + 2000);
  maryPart->PayByYear(kYear)->SetNomVal(500);  // less than her needs: nothing comes over
  EXPECT_EQ(run->PartyCashNeed(t.fx.Paul, false, ttli, ti1), 1000);
}

TEST(AutoWDDisabilityPlan, DrawsUpToItsMaximumAndResetsNextYear) {
  OptPlan t;
  TParticipant* paul = t.fx.Paul;
  TFinItem* rdsp = t.Plan(icl::TRDSP, 322, paul, "0,5000,0", 1000);
  TFinItem* retWD2 = t.fx.NewItem(100, rdsp);
  zqtest::SetRoleChild(rdsp, TAutoPayChild::RetWD2, retWD2);
  t.fx.AddPay(autopay::RoleChild(rdsp, TAutoPayChild::RetWD), kYear + 1, 9999, {{paul, 100}})->SetProps("700,5000,0");
  auto run = t.Run();
  TAutoWD* s = t.Usable(*run, rdsp, paul);
  run->Party = paul;
  run->Need = -8000;
  run->DrawRDSP(s, 8000);
  ASSERT_NE(retWD2->PayByYear(kYear), nullptr);
  EXPECT_EQ(retWD2->PayByYear(kYear)->NomVal(), 4000);  // its maximum less the regular withdrawal
  EXPECT_EQ(retWD2->PayByYear(kYear)->Props(), "AUTO");
  EXPECT_EQ(run->Need, -4000);
  EXPECT_EQ(t.RetWDPay(rdsp, kYear + 1)->NomVal(), 700);
  // Giving back never goes below 0.
  run->DrawRDSP(s, -10000);
  EXPECT_EQ(retWD2->PayByYear(kYear)->NomVal(), 0);
  EXPECT_EQ(run->Need, -8000);
}

}  // namespace autowd_optimise_test

namespace autowd_optimise_test {

TEST(AutoWDOverWithdrawal, FillsTheSmallerOfBracketAndTFSARoom) {
  struct Case {
    const char* name;
    double tfsaRoom, limit, max;
    double expectedPay, expectedOver;
    bool gained;
  } cases[] = {
      {"the TFSA room", 7000, 20000, -1, 12000, 7000, true},
      {"the plan's limit of the year", 70000, 9000, -1, 9000, 4000, true},
      {"the plan's maximum", 70000, 20000, 6000, 6000, 1000, true},
      {"a gain of 50 or less is no change", 40, 20000, -1, 5040, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptPlan t;
    TParticipant* paul = t.fx.Paul;
    paul->RRIFOverWDTaxBracketIndex = 1;
    t.fx.Model->Balance->SummOrAddDate("TI1", kYear, paul->ID, 30000);
    t.Plan(icl::TTFSA, 320, paul);
    // The room entered from the notice of assessment.
    paul->SetTaxVal(TAX_TFSAOVERRIDE, 1);
    paul->SetTaxVal(TAX_UNUSEDTFSA, c.tfsaRoom);
    TFinItem* rrif = t.LoadedRRIF(paul, "0," + std::to_string(int(c.max)) + "," + std::to_string(int(c.limit)), 5000);
    TFinItem* over = autopay::RoleChild(rrif, TAutoPayChild::AutoOverWithdrawals);
    ASSERT_NE(over, nullptr);
    auto run = t.Run();
    run->Sources.push_back(std::make_unique<TAutoWD>(rrif, paul, true));
    TAutoWD* s = run->Sources.back().get();
    s->fWDStartYear = kYear;
    run->OverWDSources.push_back(s);
    EXPECT_EQ(run->OverWithdrawRRIFs(paul), c.gained);
    EXPECT_EQ(t.RetWDPay(rrif)->NomVal(), c.expectedPay);
    ASSERT_NE(over->PayByYear(kYear), nullptr);
    EXPECT_EQ(over->PayByYear(kYear)->NomVal(), c.expectedOver);
    EXPECT_EQ(over->PayByYear(kYear)->ShareVal(paul->ID), 100);
    // A source that starts later draws nothing.
    s->fWDStartYear = kYear + 1;
    EXPECT_FALSE(run->OverWithdrawRRIFs(paul));
  }
}

}  // namespace autowd_optimise_test
