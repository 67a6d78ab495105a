#pragma once
// The geometry of the diagram control as plain arithmetic on graph coordinates (integers, x to
// the right, y downwards; angles in radians, 0 along +x and +pi/2 downwards): node shapes, their
// hit areas, centres, text areas and selection markers, where a link leaves a node, the link's
// arrowheads, text placement and hit test, and the zoom's coordinate mapping. No Qt here, so every
// rule can be checked as a table.
#include <functional>
#include <string>
#include <vector>

#include "charts/SimpleGraph.h"

namespace zq {

inline constexpr long double kGraphPi = 3.141592653589793238462643383279502884L;

// The shape of a node class.
enum class TNodeShape { Rectangle, RoundRectangle, Ellipse, Triangle, Rhombus, Pentagon };
TNodeShape ShapeOfClass(const TGraphObjectClass* Cls);
bool IsPolygonShape(TNodeShape Shape);

// Selection markers of an object.
enum TMarkerType {
  mtNone, mtSizeW, mtSizeE, mtSizeN, mtSizeS, mtSizeNW, mtSizeNE, mtSizeSW, mtSizeSE, mtMove,
  mtMoveStrartPt, mtMoveEndPt, mtSelect
};

// Rounding to the nearest integer with halves to even.
int RoundEven(long double v);
// a * b / c rounded to the nearest integer, halves away from zero (the platform's MulDiv); -1
// when c is 0.
int MulDiv(int a, int b, int c);

bool PointInRect(const TRect& R, int X, int Y);  // right and bottom edges excluded
TRect InflateRect(const TRect& R, int dx, int dy);
TRect OffsetRect(const TRect& R, int dx, int dy);
TRect IntersectRect(const TRect& A, const TRect& B);  // all-zero when they do not meet
bool RectsMeet(const TRect& A, const TRect& B);
TRect RectFromCorners(TPoint A, TPoint B);  // normalized

// ---- nodes

// The corners of a polygonal shape for the rectangle R (empty for other shapes).
std::vector<TPoint> BuildCorners(TNodeShape Shape, const TRect& R);
std::vector<TPoint> ShiftPoints(std::vector<TPoint> Points, int dx, int dy);
// (sum of x div n, sum of y div n); (0, 0) for no points.
TPoint PointsMean(const std::vector<TPoint>& Points);
// The centre of a node: the rectangle's middle, or the mean of the corners for a polygon.
TPoint ShapeCenter(TNodeShape Shape, const TRect& R, const std::vector<TPoint>& Vertices);
// The text area relative to the node's top-left corner.
TRect ShapeTextBox(TNodeShape Shape, const TRect& R, const std::vector<TPoint>& Vertices, int Margin);
// Whether the point lies in the shape's hit area. A node of width or height 0 is never hit.
bool ShapeContains(TNodeShape Shape, const TRect& R, const std::vector<TPoint>& Vertices, int X, int Y);
// The rectangle of a node's selection marker; all-zero for another marker type.
TRect NodeHandleBox(const TRect& R, TMarkerType Marker, int MarkerSize);
// The point where a link at Angle leaves the node (Backward: the to-node's end).
TPoint ShapeEdgePoint(TNodeShape Shape, const TRect& R, const std::vector<TPoint>& Vertices,
                      bool Backward, long double Angle);

TPoint RectCrossing(const TRect& R, bool Backward, long double Angle);
TPoint EllipseCrossing(const TRect& R, bool Backward, long double Angle);
TPoint RoundedRectCrossing(const TRect& R, bool Backward, long double Angle);
TPoint PolygonCrossing(const std::vector<TPoint>& Vertices, bool Backward, long double Angle);
long double SegmentAngle(TPoint A, TPoint B);
// The crossing of the line through P1 at angle A1 with the line through P2 at angle A2; false
// when they do not cross.
bool LinesCrossing(TPoint P1, long double A1, TPoint P2, long double A2, TPoint& Result);

// ---- links

// The direction from one centre to the other: atan2 over the differences taken as 32-bit floats,
// or +-pi/2 when the x coordinates are equal (-pi/2 also for coinciding centres).
long double LinkAngle(TPoint From, TPoint To);
// The distance of P from the segment from S to E, rounded.
int PointLineGap(TPoint S, TPoint E, TPoint P);
// The point d back from P against direction Theta.
TPoint PointBackAlong(TPoint P, int d, long double Theta);

// An arrowhead: tip, the two barbs and the notch between them.
struct TArrowHead {
  TPoint Tip, Barb1, Notch, Barb2;
};
// Size is the link's ArrowSize (negative for the arrow at the start point).
TArrowHead ArrowHead(TPoint Tip, int Size, int MarkerSize, int PenWidth, long double Angle);

// The text of a link as it fits: the text shown (shortened with an ellipsis when it does not fit
// MaxWidth), and its width and height.
struct TTextFit {
  std::string Shown;
  int Width = 0;
  int Height = 0;
};
using TFitText = std::function<TTextFit(const std::string& Text, int MaxWidth)>;

struct TLinkLabel {
  bool Shows = false;
  std::string Shown;
  TPoint Center;
  TRect Region;
  int AvailableWidth = 0;  // the width the text was fitted into
};
// Places a link's text above the middle of its line.
TLinkLabel LayoutLinkLabel(TPoint Start, TPoint End, const std::string& Text, int MarkerSize,
                           int PenWidth, const TFitText& Fit);

// Whether the point hits a link with the given end points, text region and pen: inside the text
// region, or no farther than PenWidth + MarkerSize from the line between the end points, whatever
// the line's slope.
bool LinkContains(TPoint Start, TPoint End, const TRect& TextRegion, int PenWidth, int MarkerSize,
                  int X, int Y);

// ---- coordinates, zoom and grid

struct TViewPort {
  int Zoom = 100;
  int HorzPos = 0;
  int VertPos = 0;
};
TPoint ClientToGraph(const TViewPort& V, int X, int Y);
TPoint GraphToClient(const TViewPort& V, int X, int Y);
// Each coordinate truncated to a multiple of GridSize (quotients toward zero).
TPoint SnapPoint(TPoint P, int GridSize);

}  // namespace zq
