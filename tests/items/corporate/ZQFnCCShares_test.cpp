/*
 * Checks a shareholder's holding of a share class against the class and the corporation it is
 * linked to. Each test builds its own CorporateFixture, creates a class from a terms text, makes
 * holdings of it and puts operations straight into vectors such as aBuy, aSell and aRedeem. Where
 * a projection is tested, EncodeOps stores those operations in the item's settings before
 * ApplyRate runs. The class's operations reach a holding through ShareholdersList, which pairs
 * item ids with share numbers, and the later tests follow redemptions and transfers that the
 * holding generates itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "model/ZQFnModels.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace {

using namespace zq;
using zqtest::CorporateFixture;

// The terms text begins with the share type and the class, so 1;1 reads as Common A and 2;2 as
// Preferred B. The 1000 is the share count that divides the PUC, and the 15 in the preferred text
// is the price its holding must end up with.
const char* const kHeldCommonA = ";1;1;1000;1;12;10;0;0;0;0;1";
const char* const kHeldPrefB = ";2;2;1000;0;15;10;0;0;0;0;0";

// Encodes one owner's beneficiaries with their percentages. Records of several owners are joined
// by the caller with "/", as the death test does.
std::string BenefRec(TParticipant* owner, std::initializer_list<std::pair<TParty*, double>> shares) {
  TBenef b;
  b.Participant = owner;
  for (const auto& [p, s] : shares) b.AddShare(p, s);
  return b.Encode();
}

TPCSharesOpRec HeldBuy(TDateTime d, double n, double price) { return CorporateFixture::Op(PCSOP_BUY, d, n, price); }

TEST(CCShares, TermsAgreementAndNamesComeFromTheClassAndCorporation) {
  CorporateFixture f(PROD_RJ);
  TCorpShare* c = f.NewClass(kHeldCommonA);
  TCCShares* h = f.NewHolding(c, 2020, 2040, {{f.Paul, 100}});
  EXPECT_EQ(h->ItemClass(), TCCShares::ClassInfo());
  EXPECT_EQ(h->FindCorporation(), f.Corp);
  EXPECT_EQ(h->FindCorpShare(), c);
  EXPECT_EQ(h->GetCrpShr(), c->CrpShr.get());
  EXPECT_EQ(h->GetCrpShAgr(), &f.Corp->ShAgr);
  EXPECT_TRUE(h->IsCommonOrVoiting());
  // The argument 99 differs from both expected prices, so 10 has to come from the class. Once a
  // PUC is set it takes over: 5000 over 1000 shares gives 5.
  EXPECT_DOUBLE_EQ(h->GetIssPrice(99), 10);
  c->CrpShr->PUC = 5000;
  EXPECT_DOUBLE_EQ(h->GetIssPrice(99), 5);
  EXPECT_EQ(h->CorpShareName(), "Common \\ A");
  EXPECT_EQ(h->ShareholderName(), f.Paul->FirstName());
  h->SetDefName();
  EXPECT_EQ(h->Name(), f.Corp->FirstName() + ", Common A");

  TCCShares* none = f.NewHolding(nullptr, 2020, 2040, {{f.Paul, 100}});
  EXPECT_EQ(none->GetCrpShr(), nullptr);
  EXPECT_EQ(none->CorpShareName(), "None");
  EXPECT_DOUBLE_EQ(none->GetIssPrice(99), 0);
  // Without a class the holding still has its corporation. Clearing CorpUid breaks that link too,
  // and the agreement and corporate year lookups must then answer null and 0 instead of failing.
  none->CorpUid = 0;
  EXPECT_EQ(none->GetCrpShAgr(), nullptr);
  EXPECT_EQ(none->GetOperationCorporateYear(EncodeDate(2025, 5, 5)), 0);

  // The settings round-trip.
  h->MaxNum = 12.5;
  h->IRType = SHAGR_CRSPUR;
  h->IRMainShareUID = 777;
  h->isFuture = true;
  h->EncodeSpecProps();
  // MaxNum and IRType are overwritten between encoding and decoding, so their checks pass only if
  // the values come back from the settings.
  h->MaxNum = 0;
  h->IRType = SHAGR_NONE;
  h->DecodeSpecProps();
  EXPECT_DOUBLE_EQ(h->MaxNum, 12.5);
  EXPECT_EQ(h->IRType, SHAGR_CRSPUR);
  EXPECT_EQ(h->IRMainShareUID, 777u);
  EXPECT_TRUE(h->isFuture);
  EXPECT_EQ(h->CorpShareId, c->ItemID());
}

TEST(CCShares, StartingSharesCountUntilTheFirstBuy) {
  CorporateFixture f(PROD_RJ);
  TCorpShare* c = f.NewClass(kHeldCommonA);
  TCCShares* h = f.NewHolding(c, 2020, 2040, {{f.Paul, 100}});
  h->MaxNum = 100;
  for (int y : {2000, 2025, 2090}) EXPECT_DOUBLE_EQ(h->NumInDate(EncodeDate(y, 1, 1)), 100) << y;
  EXPECT_DOUBLE_EQ(h->EndNum(), 100);
  // A single buy switches MaxNum off for all dates, those before the buy included: 2024 reads 0,
  // not 100.
  h->aBuy = {HeldBuy(EncodeDate(2025, 1, 1), 30, 10)};
  EXPECT_DOUBLE_EQ(h->NumInDate(EncodeDate(2024, 1, 1)), 0);
  EXPECT_DOUBLE_EQ(h->NumInDate(EncodeDate(2026, 1, 1)), 30);
  // A future holding counts the class's operations it takes part in.
  h->aBuy.clear();
  h->isFuture = true;
  // Seen from the class an issue is a sell. Of its 50 shares the list gives 20 to this holding and
  // 30 to another id, so the holding counts 20, starting on the day of the issue itself.
  TPCSharesOpRec issue = CorporateFixture::Op(PCSOP_SELL, EncodeDate(2026, 1, 1), 50, 10);
  issue.ShareholdersList = std::to_string(h->ItemID()) + ":20|999:30";
  c->aSell = {issue};
  EXPECT_DOUBLE_EQ(h->NumInDateX(EncodeDate(2025, 12, 31)), 0);
  EXPECT_DOUBLE_EQ(h->NumInDateX(EncodeDate(2026, 1, 1)), 20);
}

TEST(CCShares, DeletingAHoldingZeroesOnlyItsLineInTheClass) {
  CorporateFixture f(PROD_RJ);
  TCorpShare* c = f.NewClass(kHeldCommonA);
  TCCShares* h = f.NewHolding(c, 2020, 2040, {{f.Paul, 100}});
  // Enough other holders that the list runs far past 255 characters.
  std::string holders = std::to_string(h->ItemID()) + ":5";
  // An entry such as "|10000:123.25" takes 13 characters, so the 40 holders add 520 to the text.
  for (int id = 10000; id < 10040; ++id) holders += "|" + std::to_string(id) + ":123.25";
  ASSERT_GT(holders.size(), 255u);
  TPCSharesOpRec issue = CorporateFixture::Op(PCSOP_SELL, EncodeDate(2026, 1, 1), 50, 10);
  issue.ShareholdersList = holders;
  // The holding stands first in the issue's list and last in the redemption's, which covers both
  // ends of the text when its line is changed.
  TPCSharesOpRec red = issue;
  red.ShareholdersList = "99999:1|" + std::to_string(h->ItemID()) + ":2";
  c->aSell = {issue};
  c->aRedeem = {red};
  h->BeforeDelete();
  EXPECT_DOUBLE_EQ(c->aSell[0].GetShareholderNum(h->ItemID()), 0);
  EXPECT_DOUBLE_EQ(c->aSell[0].GetShareholderNum(10039), 123.25);
  EXPECT_DOUBLE_EQ(c->aRedeem[0].GetShareholderNum(99999), 1);
  EXPECT_DOUBLE_EQ(c->aRedeem[0].GetShareholderNum(h->ItemID()), 0);
  // The stored lists keep every holder too.
  c->DecodeCorpShareOps();
  // The operations were set in the vectors without being encoded, so this read after decoding
  // relies on BeforeDelete having written the changed lists back to the class's settings.
  EXPECT_DOUBLE_EQ(c->aSell[0].GetShareholderNum(10039), 123.25);
}

TEST(CCShares, ClassOperationsBecomeTheHoldingsOwn) {
  CorporateFixture f(PROD_RJ);
  TCorpShare* c = f.NewClass(kHeldCommonA);
  TCCShares* h = f.NewHolding(c, 2020, 2040, {{f.Paul, 100}});
  const std::string me = std::to_string(h->ItemID());
  auto op = [&](TDateTime d, double n, double price, const std::string& list) {
    TPCSharesOpRec o = CorporateFixture::Op(PCSOP_SELL, d, n, price);
    o.ShareholdersList = list;
    return o;
  };
  // The first issue names the holding with 0 shares and must leave no buy. The second gives it 4
  // of the 10 shares at 11, which becomes the first buy.
  c->aSell = {op(EncodeDate(2025, 2, 1), 10, 10, me + ":0|5:10"), op(EncodeDate(2025, 3, 1), 10, 11, me + ":4")};
  TPCSharesOpRec exIssue = op(EncodeDate(2025, 4, 1), 7, 12, me + ":7");
  exIssue.ExchangeIssue = true;
  exIssue.ACB = 3;
  // The list says 1 share, yet the sell expected below has 44, the Number of the year passed in. A
  // redeeming exchange takes the holding's whole position, whatever its line says.
  TPCSharesOpRec exRedeem = op(EncodeDate(2025, 4, 1), 1, 12, me + ":1");
  exRedeem.ExchangeRedeem = true;
  c->aExchange = {exIssue, exRedeem};
  // Dated 2026, so the call for 2025 must pass it over; otherwise aSell would hold two operations.
  c->aRedeem = {op(EncodeDate(2026, 5, 1), 3, 20, me + ":2")};

  TPCSharesYear year(nullptr, 2025);
  year.Number = 44;
  TPCSharesOpArray ops;
  ASSERT_TRUE(h->AdjustBuySellYear(ops, &year));
  // A line of 0 adds nothing; the exchange issues a buy at its cost base and redeems the whole
  // year's holding on its redeeming side.
  ASSERT_EQ(h->aBuy.size(), 2u);
  EXPECT_DOUBLE_EQ(h->aBuy[0].Num, 4);
  EXPECT_DOUBLE_EQ(h->aBuy[0].Price, 11);
  EXPECT_DOUBLE_EQ(h->aBuy[1].Num, 7);
  EXPECT_DOUBLE_EQ(h->aBuy[1].Cost, 3);
  ASSERT_EQ(h->aSell.size(), 1u);
  EXPECT_EQ(h->aSell[0].OpType, PCSOP_RDM);
  EXPECT_DOUBLE_EQ(h->aSell[0].Num, 44);
  EXPECT_TRUE(h->aSell[0].AutoSell);
  EXPECT_EQ(ops.size(), 3u);
  // No class operation falls in 2027, and the result false reports that nothing was taken over.
  TPCSharesYear later(nullptr, 2027);
  EXPECT_FALSE(h->AdjustBuySellYear(ops, &later));
}

TEST(CCShares, CommonSharesFollowTheCorporationAndTheirDisposalPaysReadZero) {
  CorporateFixture f(PROD_RJ);
  TCorpShare* c = f.NewClass(kHeldCommonA);
  TCCShares* h = f.NewHolding(c, 2020, 2030, {{f.Paul, 100}});
  h->aBuy = {HeldBuy(EncodeDate(2020, 3, 1), 100, 10)};
  h->aSell = {CorporateFixture::Op(PCSOP_SELL, EncodeDate(2025, 3, 1), 40, 20)};
  h->EncodeOps();
  h->ApplyRate();
  // A price of -1 marks common shares as having no price of their own, since their value follows
  // the corporation. The number still moves with the operations: 100 bought less 40 sold leaves
  // 60.
  EXPECT_DOUBLE_EQ(h->Price, -1);
  EXPECT_DOUBLE_EQ(h->NumInYear(2026), 60);
  // The cast gives both elements the type TFinItem*, without which the braced list has no single
  // type to deduce.
  for (TFinItem* child : {h->Sell, static_cast<TFinItem*>(h->CG)})
    for (const TPay* p : *child->Pays()) EXPECT_DOUBLE_EQ(p->NomVal(), 0) << child->Name() << " " << p->Year();
  EXPECT_EQ(h->Ownership->Accounts(), "A1_PC");

  // Preferred shares are valued at the class price, automatic prices included.
  TCorpShare* pref = f.NewClass(kHeldPrefB);
  TCCShares* hp = f.NewHolding(pref, 2020, 2030, {{f.Paul, 100}});
  // The typed price of 1 must give way to the class price because PriceAuto is set: 100 shares at
  // 15 make the 1500 expected for 2025.
  TPCSharesOpRec b = HeldBuy(EncodeDate(2020, 3, 1), 100, 1);
  b.PriceAuto = true;
  hp->aBuy = {b};
  hp->EncodeOps();
  hp->ApplyRate();
  EXPECT_DOUBLE_EQ(hp->Price, 15);
  EXPECT_DOUBLE_EQ(hp->Ownership->NomValByYear(2025), 1500);
  EXPECT_EQ(hp->Ownership->Accounts(), "A,A_PC,A1_PC");
}

TEST(CCShares, AHolderDyingUnderTheAgreementIsRedeemedAndEveryRedemptionIsKept) {
  CorporateFixture f(PROD_RJ);
  f.WillsForAll();
  f.Corp->ShAgr.Agr = true;
  TCorpShare* c = f.NewClass(kHeldCommonA);
  TCCShares* h = f.NewHolding(c, 2020, 2070, {{f.Paul, 50}, {f.Mary, 50}});
  h->aBuy = {HeldBuy(EncodeDate(2020, 3, 1), 100, 10)};
  h->EncodeOps();
  h->ValuePerShareMain.PutVal(2060, 30);
  h->ValuePerShareMain.PutVal(2065, 40);
  // Paul's shares pass to Mary and Mary's to the child. StrToBenefs has to run after the setting
  // is written, as it turns the text into the beneficiaries the projection uses.
  h->Ownership->SpecProps().SetValue(
      "Benef", BenefRec(f.Paul, {{f.Mary, 100}}) + "/" + BenefRec(f.Mary, {{f.Kid, 100}}));
  h->Ownership->StrToBenefs(true, false);
  h->ApplyRate();
  // Paul's half goes at his death in 2060, Mary's whole holding at hers in 2065.
  EXPECT_DOUBLE_EQ(h->Redemptions->PayByYear(2060)->PartyNomVal(f.Paul->ID), 50 * 30);
  EXPECT_DOUBLE_EQ(h->Redemptions->PayByYear(2065)->PartyNomVal(f.Mary->ID), 50 * 40);
  EXPECT_DOUBLE_EQ(h->NumInYear(2059), 100);
  EXPECT_DOUBLE_EQ(h->NumInYear(2061), 50);
  EXPECT_DOUBLE_EQ(h->NumInYear(2066), 0);
  // The redemption made at the second death must not replace the one from the first, so two
  // PCSOP_RDL sells have to remain.
  int kept = 0;
  for (const TPCSharesOpRec& op : h->aSell)
    if (op.OpType == PCSOP_RDL) {
      ++kept;
      EXPECT_TRUE(op.AutoSell);
    }
  EXPECT_EQ(kept, 2);

  // Without the agreement nothing is generated.
  f.Corp->ShAgr.Agr = false;
  // The sells generated by the first run are still in aSell at this point. The count returns to
  // 100 in 2061 only if the new run drops them before projecting.
  h->ApplyRate();
  EXPECT_EQ(h->Redemptions->PayByYear(2060), nullptr);
  EXPECT_DOUBLE_EQ(h->NumInYear(2061), 100);
}

TEST(CCShares, ADisabilityOfTheNeedsPlanRedeemsTheHolderInTheEventYear) {
  TModelInfoRec info;
  info.Needs = NEEDS_RJ_D;
  CorporateFixture f(PROD_RJ, &info);
  f.WillsForAll();
  f.Corp->ShAgr.Agr = true;
  f.Corp->ShAgr.RdmTypeDis = SHAGR_REDEEM;
  f.Model->AddInsNeedHdr(NEEDS_RJ_D, f.Mary, EncodeDate(2030, 4, 1));
  TCorpShare* c = f.NewClass(kHeldCommonA);
  TCCShares* h = f.NewHolding(c, 2020, 2040, {{f.Paul, 60}, {f.Mary, 40}});
  h->aBuy = {HeldBuy(EncodeDate(2020, 3, 1), 100, 10)};
  h->EncodeOps();
  h->ValuePerShareMain.PutVal(2030, 25);
  h->ApplyRate();
  // Mary's 40 shares are gone in the year of the event itself, while 2029 still shows all 100. At
  // 25 a share she is paid 1000.
  EXPECT_DOUBLE_EQ(h->NumInYear(2030), 60);
  EXPECT_DOUBLE_EQ(h->NumInYear(2029), 100);
  ASSERT_NE(h->Sell->PayByYear(2030), nullptr);
  EXPECT_DOUBLE_EQ(h->Redemptions->PayByYear(2030)->PartyNomVal(f.Mary->ID), 40 * 25);
  // Only one disability redemption a year, whoever else the header names.
  int rdd = 0;
  for (const TPCSharesOpRec& op : h->aSell) rdd += op.OpType == PCSOP_RDD;
  EXPECT_EQ(rdd, 1);
}

}  // namespace

namespace {

using namespace zq;
using zqtest::CorporateFixture;

TEST(CCShares, ATransferToACorporationIsABuyOfItsHoldingUntilTakenBack) {
  CorporateFixture f(PROD_RJ);
  TCorpShare* c = f.NewClass(";1;1;1000;1;12;10;0;0;0;0;1");
  TCCShares* from = f.NewHolding(c, 2020, 2040, {{f.Paul, 100}});
  TCCShares* to = f.NewHolding(c, 2020, 2040, {{f.Corp, 100}});
  // Fixed UIDs let the test check the links in both directions: the buy must name 901 and
  // operation 77, and the sell must name 902.
  from->SetUID(901);
  to->SetUID(902);
  TPCSharesOpRec t = CorporateFixture::Op(PCSOP_SELL, EncodeDate(2026, 5, 1), 40, 10);
  t.UID = 77;
  t.DspType = DSPTRANSCORP;
  t.DspPartyID = f.Corp->ID;
  from->aBuy = {CorporateFixture::Op(PCSOP_BUY, EncodeDate(2020, 3, 1), 100, 10)};
  from->aSell = {t};
  from->EncodeOps();
  from->AddTransOps();
  from->AddTransOps();  // once only
  // AddTransOps changes the stored operations of the receiving holding, so its vector has to be
  // decoded again before the new buy can be seen.
  to->DecodeOps();
  ASSERT_EQ(to->aBuy.size(), 1u);
  EXPECT_EQ(to->aBuy[0].DspType, DSPTRANSCORP);
  EXPECT_DOUBLE_EQ(to->aBuy[0].Num, 40);
  EXPECT_DOUBLE_EQ(to->aBuy[0].Date, EncodeDate(2026, 5, 1));
  EXPECT_EQ(to->aBuy[0].TransFiUid, 901u);
  EXPECT_EQ(to->aBuy[0].TransOpUid, 77u);
  // The sell now names the buy; excluding the holding takes the buy away again.
  from->DecodeOps();
  EXPECT_EQ(from->aSell[0].TransFiUid, 902u);
  from->DelTransOps();
  to->DecodeOps();
  EXPECT_TRUE(to->aBuy.empty());
}

}  // namespace
