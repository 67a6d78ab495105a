// The registered plan's successors: beneficiary records from the successor lists and the
// transfer of the last year's value into the successors' plans or as lump sums.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/ZQFnDecl.h"
#include "model/ZQFnModelData.h"
#include "items/more/ZQFnRDSP.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "tests/items/more/MoreFixture.h"
#include "tests/items/plans/RetPlanTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;
using R = retplans::Role;

// The tests follow a plan's value at its owner's death to the people who succeed to it. The
// SUCCPPL text lists successors with shares and a starred suffix; SuccPplToBenef() turns it into
// beneficiary records, and Transfer() then moves the value of the last year, 2060, into receiving
// plans or lump sums dated 2061. SuccPplToBenef() therefore runs before Transfer(). The model's
// DoingRetPlanTransfer flag is on while receivers are projected again and keeps transfers from
// setting off further ones.
class RetPlanSuccessorsTest : public ::testing::Test {
protected:
  PlanFixture F;
  // Paul's plan ending in his life-expectancy year 2060 with a last value of 200,000.
  TRetPlan* PaulsPlan() {
    TRetPlan* p = LoadedPlan(F, retplans::kPlan, F.Paul, {2058, 2059, 2060});
    p->Ownership->PayByYear(2060)->SetNomVal(200000);
    return p;
  }
  // Builds the text through the list class itself, giving entries of the form id:share:props. In
  // the props, "*0" asks for a lump sum, "*2*entry*item" for a transfer to a plan and "*3*0*id"
  // for a trust with that trustee.
  static std::string Successors(std::initializer_list<std::tuple<TParticipant*, double, std::string>> List) {
    TSharesList s;
    for (const auto& [who, share, props] : List) s.AddShare(who, share)->Props = props;
    return s.AsString();
  }
  // A year's lump sums share one pay, so a person's part is the pay's amount times that person's
  // percentage: 200,000 at 40 gives 80,000. No item, no pay or no share of the person all give 0.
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
    // The age is judged at Paul's death, not today, so the birth year alone decides between the
    // trustee and the child.
    F.Kid->fBirthday = EncodeDate(c.BornYear, 6, 1);
    TRetPlan* p = PaulsPlan();
    p->SpecProps().SetValue("SUCCPPL", Successors({{F.Kid, 100, "*3*0*" + std::to_string(F.Mary->ID)}}));
    p->SuccPplToBenef();
    TBenefList* b = p->Ownership->Benefs();
    ASSERT_TRUE(b && b->Count() >= 1);
    // The first record belongs to the plan's owner, and the successors are the shares below it.
    const TBenef* owner = b->Get(0);
    EXPECT_EQ(owner->Participant, F.Paul);
    ASSERT_EQ(owner->Count(), 1);
    EXPECT_EQ(owner->Get(0)->Party, c.ToTrustee ? F.Mary : F.Kid);
    // The props begin with a star, so token 1 is empty and the kind is token 2.
    EXPECT_EQ(GetNthToken(owner->Get(0)->Props, "*", 2), c.ToTrustee ? "3" : "0");
    EXPECT_DOUBLE_EQ(owner->Get(0)->Share, 100);
  }
}

TEST_F(RetPlanSuccessorsTest, TheActiveSuccessorsFollowAChangeOfSuccessors) {
  TRetPlan* p = LoadedPlan(F, retplans::kPlan, nullptr, {});
  // The plan was loaded without this child, so AfterLoaded() is run a second time below to make
  // the plan take it as its ownership; the two assertions confirm the binding and the class.
  TFinItem* own = F.NewItem(-(retplans::kPlanParts * 100 + 7), p);
  for (int y : {2059, 2060}) F.AddPay(own, y, 0, {{F.Paul, 100}});
  p->AfterLoaded();
  ASSERT_EQ(p->Ownership, own);
  ASSERT_NE(ItemAs<TRetPlanOwnership>(own), nullptr);
  // The second pass replaces Kid by Mary on the same plan. A count of 1 shows that the active list
  // is rebuilt and does not gather old successors.
  for (TParticipant* who : {F.Kid, F.Mary}) {
    SCOPED_TRACE(who->fFirstName);
    p->SpecProps().SetValue("SUCCPPL", Successors({{who, 100, "*0"}}));
    p->SuccPplToBenef();
    TBenefList* act = own->BenefsAct();
    ASSERT_TRUE(act && act->Count() >= 1);
    ASSERT_EQ(act->Get(0)->Count(), 1);
    EXPECT_EQ(act->Get(0)->Get(0)->Party, who);
  }
}

TEST_F(RetPlanSuccessorsTest, NoPayerMeansNoBeneficiaries) {
  // With no ownership pays there is nobody to hang the successors on, so the list stays absent or
  // empty although SUCCPPL names Kid.
  TRetPlan* p = LoadedPlan(F, retplans::kPlan, nullptr, {});
  p->SpecProps().SetValue("SUCCPPL", Successors({{F.Kid, 100, "*0"}}));
  p->SuccPplToBenef();
  EXPECT_TRUE(!p->Ownership->Benefs() || p->Ownership->Benefs()->Count() == 0);
}

TEST_F(RetPlanSuccessorsTest, TransferToASpousePlanAndLumpSumToAChild) {
  // Mary's plan runs to 2061 because the value arrives in the year after Paul's last one.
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
  // The incoming pay's props keep one line for each giving plan, named "entry,item id", with the
  // amount as its value. This is how the receiver can tell what came from where.
  lines.SetText(in->Props());
  EXPECT_EQ(lines.Count(), 1);
  EXPECT_EQ(StrToFloatDefDot(lines.Values(std::to_string(retplans::kPlan) + "," + std::to_string(p->ItemID())), 0),
            120000);
  EXPECT_DOUBLE_EQ(LumpSumOf(p, 2061, F.Kid), 80000);
  // Only the lump sum is taxed in Paul's last year: 40 percent of 200,000. The 120,000 moved into
  // Mary's plan is left out.
  EXPECT_DOUBLE_EQ(p->GetTaxPay(F.Paul, 2060)->NomVal(), 80000);
  EXPECT_FALSE(F.Model->DoingRetPlanTransfer.Act);
  // A second run books the same amounts, not twice as much.
  p->Transfer();
  EXPECT_DOUBLE_EQ(marys->TransIn->PayByYear(2061)->NomVal(), 120000);
  EXPECT_DOUBLE_EQ(LumpSumOf(p, 2061, F.Kid), 80000);
}

// A damaged successor text's share far above 100 percent is held to 100: the transfer books the
// plan's value, not an infinite amount.
TEST_F(RetPlanSuccessorsTest, AShareAbove100PercentTransfersThePlansValue) {
  TRetPlan* marys = LoadedPlan(F, retplans::kPlan, F.Mary, {2058, 2059, 2060, 2061});
  TRetPlan* p = PaulsPlan();
  p->SpecProps().SetValue("TransEntries", std::to_string(retplans::kPlan));
  // The text is put together by hand to get the extreme share into it. Unclamped, 200,000 * 1e308
  // / 100 is beyond the range of a double and would become infinite.
  p->SpecProps().SetValue("SUCCPPL", std::to_string(F.Mary->ID) + ":1e308:*2*" + std::to_string(retplans::kPlan) +
                                         "*" + std::to_string(marys->ItemID()));
  p->SuccPplToBenef();
  p->Transfer();
  TPay* in = marys->TransIn->PayByYear(2061);
  ASSERT_NE(in, nullptr);
  EXPECT_DOUBLE_EQ(in->NomVal(), 200000);
}

TEST_F(RetPlanSuccessorsTest, ATransferWithNoReceivingPlanIsPaidAsALumpSum) {
  // Mary has no plan of the entry: her share must not vanish.
  TRetPlan* p = PaulsPlan();
  p->SpecProps().SetValue("TransEntries", std::to_string(retplans::kPlan));
  // Kind 2 with zeros for entry and item asks for a transfer but names no plan. As Mary owns none,
  // her 120,000 falls back to a lump sum and the whole 200,000 becomes taxable to Paul.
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
  // The candidates have to be loaded before FindTransItem() can pick one of them.
  p->LoadTransItems(false);
  // The lookup also writes: it completes Mary's "*2" in SUCCPPL with the entry and item id of the
  // plan it found, which the parsed list below confirms.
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
  // Mary's plan names Paul's in return, so projecting it again could send the money back. The
  // 200,000 must arrive once and stay there.
  p->Transfer();
  EXPECT_DOUBLE_EQ(marys->TransIn->PayByYear(2061)->NomVal(), 200000);
  EXPECT_FALSE(F.Model->DoingRetPlanTransfer.Act);
  // While a receiver re-projects, a further receiver is left alone.
  F.Model->DoingRetPlanTransfer.Act = true;
  p->Transfer();
  EXPECT_DOUBLE_EQ(marys->TransIn->PayByYear(2061)->NomVal(), 200000);
  // A nested call must leave the flag on, since it was not the one that set it; clearing it would
  // end the protection of the outer transfer too early.
  EXPECT_TRUE(F.Model->DoingRetPlanTransfer.Act);
  F.Model->DoingRetPlanTransfer.Act = false;
}

TEST_F(RetPlanSuccessorsTest, AfterATransferNamingTheReceiverWithdrawsWhatWasTransferred) {
  TRetPlan* marys = LoadedPlan(F, retplans::kPlan, F.Mary, {2058, 2059, 2060, 2061});
  TRetPlan* p = PaulsPlan();
  const std::string plan = std::to_string(retplans::kPlan);
  p->SpecProps().SetValue("TransEntries", plan);
  p->SpecProps().SetValue("SUCCPPL", Successors({{F.Mary, 100, "*2*" + plan + "*" + std::to_string(marys->ItemID())}}));
  p->SuccPplToBenef();
  p->Transfer();
  // This amount has to be booked first, or the zero checked at the end would prove nothing.
  ASSERT_DOUBLE_EQ(marys->TransIn->NomValByYear(2061), 200000);
  EXPECT_FALSE(F.Model->DoingRetPlanTransfer.Act);
  // Outside a transfer, naming the receiver withdraws what was transferred before.
  p->SpecProps().SetValue("SUCCPPL", Successors({{F.Mary, 100, "*2"}}));
  p->LoadTransItems(false);
  // Finding the receiver is not a plain read outside a transfer: after this load and lookup, the
  // 200,000 booked earlier is gone from Mary's plan.
  EXPECT_EQ(p->FindTransItem(F.Mary), marys);
  EXPECT_DOUBLE_EQ(marys->TransIn->NomValByYear(2061), 0);
}

TEST_F(RetPlanSuccessorsTest, TheEstateRunGivesTheChildrenBackInTheirOrder) {
  TRetPlan* p = PaulsPlan();
  p->SpecProps().SetValue("SUCCPPL", Successors({{F.Kid, 100, "*0"}}));
  p->SuccPplToBenef();
  // The pointers are copied before the run, so the comparison covers both the order and the
  // identity of the children.
  const std::vector<TFinItem*> before(p->Children.begin(), p->Children.end());
  p->CalcEstate();
  EXPECT_EQ(std::vector<TFinItem*>(p->Children.begin(), p->Children.end()), before);
  // A child in the right place could still point to another parent, so the links back are checked
  // as well.
  for (TFinItem* c : p->Children) EXPECT_EQ(c->Parent(), p);
}

// A disability savings plan takes no more than its lifetime room: what it refuses goes on to the
// next successor, or to the last successor as a lump sum.
class RetPlanTransferToRDSPTest : public MoreFixture {
protected:
  TCurDateGuard Date{std::int32_t(EncodeDate(2026, 5, 10))};
  TRDSP* KidsPlan() {
    fx.Kid->fDisabled = true;
    auto* r = Make<TRDSP>(more::kRDSP, fx.Kid);
    r->Beneficiary = fx.Kid;
    r->SetdtStart(EncodeDate(2020, 1, 1));
    r->SetdtEnd(fx.Kid->LifeExp);
    r->DisabilityStartYear = 2020;
    // With a lifetime limit of 200,000, the 170,000 paid in leaves exactly the room the transfer
    // tests count on.
    r->PastContrib.PutVal(2023, 170000);  // 30,000 of room left
    // The lifetime payments, the estate and the taxable parts the projection writes.
    if (!fx.Entry(retplans::kPlan)) AddRetPlanEntries(*fx.Chart);
    // These children are added before AfterLoaded(), so that the plan can bind them when it loads.
    fx.NewItem(retplans::Child(retplans::kPlan, retplans::kRetWD), r);
    for (const auto& e : fx.Entry(retplans::kPlanParts)->Children) fx.NewItem(e.get(), r);
    r->AfterLoaded();
    return r;
  }
  static double LumpSumOf(TRetPlan* p, std::int32_t Year, TParty* Who) {
    TPay* pay = p->LumpSumm ? p->LumpSumm->PayByYear(Year) : nullptr;
    if (!pay) return 0;
    for (int i = 0; i < pay->Count(); ++i)
      if (pay->Get(i)->Party == Who) return pay->NomVal() * pay->Get(i)->Share / 100;
    return 0;
  }
};

// A disability plan is a candidate for its beneficiary; one without a beneficiary is a candidate
// for its holder.
TEST_F(RetPlanTransferToRDSPTest, TheDisabilityPlanReceivesForItsBeneficiaryOrElseItsHolder) {
  TRDSP* r = KidsPlan();
  r->ItemOwners->Clear();
  r->ItemOwners->AddShare(fx.Mary, 2);  // Mary holds the plan for the kid
  TRetPlan* p = LoadedPlan(fx, retplans::kPlan, fx.Paul, {2058, 2059, 2060});
  p->SpecProps().SetValue("TransEntries", std::to_string(more::kRDSP));
  // The cast gives both list elements the same type, which the loop's initializer list needs.
  for (TParticipant* beneficiary : {fx.Kid, static_cast<TParticipant*>(nullptr)}) {
    SCOPED_TRACE(beneficiary ? "a beneficiary" : "no beneficiary");
    r->Beneficiary = beneficiary;
    p->LoadTransItems(false);
    // The list is loaded twice on the same plan and holds one entry each time, so loading replaces
    // the old candidates.
    ASSERT_EQ(p->TransItems.size(), 1u);
    EXPECT_EQ(p->TransItems[0].Item, r);
    EXPECT_EQ(p->TransItems[0].PartyID, std::to_string((beneficiary ? fx.Kid : fx.Mary)->ID));
    EXPECT_EQ(TModelData::RDSPBeneficiary(r), beneficiary);
  }
  // A plan of another class has no such beneficiary and gives null.
  EXPECT_EQ(TModelData::RDSPBeneficiary(p), nullptr);
}

// In the first case Kid is due 50,000: 30,000 fits and, with nobody following, 20,000 is paid to
// Kid. In the second, Kid is due half of 100,000; the 20,000 that does not fit joins Mary's 50,000
// and makes 70,000.
TEST_F(RetPlanTransferToRDSPTest, WhatTheDisabilityPlanRefusesIsCarriedOrPaidAsALumpSum) {
  const struct {
    const char* Name;
    double Value, KidShare;
    bool MaryFollows;
    double KidLumpSum, MaryLumpSum;
  } cases[] = {{"the last successor", 50000, 100, false, 20000, 0},
               {"carried to the next", 100000, 50, true, 0, 70000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case needs its own disability plan, because a transfer uses up the 30,000 of room.
    TRDSP* r = KidsPlan();
    ASSERT_TRUE(r && r->TransIn);
    TRetPlan* p = LoadedPlan(fx, retplans::kPlan, fx.Paul, {2058, 2059, 2060});
    p->Ownership->PayByYear(2060)->SetNomVal(c.Value);
    p->SpecProps().SetValue("TransEntries", std::to_string(more::kRDSP));
    TSharesList s;
    s.AddShare(fx.Kid, c.KidShare)->Props = "*2*" + std::to_string(more::kRDSP) + "*" + std::to_string(r->ItemID());
    if (c.MaryFollows) s.AddShare(fx.Mary, 100 - c.KidShare)->Props = "*0";
    p->SpecProps().SetValue("SUCCPPL", s.AsString());
    p->SuccPplToBenef();
    p->Transfer();
    TPay* in = r->TransIn->PayByYear(2061);
    ASSERT_NE(in, nullptr);
    EXPECT_DOUBLE_EQ(in->NomVal(), 30000);
    TStringList lines;
    lines.SetText(in->Props());
    // The line for the giving plan records what was accepted, not the larger share that was
    // offered.
    EXPECT_DOUBLE_EQ(StrToFloatDefDot(lines.Values(std::to_string(retplans::kPlan) + "," + std::to_string(p->ItemID())), 0),
                     30000);
    EXPECT_DOUBLE_EQ(LumpSumOf(p, 2061, fx.Kid), c.KidLumpSum);
    EXPECT_DOUBLE_EQ(LumpSumOf(p, 2061, fx.Mary), c.MaryLumpSum);
    // Nothing is lost: what the plan held went to the disability plan or as lump sums.
    EXPECT_DOUBLE_EQ(in->NomVal() + c.KidLumpSum + c.MaryLumpSum, c.Value);
  }
}

}  // namespace
}  // namespace zqtest
