/*
 * Fills the global portfolio lists from five files or from built-in rows. Each loader clears its
 * lists and opens its file; the reader takes the header and version, then the records, then
 * applies the patches that the version calls for. A TReadGuard holds back the first damage error,
 * so patches and closing steps still run on what was read, and Finish raises it at the end. The
 * returns file differs: it edits sub-classes already in LibSubClassList, so BuildLibSubClasses has
 * to come first. LoadPortfolioFiles runs everything in that order and reports the failures
 * together.
 */
#include "portfolio/ZQPTTools_Files.h"

#include <exception>
#include <optional>
#include <unordered_map>
#include <vector>

#include "foundation/ZQFnDecl_Config.h"
#include "platform/ZQFiles.h"
#include "portfolio/ZQPTTools_Text.h"

namespace zq {

using ptt::Field;
using ptt::Split;
using ptt::SplitFirst;

bool DefCGRateOverTimeOn = false;
// While this is null, RequireLists refuses every load, even of files that hold no rates.
std::unique_ptr<TIndDblList> DefCGRateOverTime;

// ---------------------------------------------------------------------------------------------
// Built-in rows

const std::array<std::string_view, 7> SMAPortfolioRows = {
    "Core Income,1,1,3.41,2.30,0.44,0.31,2.39,3.41,0.8,3.41,5.36,5.62,4.24,|1:12.5,2: 5.3,3:28.8,4: 0.0,5:26.9,6: 0.0,7:8.7,8: 0.0,9:17.8,A: 0.0,C:0.0",
    "Core Balanced,1,1,4.26,1.42,0.26,0.65,3.39,4.26,0.8,4.26,6.25,5.58,5.72,|1:25.0,2: 4.3,3:14.8,4: 0.0,5:13.7,6: 0.0,7:21.6,8: 0.0,9:20.6,A: 0.0",
    "Core Growth,1,1,5.70,0.53,0.21,1.77,4.27,5.70,0.8,6.14,8.16,6.69,8.84,|1:25,2:3.9,3:4.3,4: 0.0,5:4.1,6: 0.0,7:32.1,8: 0.0,9:30.6,A: 0.0",
    "Global Income,1,2,2.55,2.39,0.03,0.62,2.97,2.55,0.8,2.55,6.59,5.98,6.52,|1:12.5,2:5.2,3: 0.0,4: 0.0,5:55.8,6: 0.0,7: 0.0,8: 0.0,9:26.5,A: 0.0,C:0.0",
    "Global Balanced,1,2,4.26,1.29,0.06,0.88,3.72,4.26,0.8,4.26,6.92,5.37,6.44,|1:25.0,2:4.4,3: 0.0,4: 0.0,5:28.5,6: 0.0,7: 0.0,8: 0.0,9:42.1,A: 0.0",
    "Global Growth,1,2,6.00,0.49,0.09,2.00,4.56,6.00,0.8,6.00,8.55,6.53,8.85,|1:25.0,2:4.1,3: 0.0,4: 0.0,5: 8.1,6: 0.0,7: 0.0,8: 0.0,9:62.8,A: 0.0",
    "Special Opportunities Focus,1,3,4.61,1.49,0.06,1.35,2.70,4.61,0.8,4.61,8.64,0.00,0.00,|1: 0.0,2:5.0,3: 0.0,4:5,5:0,6:10.0,7: 0.0,8:5.0,A:27.5,B:40,E:7.5",
};

// Rows are addressed by position counted from 1, not by their first field. Position 15, which the
// currency patch appends, is the row that begins with 0014, so reordering rows changes what the
// patch adds.
const std::array<std::string_view, 15> SMAClassRows = {
    "0001,1,Opportunity Investments,6915884,0",
    "0002,2,Cash Equivalents,16728210,0",
    "0003,3,Bonds: Canada,15448660,0",
    "0004,4,Bonds: U.S.,15847823,1",
    "0005,5,Bonds: Global,16113325,2",
    "0006,6,Bonds: Emerging,16510674,3",
    "0007,7,Equities: Canada,8233012,0",
    "0008,8,Equities: U.S.,10076484,1",
    "0009,9,Equities: Global,11915640,2",
    "0010,A,Equities: International,13295010,2",
    "0011,B,Equities: Emerging,14478015,3",
    "0012,C,Real Estate,7012351,0",
    "0013,D,Commodities,6316265,1",
    "0015,E,REITs,7012351,0",
    "0014,F,Currency,16751052,1",
};

// Row order carries meaning: AddDefaultPresets derives the UID, JustMF and Active from the
// position, so a row inserted in the middle shifts all three for the rows after it.
const std::array<std::pair<std::string_view, std::string_view>, 20> PresetRows = {{
    {"Safety of Principal", "1:100"},
    {"Safety/Income", "1:5~4:5~7:20~8:30~11:30~14:5~15:5"},
    {"Income", "1:5~4:15~7:15~8:30~11:15~14:10~15:10"},
    {"Income/Growth", "1:5~4:15~7:10~8:20~11:10~14:10~15:30"},
    {"Growth", "1:5~4:15~7:5~8:10~11:5~14:10~15:50"},
    {"Aggressive Growth", "1:5~4:5~8:5~11:5~14:5~15:75"},
    {"High-Risk Growth", "1:5~15:95"},
    {"Custom 1", "1:100"},
    {"Custom 2", "1:100"},
    {"Custom 3", "1:100"},
    {"Safety of Principal (segregated)", "21:100"},
    {"Safety/Income (segregated)", "25:20~24:10~26:60~43:10"},
    {"Income (segregated)", "25:60~21:20~43:20"},
    {"Income/Growth (segregated)", "25:40~43:40~24:20"},
    {"Growth (segregated)", "25:30~43:60~24:10"},
    {"Aggressive Growth (segregated)", "25:10~43:80~24:10"},
    {"High-Risk Growth (segregated)", "43:95~21:5"},
    {"Custom 1 (segregated)", "21:100"},
    {"Custom 2 (segregated)", "21:100"},
    {"Custom 3 (segregated)", "21:100"},
}};

// The position of a row becomes its UID, 1 to 18, and AddDefaultDetailed computes a new Order for
// each, so the repeated 0001 at the end does not make those rows share a UID.
const std::array<std::string_view, 18> DtlSubClassRows = {
    "0001;;0;02;0;;0;6961514",
    "0002;;0;02;1;;1;8406144",
    "0003;;0;02;2;;0;10248092",
    "0004;;0;03;0;;0;12024759",
    "0005;;0;03;1;;1;13802450",
    "0006;;0;03;2;;0;15910130",
    "0007;;7;01;0;;0;7420433;;;;;;;5 Years",
    "0008;;1;04;0;;0;9394205",
    "0009;;1;04;1;;1;11827256",
    "0010;;1;04;2;;0;14127947",
    "0011;;1;05;0;;0;13340474",
    "0012;;1;05;1;;1;14787662",
    "0013;;1;05;2;;0;15843969",
    "0001;;7;00;0;;0;7420433;;;;;;;1 Year",
    "0001;;7;00;0;;0;7420433;;;;;;;2 Year",
    "0001;;7;00;0;;0;7420433;;;;;;;3 Year",
    "0001;;7;00;0;;0;7420433;;;;;;;4 Year",
    "0001;;7;00;0;;0;7420433;;;;;;;5 Year",
};

// The result 0 can mean the first row or no match; a caller cannot tell them apart. The detailed
// reader uses this to fill in a SubClassInd of -1.
int FindHeaderRowOfClass(int ClassInd) {
  for (std::size_t i = 0; i < SubClassHdrRows.size(); ++i)
    if (StrToIntDef(GetNthToken(SubClassHdrRows[i], ",", 2), 0) == ClassInd) return int(i);
  return 0;
}

// A key that is not a number counts as -1. BuildLibSubClasses gets the same answers from a map, so
// a change to the matching or to the fallback row has to be made in both places.
int FindDefaultReturnsRow(int Ind) {
  for (int row = 1; row <= kLibSubClassRowCount; ++row)
    if (StrToIntDef(GetNthToken(LibReturnsRows(row), ",", 1), -1) == Ind) return row;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Reading helpers

namespace {

// Runs before a list is touched, because the code below dereferences these global pointers without
// further checks.
void RequireLists() {
  if (!BasicAllocList || !SMAManagerList || !SMAPortfolioList || !LibAllocList || !DtlAllocList ||
      !SMAClassList || !LibSubClassList || !SubClassHdrList || !DtlSubClassList || !DefCGRateOverTime)
    throw Exception("The portfolio lists do not exist (the portfolio unit is not started)");
}

// Runs one read of a portfolio file and turns the reader's end-of-content errors into the file's
// own error, which says which record is damaged.
template <typename Fn>
void InPortfolioRecord(const TBufReadFile& F, const std::string& what, Fn&& fn) {
  try {
    fn();
  } catch (const EBufReadError& e) {
    // Only EBufReadError is translated. This matters to TReadGuard, which holds back
    // EPortfolioFileError alone: any other exception leaves the reader at once, without patches or
    // closing steps.
    throw EPortfolioFileError("Damaged portfolio file \"" + F.FileName() + "\" (" + what + "): " + e.Message(),
                              F.FileName());
  }
}

// Turns the loop index into a count from 1 for the message: i = 0 with n = 3 gives "allocation 1
// of 3".
std::string OfCount(const char* what, std::int32_t i, std::int32_t n) {
  return std::string(what) + " " + std::to_string(i + 1) + " of " + std::to_string(n);
}

// The steps of a reader run inside the guard: after the first damage the later steps are skipped,
// what was read so far stays, and the error is raised again (Finish) once the patches and the
// steps that every load runs are done.
class TReadGuard {
public:
  template <typename Fn>
  void Run(Fn&& fn) {
    // After damage the position in the file no longer matches a record boundary, so no later step
    // may read from it.
    if (fDamage) return;
    try {
      fn();
    } catch (const EPortfolioFileError&) {
      // Keeping the exception pointer preserves the type and file name for the later rethrow.
      fDamage = std::current_exception();
    }
  }
  // Has to be the last call of a reader. Anything placed after it is skipped for a damaged file,
  // and without it the damage would go unreported.
  void Finish() const {
    if (fDamage) std::rethrow_exception(fDamage);
  }

private:
  std::exception_ptr fDamage;
};

// The version of the file; none when the file ends before it (no patches then).
std::optional<std::int32_t> ReadHead(TBufReadFile& F, TReadGuard& guard) {
  std::optional<std::int32_t> version;
  guard.Run([&] {
    InPortfolioRecord(F, "header", [&] { F.ReadStr(); });
    // When ReadInt throws, the assignment does not happen and version stays empty, which Before
    // takes as "no patch".
    InPortfolioRecord(F, "version", [&] { version = F.ReadInt(); });
  });
  return version;
}

// A patch applies to a file older than its date.
bool Before(const std::optional<std::int32_t>& version, std::int32_t patchDate) {
  // The comparison is strict: with a patch date of 42978, version 42977 is patched and version
  // 42978 is not.
  return version && *version < patchDate;
}

std::unique_ptr<TPortAllocation> NewAlloc(std::uint32_t uid, std::string_view name, std::string_view alloc,
                                          TPortAllocType kind) {
  auto a = std::make_unique<TPortAllocation>();
  a->UID = uid;
  a->Name = name;
  a->Alloc = alloc;
  a->AllocType = kind;
  return a;
}

template <typename T>
void AddClass(TStringList& list, std::unique_ptr<T> c) {
  // The key is copied first because the order in which call arguments are evaluated is not fixed:
  // release() could empty c before c->Order is read. Order must have its final value by now, since
  // it becomes the list key.
  const std::string order = c->Order;
  list.AddObject(order, c.release());
}

// An allocation that is not found is skipped, so a patch does not bring back a portfolio the file
// no longer has.
void SetAlloc(TPortAllocType kind, std::uint32_t uid, std::string_view alloc) {
  if (TPortAllocation* a = FindPortAllocation(kind, uid, true)) a->Alloc = alloc;
}

void EraseFirst(std::string& s, std::string_view what) {
  const std::size_t p = s.find(what);
  if (p != std::string::npos) s.erase(p, what.size());
}

// Takes i from 1 to 7 without a range check. The text is cut at the first comma: row 1 gives "Core
// Income" and an allocation text starting "1,1,3.41".
std::pair<std::string, std::string> SMARow(int i) { return SplitFirst(SMAPortfolioRows[std::size_t(i - 1)], ","); }

// Takes j from 1 to 15, again unchecked. The caller sets the UID itself when it needs a particular
// one.
std::unique_ptr<TPASMAClass> SMAClassFromRow(int j) {
  auto c = std::make_unique<TPASMAClass>();
  c->SetAsString(std::string(SMAClassRows[std::size_t(j - 1)]));
  return c;
}

}  // namespace

void ReadAllocationList(TBufReadFile& File, TPortAllocList& List, TPortAllocType Kind) {
  std::int32_t count = 0;
  InPortfolioRecord(File, "allocation count", [&] { count = File.ReadInt(); });
  for (std::int32_t i = 0; i < count; ++i) {
    // Each record is added as soon as it is parsed, so damage in record 3 of 5 leaves the first
    // two in List. A count of 0 or less skips the loop.
    std::string rec;
    InPortfolioRecord(File, OfCount("allocation", i, count), [&] { rec = File.ReadStr(); });
    auto a = std::make_unique<TPortAllocation>();
    a->SetAsString(rec);
    // Set after SetAsString so that the type from the caller wins over the text.
    a->AllocType = Kind;
    List.Add(std::move(a));
  }
}

// ---------------------------------------------------------------------------------------------
// "PortfolioBasic.dat"

void AddDefaultBasicPortfolios() {
  // Appends without clearing, because the reader also calls this as a patch on top of the
  // portfolios that came from the file.
  RequireLists();
  BasicAllocList->Add(NewAlloc(10, "Aggressive", "0.93,0,0,4.82,0,1.25,0", PAT_Basic));
  BasicAllocList->Add(NewAlloc(11, "Balanced", "1.91,0,0,3.08,0,1.25,0", PAT_Basic));
  BasicAllocList->Add(NewAlloc(12, "Conservative", "2.88,0,0,1.53,0,1.25,0", PAT_Basic));
}

namespace {

// The rate flag and rates belong to the same file as the basic list, so they are reset with it. A
// file too old to hold them then ends with the flag off and no rates, not with values from an
// earlier load.
void ClearBasic() {
  RequireLists();
  BasicAllocList->Clear();
  DefCGRateOverTimeOn = false;
  DefCGRateOverTime->Clear();
}

}  // namespace

void ReadBasicPortfolios(TBufReadFile& F) {
  // Clears again even after LoadBasicPortfolios has done so, because the reader can also be called
  // directly on an open file.
  ClearBasic();
  TReadGuard guard;
  const auto version = ReadHead(F, guard);
  guard.Run([&] {
    // version has a value here: had ReadHead failed, the guard would skip this step. The test
    // decides the layout, since older files go straight to the allocation list; reading a flag
    // there would consume the list's count.
    if (*version >= kBasicRatesVersion) {
      std::int32_t flag = 0;
      std::string rates;
      InPortfolioRecord(F, "capital-gains rate flag", [&] { flag = F.ReadInt(); });
      DefCGRateOverTimeOn = flag == 1;
      InPortfolioRecord(F, "capital-gains rates", [&] { rates = F.ReadStr(); });
      DefCGRateOverTime->SetAsString(rates);
    }
    ReadAllocationList(F, *BasicAllocList, PAT_Basic);
  });
  // The patches run oldest first and build on each other. For version 42000 the three defaults are
  // added, then the 2016 texts replace theirs, then the 2017 texts: UID 10 goes from 4.82 to 5.1
  // to 5.07 in its fourth value. Version 42900 gets only the 2017 texts and the name patch.
  if (Before(version, kBasicDefaultsPatch)) AddDefaultBasicPortfolios();
  if (Before(version, kBasicTexts2016Patch)) {
    SetAlloc(PAT_Basic, 10, "0.95,0,0,5.1,0,1.25,0");
    SetAlloc(PAT_Basic, 11, "1.95,0,0,3.24,0,1.25,0");
    SetAlloc(PAT_Basic, 12, "2.95,0,0,1.6,0,1.25,0");
  }
  if (Before(version, kBasicTexts2017Patch)) {
    SetAlloc(PAT_Basic, 10, "0.93,0,0,5.07,0,1.25,0");
    SetAlloc(PAT_Basic, 11, "1.9,0,0,3.27,0,1.25,0");
    SetAlloc(PAT_Basic, 12, "2.87,0,0,1.63,0,1.25,0");
  }
  if (Before(version, kBasicNamesPatch)) {
    for (int i = 0; i < BasicAllocList->Count(); ++i) {
      std::string& name = BasicAllocList->Get(i)->Name;
      // The form with the space goes first. The other way round, "FPSC Growth" would keep a
      // leading space; the second call then handles a name where no space follows.
      EraseFirst(name, "FPSC ");
      EraseFirst(name, "FPSC");
    }
  }
  guard.Finish();
}

// The defaults stand in for a missing file only. A damaged file keeps what was read and raises its
// error, whatever UseDefaults says.
void LoadBasicPortfolios(const std::string& FileName, bool UseDefaults) {
  ClearBasic();
  if (FileExists(FileName)) {
    TBufReadFile F(FileName);
    ReadBasicPortfolios(F);
  } else if (UseDefaults) {
    AddDefaultBasicPortfolios();
  }
}

// ---------------------------------------------------------------------------------------------
// "PortfolioSMA.dat"

namespace {

void ClearSMA() {
  RequireLists();
  SMAManagerList->Clear();
  SMAPortfolioList->Clear();
  SMAClassList->Clear();
}

void AddDefaultSMA() {
  auto manager = std::make_unique<TPortAllocation>();
  manager->UID = 1;
  manager->Name = DefaultSMAManagerName;
  SMAManagerList->Add(std::move(manager));
  for (int i = 1; i <= int(SMAPortfolioRows.size()); ++i) {
    auto [name, alloc] = SMARow(i);
    auto a = NewAlloc(std::uint32_t(i), name, alloc, PAT_SMA);
    // Links the portfolio to the manager created above with UID 1.
    a->ParentMUID = 1;
    SMAPortfolioList->Add(std::move(a));
  }
  for (int j = 1; j <= int(SMAClassRows.size()); ++j) {
    auto c = SMAClassFromRow(j);
    // Set after the row is parsed, so the position decides: the row beginning with 0014 stands at
    // position 15 and gets UID 15.
    c->UID = std::uint32_t(j);
    AddClass(*SMAClassList, std::move(c));
  }
}

}  // namespace

void ReadSMAPortfolios(TBufReadFile& F) {
  ClearSMA();
  TReadGuard guard;
  const auto version = ReadHead(F, guard);
  guard.Run([&] {
    // The read order is the file layout: managers, portfolios, then classes. Damage in one list
    // leaves the lists after it empty.
    ReadAllocationList(F, *SMAManagerList, PAT_NONE);
    ReadAllocationList(F, *SMAPortfolioList, PAT_SMA);
    std::int32_t n = 0;
    InPortfolioRecord(F, "SMA class count", [&] { n = F.ReadInt(); });
    for (std::int32_t i = 0; i < n; ++i) {
      std::string rec;
      InPortfolioRecord(F, OfCount("SMA class", i, n), [&] { rec = F.ReadStr(); });
      auto c = std::make_unique<TPASMAClass>();
      c->SetAsString(rec);
      AddClass(*SMAClassList, std::move(c));
    }
  });
  // Outside the guard, so the classes read before any damage are sorted too.
  SMAClassList->Sort();
  if (Before(version, kSMAManagerPatch)) {
    if (TPortAllocation* m = FindPortAllocation(PAT_SMAMG, 1, true)) m->Name = DefaultSMAManagerName;
  }
  if (Before(version, kSMACurrencyPatch)) {
    // Position 15 is the Currency class. The allocation texts of portfolios 1 to 7 are replaced
    // along with it, whatever the file held for them.
    AddClass(*SMAClassList, SMAClassFromRow(15));
    for (int i = 1; i <= 7; ++i) SetAlloc(PAT_SMA, std::uint32_t(i), SMARow(i).second);
  }
  if (Before(version, kSMARows2020Patch)) {
    // Unlike the currency patch, this one replaces the names as well. A file of version 43200
    // skips the currency patch but still gets this one and the equity patch.
    for (int i = 1; i <= 7; ++i) {
      if (TPortAllocation* a = FindPortAllocation(PAT_SMA, std::uint32_t(i), true)) {
        auto [name, alloc] = SMARow(i);
        a->Name = name;
        a->Alloc = alloc;
      }
    }
  }
  if (Before(version, kSMAEquityPatch)) {
    for (int i = 0; i < SMAClassList->Count(); ++i) {
      // The list hands out objects of a general type; an entry that is not a TPASMAClass gives
      // null and is passed over.
      auto* c = dynamic_cast<TPASMAClass*>(SMAClassList->Objects(i));
      if (c && CardinalInArray(SMAEquityClassUIDs, c->UID)) c->AddType = SMA_Equity;
    }
  }
  guard.Finish();
}

void LoadSMAPortfolios(const std::string& FileName, bool UseDefaults) {
  ClearSMA();
  if (FileExists(FileName)) {
    TBufReadFile F(FileName);
    ReadSMAPortfolios(F);
  } else if (UseDefaults) {
    AddDefaultSMA();
  }
}

// ---------------------------------------------------------------------------------------------
// "PortfolioLibrary.dat"

namespace {

void ClearPresets() {
  RequireLists();
  LibAllocList->Clear();
}

void AddDefaultPresets() {
  for (std::size_t i = 0; i < PresetRows.size(); ++i) {
    // The list was cleared beforehand, so counting its entries gives UIDs 1 to 20 in row order.
    auto a = NewAlloc(std::uint32_t(LibAllocList->Count() + 1), PresetRows[i].first, PresetRows[i].second, PAT_AA);
    // The eleventh row (i = 10) is the first of the segregated half.
    a->JustMF = i > 9;
    // Adds the suffix only where the row's name lacks the word, so the built-in names are not
    // given it twice.
    if (a->JustMF && a->Name.find("segregated") == std::string::npos) a->Name += " (segregated)";
    // Rows 1 to 7 start active; the three custom presets and the whole segregated half do not.
    a->Active = i < 7;
    LibAllocList->Add(std::move(a));
  }
}

}  // namespace

void ReadLibraryPresets(TBufReadFile& F) {
  ClearPresets();
  TReadGuard guard;
  const auto version = ReadHead(F, guard);
  guard.Run([&] { ReadAllocationList(F, *LibAllocList, PAT_AA); });
  if (Before(version, kLibPresetsPatch)) {
    // Sub-classes that were merged into their neighbours.
    static constexpr std::pair<int, int> kMoves[] = {{39, 38}, {113, 112}, {173, 172}, {148, 146}, {79, 77}, {23, 21}};
    // No target number is also a source, so the order of the pairs does not matter now. A new pair
    // that breaks this would make shares move twice or stop halfway, depending on its place.
    for (int i = 0; i < LibAllocList->Count(); ++i)
      for (const auto& [from, to] : kMoves) LibAllocList->Get(i)->ReplaceLibClsShare(from, to);
  }
  guard.Finish();
}

void LoadLibraryPresets(const std::string& FileName, bool UseDefaults) {
  ClearPresets();
  if (FileExists(FileName)) {
    TBufReadFile F(FileName);
    ReadLibraryPresets(F);
  } else if (UseDefaults) {
    AddDefaultPresets();
  }
}

// ---------------------------------------------------------------------------------------------
// Library sub-classes and "PortfolioReturns.dat"

void BuildLibSubClasses() {
  RequireLists();
  LibSubClassList->Clear();
  // FindDefaultReturnsRow for every Ind at once: the first returns row of each key.
  std::unordered_map<int, int> returnsRow;
  // Counting down lets the lowest row win, as in FindDefaultReturnsRow: if rows 40 and 12 had the
  // same key, 40 would be stored first and then overwritten by 12. One map replaces a scan of all
  // rows for each sub-class.
  for (int row = kLibSubClassRowCount; row >= 1; --row)
    returnsRow[StrToIntDef(GetNthToken(LibReturnsRows(row), ",", 1), -1)] = row;
  for (int i = 1; i <= kLibSubClassRowCount; ++i) {
    auto s = std::make_unique<TLibAssetSubClass>();
    s->SetAsString(std::string(LibSubClassRows(i)));
    s->DefaultStrValueInd = i;
    // Ind is known only after SetAsString, so the returns cannot be looked up earlier.
    const auto found = returnsRow.find(s->Ind);
    s->DefaultReturnsInd = found != returnsRow.end() ? found->second : 1;
    s->SetReturnsFromString(std::string(LibReturnsRows(s->DefaultReturnsInd)));
    AddClass(*LibSubClassList, std::move(s));
  }
  LibSubClassList->Sort();
}

void ReadLibraryReturns(TBufReadFile& F) {
  // Nothing is cleared here: the records change existing sub-classes. LibSubClassList must already
  // be built, or no record finds its target.
  RequireLists();
  TReadGuard guard;
  const auto version = ReadHead(F, guard);
  guard.Run([&] {
    std::int32_t n = 0;
    InPortfolioRecord(F, "sub-class count", [&] { n = F.ReadInt(); });
    for (std::int32_t i = 0; i < n; ++i) {
      std::string rec;
      InPortfolioRecord(F, OfCount("sub-class", i, n), [&] { rec = F.ReadStr(); });
      // A key that is not a number becomes -1. A record without a matching sub-class is dropped,
      // but it has been read in full, so the next one still starts in the right place.
      const int ind = StrToIntDef(ExtractToken(rec, ","), -1);
      if (TLibAssetSubClass* s = FindLibSubClassByInd(ind)) s->SetEdiredAsString(rec);
    }
    // Reached only after all sub-class records were read; earlier damage leaves the previous
    // period columns as they were.
    LibNAVPeriod.fill(0);
    LibStDPeriod.fill(0);
    for (auto* periods : {&LibNAVPeriod, &LibStDPeriod}) {
      // Ending cleanly between two numbers is allowed and leaves the remaining columns at 0: a
      // file with three numbers fills three NAV columns and no deviation columns. Ending inside a
      // number is damage.
      for (std::size_t i = 0; i < periods->size() && !F.Eof(); ++i) {
        // The mask keeps the low byte, so a stored 263 becomes 7.
        InPortfolioRecord(F, periods == &LibNAVPeriod ? "NAV periods" : "deviation periods",
                 [&] { (*periods)[i] = std::uint8_t(F.ReadInt() & 0xFF); });
      }
    }
  });
  if (Before(version, kLibReturnsPatch)) {
    // Corporate-class shares turn their interest into capital gains.
    for (int i = 0; i < LibSubClassList->Count(); ++i) {
      auto* s = dynamic_cast<TLibAssetSubClass*>(LibSubClassList->Objects(i));
      // Covers every sub-class of class 4, including those without a record in the file. With Int
      // 1.5 and CG 2.0 the result is CG 3.5 and Int 0, so the sum is unchanged; CG has to be
      // raised before Int is zeroed.
      if (s && s->ClassInd == 4) {
        s->CG += s->Int;
        s->Int = 0;
      }
    }
  }
  guard.Finish();
}

void LoadLibraryReturns(const std::string& FileName) {
  RequireLists();
  // The built-in returns from BuildLibSubClasses then stay in force.
  if (!FileExists(FileName)) return;
  TBufReadFile F(FileName);
  ReadLibraryReturns(F);
}

// ---------------------------------------------------------------------------------------------
// "PortfolioDetailed.dat"

namespace {

void ClearDetailed() {
  RequireLists();
  DtlAllocList->Clear();
  DtlSubClassList->Clear();
  SubClassHdrList->Clear();
}

void AddDefaultDetailed() {
  for (std::string_view row : DtlSubClassRows) {
    auto s = std::make_unique<TAssetSubClass>();
    s->SetAsString(std::string(row));
    s->UID = std::uint32_t(DtlSubClassList->Count() + 1);
    // The order is worked out from the sub-classes already in the list, so it is computed before
    // this one joins them, and before AddClass uses it as the key.
    s->Order = NextSubClassOrder(*DtlSubClassList, *s);
    AddClass(*DtlSubClassList, std::move(s));
  }
  auto a = std::make_unique<TPortAllocation>();
  a->Name = "Conservative";
  a->Alloc = "1:20|9:80|";
  a->AllocType = PAT_Dtl;
  DtlAllocList->Add(std::move(a));
}

// The steps of every detailed load: sort the sub-classes, build the 34 headers (with the names and
// colours of the file), and make sure the "Custom" allocation with UID 1 exists.
void FinishDetailed(const std::string& names, const std::string& colors) {
  // Call this once after each ClearDetailed: the headers are appended, so a second call would
  // double them.
  DtlSubClassList->Sort();
  const auto namePairs = Split(names, "|");
  const auto colorPairs = Split(colors, "|");
  for (std::string_view row : SubClassHdrRows) {
    const auto f = Split(row, ",");
    auto h = std::make_unique<TAssetSubClassHdr>();
    h->Ind = StrToIntDef(Field(f, 1), 0);
    h->ClassInd = StrToIntDef(Field(f, 2), 0);
    h->Name = Field(f, 3);
    h->Color = StrToIntDef(Field(f, 4), 16777215);
    h->ForeignDividend = StrToIntDef(Field(f, 5), 0) != 0;
    // A pair with empty text keeps the built-in name, and of several pairs for one header the last
    // wins: "3:Bonds|3:Notes" names header 3 "Notes".
    for (const std::string& pair : namePairs) {
      auto [id, text] = SplitFirst(pair, ":");
      if (!text.empty() && StrToIntDef(id, -1) == h->Ind) h->Name = text;
    }
    for (const std::string& pair : colorPairs) {
      auto [id, text] = SplitFirst(pair, ":");
      // A colour text that is not a number leaves the current colour in place.
      if (!text.empty() && StrToIntDef(id, -1) == h->Ind) h->Color = StrToIntDef(text, h->Color);
    }
    SubClassHdrList->Add(std::move(h));
  }
  // An existing UID 1 is left untouched; otherwise the new entry goes in front of all others.
  if (!FindPortAllocation(PAT_Dtl, 1, false)) {
    auto custom = NewAlloc(1, "Custom", "", PAT_Dtl);
    custom->Custom = true;
    DtlAllocList->Insert(0, std::move(custom));
  }
}

}  // namespace

void ReadDetailedPortfolios(TBufReadFile& F) {
  ClearDetailed();
  // Declared outside the guarded step so that FinishDetailed can use whatever was read; a string
  // not reached stays empty and the built-in values apply.
  std::string names, colors;
  TReadGuard guard;
  // The version is read only to move past it, as this file has no patches.
  ReadHead(F, guard);
  guard.Run([&] {
    InPortfolioRecord(F, "header names", [&] { names = F.ReadStr(); });
    InPortfolioRecord(F, "header colours", [&] { colors = F.ReadStr(); });
    ReadAllocationList(F, *DtlAllocList, PAT_Dtl);
    std::int32_t n = 0;
    InPortfolioRecord(F, "sub-class count", [&] { n = F.ReadInt(); });
    for (std::int32_t i = 0; i < n; ++i) {
      std::string rec;
      InPortfolioRecord(F, OfCount("sub-class", i, n), [&] { rec = F.ReadStr(); });
      auto s = std::make_unique<TAssetSubClass>();
      s->SetAsString(rec);
      // -1 marks a sub-class without a header row; it gets the first row of its class, or row 0
      // when the class has none.
      if (s->SubClassInd == -1) s->SubClassInd = FindHeaderRowOfClass(s->ClassInd);
      AddClass(*DtlSubClassList, std::move(s));
    }
  });
  // Runs before the error is raised, so the headers and the "Custom" allocation exist after a
  // damaged file too.
  FinishDetailed(names, colors);
  guard.Finish();
}

void LoadDetailedPortfolios(const std::string& FileName, bool UseDefaults) {
  ClearDetailed();
  if (FileExists(FileName)) {
    std::unique_ptr<TBufReadFile> F;
    try {
      // Only the opening is inside the try. ReadDetailedPortfolios calls FinishDetailed itself, so
      // catching its errors here would build the headers a second time.
      F = std::make_unique<TBufReadFile>(FileName);
    } catch (const Exception&) {
      // A file that cannot be opened still leaves the headers and the "Custom" allocation.
      FinishDetailed(std::string(), std::string());
      throw;
    }
    ReadDetailedPortfolios(*F);
    // Returns early for the same reason: the reader has already finished the lists.
    return;
  }
  if (UseDefaults) AddDefaultDetailed();
  FinishDetailed(std::string(), std::string());
}

// ---------------------------------------------------------------------------------------------
// All five

void LoadPortfolioFiles(const std::string& Folder, bool UseDefaults) {
  std::string basic, sma, library, returns, detailed;
  GetPortfolioFileNames(Folder, basic, sma, library, returns, detailed);
  std::vector<std::exception_ptr> failures;
  auto step = [&](auto&& fn) {
    try {
      // Only zq exceptions are collected; any other kind ends the whole load at once.
      fn();
    } catch (const Exception&) {
      failures.push_back(std::current_exception());
    }
  };
  step([&] { LoadBasicPortfolios(basic, UseDefaults); });
  step([&] { LoadSMAPortfolios(sma, UseDefaults); });
  step([&] { LoadLibraryPresets(library, UseDefaults); });
  // Must stand between the presets and the returns step: it empties and rebuilds the list, so
  // running it after LoadLibraryReturns would discard the edits.
  step([&] { BuildLibSubClasses(); });
  step([&] { LoadLibraryReturns(returns); });
  step([&] { LoadDetailedPortfolios(detailed, UseDefaults); });
  if (failures.empty()) return;
  // A single failure keeps its original type, which need not be EPortfolioFileError.
  if (failures.size() == 1) std::rethrow_exception(failures.front());
  std::string msg, firstFile;
  for (const auto& f : failures) {
    // Rethrowing is how the stored exception gets its type back. The derived class has to be
    // caught before Exception, or the file name would be lost.
    try {
      std::rethrow_exception(f);
    } catch (const EPortfolioFileError& e) {
      if (firstFile.empty()) firstFile = e.FileName();
      msg += (msg.empty() ? "" : "\n") + e.Message();
    } catch (const Exception& e) {
      msg += (msg.empty() ? "" : "\n") + e.Message();
    }
  }
  // Carries one message per line but only the first file name, which is empty if no failure was a
  // file error. Without the lists, for example, all six steps fail and the same text appears six
  // times.
  throw EPortfolioFileError(msg, firstFile);
}

}  // namespace zq
