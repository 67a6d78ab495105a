// The share redemptions and buy-backs of a corporate needs model.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQFnParty_Shares.h"
#include "items/core/ZQFnBalance.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCDiv.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/corporate/CorporateFixture.h"

using namespace zq;

namespace zqtest {
namespace shareredemptiontest {

// Builds a needs model beside its main plan, marks share holdings as redeemed or sold, and checks
// what the redemption calls leave in the items and in RedemptionSharesList. SharePlan holds both
// plans: holdings are made in fx, while the agreement that decides which marks survive is set on
// main and reached through ParentSolution. A redemption is marked on one item, a buy-back on two,
// tied by IRMainShareUID. Marks and agreement must be in place before FillShareRedemptionList
// runs, because it deletes items, resets marks and moves end dates while it fills the list.
constexpr std::int32_t kEvent = 2030;

// The model takes ownership; the returned pointer is for access alone. UIDs are 5000 + ID, so 310
// gives 5310. The life expectancy is 1 June of Dies, while the end dates expected below fall on 31
// December of that year.
TCorporation* AddCorp(TModelData& md, std::int32_t ID, int Dies) {
  auto c = std::make_unique<TCorporation>();
  c->ID = ID;
  c->UID = std::uint32_t(5000 + ID);
  c->fStatus = 1;
  c->fRelStatus = 150;
  c->fFirstName = "Corp" + std::to_string(ID);
  c->fBirthday = EncodeDate(2000, 6, 1);
  c->LifeExp = EncodeDate(Dies, 6, 1);
  // Taken before the move, which leaves c empty.
  TCorporation* raw = c.get();
  md.Participants.Add(std::unique_ptr<TParticipant>(std::move(c)));
  return raw;
}

// A corporate death-needs copy of a main plan, Paul the insured; both hold a second corporation
// (ID 310, last year 2080) after Corp1 (last year 2100).
struct SharePlan {
  // info is declared before fx, so it is filled by the time fx receives its address. The defaults
  // give a needs model with a parent; passing NEEDS_NONE or Parent = false removes one of the two
  // conditions.
  explicit SharePlan(TNeeds Needs = NEEDS_RJ_L, bool Parent = true)
      : info(Info(Needs)), fx(PROD_RJ, &info), main(PROD_RJ) {
    AddCorpNeedsEntries(*fx.Chart);
    Corp2 = AddCorp(*fx.Model, 310, 2080);
    AddCorp(*main.Model, 310, 2080);
    // Both plans get the same header, dated 1 May 2030, so that copy and main plan agree on the
    // event. Without needs neither has one.
    if (Needs != NEEDS_NONE) {
      fx.Model->AddInsNeedHdr(std::uint8_t(Needs), fx.Paul, EncodeDate(kEvent, 5, 1));
      main.Model->AddInsNeedHdr(std::uint8_t(Needs), main.Paul, EncodeDate(kEvent, 5, 1));
    }
    if (Parent) fx.Model->ParentSolution = main.Model.get();
    Class = fx.NewClass("");
  }
  // Static, because it runs in the initialiser list before any member of SharePlan exists.
  static TModelInfoRec Info(TNeeds Needs) {
    TModelInfoRec r;
    r.Needs = Needs;
    r.Party = 2;
    return r;
  }
  // The usual end, 2060, differs from the corporations' last years 2080 and 2100, so an end date
  // moved by the model shows in the result.
  TCCShares* Holding(TParticipant* Owner, int Start = 2020) { return fx.NewHolding(Class, Start, 2060, {{Owner, 100}}); }
  // Owner's buy-back of Bought.
  TCCShares* BuyBack(TParticipant* Owner, TCCShares* Bought) {
    // The two sides must agree: the buyer's item starts in the event year and points at the bought
    // one by UID, and the bought one carries the sale mark with the same count of 10.
    TCCShares* s = Holding(Owner, kEvent);
    s->IRType = SHAGR_BUY;
    s->IRCorpID = -1;
    s->IRCount = 10;
    s->IRMainShareUID = Bought->UID();
    Bought->IRType = SHAGR_SALE;
    Bought->IRYear = kEvent;
    Bought->IRCount = 10;
    return s;
  }
  // By the item's UID taken before the call that may free it: a freed item's address can be the
  // address of an item made after it.
  bool Holds(std::uint32_t Uid) const {
    for (int i = 0; i < fx.Model->Count(); ++i)
      if (fx.Model->Get(i)->UID() == Uid) return true;
    return false;
  }
  // The reference lets a case write the agreement straight into the main plan. Participant 300 has
  // to exist there as a corporation, since the cast result is used without a test.
  TCrpShAgr& MainAgr() { return dynamic_cast<TCorporation*>(main.Model->GetParticipantByID(300))->ShAgr; }
  TModelInfoRec info;
  CorporateFixture fx;
  CorporateFixture main;
  TCorporation* Corp2 = nullptr;
  TCorpShare* Class = nullptr;
};

// Each pass lacks one condition: first the needs with a parent present, then the parent with needs
// present. The value 42 tags the record, so a list cleared and filled again would not pass as the
// old one.
TEST(ShareRedemption, AMainPlanOrAModelWithoutParentKeepsItsList) {
  for (bool needsModel : {false, true}) {
    SCOPED_TRACE(needsModel);
    SharePlan p(needsModel ? NEEDS_RJ_L : NEEDS_NONE, !needsModel);
    TRedemptionSharesRecord r;
    r.WhyBuysID = 42;
    p.fx.Model->RedemptionSharesList.push_back(r);
    p.fx.Model->FillShareRedemptionList();
    ASSERT_EQ(p.fx.Model->RedemptionSharesList.size(), 1u);
    EXPECT_EQ(p.fx.Model->RedemptionSharesList[0].WhyBuysID, 42);
  }
}

// Paul has two holdings, one redeemed by Corp1 and one sold to Mary. Under SHAGR_REDEEM the first
// yields the single record, with Corp1 as buyer and Paul as seller; Mary's item is deleted and the
// sold holding loses its marks.
TEST(ShareRedemption, ARedeemingAgreementKeepsItsRedemptionsAndDropsTheBuyBacks) {
  SharePlan p;
  p.MainAgr().Agr = true;
  p.MainAgr().RdmTypeL = SHAGR_REDEEM;
  TCCShares* redeemed = p.Holding(p.fx.Paul);
  redeemed->IRType = SHAGR_REDEEM;
  redeemed->IRCorpID = p.fx.Corp->ID;
  redeemed->IRCount = 10;
  redeemed->IRYear = kEvent;
  TCCShares* bought = p.Holding(p.fx.Paul);
  TCCShares* buyBack = p.BuyBack(p.fx.Mary, bought);
  const std::uint32_t buyBackUid = buyBack->UID();
  p.fx.Model->FillShareRedemptionList();
  EXPECT_FALSE(p.Holds(buyBackUid));
  EXPECT_EQ(bought->IRType, SHAGR_NONE);
  EXPECT_EQ(bought->IRCount, 0);
  // The assertion ends the test on a wrong size, before element 0 is read.
  ASSERT_EQ(p.fx.Model->RedemptionSharesList.size(), 1u);
  const TRedemptionSharesRecord& r = p.fx.Model->RedemptionSharesList[0];
  EXPECT_EQ(r.RType, SHAGR_REDEEM);
  EXPECT_EQ(r.WhyBuysID, p.fx.Corp->ID);
  EXPECT_EQ(r.Count, 10);
  EXPECT_EQ(r.RedemYear, kEvent);
  EXPECT_EQ(r.ShareUID, redeemed->UID());
  EXPECT_EQ(r.FromWhymBuys, p.fx.Paul);
  EXPECT_EQ(r.SharesCompany, p.fx.Corp);
}

// The agreement is left unset, so the redemption mark is cleared and the holding runs on from 2060
// to the end of 2100, the last year of Corp1.
TEST(ShareRedemption, WithoutAnAgreementRedemptionsEndWithTheirCorporation) {
  SharePlan p;
  TCCShares* redeemed = p.Holding(p.fx.Paul);
  redeemed->IRType = SHAGR_REDEEM;
  redeemed->IRCorpID = p.fx.Corp->ID;
  redeemed->IRCount = 10;
  p.fx.Model->FillShareRedemptionList();
  EXPECT_EQ(redeemed->IRType, SHAGR_NONE);
  EXPECT_EQ(redeemed->dtEnd(), EncodeDate(2100, 12, 31));
  EXPECT_TRUE(p.fx.Model->RedemptionSharesList.empty());
}

TEST(ShareRedemption, UndoneCrossPurchasesEndWithTheSharesOwnCorporation) {
  // Corp1 ends in 2100, the corporation visited last (310) in 2080.
  for (bool crossPurchase : {false, true}) {
    SCOPED_TRACE(crossPurchase);
    SharePlan p;
    if (crossPurchase) {
      p.MainAgr().Agr = true;
      p.MainAgr().RdmTypeL = SHAGR_CRSPUR;
    }
    TCCShares* bought = p.Holding(p.fx.Paul);
    TCCShares* buyBack = p.BuyBack(p.fx.Mary, bought);
    const std::uint32_t buyBackUid = buyBack->UID();
    p.fx.Model->FillShareRedemptionList();
    // Mary's item survives exactly when the main plan has a cross-purchase agreement; otherwise
    // the purchase is undone on both sides.
    EXPECT_EQ(p.Holds(buyBackUid), crossPurchase);
    if (crossPurchase) {
      ASSERT_EQ(p.fx.Model->RedemptionSharesList.size(), 1u);
      const TRedemptionSharesRecord& r = p.fx.Model->RedemptionSharesList[0];
      EXPECT_EQ(r.RType, SHAGR_BUY);
      // For a purchase the record names the buyer in WhyBuysID but the seller's item in ShareUID.
      EXPECT_EQ(r.WhyBuysID, p.fx.Mary->ID);
      EXPECT_EQ(r.ShareUID, bought->UID());
    } else {
      EXPECT_EQ(bought->dtEnd(), EncodeDate(2100, 12, 31));
      EXPECT_EQ(bought->IRType, SHAGR_NONE);
      EXPECT_TRUE(p.fx.Model->RedemptionSharesList.empty());
    }
  }
}

// Here the buyer's end counts: the shares stop at the end of 2080 with Corp2, although they belong
// to Corp1's class and Corp1 lasts until 2100.
TEST(ShareRedemption, ACorporationsBuyBackWithoutABuyingAgreementEndsWithTheBuyer) {
  SharePlan p;
  TCCShares* bought = p.Holding(p.fx.Paul);
  TCCShares* buyBack = p.BuyBack(p.Corp2, bought);
  const std::uint32_t buyBackUid = buyBack->UID();
  // Replaces the -1 set by BuyBack, so that the item names a corporation as the buyer.
  buyBack->IRCorpID = p.Corp2->ID;
  p.fx.Model->FillShareRedemptionList();
  EXPECT_FALSE(p.Holds(buyBackUid));
  EXPECT_EQ(bought->dtEnd(), EncodeDate(2080, 12, 31));
  EXPECT_EQ(bought->IRType, SHAGR_NONE);
}

// InsBuyShares is handed Kid's item although the buyer is Mary. As the owner does not match, that
// item is deleted and a new one is made for Mary.
TEST(ShareRedemption, ABuyersItemOfSomeoneElseIsReplaced) {
  SharePlan p;
  TCCShares* sh = p.Holding(p.fx.Paul);
  sh->MaxNum = 100;
  TCCShares* kids = p.Holding(p.fx.Kid);
  const std::uint32_t kidsUid = kids->UID();
  p.fx.Model->InsBuyShares(p.fx.Paul, p.fx.Mary, sh, kids, kEvent, 40);
  EXPECT_FALSE(p.Holds(kidsUid));
  EXPECT_EQ(sh->IRType, SHAGR_SALE);
  EXPECT_EQ(sh->IRCount, 40);
  EXPECT_EQ(sh->dtEnd(), EncodeDate(kEvent, 12, 31));
  TCCShares* made = nullptr;
  // The new item is found by its link to the sold shares, since no pointer to it was kept.
  for (int i = 0; i < p.fx.Model->Count(); ++i)
    if (auto* s = ItemAs<TCCShares>(p.fx.Model->Get(i)); s && s->IRMainShareUID == sh->UID()) made = s;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->IRType, SHAGR_BUY);
  EXPECT_EQ(made->IRCorpID, -1);
  EXPECT_EQ(made->MaxNum, 40);
  EXPECT_EQ(made->CorpUid, sh->CorpUid);
  // The two sides do not meet on one date: the sold item ends with the sale year, while the bought
  // one starts on Paul's life expectancy date.
  EXPECT_EQ(made->dtStart(), p.fx.Paul->LifeExp);
  ASSERT_EQ(p.fx.Model->RedemptionSharesList.size(), 1u);
  EXPECT_EQ(p.fx.Model->RedemptionSharesList[0].WhyBuysID, p.fx.Mary->ID);
  EXPECT_EQ(p.fx.Model->RedemptionSharesList[0].Count, 40);
}

// The sale marks belong to both buy-backs together. Deleting the first leaves them, because the
// second still points at the same shares; deleting the second clears them and extends the shares
// to the end of 2100.
TEST(ShareRedemption, ABoughtItemKeepsItsMarksWhileAnotherBuyBackRemains) {
  SharePlan p;
  TCCShares* bought = p.Holding(p.fx.Paul);
  TCCShares* first = p.BuyBack(p.fx.Mary, bought);
  const std::uint32_t firstUid = first->UID();
  TCCShares* second = p.BuyBack(p.fx.Kid, bought);
  p.fx.Model->DelBuyShares(first, bought);
  EXPECT_FALSE(p.Holds(firstUid));
  EXPECT_EQ(bought->IRType, SHAGR_SALE);
  p.fx.Model->DelBuyShares(second, bought);
  EXPECT_EQ(bought->IRType, SHAGR_NONE);
  EXPECT_EQ(bought->IRCount, 0);
  EXPECT_EQ(bought->dtEnd(), EncodeDate(2100, 12, 31));
}

// The two cases post identical balance lines and differ in the employee count alone, which puts
// the limit between 5 and 6.
TEST(ShareRedemption, AHoldingCorporationCountsSmallBusinessIncomeOnlyWithFewEmployees) {
  const struct {
    std::int32_t Employees;
    bool Want;
  } cases[] = {{5, true}, {6, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Employees);
    SharePlan p;
    p.fx.Corp->fHolding = true;
    p.fx.Corp->fNumEmpl = c.Employees;
    p.fx.Model->Balance->SummOrAdd("T125s8141", 2030, p.fx.Corp->ID, 100);
    p.fx.Model->Balance->SummOrAdd("T125s8299", 2030, p.fx.Corp->ID, 500);
    EXPECT_EQ(p.fx.Model->CorpHoldingInYear(p.fx.Corp, 2030), c.Want);
  }
  SharePlan none;
  none.fx.Corp->fHolding = true;
  EXPECT_TRUE(none.fx.Model->CorpHoldingInYear(none.fx.Corp, 2030));  // no balance: the setting
}

// Without holders the answer is the corporation's own OutputUntil, 2077. Once Paul and Mary hold
// shares it is 2065, so the holders' year replaces the output year even when it is earlier.
TEST(ShareRedemption, TheLastShareholderYearIsTheLastHoldersLifeExpectancy) {
  SharePlan p;
  p.fx.Corp->OutputUntil = 2077;
  EXPECT_EQ(p.fx.Model->CorporationLastShareholderYear(p.fx.Corp), 2077);
  p.Holding(p.fx.Paul);
  p.Holding(p.fx.Mary);
  EXPECT_EQ(p.fx.Model->CorporationLastShareholderYear(p.fx.Corp), 2065);
}

TEST(ShareRedemption, AnEditedListGoesBackIntoTheSharesWithTheRedemptionCash) {
  SharePlan p;
  TCCShares* sh = p.Holding(p.fx.Paul);
  sh->MaxNum = 100;
  TCDiv* cash = p.fx.NewDividends(IREDEM_CASH, "", p.fx.Classes.RedemptionCash);
  TRedemptionSharesRecord r;
  r.WhyBuysID = p.fx.Mary->ID;
  r.Count = 25;
  r.ShareValue = 4;
  r.RedemYear = kEvent + 1;
  r.RType = SHAGR_BUY;
  r.ShareUID = sh->UID();
  // The cash comes from the second list and not from count times value, which would be 25 * 4 =
  // 100. Corporation 999 is not in the plan, and its entry must not disturb the rest.
  p.fx.Model->LoadShareRedemptionData({r}, {{p.fx.Corp->ID, 1234}, {999, 1}});
  EXPECT_EQ(sh->IRType, SHAGR_SALE);
  EXPECT_EQ(sh->IRCorpID, p.fx.Mary->ID);
  EXPECT_EQ(sh->IRCount, 25);
  EXPECT_EQ(sh->dtEnd(), EncodeDate(kEvent + 1, 12, 31));
  TCCShares* buyer = nullptr;
  for (int i = 0; i < p.fx.Model->Count(); ++i)
    if (auto* s = ItemAs<TCCShares>(p.fx.Model->Get(i)); s && s->IRMainShareUID == sh->UID()) buyer = s;
  ASSERT_NE(buyer, nullptr);
  EXPECT_EQ(buyer->IRType, SHAGR_BUY);
  EXPECT_EQ(buyer->MaxNum, 25);
  EXPECT_EQ(buyer->IRCorpID, 0);  // a person buys
  // The cash is paid in the event year 2030, although the record's redemption year is 2031.
  EXPECT_EQ(cash->PaySumByYear(kEvent), 1234);

  // Written again, the same buyer's item is reused.
  p.fx.Model->FillSharesFromShareRedemptionList();
  int buyers = 0;
  for (int i = 0; i < p.fx.Model->Count(); ++i)
    if (auto* s = ItemAs<TCCShares>(p.fx.Model->Get(i)); s && s->IRMainShareUID == sh->UID()) ++buyers;
  EXPECT_EQ(buyers, 1);

  TRedemptionSharesList rl;
  std::vector<TCorpRedeemShVal> values;
  // Without this agreement a fill would undo Mary's purchase, as the cross-purchase case shows, so
  // it is set before the data is read back.
  p.MainAgr().Agr = true;
  p.MainAgr().RdmTypeL = SHAGR_CRSPUR;
  p.fx.Model->FillShareRedemptionData(rl, values);
  ASSERT_EQ(rl.size(), 1u);
  EXPECT_EQ(rl[0].RType, SHAGR_BUY);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].CorpID, p.fx.Corp->ID);
  EXPECT_EQ(values[0].RedeemValue, 1234);
}

TEST(ShareRedemption, ACorporationCouldBuyThroughTheCorporationsItHoldsSharesIn) {
  SharePlan p;
  TCorporation* corp3 = AddCorp(*p.fx.Model, 320, 2090);
  // Holding puts its items in the one shared class, so CorpUid is overwritten to say whose shares
  // they are.
  auto holding = [&](TParticipant* Owner, TParticipant* Of) {
    TCCShares* s = p.Holding(Owner);
    s->CorpUid = Of->UID;
    return s;
  };
  holding(p.fx.Paul, p.fx.Corp);     // Paul holds Corp1
  holding(p.fx.Corp, p.Corp2);       // Corp1 holds Corp2
  holding(corp3, p.Corp2);           // Corp3 holds Corp2 too
  EXPECT_TRUE(p.fx.Model->CorpCouldBuyPersonShares(p.fx.Paul, p.Corp2));
  // Corp3 is not held by Paul at any level; it is linked through Corp2, which both Corp1 and Corp3
  // hold. Corp1 itself is refused in the next check, being the corporation Paul holds directly.
  EXPECT_TRUE(p.fx.Model->CorpCouldBuyPersonShares(p.fx.Paul, corp3));
  EXPECT_FALSE(p.fx.Model->CorpCouldBuyPersonShares(p.fx.Paul, p.fx.Corp));
  EXPECT_FALSE(p.fx.Model->CorpCouldBuyPersonShares(p.fx.Mary, p.Corp2));  // holds nothing
}

}  // namespace shareredemptiontest
}  // namespace zqtest
