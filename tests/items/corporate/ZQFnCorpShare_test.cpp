/*
 * Checks the terms of a share class and the class item built on them: text forms, share counts,
 * cash from issues and redemptions, and redemptions made automatically. TCrpShr holds the type,
 * class, number and prices read from one delimited text, and TCorpShare combines those terms with
 * its sale, redemption and exchange lists and its yearly additions. Tests that need an item build
 * their own CorporateFixture, so no state passes between them. They fill the lists directly, then
 * query counts, call Calculate to write the Income and Redemption children, or encode and decode
 * the settings.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/QvUtils.h"
#include "platform/ZQException.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace {

using namespace zq;
using zqtest::CorporateFixture;

// Common shares of class A: 100 issued at 10, priced 12.
const char* const kClassCommonA = ";1;1;100;1;12;10;0;0;0;0;1";

// The kind is PCSOP_SELL even for operations that tests put in aRedeem or aExchange, so a test
// that depends on the kind in memory must set OpType itself. Holders are pairs of id and number,
// as in "7:4|8:6".
TPCSharesOpRec ClassOp(TDateTime date, double num, double price, const std::string& holders = "") {
  TPCSharesOpRec op = CorporateFixture::Op(PCSOP_SELL, date, num, price);
  op.ShareholdersList = holders;
  return op;
}

TEST(CrpShr, TextFormRoundTripsAndOldTextsDeriveParticipation) {
  TCrpShr t;
  // The first character sets the delimiter, so the same Decode reads this text and the comma texts
  // below.
  t.Decode(kClassCommonA);
  EXPECT_EQ(t.ShareType(), SHRTYPE_COMMON);
  EXPECT_EQ(t.ShareClass(), SHRCLS_A);
  EXPECT_DOUBLE_EQ(t.FNum, 100);
  EXPECT_DOUBLE_EQ(t.Price, 12);
  EXPECT_DOUBLE_EQ(t.IssPrice(), 10);
  EXPECT_TRUE(t.isVoting && t.isParticipating);
  // Encode puts one more delimiter in front than the decoded text had, hence the added semicolon.
  EXPECT_EQ(t.Encode(';'), std::string(";") + kClassCommonA);
  EXPECT_EQ(t.GetName(), "Common / A");
  const TCrpShr copy = *t.Clone();
  EXPECT_EQ(copy.Encode(','), ",,1,1,100,1,12,10,0,0,0,0,1");

  // Ten fields: written before participation was stored.
  struct Case {
    const char* text;
    bool participates;
  } cases[] = {
      {",1,0,10,0,1,1,0,0,0,0", true},   // common
      {",9,0,10,0,1,1,1,0,0,0", false},  // special, convertible
      {",9,0,10,0,1,1,0,0,0,0", true},   // special, not convertible
      {",2,0,10,0,1,1,0,0,0,0", false},  // preferred
      {",2,0,10,0,1,1,0,0,0,0,1", true}, // eleven fields: as stored
  };
  // With ten fields the participation comes from the type, and for a special share also from the
  // convertible flag in the seventh field; an eleventh field overrides both, as the last preferred
  // case shows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TCrpShr x;
    x.Decode(c.text);
    EXPECT_EQ(x.isParticipating, c.participates);
  }
  // A damaged text keeps what was read before the fault.
  TCrpShr d;
  // The fourth field cannot be read, so decoding stops there: the 7 in the price position is not
  // used and Price stays 0.
  d.Decode(";1;2;50;x;7");
  EXPECT_EQ(d.ShareClass(), SHRCLS_B);
  EXPECT_DOUBLE_EQ(d.FNum, 50);
  EXPECT_DOUBLE_EQ(d.Price, 0);
}

TEST(CrpShr, SettersGuardTheTypeAndClass) {
  TCrpShr t;
  t.SetShareTypeName("convertible pfd");
  EXPECT_EQ(t.ShareType(), SHRTYPE_CPREF);
  t.SetShareClassName("c");
  EXPECT_EQ(t.ShareClass(), SHRCLS_C);
  // An unknown class name falls back to Z, whereas an unknown type name, tried next, throws.
  t.SetShareClassName("??");
  EXPECT_EQ(t.ShareClass(), SHRCLS_Z);
  // The inner catch checks the message and rethrows, because EXPECT_THROW sees only the exception
  // type.
  EXPECT_THROW(
      {
        try {
          t.SetShareTypeName("Ordinary");
        } catch (const Exception& e) {
          EXPECT_STREQ(e.what(), "Wrong Shares Type Name");
          throw;
        }
      },
      Exception);
  // Changing the type to rights also drops the class C set above; from then on a real class is
  // refused.
  t.SetShareType(SHRTYPE_RIGHTS);
  EXPECT_EQ(t.ShareClass(), SHRCLS_NONE);
  try {
    t.SetShareClass(SHRCLS_A);
    // Reached only if the setter did not throw; without it the test would pass silently in that
    // case.
    ADD_FAILURE() << "a class on rights was accepted";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Wrong Shares Class");
  }
  // A non-growth class priced at its issue price follows a new issue price; another price stays.
  TCrpShr p;
  p.SetShareType(SHRTYPE_PREF);
  p.SetIssPrice(10);
  p.Price = 10;
  // Price equals the old issue price of 10, so it moves to 20 with it. The later 25 differs from
  // 20 and survives the change to 30.
  p.SetIssPrice(20);
  EXPECT_DOUBLE_EQ(p.Price, 20);
  p.Price = 25;
  p.SetIssPrice(30);
  EXPECT_DOUBLE_EQ(p.Price, 25);
  EXPECT_TRUE(p.IsNonGrowth());
  EXPECT_FALSE(p.IsAsCommon());
}

TEST(CorpShare, AClassWithoutTermsCountsNothingAndOnlyClearsItsChildren) {
  CorporateFixture f(PROD_RJ);
  TCorpShare* c = f.NewClass("");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ItemClass(), TCorpShare::ClassInfo());
  ASSERT_NE(c->Income, nullptr);
  ASSERT_NE(c->Redemption, nullptr);
  // Gives Calculate a pay to remove, so the empty list afterwards shows that it was cleared.
  f.AddPay(c->Income, 2025, 10, {{f.Corp, 100}});
  c->aSell = {ClassOp(EncodeDate(2025, 1, 1), 10, 10)};
  EXPECT_EQ(c->NumInDate(EncodeDate(2030, 1, 1)) + c->NumInYear(2030) + c->ValInYear(2030) + c->ValueInYear(2030), 0);
  EXPECT_EQ(c->DisplayName() + c->ShortName(), "");
  c->Calculate();
  EXPECT_TRUE(c->Income->Pays()->Empty());
  EXPECT_TRUE(c->Redemption->Pays()->Empty());
}

TEST(CorpShare, CountsAndValuesFollowTheOperations) {
  CorporateFixture f(PROD_RJ);
  TCorpShare* c = f.NewClass(kClassCommonA);
  EXPECT_EQ(c->DisplayName(), "Common | A");
  EXPECT_EQ(c->ShortName(), "Common A");
  c->NotifyEdit();
  EXPECT_EQ(c->Name(), "Common / A");
  // A redemption larger than the shares out floors at 0 before a later issue counts.
  TPCSharesOpRec red = ClassOp(EncodeDate(2025, 6, 1), 150, 10);
  c->aRedeem = {red};
  c->aSell = {ClassOp(EncodeDate(2026, 6, 1), 50, 10)};
  EXPECT_DOUBLE_EQ(c->NumInDate(EncodeDate(2027, 1, 1)), 0);
  EXPECT_DOUBLE_EQ(c->NumInYear(2027), 0);
  // This date lies before both operations, so only the 100 shares of the terms count.
  EXPECT_DOUBLE_EQ(c->NumInDate(EncodeDate(2025, 1, 1)), 100);

  // An exchange set to sell automatically changes neither the count nor the paid-in value.
  c->aRedeem.clear();
  c->aSell.clear();
  // An addition counts from its year on: 2025 stays at 100, while 2026 and the later years start
  // from 120.
  c->CSAdditions.PutVal(2026, 20);
  TPCSharesOpRec ex = ClassOp(EncodeDate(2025, 3, 1), 30, 10);
  ex.AutoSell = true;
  c->aExchange = {ex};
  EXPECT_DOUBLE_EQ(c->NumInYear(2025), 100);
  EXPECT_DOUBLE_EQ(c->NumInYear(2026), 120);
  EXPECT_DOUBLE_EQ(c->ValInYear(2025), 10);
  // Without the automatic sale the 30 exchanged shares join the 100, and the value is the new
  // count times the price of 12.
  c->aExchange[0].AutoSell = false;
  EXPECT_DOUBLE_EQ(c->NumInYear(2025), 130);
  EXPECT_DOUBLE_EQ(c->ValueInYear(2025), 130 * 12);

  // Shares redeemed in the last month still count in their year.
  c->aExchange.clear();
  c->aRedeem = {ClassOp(EncodeDate(2028, 12, 31), 40, 10)};
  EXPECT_DOUBLE_EQ(c->NumInYear(2028), 80);
  // The 120 shares less the 40 redeemed on 31 December give 80 above; with 12 as the closing month
  // that redemption is left out and 120 remain.
  EXPECT_DOUBLE_EQ(c->NumInYearExcludingEndYearRedemptions(2028, 12), 120);
}

TEST(CorpShare, OperationTextsRoundTripAndDamagedOnesKeepWhatWasRead) {
  TPCSharesOpRec op = ClassOp(EncodeDate(2025, 6, 1), 12.5, 3.25, "17:10|18:2.5");
  op.UID = 123456;
  op.Com = 1.5;
  op.DspType = DSPTRANSIND;
  op.DspPartyID = 3;
  op.PriceAuto = true;
  op.Props = "P";
  op.MarketValue = 4.5;
  op.EstateFreeze = true;
  op.BuyUID = 99;
  op.ParticipantsList = "x";
  op.TreatAsDivOrder = 12;
  op.TreatAsDivCDAPercent = 2500;
  op.TreatAsDivGRIPPercent = 5000;
  op.TreatAsDivLRIPPercent = 100;
  op.ExchangeIssue = true;
  op.ACB = 7.75;
  const std::string text = TCorpShare::EncodeOp(op);
  // 28 commas mean 29 fields. The holders list separates its pairs with "|", so it adds no comma
  // to the count.
  EXPECT_EQ(std::count(text.begin(), text.end(), ','), 28);
  TPCSharesOpRec back;
  TCorpShare::DecodeOp(text, back);
  // Comparing the texts covers all the encoded fields at once.
  EXPECT_EQ(TCorpShare::EncodeOp(back), text);
  EXPECT_EQ(back.GetShareholderNum(18), 2.5);

  struct Case {
    const char* text;
    double num, price, market;
    std::uint32_t uid;
  } cases[] = {
      {"1.5,45000,10,2,3", 10, 3, 3, 0},        // a UID with "." reads 0; the market value follows the price
      {"A,45000,10,2,3,0,30,0,0,0,,,0,0,,", 10, 3, 3, 10},  // an empty market value: the price
      {"A,45000,10,2,3,0,30,0,0,0,,,0,0,,9", 10, 3, 9, 10},
      {"A,45000,x,2,3", 0, 0, 0, 10},           // stops at the number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new record for each case, so a number, price or market value of 0 in the last case is one
    // that decoding never reached. There the UID "A", which reads as 10, was already stored.
    TPCSharesOpRec r;
    TCorpShare::DecodeOp(c.text, r);
    EXPECT_EQ(r.UID, c.uid);
    EXPECT_DOUBLE_EQ(r.Num, c.num);
    EXPECT_DOUBLE_EQ(r.Price, c.price);
    EXPECT_DOUBLE_EQ(r.MarketValue, c.market);
  }
}

TEST(CorpShare, SettingsRoundTripAndStoredRedemptionsLoseTheirKind) {
  CorporateFixture f(PROD_RJ);
  TCorpShare* c = f.NewClass(kClassCommonA);
  TPCSharesOpRec r = ClassOp(EncodeDate(2025, 6, 1), 10, 10, "5:10");
  r.OpType = PCSOP_RDM;
  r.ExchangeRedeem = true;
  c->aRedeem = {r};
  c->aSell = {ClassOp(EncodeDate(2024, 6, 1), 5, 11), ClassOp(EncodeDate(2024, 7, 1), 6, 11)};
  c->aExchange = {ClassOp(EncodeDate(2026, 6, 1), -5, 11)};
  c->CSAdditions.PutVal(2030, 1.25);
  c->isFuture = true;
  c->WindUpShareRedemptionPrice = 2.5;
  c->EncodeSpecProps();
  const std::string saved = c->SpecProps().Text();
  c->DecodeSpecProps();
  // Decoding replaces the lists in memory; appending to them would give four sales here.
  EXPECT_EQ(c->aSell.size(), 2u);
  EXPECT_EQ(c->aSell[1].OpType, PCSOP_SELL);
  // This operation was built as a sale and comes back as an exchange: the list it was stored in
  // decides the kind.
  EXPECT_EQ(c->aExchange[0].OpType, PCSOP_EXCH);
  EXPECT_DOUBLE_EQ(c->aExchange[0].Num, -5);
  ASSERT_EQ(c->aRedeem.size(), 1u);
  // A stored redemption is a redemption like one made in memory; the exchange flag is not kept.
  EXPECT_EQ(c->aRedeem[0].OpType, PCSOP_RDM);
  EXPECT_FALSE(c->aRedeem[0].ExchangeRedeem);
  EXPECT_NE(saved.find(",5:10,"), std::string::npos);
  EXPECT_DOUBLE_EQ(c->CSAdditions.GetVal(2030), 1.25);
  EXPECT_TRUE(c->isFuture);
  EXPECT_DOUBLE_EQ(c->WindUpShareRedemptionPrice, 2.5);
  // Encoding the decoded state must give the same text, so saving and loading again and again does
  // not drift.
  c->EncodeSpecProps();
  EXPECT_EQ(c->SpecProps().Text(), saved);
}

TEST(CorpShare, CalculateWritesIssuesAndRedemptionsOwnedByTheCorporation) {
  CorporateFixture f(PROD_RJ);
  TCorpShare* c = f.NewClass(kClassCommonA);
  TPCSharesOpRec freeze = ClassOp(EncodeDate(2025, 2, 1), 10, 10);
  freeze.EstateFreeze = true;
  c->aSell = {ClassOp(EncodeDate(2025, 1, 1), 10, 10), freeze};
  c->aRedeem = {ClassOp(EncodeDate(2027, 1, 1), 5, 20)};
  c->Calculate();
  ASSERT_EQ(c->Income->Pays()->Count(), 1);
  // Ten shares at 10 give 100; counting the equal freeze issue of the same year would give 200.
  EXPECT_DOUBLE_EQ(c->Income->PayByYear(2025)->NomVal(), 100);  // the freeze issue brings no cash
  EXPECT_DOUBLE_EQ(c->Income->PayByYear(2025)->ShareVal(f.Corp), 100);
  EXPECT_DOUBLE_EQ(c->Redemption->PayByYear(2027)->NomVal(), 100);
  double total = 0, connected = 0;
  c->aRedeem[0].ShareholdersList = "1:5";
  c->GetTaxableProceedsFromRedeemShares(2027, total, connected);
  // Five shares redeemed at 20 bring 100, and 50 is left after the issue price of 10 for each.
  EXPECT_DOUBLE_EQ(total, 50);
  EXPECT_DOUBLE_EQ(connected, 0);
}

TEST(CorpShare, RedemptionsTreatedAsDividendsAreTheHoldersPart) {
  CorporateFixture f(PROD_RJ);
  TCorpShare* c = f.NewClass(kClassCommonA);
  TPCSharesOpRec r = ClassOp(EncodeDate(2025, 6, 1), 10, 50, "7:4|8:6");
  r.Com = 0;
  r.TreatAsDivGRIPPercent = 5000;
  r.TreatAsDivLRIPPercent = 2500;
  c->aRedeem = {r};
  // The percentages are in hundredths, so 5000 is one half. Ten shares at 50 make 500; half is
  // 250, and holder 7 with 4 of the 10 shares gets 100. Holder 8 gets 500 x 0.25 x 6 / 10 = 75.
  EXPECT_DOUBLE_EQ(c->GetRedemptionsTreatedAsDividends(2025, DIV_GRIP, 7), 500 * 0.5 * 4 / 10);
  EXPECT_DOUBLE_EQ(c->GetRedemptionsTreatedAsDividends(2025, DIV_LRIP, 8), 500 * 0.25 * 6 / 10);
  EXPECT_DOUBLE_EQ(c->GetRedemptionsTreatedAsDividends(2026, DIV_GRIP, 7), 0);
}

TEST(CorpShare, TheWindUpRedemptionIsRebuiltOnceAndKeepsTheUsersOrder) {
  CorporateFixture f(PROD_RJ);
  TCorpShare* c = f.NewClass(";2;1;100;0;10;10;0;0;0;0;0");  // preferred
  // The holding runs from 2020 to 2040, so it covers both wind-up years used below.
  TCCShares* h = f.NewHolding(c, 2020, 2040, {{f.Paul, 100}});
  h->MaxNum = 100;
  c->WindUpShareRedemptionNumber = 100;
  c->WindUpShareRedemptionPrice = 10;
  c->SetWindUpActionBenef(true, 2030, 0, false);
  ASSERT_EQ(c->aRedeem.size(), 1u);
  EXPECT_EQ(c->aRedeem[0].TreatAsDivOrder, 12);
  EXPECT_DOUBLE_EQ(c->aRedeem[0].Date, EncodeDate(2030, 1, 1));
  // The shareholders on 1 December of the wind-up year: Paul's holding.
  EXPECT_EQ(c->aRedeem[0].ShareholdersList, f.Model->ShareholdersListForCorpShareAsString(c, 2030));
  // A search limited to position 0 tests that the list starts with this holding's id.
  EXPECT_EQ(c->aRedeem[0].ShareholdersList.rfind(std::to_string(h->ItemID()) + ":", 0), 0u);
  c->aRedeem[0].TreatAsDivOrder = 3;  // the user's order
  // Moving the wind-up to 2031 must leave a single redemption and carry over the order 3 instead
  // of going back to 12.
  c->SetWindUpActionBenef(true, 2031, 0, false);
  ASSERT_EQ(c->aRedeem.size(), 1u);
  EXPECT_EQ(c->aRedeem[0].TreatAsDivOrder, 3);
  EXPECT_EQ(c->aRedeem[0].Props, "WUAUTORDM");
  // Switching the wind-up off removes the redemption that it made.
  c->SetWindUpActionBenef(false, 2031, 0, false);
  EXPECT_TRUE(c->aRedeem.empty());
}

TEST(CorpShare, AnAutomaticRedemptionGrowsTheShareholdersRecordOfTheYear) {
  CorporateFixture f(PROD_RJ);
  TCorpShare* c = f.NewClass(kClassCommonA);
  TCCShares* h = f.NewHolding(c, 2020, 2040, {{f.Paul, 100}});
  h->MaxNum = 100;
  EXPECT_FALSE(c->SetRedemptionAutoWD(500, 0, 2025, f.Paul->ID));   // no price
  EXPECT_FALSE(c->SetRedemptionAutoWD(500, 10, 2025, f.Mary->ID));  // no holding
  // The amount divided by the price gives the shares: 500 / 10 = 50. The single record checked
  // next also shows that the two refused calls added nothing.
  EXPECT_TRUE(c->SetRedemptionAutoWD(500, 10, 2025, f.Paul->ID));
  ASSERT_EQ(c->aRedeem.size(), 1u);
  EXPECT_DOUBLE_EQ(c->aRedeem[0].Num, 50);
  // The redemption names Paul's holding and the shares it gives up.
  EXPECT_EQ(c->aRedeem[0].ShareholdersList, std::to_string(h->ItemID()) + ":50");
  // The same holder and year extend the existing record: 300 / 10 = 30 more shares make 80.
  EXPECT_TRUE(c->SetRedemptionAutoWD(300, 10, 2025, f.Paul->ID));
  ASSERT_EQ(c->aRedeem.size(), 1u);
  EXPECT_DOUBLE_EQ(c->aRedeem[0].Num, 80);
  // False does not mean that nothing changed: the 10 shares are still added, which gives 90. The
  // result only tells whether the amount moved was large enough.
  EXPECT_FALSE(c->SetRedemptionAutoWD(100, 10, 2025, f.Paul->ID));  // a move of 100 is not more than 100
  EXPECT_DOUBLE_EQ(c->aRedeem[0].Num, 90);
  // Never more than the shares held.
  c->SetRedemptionAutoWD(5000, 10, 2025, f.Paul->ID);
  // 5000 / 10 would ask for 500 shares, but only 10 of the 100 held are left to redeem.
  EXPECT_DOUBLE_EQ(c->aRedeem[0].Num, 100);
}

}  // namespace
