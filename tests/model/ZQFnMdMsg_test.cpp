/*
 * Writes a small chart file to a temporary directory, relabels it from a plan's participants, then
 * reloads it to see which texts were replaced, emptied or kept.
 */
#include "model/ZQFnMdMsg.h"

#include <gtest/gtest.h>

#include "charts/SimpleGraph.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;

TEST(RelabelWillGraph, TextsFollowTheParticipants) {
  zqtest::PlanFixture f;
  zqtest::TempDir dir;
  const std::string file = dir.Str() + "/will.xjm";
  RelabelWillGraphFile(*f.Model, file);  // no file: nothing happens
  EXPECT_FALSE(std::filesystem::exists(file));
  {
    TSimpleGraph g;
    TGraphNode* paul = g.InsertNode(TRect{0, 0, 80, 40});
    paul->SetText("Paul Smith");
    paul->SetPartyID(2);
    TGraphNode* nobody = g.InsertNode(TRect{100, 0, 180, 40});
    nobody->SetText("Secret");
    // No participant has this ID, so the old text is emptied rather than left behind.
    nobody->SetPartyID(77);
    TGraphNode* table = g.InsertNode(TRect{0, 100, 80, 140}, TTableNode::ClassInfo());
    table->SetText("Assets;House");
    table->SetPartyID(3);
    TGraphLink* link = g.InsertLink(paul, nobody);
    ASSERT_TRUE(link);
    link->SetText("gift");
    g.SaveToFile(file);
  }
  RelabelWillGraphFile(*f.Model, file);
  TSimpleGraph g;
  g.LoadFromFile(file);
  // The link counts as an object too, after the three nodes, and its text is left alone.
  ASSERT_EQ(g.Objects().Count(), 4);
  EXPECT_EQ(g.Objects().Items(0)->Text(), "Paul");
  EXPECT_EQ(g.Objects().Items(1)->Text(), "");
  EXPECT_EQ(g.Objects().Items(2)->Text(), "");
  EXPECT_EQ(g.Objects().Items(3)->Text(), "gift");
}

}  // namespace
