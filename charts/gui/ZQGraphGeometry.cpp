/*
 * Computes, on whole-number graph coordinates, where nodes, links and link labels lie and what a
 * point hits. A node's rectangle and shape give its corners, from which come its centre, text area
 * and hit area. A link is laid out from two node centres: LinkAngle gives the direction,
 * ShapeEdgePoint finds where that direction leaves each outline, and the two points then serve the
 * label and the hit test. The functions share no state; most crossings are worked out in long
 * double and rounded at the end.
 */
#include "charts/gui/ZQGraphGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zq {

namespace {

// LinkAngle and SegmentAngle return exactly this constant (or its negative) for upright lines, so
// the == tests in the crossing functions hit. An approximate pi/2 would slip past them into tan().
constexpr long double kHalfPi = kGraphPi / 2;

long double AbsL(long double v) { return v < 0 ? -v : v; }

// Whether v lies between a and b, bounds included, in either order.
bool Between(int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// The pixel (X, Y) counts as inside a shape when its centre is.
bool InEllipse(long double px, long double py, long double cx, long double cy, long double rx,
               long double ry) {
  // A flat ellipse holds no point; without this test the next line would divide by zero.
  if (rx <= 0 || ry <= 0) return false;
  const long double u = (px - cx) / rx, v = (py - cy) / ry;
  return u * u + v * v <= 1;
}

// Counts the edges that cross the level line through the point to its right, +1 for those running
// down and -1 for those running up. Each edge includes its upper end and excludes its lower one,
// so a corner lying exactly at py is not counted twice, and a level edge adds nothing.
bool InPolygon(const std::vector<TPoint>& V, long double px, long double py) {
  // Non-zero winding rule.
  int winding = 0;
  const std::size_t n = V.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TPoint a = V[i], b = V[(i + 1) % n];
    const long double cross = (b.X - a.X) * (py - a.Y) - (px - a.X) * (b.Y - a.Y);
    if (a.Y <= py) {
      if (b.Y > py && cross > 0) ++winding;
    } else if (b.Y <= py && cross < 0) {
      --winding;
    }
  }
  return winding != 0;
}

}  // namespace

// Tests ancestry rather than identity, so a derived class takes the shape of its ancestor, and the
// first match in this order wins. A null or unlisted class is a rectangle.
TNodeShape ShapeOfClass(const TGraphObjectClass* Cls) {
  if (Cls) {
    if (Cls->InheritsFrom(TTriangularNode::ClassInfo())) return TNodeShape::Triangle;
    if (Cls->InheritsFrom(TRhomboidalNode::ClassInfo())) return TNodeShape::Rhombus;
    if (Cls->InheritsFrom(TPentagonalNode::ClassInfo())) return TNodeShape::Pentagon;
    if (Cls->InheritsFrom(TRoundRectangularNode::ClassInfo())) return TNodeShape::RoundRectangle;
    if (Cls->InheritsFrom(TEllipticNode::ClassInfo())) return TNodeShape::Ellipse;
  }
  return TNodeShape::Rectangle;
}

// These are the shapes worked from stored corners; the others need just the bounding rectangle.
bool IsPolygonShape(TNodeShape Shape) {
  return Shape == TNodeShape::Triangle || Shape == TNodeShape::Rhombus || Shape == TNodeShape::Pentagon;
}

// Follows the current floating-point rounding mode. In the default mode 2.5 gives 2 and 3.5 gives
// 4.
int RoundEven(long double v) { return int(std::nearbyintl(v)); }

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  // The product of two ints can exceed an int, so it is formed in 64 bits.
  const long long p = (long long)a * b;
  // Division truncates toward zero, and the step below corrects it. 7 * 50 / 100 leaves 3
  // remainder 50, which becomes 4; -7 * 50 / 100 becomes -4. The direction comes from the signs of
  // p and c, because q may be 0 and carry no sign.
  long long q = p / c, r = p % c;
  // Halves and more round away from zero.
  if (2 * std::llabs(r) >= std::llabs((long long)c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
  return int(q);
}

bool PointInRect(const TRect& R, int X, int Y) {
  return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}

// Negative values shrink the rectangle. The result is not normalized: shrinking a span of 0 to 4
// by 3 gives Left 3 and Right 1.
TRect InflateRect(const TRect& R, int dx, int dy) {
  return {R.Left - dx, R.Top - dy, R.Right + dx, R.Bottom + dy};
}

TRect OffsetRect(const TRect& R, int dx, int dy) {
  return {R.Left + dx, R.Top + dy, R.Right + dx, R.Bottom + dy};
}

// Rectangles that lie apart produce crossed edges, such as Left 10 with Right 5; these are
// replaced by a default rectangle so that callers do not see them.
TRect IntersectRect(const TRect& A, const TRect& B) {
  const TRect r{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                std::min(A.Bottom, B.Bottom)};
  return r.IsEmpty() ? TRect{} : r;
}

// The comparisons are strict: spans 0 to 10 and 10 to 20 share an edge but do not meet, and a
// rectangle without width or height meets nothing.
bool RectsMeet(const TRect& A, const TRect& B) {
  return std::max(A.Left, B.Left) < std::min(A.Right, B.Right) &&
         std::max(A.Top, B.Top) < std::min(A.Bottom, B.Bottom);
}

TRect RectFromCorners(TPoint A, TPoint B) {
  return {std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y)};
}

// ---------------------------------------------------------------- nodes

std::vector<TPoint> BuildCorners(TNodeShape Shape, const TRect& R) {
  // For the rectangle (0, 0, 100, 80) mx is 50, my 40 and q 25, so a pentagon gets (50,0),
  // (100,40), (75,80), (25,80), (0,40). Corners run clockwise on screen from the top one;
  // ShapeTextBox and PolygonCrossing rely on that order.
  const int mx = (R.Left + R.Right) / 2, my = (R.Top + R.Bottom) / 2, q = (R.Right - R.Left) / 4;
  switch (Shape) {
    case TNodeShape::Triangle: return {{mx, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}};
    case TNodeShape::Rhombus: return {{mx, R.Top}, {R.Right, my}, {mx, R.Bottom}, {R.Left, my}};
    case TNodeShape::Pentagon:
      return {{mx, R.Top}, {R.Right, my}, {R.Right - q, R.Bottom}, {R.Left + q, R.Bottom}, {R.Left, my}};
    default: return {};
  }
}

std::vector<TPoint> ShiftPoints(std::vector<TPoint> Points, int dx, int dy) {
  for (TPoint& p : Points) {
    p.X += dx;
    p.Y += dy;
  }
  return Points;
}

// For a triangle this lies below the middle of its rectangle: (50,0), (100,80), (0,80) give
// (50,53), not (50,40).
TPoint PointsMean(const std::vector<TPoint>& Points) {
  if (Points.empty()) return {};
  long long sx = 0, sy = 0;
  for (const TPoint& p : Points) {
    sx += p.X;
    sy += p.Y;
  }
  const long long n = (long long)Points.size();
  return {int(sx / n), int(sy / n)};
}

TPoint ShapeCenter(TNodeShape Shape, const TRect& R, const std::vector<TPoint>& Vertices) {
  if (IsPolygonShape(Shape)) return PointsMean(Vertices);
  // Adding half the size to Left and Top keeps the centre at the same offset wherever the node
  // stands. Halving Left + Right would truncate differently for negative coordinates.
  return {R.Left + (R.Right - R.Left) / 2, R.Top + (R.Bottom - R.Top) / 2};
}

TRect ShapeTextBox(TNodeShape Shape, const TRect& R, const std::vector<TPoint>& V, int Margin) {
  const int w = R.Right - R.Left, h = R.Bottom - R.Top;
  const TRect marginBox{Margin, Margin, w - Margin, h - Margin};
  // The corners are indexed below, so a node whose corners are not built yet falls back to the
  // plain margin box.
  const bool polygon = IsPolygonShape(Shape) && V.size() >= (Shape == TNodeShape::Triangle ? 3u
                                                             : Shape == TNodeShape::Rhombus ? 4u
                                                                                            : 5u);
  if (!polygon) return marginBox;
  switch (Shape) {
    case TNodeShape::Triangle: {
      // Corners (60,0), (120,120), (0,120) give the box (20,50,100,120): a third of each half-base
      // is cut off at the sides and 5/12 of the height at the top. Margin plays no part for
      // triangles.
      const TRect t{std::abs(V[0].X - V[2].X) / 3 + V[2].X,
                    RoundEven((long double)std::abs(V[0].Y - V[2].Y) * 5 / 12) + V[0].Y,
                    V[1].X - std::abs(V[0].X - V[1].X) / 3, V[1].Y};
      return OffsetRect(t, -R.Left, -R.Top);
    }
    case TNodeShape::Rhombus: {
      // The box runs between the middles of opposite edges: a 100 by 80 rhombus at the origin
      // gives (25,20,75,60), then cut to the margin box.
      const TRect t{(V[0].X + V[3].X) / 2, (V[0].Y + V[3].Y) / 2, (V[1].X + V[2].X) / 2,
                    (V[1].Y + V[2].Y) / 2};
      return IntersectRect(OffsetRect(t, -R.Left, -R.Top), marginBox);
    }
    default: {
      // As wide as the base, starting halfway down the slanting top edges: the 100 by 80 pentagon
      // gives (25,20,75,80) before the margin is applied.
      const TRect t{V[3].X, (V[0].Y + V[4].Y) / 2, V[2].X, V[2].Y};
      return IntersectRect(OffsetRect(t, -R.Left, -R.Top), marginBox);
    }
  }
}

bool ShapeContains(TNodeShape Shape, const TRect& R, const std::vector<TPoint>& V, int X, int Y) {
  // Needed before the curved shapes, which are widened by one below and would otherwise still have
  // an area at width 0.
  if (R.Right <= R.Left || R.Bottom <= R.Top) return false;
  const long double px = X + 0.5L, py = Y + 0.5L;
  switch (Shape) {
    case TNodeShape::Rectangle: return PointInRect(R, X, Y);
    case TNodeShape::Ellipse: {
      // The ellipse in (L, T, R + 1, B + 1).
      const long double l = R.Left, t = R.Top, r = R.Right + 1, b = R.Bottom + 1;
      return InEllipse(px, py, (l + r) / 2, (t + b) / 2, (r - l) / 2, (b - t) / 2);
    }
    case TNodeShape::RoundRectangle: {
      const long double l = R.Left, t = R.Top, r = R.Right + 1, b = R.Bottom + 1;
      if (px < l || px >= r || py < t || py >= b) return false;
      // The corner ellipse's diameter is a quarter of the longer side, capped by each side. At 100
      // by 40, c is 25 and both radii are 12.5.
      const int c = std::max(R.Right - R.Left, R.Bottom - R.Top) / 4;
      const long double rx = std::min<long double>(c, r - l) / 2, ry = std::min<long double>(c, b - t) / 2;
      // The point is clamped to the span between the corner centres. If either coordinate stays
      // unchanged the point is beside no corner; otherwise (cx, cy) is the centre of the corner
      // ellipse to test.
      const long double cx = px < l + rx ? l + rx : px > r - rx ? r - rx : px;
      const long double cy = py < t + ry ? t + ry : py > b - ry ? b - ry : py;
      if (cx == px || cy == py) return true;  // not in a corner
      return InEllipse(px, py, cx, cy, rx, ry);
    }
    default: return V.size() >= 3 && InPolygon(V, px, py);
  }
}

TRect NodeHandleBox(const TRect& R, TMarkerType Marker, int MarkerSize) {
  // Markers are centred on a frame one unit inside the node. With R (10,10,110,60) and MarkerSize
  // 3, mtSizeW is centred at (11,35) and covers (8,32,14,38).
  const TRect d{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
  const int cx = d.Left + (d.Right - d.Left) / 2, cy = d.Top + (d.Bottom - d.Top) / 2;
  TPoint p;
  switch (Marker) {
    case mtSizeW: p = {d.Left, cy}; break;
    case mtSizeE: p = {d.Right, cy}; break;
    case mtSizeN: p = {cx, d.Top}; break;
    case mtSizeS: p = {cx, d.Bottom}; break;
    case mtSizeNW: p = {d.Left, d.Top}; break;
    case mtSizeNE: p = {d.Right, d.Top}; break;
    case mtSizeSW: p = {d.Left, d.Bottom}; break;
    case mtSizeSE: p = {d.Right, d.Bottom}; break;
    default: return {};
  }
  return {p.X - MarkerSize, p.Y - MarkerSize, p.X + MarkerSize, p.Y + MarkerSize};
}

TPoint RectCrossing(const TRect& R, bool Backward, long double Angle) {
  const long double cx = (R.Left + (long double)R.Right) / 2, cy = (R.Top + (long double)R.Bottom) / 2;
  const long double a = AbsL(Angle);
  // Upright and level lines are settled first, since the slope formulas below divide by t.
  // Downward at +pi/2 leaves by the bottom edge, and Backward takes the opposite edge.
  if (a == kHalfPi) return (Angle > 0) != Backward ? TPoint{RoundEven(cx), R.Bottom} : TPoint{RoundEven(cx), R.Top};
  if (Angle == 0 || a == kGraphPi)
    return (Angle != 0) == Backward ? TPoint{R.Right, RoundEven(cy)} : TPoint{R.Left, RoundEven(cy)};
  const long double t = std::tan(Angle), k = cy - t * cx;
  // d is the angle of the rectangle's diagonal: flatter lines leave through the left or right
  // side, steeper ones through top or bottom. For (0,0,100,40) and slope 0.2, k is 10, giving
  // (100,30) forward and (0,10) backward.
  const long double d = R.Right > R.Left ? std::atan2((R.Bottom - R.Top) / 2.0L, (R.Right - R.Left) / 2.0L) : 0;
  if ((a <= d && Backward) || (kGraphPi - a <= d && !Backward)) return {R.Left, RoundEven(t * R.Left + k)};
  if ((a <= d && !Backward) || (kGraphPi - a <= d && Backward)) return {R.Right, RoundEven(t * R.Right + k)};
  if ((Angle > 0) != Backward) return {RoundEven((R.Bottom - k) / t), R.Bottom};
  return {RoundEven((R.Top - k) / t), R.Top};
}

TPoint EllipseCrossing(const TRect& R, bool Backward, long double Angle) {
  const long double a0 = AbsL(Angle);
  if (a0 == kHalfPi || Angle == 0 || a0 == kGraphPi) return RectCrossing(R, Backward, Angle);
  const long double cx = (R.Left + (long double)R.Right) / 2, cy = (R.Top + (long double)R.Bottom) / 2;
  const long double t = std::tan(Angle), a = (R.Right - R.Left) / 2.0L, b = (R.Bottom - R.Top) / 2.0L;
  const long double s = t * t * a * a + b * b;
  // Solves the ellipse equation for a line through its centre. With both radii 50 and slope 1, dx
  // is about 35.4, so a centre of (50,50) gives (85,85).
  long double dx = s > 0 ? a * b / std::sqrt(s) : 0;
  if (!((a0 < kHalfPi) != Backward)) dx = -dx;
  return {RoundEven(cx + dx), RoundEven(cy + t * dx)};
}

TPoint RoundedRectCrossing(const TRect& R, bool Backward, long double Angle) {
  TPoint p = RectCrossing(R, Backward, Angle);
  // When a pixel at or next to the rectangle's crossing belongs to the rounded shape, the line
  // leaves by a straight side and that crossing stands. Otherwise it falls in a cut-off corner and
  // is moved onto the corner's ellipse.
  for (int y = p.Y - 1; y <= p.Y + 1; ++y)
    for (int x = p.X - 1; x <= p.X + 1; ++x)
      if (ShapeContains(TNodeShape::RoundRectangle, R, {}, x, y)) return p;
  if (AbsL(Angle) == kHalfPi) return p;
  const int w = R.Right - R.Left, h = R.Bottom - R.Top;
  const int s = w > h ? w / 4 : h / 4;
  const int u = std::min(s, w), v = std::min(s, h);
  TRect c;
  // Picks the box of the corner ellipse the line heads for. Going forward at an angle between 0
  // and pi/2 means bottom right; Backward flips it to top left.
  if ((Angle > 0 && Angle < kHalfPi && Backward) || (Angle > -kGraphPi && Angle < -kHalfPi && !Backward))
    c = {R.Left, R.Top, R.Left + u, R.Top + v};
  else if ((Angle > 0 && Angle < kHalfPi && !Backward) || (Angle > -kGraphPi && Angle < -kHalfPi && Backward))
    c = {R.Right - u, R.Bottom - v, R.Right, R.Bottom};
  else if ((Angle > -kHalfPi && Angle < 0 && Backward) || (Angle > kHalfPi && Angle < kGraphPi && !Backward))
    c = {R.Left, R.Bottom - v, R.Left + u, R.Bottom};
  else if ((Angle > -kHalfPi && Angle < 0 && !Backward) || (Angle > kHalfPi && Angle < kGraphPi && Backward))
    c = {R.Right - u, R.Top, R.Right, R.Top + v};
  else
    c = {p.X - 1, p.Y - 1, p.X + 2, p.Y + 2};
  const long double cx = (R.Left + (long double)R.Right) / 2, cy = (R.Top + (long double)R.Bottom) / 2;
  const long double t = std::tan(Angle), k = cy - t * cx;
  const long double ex = (c.Left + (long double)c.Right) / 2, ey = (c.Top + (long double)c.Bottom) / 2;
  const long double pp = (c.Right - c.Left) / 2.0L, r = (c.Bottom - c.Top) / 2.0L;
  // S, V and F are the coefficients of S*x*x + 2*V*x + F = 0, from putting y = t*x + k into the
  // corner's ellipse equation.
  const long double S = t * t * pp * pp + r * r;
  const long double V = pp * pp * t * (k - ey) - r * r * ex;
  const long double F = r * r * ex * ex + pp * pp * (k - ey) * (k - ey) - pp * pp * r * r;
  const long double Q = V * V - S * F;
  // Without two distinct crossings the rectangle's point is kept.
  if (Q <= 0 || S == 0) return p;
  // The larger root is the crossing on the right, the smaller the one on the left.
  const long double x = (AbsL(Angle) < kHalfPi) != Backward ? (-V + std::sqrt(Q)) / S : (-V - std::sqrt(Q)) / S;
  return {RoundEven(x), RoundEven(t * x + k)};
}

long double SegmentAngle(TPoint A, TPoint B) {
  // Both directions of an upright edge give +pi/2, which is enough because the edge is used as an
  // unbounded line.
  if (A.X == B.X) return kHalfPi;
  return std::atan2((long double)B.Y - A.Y, (long double)B.X - A.X);
}

bool LinesCrossing(TPoint P1, long double A1, TPoint P2, long double A2, TPoint& Result) {
  const bool v1 = AbsL(A1) == kHalfPi, v2 = AbsL(A2) == kHalfPi;
  if (A1 == A2 || (v1 && v2)) return false;
  if (v1) {
    Result = {P1.X, RoundEven(std::tan(A2) * (P1.X - P2.X) + P2.Y)};
    return true;
  }
  if (v2) {
    Result = {P2.X, RoundEven(std::tan(A1) * (P2.X - P1.X) + P1.Y)};
    return true;
  }
  const long double t1 = std::tan(A1), t2 = std::tan(A2);
  // Different angles can still have equal slopes, and the division below needs them to differ.
  if (t1 == t2) return false;
  const long double k1 = P1.Y - t1 * P1.X, k2 = P2.Y - t2 * P2.X;
  Result = {RoundEven((k1 - k2) / (t2 - t1)), RoundEven((t2 * k1 - t1 * k2) / (t2 - t1))};
  return true;
}

TPoint PolygonCrossing(const std::vector<TPoint>& V, bool Backward, long double Angle) {
  const TPoint o = PointsMean(V);
  const int n = int(V.size());
  if (n < 2) return o;
  // The crossing is found on unbounded lines and rounded, then accepted when it falls within the
  // edge's bounds.
  auto edge = [&](int i, int j, TPoint& q) {
    return LinesCrossing(o, Angle, V[i], SegmentAngle(V[i], V[j]), q) && Between(q.X, V[i].X, V[j].X) &&
           Between(q.Y, V[i].Y, V[j].Y);
  };
  TPoint q;
  // The line cuts the outline on both sides of the centre, so the walk direction decides which
  // crossing is met first. Rightward directions walk clockwise from the top corner, the others
  // counter-clockwise.
  if ((-kHalfPi <= Angle && Angle < kHalfPi) != Backward) {
    for (int i = 0; i < n; ++i)
      if (edge(i, (i + 1) % n, q)) return q;
  } else {
    // For a triangle and a downward line, the left edge is met at the top corner itself. Rejecting
    // V[0] lets the walk go on to the base, which is the wanted side.
    if (edge(0, n - 1, q) && !(q == V[0])) return q;
    for (int i = n - 1; i >= 1; --i)
      if (edge(i, i - 1, q)) return q;
  }
  return o;
}

TPoint ShapeEdgePoint(TNodeShape Shape, const TRect& R, const std::vector<TPoint>& V, bool Backward,
                      long double Angle) {
  switch (Shape) {
    case TNodeShape::Rectangle: return RectCrossing(R, Backward, Angle);
    case TNodeShape::RoundRectangle: return RoundedRectCrossing(R, Backward, Angle);
    case TNodeShape::Ellipse: return EllipseCrossing(R, Backward, Angle);
    default: return PolygonCrossing(V, Backward, Angle);
  }
}

// ---------------------------------------------------------------- links

long double LinkAngle(TPoint From, TPoint To) {
  if (From.X != To.X) {
    const float dy = float(To.Y - From.Y), dx = float(To.X - From.X);
    return std::atan2((long double)dy, (long double)dx);
  }
  return From.Y < To.Y ? kHalfPi : -kHalfPi;
}

int PointLineGap(TPoint S, TPoint E, TPoint P) {
  // The distance to the nearest point of the segment: the foot of the perpendicular when it falls
  // between the ends, else the nearer end.
  const long double sx = S.X, sy = S.Y;
  const long double ex = (long double)E.X - sx, ey = (long double)E.Y - sy;
  const long double px = (long double)P.X - sx, py = (long double)P.Y - sy;
  const long double len2 = ex * ex + ey * ey;
  // t is the position of the foot along the segment, held to 0..1. From (0,0) to (10,0) with P
  // (13,4), 1.3 becomes 1 and the distance is 5. A segment of no length measures from S.
  long double t = len2 > 0 ? (px * ex + py * ey) / len2 : 0;
  t = std::clamp(t, 0.0L, 1.0L);
  const long double dx = px - t * ex, dy = py - t * ey;
  return RoundEven(std::sqrt(dx * dx + dy * dy));
}

TPoint PointBackAlong(TPoint P, int d, long double Theta) {
  // Upright directions stay in integers, so X is kept exactly. A negative d moves forward along
  // Theta.
  if (Theta == kHalfPi) return {P.X, P.Y - d};
  if (Theta == -kHalfPi) return {P.X, P.Y + d};
  return {RoundEven(P.X - d * std::cos(Theta)), RoundEven(P.Y - d * std::sin(Theta))};
}

TArrowHead ArrowHead(TPoint Tip, int Size, int MarkerSize, int PenWidth, long double Angle) {
  // A negative Size makes l negative, which turns the head round for the start of the link. Size
  // 2, MarkerSize 3 and PenWidth 1 give barbs 6 long and a notch 4 behind the tip.
  const int l = Size * std::max(MarkerSize, PenWidth);
  return {Tip, PointBackAlong(Tip, l, Angle + kGraphPi / 8),
          PointBackAlong(Tip, RoundEven((long double)l * 2 / 3), Angle),
          PointBackAlong(Tip, l, Angle - kGraphPi / 8)};
}

TLinkLabel LayoutLinkLabel(TPoint Start, TPoint End, const std::string& Text, int MarkerSize,
                           int PenWidth, const TFitText& Fit) {
  TLinkLabel out;
  if (Text.empty()) return out;
  const long double dx = (long double)Start.X - End.X, dy = (long double)Start.Y - End.Y;
  const int d = int(std::sqrt(dx * dx + dy * dy));
  // Short links are treated as 120 long. With MarkerSize 3 and PenWidth 1, g is 12: a link 200
  // long leaves 164 for text, a short one 84. When nothing is left, no label shows.
  const int w = d > 120 ? d : 120;
  const int g = 4 * std::max(MarkerSize, PenWidth);
  if (3 * g >= w) return out;
  out.AvailableWidth = w - 3 * g;
  TTextFit fit = Fit ? Fit(Text, out.AvailableWidth) : TTextFit{Text, 0, 0};
  out.Shows = true;
  out.Shown = std::move(fit.Shown);
  out.Center = {(Start.X + End.X) / 2, (Start.Y + End.Y) / 2};
  // The region is centred on the line's middle and ends there at the bottom, so the text stands
  // above it.
  const int left = out.Center.X - fit.Width / 2;
  out.Region = {left, out.Center.Y - fit.Height, left + fit.Width, out.Center.Y};
  return out;
}

bool LinkContains(TPoint Start, TPoint End, const TRect& TextRegion, int PenWidth, int MarkerSize,
                  int X, int Y) {
  if (PointInRect(TextRegion, X, Y)) return true;
  // The gap is to the nearest point of the segment, so no box around the ends is needed: a box
  // would narrow the band of a level or upright line to half of it.
  return PointLineGap(Start, End, {X, Y}) <= PenWidth + MarkerSize;
}

// ---------------------------------------------------------------- coordinates

TPoint ClientToGraph(const TViewPort& V, int X, int Y) {
  // Scroll positions count zoomed pixels, so they are added before the zoom is divided out. At
  // zoom 200 and HorzPos 50, client 30 gives graph 40, and GraphToClient returns it to 30.
  return {MulDiv(X + V.HorzPos, 100, V.Zoom), MulDiv(Y + V.VertPos, 100, V.Zoom)};
}

TPoint GraphToClient(const TViewPort& V, int X, int Y) {
  return {MulDiv(X, V.Zoom, 100) - V.HorzPos, MulDiv(Y, V.Zoom, 100) - V.VertPos};
}

TPoint SnapPoint(TPoint P, int GridSize) {
  if (GridSize <= 0) return P;
  return {P.X / GridSize * GridSize, P.Y / GridSize * GridSize};
}

}  // namespace zq
