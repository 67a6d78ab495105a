#pragma once
// The diagram model: a graph of nodes (shapes that carry a text) and links (lines between two
// nodes), with the objects' identities, life-cycle states, the two object lists and their
// notifications, class conversion, the class registries, the diagram file and clipboard format and
// the composed texts of the nodes.
//
// This library is headless: it measures text through an ITextMetrics that the host provides and
// draws nothing. A graph without a parent window (the plan routines that relabel saved diagrams)
// keeps the objects it reads in state osReading: they carry all their fields, can be relabelled
// and saved, and are neither laid out nor reported as changes.
//
// Ownership: the graph owns every object it creates; Objects and SelectedObjects hold references.
// An object is destroyed through TGraphObject::Free (or by removing it from Objects), which also
// destroys every link that no longer has two valid nodes.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "charts/ZQCompStream.h"
#include "charts/ZQTextMetrics.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQStrings.h"

namespace zq {

class TSimpleGraph;
class TGraphObject;
class TGraphLink;
class TGraphNode;
class TBufReadFile;

// ---------------------------------------------------------------- small types

// A colour of the platform: $00BBGGRR, or $FF000000 + index for a system colour.
using TColor = std::int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clWindowText = TColor(0xFF000008u);

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool operator==(const TRect&) const = default;
};

enum TGraphObjectState { osNone, osCreating, osDestroying, osReading, osWriting };
enum TLinkKind { lkUndirected, lkDirected, lkBidirected };
enum TQueryLinkResult { qlrNone, qlrLinked, qlrLinkedIn, qlrLinkedOut, qlrLinkedInOut };
enum TGraphObjectListAction { glAdded, glRemoved, glReordered };
enum TGraphMouseState { gsNone, gsMoveResizeNode, gsSelectRect, gsMoveLink };
enum TGraphCommandMode { cmViewOnly, cmEdit, cmInsertNode, cmLinkNodes };
enum TGraphCommandModeLinkType { ltNodes, ltSpNodes, ltExSpNodes };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate };
enum TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
  pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TFontQuality { fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased, fqClearType, fqClearTypeNatural };
// Font style bits.
inline constexpr std::uint8_t fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

struct TGraphBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
  bool operator==(const TGraphBrush&) const = default;
};

struct TGraphPen {
  TColor Color = clBlack;
  TPenMode Mode = pmCopy;
  TPenStyle Style = psSolid;
  int Width = 1;
  bool operator==(const TGraphPen&) const = default;
};

struct TGraphFont {
  std::uint8_t Charset = 1;  // DEFAULT_CHARSET
  TColor Color = clWindowText;
  int Height = -11;  // negative: a character height in pixels (8 points at 96 dots per inch)
  std::string Name = "Tahoma";
  int Orientation = 0;
  TFontPitch Pitch = fpDefault;
  std::uint8_t Style = 0;  // fsBold | fsItalic | ...
  TFontQuality Quality = fqDefault;
  bool operator==(const TGraphFont&) const = default;
};

// A node's background picture, held as its stored class name and data; the GUI decodes it. Only
// the classes of kPictureClasses are accepted from a file.
struct TGraphPicture {
  std::string ClassName;  // empty: no picture
  std::string Data;
  bool HasGraphic() const { return !ClassName.empty(); }
  bool operator==(const TGraphPicture&) const = default;
};
// The picture classes a diagram may name: bitmap, PNG (under both of its stored names) and JPEG.
inline constexpr std::array<std::string_view, 4> kPictureClasses = {"TBitmap", "TPngImage",
                                                                    "TPNGObject", "TJPEGImage"};
bool IsPictureClass(std::string_view Name);

// The name under which the clipboard carries diagram objects.
inline constexpr std::string_view kClipboardFormatName = "Simple Graph Format";
// The first four bytes of a diagram file.
inline constexpr std::string_view kGraphSignature = "0.GS";
inline constexpr const char* kInvalidStreamContent = "Invalid stream content";

// Raised for a diagram stream that is not one or is damaged at the record level.
class EGraphStreamError : public EStreamError {
public:
  explicit EGraphStreamError(std::int64_t offset = -1) : EStreamError(kInvalidStreamContent, offset) {}
};

// ---------------------------------------------------------------- classes

// A class of diagram object: its name (as stored), its parent class, whether it is a link, and
// how to make one (none for the abstract classes).
struct TGraphObjectClass {
  std::string_view Name;
  const TGraphObjectClass* Parent;
  bool IsLink;
  std::unique_ptr<TGraphObject> (*Make)(TSimpleGraph& Owner);
  // True for this class and for every class derived from Other.
  bool InheritsFrom(const TGraphObjectClass* Other) const;
};

#define ZQ_GRAPH_CLASS(Cls)                                                    \
 public:                                                                       \
  static const TGraphObjectClass* ClassInfo();                                 \
  const TGraphObjectClass* ClassType() const override { return ClassInfo(); }

// ---------------------------------------------------------------- object list

// An ordered list of object references that reports every change through OnChange (after the
// change). It owns nothing.
class TGraphObjectList {
public:
  using TChangeEvent = std::function<void(TGraphObjectList& Sender, TGraphObject* Object,
                                          TGraphObjectListAction Action)>;

  int Count() const { return int(fItems.size()); }
  // EListError "List index out of bounds (<index>)" for a bad index.
  TGraphObject* Items(int Index) const;
  TGraphObject* operator[](int Index) const { return Items(Index); }
  TGraphObject* First() const { return Items(0); }
  TGraphObject* Last() const { return Items(Count() - 1); }
  int IndexOf(const TGraphObject* Item) const;
  bool Contains(const TGraphObject* Item) const { return fMembers.count(Item) != 0; }

  // Appends Item; an item already in the list only gives its index.
  int Add(TGraphObject* Item);
  // Inserts Item at Index; an item already in the list is moved there.
  void Insert(int Index, TGraphObject* Item);
  // Remove and Extract take Item out when present and give its former index, else -1.
  int Remove(TGraphObject* Item);
  int Extract(TGraphObject* Item) { return Remove(Item); }
  void Delete(int Index);
  void Exchange(int I, int J);
  void Move(int CurIndex, int NewIndex);
  // Deletes the last entry until the list is empty.
  void Clear();
  // Puts New in Old's place without a notification; the index, or -1 when Old is not listed.
  int PutInPlace(TGraphObject* Old, TGraphObject* New);
  void Reserve(std::size_t n) { fItems.reserve(n); fMembers.reserve(n); }

  std::vector<TGraphObject*>::const_iterator begin() const { return fItems.begin(); }
  std::vector<TGraphObject*>::const_iterator end() const { return fItems.end(); }

  TChangeEvent OnChange;

private:
  void CheckIndex(int Index) const;
  // Takes every entry out, or puts a taken set back, without notifications (a load that must be
  // able to undo itself).
  std::vector<TGraphObject*> TakeAll();
  void PutAll(std::vector<TGraphObject*> Items);
  friend class TSimpleGraph;
  void Notify(TGraphObject* Item, TGraphObjectListAction Action);

  std::vector<TGraphObject*> fItems;
  std::unordered_set<const TGraphObject*> fMembers;
};

// ---------------------------------------------------------------- objects

class TGraphObject {
public:
  virtual ~TGraphObject();
  TGraphObject(const TGraphObject&) = delete;
  TGraphObject& operator=(const TGraphObject&) = delete;

  static const TGraphObjectClass* ClassInfo();
  virtual const TGraphObjectClass* ClassType() const = 0;
  bool InheritsFrom(const TGraphObjectClass* Cls) const { return ClassType()->InheritsFrom(Cls); }

  TSimpleGraph& Owner() const { return fOwner; }
  std::uint32_t ID() const { return fID; }
  std::uint32_t OldID() const { return fOldID; }
  TGraphObjectState State() const { return fState; }
  bool IsLink() const { return fIsLink; }

  const std::string& Text() const { return fText; }
  // A different text is stored, laid out again and reported as a change of the diagram.
  void SetText(const std::string& Value);
  const TGraphBrush& Brush() const { return fBrush; }
  void SetBrush(const TGraphBrush& Value);
  const TGraphPen& Pen() const { return fPen; }
  void SetPen(const TGraphPen& Value);
  const TGraphFont& Font() const { return fFont; }
  // A font of its own: ParentFont becomes False.
  void SetFont(const TGraphFont& Value);
  bool ParentFont() const { return fParentFont; }
  void SetParentFont(bool Value);
  bool Visible() const { return fVisible; }
  void SetVisible(bool Value);
  std::int32_t Tag() const { return fTag; }
  void SetTag(std::int32_t Value) { fTag = Value; }
  bool Selected() const { return fSelected; }
  void SetSelected(bool Value);
  bool Dragging() const { return fDragging; }
  void SetDragging(bool Value);
  std::int32_t PartyID() const { return fPartyID; }
  void SetPartyID(std::int32_t Value) { fPartyID = Value; }
  bool ShowDOB() const { return fShowDOB; }
  void SetShowDOB(bool Value);
  std::int32_t ItemID() const { return fItemID; }
  void SetItemID(std::int32_t Value) { fItemID = Value; }
  std::int32_t MSShapeNo() const { return fMSShapeNo; }
  void SetMSShapeNo(std::int32_t Value) { fMSShapeNo = Value; }

  // In state osNone and visible (or the graph shows hidden objects).
  bool Showing() const;
  // The index in the graph's Objects (0 is drawn first); setting a value below 0 or not below the
  // count moves the object to the end.
  int ZOrder() const;
  void SetZOrder(int Value);
  void BringToFront();
  void SendToBack();

  virtual TRect BoundsRect() const = 0;

  // Copies Text, Brush, Pen, Font, ParentFont, Visible and Tag (not the IDs, PartyID, ShowDOB or
  // ItemID), inside one update of the graph.
  virtual void Assign(const TGraphObject& Source);
  // Replaces this object by a new one of AnotherClass (see TSimpleGraph::SwapObject). This object
  // is destroyed on success.
  bool ConvertTo(const TGraphObjectClass* AnotherClass);
  // Destroys the object (it leaves Objects first, with the consequences of that).
  void Free();

  // One component stream of the object, appended to Out.
  void SaveToStream(std::string& Out);
  // Reads one component stream at the reader's position into the object.
  void LoadFromStream(TCompReader& Reader);

  // Virtual steps that the GUI layer extends.
  virtual void SettleAfterLoad() {}
  virtual void RenumberRefs(int /*StartIndex*/) {}
  virtual bool BindRefs() { return true; }
  virtual bool SwapRef(TGraphObject* /*Old*/, TGraphObject* /*New*/) { return true; }
  // Flag True: the diagram changed; False: only its look. Nothing unless the state is osNone.
  virtual void ReportChange(bool Flag);
  virtual void RelayoutText(bool /*Full*/, int /*dx*/, int /*dy*/) {}

protected:
  TGraphObject(TSimpleGraph& Owner, bool IsLink);

  // The object's "G." properties in stored order; ReadProperty sets the property Name (without
  // "G.") and answers false for a name the class does not have.
  virtual void WriteProperties(TCompWriter& W, const std::string& StoredText) const;
  virtual bool ReadProperty(std::string_view Name, TCompReader& R);
  virtual void AssignFields(const TGraphObject& Source);

  void EnterState(TGraphObjectState Value);
  void AdoptGraphFont();
  void OnStyleEdit(bool FontChanged);

  std::uint32_t fID = 0;
  std::uint32_t fOldID = 0;
  TSimpleGraph& fOwner;
  TGraphBrush fBrush;
  TGraphPen fPen;
  std::string fText;
  TGraphFont fFont;
  bool fParentFont = true;
  std::int32_t fTag = 0;
  bool fVisible = true;
  bool fSelected = false;
  bool fDragging = false;
  TGraphObjectState fState = osCreating;
  bool fIsLink;
  bool InSyncFont = false;
  std::int32_t fPartyID = 0;
  bool fShowDOB = false;
  std::int32_t fItemID = 0;
  std::int32_t fMSShapeNo = 0;

  friend class TSimpleGraph;
};

class TGraphLink : public TGraphObject {
  ZQ_GRAPH_CLASS(TGraphLink)
public:
  explicit TGraphLink(TSimpleGraph& Owner);
  ~TGraphLink() override;

  TGraphNode* FromNode() const { return fFromNode; }
  TGraphNode* ToNode() const { return fToNode; }
  // Ignored for none, the current node or the link's other node; does not check IsValidLink.
  void SetFromNode(TGraphNode* Value);
  void SetToNode(TGraphNode* Value);
  std::uint32_t FromNodeID() const { return FromNodeID_; }
  std::uint32_t ToNodeID() const { return ToNodeID_; }
  TLinkKind Kind() const { return fKind; }
  void SetKind(TLinkKind Value);
  int ArrowSize() const { return fArrowSize; }
  void SetArrowSize(int Value);
  bool TryPlain() const { return fTryPlain; }
  void SetTryPlain(bool Value);
  TPoint StartPt() const { return fStartPt; }
  TPoint EndPt() const { return fEndPt; }
  // Swaps the two nodes and their IDs.
  void Reverse();

  // The rectangle spanned by the end points.
  TRect BoundsRect() const override;
  // Recomputes the end points, angle and text from the nodes (the graph's link layout hook; the
  // headless graph has none).
  virtual void RecalcLinkPoints();
  // The direction from the from-node's centre to the to-node's centre (radians, y downwards).
  long double Angle() const { return fAngle; }
  // The anchor of the text (the middle of the line), the text as it fits, and the rectangle the
  // text covers (all-zero when no text shows).
  TPoint GetTextCenter() const { return TextCenter; }
  const std::string& GetTextToShow() const { return TextToShow; }
  TRect TextRegion() const { return fTextRegion; }
  // Set by the layout of the GUI layer.
  void SetLinkPoints(TPoint Start, TPoint End, long double Angle);
  void SetLabel(TPoint Center, std::string Shown, TRect Region);
  void RelayoutText(bool Full, int dx, int dy) override;
  // A link that settles (made or read) computes its points.
  void SettleAfterLoad() override { RecalcLinkPoints(); }

  void RenumberRefs(int StartIndex) override;
  bool BindRefs() override;
  bool SwapRef(TGraphObject* Old, TGraphObject* New) override;
  void ReportChange(bool Flag) override;

protected:
  void WriteProperties(TCompWriter& W, const std::string& StoredText) const override;
  bool ReadProperty(std::string_view Name, TCompReader& R) override;
  void AssignFields(const TGraphObject& Source) override;

private:
  // Stores the node references and keeps the nodes' link lists in step.
  void SetNodes(TGraphNode* From, TGraphNode* To);

  TGraphNode* fFromNode = nullptr;
  TGraphNode* fToNode = nullptr;
  TLinkKind fKind = lkDirected;
  TPoint fStartPt;
  TPoint fEndPt;
  int fArrowSize = 4;
  long double fAngle = 0;
  bool fTryPlain = true;
  TPoint TextCenter;
  std::string TextToShow;
  TRect fTextRegion;
  std::uint32_t FromNodeID_ = 0;
  std::uint32_t ToNodeID_ = 0;

  friend class TGraphNode;
  friend class TSimpleGraph;
};

class TGraphNode : public TGraphObject {
public:
  static const TGraphObjectClass* ClassInfo();
  ~TGraphNode() override;

  // The stored coordinates times the graph's ScaleCoeff, rounded (halves to even).
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int Value);
  void SetTop(int Value);
  void SetWidth(int Value);
  void SetHeight(int Value);
  // The stored (unscaled) fields.
  int StoredLeft() const { return fLeft; }
  int StoredTop() const { return fTop; }
  int StoredWidth() const { return fWidth; }
  int StoredHeight() const { return fHeight; }
  // Width and height are raised to the graph's MinNodeSize and the graph is asked first; the
  // values are stored as given (not divided by ScaleCoeff).
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const override;
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment Value);
  int Margin() const { return fMargin; }
  void SetMargin(int Value);
  const TGraphPicture& Background() const { return fBackground; }
  void SetBackground(const TGraphPicture& Value);
  TRect TextRect() const { return fTextRect; }

  // The links whose from-node or to-node this node is.
  const std::vector<TGraphLink*>& Links() const { return fLinks; }
  // How the first link (in Objects order) between this node and Node joins them.
  TQueryLinkResult QueryLinkTo(const TGraphNode* Node) const;

  // Runs after SetBounds and when the object settles: the attached links recompute their points
  // and the text is laid out again.
  virtual void AfterResize(int dx, int dy, int dWidth, int dHeight);
  // The text area relative to the node's top-left corner: (Margin, Margin, W - Margin,
  // H - Margin); shaped nodes narrow it.
  virtual TRect TextBox() const;
  // (Margin, Margin, W - Margin, H - Margin): the text area of a node without a shape of its own.
  TRect MarginBox() const;
  // The corners of a polygonal node, kept by the GUI layer's shapes (empty for other nodes).
  const std::vector<TPoint>& Vertices() const { return fVertices; }
  void SetVertices(std::vector<TPoint> Value) { fVertices = std::move(Value); }
  // The text rectangle in graph coordinates, measured through the graph's text metrics; the
  // all-zero rectangle for an empty text or when the graph has no metrics.
  TRect MeasureTextBox() const;

  // ---- node text (composition only; measuring and drawing belong to the host)
  // The mini-HTML of a node text: heading line, birth-date lines, further lines.
  std::string ComposeNodeMarkup(std::string_view Text) const;
  // The heading line, and the birth-date lines with the further lines.
  void GetLinedText(std::string_view Text, std::string& Line1, std::string& Line2) const;
  // The plain text: tags dropped, then heading, birth-date lines and further lines.
  std::string GetFullText(std::string_view Text) const;
  // CR LF + date (+ CR LF + age word + " " + age) for a node with ShowDOB whose party has a
  // birth date; empty otherwise.
  std::string BirthDatePart() const;

  void SettleAfterLoad() override;
  void RelayoutText(bool Full, int dx, int dy) override;

protected:
  explicit TGraphNode(TSimpleGraph& Owner);
  void WriteProperties(TCompWriter& W, const std::string& StoredText) const override;
  bool ReadProperty(std::string_view Name, TCompReader& R) override;
  void AssignFields(const TGraphObject& Source) override;

  int fLeft = 0;
  int fTop = 0;
  int fWidth = 0;
  int fHeight = 0;
  TAlignment fAlignment = taCenter;
  int fMargin = 4;
  TGraphPicture fBackground;
  TRect fTextRect;
  std::vector<TPoint> fVertices;

private:
  // The translated (or masked) text split at its first carriage return.
  void SplitText(std::string_view Text, std::string& First, std::string& Rest) const;

  std::vector<TGraphLink*> fLinks;
  friend class TGraphLink;
};

class TPolygonalNode : public TGraphNode {
public:
  static const TGraphObjectClass* ClassInfo();

protected:
  using TGraphNode::TGraphNode;
};

#define ZQ_GRAPH_LEAF(Cls, Base)                           \
  class Cls : public Base {                                \
    ZQ_GRAPH_CLASS(Cls)                                    \
  public:                                                  \
    explicit Cls(TSimpleGraph& Owner) : Base(Owner) {}     \
  };

ZQ_GRAPH_LEAF(TTriangularNode, TPolygonalNode)
ZQ_GRAPH_LEAF(TRhomboidalNode, TPolygonalNode)
ZQ_GRAPH_LEAF(TPentagonalNode, TPolygonalNode)
ZQ_GRAPH_LEAF(TRectangularNode, TGraphNode)
ZQ_GRAPH_LEAF(TRoundRectangularNode, TGraphNode)
ZQ_GRAPH_LEAF(TEllipticNode, TGraphNode)
ZQ_GRAPH_LEAF(TStopEllipticNode, TEllipticNode)

// The text of a table node, parsed: "Title;Label|Value;Label;...~Footer". The body is the part
// before the first "~", the footer the part after it; body items are separated by ";", the first
// is the title, each further one a row whose label is the part before its first "|" and whose
// value is the rest.
struct TTableRow {
  std::string Label;
  std::string Value;
  bool HasValue = false;
  bool operator==(const TTableRow&) const = default;
};

struct TTableNodeText {
  std::string Title;
  std::vector<TTableRow> Rows;
  std::string Footer;
  bool HasFooter = false;
  bool operator==(const TTableNodeText&) const = default;

  static TTableNodeText Parse(std::string_view Text);
  // The text that Parse reads back as this value.
  std::string Compose() const;
};

class TTableNode : public TGraphNode {
  ZQ_GRAPH_CLASS(TTableNode)
public:
  explicit TTableNode(TSimpleGraph& Owner) : TGraphNode(Owner) {}
  using TGraphNode::GetFullText;
  // Title, then per row CR LF and the label (with TAB "|" value when the row has one), then CR LF
  // and the footer when there is one. The body is translated; the footer is not.
  std::string GetFullText() const;
};

// ---------------------------------------------------------------- the graph

class TSimpleGraph {
public:
  using TNotifyEvent = std::function<void(TSimpleGraph& Graph)>;
  using TGraphNotifyEvent = std::function<void(TSimpleGraph& Graph, TGraphObject* Object)>;
  using TCanMoveResizeNodeEvent =
      std::function<void(TSimpleGraph& Graph, TGraphNode* Node, int& NewLeft, int& NewTop,
                         int& NewWidth, int& NewHeight, bool& CanMove, bool& CanResize)>;
  using TCanLinkNodesEvent =
      std::function<void(TSimpleGraph& Graph, TGraphNode* FromNode, TGraphNode* ToNode, bool& CanLink)>;

  TSimpleGraph();
  virtual ~TSimpleGraph();
  TSimpleGraph(const TSimpleGraph&) = delete;
  TSimpleGraph& operator=(const TSimpleGraph&) = delete;

  // ---- objects
  TGraphObjectList& Objects() { return fObjects; }
  const TGraphObjectList& Objects() const { return fObjects; }
  TGraphObjectList& SelectedObjects() { return fSelectedObjects; }
  const TGraphObjectList& SelectedObjects() const { return fSelectedObjects; }
  // The count, or with a class the number of objects of that class or a derived one.
  int ObjectsCount(const TGraphObjectClass* Cls = nullptr) const;
  int SelectedObjectsCount(const TGraphObjectClass* Cls = nullptr) const;

  // A new object of Cls in state osCreating (not yet in Objects); its first state change adds it.
  TGraphObject* CreateObject(const TGraphObjectClass* Cls);
  // A node (DefaultNodeClass when Cls is none) with the given bounds, in state osNone.
  TGraphNode* InsertNode(const TRect& Bounds, const TGraphObjectClass* Cls = nullptr);
  // The same without bounds: the node is 0 by 0 at (0, 0).
  TGraphNode* InsertNodeUnsized(const TGraphObjectClass* Cls = nullptr);
  // A link (DefaultLinkClass when Cls is none) between two nodes, in state osNone; none when
  // IsValidLink refuses the pair.
  TGraphLink* InsertLink(TGraphNode* From, TGraphNode* To, const TGraphObjectClass* Cls = nullptr);

  // Both nodes given and different, and no link joins them unless Link already joins exactly
  // FromNode to ToNode.
  bool IsValidLink(const TGraphLink* Link, const TGraphNode* FromNode, const TGraphNode* ToNode) const;
  TGraphObject* ObjectWithID(std::uint32_t ID, const TGraphObjectClass* Cls = nullptr) const;
  // Among the objects from the last down to StartIndex, the first of Cls whose stored ID is OldID.
  TGraphObject* ObjectWithStoredID(int StartIndex, std::uint32_t OldID,
                                   const TGraphObjectClass* Cls = nullptr) const;
  // Base, or the first value after it that no object in Objects has (Except left out).
  std::uint32_t NextFreeID(std::uint32_t Base, const TGraphObject* Except = nullptr) const;

  // Replaces Old by a new object of NewClass (same kind only), keeping its place, references,
  // ID, PartyID, ItemID and ShowDOB.
  bool SwapObject(TGraphObject* Old, const TGraphObjectClass* NewClass);

  void BeginUpdate() { ++UpdateCount; }
  bool Updating() const { return UpdateCount > 0; }
  void EndUpdate();
  // Destroys every object; Modified becomes False.
  void Clear();
  bool Modified() const { return fModified; }
  void SetModified(bool Value) { fModified = Value; }

  // The union of the bounds of all visible objects (GraphBounds) or of the visible selected ones
  // (SelectionBounds); the all-zero rectangle when there is none.
  TRect GraphBounds() const { return ObjectsExtent(false); }
  TRect SelectionBounds() const { return ObjectsExtent(true); }

  // ---- settings
  const TGraphFont& Font() const { return fFont; }
  // Every object with ParentFont takes the new font.
  void SetFont(const TGraphFont& Value);
  bool ShowHiddenObjects() const { return fShowHiddenObjects; }
  void SetShowHiddenObjects(bool Value);
  int MinNodeSize() const { return fMinNodeSize; }
  void SetMinNodeSize(int Value) { fMinNodeSize = std::uint16_t(Value); }
  bool FreezeTopLeft() const { return fFreezeTopLeft; }
  void SetFreezeTopLeft(bool Value) { fFreezeTopLeft = Value; }
  TGraphCommandMode CommandMode() const { return fCommandMode; }
  TGraphMouseState MouseState() const { return fState; }
  const TGraphObjectClass* DefaultNodeClass() const { return fDefaultNodeClass; }
  void SetDefaultNodeClass(const TGraphObjectClass* Value) { fDefaultNodeClass = Value; }
  const TGraphObjectClass* DefaultLinkClass() const { return fDefaultLinkClass; }
  void SetDefaultLinkClass(const TGraphObjectClass* Value) { fDefaultLinkClass = Value; }
  // Set by the GUI control when it has a window; objects read into a graph without one stay in
  // state osReading.
  bool HasParentWindow() const { return fHasParentWindow; }
  void SetHasParentWindow(bool Value) { fHasParentWindow = Value; }

  // ---- file and clipboard
  // The signature, then every object; clears Modified.
  void SaveToStream(std::string& Out);
  // Replaces the graph's objects by a whole diagram read from Data; Modified is False afterwards.
  // When the data is damaged the error is raised and the graph keeps the objects, selection and
  // Modified flag it had before.
  void LoadFromStream(std::string_view Data);
  void SaveToFile(const std::string& FileName);
  void LoadFromFile(const std::string& FileName);
  // Saves with every node text replaced by its mini-HTML. On success the graph keeps the HTML
  // texts; when the save fails every text is put back.
  void SaveToImportFile(const std::string& FileName);
  // The clipboard bytes of the selected objects (in selection order) or of all objects.
  std::string CopyToClipboard(bool Selection);
  // False when the clipboard holds nothing in the diagram format (Data empty); otherwise reads
  // the objects, selects exactly them and answers True. When the data is damaged the graph is
  // left as it was and the error is raised.
  bool PasteFromClipboard(const std::optional<std::string>& Data);

  // ---- node text
  // The text after the English/French table (Algorithms of the node text).
  std::string TranslateText(std::string_view Text) const;
  // The birth date of a participant from PartiesBirthday (0 when none) and whether its age shows.
  TDateTime GetDOB(std::int32_t PartyID, bool& ShowAge) const;
  // HTML font sizes by the graph's font height.
  int HeadingTextSize() const;
  int RowTextSize() const;
  int BodyTextSize() const;

  // ---- fields the host sets directly
  double ScaleCoeff = 1.0;
  // Lines "party|birth date as a day number with '.'|1 to show the age".
  std::unique_ptr<TStringList> PartiesBirthday;
  bool fDrawText = true;
  bool fDrawBody = true;
  bool fImportedMap = false;
  std::string tlAge;
  std::string tlShortDateMask;
  // Eight pairs (English text, French text).
  std::array<std::pair<std::string, std::string>, 8> EnFrText;
  bool UseFrenchLanguage = false;
  bool KeepConfidential = false;
  std::string KeepConfidentialPsw;
  TStringList Log;
  // Measures the mini-HTML of node texts; none on a headless graph.
  ITextMetrics* TextMetrics = nullptr;

  // ---- events
  TGraphNotifyEvent OnObjectInsert;
  TGraphNotifyEvent OnObjectRemove;
  TGraphNotifyEvent OnObjectSelect;
  TNotifyEvent OnGraphChange;
  TCanMoveResizeNodeEvent OnCanMoveResizeNode;
  TCanLinkNodesEvent OnCanLinkNodes;

  // Plain settings of the control (their behaviour belongs to the GUI layer).
  int GridSize = 8;
  TColor GridColor = clGray;
  bool ShowGrid = true;
  bool SnapToGrid = true;
  bool HideSelection = false;
  bool LockNodes = false;
  TColor MarkerColor = clBlack;
  int MarkerSize = 3;
  int Zoom = 100;
  int ZoomMin = 10;
  int ZoomMax = 1000;
  std::uint8_t ZoomStep = 25;
  bool DefaultKeyMap = true;
  TGraphCommandModeLinkType CommandModeLinkType = ltNodes;

protected:
  virtual void NotifyGraphChanged();
  virtual void NotifyObjectAdded(TGraphObject* Object);
  virtual void NotifyObjectDeleted(TGraphObject* Object);
  virtual void NotifySelectionOf(TGraphObject* Object);
  virtual void AskReshapeAllowed(TGraphNode* Node, int& ALeft, int& ATop, int& AWidth, int& AHeight,
                                 bool& CanMove, bool& CanResize);
  virtual bool AskLinkAllowed(TGraphNode* FromNode, TGraphNode* ToNode);
  // Hooks of the GUI layer: scroll ranges and repainting.
  virtual void RecalcScrollRanges() {}
  virtual void Invalidate() {}
  // Hooks of the GUI layer's geometry: a node's bounds changed (run before its links are
  // recomputed), the text area of a node relative to its top-left corner, a link's end points
  // and angle, and a link's text layout (Full: laid out anew; else shifted by dx, dy).
  virtual void NodeReshaped(TGraphNode& /*Node*/, int /*dx*/, int /*dy*/, int /*dWidth*/, int /*dHeight*/) {}
  virtual TRect NodeTextBox(const TGraphNode& Node) const { return Node.MarginBox(); }
  virtual void LayoutLinkPoints(TGraphLink& /*Link*/) {}
  virtual void LayoutLinkText(TGraphLink& /*Link*/, bool /*Full*/, int /*dx*/, int /*dy*/) {}

  // The mouse state and command mode as the GUI layer's editing sets them.
  void StoreMouseState(TGraphMouseState Value) { fState = Value; }
  void StoreCommandMode(TGraphCommandMode Value) { fCommandMode = Value; }

  void LoadObjectSet(TBufReadFile& Stream);
  void StoreObjectSet(std::string& Out, bool SelectedOnly);

private:
  void HandleObjectChange(TGraphObject* Object, bool Flag);
  void HandleListChange(TGraphObjectList& Sender, TGraphObject* Object, TGraphObjectListAction Action);
  void HandleSelectionChange(TGraphObjectList& Sender, TGraphObject* Object,
                             TGraphObjectListAction Action);
  void AllowNodeReshape(TGraphNode* Node, int& ALeft, int& ATop, int& AWidth, int& AHeight,
                        bool& CanMove, bool& CanResize);
  void DestroyObject(TGraphObject* Object);
  void LoadOneObject(TBufReadFile& Stream);
  TRect ObjectsExtent(bool SelectedOnly) const;
  std::string ConfidentialKeyText() const;
  // The ID index of the objects in Objects.
  void IndexID(TGraphObject* Object, bool Add);
  // Gives a listed object NextFreeID(Base) with its own ID left out of the search.
  void ReassignID(TGraphObject* Object, std::uint32_t Base);

  TGraphObjectList fObjects;
  TGraphObjectList fSelectedObjects;
  std::unordered_map<TGraphObject*, std::unique_ptr<TGraphObject>> fOwned;
  std::unordered_map<std::uint32_t, std::vector<TGraphObject*>> fByID;
  // Every ID from 1 up to (not including) this one is taken.
  std::uint32_t fFreeHint = 1;
  // While a set of objects is read: stored ID -> the last node read with it, for the objects from
  // fStoredIDStart on.
  const std::unordered_map<std::uint32_t, TGraphObject*>* fStoredIDs = nullptr;
  int fStoredIDStart = -1;

  TGraphFont fFont;
  bool fShowHiddenObjects = false;
  bool fFreezeTopLeft = false;
  std::uint16_t fMinNodeSize = 16;
  bool fModified = false;
  TGraphMouseState fState = gsNone;
  TGraphCommandMode fCommandMode = cmEdit;
  const TGraphObjectClass* fDefaultNodeClass = nullptr;
  const TGraphObjectClass* fDefaultLinkClass = nullptr;
  bool fHasParentWindow = false;
  bool fDestroying = false;
  bool fClearing = false;
  bool fInRefScan = false;
  int UpdateCount = 0;
  bool GraphModified = false;
  bool IgnoreNotification = false;

  friend class TGraphObject;
  friend class TGraphLink;
  friend class TGraphNode;
};

// ---------------------------------------------------------------- class registries

// Registers the diagram classes (the link class TGraphLink; the node classes TRectangularNode,
// TRoundRectangularNode, TTableNode, TEllipticNode, TTriangularNode, TRhomboidalNode,
// TPentagonalNode, TStopEllipticNode, in this order); DoneSimpleGraph unregisters them.
void InitSimpleGraph();
void DoneSimpleGraph();

// A class is appended once; it can then be found by its stored name.
void RegisterNodeClass(const TGraphObjectClass* Cls);
void UnregisterNodeClass(const TGraphObjectClass* Cls);
int NodeClassCount();
const TGraphObjectClass* NodeClasses(int Index);
void RegisterLinkClass(const TGraphObjectClass* Cls);
void UnregisterLinkClass(const TGraphObjectClass* Cls);
int LinkClassCount();
const TGraphObjectClass* LinkClasses(int Index);
// The registered class with that stored name (exact), or none.
const TGraphObjectClass* FindGraphClass(std::string_view Name);

}  // namespace zq
