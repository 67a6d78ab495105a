// The quick plan's additional savings, the survival test of the solver, the holding company's
// correction of the operating corporation's draws and the wind-up measures.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/more/ZQFnRDSP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "projection/corporate/ZQFnRJValRec.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/RecalcFakes.h"

namespace quick_plan_search_test {

using namespace zq;
using zqtest::ClassEntry;
using zqtest::OwnedItem;

// The test is strict: the year before Paul's life expectancy year counts as both alive, and that
// year itself already does not. The answer follows whichever principal comes first.
TEST(BothPrincPartiesAlive, BeforeEachPrincipalsLifeExpectancyYearOnly) {
  zqtest::PlanFixture fx;
  fx.RemoveBodies();
  const std::int32_t paulDies = fx.Paul->LifeExpYear();
  // Paul must be the one who goes first, otherwise paulDies would not be the deciding boundary and
  // the checks below would prove nothing.
  ASSERT_LT(paulDies, fx.Mary->LifeExpYear());
  EXPECT_TRUE(fx.Model->BothPrincPartiesAlive(paulDies - 1));
  EXPECT_FALSE(fx.Model->BothPrincPartiesAlive(paulDies));
  EXPECT_FALSE(fx.Model->BothPrincPartiesAlive(fx.Mary->LifeExpYear()));
  // The year passed above, so only the status change on Mary can turn the answer to false.
  fx.Mary->fStatus = 2;
  EXPECT_FALSE(fx.Model->BothPrincPartiesAlive(paulDies - 1));
}

// A disability plan whose beneficiary is 50 or older in the year is not re-projected; items of
// other classes in the list are passed over.
TEST(RecalcRDSPs, PlansOfBeneficiariesOfFiftyOrMoreAreLeftAlone) {
  zqtest::PlanFixture fx;
  auto* older = dynamic_cast<TRDSP*>(OwnedItem(fx, ClassEntry(fx, 6800, icl::TRDSP), fx.Paul));
  ASSERT_TRUE(older);
  older->Beneficiary = fx.Paul;  // 60 in 2030
  older->TotalValue = fx.NewItem(100, older);
  // The 999 is a marker: a re-projection of the plan would be expected to replace it and to move
  // BalCalcYear off -1.
  fx.AddPay(older->TotalValue, 2030, 999, {{fx.Paul, 100}});
  // The list also carries a null entry, which has to be skipped just like the account of another
  // class.
  fx.Model->RecalcRDSPs({older, nullptr, fx.Account}, 2030);
  EXPECT_EQ(older->TotalValue->PayByYear(2030)->NomVal(), 999);
  EXPECT_EQ(older->BalCalcYear, -1);
}

// A quick plan whose principal Paul has a primary account taking the additional savings.
struct QuickPlan {
  // Declared before fx because fx is built with its address: members are constructed in
  // declaration order and destroyed in reverse, so info outlives the fixture that points to it.
  TModelInfoRec info;
  zqtest::PlanFixture fx{PROD_KX, "", nullptr, &info};
  TPortfolio* pf = nullptr;
  TFinItem* savings = nullptr;
  std::int32_t endYear = 0;

  QuickPlan() {
    fx.RemoveBodies();
    fx.Mary->fStatus = 2;
    // The searches stamp their result with this value. A fraction of .25 is exact in binary, so
    // the stamp can be written as text, read back and compared for equality.
    info.LastEdit = 46000.25;
    fx.Model->isQuickPlan = true;
    pf = dynamic_cast<TPortfolio*>(OwnedItem(fx, ClassEntry(fx, 948, icl::TPortfolio), fx.Paul));
    savings = fx.NewItem(100, pf);
    pf->AdditionalSavings = savings;
    // The end of the plan is the last year before Paul's life expectancy year; the tests post the
    // closing cash here.
    endYear = fx.Paul->LifeExpYear() - 1;
  }
  // Entry accounts are named by the entry ID as it stands ("-2268"), not summed with a sign.
  void Post(const char* Account, std::int32_t Year, double v) {
    fx.Model->Balance->FindOrAdd(Account)->FindOrAdd(Year)->Add(fx.Paul->ID, v);
  }
  // A negative amount is a shortfall at the end of the plan. In the cases below -500 still passes
  // as being at the floor, while -9000 does not.
  void Cash(double v) { Post("-2268", endYear, v); }
};

// True means there is nothing left to work out. False needs a quick plan, a closing shortfall
// below the floor, and either savings with spare cash still behind them or a stamp from an older
// edit.
TEST(CheckAdditionalSavings, UpToDateUnlessTheEndShowsAShortfallNotYetWorkedOn) {
  struct Case {
    const char* what;
    bool quick;
    double cash;
    double saving;       // the additional saving of the year after the current one
    double spare;        // "-5557" of that year
    bool stampCurrent;   // "LastASCalcDate" at the model's last edit
    bool expected;
  } cases[] = {
      {"not a quick plan", false, -9000, 0, 0, false, true},
      {"cash at the floor", true, -500, 0, 0, false, true},
      {"short, but worked on since the last edit", true, -9000, 0, 0, true, true},
      {"short with savings still to spend", true, -9000, 1000, 100, false, false},
      {"short with savings at their limit", true, -9000, 1000, 0, false, true},
      {"short without savings or stamp", true, -9000, 0, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets its own plan, because postings and the stamp would otherwise carry over into
    // the next row.
    QuickPlan t;
    t.fx.Model->isQuickPlan = c.quick;
    t.Cash(c.cash);
    // A saving of 0 adds no pay at all, so those rows stand for a plan without savings rather than
    // one with a zero pay.
    if (c.saving != 0) t.fx.AddPay(t.savings, CurYear + 1, c.saving, {{t.fx.Paul, 100}});
    t.Post("-5557", CurYear + 1, c.spare);
    if (c.stampCurrent) t.fx.Model->SetAdditionalSavingsDateToLastModelEdit();
    EXPECT_EQ(t.fx.Model->CheckAdditionalSavings(), c.expected);
  }
  // A stamp of an older edit counts as not worked on.
  QuickPlan t;
  t.Cash(-9000);
  // This plan has the same shortfall and no savings, like the last row of the table, but carries a
  // stamp of 45000 against an edit at 46000.25. A missing stamp gives true there, while an
  // outdated one gives false here.
  t.pf->SpecProps().SetValue("LastASCalcDate", "45000");
  EXPECT_FALSE(t.fx.Model->CheckAdditionalSavings());
  t.fx.Model->SetAdditionalSavingsDateToLastModelEdit();
  EXPECT_EQ(StrToFloatDefDot(t.pf->SpecProps().Values("LastASCalcDate"), 0), 46000.25);
}

// The cap is the smaller of net income and net income plus ValPF. With 10000 in, 4000 out and
// ValPF -1000 it is 5000, so a contribution of 5500 drops to 5000 and NR_PT receives -500. With
// ValPF +2000 the cap stays at 6000, so 7000 loses 1000.
TEST(CorrectAutoNonRegPortContib, AContributionAboveWhatTheYearAffordsIsCut) {
  struct Case {
    double income, expense, valPF, contribution;
    double expectedContribution, expectedNRPT;
  } cases[] = {
      {10000, 4000, 0, 6000, 6000, 0},       // at the net: unchanged
      {10000, 4000, -1000, 5000, 5000, 0},   // at net + ValPF: unchanged
      {10000, 4000, -1000, 5500, 5000, -500},
      {10000, 4000, 2000, 7000, 6000, -1000},  // the cap is the smaller of the two
      {10000, 4000, 0, 0, 0, 0},             // nothing saved: nothing to cut
  };
  const std::int32_t year = 2030;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contribution);
    QuickPlan t;
    TBalance& b = *t.fx.Model->Balance;
    b.SummOrAdd("I1", year, t.fx.Paul->ID, c.income);
    b.SummOrAdd("E1", year, t.fx.Paul->ID, c.expense);
    TPay* pay = t.fx.AddPay(t.savings, year, c.contribution, {{t.fx.Paul, 100}});
    t.fx.Model->CorrectAutoNonRegPortContibForQuickPlanForYear(year, t.fx.Paul, c.valPF);
    EXPECT_EQ(pay->NomVal(), c.expectedContribution);
    EXPECT_EQ(b.FindVal("NR_PT", year, t.fx.Paul->ID, 0), c.expectedNRPT);
  }
  // Neither call has a result to check: a year without a savings pay and a null participant must
  // simply return without failing.
  QuickPlan t;
  t.fx.Model->CorrectAutoNonRegPortContibForQuickPlanForYear(2030, t.fx.Paul, 0);  // no pay of the year
  t.fx.Model->CorrectAutoNonRegPortContibForQuickPlanForYear(2030, nullptr, 0);
}

TEST(QuickPlanSearches, TheirRecordsAreLoweredWhenTheRecalculationRaises) {
  QuickPlan t;
  zqtest::FakeEngine engine;
  // Throwing from inside the projection makes the exception pass through the search itself, which
  // must still lower its record on the way out. A record left with Act set would go on claiming
  // that a search is in progress.
  engine.Run = [](TModelData*, const std::string&) { throw std::runtime_error("engine failed"); };
  // The guards are declared after the engine, so they are destroyed before it and the fake calls
  // are withdrawn while the engine still exists.
  TEngineCallsGuard engineCalls{engine.Table()};
  TRecalcCallsGuard recalcCalls{zqtest::QuietRecalcCalls()};
  t.Cash(-9000);
  EXPECT_THROW(t.fx.Model->CalcAutoNonRegPortContibForQuickPlan(), std::runtime_error);
  EXPECT_FALSE(t.fx.Model->DoingAutoAS.Act);
  // The second search adjusts a general expense, so the plan needs this item before that search
  // can get as far as the projection.
  OwnedItem(t.fx, ClassEntry(t.fx, -2337, icl::TLSExp), t.fx.Paul);
  EXPECT_THROW(t.fx.Model->CalcMaxGeneralExpForQuickPlan(false), std::runtime_error);
  EXPECT_FALSE(t.fx.Model->DoingAutoGE.Act);
}

// The additional savings: a scripted projection in which what is saved up to the last working
// year comes back fourfold at the end. The first round saves all the years' spare cash; the
// shortfall then turns into a surplus and the search stops, stamped with the model's last edit.
TEST(CalcAutoNonRegPortContibForQuickPlan, SavesTheSpareCashWhileTheEndShowsAShortfall) {
  QuickPlan t;
  TFinItem* salary = OwnedItem(t.fx, ClassEntry(t.fx, 601, icl::TIncomeUS), t.fx.Paul);
  // The salary is paid through 2029, yet the expected savings below stop at 2028: its last year
  // receives no contribution.
  for (std::int32_t y = CurYear; y <= 2029; ++y) t.fx.AddPay(salary, y, 50000, {{t.fx.Paul, 100}});
  zqtest::FakeEngine engine;
  int projections = 0;
  engine.Run = [&](TModelData* md, const std::string& call) {
    // Other engine calls reach this function too; only those starting with "KX " count as
    // projections and post results.
    if (call.rfind("KX ", 0) != 0) return;
    ++projections;
    double saved = 0;
    // The savings item may have no pay list yet in the first projection, before the search has
    // added anything.
    if (t.savings->Pays())
      for (TPay* p : *t.savings->Pays()) saved += p->NomVal();
    auto post = [&](const char* account, std::int32_t y, double v) {
      md->Balance->FindOrAdd(account)->FindOrAdd(y)->Add(t.fx.Paul->ID, v);
    };
    for (std::int32_t y = CurYear; y <= t.endYear; ++y) {
      const TPay* p = t.savings->PayByYear(y);
      // The spare cash shrinks by what is already saved: 3000 a year in the first projection, 0
      // once the search has saved it all.
      post("-5557", y, 3000 - (p ? p->NomVal() : 0));
      post("I1", y, 50000);
      post("E1", y, 52000);
    }
    // In the first projection nothing is saved and the plan closes at -20000. After five years of
    // 3000 the second one closes at -20000 + 4 * 15000 = 40000, which ends the search after two
    // projections.
    post("-2268", t.endYear, -20000 + 4 * saved);
    post("FA1", t.endYear, 1234);
  };
  TEngineCallsGuard engineCalls{engine.Table()};
  TRecalcCallsGuard recalcCalls{zqtest::QuietRecalcCalls()};
  EXPECT_TRUE(t.fx.Model->CalcAutoNonRegPortContibForQuickPlan());
  EXPECT_FALSE(t.fx.Model->DoingAutoAS.Act);
  std::vector<std::string> pays;
  // Each pay is written as year:amount/props, so the comparison also checks that the props text
  // holds the same amount as the pay.
  for (TPay* p : *t.savings->Pays()) pays.push_back(std::to_string(p->Year()) + ":" + FloatToStrDot(p->NomVal()) + "/" + p->Props());
  EXPECT_EQ(pays, (std::vector<std::string>{"2024:3000/3000", "2025:3000/3000", "2026:3000/3000", "2027:3000/3000",
                                            "2028:3000/3000"}));
  EXPECT_EQ(t.savings->dtEnd(), EncodeDate(2028, 12, 31));
  EXPECT_EQ(projections, 2);
  EXPECT_EQ(StrToFloatDefDot(t.pf->SpecProps().Values("LastASCalcDate"), 0), 46000.25);
  // This is the FA1 value the script posted for the end year, kept beside the date stamp.
  EXPECT_EQ(t.pf->SpecProps().Values("LastASCalcIA"), "1234");
  EXPECT_TRUE(t.fx.Model->CheckAdditionalSavings());
}

// The largest general expense: a scripted projection whose assets fall by what is spent finds the
// expense that leaves about nothing in the year before the principal's death.
TEST(CalcMaxGeneralExpForQuickPlan, FindsTheExpenseThatSpendsTheAssetsDown) {
  for (bool todaysDollars : {false, true}) {
    SCOPED_TRACE(todaysDollars);
    QuickPlan t;
    TFinItem* expense = OwnedItem(t.fx, ClassEntry(t.fx, -2337, icl::TLSExp), t.fx.Paul);
    for (std::int32_t y = CurYear; y <= t.endYear; ++y) {
      TPay* p = t.fx.AddPay(expense, y, 0, {{t.fx.Paul, 100}});
      p->SetProps("1");
    }
    // The search must spread its expense only up to endYear; the 777 in the following year shows
    // whether it went too far.
    t.fx.AddPay(expense, t.endYear + 1, 777, {{t.fx.Paul, 100}})->SetProps("1");  // after the span
    const double assets = 200000;
    zqtest::FakeEngine engine;
    int projections = 0;
    engine.Run = [&](TModelData* md, const std::string& call) {
      int exitYear = -1;
      // The starred field is skipped and not counted, so a result of 1 means the exit year was
      // read. Calls of any other form are ignored.
      if (std::sscanf(call.c_str(), "KX %*d,-1,%d", &exitYear) != 1) return;
      ++projections;
      // Every projection starts again from the full assets. At 10000 a year, the first year closes
      // at 190000 and the second at 180000.
      double left = assets;
      // An exit year of -1 stands for the whole span; any other value ends the projection in that
      // year.
      const std::int32_t last = exitYear == -1 ? t.endYear : exitYear;
      for (std::int32_t y = CurYear; y <= last; ++y) {
        if (const TPay* p = expense->PayByYear(y)) left -= p->NomVal();
        md->Balance->FindOrAdd("FA1_BA")->FindOrAdd(y)->Add(t.fx.Paul->ID, left);
      }
    };
    TEngineCallsGuard engineCalls{engine.Table()};
    TRecalcCallsGuard recalcCalls{zqtest::QuietRecalcCalls()};
    EXPECT_TRUE(t.fx.Model->CalcMaxGeneralExpForQuickPlan(todaysDollars));
    EXPECT_FALSE(t.fx.Model->DoingAutoGE.Act);
    double spent = 0;
    for (std::int32_t y = CurYear; y <= t.endYear; ++y) spent += expense->PayByYear(y)->NomVal();
    // The total of the span, not a single year, has to come within 500 of the 200000, whether or
    // not amounts are in today's dollars.
    EXPECT_NEAR(spent, assets, 500);
    EXPECT_EQ(expense->PayByYear(t.endYear + 1)->NomVal(), 777);
    // Bounds the cost of the search: at most 31 projections, however it narrows the amount.
    EXPECT_LE(projections, 1 + 15 + 15);
  }
}

// A correction needs the record active, the party equal to ImpPartyID, a year from YearFrom to
// YearTo inclusive, a nonzero AutoWDValue and a value strictly above 10. The value is passed on
// negated, so 5000 asks for a change of -5000.
TEST(CorrectPOWNextForAutoWD, OnlyDuringTheHoldingRunForItsYearsAndAmountsAboveTen) {
  zqtest::PlanFixture fx{PROD_RJ};
  std::string called;
  zqtest::FakeEngine engine;
  TEngineCalls table = engine.Table();
  // Only this entry of the fake table is replaced; it records its arguments as text and reports a
  // change, so an empty text proves that the call was not made.
  table.DoSharesAutoWithdrawalsCalcForOperatincCo = [&](TModelData*, std::int32_t op, std::int32_t hold,
                                                        std::int32_t year, double sum, bool& changed) {
    called = std::to_string(op) + " " + std::to_string(hold) + " " + std::to_string(year) + " " +
             std::to_string(int(sum));
    changed = true;
  };
  TEngineCallsGuard guard{table};
  struct Case {
    const char* what;
    bool act;
    std::int32_t party, year;
    double value, autoWD;
    bool expected;
  } cases[] = {
      {"in the run", true, 303, 2027, 5000, 1, true},
      {"ten is nothing", true, 303, 2027, 10, 1, false},
      {"before the years", true, 303, 2024, 5000, 1, false},
      {"after the years", true, 303, 2031, 5000, 1, false},
      {"a negative year", true, 303, -1, 5000, 1, false},
      {"another holding", true, 304, 2027, 5000, 1, false},
      {"no amount asked", true, 303, 2027, 5000, 0, false},
      {"outside the run", false, 303, 2027, 5000, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without clearing, the text of an earlier row would make a refused row look as if it had made
    // the call.
    called.clear();
    TDoingRec& r = fx.Model->DoingAutoWDForHoldingCompany;
    r.Act = c.act;
    r.PartyID = 300;
    r.ImpPartyID = 303;
    r.YearFrom = 2025;
    r.YearTo = 2030;
    r.AutoWDValue = c.autoWD;
    EXPECT_EQ(fx.Model->CorrectPOWNextForAutoWD(c.party, c.year, c.value), c.expected);
    EXPECT_EQ(called, c.expected ? "300 303 2027 -5000" : "");
  }
}

// The corporate year's second run corrects the holding corporation's next portfolio value.
TEST(CorrectPOWNextForAutoWD, TheCorporateYearAsksForTheNextPortfolioValueInItsSecondRun) {
  zqtest::PlanFixture fx{PROD_RJ};
  std::string called;
  zqtest::FakeEngine engine;
  TEngineCalls table = engine.Table();
  table.DoSharesAutoWithdrawalsCalcForOperatincCo = [&](TModelData*, std::int32_t op, std::int32_t hold,
                                                        std::int32_t year, double sum, bool& changed) {
    called = std::to_string(op) + " " + std::to_string(hold) + " " + std::to_string(year) + " " +
             std::to_string(int(sum));
    changed = true;
  };
  TEngineCallsGuard guard{table};
  TDoingRec& r = fx.Model->DoingAutoWDForHoldingCompany;
  r.Act = true;
  r.PartyID = 400;
  // The expected text "400 300 2027 -5000" relies on this ID being 300; the holding side comes
  // from the run's current party.
  r.ImpPartyID = fx.Corp->ID;
  r.YearFrom = 2025;
  r.YearTo = 2030;
  r.AutoWDValue = 1;
  TCorpRunContext c(fx.Model.get());
  c.SetCurrentParty(fx.Corp);
  c.YearCalc = 2027;
  c.ValRec->S.POWNext = 5000;
  // With the flag true nothing is asked, although the party, year and value would all qualify; the
  // same context succeeds with false.
  EXPECT_FALSE(CorpCorrectPOWNextForAutoWD(c, true));
  EXPECT_EQ(called, "");
  EXPECT_TRUE(CorpCorrectPOWNextForAutoWD(c, false));
  EXPECT_EQ(called, "400 300 2027 -5000");
  // The sign matters: a value of -5000 is refused even though its size is far above 10.
  c.ValRec->S.POWNext = -5000;  // nothing above 10 to correct
  called.clear();
  EXPECT_FALSE(CorpCorrectPOWNextForAutoWD(c, false));
  EXPECT_EQ(called, "");
}

TEST(WindUp, InsuranceBenefitPerCommonShareAndNothingWithoutCommonShares) {
  zqtest::PlanFixture fx{PROD_RJ};
  TCorporation* corp = fx.Corp;
  corp->WindUp = true;
  corp->WindUpYear1 = 2030;
  EXPECT_EQ(fx.Model->CalcWindUpInsuranceBenefitPerCommonShare(corp), 0);
  EXPECT_EQ(fx.Model->CalcWindUp164Reduction(corp), 0);
  // The benefit now exists but there are still no shares, so the answer must be 0 instead of a
  // division by zero.
  fx.Model->Balance->SummOrAdd("I1_INS_L", corp->WindUpYear(), corp->ID, 10000);
  EXPECT_EQ(fx.Model->CalcWindUpInsuranceBenefitPerCommonShare(corp), 0);
  TEntry* e = ClassEntry(fx, 6600, icl::TCorpShare);
  for (auto [type, number] : {std::pair{SHRTYPE_COMMON, 100.0}, std::pair{SHRTYPE_COMMON, 300.0},
                              std::pair{SHRTYPE_PREF, 1000.0}}) {
    auto* s = dynamic_cast<TCorpShare*>(OwnedItem(fx, e, corp));
    ASSERT_TRUE(s);
    s->CrpShr = std::make_unique<TCrpShr>();
    s->CrpShr->FShareType = type;
    // All three holdings participate, so the share type alone decides which of them count.
    s->CrpShr->isParticipating = true;
    s->WindUpShareRedemptionNumber = number;
  }
  // Only the common shares divide the benefit: 10000 / (100 + 300) = 25. Counting the 1000
  // preferred shares as well would give about 7.14.
  EXPECT_DOUBLE_EQ(fx.Model->CalcWindUpInsuranceBenefitPerCommonShare(corp), 25);
}

}  // namespace quick_plan_search_test
