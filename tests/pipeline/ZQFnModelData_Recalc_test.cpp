// The recalculation entry: when it runs, what each product runs, the full-year pass of corporate
// and trust plans, and the state a run gives back on every path; the base and preparatory balance.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "items/plans/ZQFnTFSA.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/plans/SavingsPlanTestUtil.h"
#include "tests/common/RecalcFakes.h"

namespace {

using namespace zq;
using zqtest::FakeEngine;
using zqtest::PlanFixture;

// Compares whole strings, so a call logged with arguments after its name would not be found by the
// name alone.
bool Has(const std::vector<std::string>& log, const std::string& s) {
  return std::find(log.begin(), log.end(), s) != log.end();
}

// A plan with a model record, Paul and Mary (dying 2060 and 2065), one income item of Paul paid
// to the non-party participant (who outlives the plan), posting "I1" from 2024 to 2070, a quiet
// pipeline and a scripted engine.
struct RecalcPlan {
  // The members are built in declaration order before this body runs, so the quiet pipeline and
  // the scripted engine are already in place when the items are added. The pays run to 2070, past
  // the last death in 2065, so that a test can see where posting stops.
  explicit RecalcPlan(TProduct product = PROD_KX) : fx(product, "", nullptr, &rec) {
    fx.RemoveBodies();
    TEntry* e = fx.AddEntry(200, 0, 2);
    e->Accounts = "I1";
    Income = fx.NewItem(e);
    Income->SetAccounts("I1");
    Income->SetdtStart(EncodeDate(2024, 1, 1));
    Income->SetdtEnd(EncodeDate(2070, 12, 31));
    Income->ItemOwners = std::make_unique<TItemOwners>();
    Income->ItemOwners->AddShare(fx.Paul, kOwnerFlagOwner);
    for (int y = 2024; y <= 2070; ++y) fx.AddPay(Income, y, 100, {{fx.NonParty, 100}});
    rec.LastEdit = 45000.5;
  }
  // Declared ahead of fx, which is given its address: members are destroyed in reverse order, so
  // the record outlives the fixture that points at it.
  TModelInfoRec rec;
  PlanFixture fx;
  TFinItem* Income = nullptr;
  // The quiet calls write to this log by pointer, so it stays declared before their guard and is
  // destroyed after it.
  std::vector<std::string> log;
  TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls(&log)};
  // The seam below is built from this engine's table, so the engine comes first and lives longer
  // than the guard.
  FakeEngine engine;
  TEngineCallsGuard seam{engine.Table()};
  TModelData& md() { return *fx.Model; }
  // Paul's investment account drawn from automatically, with one withdrawal of 2024.
  TFinItem* AddAutoWDAccount() {
    TFinItem* account = zqtest::OwnedItem(fx, zqtest::ClassEntry(fx, 300, icl::TPortfolioX), fx.Paul);
    // Automatic drawing is switched on in two places, on the account and in Paul's tax values.
    account->ItemASSETAUTOWD = true;
    fx.Paul->SetTaxVal(TAX_ASSETWDAUTO, 1);
    TFinItem* wd = fx.NewItem(fx.AddEntry(301, 0, 2), account);
    fx.AddPay(wd, 2024, 500, {{fx.Paul, 100}});
    // Ties the withdrawals to the account by role. The caller gets this child back, not the
    // account, because its pays are what a run changes.
    zqtest::SetRoleChild(account, TAutoPayChild::Withdraw, wd);
    return wd;
  }
  // Takes the last date of the account as the latest year, which relies on the dates being kept in
  // ascending order. A missing or empty account gives 0.
  std::int32_t LastPostedYear() const {
    const TAccount* a = fx.Model->Balance->Find("I1");
    return a && a->Count() ? a->AccountDate(a->Count() - 1)->Year : 0;
  }
};

// The balance is current when its stamp equals the model record's LastEdit, 45000.5 here. A stamp
// of 0 or 44000 differs and leads to a run without force; an equal one runs only when forced.
TEST(CalcBalance, RunsWhenTheStampIsOldOrForcedAndStampsTheBalance) {
  struct Case {
    const char* what;
    double stamp;
    bool force;
    bool runs;
  } cases[] = {
      {"current", 45000.5, false, false},
      {"current but forced", 45000.5, true, true},
      {"never computed", 0, false, true},
      {"edited since", 44000, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new plan for each case, since a run stamps the balance and would make the next case
    // current.
    RecalcPlan t;
    t.md().Balance->SetDataLastEdit(c.stamp);
    t.md().CalcBalance(-1, false, false, c.force);
    EXPECT_EQ(t.engine.Calls.size(), c.runs ? 1u : 0u);
    EXPECT_EQ(t.md().Balance->DataLastEdit(), 45000.5);
    EXPECT_FALSE(t.md().BalanceIsOld());
  }
  // A stop request holds every run back.
  RecalcPlan t;
  // Force overrides a current stamp but not a stop request: the engine is not called and the
  // balance stays old, so a later call can still do the work.
  TStopRequestedGuard stop(true);
  t.md().CalcBalance(-1, false, false, true);
  EXPECT_TRUE(t.engine.Calls.empty());
  EXPECT_TRUE(t.md().BalanceIsOld());
}

// Mary is the last to die, in 2065, so the limit is 2066. A last year of -1 means no limit from
// the caller, 2100 is cut to 2066, and 2030 is below the limit and is used as it stands.
TEST(CalcBalance, PostsUpToTheLastOutputYearPlusOne) {
  struct Case {
    std::int32_t lastYear, posted;
  } cases[] = {{-1, 2066}, {2100, 2066}, {2030, 2030}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastYear);
    RecalcPlan t;
    t.md().CalcBalance(c.lastYear, false, false, true);
    EXPECT_EQ(t.LastPostedYear(), c.posted);
    EXPECT_EQ(t.md().Balance->FindVal("I1", 2024, t.fx.NonParty->ID, 0), 100);
  }
}

TEST(CalcBalance, PersonalPlansRunTheirEngineAfterTheSolver) {
  for (TProduct p : {PROD_KX, PROD_KXUS}) {
    SCOPED_TRACE(int(p));
    RecalcPlan t(p);
    t.md().CalcBalance(-1, true, false, true);
    // The whole call list is compared, so a second engine run, or the engine of the other product,
    // fails the test as well as wrong arguments.
    EXPECT_EQ(t.engine.Calls, (std::vector<std::string>{p == PROD_KX ? "KX 1,-1,-1,1,1" : "KXUS 1,-1,-1,1,1"}));
    EXPECT_TRUE(Has(t.log, "IsPartyUSEstateOwner"));
    EXPECT_TRUE(Has(t.log, "CalcRetPlanAutoWD"));
    EXPECT_EQ(t.md().LastRecalc, CurDate);  // the part-year values were refreshed
  }
  // Without fAdjust: straight to the base balance and the engine.
  RecalcPlan t;
  // The second argument is fAdjust. With it off, the ownership check, the withdrawal solver and
  // the part-year refresh are all skipped, so LastRecalc keeps its initial 0.
  t.md().CalcBalance(-1, false, false, true);
  EXPECT_EQ(t.engine.Calls.size(), 1u);
  EXPECT_FALSE(Has(t.log, "IsPartyUSEstateOwner"));
  EXPECT_FALSE(Has(t.log, "CalcRetPlanAutoWD"));
  EXPECT_EQ(t.md().LastRecalc, 0);
}

TEST(CalcBalance, UnknownProductBuildsTheBalanceWithoutAnEngine) {
  RecalcPlan t(PROD_UNKNOWN);
  auto* tfsa = ItemAs<TTFSA>(zqtest::SavingsPlan(t.fx, zqtest::savings::kTFSA, t.fx.Paul, {2030}));
  ASSERT_NE(tfsa, nullptr);
  tfsa->SpecProps().SetValue("AUTOC", "1");
  t.fx.AddPay(tfsa->ContribUnusedLimit, 2030, 700, {{t.fx.Paul, 100}});
  // Not forced: a new plan's balance is already old, which is enough to start the run.
  t.md().CalcBalance(-1, false, false, false);
  EXPECT_TRUE(t.engine.Calls.empty());
  // The automatic contributions are cleared before the engine would run.
  EXPECT_TRUE(tfsa->ContribUnusedLimit->Pays()->Empty());
  EXPECT_EQ(t.md().Balance->FindVal("I1", 2030, t.fx.NonParty->ID, 0), 100);
  EXPECT_FALSE(t.md().BalanceIsOld());
}

// The engine notes the plan date it sees and whether the full-year pass runs.
void NoteDate(FakeEngine& e) {
  // rfind with position 0 is a prefix test, so calls of other products post nothing. The values go
  // into whichever balance is current during the call, so each pass leaves its own date and flag
  // behind for the test to read.
  e.Run = [](TModelData* md, const std::string& call) {
    if (call.rfind("RJ", 0) != 0 && call.rfind("GQ", 0) != 0) return;
    md->Balance->SummOrAdd("DATE", CurYear, 0, CurDate);
    md->Balance->SummOrAdd("PASS", CurYear, 0, FullYearPass ? 1 : 0);
  };
}

// The first pass sees 1 January and ends up in ThisFullYearBalance; the second sees the real plan
// date and ends up in Balance. Both get the same engine arguments, so the date and the flag are
// what tell them apart.
TEST(CalcBalance, CorporateAndTrustPlansRunAFullYearPassFirst) {
  const std::int32_t today = std::int32_t(EncodeDate(2024, 6, 15));
  for (TProduct p : {PROD_RJ, PROD_GQ}) {
    SCOPED_TRACE(int(p));
    RecalcPlan t(p);
    TCurDateGuard date(today);
    NoteDate(t.engine);
    TFinItem* withdrawals = t.AddAutoWDAccount();
    // The AUTOWD property marks this pay as an automatic draw; the 500 of 2024 has no mark and
    // counts as typed. The corporation's run removes just the marked one, leaving 1 pay of 2,
    // while the trust's run leaves both.
    t.fx.AddPay(withdrawals, 2025, 700, {{t.fx.Paul, 100}})->SetProps("AUTOWD");
    t.md().CalcBalance(-1, false, false, true, 2030);
    const std::string name = p == PROD_RJ ? "RJ 2030,-1" : "GQ 2030,-1";
    EXPECT_EQ(std::count(t.engine.Calls.begin(), t.engine.Calls.end(), name), 2);
    EXPECT_EQ(t.md().ThisFullYearBalance->FindVal("DATE", 2024, 0, 0), EncodeDate(2024, 1, 1));
    EXPECT_EQ(t.md().ThisFullYearBalance->FindVal("PASS", 2024, 0, 0), 1);
    EXPECT_EQ(t.md().Balance->FindVal("DATE", 2024, 0, 0), today);
    EXPECT_EQ(t.md().Balance->FindVal("PASS", 2024, 0, 0), 0);
    EXPECT_EQ(CurDate, today);
    EXPECT_FALSE(FullYearPass);
    // The trust keeps its automatic withdrawals through both passes; the corporation loses them,
    // and keeps the withdrawal typed beside them.
    EXPECT_EQ(withdrawals->Pays()->Count(), p == PROD_RJ ? 1 : 2);
    const TPay* typed = withdrawals->PayByYear(2024);
    EXPECT_TRUE(typed && typed->NomVal() == 500);
  }
}

TEST(CalcBalance, AnEngineErrorRestoresTheRunsStateAndLeavesTheBalanceOld) {
  const std::int32_t today = std::int32_t(EncodeDate(2024, 6, 15));
  RecalcPlan t(PROD_RJ);
  TCurDateGuard date(today);
  t.md().DoingLifeExp.Year = 7;
  // The expectation on FullYearPass shows that the error strikes in the first pass, while the date
  // is moved to 1 January. That is the moment when the most state has to be put back.
  t.engine.Run = [](TModelData* md, const std::string&) {
    EXPECT_TRUE(FullYearPass);
    EXPECT_TRUE(md->DoingBalanceCalc.Act);
    throw std::runtime_error("engine failed");
  };
  EXPECT_THROW(t.md().CalcBalance(-1, false, false, true), std::runtime_error);
  EXPECT_EQ(CurDate, today);
  // The month is a global of its own beside CurDate, so restoring the date alone would not be
  // enough.
  EXPECT_EQ(CurMonth, 6);
  EXPECT_FALSE(FullYearPass);
  EXPECT_FALSE(t.md().DoingBalanceCalc.Act);
  EXPECT_FALSE(t.md().DoingBalanceCalcAfterAutoWD);
  EXPECT_TRUE(t.md().BalanceIsOld());

  // The solver raising inside the withdrawal step gives the saved records back too.
  RecalcPlan k;
  // A value other than the default tells a restored record from one merely cleared: after the
  // error the year has to be 1999 again, not 0.
  k.md().DoingAutoWD.Year = 1999;
  // Set after the plan is built, because building it installs the quiet table, which would replace
  // this entry.
  TModelData::RecalcCalls().CalcRetPlanAutoWD = [&](TModelData* md, std::int32_t, bool) {
    EXPECT_TRUE(md->DoingAutoWD.Act);
    throw std::runtime_error("solver failed");
  };
  // fAdjust has to be true here, or the solver that raises would not be reached.
  EXPECT_THROW(k.md().CalcBalance(-1, true, false, true), std::runtime_error);
  EXPECT_FALSE(k.md().DoingAutoWD.Act);
  EXPECT_EQ(k.md().DoingAutoWD.Year, 1999);
  EXPECT_FALSE(k.md().DoingLifeExp.Act);
  EXPECT_FALSE(k.md().DoingBalanceCalc.Act);
  EXPECT_TRUE(k.md().BalanceIsOld());
}

TEST(CalcBalance, ANestedRunKeepsTheOuterRunActive) {
  RecalcPlan t;
  bool outerActAfterNested = false;
  int depth = 0;
  t.engine.Run = [&](TModelData* md, const std::string&) {
    // The depth is never lowered, so only the first engine call starts a nested run. The second
    // returns at once, which gives two calls in all and no endless recursion.
    if (depth++ > 0) return;
    md->CalcBalance(-1, false, false, true);
    // Read after the nested run has ended: a run that simply cleared Act on leaving, instead of
    // giving back the value it found, would make this false.
    outerActAfterNested = md->DoingBalanceCalc.Act;
  };
  t.md().CalcBalance(-1, false, false, true);
  EXPECT_EQ(t.engine.Calls.size(), 2u);
  EXPECT_TRUE(outerActAfterNested);
  EXPECT_FALSE(t.md().DoingBalanceCalc.Act);
}

// Year and month are compared together, not the day. From 3 June to 15 June 2024 nothing is
// refreshed; from 20 June 2023 it is, although the month number is the same.
TEST(CalcPartYear, RefreshesOncePerMonthOfThePlanDate) {
  RecalcPlan t;
  TCurDateGuard date(std::int32_t(EncodeDate(2024, 6, 15)));
  t.md().LastRecalc = EncodeDate(2024, 6, 3);
  t.md().CalcPartYear();
  EXPECT_EQ(t.md().LastRecalc, EncodeDate(2024, 6, 3));
  t.md().LastRecalc = EncodeDate(2023, 6, 20);  // same month, another year
  t.md().CalcPartYear();
  EXPECT_EQ(t.md().LastRecalc, CurDate);
}

TEST(MaxOutputYear, LatestOfThePrincipalsAndThePartners) {
  PlanFixture fx;
  fx.RemoveBodies();
  fx.Paul->LifeExp = EncodeDate(2080, 3, 1);
  fx.Mary->LifeExp = EncodeDate(2085, 3, 1);
  EXPECT_EQ(fx.Model->MaxOutputYear(), 2085);
  auto partner = std::make_unique<TParticipant>();
  partner->ID = 5;
  partner->fStatus = PEOPLE_JNT;
  // A partner's end comes from OutputUntil, a plain year, whereas the principals' comes from the
  // date in LifeExp.
  partner->OutputUntil = 2090;
  fx.Model->Participants.Add(std::move(partner));
  EXPECT_EQ(fx.Model->MaxOutputYear(), 2090);
}

TEST(CareerIncEnd, LastEnabledCareerPayOfTheParty) {
  PlanFixture fx;
  TEntry* e = fx.AddEntry(220, 0, 2);
  (void)e;
  TFinItem* career = fx.NewItem(220);
  career->SetAccounts("I1_CA,TI1_GE");
  career->ItemOwners = std::make_unique<TItemOwners>();
  career->ItemOwners->AddShare(fx.Paul, kOwnerFlagOwner);
  for (int y = 2024; y <= 2031; ++y) fx.AddPay(career, y, 100, {{fx.Paul, 100}});
  // Index 7 is the pay of 2031, the last of eight. Once it is disabled the last year that counts
  // is 2030. Mary has no share in the item and gets 0, as does Paul when the whole item is
  // excluded.
  career->Pays()->Get(7)->SetEnabled(false);
  EXPECT_EQ(fx.Model->CareerIncEnd(fx.Paul), 2030);
  EXPECT_EQ(fx.Model->CareerIncEnd(fx.Mary), 0);
  career->SetisExclude(true);
  EXPECT_EQ(fx.Model->CareerIncEnd(fx.Paul), 0);
}

// ---------------------------------------------------------------------------------------------
// The preparatory balance

struct PrePlan {
  // Stays the first member, since b and paul are initialised from it. The reference b holds only
  // while the model keeps the same Balance object.
  PlanFixture fx;
  TBalance& b = *fx.Model->Balance;
  std::int32_t paul = fx.Paul->ID;
  PrePlan() {
    fx.RemoveBodies();
    // Zero inflation in every year keeps the expected limits at round, unindexed figures; a test
    // that needs growth overrides a single year.
    for (int y = 2000; y <= 2100; ++y) fx.Model->SetGovInflRateByYear(y, 0);
  }
  // An amount in account 2136 marks a year as one to be worked out. Years without it get no
  // limits, so each test lists the years it checks.
  void Credits(std::initializer_list<std::int32_t> years) {
    for (std::int32_t y : years) b.SummOrAdd("2136", y, paul, 1);
  }
};

TEST(CalcPrePfBalance, RRSPRoomFromThePreviousEarnedIncome) {
  struct Case {
    double previous, room;
  } cases[] = {{200000, 32490}, {100000, 18000}};
  // Room is 18% of the earned income of the year before, up to a ceiling: 100,000 gives 18,000,
  // while 200,000 would give 36,000 and is held to 32,490.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.previous);
    PrePlan t;
    t.Credits({2025});
    t.fx.Paul->IncomeVals.PutVal(2024, c.previous);
    t.fx.Model->CalcPrePfBalance();
    EXPECT_DOUBLE_EQ(t.b.FindVal("RRSPLIMIT", 2025, t.paul, 0), c.room);
  }
}

TEST(CalcPrePfBalance, LaterYearsTakeTheBalanceOfTheYearBeforeAndFloorBeforePSPA) {
  PrePlan t;
  t.Credits({2025, 2026});
  t.fx.Paul->IncomeVals.PutVal(2024, 1000000);  // read only for the first year
  t.b.SummOrAdd("TI1_GE", 2025, t.paul, 50000.125);
  t.b.SummOrAdd("TI1_GE_NOTEI", 2025, t.paul, 10000);
  // Order matters for 2026: 18% of 40,000.12 is about 7,200, less 100,000 is negative and becomes
  // 0, and only then are the 700 taken off, giving -700. A floor applied last would give 0, and no
  // floor about -93,500.
  t.b.SummOrAdd("RRSPPA", 2026, t.paul, 100000);
  t.b.SummOrAdd("PSPA", 2026, t.paul, 700);
  t.fx.Model->CalcPrePfBalance();
  EXPECT_DOUBLE_EQ(t.b.FindVal("RRSPLIMIT", 2025, t.paul, 0), 32490);
  // The net figure takes the gross as it stands, neither rounded nor reduced by the 10,000 of
  // TI1_GE_NOTEI. Only the earned income stored for the next year has both applied.
  EXPECT_DOUBLE_EQ(t.b.FindVal("TI1_NE", 2025, t.paul, 0), 50000.125);
  // Earned income 40,000.125 kept to the even cent.
  EXPECT_DOUBLE_EQ(t.fx.Paul->IncomeVals.GetVal(2025), 40000.12);
  EXPECT_DOUBLE_EQ(t.b.FindVal("RRSPLIMIT", 2026, t.paul, 0), -700);
}

TEST(CalcPrePfBalance, HomeBaseIsTheRentWithoutHomeExpenses) {
  PrePlan t;
  t.Credits({2025});
  t.b.SummOrAdd("TI1_GE", 2025, t.paul, 60000);
  t.b.SummOrAdd("RNTEX", 2025, t.paul, 12000);
  t.b.SummOrAdd("APRINCMORT", 2025, t.paul, 5000);  // no home expenses: the mortgage part is 0
  t.b.SummOrAdd("TD_HM", 2025, t.paul, 10);
  t.b.SummOrAdd("605", 2025, t.paul, 25);
  t.fx.Model->CalcPrePfBalance();
  // Account 605 goes in as a percentage and comes out as an amount: 25% of the 12,000 rent is
  // 3,000. TD_HM takes 10%, or 1,200, off the gross, leaving 58,800, and the net is that less
  // 3,000. Counting the mortgage's 5,000 would have made 605 4,250.
  EXPECT_DOUBLE_EQ(t.b.FindVal("605", 2025, t.paul, 0), 3000);
  EXPECT_DOUBLE_EQ(t.b.FindVal("TD_EI", 2025, t.paul, 0), 3000);
  EXPECT_DOUBLE_EQ(t.b.FindVal("TI1_GE", 2025, t.paul, 0), 58800);
  EXPECT_DOUBLE_EQ(t.b.FindVal("TI1_NE", 2025, t.paul, 0), 55800);
}

// The base is 1,000 + 500 = 1,500, and each percentage applies to it separately: 10% is 150, 20%
// is 300 and 40% is 600. The 300 lowers the gross, the 600 lowers the rent income from 8,000 to
// 7,400, and the 150 is taken only from the net, 59,700 - 150.
TEST(CalcPrePfBalance, VehicleExpensesAtTheirPercentages) {
  PrePlan t;
  t.Credits({2025});
  t.b.SummOrAdd("TI1_GE", 2025, t.paul, 60000);
  t.b.SummOrAdd("RNT_TI", 2025, t.paul, 8000);
  t.b.SummOrAdd("BUSVH", 2025, t.paul, 1000);
  t.b.SummOrAdd("BUSVHCCA", 2025, t.paul, 500);
  t.b.SummOrAdd("606", 2025, t.paul, 10);
  t.b.SummOrAdd("TD_VH", 2025, t.paul, 20);
  t.b.SummOrAdd("TD_VHR", 2025, t.paul, 40);
  t.fx.Model->CalcPrePfBalance();
  EXPECT_DOUBLE_EQ(t.b.FindVal("606", 2025, t.paul, 0), 150);
  EXPECT_DOUBLE_EQ(t.b.FindVal("TD_EI", 2025, t.paul, 0), 150);
  EXPECT_DOUBLE_EQ(t.b.FindVal("TD_VH", 2025, t.paul, 0), 300);
  EXPECT_DOUBLE_EQ(t.b.FindVal("TI1_GE", 2025, t.paul, 0), 59700);
  EXPECT_DOUBLE_EQ(t.b.FindVal("RNT_TI", 2025, t.paul, 0), 7400);
  // Unlike 606 and TD_VH, which are replaced by their amounts, this account still holds its
  // percentage after the run.
  EXPECT_DOUBLE_EQ(t.b.FindVal("TD_VHR", 2025, t.paul, 0), 40);
  EXPECT_DOUBLE_EQ(t.b.FindVal("TI1_NE", 2025, t.paul, 0), 59550);
}

TEST(CalcPrePfBalance, TFSALimitRoundsToFiveHundred) {
  struct Case {
    double inflated, limit;
  } cases[] = {{6740, 6500}, {6750, 6500}, {6760, 7000}, {7251, 7500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inflated);
    PrePlan t;
    t.Credits({2025});
    // The 2024 limit of 7,000 grows by the government rate of 2024 plus one point.
    t.fx.Model->SetGovInflRateByYear(2024, c.inflated / 7000 - 1.01);
    t.fx.Model->CalcPrePfBalance();
    EXPECT_EQ(t.b.FindVal("TFSALIMIT", 2025, t.paul, 0), c.limit);
    EXPECT_EQ(t.b.FindVal("TFSALIMITPROP", 2025, t.paul, 0), c.limit);
  }
}

TEST(CalcPrePfBalance, WithoutCreditsOnlyTheResultAccountsAreEmptied) {
  PrePlan t;
  t.b.SummOrAdd("RRSPLIMIT", 2025, t.paul, 5);
  t.fx.Model->CalcPrePfBalance();
  for (const char* a : {"TI1_NE", "RRSPLIMIT", "TFSALIMIT", "TFSALIMITPROP"}) {
    // The accounts must exist even when empty, including the three that were not filled
    // beforehand. The assertion also ends the test before a null account is read on the next line.
    ASSERT_NE(t.b.Find(a), nullptr) << a;
    EXPECT_EQ(t.b.Find(a)->Count(), 0) << a;
  }
}

}  // namespace
