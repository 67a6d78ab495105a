// The registered plan's successors: beneficiary records from the successor lists and the
// transfer of the last year's value into the successors' plans or as lump sums.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/ZQFnDecl.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/RetPlanTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;
using R = retplans::Role;

class RetPlanSuccessorsTest : public ::testing::Test {
protected:
  PlanFixture F;
  // Paul's plan ending in his life-expectancy year 2060 with a last value of 200,000.
  TRetPlan* PaulsPlan() {
    TRetPlan* p = LoadedPlan(F, retplans::kPlan, F.Paul, {2058, 2059, 2060});
    p->Ownership->PayByYear(2060)->SetNomVal(200000);
    return p;
  }
  static std::string Successors(std::initializer_list<std::tuple<TParticipant*, double, std::string>> List) {
    TSharesList s;
    for (const auto& [who, share, props] : List) s.AddShare(who, share)->Props = props;
    return s.AsString();
  }
  static double LumpSumOf(TRetPlan* p, std::int32_t Year, TParty* Who) {
    TPay* pay = p->LumpSumm ? p->LumpSumm->PayByYear(Year) : nullptr;
    if (!pay) return 0;
    for (int i = 0; i < pay->Count(); ++i)
      if (pay->Get(i)->Party == Who) return pay->NomVal() * pay->Get(i)->Share / 100;
    return 0;
  }
};

TEST_F(RetPlanSuccessorsTest, ATrustForAMinorGoesToTheTrusteeAndAnAdultKeepsALumpSum) {
  const struct {
    int BornYear;
    bool ToTrustee;
  } cases[] = {{2043, true}, {2030, false}};  // aged 17 and 30 at Paul's death in 2060
  for (const auto& c : cases) {
    SCOPED_TRACE(c.BornYear);
    F.Kid->fBirthday = EncodeDate(c.BornYear, 6, 1);
    TRetPlan* p = PaulsPlan();
    p->SpecProps().SetValue("SUCCPPL", Successors({{F.Kid, 100, "*3*0*" + std::to_string(F.Mary->ID)}}));
    p->SuccPplToBenef();
    TBenefList* b = p->Ownership->Benefs();
    ASSERT_TRUE(b && b->Count() >= 1);
    const TBenef* owner = b->Get(0);
    EXPECT_EQ(owner->Participant, F.Paul);
    ASSERT_EQ(owner->Count(), 1);
    EXPECT_EQ(owner->Get(0)->Party, c.ToTrustee ? F.Mary : F.Kid);
    EXPECT_EQ(GetNthToken(owner->Get(0)->Props, "*", 2), c.ToTrustee ? "3" : "0");
    EXPECT_DOUBLE_EQ(owner->Get(0)->Share, 100);
  }
}

TEST_F(RetPlanSuccessorsTest, NoPayerMeansNoBeneficiaries) {
  TRetPlan* p = LoadedPlan(F, retplans::kPlan, nullptr, {});
  p->SpecProps().SetValue("SUCCPPL", Successors({{F.Kid, 100, "*0"}}));
  p->SuccPplToBenef();
  EXPECT_TRUE(!p->Ownership->Benefs() || p->Ownership->Benefs()->Count() == 0);
}

TEST_F(RetPlanSuccessorsTest, TransferToASpousePlanAndLumpSumToAChild) {
  TRetPlan* marys = LoadedPlan(F, retplans::kPlan, F.Mary, {2058, 2059, 2060, 2061});
  ASSERT_NE(marys->TransIn, nullptr);
  TRetPlan* p = PaulsPlan();
  p->SpecProps().SetValue("TransEntries", std::to_string(retplans::kPlan));
  p->SpecProps().SetValue("SUCCPPL",
                          Successors({{F.Mary, 60, "*2*" + std::to_string(retplans::kPlan) + "*" +
                                                      std::to_string(marys->ItemID())},
                                      {F.Kid, 40, "*0"}}));
  p->SuccPplToBenef();
  p->Transfer();
  TPay* in = marys->TransIn->PayByYear(2061);
  ASSERT_NE(in, nullptr);
  EXPECT_DOUBLE_EQ(in->NomVal(), 120000);
  TStringList lines;
  lines.SetText(in->Props());
  EXPECT_EQ(lines.Count(), 1);
  EXPECT_EQ(StrToFloatDefDot(lines.Values(std::to_string(retplans::kPlan) + "," + std::to_string(p->ItemID())), 0),
            120000);
  EXPECT_DOUBLE_EQ(LumpSumOf(p, 2061, F.Kid), 80000);
  EXPECT_DOUBLE_EQ(p->GetTaxPay(F.Paul, 2060)->NomVal(), 80000);
  EXPECT_FALSE(F.Model->DoingRetPlanTransfer.Act);
  // A second run books the same amounts, not twice as much.
  p->Transfer();
  EXPECT_DOUBLE_EQ(marys->TransIn->PayByYear(2061)->NomVal(), 120000);
  EXPECT_DOUBLE_EQ(LumpSumOf(p, 2061, F.Kid), 80000);
}

TEST_F(RetPlanSuccessorsTest, ATransferWithNoReceivingPlanIsPaidAsALumpSum) {
  // Mary has no plan of the entry: her share must not vanish.
  TRetPlan* p = PaulsPlan();
  p->SpecProps().SetValue("TransEntries", std::to_string(retplans::kPlan));
  p->SpecProps().SetValue("SUCCPPL", Successors({{F.Mary, 60, "*2*0*0"}, {F.Kid, 40, "*0"}}));
  p->SuccPplToBenef();
  p->Transfer();
  EXPECT_DOUBLE_EQ(LumpSumOf(p, 2061, F.Mary), 120000);
  EXPECT_DOUBLE_EQ(LumpSumOf(p, 2061, F.Kid), 80000);
  EXPECT_DOUBLE_EQ(p->GetTaxPay(F.Paul, 2060)->NomVal(), 200000);
}

TEST_F(RetPlanSuccessorsTest, AnUnnamedReceivingPlanIsFoundAndNamedInTheSuccessorList) {
  TRetPlan* marys = LoadedPlan(F, retplans::kPlan, F.Mary, {2060, 2061});
  TRetPlan* p = PaulsPlan();
  p->SpecProps().SetValue("TransEntries", std::to_string(retplans::kPlan));
  p->SpecProps().SetValue("SUCCPPL", Successors({{F.Mary, 100, "*2"}}));
  p->LoadTransItems(false);
  EXPECT_EQ(p->FindTransItem(F.Mary), marys);
  const std::string named = "*2*" + std::to_string(retplans::kPlan) + "*" + std::to_string(marys->ItemID());
  TSharesList s;
  s.SetAsString(p->SpecProps().Values("SUCCPPL"), F.Model->Participants);
  ASSERT_EQ(s.Count(), 1);
  EXPECT_EQ(s.Get(0)->Props, named);
  EXPECT_EQ(p->FindTransItem(F.Kid), nullptr);
}

TEST_F(RetPlanSuccessorsTest, TwoPlansNamingEachOtherTransferOnce) {
  TRetPlan* marys = LoadedPlan(F, retplans::kPlan, F.Mary, {2058, 2059, 2060, 2061});
  TRetPlan* p = PaulsPlan();
  const std::string plan = std::to_string(retplans::kPlan);
  for (TRetPlan* x : {p, marys}) x->SpecProps().SetValue("TransEntries", plan);
  p->SpecProps().SetValue("SUCCPPL", Successors({{F.Mary, 100, "*2*" + plan + "*" + std::to_string(marys->ItemID())}}));
  marys->SpecProps().SetValue("SUCCPPL", Successors({{F.Paul, 100, "*2*" + plan + "*" + std::to_string(p->ItemID())}}));
  p->SuccPplToBenef();
  marys->SuccPplToBenef();
  p->Transfer();
  EXPECT_DOUBLE_EQ(marys->TransIn->PayByYear(2061)->NomVal(), 200000);
  EXPECT_FALSE(F.Model->DoingRetPlanTransfer.Act);
  // While a receiver re-projects, a further receiver is left alone.
  F.Model->DoingRetPlanTransfer.Act = true;
  p->Transfer();
  EXPECT_DOUBLE_EQ(marys->TransIn->PayByYear(2061)->NomVal(), 200000);
  EXPECT_TRUE(F.Model->DoingRetPlanTransfer.Act);
  F.Model->DoingRetPlanTransfer.Act = false;
}

TEST_F(RetPlanSuccessorsTest, TheEstateRunGivesTheChildrenBackInTheirOrder) {
  TRetPlan* p = PaulsPlan();
  p->SpecProps().SetValue("SUCCPPL", Successors({{F.Kid, 100, "*0"}}));
  p->SuccPplToBenef();
  const std::vector<TFinItem*> before(p->Children.begin(), p->Children.end());
  p->CalcEstate();
  EXPECT_EQ(std::vector<TFinItem*>(p->Children.begin(), p->Children.end()), before);
  for (TFinItem* c : p->Children) EXPECT_EQ(c->Parent(), p);
}

}  // namespace
}  // namespace zqtest
