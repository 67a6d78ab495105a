// The diagram file and clipboard format.
//
//   file:      "0.GS" | N (Int32) | N object records
//   clipboard: N (Int32) | N object records
//   record:    L (Int32, 1..256) | class name | 0 | the object's component stream
//
// The component stream of one object holds the properties of a wrapper component named
// "TGraphStreamableObject": "ID", the object's own properties under "G." ("G.Text",
// "G.Brush.Color", ...), then "PartyID", "ShowDOB" and "ItemID". A property is written only when
// it differs from its default (see WriteProperties).
//
// Reading never goes past the loaded bytes: the object count is checked against the bytes left
// before anything is reserved, each class-name length and every length inside a component stream
// likewise. A failed load or paste leaves the graph as it was.
#include <cerrno>
#include <cstring>

#include "charts/SimpleGraph.h"
#include "charts/ZQGraphIdents.h"
#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQfnCryptUtils2.h"
#include "platform/ZQFiles.h"
#include "platform/ZQStrings.h"

namespace zq {
namespace {

constexpr std::string_view kWrapperClass = "TGraphStreamableObject";
// The smallest object record: L, a one-character name and its zero byte, "TPF0", an empty class
// name and component name, and the two list ends.
constexpr std::int64_t kMinRecordSize = 4 + 2 + 4 + 1 + 1 + 1 + 1;

// The three constant texts mixed into the key of a confidential graph (13, 13 and 22
// characters). A diagram saved confidentially opens only with the same constants.
constexpr std::string_view kKeyPrefix = "Pw7#GraphKeyA";
constexpr std::string_view kKeySuffix = "mQ2!NodeSalt9";
constexpr std::string_view kKeyMask = "LinkMask$Diagram-2026x";
static_assert(kKeyPrefix.size() == 13 && kKeySuffix.size() == 13 && kKeyMask.size() == 22);

[[noreturn]] void BadValue(const TCompReader& R) {
  throw EReadError(kInvalidPropertyValue, std::int64_t(R.Position()));
}

std::int32_t ReadInt32(TCompReader& R) {
  const std::int64_t v = R.ReadInteger();
  if (v < INT32_MIN || v > INT32_MAX) BadValue(R);
  return std::int32_t(v);
}

// A 32-bit unsigned value, also when a writer stored it as a negative 32-bit integer.
std::uint32_t ReadUInt32(TCompReader& R) {
  const std::int64_t v = R.ReadInteger();
  if (v < INT32_MIN || v > std::int64_t(UINT32_MAX)) BadValue(R);
  return std::uint32_t(v);
}

// An enumeration member by its identifier.
std::int64_t ReadEnum(TCompReader& R, TIdentKind Kind) {
  const std::string ident = R.ReadIdent();
  const auto v = ValueOfIdent(Kind, ident);
  if (!v) BadValue(R);
  return *v;
}

// A colour or a character set: an identifier when it has one, else an integer.
std::int64_t ReadIdentOrInt(TCompReader& R, TIdentKind Kind) {
  if (R.NextValueType() == TValueType::vaIdent) return ReadEnum(R, Kind);
  return ReadInt32(R);
}

void WriteIdentOrInt(TCompWriter& W, TIdentKind Kind, std::int64_t Value) {
  const std::string_view ident = IdentOfValue(Kind, Value);
  if (!ident.empty())
    W.WriteIdent(ident);
  else
    W.WriteInteger(Value);
}

void WriteEnum(TCompWriter& W, TIdentKind Kind, std::int64_t Value) {
  const std::string_view ident = IdentOfValue(Kind, Value);
  if (ident.empty()) throw EStreamError(kInvalidPropertyValue);
  W.WriteIdent(ident);
}

void Prop(TCompWriter& W, std::string_view Name) { W.WriteShortStr(Name); }

bool StartsWithText(std::string_view S, std::string_view Prefix) {
  return S.size() >= Prefix.size() && SameText(S.substr(0, Prefix.size()), Prefix);
}

}  // namespace

// ---------------------------------------------------------------- object properties

void TGraphObject::WriteProperties(TCompWriter& W, const std::string& StoredText) const {
  if (!StoredText.empty()) {
    Prop(W, "G.Text");
    W.WriteText(StoredText);
  }
  if (fBrush.Color != clWhite) {
    Prop(W, "G.Brush.Color");
    WriteIdentOrInt(W, TIdentKind::Color, fBrush.Color);
  }
  if (fBrush.Style != bsSolid) {
    Prop(W, "G.Brush.Style");
    WriteEnum(W, TIdentKind::BrushStyle, fBrush.Style);
  }
  if (fPen.Color != clBlack) {
    Prop(W, "G.Pen.Color");
    WriteIdentOrInt(W, TIdentKind::Color, fPen.Color);
  }
  if (fPen.Mode != pmCopy) {
    Prop(W, "G.Pen.Mode");
    WriteEnum(W, TIdentKind::PenMode, fPen.Mode);
  }
  if (fPen.Style != psSolid) {
    Prop(W, "G.Pen.Style");
    WriteEnum(W, TIdentKind::PenStyle, fPen.Style);
  }
  if (fPen.Width != 1) {
    Prop(W, "G.Pen.Width");
    W.WriteInteger(fPen.Width);
  }
  if (!fParentFont) {
    Prop(W, "G.Font.Charset");
    WriteIdentOrInt(W, TIdentKind::Charset, fFont.Charset);
    Prop(W, "G.Font.Color");
    WriteIdentOrInt(W, TIdentKind::Color, fFont.Color);
    Prop(W, "G.Font.Height");
    W.WriteInteger(fFont.Height);
    if (!fFont.Name.empty()) {
      Prop(W, "G.Font.Name");
      W.WriteText(fFont.Name);
    }
    if (fFont.Orientation != 0) {
      Prop(W, "G.Font.Orientation");
      W.WriteInteger(fFont.Orientation);
    }
    if (fFont.Pitch != fpDefault) {
      Prop(W, "G.Font.Pitch");
      WriteEnum(W, TIdentKind::FontPitch, fFont.Pitch);
    }
    Prop(W, "G.Font.Style");
    std::vector<std::string_view> members;
    for (int bit = 0; bit < 4; ++bit)
      if (fFont.Style & (1 << bit)) members.push_back(IdentOfValue(TIdentKind::FontStyle, bit));
    W.WriteSet(members);
    if (fFont.Quality != fqDefault) {
      Prop(W, "G.Font.Quality");
      WriteEnum(W, TIdentKind::FontQuality, fFont.Quality);
    }
    Prop(W, "G.ParentFont");
    W.WriteBoolean(false);
  }
  if (!fVisible) {
    Prop(W, "G.Visible");
    W.WriteBoolean(false);
  }
  if (fTag != 0) {
    Prop(W, "G.Tag");
    W.WriteInteger(fTag);
  }
}

bool TGraphObject::ReadProperty(std::string_view Name, TCompReader& R) {
  if (SameText(Name, "Text")) {
    fText = R.ReadText();
  } else if (SameText(Name, "Brush.Color")) {
    fBrush.Color = TColor(ReadIdentOrInt(R, TIdentKind::Color));
  } else if (SameText(Name, "Brush.Style")) {
    fBrush.Style = TBrushStyle(ReadEnum(R, TIdentKind::BrushStyle));
  } else if (SameText(Name, "Pen.Color")) {
    fPen.Color = TColor(ReadIdentOrInt(R, TIdentKind::Color));
  } else if (SameText(Name, "Pen.Mode")) {
    fPen.Mode = TPenMode(ReadEnum(R, TIdentKind::PenMode));
  } else if (SameText(Name, "Pen.Style")) {
    fPen.Style = TPenStyle(ReadEnum(R, TIdentKind::PenStyle));
  } else if (SameText(Name, "Pen.Width")) {
    fPen.Width = ReadInt32(R);
  } else if (StartsWithText(Name, "Font.")) {
    const std::string_view f = Name.substr(5);
    if (SameText(f, "Charset")) {
      const std::int64_t v = ReadIdentOrInt(R, TIdentKind::Charset);
      if (v < 0 || v > 255) BadValue(R);
      fFont.Charset = std::uint8_t(v);
    } else if (SameText(f, "Color")) {
      fFont.Color = TColor(ReadIdentOrInt(R, TIdentKind::Color));
    } else if (SameText(f, "Height")) {
      fFont.Height = ReadInt32(R);
    } else if (SameText(f, "Name")) {
      fFont.Name = R.ReadText();
    } else if (SameText(f, "Orientation")) {
      fFont.Orientation = ReadInt32(R);
    } else if (SameText(f, "Pitch")) {
      fFont.Pitch = TFontPitch(ReadEnum(R, TIdentKind::FontPitch));
    } else if (SameText(f, "Style")) {
      std::uint8_t style = 0;
      for (const std::string& m : R.ReadSet()) {
        const auto bit = ValueOfIdent(TIdentKind::FontStyle, m);
        if (!bit) BadValue(R);
        style |= std::uint8_t(1 << *bit);
      }
      fFont.Style = style;
    } else if (SameText(f, "Quality")) {
      fFont.Quality = TFontQuality(ReadEnum(R, TIdentKind::FontQuality));
    } else {
      return false;
    }
    // A font of its own, as any change of the font makes it.
    fParentFont = false;
  } else if (SameText(Name, "ParentFont")) {
    SetParentFont(R.ReadBoolean());
  } else if (SameText(Name, "Visible")) {
    fVisible = R.ReadBoolean();
  } else if (SameText(Name, "Tag")) {
    fTag = ReadInt32(R);
  } else {
    return false;
  }
  return true;
}

void TGraphLink::WriteProperties(TCompWriter& W, const std::string& StoredText) const {
  TGraphObject::WriteProperties(W, StoredText);
  if (fKind != lkDirected) {
    Prop(W, "G.Kind");
    WriteEnum(W, TIdentKind::LinkKind, fKind);
  }
  if (fArrowSize != 4) {
    Prop(W, "G.ArrowSize");
    W.WriteInteger(fArrowSize);
  }
  if (fFromNode) {
    Prop(W, "G.FromNode");
    W.WriteInteger(FromNodeID_);
  }
  if (fToNode) {
    Prop(W, "G.ToNode");
    W.WriteInteger(ToNodeID_);
  }
}

bool TGraphLink::ReadProperty(std::string_view Name, TCompReader& R) {
  if (SameText(Name, "Kind"))
    fKind = TLinkKind(ReadEnum(R, TIdentKind::LinkKind));
  else if (SameText(Name, "ArrowSize"))
    fArrowSize = ReadInt32(R);
  else if (SameText(Name, "FromNode"))
    FromNodeID_ = ReadUInt32(R);
  else if (SameText(Name, "ToNode"))
    ToNodeID_ = ReadUInt32(R);
  else
    return TGraphObject::ReadProperty(Name, R);
  return true;
}

void TGraphNode::WriteProperties(TCompWriter& W, const std::string& StoredText) const {
  TGraphObject::WriteProperties(W, StoredText);
  Prop(W, "G.Left");
  W.WriteInteger(fLeft);
  Prop(W, "G.Top");
  W.WriteInteger(fTop);
  Prop(W, "G.Width");
  W.WriteInteger(fWidth);
  Prop(W, "G.Height");
  W.WriteInteger(fHeight);
  if (fAlignment != taCenter) {
    Prop(W, "G.Alignment");
    WriteEnum(W, TIdentKind::Alignment, fAlignment);
  }
  if (fMargin != 4) {
    Prop(W, "G.Margin");
    W.WriteInteger(fMargin);
  }
  if (fBackground.HasGraphic()) {
    Prop(W, "G.Background.Data");
    std::string data;
    TCompWriter(data).WriteShortStr(fBackground.ClassName);
    data += fBackground.Data;
    W.WriteBinary(data);
  }
}

bool TGraphNode::ReadProperty(std::string_view Name, TCompReader& R) {
  if (SameText(Name, "Left")) {
    fLeft = ReadInt32(R);
  } else if (SameText(Name, "Top")) {
    fTop = ReadInt32(R);
  } else if (SameText(Name, "Width")) {
    fWidth = ReadInt32(R);
  } else if (SameText(Name, "Height")) {
    fHeight = ReadInt32(R);
  } else if (SameText(Name, "Alignment")) {
    fAlignment = TAlignment(ReadEnum(R, TIdentKind::Alignment));
  } else if (SameText(Name, "Margin")) {
    fMargin = ReadInt32(R);
  } else if (SameText(Name, "Background.Data")) {
    const std::size_t at = R.Position();
    const std::string data = R.ReadBinary();
    TCompReader inner(data);
    const std::string cls = inner.ReadShortStr();
    if (cls.empty()) {
      fBackground = {};
    } else {
      // Only the fixed picture classes are accepted; a file never chooses any other class.
      if (!IsPictureClass(cls)) throw EGraphStreamError(std::int64_t(at));
      fBackground.ClassName = cls;
      fBackground.Data = data.substr(inner.Position());
    }
  } else {
    return TGraphObject::ReadProperty(Name, R);
  }
  return true;
}

// ---------------------------------------------------------------- one object

void TGraphObject::SaveToStream(std::string& Out) {
  EnterState(osWriting);
  struct Guard {
    TGraphObject& o;
    ~Guard() { o.EnterState(osNone); }
  } guard{*this};
  // The text in memory is never enciphered: the stored form is made on the side.
  const std::string stored =
      fOwner.KeepConfidential ? EncryptStrPsw(fText, fOwner.ConfidentialKeyText()) : fText;
  TCompWriter w(Out);
  w.WriteSignature();
  w.WriteShortStr(kWrapperClass);
  w.WriteShortStr("");
  Prop(w, "ID");
  w.WriteInteger(fID);
  WriteProperties(w, stored);
  Prop(w, "PartyID");
  w.WriteInteger(fPartyID);
  Prop(w, "ShowDOB");
  w.WriteBoolean(fShowDOB);
  Prop(w, "ItemID");
  w.WriteInteger(fItemID);
  w.WriteListEnd();  // properties
  w.WriteListEnd();  // child components
}

void TGraphObject::LoadFromStream(TCompReader& R) {
  EnterState(osReading);
  struct Guard {
    TGraphObject& o;
    ~Guard() {
      if (o.fOwner.HasParentWindow()) o.EnterState(osNone);
    }
  } guard{*this};
  R.ReadSignature();
  R.ReadShortStr();  // the wrapper's class name
  R.ReadShortStr();  // the component name
  std::uint32_t id = 0;
  std::int32_t partyID = 0, itemID = 0;
  bool showDOB = false;
  while (!R.EndOfList()) {
    const std::size_t at = R.Position();
    const std::string name = R.ReadShortStr();
    if (SameText(name, "ID")) {
      id = ReadUInt32(R);
    } else if (SameText(name, "PartyID")) {
      partyID = ReadInt32(R);
    } else if (SameText(name, "ShowDOB")) {
      showDOB = R.ReadBoolean();
    } else if (SameText(name, "ItemID")) {
      itemID = ReadInt32(R);
    } else if (SameText(name, "Left") || SameText(name, "Top") || SameText(name, "Tag") ||
               SameText(name, "Name")) {
      R.SkipValue();  // the wrapper component's own properties: accepted and ignored
    } else if (!StartsWithText(name, "G.") || !ReadProperty(std::string_view(name).substr(2), R)) {
      throw EReadError("Property " + name + " does not exist", std::int64_t(at));
    }
  }
  if (!R.EndOfList()) throw EReadError(kInvalidStreamFormat, std::int64_t(R.Position()));
  fOldID = id;
  fOwner.ReassignID(this, id);
  fPartyID = partyID;
  fShowDOB = showDOB;
  fItemID = itemID;
  if (fOwner.KeepConfidential) SetText(DecryptStrPsw(fText, fOwner.ConfidentialKeyText()));
}

// ---------------------------------------------------------------- the graph

std::string TSimpleGraph::ConfidentialKeyText() const {
  return MakeConfidentialKey(kKeyPrefix, kKeySuffix, KeepConfidentialPsw, "", kKeyMask);
}

void TSimpleGraph::StoreObjectSet(std::string& Out, bool SelectedOnly) {
  const TGraphObjectList& list = SelectedOnly ? fSelectedObjects : fObjects;
  const std::vector<TGraphObject*> objects(list.begin(), list.end());
  const std::uint32_t n = std::uint32_t(objects.size());
  for (int i = 0; i < 4; ++i) Out.push_back(char(n >> (8 * i)));
  for (TGraphObject* o : objects) {
    const std::string_view cls = o->ClassType()->Name;
    const std::uint32_t l = std::uint32_t(cls.size() + 1);
    for (int i = 0; i < 4; ++i) Out.push_back(char(l >> (8 * i)));
    Out.append(cls);
    Out.push_back('\0');
    o->SaveToStream(Out);
  }
}

void TSimpleGraph::SaveToStream(std::string& Out) {
  Out.append(kGraphSignature);
  StoreObjectSet(Out, false);
  fModified = false;
}

void TSimpleGraph::LoadOneObject(TBufReadFile& Stream) {
  const std::int64_t at = Stream.Position();
  if (Stream.Remaining() < 4) throw EReadError(kStreamReadError, at);
  const std::int32_t l = Stream.ReadInt();
  if (l < 1 || l > 256 || l > Stream.Remaining()) throw EGraphStreamError(at);
  std::string bytes(std::size_t(l), '\0');
  Stream.ReadData(bytes.data(), l);
  const std::string name = bytes.substr(0, bytes.find('\0'));
  const TGraphObjectClass* cls = FindGraphClass(name);
  if (!cls) throw EClassNotFound("Class " + name + " not found", at);
  if (!cls->Make) throw EGraphStreamError(at);
  TGraphObject* o = CreateObject(cls);
  TCompReader r(Stream.Content(), std::size_t(Stream.Position()));
  try {
    o->LoadFromStream(r);
  } catch (...) {
    DestroyObject(o);
    throw;
  }
  Stream.SetPosition(std::int64_t(r.Position()));
}

void TSimpleGraph::LoadObjectSet(TBufReadFile& Stream) {
  BeginUpdate();
  const bool oldIgnore = IgnoreNotification;
  IgnoreNotification = true;
  struct Guard {
    TSimpleGraph& g;
    bool oldIgnore;
    ~Guard() {
      g.fStoredIDs = nullptr;
      g.fStoredIDStart = -1;
      g.IgnoreNotification = oldIgnore;
      g.EndUpdate();
    }
  } guard{*this, oldIgnore};

  const int m = fObjects.Count();
  const std::int64_t at = Stream.Position();
  if (Stream.Remaining() < 4) throw EReadError(kStreamReadError, at);
  const std::int32_t n = Stream.ReadInt();
  // A negative count, or more records than the bytes left can hold, is a damaged stream.
  if (n < 0 || n > Stream.Remaining() / kMinRecordSize) throw EGraphStreamError(at);
  if (n == 0) return;
  try {
    fObjects.Reserve(std::size_t(m) + std::size_t(n));
    for (std::int32_t i = 0; i < n; ++i) LoadOneObject(Stream);
  } catch (...) {
    // Take out what this read added; the objects that were there before stay untouched.
    fClearing = true;
    struct ClearGuard {
      bool& flag;
      ~ClearGuard() { flag = false; }
    } clearGuard{fClearing};
    while (fObjects.Count() > m) DestroyObject(fObjects.Last());
    throw;
  }

  // Links take the new IDs of the nodes read with them: stored ID -> the last node read with it.
  std::unordered_map<std::uint32_t, TGraphObject*> stored;
  for (int i = m; i < fObjects.Count(); ++i)
    if (fObjects[i]->InheritsFrom(TGraphNode::ClassInfo())) stored[fObjects[i]->fOldID] = fObjects[i];
  fStoredIDs = &stored;
  fStoredIDStart = m;
  for (int i = fObjects.Count() - 1; i >= m; --i) fObjects[i]->RenumberRefs(m);
  fStoredIDs = nullptr;
  fStoredIDStart = -1;

  // From the top down: settle each object's references or drop it (a link whose nodes are
  // missing, the same, or already linked).
  const std::vector<TGraphObject*> added(fObjects.begin() + m, fObjects.end());
  for (auto it = added.rbegin(); it != added.rend(); ++it) {
    TGraphObject* o = *it;
    if (!fOwned.count(o) || !fObjects.Contains(o)) continue;  // dropped along with another
    if (o->BindRefs())
      o->fOldID = 0;
    else
      DestroyObject(o);
  }
}

void TSimpleGraph::LoadFromStream(std::string_view Data) {
  // The objects held now are set aside untouched (out of both lists and the ID index) while the
  // new ones are read into the empty graph. On success they are destroyed, as clearing would; on
  // failure the new objects go and the old ones come back as they were.
  struct TAside {
    std::vector<TGraphObject*> objects, selected;
    std::unordered_map<std::uint32_t, std::vector<TGraphObject*>> byID;
    std::uint32_t freeHint;
    bool modified;
  } aside{fObjects.TakeAll(), fSelectedObjects.TakeAll(), std::move(fByID), fFreeHint, fModified};
  fByID.clear();
  fFreeHint = 1;
  auto dropAside = [&] {
    for (auto it = aside.objects.rbegin(); it != aside.objects.rend(); ++it) {
      TGraphObject* o = *it;
      o->fSelected = false;
      o->fState = osDestroying;  // no longer listed: nothing to tell anyone
      fOwned.erase(o);
    }
    aside.objects.clear();
  };

  BeginUpdate();
  try {
    if (Data.size() < kGraphSignature.size() || Data.substr(0, kGraphSignature.size()) != kGraphSignature)
      throw EGraphStreamError(0);
    auto f = TBufReadFile::FromBytes(std::string(Data), "diagram");
    f->SetPosition(std::int64_t(kGraphSignature.size()));
    LoadObjectSet(*f);
  } catch (...) {
    Clear();
    fObjects.PutAll(std::move(aside.objects));
    fSelectedObjects.PutAll(std::move(aside.selected));
    fByID = std::move(aside.byID);
    fFreeHint = aside.freeHint;
    GraphModified = false;
    EndUpdate();
    fModified = aside.modified;
    throw;
  }
  if (!aside.objects.empty()) {
    GraphModified = true;
    fState = gsNone;
    fCommandMode = cmEdit;
  }
  dropAside();
  EndUpdate();
  fModified = false;
}

void TSimpleGraph::SaveToFile(const std::string& FileName) {
  const bool wasModified = fModified;
  std::string bytes;
  try {
    SaveToStream(bytes);
    // Written beside the target and renamed over it: a failed save leaves the old file whole.
    WriteFileAtomic(FileName, bytes);
  } catch (const EFileError& e) {
    fModified = wasModified;
    throw EFileError("Cannot create file \"" + FileName + "\". " + e.what());
  } catch (...) {
    fModified = wasModified;
    throw;
  }
}

void TSimpleGraph::LoadFromFile(const std::string& FileName) {
  std::unique_ptr<TBufReadFile> f;
  try {
    f = std::make_unique<TBufReadFile>(FileName);
  } catch (const EInOutError& e) {
    throw EFileError("Cannot open file \"" + FileName + "\". " + std::strerror(e.ErrorCode()));
  }
  LoadFromStream(f->Content());
}

void TSimpleGraph::SaveToImportFile(const std::string& FileName) {
  const bool wasModified = fModified;
  std::vector<std::pair<TGraphNode*, std::string>> texts;
  auto restore = [&] {
    for (auto& [node, text] : texts) node->SetText(text);
    fModified = wasModified;
  };
  {
    const bool keep = KeepConfidential;
    KeepConfidential = false;
    struct Guard {
      bool& flag;
      bool value;
      ~Guard() { flag = value; }
    } guard{KeepConfidential, keep};
    try {
      for (TGraphObject* o : std::vector<TGraphObject*>(fObjects.begin(), fObjects.end()))
        if (auto* node = dynamic_cast<TGraphNode*>(o)) {
          std::string html = node->ComposeNodeMarkup(node->Text());
          texts.emplace_back(node, node->Text());
          node->SetText(html);
        }
    } catch (...) {
      restore();
      throw;
    }
  }
  try {
    SaveToFile(FileName);
  } catch (...) {
    restore();
    throw;
  }
}

std::string TSimpleGraph::CopyToClipboard(bool Selection) {
  std::string out;
  StoreObjectSet(out, Selection);
  return out;
}

bool TSimpleGraph::PasteFromClipboard(const std::optional<std::string>& Data) {
  if (!Data) return false;
  BeginUpdate();
  struct Guard {
    TSimpleGraph& g;
    ~Guard() { g.EndUpdate(); }
  } guard{*this};
  const std::vector<TGraphObject*> oldSelection(fSelectedObjects.begin(), fSelectedObjects.end());
  fSelectedObjects.Clear();
  const int m = fObjects.Count();
  try {
    auto f = TBufReadFile::FromBytes(*Data, "clipboard");
    LoadObjectSet(*f);
  } catch (...) {
    for (TGraphObject* o : oldSelection)
      if (fOwned.count(o)) o->SetSelected(true);
    throw;
  }
  fSelectedObjects.Reserve(std::size_t(fObjects.Count() - m));
  for (int i = fObjects.Count() - 1; i >= m; --i) fObjects[i]->SetSelected(true);
  return true;
}

}  // namespace zq
