// Fuzz target of the chart of entries: the entries file reader and the French texts reader. The
// first byte of an input chooses what the rest is:
//   0  an entries file of the personal product (with the four listing levels per entry)
//   1  an entries file of the trust product (without them)
//   2  a "French.dat" for a small chart written at the first call
// A chart that loads is walked through its lookups and account expressions. Every failure must be
// one of the library's own errors; nothing may be read outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQFnEntries.h"
#include "platform/ZQFiles.h"
#include "foundation/ZQLibraryInit.h"

namespace {

// A private folder for the input files and the registry store (the colour migration writes to
// the store), removed at exit.
struct FuzzFolder {
  FuzzFolder() {
    char tmpl[] = "/tmp/zq_fuzz_entries_XXXXXX";
    if (char* p = mkdtemp(tmpl)) path = p;
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
  }
  ~FuzzFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

FuzzFolder& Folder() {
  static FuzzFolder f;
  return f;
}

// A chart of two accounts and two entries (10 with child 11), for the French texts.
zq::TEntries& FrenchChart() {
  static std::unique_ptr<zq::TEntries> chart = [] {
    const std::string dir = Folder().path + "/french";
    zq::ForceDirectories(dir);
    const std::string file = dir + "/Entries.dat";
    {
      zq::TBufWriteFile w(file);
      w.WriteInt(2);
      for (const char* id : {"A1", "A1_HM"}) {
        w.WriteShortStr(id);
        for (int k = 0; k < 10; ++k) w.WriteShortStr(k == 0 ? "Name" : "");
        w.WriteStr("HM");
      }
      w.WriteInt(0);  // entry types
      w.WriteInt(2);
      for (std::int32_t id : {10, 11}) {
        for (std::int32_t v : {1, id, 10, -1, -1, -1}) w.WriteInt(v);
        w.WriteByte(0);
        w.WriteByte(0);
        for (int k = 0; k < 3; ++k) w.WriteInt(0);
        w.WriteLongWord(0);
        w.WriteByte(0);
        w.WriteInt(0);
        w.WriteByte(0);
        w.WriteBoolean(false);
        w.WriteInt(0);
        w.WriteDouble(0);
        w.WriteByte(255);
        w.WriteShortStr("Entry");
        w.WriteShortStr("Hint");
        w.WriteStrX("A1_HM");
        w.WriteShortStr("");
        w.WriteShortStr("");
        for (int k = 0; k < 4; ++k) w.WriteInt(0);
        w.WriteInt(0);
      }
      w.WriteInt(1);  // first forest: 10 with child 11
      w.WriteInt(0);
      w.WriteByte(1);
      w.WriteInt(1);
      w.WriteByte(0);
      w.WriteInt(0);  // second forest
      w.WriteInt(0);  // entry values
      w.WriteInt(1);
      w.WriteShortStr("T1=Line");
      w.WriteInt(zq::ProdConsts[zq::PROD_KX].DBVERSION);
      w.Close();
    }
    auto c = std::make_unique<zq::TEntries>(zq::PROD_KX, file);
    c->Load(false);
    return c;
  }();
  return *chart;
}

void Walk(zq::TEntries& chart) {
  using namespace zq;
  TStringList props;
  props.Add("TaxProc=50");
  for (TEntry* e : chart.lEntriesByID) {
    // Identifiers out of order may escape the halving search; only the lookup itself matters.
    (void)chart.GetEntryByID(e->EntryID);
    (void)e->ToString("|");
    (void)e->GetIT();
    (void)e->ComplexExportToZOLT();
    std::string rest = e->Accounts;
    while (!rest.empty()) {
      const std::string expr = ExtractToken(rest, ",");
      TItemAccRec r = chart.DecodeItemAcc(expr, e->EntryID, props, 0.5);
      (void)TEntries::ApplyAccKoefs(r, 100, e->Parties);
      (void)chart.GetAccColor(r.AccID, 0);
      (void)chart.GetAccOrder(r.AccID);
      if (!r.AccID.empty()) chart.lAcc.CreateTmpAccount(r.AccID, e->fName);
    }
    (void)TEntries::RemoveAccounts(e->Accounts, *AccPatternT67);
    (void)chart.lEntryVals.FindByEntry(e);
  }
  TStringList names;
  chart.ListSubAccountsAndNames("", names, true);
  chart.lAcc.ClearTmpAccounts();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  // The replay main starts the library; libFuzzer's own main does not.
  static std::unique_ptr<LibraryInit> library;
  if (!AccPatternT67 && !library) library = std::make_unique<LibraryInit>(ProgramUnits());
  if (size == 0) return 0;
  FuzzFolder& folder = Folder();
  if (folder.path.empty()) return 0;
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int mode = data[0] % 3;
  try {
    if (mode == 2) {
      TEntries& chart = FrenchChart();
      WriteFileAtomic(chart.FrenchFileName(), body);
      chart.LoadFrench();
    } else {
      const std::string file = folder.path + "/Entries.dat";
      WriteFileAtomic(file, body);
      TEntries chart(mode == 0 ? PROD_KX : PROD_GQ, file);
      try {
        chart.Load(true);
      } catch (const EEntriesVersion&) {
        // A chart of another data version is loaded all the same.
      }
      Walk(chart);
    }
  } catch (const Exception&) {
    // Damaged input is refused with an error; that is the expected outcome for most inputs.
  }
  return 0;
}
