// The employee profit-sharing plan: its withdrawal rules, the spousal test, and the measurement of
// its taxable income, which leaves the plan's balance and transfers as they were on every path.
#include <gtest/gtest.h>

#include <map>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/plans/ZQFnEPSPPlan.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "tests/items/plans/SavingsPlanTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;

class EPSPPlan : public ::testing::Test {
protected:
  PlanFixture F;
  TEPSPPlan* Make(TParticipant* Owner) {
    auto* p = ItemAs<TEPSPPlan>(SavingsPlan(F, savings::kEPSPPlan, Owner, {2024, 2025, 2026, 2027}));
    EXPECT_NE(p, nullptr);
    return p;
  }
  // The plan with a balance, contributions of both sides and a withdrawal.
  TEPSPPlan* Funded() {
    TEPSPPlan* p = Make(F.Paul);
    p->fValue = 50000;
    p->CURHOLD = "5|0||4";  // a bank allocation paying 4 % interest
    for (int y = 2024; y <= 2027; ++y) {
      p->Ownership->PayByYear(y)->SetNomVal(50000 + 1000 * (y - 2024));
      p->Ownership->PayByYear(y)->SetProps(p->CURHOLD);
    }
    SetPays(F, p->Contrib, {2024, 2025, 2026}, 3000, F.Paul);
    SetPays(F, p->EmpContrib, {2024, 2025}, 2000, F.Paul);
    SetPays(F, PlanChild(p, savings::kPlanWD), {2026}, 700, F.Paul);
    return p;
  }
  static std::map<int, double> Values(TFinItem* Item) {
    std::map<int, double> m;
    for (TPay* p : *Item->Pays()) m[p->Year()] = p->NomVal();
    return m;
  }
  static TFinItem* PlanChild(TFinItem* Plan, int Role) { return ChildByEntry(Plan, savings::Child(savings::kEPSPPlan, Role)); }
};

TEST_F(EPSPPlan, BindsItsTaxableChildren) {
  TEPSPPlan* p = Make(F.Paul);
  EXPECT_EQ(p->TaxableDividends, PlanChild(p, savings::kTaxDiv));
  EXPECT_EQ(p->TaxableInterests, PlanChild(p, savings::kTaxInt));
  EXPECT_EQ(p->TaxableCapitalGains, PlanChild(p, savings::kTaxCG));
  EXPECT_EQ(p->ACB, PlanChild(p, savings::kACB));
}

TEST_F(EPSPPlan, NoLimitNoMinimumNoMaximumAndNoWithdrawalWhileTheOwnerLives) {
  TEPSPPlan* p = Make(F.Paul);  // dies 2060
  EXPECT_EQ(p->CalcWDSTARTYear(), 2061);
  EXPECT_EQ(p->CalcWDMinRate(80, 2050, 10000), 0);
  EXPECT_EQ(p->CalcWDMax(80, 2050, 0, 10000), -1);
  EXPECT_FALSE(p->ConLimited());
  EXPECT_FALSE(p->IsLumpSumTaxed());
  EXPECT_FALSE(p->WDAlreadyPayed());
  TSharesList owners;
  owners.AddShare(F.Paul, 100);
  EXPECT_EQ(p->CalcWDStartDefValue(&owners, 65), F.Paul->AgeInYear(2060) + 1);
}

TEST_F(EPSPPlan, ANewPlanHasNoLimitAndNoAutomaticWithdrawals) {
  TEPSPPlan* p = Make(F.Paul);
  TSharesList owners;
  owners.AddShare(F.Paul, 100);
  p->AfterNewCreated(&owners);
  EXPECT_EQ(p->SpecProps().Values("NOLIMIT"), "1");
  EXPECT_EQ(p->SpecProps().Values("AUTOWDSTART"), "65");
  EXPECT_FALSE(p->ItemRETAUTOWD);
}

TEST_F(EPSPPlan, MeasuringTheIncomeLeavesTheBalanceAndTransfersAlone) {
  TEPSPPlan* p = Funded();
  const auto balance = Values(p->Ownership);
  const auto wd = Values(PlanChild(p, savings::kPlanWD));
  p->CalcTaxableIncome();
  // The interest the holdings earn is taxable as it is earned: 4 % of the opening 50000 and of
  // the 5000 contributed in January (the own contributions' month).
  EXPECT_NEAR(p->TaxableInterests->NomValByYear(2024), 2200, 1e-6);
  EXPECT_TRUE(p->TransIn->Pays()->Empty());
  EXPECT_EQ(Values(p->Ownership), balance);
  EXPECT_EQ(Values(PlanChild(p, savings::kPlanWD)), wd);
  // A second run gives the same; the temporary account has no entry, also for the French
  // settings it would read.
  const auto gains = Values(p->TaxableCapitalGains);
  {
    TFrenchLanguageGuard french(true);
    p->CalcTaxableIncome();
  }
  EXPECT_EQ(Values(p->TaxableCapitalGains), gains);
  EXPECT_TRUE(p->TransIn->Pays()->Empty());
}

TEST_F(EPSPPlan, AfterItsProjectionThePlanHoldsNoTransfersIn) {
  TEPSPPlan* p = Funded();
  p->ApplyRate();
  EXPECT_TRUE(p->TransIn->Pays()->Empty());
  const auto balance = Values(p->Ownership);
  p->CalcTaxableIncome();
  EXPECT_EQ(Values(p->Ownership), balance);
}

int gClockCalls = 0;
TDateTime ClockThatFailsOnItsSecondRead() {
  if (++gClockCalls == 2) throw zq::Exception("clock failed");
  return EncodeDate(2024, 1, 1);
}

TEST_F(EPSPPlan, AFailingMeasurementGivesEverythingBack) {
  TEPSPPlan* p = Funded();
  auto* in = p->TransInItem();
  ASSERT_NE(in, nullptr);
  in->Freq = 3;
  in->Month = 5;
  const auto balance = Values(p->Ownership);
  gClockCalls = 0;
  SetNowSource(&ClockThatFailsOnItsSecondRead);  // the account's projection reads it at its end
  EXPECT_THROW(p->CalcTaxableIncome(), zq::Exception);
  SetNowSource(nullptr);
  EXPECT_GE(gClockCalls, 2);
  EXPECT_TRUE(p->TransIn->Pays()->Empty());
  EXPECT_EQ(Values(p->Ownership), balance);
  EXPECT_EQ(in->Freq, 3);
  EXPECT_EQ(in->Month, 5);
}

TEST_F(EPSPPlan, SpousalContributionsNeedAnotherPrincipalWithEmployment) {
  TEPSPPlan* paul = Make(F.Paul);
  EXPECT_FALSE(paul->CanContributeToSpousal());  // no other plan
  Make(F.Mary);
  EXPECT_FALSE(paul->CanContributeToSpousal());  // Mary has no employment income
  TFinItem* salary = F.NewItemInPlace(retplans::kSalary);
  salary->ItemOwners = std::make_unique<TItemOwners>();
  salary->ItemOwners->AddShare(F.Mary, 2);
  EXPECT_TRUE(paul->CanContributeToSpousal());
  EXPECT_FALSE(Make(F.Kid)->CanContributeToSpousal());  // not a principal
}

}  // namespace
}  // namespace zqtest
