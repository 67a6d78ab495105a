/*
 * Checks how a class of shares keeps its operations as text and how its arrays are edited. A
 * single record goes through EncodeOp and DecodeOp, the arrays and year lists go through
 * EncodeSpecProps and DecodeSpecProps, and buys and sales are stored in the pays of BuySell by
 * EncodeOps and DecodeOps. Each test builds its own share class from the fixture. The remaining
 * tests cover sorting, repeated buys, generated operations and the redemption records read from
 * TCorpShare's format.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "tests/items/corporate/CorporateFixture.h"

namespace {

using namespace zq;
using zqtest::CorporateFixture;

// Starts with one empty field and opens another at each delimiter, so "a,,b" gives 3 fields and an
// empty text gives 1. Empty fields are kept, which the counts below rely on.
std::vector<std::string> SplitFields(const std::string& s, char d) {
  std::vector<std::string> out(1);
  for (char c : s)
    if (c == d) out.emplace_back();
    else out.back() += c;
  return out;
}

TEST(PCSharesRecord, TheFullTextRoundTripsAndAShortRecordTakesItsDefaults) {
  CorporateFixture f;
  TPCShares* s = f.NewShares(2020, 2030, {{f.Paul, 100}});
  TPCSharesOpRec op = CorporateFixture::Op(PCSOP_RDM, EncodeDate(2025, 3, 4), 10.5, 50, 12, 1.25);
  op.UID = 123456;
  op.TransFiUid = 77;
  op.TransOpUid = 78;
  op.DspType = DSPTRANSIND;
  op.DspPartyID = 4;
  op.DspFromPartyID = -1;
  op.PartyID = 2;
  op.PriceAuto = op.AutoSell = op.EstateFreeze = op.TreatAsGRIPForUpdate = true;
  op.Props = "CGFREE";
  op.MarketValue = 49;
  op.AppRate = 3.5;
  op.DivRate = 1.5;
  op.BuyUID = 999;
  op.StockOptionCCPC = op.asOperating = op.ExchangeIssue = op.ExchangeRedeem = op.QualifiesForCEI = true;
  op.ACB = 400;
  op.StockOptionCurrentPrice = 7;
  op.OrigDate = EncodeDate(2024, 1, 2);
  op.TreatAsDivOrder = 2;
  op.TreatAsDivCDAPercent = 2500;
  op.TreatAsDivGRIPPercent = 5000;
  op.TreatAsDivLRIPPercent = 10;
  const std::string text = TPCShares::EncodeOp(op);
  EXPECT_EQ(SplitFields(text, ',').size(), 36u);
  TPCSharesOpRec back;
  s->DecodeOp(text, back);
  EXPECT_EQ(TPCShares::EncodeOp(back), text);

  // 20 fields: the market value is the price, asOperating the opposite of the holding flag.
  for (bool holding : {true, false}) {
    s->fCorpHolding = holding;
    TPCSharesOpRec shortOp;
    // The fifth field, 12, is the price that MarketValue falls back to, and the last, 3, is BuyUID
    // in base 62. Values the short record does not hold, such as ACB, must come out as zero.
    s->DecodeOp("5,45000,100,10,12,0,1200,1,0,0,0,0,0,0,6,,,0,0,3", shortOp);
    EXPECT_DOUBLE_EQ(shortOp.MarketValue, 12);
    EXPECT_EQ(shortOp.OpType, PCSOP_RDM);
    EXPECT_EQ(shortOp.BuyUID, 3u);
    EXPECT_EQ(shortOp.asOperating, !holding);
    EXPECT_EQ(shortOp.ACB, 0);
    EXPECT_EQ(shortOp.PartyID, 0);
    EXPECT_EQ(shortOp.TreatAsDivGRIPPercent, 0);
    EXPECT_FALSE(shortOp.QualifiesForCEI);
  }
  // An older layout with "." in the first field, or digits that are not base 62, give UID 0.
  for (const char* bad : {"1.5,45000", "a-b,45000", "", "12,45000,1,1,1,0,1,0,0,0,0,0,0,0,1,,1,0,0,#?"}) {
    TPCSharesOpRec r;
    s->DecodeOp(bad, r);
    // The text starting with "12," has a readable first field, 1 * 62 + 2 = 64, and its damaged
    // last field costs it the BuyUID but not the UID.
    EXPECT_EQ(r.UID, std::string(bad).rfind("12,", 0) == 0 ? static_cast<std::uint32_t>(StrToInt62("12")) : 0u)
        << bad;
    EXPECT_EQ(r.BuyUID, 0u) << bad;
  }
  // Props are cut to 255 characters.
  TPCSharesOpRec longProps;
  s->DecodeOp("1,0,0,0,0,0,0,0,0,0,0,0,0,0,0," + std::string(300, 'x'), longProps);
  EXPECT_EQ(longProps.Props.size(), 255u);
}

TEST(PCSharesLists, GapsAreWrittenAsZeroAndOlderFilesAreScaledByHundredths) {
  TIndDblList l;
  l.PutVal(2020, 1.5);
  l.PutVal(2022, 0.29);
  const std::string text = TPCShares::ListToStr(l, 8);
  // The first field is the first year, then one value follows for each year up to the last: 1 + 3
  // fields for 2020 to 2022. The gap in 2021 comes back as an existing zero.
  EXPECT_EQ(SplitFields(text, ',').size(), 4u);
  EXPECT_EQ(SplitFields(text, ',')[0], IntToRadixStr(2020, 62));
  TIndDblList back;
  ASSERT_TRUE(TPCShares::StrToList(text, 8, back));
  EXPECT_EQ(back.Count(), 3);
  EXPECT_TRUE(back.ValueExists(2021));
  EXPECT_DOUBLE_EQ(back.GetVal(2021), 0);
  EXPECT_DOUBLE_EQ(back.GetVal(2022), 0.29);

  CorporateFixture f;
  TPCShares* s = f.NewShares(2020, 2030, {{f.Paul, 100}});
  // No "FracLen": stored with 2 decimals. A damaged list is emptied, the others still load.
  s->SpecProps().SetValue("MAXSHARESNUM", IntToRadixStr(2024, 62) + "," + IntToRadixStr(150000, 62));
  // The stored whole numbers are divided by 100 here: 150000 becomes 1500 and 250 becomes 2.5.
  // "#!" is not made of base 62 digits, so this list ends up empty.
  s->SpecProps().SetValue("VPS", IntToRadixStr(2024, 62) + ",#!");
  s->SpecProps().SetValue("GRIPPS", IntToRadixStr(2024, 62) + "," + IntToRadixStr(250, 62));
  s->DecodeSpecProps();
  EXPECT_DOUBLE_EQ(s->MaxSharesNum.GetVal(2024), 1500);
  EXPECT_EQ(s->ValuePerShare.Count(), 0);
  EXPECT_DOUBLE_EQ(s->IncomePerShare.GetVal(2024), 2.5);
  EXPECT_DOUBLE_EQ(s->Price, -1);
  EXPECT_TRUE(s->fCorpHolding);
  s->EncodeSpecProps();
  EXPECT_EQ(s->SpecProps().Values("FracLen"), "8");
  // Writing has set the scale to 8 decimals, so this read must no longer divide by 100. Clearing
  // the list first ensures that 1500 comes from the text.
  s->MaxSharesNum.Clear();
  s->DecodeSpecProps();
  EXPECT_DOUBLE_EQ(s->MaxSharesNum.GetVal(2024), 1500);
}

TEST(PCSharesSettings, AHoldingWithManyOperationsSurvivesASaveAndReload) {
  CorporateFixture f;
  TPCShares* s = f.NewShares(2020, 2030, {{f.Paul, 100}});
  for (int i = 0; i < 300; ++i) {
    TPCSharesOpRec op = CorporateFixture::Op(PCSOP_CPBUY, EncodeDate(2021, 1, 1) + i, 1 + i, 10.125);
    op.UID = 1000 + i;
    s->aCPBuy.push_back(op);
  }
  s->aCrystallize.push_back(CorporateFixture::Op(PCSOP_CRYST, EncodeDate(2025, 5, 5), 0, 30));
  s->CorpUid = 4242;
  s->Price = 25;
  s->EncodeSpecProps();
  ASSERT_GT(s->SpecProps().IndexOfName("CPBuy41"), 0);  // beyond the 41 numbered pieces
  // Without these clears the sizes checked below could be those of the arrays still in memory.
  s->aCPBuy.clear();
  s->aCrystallize.clear();
  s->DecodeSpecProps();
  ASSERT_EQ(s->aCPBuy.size(), 300u);
  EXPECT_EQ(s->aCPBuy[299].UID, 1299u);
  EXPECT_DOUBLE_EQ(s->aCPBuy[299].Num, 300);
  ASSERT_EQ(s->aCrystallize.size(), 1u);
  EXPECT_EQ(s->CorpUid, 4242u);
  EXPECT_DOUBLE_EQ(s->Price, 25);
}

TEST(PCSharesOps, SalesTakeTheirBuysUIDByPositionAndCrossPurchasesAreNotBuys) {
  CorporateFixture f;
  TPCShares* s = f.NewShares(2020, 2030, {{f.Paul, 100}});
  for (int i = 0; i < 2; ++i) {
    TPCSharesOpRec b = CorporateFixture::Op(PCSOP_BUY, EncodeDate(2020 + i, 2, 1), 100, 10);
    b.UID = 10 + i;
    s->aBuy.push_back(b);
  }
  // Three sales without a BuyUID face two buys with UIDs 10 and 11. Reading pairs them by index,
  // so the second sale gets 11 and the third, without a partner, stays at 0.
  for (int i = 0; i < 3; ++i) s->aSell.push_back(CorporateFixture::Op(PCSOP_SELL, EncodeDate(2022, 2, 1 + i), 5, 11));
  s->EncodeOps();
  // A cross-purchase buy stored among the buys is not a buy.
  TPay* p = s->BuySell->PayByYear(2020);
  ASSERT_NE(p, nullptr);
  // A pay's Props hold several records parted by ";", so one more can be appended as text.
  // DecodeOps has to check its type, or aBuy would hold 3.
  p->SetProps(p->Props() + ";" + TPCShares::EncodeOp(CorporateFixture::Op(PCSOP_CPBUY, EncodeDate(2020, 5, 1), 1, 1)));
  EXPECT_EQ(s->BuySell->PayByYear(2020)->ShareVal(f.Paul), 100);
  s->DecodeOps();
  ASSERT_EQ(s->aBuy.size(), 2u);
  ASSERT_EQ(s->aSell.size(), 3u);
  EXPECT_EQ(s->aSell[1].BuyUID, 11u);
  EXPECT_EQ(s->aSell[2].BuyUID, 0u);

  TPCSharesOpArray ar = {CorporateFixture::Op(PCSOP_RDM, EncodeDate(2022, 1, 1), 1, 1),
                         CorporateFixture::Op(PCSOP_SELL, EncodeDate(2022, 1, 1), 1, 1),
                         CorporateFixture::Op(PCSOP_BUY, EncodeDate(2022, 1, 1), 1, 1),
                         CorporateFixture::Op(PCSOP_BUY, EncodeDate(2021, 1, 1), 1, 1)};
  // The date decides first; on the same day a buy precedes a sale and a sale precedes a
  // redemption, the reverse of the input order here.
  s->SortOpsByDate(ar);
  EXPECT_EQ(ar[0].Date, EncodeDate(2021, 1, 1));
  EXPECT_EQ(ar[1].OpType, PCSOP_BUY);
  EXPECT_EQ(ar[2].OpType, PCSOP_SELL);
  EXPECT_EQ(ar[3].OpType, PCSOP_RDM);

  TPCSharesOpArray few;
  // Position 1 lies past the end of an empty array. The delete has to leave nothing behind, as the
  // next two inserts must give exactly 2.
  TPCShares::InsertOp(few, 1);
  TPCShares::DeleteOp(few, 0);
  TPCShares::InsertOp(few, 0);
  TPCShares::InsertOp(few, 1);
  EXPECT_EQ(few.size(), 2u);
}

TEST(PCSharesOps, FirstBuyRepeatedBuysAndGeneratedOperations) {
  CorporateFixture f;
  TPCShares* s = f.NewShares(2020, 2030, {{f.Paul, 100}});
  s->SetFirstBuyProp(EncodeDate(2020, 1, 1), 0);
  EXPECT_TRUE(s->aBuy.empty());
  s->SetFirstBuyProp(EncodeDate(2020, 3, 1), 500);
  ASSERT_EQ(s->aBuy.size(), 1u);
  EXPECT_DOUBLE_EQ(s->aBuy[0].Cost, 1.0);
  EXPECT_NE(s->aBuy[0].UID, 0u);
  EXPECT_DOUBLE_EQ(s->GetStartNum(), 500);

  TPCSharesOpRec leap = CorporateFixture::Op(PCSOP_BUY, EncodeDate(2024, 2, 29), 10, 3);
  // Adds two repeats, not the passed operation itself, the first one a year later. 2025 has no 29
  // February, so the day falls back to the 28th. Each repeat gets a sale that carries its UID.
  s->RepeatBuyOp(leap, 1, true, 2);
  ASSERT_EQ(s->aBuy.size(), 3u);
  EXPECT_EQ(s->aBuy[1].Date, EncodeDate(2025, 2, 28));
  EXPECT_DOUBLE_EQ(s->aBuy[2].Total, 30);
  ASSERT_EQ(s->aSell.size(), 2u);
  EXPECT_EQ(s->aSell[1].BuyUID, s->aBuy[2].UID);

  s->aSell[0].AutoSell = true;
  s->aBuy[1].AutoSell = true;
  s->ClearAutoSell();
  EXPECT_EQ(s->aBuy.size(), 2u);
  EXPECT_EQ(s->aSell.size(), 1u);

  // The words are matched whole but may stand among others or be followed by ":" and a value. A
  // plain search for IMPAUTO would also take IMPAUTOX.
  for (auto [props, imported] : {std::pair{"IMPAUTO", true}, std::pair{"IMPAUTOISSUE", true},
                                 std::pair{"x IMPAUTOREDEEM:3", true}, std::pair{"IMPAUTODISTRIB", true},
                                 std::pair{"IMPAUTOX", false}, std::pair{"", false}}) {
    TPCSharesOpRec op;
    op.Props = props;
    EXPECT_EQ(TPCShares::IsOpImported(op), imported) << props;
  }
}

TEST(PCSharesOps, OwnershipPayPropsReadMissingPartsAsZero) {
  double n, r, v, c;
  // The two calls order their values differently: the second one encoded, 10.5, comes back in the
  // last output, c, and the fourth, 4, in r.
  TPCShares::DecodeOwnershipPayProps(TPCShares::EncodeOwnershipPayProps(100, 10.5, 2500, 4), n, r, v, c);
  EXPECT_DOUBLE_EQ(n, 100);
  EXPECT_DOUBLE_EQ(c, 10.5);
  EXPECT_DOUBLE_EQ(v, 2500);
  EXPECT_DOUBLE_EQ(r, 4);
  TPCShares::DecodeOwnershipPayProps("7", n, r, v, c);
  EXPECT_DOUBLE_EQ(n, 7);
  EXPECT_DOUBLE_EQ(r + v + c, 0);
}

}  // namespace

namespace {

using namespace zq;
using zqtest::CorporateFixture;

TEST(PCSharesOps, RedemptionRecordsAreReadByTheShareClassReader) {
  CorporateFixture f;
  TPCShares* s = f.NewShares(2020, 2030, {{f.Paul, 100}});
  // The blank record put in beforehand shows that the reader empties the array when RedeemInfo is
  // not stored.
  TPCSharesOpArray info = {TPCSharesOpRec{}};
  s->PoputaleRedeemInfo(info);
  EXPECT_TRUE(info.empty());
  TPCSharesOpRec a = CorporateFixture::Op(PCSOP_RDM, EncodeDate(2025, 1, 1), 10, 5);
  TPCSharesOpRec b = CorporateFixture::Op(PCSOP_RDM, EncodeDate(2026, 1, 1), 20, 6);
  b.ShareholdersList = "7:20";
  s->SpecProps().SetValue("RedeemInfo", TCorpShare::EncodeOp(a) + "~" + TCorpShare::EncodeOp(b));
  s->PoputaleRedeemInfo(info);
  ASSERT_EQ(info.size(), 2u);
  EXPECT_DOUBLE_EQ(info[1].Num, 20);
  EXPECT_DOUBLE_EQ(info[1].GetShareholderNum(7), 20);
}

}  // namespace
