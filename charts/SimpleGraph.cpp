// The diagram object model: objects, their states and IDs, the object lists and their
// notifications, link resolution, class conversion and the class registries.
#include "charts/SimpleGraph.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/ZQException.h"

namespace zq {

// ---------------------------------------------------------------- classes

bool TGraphObjectClass::InheritsFrom(const TGraphObjectClass* Other) const {
  // The walk starts at this class itself, so a class inherits from itself. A null Other gives
  // false, because the loop stops before it would compare a null Parent.
  for (const TGraphObjectClass* c = this; c; c = c->Parent)
    if (c == Other) return true;
  return false;
}

namespace {

// The address of an instance of this template is the Make entry of a class record. The caller gets
// ownership, and CreateObject passes it on to fOwned.
template <class T>
std::unique_ptr<TGraphObject> MakeObject(TSimpleGraph& Owner) {
  return std::make_unique<T>(Owner);
}

}  // namespace

// Classes are compared by the address of their record, so each must have exactly one; the local
// static gives that. ParentInfo calls the parent's ClassInfo inside the initialiser, so a parent
// record is complete before its child's. A null Maker marks a class that can be inherited from but
// not created.
#define ZQ_CLASS_INFO(Cls, ParentInfo, IsLinkClass, Maker)                       \
  const TGraphObjectClass* Cls::ClassInfo() {                                    \
    static const TGraphObjectClass info{#Cls, ParentInfo, IsLinkClass, Maker};   \
    return &info;                                                                \
  }

ZQ_CLASS_INFO(TGraphObject, nullptr, false, nullptr)
ZQ_CLASS_INFO(TGraphLink, TGraphObject::ClassInfo(), true, &MakeObject<TGraphLink>)
ZQ_CLASS_INFO(TGraphNode, TGraphObject::ClassInfo(), false, nullptr)
ZQ_CLASS_INFO(TPolygonalNode, TGraphNode::ClassInfo(), false, nullptr)
ZQ_CLASS_INFO(TTriangularNode, TPolygonalNode::ClassInfo(), false, &MakeObject<TTriangularNode>)
ZQ_CLASS_INFO(TRhomboidalNode, TPolygonalNode::ClassInfo(), false, &MakeObject<TRhomboidalNode>)
ZQ_CLASS_INFO(TPentagonalNode, TPolygonalNode::ClassInfo(), false, &MakeObject<TPentagonalNode>)
ZQ_CLASS_INFO(TRectangularNode, TGraphNode::ClassInfo(), false, &MakeObject<TRectangularNode>)
ZQ_CLASS_INFO(TRoundRectangularNode, TGraphNode::ClassInfo(), false, &MakeObject<TRoundRectangularNode>)
ZQ_CLASS_INFO(TTableNode, TRoundRectangularNode::ClassInfo(), false, &MakeObject<TTableNode>)
ZQ_CLASS_INFO(TEllipticNode, TGraphNode::ClassInfo(), false, &MakeObject<TEllipticNode>)
ZQ_CLASS_INFO(TStopEllipticNode, TEllipticNode::ClassInfo(), false, &MakeObject<TStopEllipticNode>)

bool IsPictureClass(std::string_view Name) {
  return std::find(kPictureClasses.begin(), kPictureClasses.end(), Name) != kPictureClasses.end();
}

// ---------------------------------------------------------------- object list

void TGraphObjectList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// Runs after the list has changed, so the handler sees the new contents and may change the list
// again.
void TGraphObjectList::Notify(TGraphObject* Item, TGraphObjectListAction Action) {
  if (OnChange) OnChange(*this, Item, Action);
}

TGraphObject* TGraphObjectList::Items(int Index) const {
  CheckIndex(Index);
  return fItems[std::size_t(Index)];
}

// Contains settles absence without a scan. The search runs from the end, so the objects drawn last
// are found soonest.
int TGraphObjectList::IndexOf(const TGraphObject* Item) const {
  if (!Contains(Item)) return -1;
  for (std::size_t i = fItems.size(); i-- > 0;)
    if (fItems[i] == Item) return int(i);
  return -1;
}

// An item is held at most once: adding it again changes nothing, notifies nobody and returns its
// present index.
int TGraphObjectList::Add(TGraphObject* Item) {
  if (Contains(Item)) return IndexOf(Item);
  fItems.push_back(Item);
  fMembers.insert(Item);
  Notify(Item, glAdded);
  return Count() - 1;
}

// For an item already in the list this is a move, so Index must then be below Count; for a new
// item Index may equal Count, which appends.
void TGraphObjectList::Insert(int Index, TGraphObject* Item) {
  if (Contains(Item)) {
    Move(IndexOf(Item), Index);
    return;
  }
  if (Index < 0 || Index > Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  fItems.insert(fItems.begin() + Index, Item);
  fMembers.insert(Item);
  Notify(Item, glAdded);
}

// The item is out of both the sequence and the member set before the handler hears of it, so a
// nested Remove of the same item finds nothing and returns -1. This is what lets destruction and
// removal call each other without looping.
int TGraphObjectList::Remove(TGraphObject* Item) {
  const int i = IndexOf(Item);
  if (i < 0) return -1;
  fItems.erase(fItems.begin() + i);
  fMembers.erase(Item);
  Notify(Item, glRemoved);
  return i;
}

void TGraphObjectList::Delete(int Index) { Remove(Items(Index)); }

void TGraphObjectList::Exchange(int I, int J) {
  CheckIndex(I);
  CheckIndex(J);
  std::swap(fItems[std::size_t(I)], fItems[std::size_t(J)]);
  Notify(nullptr, glReordered);
}

// NewIndex is the place in the finished list, not a gap before the erase. With A, B, C, D, Move(0,
// 2) erases A to leave B, C, D, then inserts it at 2 to give B, C, A, D.
void TGraphObjectList::Move(int CurIndex, int NewIndex) {
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  if (CurIndex == NewIndex) return;
  TGraphObject* item = fItems[std::size_t(CurIndex)];
  fItems.erase(fItems.begin() + CurIndex);
  fItems.insert(fItems.begin() + NewIndex, item);
  Notify(item, glReordered);
}

// Count is read again on each turn because a removal handler may take further items out.
void TGraphObjectList::Clear() {
  while (Count() > 0) Delete(Count() - 1);
}

// Empties the list without notifications, so ownership and IDs are not touched. PutAll is the
// counterpart: it rebuilds the member set from the sequence and is equally silent.
std::vector<TGraphObject*> TGraphObjectList::TakeAll() {
  fMembers.clear();
  return std::exchange(fItems, {});
}

void TGraphObjectList::PutAll(std::vector<TGraphObject*> Items) {
  fItems = std::move(Items);
  fMembers.clear();
  fMembers.insert(fItems.begin(), fItems.end());
}

// Keeps the drawing order, since New takes exactly Old's index, and sends no notification. New
// must not be in the list yet, or it would stand there twice. If Old is absent nothing changes and
// the result is -1.
int TGraphObjectList::PutInPlace(TGraphObject* Old, TGraphObject* New) {
  const int i = IndexOf(Old);
  if (i < 0) return -1;
  fItems[std::size_t(i)] = New;
  fMembers.erase(Old);
  fMembers.insert(New);
  return i;
}

// ---------------------------------------------------------------- objects

TGraphObject::TGraphObject(TSimpleGraph& Owner, bool IsLink) : fOwner(Owner), fIsLink(IsLink) {
  // The ID is chosen here but enters the graph's index only when the object joins Objects. Two
  // objects created before either joins can therefore get the same ID.
  fID = Owner.NextFreeID(1);
  // Called from the base constructor, so any virtual call it leads to runs this class's version
  // and not that of the node or link being built.
  AdoptGraphFont();
}

TGraphObject::~TGraphObject() = default;

// The one gate for changes of state. A new object joins Objects while still osCreating, so its
// setters stay silent during the added notification. A dying one is marked osDestroying before it
// leaves, so HandleListChange does not destroy it a second time. Layout comes last, when the
// object is listed and in osNone.
void TGraphObject::EnterState(TGraphObjectState Value) {
  if (fState == Value) return;
  const TGraphObjectState old = fState;
  if (old == osCreating) fOwner.fObjects.Add(this);
  fState = Value;
  if (Value == osDestroying) fOwner.fObjects.Remove(this);
  if (Value == osNone && (old == osCreating || old == osReading)) SettleAfterLoad();
}

// Edits made while the object is being created, read or destroyed are not reported; joining or
// leaving the list tells the graph instead.
void TGraphObject::ReportChange(bool Flag) {
  if (fState == osNone) fOwner.HandleObjectChange(this, Flag);
}

void TGraphObject::SetText(const std::string& Value) {
  if (Value == fText) return;
  fText = Value;
  RelayoutText(true, 0, 0);
  ReportChange(true);
}

// InSyncFont tells the two sources of a font change apart. A font copied from the graph keeps the
// object tied to it and is not reported here; a font set directly cuts the tie. Pen and brush
// edits go straight to the report.
void TGraphObject::OnStyleEdit(bool FontChanged) {
  if (FontChanged) {
    RelayoutText(true, 0, 0);
    if (InSyncFont) {
      fParentFont = true;
      return;
    }
    fParentFont = false;
  }
  ReportChange(true);
}

void TGraphObject::SetBrush(const TGraphBrush& Value) {
  if (Value == fBrush) return;
  fBrush = Value;
  OnStyleEdit(false);
}

void TGraphObject::SetPen(const TGraphPen& Value) {
  if (Value == fPen) return;
  fPen = Value;
  OnStyleEdit(false);
}

void TGraphObject::SetFont(const TGraphFont& Value) {
  // An equal font still goes through while the object follows the graph's font, because setting it
  // explicitly must end the following.
  if (Value == fFont && !fParentFont) return;
  fFont = Value;
  OnStyleEdit(true);
}

void TGraphObject::AdoptGraphFont() {
  // Clears the flag on every way out, exceptions included. Left set, it would make later font
  // edits by the user count as the graph's.
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{InSyncFont};
  InSyncFont = true;
  fFont = fOwner.Font();
  OnStyleEdit(true);
}

// Turning it on copies the graph's font at once; turning it off keeps the current font and only
// stops the following. AdoptGraphFont does not report, so the report is made here.
void TGraphObject::SetParentFont(bool Value) {
  if (Value == fParentFont) return;
  fParentFont = Value;
  if (Value) AdoptGraphFont();
  ReportChange(true);
}

void TGraphObject::SetVisible(bool Value) {
  if (Value == fVisible) return;
  fVisible = Value;
  ReportChange(true);
}

// Only the list is changed here. HandleSelectionChange then sets fSelected, asks for the repaint
// and tells the host, so the flag and the list stay in step.
void TGraphObject::SetSelected(bool Value) {
  if (Value == fSelected) return;
  if (Value)
    fOwner.fSelectedObjects.Add(this);
  else
    fOwner.fSelectedObjects.Remove(this);
}

void TGraphObject::SetDragging(bool Value) {
  if (Value == fDragging) return;
  fDragging = Value;
  // False means the diagram's content is unchanged: the graph repaints but is not marked as
  // modified.
  ReportChange(false);
}

void TGraphObject::SetShowDOB(bool Value) {
  if (Value == fShowDOB) return;
  fShowDOB = Value;
  RelayoutText(true, 0, 0);
  ReportChange(true);
}

bool TGraphObject::Showing() const {
  return fState == osNone && (fVisible || fOwner.ShowHiddenObjects());
}

// The position in Objects is the drawing order: 0 is at the back, the last index in front, and -1
// means the object is not in the list.
int TGraphObject::ZOrder() const { return fOwner.fObjects.IndexOf(this); }

// A value out of range means the top. With 5 objects both -1 and INT_MAX become 4, which is what
// BringToFront relies on. An object outside the list is left alone.
void TGraphObject::SetZOrder(int Value) {
  const int n = fOwner.fObjects.Count();
  if (Value < 0 || Value >= n) Value = n - 1;
  const int cur = ZOrder();
  if (cur >= 0 && cur != Value) fOwner.fObjects.Move(cur, Value);
}

void TGraphObject::BringToFront() { SetZOrder(INT_MAX); }
void TGraphObject::SendToBack() { SetZOrder(0); }

// The setters below each report a change; the update bracket gathers them into one, and the guard
// closes it even if a setter throws.
void TGraphObject::Assign(const TGraphObject& Source) {
  fOwner.BeginUpdate();
  struct Guard {
    TSimpleGraph& g;
    ~Guard() { g.EndUpdate(); }
  } guard{fOwner};
  AssignFields(Source);
}

void TGraphObject::AssignFields(const TGraphObject& Source) {
  SetText(Source.fText);
  SetBrush(Source.fBrush);
  SetPen(Source.fPen);
  // Must come before SetParentFont, because setting a font clears fParentFont. If the source
  // follows its graph's font, the next call then replaces the copied font with that of this
  // object's own graph.
  SetFont(Source.fFont);
  SetParentFont(Source.fParentFont);
  SetVisible(Source.fVisible);
  SetTag(Source.fTag);
}

// On success this object has been destroyed and another stands in its place, so the caller must
// not use it after a true result. On false it is still there, in its old place.
bool TGraphObject::ConvertTo(const TGraphObjectClass* AnotherClass) {
  if (!AnotherClass || AnotherClass == ClassType()) return false;
  return fOwner.SwapObject(this, AnotherClass);
}

void TGraphObject::Free() { fOwner.DestroyObject(this); }

// ---------------------------------------------------------------- links

TGraphLink::TGraphLink(TSimpleGraph& Owner) : TGraphObject(Owner, true) {}

// Takes the link out of both nodes' lists, so no node keeps a pointer to a dead link. The node
// destructor does the reverse, so either side may go first.
TGraphLink::~TGraphLink() { SetNodes(nullptr, nullptr); }

// Changes the pointers and the nodes' link lists, but neither the stored IDs nor the layout, and
// reports nothing. Callers must keep FromNodeID_ and ToNodeID_ in step, since BindRefs works from
// the IDs. A link is entered once per node, even if both ends were the same.
void TGraphLink::SetNodes(TGraphNode* From, TGraphNode* To) {
  auto detach = [this](TGraphNode* n) {
    if (!n) return;
    auto& v = n->fLinks;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  };
  detach(fFromNode);
  if (fToNode != fFromNode) detach(fToNode);
  fFromNode = From;
  fToNode = To;
  if (From) From->fLinks.push_back(this);
  if (To && To != From) To->fLinks.push_back(this);
}

void TGraphLink::SetFromNode(TGraphNode* Value) {
  if (!Value || Value == fFromNode || Value == fToNode) return;
  SetNodes(Value, fToNode);
  // Without the new ID the next BindRefs would tie the link to its former node again.
  FromNodeID_ = Value->ID();
  ReportChange(true);
}

void TGraphLink::SetToNode(TGraphNode* Value) {
  if (!Value || Value == fToNode || Value == fFromNode) return;
  SetNodes(fFromNode, Value);
  ToNodeID_ = Value->ID();
  ReportChange(true);
}

void TGraphLink::SetKind(TLinkKind Value) {
  if (Value == fKind) return;
  fKind = Value;
  ReportChange(true);
}

void TGraphLink::SetArrowSize(int Value) {
  if (Value == fArrowSize) return;
  fArrowSize = Value;
  ReportChange(true);
}

void TGraphLink::SetTryPlain(bool Value) {
  if (Value == fTryPlain) return;
  fTryPlain = Value;
  ReportChange(true);
}

void TGraphLink::RecalcLinkPoints() { fOwner.LayoutLinkPoints(*this); }

void TGraphLink::SetLinkPoints(TPoint Start, TPoint End, long double Angle) {
  fStartPt = Start;
  fEndPt = End;
  fAngle = Angle;
}

void TGraphLink::SetLabel(TPoint Center, std::string Shown, TRect Region) {
  TextCenter = Center;
  TextToShow = std::move(Shown);
  fTextRegion = Region;
}

void TGraphLink::RelayoutText(bool Full, int dx, int dy) {
  if (fState == osNone) fOwner.LayoutLinkText(*this, Full, dx, dy);
}

// Pointers and IDs are swapped together. If only the pointers were, the next BindRefs would look
// up the old IDs, find the pair joined the other way round and fail.
void TGraphLink::Reverse() {
  SetNodes(fToNode, fFromNode);
  std::swap(FromNodeID_, ToNodeID_);
  ReportChange(true);
}

// The link may run in any direction, so the corners are sorted to give Left <= Right and Top <=
// Bottom.
TRect TGraphLink::BoundsRect() const {
  return {std::min(fStartPt.X, fEndPt.X), std::min(fStartPt.Y, fEndPt.Y),
          std::max(fStartPt.X, fEndPt.X), std::max(fStartPt.Y, fEndPt.Y)};
}

// A change of content moves the end points first, so that the graph and its listeners see the new
// geometry. With Flag false only a repaint is due and the points stay.
void TGraphLink::ReportChange(bool Flag) {
  if (Flag && fState == osNone) RecalcLinkPoints();
  TGraphObject::ReportChange(Flag);
}

// Translates stored IDs to present ones. If a link refers to 3 and the node stored as 3 now has ID
// 12, the reference becomes 12. A reference with no match stays as it is. This has to happen
// before BindRefs, which looks up present IDs only.
void TGraphLink::RenumberRefs(int StartIndex) {
  for (std::uint32_t* id : {&FromNodeID_, &ToNodeID_})
    if (TGraphObject* n = fOwner.ObjectWithStoredID(StartIndex, *id, TGraphNode::ClassInfo()))
      *id = n->ID();
}

// Turns the two IDs into node pointers. False means that an end is missing or the pair is already
// joined by another link; the scan in HandleListChange destroys a link that answers so. Existing
// pointers are left alone on failure.
bool TGraphLink::BindRefs() {
  auto* from = static_cast<TGraphNode*>(fOwner.ObjectWithID(FromNodeID_, TGraphNode::ClassInfo()));
  auto* to = static_cast<TGraphNode*>(fOwner.ObjectWithID(ToNodeID_, TGraphNode::ClassInfo()));
  if (!fOwner.IsValidLink(this, from, to)) return false;
  SetNodes(from, to);
  RecalcLinkPoints();
  return true;
}

// Matches by pointer, not by ID, because in SwapObject the old and the new object share one ID.
// The rebinding then moves the link from the old node's list to the new one's.
bool TGraphLink::SwapRef(TGraphObject* Old, TGraphObject* New) {
  if (Old && Old == fFromNode) FromNodeID_ = New ? New->ID() : 0;
  if (Old && Old == fToNode) ToNodeID_ = New ? New->ID() : 0;
  return BindRefs();
}

// Only the IDs are copied, so the link is not yet attached to its nodes; BindRefs has to follow,
// as it does in SwapObject.
void TGraphLink::AssignFields(const TGraphObject& Source) {
  if (auto* l = dynamic_cast<const TGraphLink*>(&Source)) {
    FromNodeID_ = l->FromNodeID_;
    ToNodeID_ = l->ToNodeID_;
  }
  TGraphObject::AssignFields(Source);
}

// ---------------------------------------------------------------- nodes

TGraphNode::TGraphNode(TSimpleGraph& Owner) : TGraphObject(Owner, false) {}

// Links can outlive their node, for instance in Clear, where no reference scan runs. Their
// pointers are nulled so that the link's own destructor does not reach into a dead node.
TGraphNode::~TGraphNode() {
  for (TGraphLink* l : fLinks) {
    if (l->fFromNode == this) l->fFromNode = nullptr;
    if (l->fToNode == this) l->fToNode = nullptr;
  }
}

namespace {
// Stored value times the scale, to the nearest integer with halves to even, kept in range.
int Scaled(int Value, double Coeff) {
  // In the default rounding mode 5 at 0.5 is 2.5 and gives 2, while 7 at 0.5 is 3.5 and gives 4.
  const double v = std::nearbyint(double(Value) * Coeff);
  // Written as a negated comparison so that NaN is caught here too; converting it to int would be
  // undefined.
  if (!(v >= double(INT_MIN))) return INT_MIN;
  if (v > double(INT_MAX)) return INT_MAX;
  return int(v);
}
}  // namespace

int TGraphNode::Left() const { return Scaled(fLeft, fOwner.ScaleCoeff); }
int TGraphNode::Top() const { return Scaled(fTop, fOwner.ScaleCoeff); }
int TGraphNode::Width() const { return Scaled(fWidth, fOwner.ScaleCoeff); }
int TGraphNode::Height() const { return Scaled(fHeight, fOwner.ScaleCoeff); }

// While reading, the value goes straight into the field: no minimum size, no question to the host,
// no layout. EnterState does the layout once all fields are in. The other three setters work the
// same way.
void TGraphNode::SetLeft(int Value) {
  if (fState == osReading)
    fLeft = Value;
  else if (Value != Left())
    SetBounds(Value, Top(), Width(), Height());
}

void TGraphNode::SetTop(int Value) {
  if (fState == osReading)
    fTop = Value;
  else if (Value != Top())
    SetBounds(Left(), Value, Width(), Height());
}

void TGraphNode::SetWidth(int Value) {
  if (fState == osReading)
    fWidth = Value;
  else if (Value != Width())
    SetBounds(Left(), Top(), Value, Height());
}

void TGraphNode::SetHeight(int Value) {
  if (fState == osReading)
    fHeight = Value;
  else if (Value != Height())
    SetBounds(Left(), Top(), Width(), Value);
}

void TGraphNode::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  bool canMove = true, canResize = true;
  // The graph may change the four values through the references and may refuse the move and the
  // resize separately, so nothing is stored before this call.
  fOwner.AllowNodeReshape(this, ALeft, ATop, AWidth, AHeight, canMove, canResize);
  if (!canMove && !canResize) return;
  int dx = 0, dy = 0, dw = 0, dh = 0;
  if (canMove) {
    // The subtraction is done in 64 bits, because the difference of two far-apart ints would
    // overflow.
    dx = int(std::int64_t(ALeft) - fLeft);
    dy = int(std::int64_t(ATop) - fTop);
    fLeft = ALeft;
    fTop = ATop;
  }
  if (canResize) {
    dw = int(std::int64_t(AWidth) - fWidth);
    dh = int(std::int64_t(AHeight) - fHeight);
    fWidth = AWidth;
    fHeight = AHeight;
  }
  // A node still being created or read only stores its bounds; SettleAfterLoad lays it out when it
  // enters osNone.
  if (fState == osNone) {
    AfterResize(dx, dy, dw, dh);
    ReportChange(true);
  }
}

TRect TGraphNode::BoundsRect() const {
  const int l = Left(), t = Top();
  return {l, t, int(std::int64_t(l) + Width()), int(std::int64_t(t) + Height())};
}

void TGraphNode::SetAlignment(TAlignment Value) {
  if (Value == fAlignment) return;
  fAlignment = Value;
  RelayoutText(true, 0, 0);
  ReportChange(true);
}

void TGraphNode::SetMargin(int Value) {
  if (Value == fMargin) return;
  fMargin = Value;
  RelayoutText(true, 0, 0);
  ReportChange(true);
}

void TGraphNode::SetBackground(const TGraphPicture& Value) {
  if (Value == fBackground) return;
  fBackground = Value;
  ReportChange(true);
}

// Searches this node's own links instead of the whole graph. The answer is seen from this node:
// for a directed link from A to B, A gets qlrLinkedOut and B gets qlrLinkedIn.
TQueryLinkResult TGraphNode::QueryLinkTo(const TGraphNode* Node) const {
  // The first link in Objects order that joins the two nodes decides.
  const TGraphLink* found = nullptr;
  // INT_MAX stands for "not looked up yet". ZOrder searches the list, so it is asked only once a
  // second joining link turns up.
  int foundIndex = INT_MAX;
  for (const TGraphLink* l : fLinks) {
    const bool joins = (l->fFromNode == this && l->fToNode == Node) ||
                       (l->fFromNode == Node && l->fToNode == this);
    // A link not in Objects does not count. SwapObject needs this: the replaced link is still
    // attached to its nodes while the new one is checked against the same pair.
    if (!joins || !fOwner.fObjects.Contains(l)) continue;
    if (!found) {
      found = l;
      continue;
    }
    if (foundIndex == INT_MAX) foundIndex = found->ZOrder();
    const int i = l->ZOrder();
    if (i < foundIndex) {
      found = l;
      foundIndex = i;
    }
  }
  if (!found) return qlrNone;
  const bool out = found->fFromNode == this;
  switch (found->fKind) {
    case lkUndirected: return qlrLinked;
    case lkDirected: return out ? qlrLinkedOut : qlrLinkedIn;
    case lkBidirected: return qlrLinkedInOut;
  }
  return qlrNone;
}

void TGraphNode::AfterResize(int dx, int dy, int dWidth, int dHeight) {
  fOwner.NodeReshaped(*this, dx, dy, dWidth, dHeight);
  // Runs over a copy, so a change to fLinks during the layout cannot upset the loop.
  for (TGraphLink* l : std::vector<TGraphLink*>(fLinks))
    if (fOwner.fObjects.Contains(l)) l->RecalcLinkPoints();
  // A pure move shifts the text box by the same distance; only a change of size has the text
  // measured again.
  RelayoutText(dWidth != 0 || dHeight != 0, dx, dy);
}

// Position and size are passed as if the node had grown from nothing at the origin, so a non-zero
// size has the text measured in full.
void TGraphNode::SettleAfterLoad() { AfterResize(Left(), Top(), Width(), Height()); }

void TGraphNode::RelayoutText(bool Full, int dx, int dy) {
  if (fState != osNone) return;
  if (Full) {
    fTextRect = MeasureTextBox();
  } else {
    fTextRect.Left += dx;
    fTextRect.Right += dx;
    fTextRect.Top += dy;
    fTextRect.Bottom += dy;
  }
}

// Relative to the node's own top left corner, not to the diagram.
TRect TGraphNode::MarginBox() const {
  return {fMargin, fMargin, Width() - fMargin, Height() - fMargin};
}

TRect TGraphNode::TextBox() const { return fOwner.NodeTextBox(*this); }

TRect TGraphNode::MeasureTextBox() const {
  // With no text or nothing to measure it with, the box is empty.
  if (fText.empty() || !fOwner.TextMetrics) return {};
  const TRect a = TextBox();
  const std::string html = fOwner.fImportedMap ? fText : ComposeNodeMarkup(fText);
  const int th = fOwner.TextMetrics->MeasureHtml(html, fFont, a.Right - a.Left).Height;
  // Half the free height, so the text is centred. In a box from 0 to 100 a text 40 high gives a
  // shift of 30: the top becomes 30 and the bottom, held by the min below, stays at 100.
  const int shift = int(std::nearbyint((double(a.Bottom) - a.Top - th) / 2));
  TRect r = a;
  r.Top += shift;
  r.Bottom = std::min(r.Bottom + shift, a.Bottom);
  if (r.IsEmpty()) return r;
  // Up to here the box is relative to the node; adding Top and Left brings it into diagram
  // coordinates.
  const int dy = Top() + (a.Bottom - r.Bottom) / 2;
  int dx = Left();
  switch (fAlignment) {
    case taLeftJustify: break;
    case taRightJustify: dx += (a.Right - r.Right) - fMargin; break;
    case taCenter: dx += (a.Right - r.Right) / 2; break;
  }
  return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

void TGraphNode::AssignFields(const TGraphObject& Source) {
  // A source that is not a node passes on only the fields common to all objects.
  if (auto* n = dynamic_cast<const TGraphNode*>(&Source)) {
    SetBounds(n->Left(), n->Top(), n->Width(), n->Height());
    SetBackground(n->fBackground);
    SetAlignment(n->fAlignment);
    SetMargin(n->fMargin);
  }
  TGraphObject::AssignFields(Source);
}

// ---------------------------------------------------------------- the graph

TSimpleGraph::TSimpleGraph() {
  fObjects.OnChange = [this](TGraphObjectList& s, TGraphObject* o, TGraphObjectListAction a) {
    HandleListChange(s, o, a);
  };
  fSelectedObjects.OnChange = [this](TGraphObjectList& s, TGraphObject* o, TGraphObjectListAction a) {
    HandleSelectionChange(s, o, a);
  };
  // The first registered class becomes the default. The classes must be registered, by
  // InitSimpleGraph, before a graph is made, or no default is set here.
  if (NodeClassCount() > 0) fDefaultNodeClass = NodeClasses(0);
  if (LinkClassCount() > 0) fDefaultLinkClass = LinkClasses(0);
}

TSimpleGraph::~TSimpleGraph() {
  // Clear needs the list handlers working, since they keep the ID index and the selection. Only
  // then is fDestroying set and are the handlers taken off, before the rest of fOwned goes.
  Clear();
  fDestroying = true;
  fObjects.OnChange = nullptr;
  fSelectedObjects.OnChange = nullptr;
  fOwned.clear();  // objects still being created
}

int TSimpleGraph::ObjectsCount(const TGraphObjectClass* Cls) const {
  if (!Cls) return fObjects.Count();
  return int(std::count_if(fObjects.begin(), fObjects.end(),
                           [Cls](const TGraphObject* o) { return o->InheritsFrom(Cls); }));
}

int TSimpleGraph::SelectedObjectsCount(const TGraphObjectClass* Cls) const {
  if (!Cls) return fSelectedObjects.Count();
  return int(std::count_if(fSelectedObjects.begin(), fSelectedObjects.end(),
                           [Cls](const TGraphObject* o) { return o->InheritsFrom(Cls); }));
}

// The graph owns the object from here on, and the pointer returned is only borrowed. The object is
// in neither list until EnterState(osNone). A class without a maker gives null.
TGraphObject* TSimpleGraph::CreateObject(const TGraphObjectClass* Cls) {
  if (!Cls || !Cls->Make) return nullptr;
  std::unique_ptr<TGraphObject> p = Cls->Make(*this);
  TGraphObject* raw = p.get();
  fOwned.emplace(raw, std::move(p));
  return raw;
}

TGraphNode* TSimpleGraph::InsertNode(const TRect& Bounds, const TGraphObjectClass* Cls) {
  if (!Cls) Cls = fDefaultNodeClass;
  if (!Cls || Cls->IsLink || !Cls->InheritsFrom(TGraphNode::ClassInfo())) return nullptr;
  auto* node = static_cast<TGraphNode*>(CreateObject(Cls));
  if (!node) return nullptr;
  // Set while the node is still osCreating, so nothing is reported, though the minimum size and
  // the host's check apply. Entering osNone then adds the node with its final bounds.
  node->SetBoundsRect(Bounds);
  node->EnterState(osNone);
  return node;
}

// Like InsertNode, but the node keeps the bounds it was constructed with, and the host is not
// asked about a reshape.
TGraphNode* TSimpleGraph::InsertNodeUnsized(const TGraphObjectClass* Cls) {
  if (!Cls) Cls = fDefaultNodeClass;
  if (!Cls || Cls->IsLink || !Cls->InheritsFrom(TGraphNode::ClassInfo())) return nullptr;
  auto* node = static_cast<TGraphNode*>(CreateObject(Cls));
  if (!node) return nullptr;
  node->EnterState(osNone);
  return node;
}

TGraphLink* TSimpleGraph::InsertLink(TGraphNode* From, TGraphNode* To, const TGraphObjectClass* Cls) {
  if (!Cls) Cls = fDefaultLinkClass;
  // With no link to except, any listed link between the two nodes, in either direction, refuses
  // the new one.
  if (!Cls || !Cls->IsLink || !IsValidLink(nullptr, From, To)) return nullptr;
  auto* link = static_cast<TGraphLink*>(CreateObject(Cls));
  if (!link) return nullptr;
  link->SetNodes(From, To);
  link->FromNodeID_ = From->ID();
  link->ToNodeID_ = To->ID();
  link->EnterState(osNone);
  return link;
}

// Keeps the rule of at most one link per pair of nodes and none from a node to itself. The last
// line excepts a link that already joins this very pair in this direction; without it every bound
// link would fail when BindRefs checks it again.
bool TSimpleGraph::IsValidLink(const TGraphLink* Link, const TGraphNode* FromNode,
                               const TGraphNode* ToNode) const {
  if (!FromNode || !ToNode || FromNode == ToNode) return false;
  if (FromNode->QueryLinkTo(ToNode) == qlrNone) return true;
  return Link && Link->FromNode() == FromNode && Link->ToNode() == ToNode;
}

TGraphObject* TSimpleGraph::ObjectWithID(std::uint32_t ID, const TGraphObjectClass* Cls) const {
  auto it = fByID.find(ID);
  if (it == fByID.end()) return nullptr;
  // IDs are unique in a graph, save for objects created side by side before either joined it;
  // then the one drawn last counts, as a scan from the top would find it.
  TGraphObject* best = nullptr;
  int bestIndex = -1;
  for (TGraphObject* o : it->second) {
    if (Cls && !o->InheritsFrom(Cls)) continue;
    if (!best) {
      best = o;
      continue;
    }
    // Most lookups end with one candidate; the position search is put off until a second one
    // appears.
    if (bestIndex < 0) bestIndex = best->ZOrder();
    const int i = o->ZOrder();
    if (i > bestIndex) {
      best = o;
      bestIndex = i;
    }
  }
  return best;
}

TGraphObject* TSimpleGraph::ObjectWithStoredID(int StartIndex, std::uint32_t OldID,
                                               const TGraphObjectClass* Cls) const {
  // The prepared map answers only for the start index and class it was built for, and a miss in it
  // is final. Other requests scan from the top down to StartIndex.
  if (fStoredIDs && StartIndex == fStoredIDStart && Cls == TGraphNode::ClassInfo()) {
    auto it = fStoredIDs->find(OldID);
    return it == fStoredIDs->end() ? nullptr : it->second;
  }
  for (int i = fObjects.Count() - 1; i >= std::max(StartIndex, 0); --i) {
    TGraphObject* o = fObjects[i];
    if (o->fOldID == OldID && (!Cls || o->InheritsFrom(Cls))) return o;
  }
  return nullptr;
}

// Returns the first ID from Base upward that no listed object other than Except holds. With 1, 2,
// 3 and 5 taken, fFreeHint is 4: Base 1 gives 4, and Base 5 gives 6.
std::uint32_t TSimpleGraph::NextFreeID(std::uint32_t Base, const TGraphObject* Except) const {
  // The hint skips the run of taken IDs from 1, unless the object left out has one of them.
  const bool useHint = !Except || !fObjects.Contains(Except) || Except->fID < 1 ||
                       Except->fID >= fFreeHint;
  std::uint32_t id = Base;
  // Each turn tries a different ID and at most fByID.size() of them are taken, so a free one is
  // met within this bound.
  for (std::size_t tries = 0; tries <= fByID.size() + 1; ++tries) {
    if (useHint && id >= 1 && id < fFreeHint) id = fFreeHint;
    auto it = fByID.find(id);
    const bool taken = it != fByID.end() &&
                       std::any_of(it->second.begin(), it->second.end(),
                                   [Except](const TGraphObject* o) { return o != Except; });
    if (!taken) return id;
    ++id;
  }
  return id;
}

// Keeps fFreeHint at the lowest free ID from 1 up. With 1, 2, 3 and 5 taken it is 4; adding 4
// moves it to 6, and removing 2 then sets it back to 2. The entry is found through fID, so an
// object must be taken out before its ID changes.
void TSimpleGraph::IndexID(TGraphObject* Object, bool Add) {
  const std::uint32_t id = Object->fID;
  auto& v = fByID[id];
  if (Add) {
    if (std::find(v.begin(), v.end(), Object) == v.end()) v.push_back(Object);
    if (id == fFreeHint)
      while (fByID.count(fFreeHint) && fFreeHint != UINT32_MAX) ++fFreeHint;
  } else {
    v.erase(std::remove(v.begin(), v.end(), Object), v.end());
    if (v.empty()) {
      fByID.erase(id);
      if (id >= 1 && id < fFreeHint) fFreeHint = id;
    }
  }
}

// Taking the object out of the index first also frees its own ID, so it can get the same one back
// if that is still the lowest from Base.
void TSimpleGraph::ReassignID(TGraphObject* Object, std::uint32_t Base) {
  const bool listed = fObjects.Contains(Object);
  if (listed) IndexID(Object, false);
  Object->fID = NextFreeID(Base);
  if (listed) IndexID(Object, true);
}

// Replaces an object by one of another class in place. All links are moved over before the old
// object is destroyed; if the new one cannot be bound, each step is undone. The update bracket
// makes the whole a single change.
bool TSimpleGraph::SwapObject(TGraphObject* Old, const TGraphObjectClass* NewClass) {
  BeginUpdate();
  struct Guard {
    TSimpleGraph& g;
    ~Guard() { g.EndUpdate(); }
  } guard{*this};
  TGraphObject* made = CreateObject(NewClass);
  if (!made) return false;
  // A node cannot become a link or the reverse. The new object is still osCreating here, so
  // DestroyObject drops it without telling anyone.
  if (made->IsLink() != Old->IsLink() || !fObjects.Contains(Old)) {
    DestroyObject(made);
    return false;
  }
  made->Assign(*Old);
  // A change of class is still the same object to the user and the host: it keeps its ID, the
  // participant and item it stands for, and its birth-date line. The links follow through
  // SwapRef, which gives them the new object's ID, so a kept ID serves them as well.
  made->fID = Old->fID;
  made->fPartyID = Old->fPartyID;
  made->fShowDOB = Old->fShowDOB;
  made->fItemID = Old->fItemID;
  // The new object takes the old one's place in both lists without notifications.
  fObjects.PutInPlace(Old, made);
  // Both objects have the same ID by now, so the old one must leave the index for lookups to find
  // the new one alone.
  IndexID(Old, false);
  IndexID(made, true);
  const bool wasSelected = fSelectedObjects.PutInPlace(Old, made) >= 0;
  made->fSelected = wasSelected;
  // EnterState calls Add for a new object. It already stands in the list through PutInPlace, so
  // Add changes nothing and the host is not told of an insertion.
  made->EnterState(osNone);
  for (int i = fObjects.Count() - 1; i >= 0; --i) fObjects[i]->SwapRef(Old, made);
  if (made->BindRefs()) {
    // The old object is in neither list any more. With this flag cleared as well, its destruction
    // sends no removal or selection notice and starts no reference scan.
    Old->fSelected = false;
    DestroyObject(Old);
    HandleObjectChange(made, true);
    return true;
  }
  // Put everything back as it was and drop the new object.
  fObjects.PutInPlace(made, Old);
  IndexID(made, false);
  IndexID(Old, true);
  if (wasSelected) fSelectedObjects.PutInPlace(made, Old);
  made->fSelected = false;
  // Gives the links back to the old object, which is in the list and the index again by now.
  for (int i = fObjects.Count() - 1; i >= 0; --i) fObjects[i]->SwapRef(made, Old);
  DestroyObject(made);
  return false;
}

// Calls nest, and only the outermost one acts; a call without an open update is ignored. Passing
// GraphModified on means that a batch of mere repaints does not mark the diagram as modified.
void TSimpleGraph::EndUpdate() {
  if (UpdateCount <= 0) return;
  if (--UpdateCount == 0) HandleObjectChange(nullptr, GraphModified);
}

void TSimpleGraph::HandleObjectChange(TGraphObject* /*Object*/, bool Flag) {
  // Remembered even while updates are held back, so EndUpdate knows whether any change in the
  // batch touched the content.
  GraphModified = GraphModified || Flag;
  if (UpdateCount > 0 || fDestroying) return;
  if (GraphModified) {
    // Cleared before the host is called, so that a change made inside its handler counts as a new
    // one.
    GraphModified = false;
    fModified = true;
    RecalcScrollRanges();
    NotifyGraphChanged();
  }
  Invalidate();
}

void TSimpleGraph::HandleListChange(TGraphObjectList& /*Sender*/, TGraphObject* Object,
                                    TGraphObjectListAction Action) {
  if (fDestroying) return;
  switch (Action) {
    case glAdded:
      if (&Object->Owner() == this && fOwned.count(Object)) {
        IndexID(Object, true);
        HandleObjectChange(Object, true);
        NotifyObjectAdded(Object);
      } else {
        // An object of another graph, or one this graph does not own, is put out again at once.
        // The nested removal stops at the same test below.
        fObjects.Remove(Object);
      }
      break;
    case glRemoved: {
      if (&Object->Owner() != this || !fOwned.count(Object)) break;
      // The ID goes first, so the scan below can no longer resolve links to this object. The
      // object itself is still alive while the host is told.
      IndexID(Object, false);
      Object->SetSelected(false);
      NotifyObjectDeleted(Object);
      HandleObjectChange(Object, true);
      // Taking an object out of the list directly also ends its life. If DestroyObject started the
      // removal, the state is osDestroying already and that call finishes the work.
      if (Object->fState != osDestroying) DestroyObject(Object);
      if (fClearing || fInRefScan) break;
      // Destroy, one at a time from the top, every object whose references no longer resolve
      // (the links of a removed node). Each destruction runs this scan again; it runs here as a
      // loop so that a node with many links does not nest one call per link.
      fInRefScan = true;
      struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
      } guard{fInRefScan};
      // A destruction changes the list and may run host code, so the indices are stale and the
      // search starts again from the top. It ends when a full pass finds every reference resolved.
      for (bool again = true; again;) {
        again = false;
        for (int i = fObjects.Count() - 1; i >= 0; --i) {
          TGraphObject* o = fObjects[i];
          // BindRefs does more than test: a link that passes is attached and laid out anew.
          if (o->fState == osDestroying || o->BindRefs()) continue;
          DestroyObject(o);
          again = true;
          break;
        }
      }
      break;
    }
    case glReordered: HandleObjectChange(Object, true); break;
  }
}

// Keeps fSelected equal to membership of the selection list. Selecting is not a change of content,
// so the graph is told with false and only repaints.
void TSimpleGraph::HandleSelectionChange(TGraphObjectList& /*Sender*/, TGraphObject* Object,
                                         TGraphObjectListAction Action) {
  if (fDestroying) return;
  switch (Action) {
    case glAdded:
      if (&Object->Owner() == this && fOwned.count(Object)) {
        Object->fSelected = true;
        HandleObjectChange(Object, false);
        NotifySelectionOf(Object);
      } else {
        fSelectedObjects.Remove(Object);
      }
      break;
    case glRemoved:
      if (&Object->Owner() != this || !fOwned.count(Object)) break;
      Object->fSelected = false;
      HandleObjectChange(Object, false);
      NotifySelectionOf(Object);
      break;
    case glReordered: break;
  }
}

// Ends an object's life. An object not owned here, or already on its way out, is ignored, which
// stops the recursion through the removal handler.
void TSimpleGraph::DestroyObject(TGraphObject* Object) {
  auto it = fOwned.find(Object);
  if (it == fOwned.end() || Object->fState == osDestroying) return;
  if (Object->fState == osCreating) {
    // Never joined the graph: nothing to tell anyone.
    fOwned.erase(it);
    return;
  }
  // Leaving Objects runs the handler while the object still exists: the host is told, and links
  // that have lost an end are destroyed before their node.
  Object->EnterState(osDestroying);
  if (Object->fSelected) fSelectedObjects.Remove(Object);
  // Looked up again by key, because the handlers run since then may have changed fOwned.
  fOwned.erase(Object);
}

// The host gets no notice per object, only one change of the graph when the guard closes the
// update. The guard also restores the flags if a handler throws.
void TSimpleGraph::Clear() {
  if (fObjects.Count() > 0) {
    BeginUpdate();
    const bool oldIgnore = IgnoreNotification;
    IgnoreNotification = true;
    fClearing = true;
    struct Guard {
      TSimpleGraph& g;
      bool oldIgnore;
      ~Guard() {
        g.fClearing = false;
        g.IgnoreNotification = oldIgnore;
        g.EndUpdate();
      }
    } guard{*this, oldIgnore};
    fSelectedObjects.Clear();
    // Everything goes, so the reference scan after each removal is left out.
    while (fObjects.Count() > 0) DestroyObject(fObjects.Last());
    fObjects.Clear();
    fState = gsNone;
    fCommandMode = cmEdit;
  }
  // Stands after the guard's scope on purpose: the closing EndUpdate sets fModified, and a cleared
  // graph has to end as unmodified.
  fModified = false;
}

// Empty rectangles do not widen the result: an empty one so far is replaced by the next, and a
// later empty one is skipped. With no object to count, the result is empty.
TRect TSimpleGraph::ObjectsExtent(bool SelectedOnly) const {
  TRect r;
  bool first = true;
  for (const TGraphObject* o : fObjects) {
    if (!o->Visible() || (SelectedOnly && !o->Selected())) continue;
    const TRect b = o->BoundsRect();
    if (first) {
      r = b;
      first = false;
    } else if (r.IsEmpty()) {
      r = b;
    } else if (!b.IsEmpty()) {
      r = {std::min(r.Left, b.Left), std::min(r.Top, b.Top), std::max(r.Right, b.Right),
           std::max(r.Bottom, b.Bottom)};
    }
  }
  if (r.IsEmpty()) return {};
  return r;
}

void TSimpleGraph::SetFont(const TGraphFont& Value) {
  fFont = Value;
  // Objects with a font of their own keep it. The loop runs over a copy, so the list may change
  // meanwhile.
  for (TGraphObject* o : std::vector<TGraphObject*>(fObjects.begin(), fObjects.end()))
    if (o->ParentFont()) o->AdoptGraphFont();
}

void TSimpleGraph::SetShowHiddenObjects(bool Value) {
  if (Value == fShowHiddenObjects) return;
  fShowHiddenObjects = Value;
  Invalidate();
}

// The minimum size is applied before the host is asked, so the host sees the corrected values and
// has the last word on them.
void TSimpleGraph::AllowNodeReshape(TGraphNode* Node, int& ALeft, int& ATop, int& AWidth,
                                    int& AHeight, bool& CanMove, bool& CanResize) {
  if (AWidth < fMinNodeSize) AWidth = fMinNodeSize;
  if (AHeight < fMinNodeSize) AHeight = fMinNodeSize;
  CanMove = CanResize = true;
  AskReshapeAllowed(Node, ALeft, ATop, AWidth, AHeight, CanMove, CanResize);
}

void TSimpleGraph::AskReshapeAllowed(TGraphNode* Node, int& ALeft, int& ATop, int& AWidth,
                                     int& AHeight, bool& CanMove, bool& CanResize) {
  // With the top left frozen, negative positions become 0, while the size stays as asked.
  if (fFreezeTopLeft) {
    if (ALeft < 0) ALeft = 0;
    if (ATop < 0) ATop = 0;
  }
  if (OnCanMoveResizeNode) OnCanMoveResizeNode(*this, Node, ALeft, ATop, AWidth, AHeight, CanMove, CanResize);
}

// Without a handler every link is allowed.
bool TSimpleGraph::AskLinkAllowed(TGraphNode* FromNode, TGraphNode* ToNode) {
  bool canLink = true;
  if (OnCanLinkNodes) OnCanLinkNodes(*this, FromNode, ToNode, canLink);
  return canLink;
}

// Not silenced by IgnoreNotification, unlike the three notices below, so a Clear still tells the
// host once that the graph has changed.
void TSimpleGraph::NotifyGraphChanged() {
  if (OnGraphChange) OnGraphChange(*this);
}

void TSimpleGraph::NotifyObjectAdded(TGraphObject* Object) {
  if (!IgnoreNotification && OnObjectInsert) OnObjectInsert(*this, Object);
}

void TSimpleGraph::NotifyObjectDeleted(TGraphObject* Object) {
  if (!IgnoreNotification && OnObjectRemove) OnObjectRemove(*this, Object);
}

void TSimpleGraph::NotifySelectionOf(TGraphObject* Object) {
  if (!IgnoreNotification && OnObjectSelect) OnObjectSelect(*this, Object);
}

// ---------------------------------------------------------------- registries

namespace {

using TClassList = std::vector<const TGraphObjectClass*>;
// Created on first registration and freed when the last class leaves; the program registers the
// classes from InitSimpleGraph, never from a static initialiser.
std::unique_ptr<TClassList> gNodeClasses;
std::unique_ptr<TClassList> gLinkClasses;
// Classes findable by their stored name.
std::unique_ptr<TClassList> gNamedClasses;

void AddTo(std::unique_ptr<TClassList>& list, const TGraphObjectClass* Cls) {
  if (!list) list = std::make_unique<TClassList>();
  if (std::find(list->begin(), list->end(), Cls) == list->end()) list->push_back(Cls);
}

// Dropping the emptied list frees its memory at once, and a later registration makes a new one.
void RemoveFrom(std::unique_ptr<TClassList>& list, const TGraphObjectClass* Cls) {
  if (!list) return;
  list->erase(std::remove(list->begin(), list->end(), Cls), list->end());
  if (list->empty()) list.reset();
}

// Registering a class twice has no effect. The order of registration is the order of the indices,
// so the first class is the one a new graph takes as its default.
void RegisterIn(std::unique_ptr<TClassList>& list, const TGraphObjectClass* Cls) {
  if (!Cls) return;
  if (list && std::find(list->begin(), list->end(), Cls) != list->end()) return;
  AddTo(list, Cls);
  AddTo(gNamedClasses, Cls);
}

void UnregisterIn(std::unique_ptr<TClassList>& list, const TGraphObjectClass* Cls) {
  RemoveFrom(gNamedClasses, Cls);
  RemoveFrom(list, Cls);
}

const TGraphObjectClass* ClassAt(const std::unique_ptr<TClassList>& list, int Index) {
  if (!list || Index < 0 || Index >= int(list->size()))
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return (*list)[std::size_t(Index)];
}

}  // namespace

void RegisterNodeClass(const TGraphObjectClass* Cls) { RegisterIn(gNodeClasses, Cls); }
void UnregisterNodeClass(const TGraphObjectClass* Cls) { UnregisterIn(gNodeClasses, Cls); }
int NodeClassCount() { return gNodeClasses ? int(gNodeClasses->size()) : 0; }
const TGraphObjectClass* NodeClasses(int Index) { return ClassAt(gNodeClasses, Index); }
void RegisterLinkClass(const TGraphObjectClass* Cls) { RegisterIn(gLinkClasses, Cls); }
void UnregisterLinkClass(const TGraphObjectClass* Cls) { UnregisterIn(gLinkClasses, Cls); }
int LinkClassCount() { return gLinkClasses ? int(gLinkClasses->size()) : 0; }
const TGraphObjectClass* LinkClasses(int Index) { return ClassAt(gLinkClasses, Index); }

// Names are compared exactly, case included. Node and link classes share this list; a class never
// registered gives null.
const TGraphObjectClass* FindGraphClass(std::string_view Name) {
  if (!gNamedClasses) return nullptr;
  for (const TGraphObjectClass* c : *gNamedClasses)
    if (c->Name == Name) return c;
  return nullptr;
}

namespace {
// Ends with a null, on which both loops below rely. The rectangle comes first and so becomes the
// default node class. The table is built on the first call, which avoids any dependence on the
// order of static initialisation.
const TGraphObjectClass* const* StandardNodeClasses() {
  static const TGraphObjectClass* const classes[] = {
      TRectangularNode::ClassInfo(), TRoundRectangularNode::ClassInfo(), TTableNode::ClassInfo(),
      TEllipticNode::ClassInfo(),    TTriangularNode::ClassInfo(),       TRhomboidalNode::ClassInfo(),
      TPentagonalNode::ClassInfo(),  TStopEllipticNode::ClassInfo(),     nullptr};
  return classes;
}
}  // namespace

void InitSimpleGraph() {
  RegisterLinkClass(TGraphLink::ClassInfo());
  for (auto* c = StandardNodeClasses(); *c; ++c) RegisterNodeClass(*c);
}

// Takes out the same classes InitSimpleGraph put in; if no others were registered, all three lists
// are freed.
void DoneSimpleGraph() {
  UnregisterLinkClass(TGraphLink::ClassInfo());
  for (auto* c = StandardNodeClasses(); *c; ++c) UnregisterNodeClass(*c);
}

}  // namespace zq
