// The withdrawals a planner types on a retirement income fund, a life income fund and a
// retirement savings plan after its conversion, which the plan's own projection raises to the
// year's minimum, holds to its maximum, cuts to what the plan holds or the automatic withdrawals
// draw anew: on the corpus couple (whose son's
// disability savings plan recalculates the family's incomes inside the first run of a plan read
// from its file), through the real pipeline and engine.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/more/ZQFnRDSP.h"
#include "items/plans/ZQFnRRIF.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnAutoWDRun.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/CorpusTestKit.h"
#include "tests/common/TestUtil.h"

namespace zqtest {
namespace typedplans {

using namespace zq;

using corpus::FirstDifference;
using corpus::Snapshot;
using corpus::TSnapshot;

constexpr double kFundValue = 60000;  // Mary's retirement income fund or life income fund, which earns nothing
constexpr double kRrspValue = 150000;  // Paul's retirement savings plan (the corpus couple's)

enum TPlan { kFund, kLif, kRrsp };
// What the plan pays in the year typed.
enum TPaid {
  kAsTyped,     // the typed amount
  kAllItHolds,  // what the plan held as the year started, leaving it empty
  kMinimum,     // the year's minimum, above the typed amount
  kMinimumOnly, // the year's minimum, below the typed amount (the plan is set to pay its minimum)
  kMaximum,     // the year's maximum, below the typed amount
  kSolvers,     // what the automatic withdrawals draw
};

struct TRow {
  const char* Name;
  TPlan Plan;
  const char* MinMax;  // the plan's minimum-or-maximum setting
  bool Drawn;          // a source of its owner's automatic withdrawals
  std::int32_t Year;
  double Typed;
  TPaid Paid;
};

const TRow kRows[] = {
    {"a fund's withdrawal within its limits", kFund, "-1", false, 2034, 5000, kAsTyped},
    {"a fund's withdrawal typed above what it holds", kFund, "-1", false, 2034, 1000000, kAllItHolds},
    {"a fund's withdrawal typed below the minimum", kFund, "-1", false, 2034, 10, kMinimum},
    {"a fund set to pay its minimum", kFund, "0", false, 2034, 20000, kMinimumOnly},
    {"a life income fund's withdrawal typed above its maximum", kLif, "-1", false, 2034, 1000000, kMaximum},
    {"a savings plan's withdrawal after conversion typed above what it holds", kRrsp, "-1", false, 2037, 1000000,
     kAllItHolds},
    {"a savings plan drawn by the automatic withdrawals", kRrsp, "0", true, 2037, 50000, kSolvers},
};

// The corpus couple, with Mary's retirement income fund or life income fund (withdrawals from
// 2032, her 60th year).
struct TCouple {
  TempDir Dir;
  std::string File = Dir.Str() + "/FinItems.dat";
  TModelInfoRec Info = [] {
    TModelInfoRec i;
    i.LastEdit = 45000.5;
    return i;
  }();
  PlanFixture F{PROD_KX, File, nullptr, &Info};
  corpus::TKXCouple C = corpus::MakeKXCouple(F);
  std::int32_t PlanID = 0;

  explicit TCouple(const TRow& Row) {
    TPortfolio* plan = nullptr;
    if (Row.Plan == kFund) {
      auto* fund = ItemAs<TRRIF>(corpus::kit::Account(F, 1307, C.Mary, kFundValue, 0));
      fund->WDSTART = 60;
      plan = fund;
    } else if (Row.Plan == kLif) {
      auto* fund = ItemAs<TLRIF>(corpus::kit::Account(F, 9800, C.Mary, kFundValue, 0));
      fund->PlanTYPE = 0;  // a life income fund
      fund->WDSTART = 60;
      plan = fund;
    } else {
      plan = ItemAs<TRRSP>(C.Rrsp);
    }
    if (!Row.Drawn) {
      plan->ItemRETAUTOWD = plan->ItemASSETAUTOWD = false;
      plan->SpecProps().SetValue("AUTOWDORD", "0");
    }
    plan->SpecProps().SetValue("MINMAX", Row.MinMax);
    TFinItem* wd = static_cast<TRetPlan*>(plan)->RetWD;
    TParticipant* owner = Row.Plan == kRrsp ? C.Paul : C.Mary;
    if (TPay* p = wd->PayByYear(Row.Year)) {
      p->SetNomVal(Row.Typed);
    } else {
      F.AddPay(wd, Row.Year, Row.Typed, {{owner, 100}});
    }
    F.Model->CallItemAfterEdit(plan);
    PlanID = plan->ItemID();
  }
};

TRetPlan* PlanIn(TModelData& md, std::int32_t ID) { return ItemAs<TRetPlan>(md.FindByID(ID)); }

// What a withdrawals child pays in the year: the balance takes no pay of a year it is not in.
double Paid(const TFinItem* Child, std::int32_t Year) {
  const TPay* p = Child ? Child->PayByYear(Year) : nullptr;
  return p && p->Enabled() ? p->Val() : 0;
}

// The plan's file read into a model of its own.
std::unique_ptr<TModelData> Read(TModelData& md, TCouple& T, const std::string& Name) {
  auto again = std::make_unique<TModelData>(md.Product(), &T.Info, nullptr, nullptr, nullptr, Name, T.F.Chart.get());
  TCurrentModelGuard current(again.get());
  again->Load();
  return again;
}

// The plan saved and read again into a model of its own.
std::unique_ptr<TModelData> SavedAndRead(TModelData& md, TCouple& T, const std::string& Name) {
  EXPECT_EQ(md.Save(Name), TModelData::TSaveResult::Saved);
  return Read(md, T, Name);
}

// What the next run of a plan read from its file starts from in the year.
double TypedInFile(TModelData& md, TCouple& T, const std::string& Name, std::int32_t Year) {
  std::unique_ptr<TModelData> next = Read(md, T, Name);
  TCurrentModelGuard current(next.get());
  autowd::RestoreTypedWithdrawals(*next, false);
  TRetPlan* typed = PlanIn(*next, T.PlanID);
  const TPay* p = typed ? typed->RetWD->PayByYear(Year) : nullptr;
  return p ? p->NomVal() : -1;
}

// What a run leaves in the plan: it never pays out more than it held (nothing grows and nothing
// goes in), its value never falls below nothing, and the year typed pays what the row says. The
// planner's amount is what the next run starts from, read from the plan as saved.
void ExpectPaidAndTyped(TModelData& md, TCouple& T, const TRow& Row, const char* When) {
  SCOPED_TRACE(When);
  TRetPlan* plan = PlanIn(md, T.PlanID);
  ASSERT_NE(plan, nullptr);
  const double start = Row.Plan == kRrsp ? kRrspValue : kFundValue;
  double paid = 0;
  for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y) {
    paid += Paid(plan->RetWD, y);
    if (auto* dcp = ItemAs<TDCP>(plan)) paid += Paid(dcp->DCPWD, y);
    if (const TPay* o = plan->Ownership->PayByYear(y)) {
      EXPECT_GE(o->Val(), -0.5) << y;
    }
  }
  EXPECT_LE(paid, start + 0.5);
  const TPay* wd = plan->RetWD->PayByYear(Row.Year);
  ASSERT_NE(wd, nullptr);
  const double min = StrToFloatDefDot(GetNthToken(wd->Props(), ",", 1), -1);
  const double max = StrToFloatDefDot(GetNthToken(wd->Props(), ",", 2), -1);
  const double held = ItemPayValByYear(plan->Ownership, Row.Year - 1);
  switch (Row.Paid) {
    case kAsTyped: EXPECT_EQ(wd->NomVal(), Row.Typed); break;
    case kAllItHolds:
      EXPECT_GT(held, 0);
      EXPECT_NEAR(wd->Val(), held, 0.5);
      EXPECT_NEAR(ItemPayValByYear(plan->Ownership, Row.Year), 0, 0.5);
      break;
    case kMinimum:
    case kMinimumOnly:
      EXPECT_GT(min, 0);
      EXPECT_NEAR(wd->Val(), min, 0.5);
      if (Row.Paid == kMinimum) {
        EXPECT_GT(wd->NomVal(), Row.Typed);
      } else {
        EXPECT_LT(wd->NomVal(), Row.Typed);
      }
      break;
    case kMaximum:
      EXPECT_GT(max, 0);
      EXPECT_NEAR(wd->Val(), max, 0.5);
      EXPECT_LT(wd->NomVal(), Row.Typed);
      break;
    case kSolvers: EXPECT_NE(wd->NomVal(), Row.Typed); break;
  }
  // What the next run starts from.
  std::unique_ptr<TModelData> next = SavedAndRead(md, T, T.Dir.Str() + "/Next.dat");
  ASSERT_NE(next, nullptr);
  TCurrentModelGuard current(next.get());
  autowd::RestoreTypedWithdrawals(*next, false);
  TRetPlan* typed = PlanIn(*next, T.PlanID);
  ASSERT_NE(typed, nullptr);
  const TPay* p = typed->RetWD->PayByYear(Row.Year);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->NomVal(), Row.Typed);
  // The plan's minimum-or-maximum setting is the planner's too, and so is the solver's copy of it.
  EXPECT_EQ(typed->SpecProps().Values("MINMAX"), Row.MinMax);
  if (Row.Drawn) {
    EXPECT_EQ(typed->SpecProps().Values("MINMAXOLD"), Row.MinMax);
  }
}

TEST(TypedPlanWithdrawals, ThePlannersAmountStaysWhatTheProjectionPays) {
  for (const TRow& row : kRows) {
    SCOPED_TRACE(row.Name);
    TCouple t(row);
    TModelData& md = *t.F.Model;
    TCurrentModelGuard current(&md);
    corpus::RecalcAsPlanner(md);
    const TSnapshot first = Snapshot(*md.Balance);
    ExpectPaidAndTyped(md, t, row, "the first run");
    corpus::RecalcAsPlanner(md);
    EXPECT_EQ(FirstDifference(first, Snapshot(*md.Balance)), "");
    ExpectPaidAndTyped(md, t, row, "the second run");
    std::unique_ptr<TModelData> again = SavedAndRead(md, t, t.File);
    ASSERT_NE(again, nullptr);
    TCurrentModelGuard currentAgain(again.get());
    corpus::RecalcAsPlanner(*again);
    EXPECT_EQ(FirstDifference(first, Snapshot(*again->Balance)), "");
    ExpectPaidAndTyped(*again, t, row, "saved and read again");
  }
}

// Other steps of a run move what the plan holds between its projections (the automatic withdrawals
// draw on the year before in one pass and clear the draw in the next): each projection sets the
// typed withdrawal anew from what the plan holds then, so that the run ends with what its last
// projection set, not the least cut or maximum nor the greatest minimum any projection left. The
// next run starts from the typed amount and pays as the first one did.
TEST(TypedPlanWithdrawals, EachProjectionOfARunSetsTheTypedWithdrawalAnew) {
  const struct {
    const TRow& Row;
    double FirstDraw, LastDraw;  // the withdrawal of the year before at the first and last projection
  } cases[] = {
      {kRows[1], 30000, 0},  // cut to what the plan holds, which is more at the end
      {kRows[2], 0, 30000},  // raised to the minimum, which is lower at the end
      {kRows[4], 30000, 0},  // held to the maximum, which is higher at the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Row.Name);
    TCouple t(c.Row);
    TModelData& md = *t.F.Model;
    TCurrentModelGuard current(&md);
    corpus::RecalcAsPlanner(md);
    const TSnapshot first = Snapshot(*md.Balance);
    TRetPlan* fund = PlanIn(md, t.PlanID);
    ASSERT_NE(fund, nullptr);
    {
      const typedwd::TRunScope run(&md);
      autowd::RestoreTypedWithdrawals(md, false);
      for (double draw : {c.FirstDraw, c.LastDraw}) {
        fund->RetWD->PayByYearEx(c.Row.Year - 1)->SetNomVal(draw);
        fund->ApplyRate();
      }
      autowd::NoteTypedWithdrawals(md);
    }
    ExpectPaidAndTyped(md, t, c.Row, "the run's last projection");
    corpus::RecalcAsPlanner(md);
    EXPECT_EQ(FirstDifference(first, Snapshot(*md.Balance)), "");
  }
}

// A planner's change after a run is the planner's new amount: one the plan pays as typed, and one
// above what it holds, which the projection of the edit already cuts to what it holds.
TEST(TypedPlanWithdrawals, APlannersChangeAfterARunIsTheNewTypedAmount) {
  const TRow& typedAbove = kRows[1];
  const struct {
    double Typed;
    TPaid Paid;
  } edits[] = {{4000, kAsTyped}, {2000000, kAllItHolds}};
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.Typed);
    TCouple t(typedAbove);
    TModelData& md = *t.F.Model;
    TCurrentModelGuard current(&md);
    corpus::RecalcAsPlanner(md);
    TRetPlan* plan = PlanIn(md, t.PlanID);
    ASSERT_NE(plan, nullptr);
    plan->RetWD->PayByYear(typedAbove.Year)->SetNomVal(edit.Typed);
    md.CallItemAfterEdit(plan);
    TRow row = typedAbove;
    row.Typed = edit.Typed;
    row.Paid = edit.Paid;
    corpus::RecalcAsPlanner(md);
    ExpectPaidAndTyped(md, t, row, "the run after the edit");
  }
}

// A disability savings plan projected as a run starts, while the balance is old (the first run of
// a plan read from its file), recalculates the family's incomes first. That recalculation starts
// from the typed withdrawals, and the run goes on from the withdrawals as it had them, the fund's
// typed amount above what it holds and its record: as a run does where the balance is not old
// and no such recalculation runs.
TEST(TypedPlanWithdrawals, TheDisabilityPlansRecalculationInsideARunLeavesTheRunsWithdrawals) {
  const TRow& row = kRows[1];
  TCouple t(row);
  TModelData& md = *t.F.Model;
  TCurrentModelGuard current(&md);
  corpus::RecalcAsPlanner(md);
  TFinItemList plans;
  md.FindByClassInherits(&plans, {ItemClassOf(icl::TRDSP)}, false);
  ASSERT_EQ(plans.Count(), 1);
  auto* rdsp = ItemAs<TRDSP>(plans.Get(0));
  ASSERT_NE(rdsp, nullptr);
  TRetPlan* fund = PlanIn(md, t.PlanID);
  ASSERT_NE(fund, nullptr);
  // The run as it starts: the typed amount back in the fund's pay.
  const typedwd::TRunScope run(&md);
  autowd::RestoreTypedWithdrawals(md, false);
  ASSERT_EQ(fund->RetWD->PayByYear(row.Year)->NomVal(), row.Typed);
  const std::string record = typedwd::Text(fund->RetWD, typedwd::kLine);
  EXPECT_NE(record, "");
  // Mary's fund is melted down to 2040 from now on: the recalculation's first step zeroes the
  // fund's withdrawals and spreads its value over the years to 2040.
  TParticipant* mary = md.GetParticipantByID(t.C.Mary->ID);
  mary->SetTaxVal(TAX_OPTRRSPMELTDOWN, 1);
  mary->RRIFMeltdownFirstYear = 2032;
  mary->RRIFMeltdownLastYear = 2040;
  md.Balance->SetDataLastEdit(0);
  rdsp->LastCalc = 0;
  rdsp->PopulateNetFamilyIncome();
  EXPECT_EQ(rdsp->LastCalc, t.Info.LastEdit);  // the family's incomes were recalculated
  EXPECT_EQ(fund->RetWD->PayByYear(row.Year)->NomVal(), row.Typed);
  EXPECT_EQ(typedwd::Text(fund->RetWD, typedwd::kLine), record);
}

// A run keeps the plans' records as values and writes each back as text as it ends: the child's
// settings, every line in its place, and its pays are those of the same steps taken where each
// record is written as text at every change (the run's flag raised without the run's scope). The
// steps: the run's start, a projection, the record emptied and another line written to the
// child, a projection from another draw of the year before that records the cut anew, the run's
// end.
TEST(TypedPlanWithdrawals, ARunWritesItsRecordsAsARunWritingThemAsTextDoes) {
  const struct {
    const TRow& Row;
    double FirstDraw, LastDraw;
  } cases[] = {{kRows[1], 30000, 0}, {kRows[2], 0, 30000}, {kRows[4], 30000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Row.Name);
    TCouple asValues(c.Row), asText(c.Row);
    for (TCouple* t : {&asValues, &asText}) {
      TModelData& md = *t->F.Model;
      TCurrentModelGuard current(&md);
      corpus::RecalcAsPlanner(md);
      TRetPlan* fund = PlanIn(md, t->PlanID);
      ASSERT_NE(fund, nullptr);
      TFinItem* wd = fund->RetWD;
      std::unique_ptr<typedwd::TRunScope> run;
      if (t == &asValues) run = std::make_unique<typedwd::TRunScope>(&md);
      TCurrentGuard<bool> calc(md.DoingBalanceCalc.Act, true);
      autowd::RestoreTypedWithdrawals(md, false);
      wd->PayByYearEx(c.Row.Year - 1)->SetNomVal(c.FirstDraw);
      fund->ApplyRate();
      typedwd::Drop(wd, typedwd::kLine);
      wd->SpecProps().SetValue(typedwd::kDrawsMarkedLine, "1");
      wd->PayByYearEx(c.Row.Year - 1)->SetNomVal(c.LastDraw);
      fund->ApplyRate();
      EXPECT_NE(typedwd::Text(wd, typedwd::kLine), "");
      autowd::NoteTypedWithdrawals(md);
    }
    const TFinItem* a = PlanIn(*asValues.F.Model, asValues.PlanID)->RetWD;
    const TFinItem* b = PlanIn(*asText.F.Model, asText.PlanID)->RetWD;
    EXPECT_EQ(a->SpecProps().Text(), b->SpecProps().Text());
    ASSERT_EQ(a->Pays()->Count(), b->Pays()->Count());
    for (int i = 0; i < a->Pays()->Count(); ++i) {
      EXPECT_EQ(a->Pays()->Get(i)->Year(), b->Pays()->Get(i)->Year());
      EXPECT_EQ(a->Pays()->Get(i)->NomVal(), b->Pays()->Get(i)->NomVal()) << a->Pays()->Get(i)->Year();
    }
  }
}

// A run that an engine ends by raising: that of the recalculation a disability savings plan
// starts inside the first run of the plan (the registered plans' pays and records go back to the
// run's, as typed then), or the run's own, after the fund's projection held the typed
// withdrawal to its maximum (the records are written back as the run ends all the same). Either
// way a save of the plan keeps the typed amount, and the next run starts from it and pays as a
// run of the same plan that never failed.
TEST(TypedPlanWithdrawals, ARunEndedByAnExceptionWritesItsRecordsBack) {
  const TRow& row = kRows[4];
  for (const bool inner : {true, false}) {
    SCOPED_TRACE(inner ? "the disability savings plan's recalculation raises" : "the run's engine raises");
    TCouple t(row);
    TModelData& md = *t.F.Model;
    TCurrentModelGuard current(&md);
    {
      TEngineCalls calls = TModelData::EngineCalls();
      calls.KXCalcPfBalance = [inner, engine = calls.KXCalcPfBalance](TModelData* m, bool a, std::int32_t b,
                                                                      std::int32_t c, bool d, bool e) {
        engine(m, a, b, c, d, e);
        if (m->DoingBalanceCalcForRDSP.Act == inner) throw std::runtime_error("the engine failed");
      };
      TEngineCallsGuard failing(calls);
      EXPECT_THROW(corpus::RecalcAsPlanner(md), std::runtime_error);
    }
    EXPECT_FALSE(typedwd::Running(&md));
    TRetPlan* fund = PlanIn(md, t.PlanID);
    ASSERT_NE(fund, nullptr);
    const double left = fund->RetWD->PayByYear(row.Year)->NomVal();
    if (inner) {
      EXPECT_EQ(left, row.Typed);
    } else {
      EXPECT_LT(left, row.Typed);  // the run's maximum
      EXPECT_NE(fund->RetWD->SpecProps().Values(typedwd::kLine), "");
    }
    EXPECT_EQ(md.Save(t.Dir.Str() + "/Failed.dat"), TModelData::TSaveResult::Saved);
    EXPECT_EQ(TypedInFile(md, t, t.Dir.Str() + "/Failed.dat", row.Year), row.Typed);

    TCouple never(row);
    {
      TCurrentModelGuard currentNever(never.F.Model.get());
      corpus::RecalcAsPlanner(*never.F.Model);
    }
    corpus::RecalcAsPlanner(md);
    EXPECT_EQ(FirstDifference(Snapshot(*never.F.Model->Balance), Snapshot(*md.Balance)), "");
    ExpectPaidAndTyped(md, t, row, "the run after the one that failed");
  }
}

// The automatic withdrawals save the plan before the run ends: the file holds the records as
// their text, and a plan read from it starts from the typed amount.
TEST(TypedPlanWithdrawals, ASaveWithinARunHoldsTheRecordsAsText) {
  const TRow& row = kRows[6];
  TCouple t(row);
  TModelData& md = *t.F.Model;
  TCurrentModelGuard current(&md);
  md.CalcBalance(-1, true, true, true);
  EXPECT_FALSE(md.AutoWDSaveMissed);
  TRetPlan* plan = PlanIn(md, t.PlanID);
  ASSERT_NE(plan, nullptr);
  EXPECT_NE(plan->RetWD->PayByYear(row.Year)->NomVal(), row.Typed);  // the solver's draw
  EXPECT_EQ(TypedInFile(md, t, t.File, row.Year), row.Typed);
}

}  // namespace typedplans
}  // namespace zqtest
