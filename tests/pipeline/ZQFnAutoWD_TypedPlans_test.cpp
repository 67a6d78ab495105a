// The withdrawals a planner types on a retirement income fund and on a retirement savings plan
// after its conversion, which the plan's own projection raises to the year's minimum, cuts to
// what the plan holds or the automatic withdrawals draw anew: on the corpus couple (whose son's
// disability savings plan recalculates the family's incomes inside the first run of a plan read
// from its file), through the real pipeline and engine.
#include <gtest/gtest.h>

#include <memory>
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

constexpr double kFundValue = 60000;  // Mary's retirement income fund, which earns nothing
constexpr double kRrspValue = 150000;  // Paul's retirement savings plan (the corpus couple's)

enum TPlan { kFund, kRrsp };
// What the plan pays in the year typed.
enum TPaid {
  kAsTyped,     // the typed amount
  kAllItHolds,  // what the plan held as the year started, leaving it empty
  kMinimum,     // the year's minimum, above the typed amount
  kMinimumOnly, // the year's minimum, below the typed amount (the plan is set to pay its minimum)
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
    {"a savings plan's withdrawal after conversion typed above what it holds", kRrsp, "-1", false, 2037, 1000000,
     kAllItHolds},
    {"a savings plan drawn by the automatic withdrawals", kRrsp, "0", true, 2037, 50000, kSolvers},
};

// The corpus couple, with Mary's retirement income fund (withdrawals from 2032, her 60th year).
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
    } else {
      plan = ItemAs<TRRSP>(C.Rrsp);
    }
    if (!Row.Drawn) {
      plan->ItemRETAUTOWD = plan->ItemASSETAUTOWD = false;
      plan->SpecProps().SetValue("AUTOWDORD", "0");
    }
    plan->SpecProps().SetValue("MINMAX", Row.MinMax);
    TFinItem* wd = static_cast<TRetPlan*>(plan)->RetWD;
    TParticipant* owner = Row.Plan == kFund ? C.Mary : C.Paul;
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

// The plan saved and read again into a model of its own.
std::unique_ptr<TModelData> SavedAndRead(TModelData& md, TCouple& T, const std::string& Name) {
  EXPECT_EQ(md.Save(Name), TModelData::TSaveResult::Saved);
  auto again = std::make_unique<TModelData>(md.Product(), &T.Info, nullptr, nullptr, nullptr, Name, T.F.Chart.get());
  TCurrentModelGuard current(again.get());
  again->Load();
  return again;
}

// What a run leaves in the plan: it never pays out more than it held (nothing grows and nothing
// goes in), its value never falls below nothing, and the year typed pays what the row says. The
// planner's amount is what the next run starts from, read from the plan as saved.
void ExpectPaidAndTyped(TModelData& md, TCouple& T, const TRow& Row, const char* When) {
  SCOPED_TRACE(When);
  TRetPlan* plan = PlanIn(md, T.PlanID);
  ASSERT_NE(plan, nullptr);
  const double start = Row.Plan == kFund ? kFundValue : kRrspValue;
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
  const std::string record = fund->RetWD->SpecProps().Values(typedwd::kLine);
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
  EXPECT_EQ(fund->RetWD->SpecProps().Values(typedwd::kLine), record);
}

}  // namespace typedplans
}  // namespace zqtest
