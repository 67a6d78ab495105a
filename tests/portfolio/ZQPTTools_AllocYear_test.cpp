// One year's allocation over the asset-class tree: share codes and allocation texts, older trees,
// share checks and repairs, value arithmetic, mixes and returns.
#include "portfolio/ZQPTTools_AllocYear.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/ZQFnDecl.h"
#include "platform/ZQClock.h"
#include "platform/ZQException.h"
#include "platform/ZQText.h"
#include "portfolio/ZQPTTools.h"

namespace zq {
namespace {

// Place indexes of the current tree used below.
constexpr int kNAEquity = 7;  // "North American Equity" in the Equity group (sub-class 4) of a fund class

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += char(static_cast<unsigned char>(b));
  return s;
}

// An allocation with sized lists and no share.
TLibAllocYear Empty() {
  TLibAllocYear y(false);
  y.Decode("");
  return y;
}

void ExpectSameShares(const TLibAllocYear& a, const TLibAllocYear& b, double tol = 1e-6) {
  for (int c = 0; c < 6; ++c) {
    EXPECT_NEAR(a.aCls[c], b.aCls[c], tol) << "class " << c;
    for (int s = 0; s < 7; ++s) EXPECT_NEAR(a.aSubCls[c][s], b.aSubCls[c][s], tol) << c << "," << s;
  }
  for (auto [la, lb] : {std::pair{&a.dlSubClsMF, &b.dlSubClsMF}, std::pair{&a.dlSubClsCCS, &b.dlSubClsCCS},
                        std::pair{&a.dlSubClsETF, &b.dlSubClsETF}}) {
    ASSERT_EQ(la->Count(), lb->Count());
    for (int i = 0; i < la->Count(); ++i) EXPECT_NEAR(la->Get(i), lb->Get(i), tol) << "entry " << i;
  }
}

// ---------------------------------------------------------------------------------------------
// Share codes and texts

TEST(LibAllocYear, ShareCodes) {
  struct Case {
    double share;
    std::string code;
  };
  const Case cases[] = {
      {1, Bytes({0x60, 0xF0, 0x33})},
      {0, "   "},
      {0.000001, Bytes({0x21, 0x20, 0x20})},
      {0.0000005, "   "},                        // half a millionth rounds to even
      {0.0000015, Bytes({0x22, 0x20, 0x20})},
      {11.239423, Bytes({0xFF, 0xFF, 0xFF})},    // the largest code
      {0.078273, Bytes({0x81, 0x9D, 0x21})},     // bytes the code page leaves undefined
      {-0.5, "   "},                             // outside 0 .. 11.239423: the nearest code
      {20, Bytes({0xFF, 0xFF, 0xFF})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.share);
    const std::string code = TLibAllocYear::EncodeShare(k.share);
    EXPECT_EQ(code, k.code);
    ASSERT_EQ(code.size(), 3u);
    if (k.share >= 0 && k.share <= 11.239423) {
      EXPECT_NEAR(TLibAllocYear::DecodeShare(code), k.share, 0.0000005);
    }
  }
  EXPECT_EQ(TLibAllocYear::DecodeShare(""), 0);
  EXPECT_DOUBLE_EQ(TLibAllocYear::DecodeShare(Bytes({0x60, 0xF0})), (64 + 208 * 224) / 1e6);  // cut short
}

TEST(LibAllocYear, ClearEncodeDecodeRoundTrip) {
  TLibAllocYear y = Empty();
  y.Clear();
  const std::string text = y.Encode();
  // 6 classes, 20 sub-classes without second level, 3 x 51 fund categories.
  ASSERT_EQ(text.size(), 3u * (6 + 20 + 153));
  EXPECT_EQ(text.substr(0, 6), Bytes({0x60, 0xF0, 0x33, 0x60, 0xF0, 0x33}));
  EXPECT_EQ(text.find_first_not_of(' ', 6), std::string::npos);

  TLibAllocYear back(false);
  back.Decode(text);
  ExpectSameShares(back, y);
  EXPECT_EQ(back.Encode(), text);
  EXPECT_TRUE(back.SharesOK());
}

TEST(LibAllocYear, FundCategoriesOfEveryFundClassSurvive) {
  for (int c : {3, 4, 5}) {
    SCOPED_TRACE(c);
    TLibAllocYear y = Empty();
    y.SetClsShare(c, 1);
    y.SetSubCls2Share(c, 4, kNAEquity, 0.75);
    y.SetSubCls2Share(c, 6, 5, 0.25);  // the last category of the last group
    EXPECT_DOUBLE_EQ(y.GetSubClsShare(c, 4), 0.75);
    ASSERT_TRUE(y.SharesOK());
    TLibAllocYear back(false);
    back.Decode(y.Encode());
    EXPECT_DOUBLE_EQ(back.GetSubCls2Share(c, 4, kNAEquity), 0.75);
    EXPECT_DOUBLE_EQ(back.GetSubCls2Share(c, 6, 5), 0.25);
    EXPECT_DOUBLE_EQ(back.GetSubClsShare(c, 4), 0.75);
    ExpectSameShares(back, y);
  }
}

TEST(LibAllocYear, HighByteCodesSurviveTextConversions) {
  TLibAllocYear y = Empty();
  y.SetClsShare(0, 0.078273);
  y.SetSubClsShare(0, 0, 0.050175);  // code FF FF 20
  y.SetSubClsShare(0, 1, 0.949825);
  y.SetClsShare(2, 0.921727);
  y.SetSubClsShare(2, 1, 1);
  const std::string text = y.Encode();
  ASSERT_NE(text.find(Bytes({0x81, 0x9D, 0x21})), std::string::npos);
  ASSERT_NE(text.find(Bytes({0xFF, 0xFF, 0x20})), std::string::npos);
  // Through the edges of the library (UTF-8) and back, and through a string list.
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(text)), text);
  TStringList list;
  list.Add(text);
  EXPECT_EQ(list[0], text);
  TLibAllocYear back(false);
  back.Decode(Utf8ToCp1252(Cp1252ToUtf8(text)));
  ExpectSameShares(back, y);
}

TEST(LibAllocYear, EmptyTextGivesZerosAndFixSharesTheDefault) {
  TLibAllocYear y(false);
  y.Decode("");
  EXPECT_EQ(y.dlSubClsMF.Count(), 51);
  EXPECT_EQ(y.dlSubClsCCS.Count(), 51);
  EXPECT_EQ(y.dlSubClsETF.Count(), 51);
  for (int c = 0; c < 6; ++c) EXPECT_EQ(y.aCls[c], 0);
  EXPECT_TRUE(y.SharesOK());
  EXPECT_FALSE(y.FixShares(-1, -1, -1));
  EXPECT_EQ(y.aCls[0], 1);
  EXPECT_EQ(y.aSubCls[0][0], 1);
  EXPECT_TRUE(y.SharesOK());
  EXPECT_TRUE(y.FixShares(0, 0, 0));
}

TEST(LibAllocYear, OverrideForm) {
  TLibAllocYear y(false);
  const std::string text = "\n5,3,2,40,12";
  y.Decode(text);
  EXPECT_TRUE(y.bOverride);
  EXPECT_EQ(y.aOverrideVals, (std::array<double, 5>{5, 3, 2, 40, 12}));
  EXPECT_EQ(y.OverrideTurnoverRate(), 40);
  EXPECT_EQ(y.GetStDev(), 12);
  EXPECT_EQ(y.aCls[0], 1);
  EXPECT_EQ(y.aSubCls[0][0], 1);
  EXPECT_EQ(y.dlSubClsMF.Count(), 51);
  EXPECT_TRUE(y.SharesOK());
  // The override is written back in its own form and reads back the same.
  EXPECT_EQ(y.Encode(), text);
  TLibAllocYear back(false);
  back.Decode(y.Encode());
  EXPECT_TRUE(back.bOverride);
  EXPECT_EQ(back.aOverrideVals, y.aOverrideVals);
  // An ordinary text drops the override.
  back.Decode(Empty().Encode());
  EXPECT_FALSE(back.bOverride);
  // Missing and bad figures read as 0.
  y.Decode("\n1.5,,x");
  EXPECT_EQ(y.aOverrideVals, (std::array<double, 5>{1.5, 0, 0, 0, 0}));
}

TEST(LibAllocYear, CsvForm) {
  TLibAllocYear y(false);
  y.DecodeCSV("40,100,0,0,0,0,0,60,0,50,50");
  EXPECT_DOUBLE_EQ(y.aCls[0], 0.4);
  EXPECT_DOUBLE_EQ(y.aSubCls[0][0], 1);
  EXPECT_DOUBLE_EQ(y.aCls[1], 0.6);
  EXPECT_DOUBLE_EQ(y.aSubCls[1][1], 0.5);
  EXPECT_DOUBLE_EQ(y.aSubCls[1][2], 0.5);
  EXPECT_EQ(y.dlSubClsMF.Count(), 51);
  EXPECT_TRUE(y.SharesOK());
}

// ---------------------------------------------------------------------------------------------
// Older trees

// A small older tree whose nodes carry upgrade links into the current tree, and the current-tree
// places they name.
class OldTrees : public ::testing::Test {
protected:
  void TearDown() override {
    for (TAlcClsAr* t : {&AlcClsAr200507, &AlcClsAr200803, &AlcClsAr201202, &AlcClsAr201304, &AlcClsAr201404})
      FreeAlcClsAr(*t);
  }

  static std::unique_ptr<TAlcSubCls> Linked(int cls, int sub, std::vector<std::unique_ptr<TAlcSubCls2>> children = {}) {
    return std::make_unique<TAlcSubCls>("", "old", std::initializer_list<double>{100}, std::initializer_list<double>{100},
                                        ALCINC_INT, cls, sub, -1, false, 0, std::move(children));
  }
  static std::unique_ptr<TAlcSubCls2> Linked2(int cls, int sub, int sub2) {
    return std::make_unique<TAlcSubCls2>("old fund", std::initializer_list<double>{100},
                                         std::initializer_list<double>{100}, cls, sub, sub2, 0, "", false, false);
  }
};

TEST_F(OldTrees, EmptyOldTreesGiveTheDefault) {
  using Decoder = void (TLibAllocYear::*)(const std::string&);
  const std::pair<const char*, Decoder> decoders[] = {
      {"200507", &TLibAllocYear::Decode_200507}, {"200803", &TLibAllocYear::Decode_200803},
      {"201202", &TLibAllocYear::Decode_201202}, {"201304", &TLibAllocYear::Decode_201304},
      {"201404", &TLibAllocYear::Decode_201404},
  };
  TLibAllocYear some = Empty();
  some.SetClsShare(2, 1);
  some.SetSubClsShare(2, 3, 1);
  for (const std::string& text : {std::string(), some.Encode(), std::string("garbage")}) {
    for (auto [name, decode] : decoders) {
      SCOPED_TRACE(name);
      TLibAllocYear y(false);
      (y.*decode)(text);
      EXPECT_EQ(&CurAlcClsAr(), &AlcClsArCur);
      EXPECT_DOUBLE_EQ(y.aCls[0], 1);
      EXPECT_DOUBLE_EQ(y.aSubCls[0][0], 1);
      EXPECT_DOUBLE_EQ(y.aCls[2], 0);
      EXPECT_TRUE(y.SharesOK());
    }
  }
}

TEST_F(OldTrees, LinksMapAnOldTextOntoTheCurrentTree) {
  // Old 2014 tree: a fixed class with two sub-classes, and a fund class whose one group holds two
  // categories, the second of which has no place in the current tree.
  std::vector<std::unique_ptr<TAlcSubCls>> fixedSubs;
  fixedSubs.push_back(Linked(0, 0));
  fixedSubs.push_back(Linked(2, 1));
  std::vector<std::unique_ptr<TAlcSubCls2>> cats;
  cats.push_back(Linked2(3, 4, kNAEquity));
  cats.push_back(Linked2(3, 4, -1));
  std::vector<std::unique_ptr<TAlcSubCls>> fundSubs;
  fundSubs.push_back(Linked(-1, -1, std::move(cats)));
  AlcClsAr201404.push_back(std::make_unique<TAlcCls>("old fixed", 0, std::move(fixedSubs)));
  AlcClsAr201404.push_back(std::make_unique<TAlcCls>("old funds", 0, std::move(fundSubs)));

  std::string oldText;
  {
    TAlcClsArSwap active(AlcClsAr201404);
    TLibAllocYear old(false);
    old.Decode("");
    old.SetClsShare(0, 0.5);
    old.SetSubClsShare(0, 0, 0.6);
    old.SetSubClsShare(0, 1, 0.4);
    old.SetClsShare(1, 0.5);
    old.SetSubCls2Share(1, 0, 0, 0.5);
    old.SetSubCls2Share(1, 0, 1, 0.5);
    ASSERT_TRUE(old.SharesOK());
    oldText = old.Encode();
  }
  ASSERT_EQ(oldText.size(), 3u * (2 + 2 + 2));

  TLibAllocYear y(false);
  y.Value = 2500;
  y.Decode_201404(oldText);
  EXPECT_EQ(&CurAlcClsAr(), &AlcClsArCur);
  EXPECT_EQ(y.Value, 2500);
  // Values 0.3, 0.2 and 0.25 of the whole arrive; the unplaced 0.25 is dropped.
  EXPECT_NEAR(y.aCls[0], 0.4, 1e-12);
  EXPECT_NEAR(y.aSubCls[0][0], 1, 1e-12);
  EXPECT_NEAR(y.aCls[2], 0.2 / 0.75, 1e-12);
  EXPECT_NEAR(y.aSubCls[2][1], 1, 1e-12);
  EXPECT_NEAR(y.aCls[3], 0.25 / 0.75, 1e-12);
  EXPECT_NEAR(y.GetSubCls2Share(3, 4, kNAEquity), 1, 1e-12);
  EXPECT_TRUE(y.SharesOK());
}

TEST_F(OldTrees, TheOldestFormatMapsInTwoSteps) {
  std::vector<std::unique_ptr<TAlcSubCls>> s2005, s2008;
  s2005.push_back(Linked(0, 1));  // into the 2008 tree
  s2005.push_back(Linked(0, 0));
  s2008.push_back(Linked(1, 2));  // into the current tree
  s2008.push_back(Linked(2, 3));
  AlcClsAr200507.push_back(std::make_unique<TAlcCls>("2005", 0, std::move(s2005)));
  AlcClsAr200803.push_back(std::make_unique<TAlcCls>("2008", 0, std::move(s2008)));
  std::string oldText;
  {
    TAlcClsArSwap active(AlcClsAr200507);
    TLibAllocYear old(false);
    old.Decode("");
    old.SetClsShare(0, 1);
    old.SetSubClsShare(0, 0, 0.25);
    old.SetSubClsShare(0, 1, 0.75);
    oldText = old.Encode();
  }
  TLibAllocYear y(false);
  y.Decode_200507(oldText);
  // 2005 sub 0 -> 2008 sub 1 -> current (2, 3); 2005 sub 1 -> 2008 sub 0 -> current (1, 2).
  EXPECT_NEAR(y.aCls[2], 0.25, 1e-12);
  EXPECT_NEAR(y.aSubCls[2][3], 1, 1e-12);
  EXPECT_NEAR(y.aCls[1], 0.75, 1e-12);
  EXPECT_NEAR(y.aSubCls[1][2], 1, 1e-12);
  EXPECT_EQ(&CurAlcClsAr(), &AlcClsArCur);
}

// ---------------------------------------------------------------------------------------------
// Share checks and repairs

TEST(LibAllocYear, SharesOK) {
  struct Case {
    const char* what;
    double c0, c1;     // class shares
    double s10, s11;   // sub-class shares of class 1
    bool ok;
  };
  const Case cases[] = {
      {"sound", 0.4, 0.6, 0.5, 0.5, true},
      {"classes add up to 0.99996", 0.4, 0.59996, 0.5, 0.5, true},
      {"classes add up to 0.9999", 0.4, 0.5999, 0.5, 0.5, false},
      {"classes add up to 1.0001", 0.4, 0.6001, 0.5, 0.5, false},
      {"sub-classes add up to 0.99996", 0.4, 0.6, 0.5, 0.49996, true},
      {"sub-classes add up to 0.9999", 0.4, 0.6, 0.5, 0.4999, false},
      {"a negative class counts as 0", 1, -0.5, 0.5, 0.5, true},
      {"all zero", 0, 0, 0, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TLibAllocYear y = Empty();
    y.aCls[0] = k.c0;
    y.aSubCls[0][0] = k.c0 != 0 ? 1 : 0;
    y.aCls[1] = k.c1;
    y.aSubCls[1][0] = k.s10;
    y.aSubCls[1][1] = k.s11;
    EXPECT_EQ(y.SharesOK(), k.ok);
  }
  // The categories of a group add up to its share.
  TLibAllocYear y = Empty();
  y.SetClsShare(3, 1);
  y.SetSubCls2Share(3, 0, 0, 0.6);
  y.SetSubCls2Share(3, 0, 1, 0.4);
  EXPECT_TRUE(y.SharesOK());
  y.aSubCls[3][0] = 1.2;  // the group no longer matches its categories
  EXPECT_FALSE(y.SharesOK());
}

TEST(LibAllocYear, FixSharesNormalisesAnUnsoundAllocation) {
  struct Case {
    const char* what;
    double value;
  };
  for (const Case& k : {Case{"with a value", 1000}, Case{"without a value", 0}}) {
    SCOPED_TRACE(k.what);
    TLibAllocYear y = Empty();
    y.Value = k.value;
    y.aCls[0] = 0.5;
    y.aSubCls[0][0] = 0.5;
    y.aSubCls[0][3] = 1.5;  // 2 in all
    y.aCls[3] = 0.3;
    y.SetSubCls2Share(3, 4, kNAEquity, 0.2);
    y.SetSubCls2Share(3, 4, 0, 0.1);  // the group holds 0.3 of the class
    ASSERT_FALSE(y.SharesOK());
    EXPECT_FALSE(y.FixShares(-1, -1, -1));
    EXPECT_TRUE(y.SharesOK());
    // Every place keeps the value its shares gave: 0.25, 0.75, 0.06 and 0.03 of the value.
    EXPECT_EQ(y.Value, k.value == 0 ? 0 : 1090);
    EXPECT_NEAR(y.aCls[0], 1 / 1.09, 1e-9);
    EXPECT_NEAR(y.aSubCls[0][0], 0.25, 1e-9);
    EXPECT_NEAR(y.aSubCls[0][3], 0.75, 1e-9);
    EXPECT_NEAR(y.aCls[3], 0.09 / 1.09, 1e-9);
    EXPECT_NEAR(y.GetSubClsShare(3, 4), 1, 1e-9);
    EXPECT_NEAR(y.GetSubCls2Share(3, 4, kNAEquity), 2.0 / 3, 1e-9);
    EXPECT_NEAR(y.GetSubCls2Share(3, 4, 0), 1.0 / 3, 1e-9);
    EXPECT_TRUE(y.FixShares(-1, -1, -1));
  }
}

TEST(LibAllocYear, FixSharesRepairs) {
  // A negative class share, a class without sub-class shares, a group without categories.
  TLibAllocYear y = Empty();
  y.aCls[0] = -0.2;
  y.aCls[1] = 1;
  y.aCls[3] = 0;
  y.aSubCls[3][2] = 0.5;  // a class of share 0 keeps no sub-class share
  EXPECT_FALSE(y.FixShares(-1, -1, -1));
  EXPECT_EQ(y.aCls[0], 0);
  EXPECT_DOUBLE_EQ(y.aCls[1], 1);
  EXPECT_DOUBLE_EQ(y.aSubCls[1][0], 1);
  EXPECT_EQ(y.aSubCls[3][2], 0);
  EXPECT_TRUE(y.SharesOK());

  TLibAllocYear g = Empty();
  g.aCls[4] = 1;
  g.aSubCls[4][1] = 1;  // a group share with no category
  EXPECT_FALSE(g.FixShares(-1, -1, -1));
  EXPECT_DOUBLE_EQ(g.GetSubCls2Share(4, 1, 0), 1);
  EXPECT_TRUE(g.SharesOK());

  // Every list is brought to the allocation's number of categories.
  TLibAllocYear l(false);
  EXPECT_EQ(l.dlSubClsMF.Count(), 0);
  l.FixShares(-1, -1, -1);
  EXPECT_EQ(l.dlSubClsMF.Count(), 153);
  EXPECT_EQ(l.dlSubClsETF.Count(), 153);
}

TEST(LibAllocYear, SecondLevelAccessOutsideTheListRaises) {
  TLibAllocYear y(false);  // no list entries yet
  try {
    y.GetSubCls2Share(3, 0, 0);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (0)");
  }
  EXPECT_THROW(y.SetSubCls2Share(4, 1, 2, 0.5), EListError);
  EXPECT_EQ(y.GetSubCls2Val(3, 0, 0), 0);  // the value operations read 0
  // Places outside the arrays reach no share.
  y.SetClsShare(6, 1);
  y.SetSubClsShare(0, 7, 1);
  EXPECT_EQ(y.GetClsShare(6), 0);
  EXPECT_EQ(y.GetSubClsShare(0, 7), 0);
  EXPECT_EQ(y.GetSubClsShare(-1, 0), 0);
}

TEST(LibAllocYear, RememberedSharesComeBack) {
  TLibAllocYear y(true);
  y.Decode("");
  y.aCls[3] = 1;
  y.SetSubCls2Share(3, 1, 2, 0.4);
  y.SetSubCls2Share(3, 4, kNAEquity, 0.6);
  ASSERT_TRUE(y.SharesOK());

  y.SetClsShare(3, 0);
  EXPECT_EQ(y.GetSubClsShare(3, 1), 0);
  EXPECT_EQ(y.GetSubCls2Share(3, 4, kNAEquity), 0);
  y.SetClsShare(3, 1);
  EXPECT_DOUBLE_EQ(y.GetSubClsShare(3, 1), 0.4);
  EXPECT_DOUBLE_EQ(y.GetSubCls2Share(3, 1, 2), 0.4);
  EXPECT_DOUBLE_EQ(y.GetSubCls2Share(3, 4, kNAEquity), 0.6);
  EXPECT_TRUE(y.SharesOK());

  // A class whose shares were all 0 gets its first sub-class (and its first category).
  y.SetClsShare(4, 1);
  EXPECT_DOUBLE_EQ(y.GetSubClsShare(4, 0), 1);
  EXPECT_DOUBLE_EQ(y.GetSubCls2Share(4, 0, 0), 1);
  y.SetClsShare(1, 1);
  EXPECT_DOUBLE_EQ(y.GetSubClsShare(1, 0), 1);

  // Without remembering, a share set to 0 and back keeps nothing.
  TLibAllocYear n = Empty();
  n.SetClsShare(3, 1);
  n.SetSubCls2Share(3, 4, kNAEquity, 1);
  n.SetSubClsShare(3, 4, 0);
  n.SetSubClsShare(3, 4, 1);
  EXPECT_DOUBLE_EQ(n.GetSubCls2Share(3, 4, kNAEquity), 1);  // the category was never cleared
  EXPECT_FALSE(n.UseOldVals());
}

// ---------------------------------------------------------------------------------------------
// Values

TEST(LibAllocYear, AddVal) {
  // 1,000 all in class 1 (half in each of two sub-classes); 500 more into class 0, sub-class 0.
  TLibAllocYear y = Empty();
  y.Value = 1000;
  y.aCls[1] = 1;
  y.aSubCls[1][0] = 0.5;
  y.aSubCls[1][4] = 0.5;
  y.AddVal(0, 0, -1, 500);
  EXPECT_DOUBLE_EQ(y.Value, 1500);
  EXPECT_DOUBLE_EQ(y.aCls[0], 1.0 / 3);
  EXPECT_DOUBLE_EQ(y.aSubCls[0][0], 1);
  EXPECT_DOUBLE_EQ(y.aCls[1], 2.0 / 3);
  EXPECT_DOUBLE_EQ(y.aSubCls[1][0], 0.5);
  EXPECT_DOUBLE_EQ(y.aSubCls[1][4], 0.5);
  EXPECT_DOUBLE_EQ(y.GetSubClsVal(1, 4), 500);

  // Into a fund category: the category and its group grow, the others keep their money.
  y.AddVal(3, 4, kNAEquity, 500);
  EXPECT_DOUBLE_EQ(y.Value, 2000);
  EXPECT_DOUBLE_EQ(y.GetSubCls2Val(3, 4, kNAEquity), 500);
  EXPECT_DOUBLE_EQ(y.GetSubClsVal(3, 4), 500);
  EXPECT_DOUBLE_EQ(y.GetSubClsVal(0, 0), 500);
  EXPECT_DOUBLE_EQ(y.GetClsVal(1), 1000);
  EXPECT_TRUE(y.SharesOK());
  y.SetSubCls2Val(3, 4, kNAEquity, 100);
  EXPECT_DOUBLE_EQ(y.Value, 1600);
  EXPECT_DOUBLE_EQ(y.GetSubCls2Val(3, 4, kNAEquity), 100);
  y.SetSubClsVal(1, 0, 0);
  EXPECT_DOUBLE_EQ(y.Value, 1100);
  EXPECT_DOUBLE_EQ(y.GetSubClsVal(1, 4), 500);
  EXPECT_TRUE(y.SharesOK());
}

TEST(LibAllocYear, AddValThatEmptiesTheAllocation) {
  struct Case {
    TAllocDefShare def;
    int cls;
  };
  for (const Case& k : {Case{adsNormal, 0}, Case{adsSeg, 3}}) {
    SCOPED_TRACE(int(k.def));
    TLibAllocYear y = Empty();
    y.DefShare = k.def;
    y.Value = 1000;
    y.aCls[2] = 1;
    y.aSubCls[2][1] = 1;
    y.AddVal(2, 1, -1, -1000);
    EXPECT_EQ(y.Value, 0);
    EXPECT_EQ(y.aCls[k.cls], 1);
    EXPECT_EQ(y.aSubCls[k.cls][0], 1);
    EXPECT_EQ(y.aCls[2], 0);
    EXPECT_EQ(y.dlSubClsMF.Get(0), k.def == adsSeg ? 1 : 0);
    EXPECT_TRUE(y.SharesOK());
  }
  // A remainder below a hundred-millionth counts as nothing.
  TLibAllocYear y = Empty();
  y.Value = 1;
  y.aCls[2] = 1;
  y.aSubCls[2][1] = 1;
  y.AddVal(2, 1, -1, -1 + 1e-10);
  EXPECT_EQ(y.Value, 0);
  EXPECT_EQ(y.aCls[0], 1);
}

TEST(LibAllocYear, ReallocByVal) {
  // Value 1,000: 200 in (0,0), 300 in (1,0), 500 in the category (3,4,NA).
  auto make = [] {
    TLibAllocYear y = Empty();
    y.SetSubClsVal(0, 0, 200);
    y.SetSubClsVal(1, 0, 300);
    y.SetSubCls2Val(3, 4, kNAEquity, 500);
    return y;
  };
  struct Case {
    const char* what;
    int c, s, k;
    double val;
    double v00, v10, vNA;
  };
  const Case cases[] = {
      {"-300 on a place worth 200 moves 200", 0, 0, -1, -300, 0, 375, 625},
      {"+100 into a place", 0, 0, -1, 100, 300, 300 * 700.0 / 800, 500 * 700.0 / 800},
      {"nothing to move", 0, 0, -1, 0, 200, 300, 500},
      {"out of a category", 3, 4, kNAEquity, -100, 240, 360, 400},
      {"into a category, capped at the whole", 3, 4, kNAEquity, 900, 0, 0, 1000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TLibAllocYear y = make();
    ASSERT_NEAR(y.GetSubClsVal(0, 0), 200, 1e-9);
    y.ReallocByVal(k.c, k.s, k.k, k.val);
    EXPECT_DOUBLE_EQ(y.Value, 1000);
    EXPECT_NEAR(y.GetSubClsVal(0, 0), k.v00, 1e-9);
    EXPECT_NEAR(y.GetSubClsVal(1, 0), k.v10, 1e-9);
    EXPECT_NEAR(y.GetSubCls2Val(3, 4, kNAEquity), k.vNA, 1e-9);
    EXPECT_NEAR(y.GetSubClsVal(3, 4), k.vNA, 1e-9);
    EXPECT_TRUE(y.SharesOK());
  }

  // A place that holds everything: more changes nothing; less goes to the first other place.
  TLibAllocYear all = Empty();
  all.Value = 1000;
  all.aCls[1] = 1;
  all.aSubCls[1][2] = 1;
  all.ReallocByVal(1, 2, -1, 100);
  EXPECT_DOUBLE_EQ(all.aSubCls[1][2], 1);
  all.ReallocByVal(1, 2, -1, -50);
  EXPECT_NEAR(all.GetSubClsVal(1, 2), 950, 1e-9);
  EXPECT_NEAR(all.GetSubClsVal(0, 0), 50, 1e-9);
  EXPECT_DOUBLE_EQ(all.Value, 1000);
  EXPECT_TRUE(all.SharesOK());
  TLibAllocYear first = Empty();
  first.Value = 1000;
  first.Clear();
  first.ReallocByVal(0, 0, -1, -50);
  EXPECT_NEAR(first.GetSubClsVal(0, 1), 50, 1e-9);

  // A place that is not in the tree takes nothing and gives nothing.
  TLibAllocYear outside = Empty();
  outside.Value = 1000;
  outside.Clear();
  outside.ReallocByVal(0, 6, -1, 100);    // class 0 has six sub-classes
  outside.ReallocByVal(3, 4, 23, 100);    // the group has 23 categories
  outside.AddVal(6, 0, -1, 100);
  outside.AddVal(0, 6, -1, 100);
  EXPECT_EQ(outside.Value, 1000);
  EXPECT_EQ(outside.aSubCls[0][0], 1);
  EXPECT_TRUE(outside.SharesOK());

  // Without a value nothing moves.
  TLibAllocYear none = Empty();
  none.Clear();
  none.ReallocByVal(0, 0, -1, -50);
  EXPECT_EQ(none.aSubCls[0][0], 1);
}

TEST(LibAllocYear, EvenAllocation) {
  TLibAllocYear y(false);
  const std::string text = y.GetEvenlyAllocation();
  const double places = 20 + 153;
  EXPECT_DOUBLE_EQ(y.Value, 1000 * places);
  EXPECT_NEAR(y.aCls[0], 6 / places, 1e-12);
  EXPECT_NEAR(y.aCls[3], 51 / places, 1e-12);
  EXPECT_NEAR(y.aSubCls[3][4], 23.0 / 51, 1e-12);
  EXPECT_NEAR(y.GetSubCls2Share(5, 6, 5), 1.0 / 51, 1e-12);
  EXPECT_TRUE(y.SharesOK());
  TLibAllocYear back(false);
  back.Decode(text);
  EXPECT_TRUE(back.SharesOK());
  ExpectSameShares(back, y, 2e-5);  // a group sums codes of up to 23 categories
}

// ---------------------------------------------------------------------------------------------
// Mixes

TEST(LibAllocYear, MixesAndStandardDeviation) {
  struct Case {
    const char* what;
    int c, s, k;  // the whole allocation in one place (c < 0: no share at all)
    std::array<double, 5> cls;
    std::array<double, 4> geo;
    double stdev;
  };
  const Case cases[] = {
      {"nothing", -1, 0, -1, {1, 0, 0, 0, 0}, {1, 0, 0, 0}, 0},
      {"Canadian common shares", 2, 1, -1, {0, 0, 1, 0, 0}, {1, 0, 0, 0}, 16.36},
      {"U.S. common shares", 2, 2, -1, {0, 0, 1, 0, 0}, {0, 1, 0, 0}, 17.87},
      {"North American equity fund", 3, 4, kNAEquity, {0, 0, 1, 0, 0}, {0.4, 0.6, 0, 0}, 17.266},
      {"Canadian neutral balanced ETF", 5, 2, 1, {0, 0.5, 0.5, 0, 0}, {1, 0, 0, 0}, 8.18},
      {"global bonds", 1, 3, -1, {0, 1, 0, 0, 0}, {0, 0, 1, 0}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TLibAllocYear y = Empty();
    if (k.c >= 0) {
      y.SetClsShare(k.c, 1);
      if (k.k < 0)
        y.SetSubClsShare(k.c, k.s, 1);
      else
        y.SetSubCls2Share(k.c, k.s, k.k, 1);
    }
    std::array<double, 5> cls{9, 9, 9, 9, 9};
    std::array<double, 4> geo{9, 9, 9, 9};
    y.CalcAlloc(cls, geo);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(cls[i], k.cls[i], 1e-12) << i;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(geo[i], k.geo[i], 1e-12) << i;
    EXPECT_NEAR(y.GetStDev(), k.stdev, 1e-9);
  }
  TLibAllocYear y = Empty();
  std::array<double, 4> shortCls{};
  std::array<double, 4> geo{};
  EXPECT_THROW(y.CalcAlloc(shortCls, geo), ERangeError);
}

// ---------------------------------------------------------------------------------------------
// Returns

// Rate texts of the allocation below: (0,0) income 2 growing 10 % a year, capital 1, deviation
// 0.5; (2,1) 3|4|16; (2,2) 2|1|18; the North American equity fund 1,2,3,4,5,6.
struct RateTexts {
  std::string rates = "2|1|0.5,,,,,;;,3|4|16,2|1|18,,,,;;;";
  std::string grow = "10;;;;;";
  std::string rates2 = "###||||~~~~~~~1,2,3,4,5,6";
};

// 50 % in (0,0), 12.5 % in each of (2,1) and (2,2), 25 % in the North American equity fund.
TLibAllocYear RatesAllocation() {
  TLibAllocYear y = Empty();
  y.SetClsShare(0, 0.5);
  y.SetSubClsShare(0, 0, 1);
  y.SetClsShare(2, 0.25);
  y.SetSubClsShare(2, 1, 0.5);
  y.SetSubClsShare(2, 2, 0.5);
  y.SetClsShare(3, 0.25);
  y.SetSubCls2Share(3, 4, kNAEquity, 1);
  return y;
}

class Returns : public ::testing::Test {
protected:
  Returns() : fDate(std::int32_t(EncodeDate(2024, 1, 1))) {}
  TCurDateGuard fDate;  // CurYear 2024
};

TEST_F(Returns, FirstForm) {
  const RateTexts t;
  struct Case {
    const char* what;
    int year;
    bool override_;
    double c, i, d, n;
  };
  const Case cases[] = {
      // (0,0) interest 0.5 x 2 x 1.1^2; (2,2) U.S. dividends count as interest; the fund's
      // dividend 2 is 40 % Canadian.
      {"two years ahead", 2026, false, 0.75, 0.5 * 2.42 + 0.25 + 0.3 + 0.25, 0.375 + 0.2, 0.5 + 0.5 + 0.125 + 1},
      {"the current year", 2024, false, 0.75, 0.5 * 2 + 0.25 + 0.3 + 0.25, 0.375 + 0.2, 2.125},
      {"an earlier year", 2020, false, 0.75, 0.5 * 2 + 0.25 + 0.3 + 0.25, 0.375 + 0.2, 2.125},
      // Override 5 interest, 3 dividend, 2 growth: the fund keeps its own interest figure.
      {"override", 2026, true, 0, 0.25 + 5, 3, 0.25 * 2 + 0.5 * 2 + 0.25 * 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TLibAllocYear y = RatesAllocation();
    if (k.override_) {
      y.bOverride = true;
      y.aOverrideVals = {5, 3, 2, 0, 0};
    }
    double c = -1, i = -1, d = -1, n = -1;
    y.SumRates(t.rates, t.rates2, t.grow, k.year, c, i, d, n);
    EXPECT_NEAR(c, k.c, 1e-12);
    EXPECT_NEAR(i, k.i, 1e-12);
    EXPECT_NEAR(d, k.d, 1e-12);
    EXPECT_NEAR(n, k.n, 1e-12);
  }
}

TEST_F(Returns, SecondFormWithForeignDividends) {
  const RateTexts t;
  TLibAllocYear y = RatesAllocation();
  double c, i, d, fd, n, sd;
  y.SumRates(t.rates, t.rates2, t.grow, 2026, c, i, d, fd, n, sd);
  // The fund's dividend is a foreign dividend, half of it for the North American fund.
  EXPECT_NEAR(i, 0.5 * 2.42 + 0.25, 1e-12);
  EXPECT_NEAR(d, 0.375, 1e-12);
  EXPECT_NEAR(fd, 0.125 * 2 + 0.25 * 2 * 0.5, 1e-12);
  EXPECT_NEAR(c, 0.5 * 1 + 0.125 * 4 + 0.125 * 1 + 0.25 * 3, 1e-12);
  EXPECT_NEAR(n, 1, 1e-12);
  EXPECT_NEAR(sd, 0.5 * 0.5 + 0.125 * 16 + 0.125 * 18 + 0.25 * 5, 1e-12);

  y.bOverride = true;
  y.aOverrideVals = {5, 3, 2, 0, 0};
  y.SumRates(t.rates, t.rates2, t.grow, 2026, c, i, d, fd, n, sd);
  EXPECT_NEAR(i, 0.25 + 0.25 * 5 + 0.5 * 5 + 0.25 * 5, 1e-12);
  EXPECT_NEAR(d, 0.5 * 3 + 0.125 * 3, 1e-12);
  EXPECT_NEAR(fd, 0.125 * 3 + 0.25 * 3, 1e-12);
  EXPECT_NEAR(c, 0.75 * 2, 1e-12);  // the first-level places' capital part
  EXPECT_NEAR(n, 0.25 * 2, 1e-12);
}

TEST_F(Returns, ByRegion) {
  const RateTexts t;
  TLibAllocYear y = RatesAllocation();
  struct Expect {
    const char* what;
    std::array<double, 4> v;
  };
  std::array<double, 4> gc{}, gi{}, gd{}, gfd{}, gn{};
  gc.fill(7);
  y.SumRates(t.rates, t.rates2, t.grow, 2026, gc, gi, gd, gfd, gn);
  const Expect expected[] = {
      {"capital", {0.3, 0.45, 0, 0}},
      {"interest", {1.21 + 0.1, 0.15, 0, 0}},
      {"dividends", {0.375 + 0.2, 0.25 + 0.3, 0, 0}},
      {"foreign dividends", {0.1, 0.25 + 0.15, 0, 0}},
      {"growth", {0.5 + 0.5 + 0.4, 0.125 + 0.6, 0, 0}},
  };
  const std::array<double, 4>* got[] = {&gc, &gi, &gd, &gfd, &gn};
  for (int a = 0; a < 5; ++a) {
    SCOPED_TRACE(expected[a].what);
    for (int g = 0; g < 4; ++g) EXPECT_NEAR((*got[a])[g], expected[a].v[g], 1e-12) << g;
  }
  std::array<double, 3> tooShort{};
  EXPECT_THROW(y.SumRates(t.rates, t.rates2, t.grow, 2026, gc, gi, gd, gfd, tooShort), ERangeError);
}

TEST_F(Returns, StandardDeviationByAssetKind) {
  const RateTexts t;
  TLibAllocYear y = RatesAllocation();
  std::array<double, 5> cls{};
  y.CalcStDAlloc(t.rates, t.rates2, cls);
  // (0,0) is short-term fixed, the rest equity.
  EXPECT_NEAR(cls[0], 0.5 * 0.5 / 100, 1e-12);
  EXPECT_NEAR(cls[2], (0.125 * 16 + 0.125 * 18 + 0.25 * 5) / 100, 1e-12);
  EXPECT_EQ(cls[1], 0);
}

TEST_F(Returns, StochasticRunsReadTheScenarioTexts) {
  const RateTexts t;
  TLibAllocYear y = RatesAllocation();
  std::string r1 = "a", r2 = "b";
  y.GetRandRatesForYear(2026, r1, r2);  // no scenario list
  EXPECT_EQ(r1, "a");
  StochasticRates = std::make_unique<TStochasticRates>();
  StochasticRates->push_back(std::make_unique<TIndStrList>());
  (*StochasticRates)[0]->PutVal(2026, "9|1|0.5;;;;;=###||||~~~~~~~0,0,0,0");
  y.GetRandRatesForYear(2025, r1, r2);  // no text for the year
  EXPECT_EQ(r1, "a");
  y.GetRandRatesForYear(2026, r1, r2);
  EXPECT_EQ(r1, "9|1|0.5;;;;;");
  EXPECT_EQ(r2, "###||||~~~~~~~0,0,0,0");
  StochasticRunIndex = 3;  // a scenario that does not exist leaves the texts
  r1 = "a";
  y.GetRandRatesForYear(2026, r1, r2);
  EXPECT_EQ(r1, "a");
  StochasticRunIndex = 0;

  StochasticRun = true;
  double c, i, d, n;
  y.SumRates(t.rates, t.rates2, t.grow, 2026, c, i, d, n);
  StochasticRun = false;
  StochasticRates.reset();
  EXPECT_NEAR(i, 0.5 * 9 * 1.21, 1e-12);  // the scenario's (0,0) rate, grown by the real growth text
  EXPECT_NEAR(n, 0.5 * 1, 1e-12);
  EXPECT_EQ(c, 0);
}

TEST_F(Returns, RandomRatesText) {
  const RateTexts t;
  TLibAllocYear y = RatesAllocation();
  y.bOverride = true;
  y.aOverrideVals = {0, 0, 2, 0, 0};  // draws of growth 2 with no spread
  const std::string text = y.GetRandRates(t.rates, t.rates2);
  auto [first, second] = std::pair{GetNthToken(text, "=", 1), GetNthToken(text, "=", 2)};
  // The three fund classes have no first-level place; the text loses its last two characters.
  EXPECT_EQ(first, "2|2,|,|,|,|,|;|,|,|,|,|,|,|;|,3|2,2|2,|,|,|,|;;");
  ASSERT_EQ(second.substr(0, 3), "###");
  // 21 groups of the three fund classes, each ended by "|" but the last.
  EXPECT_EQ(CountTokens(second.substr(3), "|"), 21);
  const std::string equity = GetNthToken(second.substr(3), "|", 5);
  EXPECT_EQ(GetNthToken(equity, "~", kNAEquity + 1), "1,2,3,2");
  EXPECT_EQ(GetNthToken(equity, "~", 1), ",,,2");

  // Without the override the draws spread by the node's own figure: none for fixed income, some
  // for equities.
  y.bOverride = false;
  RandSeed(11);
  const std::string drawn = GetNthToken(y.GetRandRates(t.rates, t.rates2), "=", 1);
  EXPECT_EQ(GetNthToken(drawn, ",", 1), "2|1");
  const std::string equities = GetNthToken(drawn, ";", 3);
  EXPECT_EQ(GetNthToken(equities, ",", 2).substr(0, 2), "3|");
  EXPECT_NE(GetNthToken(equities, ",", 2), "3|4");
}

TEST(LibAllocYear, RateTextsOfOneCategory) {
  std::string rates2 = "###||||~~~~~~~1,2,3,4,5,6";
  double vi, vd, vc, vn, vs;
  int vt;
  EXPECT_TRUE(TLibAllocYear::GetSubCl2RatesStD(rates2, 3, 4, kNAEquity, vi, vd, vc, vn, vs, vt));
  EXPECT_EQ((std::array<double, 5>{vi, vd, vc, vn, vs}), (std::array<double, 5>{1, 2, 3, 4, 5}));
  EXPECT_EQ(vt, 6);
  EXPECT_FALSE(TLibAllocYear::GetSubCl2Rates(rates2, 4, 4, kNAEquity, vi, vd, vc, vn));  // empty class token
  EXPECT_FALSE(TLibAllocYear::GetSubCl2Rates(rates2, 3, 4, 23, vi, vd, vc, vn));         // no such category
  EXPECT_FALSE(TLibAllocYear::GetSubCl2Rates(rates2, 2, 0, 0, vi, vd, vc, vn));          // no categories
  EXPECT_FALSE(TLibAllocYear::GetSubCl2Rates(rates2, 6, 0, 0, vi, vd, vc, vn));
  EXPECT_FALSE(TLibAllocYear::GetSubCl2Rates(rates2, -1, 0, 0, vi, vd, vc, vn));

  // Writing pads the missing tokens and reads back.
  std::string s;
  EXPECT_TRUE(TLibAllocYear::SetSubCl2RatesStD(s, 4, 1, 2, 1.5, 2, 3, 4, 12.5, 7));
  EXPECT_EQ(s, "####|~~1.5,2,3,4,12.5,7");
  EXPECT_TRUE(TLibAllocYear::SetSubCl2Rates(s, 3, 0, 0, 9, 8, 7, 6));
  EXPECT_EQ(s, "###9,8,7,6#|~~1.5,2,3,4,12.5,7");
  EXPECT_TRUE(TLibAllocYear::GetSubCl2RatesStD(s, 4, 1, 2, vi, vd, vc, vn, vs, vt));
  EXPECT_EQ(vs, 12.5);
  EXPECT_EQ(vt, 7);
  EXPECT_FALSE(TLibAllocYear::SetSubCl2Rates(s, 0, 0, 0, 1, 1, 1, 1));

  // A place's rates: the category's when it has some, else the first-level ones.
  const std::string rates = "2|1|0.5,4;;,3|4|16";
  double i = 0, d = 0, c = 0, n = -1;
  EXPECT_TRUE(TLibAllocYear::GetRatesEx(rates, rates2, 3, 4, kNAEquity, i, d, c, n));
  EXPECT_EQ((std::array<double, 4>{i, d, c, n}), (std::array<double, 4>{1, 2, 3, 4}));
  n = -1;
  EXPECT_TRUE(TLibAllocYear::GetRatesEx(rates, rates2, 2, 1, 0, i, d, c, n));
  EXPECT_EQ((std::array<double, 4>{i, d, c, n}), (std::array<double, 4>{3, 3, 4, -1}));
  EXPECT_FALSE(TLibAllocYear::GetRatesEx(rates, rates2, 0, 1, 0, i, d, c, n));  // one "|"-field only
  EXPECT_FALSE(TLibAllocYear::GetRatesEx(rates, rates2, 0, 3, 0, i, d, c, n));  // no token
  EXPECT_FALSE(TLibAllocYear::GetRatesEx(rates, rates2, 1, 0, 0, i, d, c, n));  // empty class
}

TEST(LibAllocYear, CalcGrowth) {
  const std::array<double, 3> rates{5, -2, 0};
  std::array<double, 4> growth{9, 9, 9, 9};
  TLibAllocYear::CalcGrowth(rates, growth, 2000);
  EXPECT_EQ(growth, (std::array<double, 4>{100, -40, 0, 9}));
  std::array<double, 2> tooShort{};
  EXPECT_THROW(TLibAllocYear::CalcGrowth(rates, tooShort, 1), ERangeError);
}

TEST(LibAllocYear, RandomNormal) {
  RandSeed(3);
  EXPECT_EQ(RandomNormal(4.5, 0), 4.5);
  double sum = 0;
  for (int i = 0; i < 10000; ++i) sum += RandomNormal(-2, 3);
  EXPECT_NEAR(sum / 10000, -2, 0.2);
}

// ---------------------------------------------------------------------------------------------
// Portfolio-tool formats and old coefficients

TEST(LibAllocYear, PortfolioToolFormats) {
  TLibAllocYear y = RatesAllocation();
  EXPECT_EQ(y.GetTQFormatStr(), "1:50~15:12.5~16:12.5~49:25~");
  EXPECT_EQ(Empty().GetTQFormatStr(), "");

  // One percentage per first-level sub-class: the second is class 0's "U.S.", the 21st the first
  // group of the mutual funds.
  std::string old = "0,50";
  for (int i = 3; i <= 20; ++i) old += ",0";
  old += ",25,bad,-3";
  EXPECT_EQ(TLibAllocYear::GetTQFormatUGTR(old), "2:50~|10:25~");
  EXPECT_EQ(TLibAllocYear::GetTQFormatUGTR(""), "|");
}

class LibReturns : public ::testing::Test {
protected:
  void SetUp() override {
    FreeAllocationLists();
    CreateAllocationLists();
  }
  void TearDown() override {
    FreeAllocationLists();
    CreateAllocationLists();
    LibNAVPeriod.fill(0);
  }
  static TLibAssetSubClass* Add(int ind) {
    auto c = std::make_unique<TLibAssetSubClass>();
    c->Ind = ind;
    TLibAssetSubClass* p = c.get();
    LibSubClassList->AddObject("", c.release());
    return p;
  }
};

TEST_F(LibReturns, OldCoefficientsFillTheLibrarySubClasses) {
  TLibAssetSubClass* canada = Add(1);  // (0,0)
  TLibAssetSubClass* us = Add(2);      // (0,1)
  TLibAssetSubClass* mm = Add(22);     // U.S. Money Market, (3,0,1)
  TLibAssetSubClass* na = Add(49);     // (3,4,7)
  us->CG = 9;
  LibNAVPeriod[3] = 1;
  const std::string coefs = "2.5|1.5,|4;;;";
  const std::string grow = "3;;;";
  const std::string subCoefs = "###~1,2,3,4||||~~~~~~~5,6,7,8";
  TLibAllocYear y(false);
  y.LoadLibReturns(coefs, subCoefs, grow);
  EXPECT_DOUBLE_EQ(canada->Int, 2.5);
  EXPECT_DOUBLE_EQ(canada->Dvd, 2.5);
  EXPECT_DOUBLE_EQ(canada->DvdGR, 3);
  EXPECT_DOUBLE_EQ(canada->CG, 1.5);
  EXPECT_DOUBLE_EQ(us->Int, 0);   // the rate field is empty
  EXPECT_DOUBLE_EQ(us->CG, 4);
  EXPECT_DOUBLE_EQ(mm->Int, 1);
  EXPECT_DOUBLE_EQ(mm->CG, 3);
  EXPECT_DOUBLE_EQ(mm->NAV5, 4);  // the five-year column of class 3
  EXPECT_DOUBLE_EQ(mm->NAV3, 0);
  EXPECT_DOUBLE_EQ(na->Dvd, 6);
  EXPECT_DOUBLE_EQ(na->NAV5, 8);
}

}  // namespace
}  // namespace zq
