// The residue of an education savings plan: growth to a retirement plan within its room, the
// additional tax on growth paid out, the transfer-year condition, the ten-year rule and the plan's
// own model.
#include <gtest/gtest.h>

#include "foundation/ZQFnDecl.h"
#include "items/loans/ZQFnResidences.h"
#include "items/more/ZQFnRDSP.h"
#include "items/plans/ZQFnRESP.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/PensionTestUtil.h"
#include "tests/items/plans/RetPlanTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;
using namespace pensions;

// The default setup is a plan from 2010 whose transfer year is 2024, with Paul as the only
// contributor and his retirement plan as the target for all of the growth. Tests change single
// parts of this before they ask for the transfer.
class RESPResidue : public ::testing::Test {
protected:
  PlanFixture F;
  TRESP* P = nullptr;
  TRetPlan* RRSP = nullptr;
  void SetUp() override { Make(2010); }
  // Start is the plan's first year and decides whether it has run for ten years by 2024. Each call
  // creates a new plan and retirement plan in the same fixture and points P and RRSP at them.
  void Make(int Start) {
    F.Kid->SetBirthday(EncodeDate(1995, 1, 1));  // an adult whose education is over
    P = PensionPlan<TRESP>(F, kRESP, F.Kid, Start, 2030);
    P->AfterLoaded();
    P->ContrPplCurVal->AddShare(F.Paul, 10000);
    P->ContrPplCurVal_V->AddShare(F.Paul, 10000);
    RRSP = LoadedPlan(F, retplans::kRRSP, F.Paul, {2024});
    ASSERT_NE(RRSP->TransIn, nullptr);
    P->SpecProps().SetValue("TransferYear", "2024");
    // An entry starts with the target's item id and the percentage to send. After a transfer, the
    // amount sent is added as a fourth field.
    P->SpecProps().SetValue("TransferItemID", std::to_string(RRSP->ItemID()) + ";100;1239");
  }
  // The retirement plan's pay keeps one line for each sending plan under this key, made of the
  // entry number and the item id, so amounts from several plans stay apart.
  std::string Line() const { return std::to_string(kRESP) + "," + std::to_string(P->ItemID()); }
};

TEST_F(RESPResidue, GrowthToARetirementPlanWithinItsRoomAndAtMost50000) {
  const struct {
    double Room, Taken;
  } cases[] = {{30000, 30000}, {80000, 50000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Room);
    // The setup is run again by hand, so the second case does not start with the amount sent in
    // the first.
    SetUp();
    RRSP->YearEndUnusedContributionsLimit->PutVal(2024, c.Room);
    double G = 60000, R = 0;
    const double out = P->GetTransferOutValue(2024, G, R, 100000);
    EXPECT_EQ(RRSP->TransIn->NomValByYear(2024), c.Taken);
    TStringList lines;
    lines.SetText(RRSP->TransIn->PayByYear(2024)->Props());
    EXPECT_EQ(lines.Values(Line()), FloatToStrDot(c.Taken));
    EXPECT_EQ(P->SpecProps().Values("TransferItemID"),
              std::to_string(RRSP->ItemID()) + ";100;1239;" + FloatToStrDot(c.Taken));
    // The growth left and the principal return to the contributor; the growth is taxed.
    const double rest = 60000 - c.Taken;
    EXPECT_EQ(out, 100000);
    EXPECT_EQ(G, 60000);
    // The principal is 100000 less 60000, so 40000. With 30000 sent on, Paul gets 70000, and tax
    // is due on the 30000 of growth in it; with 50000 sent on, he gets 50000 with 10000 of growth.
    EXPECT_NEAR(P->TransOut->NomValByYear(2024), 40000 + rest, 1e-6);
    EXPECT_NEAR(P->TaxTransfer->NomValByYear(2024), rest, 1e-6);
    EXPECT_NEAR(P->TaxInc1->NomValByYear(2024), rest * 0.2, 1e-6);
  }
}

TEST_F(RESPResidue, AContributorInQuebecPaysTheHigherAdditionalTax) {
  F.Model->Residences->Add(F.Paul->ID, 2000, 894);
  // Without a target no growth is sent on, so the whole 10000 is paid out and taxed.
  P->SpecProps().SetValue("TransferItemID", "");
  double G = 10000, R = 0;
  P->GetTransferOutValue(2024, G, R, 30000);
  EXPECT_NEAR(P->TaxInc1->NomValByYear(2024), 10000 * 0.6, 1e-6);
}

TEST_F(RESPResidue, WithoutContributionsTheResidueIsSharedEquallyAmongTheContributors) {
  P->ContrPplCurVal_V->Clear();
  // Both contributors are listed, but with zero amounts, so there is no ratio to divide by. The
  // 30000 is split evenly, 15000 each.
  P->ContrPplCurVal_V->AddShare(F.Paul, 0);
  P->ContrPplCurVal_V->AddShare(F.Mary, 0);
  P->SpecProps().SetValue("TransferItemID", "");
  double G = 10000, R = 0;
  P->GetTransferOutValue(2024, G, R, 30000);
  EXPECT_NEAR(P->TransOut->PayByYear(2024)->PartyNomVal(F.Paul->ID), 15000, 1e-6);
  EXPECT_NEAR(P->TransOut->PayByYear(2024)->PartyNomVal(F.Mary->ID), 15000, 1e-6);
}

TEST_F(RESPResidue, GrowthLeftWhileEducationGoesOnIsNotPaidOut) {
  ASSERT_EQ(P->RESPBeneficiaries->Count(), 1);
  // The education now ends after the transfer year 2024, so the growth may not be paid out yet.
  P->RESPBeneficiaries->Get(0)->EducRealEndYear = 2026;
  P->SpecProps().SetValue("TransferItemID", "");
  double G = 10000, R = 0;
  // Only the principal leaves the plan and returns to the contributor, untaxed.
  EXPECT_NEAR(P->GetTransferOutValue(2024, G, R, 30000), 20000, 1e-6);
  // G is passed by reference. Setting it to 0 tells the caller that none of the growth left the
  // plan.
  EXPECT_EQ(G, 0);
  EXPECT_NEAR(P->TransOut->PayByYear(2024)->PartyNomVal(F.Paul->ID), 20000, 1e-6);
  EXPECT_FALSE(P->TaxTransfer->PayByYearExists(2024));
  EXPECT_EQ(P->TaxInc1->NomValByYear(2024), 0);
}

TEST_F(RESPResidue, AnotherYearMovesNothing) {
  // The target has room in 2025, so it is the year that stops the transfer and not a missing
  // limit. R starts at 500 so that its reset to 0 can be seen.
  RRSP->YearEndUnusedContributionsLimit->PutVal(2025, 30000);
  const std::string before = P->SpecProps().Values("TransferItemID");
  double G = 60000, R = 500;
  EXPECT_EQ(P->GetTransferOutValue(2025, G, R, 100000), 0);
  EXPECT_EQ(G, 0);
  EXPECT_EQ(R, 0);
  EXPECT_EQ(P->SpecProps().Values("TransferItemID"), before);
  EXPECT_FALSE(RRSP->TransIn->PayByYearExists(2025));
  EXPECT_EQ(P->SpecProps().Values("TransferValue"), "");
}

TEST_F(RESPResidue, APlanUnderTenYearsTakesItsGrowthBackFromTheRetirementPlan) {
  RRSP->YearEndUnusedContributionsLimit->PutVal(2024, 30000);
  double G = 60000, R = 0;
  P->GetTransferOutValue(2024, G, R, 100000);
  ASSERT_EQ(RRSP->TransIn->NomValByYear(2024), 30000);
  // The same plan started in 2015: the entry goes and the target loses the line.
  P->SetdtStart(EncodeDate(2015, 1, 1));
  // The first call may have changed both arguments, so they are set again before the second.
  G = 60000;
  R = 0;
  P->GetTransferOutValue(2024, G, R, 100000);
  EXPECT_EQ(P->SpecProps().Values("TransferItemID"), "");
  // The line was all that the pay held, so the whole pay goes with it.
  EXPECT_FALSE(RRSP->TransIn->PayByYearExists(2024));
  EXPECT_EQ(P->TaxTransfer->NomValByYear(2024), 0);  // no growth is paid out before ten years
}

TEST_F(RESPResidue, TargetsAreFoundInThePlansOwnModel) {
  RRSP->YearEndUnusedContributionsLimit->PutVal(2024, 30000);
  std::unique_ptr<TModelData> other = F.NewModel("");
  // The guard makes another model the current one, while the target must still be found in the
  // model that P belongs to. It is declared after that model and so is destroyed before it.
  TCurrentModelGuard current(other.get());
  double G = 60000, R = 0;
  P->GetTransferOutValue(2024, G, R, 100000);
  EXPECT_EQ(RRSP->TransIn->NomValByYear(2024), 30000);
}

TEST_F(RESPResidue, AReceivingEducationPlanSumsWhatIsSentToIt) {
  auto* Q = PensionPlan<TRESP>(F, kRESP2, F.Kid, 2024, 2040);
  // 40 percent of the 100000 is 40000. It takes up the 30000 of growth first, and the other 10000
  // is principal.
  P->SpecProps().SetValue("TransferItemID", std::to_string(Q->ItemID()) + ";40;1070");
  double G = 30000, R = 2000;
  P->GetTransferOutValue(2024, G, R, 100000);
  double g = 0, r = 0;
  EXPECT_EQ(Q->GetTransferInValue(2024, g, r), 40000);
  EXPECT_EQ(g, 30000);  // growth before principal; no grant: no one under 21 in education
  EXPECT_EQ(r, 0);
  EXPECT_EQ(Q->GetTransferInValue(2025, g, r), 0);
}

TEST_F(RESPResidue, ADisabilityPlanTakesGrowthAndGetsItsBalanceYearBack) {
  // The entries are added only if the chart lacks them, so they are not added twice.
  if (!F.Entry(more::kRDSP)) AddMoreEntries(*F.Chart);
  auto* rdsp = ItemAs<TRDSP>(LoadedAccount(F, more::kRDSP, F.Kid));
  ASSERT_NE(rdsp, nullptr);
  ASSERT_NE(rdsp->TransIn, nullptr);
  // Any value other than -1 will do here: the transfer has to reset it.
  rdsp->BalCalcYear = 5;
  P->SpecProps().SetValue("TransferItemID", std::to_string(rdsp->ItemID()) + ";100;6180");
  double G = 20000, R = 0;
  P->GetTransferOutValue(2024, G, R, 50000);
  EXPECT_EQ(rdsp->BalCalcYear, -1);
  EXPECT_EQ(rdsp->TransIn->NomValByYear(2024), 20000);  // no room limit for a disability plan
}

TEST_F(RESPResidue, DeletingAPlanKeepsTheOtherPlansEntriesForOtherItems) {
  auto* Q = PensionPlan<TRESP>(F, kRESP2, F.Kid, 2024, 2040);
  Q->AfterLoaded();
  // Entries are separated by a bar and their fields by semicolons. Deleting P must cut out its own
  // entry together with the bar after it and leave the rest exactly as it was.
  const std::string others = "777;50;1070;1;2;3|888;25;1239;4";
  Q->SpecProps().SetValue("TransferItemID", std::to_string(P->ItemID()) + ";25;1068;9|" + others);
  RRSP->YearEndUnusedContributionsLimit->PutVal(2024, 30000);
  double G = 60000, R = 0;
  P->GetTransferOutValue(2024, G, R, 100000);
  ASSERT_EQ(RRSP->TransIn->NomValByYear(2024), 30000);
  P->BeforeDelete();
  EXPECT_EQ(Q->SpecProps().Values("TransferItemID"), others);
  // This plan's own retirement target loses what it was sent.
  EXPECT_FALSE(RRSP->TransIn->PayByYearExists(2024));
}

TEST_F(RESPResidue, DeletingAPlanClearsItsLinesFromTheRetirementPlansOtherPlansSendTo) {
  RRSP->YearEndUnusedContributionsLimit->PutVal(2024, 30000);
  double G = 60000, R = 0;
  P->GetTransferOutValue(2024, G, R, 100000);
  ASSERT_EQ(RRSP->TransIn->NomValByYear(2024), 30000);
  // The plan no longer names the retirement plan; another plan does.
  P->SpecProps().SetValue("TransferItemID", "");
  auto* Q = PensionPlan<TRESP>(F, kRESP2, F.Kid, 2024, 2040);
  Q->AfterLoaded();
  const std::string others = std::to_string(RRSP->ItemID()) + ";100;1239;0";
  Q->SpecProps().SetValue("TransferItemID", others);
  P->BeforeDelete();
  EXPECT_EQ(Q->SpecProps().Values("TransferItemID"), others);
  const TPay* in = RRSP->TransIn->PayByYear(2024);
  // Either result will do: the pay is gone, or it is still there with a value of 0 and without P's
  // line.
  EXPECT_TRUE(!in || (in->NomVal() == 0 && in->Props().find(Line()) == std::string::npos));
}

}  // namespace
}  // namespace zqtest
