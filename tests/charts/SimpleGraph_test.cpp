// The diagram object model: IDs, z-order, the object lists and their notices, links and nodes,
// conversion and the class registries.
#include "charts/SimpleGraph.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/charts/GraphTestUtil.h"

using namespace zq;
using zqtest::GraphTest;

namespace {

TEST_F(GraphTest, RegistriesGiveTheDefaultClasses) {
  EXPECT_EQ(NodeClassCount(), 8);
  EXPECT_EQ(LinkClassCount(), 1);
  EXPECT_EQ(g->DefaultNodeClass(), TRectangularNode::ClassInfo());
  EXPECT_EQ(g->DefaultLinkClass(), TGraphLink::ClassInfo());
  EXPECT_EQ(FindGraphClass("TTableNode"), TTableNode::ClassInfo());
  EXPECT_EQ(FindGraphClass("TGraphNode"), nullptr);  // abstract, never registered
  EXPECT_TRUE(TTableNode::ClassInfo()->InheritsFrom(TRoundRectangularNode::ClassInfo()));
  EXPECT_TRUE(TStopEllipticNode::ClassInfo()->InheritsFrom(TGraphNode::ClassInfo()));
  EXPECT_FALSE(TGraphLink::ClassInfo()->InheritsFrom(TGraphNode::ClassInfo()));
  // Registering again changes nothing; unregistering all empties the registry.
  RegisterNodeClass(TRectangularNode::ClassInfo());
  EXPECT_EQ(NodeClassCount(), 8);
  DoneSimpleGraph();
  EXPECT_EQ(NodeClassCount(), 0);
  EXPECT_EQ(FindGraphClass("TTableNode"), nullptr);
  // The registries are shared by the whole test program, so they are filled again here; otherwise
  // later tests would find no classes.
  InitSimpleGraph();
}

TEST_F(GraphTest, IdsTakeTheSmallestFreeValue) {
  TGraphNode* a = Node(0, 0, 50, 50);
  TGraphNode* b = Node(100, 0, 50, 50);
  TGraphNode* c = Node(200, 0, 50, 50);
  EXPECT_EQ(a->ID(), 1u);
  EXPECT_EQ(b->ID(), 2u);
  EXPECT_EQ(c->ID(), 3u);
  EXPECT_EQ(g->NextFreeID(1), 4u);
  b->Free();
  EXPECT_EQ(g->NextFreeID(1), 2u);
  EXPECT_EQ(Node(0, 100, 50, 50)->ID(), 2u);
  EXPECT_EQ(g->NextFreeID(3), 4u);
  EXPECT_EQ(g->ObjectWithID(3), c);
  EXPECT_EQ(g->ObjectWithID(3, TGraphLink::ClassInfo()), nullptr);
}

TEST_F(GraphTest, FreeIdSearchMatchesAScanOfTheObjects) {
  // Plain reference search that tries each ID from base upwards against all objects. With base 0
  // it returns 0 at once, because the nodes' IDs start at 1.
  auto scan = [&](std::uint32_t base) {
    for (std::uint32_t id = base;; ++id) {
      bool taken = false;
      for (TGraphObject* o : g->Objects()) taken = taken || o->ID() == id;
      if (!taken) return id;
    }
  };
  std::vector<TGraphNode*> nodes;
  for (int i = 0; i < 20; ++i) nodes.push_back(Node(i * 50, 0, 40, 40));
  // The victims stay freed from round to round. Index 3 holds ID 4, so the rounds free IDs 4, 1,
  // 20, 11 and 12. The vector is not shortened, which keeps the indices valid, and no index may
  // come twice, as its pointer is dead after Free.
  for (int victim : {3, 0, 19, 10, 11}) {
    nodes[std::size_t(victim)]->Free();
    for (std::uint32_t base : {0u, 1u, 2u, 4u, 11u, 12u, 25u}) {
      SCOPED_TRACE(std::to_string(victim) + "/" + std::to_string(base));
      EXPECT_EQ(g->NextFreeID(base), scan(base));
    }
  }
  // The gaps are now 1, 4, 11, 12 and 20, and new nodes fill them from the lowest.
  EXPECT_EQ(Node(0, 100, 40, 40)->ID(), 1u);
  EXPECT_EQ(Node(0, 100, 40, 40)->ID(), 4u);
  EXPECT_EQ(Node(0, 100, 40, 40)->ID(), 11u);
}

TEST_F(GraphTest, ZOrderOutsideTheListMeansLast) {
  TGraphNode* a = Node(0, 0, 50, 50);
  TGraphNode* b = Node(100, 0, 50, 50);
  TGraphNode* c = Node(200, 0, 50, 50);
  for (int z : {-5, 3, 100}) {
    SCOPED_TRACE(z);
    // Puts a back to index 0 in each round. It is last after the round before, so a SetZOrder that
    // did nothing would otherwise go unnoticed.
    a->SendToBack();
    ASSERT_EQ(a->ZOrder(), 0);
    a->SetZOrder(z);
    EXPECT_EQ(a->ZOrder(), 2);
    EXPECT_EQ(g->Objects().Last(), a);
  }
  c->SendToBack();
  EXPECT_EQ(g->Objects().First(), c);
  b->BringToFront();
  EXPECT_EQ(g->Objects().Last(), b);
  EXPECT_THROW(g->Objects()[3], EListError);
}

TEST_F(GraphTest, RemovingANodeRemovesItsLinks) {
  TGraphNode* a = Node(0, 0, 50, 50);
  TGraphNode* b = Node(100, 0, 50, 50);
  TGraphNode* c = Node(200, 0, 50, 50);
  Link(a, b);
  Link(c, a);
  TGraphLink* bc = Link(b, c);
  std::vector<std::uint32_t> removed;
  // The handler reads the ID, so the notice has to come while the object is still usable.
  g->OnObjectRemove = [&](TSimpleGraph&, TGraphObject* o) { removed.push_back(o->ID()); };
  a->SetSelected(true);
  a->Free();
  EXPECT_EQ(removed.size(), 3u);  // the node and its two links
  // Six objects less a and its links to b and c leave b, c and bc. The selection and b's own link
  // list must have let go of the removed objects as well.
  ASSERT_EQ(g->ObjectsCount(), 3);
  EXPECT_EQ(g->ObjectsCount(TGraphLink::ClassInfo()), 1);
  EXPECT_EQ(g->Objects().Last(), bc);
  EXPECT_EQ(g->SelectedObjectsCount(), 0);
  EXPECT_EQ(b->Links().size(), 1u);
  // Removing an object from the list destroys it just the same.
  g->Objects().Remove(b);
  // Only c is left, because bc goes along with its end b.
  EXPECT_EQ(g->ObjectsCount(), 1);
  EXPECT_EQ(g->ObjectsCount(TGraphLink::ClassInfo()), 0);
}

TEST_F(GraphTest, OneChangeNoticePerUpdate) {
  TGraphNode* a = Node(0, 0, 50, 50);
  TGraphNode* b = Node(100, 0, 50, 50);
  int changes = 0;
  g->OnGraphChange = [&](TSimpleGraph&) { ++changes; };
  g->SetModified(false);

  // Until EndUpdate the changes are only noted; it then sends a single notice for all four edits.
  g->BeginUpdate();
  a->SetText("A");
  b->SetText("B");
  Link(a, b);
  b->SetBounds(120, 0, 60, 60);
  EXPECT_EQ(changes, 0);
  g->EndUpdate();
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(g->Modified());

  // Only the look changes (selection): no notice, Modified stays as it was.
  g->SetModified(false);
  g->BeginUpdate();
  a->SetSelected(true);
  g->EndUpdate();
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(g->Modified());

  // The same text again changes nothing.
  a->SetText("A");
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(g->Modified());
  a->SetText("A2");
  EXPECT_EQ(changes, 2);
}

TEST_F(GraphTest, ScaleCoeffScalesTheStoredBounds) {
  TGraphNode* n = Node(3, 5, 21, 30);
  // The stored bounds stay unscaled; the factor takes effect when a value is read, and halves
  // round to the even number.
  g->ScaleCoeff = 1.5;
  EXPECT_EQ(n->StoredLeft(), 3);
  EXPECT_EQ(n->Left(), 4);    // 4.5 to the even 4
  EXPECT_EQ(n->Top(), 8);     // 7.5 to the even 8
  EXPECT_EQ(n->Width(), 32);  // 31.5 to the even 32
  EXPECT_EQ(n->Height(), 45);
  // Right and bottom are the scaled corner plus the scaled size: 8 + 45 = 53. Scaling the bottom
  // edge 35 by itself would give 52.5 and round to 52.
  EXPECT_EQ(n->BoundsRect(), (TRect{4, 8, 36, 53}));
}

TEST_F(GraphTest, SetBoundsHonoursMinimumSizeAndPermissions) {
  TGraphNode* n = Node(10, 10, 5, 100);
  EXPECT_EQ(n->Width(), 16);  // raised to MinNodeSize
  g->SetFreezeTopLeft(true);
  n->SetBounds(-10, -20, 50, 50);
  // The frozen corner is raised to 0 and the size kept; clipping the rectangle instead would have
  // left 40 by 30.
  EXPECT_EQ(n->BoundsRect(), (TRect{0, 0, 50, 50}));
  // Forbids the move but leaves the resize flag alone, so below only the new size takes effect, at
  // the old corner.
  g->OnCanMoveResizeNode = [](TSimpleGraph&, TGraphNode*, int&, int&, int&, int&, bool& canMove,
                              bool&) { canMove = false; };
  n->SetBounds(30, 30, 80, 80);
  EXPECT_EQ(n->BoundsRect(), (TRect{0, 0, 80, 80}));
}

TEST_F(GraphTest, OnlyOneLinkBetweenTwoNodes) {
  TGraphNode* a = Node(0, 0, 50, 50);
  TGraphNode* b = Node(100, 0, 50, 50);
  TGraphNode* c = Node(200, 0, 50, 50);
  TGraphLink* ab = Link(a, b);
  ASSERT_NE(ab, nullptr);
  // One link blocks its pair of nodes in both directions, and a node cannot be linked to itself; a
  // refused link comes back as null.
  EXPECT_EQ(Link(a, b), nullptr);
  EXPECT_EQ(Link(b, a), nullptr);
  EXPECT_EQ(Link(a, a), nullptr);
  EXPECT_TRUE(g->IsValidLink(ab, a, b));
  EXPECT_FALSE(g->IsValidLink(ab, b, a));
  EXPECT_FALSE(g->IsValidLink(nullptr, a, nullptr));
  // The setters do not check, but ignore the link's own other node.
  ab->SetFromNode(b);
  EXPECT_EQ(ab->FromNode(), a);
  // Moving the end from b to c gives a to c, which Reverse then swaps into c to a. The stored end
  // ID has to follow the node.
  ab->SetToNode(c);
  EXPECT_EQ(ab->ToNode(), c);
  EXPECT_EQ(ab->ToNodeID(), c->ID());
  ab->Reverse();
  EXPECT_EQ(ab->FromNode(), c);
  EXPECT_EQ(ab->ToNode(), a);
}

TEST_F(GraphTest, QueryLinkToByKindAndDirection) {
  struct Case {
    TLinkKind kind;
    TQueryLinkResult fromSide, toSide;
  } cases[] = {
      {lkUndirected, qlrLinked, qlrLinked},
      {lkDirected, qlrLinkedOut, qlrLinkedIn},
      {lkBidirected, qlrLinkedInOut, qlrLinkedInOut},
  };
  TGraphNode* a = Node(0, 0, 50, 50);
  TGraphNode* b = Node(100, 0, 50, 50);
  TGraphNode* c = Node(200, 0, 50, 50);
  TGraphLink* ab = Link(a, b);
  // The one link from a to b stays and only its kind changes. The answer depends on the side
  // asked: for lkDirected, a sees an outgoing link and b an incoming one, while the other two
  // kinds look alike from both ends.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    ab->SetKind(k.kind);
    EXPECT_EQ(a->QueryLinkTo(b), k.fromSide);
    EXPECT_EQ(b->QueryLinkTo(a), k.toSide);
    EXPECT_EQ(a->QueryLinkTo(c), qlrNone);
  }
}

TEST_F(GraphTest, ConvertToKeepsPlaceAndLinks) {
  TGraphNode* a = Node(0, 0, 50, 50, "Alpha");
  TGraphNode* b = Node(100, 0, 50, 50);
  TGraphLink* ab = Link(a, b);
  a->SetSelected(true);
  a->SetPartyID(7);
  const std::uint32_t id = a->ID();
  ASSERT_TRUE(a->ConvertTo(TEllipticNode::ClassInfo()));
  // Conversion puts a new object at the old index, so a must not be used from here on. The
  // selection, the ID lookup and the link's end all have to point to the replacement.
  auto* e = dynamic_cast<TEllipticNode*>(g->Objects()[0]);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Text(), "Alpha");
  EXPECT_EQ(e->BoundsRect(), (TRect{0, 0, 50, 50}));
  EXPECT_TRUE(e->Selected());
  EXPECT_EQ(g->SelectedObjects()[0], e);
  EXPECT_EQ(e->PartyID(), 7);
  EXPECT_EQ(e->ID(), id);
  EXPECT_EQ(g->ObjectWithID(id), e);
  EXPECT_EQ(ab->FromNode(), e);
  EXPECT_EQ(ab->FromNodeID(), e->ID());
  EXPECT_EQ(g->ObjectsCount(), 3);

  // A node cannot become a link, nor an object its own class.
  EXPECT_FALSE(e->ConvertTo(TGraphLink::ClassInfo()));
  EXPECT_FALSE(e->ConvertTo(TEllipticNode::ClassInfo()));
  EXPECT_FALSE(e->ConvertTo(nullptr));
  EXPECT_EQ(g->Objects()[0], e);
  EXPECT_EQ(g->ObjectsCount(), 3);
}

TEST_F(GraphTest, ExtentsCountVisibleObjectsOnly) {
  TGraphNode* a = Node(10, 10, 50, 50);
  TGraphNode* b = Node(100, 200, 50, 50);
  EXPECT_EQ(g->SelectionBounds(), TRect{});
  EXPECT_EQ(g->GraphBounds(), (TRect{10, 10, 150, 250}));
  b->SetVisible(false);
  // Showing hidden objects does not bring b back into the extents, which go by the object's own
  // visible flag.
  g->SetShowHiddenObjects(true);
  EXPECT_EQ(g->GraphBounds(), (TRect{10, 10, 60, 60}));
  b->SetSelected(true);
  EXPECT_EQ(g->SelectionBounds(), TRect{});
  a->SetSelected(true);
  EXPECT_EQ(g->SelectionBounds(), (TRect{10, 10, 60, 60}));
}

TEST_F(GraphTest, ObjectsOfAnotherGraphAreRefused) {
  TSimpleGraph other;
  TGraphNode* foreign = other.InsertNode({0, 0, 20, 20});
  // A foreign object is ignored without an exception: both lists stay as they were, and the node
  // remains with its own graph.
  g->Objects().Add(foreign);
  g->SelectedObjects().Add(foreign);
  EXPECT_EQ(g->ObjectsCount(), 0);
  EXPECT_EQ(g->SelectedObjectsCount(), 0);
  EXPECT_EQ(other.ObjectsCount(), 1);
}

TEST_F(GraphTest, ClearEmptiesAndResetsModified) {
  TGraphNode* a = Node(0, 0, 50, 50);
  Link(a, Node(100, 0, 50, 50));
  int removed = 0;
  g->OnObjectRemove = [&](TSimpleGraph&, TGraphObject*) { ++removed; };
  g->Clear();
  EXPECT_EQ(g->ObjectsCount(), 0);
  EXPECT_FALSE(g->Modified());
  EXPECT_EQ(removed, 0);  // no notices while clearing
}

TEST_F(GraphTest, AssignCopiesLookNotIdentity) {
  TGraphNode* a = Node(10, 20, 50, 60, "Alpha");
  a->SetBrush({0x0000FF, bsCross});
  a->SetPartyID(3);
  a->SetTag(9);
  TGraphNode* b = Node(0, 0, 20, 20);
  // Text, brush, tag and even the bounds are taken over, while b keeps party 0 and its own ID.
  b->Assign(*a);
  EXPECT_EQ(b->Text(), "Alpha");
  EXPECT_EQ(b->Brush(), a->Brush());
  EXPECT_EQ(b->Tag(), 9);
  EXPECT_EQ(b->BoundsRect(), a->BoundsRect());
  EXPECT_EQ(b->PartyID(), 0);
  EXPECT_NE(b->ID(), a->ID());
}

}  // namespace
