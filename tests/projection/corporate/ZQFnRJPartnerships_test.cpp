// What a corporation's holdings of another plan corporation's shares bring into its lines: the
// value of common shares, buys, sells, redemptions and gains (non-growth gains at their whole
// amount).
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "foundation/ZQFnDecl.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "items/more/ZQFnPartInt.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJHolders.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// Accounts that both plan structs below create in the balance by name, each with a 2024 row,
// before the run context maps its lines to accounts. A test that reads a further line has to make
// sure its account and row exist in the same way.
constexpr TAcNum kHoldingLines[] = {anA1,    anA1_PC,   anTsCVAL_BV_A, anE1,      anE1_PC,   anE1_PC_P, anI1,
                                    anI1_PC, anI1_PC_S, anREDEEM,      anT6sA,    anT6sA50,  anT125s8211, anCDAI,
                                    anLRIPI, anGRIPI,   anLRIPIRDM,    anT125s8096, anT784,  anT3s430,  anT784CC,
                                    anT3s260, anT3s240CC, anT3s250};

// Corporation 303 holds shares of the fixture's corporation (300), whose value per share in 2024
// is 7; the holding's 2024 record has 10 shares at an average cost of 4, all of them 303's.
struct HoldingPlan {
  // Declared first and so destroyed last: the context below works on this fixture's model, and the
  // raw pointers lead to objects that the model or the context keeps.
  CorporateFixture fx{PROD_RJ};
  TCorporation* holder = nullptr;
  TCCShares* holding = nullptr;
  std::unique_ptr<TCorpRunContext> c;
  TPCSharesYear* rec = nullptr;

  // The order of the steps matters. The participant, the holding and the balance rows are there
  // before the context is built on the model, the year is set before values are entered, and the
  // holder becomes the current party before its share details are added.
  explicit HoldingPlan(const std::string& Terms) {
    auto p = std::make_unique<TCorporation>();
    p->ID = 303;
    p->UID = 5303;
    p->fStatus = 1;
    p->fRelStatus = 150;
    p->fBirthday = EncodeDate(2000, 1, 1);
    p->LifeExp = EncodeDate(2100, 1, 1);
    // Taken before the move on the next line, which leaves p empty; from then on the model owns
    // the corporation.
    holder = p.get();
    fx.Model->Participants.Add(std::unique_ptr<TParticipant>(std::move(p)));
    holding = fx.NewHolding(fx.NewClass(Terms), 2020, 2040, {{holder, 100}});
    for (TAcNum l : kHoldingLines) fx.Model->Balance->FindOrAdd(AcNumNames[l])->FindOrAdd(2024);
    c = std::make_unique<TCorpRunContext>(fx.Model.get());
    c->MapCorpLineAccounts(true);
    // The lines a run writes get their 2024 row as well, through the accounts just mapped.
    for (TAcNum l : WrittenLines()) c->Lines.Account(l)->FindOrAdd(2024);
    c->YearCalc = 2024;
    c->Lines.SetYear(2024);
    // The value per share belongs to the issuer's record, not the holder's: the holding is worth
    // the issuer's 7 times the holder's own 10 shares.
    TPValRec* issuer = c->FindPartyValRec(fx.Corp);
    // The chart needs the pool entries before an item of the kCorpValue entry can be made from it.
    AddCorpPoolEntries(*fx.Chart);
    issuer->CorpValue = ItemAs<TCorpValue>(fx.NewItem(corppools::kCorpValue));
    fx.AddPay(issuer->CorpValue, 2024, 7);
    c->SetCurrentParty(holder);
    // The detail of this one holding, with a single year record put straight into its list instead
    // of being worked out from buys and sells. rec points at the record itself, so it stays good
    // when a test adds a second detail.
    auto& d = c->aCCShareDtl.emplace_back(std::make_unique<TCCShareDtl>(holding));
    rec = d->lTTL->emplace_back(std::make_unique<TPCSharesYear>(nullptr, 2024)).get();
    rec->Number = 10;
    rec->AvCost = 4;
    rec->slOwners->AddShare(holder, 100);
  }
  // Enters an amount of money for the holder, unlike the 100 in slOwners, which is a percentage.
  // The list is passed as its owning pointer, so that the callee can work on the record's own
  // list.
  void Add(std::unique_ptr<TSharesList>& sl, double v) { TPCSharesYear::AddOneToAbsSl(sl, holder, v); }
  double Line(TAcNum l) { return c->LineValue(l, 0); }
};

// The tests rely on two effects of these terms: the holding gets a value line, and its gains go to
// the lines as entered. With the preferred terms below there is no value line and gains are
// grossed up.
constexpr const char* kCommonTerms = ";;1;1;1000;1;10;10;0;0;0;0;1";
constexpr const char* kPreferredTerms = ";;2;2;200;0;5;5;0;0;0;0;0";

TEST(CorpConnectedShareholdings, CommonSharesValueBuysSellsRedemptionsAndGains) {
  // Both runs must give the same lines, with one exception: the gains reach anT125s8211 in the
  // first run only.
  for (bool firstRun : {true, false}) {
    SCOPED_TRACE(firstRun ? "first run" : "second run");
    HoldingPlan p(kCommonTerms);
    // The amounts all differ, so a list that lands on the wrong line shows up as a wrong number.
    p.Add(p.rec->slBuy, 50);
    p.Add(p.rec->slSell, 40);
    p.Add(p.rec->slRdm, 20);
    p.Add(p.rec->slCG, 30);
    p.Add(p.rec->slCG50, 12);
    CorpConnectedShareholdings(*p.c, firstRun);
    // 10 shares at the issuer's 7 make 70; the average cost of 4 plays no part here.
    for (TAcNum l : {anA1, anA1_PC, anTsCVAL_BV_A}) EXPECT_DOUBLE_EQ(p.Line(l), 70);
    for (TAcNum l : {anE1, anE1_PC, anE1_PC_P}) EXPECT_DOUBLE_EQ(p.Line(l), 50);
    for (TAcNum l : {anI1, anI1_PC, anI1_PC_S}) EXPECT_DOUBLE_EQ(p.Line(l), 40);
    EXPECT_DOUBLE_EQ(p.Line(anREDEEM), 20);
    // Both gain lists together, 30 + 12, while anT6sA50 below takes the 12 of slCG50 alone.
    EXPECT_DOUBLE_EQ(p.Line(anT6sA), 42);
    EXPECT_DOUBLE_EQ(p.Line(anT6sA50), 12);
    EXPECT_DOUBLE_EQ(p.Line(anT125s8211), firstRun ? 42 : 0);
    TPay* o = p.holding->Ownership->PayByYear(2024);
    ASSERT_NE(o, nullptr);
    // Number of shares, average cost and value: the run also stores the year on the holding's
    // ownership item, not just on the lines.
    EXPECT_EQ(o->Props(), "10,4,70");
  }
}

// The whole amount is the entered gain divided by the inclusion rate. At 0.5 the 30 becomes 60 and
// the 15 becomes 30, so anT6sA gets 90 and anT6sA50 gets 30.
TEST(CorpConnectedShareholdings, NonGrowthGainsAtTheirWholeAmountAndNoValueLine) {
  HoldingPlan p(kPreferredTerms);
  p.Add(p.rec->slCG, 30);
  p.Add(p.rec->slCG50, 15);
  p.fx.Model->SetCGRATE(2024, 0.5);
  CorpConnectedShareholdings(*p.c, true);
  // The record still has 10 shares and the issuer still has a value of 7, so a 70 here would mean
  // the terms were not looked at.
  EXPECT_DOUBLE_EQ(p.Line(anA1), 0);
  EXPECT_DOUBLE_EQ(p.Line(anT6sA50), 30);
  EXPECT_DOUBLE_EQ(p.Line(anT6sA), 60 + 30);
  EXPECT_DOUBLE_EQ(p.Line(anT125s8211), 60 + 30);
}

// A rate of 0 cannot be divided by, so the gain of 30 goes to the line unchanged.
TEST(CorpConnectedShareholdings, NonGrowthGainWithoutAnInclusionRateStaysAsItIs) {
  HoldingPlan p(kPreferredTerms);
  p.Add(p.rec->slCG, 30);
  p.fx.Model->SetCGRATE(2024, 0);
  // Makes sure the model hands back the 0 and not some default rate; otherwise the expectation
  // below would not cover the division by zero.
  ASSERT_EQ(p.fx.Model->GetCGRATE(2024), 0);
  CorpConnectedShareholdings(*p.c, true);
  EXPECT_DOUBLE_EQ(p.Line(anT6sA), 30);
}

// Two ways to get nothing: the holding has no record for the calculated year, or the current party
// is not among the record's owners.
TEST(CorpConnectedShareholdings, NothingWithoutTheYearsRecordOrForAnotherHolder) {
  HoldingPlan p(kCommonTerms);
  p.Add(p.rec->slBuy, 50);
  p.rec->Year = 2023;  // no record of 2024
  CorpConnectedShareholdings(*p.c, true);
  EXPECT_DOUBLE_EQ(p.Line(anE1), 0);
  p.rec->Year = 2024;
  // The record is back in 2024, but now the issuer itself is the current party. The 50 belongs to
  // 303, and running the issuer must not write it to 303's line.
  p.c->SetCurrentParty(p.fx.Corp);
  CorpConnectedShareholdings(*p.c, true);
  EXPECT_DOUBLE_EQ(p.c->LineValueOfParty(anE1, 303, 0), 0);
}

// No dividends are entered, only redemption amounts: 40 goes to anCDAI, 15 to both anLRIPI and
// anLRIPIRDM, and the sum of 55 to anT125s8096.
TEST(CorpReceivedFromConnected, AClassWithoutSharesPaysOnlyItsRedemptionAmounts) {
  HoldingPlan p(kCommonTerms);
  p.Add(p.rec->slRdmCDATG, 40);
  p.Add(p.rec->slRdmLRIPTG, 15);
  CorpReceivedFromConnected(*p.c, true);
  EXPECT_DOUBLE_EQ(p.Line(anCDAI), 40);
  EXPECT_DOUBLE_EQ(p.Line(anLRIPI), 15);
  EXPECT_DOUBLE_EQ(p.Line(anLRIPIRDM), 15);
  EXPECT_DOUBLE_EQ(p.Line(anT125s8096), 55);
  // The same 55 is also kept on the party's record, apart from the line.
  EXPECT_DOUBLE_EQ(p.c->ValRec->Y.v8096SecondPass, 55);
  // The value of the shares is the work of CorpConnectedShareholdings, which is not called here.
  EXPECT_DOUBLE_EQ(p.Line(anA1), 0);
}

// Both holdings lead to the same issuer. Its amounts must be taken once per corporation and not
// once per class, or the 100 would arrive as 200 and the 30 as 60.
TEST(CorpReceivedFromConnected, TwoClassesOfOneConnectedCorporationCountItOnce) {
  HoldingPlan p(kCommonTerms);
  p.holding->isCorpConnected = true;
  TCCShares* second = p.fx.NewHolding(p.fx.NewClass(kPreferredTerms), 2020, 2040, {{p.holder, 100}});
  second->isCorpConnected = true;
  p.c->aCCShareDtl.emplace_back(std::make_unique<TCCShareDtl>(second));
  // These are the issuer's own lines, hence its ID. The holder's run picks them up: anT784 goes to
  // anT3s260, anT3s430 to anT3s250 and anT784CC to v3s2GMax.
  p.c->Lines.SetVal(anT784, p.fx.Corp->ID, 100);
  p.c->Lines.SetVal(anT3s430, p.fx.Corp->ID, 30);
  p.c->Lines.SetVal(anT784CC, p.fx.Corp->ID, 7);
  CorpReceivedFromConnected(*p.c, false);
  EXPECT_DOUBLE_EQ(p.Line(anT3s260), 100);
  EXPECT_DOUBLE_EQ(p.Line(anT3s250), 30);
  EXPECT_DOUBLE_EQ(p.c->ValRec->P.v3s2GMax, 7);
  EXPECT_DOUBLE_EQ(p.Line(anT125s8096), 0);  // the second run leaves the income-statement line
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

// The fixture's corporation holds an interest in the fixture's joint venture, whose value per
// unit in 2024 is 3 (unless the venture has no value item); the interest's 2024 record has 25
// units.
struct InterestPlan {
  // First for the same reason as in HoldingPlan: the context and the raw pointers depend on it.
  CorporateFixture fx{PROD_RJ};
  TRJPartInt* pi = nullptr;
  std::unique_ptr<TCorpRunContext> c;
  TPCSharesYear* rec = nullptr;

  // The flag changes two things, the venture's fRelStatus and whether it has a value item, so the
  // two tests differ in both.
  explicit InterestPlan(bool VentureValued) {
    AddCorpInterestEntries(*fx.Chart);
    AddCorpPoolEntries(*fx.Chart);
    fx.JV->fRelStatus = VentureValued ? 161 : 160;
    pi = ItemAs<TRJPartInt>(fx.NewBound(fx.Entry(corpint::kRJPartInt), 2020, 2040, {{fx.Corp, 100}}));
    pi->ItemOwners = std::make_unique<TItemOwners>();
    pi->ItemOwners->AddShare(fx.Corp, 2);
    // The owner is written as a property and only then decoded; DecodeSpecProps works from what is
    // stored at the time it is called.
    pi->SpecProps().SetValue("OWN", std::to_string(fx.Corp->ID));
    pi->DecodeSpecProps();
    // The interest finds its venture by UID, whereas the lines and the value records go by ID or
    // party.
    pi->CorpUid = fx.JV->UID;
    for (TAcNum l : kHoldingLines) fx.Model->Balance->FindOrAdd(AcNumNames[l])->FindOrAdd(2024);
    for (TAcNum l : {anA1_JP, anB27s200, anB27sMPPD}) fx.Model->Balance->FindOrAdd(AcNumNames[l])->FindOrAdd(2024);
    c = std::make_unique<TCorpRunContext>(fx.Model.get());
    c->MapCorpLineAccounts(true);
    for (TAcNum l : WrittenLines()) c->Lines.Account(l)->FindOrAdd(2024);
    c->YearCalc = 2024;
    c->Lines.SetYear(2024);
    TPValRec* jv = c->FindPartyValRec(fx.JV);
    if (VentureValued) {
      jv->CorpValue = ItemAs<TCorpValue>(fx.NewItem(corppools::kCorpValue));
      fx.AddPay(jv->CorpValue, 2024, 3);
    }
    // Set whether or not the venture is valued, so that the test without a value item has an
    // amount that could wrongly be passed on.
    c->Lines.SetVal(anB27sMPPD, fx.JV->ID, 400);
    c->SetCurrentParty(fx.Corp);
    auto& d = c->aPartIntDtl.emplace_back(std::make_unique<TPartIntDtl>(pi));
    rec = d->lTTL->emplace_back(std::make_unique<TPCSharesYear>(nullptr, 2024)).get();
    rec->Number = 25;
    rec->slOwners->AddShare(fx.Corp, 100);
  }
  double Line(TAcNum l) { return c->LineValue(l, 0); }
};

// The 25 units at 3 give 75 on both anA1 and anA1_JP, and the cash-flow buy of 80 goes to anE1.
TEST(CorpPartnershipInterests, ValueAndTheVenturesLinesByTheUnitsHeld) {
  InterestPlan p(true);
  TPCSharesYear::AddOneToAbsSl(p.rec->slCFBuy, p.fx.Corp, 80);
  CorpPartnershipInterests(*p.c, false);
  EXPECT_DOUBLE_EQ(p.Line(anA1), 75);
  EXPECT_DOUBLE_EQ(p.Line(anA1_JP), 75);
  EXPECT_DOUBLE_EQ(p.Line(anE1), 80);
  EXPECT_DOUBLE_EQ(p.Line(anB27s200), 100);  // 400 x 25 %
  // The middle figure is the value per unit, 3; for a shareholding the same place holds the
  // average cost.
  EXPECT_EQ(p.pi->Ownership->PayByYear(2024)->Props(), "25,3,75");
}

// The 25 units, the buy of 80 and the venture's 400 are all present, yet none of them reaches the
// partner's lines.
TEST(CorpPartnershipInterests, AVentureWithoutAValueItemGivesItsPartnersNothing) {
  InterestPlan p(false);
  TPCSharesYear::AddOneToAbsSl(p.rec->slCFBuy, p.fx.Corp, 80);
  CorpPartnershipInterests(*p.c, false);
  for (TAcNum l : {anA1, anE1, anB27s200}) EXPECT_DOUBLE_EQ(p.Line(l), 0);
}

}  // namespace
}  // namespace zqtest
