/*
 * Turns mouse, wheel, key and scroll input into edits of a graph of nodes and links, and keeps
 * zoom, scroll ranges and layout in step. A press finds the object and marker under the point and
 * enters a drag state, moves act according to that state, and the release applies the result.
 * These handlers share ObjectAtCursor, MarkerAtCursor, StartPoint, StopPoint, SelectionRect and
 * FirstNodeOfLink, so states and modes must change through EnterDragState and SetCommandMode,
 * which clean them up. Sizes and zoom feed RecalcScrollRanges, which leads to the scroll bars and
 * the visible area. Painting is requested through callbacks.
 */
#include "charts/gui/ZQGraphView.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

namespace zq {

namespace {

// What remains is the eight sizing markers and the two link ends. HandleUnderPoint gives them
// priority over the body of an object lying above.
bool IsSizingOrEndMarker(TMarkerType m) { return m != mtNone && m != mtMove && m != mtSelect; }

// The class filter for FindObjectAt, which makes the casts of its result to TGraphNode valid.
const TGraphObjectClass* NodeClassOfView() { return TGraphNode::ClassInfo(); }

}  // namespace

// Opposite handles share a cursor because they are dragged along the same line. Markers not
// listed, mtNone among them, give the default cursor.
int MarkerCursor(TMarkerType Marker) {
  switch (Marker) {
    case mtSizeW:
    case mtSizeE: return crSizeWE;
    case mtSizeN:
    case mtSizeS: return crSizeNS;
    case mtSizeNW:
    case mtSizeSE: return crSizeNWSE;
    case mtSizeNE:
    case mtSizeSW: return crSizeNESW;
    case mtMove: return crGraphMove;
    case mtMoveStrartPt:
    case mtMoveEndPt: return crGraphLinkEnd;
    case mtSelect: return crGraphSelect;
    default: return crDefault;
  }
}

TGraphView::TGraphView() {
  SetHasParentWindow(true);
  // The bars report changes through fOwner; without it a change just sets their update flag.
  HorzScrollBar.fOwner = this;
  VertScrollBar.fOwner = this;
}

TGraphView::~TGraphView() {
  // Clearing the graph sets off notifications. The flag and the emptied callbacks come first so
  // that no repaint or mode handler is called with a view that is going away.
  fDestroyingView = true;
  OnInvalidate = nullptr;
  OnCommandModeChange = nullptr;
  Clear();
}

// ---------------------------------------------------------------- geometry hooks

void TGraphView::NodeReshaped(TGraphNode& Node, int dx, int dy, int dWidth, int dHeight) {
  const TNodeShape shape = ShapeOf(Node);
  if (!IsPolygonShape(shape)) return;
  // A pure move shifts the stored corners, which keeps the outline identical: rebuilding could
  // round the halves differently at negative coordinates. A size change, or a node without
  // corners, needs a rebuild.
  if (Node.Vertices().empty() || dWidth != 0 || dHeight != 0)
    Node.SetVertices(BuildCorners(shape, Node.BoundsRect()));
  else
    Node.SetVertices(ShiftPoints(Node.Vertices(), dx, dy));
}

TRect TGraphView::NodeTextBox(const TGraphNode& Node) const {
  return ShapeTextBox(ShapeOf(Node), Node.BoundsRect(), Node.Vertices(), Node.Margin());
}

TPoint TGraphView::NodeCenter(const TGraphNode& Node) const {
  return ShapeCenter(ShapeOf(Node), Node.BoundsRect(), Node.Vertices());
}

void TGraphView::LayoutLinkPoints(TGraphLink& Link) {
  TGraphNode* from = Link.FromNode();
  TGraphNode* to = Link.ToNode();
  // A link lacking an end has no line to lay out, and one in a state other than osNone keeps its
  // present points.
  if (!from || !to || Link.State() != osNone) return;
  const TPoint a = NodeCenter(*from), b = NodeCenter(*to);
  const long double angle = LinkAngle(a, b);
  // Both ends use the one angle from centre to centre: the from-node is left forward, the to-node
  // is met backward, so the two points face each other.
  const TPoint s = ShapeEdgePoint(ShapeOf(*from), from->BoundsRect(), from->Vertices(), false, angle);
  const TPoint e = ShapeEdgePoint(ShapeOf(*to), to->BoundsRect(), to->Vertices(), true, angle);
  Link.SetLinkPoints(s, e, angle);
  // The label is placed from the end points, so this must follow SetLinkPoints.
  Link.RelayoutText(true, 0, 0);
}

void TGraphView::LayoutLinkText(TGraphLink& Link, bool Full, int dx, int dy) {
  // A full layout fits the text anew; the other branch just moves the existing label by (dx, dy),
  // which saves measuring the text when the link has merely shifted.
  if (Full) {
    TLinkLabel label;
    if (Link.FromNode() && Link.ToNode()) {
      TFitText fit;
      // Without a measuring callback fit stays empty, and LayoutLinkLabel then takes the whole
      // text with width and height 0.
      if (FitLinkText) {
        const TGraphFont font = Link.Font();
        fit = [this, font](const std::string& t, int w) { return FitLinkText(font, t, w); };
      }
      label = LayoutLinkLabel(Link.StartPt(), Link.EndPt(), Link.Text(), MarkerSize, Link.Pen().Width, fit);
    }
    // For a link lacking an end the label is still empty here, so the earlier text and region are
    // wiped.
    Link.SetLabel(label.Center, label.Shown, label.Shows ? label.Region : TRect{});
  } else if (!Link.TextRegion().IsEmpty()) {
    const TPoint c = Link.GetTextCenter();
    Link.SetLabel({c.X + dx, c.Y + dy}, Link.GetTextToShow(), OffsetRect(Link.TextRegion(), dx, dy));
  }
}

void TGraphView::NotifyObjectDeleted(TGraphObject* Object) {
  // No pointer of the editing state outlives its object.
  if (Object == ObjectAtCursor) {
    ObjectAtCursor = nullptr;
    // The marker has meaning just together with its object, so both are reset.
    MarkerAtCursor = mtNone;
  }
  if (Object == FirstNodeOfLink) FirstNodeOfLink = nullptr;
  TSimpleGraph::NotifyObjectDeleted(Object);
}

void TGraphView::Invalidate() {
  // Silent between BeginUpdate and EndUpdate, so a group of edits does not ask for a repaint at
  // every step.
  if (!fDestroyingView && !Updating() && OnInvalidate) OnInvalidate();
}

// ---------------------------------------------------------------- hit testing

bool TGraphView::ContainsPoint(const TGraphObject& O, int X, int Y) const {
  if (!O.Showing()) return false;
  if (O.IsLink()) {
    const auto& l = static_cast<const TGraphLink&>(O);
    // Until both ends are attached the link has no reliable line, so it cannot be hit.
    if (!l.FromNode() || !l.ToNode()) return false;
    return LinkContains(l.StartPt(), l.EndPt(), l.TextRegion(), l.Pen().Width, MarkerSize, X, Y);
  }
  const auto& n = static_cast<const TGraphNode&>(O);
  return ShapeContains(ShapeOf(n), n.BoundsRect(), n.Vertices(), X, Y);
}

TRect TGraphView::HandleBox(const TGraphObject& O, TMarkerType Marker) const {
  if (O.IsLink()) {
    const auto& l = static_cast<const TGraphLink&>(O);
    TPoint p;
    // A link has markers at its two ends alone. Other markers get an empty box, which PointInRect
    // never hits.
    if (Marker == mtMoveStrartPt && l.FromNode())
      p = l.StartPt();
    else if (Marker == mtMoveEndPt && l.ToNode())
      p = l.EndPt();
    else
      return {};
    return {p.X - MarkerSize, p.Y - MarkerSize, p.X + MarkerSize, p.Y + MarkerSize};
  }
  return NodeHandleBox(O.BoundsRect(), Marker, MarkerSize);
}

TMarkerType TGraphView::HandleAtPoint(const TGraphObject& O, int X, int Y) const {
  if (!O.Showing()) return mtNone;
  if (O.IsLink()) {
    if (O.Selected())
      for (TMarkerType m : {mtMoveStrartPt, mtMoveEndPt})
        if (PointInRect(HandleBox(O, m), X, Y)) return m;
    return ContainsPoint(O, X, Y) ? mtSelect : mtNone;
  }
  // Handles exist on selected objects and are tried before the body, because they stick out over
  // the outline. Sides come before corners, so where handles overlap on a tiny node the side wins.
  if (O.Selected())
    for (TMarkerType m : {mtSizeW, mtSizeE, mtSizeN, mtSizeS, mtSizeNW, mtSizeNE, mtSizeSW, mtSizeSE})
      if (PointInRect(HandleBox(O, m), X, Y)) return m;
  return ContainsPoint(O, X, Y) ? mtMove : mtNone;
}

TGraphObject* TGraphView::FindObjectAt(TPoint P, const TGraphObjectClass* Cls) const {
  // Searched from the end of the list, so of two overlapping objects the later one is found.
  for (int i = Objects().Count() - 1; i >= 0; --i) {
    TGraphObject* o = Objects()[i];
    if ((!Cls || o->InheritsFrom(Cls)) && ContainsPoint(*o, P.X, P.Y)) return o;
  }
  return nullptr;
}

TMarkerType TGraphView::HandleUnderPoint(TPoint P, TGraphObject*& Object) const {
  Object = nullptr;
  TMarkerType found = mtNone;
  for (int i = Objects().Count() - 1; i >= 0; --i) {
    TGraphObject* o = Objects()[i];
    const TMarkerType m = HandleAtPoint(*o, P.X, P.Y);
    if (m == mtNone) continue;
    // A sizing or end marker wins at once, even if an object later in the list was already hit on
    // its body. This keeps the handles of a selected node usable where another node covers them.
    if (IsSizingOrEndMarker(m)) {
      Object = o;
      return m;
    }
    // The first body hit is remembered while the search for a handle goes on.
    if (!Object) {
      Object = o;
      found = m;
    }
  }
  return found;
}

// ---------------------------------------------------------------- zoom and scrolling

TRect TGraphView::VisibleGraphRect() {
  // Also stores the area in fVisibleBounds, which is why the scrolling code calls this and ignores
  // the result.
  const TPoint a = ClientToGraph(0, 0), b = ClientToGraph(ClientWidth, ClientHeight);
  fVisibleBounds = {a.X, a.Y, b.X, b.Y};
  return fVisibleBounds;
}

void TGraphView::SetZoom(int Value) {
  // Clamped before the comparison, so asking for 900 when already at a maximum of 500 does
  // nothing.
  Value = std::clamp(Value, ZoomMin, ZoomMax);
  if (Value == Zoom) return;
  Zoom = Value;
  // Scroll ranges are kept in zoomed pixels and have to follow the zoom.
  RecalcScrollRanges();
  Invalidate();
}

void TGraphView::SetZoomMin(int Value) {
  Value = std::clamp(Value, 10, 1000);
  if (Value == ZoomMin) return;
  ZoomMin = Value;
  // The other limit is pushed along so that the minimum does not exceed the maximum, which
  // std::clamp in SetZoom requires.
  if (ZoomMax < ZoomMin) ZoomMax = ZoomMin;
  const int z = Zoom;
  Zoom = -1;  // set again so that it is clamped to the new limits
  SetZoom(z);
}

void TGraphView::SetZoomMax(int Value) {
  Value = std::clamp(Value, 10, 1000);
  if (Value == ZoomMax) return;
  ZoomMax = Value;
  // Mirrors SetZoomMin: a maximum below the minimum pulls the minimum down with it.
  if (ZoomMin > ZoomMax) ZoomMin = ZoomMax;
  const int z = Zoom;
  Zoom = -1;
  SetZoom(z);
}

bool TGraphView::MouseWheel(int Delta, bool Inside) {
  if (!Inside) return false;
  // Small deltas are collected until they make a full step of 120. Three deltas of 50 give one
  // ZoomIn and leave 30 for the next event; turning back first uses up what is left.
  WheelAccumulator += Delta;
  while (WheelAccumulator >= 120 || WheelAccumulator <= -120) {
    if (WheelAccumulator > 0) {
      WheelAccumulator -= 120;
      ZoomIn();
    } else {
      WheelAccumulator += 120;
      ZoomOut();
    }
  }
  return true;
}

bool TGraphView::ZoomRect(const TRect& R) {
  int kw = ClientWidth, kh = ClientHeight;
  // Room is set aside for bars that are hidden now, since the new zoom may bring them up and
  // shrink the client area.
  if (!VertScrollBar.Shown()) kw -= ScrollBarSize;
  if (!HorzScrollBar.Shown()) kh -= ScrollBarSize;
  const int rw = R.Right - R.Left, rh = R.Bottom - R.Top;
  // An empty rectangle has no fitting zoom, and its size is the divisor below.
  if (rw <= 0 || rh <= 0) return false;
  // The percentages that fit the width and the height: 400 pixels for a rectangle 200 wide give
  // 200. The smaller one is used so that both directions fit.
  const int zx = MulDiv(100, kw, rw), zy = MulDiv(100, kh, rh);
  SetZoom(std::min(zx, zy));
  // Must follow SetZoom, because scrolling converts with the new zoom.
  ScrollInView(R);
  // True when the fitting zoom was reached, false when the zoom limits cut it off.
  return Zoom == zx || Zoom == zy;
}

bool TGraphView::ZoomObject(const TGraphObject* O) { return O && ZoomRect(O->BoundsRect()); }
bool TGraphView::ZoomSelection() { return SelectedObjects().Count() > 0 && ZoomRect(SelectionBounds()); }
bool TGraphView::ZoomGraph() { return Objects().Count() > 0 && ZoomRect(GraphBounds()); }

void TGraphView::ScrollInView(TPoint P) {
  // Scroll positions count zoomed pixels, so the point is converted first. Each bar then moves by
  // the least needed: at position 0 with 400 visible, a point at 450 scrolls to 50. A hidden bar
  // is left alone.
  const TPoint p{MulDiv(P.X, Zoom, 100), MulDiv(P.Y, Zoom, 100)};
  if (HorzScrollBar.Shown()) {
    if (p.X < HorzScrollBar.Position())
      SetScrollPosition(HorzScrollBar, p.X);
    else if (p.X > HorzScrollBar.Position() + ClientWidth)
      SetScrollPosition(HorzScrollBar, p.X - ClientWidth);
  }
  if (VertScrollBar.Shown()) {
    if (p.Y < VertScrollBar.Position())
      SetScrollPosition(VertScrollBar, p.Y);
    else if (p.Y > VertScrollBar.Position() + ClientHeight)
      SetScrollPosition(VertScrollBar, p.Y - ClientHeight);
  }
}

void TGraphView::ScrollInView(const TRect& R) {
  // The top-left corner goes last, so it is the one left in view when the rectangle is larger than
  // the window.
  ScrollInView(TPoint{R.Right, R.Bottom});
  ScrollInView(TPoint{R.Left, R.Top});
}

void TGraphView::ScrollInView(const TGraphObject* O) {
  if (O) ScrollInView(O->BoundsRect());
}

// ---------------------------------------------------------------- context menu

TGraphView::TContextPopup TGraphView::ContextPopup(TPoint ClientPoint, bool HasObjectMenu) {
  bool handled = false;
  // A selection gets the first chance, through its first object. If that is not handled and there
  // is no object menu, the request goes on to the view's own handler.
  if (SelectedObjects().Count() > 0) {
    if (OnObjectContextPopup) OnObjectContextPopup(*this, SelectedObjects()[0], ClientPoint, handled);
    if (!handled && HasObjectMenu) return cpObjectMenu;
  }
  if (!handled && OnContextPopup) OnContextPopup(*this, ClientPoint, handled);
  return handled ? cpHandled : cpControlMenu;
}

// ---------------------------------------------------------------- scroll bars

void TGraphScrollBar::Assign(const TGraphScrollBar& Other) {
  // Copies the settings and the position but not fOwner, fRange or fCalcRange, which belong to the
  // view the bar sits in. Fields are set directly, so the owner refreshes once, with the full set
  // in place.
  Increment = Other.Increment;
  PageIncrement = Other.PageIncrement;
  Margin = Other.Margin;
  Visible = Other.Visible;
  Smooth = Other.Smooth;
  Tracking = Other.Tracking;
  Delay = Other.Delay;
  LineDiv = Other.LineDiv;
  PageDiv = Other.PageDiv;
  fStyle = Other.fStyle;
  fButtonSize = Other.fButtonSize;
  fThumbSize = Other.fThumbSize;
  fSize = Other.fSize;
  fColor = Other.fColor;
  fParentColor = Other.fParentColor;
  fPosition = Other.fPosition;
  Changed();
}

void TGraphScrollBar::Changed() {
  // Set before the owner is told, so the flag is already up while the owner refreshes.
  fUpdateNeeded = true;
  if (fOwner) fOwner->ScrollBarChanged();
}

void TGraphScrollBar::SetStyle(TScrollBarStyle Value) {
  if (Value == fStyle) return;
  fStyle = Value;
  Changed();
}

void TGraphScrollBar::SetButtonSize(int Value) {
  if (Value == fButtonSize) return;
  // Negative sizes are stored as 0; the thumb and bar sizes follow the same rule.
  fButtonSize = std::max(0, Value);
  Changed();
}

void TGraphScrollBar::SetThumbSize(int Value) {
  if (Value == fThumbSize) return;
  fThumbSize = std::max(0, Value);
  Changed();
}

void TGraphScrollBar::SetSize(int Value) {
  if (Value == fSize) return;
  fSize = std::max(0, Value);
  Changed();
}

void TGraphScrollBar::SetColor(TColor Value) {
  // Done before the comparison: choosing a colour ends the use of the parent's, even if the colour
  // itself stays the same.
  fParentColor = false;
  if (Value == fColor) return;
  fColor = Value;
  Changed();
}

void TGraphScrollBar::SetParentColor(bool Value) {
  if (Value == fParentColor) return;
  fParentColor = Value;
  // Switching on replaces the colour with clBtnHighlight; switching off keeps the present one and
  // needs no refresh.
  if (Value) {
    fColor = clBtnHighlight;
    Changed();
  }
}

void TGraphScrollBar::SetVisible(bool Value) {
  if (Value == Visible) return;
  Visible = Value;
  if (fOwner) fOwner->ScrollBarChanged();
}

// Reading clears the flag, so a change is reported to just one caller.
bool TGraphScrollBar::TakeUpdateNeeded() {
  const bool was = fUpdateNeeded;
  fUpdateNeeded = false;
  return was;
}

void TGraphView::ScrollBarChanged() {
  RefreshScrollBars();
  Invalidate();
}

void TGraphView::SetHorzScrollBar(const TGraphScrollBar& Value) {
  if (&Value != &HorzScrollBar) HorzScrollBar.Assign(Value);
}

void TGraphView::SetVertScrollBar(const TGraphScrollBar& Value) {
  if (&Value != &VertScrollBar) VertScrollBar.Assign(Value);
}

void TGraphView::SetRightToLeft(bool Value) {
  if (Value == fRightToLeft) return;
  fRightToLeft = Value;
  // Scrolls to the edge where reading starts: the far end for right-to-left, otherwise 0.
  if (HorzScrollBar.Shown()) SetScrollPosition(HorzScrollBar, Value ? HorzScrollBar.fCalcRange : 0);
  // Both flags are raised by hand because no bar setting changed that would raise them.
  HorzScrollBar.fUpdateNeeded = VertScrollBar.fUpdateNeeded = true;
  RefreshScrollBars();
  Invalidate();
}

void TGraphView::SmoothScroll(TGraphScrollBar& Bar, int Total, int Steps, int Step) {
  using Clock = std::chrono::steady_clock;
  const int sign = Total < 0 ? -1 : 1;
  Clock::time_point last{};
  // Step is 0 when the distance is smaller than the number of steps; the loop is then skipped and
  // the whole distance is left to the last move.
  for (int i = 0; i < Steps && Step > 0; ++i) {
    if (i > 0) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last).count();
      // Time already spent on repainting counts towards the delay, so slow painting does not
      // stretch the scroll further.
      const int wait = Bar.Delay - int(spent);
      if (wait > 0) {
        if (OnScrollDelay)
          OnScrollDelay(wait);
        else
          std::this_thread::sleep_for(std::chrono::milliseconds(wait));
      }
    }
    SetScrollPosition(Bar, Bar.fPosition + sign * Step);
    if (OnRepaintNow) OnRepaintNow();
    last = Clock::now();
  }
  // The part the equal steps do not cover. A total of 25 in 4 steps of 6 leaves 1, so the bar ends
  // where a plain scroll would.
  const int rest = std::abs(Total) - Steps * std::max(0, Step);
  if (rest != 0) SetScrollPosition(Bar, Bar.fPosition + sign * rest);
}

bool TGraphView::ScrollMessage(TGraphScrollBar& Bar, TScrollCode Code, int Pos) {
  if (!Bar.Shown()) return false;
  // Paging moves by the whole current client size.
  const int page = ControlSize(Bar, true, false);
  switch (Code) {
    case scLineUp:
    case scLineDown: {
      const int d = Code == scLineUp ? -Bar.Increment : Bar.Increment;
      if (Bar.Smooth && Bar.LineDiv > 0)
        SmoothScroll(Bar, d, Bar.LineDiv, Bar.Increment / Bar.LineDiv);
      else
        SetScrollPosition(Bar, Bar.fPosition + d);
      break;
    }
    case scPageUp:
    case scPageDown: {
      const int d = Code == scPageUp ? -page : page;
      if (Bar.Smooth && Bar.PageDiv > 0)
        SmoothScroll(Bar, d, Bar.PageDiv, Bar.PageIncrement / Bar.PageDiv);
      else
        SetScrollPosition(Bar, Bar.fPosition + d);
      break;
    }
    case scTrack:
      // Without Tracking the view stays put while the thumb is dragged and moves on scPosition;
      // the message still counts as handled.
      if (!Bar.Tracking) break;
      [[fallthrough]];
    case scPosition: SetScrollPosition(Bar, Pos); break;
    case scTop: SetScrollPosition(Bar, 0); break;
    case scBottom: SetScrollPosition(Bar, Bar.fCalcRange); break;
  }
  return true;
}

void TGraphView::SetScrollPosition(TGraphScrollBar& Bar, int Value) {
  // Held between 0 and the furthest position, so callers may pass values beyond the ends.
  Value = std::clamp(Value, 0, std::max(0, Bar.fCalcRange));
  if (Value != Bar.fPosition) {
    // The callback gets the distance really moved after clamping, on this bar's axis.
    const int d = Value - Bar.fPosition;
    Bar.fPosition = Value;
    if (OnScrolled) OnScrolled(Bar.Horizontal ? d : 0, Bar.Horizontal ? 0 : d);
    Invalidate();
  }
  // Refreshed even if the position stayed, since the zoom or client size may have changed.
  VisibleGraphRect();
}

void TGraphView::RecalcScrollRanges() {
  // The drag rectangle counts too, so a drag past the last node extends the range. When none is
  // active its -1 edges give 0.
  int mx = SelectionRect.Right + 1, my = SelectionRect.Bottom + 1;
  for (const TGraphObject* o : Objects()) {
    // A node that is joining the graph reports its arrival while still in state osCreating.
    const bool arriving = o->State() == osCreating && (o->Visible() || ShowHiddenObjects());
    // Links and hidden nodes do not stretch the scroll area.
    if (o->IsLink() || !(o->Showing() || arriving)) continue;
    const auto* n = static_cast<const TGraphNode*>(o);
    mx = std::max(mx, n->Left() + n->Width());
    my = std::max(my, n->Top() + n->Height());
  }
  // The margin is added before zooming: an edge at 490 with a margin of 10 at zoom 200 gives 1000.
  const int hr = std::max(0, MulDiv(mx + HorzScrollBar.Margin, Zoom, 100));
  const int vr = std::max(0, MulDiv(my + VertScrollBar.Margin, Zoom, 100));
  HorzScrollBar.fRange = hr;
  VertScrollBar.fRange = vr;
  RefreshScrollBars();
}

int TGraphView::ControlSize(const TGraphScrollBar& Bar, bool ControlSB, bool AssumeSB) const {
  int size = Bar.Horizontal ? ClientWidth : ClientHeight;
  // With ControlSB the current size is used as it is. Otherwise the size is what it would be with
  // the other bar shown (AssumeSB) or hidden. At 400 wide and a bar 16 thick, assuming a hidden
  // bar gives 384, and discounting a shown one gives 416.
  if (!ControlSB) {
    const TGraphScrollBar& other = Bar.Horizontal ? VertScrollBar : HorzScrollBar;
    if (AssumeSB && !other.Shown()) size -= Thickness(other);
    if (!AssumeSB && other.Shown()) size += Thickness(other);
  }
  return size;
}

void TGraphView::UpdateScrollBar(TGraphScrollBar& Bar, bool ControlSB, bool AssumeSB) {
  const int cs = ControlSize(Bar, ControlSB, AssumeSB);
  // The furthest scroll position: content 1000 in a view of 400 can scroll by 600. Content that
  // fits, or an invisible bar, gives 0.
  Bar.fCalcRange = Bar.Visible ? std::max(0, Bar.fRange - cs) : 0;
  // Sets the same position again so that it is pulled back when the range has shrunk.
  SetScrollPosition(Bar, Bar.fPosition);
  // A view of 400 gives a page of 360, and with Smooth a line step of 36, so the Increment set by
  // hand is replaced in that case.
  Bar.PageIncrement = ControlSize(Bar, true, false) * 9 / 10;
  if (Bar.Smooth) Bar.Increment = Bar.PageIncrement / 10;
}

void TGraphView::RefreshScrollBars() {
  // A handler called while the bars are updated can lead back here; the flag stops that, and the
  // guard lowers it on every way out.
  if (UpdatingScrollBars) return;
  UpdatingScrollBars = true;
  struct Guard {
    bool& f;
    ~Guard() { f = false; }
  } guard{UpdatingScrollBars};
  // Each bar takes room from the other, so the order matters. If the content is too tall even
  // without a horizontal bar, the horizontal bar is worked out with the vertical one assumed, and
  // the vertical bar then uses the real size. The next branch does the same with the roles
  // swapped.
  if (ControlSize(VertScrollBar, false, false) < VertScrollBar.fRange) {
    UpdateScrollBar(HorzScrollBar, false, true);
    UpdateScrollBar(VertScrollBar, true, false);
  } else if (ControlSize(HorzScrollBar, false, false) < HorzScrollBar.fRange) {
    UpdateScrollBar(VertScrollBar, false, true);
    UpdateScrollBar(HorzScrollBar, true, false);
  } else {
    UpdateScrollBar(VertScrollBar, false, false);
    UpdateScrollBar(HorzScrollBar, true, false);
  }
  VisibleGraphRect();
}

int TGraphView::GetPicWidth() const {
  int m = 0;
  for (const TGraphObject* o : Objects())
    if (!o->IsLink()) m = std::max(m, o->BoundsRect().Right);
  // A border of 10 beyond the rightmost node; an empty graph is 10 wide. Links are not counted.
  return m + 10;
}

int TGraphView::GetPicHeight() const {
  int m = 0;
  for (const TGraphObject* o : Objects())
    if (!o->IsLink()) m = std::max(m, o->BoundsRect().Bottom);
  return m + 10;
}

void TGraphView::SetGridSize(int Value) {
  // Sizes outside 4 to 128 are ignored rather than clamped, so the old grid stays.
  if (Value < 4 || Value > 128 || Value == GridSize) return;
  GridSize = Value;
  if (ShowGrid) Invalidate();
}

// ---------------------------------------------------------------- editing

TPoint TGraphView::SnapUnlessCtrl(TPoint P, unsigned Shift) const {
  // Holding Ctrl lifts the snapping for the moment without changing the setting.
  return SnapToGrid && !(Shift & ssCtrl) ? SnapPoint(P, GridSize) : P;
}

void TGraphView::ClearSelection() { SelectedObjects().Clear(); }

void TGraphView::SetCommandMode(TGraphCommandMode Value) {
  if (Value == CommandMode()) return;
  // Leaving an inserting or linking mode drops the unfinished rectangle and releases the first
  // node, so that neither carries over into the next mode.
  if (CommandMode() == cmInsertNode || CommandMode() == cmLinkNodes) {
    SelectionRect = {-1, -1, -1, -1};
    if (FirstNodeOfLink) {
      FirstNodeOfLink->SetDragging(false);
      FirstNodeOfLink = nullptr;
    }
  }
  StoreCommandMode(Value);
  if (Value == cmViewOnly) ClearSelection();
  // The dropped rectangle may have stretched the scroll ranges, so they are measured again.
  RecalcScrollRanges();
  if (Value == cmViewOnly || Value == cmEdit) Cursor = crDefault;
  // Called last, so the handler finds mode, selection and cursor settled.
  if (OnCommandModeChange && !fDestroyingView) OnCommandModeChange(*this);
}

void TGraphView::EnterDragState(TGraphMouseState Value) {
  if (Value != MouseState()) {
    const TGraphMouseState old = MouseState();
    if (old == gsSelectRect) Invalidate();
    if (old == gsMoveResizeNode || old == gsMoveLink) {
      // Works on a copy, so the loop does not depend on the list staying unchanged while objects
      // react.
      for (TGraphObject* o : std::vector<TGraphObject*>(Objects().begin(), Objects().end()))
        o->SetDragging(false);
      if (old == gsMoveLink) Invalidate();
    }
    StoreMouseState(Value);
    if (Value == gsMoveResizeNode) {
      for (TGraphObject* o : std::vector<TGraphObject*>(SelectedObjects().begin(), SelectedObjects().end()))
        if (!o->IsLink()) o->SetDragging(true);
    } else if (Value == gsMoveLink && ObjectAtCursor) {
      // A link is dragged alone: the other selected objects are deselected. ObjectAtCursor must
      // therefore be set before this state is entered.
      ObjectAtCursor->SetDragging(true);
      for (TGraphObject* o : std::vector<TGraphObject*>(SelectedObjects().begin(), SelectedObjects().end()))
        if (o != ObjectAtCursor) o->SetSelected(false);
    }
  }
  // Runs even when the state stays the same, so each call starts without a leftover rectangle.
  SelectionRect = {-1, -1, -1, -1};
  RecalcScrollRanges();
}

void TGraphView::MouseDown(TMouseButton Button, unsigned Shift, int X, int Y) {
  const TPoint p = ClientToGraph(X, Y);
  const bool left = Button == mbLeft, dbl = (Shift & ssDouble) != 0, shift = (Shift & ssShift) != 0;
  Focused = true;
  fHaveLastMove = true;
  // The press is remembered as the last move, so a move message at the same point with the same
  // keys is dropped.
  fLastMovePoint = p;
  fLastMoveShift = Shift;
  // Ends a drag whose release did not arrive before a new one begins.
  EnterDragState(gsNone);
  switch (CommandMode()) {
    case cmEdit: {
      MarkerAtCursor = HandleUnderPoint(p, ObjectAtCursor);
      TGraphObject* o = ObjectAtCursor;
      if (o) {
        // Shift with the left button toggles the object. A plain press on an unselected one
        // selects it alone, while a press on a selected one keeps the whole selection so that the
        // group can be dragged.
        if (left && shift)
          o->SetSelected(!o->Selected());
        else if (!shift && !o->Selected()) {
          ClearSelection();
          o->SetSelected(true);
        }
        if (o->IsLink()) {
          // A link can be dragged by its end markers; a press elsewhere on it just selects.
          if (!left || dbl || (MarkerAtCursor != mtMoveStrartPt && MarkerAtCursor != mtMoveEndPt)) return;
          auto* l = static_cast<TGraphLink*>(o);
          // The end that stays put anchors the drag line, drawn from the centre of its node.
          TGraphNode* other = MarkerAtCursor == mtMoveStrartPt ? l->ToNode() : l->FromNode();
          StartPoint = other ? NodeCenter(*other) : p;
          StopPoint = p;
          EnterDragState(gsMoveLink);
          Linking = true;
        } else {
          if (!left || dbl) return;
          // Snapped like the later moves, so that the differences between them are whole grid
          // steps.
          StartPoint = SnapUnlessCtrl(p, Shift);
          // Locked nodes can be selected, as has happened above, but not dragged.
          if (LockNodes) return;
          EnterDragState(gsMoveResizeNode);
          if (MarkerAtCursor == mtMove) Cursor = crGraphMoving;
        }
      } else {
        // Shift keeps the selection, so a rectangle can add to it.
        if (!(left && shift)) ClearSelection();
        if (!left || dbl) return;
        StartPoint = p;
        EnterDragState(gsSelectRect);
      }
      break;
    }
    case cmInsertNode:
      // A left press just marks the first corner; the node is made on release. Another button or a
      // double click gives up inserting.
      if (left && !dbl)
        StartPoint = SnapUnlessCtrl(p, Shift);
      else
        SetCommandMode(cmEdit);
      break;
    case cmLinkNodes: {
      FirstNodeOfLink = static_cast<TGraphNode*>(FindObjectAt(p, NodeClassOfView()));
      // Asked with no second node, this tells whether a link may start here at all. A refusal
      // returns to editing.
      if (left && !dbl && FirstNodeOfLink && AskLinkAllowed(FirstNodeOfLink, nullptr)) {
        FirstNodeOfLink->SetDragging(true);
        StartPoint = NodeCenter(*FirstNodeOfLink);
        Linking = true;
      } else {
        SetCommandMode(cmEdit);
      }
      break;
    }
    case cmViewOnly: break;
  }
}

void TGraphView::MouseMove(unsigned Shift, int X, int Y) {
  const TPoint p = ClientToGraph(X, Y);
  // A move message that repeats the last one (same point, same keys and buttons) changes
  // nothing; any other move counts, level and upright ones included.
  if (fHaveLastMove && p == fLastMovePoint && Shift == fLastMoveShift) return;
  fHaveLastMove = true;
  fLastMovePoint = p;
  fLastMoveShift = Shift;
  const bool dbl = (Shift & ssDouble) != 0;
  switch (MouseState()) {
    case gsMoveResizeNode: {
      const TPoint q = SnapUnlessCtrl(p, Shift);
      StopPoint = q;
      int dx = q.X - StartPoint.X, dy = q.Y - StartPoint.Y;
      // The start moves along, so each message carries the step since the last one. With a grid of
      // 8 and a start at 16, a move to 27 snaps to 24 and gives 8; a further move to 30 gives 0.
      StartPoint = q;
      if (FreezeTopLeft()) {
        const TRect s = SelectionBounds();
        const TMarkerType m = MarkerAtCursor;
        // Shortens the step so that the selection stops at 0: with Left 5 and dx -9, dx becomes
        // -5. This applies to the markers that move the left edge; the next line treats the top
        // alike.
        if (s.Left + dx < 0 && (m == mtSizeW || m == mtSizeNW || m == mtSizeSW || m == mtMove)) dx = -s.Left;
        if (s.Top + dy < 0 && (m == mtSizeN || m == mtSizeNW || m == mtSizeNE || m == mtMove)) dy = -s.Top;
      }
      if (dx != 0 || dy != 0) {
        // The whole group changes inside one update, and the guard ends it even if a step throws.
        BeginUpdate();
        struct Guard {
          TGraphView& v;
          ~Guard() { v.EndUpdate(); }
        } guard{*this};
        const std::vector<TGraphObject*> sel(SelectedObjects().begin(), SelectedObjects().end());
        for (auto it = sel.rbegin(); it != sel.rend(); ++it)
          if (!(*it)->IsLink()) DragReshapeNode(*static_cast<TGraphNode*>(*it), MarkerAtCursor, dx, dy);
      }
      return;
    }
    case gsSelectRect:
      StopPoint = p;
      SelectionRect = RectFromCorners(StartPoint, StopPoint);
      // Scrolls along when the pointer leaves the visible part, so the rectangle can grow past the
      // window.
      ScrollInView(StopPoint);
      Invalidate();
      return;
    case gsMoveLink: {
      bool canLink = false;
      auto* l = static_cast<TGraphLink*>(ObjectAtCursor);
      auto* n = static_cast<TGraphNode*>(FindObjectAt(p, NodeClassOfView()));
      if (n && l) {
        // The dragged end decides which side of the pair the node under the pointer takes. The
        // application is asked just for pairs that IsValidLink accepts.
        if (DraggingStartPoint()) {
          if (IsValidLink(l, n, l->ToNode())) canLink = AskLinkAllowed(n, l->ToNode());
        } else if (IsValidLink(l, l->FromNode(), n)) {
          canLink = AskLinkAllowed(l->FromNode(), n);
        }
      }
      StopPoint = p;
      SelectionRect = RectFromCorners(StartPoint, StopPoint);
      RecalcScrollRanges();
      Invalidate();
      // The link itself is unchanged while dragging; the cursor shows whether a release here would
      // be accepted.
      Cursor = canLink && n ? crDrag : crNoDrop;
      return;
    }
    case gsNone: break;
  }
  switch (CommandMode()) {
    case cmInsertNode:
      Cursor = crGraphInsert;
      // Before the button is down there is no first corner, so just the cursor changes.
      if (!(Shift & ssLeft) || dbl) return;
      StopPoint = SnapUnlessCtrl(p, Shift);
      SelectionRect = RectFromCorners(StartPoint, StopPoint);
      RecalcScrollRanges();
      Invalidate();
      return;
    case cmLinkNodes: {
      bool canLink = false;
      auto* n = static_cast<TGraphNode*>(FindObjectAt(p, NodeClassOfView()));
      if (n && !dbl) {
        // With the button up the question is whether a link may start at this node; with it down,
        // whether the one begun may end here.
        if (!(Shift & ssLeft))
          canLink = AskLinkAllowed(n, nullptr);
        else if (IsValidLink(nullptr, FirstNodeOfLink, n))
          canLink = AskLinkAllowed(FirstNodeOfLink, n);
      }
      if (FirstNodeOfLink) {
        StopPoint = p;
        SelectionRect = RectFromCorners(StartPoint, StopPoint);
        RecalcScrollRanges();
        Invalidate();
        // Resting on the first node does not show the refusing cursor, although it is no target.
        Cursor = (canLink && n) || n == FirstNodeOfLink ? DragCursor : crNoDrop;
      } else {
        Cursor = canLink ? DragCursor : crNoDrop;
      }
      return;
    }
    default:
      // Hovering with a button held keeps the object and marker found at the press.
      if (Shift & (ssLeft | ssRight | ssMiddle)) return;
      MarkerAtCursor = HandleUnderPoint(p, ObjectAtCursor);
      // Where nothing can be dragged, in viewing mode or on a locked node, no handle cursor is
      // shown.
      if (!ObjectAtCursor || CommandMode() == cmViewOnly || (LockNodes && !ObjectAtCursor->IsLink()))
        Cursor = crDefault;
      else
        Cursor = MarkerCursor(MarkerAtCursor);
      return;
  }
}

void TGraphView::MouseUp(TMouseButton Button, unsigned Shift, int X, int Y) {
  const TPoint p = ClientToGraph(X, Y);
  const bool left = Button == mbLeft, dbl = (Shift & ssDouble) != 0, shift = (Shift & ssShift) != 0;
  Linking = false;
  switch (CommandMode()) {
    case cmEdit:
      if (MouseState() == gsSelectRect) {
        // With Alt the rectangle zooms instead of selecting.
        if (Shift & ssAlt)
          ZoomRect(SelectionRect);
        else
          ToggleNodesAt(SelectionRect, shift);
      } else if (MouseState() == gsMoveResizeNode && MarkerAtCursor == mtMove) {
        Cursor = crGraphMove;
      } else if (MouseState() == gsMoveLink) {
        auto* l = static_cast<TGraphLink*>(ObjectAtCursor);
        auto* n = static_cast<TGraphNode*>(FindObjectAt(p, NodeClassOfView()));
        if (n && l) {
          if (DraggingStartPoint()) {
            // Checked again at the point of release; if the pair is refused, the link keeps its
            // old ends.
            if (IsValidLink(l, n, l->ToNode()) && AskLinkAllowed(n, l->ToNode())) l->SetFromNode(n);
          } else if (IsValidLink(l, l->FromNode(), n) && AskLinkAllowed(l->FromNode(), n)) {
            l->SetToNode(n);
          }
        }
      }
      // Must follow the steps above, since it wipes SelectionRect and releases the dragged
      // objects.
      EnterDragState(gsNone);
      Cursor = MarkerCursor(MarkerAtCursor);
      break;
    case cmInsertNode:
      // A click without a drag leaves the rectangle empty, and no node is made.
      if (left && !dbl && !SelectionRect.IsEmpty()) {
        const TRect r = SelectionRect;
        InsertNode(&r, DefaultNodeClass());
      }
      SetCommandMode(cmEdit);
      // Shift stays in the mode for another node. Passing through cmEdit first clears the old
      // rectangle.
      if (shift) SetCommandMode(cmInsertNode);
      break;
    case cmLinkNodes: {
      auto* n = static_cast<TGraphNode*>(FindObjectAt(p, NodeClassOfView()));
      if (n && FirstNodeOfLink && AskLinkAllowed(FirstNodeOfLink, n)) {
        switch (CommandModeLinkType) {
          case ltNodes: LinkNodes(FirstNodeOfLink, n); break;
          case ltSpNodes: LinkSpNodes(FirstNodeOfLink, n); break;
          case ltExSpNodes: LinkExSpNodes(FirstNodeOfLink, n); break;
        }
        // The special link types last for one link, then plain links return.
        CommandModeLinkType = ltNodes;
      }
      SetCommandMode(cmEdit);
      if (shift) SetCommandMode(cmLinkNodes);
      break;
    }
    case cmViewOnly: break;
  }
}

void TGraphView::DoubleClick() {
  // With a selection the event belongs to its first object; the view's own handler is not called
  // then, even if no object handler is set.
  if (SelectedObjects().Count() > 0) {
    if (OnObjectDblClick) OnObjectDblClick(*this, SelectedObjects().First());
  } else if (OnDblClick) {
    OnDblClick(*this);
  }
}

// Reads the last object afresh each time, since freeing one changes the list. The loop ends
// because a freed object leaves the selection.
void TGraphView::DeleteSelection() {
  while (SelectedObjects().Count() > 0) SelectedObjects().Last()->Free();
}

bool TGraphView::KeyDown(int Key, unsigned Shift) {
  if (!DefaultKeyMap) return false;
  const bool ctrl = (Shift & ssCtrl) != 0, shift = (Shift & ssShift) != 0;
  if (Key == vkAdd) {
    ZoomIn();
    return true;
  }
  if (Key == vkSubtract) {
    ZoomOut();
    return true;
  }
  // The zoom keys above work in viewing mode too; everything below edits or selects.
  if (CommandMode() == cmViewOnly) return false;
  switch (Key) {
    case vkTab:
      // Ctrl steps through links instead of nodes, Shift goes backwards.
      SelectNextObject(shift, ctrl ? TGraphLink::ClassInfo() : TGraphNode::ClassInfo());
      return true;
    case vkReturn:
      if (SelectedObjects().Count() == 0) return false;
      if (OnObjectDblClick) OnObjectDblClick(*this, SelectedObjects().First());
      return true;
    case vkEscape:
      // Ends the drag first, then the mode, then the selection, so dragging marks are taken off
      // while the objects are still selected.
      EnterDragState(gsNone);
      SetCommandMode(cmEdit);
      ClearSelection();
      return true;
    case vkLeft:
    case vkUp:
    case vkRight:
    case vkDown: {
      if (LockNodes) return false;
      bool handled = false;
      const std::vector<TGraphObject*> sel(SelectedObjects().begin(), SelectedObjects().end());
      // Goes over a copy and checks that each object is still in the graph, because handlers of
      // one change may remove another object.
      for (auto it = sel.rbegin(); it != sel.rend(); ++it)
        if (!(*it)->IsLink() && Objects().Contains(*it)) {
          KeyNudge(Key, Shift, *static_cast<TGraphNode*>(*it));
          handled = true;
        }
      return handled;
    }
    case vkInsert:
      if (ctrl)
        JoinSelectedNodes();
      else
        InsertNode(nullptr, DefaultNodeClass());
      return true;
    case vkDelete:
      if (SelectedObjects().Count() == 0) return false;
      DeleteSelection();
      return true;
    case vkC:
    case vkNumpad3:
      if (!ctrl || SelectedObjects().Count() == 0) return false;
      if (PutClipboard) PutClipboard(CopyToClipboard(true));
      return true;
    case vkV:
    case vkF7:
      if (!ctrl) return false;
      // Without a clipboard callback the paste is told that there is no content.
      PasteFromClipboard(GetClipboard ? GetClipboard() : std::nullopt);
      return true;
    case vkX:
    case vkF9:
      if (!ctrl || SelectedObjects().Count() == 0) return false;
      // The copy is taken before DeleteSelection empties the selection.
      if (PutClipboard) PutClipboard(CopyToClipboard(true));
      DeleteSelection();
      return true;
    default: return false;
  }
}

void TGraphView::KeyNudge(int Key, unsigned Shift, TGraphNode& Node) {
  // Ctrl gives single-unit steps, otherwise a grid step is taken. With Shift the arrows resize at
  // the right or bottom edge: width 100 and grid 8 make 92 on Left. Positions are moved, not
  // snapped.
  const int step = (Shift & ssCtrl) ? 1 : GridSize;
  if (!(Shift & ssShift)) {
    switch (Key) {
      case vkLeft: Node.SetLeft(Node.Left() - step); break;
      case vkRight: Node.SetLeft(Node.Left() + step); break;
      case vkUp: Node.SetTop(Node.Top() - step); break;
      case vkDown: Node.SetTop(Node.Top() + step); break;
    }
  } else {
    switch (Key) {
      case vkLeft: Node.SetWidth(Node.Width() - step); break;
      case vkRight: Node.SetWidth(Node.Width() + step); break;
      case vkUp: Node.SetHeight(Node.Height() - step); break;
      case vkDown: Node.SetHeight(Node.Height() + step); break;
    }
  }
}

void TGraphView::DragReshapeNode(TGraphNode& Node, TMarkerType Marker, int dx, int dy) {
  const int w0 = Node.Width(), h0 = Node.Height();
  // Dragging a left or top handle resizes first and then moves the node by the change in size that
  // really took effect, which holds the opposite edge. With Left 50, Width 20 and dx 15, a width
  // held at 8 gives Left 62, and the right edge stays at 70; adding dx would give 65.
  auto second = [&](bool fromW, bool fromN) {
    const int w = Node.Width(), h = Node.Height();
    Node.SetBounds(Node.Left() + (fromW ? w0 - w : 0), Node.Top() + (fromN ? h0 - h : 0), w, h);
  };
  switch (Marker) {
    case mtSizeW:
      Node.SetBounds(Node.Left(), Node.Top(), Node.Width() - dx, Node.Height());
      second(true, false);
      break;
    // Right and bottom handles leave the top-left corner alone, so one call is enough.
    case mtSizeE: Node.SetBounds(Node.Left(), Node.Top(), Node.Width() + dx, Node.Height()); break;
    case mtSizeN:
      Node.SetBounds(Node.Left(), Node.Top(), Node.Width(), Node.Height() - dy);
      second(false, true);
      break;
    case mtSizeS: Node.SetBounds(Node.Left(), Node.Top(), Node.Width(), Node.Height() + dy); break;
    case mtSizeNW:
      Node.SetBounds(Node.Left(), Node.Top(), Node.Width() - dx, Node.Height() - dy);
      second(true, true);
      break;
    case mtSizeNE:
      Node.SetBounds(Node.Left(), Node.Top(), Node.Width() + dx, Node.Height() - dy);
      second(false, true);
      break;
    case mtSizeSW:
      Node.SetBounds(Node.Left(), Node.Top(), Node.Width() - dx, Node.Height() + dy);
      second(true, false);
      break;
    case mtSizeSE: Node.SetBounds(Node.Left(), Node.Top(), Node.Width() + dx, Node.Height() + dy); break;
    case mtMove: Node.SetBounds(Node.Left() + dx, Node.Top() + dy, Node.Width(), Node.Height()); break;
    default: break;
  }
}

TGraphNode* TGraphView::InsertNode(const TRect* pBounds, const TGraphObjectClass* Cls) {
  BeginUpdate();
  struct Guard {
    TGraphView& v;
    ~Guard() { v.EndUpdate(); }
  } guard{*this};
  // The new node becomes the whole selection. Clearing, inserting and selecting share one update.
  ClearSelection();
  TGraphNode* n = pBounds ? TSimpleGraph::InsertNode(*pBounds, Cls) : InsertNodeUnsized(Cls);
  if (n) n->SetSelected(true);
  return n;
}

TGraphLink* TGraphView::LinkNodes(TGraphNode* FromNode, TGraphNode* ToNode, const TGraphObjectClass* Cls) {
  // Refused pairs return before the selection is touched.
  if (!IsValidLink(nullptr, FromNode, ToNode)) return nullptr;
  BeginUpdate();
  struct Guard {
    TGraphView& v;
    ~Guard() { v.EndUpdate(); }
  } guard{*this};
  ClearSelection();
  TGraphLink* l = InsertLink(FromNode, ToNode, Cls);
  if (!l) return nullptr;
  l->SetSelected(true);
  // Set after the insert, so links made here are undirected whatever kind they were created with.
  l->SetKind(lkUndirected);
  return l;
}

namespace {

TGraphNode* MakeDot(TGraphView& v, TGraphNode* From, TGraphNode* To, const TGraphObjectClass* Cls,
                    bool Filled) {
  if (!From || !To) return nullptr;
  TGraphNode* n = v.InsertNode(nullptr, Cls);
  if (!n) return nullptr;
  // Halfway between the two nodes' centres, less half the dot's size of 8: centres at 100 and 200
  // put the top at 146, and the dot spans 146 to 154.
  n->SetTop((From->Top() + From->Height() / 2 + To->Top() + To->Height() / 2) / 2 - 4);
  n->SetLeft((From->Left() + From->Width() / 2 + To->Left() + To->Width() / 2) / 2 - 4);
  n->SetHeight(8);
  n->SetWidth(8);
  // Filled dots take the pen's colour for the brush, so border and inside look the same.
  if (Filled) {
    TGraphBrush b = n->Brush();
    b.Color = n->Pen().Color;
    n->SetBrush(b);
  }
  // Both links start at the dot. LinkNodes selects each link it makes, so the selection is cleared
  // afterwards.
  v.LinkNodes(n, From);
  v.LinkNodes(n, To);
  v.ClearSelection();
  return n;
}

}  // namespace

TGraphNode* TGraphView::LinkSpNodes(TGraphNode* FromNode, TGraphNode* ToNode) {
  return MakeDot(*this, FromNode, ToNode, TEllipticNode::ClassInfo(), true);
}

TGraphNode* TGraphView::LinkExSpNodes(TGraphNode* FromNode, TGraphNode* ToNode) {
  return MakeDot(*this, FromNode, ToNode, TStopEllipticNode::ClassInfo(), false);
}

void TGraphView::JoinSelectedNodes() {
  // The nodes are gathered first, because LinkNodes replaces the selection being read.
  std::vector<TGraphNode*> nodes;
  for (TGraphObject* o : SelectedObjects())
    if (!o->IsLink()) nodes.push_back(static_cast<TGraphNode*>(o));
  // Links neighbours in selection order: A, B and C give A-B and B-C. Writing i + 1 rather than
  // size() - 1 keeps an empty list from wrapping round.
  for (std::size_t i = 0; i + 1 < nodes.size(); ++i) LinkNodes(nodes[i], nodes[i + 1]);
}

void TGraphView::ToggleNodesAt(const TRect& R, bool KeepOld) {
  // After clearing, toggling amounts to selecting. With KeepOld, nodes already selected inside the
  // rectangle are deselected. The bounding rectangle counts here, not the shape.
  if (!KeepOld) ClearSelection();
  for (int i = Objects().Count() - 1; i >= 0; --i) {
    TGraphObject* o = Objects()[i];
    if (!o->IsLink() && RectsMeet(o->BoundsRect(), R)) o->SetSelected(!o->Selected());
  }
}

TGraphObject* TGraphView::FindNextObject(int StartIndex, bool Inclusive, bool Backward, bool Wrap,
                                         const TGraphObjectClass* Cls) const {
  const int n = Objects().Count();
  auto match = [&](int i) { return i >= 0 && i < n && (!Cls || Objects()[i]->InheritsFrom(Cls)); };
  if (!Backward) {
    for (int i = StartIndex + (Inclusive ? 0 : 1); i < n; ++i)
      if (match(i)) return Objects()[i];
    // Wrapping stops short of the start, so the starting object is not found again. Of five
    // objects, going forward from 3 visits 4, 0, 1 and 2.
    if (Wrap)
      for (int i = 0; i < StartIndex; ++i)
        if (match(i)) return Objects()[i];
  } else {
    // A start beyond the end is drawn back to the last object. A start of -1 finds nothing in this
    // loop, and wrapping then begins at the last object.
    for (int i = std::min(StartIndex - (Inclusive ? 0 : 1), n - 1); i >= 0; --i)
      if (match(i)) return Objects()[i];
    if (Wrap)
      for (int i = n - 1; i > StartIndex; --i)
        if (match(i)) return Objects()[i];
  }
  return nullptr;
}

bool TGraphView::SelectNextObject(bool Backward, const TGraphObjectClass* Cls) {
  if (Objects().Count() == 0) return false;
  // With no fitting object selected, -1 makes the forward search begin at object 0 and the
  // backward one at the last.
  int start = -1;
  for (TGraphObject* o : SelectedObjects())
    if (!Cls || o->InheritsFrom(Cls)) {
      start = o->ZOrder();
      break;
    }
  TGraphObject* next = FindNextObject(start, false, Backward, true, Cls);
  // The sole object of its class has no successor and stays selected.
  if (!next && start >= 0) next = Objects()[start];
  ClearSelection();
  // If there is no object of the class, the selection has been emptied and the call reports false.
  if (!next) return false;
  next->SetSelected(true);
  ScrollInView(next);
  return true;
}

}  // namespace zq
