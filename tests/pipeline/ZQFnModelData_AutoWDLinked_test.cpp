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
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnJQShares.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/corporate/ZQFnRJIPPContrib.h"
#include "items/corporate/ZQFnShareholderLoan.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/more/ZQFnDeductions.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "pipeline/ZQFnAutoWDRun.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"

namespace autowd_linked_test {

using namespace zq;
using namespace zq::autowd;
using zqtest::ClassEntry;
using zqtest::OwnedItem;

// All runs here draw in this one year. Start years, end years and pays are set relative to it, so
// a source from kYear - 1 has begun and a last year of kYear - 1 has passed.
constexpr std::int32_t kYear = 2030;

// Two plans stand side by side: the personal items live in fx, while corp is only handed to the
// run as its linked model. The members are built in the order written, so the engine exists before
// the guard that takes its table, and the guards are destroyed before it.
struct LinkedPlan {
  zqtest::PlanFixture fx;
  zqtest::PlanFixture corp;  // the linked plan
  zqtest::FakeEngine engine;
  TEngineCallsGuard engineCalls{engine.Table()};
  TRecalcCallsGuard recalcCalls{zqtest::QuietRecalcCalls()};
  TFinItem* cash = nullptr;

  // Paul is switched on for draws from the linked corporation and starts kYear with a cash
  // position of -5000. Mary gets no such switch, so a test that lists her sources sets hers
  // itself.
  LinkedPlan() {
    fx.Paul->ImpAutoWDCalcRJ = true;
    fx.Paul->TmpPartyAutoWDAllowed = true;
    cash = OwnedItem(fx, fx.AddEntry(kCashPositionEntry, 0, 2), fx.Paul);
    fx.AddPay(cash, kYear, -5000, {{fx.Paul, 100}});
  }
  // Builds a run for Paul linked to corp. The UID 77 is what an item's CorpUid is compared with,
  // while the ID 9 is what the engine calls receive. Both tax functions return the income
  // unchanged, so a need of 5000 asks for a draw of 5000. The Calc switches are left to the tests,
  // as each opens its own kind of source.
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
  // Puts a source straight into one of the usable lists, without the listing steps, so a walk can
  // be tested alone. The start year lies before kYear, so the source has already begun. The
  // returned pointer comes from the run, which must outlive it.
  TAutoWD* Source(TAutoWDRun& run, std::vector<TAutoWD*>& list, TFinItem* fi) {
    TAutoWD* s = run.AddSource(fi, fx.Paul);
    s->fWDStartYear = kYear - 1;
    list.push_back(s);
    return s;
  }
};

// Three salaries and two shareholdings each differ from the accepted one in a single respect: the
// FROMRJ mark, the owner or the corporation's UID. One salary and one holding are therefore
// expected in the lists.
TEST(AutoWDLinked, SalaryAndSharesOfTheLinkedCorporationBecomeSources) {
  LinkedPlan t;
  TEntry* salary = ClassEntry(t.fx, 601, icl::TIncomeUS);
  TFinItem* fromCorp = OwnedItem(t.fx, salary, t.fx.Paul);
  fromCorp->SpecProps().SetValue("FROMRJ", "1");
  TFinItem* own = OwnedItem(t.fx, salary, t.fx.Paul);
  // Paul's unmarked salary never becomes a source, but it needs a pay in the current year so that
  // the full value stored on it has something real to be compared with.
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
  // Listing raises the caller's yearsTo from 0 to the end of Paul's life expectancy because
  // sources were found. The run without switches further down leaves it at 0.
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

// The amount drawn is not taken from the request but from the change in the item's pay. The fake
// engine call stands for the corporation: it rewrites the personal salary and says through its
// last argument whether the corporation changed.
TEST(AutoWDLinked, SalaryDrawCountsWhatTheItemNowPays) {
  LinkedPlan t;
  TFinItem* salary = OwnedItem(t.fx, ClassEntry(t.fx, 601, icl::TIncomeUS), t.fx.Paul);
  t.fx.AddPay(salary, kYear, 1000, {{t.fx.Paul, 100}});
  std::vector<std::string> seen;
  // Captured by reference, so setting it later changes what the installed call reports without
  // installing it again.
  bool report = false;
  TModelData::EngineCalls().SetKESalaryAutoWDVal = [&](TModelData* md, double v, std::int32_t y, std::int32_t corp,
                                                       TParticipant* p, bool limit, bool& changed) {
    seen.push_back(std::to_string(md == t.corp.Model.get()) + " " + std::to_string(int(v)) + " " +
                   std::to_string(y) + " " + std::to_string(corp) + " " + std::to_string(p->ID) + " " + std::to_string(limit));
    // The salary goes from 1000 to 1000 + 5000 = 6000 in the first draw. That rise of 5000 is what
    // brings the need from -5000 to 0.
    salary->PayByYear(y)->SetNomVal(1000 + v);
    changed = report;
  };
  auto run = t.Run();
  run->Need = -5000;
  t.Source(*run, run->UsableCorp, salary);
  // The counter chooses which usable source is drawn, and 1 means the first. The walk uses it up,
  // so it is set again before the next walk.
  run->PassCounter = 1;
  run->WalkLinkedCorporateSources(false);
  ASSERT_EQ(seen.size(), 1u);
  // The parts are: the linked model was passed, the amount, the year, the corporation's ID, the
  // participant's ID and the limit flag, which is 0 outside the salary mix.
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
  // With one usable source, a counter of 5 would pick nothing. A new record ending in 1 shows that
  // the draw took place anyway, since the earlier records end in 0.
  run->PassCounter = 5;
  run->CalcSalaryDivMix = true;
  run->WalkLinkedCorporateSources(true);
  EXPECT_EQ(run->PassCounter, 5);
  EXPECT_EQ(seen.back().back(), '1');  // limited to the RRSP room
}

// Shares and debts are drawn through separate engine calls with different effects: the share call
// moves need and room itself through its reference arguments, while the two prepayment calls have
// no such arguments and report only a change.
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
    // The need is negative when cash is short, so a draw of 5000 adds 5000 and brings -5000 to 0,
    // while the room falls by the same amount.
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
    // The share draw of pass 1 clears the need, so it is set again to let the debt and the loan
    // each be asked for the full 5000. The room is not reset, so it sums up the draws of all
    // passes.
    run->Need = -5000;
    run->PassCounter = pass;
    run->WalkShareSources();
    run->WalkDebtSources();
  }
  // Six walks take place, two for each pass, yet only one source is drawn per pass.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "shares 1 1 5000");
  EXPECT_EQ(seen[1], "debt 9 1 5000");
  EXPECT_EQ(seen[2], "loan 1 5000");
  EXPECT_EQ(run->Need, -5000);  // prepayments free no cash
  EXPECT_EQ(run->Room, -5000);  // the share draw used the room
}

// The corporation's recalculation swaps the global portfolio fee settings for its own and must put
// the personal ones back both on a normal return and when the engine throws.
TEST(AutoWDLinked, LinkedRecalculationRestoresTheFeeDefaults) {
  for (bool raise : {false, true}) {
    SCOPED_TRACE(raise);
    LinkedPlan t;
    PortFeeBrackets = "personal";
    PortFeeApplyAll = true;
    PortFeeTaxDed = true;
    PortFeeFlat = false;
    std::string during;
    // The settings are recorded before the throw, so both rounds see what was in force during the
    // engine's run.
    t.engine.Run = [&](TModelData*, const std::string&) {
      during = PortFeeBrackets + std::to_string(PortFeeApplyAll) + std::to_string(PortFeeFlat);
      if (raise) throw std::runtime_error("engine failed");
    };
    auto run = t.Run();
    if (raise) {
      EXPECT_THROW(run->RecalcLinkedCorporation(), std::runtime_error);
    } else {
      run->RecalcLinkedCorporation();
    }
    EXPECT_EQ(PortFeeBrackets, "personal");
    EXPECT_TRUE(PortFeeApplyAll && PortFeeTaxDed && !PortFeeFlat);
    // The mark is set only once the recalculation has finished, so a failed one is not taken for
    // done.
    EXPECT_EQ(run->LinkedRecalculated, !raise);
    if (!during.empty()) {
      EXPECT_EQ(during, "01");  // the corporate defaults while it ran
    }
    // These settings are global and outlive the plan, so they are reset by hand to keep the
    // personal values out of later tests.
    PortFeeBrackets.clear();
    PortFeeApplyAll = PortFeeTaxDed = false;
    PortFeeFlat = true;
  }
}

// The corporation's guaranteed loans, the pension plans its arrangement pays and its debts are
// taken only as marked and for the linked corporation.
TEST(AutoWDLinked, LoansPensionPlansAndDebtsOfTheLinkedCorporationBecomeSources) {
  LinkedPlan t;
  // The mark is stored under Paul's ID whoever owns the loan, so Mary's loan can be refused only
  // because of its owner. A mark of 0 stores nothing.
  auto loanOf = [&](TParticipant* owner, double mark) {
    TFinItem* fi = OwnedItem(t.fx, ClassEntry(t.fx, 6310, icl::TInsShareholderBLoan), owner);
    auto* l = dynamic_cast<TInsShareholderBLoan*>(fi);
    EXPECT_NE(l, nullptr);
    if (l && mark != 0) l->SubjectToRJAutoWD->PutVal(t.fx.Paul->ID, mark);
    return fi;
  };
  TFinItem* marked = loanOf(t.fx.Paul, 1);
  loanOf(t.fx.Paul, 2);     // marked otherwise
  loanOf(t.fx.Mary, 1);     // not the participant's
  auto ippOf = [&](bool subject) {
    TFinItem* fi = OwnedItem(t.fx, ClassEntry(t.fx, 6311, icl::TIPPImp), t.fx.Paul);
    if (auto* ipp = dynamic_cast<TIPPImp*>(fi)) ipp->SubjectToRJAutoWD = subject;
    return fi;
  };
  TFinItem* paid = ippOf(true);
  ippOf(false);
  // The corporation's UID is reached through TLoanToCorp for a loan and through TPCShares for a
  // debt, hence the two casts.
  auto debtOf = [&](icl::TItemClassId cls, std::int32_t entry, std::uint32_t uid) {
    TFinItem* fi = OwnedItem(t.fx, ClassEntry(t.fx, entry, cls), t.fx.Paul);
    if (auto* loan = dynamic_cast<TLoanToCorp*>(fi)) loan->CorpUid = uid;
    else if (auto* debt = dynamic_cast<TPCShares*>(fi)) debt->CorpUid = uid;
    return fi;
  };
  TFinItem* debt = debtOf(icl::TJQDebt, 6301, 77);
  debtOf(icl::TJQDebt, 6301, 78);  // owed by another corporation
  TFinItem* loan = debtOf(icl::TLoanToCorp, 6302, 77);
  debtOf(icl::TLoanToCorp, 6302, 0);
  auto run = t.Run();
  run->Linked.CalcInsSBLoan = run->Linked.CalcRCA = run->Linked.CalcDebt = true;
  std::int32_t yearsTo = 0;
  run->ListLinkedSources(t.fx.Paul, yearsTo);
  std::vector<TFinItem*> corp, debts;
  for (TAutoWD* s : run->CorpSources) corp.push_back(s->fFI);
  for (TAutoWD* s : run->DebtSources) debts.push_back(s->fFI);
  // The comparison is ordered: the guaranteed loan is listed before the pension plan.
  EXPECT_EQ(corp, (std::vector<TFinItem*>{marked, paid}));
  EXPECT_EQ(debts, (std::vector<TFinItem*>{debt, loan}));
  EXPECT_EQ(yearsTo, t.fx.Paul->LifeExpYear());
  // The debts become usable while their "RJWDToYear" has not passed and they are worth something.
  for (TFinItem* fi : {debt, loan}) {
    fi->Ownership = t.fx.NewItem(100, fi);
    t.fx.AddPay(fi->Ownership, kYear, 1000, {{t.fx.Paul, 100}});
  }
  // The loan's last year is 2029, before the run's 2030, so it drops out. The debt has no such
  // property and stays.
  loan->SpecProps().SetValue("RJWDToYear", std::to_string(kYear - 1));
  for (TAutoWD* s : run->DebtSources) s->fWDStartYear = kYear;
  run->ListUsableLinkedSources();
  ASSERT_EQ(run->UsableDebt.size(), 1u);
  EXPECT_EQ(run->UsableDebt[0]->fFI, debt);
  // Without the switches none of them is taken.
  auto none = t.Run();
  yearsTo = 0;
  none->ListLinkedSources(t.fx.Paul, yearsTo);
  EXPECT_TRUE(none->CorpSources.empty() && none->DebtSources.empty());
  EXPECT_EQ(yearsTo, 0);
}

// Redemptions take only the holdings the corporation redeems automatically; two holdings of one
// share type and class keep the linked sources out of the optimised ordering.
TEST(AutoWDLinked, ShareFiltersOfRedemptionsAndShareClasses) {
  struct Holding {
    TCrpShrType type;
    TCrpShrCls cls;
    bool redeemed;
  };
  struct Case {
    const char* what;
    std::vector<Holding> holdings;
    bool redemption;
    std::size_t sources;
    bool join;
  } cases[] = {
      {"one holding", {{SHRTYPE_COMMON, SHRCLS_A, false}}, false, 1, true},
      {"two classes", {{SHRTYPE_COMMON, SHRCLS_A, false}, {SHRTYPE_COMMON, SHRCLS_B, false}}, false, 2, true},
      {"two types", {{SHRTYPE_COMMON, SHRCLS_A, false}, {SHRTYPE_PREF, SHRCLS_A, false}}, false, 2, true},
      {"one class twice", {{SHRTYPE_PREF, SHRCLS_C, false}, {SHRTYPE_PREF, SHRCLS_C, false}}, false, 2, false},
      {"no terms", {{SHRTYPE_NONE, SHRCLS_NONE, false}, {SHRTYPE_NONE, SHRCLS_NONE, false}}, false, 2, true},
      {"redemptions", {{SHRTYPE_COMMON, SHRCLS_A, true}, {SHRTYPE_COMMON, SHRCLS_B, false}}, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkedPlan t;
    TEntry* entry = ClassEntry(t.fx, 6300, icl::TJQShares);
    std::vector<TFinItem*> redeemed;
    for (const Holding& h : c.holdings) {
      auto* jq = dynamic_cast<TJQShares*>(t.fx.NewItem(entry));
      ASSERT_NE(jq, nullptr);
      jq->CorpUid = 77;
      jq->CalcAutoRedemptions = h.redeemed;
      // A holding without terms keeps a null FCrpShr. Two of these are not counted as the same
      // type and class, so the sources may still join.
      if (h.type != SHRTYPE_NONE) {
        jq->FCrpShr = std::make_unique<TCrpShr>();
        jq->FCrpShr->FShareType = h.type;
        jq->FCrpShr->FShareClass = h.cls;
      }
      if (h.redeemed) redeemed.push_back(jq);
    }
    // The call finds no receiving party for any holding, so the listing rests on the holdings and
    // the switches alone.
    TModelData::EngineCalls().GetToPartyByUID = [](TModelData*, TParticipant*) -> TParticipant* { return nullptr; };
    auto run = t.Run();
    run->Linked.CalcDiv = !c.redemption;
    run->Linked.CalcRedemption = c.redemption;
    std::int32_t yearsTo = 0;
    run->ListLinkedSources(t.fx.Paul, yearsTo);
    EXPECT_EQ(run->ShareSources.size(), c.sources);
    if (c.redemption && run->ShareSources.size() == 1) {
      EXPECT_EQ(run->ShareSources[0]->fFI, redeemed[0]);
    }
    // A repeat needs both type and class to match: preferred C twice gives false, while common A
    // with preferred A gives true. The redemption row gives false with a single source, so there
    // it is not a repeat that decides.
    EXPECT_EQ(run->LinkedSourcesJoin(), c.join);
  }
  // One holding drawn by both principals is no conflict of classes.
  LinkedPlan t;
  // Both principals now list the same holding, giving two sources of equal type and class. Only
  // different items count as a conflict.
  t.fx.Mary->ImpAutoWDCalcRJ = true;
  auto* jq = dynamic_cast<TJQShares*>(t.fx.NewItem(ClassEntry(t.fx, 6300, icl::TJQShares)));
  ASSERT_NE(jq, nullptr);
  jq->CorpUid = 77;
  jq->FCrpShr = std::make_unique<TCrpShr>();
  jq->FCrpShr->FShareType = SHRTYPE_COMMON;
  auto run = t.Run();
  run->Linked.CalcDiv = true;
  std::int32_t yearsTo = 0;
  run->ListLinkedSources(t.fx.Paul, yearsTo);
  run->ListLinkedSources(t.fx.Mary, yearsTo);
  EXPECT_EQ(run->ShareSources.size(), 2u);
  EXPECT_TRUE(run->LinkedSourcesJoin());
}

// The pension benefit and the guaranteed loan are drawn on the linked corporation's own items,
// found by the personal items' links; the need moves by what the personal items now pay.
struct LinkedCorporation {
  // Must stay above corp, whose constructor takes its address. The UID 4242 is the one a personal
  // item's link has to name.
  TModelInfoRec info = [] {
    TModelInfoRec r;
    r.Uid = 4242;
    return r;
  }();
  zqtest::PlanFixture fx;
  zqtest::PlanFixture corp{PROD_RJ, "", nullptr, &info};
  TRJRCAContrib* rca = nullptr;
  TInsSBLoan* loan = nullptr;

  LinkedCorporation() {
    zqtest::AddCorpPensionEntries(*corp.Chart);
    zqtest::AddPolicyEntries(*corp.Chart);
    const TDateTime start = EncodeDate(2025, 1, 1), end = EncodeDate(2040, 12, 31);
    // Dates and children come first and AfterLoaded last, so that it finds the item complete. The
    // annuity child is left out.
    auto withChildren = [&](TFinItem* item) {
      item->SetdtStart(start);
      item->SetdtEnd(end);
      for (const auto& c : item->Entry()->Children) {
        if (c->EntryID == zqtest::corppension::kIPPAnnuity) continue;
        TFinItem* ch = corp.NewItem(c.get(), item);
        ch->SetdtStart(start);
        ch->SetdtEnd(end);
      }
      item->AfterLoaded();
    };
    TFinItem* plan = corp.NewItem(zqtest::corppension::kRCA);
    plan->ItemOwners = std::make_unique<TItemOwners>();
    plan->ItemOwners->AddShare(corp.Corp, 100);
    withChildren(plan);
    rca = ItemAs<TRJRCAContrib>(plan);
    rca->fValue = 100000;
    rca->AutoWD = true;
    rca->AutoWDYearFrom = kYear;
    rca->AutoWDYearTo = kYear;
    // Each year from 2025 to 2040 gets a pay of 0 owned wholly by the corporation, so the years
    // around kYear have one too.
    for (std::int32_t y = 2025; y <= 2040; ++y) corp.AddPay(rca->Ownership, y, 0, {{corp.Corp, 100}});
    rca->SetUID(555);
    TFinItem* policy = corp.NewItem(zqtest::policies::kPolicy);
    for (std::int32_t r : {zqtest::policies::kOwnership, zqtest::policies::kExpense, zqtest::policies::kBenefits,
                           zqtest::policies::kCashVal}) {
      TFinItem* ch = corp.NewItem(zqtest::policies::kPolicy + r, policy);
      ch->SetdtStart(start);
      ch->SetdtEnd(end);
    }
    policy->SetdtStart(start);
    policy->SetdtEnd(end);
    policy->AfterLoaded();
    TFinItem* l = corp.NewItem(zqtest::policies::kGuaranteedLoan, policy);
    withChildren(l);
    loan = ItemAs<TInsSBLoan>(l);
    loan->LimitDisabled = true;
    for (std::int32_t y = 2025; y <= 2040; ++y) corp.AddPay(loan->Ownership, y, 0, {{corp.Corp, 100}});
    loan->SetUID(556);
  }
  std::unique_ptr<TAutoWDRun> Run() {
    auto run = std::make_unique<TAutoWDRun>(fx.Model.get());
    run->Year = kYear;
    run->Party = fx.Paul;
    run->Linked.ImpAutoWD = true;
    run->Linked.ImpMd = corp.Model.get();
    return run;
  }
  // A personal item of the class with a child the draws show in, owned by Paul.
  TFinItem* Personal(icl::TItemClassId cls, std::int32_t entry, TAutoPayChild role, TFinItem*& child) {
    // The child is registered by role only. The caller also sets the class's own field, Benefit or
    // Income, to the same child.
    TFinItem* fi = OwnedItem(fx, ClassEntry(fx, entry, cls), fx.Paul);
    child = fx.NewItem(100, fi);
    zqtest::SetRoleChild(fi, role, child);
    return fi;
  }
};

TEST(AutoWDLinked, PensionBenefitAndGuaranteedLoanDrawOnTheLinkedItems) {
  LinkedCorporation t;
  TFinItem* benefit = nullptr;
  TFinItem* ipp = t.Personal(icl::TIPPImp, 6311, TAutoPayChild::Benefit, benefit);
  ItemAs<TIPPImp>(ipp)->Benefit = benefit;
  TFinItem* income = nullptr;
  TFinItem* own = t.Personal(icl::TInsShareholderBLoan, 6310, TAutoPayChild::Income, income);
  ItemAs<TInsShareholderBLoan>(own)->Income = income;
  auto run = t.Run();
  TAutoWD* pension = run->AddSource(ipp, t.fx.Paul);
  TAutoWD* shareholder = run->AddSource(own, t.fx.Paul);
  // Without links nothing is drawn.
  run->Need = -3000;
  run->DrawRCABenefit(pension, 3000);
  run->DrawShareholderLoan(shareholder, 3000);
  EXPECT_EQ(ItemPayValByYear(t.rca->Benefit, kYear), 0);
  EXPECT_EQ(ItemPayValByYear(t.loan->Income, kYear), 0);
  // A link to another plan's item does not name the corporation's loan.
  auto link = [&](std::uint32_t md, std::uint32_t item) {
    // Links are added, not replaced. After the second call the loan carries the wrong link first
    // and the right one after it, so the search has to go past a link that does not match.
    auto l = std::make_unique<TUIDLink>(UIDLINK_Item);
    l->SetMdUid(md);
    l->SetItemUid(item);
    own->UidLinks->Add(std::move(l));
  };
  link(4243, 556);
  run->DrawShareholderLoan(shareholder, 3000);
  EXPECT_EQ(ItemPayValByYear(t.loan->Income, kYear), 0);
  link(4242, 556);
  // The pension plan is found by the external item UID alone, 555, whereas the loan's link names
  // both the plan and the item.
  ipp->SetExternalItemUID(555);
  run->DrawRCABenefit(pension, 3000);
  run->DrawShareholderLoan(shareholder, 2000);
  ASSERT_NE(t.rca->Benefit->PayByYear(kYear), nullptr);
  EXPECT_DOUBLE_EQ(t.rca->Benefit->PayByYear(kYear)->NomVal(), 3000);
  ASSERT_NE(t.loan->Income->PayByYear(kYear), nullptr);
  EXPECT_DOUBLE_EQ(t.loan->Income->PayByYear(kYear)->NomVal(), 2000);
  EXPECT_EQ(run->Need, -3000);  // the personal items follow only when the corporation is projected
  // In the walk of the linked sources the pass counter picks the draw.
  std::vector<TAutoWD*> corp{pension, shareholder};
  run->UsableCorp = corp;
  for (TAutoWD* s : corp) s->fWDStartYear = kYear;
  run->Need = -1000;
  // The second usable source is the guaranteed loan. Its draw adds to what is already there, 2000
  // + 1000 = 3000, and the pension benefit stays at its earlier 3000.
  run->PassCounter = 2;
  run->WalkLinkedCorporateSources(false);
  EXPECT_DOUBLE_EQ(t.rca->Benefit->PayByYear(kYear)->NomVal(), 3000);
  EXPECT_DOUBLE_EQ(t.loan->Income->PayByYear(kYear)->NomVal(), 3000);
}

}  // namespace autowd_linked_test
