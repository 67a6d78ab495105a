// Upgrades of old layouts: the needs headers built from the old needs text and the needs-age block
// of the plan-database header, and the allocation and coefficient texts of the older class trees.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQFnDecl_AlcCls.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "model/ZQProjHdr.h"
#include "model/services/ZQFnUpgrades.h"
#include "portfolio/ZQPTTools_AllocYear.h"
#include "platform/ZQDateTime.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;

// Copies four bytes in the machine's own byte order; `memcpy` puts no alignment demand on `at`.
// There is no bounds check, so `at + 4` must not exceed `MODEL_DATA_SIZE`.
void PutInt(std::array<std::uint8_t, MODEL_DATA_SIZE>& d, int at, std::int32_t v) {
  std::memcpy(d.data() + at, &v, 4);
}

// A plan database whose header holds two main models with needs-age blocks, and a personal plan
// of it (a main plan, or a solution of the needs list) whose principals Paul and Mary have primary
// accounts (Paul's with an old needs text).
struct NeedsUpgrade {
  // Stays the first member: the initialisers of `main` and `needs` take their paths from it, and
  // members are built in order of declaration.
  zqtest::TempDir tmp;
  TModels main{tmp.Str() + "/", "db", "Main"};
  TModels needs{tmp.Str() + "/", "db", "Needs"};
  // Declared last, so the plan is destroyed before the two lists it was given pointers to.
  std::unique_ptr<zqtest::PlanFixture> fx;

  // -2 stands for a main plan here. Any other value, -1 included, builds a solution that records
  // that value as the model it was copied from.
  explicit NeedsUpgrade(std::int32_t SolutionCopiedFrom = -2) {
    std::filesystem::create_directories(tmp.Path() / "db");
    for (int i = 0; i < 2; ++i) {
      TModelInfoRec* r = main.Get(main.Add("Main " + std::to_string(i), -1, NEEDS_NONE, 0));
      // Shifts the second model's numbers by 100, so a result shows which model was read: 20000
      // comes from model 0, 20100 from model 1.
      const std::int32_t k = i * 100;
      // The offsets run in pairs, first principal then second: 8 and 12 hold the ages 45 and 50,
      // 16 and 20 the expenses 20000 and 15000. The pair 60 and 64 holds the facility's expenses.
      const int offsets[] = {8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 60, 64};
      const std::int32_t values[] = {45, 50, 20000, 15000, 55, 60, 30000, 25000, 80, 85, 40000, 35000, 60000, 55000};
      for (int j = 0; j < 14; ++j) PutInt(r->Data, offsets[j], values[j] + k);
      // One flag byte per principal: Paul's selects the facility's expense, Mary's leaves her with
      // the ordinary one.
      r->Data[56] = 1;
      r->Data[57] = 0;
    }
    needs.Add("Life", SolutionCopiedFrom, NEEDS_KX_L, 2);
    TProjHdr hdr(PROD_KX, tmp.Str() + "/", "db", "Models.dat");
    TEnValAr enVal;
    TStringList rptTxt;
    hdr.Save(main, needs, enVal, rptTxt, TRptSettingsRec{}, false);
    main.Index = 0;
    const bool solution = SolutionCopiedFrom != -2;
    fx = std::make_unique<zqtest::PlanFixture>(PROD_KX, "", &main, solution ? needs.Get(0) : main.Get(0),
                                               solution ? &needs : &main);
    fx->AddEntry(948, ItemClassIndex(ItemClassByName("TPortfolio")), 2);
    for (TParticipant* p : {fx->Paul, fx->Mary}) {
      TFinItem* acc = fx->NewItem(948);
      acc->ItemOwners = std::make_unique<TItemOwners>();
      acc->ItemOwners->AddShare(p, kOwnerFlagOwner);
      // Mary's account gets no text, which gives the upgrade a principal with ages but no amounts.
      if (p == fx->Paul)
        acc->SpecProps().SetValue("Needs", "1,100000,50000,25000,400000,150000,3000,4500,0,100000,0,5000,1,0,1,0,1");
    }
  }
};

TEST(NeedsUpgrade, FourHeadersWithTheBlocksAgesAndTheTextsAmounts) {
  NeedsUpgrade t;
  TModelData& md = *t.fx->Model;
  TParticipant* paul = t.fx->Paul;
  TParticipant* mary = t.fx->Mary;
  md.KXUpdate_2008_03_20_S1();

  auto* l = dynamic_cast<TInsNeedHdrKXL*>(md.FindInsNeedHdr(NEEDS_KX_L, paul->UID));
  ASSERT_NE(l, nullptr);
  // The life header does not take its date from the ages in the block (45, 55 and 80 for Paul): it
  // gets the birthday at 54.
  EXPECT_EQ(l->Date, paul->BirthdayDate(2024 - 1970));
  EXPECT_EQ(l->FCurVal, 100000);
  // The need is the 400000 of the text's fifth number, not its sum with the 150000 that follows.
  // The current value is likewise the second number, not 50000 + 25000.
  EXPECT_EQ(l->FNeed, 400000);
  EXPECT_TRUE(l->Calculated);
  EXPECT_TRUE(l->NeedLSValid);
  EXPECT_EQ(l->CurValLS, 50000);
  EXPECT_EQ(l->CurValEst, 25000);
  EXPECT_EQ(l->NeedLS, 400000);
  EXPECT_EQ(l->NeedEst, 150000);
  EXPECT_FALSE(l->EstCalculated);
  auto* d = dynamic_cast<TInsNeedHdrKXD*>(md.FindInsNeedHdr(NEEDS_KX_D, paul->UID));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Date, paul->BirthdayDate(45));
  EXPECT_EQ(d->MedExp, 20000);
  EXPECT_EQ(d->FCurVal, 3000);
  EXPECT_EQ(d->FNeed, 4500);
  EXPECT_TRUE(d->Calculated);
  auto* ci = dynamic_cast<TInsNeedHdrKXCI*>(md.FindInsNeedHdr(NEEDS_KX_CI, paul->UID));
  ASSERT_NE(ci, nullptr);
  EXPECT_EQ(ci->Date, paul->BirthdayDate(55));
  EXPECT_EQ(ci->MedExp, 30000);
  EXPECT_EQ(ci->FNeed, 100000);
  // The calculated marks are separate numbers near the end of the text, so a need of 100000 can
  // stand beside a mark of 0.
  EXPECT_FALSE(ci->Calculated);
  auto* ltc = dynamic_cast<TInsNeedHdrKXLTC*>(md.FindInsNeedHdr(NEEDS_KX_LTC, paul->UID));
  ASSERT_NE(ltc, nullptr);
  EXPECT_EQ(ltc->Date, paul->BirthdayDate(80));
  EXPECT_TRUE(ltc->Fac);
  EXPECT_EQ(ltc->MedExp, 60000);  // the facility's expense
  EXPECT_EQ(ltc->FNeed, 5000);

  // The second principal reads the second columns; without a needs text every amount is 0.
  auto* md2 = dynamic_cast<TInsNeedHdrKXD*>(md.FindInsNeedHdr(NEEDS_KX_D, mary->UID));
  ASSERT_NE(md2, nullptr);
  EXPECT_EQ(md2->Date, mary->BirthdayDate(50));
  // The expense comes from the header block, so it is filled although she has no needs text.
  EXPECT_EQ(md2->MedExp, 15000);
  EXPECT_EQ(md2->FNeed, 0);
  EXPECT_FALSE(md2->Calculated);
  auto* ltc2 = dynamic_cast<TInsNeedHdrKXLTC*>(md.FindInsNeedHdr(NEEDS_KX_LTC, mary->UID));
  ASSERT_NE(ltc2, nullptr);
  EXPECT_FALSE(ltc2->Fac);
  EXPECT_EQ(ltc2->MedExp, 35000);
  // Four kinds of header for each of two principals.
  EXPECT_EQ(md.InsHdrs.size(), 8u);

  // Run again: the headers are found and filled again, none is added.
  md.KXUpdate_2008_03_20_S1();
  EXPECT_EQ(md.InsHdrs.size(), 8u);
}

TEST(NeedsUpgrade, ASolutionReadsTheModelItWasCopiedFromOrNothing) {
  struct Case {
    std::int32_t copiedFrom;
    int headers;
    // The value indexes the main list, which holds models 0 and 1. So 1 reads 20000 + 100, while
    // -1, the first index past the end (2) and one far past it (7) create no headers.
    std::int32_t paulDisMedExp;
  } cases[] = {{1, 8, 20100}, {-1, 0, 0}, {2, 0, 0}, {7, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copiedFrom);
    NeedsUpgrade t(c.copiedFrom);
    TModelData& md = *t.fx->Model;
    md.KXUpdate_2008_03_20_S1();
    EXPECT_EQ(md.InsHdrs.size(), std::size_t(c.headers));
    if (c.headers) {
      auto* d = dynamic_cast<TInsNeedHdrKXD*>(md.FindInsNeedHdr(NEEDS_KX_D, md.GetParticipantByID(2)->UID));
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->MedExp, c.paulDisMedExp);
    }
  }
}

TEST(NeedsUpgrade, NoMainListNoRecordOrAShortBlock) {
  zqtest::PlanFixture fx;
  fx.Model->KXUpdate_2008_03_20_S1();  // no list, no record
  EXPECT_TRUE(fx.Model->InsHdrs.empty());
  // Sixty bytes reach past the flags at 56 and 57 but end before the numbers at 60 and 64, so the
  // read must fail rather than return a partial block.
  const std::array<std::uint8_t, 60> shortBlock{};
  EXPECT_THROW(TOldNeedsAges::Read(shortBlock), EBufReadError);
  const std::array<std::uint8_t, 82> block{};
  EXPECT_NO_THROW(TOldNeedsAges::Read(block));
}

TEST(OldNeedsText, MissingAndUnreadableNumbersReadZero) {
  // The positions hold even when a number is bad: `x` and the empty fourth place read 0 without
  // shifting the 7 from the fifth. Places beyond the end of the text read 0 too.
  const TOldNeedsText t = TOldNeedsText::Decode("2,x,3.5,,7");
  EXPECT_EQ(t.LifeValid, 2);
  EXPECT_EQ(t.LifeCurVal, 0);
  EXPECT_EQ(t.LSCurVal, 3.5);
  EXPECT_EQ(t.EstCurVal, 0);
  EXPECT_EQ(t.LSNeed, 7);
  EXPECT_EQ(t.LTCCalculated, 0);
}

// Puts small class trees in place of the current one and of the April 2014 one for a test.
struct TreeScope {
  TAlcClsAr savedCur, saved2014;
  // A copy, not a swap: the global keeps its value until a test assigns another.
  std::string savedDefaults = AlcDefaultSubCoefs;
  TreeScope() {
    // Swapping with empty lists leaves both trees empty, as `Build` appends to what it is given.
    savedCur.swap(AlcClsArCur);
    saved2014.swap(AlcClsAr201404);
  }
  // Runs also when a failed `ASSERT` leaves the test early, so later tests get the real trees
  // back.
  ~TreeScope() {
    AlcClsArCur.swap(savedCur);
    AlcClsAr201404.swap(saved2014);
    AlcDefaultSubCoefs.swap(savedDefaults);
  }
  // Four classes, the fourth with one sub-class of the given second-level nodes.
  static void Build(TAlcClsAr& tree, std::vector<std::unique_ptr<TAlcSubCls2>> subs2) {
    // Fillers that put the mutual funds at index 3.
    for (int i = 0; i < 3; ++i) tree.push_back(std::make_unique<TAlcCls>("c" + std::to_string(i), 0));
    std::vector<std::unique_ptr<TAlcSubCls>> subs;
    subs.push_back(std::make_unique<TAlcSubCls>("", "funds", std::initializer_list<double>{},
                                                std::initializer_list<double>{}, ALCINC_INT, -1, -1, -1,
                                                false, 1, std::move(subs2)));
    tree.push_back(std::make_unique<TAlcCls>("Mutual Funds", 0, std::move(subs)));
  }
  // `upgSub` and `upgSub2` give an old node's place in the current tree, as sub-class and node
  // index; -1 in `upgSub2` means it has none.
  static std::unique_ptr<TAlcSubCls2> Node(std::int32_t upgSub, std::int32_t upgSub2, bool isNew) {
    return std::make_unique<TAlcSubCls2>("n", std::initializer_list<double>{}, std::initializer_list<double>{},
                                         3, upgSub, upgSub2, 0, "", isNew, false);
  }
};

TEST(UpgradeSubCoefs, TextsOfTheNewLayoutStayAndOlderOnesMoveToTheCurrentTree) {
  // Must come before the fixture, so that the plan is gone when the trees are swapped back.
  TreeScope s;
  std::vector<std::unique_ptr<TAlcSubCls2>> cur, old;
  // No old node leads here and it is marked new, so it takes its default, `d0`. The last node has
  // no source either but is not marked, so its token stays empty.
  cur.push_back(TreeScope::Node(-1, -1, true));
  cur.push_back(TreeScope::Node(-1, -1, false));
  cur.push_back(TreeScope::Node(-1, -1, false));
  cur.push_back(TreeScope::Node(-1, -1, false));
  TreeScope::Build(AlcClsArCur, std::move(cur));
  old.push_back(TreeScope::Node(0, 1, false));
  old.push_back(TreeScope::Node(0, -1, false));  // no place in the current tree
  old.push_back(TreeScope::Node(0, 2, false));
  TreeScope::Build(AlcClsAr201404, std::move(old));
  AlcDefaultSubCoefs = "d0~d1~d2~d3";
  zqtest::PlanFixture fx;
  TModelData& md = *fx.Model;

  // The first day of the new layout: a text dated that day is returned unchanged, one dated the
  // day before is converted.
  const std::string onTheDay = FloatToStrDot(EncodeDate(2014, 4, 15));
  EXPECT_EQ(md.UpgradeSubCoefs("a~b~c", onTheDay), "a~b~c");
  // Old node 0 moves to place 1 and old node 2 to place 2; `b` is dropped because its node has no
  // place.
  EXPECT_EQ(md.UpgradeSubCoefs("a~b~c", FloatToStrDot(EncodeDate(2014, 4, 14))), "d0~a~c~");
  EXPECT_EQ(md.UpgradeSubCoefs("a", FloatToStrDot(EncodeDate(2010, 1, 1))), "d0~a~~");

  // The mutual-fund text takes each current node's token from the old node that became it.
  EXPECT_EQ(md.Realloc_201404_AllocMFStr("###1,1,1,1~2,2,2,2~3,3,3,3"), "###0,0,0,0~1,1,1,1~3,3,3,3~0,0,0,0");
  // Unlike the coefficients, a place without a source gets zeros, whether its node is new or the
  // old text was too short.
  EXPECT_EQ(md.Realloc_201404_AllocMFStr("###1,1,1,1"), "###0,0,0,0~1,1,1,1~0,0,0,0~0,0,0,0");
}

TEST(ReallocTexts, OnlyMarkedTextsAreConvertedAndKeepTheirMark) {
  zqtest::PlanFixture fx;
  TModelData& md = *fx.Model;
  const std::string bare = TLibAllocYear::EncodeShare(1);
  // Both methods must share one signature, or the list of member pointers would have no common
  // type.
  for (auto f : {&TModelData::Realloc_201304, &TModelData::Realloc_201404}) {
    // A leading `1` gives an empty result; a leading `0` marks a text to convert, and the result
    // starts with it again.
    EXPECT_EQ((md.*f)("1" + bare), "");
    EXPECT_EQ((md.*f)(""), "");
    const std::string up = (md.*f)("0" + bare);
    ASSERT_FALSE(up.empty());
    EXPECT_EQ(up[0], '0');
  }
  // The `AllocBin` forms take the text without a mark, and an empty one stays empty.
  EXPECT_EQ(md.Realloc_201304_AllocBin(""), "");
  EXPECT_EQ(md.Realloc_201404_AllocBin(""), "");
  EXPECT_FALSE(md.Realloc_201404_AllocBin(bare).empty());
}

}  // namespace
