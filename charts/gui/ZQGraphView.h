#pragma once
// The diagram control's logic without a window: shapes and link layout over the model's hooks,
// hit testing, zoom, scrolling, and the mouse and keyboard editing rules. The Qt widget
// (ZQGraphWidget) owns one, feeds it the window's events as plain values and paints what it holds.
#include <functional>
#include <optional>
#include <string>

#include "charts/SimpleGraph.h"
#include "charts/gui/ZQGraphGeometry.h"

namespace zq {

// Shift state of an input event.
enum : unsigned {
  ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64
};
enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Cursor numbers: the platform's standard ones and the control's own (51 to 55).
enum : int {
  crDefault = 0, crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crDrag = -12,
  crNoDrop = -13, crGraphMove = 51, crGraphMoving = 52, crGraphSelect = 53, crGraphInsert = 54,
  crGraphLinkEnd = 55
};
int MarkerCursor(TMarkerType Marker);

// Key codes the control handles. The clipboard keys come in pairs that act alike: the letters
// C, V, X and the numeric keypad's 3, F7, F9 (copy, paste, cut, each with Ctrl).
enum : int {
  vkTab = 9, vkReturn = 13, vkEscape = 27, vkLeft = 37, vkUp = 38, vkRight = 39, vkDown = 40,
  vkInsert = 45, vkDelete = 46, vkC = 67, vkV = 86, vkX = 88, vkNumpad3 = 99, vkAdd = 107,
  vkSubtract = 109, vkF7 = 118, vkF9 = 120
};

class TGraphView;

// The look of a scroll bar: the system's own, flat, or flat with the part under the mouse lit.
enum TScrollBarStyle { ssRegular, ssFlat, ssHotTrack };
// What a scroll bar asks for: a line or a page either way, a thumb dropped or dragged to a
// position, either end.
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom };

inline constexpr TColor clBtnHighlight = TColor(0xFF000014u);

// One scroll bar's state: range and position in zoomed pixels, and its look.
class TGraphScrollBar {
public:
  explicit TGraphScrollBar(bool IsHorizontal = true) : Horizontal(IsHorizontal) {}
  // A copy takes the settings and position only: it belongs to no graph, and assigning to a
  // graph's bar keeps that bar's owner, kind and range.
  TGraphScrollBar(const TGraphScrollBar& Other) : Horizontal(Other.Horizontal) { Assign(Other); }
  TGraphScrollBar& operator=(const TGraphScrollBar& Other) {
    if (this != &Other) Assign(Other);
    return *this;
  }
  // Takes the other bar's settings and position (not its owner, kind or range).
  void Assign(const TGraphScrollBar& Other);
  bool Horizontal = true;
  int Increment = 8;
  int PageIncrement = 80;
  int Margin = 0;
  bool Visible = true;
  bool Smooth = false;
  bool Tracking = false;
  // A smooth line (page) move goes in LineDiv (PageDiv) steps, Delay milliseconds apart.
  int Delay = 10;
  int LineDiv = 4;
  int PageDiv = 12;

  int Position() const { return fPosition; }
  int Range() const { return fRange; }
  int CalcRange() const { return fCalcRange; }
  // Visible with something to scroll.
  bool Shown() const { return Visible && fCalcRange > 0; }
  int ScrollPos() const { return Visible ? fPosition : 0; }

  // The look. Sizes of 0 mean the system's; a colour of its own clears ParentColor, and
  // ParentColor brings back the button-highlight colour. Each change updates the bars.
  TScrollBarStyle Style() const { return fStyle; }
  int ButtonSize() const { return fButtonSize; }
  int ThumbSize() const { return fThumbSize; }
  int Size() const { return fSize; }
  TColor Color() const { return fColor; }
  bool ParentColor() const { return fParentColor; }
  void SetStyle(TScrollBarStyle Value);
  void SetButtonSize(int Value);
  void SetThumbSize(int Value);
  void SetSize(int Value);
  void SetColor(TColor Value);
  void SetParentColor(bool Value);
  void SetVisible(bool Value);
  // Whether the look changed since the window's bar last took it; clears the flag.
  bool TakeUpdateNeeded();

private:
  friend class TGraphView;
  void Changed();
  TGraphView* fOwner = nullptr;
  int fPosition = 0;
  int fRange = 0;
  int fCalcRange = 0;
  TScrollBarStyle fStyle = ssRegular;
  int fButtonSize = 0;
  int fThumbSize = 0;
  int fSize = 0;
  TColor fColor = clBtnHighlight;
  bool fParentColor = true;
  bool fUpdateNeeded = true;
};

class TGraphView : public TSimpleGraph {
public:
  TGraphView();
  ~TGraphView() override;

  // ---- geometry of objects
  TNodeShape ShapeOf(const TGraphNode& Node) const { return ShapeOfClass(Node.ClassType()); }
  TPoint NodeCenter(const TGraphNode& Node) const;
  bool ContainsPoint(const TGraphObject& O, int X, int Y) const;
  TMarkerType HandleAtPoint(const TGraphObject& O, int X, int Y) const;
  TRect HandleBox(const TGraphObject& O, TMarkerType Marker) const;
  // The topmost object of Cls (any when none) that contains the point.
  TGraphObject* FindObjectAt(TPoint P, const TGraphObjectClass* Cls = nullptr) const;
  // The marker under the point and its object.
  TMarkerType HandleUnderPoint(TPoint P, TGraphObject*& Object) const;
  // Measures a link text within a width (shortened with an ellipsis); the widget sets it.
  std::function<TTextFit(const TGraphFont& Font, const std::string& Text, int MaxWidth)> FitLinkText;

  // ---- coordinates, zoom and scrolling
  int ClientWidth = 0;
  int ClientHeight = 0;
  // The system's scroll bar thickness, for ZoomRect and the control sizes.
  int ScrollBarSize = 16;
  TGraphScrollBar HorzScrollBar;
  TGraphScrollBar VertScrollBar = TGraphScrollBar(false);
  TViewPort ViewPort() const { return {Zoom, HorzScrollBar.ScrollPos(), VertScrollBar.ScrollPos()}; }
  TPoint ClientToGraph(int X, int Y) const { return zq::ClientToGraph(ViewPort(), X, Y); }
  TPoint GraphToClient(int X, int Y) const { return zq::GraphToClient(ViewPort(), X, Y); }
  TRect VisibleBounds() const { return fVisibleBounds; }
  TRect VisibleGraphRect();

  void SetZoom(int Value);
  void SetZoomMin(int Value);
  void SetZoomMax(int Value);
  void ZoomIn() { SetZoom(Zoom + ZoomStep); }
  void ZoomOut() { SetZoom(ZoomStep < Zoom ? Zoom - ZoomStep : ZoomMin); }
  // A wheel turn; answers whether it was handled (the mouse inside the control).
  bool MouseWheel(int Delta, bool Inside = true);
  bool ZoomRect(const TRect& R);
  bool ZoomObject(const TGraphObject* O);
  bool ZoomSelection();
  bool ZoomGraph();
  void ScrollInView(TPoint P);
  void ScrollInView(const TRect& R);
  void ScrollInView(const TGraphObject* O);
  void SetScrollPosition(TGraphScrollBar& Bar, int Value);
  // A request of a shown bar; false (left to the platform) when the bar is not shown.
  bool ScrollMessage(TGraphScrollBar& Bar, TScrollCode Code, int Pos = 0);
  void SetHorzScrollBar(const TGraphScrollBar& Value);
  void SetVertScrollBar(const TGraphScrollBar& Value);
  // The thickness a bar takes: its own size, or the system's.
  int Thickness(const TGraphScrollBar& Bar) const { return Bar.fSize > 0 ? Bar.fSize : ScrollBarSize; }
  // Flat bars need a left-to-right system locale; elsewhere they are drawn regular.
  bool FlatScrollBars = true;
  TScrollBarStyle EffectiveStyle(const TGraphScrollBar& Bar) const { return FlatScrollBars ? Bar.fStyle : ssRegular; }
  // Right-to-left reading: the vertical bar on the left, the horizontal one starting at its end.
  bool RightToLeft() const { return fRightToLeft; }
  void SetRightToLeft(bool Value);
  void RecalcScrollRanges() override;
  void RefreshScrollBars();
  // A bar's settings changed: the bars are updated and the window told.
  void ScrollBarChanged();
  // The largest right (bottom) edge over all nodes plus 10.
  int GetPicWidth() const;
  int GetPicHeight() const;
  void SetGridSize(int Value);

  // ---- editing
  void SetCommandMode(TGraphCommandMode Value);
  void EnterDragState(TGraphMouseState Value);
  void MouseDown(TMouseButton Button, unsigned Shift, int X, int Y);
  void MouseMove(unsigned Shift, int X, int Y);
  void MouseUp(TMouseButton Button, unsigned Shift, int X, int Y);
  // Answers whether the key was handled.
  bool KeyDown(int Key, unsigned Shift);
  void DoubleClick();

  // A node of Cls (the default class when none), with Bounds when given, alone selected.
  TGraphNode* InsertNode(const TRect* pBounds, const TGraphObjectClass* Cls = nullptr);
  using TSimpleGraph::InsertNode;
  TGraphLink* LinkNodes(TGraphNode* FromNode, TGraphNode* ToNode, const TGraphObjectClass* Cls = nullptr);
  TGraphNode* LinkSpNodes(TGraphNode* FromNode, TGraphNode* ToNode);
  TGraphNode* LinkExSpNodes(TGraphNode* FromNode, TGraphNode* ToNode);
  void JoinSelectedNodes();
  void ToggleNodesAt(const TRect& R, bool KeepOld);
  TGraphObject* FindNextObject(int StartIndex, bool Inclusive, bool Backward, bool Wrap,
                               const TGraphObjectClass* Cls) const;
  bool SelectNextObject(bool Backward, const TGraphObjectClass* Cls);
  void DragReshapeNode(TGraphNode& Node, TMarkerType Marker, int dx, int dy);
  void KeyNudge(int Key, unsigned Shift, TGraphNode& Node);
  void ClearSelection();

  TPoint StartPoint;
  TPoint StopPoint;
  TRect SelectionRect{-1, -1, -1, -1};
  TGraphNode* FirstNodeOfLink = nullptr;
  bool Linking = false;
  TGraphObject* ObjectAtCursor = nullptr;
  TMarkerType MarkerAtCursor = mtNone;
  int WheelAccumulator = 0;
  // The cursor the control shows now.
  int Cursor = crDefault;
  int DragCursor = crDrag;
  bool Focused = false;

  std::function<void(TGraphView&, TGraphObject*)> OnObjectDblClick;
  std::function<void(TGraphView&)> OnDblClick;
  std::function<void(TGraphView&)> OnCommandModeChange;
  // The clipboard and the repaint request of the window.
  std::function<void(const std::string& Data)> PutClipboard;
  std::function<std::optional<std::string>()> GetClipboard;
  std::function<void()> OnInvalidate;
  std::function<void(int dx, int dy)> OnScrolled;
  // A smooth scroll's steps: paint at once, and wait (the milliseconds) before the next step.
  std::function<void()> OnRepaintNow;
  std::function<void(int Milliseconds)> OnScrollDelay;
  // A context-menu request at a client point: the host's answer on the first selected object,
  // then the objects' menu, then the host's answer on the control. Handled is left false when
  // the control's own menu is to show.
  std::function<void(TGraphView&, TGraphObject*, TPoint, bool& Handled)> OnObjectContextPopup;
  std::function<void(TGraphView&, TPoint, bool& Handled)> OnContextPopup;
  enum TContextPopup { cpHandled, cpObjectMenu, cpControlMenu };
  // HasObjectMenu: an objects' menu is set; cpObjectMenu asks the window to show it (which
  // counts as handled), cpControlMenu to leave the request to the platform.
  TContextPopup ContextPopup(TPoint ClientPoint, bool HasObjectMenu);

protected:
  void NodeReshaped(TGraphNode& Node, int dx, int dy, int dWidth, int dHeight) override;
  TRect NodeTextBox(const TGraphNode& Node) const override;
  void LayoutLinkPoints(TGraphLink& Link) override;
  void LayoutLinkText(TGraphLink& Link, bool Full, int dx, int dy) override;
  void NotifyObjectDeleted(TGraphObject* Object) override;
  void Invalidate() override;

private:
  TPoint SnapUnlessCtrl(TPoint P, unsigned Shift) const;
  int ControlSize(const TGraphScrollBar& Bar, bool ControlSB, bool AssumeSB) const;
  void UpdateScrollBar(TGraphScrollBar& Bar, bool ControlSB, bool AssumeSB);
  void SmoothScroll(TGraphScrollBar& Bar, int Total, int Steps, int Step);
  void DeleteSelection();
  bool DraggingStartPoint() const { return MarkerAtCursor == mtMoveStrartPt; }

  TRect fVisibleBounds;
  bool UpdatingScrollBars = false;
  bool fDestroyingView = false;
  bool fRightToLeft = false;
  // The last mouse point (graph coordinates) and its keys and buttons, to drop repeated moves.
  bool fHaveLastMove = false;
  TPoint fLastMovePoint;
  unsigned fLastMoveShift = 0;
};

}  // namespace zq
