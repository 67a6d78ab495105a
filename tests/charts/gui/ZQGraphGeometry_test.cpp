/*
 * Checks the diagram's geometry functions with fixed numbers, without a graph object or a window.
 * Y grows downwards, so a positive angle points down the screen, and the expected points are whole
 * units with the rounding already in them. For a polygon BuildCorners runs first, and its corners
 * are handed on to the edge, centre, text and hit functions; rectangles and ellipses can pass an
 * empty list to the hit test. The later tests go on to lines, link hits, arrowheads, labels and
 * the change between client and graph coordinates.
 */
#include "charts/gui/ZQGraphGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

using namespace zq;

namespace {

// The angle checks below compare with EXPECT_EQ, so they need the very constant the geometry code
// uses, at the same precision.
constexpr long double kPi = kGraphPi;

TEST(GraphGeometry, NodeMarkerBoxes) {
  const TRect r{10, 10, 110, 60};
  // A marker of size 3 is a box 6 wide whose centre lies one unit inside the border: here (11,
  // 35), from left edge 10 and middle height 35.
  EXPECT_EQ(NodeHandleBox(r, mtSizeW, 3), (TRect{8, 32, 14, 38}));
  EXPECT_EQ(NodeHandleBox(r, mtSizeSE, 3), (TRect{106, 56, 112, 62}));
  // Moving has no marker of its own, so the box is empty.
  EXPECT_EQ(NodeHandleBox(r, mtMove, 3), TRect{});
}

// The edge point is where a ray from the shape's centre crosses its outline; with backward set the
// ray runs the opposite way, as at a link's to-node. In the 100 by 50 rectangle the corner lies at
// atan(25/50), about 0.464. So 0.4 still meets the right side, at 25 + 50 * tan(0.4) = 46, while
// 0.5 meets the bottom, at 50 + 25 / tan(0.5) = 96.
TEST(GraphGeometry, EdgePoints) {
  struct Case {
    const char* name;
    TNodeShape shape;
    TRect r;
    bool backward;
    long double angle;
    TPoint want;
  } cases[] = {
      {"rect right side at 0", TNodeShape::Rectangle, {0, 0, 100, 50}, false, 0, {100, 25}},
      {"rect to-node at 0 enters left", TNodeShape::Rectangle, {0, 0, 100, 50}, true, 0, {0, 25}},
      {"rect 0.4 right side", TNodeShape::Rectangle, {0, 0, 100, 50}, false, 0.4L, {100, 46}},
      {"rect 0.5 bottom", TNodeShape::Rectangle, {0, 0, 100, 50}, false, 0.5L, {96, 50}},
      {"rect straight down", TNodeShape::Rectangle, {0, 0, 100, 50}, false, kPi / 2, {50, 50}},
      {"rect to-node straight down enters top", TNodeShape::Rectangle, {0, 0, 100, 50}, true, kPi / 2, {50, 0}},
      {"ellipse 0", TNodeShape::Ellipse, {0, 0, 100, 50}, false, 0, {100, 25}},
      {"ellipse 0.5", TNodeShape::Ellipse, {0, 0, 100, 50}, false, 0.5L, {84, 43}},
      {"triangle up leaves at apex", TNodeShape::Triangle, {0, 0, 100, 60}, false, -kPi / 2, {50, 0}},
      {"triangle down leaves at base", TNodeShape::Triangle, {0, 0, 100, 60}, false, kPi / 2, {50, 60}},
      {"rounded corner on the arc", TNodeShape::RoundRectangle, {0, 0, 100, 100}, false, kPi / 4, {96, 96}},
      {"rounded side point stands", TNodeShape::RoundRectangle, {0, 0, 100, 50}, false, 0, {100, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto v = BuildCorners(c.shape, c.r);
    EXPECT_EQ(ShapeEdgePoint(c.shape, c.r, v, c.backward, c.angle), c.want);
  }
}

TEST(GraphGeometry, CornersCentresAndTextAreas) {
  const TRect r{0, 0, 90, 60};
  const auto tri = BuildCorners(TNodeShape::Triangle, r);
  ASSERT_EQ(tri.size(), 3u);
  EXPECT_EQ(tri[0], (TPoint{45, 0}));
  EXPECT_EQ(tri[1], (TPoint{90, 60}));
  EXPECT_EQ(tri[2], (TPoint{0, 60}));
  // The centre is the mean of the corners, not the middle of the box: (0 + 60 + 60) / 3 = 40 down,
  // where the box's middle would be 30.
  EXPECT_EQ(ShapeCenter(TNodeShape::Triangle, r, tri), (TPoint{45, 40}));
  EXPECT_EQ(ShapeTextBox(TNodeShape::Triangle, r, tri, 4), (TRect{15, 25, 75, 60}));
  const auto pent = BuildCorners(TNodeShape::Pentagon, {0, 0, 100, 60});
  EXPECT_EQ(pent[2], (TPoint{75, 60}));
  EXPECT_EQ(pent[3], (TPoint{25, 60}));
  EXPECT_EQ(ShapeTextBox(TNodeShape::Pentagon, {0, 0, 100, 60}, pent, 4), (TRect{25, 15, 75, 56}));
  // Text areas are relative to the node's own top-left: a 100 by 50 node with a margin of 4 gives
  // 4 to 96 and 4 to 46, wherever the node stands.
  EXPECT_EQ(ShapeTextBox(TNodeShape::Rectangle, {10, 10, 110, 60}, {}, 4), (TRect{4, 4, 96, 46}));
}

TEST(GraphGeometry, HitAreas) {
  const TRect r{0, 0, 100, 50};
  EXPECT_TRUE(ShapeContains(TNodeShape::Rectangle, r, {}, 0, 0));
  // The right edge is outside while the top-left corner is inside, so a rectangle covers x from 0
  // up to 99.
  EXPECT_FALSE(ShapeContains(TNodeShape::Rectangle, r, {}, 100, 25));
  EXPECT_TRUE(ShapeContains(TNodeShape::Ellipse, r, {}, 50, 25));
  EXPECT_FALSE(ShapeContains(TNodeShape::Ellipse, r, {}, 1, 1));
  EXPECT_FALSE(ShapeContains(TNodeShape::RoundRectangle, r, {}, 0, 0));
  EXPECT_TRUE(ShapeContains(TNodeShape::RoundRectangle, r, {}, 50, 0));
  const auto tri = BuildCorners(TNodeShape::Triangle, r);
  EXPECT_TRUE(ShapeContains(TNodeShape::Triangle, r, tri, 50, 40));
  // The point (2, 2) is inside the bounding box but left of the slanting side, so the corners
  // decide and not the box.
  EXPECT_FALSE(ShapeContains(TNodeShape::Triangle, r, tri, 2, 2));
  // A node of width 0 is never hit.
  EXPECT_FALSE(ShapeContains(TNodeShape::Ellipse, {10, 10, 10, 50}, {}, 10, 20));
}

TEST(GraphGeometry, LinesAndGaps) {
  TPoint q;
  EXPECT_FALSE(LinesCrossing({0, 0}, 0.3L, {5, 5}, 0.3L, q));
  // Opposite directions are parallel too, so comparing the two angles for equality would not be
  // enough.
  EXPECT_FALSE(LinesCrossing({0, 0}, kPi / 2, {5, 5}, -kPi / 2, q));
  ASSERT_TRUE(LinesCrossing({10, 0}, kPi / 2, {0, 5}, 0, q));
  EXPECT_EQ(q, (TPoint{10, 5}));
  // This segment runs upwards and still gives plus a quarter turn; LinkAngle, tested further down,
  // gives minus for an upward link.
  EXPECT_EQ(SegmentAngle({3, 0}, {3, -9}), kPi / 2);

  struct Gap {
    TPoint s, e, p;
    int want;
  } gaps[] = {
      {{0, 50}, {100, 50}, {50, 48}, 2}, {{0, 50}, {100, 50}, {50, 55}, 5},
      {{0, 0}, {0, 100}, {7, 3}, 7},     {{0, 0}, {100, 100}, {0, 10}, 7},
      {{0, 0}, {10, 100}, {10, 0}, 10},
  };
  // Gaps are measured at right angles to the line and rounded: from (0, 10) to the diagonal it is
  // 10 / sqrt(2) = 7.07, so 7.
  for (const Gap& g : gaps) EXPECT_EQ(PointLineGap(g.s, g.e, g.p), g.want);

  // Pen width 1 and marker size 3: within 4 of the line, on either side.
  EXPECT_TRUE(LinkContains({0, 50}, {100, 50}, {}, 1, 3, 50, 46));
  EXPECT_TRUE(LinkContains({0, 50}, {100, 50}, {}, 1, 3, 50, 54));
  EXPECT_FALSE(LinkContains({0, 50}, {100, 50}, {}, 1, 3, 50, 55));
  EXPECT_FALSE(LinkContains({0, 50}, {100, 50}, {}, 1, 3, 50, 45));
  // The point is 45 above the line but inside the label's region, and that alone makes it a hit.
  EXPECT_TRUE(LinkContains({0, 50}, {100, 50}, {40, 0, 60, 10}, 1, 3, 45, 5));
}

TEST(GraphGeometry, LinksOfAnySlopeAreHitAlongTheirWholeLength) {
  // Pen width 1 and marker size 3: a tolerance of 4.
  EXPECT_TRUE(LinkContains({20, 14}, {200, 86}, {}, 1, 3, 110, 50));
  EXPECT_EQ(PointLineGap({20, 14}, {200, 86}, {110, 50}), 0);
  // Beyond an end the gap is to that end.
  EXPECT_EQ(PointLineGap({0, 0}, {100, 0}, {106, 8}), 10);
  // The point (-6, -8) lies on the line drawn on past its start, where an endless line would give
  // a gap of 0; the distance to the start is 10.
  EXPECT_EQ(PointLineGap({0, 0}, {30, 40}, {-6, -8}), 10);
  // A 300-long link at each slope (both directions, and falling as well as rising): each of 101
  // points along it hits; each point 7 to either side of it misses.
  const long double slopes[] = {0, 0.2L, 0.4L, 0.67L, 1, 1.4L, 2.5L, 4, -0.4L, -2.5L, 1e9L};
  // The slope 1e9 serves as an upright link: its cosine is so small that both ends round to the
  // same X.
  for (long double m : slopes) {
    SCOPED_TRACE(double(m));
    const long double a = std::atan(m), c = std::cos(a), sn = std::sin(a);
    const TPoint s{100, 400}, e{100 + RoundEven(300 * c), 400 + RoundEven(300 * sn)};
    for (const auto& [from, to] : {std::pair{s, e}, std::pair{e, s}}) {
      int hits = 0, far = 0;
      for (int i = 0; i <= 100; ++i) {
        const long double x = from.X + (to.X - from.X) * i / 100.0L, y = from.Y + (to.Y - from.Y) * i / 100.0L;
        hits += LinkContains(from, to, {}, 1, 3, RoundEven(x), RoundEven(y));
        // The offset (-sn, c) is the unit normal of the line. Rounding to whole units shifts a
        // point by less than one, so 7 away stays clear of the tolerance of 4.
        for (int side : {-7, 7})
          far += LinkContains(from, to, {}, 1, 3, RoundEven(x - side * sn), RoundEven(y + side * c));
      }
      EXPECT_EQ(hits, 101);
      EXPECT_EQ(far, 0);
    }
  }
}

TEST(GraphGeometry, LinkAngleAndArrowhead) {
  EXPECT_EQ(LinkAngle({5, 0}, {5, 10}), kPi / 2);
  EXPECT_EQ(LinkAngle({5, 10}, {5, 0}), -kPi / 2);
  // Two equal points have no direction; the result is then the same as for an upward link.
  EXPECT_EQ(LinkAngle({5, 5}, {5, 5}), -kPi / 2);
  EXPECT_EQ(LinkAngle({10, 0}, {0, 0}), kPi);
  // ArrowSize 4, MarkerSize 3, pen width 1: length 12, barbs at +-22.5 degrees, notch 8 back.
  const TArrowHead a = ArrowHead({100, 0}, 4, 3, 1, 0);
  // The barb is 12 * cos(22.5°) = 11.1 back and 12 * sin(22.5°) = 4.6 aside, which rounds to (89,
  // -5).
  EXPECT_EQ(a.Barb1, (TPoint{89, -5}));
  EXPECT_EQ(a.Barb2, (TPoint{89, 5}));
  EXPECT_EQ(a.Notch, (TPoint{92, 0}));
  EXPECT_EQ(PointBackAlong({0, 0}, 12, kPi / 2), (TPoint{0, -12}));
  // The start arrow points the other way.
  EXPECT_EQ(ArrowHead({0, 0}, -4, 3, 1, 0).Notch, (TPoint{8, 0}));
}

TEST(GraphGeometry, LinkLabel) {
  // A fake metric: 6 units a character, cut with "..." to fit; 12 high.
  const TFitText fit = [](const std::string& t, int w) {
    // Three characters' room is kept for the dots. At width 12 no letter is left and the dots
    // alone would take 18, so the reported width is capped at 12.
    std::string s = t;
    if (int(s.size()) * 6 > w) s = s.substr(0, std::size_t(std::max(0, w / 6 - 3))) + "...";
    return TTextFit{s, std::min(int(s.size()) * 6, w), 12};
  };
  const std::string longText(40, 'x');
  struct Case {
    TPoint s, e;
    int ms, pen;
    bool shows;
    int avail;
  } cases[] = {
      {{0, 0}, {100, 0}, 3, 1, true, 84}, {{0, 0}, {130, 0}, 3, 1, true, 94},
      {{0, 0}, {50, 0}, 9, 1, true, 12},  {{0, 0}, {132, 0}, 3, 11, false, 0},
  };
  for (const Case& c : cases) {
    const TLinkLabel l = LayoutLinkLabel(c.s, c.e, longText, c.ms, c.pen, fit);
    EXPECT_EQ(l.Shows, c.shows);
    EXPECT_EQ(l.AvailableWidth, c.avail);
  }
  const TLinkLabel l = LayoutLinkLabel({0, 0}, {100, 0}, longText, 3, 1, fit);
  // The subtraction needs at least three characters, which the fake metric's dots guarantee for a
  // text that was cut.
  EXPECT_EQ(l.Shown.substr(l.Shown.size() - 3), "...");
  EXPECT_EQ(l.Center, (TPoint{50, 0}));
  // The label is centred on the link and stands on it: 84 wide gives 50 - 42 = 8 to 92, and its
  // bottom is the line's y.
  EXPECT_EQ(l.Region, (TRect{8, -12, 92, 0}));
  EXPECT_FALSE(LayoutLinkLabel({0, 0}, {100, 0}, "", 3, 1, fit).Shows);
}

TEST(GraphGeometry, CoordinatesAndSnap) {
  EXPECT_EQ(ClientToGraph({200, 0, 0}, 100, 50), (TPoint{50, 25}));
  // The scroll offset is added before the zoom is taken out: (100 + 40) * 100 / 200 = 70.
  EXPECT_EQ(ClientToGraph({200, 40, 0}, 100, 50), (TPoint{70, 25}));
  EXPECT_EQ(GraphToClient({200, 40, 0}, 70, 25), (TPoint{100, 50}));
  EXPECT_EQ(MulDiv(3, 1, 2), 2);
  // Halves round away from zero, so -1.5 becomes -2 and not -1.
  EXPECT_EQ(MulDiv(-3, 1, 2), -2);
  EXPECT_EQ(SnapPoint({17, 17}, 8), (TPoint{16, 16}));
  EXPECT_EQ(SnapPoint({-9, 9}, 8), (TPoint{-8, 8}));
}

}  // namespace
