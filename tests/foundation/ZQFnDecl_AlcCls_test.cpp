/*
 * Checks the three-level tree of classes, sub-classes and second-level sub-classes that
 * CurAlcClsAr returns, together with the deviation and random growth worked out from a node's
 * mixes. The tree is global and expected to be built before the first test. A swap object can make
 * another tree current for the length of a scope. The last test frees the tree and builds it
 * again, so node pointers must not be kept across it.
 */
#include "foundation/ZQFnDecl_AlcCls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/ZQClock.h"

namespace zq {
namespace {

// Walks the sub-classes in tree order and returns the first second-level node with exactly this
// name, blanks and case included, or null if there is none. The tree keeps ownership, so the
// pointer lasts only as long as the tree does.
const TAlcSubCls2* FindSub2(const TAlcCls& cls, std::string_view name) {
  for (const auto& sub : cls.Children)
    for (const auto& sub2 : sub->Children)
      if (sub2->Name == name) return sub2.get();
  return nullptr;
}

TEST(AlcClsTree, ShapeOfTheCurrentTree) {
  const TAlcClsAr& tree = CurAlcClsAr();
  // Compares addresses, not contents: with no swap in force the current tree is the AlcClsArCur
  // object itself.
  ASSERT_EQ(&tree, &AlcClsArCur);
  ASSERT_EQ(tree.size(), 6u);

  struct Row {
    const char* name;
    TColor color;
    std::vector<std::size_t> secondLevel;  // per sub-class; empty vector = 0 each
    std::size_t subCount;
  };
  const std::vector<std::size_t> funds = {3, 7, 7, 4, 23, 1, 6};
  const Row rows[] = {
      {"Short-Term Fixed", 0x0000FF, {}, 6},        {"Mid/Long-Term Fixed", 0xFF0000, {}, 7},
      {"Equities/Other", 0xFFFFFF, {}, 7},          {"Mutual Funds", 0x808080, funds, 7},
      {"Corporate Class Shares", 0x808080, funds, 7}, {"ETFs", 0x808080, funds, 7},
  };
  for (std::size_t c = 0; c < 6; ++c) {
    SCOPED_TRACE(rows[c].name);
    const TAlcCls& cls = *tree[c];
    EXPECT_EQ(cls.Name, rows[c].name);
    EXPECT_EQ(cls.Color, rows[c].color);
    ASSERT_EQ(cls.Children.size(), rows[c].subCount);
    for (std::size_t s = 0; s < cls.Children.size(); ++s) {
      // An empty vector must not be indexed, so it is read as zero children for each sub-class.
      const std::size_t expected = rows[c].secondLevel.empty() ? 0 : rows[c].secondLevel[s];
      EXPECT_EQ(cls.Children[s]->Children.size(), expected) << "sub-class " << s;
    }
  }
}

TEST(AlcClsTree, NodesCarryTheirTableValues) {
  const TAlcClsAr& tree = CurAlcClsAr();
  // First-level ids run 1..20 through classes 0 to 2; the fund groups are 10..16.
  int id = 1;
  // The id carries on across class borders: 6, 7 and 7 sub-classes make the 20 ids.
  for (std::size_t c = 0; c < 3; ++c)
    for (const auto& sub : tree[c]->Children) EXPECT_EQ(sub->ID, id++);
  const TAlcSubCls& us = *tree[2]->Children[2];
  EXPECT_EQ(us.Name, "U.S.");
  EXPECT_EQ(us.DefName, "U.S.");
  EXPECT_TRUE(us.ForeignDividend);
  EXPECT_EQ(us.IncType, ALCINC_DIV);
  EXPECT_EQ(tree[2]->Children[6]->IncType, ALCINC_INT);  // "Other (Interest)"
  EXPECT_EQ(tree[1]->Children[0]->GrpName, "Mortgage-Backed");
  EXPECT_EQ(tree[0]->Children[1]->GrpName, "");
  EXPECT_EQ((TAlClsVals{0, 100, 0, 0, 0}), tree[1]->Children[3]->Cls);
  EXPECT_EQ((TGeoVals{0, 0, 100, 0}), tree[1]->Children[3]->Geo);

  const TAlcSubCls& money = *tree[3]->Children[0];
  // An id is not unique over the whole tree. Counting through classes 0 and 1, the sub-class at
  // tree[1]->Children[3] has id 10 as well (6 + 4), so a lookup by id also needs the class.
  EXPECT_EQ(money.ID, 10);
  EXPECT_EQ(money.GrpName, "Money Market");
  EXPECT_EQ(money.Children[0]->Name, "Cdn Money Market");
  EXPECT_EQ(money.Children[0]->ID, 21);
  EXPECT_FALSE(money.Children[0]->mmLnk.empty());  // has audio help
  // Second-level ids run from 21 to 71, which fits the 51 nodes of one fund class: 3 + 7 + 7 + 4 +
  // 23 + 1 + 6.
  EXPECT_EQ(tree[3]->Children[6]->Children.back()->ID, 71);

  const TAlcSubCls2* na = FindSub2(*tree[3], "North American Equity");
  ASSERT_NE(na, nullptr);
  EXPECT_EQ((TGeoVals{40, 60, 0, 0}), na->Geo);
  EXPECT_TRUE(na->ForeignDividend);
  const TAlcSubCls2* china = FindSub2(*tree[3], "Greater China Equity");
  ASSERT_NE(china, nullptr);
  EXPECT_TRUE(china->IsNew);
  EXPECT_TRUE(china->mmLnk.empty());
  EXPECT_NE(FindSub2(*tree[3], "Preferred Share "), nullptr);  // the trailing blank is the name
  for (const auto& sub : tree[0]->Children) {
    EXPECT_EQ(sub->UpgCls, -1);
    EXPECT_EQ(sub->UpgSubCls2, -1);
  }
}

TEST(AlcClsTree, FundClassesAreSeparateCopiesOfClassThree) {
  const TAlcClsAr& tree = CurAlcClsAr();
  // Untyped addresses let one set hold nodes of both levels. A node shared between two fund
  // classes would be inserted twice and fail the check.
  std::set<const void*> seen;
  // The first pass compares class 3 with itself, so its value checks hold trivially. It is still
  // needed, because it records the addresses that classes 4 and 5 must not reuse.
  for (std::size_t c = 3; c < 6; ++c)
    for (std::size_t s = 0; s < 7; ++s) {
      const TAlcSubCls& orig = *tree[3]->Children[s];
      const TAlcSubCls& copy = *tree[c]->Children[s];
      EXPECT_EQ(copy.ID, orig.ID);
      EXPECT_EQ(copy.GrpName, orig.GrpName);
      EXPECT_TRUE(seen.insert(&copy).second);
      for (std::size_t k = 0; k < orig.Children.size(); ++k) {
        const TAlcSubCls2& o2 = *orig.Children[k];
        const TAlcSubCls2& c2 = *copy.Children[k];
        EXPECT_EQ(c2.Name, o2.Name);
        EXPECT_EQ(c2.ID, o2.ID);
        EXPECT_EQ(c2.Geo, o2.Geo);
        EXPECT_EQ(c2.Cls, o2.Cls);
        EXPECT_EQ(c2.ForeignDividend, o2.ForeignDividend);
        EXPECT_EQ(c2.mmLnk, o2.mmLnk);
        EXPECT_TRUE(seen.insert(&c2).second);
      }
    }
}

TEST(AlcClsTree, OlderTreesAreEmpty) {
  for (const TAlcClsAr* t : {&AlcClsAr200507, &AlcClsAr200803, &AlcClsAr201202, &AlcClsAr201304, &AlcClsAr201404})
    EXPECT_TRUE(t->empty());
}

TEST(AlcClsTree, SwapPutsTheActiveTreeBackOnEveryPath) {
  try {
    TAlcClsArSwap swap(AlcClsAr201404);
    // The older trees are all empty, so only the address can tell which one is current.
    EXPECT_EQ(&CurAlcClsAr(), &AlcClsAr201404);
    {
      // When the inner swap ends it must bring back the tree that was current when it began, here
      // AlcClsAr201404, and not simply AlcClsArCur.
      TAlcClsArSwap nested(AlcClsAr200507);
      EXPECT_EQ(&CurAlcClsAr(), &AlcClsAr200507);
    }
    EXPECT_EQ(&CurAlcClsAr(), &AlcClsAr201404);
    // Unwinding to the handler destroys the outer swap, so the tree is already restored when the
    // check after the try block runs.
    throw std::runtime_error("step failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(&CurAlcClsAr(), &AlcClsArCur);
}

TEST(AlcClsTree, GetStDev) {
  struct Case {
    const char* what;
    TAlClsVals c;
    TGeoVals g;
    double expected;
  };
  // The figure scales with the equity share and the region weights: half equity in Canada gives
  // 0.5 * 16.36 = 8.18. Fixed income and emerging markets add nothing in these cases.
  const Case cases[] = {
      {"Canadian equity", {0, 0, 100, 0, 0}, {100, 0, 0, 0}, 16.36},
      {"half fixed income, half equity, Canada", {0, 50, 50, 0, 0}, {100, 0, 0, 0}, 8.18},
      {"empty mixes", {}, {}, 0},
      {"U.S. equity", {0, 0, 100, 0, 0}, {0, 100, 0, 0}, 17.87},
      {"global equity", {0, 0, 100, 0, 0}, {0, 0, 100, 0}, 2.87},
      {"emerging equity", {0, 0, 100, 0, 0}, {0, 0, 0, 100}, 0},
      {"all fixed income", {100, 0, 0, 0, 0}, {100, 0, 0, 0}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_NEAR(TAlcSubCls::GetStDev(k.c, k.g), k.expected, 1e-12);
  }
  const TAlcSubCls2* na = FindSub2(*CurAlcClsAr()[3], "North American Equity");
  ASSERT_NE(na, nullptr);
  // The 40/60 region mix weights the two equity figures: 0.4 * 16.36 + 0.6 * 17.87 = 6.544 +
  // 10.722 = 17.266.
  EXPECT_NEAR(TAlcSubCls::GetStDev(na->Cls, na->Geo), 17.266, 1e-12);
}

TEST(AlcClsTree, RandomGrowthDraws) {
  // A fixed seed makes the draws repeat from run to run, so the sample checks below cannot fail by
  // chance on one run and pass on the next.
  RandSeed(7);
  const TAlClsVals fixed{100, 0, 0, 0, 0};
  const TGeoVals ca{100, 0, 0, 0};
  // No spread: the growth itself.
  EXPECT_EQ(TAlcSubCls::xGetCGRand(fixed, ca, 5.5, 0), 5.5);
  // A spread of -1 asks for the deviation of the mix instead of a given one.
  EXPECT_EQ(TAlcSubCls::xGetCGRand(fixed, ca, 5.5, -1), 5.5);  // the mix's figure is 0
  EXPECT_EQ(CurAlcClsAr()[0]->Children[0]->GetCGRand(3, -1), 3);

  // A spread draws around the growth: the sample mean and deviation come close.
  const TAlClsVals eq{0, 0, 100, 0, 0};
  double sum = 0, sq = 0;
  // With 20000 draws the standard error of the mean is about 16.36 / 141 = 0.12, so the tolerance
  // of 0.5 leaves more than four standard errors.
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const double v = TAlcSubCls::xGetCGRand(eq, ca, 6, -1);  // sd 16.36
    sum += v;
    sq += v * v;
  }
  const double mean = sum / n;
  // The deviation comes from the running sums, as the mean of the squares less the square of the
  // mean, so no draw has to be stored.
  const double sd = std::sqrt(sq / n - mean * mean);
  EXPECT_NEAR(mean, 6, 0.5);
  EXPECT_NEAR(sd, 16.36, 0.5);
}

TEST(AlcClsTree, NameTables) {
  EXPECT_EQ(GeoNames[GEO_EMERGING], "Emerging Markets");
  EXPECT_EQ(GeoColors[GEO_CA], 0x6C4CC9);
  EXPECT_EQ(AlClsNames[ALCLS_GIC], "GIC/MB");
  // The order must name each index from 0 to 4 exactly once, or a class would be shown twice or
  // left out.
  EXPECT_EQ((std::array<int, 5>{4, 0, 1, 2, 3}), AlClsShowOrder);
  EXPECT_EQ(ManagedRateRows[7], "|Commodities,4,clMaroon");
  EXPECT_EQ(ManagedRateRegions[2], "Can-World Dom.,0");
}

TEST(AlcClsTree, StochasticSettingsStayOff) {
  EXPECT_FALSE(StochasticRun);
  EXPECT_EQ(StochasticMode, 0);
  EXPECT_EQ(StochasticStD, 0);
  EXPECT_EQ(StochasticRates, nullptr);
}

TEST(AlcClsTree, RebuildingAndFreeingLeaveOneTree) {
  // The unit's finalization and start-up run again without leaking or doubling the tree (the
  // sanitizer run checks the frees).
  DoneAlcClasses();
  EXPECT_TRUE(AlcClsArCur.empty());
  InitAlcClasses();
  // The second call finds a tree already there and must replace it. Appending would leave 12
  // classes instead of 6.
  InitAlcClasses();
  EXPECT_EQ(AlcClsArCur.size(), 6u);
  EXPECT_EQ(AlcClsArCur[5]->Children.size(), 7u);
}

}  // namespace
}  // namespace zq
