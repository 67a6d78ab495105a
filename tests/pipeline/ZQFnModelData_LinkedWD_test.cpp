// The runs that size a linked corporation's or trust's payments to its shareholders' or
// beneficiaries' personal plan, over a scripted engine: what they prepare, what the personal plan's
// solver sees, and that everything they change comes back on every path, a raise included.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Config.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnJQShares.h"
#include "items/corporate/ZQFnKeyEmpl.h"
#include "items/corporate/ZQFnRJIPPContrib.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/more/ZQFnDeductions.h"
#include "items/more/ZQFnTrustItems.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "pipeline/ZQFnAutoWDRun.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "pipeline/ZQFnLinkedRun.h"
#include "platform/ZQDateTime.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"
#include "tests/common/TestUtil.h"

namespace linked_wd_test {

using namespace zq;
using zqtest::ClassEntry;
using zqtest::OwnedItem;

// Most tests pass this pair twice, as the plan's years and as the calculation years, so one result
// covers both. The salary test gives a different second pair to tell them apart.
constexpr std::int32_t kFrom = 2025, kTo = 2030;

// A personal plan (Paul and Mary) linked to a corporate plan whose corporation (Corp1) pays them;
// both plans project through one scripted engine.
struct LinkedPlans {
  // Members are built in this order and destroyed in reverse. The guards take the engine's table,
  // so the engine has to be declared before them, and it still exists when they are destroyed.
  // Both plans outlive the engine and the guards.
  zqtest::PlanFixture kx;
  zqtest::PlanFixture rj{PROD_RJ};
  zqtest::FakeEngine engine;
  TEngineCallsGuard engineCalls{engine.Table()};
  TRecalcCallsGuard recalcCalls{zqtest::QuietRecalcCalls()};
  TCorporation* corp = nullptr;
  TCDiv* div = nullptr;
  // What the personal plan's engine saw of the linked records: "Act PartyID" per call.
  std::vector<std::string> seen;
  // Read at call time by the engine callback, so a test can set it after the fixture is built,
  // even from inside its own callback.
  bool raiseInPersonal = false;

  LinkedPlans() {
    corp = rj.Corp;
    corp->UID = 5300;
    div = dynamic_cast<TCDiv*>(OwnedItem(rj, ClassEntry(rj, -8200, icl::TCDiv), corp));
    // The callback captures this, so the object must stay where it was built. Projections of other
    // models return at once, which keeps corporate calls out of seen.
    engine.Run = [this](TModelData* md, const std::string& call) {
      if (md != kx.Model.get()) return;
      // This is a reference to the live record, which the run resets afterwards. Copying its
      // numbers into a string here is what keeps them for the assertions made after the run.
      const TDoingRec& r = md->DoingAutoWDFromLinkedSolution;
      seen.push_back(std::to_string(r.Act) + " " + std::to_string(r.PartyID) + " " + call);
      // Raised after the push, so seen holds the failing call as well.
      if (raiseInPersonal) throw std::runtime_error("engine failed");
    };
  }
  std::vector<TParty*> Parties(std::initializer_list<TParty*> l) { return l; }
  // Only the loan and the retirement-compensation switch vary between tests; the other switches
  // are fixed here. A test that needs another one calls the model directly.
  void Run(const std::vector<TParty*>& parties, TFinItem* loan = nullptr, bool rca = false) {
    rj.Model->CalculateDividendsAutoWDForKXSolution(kx.Model.get(), parties, corp, false, rca, false, true, false,
                                                     loan, kFrom, kTo, kFrom, kTo);
  }
};

// Restores the four fee defaults the test sets.
struct FeeSentinel {
  // As a member it is constructed before the constructor body runs, so the sentinel values are set
  // on top of whatever it saved, and its destructor runs when the test's scope ends.
  linked::TFeeDefaultsScope keep{PROD_KX};
  FeeSentinel() {
    PortFeeBrackets = "sentinel";
    PortFeeApplyAll = true;
    PortFeeTaxDed = true;
    PortFeeFlat = false;
  }
  // True only when all four values match, with PortFeeFlat expected to be false. A change in a
  // single one is therefore enough to make it false during the personal run.
  static bool Intact() { return PortFeeBrackets == "sentinel" && PortFeeApplyAll && PortFeeTaxDed && !PortFeeFlat; }
};

TEST(LinkedDividends, TheSolverRunsLinkedForTheFirstPartyAndNothingStaysLinkedAfterwards) {
  LinkedPlans t;
  FeeSentinel fees;
  // Both start at the opposite of what is expected, so the checks after the run also fail if the
  // personal plan was never projected.
  bool paulMarked = false, maryMarked = true;
  // Assigning engine.Run replaces the fixture's recorder. The copy is called at the end of the new
  // callback, so seen is still filled.
  auto project = t.engine.Run;
  t.engine.Run = [&](TModelData* md, const std::string& call) {
    if (md == t.kx.Model.get()) {
      paulMarked = t.kx.Paul->ImpAutoWDCalcRJ;
      maryMarked = t.kx.Mary->ImpAutoWDCalcRJ;
      EXPECT_EQ(md->DoingAutoWDFromLinkedSolution.ImpMD, t.rj.Model.get());
      // The UID the LinkedPlans constructor gave the corporation: the record names the payer by
      // UID, next to a pointer to its model.
      EXPECT_EQ(md->DoingAutoWDFromLinkedSolution.ImpPartyUID, 5300u);
      EXPECT_EQ(md->DoingAutoWDFromLinkedSolution.YearFrom, std::uint32_t(kFrom));
      EXPECT_TRUE(md->DoingAutoWD.Act && md->DoingBalanceCalc.Act);
      EXPECT_FALSE(FeeSentinel::Intact());  // the personal product's defaults are loaded
    }
    project(md, call);
  };
  t.Run(t.Parties({t.kx.Paul}));
  // Read as Act 1, PartyID 2 (Paul) and then the engine's call text. Comparing whole vectors also
  // pins the count: one projection of the personal plan.
  EXPECT_EQ(t.seen, (std::vector<std::string>{"1 2 KX 1,-1,-1,1,1"}));
  EXPECT_TRUE(paulMarked);
  EXPECT_FALSE(maryMarked);
  // A later recalculation of the personal plan is not linked.
  const TModelData& P = *t.kx.Model;
  // One false over the whole "or" expression requires each of the three flags to be down.
  EXPECT_FALSE(P.DoingAutoWD.Act || P.DoingAutoWDFromLinkedSolution.Act || P.DoingBalanceCalc.Act);
  EXPECT_EQ(P.DoingAutoWDFromLinkedSolution.ImpMD, nullptr);
  EXPECT_FALSE(t.kx.Paul->ImpAutoWDCalcRJ);
  EXPECT_FALSE(t.rj.Model->DoingAutoWD.Act);
  EXPECT_TRUE(FeeSentinel::Intact());
  // The corporation's dividend item is automatic over the years.
  EXPECT_EQ(t.div->AutoWDYearFrom, kFrom);
  EXPECT_EQ(t.div->AutoWDYearTo, kTo);
}

TEST(LinkedDividends, AnEmptyPartyListMarksNobodyAndKeepsThePartyID) {
  LinkedPlans t;
  // A value no run would produce here. With no first party to take an ID from, the record must
  // keep 77 during the run, although its Act still goes to 1, and also afterwards.
  t.kx.Model->DoingAutoWDFromLinkedSolution.PartyID = 77;
  bool anyMarked = false;
  auto project = t.engine.Run;
  t.engine.Run = [&](TModelData* md, const std::string& call) {
    // The loop runs on projections of either plan and the flag is never cleared, so a mark seen at
    // a single moment would be caught.
    for (int k = 0; k < t.kx.Model->Participants.Count(); ++k)
      anyMarked = anyMarked || t.kx.Model->Participants.Get(k)->ImpAutoWDCalcRJ;
    project(md, call);
  };
  t.Run({});
  EXPECT_EQ(t.seen, (std::vector<std::string>{"1 77 KX 1,-1,-1,1,1"}));
  EXPECT_FALSE(anyMarked);
  EXPECT_EQ(t.kx.Model->DoingAutoWDFromLinkedSolution.PartyID, 77);
}

// A party with its own shareholder loan linked to the corporation's loan uses it; one without
// gets a temporary item that goes again, also when the solver raises.
TEST(LinkedDividends, LoanItemsAreMarkedOrAddedForTheRunAndTheTemporaryOnesGoOnEveryPath) {
  for (bool raise : {false, true}) {
    SCOPED_TRACE(raise);
    LinkedPlans t;
    FeeSentinel fees;
    TFinItem* loan = OwnedItem(t.rj, ClassEntry(t.rj, 6200, icl::TInsSBLoan), t.corp);
    // The same number is set in Paul's link below. That match is what makes his own loan count as
    // linked to the corporation's loan; Mary has no such item.
    loan->SetUID(8800);
    TEntry* sbEntry = ClassEntry(t.kx, 6226, icl::TInsShareholderBLoan);
    sbEntry->fHint = "Shareholder loan";
    auto* paulsLoan = dynamic_cast<TInsShareholderBLoan*>(OwnedItem(t.kx, sbEntry, t.kx.Paul));
    ASSERT_TRUE(paulsLoan);
    auto link = std::make_unique<TUIDLink>(UIDLINK_Item);
    link->SetItemUid(8800);
    paulsLoan->UidLinks = std::make_unique<TUIDLinkList>();
    paulsLoan->UidLinks->Add(std::move(link));
    std::vector<std::string> during;
    auto project = t.engine.Run;
    t.engine.Run = [&](TModelData* md, const std::string& call) {
      // What the first projection of the personal plan sees (the solver projects it again as it
      // draws from the loans).
      if (md == t.kx.Model.get() && during.empty()) {
        TFinItemList all;
        md->FindByClass(&all, {ItemClassOf(icl::TInsShareholderBLoan)}, true);
        // Collects one text per loan item, made of the owner's ID, temporary or own, and the
        // owner's value in SubjectToRJAutoWD. Paul's linked loan gives "2 own 1".
        for (TFinItem* fi : all) {
          auto* sb = dynamic_cast<TInsShareholderBLoan*>(fi);
          const std::int32_t owner = fi->GetPartyId();
          during.push_back(std::to_string(owner) + (sb->IsTemporarty ? " temporary " : " own ") +
                           std::to_string(int(sb->SubjectToRJAutoWD->FindOrAdd(owner)->Val)));
        }
      }
      // Set only after the loans have been noted, so the run that raises leaves the same evidence
      // in during as the one that completes.
      t.raiseInPersonal = raise;
      project(md, call);
    };
    if (raise)
      EXPECT_THROW(t.Run(t.Parties({t.kx.Paul, t.kx.Mary}), loan), std::runtime_error);
    else
      t.Run(t.Parties({t.kx.Paul, t.kx.Mary}), loan);
    // Paul (2) keeps his own item and Mary (3) gets a temporary one, both carrying the value 1.
    // The order is that in which FindByClass returns them.
    EXPECT_EQ(during, (std::vector<std::string>{"2 own 1", "3 temporary 1"}));
    TFinItemList left;
    t.kx.Model->FindByClass(&left, {ItemClassOf(icl::TInsShareholderBLoan)}, true);
    // An ASSERT, because Get(0) below relies on there being an item. A count of 1 shows that
    // Mary's temporary loan has gone, also after a raise.
    ASSERT_EQ(left.Count(), 1);
    EXPECT_EQ(left.Get(0), paulsLoan);
    // Paul's item survives the run, so its mark has to be taken back to 0 explicitly; for Mary the
    // mark goes with the item.
    EXPECT_EQ(paulsLoan->SubjectToRJAutoWD->FindOrAdd(2)->Val, 0);
    EXPECT_FALSE(t.kx.Paul->ImpAutoWDCalcRJ || t.kx.Mary->ImpAutoWDCalcRJ);
    EXPECT_FALSE(t.kx.Model->DoingAutoWD.Act || t.kx.Model->DoingAutoWDFromLinkedSolution.Act ||
                 t.kx.Model->DoingBalanceCalc.Act || t.kx.Model->DoingLifeExp.Act);
    EXPECT_FALSE(t.rj.Model->DoingAutoWD.Act);
    EXPECT_TRUE(FeeSentinel::Intact());
  }
}

// Here the exception comes from the corporation's own projection rather than from the personal
// solver, so the clean-up must not depend on the personal plan having been reached.
TEST(LinkedDividends, AFailingCorporateProjectionStillFinishes) {
  LinkedPlans t;
  FeeSentinel fees;
  t.engine.Run = [&](TModelData* md, const std::string&) {
    if (md == t.rj.Model.get()) throw std::runtime_error("corporate engine failed");
  };
  EXPECT_THROW(t.Run(t.Parties({t.kx.Paul})), std::runtime_error);
  EXPECT_FALSE(t.kx.Paul->ImpAutoWDCalcRJ);
  EXPECT_FALSE(t.rj.Model->DoingAutoWD.Act);
  EXPECT_EQ(t.rj.Model->DoingAutoWD.Year, 0);
  EXPECT_TRUE(FeeSentinel::Intact());
}

TEST(LinkedDividends, APlanOfTheUSEditionGetsNoSolverRun) {
  LinkedPlans t;
  zqtest::PlanFixture us{PROD_KXUS};
  t.rj.Model->CalculateDividendsAutoWDForKXSolution(us.Model.get(), t.Parties({us.Paul}), t.corp, false, false,
                                                     false, true, false, nullptr, kFrom, kTo, kFrom, kTo);
  // rfind with position 0 can match only at the start, so this is a prefix test: each recorded
  // call must belong to the corporate plan, and a personal projection would fail with its text
  // shown.
  for (const std::string& call : t.engine.Calls) EXPECT_EQ(call.rfind("RJ ", 0), 0u) << call;
  EXPECT_FALSE(us.Paul->ImpAutoWDCalcRJ);
  EXPECT_FALSE(us.Model->DoingAutoWD.Act || us.Model->DoingAutoWDFromLinkedSolution.Act);
}

// Without CalcRCA every retirement-compensation plan of the corporation loses its automatic
// withdrawals; with it, the plan paying a party's imported pension becomes automatic.
TEST(LinkedDividends, RetirementCompensationPlansFollowCalcRCA) {
  for (bool calcRCA : {false, true}) {
    SCOPED_TRACE(calcRCA);
    LinkedPlans t;
    auto* rca = dynamic_cast<TRJRCAContrib*>(OwnedItem(t.rj, ClassEntry(t.rj, 6400, icl::TRJRCAContrib), t.corp));
    ASSERT_TRUE(rca);
    // The personal plan's pension item below names this UID as its external item. That is how the
    // run gets from Paul to the plan that pays him.
    rca->SetUID(7100);
    rca->BenefOption = 1;
    rca->WD = t.rj.NewItem(100, rca);
    // Starts automatic over years outside 2025 to 2030, so both outcomes are visible: without
    // CalcRCA the flag and years are cleared to false, 0 and 0; with it the years are overwritten
    // by the calculation range.
    rca->AutoWD = true;
    rca->AutoWDYearFrom = 2020;
    rca->AutoWDYearTo = 2022;
    auto* ipp = dynamic_cast<TIPPImp*>(OwnedItem(t.kx, ClassEntry(t.kx, 6401, icl::TIPPImp), t.kx.Paul));
    ASSERT_TRUE(ipp);
    ipp->SetExternalItemUID(7100);
    // The corporation's own plans count, whatever model the host holds as current.
    TCurrentModelGuard current(t.kx.Model.get());
    t.Run(t.Parties({t.kx.Paul}), nullptr, calcRCA);
    EXPECT_EQ(rca->AutoWD, calcRCA);
    EXPECT_EQ(rca->AutoWDYearFrom, calcRCA ? kFrom : 0);
    EXPECT_EQ(rca->AutoWDYearTo, calcRCA ? kTo : 0);
    EXPECT_FALSE(ipp->SubjectToRJAutoWD);  // a run-time mark of the run only
  }
}

// With CalcSalary the corporation's salary of a party who draws a salary from it in the personal
// plan becomes automatic over the calculation years; every other automatic salary is cleared.
TEST(LinkedDividends, SalariesOfThePartiesDrawingFromTheCorporationBecomeAutomatic) {
  LinkedPlans t;
  TEntry* e = ClassEntry(t.rj, 6700, icl::TRJEmpSal);
  auto* paulsSalary = dynamic_cast<TRJEmpSal*>(OwnedItem(t.rj, e, t.corp));
  auto* marysSalary = dynamic_cast<TRJEmpSal*>(OwnedItem(t.rj, e, t.corp));
  ASSERT_TRUE(paulsSalary && marysSalary);
  // The chain to a salary runs over UIDs: Paul in the personal plan has a participant link to
  // 6102, the corporate plan's Paul has that UID, and the salary names him as its employee. Mary's
  // chain uses 6103.
  paulsSalary->Employee = t.rj.Paul;
  marysSalary->Employee = t.rj.Mary;
  // Mary's salary starts automatic and Paul's does not, so the run has to change both to give the
  // expected result.
  marysSalary->SetAutoWD(2020, 2021);
  t.rj.Paul->UID = 6102;
  t.rj.Mary->UID = 6103;
  for (TParticipant* p : {t.kx.Paul, t.kx.Mary}) {
    TFinItem* fromCorp = OwnedItem(t.kx, ClassEntry(t.kx, 601, icl::TIncomeUS), p);
    // The one difference that matters between the two: both have a linked participant and a
    // personal income item, but only Paul's is flagged as coming from the corporation.
    fromCorp->SpecProps().SetValue("FROMRJ", p == t.kx.Paul ? "1" : "");
    auto link = std::make_unique<TUIDLink>(UIDLINK_Participant);
    link->SetPartyUid(p == t.kx.Paul ? 6102 : 6103);
    p->UidLinks.Add(std::move(link));
  }
  const std::vector<TParty*> parties{t.kx.Paul, t.kx.Mary};
  // Prepare is called directly, so the test must also call Finish. The plan's years are 2025 to
  // 2030 but the calculation years are 2026 to 2028, and it is the second pair that the salary
  // must take.
  t.rj.Model->PrepareCalculateDividendsAutoWDForKXSolution(false, t.kx.Model.get(), parties, t.corp, true, false,
                                                            false, false, nullptr, kFrom, kTo, 2026, 2028);
  t.rj.Model->FinishCalculateDividendsAutoWDForKXSolution(t.kx.Model.get(), parties);
  EXPECT_TRUE(paulsSalary->AutoWD);
  EXPECT_EQ(paulsSalary->AutoWDYearFrom, 2026);
  EXPECT_EQ(paulsSalary->AutoWDYearTo, 2028);
  EXPECT_FALSE(marysSalary->AutoWD);  // her personal salary is her own
}

TEST(LinkedDividends, DefaultDividendSettingsOnlyWhenTheCorporationHasNone) {
  for (bool alreadyOn : {false, true}) {
    SCOPED_TRACE(alreadyOn);
    LinkedPlans t;
    // Decides the case: a corporation that is already automatic keeps its own dividend settings,
    // and one that is not gets the defaults on its items.
    t.corp->AutoWD = alreadyOn;
    // Both this order and the quarterly frequency differ from the defaults ("0,1,2" and annual),
    // so keeping and replacing them give different results.
    t.div->SpecProps().SetValue("DepleteOrder", "2");
    t.div->Frequency = FREG_Quart;
    auto* second = dynamic_cast<TCDiv*>(OwnedItem(t.rj, ClassEntry(t.rj, -6359, icl::TCDiv), t.corp));
    ASSERT_TRUE(second);
    const std::vector<TParty*> parties{t.kx.Paul};
    t.rj.Model->PrepareCalculateDividendsAutoWDForKXSolution(true, t.kx.Model.get(), parties, t.corp, false, false,
                                                              false, false, nullptr, kFrom, kTo, kFrom, kTo);
    t.rj.Model->FinishCalculateDividendsAutoWDForKXSolution(t.kx.Model.get(), parties);
    EXPECT_TRUE(t.corp->AutoWD);
    EXPECT_EQ(t.div->SpecProps().Values("DepleteOrder"), alreadyOn ? "2" : "0,1,2");
    EXPECT_EQ(t.div->Frequency, alreadyOn ? FREG_Quart : FREG_ANN);
    // Checked only where the defaults were applied: they reach the corporation's second dividend
    // item too, with the full range of years.
    if (!alreadyOn) { EXPECT_TRUE(second->AutoWD && second->AutoWDYearFrom == kFrom && second->AutoWDYearTo == kTo); }
  }
}

// The personal plan and the corporation are required, and a null for either raises. The empty
// party list is not the cause, since a run with one completes in the test above.
TEST(LinkedDividends, NilPlansAreRefused) {
  LinkedPlans t;
  EXPECT_THROW(t.rj.Model->CalculateDividendsAutoWDForKXSolution(nullptr, {}, t.corp, false, false, false, true,
                                                                  false, nullptr, kFrom, kTo, kFrom, kTo),
               Exception);
  EXPECT_THROW(t.rj.Model->CalculateDividendsAutoWDForKXSolution(t.kx.Model.get(), {}, nullptr, false, false, false,
                                                                  true, false, nullptr, kFrom, kTo, kFrom, kTo),
               Exception);
}

TEST(HoldingCorpDividends, TheHoldingRecordIsUpDuringTheRunAndBackAfterARaise) {
  for (bool raise : {false, true}) {
    SCOPED_TRACE(raise);
    LinkedPlans t;
    // A preset other than 0 tells putting the old record back from merely clearing it: 5 has to
    // return after the run.
    t.rj.Model->DoingAutoWDForHoldingCompany.PartyID = 5;
    std::vector<std::string> during;
    t.engine.Run = [&](TModelData* md, const std::string&) {
      const TDoingRec& r = md->DoingAutoWDForHoldingCompany;
      // Copied to text inside the callback, because the record has its old contents again when the
      // assertions run.
      during.push_back(std::to_string(r.Act) + " " + std::to_string(r.PartyID) + " " + std::to_string(r.ImpPartyID) +
                       " " + std::to_string(r.YearFrom) + "-" + std::to_string(r.YearTo));
      if (raise) throw std::runtime_error("corporate engine failed");
    };
    if (raise)
      EXPECT_THROW(t.rj.Model->CalculateDividendsAutoWDForHoldingCorp(t.corp, 303, kFrom, kTo), std::runtime_error);
    else
      t.rj.Model->CalculateDividendsAutoWDForHoldingCorp(t.corp, 303, kFrom, kTo);
    ASSERT_FALSE(during.empty());
    // Act 1, PartyID 300, ImpPartyID 303, which is the ID passed in, and the years. Only the first
    // entry is compared, so the test does not fix how often the plan is projected.
    EXPECT_EQ(during.front(), "1 300 303 2025-2030");
    EXPECT_FALSE(t.rj.Model->DoingAutoWDForHoldingCompany.Act);
    EXPECT_EQ(t.rj.Model->DoingAutoWDForHoldingCompany.PartyID, 5);
    EXPECT_EQ(t.div->AutoWDYearFrom, kFrom);
  }
}

// A trust plan linked to the personal plan: its beneficiaries' allocations turn annual unless the
// trust's year ends in December, and the trust mark lives only for the run.
struct TrustPlans {
  // The declaration order matters as in LinkedPlans: plans, then the engine, then the guards that
  // use its table.
  zqtest::PlanFixture kx;
  zqtest::PlanFixture gq{PROD_GQ};
  zqtest::FakeEngine engine;
  TEngineCallsGuard engineCalls{engine.Table()};
  TRecalcCallsGuard recalcCalls{zqtest::QuietRecalcCalls()};
  TTrBenefAllocation* cash = nullptr;
  TTrBenefAllocation* other = nullptr;

  TrustPlans() {
    gq.Trust->UID = 5301;
    TEntry* e = ClassEntry(gq, 6500, icl::TTrBenefAllocation);
    cash = dynamic_cast<TTrBenefAllocation*>(OwnedItem(gq, e, gq.Trust));
    // Both allocations share an entry and an owner and start quarterly; they differ only in
    // IncomeType, which decides which of them becomes automatic.
    other = dynamic_cast<TTrBenefAllocation*>(OwnedItem(gq, e, gq.Trust));
    cash->IncomeType = TIT_CASH;
    other->IncomeType = TIT_INCOME;
    cash->Frequency = other->Frequency = FREG_Quart;
  }
  // No corporate model or corporation is passed and the last switch is off, so this is the trust
  // paying the personal plan on its own.
  void Run() {
    gq.Model->CalculateDistributionsAutoWDForKXSolution(kx.Model.get(), nullptr, {kx.Paul}, nullptr, gq.Trust, kFrom,
                                                        kTo, kFrom, kTo, false);
  }
};

TEST(LinkedDistributions, AllocationsTurnAnnualUnlessTheYearEndsInDecember) {
  for (int month : {12, 6}) {
    SCOPED_TRACE(month);
    TrustPlans t;
    t.gq.Trust->fFinYearEndMonth = static_cast<std::uint8_t>(month);
    t.gq.Trust->fFinYearEndDay = 30;
    t.Run();
    // With month 12 both items stay quarterly; with month 6 both turn annual, so the change does
    // not depend on the income type.
    const TDivFreqType expected = month == 12 ? FREG_Quart : FREG_ANN;
    EXPECT_EQ(t.cash->Frequency, expected);
    EXPECT_EQ(t.other->Frequency, expected);
    EXPECT_TRUE(t.cash->AutoWD);
    EXPECT_EQ(t.cash->AutoWDYearFrom, kFrom);
    // The frequency rule covers both items, but only the TIT_CASH one is made automatic.
    EXPECT_FALSE(t.other->AutoWD);
  }
}

TEST(LinkedDistributions, TheTrustMarkAndTheRecordsComeBackWhenTheSolverRaises) {
  for (bool raise : {false, true}) {
    SCOPED_TRACE(raise);
    TrustPlans t;
    FeeSentinel fees;
    bool marked = false;
    t.engine.Run = [&](TModelData* md, const std::string&) {
      if (md != t.kx.Model.get()) return;
      // Noted before the raise, so both passes can check it. It starts false, so it also shows
      // that the personal plan was reached.
      marked = t.kx.Paul->ImpAutoWDCalcGQ && md->DoingAutoWD.Act;
      if (raise) throw std::runtime_error("engine failed");
    };
    if (raise)
      EXPECT_THROW(t.Run(), std::runtime_error);
    else
      t.Run();
    EXPECT_TRUE(marked);
    EXPECT_FALSE(t.kx.Paul->ImpAutoWDCalcGQ);
    EXPECT_FALSE(t.kx.Model->DoingAutoWD.Act || t.kx.Model->DoingBalanceCalc.Act || t.kx.Model->DoingLifeExp.Act);
    EXPECT_TRUE(FeeSentinel::Intact());
  }
}

// With LinkToRJ the trust's corporation pays its dividends to the trust in the same run: it is
// prepared with the trust plan as its linked plan, saved, and finished on every path.
TEST(LinkedDistributions, TheLinkedCorporationIsPreparedSavedAndFinished) {
  for (bool raise : {false, true}) {
    SCOPED_TRACE(raise);
    TrustPlans t;
    // Declared before the corporate plan that uses its file, so it is destroyed after that plan.
    zqtest::TempDir dir;
    const std::string file = (dir.Path() / "FinItems.dat").string();
    zqtest::PlanFixture rj{PROD_RJ, file};
    TCDiv* div = dynamic_cast<TCDiv*>(OwnedItem(rj, ClassEntry(rj, -8200, icl::TCDiv), rj.Corp));
    ASSERT_TRUE(div);
    // The trust looked up as a participant of its own plan. In the corporation's dividend run it
    // stands where Paul or Mary stood in the tests above, so it is the one that carries the
    // ImpAutoWDCalcRJ mark.
    TParticipant* trustInT = t.gq.Model->GetParticipantByID(t.gq.Trust->ID);
    bool trustMarked = false;
    std::vector<std::string> corporate;
    t.engine.Run = [&](TModelData* md, const std::string& call) {
      if (md == rj.Model.get()) corporate.push_back(call);
      if (md == t.gq.Model.get()) trustMarked = trustInT->ImpAutoWDCalcRJ;
      if (md == t.kx.Model.get() && raise) throw std::runtime_error("engine failed");
    };
    auto run = [&] {
      t.gq.Model->CalculateDistributionsAutoWDForKXSolution(t.kx.Model.get(), rj.Model.get(), {t.kx.Paul}, rj.Corp,
                                                            t.gq.Trust, kFrom, kTo, kFrom, kTo, true);
    };
    if (raise)
      EXPECT_THROW(run(), std::runtime_error);
    else
      run();
    EXPECT_TRUE(trustMarked);
    EXPECT_FALSE(trustInT->ImpAutoWDCalcRJ);
    // Three plans take part here, so a raise in the personal one has to unwind the corporate and
    // the trust records as well.
    EXPECT_FALSE(rj.Model->DoingAutoWD.Act);
    EXPECT_FALSE(t.gq.Model->DoingAutoWD.Act || t.gq.Model->DoingAutoWDFromLinkedSolution.Act);
    EXPECT_TRUE(rj.Corp->AutoWD);  // its automatic dividends were switched on with defaults
    EXPECT_EQ(div->SpecProps().Values("DivTypes"), "0,1,2");
    // Saved and projected again after the run (the trust outlives the calculation years).
    EXPECT_EQ(std::filesystem::exists(file), !raise);
    // A run broken off at the personal plan's first projection makes two corporate projections; a
    // complete one makes four.
    EXPECT_EQ(corporate.size(), raise ? 2u : 4u);
  }
}

// The share redemptions a personal plan draws: the redemption-tax accounts are renamed for the
// run only, the redemptions of the years are recalculated and zero ones dropped.
TEST(LinkedRedemptions, AccountCodesMarksAndRecordsComeBackOnEveryPath) {
  for (bool raise : {false, true}) {
    SCOPED_TRACE(raise);
    LinkedPlans t;
    FeeSentinel fees;
    auto* shares = dynamic_cast<TJQShares*>(OwnedItem(t.kx, ClassEntry(t.kx, 6300, icl::TJQShares), t.kx.Paul));
    ASSERT_TRUE(shares);
    // The UID LinkedPlans gives the corporation; it ties Paul's holding to the plan whose
    // redemptions are calculated.
    shares->CorpUid = 5300;
    shares->RedemptionsTax = t.kx.NewItem(100, shares);
    // Covers a bare code, a code with a leading sign and a factor, and a longer code that merely
    // begins like the first and must not be renamed.
    shares->RedemptionsTax->SetAccounts("TI_D_L,*TI_D_G:0.5,TI_D_LX");
    auto* cls = dynamic_cast<TCorpShare*>(OwnedItem(t.rj, ClassEntry(t.rj, 6600, icl::TCorpShare), t.corp));
    ASSERT_TRUE(cls);
    auto op = [](int year, double num) {
      TPCSharesOpRec r;
      r.Date = EncodeDate(year, 3, 1);
      r.Num = num;
      return r;
    };
    cls->CrpShr = std::make_unique<TCrpShr>();
    cls->CrpShr->FShareType = SHRTYPE_COMMON;
    // Cloning the class's terms gives the holding identical ones, which is what makes the match
    // checked at the end succeed.
    shares->FCrpShr = cls->CrpShr->Clone();
    // One redemption before the years, one inside them, a zero one after them and a real one after
    // them. Only 2026 lies within 2025 to 2030.
    cls->aRedeem = {op(2020, 10), op(2026, 10), op(2031, 0), op(2032, 5)};
    std::string codes;
    t.engine.Run = [&](TModelData* md, const std::string&) {
      if (md != t.kx.Model.get()) return;
      // Read while the engine runs, since the renamed codes exist only then.
      codes = shares->RedemptionsTax->Accounts();
      EXPECT_TRUE(t.kx.Paul->ImpAutoWDCalcRJ && md->DoingAutoWDFromLinkedSolution.Act);
      if (raise) throw std::runtime_error("engine failed");
    };
    // Another preset that must come back: it would show a record that was cleared instead of
    // restored.
    t.kx.Model->DoingAutoWDFromLinkedSolution.ImpPartyID = 12;
    // A stub that finds no party for a UID, so the run has to work without one.
    TModelData::EngineCalls().GetToPartyByUID = [](TModelData*, TParticipant*) -> TParticipant* { return nullptr; };
    auto run = [&] {
      t.rj.Model->CalculateRedemptionsAutoWDForKXSolution(t.kx.Model.get(), {t.kx.Paul}, {cls}, t.corp, kFrom, kTo);
    };
    if (raise)
      EXPECT_THROW(run(), std::runtime_error);
    else
      run();
    EXPECT_EQ(codes, "TI_D_L_8511,*TI_D_G_8511:0.5,TI_D_LX");
    EXPECT_EQ(shares->RedemptionsTax->Accounts(), "TI_D_L,*TI_D_G:0.5,TI_D_LX");
    EXPECT_FALSE(t.kx.Paul->ImpAutoWDCalcRJ);
    EXPECT_FALSE(t.kx.Model->DoingAutoWD.Act || t.kx.Model->DoingAutoWDFromLinkedSolution.Act);
    EXPECT_EQ(t.kx.Model->DoingAutoWDFromLinkedSolution.ImpPartyID, 12);
    EXPECT_TRUE(FeeSentinel::Intact());
    // The ID stands between commas on both sides, so a search for ",12," cannot hit 112 or 120.
    EXPECT_EQ(t.corp->AutoRedeemSharesList, "," + std::to_string(cls->ItemID()) + ",");
    EXPECT_TRUE(shares->CalcAutoRedemptions);  // the class matches the holding's terms
    // The redemption of the range went; the zero one is dropped at the end of a complete run.
    std::vector<int> years;
    for (const TPCSharesOpRec& r : cls->aRedeem) years.push_back(YearOf(r.Date));
    // 2026 goes on both paths because it is removed before the solver runs. The zero entry of 2031
    // goes only in a complete run, so a raise leaves it in the list. 2020 and 2032 are untouched.
    EXPECT_EQ(years, raise ? (std::vector<int>{2020, 2031, 2032}) : (std::vector<int>{2020, 2032}));
  }
}

// A sign before the code and a factor after the colon are kept around the new name. A code that
// already has the suffix stays as it is, so renaming twice does no harm, and empty text and empty
// entries come back unchanged.
TEST(LinkedRedemptions, OnlyWholeAccountCodesAreRenamed) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"TI_D_L", "TI_D_L_8511"},
      {"-TI_D_G:-30,A1_PF", "-TI_D_G_8511:-30,A1_PF"},
      {"TI_D_L_8511", "TI_D_L_8511"},
      {"TI_D_LG,XTI_D_L", "TI_D_LG,XTI_D_L"},
      {"", ""},
      {",,", ",,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(linked::TAccountCodesScope::RenameAccounts(c.in), c.out);
  }
}

}  // namespace linked_wd_test
