// The chart's files: the entries file, "French.dat", and the account-group colours kept in the
// registry.
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQFnDecl_Attitudes.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnEntries_Default.h"
#include "platform/ZQFiles.h"
#include "platform/ZQFormat.h"
#include "platform/ZQRegistry.h"
#include "platform/ZQText.h"

namespace zq {

namespace {

// ---------------------------------------------------------------------------------------------
// Entries file

[[noreturn]] void ThrowListIndex(const TBufReadFile& f, std::int64_t offset, std::int64_t index,
                                 const std::string& what) {
  // The offset comes from the caller, taken before the value was read, so the message points at
  // the bad value itself rather than behind it.
  throw EListError("List index out of bounds (" + std::to_string(index) + "): " + what +
                   " in \"" + f.FileName() + "\" at offset " + std::to_string(offset));
}

// A count of the file; a negative count stands for no element.
std::int32_t ReadCount(TBufReadFile& f) {
  const std::int32_t n = f.ReadInt();
  return n < 0 ? 0 : n;
}

struct TGroupName {
  std::string_view Name;
  TEntryGrp Grp;
};
constexpr std::array<TGroupName, 11> kGroupTokens = {{
    {"HOME", EGRP_HOME}, {"REALEST", EGRP_REALEST}, {"VACATION", EGRP_VACATION},
    {"VEHICLE", EGRP_VEHICLE}, {"VESSEL", EGRP_VESSEL}, {"PERSPROP", EGRP_PERSPROP},
    {"EDUCATION", EGRP_EDUCATION}, {"GIFT", EGRP_GIFT}, {"OTHERASSET", EGRP_OTHERASSET},
    {"GCVEHICLE", EGRP_GCVEHICLE}, {"WILLTR", EGRP_WILLTR},
}};

// Collects the groups named in a comma-separated text: "HOME,GIFT" gives two members. Names are
// compared exactly, and unknown ones are ignored.
TEntryGrpSet DecodeGroups(const std::string& text) {
  TEntryGrpSet set;
  std::string rest = text;
  while (!rest.empty()) {
    const std::string tok = ExtractToken(rest, ",");
    for (const auto& g : kGroupTokens)
      if (tok == g.Name) set.Include(g.Grp);
  }
  return set;
}

// What one Load reads, before it replaces the chart's content.
struct TLoadedChart {
  TAccList Acc;
  TOwnedPtrList<TEntryType> Types;
  // Owns the entries until ReadForest moves them to a parent or to Roots; the tree positions in
  // the file are indexes into this vector.
  std::vector<std::unique_ptr<TEntry>> Entries;  // section 3; emptied slot = placed in a forest
  // Plain pointers in file order. They stay valid while ownership moves, because the entry objects
  // themselves do not change address.
  std::vector<TEntry*> ByID;
  TEntryList Roots;
  // Entries that no forest placed. They need an owner because ByID still points to them.
  TEntryList Unplaced;
  TEntryVals Vals;
  TStringList TaxLabels;
  std::int32_t Version = 0;
};

// The file has no field markers, so the reads must keep exactly this order and these kinds; one
// changed read would shift everything after it. Props is read with ReadStr, the other texts with
// ReadShortStr.
void ReadAccounts(TBufReadFile& f, TLoadedChart& c) {
  const std::int32_t n = ReadCount(f);
  for (std::int32_t i = 0; i < n; ++i) {
    auto a = std::make_unique<TAcc>();
    a->ID = f.ReadShortStr();
    a->FName = f.ReadShortStr();
    a->FName1 = f.ReadShortStr();
    a->NextLvl = f.ReadShortStr();
    a->Plus = f.ReadShortStr();
    a->Minus = f.ReadShortStr();
    a->Color = f.ReadShortStr();
    a->Chart = f.ReadShortStr();
    a->SummChart = f.ReadShortStr();
    a->Multi = f.ReadShortStr();
    a->Order = f.ReadShortStr();
    a->Props = f.ReadStr();
    c.Acc.Add(std::move(a));
  }
}

// Must run before ReadEntries, which turns type positions into pointers to these objects.
void ReadEntryTypes(TBufReadFile& f, TLoadedChart& c) {
  const std::int32_t n = ReadCount(f);
  for (std::int32_t i = 0; i < n; ++i) {
    auto t = std::make_unique<TEntryType>();
    t->ID = f.ReadByte();
    t->Name = f.ReadShortStr();
    t->StoreType = f.ReadByte();
    t->Multi = f.ReadBoolean();
    c.Types.Add(std::move(t));
  }
}

void ReadEntries(TBufReadFile& f, TProduct product, TLoadedChart& c) {
  // For these products each entry carries four more integers after Parties. A chart read under the
  // wrong product would lose its place in the file from the first entry on.
  const bool personal = product == PROD_KX || product == PROD_KXUS;
  const std::int32_t n = ReadCount(f);
  for (std::int32_t i = 0; i < n; ++i) {
    auto e = std::make_unique<TEntry>();
    e->ItemClassNo = f.ReadInt();
    e->EntryID = f.ReadInt();
    e->I_T = f.ReadInt();
    e->I_A = f.ReadInt();
    e->I_B = f.ReadInt();
    e->I_M = f.ReadInt();
    e->Image = f.ReadByte();
    e->Panel = f.ReadByte();
    e->Help = f.ReadInt();
    e->PPHelp = f.ReadInt();
    e->TRVHelp = f.ReadInt();
    e->FShow = TFormModeSet::FromBits(f.ReadLongWord());
    e->Version = f.ReadByte();
    e->PayType = f.ReadInt();
    e->FPay = static_cast<TFPay>(f.ReadByte());
    e->DefPays = f.ReadBoolean();
    e->PayStart = f.ReadInt();
    e->Val = f.ReadDouble();
    // Remembered before the read so that an error can name the place of the type byte.
    const std::int64_t typeAt = f.Position();
    const std::uint8_t type = f.ReadByte();
    // 255 stands for no type. Other values are positions in the type list, not type IDs, unlike
    // the rows of the default chart.
    if (type != 255) {
      if (type >= c.Types.Count())
        ThrowListIndex(f, typeAt, type,
                       "entry type of entry " + std::to_string(e->EntryID) + " (" +
                           std::to_string(c.Types.Count()) + " types)");
      e->EntryType = c.Types[type];
    }
    e->fName = f.ReadShortStr();
    e->fHint = f.ReadShortStr();
    e->Accounts = f.ReadStrX();
    e->AudioHelp = f.ReadShortStr();
    e->Parties = f.ReadShortStr();
    if (personal) {
      e->CM_I_L = f.ReadInt();
      e->CM_E_L = f.ReadInt();
      e->CM_A_L = f.ReadInt();
      e->CM_L_L = f.ReadInt();
    }
    const std::int32_t props = ReadCount(f);
    for (std::int32_t k = 0; k < props; ++k) e->SpecProps.Add(f.ReadShortStr());
    // Derived from the special property "EGRP", so it has to come after the loop that reads the
    // properties.
    e->Groups = DecodeGroups(e->SpecProps.Values("EGRP"));
    // The pointer is stored before the next line moves the entry away.
    c.ByID.push_back(e.get());
    c.Entries.push_back(std::move(e));
  }
}

// One forest: its roots go to the chart's root list, each node's children below its entry. The
// nodes are read in file order (a node, then each of its children) with an explicit stack, so a
// deep tree cannot exhaust the call stack.
void ReadForest(TBufReadFile& f, TLoadedChart& c) {
  struct TOpenNode {
    TEntry* Entry;
    int ChildrenLeft;
  };
  auto readNode = [&](TEntry* parent) -> TOpenNode {
    // Taken before the node is read, so both errors below report where the node starts.
    const std::int64_t at = f.Position();
    const std::int32_t pos = f.ReadInt();
    const int children = f.ReadByte();
    // The negative test comes first, because a negative position converted to an unsigned type
    // would become a huge index.
    if (pos < 0 || static_cast<std::size_t>(pos) >= c.Entries.size())
      ThrowListIndex(f, at, pos,
                     "tree position (" + std::to_string(c.Entries.size()) + " entries)");
    std::unique_ptr<TEntry>& slot = c.Entries[static_cast<std::size_t>(pos)];
    // A placed entry leaves its slot empty, so an empty slot means a second placement. This also
    // rules out cycles, since an entry cannot end up below itself.
    if (!slot)
      ThrowListIndex(f, at, pos, "entry placed a second time in the forests");
    TEntry* e = slot.get();
    // The move hands the entry to its parent or to the root list and empties the slot; e keeps
    // pointing to the same object for the stack.
    if (parent) parent->AddChild(std::move(slot));
    else c.Roots.Add(std::move(slot));
    return {e, children};
  };
  const std::int32_t roots = ReadCount(f);
  std::vector<TOpenNode> open;
  for (std::int32_t r = 0; r < roots; ++r) {
    open.push_back(readNode(nullptr));
    // The top of the stack is the node whose children are being read. For a root with children A
    // and B, where A has child A1, the nodes are pushed as root, A, A1, B, and each is popped once
    // its count reaches 0.
    while (!open.empty()) {
      TOpenNode& top = open.back();
      if (top.ChildrenLeft == 0) {
        open.pop_back();
        continue;
      }
      // The count is lowered and the entry copied before the push, because growing the vector may
      // move its elements and leave the reference top dangling.
      --top.ChildrenLeft;
      TEntry* parent = top.Entry;
      open.push_back(readNode(parent));
    }
  }
}

void ReadEntryValues(TBufReadFile& f, TLoadedChart& c) {
  const std::int32_t n = ReadCount(f);
  for (std::int32_t i = 0; i < n; ++i) {
    auto v = std::make_unique<TEntryVal>();
    v->ID = f.ReadByte();
    v->Name = f.ReadShortStr();
    v->Entries = f.ReadShortStr();
    v->Attitudes = f.ReadShortStr();
    // Read as a signed integer and stored unsigned, which keeps the bit pattern, top bit included.
    v->DefValues = static_cast<std::uint32_t>(f.ReadInt());
    c.Vals.Add(std::move(v));
  }
}

// ---------------------------------------------------------------------------------------------
// French texts file

// UTF-16 text (little- or big-endian, after its byte-order mark) to Windows-1252; characters the
// code page lacks become "?", as the platform's conversion does.
std::string Utf16ToCp1252(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() / 2);
  auto unit = [&](std::size_t i) -> char32_t {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? char32_t((b0 << 8) | b1) : char32_t((b1 << 8) | b0);
  };
  // Rounds the length down to an even number, so a stray last byte is ignored instead of being
  // read as half a unit.
  const std::size_t n = bytes.size() & ~std::size_t(1);
  for (std::size_t i = 0; i < n; i += 2) {
    char32_t cp = unit(i);
    // The bound makes sure that both bytes of a second unit exist before it is read as the low
    // half of a pair.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < n) {
      const char32_t lo = unit(i + 2);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // Joins the halves of a surrogate pair: D83D and DE00 give 10000 + F400 + 200 = 1F600 in
        // hexadecimal. The extra step below skips the low half, so a pair yields one output
        // character.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    const int b = CodePointToCp1252(cp);
    out += b < 0 ? '?' : static_cast<char>(static_cast<unsigned char>(b));
  }
  return out;
}

// The lines of a text file: a byte-order mark selects UTF-8 or UTF-16, otherwise the bytes are
// Windows-1252 already. Lines end at CR LF, LF or CR.
std::vector<std::string> LoadTextLines(const std::string& fileName) {
  std::string bytes;
  // Failure to read the file throws here, which for LoadFrench is before any text has been
  // changed.
  if (!ReadFileToString(fileName, bytes)) throw EFileError("Cannot open file \"" + fileName + "\"");
  std::string text;
  // Each branch cuts the mark off before converting, so it does not end up in the first line.
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
    text = Utf8ToCp1252(std::string_view(bytes).substr(3));
  else if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0)
    text = Utf16ToCp1252(std::string_view(bytes).substr(2), false);
  else if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFE\xFF") == 0)
    text = Utf16ToCp1252(std::string_view(bytes).substr(2), true);
  else
    text = std::move(bytes);
  std::vector<std::string> lines;
  std::size_t i = 0;
  const std::size_t n = text.size();
  // Empty lines are kept, which matters to readers that count lines. A line break at the very end
  // of the text adds no extra empty line.
  while (i < n) {
    const std::size_t start = i;
    while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
    lines.emplace_back(text, start, i - start);
    // CR followed by LF is consumed as one line end; either of them alone also ends a line.
    if (i < n && text[i] == '\r') ++i;
    if (i < n && text[i] == '\n') ++i;
  }
  return lines;
}

std::string ReplaceAll(std::string s, char from, std::string_view to) {
  std::string r;
  r.reserve(s.size());
  for (char c : s) {
    if (c == from) r.append(to);
    else r += c;
  }
  return r;
}

// Everything a French texts file gives, checked whole before any of it is applied.
struct TFrenchTexts {
  struct TEntryText {
    // Points into the chart and is not owned; the texts wait here until the whole file has been
    // read.
    TEntry* Entry;
    std::string Name, Hint;  // empty: left unchanged
  };
  std::vector<TEntryText> Entries;
  std::vector<std::string> TaxLabels;
  // The account comes with the rest of its line after the ID, which becomes its French name.
  std::vector<std::pair<TAcc*, std::string>> Accounts;
  std::array<std::pair<std::string, std::string>, kLifeValueCount> LifeValues;
  std::array<std::string, kAttitudeCount> Attitudes;
  std::vector<std::string> Names, Spare, AllocNames, SpareSorted, SpecProps;
  std::array<std::pair<std::string, std::string>, kAttitudeGroupCount> AttitudeGroups;
};

// Walks through the lines with one position shared by both methods, so sections must be requested
// in file order. Next serves sections of fixed length and throws when lines run out; UpToSeparator
// serves sections of any length and accepts the end of the file.
class TFrenchReader {
public:
  TFrenchReader(const std::string& fileName, std::vector<std::string> lines)
      : fFileName(fileName), fLines(std::move(lines)) {}

  // The next line of a group of fixed length; the file must not end here.
  const std::string& Next(const char* group) {
    if (fPos >= fLines.size())
      throw EListError("List index out of bounds (" + std::to_string(fPos) + "): \"" + fFileName +
                       "\" ends inside the " + group + " (line " + std::to_string(fPos + 1) +
                       ")");
    return fLines[fPos++];
  }
  // The lines up to the next separator "-" (consumed) or the end of the file.
  std::vector<std::string> UpToSeparator() {
    // At the end of the file the result is simply empty, so trailing sections may be absent.
    std::vector<std::string> r;
    while (fPos < fLines.size() && fLines[fPos] != "-") r.push_back(fLines[fPos++]);
    if (fPos < fLines.size()) ++fPos;
    return r;
  }

private:
  std::string fFileName;
  std::vector<std::string> fLines;
  std::size_t fPos = 0;
};

void ReplaceList(TStringList* list, const std::vector<std::string>& lines, bool sorted) {
  // The target lists may not exist, in which case the lines are dropped.
  if (!list) return;
  list->Clear();
  if (sorted) {
    // The duplicate rule and sorting are switched on before the lines are added, so repeated lines
    // are dropped as they arrive. Unsorted lists keep the file's order and their existing
    // settings.
    list->Duplicates = TDuplicates::dupIgnore;
    list->SetSorted(true);
  }
  for (const std::string& s : lines) list->Add(s);
}

// ---------------------------------------------------------------------------------------------
// Account-group colours

struct TOldColor {
  std::string_view Name;
  TColor Color;
};

// The default colours before 2019; a stored colour equal to one of them was never the user's.
constexpr std::array<TOldColor, 68> kOldDefaultColors = {{
    {"A", 16734731},     {"AXX", 16728257},   {"BA", 16728210},    {"BU", 40704},
    {"DB", 4214783},     {"DPSP", 5695903},   {"DW", 11119360},    {"E", 3145941},
    {"EXX", 11378834},   {"FM", 10830079},    {"HM", 16734731},    {"I", 40704},
    {"IT", 2960685},     {"ITP", 6974058},    {"ITSP", 11378834},  {"IXX", 11378834},
    {"JP", 40704},       {"JV", 9068662},     {"L", 4214783},      {"LND", 7381711},
    {"LS", 3145941},     {"LXX", 11378834},   {"OA", 4701944},     {"OP", 11378834},
    {"OS", 4214783},     {"PC", 16728210},    {"PF", 8233012},     {"PNP", 15448660},
    {"PRP", 4231935},    {"PT", 8233012},     {"PTC", 8233012},    {"REIT", 10461087},
    {"RESP", 5695903},   {"RFND", 5695903},   {"RP", 9612697},     {"RRSP", 16744000},
    {"TFSA", 7028991},   {"TRF", 10830079},   {"TRS", 15448660},   {"TSH", 8826041},
    {"VH", 11378834},    {"PC_0", 16753269},  {"PC_1", 16113844},  {"PC_2", 9822112},
    {"PC_3", 13229215},  {"PC_4", 8048890},   {"PC_5", 7712767},   {"PC_6", 7700735},
    {"PC_7", 9729535},   {"PC_8", 15781252},  {"PC_9", 8048890},   {"PC_10", 7712767},
    {"PC_11", 7700735},  {"PC_12", 9729535},  {"PC_13", 15781252}, {"PC_14", 11060428},
    {"PC_15", 13086139}, {"PC_16", 12958639}, {"PC_17", 11519413}, {"PC_18", 8048890},
    {"PC_19", 9830399},  {"PC_21", 16753269}, {"PC_22", 16753269}, {"PC_25", 16753269},
    {"PC_26", 16753269}, {"PC_27", 9830399},  {"PC_28", 16751052}, {"PNPG", 15448660},
}};

TColor OldDefaultColor(std::string_view name) {
  for (const auto& r : kOldDefaultColors)
    if (r.Name == name) return r.Color;
  // Names outside the table give 0, so for them a stored 0 counts as the old default.
  return 0;
}

// The key hangs below the root of PROD_KX whatever the chart's product, so charts of different
// products share their stored group colours.
std::string ColorSetKey() { return ProdConsts[PROD_KX].REGROOT + "\\ColorSet"; }

// The cast is unchecked: the list must hold TAccGroup objects and nothing else. Callers that may
// meet an entry without an object test for null.
TAccGroup* GroupAt(const TStringList& list, int i) { return static_cast<TAccGroup*>(list.Objects(i)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TEntries::Load

void TEntries::Load(bool ShowError) {
  // Everything is read into this local chart first, so an exception from a damaged or short file
  // leaves the present content as it was.
  TLoadedChart c;
  {
    TBufReadFile f(FFileName, true);
    ReadAccounts(f, c);
    ReadEntryTypes(f, c);
    ReadEntries(f, FProduct, c);
    // The file holds two forests one after the other; the roots of both end up in the same list.
    ReadForest(f, c);
    ReadForest(f, c);
    ReadEntryValues(f, c);
    const std::int32_t labels = ReadCount(f);
    for (std::int32_t i = 0; i < labels; ++i) c.TaxLabels.Add(f.ReadShortStr());
    // The version is optional: if the file ends after the labels, it stays 0 and is compared as
    // such below.
    if (!f.Eof()) c.Version = f.ReadInt();
  }
  for (auto& e : c.Entries)
    if (e) c.Unplaced.Add(std::move(e));

  // The file was read whole: its content replaces the chart's.
  lAccGroups.Clear();
  lAcc = std::move(c.Acc);
  // The index and the lists that own its entries must be replaced together, or it would point to
  // entries already destroyed.
  lEntriesByID = std::move(c.ByID);
  lEntries = std::move(c.Roots);
  fUnplaced = std::move(c.Unplaced);
  lEntryTypes = std::move(c.Types);
  lEntryVals = std::move(c.Vals);
  ssEnTaxLabels = std::move(c.TaxLabels);
  // Cleared here because LoadFrench returns early when there is no French file, which would
  // otherwise leave the labels of the previous chart.
  ssFrTaxLabels.Clear();
  FVersion = c.Version;

  // Needs the new accounts in place. LoadFrench in turn looks up entries and accounts and
  // completes its labels from the English ones, so both calls come after the moves.
  LoadAccGroups(lAccGroups);
  LoadFrench();

  const std::int32_t expected = ProdConsts[FProduct].DBVERSION;
  // The check comes last, so the chart is already loaded when EEntriesVersion is thrown; a caller
  // that catches it can go on with the content. Without ShowError a difference passes silently.
  if (FVersion != expected && ShowError)
    throw EEntriesVersion(FFileName + "\r" + "Wrong " + ExtractFileName(FFileName) + " version." +
                          "\r" + DateToStr(FVersion) + " " + DateToStr(expected));
}

// ---------------------------------------------------------------------------------------------
// The default chart

void LoadDefaultChart(TEntries& Chart) {
  // The new content is built in local lists and moved into the chart at the end, so the old chart
  // stays intact if building fails with an exception.
  const defchart::TChartRows& rows = defchart::DefaultChartRows(Chart.Product());
  TOwnedPtrList<TEntryType> types;
  for (int i = 0; i < rows.TypeCount; ++i) {
    const defchart::TTypeRow& r = rows.Types[i];
    auto t = std::make_unique<TEntryType>();
    t->ID = r.ID;
    t->Name = r.Name;
    t->StoreType = r.StoreType;
    t->Multi = r.Multi;
    types.Add(std::move(t));
  }
  TAccList accounts;
  for (int i = 0; i < rows.AccountCount; ++i) {
    const defchart::TAccRow& r = rows.Accounts[i];
    auto a = std::make_unique<TAcc>();
    a->ID = r.ID;
    a->FName = r.Name;
    a->FName1 = r.Name1;
    a->Order = r.Order;
    a->Props = r.Props;
    accounts.Add(std::move(a));
  }
  // Rows name their type by ID rather than by position, hence the search; an ID without a type
  // gives null.
  auto typeByID = [&](std::uint8_t id) -> TEntryType* {
    for (int i = 0; i < types.Count(); ++i)
      if (types[i]->ID == id) return types[i];
    return nullptr;
  };
  // The rows hold each parent before its children (the generator checks it); placed is kept in
  // ascending EntryID order, which is the order of the chart's index.
  TEntryList roots;
  std::vector<TEntry*> placed;
  placed.reserve(static_cast<std::size_t>(rows.EntryCount));
  const auto byID = [](const TEntry* e, std::int32_t id) { return e->EntryID < id; };
  for (int i = 0; i < rows.EntryCount; ++i) {
    const defchart::TEntryRow& r = rows.Entries[i];
    auto e = std::make_unique<TEntry>();
    e->EntryID = r.EntryID;
    e->ItemClassNo = r.ItemClassNo;
    e->I_T = r.I_T;
    e->I_A = r.I_A;
    e->I_B = r.I_B;
    e->I_M = r.I_M;
    e->EntryType = r.Type ? typeByID(r.Type) : nullptr;
    e->DefPays = r.DefPays;
    e->FPay = static_cast<TFPay>(r.FPay);
    e->PayStart = r.PayStart;
    e->Val = r.Val;
    e->FShow = TFormModeSet::FromBits(r.Show);
    e->Panel = r.Panel;
    e->Image = r.Image;
    e->fName = r.Name;
    e->fHint = r.Hint;
    e->Accounts = r.Accounts;
    e->Parties = r.Parties;
    std::string props = r.SpecProps;
    while (!props.empty()) {
      const std::string line = ExtractToken(props, ";");
      // Empty pieces are skipped, so a doubled or trailing ";" adds no blank property.
      if (!line.empty()) e->SpecProps.Add(line);
    }
    e->Groups = DecodeGroups(e->SpecProps.Values("EGRP"));
    // Kept because the entry is moved into its tree before it is added to the index.
    TEntry* raw = e.get();
    TEntry* parent = nullptr;
    if (r.HasParent) {
      auto at = std::lower_bound(placed.begin(), placed.end(), r.Parent, byID);
      // lower_bound returns the first ID not below the one sought, so equality must still be
      // tested. A row whose parent is not found becomes a root.
      if (at != placed.end() && (*at)->EntryID == r.Parent) parent = *at;
    }
    if (parent) parent->AddChild(std::move(e));
    else roots.Add(std::move(e));
    // Inserting at the lower bound keeps the index ascending: with 10 and 30 present, 20 goes
    // between them. The parent search above relies on this order in each round.
    placed.insert(std::lower_bound(placed.begin(), placed.end(), r.EntryID, byID), raw);
  }

  Chart.lAccGroups.Clear();
  Chart.lAcc = std::move(accounts);
  Chart.lEntriesByID = std::move(placed);
  Chart.lEntries = std::move(roots);
  Chart.lEntryTypes = std::move(types);
  Chart.lEntryVals.Clear();
  Chart.ssEnTaxLabels.Clear();
  Chart.ssFrTaxLabels.Clear();

  // The account groups in the chart's own colours.
  TStringList& groups = Chart.lAccGroups;
  // Groups are collected unsorted, in the order in which the accounts first mention them; sorting
  // is switched on once the list is complete.
  groups.SetSorted(false);
  groups.SetOwnsObjects(true);
  for (int i = 0; i < Chart.lAcc.Count(); ++i) {
    TAcc* a = Chart.lAcc[i];
    const std::string g = a->Group();
    if (g.empty()) continue;
    const int k = groups.IndexOf(g);
    if (k >= 0) {
      a->AccGroup = GroupAt(groups, k);
      continue;
    }
    // The first account met in a group gives it its name and default colour; later accounts just
    // link to it.
    auto ng = std::make_unique<TAccGroup>(g, a->Name(), a->GetColor(0));
    a->AccGroup = ng.get();
    // release hands the group over to the list, which frees it because SetOwnsObjects was switched
    // on above.
    groups.AddObject(g, ng.release());
  }
  groups.Duplicates = TDuplicates::dupAccept;
  // Sorting moves the groups within the list but not in memory, so the AccGroup pointers stay
  // valid.
  groups.SetSorted(true);
}

// ---------------------------------------------------------------------------------------------
// TEntries::LoadFrench

void TEntries::LoadFrench() {
  // These two products take the French file name from the current chart when there is one.
  if (CurEntries && (FProduct == PROD_RJ || FProduct == PROD_GQ))
    FFrenchFileName = CurEntries->FFrenchFileName;
  if (!FileExists(FFrenchFileName)) {
    // Without the file, only PROD_KX switches the French language off; the other products leave
    // the setting alone.
    if (FProduct == PROD_KX) IsFrenchLanguage = false;
    return;
  }

  // 1. Read and check the whole file.
  TFrenchReader r(FFrenchFileName, LoadTextLines(FFrenchFileName));
  TFrenchTexts t;
  r.Next("header");
  for (const std::string& line : r.UpToSeparator()) {
    // A number that cannot be read becomes 0 and is looked up like any other ID; lines without an
    // entry are skipped.
    TEntry* e = GetEntryByID(StrToIntDef(GetNthToken(line, "|", 1), 0));
    // Other products ignore these texts, but the section is still consumed so that the following
    // ones are read from the right place.
    if (!e || FProduct != PROD_KX) continue;
    std::string name = Trim(GetNthToken(line, "|", 2));
    // "~" stands for a line break inside a name, since each entry takes one line of the file.
    if (!name.empty()) name = ReplaceAll(std::move(name), '~', "\n\r");
    t.Entries.push_back({e, std::move(name), Trim(GetNthToken(line, "|", 3))});
  }
  t.TaxLabels = r.UpToSeparator();
  for (std::string line : r.UpToSeparator()) {
    // Takes the ID off the front, so what remains in line is the French name: "TI_D|Texte" leaves
    // "Texte".
    const std::string id = ExtractToken(line, "|");
    if (TAcc* a = lAcc.Find(id)) t.Accounts.emplace_back(a, line);
  }
  for (auto& lv : t.LifeValues) {
    std::string line = r.Next("life values");
    // The part before the first "|" becomes the name, and all the rest, further "|" included, the
    // description.
    lv.first = ExtractToken(line, "|");
    lv.second = line;
  }
  // Six lines in all are passed over here and six more after the attitudes. These counts are part
  // of the file's layout; a wrong one would shift each section that follows.
  for (int k = 0; k < 5; ++k) r.Next("spare texts after the life values");
  r.Next("spare texts after the life values");
  for (auto& a : t.Attitudes) a = r.Next("attitudes");
  for (int k = 0; k < 5; ++k) r.Next("spare texts after the attitudes");
  r.Next("spare texts after the attitudes");
  t.Names = r.UpToSeparator();
  t.Spare = r.UpToSeparator();
  t.AllocNames = r.UpToSeparator();
  for (auto& g : t.AttitudeGroups) {
    // Only the first two fields are used, unlike the life values, where the whole rest of the line
    // is kept.
    const std::string& line = r.Next("attitude groups");
    g.first = GetNthToken(line, "|", 1);
    g.second = GetNthToken(line, "|", 2);
  }
  // One more line follows the groups and has to be consumed, or it would become the first line of
  // the next section.
  r.Next("attitude groups");
  t.SpareSorted = r.UpToSeparator();
  t.SpecProps = r.UpToSeparator();

  // 2. Apply it.
  for (auto& et : t.Entries) {
    // An empty text keeps the entry's present French name, and the same holds for the hint.
    if (!et.Name.empty()) et.Entry->fFrenchName = std::move(et.Name);
    if (!et.Hint.empty()) et.Entry->fFrenchHint = std::move(et.Hint);
  }
  TStringList fr;
  for (const std::string& s : t.TaxLabels) fr.Add(s);
  // English labels whose name has no French line are added as they are, so a lookup by name finds
  // a text for each label.
  for (int i = 0; i < ssEnTaxLabels.Count(); ++i)
    if (fr.IndexOfName(ssEnTaxLabels.Names(i)) < 0) fr.Add(ssEnTaxLabels[i]);
  ssFrTaxLabels = std::move(fr);
  for (auto& [acc, name] : t.Accounts) acc->FFrenchName = std::move(name);
  for (int k = 0; k < kLifeValueCount; ++k) {
    // Unlike the entry texts, these are written even when empty, replacing what the tables held.
    LifeValuesDef[k][TXT_FRENCHNAME] = t.LifeValues[k].first;
    LifeValuesDef[k][TXT_FRENCHDESCR] = t.LifeValues[k].second;
  }
  for (int k = 0; k < kAttitudeCount; ++k) AttitudeTexts[k][ATT_FRENCH] = t.Attitudes[k];
  for (int k = 0; k < kAttitudeGroupCount; ++k) {
    AttitudeGroupTexts[k][TXT_FRENCHNAME] = t.AttitudeGroups[k].first;
    AttitudeGroupTexts[k][TXT_FRENCHDESCR] = t.AttitudeGroups[k].second;
  }
  ReplaceList(FrenchNameList.get(), t.Names, false);
  ReplaceList(FrenchSpareList.get(), t.Spare, false);
  ReplaceList(FrenchAllocNames.get(), t.AllocNames, true);
  ReplaceList(FrenchSpareSortedList.get(), t.SpareSorted, true);
  ReplaceList(FrenchSpecProps.get(), t.SpecProps, false);
}

// ---------------------------------------------------------------------------------------------
// Account groups

void TEntries::LoadAccGroups(TStringList& lResult) {
  lResult.Clear();
  lResult.SetSorted(false);
  lResult.SetOwnsObjects(true);
  for (int i = 0; i < lAcc.Count(); ++i) {
    TAcc* a = lAcc[i];
    // The old link is dropped first, since the groups it may point to are being replaced; an
    // account without a group keeps null.
    a->AccGroup = nullptr;
    const std::string g = a->Group();
    if (g.empty()) continue;
    // Accounts that share a group get the same object, so a colour change in the group reaches all
    // of them.
    const int k = lResult.IndexOf(g);
    TAccGroup* group;
    if (k >= 0) {
      group = GroupAt(lResult, k);
    } else {
      auto ng = std::make_unique<TAccGroup>(g, a->Name(), a->GetColor(0));
      group = ng.get();
      lResult.AddObject(g, ng.release());
    }
    a->AccGroup = group;
  }
  // Outdated colours must leave the registry before the next call reads it, or they would override
  // the new defaults.
  UpdateToNew2019Default(lResult);
  LoadAccGroupsColors(lResult);
  lResult.Duplicates = TDuplicates::dupAccept;
  lResult.SetSorted(true);
}

void TEntries::UpdateToNew2019Default(TStringList& lResult) {
  TRegistry reg;
  if (!reg.OpenKey(ColorSetKey(), true)) return;
  // The stored mark makes the clean-up run once: after it has been written, later calls skip this
  // block and a user may choose one of the old colours again.
  if (!reg.ValueExists("DefFor") || reg.ReadInteger("DefFor") != 2019) {
    auto dropIfOld = [&](const std::string& name) {
      // Only a stored colour equal to the old default is deleted; any other is taken as the user's
      // choice and stays.
      if (reg.ValueExists(name) && reg.ReadInteger(name) == OldDefaultColor(name))
        reg.DeleteValue(name);
    };
    for (int i = 0; i < lResult.Count(); ++i)
      if (const TAccGroup* g = GroupAt(lResult, i)) dropIfOld(g->ID);
    // The numbered names are checked as well because they need not be groups of the chart being
    // loaded.
    for (int n = 0; n <= 38; ++n) dropIfOld("PC_" + std::to_string(n));
    reg.WriteInteger("DefFor", 2019);
  }
  reg.CloseKey();
}

void TEntries::LoadAccGroupsColors(TStringList& lResult) {
  TRegistry reg;
  // Opened for reading only, so no key is created; if it cannot be opened, the groups get their
  // default colours.
  const bool open = reg.OpenKeyReadOnly(ColorSetKey());
  for (int i = 0; i < lResult.Count(); ++i) {
    TAccGroup* g = GroupAt(lResult, i);
    if (!g) continue;
    // The default is set first, so a group without a stored value loses any colour it had before.
    g->Color = g->DefColor;
    if (open && reg.ValueExists(g->ID)) g->Color = reg.ReadInteger(g->ID);
  }
  if (open) reg.CloseKey();
}

void TEntries::SaveAccGroupsColors(TStringList& lResult) {
  TRegistry reg;
  if (!reg.OpenKey(ColorSetKey(), true)) return;
  for (int i = 0; i < lResult.Count(); ++i) {
    const TAccGroup* g = GroupAt(lResult, i);
    if (!g) continue;
    // A colour equal to the default is removed instead of stored, so the group follows its default
    // if that changes later.
    if (g->Color == g->DefColor) {
      if (reg.ValueExists(g->ID)) reg.DeleteValue(g->ID);
    } else {
      reg.WriteInteger(g->ID, g->Color);
    }
  }
  reg.CloseKey();
}

}  // namespace zq
