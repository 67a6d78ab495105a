/*
 * Shows a TGraphView in a Qt widget and exports it as an image, a picture, SVG or print. The
 * widget owns the view, turns mouse, key, wheel and scroll events into calls on it, and installs
 * the callbacks through which the view asks for repaints, text fitting and the clipboard. Painting
 * sets up scroll and zoom, then runs PaintBackdrop and DrawGraph, which passes objects to
 * PaintObject and PaintHandles; the picture export reuses these with OwnCanvas false.
 * SyncScrollBars copies the view's bar state to the Qt bars, and fSyncing keeps that copy from
 * coming back as user scrolling.
 */
#include "charts/gui/ZQGraphWidget.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QScrollBar>
#include <QStyle>
#include <QSvgGenerator>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "platform/ZQText.h"

namespace zq {

namespace {

// The width of the outline round a node's body.
constexpr int kBodyOutlineWidth = 4;

// Right and Bottom are taken as exclusive: {10, 10, 30, 20} becomes 20 by 10, whose QRect::right()
// is 29. Code that compares against right() or bottom() must allow for that one pixel.
QRect QR(const TRect& R) { return QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }

// Fills and outlines a path anti-aliased, at the given opacity.
void PaintSmoothPath(QPainter& P, QPainterPath Path, QColor Fill, QColor Line, int LineWidth, int Alpha) {
  // Saved and restored so that antialiasing does not leak into later drawing such as the dragging
  // frame or the grid dots. The stroke is centred on the path, so half of LineWidth falls outside
  // it; OutlineMargin counts on that half.
  P.save();
  P.setRenderHint(QPainter::Antialiasing, true);
  Path.closeSubpath();
  Fill.setAlpha(Alpha);
  Line.setAlpha(Alpha);
  P.fillPath(Path, Fill);
  QPen pen(Line);
  pen.setWidth(LineWidth);
  P.strokePath(Path, pen);
  P.restore();
}

// The corners have a fixed radius of 8, from arcs in 16 by 16 boxes. The path starts at (x, y + 8)
// and runs clockwise; Qt angles grow counter-clockwise, hence the sweeps of -90. Sides shorter
// than 16 would make neighbouring arcs overlap.
QPainterPath MakeRoundedPath(int x, int y, int w, int h) {
  QPainterPath p;
  p.arcMoveTo(x, y, 16, 16, 180);
  p.arcTo(x, y, 16, 16, 180, -90);
  p.lineTo(x + w - 8, y);
  p.arcTo(x + w - 16, y, 16, 16, 90, -90);
  p.lineTo(x + w, y + h - 8);
  p.arcTo(x + w - 16, y + h - 16, 16, 16, 0, -90);
  p.lineTo(x + 8, y + h);
  p.arcTo(x, y + h - 16, 16, 16, 270, -90);
  p.lineTo(x, y + 8);
  p.closeSubpath();
  return p;
}

// Gives the node's outline in graph coordinates, for filling and stroking as well as for clipping
// the background picture. Shapes without a case of their own are built from the node's vertices,
// so they follow whatever corners the node reports.
QPainterPath ShapePath(const TGraphView& G, const TGraphNode& N) {
  QPainterPath path;
  const TRect r = N.BoundsRect();
  switch (G.ShapeOf(N)) {
    case TNodeShape::Rectangle: path.addRect(QR(r)); break;
    case TNodeShape::RoundRectangle: path = MakeRoundedPath(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); break;
    case TNodeShape::Ellipse: path.addEllipse(QR(r)); break;
    default: {
      QPolygon poly;
      for (const TPoint& v : N.Vertices()) poly << QPoint(v.X, v.Y);
      path.addPolygon(poly);
      // addPolygon leaves the subpath open, so without this the stroke would miss the edge from
      // the last vertex back to the first.
      path.closeSubpath();
    }
  }
  return path;
}

// Any style without a case here is drawn solid. A clear pen becomes Qt::NoPen, which also
// suppresses the lines LayoutTableText draws between rows, since they use the pen set here.
void ApplyPen(QPainter& P, const TGraphPen& Pen) {
  if (Pen.Style == psClear) {
    P.setPen(Qt::NoPen);
    return;
  }
  QPen pen(ToQColor(Pen.Color));
  pen.setWidth(Pen.Width);
  switch (Pen.Style) {
    case psDash: pen.setStyle(Qt::DashLine); break;
    case psDot: pen.setStyle(Qt::DotLine); break;
    case psDashDot: pen.setStyle(Qt::DashDotLine); break;
    case psDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
  }
  P.setPen(pen);
}

void ApplyBrush(QPainter& P, const TGraphBrush& Brush) {
  if (Brush.Style == bsClear) {
    P.setBrush(Qt::NoBrush);
    return;
  }
  // Solid is the fallback for styles that have no pattern below. The patterned styles paint only
  // their lines in the brush colour.
  Qt::BrushStyle s = Qt::SolidPattern;
  switch (Brush.Style) {
    case bsHorizontal: s = Qt::HorPattern; break;
    case bsVertical: s = Qt::VerPattern; break;
    case bsFDiagonal: s = Qt::FDiagPattern; break;
    case bsBDiagonal: s = Qt::BDiagPattern; break;
    case bsCross: s = Qt::CrossPattern; break;
    case bsDiagCross: s = Qt::DiagCrossPattern; break;
    default: break;
  }
  P.setBrush(QBrush(ToQColor(Brush.Color), s));
}

// Decides whether an object is worth painting. On the widget's own canvas, objects outside the
// visible area are skipped; an export passes OwnCanvas false and gets each showing object,
// wherever the view is scrolled.
bool ShowsOnCanvas(const TGraphCanvas& C, const TGraphView& G, const TGraphObject& O) {
  if (!O.Showing()) return false;
  if (!C.OwnCanvas) return true;
  // The bounds are widened by what is painted outside them: the pen, and for a selected object its
  // handles. With a pen of 1 and a MarkerSize of 3, a selected object counts as visible up to 4
  // units beyond the edge.
  const int w = O.Pen().Width + (O.Selected() ? G.MarkerSize : 0);
  const TRect b = InflateRect(O.BoundsRect(), w, w);
  const TRect v = G.VisibleBounds();
  // Touching edges count as overlapping, so an object exactly on the border is still painted.
  return b.Left <= v.Right && v.Left <= b.Right && b.Top <= v.Bottom && v.Top <= b.Bottom;
}

void PaintPicture(QPainter& P, const TGraphView& G, const TGraphNode& N) {
  const TGraphPicture& pic = N.Background();
  if (!pic.HasGraphic()) return;
  QImage img;
  // The stored bytes are decoded on each paint, with the format found from the data itself. Data
  // that cannot be decoded leaves the node without a picture and is not reported.
  if (!img.loadFromData(reinterpret_cast<const uchar*>(pic.Data.data()), int(pic.Data.size()))) return;
  P.save();
  // IntersectClip keeps the clip already in force, so the picture cannot spill over the scroll
  // bars; a replacing clip would drop that limit. The image is stretched to the node's bounds
  // whatever its own proportions.
  P.setClipPath(ShapePath(G, N), Qt::IntersectClip);
  P.drawImage(QR(N.BoundsRect()), img);
  P.restore();
}

// The basic shapes pass their colours to PaintSmoothPath explicitly, while the polygon case uses
// the pen and brush that PaintObject has already applied. Called without those set, polygons would
// take whatever the painter last held.
void DrawNodeBody(QPainter& P, const TGraphView& G, const TGraphNode& N) {
  PaintPicture(P, G, N);
  const QColor fill = ToQColor(N.Brush().Color), line = ToQColor(N.Pen().Color);
  const TRect r = N.BoundsRect();
  switch (G.ShapeOf(N)) {
    case TNodeShape::Rectangle:
    case TNodeShape::RoundRectangle:
    case TNodeShape::Ellipse:
      PaintSmoothPath(P, ShapePath(G, N), fill, line, kBodyOutlineWidth, 250);
      if (N.InheritsFrom(TStopEllipticNode::ClassInfo())) {
        P.save();
        QPen red(QColor(255, 0, 0));
        red.setWidth(2);
        P.setPen(red);
        // The bar crosses at half height: with Top 10 and Bottom 50, y is 30. The save and restore
        // around it keep the red pen from reaching the text drawn next.
        const int y = r.Top + (r.Bottom - r.Top) / 2;
        P.drawLine(r.Left, y, r.Right, y);
        P.restore();
      }
      break;
    default: {
      QPolygon poly;
      for (const TPoint& v : N.Vertices()) poly << QPoint(v.X, v.Y);
      P.drawPolygon(poly, Qt::WindingFill);
      // A triangle is painted a second time as a smooth path, over the plain polygon; other
      // polygons keep the painter's own pen and brush.
      if (G.ShapeOf(N) == TNodeShape::Triangle)
        PaintSmoothPath(P, ShapePath(G, N), fill, line, kBodyOutlineWidth, 250);
    }
  }
}

// The pieces of a node text's mini-HTML; a size follows as its digits, then ">".
const std::string kP1 = "<p align=\"center\"><font face=\"Calibri\" size=";
const std::string kP3 = "<p align=\"left\"><font face=\"Calibri\" size=";
const std::string kP4 = "<p align=\"right\"><font face=\"Calibri\" size=";
const std::string kP5 = "<p align=\"right\"><font face=\"Calibri\" size=10>";
const std::string kP6 = "<p align=\"left\"><font face=\"Calibri\" size=8>";

// An empty measured box falls back to the margin box, which is relative to the node and so must be
// shifted by the node's position into graph coordinates.
TRect TableTextBox(const TTableNode& N) {
  TRect r = N.MeasureTextBox();
  if (r.IsEmpty()) r = OffsetRect(N.MarginBox(), N.Left(), N.Top());
  return r;
}

int LargestValueWidth(const TTableNodeText& Body, const std::string& RowSize, const TGraphFont& Font) {
  int w = 0;
  // The limit of 10000 keeps a value from wrapping, so the result is its full single-line width.
  // Without rows the width is 0.
  for (const TTableRow& r : Body.Rows)
    w = std::max(w, MeasureMiniHtml(kP3 + RowSize + ">" + r.Value + "</font>", Font, 10000).Width);
  return w;
}

// Lays a table node's text out and draws it when P is given; Pieces, when given, receives each
// piece of mini-HTML in the order it is drawn.
void LayoutTableText(QPainter* P, TGraphView& G, const TTableNode& N, std::vector<std::string>* Pieces) {
  // Recording and drawing share this one path, so the pieces TableNodeMarkup returns are the ones
  // a paint would draw. Drawing code below that does not go through it must check P itself,
  // because P is null when only the markup is wanted.
  auto draw = [&](const std::string& Html, const TGraphFont& Font, const QRect& R) {
    if (Pieces) Pieces->push_back(Html);
    if (P) DrawMiniHtml(*P, Html, Font, R);
  };
  const TRect b = N.BoundsRect();
  const std::string& text = N.Text();
  // The first '~' separates the table from the footer; later ones stay in the footer. Without one,
  // tilde is npos, so substr(0, tilde) yields the whole text and the footer is empty.
  const std::size_t tilde = text.find('~');
  const std::string footer = tilde == std::string::npos ? std::string() : text.substr(tilde + 1);
  const TTableNodeText body = TTableNodeText::Parse(G.TranslateText(text.substr(0, tilde)));
  const TTableNodeText plain = TTableNodeText::Parse(text.substr(0, tilde));
  TRect rect = N.MeasureTextBox();
  if (rect.IsEmpty()) rect = OffsetRect(N.MarginBox(), b.Left, b.Top);
  rect.Top = b.Top + 3;
  rect.Bottom = b.Bottom;
  const std::string sz = std::to_string(G.HeadingTextSize()), rs = std::to_string(G.RowTextSize());
  const std::string title = kP1 + sz + "><b>" + body.Title + "</b></font>";
  draw(title, N.Font(), QR(rect));
  const int th = MeasureMiniHtml(title, N.Font(), rect.Right - rect.Left).Height;
  const int w = LargestValueWidth(body, rs, N.Font());
  const bool hasValue = !body.Rows.empty() && body.Rows.back().HasValue;
  // Places the divider between labels and values. With a node from 0 to 200 and a widest value of
  // 40, colX is 145: labels get 10 to 145, and values, right-aligned at 190, begin at 150 at the
  // earliest, 5 past the divider.
  const int colX = b.Right - w - 15, top = b.Top + th + 5;
  int y = top;
  TGraphFont font = N.Font();
  for (std::size_t i = 0; i < plain.Rows.size(); ++i) {
    const TTableRow& r = plain.Rows[i];
    font.Color = clBlack;
    const std::string label = (r.HasValue ? kP3 : kP1) + rs + ">" +
                              WrapCellText(font, r.Label, colX - (b.Left + 10) - 1) + "</font>";
    if (P) P->setPen(ToQColor(font.Color));
    // The height of 500 is only a generous box to draw in. The row's real height is measured on
    // the next step from the wrapped label, and that measure alone moves y.
    draw(label, font, QRect(b.Left + 10, y, colX - b.Left - 10, 500));
    const int lh = MeasureMiniHtml(label, font, colX - b.Left - 10).Height;
    // A value containing '(' is drawn after a switch to a red pen. The switch lasts for this value
    // only, as ApplyPen below and the next row's setPen replace it.
    if (P && r.Value.find('(') != std::string::npos) P->setPen(QColor(255, 0, 0));
    draw(kP4 + rs + ">" + r.Value + "</font>", font, QRect(b.Left + 10, y, b.Right - b.Left - 20, 500));
    y += lh + 5;
    if (P) {
      // The node's pen is applied after the last row too, although no separator follows it,
      // because the vertical divider drawn after the loop uses the same pen.
      ApplyPen(*P, N.Pen());
      if (i + 1 < plain.Rows.size()) P->drawLine(b.Left + 10, y, b.Right - 10, y);
    }
  }
  if (P && hasValue) P->drawLine(colX, top + 5, colX, y);
  // A footer of blanks or line ends counts as no footer. A real one starts where the rows ended
  // and may use the space down to the node's bottom.
  if (footer.find_first_not_of(" \t\r\n") != std::string::npos) {
    TRect fr = rect;
    fr.Top = y;
    fr.Bottom = b.Bottom;
    if (P) P->setPen(ToQColor(N.Font().Color));
    draw(kP6 + footer + "</font>", N.Font(), QR(fr));
  }
}

void DrawTableText(QPainter& P, TGraphView& G, const TTableNode& N) { LayoutTableText(&P, G, N, nullptr); }

void DrawLinkBody(QPainter& P, const TGraphView& G, const TGraphLink& L) {
  const QColor fill = ToQColor(L.Brush().Color), line = ToQColor(L.Pen().Color);
  QPainterPath path;
  path.moveTo(L.StartPt().X, L.StartPt().Y);
  path.lineTo(L.EndPt().X, L.EndPt().Y);
  P.save();
  P.setRenderHint(QPainter::Antialiasing, true);
  QColor lc = line;
  lc.setAlpha(250);
  QPen pen(lc);
  pen.setWidth(1);
  P.strokePath(path, pen);
  P.restore();
  (void)fill;
  // Fills the head as a closed outline from tip to barb, notch, other barb and back. The size's
  // sign sets the direction, so the start of a two-way link passes a negative size with the same
  // link angle to point the other way.
  auto arrow = [&](TPoint tip, int size) {
    const TArrowHead a = ArrowHead(tip, size, G.MarkerSize, L.Pen().Width, L.Angle());
    QPainterPath p;
    p.moveTo(a.Tip.X, a.Tip.Y);
    p.lineTo(a.Barb1.X, a.Barb1.Y);
    p.lineTo(a.Notch.X, a.Notch.Y);
    p.lineTo(a.Barb2.X, a.Barb2.Y);
    p.lineTo(a.Tip.X, a.Tip.Y);
    PaintSmoothPath(P, p, line, line, 1, 250);
  };
  // An undirected link gets no head, a bidirected one gets two, and any other kind gets one at its
  // end point.
  if (L.Kind() != lkUndirected) arrow(L.EndPt(), L.ArrowSize());
  if (L.Kind() == lkBidirected) arrow(L.StartPt(), -L.ArrowSize());
}

void DrawLinkText(QPainter& P, const TGraphLink& L) {
  const std::string& shown = L.GetTextToShow();
  if (shown.empty()) return;
  P.save();
  P.setFont(ToQFont(L.Font()));
  P.setPen(ToQColor(L.Font().Color));
  const QFontMetrics fm(P.font());
  std::size_t start = 0;
  // Each "\r\n" part is centred on its own and placed 12 below the one before. With the centre at
  // (100, 50) and a part 40 wide, the second line starts at x 80 and y 62 less the font's descent.
  for (int i = 0;; ++i) {
    const std::size_t br = shown.find("\r\n", start);
    const QString line = LibText(shown.substr(start, br == std::string::npos ? std::string::npos : br - start));
    const int w = fm.horizontalAdvance(line);
    const TPoint c = L.GetTextCenter();
    P.drawText(QPoint(c.X - w / 2, c.Y + 12 * i - fm.descent()), line);
    if (br == std::string::npos) break;
    start = br + 2;
  }
  P.restore();
}

}  // namespace

// Inserts "\r" in front of each character that takes the measured width past MaxWidth. If "abc"
// fits and "abcd" does not, the result is "abc\rd". Breaks fall between any two characters, not
// just at spaces, and nothing is removed. The whole text so far is measured again for each
// character, so long labels cost far more than short ones.
std::string WrapCellText(const TGraphFont& Font, const std::string& Text, int MaxWidth) {
  std::string r;
  for (char ch : Text) {
    r += ch;
    const int w = MeasureMiniHtml(kP5 + r + "</font>", Font, MaxWidth).Width;
    // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    if (w > MaxWidth) r.insert(r.size() - 1, "\r");
#pragma GCC diagnostic pop
  }
  return r;
}

// Passing no painter makes the layout run without drawing, so this works outside a paint event.
std::vector<std::string> TableNodeMarkup(TGraphView& G, const TTableNode& N) {
  std::vector<std::string> pieces;
  LayoutTableText(nullptr, G, N, &pieces);
  return pieces;
}

// Adds up heading, rows and footer to the height the node's text needs, without changing the node.
// The 5 between rows and the 15 kept beside the value column repeat the numbers in
// LayoutTableText, so a change to either there belongs here too.
int TableNodeHeight(TGraphView& G, const TTableNode& N) {
  const std::string& text = N.Text();
  const std::size_t tilde = text.find('~');
  const std::string footer = tilde == std::string::npos ? std::string() : text.substr(tilde + 1);
  const TTableNodeText body = TTableNodeText::Parse(text.substr(0, tilde));
  TRect rect = TableTextBox(N);
  const std::string sz = std::to_string(G.HeadingTextSize()), rs = std::to_string(G.RowTextSize());
  int h = MeasureMiniHtml(kP1 + sz + "><b>" + body.Title + "</b></font>", N.Font(), rect.Right - rect.Left).Height;
  // What remains is the label column. A box 180 wide with a widest value of 40 leaves 125, and w
  // is 124 after the extra pixel taken off below.
  rect.Right -= LargestValueWidth(body, rs, N.Font()) + 15;
  h += 15;
  const int w = rect.Right - rect.Left - 1;
  for (const TTableRow& r : body.Rows)
    h += MeasureMiniHtml(kP3 + rs + ">" + WrapCellText(N.Font(), r.Label, w) + "</font>", N.Font(), w).Height + 5;
  if (footer.find_first_not_of(" \t\r\n") != std::string::npos) {
    const TRect fr = TableTextBox(N);
    h += MeasureMiniHtml(kP6 + footer + "</font>", N.Font(),
                         fr.Right - fr.Left).Height;
  }
  return h;
}

// Qt on Windows maps a MIME type of this form to the registered clipboard format named in the
// quotes, which lets the data be exchanged with programs that use that format name. Reading and
// writing must use the same string.
QString GraphClipboardMimeType() {
  return QStringLiteral("application/x-qt-windows-mime;value=\"") + LibText(kClipboardFormatName) + "\"";
}

// Draws the bare outline for something being placed or dragged, for which no object need exist
// yet; a null class draws nothing. For a link class, R is not a normal rectangle but a start and
// an end point, so its right may lie left of its left.
void PaintOutline(QPainter& P, const TGraphObjectClass* Cls, const TRect& R) {
  if (!Cls) return;
  if (Cls->IsLink) {
    P.drawLine(R.Left, R.Top, R.Right, R.Bottom);
    return;
  }
  switch (ShapeOfClass(Cls)) {
    case TNodeShape::Rectangle:
      // Four nested frames, each one pixel further in, build a band 4 thick. They share no pixels
      // with a one-pixel pen, which matters because DrawGraph paints this in an inverting mode,
      // where a pixel hit twice would change back.
      for (int i = 0; i < 4; ++i) P.drawRect(QRect(QPoint(R.Left + i, R.Top + i), QPoint(R.Right - i - 1, R.Bottom - i - 1)));
      break;
    case TNodeShape::RoundRectangle: {
      // The radius is an eighth of the longer side: an outline of 80 by 40 gives c 20 and a radius
      // of 10.
      const int c = std::max(R.Right - R.Left, R.Bottom - R.Top) / 4;
      P.drawRoundedRect(QR(R), c / 2.0, c / 2.0);
      break;
    }
    case TNodeShape::Ellipse: P.drawEllipse(QR(R)); break;
    default: {
      const std::vector<TPoint> v = BuildCorners(ShapeOfClass(Cls), R);
      if (v.empty()) break;
      QPainterPath p;
      p.moveTo(v[0].X, v[0].Y);
      // Walks from the last corner down to the first, so the path ends at v[0], where it began,
      // and the outline is closed.
      for (int i = int(v.size()) - 1; i >= 0; --i) p.lineTo(v[i].X, v[i].Y);
      P.drawPath(p);
    }
  }
}

// Clip is in graph coordinates. The fill has to cover the visible area in full, because the widget
// is marked opaque and Qt does not clear it beforehand.
void PaintBackdrop(TGraphCanvas& C, const TGraphView& G, const QRect& Clip, QColor Background) {
  C.P.fillRect(Clip, Background);
  if (!G.ShowGrid || G.GridSize <= 0) return;
  C.P.save();
  const QTransform t = C.P.transform();
  // The grid dots are mapped by hand and drawn without the transform, so each stays one pixel at
  // any zoom instead of growing into a block.
  C.P.resetTransform();
  C.P.setPen(ToQColor(G.GridColor));
  const int gs = G.GridSize;
  // Rounds down to a grid multiple so that dots keep their place while scrolling: a left edge of
  // 25 with a grid of 10 starts at 20. Negative starts are raised to 0.
  const int x0 = std::max(0, Clip.left() / gs * gs), y0 = std::max(0, Clip.top() / gs * gs);
  for (int y = y0; y <= Clip.bottom(); y += gs)
    for (int x = x0; x <= Clip.right(); x += gs) C.P.drawPoint(t.map(QPoint(x, y)));
  C.P.restore();
}

// Applies the object's pen and brush, then paints the body and over it the text. The flags let a
// caller have either alone. The casts below rely on IsLink telling links and nodes apart.
void PaintObject(TGraphCanvas& C, TGraphView& G, TGraphObject& O, bool WithBody, bool WithText) {
  // A link being dragged is left out here; during a link move DrawGraph paints an inverted outline
  // between StartPoint and StopPoint.
  if (O.IsLink() && O.Dragging()) return;
  if (!ShowsOnCanvas(C, G, O)) return;
  QPainter& P = C.P;
  P.save();
  ApplyBrush(P, O.Brush());
  ApplyPen(P, O.Pen());
  if (O.IsLink()) {
    auto& l = static_cast<TGraphLink&>(O);
    if (WithBody) DrawLinkBody(P, G, l);
    if (!O.Text().empty() && WithText) DrawLinkText(P, l);
  } else {
    auto& n = static_cast<TGraphNode&>(O);
    if (WithBody) DrawNodeBody(P, G, n);
    if (!O.Text().empty() && WithText) {
      P.setBrush(Qt::NoBrush);
      P.setPen(ToQColor(n.Font().Color));
      // Table nodes place their text themselves and so skip the TextRect test that other nodes
      // must pass.
      if (O.InheritsFrom(TTableNode::ClassInfo()))
        DrawTableText(P, G, static_cast<TTableNode&>(n));
      else if (!n.TextRect().IsEmpty())
        DrawMiniHtml(P, n.ComposeNodeMarkup(n.Text()), n.Font(), QR(n.TextRect()));
    }
  }
  P.restore();
}

// Paints the selection marks: end handles for a link, eight boxes for a node, or a single frame
// while a node is dragged. Locked nodes get hollow boxes instead of filled ones.
void PaintHandles(TGraphCanvas& C, TGraphView& G, TGraphObject& O) {
  if (!ShowsOnCanvas(C, G, O)) return;
  QPainter& P = C.P;
  P.save();
  const QColor mc = ToQColor(G.MarkerColor);
  if (O.IsLink()) {
    if (!O.Dragging())
      for (TMarkerType m : {mtMoveStrartPt, mtMoveEndPt}) P.fillRect(QR(G.HandleBox(O, m)), mc);
  } else if (O.Dragging()) {
    // Inverts what is already on the canvas, so the frame shows on light and dark backgrounds
    // alike and the pen's colour has no effect.
    P.setCompositionMode(QPainter::RasterOp_NotDestination);
    QPen pen;
    // At least 1, as a width of 0 would make Qt's pen cosmetic and stop it scaling with the zoom.
    pen.setWidth(std::max(1, G.MarkerSize - 1));
    P.setPen(pen);
    P.setBrush(Qt::NoBrush);
    P.drawRect(QR(InflateRect(O.BoundsRect(), G.MarkerSize - 1, G.MarkerSize - 1)));
  } else {
    for (TMarkerType m : {mtSizeW, mtSizeE, mtSizeN, mtSizeS, mtSizeNW, mtSizeNE, mtSizeSW, mtSizeSE}) {
      const QRect r = QR(G.HandleBox(O, m));
      if (G.LockNodes) {
        P.setPen(QPen(mc, 1));
        P.setBrush(Qt::NoBrush);
        // Reduced by one because drawRect with a one-pixel pen covers one pixel more than the
        // rectangle's size; this way a hollow box is as large as a filled one.
        P.drawRect(r.adjusted(0, 0, -1, -1));
      } else {
        P.fillRect(r, mc);
      }
    }
  }
  P.restore();
}

// The order sets what covers what: links, then the link being drawn, then nodes over both, then
// handles, and the selection or insertion outline on top. Moving the nodes ahead of the links
// would let lines run across them.
void DrawGraph(TGraphCanvas& C, TGraphView& G) {
  // Works on a copy of the list, so the loops do not depend on the view's own container while
  // PaintObject runs with a view it may change.
  const std::vector<TGraphObject*> objs(G.Objects().begin(), G.Objects().end());
  for (TGraphObject* o : objs)
    if (o->IsLink()) PaintObject(C, G, *o, G.fDrawBody, G.fDrawText);
  const bool linkDrag = G.Linking && (G.MouseState() == gsMoveLink ||
                                      (G.CommandMode() == cmLinkNodes && G.FirstNodeOfLink));
  if (linkDrag) {
    C.P.save();
    C.P.setCompositionMode(QPainter::RasterOp_NotDestination);
    C.P.setPen(QPen(Qt::black, 1));
    PaintOutline(C.P, G.DefaultLinkClass(), {G.StartPoint.X, G.StartPoint.Y, G.StopPoint.X, G.StopPoint.Y});
    C.P.restore();
  }
  for (TGraphObject* o : objs)
    if (!o->IsLink()) PaintObject(C, G, *o, G.fDrawBody, G.fDrawText);
  if (G.Linking && G.CommandMode() == cmLinkNodes && G.FirstNodeOfLink) PaintHandles(C, G, *G.FirstNodeOfLink);
  // With HideSelection set, handles disappear while the view is unfocused; focusInEvent and
  // focusOutEvent keep Focused up to date and repaint for this.
  if (!G.HideSelection || G.Focused)
    for (TGraphObject* o : std::vector<TGraphObject*>(G.SelectedObjects().begin(), G.SelectedObjects().end()))
      PaintHandles(C, G, *o);
  if (G.MouseState() == gsSelectRect || G.CommandMode() == cmInsertNode) {
    C.P.save();
    C.P.setBrush(Qt::NoBrush);
    C.P.setCompositionMode(QPainter::RasterOp_NotDestination);
    if (G.CommandMode() == cmInsertNode) {
      C.P.setPen(QPen(Qt::black, 1));
      if (!G.SelectionRect.IsEmpty()) PaintOutline(C.P, G.DefaultNodeClass(), G.SelectionRect);
    } else {
      // A width of 0 is Qt's cosmetic pen: one device pixel at any zoom.
      C.P.setPen(QPen(Qt::black, 0, Qt::DotLine));
      C.P.drawRect(QR(G.SelectionRect));
    }
    C.P.restore();
  }
}

// ---------------------------------------------------------------- the widget

TGraphWidget::TGraphWidget(QWidget* Parent) : QWidget(Parent), fGraph(std::make_unique<TGraphView>()) {
  setFocusPolicy(Qt::StrongFocus);
  // Moves must arrive with no button pressed too, so that the cursor can follow what lies under
  // the mouse.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  fHorz = new QScrollBar(Qt::Horizontal, this);
  fVert = new QScrollBar(Qt::Vertical, this);
  fHorz->hide();
  fVert->hide();
  TGraphView& g = *fGraph;
  g.TextMetrics = &fMetrics;
  g.ScrollBarSize = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The bars are brought up to date before the repaint is queued. update() only schedules a paint,
  // unlike OnRepaintNow below, which paints at once.
  g.OnInvalidate = [this] {
    SyncScrollBars();
    update();
  };
  // Shortens each "\r\n" line separately to MaxWidth with an ellipsis, and returns the joined text
  // with the widest line and the total height. Qt works in Unicode, so each line is converted on
  // the way in and back to code page 1252 on the way out.
  g.FitLinkText = [](const TGraphFont& Font, const std::string& Text, int MaxWidth) {
    const QFontMetrics fm(ToQFont(Font));
    TTextFit fit;
    int lines = 0;
    std::size_t start = 0;
    for (;;) {
      const std::size_t br = Text.find("\r\n", start);
      const std::string part = Text.substr(start, br == std::string::npos ? std::string::npos : br - start);
      const QString el = fm.elidedText(LibText(part), Qt::ElideRight, MaxWidth);
      if (!fit.Shown.empty()) fit.Shown += "\r\n";
      fit.Shown += Utf8ToCp1252(el.toStdString());
      fit.Width = std::max(fit.Width, fm.horizontalAdvance(el));
      ++lines;
      if (br == std::string::npos) break;
      start = br + 2;
    }
    fit.Height = lines * fm.height();
    return fit;
  };
  g.PutClipboard = [](const std::string& Data) {
    auto* mime = new QMimeData;
    mime->setData(GraphClipboardMimeType(), QByteArray(Data.data(), int(Data.size())));
    // The clipboard takes ownership of the QMimeData, so it must not be deleted here. The data was
    // copied with its explicit length, so zero bytes inside it survive.
    QGuiApplication::clipboard()->setMimeData(mime);
  };
  g.GetClipboard = []() -> std::optional<std::string> {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(GraphClipboardMimeType())) return std::nullopt;
    const QByteArray b = mime->data(GraphClipboardMimeType());
    return std::string(b.constData(), std::size_t(b.size()));
  };
  g.OnRepaintNow = [this] { repaint(); };
  // Flat bars are for left-to-right systems; a right-to-left locale keeps the regular ones.
  g.FlatScrollBars = QLocale::system().textDirection() == Qt::LeftToRight;
  connect(fHorz, &QScrollBar::valueChanged, this, [this](int v) {
    // Without the fSyncing test, the setValue calls in SyncScrollBars would be passed to the view
    // as scrolling by the user.
    if (!fSyncing) fGraph->ScrollMessage(fGraph->HorzScrollBar, scPosition, v);
  });
  connect(fVert, &QScrollBar::valueChanged, this, [this](int v) {
    if (!fSyncing) fGraph->ScrollMessage(fGraph->VertScrollBar, scPosition, v);
  });
  connect(fHorz, &QScrollBar::actionTriggered, this, [this](int a) { BarAction(*fHorz, fGraph->HorzScrollBar, a); });
  connect(fVert, &QScrollBar::actionTriggered, this, [this](int a) { BarAction(*fVert, fGraph->VertScrollBar, a); });
  g.SetRightToLeft(layoutDirection() == Qt::RightToLeft);
}

// A step of a bar's buttons, track or thumb goes through the diagram's own scrolling (smooth
// when the bar says so); the slider then shows where that left the diagram.
void TGraphWidget::BarAction(QScrollBar& Bar, TGraphScrollBar& B, int Action) {
  TScrollCode code;
  int pos = 0;
  switch (Action) {
    case QAbstractSlider::SliderSingleStepSub: code = scLineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: code = scLineDown; break;
    case QAbstractSlider::SliderPageStepSub: code = scPageUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = scPageDown; break;
    case QAbstractSlider::SliderToMinimum: code = scTop; break;
    case QAbstractSlider::SliderToMaximum: code = scBottom; break;
    case QAbstractSlider::SliderMove:
      code = scTrack;
      pos = Bar.sliderPosition();
      break;
    default: return;
  }
  if (code == scTrack && !B.Tracking) return;  // the drop (valueChanged) moves the diagram
  fGraph->ScrollMessage(B, code, pos);
  // Qt emits actionTriggered before the bar takes on its new value, so the slider position set
  // here replaces the step Qt had worked out itself.
  Bar.setSliderPosition(B.Position());
}

void TGraphWidget::ApplyBarLook(QScrollBar& Bar, const TGraphScrollBar& B) {
  const QColor bg = ToQColor(B.Color());
  const TScrollBarStyle style = fGraph->EffectiveStyle(B);
  const bool horz = B.Horizontal;
  QPalette pal = Bar.palette();
  pal.setColor(QPalette::Window, bg);
  pal.setColor(QPalette::Base, bg);
  Bar.setPalette(pal);
  if (style == ssRegular) {
    // An empty style sheet hands the bar back to the platform's style, undoing an earlier flat
    // look.
    Bar.setStyleSheet(QString());
    return;
  }
  // Flat: no bevels, the thumb a shade darker than the track; hot-track lights the thumb and
  // the buttons under the mouse.
  const int thick = fGraph->Thickness(B);
  const int button = B.ButtonSize() > 0 ? B.ButtonSize() : thick;
  const int thumb = B.ThumbSize() > 0 ? B.ThumbSize() : 8;
  const QString k = horz ? "horizontal" : "vertical";
  const QString along = horz ? "width" : "height", across = horz ? "height" : "width";
  const QString first = horz ? "left" : "top", last = horz ? "right" : "bottom";
  QString css;
  // Each arg call fills the lowest-numbered places still open, so the order of the calls must
  // follow the numbering. The margin keeps room at both ends for the buttons: a horizontal bar
  // with 16-pixel buttons gets "0 16px 0 16px", a vertical one "16px 0 16px 0".
  css += QString("QScrollBar:%1 { background: %2; border: none; %3: %4px; margin: %5; }")
             .arg(k, bg.name(), across)
             .arg(thick)
             .arg(horz ? QString("0 %1px 0 %1px").arg(button) : QString("%1px 0 %1px 0").arg(button));
  css += QString("QScrollBar::handle:%1 { background: %2; border: none; min-%3: %4px; }")
             .arg(k, bg.darker(140).name(), along)
             .arg(thumb);
  for (const auto& [part, side] : {std::pair{QString("add-line"), last}, std::pair{QString("sub-line"), first}})
    css += QString("QScrollBar::%1:%2 { background: %3; border: none; %4: %5px; subcontrol-position: %6;"
                   " subcontrol-origin: margin; }")
               .arg(part, k, bg.darker(115).name(), along)
               .arg(button)
               .arg(side);
  css += "QScrollBar::add-page, QScrollBar::sub-page { background: none; }";
  if (style == ssHotTrack)
    css += QString("QScrollBar::handle:hover, QScrollBar::add-line:hover, QScrollBar::sub-line:hover"
                   " { background: %1; }")
               .arg(ToQColor(TColor(0xFF00000Du)).name());
  Bar.setStyleSheet(css);
}

TGraphWidget::~TGraphWidget() {
  // unique_ptr::reset clears the pointer before it deletes, so a notification sent while the view
  // is destroyed would reach SyncScrollBars with fGraph already null.
  fGraph->OnInvalidate = nullptr;
  fGraph.reset();
}

// Copies visibility, place, range and value from the view's bars to the Qt bars, then corrects the
// client size if the bars now leave a different area. A call that arrives while the copy is
// running returns at once.
void TGraphWidget::SyncScrollBars() {
  if (fSyncing) return;
  fSyncing = true;
  TGraphView& g = *fGraph;
  const int hb = g.Thickness(g.HorzScrollBar), vb = g.Thickness(g.VertScrollBar);
  const bool hs = g.HorzScrollBar.Shown(), vs = g.VertScrollBar.Shown();
  // Right to left the vertical bar stands on the left and the client area starts after it.
  const bool rtl = g.RightToLeft();
  // ToClient, the paint transform and GetCanvasBitMap need this offset to be current, so it is set
  // before anything is laid out.
  fOrigin = QPoint(rtl && vs ? vb : 0, 0);
  fHorz->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  if (g.HorzScrollBar.TakeUpdateNeeded()) ApplyBarLook(*fHorz, g.HorzScrollBar);
  if (g.VertScrollBar.TakeUpdateNeeded()) ApplyBarLook(*fVert, g.VertScrollBar);
  fHorz->setVisible(hs);
  fVert->setVisible(vs);
  fHorz->setGeometry(fOrigin.x(), height() - hb, width() - (vs ? vb : 0), hb);
  fVert->setGeometry(rtl ? 0 : width() - vb, 0, vb, height() - (hs ? hb : 0));
  fHorz->setTracking(g.HorzScrollBar.Tracking);
  fVert->setTracking(g.VertScrollBar.Tracking);
  fHorz->setRange(0, g.HorzScrollBar.CalcRange());
  fVert->setRange(0, g.VertScrollBar.CalcRange());
  fHorz->setPageStep(g.ClientWidth);
  fVert->setPageStep(g.ClientHeight);
  fHorz->setSingleStep(g.HorzScrollBar.Increment);
  fVert->setSingleStep(g.VertScrollBar.Increment);
  fHorz->setValue(g.HorzScrollBar.Position());
  fVert->setValue(g.VertScrollBar.Position());
  const int cw = width() - (vs ? vb : 0), ch = height() - (hs ? hb : 0);
  // Cleared before the recalculation, which may invalidate the view and call this method again;
  // that nested call must be able to run. The new client size is stored first, so the nested call
  // finds it unchanged unless a bar has appeared or gone, and the repetition ends.
  fSyncing = false;
  if (cw != g.ClientWidth || ch != g.ClientHeight) {
    g.ClientWidth = cw;
    g.ClientHeight = ch;
    g.RecalcScrollRanges();
  }
}

void TGraphWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  TGraphView& g = *fGraph;
  // The first estimate uses the bars as shown before the resize. Recalculating may show or hide
  // one, and SyncScrollBars then corrects the client size.
  g.ClientWidth = width() - (g.VertScrollBar.Shown() ? g.Thickness(g.VertScrollBar) : 0);
  g.ClientHeight = height() - (g.HorzScrollBar.Shown() ? g.Thickness(g.HorzScrollBar) : 0);
  g.RecalcScrollRanges();
  SyncScrollBars();
}

void TGraphWidget::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::LayoutDirectionChange) {
    fGraph->SetRightToLeft(layoutDirection() == Qt::RightToLeft);
    SyncScrollBars();
    update();
  }
}

void TGraphWidget::contextMenuEvent(QContextMenuEvent* e) {
  const QPoint client = ToClient(e->pos());
  // The view is told whether an object menu exists, and the cpObjectMenu case relies on that
  // answer when it uses the pointer. Menus open at the global position, while the view wants
  // client coordinates.
  switch (fGraph->ContextPopup(TPoint{client.x(), client.y()}, ObjectPopupMenu != nullptr)) {
    case TGraphView::cpHandled: e->accept(); return;
    case TGraphView::cpObjectMenu:
      ObjectPopupMenu->popup(e->globalPos());
      e->accept();
      return;
    case TGraphView::cpControlMenu:
      if (PopupMenu) {
        PopupMenu->popup(e->globalPos());
        e->accept();
      } else {
        QWidget::contextMenuEvent(e);
      }
      return;
  }
}

void TGraphWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  TGraphView& g = *fGraph;
  if (g.HorzScrollBar.Shown() && g.VertScrollBar.Shown()) {
    // The corner between the two bars.
    const int hb = g.Thickness(g.HorzScrollBar), vb = g.Thickness(g.VertScrollBar);
    p.fillRect(g.RightToLeft() ? 0 : width() - vb, height() - hb, vb, hb, palette().window());
  }
  // Set before the transform, so the clip is in widget pixels and keeps the diagram off the bars.
  p.setClipRect(fOrigin.x(), fOrigin.y(), g.ClientWidth, g.ClientHeight);
  // Translating before scaling keeps scroll positions in device pixels, untouched by the zoom. At
  // 200 percent with a scroll of 30, graph x 50 lands at 50 * 2 - 30 = 70.
  p.translate(fOrigin.x() - g.HorzScrollBar.ScrollPos(), fOrigin.y() - g.VertScrollBar.ScrollPos());
  p.scale(g.Zoom / 100.0, g.Zoom / 100.0);
  // Called for its effect on the view, as any result is dropped. It comes before VisibleBounds is
  // read, here for the backdrop and in ShowsOnCanvas for skipping objects.
  g.VisibleGraphRect();
  TGraphCanvas c{p, true};
  const TRect v = g.VisibleBounds();
  PaintBackdrop(c, g, QRect(v.Left, v.Top, v.Right - v.Left + 1, v.Bottom - v.Top + 1), Background);
  DrawGraph(c, g);
}

QImage TGraphWidget::RenderImage() {
  // At least 1 by 1, since a QImage of zero size is null and cannot be painted on. The image holds
  // the client area alone, so paintEvent's fOrigin shift is absent here.
  QImage img(std::max(1, fGraph->ClientWidth), std::max(1, fGraph->ClientHeight), QImage::Format_RGB32);
  img.fill(Background);
  QPainter p(&img);
  TGraphView& g = *fGraph;
  p.translate(-g.HorzScrollBar.ScrollPos(), -g.VertScrollBar.ScrollPos());
  p.scale(g.Zoom / 100.0, g.Zoom / 100.0);
  g.VisibleGraphRect();
  TGraphCanvas c{p, true};
  const TRect v = g.VisibleBounds();
  PaintBackdrop(c, g, QRect(v.Left, v.Top, v.Right - v.Left + 1, v.Bottom - v.Top + 1), Background);
  DrawGraph(c, g);
  return img;
}

// Packs modifiers and held buttons into the view's bit set. In a release event Qt no longer lists
// the released button among the held ones, which is why the mouse handlers also pass it separately
// through ButtonOf.
unsigned TGraphWidget::ShiftOf(Qt::KeyboardModifiers Mods, Qt::MouseButtons Buttons) const {
  unsigned s = 0;
  if (Mods & Qt::ShiftModifier) s |= ssShift;
  if (Mods & Qt::ControlModifier) s |= ssCtrl;
  if (Mods & Qt::AltModifier) s |= ssAlt;
  if (Buttons & Qt::LeftButton) s |= ssLeft;
  if (Buttons & Qt::RightButton) s |= ssRight;
  if (Buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

namespace {

// Anything other than right and middle counts as left, extra side buttons included.
TMouseButton ButtonOf(Qt::MouseButton b) {
  return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}

}  // namespace

// Translates the cursor the view chose into Qt's shape, with the arrow for values not listed.
// Mouse handlers call it after the view has handled the event, since that may change the choice.
void TGraphWidget::ApplyCursor() {
  Qt::CursorShape s = Qt::ArrowCursor;
  switch (fGraph->Cursor) {
    case crSizeWE: s = Qt::SizeHorCursor; break;
    case crSizeNS: s = Qt::SizeVerCursor; break;
    case crSizeNWSE: s = Qt::SizeFDiagCursor; break;
    case crSizeNESW: s = Qt::SizeBDiagCursor; break;
    case crDrag: s = Qt::DragLinkCursor; break;
    case crNoDrop: s = Qt::ForbiddenCursor; break;
    case crGraphMove: s = Qt::OpenHandCursor; break;
    case crGraphMoving: s = Qt::ClosedHandCursor; break;
    case crGraphSelect: s = Qt::PointingHandCursor; break;
    case crGraphInsert: s = Qt::CrossCursor; break;
    case crGraphLinkEnd: s = Qt::SizeAllCursor; break;
    default: break;
  }
  setCursor(s);
}

void TGraphWidget::mousePressEvent(QMouseEvent* e) {
  // Focus is taken first, so the view already has Focused set when it handles the press.
  if (!hasFocus()) setFocus();
  const QPoint p = ToClient(e->position());
  fGraph->MouseDown(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
  ApplyCursor();
  update();
}

void TGraphWidget::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = ToClient(e->position());
  fGraph->MouseMove(ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
  ApplyCursor();
}

void TGraphWidget::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = ToClient(e->position());
  fGraph->MouseUp(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
  ApplyCursor();
  update();
}

void TGraphWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint p = ToClient(e->position());
  // Qt delivers a double click in place of the second press, so the press is passed on here,
  // marked with ssDouble, before DoubleClick is called.
  fGraph->MouseDown(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()) | ssDouble, p.x(), p.y());
  fGraph->DoubleClick();
}

void TGraphWidget::wheelEvent(QWheelEvent* e) {
  // A wheel turn the view does not use goes to the base class, which lets a parent such as a
  // scroll area have it.
  if (fGraph->MouseWheel(e->angleDelta().y(), rect().contains(e->position().toPoint())))
    e->accept();
  else
    QWidget::wheelEvent(e);
}

// Translates Qt keys to the view's key codes, with 0 meaning a key the view is not offered. What
// the view does not take goes on to the base class.
void TGraphWidget::keyPressEvent(QKeyEvent* e) {
  int key = 0;
  const bool keypad = e->modifiers() & Qt::KeypadModifier;
  switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: key = vkTab; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: key = vkReturn; break;
    case Qt::Key_Escape: key = vkEscape; break;
    case Qt::Key_Left: key = vkLeft; break;
    case Qt::Key_Up: key = vkUp; break;
    case Qt::Key_Right: key = vkRight; break;
    case Qt::Key_Down: key = vkDown; break;
    case Qt::Key_Insert: key = vkInsert; break;
    case Qt::Key_Delete: key = vkDelete; break;
    case Qt::Key_C: key = vkC; break;
    case Qt::Key_V: key = vkV; break;
    case Qt::Key_X: key = vkX; break;
    case Qt::Key_3: key = keypad ? vkNumpad3 : 0; break;
    // The keypad's 3 without NumLock is its Page Down.
    case Qt::Key_PageDown: key = keypad ? vkNumpad3 : 0; break;
    case Qt::Key_F7: key = vkF7; break;
    case Qt::Key_F9: key = vkF9; break;
    // Only the keypad's plus and minus are passed on; those of the main keyboard become 0.
    case Qt::Key_Plus: key = keypad ? vkAdd : 0; break;
    case Qt::Key_Minus: key = keypad ? vkSubtract : 0; break;
    default: break;
  }
  unsigned shift = ShiftOf(e->modifiers(), Qt::NoButton);
  // Qt reports Shift+Tab as a key of its own, so Shift is added explicitly and the view sees one
  // Tab key with or without it.
  if (e->key() == Qt::Key_Backtab) shift |= ssShift;
  if (key && fGraph->KeyDown(key, shift)) {
    e->accept();
    update();
    return;
  }
  QWidget::keyPressEvent(e);
}

// Qt asks this before Tab reaches keyPressEvent. Returning false leaves the focus where it is and
// lets the key go on to that handler.
bool TGraphWidget::focusNextPrevChild(bool Next) {
  // Tab belongs to the diagram's own selection keys while the key map is on.
  if (fGraph->DefaultKeyMap && fGraph->CommandMode() != cmViewOnly) return false;
  return QWidget::focusNextPrevChild(Next);
}

void TGraphWidget::focusInEvent(QFocusEvent* e) {
  fGraph->Focused = true;
  QWidget::focusInEvent(e);
  // Focus alters the picture only when HideSelection ties the handles to it, so other cases save
  // the repaint.
  if (fGraph->HideSelection) update();
}

void TGraphWidget::focusOutEvent(QFocusEvent* e) {
  fGraph->Focused = false;
  QWidget::focusOutEvent(e);
  if (fGraph->HideSelection) update();
}

// ---------------------------------------------------------------- exports

QPicture TGraphWidget::GetAsMetafile(int& Height, int& Width, bool DrawBody, int IncBorder, bool FullBckgr) {
  TGraphView& g = *fGraph;
  const TRect gb = g.GraphBounds();
  // The border is added on both sides. Bounds from (10, 20) to (110, 70) with a border of 2 give
  // 104 by 54, and the shift of (-8, -18) below puts the graph's corner at (2, 2).
  const int w = gb.Right + 2 * IncBorder - gb.Left, h = gb.Bottom + 2 * IncBorder - gb.Top;
  const int bw = FullBckgr ? w : Width, bh = FullBckgr ? h : Height;
  Width = w;
  Height = h;
  QPicture pic;
  pic.setBoundingRect(QRect(0, 0, w, h));
  QPainter p(&pic);
  p.translate(IncBorder - gb.Left, IncBorder - gb.Top);
  // Both sizes must be positive for a bitmap. SaveAsMetafile and Print pass 0 by 0 without
  // FullBckgr, so their pictures hold only the recorded drawing commands.
  if (bw > 0 && bh > 0) {
    QImage bmp(bw, bh, QImage::Format_RGB32);
    bmp.fill(Background);
    {
      // The inner scope ends this painter before the bitmap is drawn into the picture.
      QPainter bp(&bmp);
      TGraphCanvas bc{bp, false};
      DrawGraph(bc, g);
    }
    p.drawImage(0, 0, bmp);
  }
  TGraphCanvas c{p, false};
  const std::vector<TGraphObject*> objs(g.Objects().begin(), g.Objects().end());
  for (TGraphObject* o : objs)
    if (o->IsLink()) PaintObject(c, g, *o, DrawBody, true);
  for (TGraphObject* o : objs)
    if (!o->IsLink()) PaintObject(c, g, *o, DrawBody, true);
  // Recording is finished before the picture is handed out; otherwise the painter would still be
  // active on it at the return.
  p.end();
  return pic;
}

namespace {

// Half the widest outline of the shown objects (a body's outline is 4 wide, a link's its pen), so
// that a picture bordered by it holds the outer outlines whole.
int OutlineMargin(const TGraphView& G) {
  int widest = 0;
  for (const TGraphObject* o : G.Objects())
    if (o->Showing()) widest = std::max({widest, o->Pen().Width, o->IsLink() ? 0 : kBodyOutlineWidth});
  // Rounded up so that odd widths still fit: 4 gives 2 and 5 gives 3. A graph with nothing showing
  // gives 0.
  return (widest + 1) / 2;
}

}  // namespace

bool TGraphWidget::SaveAsMetafile(const QString& FileName) {
  int h = 0, w = 0;
  const QPicture pic = GetAsMetafile(h, w, true, OutlineMargin(*fGraph), false);
  // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed save
  // leaves an existing file as it was.
  QSaveFile file(FileName);
  if (!file.open(QIODevice::WriteOnly)) return false;
  {
    // The scope matters: the painter ends first, then the generator goes, so the SVG is complete
    // before commit is called.
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(QSize(w, h));
    svg.setViewBox(QRect(0, 0, w, h));
    // At the picture's own resolution it replays unscaled, and its fonts keep their size.
    svg.setResolution(pic.logicalDpiX());
    QPainter p(&svg);
    p.drawPicture(0, 0, pic);
  }
  return file.commit();
}

// Scales the whole graph to fit Rect with its proportions kept, and centres it.
void TGraphWidget::Print(QPainter& P, const QRect& Rect) {
  const TRect gb = fGraph->GraphBounds();
  if (gb.IsEmpty()) return;
  int gw = gb.Right - gb.Left, gh = gb.Bottom - gb.Top;
  const int rw = Rect.width(), rh = Rect.height();
  // The side that runs out of room first sets the scale. For a graph of 200 by 100 on 1000 by
  // 1000, the ratios are 10 for height and 5 for width, so the width fills 1000, the height
  // becomes 500, and 250 is left above and below.
  if (double(rh) / gh > double(rw) / gw) {
    gh = MulDiv(gh, rw, gw);
    gw = rw;
  } else {
    gw = MulDiv(gw, rh, gh);
    gh = rh;
  }
  int mh = 0, mw = 0;
  const QPicture pic = GetAsMetafile(mh, mw, true, 0, false);
  if (mw <= 0 || mh <= 0) return;
  // A recorded picture replays scaled by the target's resolution over its own; the scale here
  // already maps it onto the target's pixels, so that factor is taken out again.
  double rx = 1, ry = 1;
  if (const QPaintDevice* d = P.device(); d && d->logicalDpiX() > 0 && d->logicalDpiY() > 0) {
    // For instance, a picture at 96 dpi on a 600 dpi printer gives 0.16, which cancels the 6.25
    // applied on replay. Without a device, or with one reporting no resolution, the factor stays
    // 1.
    rx = double(pic.logicalDpiX()) / d->logicalDpiX();
    ry = double(pic.logicalDpiY()) / d->logicalDpiY();
  }
  P.save();
  P.translate(Rect.left() + (rw - gw) / 2, Rect.top() + (rh - gh) / 2);
  P.scale(double(gw) / mw * rx, double(gh) / mh * ry);
  P.drawPicture(0, 0, pic);
  P.restore();
}

// Crops to the client area, starting at fOrigin, so the scroll bars stay out of the bitmap even
// when the vertical one stands on the left.
QPixmap TGraphWidget::GetCanvasBitMap() { return grab(QRect(fOrigin, QSize(fGraph->ClientWidth, fGraph->ClientHeight))); }

}  // namespace zq
