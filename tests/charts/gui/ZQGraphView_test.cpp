/*
 * Drives a TGraphView directly, without a window: the fixture sets a client area of 400 by 300,
 * and the tests call the view's mouse, key, wheel and scroll methods and read back its state.
 * Zoom, node bounds and scroll bars depend on one another, so a change to one is often checked
 * through another. What a host would do, such as repainting, waiting or showing a menu, appears as
 * callbacks and return values. Googletest builds a new fixture for each test, but within a test
 * the steps build on one another, so their order matters.
 */
#include "charts/gui/ZQGraphView.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zq;

namespace {

class GraphViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    g.ClientWidth = 400;
    g.ClientHeight = 300;
  }
  // Takes a width and height and turns them into the right and bottom edges that TRect holds. The
  // qualified call goes straight to the base class's InsertNode.
  TGraphNode* Node(int l, int t, int w, int h, const TGraphObjectClass* cls = nullptr) {
    return g.TSimpleGraph::InsertNode(TRect{l, t, l + w, t + h}, cls);
  }
  TGraphView g;
};

TEST_F(GraphViewTest, ZoomLimitsStepsAndWheel) {
  g.SetZoom(5);
  EXPECT_EQ(g.Zoom, 10);
  g.SetZoomMax(2000);
  EXPECT_EQ(g.ZoomMax, 1000);
  g.SetZoom(300);
  g.SetZoomMax(200);
  // Lowering the maximum below the current zoom pulls the zoom down with it, so the zoom stays
  // within its limits.
  EXPECT_EQ(g.Zoom, 200);
  g.SetZoom(30);
  g.ZoomOut();  // asks for 5
  EXPECT_EQ(g.Zoom, 10);
  g.SetZoom(20);
  g.ZoomOut();  // the step is not below the zoom: straight to ZoomMin
  EXPECT_EQ(g.Zoom, 10);

  g.SetZoom(100);
  // A delta of 120 is one wheel notch and moves the zoom by 25, so three notches go from 100 to
  // 175.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(g.MouseWheel(120));
  EXPECT_EQ(g.Zoom, 175);
  g.MouseWheel(-60);
  // Half a notch is kept and not lost: the zoom waits until a second -60 completes the 120.
  EXPECT_EQ(g.Zoom, 175);
  g.MouseWheel(-60);
  EXPECT_EQ(g.Zoom, 150);
  EXPECT_FALSE(g.MouseWheel(120, false));
  EXPECT_EQ(g.Zoom, 150);
}

TEST_F(GraphViewTest, ZoomRectAndPictureSize) {
  // No bar shown: the usable client area is 384 by 284.
  EXPECT_TRUE(g.ZoomRect({0, 0, 768, 500}));
  // The width allows 384 / 768 = 50 percent and the height 284 / 500, about 57; the smaller is
  // taken so that the whole rectangle fits.
  EXPECT_EQ(g.Zoom, 50);
  TGraphNode* n = Node(200, 10, 100, 40);
  n->SetVisible(false);
  // A hidden node still counts. The size is the far edge plus 10, in graph units: 300 + 10,
  // although the zoom is now 50.
  EXPECT_EQ(g.GetPicWidth(), 310);
  EXPECT_EQ(g.GetPicHeight(), 60);
}

TEST_F(GraphViewTest, ScrollRangesFollowNodes) {
  g.HorzScrollBar.Margin = 20;
  g.SetZoom(100);
  Node(10, 10, 50, 50);
  // The range is the farthest node edge plus the margin, times the zoom: 60 + 20 = 80, which fits
  // in 400, so no bar shows.
  EXPECT_EQ(g.HorzScrollBar.Range(), 80);
  EXPECT_FALSE(g.HorzScrollBar.Shown());
  TGraphNode* n = Node(500, 10, 100, 50);
  EXPECT_EQ(g.HorzScrollBar.Range(), 620);
  EXPECT_TRUE(g.HorzScrollBar.Shown());
  g.SetZoom(200);
  EXPECT_EQ(g.HorzScrollBar.Range(), 1240);
  g.SetScrollPosition(g.HorzScrollBar, 40);
  EXPECT_EQ(g.ClientToGraph(100, 50), (TPoint{70, 25}));
  g.SetScrollPosition(g.HorzScrollBar, 100000);
  // A position past the end is held at CalcRange, the last one allowed.
  EXPECT_EQ(g.HorzScrollBar.Position(), g.HorzScrollBar.CalcRange());
  n->Free();
  EXPECT_EQ(g.HorzScrollBar.Range(), 160);
  // The remaining content is (60 + 20) * 2 = 160 wide and fits the client, so the old offset must
  // fall back to 0.
  EXPECT_EQ(g.HorzScrollBar.Position(), 0);
}

TEST_F(GraphViewTest, ScrollMessagesMoveAShownBar) {
  Node(0, 0, 2000, 1000);
  TGraphScrollBar& h = g.HorzScrollBar;
  ASSERT_TRUE(h.Shown());
  const int end = h.CalcRange();
  struct Case {
    TScrollCode code;
    int pos;
    bool tracking;
    int want;
  } cases[] = {
      {scLineDown, 0, false, 108}, {scLineUp, 0, false, 92},     {scPageDown, 0, false, 500},
      {scPageUp, 0, false, 0},     {scTop, 0, false, 0},         {scBottom, 0, false, end},
      {scPosition, 250, false, 250}, {scTrack, 250, false, 100}, {scTrack, 250, true, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    // Every case starts again from 100: a line is 8 and a page is the client width of 400, so page
    // up would reach -300 and stops at 0.
    g.SetScrollPosition(h, 100);
    h.Tracking = c.tracking;
    // Dragging without Tracking moves nothing, yet the message still counts as handled.
    EXPECT_TRUE(g.ScrollMessage(h, c.code, c.pos));
    EXPECT_EQ(h.Position(), c.want);
  }
  // A bar that is not shown leaves the message to the platform.
  g.VertScrollBar.SetVisible(false);
  EXPECT_FALSE(g.ScrollMessage(g.VertScrollBar, scLineDown));
  EXPECT_EQ(g.VertScrollBar.Position(), 0);
}

TEST_F(GraphViewTest, SmoothScrollingGoesInSteps) {
  Node(0, 0, 2000, 1000);
  TGraphScrollBar& h = g.HorzScrollBar;
  h.Smooth = true;
  // The increments are read after this refresh, which works them out from the client width.
  g.RefreshScrollBars();
  EXPECT_EQ(h.PageIncrement, 360);  // nine tenths of the 400 wide client
  EXPECT_EQ(h.Increment, 36);
  std::vector<int> painted, waits;
  g.OnRepaintNow = [&] { painted.push_back(h.Position()); };
  g.OnScrollDelay = [&](int ms) { waits.push_back(ms); };
  g.SetScrollPosition(h, 100);
  g.ScrollMessage(h, scLineDown);
  // One line of 36 is split into four steps of 9, with a repaint after each.
  EXPECT_EQ(painted, (std::vector<int>{109, 118, 127, 136}));
  ASSERT_EQ(waits.size(), 3u);  // between the steps, not before the first
  for (int w : waits) EXPECT_TRUE(w > 0 && w <= 10) << w;
  // A page: twelve steps of 30, then the remaining 40 of the client width in one move.
  painted.clear();
  g.SetScrollPosition(h, 100);
  g.ScrollMessage(h, scPageDown);
  // The closing move of 40 does not go through OnRepaintNow, hence 12 repaints ending at 460 while
  // the position ends at 500.
  ASSERT_EQ(painted.size(), 12u);
  EXPECT_EQ(painted.front(), 130);
  EXPECT_EQ(painted.back(), 460);
  EXPECT_EQ(h.Position(), 500);
}

TEST_F(GraphViewTest, ScrollBarLookAndReadingDirection) {
  TGraphScrollBar& h = g.HorzScrollBar;
  // Reading the flag also clears it, so this call drops whatever construction left set before the
  // style change is tested.
  h.TakeUpdateNeeded();
  h.SetStyle(ssHotTrack);
  EXPECT_TRUE(h.TakeUpdateNeeded());
  EXPECT_FALSE(h.TakeUpdateNeeded());
  EXPECT_EQ(g.EffectiveStyle(h), ssHotTrack);
  g.FlatScrollBars = false;  // a right-to-left system locale
  // The override affects what is drawn, while the style that was asked for is a separate value.
  EXPECT_EQ(g.EffectiveStyle(h), ssRegular);
  h.SetColor(0x00FF00);
  // Setting a colour of its own detaches the bar from the parent colour; turning that back on
  // restores the default colour.
  EXPECT_FALSE(h.ParentColor());
  h.SetParentColor(true);
  EXPECT_EQ(h.Color(), clBtnHighlight);
  EXPECT_EQ(g.Thickness(h), g.ScrollBarSize);
  h.SetSize(30);
  EXPECT_EQ(g.Thickness(h), 30);
  TGraphScrollBar other;
  other.SetStyle(ssFlat);
  other.Margin = 7;
  g.SetVertScrollBar(other);
  EXPECT_EQ(g.VertScrollBar.Style(), ssFlat);
  EXPECT_EQ(g.VertScrollBar.Margin, 7);
  // Assigning another bar takes over its look and margin, but the view's vertical bar must still
  // be vertical.
  EXPECT_FALSE(g.VertScrollBar.Horizontal);

  Node(0, 0, 2000, 100);
  g.SetRightToLeft(true);
  // Reading from right to left starts at the far end of the range, and switching back returns to
  // 0.
  EXPECT_EQ(h.Position(), h.CalcRange());
  g.SetRightToLeft(false);
  EXPECT_EQ(h.Position(), 0);
}

// The order is the object handler, the object menu, the control handler, then the control menu,
// and the first to take the click ends it. Without a selected object the first two are skipped, so
// the second case's object menu plays no part.
TEST_F(GraphViewTest, ContextPopupAsksInTurn) {
  TGraphNode* n = Node(10, 10, 40, 40);
  struct Case {
    bool selected, objectHandles, objectMenu, controlHandles;
    TGraphView::TContextPopup want;
    bool controlAsked;
  } cases[] = {
      {false, false, false, false, TGraphView::cpControlMenu, true},
      {false, false, true, true, TGraphView::cpHandled, true},
      {true, true, true, false, TGraphView::cpHandled, false},
      {true, false, true, false, TGraphView::cpObjectMenu, false},
      {true, false, false, true, TGraphView::cpHandled, true},
      {true, false, false, false, TGraphView::cpControlMenu, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    g.ClearSelection();
    if (c.selected) n->SetSelected(true);
    bool asked = false;
    TGraphObject* about = nullptr;
    TPoint at{};
    // Both handlers are set again on each pass because they capture that pass's case and locals by
    // reference.
    g.OnObjectContextPopup = [&](TGraphView&, TGraphObject* o, TPoint p, bool& h) {
      about = o;
      at = p;
      h = c.objectHandles;
    };
    g.OnContextPopup = [&](TGraphView&, TPoint, bool& h) {
      asked = true;
      h = c.controlHandles;
    };
    EXPECT_EQ(g.ContextPopup({25, 30}, c.objectMenu), c.want);
    EXPECT_EQ(asked, c.controlAsked);
    // A null here shows that the object handler was not called at all.
    EXPECT_EQ(about, c.selected ? n : nullptr);
    if (c.selected) {
      EXPECT_EQ(at, (TPoint{25, 30}));
    }
  }
}

TEST_F(GraphViewTest, LinksFollowTheirNodes) {
  TGraphNode* a = Node(0, 0, 100, 50);
  TGraphNode* b = Node(200, 0, 100, 50);
  TGraphNode* c = Node(0, 200, 100, 50);
  TGraphLink* ab = g.InsertLink(a, b);
  TGraphLink* ac = g.InsertLink(a, c);
  EXPECT_EQ(ab->StartPt(), (TPoint{100, 25}));
  EXPECT_EQ(ab->EndPt(), (TPoint{200, 25}));
  EXPECT_EQ(ac->StartPt(), (TPoint{50, 50}));
  EXPECT_EQ(ac->EndPt(), (TPoint{50, 200}));
  b->SetTop(200);
  // The centres are now (50, 25) and (250, 225), a slope of 45 degrees, so the link leaves 25
  // right of the middle of the bottom side.
  EXPECT_EQ(ab->StartPt(), (TPoint{75, 50}));
  EXPECT_EQ(ab->EndPt(), (TPoint{225, 200}));
  EXPECT_EQ(ac->EndPt(), (TPoint{50, 200}));
  ab->SetText("Spouse");
  EXPECT_EQ(ab->GetTextToShow(), "Spouse");
}

TEST_F(GraphViewTest, PolygonVerticesShiftOnMoveAndRebuildOnResize) {
  TGraphNode* p = Node(0, 0, 100, 60, TPentagonalNode::ClassInfo());
  ASSERT_EQ(p->Vertices().size(), 5u);
  EXPECT_EQ(p->Vertices()[2], (TPoint{75, 60}));
  p->SetBounds(10, 5, 100, 60);
  // A move of (10, 5) with the size unchanged shifts the corner from (75, 60) to (85, 65).
  EXPECT_EQ(p->Vertices()[2], (TPoint{85, 65}));
  p->SetBounds(10, 5, 200, 60);
  // The new width puts the corner at three quarters of 200, plus the left edge: 150 + 10 = 160.
  EXPECT_EQ(p->Vertices()[2], (TPoint{160, 65}));
  EXPECT_EQ(g.NodeCenter(*p), PointsMean(p->Vertices()));
}

TEST_F(GraphViewTest, HitTestingPrefersSelectedMarkers) {
  TGraphNode* a = Node(10, 10, 100, 50);
  TGraphNode* b = Node(60, 30, 100, 50);  // on top of a
  TGraphObject* o = nullptr;
  EXPECT_EQ(g.HandleUnderPoint({80, 40}, o), mtMove);
  EXPECT_EQ(o, b);
  a->SetSelected(true);
  // The point (109, 35) is also inside b, which lies on top, but a marker of the selected node is
  // tried before the nodes themselves.
  EXPECT_EQ(g.HandleUnderPoint({109, 35}, o), mtSizeE);
  EXPECT_EQ(o, a);
  EXPECT_EQ(g.FindObjectAt({20, 20}), a);
  EXPECT_EQ(g.FindObjectAt({500, 500}), nullptr);
}

TEST_F(GraphViewTest, JoinDotsAndSelectionCycling) {
  TGraphNode* a = Node(80, 80, 40, 40);
  TGraphNode* b = Node(280, 80, 40, 40);
  TGraphNode* c = Node(480, 80, 40, 40);
  // Centres (100, 100) and (300, 100): the dot's top-left is (196, 96), raised to 16 by 16.
  TGraphNode* dot = g.LinkSpNodes(a, b);
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->BoundsRect(), (TRect{196, 96, 212, 112}));
  EXPECT_EQ(dot->Brush().Color, dot->Pen().Color);
  EXPECT_EQ(dot->Links().size(), 2u);
  EXPECT_EQ(g.SelectedObjectsCount(), 0);
  // The dot's two links go with it. The Ctrl+Tab steps below rely on that, since they come back to
  // the first link after two presses.
  dot->Free();

  for (TGraphNode* n : {a, b, c}) n->SetSelected(true);
  const int links = g.ObjectsCount(TGraphLink::ClassInfo());
  EXPECT_TRUE(g.KeyDown(vkInsert, ssCtrl));
  // Three selected nodes are joined in the order of selection, a to b and b to c, and just the
  // last new link stays selected.
  EXPECT_EQ(g.ObjectsCount(TGraphLink::ClassInfo()), links + 2);
  ASSERT_EQ(g.SelectedObjectsCount(), 1);
  auto* last = static_cast<TGraphLink*>(g.SelectedObjects().First());
  EXPECT_EQ(last->FromNode(), b);
  EXPECT_EQ(last->ToNode(), c);
  EXPECT_EQ(last->Kind(), lkUndirected);

  g.ClearSelection();
  EXPECT_TRUE(g.KeyDown(vkTab, 0));
  EXPECT_EQ(g.SelectedObjects().First(), a);
  g.ClearSelection();
  EXPECT_TRUE(g.KeyDown(vkTab, ssShift));
  // Plain Tab walks the nodes and skips links: going backwards it lands on c, although the links
  // were added later.
  EXPECT_EQ(g.SelectedObjects().First(), c);
  g.KeyDown(vkTab, ssCtrl);
  ASSERT_TRUE(g.SelectedObjects().First()->IsLink());
  TGraphObject* l1 = g.SelectedObjects().First();
  g.KeyDown(vkTab, ssCtrl);
  EXPECT_TRUE(g.SelectedObjects().First()->IsLink());
  EXPECT_NE(g.SelectedObjects().First(), l1);
  g.KeyDown(vkTab, ssCtrl);
  EXPECT_EQ(g.SelectedObjects().First(), l1);

  g.SetZoom(25);
  EXPECT_TRUE(g.KeyDown(vkSubtract, 0));
  EXPECT_EQ(g.Zoom, g.ZoomMin);
  g.SetCommandMode(cmViewOnly);
  // View-only mode still accepts the zoom keys and refuses those that change the diagram.
  EXPECT_TRUE(g.KeyDown(vkAdd, 0));
  EXPECT_FALSE(g.KeyDown(vkDelete, 0));
}

TEST_F(GraphViewTest, DeletingTheObjectUnderTheCursorForgetsIt) {
  TGraphNode* a = Node(10, 10, 50, 50);
  g.MouseMove(0, 20, 20);
  EXPECT_EQ(g.ObjectAtCursor, a);
  a->SetSelected(true);
  EXPECT_TRUE(g.KeyDown(vkDelete, 0));
  // The view holds a bare pointer to the object under the cursor, so it must be cleared when that
  // object is deleted.
  EXPECT_EQ(g.ObjectAtCursor, nullptr);
  EXPECT_EQ(g.ObjectsCount(), 0);
}

// A repaint is asked for only outside an update; the update's end asks for one.
TEST_F(GraphViewTest, NoRepaintWhileUpdating) {
  int repaints = 0;
  g.OnInvalidate = [&] { ++repaints; };
  g.BeginUpdate();
  g.SetZoom(150);
  EXPECT_EQ(repaints, 0);
  g.EndUpdate();
  g.SetZoom(200);
  // The count covers both the end of the update and the second zoom, so it is checked as a lower
  // bound.
  EXPECT_GE(repaints, 1);
}

}  // namespace
