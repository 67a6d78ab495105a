// The model file: round trips of a full model, the block layout, what is dropped or cut, the save
// switches, the "~" copy, failed loads, the old layout, confidential models, the export copy and
// a table of damaged files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQFnDecl_AlcCls.h"
#include "items/more/ZQFnToDoData.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModelFile.h"
#include "model/ZQFnModels.h"
#include "platform/ZQCipher.h"
#include "platform/ZQFiles.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;
using zqtest::DumpModel;
using zqtest::PlanFixture;
using zqtest::ReadFileBytes;
using zqtest::TempDir;
using zqtest::WriteFileBytes;
using TSaveResult = TModelData::TSaveResult;

std::int32_t IntAt(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(std::uint8_t(b[at + std::size_t(i)])) << (8 * i);
  return std::int32_t(v);
}
std::int64_t Int64At(const std::string& b, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= std::uint64_t(std::uint8_t(b[at + std::size_t(i)])) << (8 * i);
  return std::int64_t(v);
}
void PutInt(std::string& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = char(std::uint32_t(v) >> (8 * i));
}
void PutInt64(std::string& b, std::size_t at, std::int64_t v) {
  for (int i = 0; i < 8; ++i) b[at + std::size_t(i)] = char(std::uint64_t(v) >> (8 * i));
}

struct Block {
  std::int32_t id;
  std::int64_t start, size;
};
std::vector<Block> Directory(const std::string& b) {
  std::vector<Block> d;
  for (int i = 0; i < IntAt(b, 8); ++i) {
    const std::size_t at = 28 + std::size_t(i) * 20;
    d.push_back({IntAt(b, at), Int64At(b, at + 4), Int64At(b, at + 12)});
  }
  return d;
}
Block BlockOf(const std::string& b, std::int32_t id) {
  for (const Block& x : Directory(b))
    if (x.id == id) return x;
  return {0, -1, 0};
}

// Whether the file holds Text outside its enciphered texts: an enciphered text is a long run of
// Base64 characters, which may hold any short word by chance.
bool HoldsInTheClear(const std::string& File, const std::string& Text) {
  auto base64 = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '='; };
  for (std::size_t at = File.find(Text); at != std::string::npos; at = File.find(Text, at + 1)) {
    std::size_t from = at, to = at + Text.size();
    while (from > 0 && base64(File[from - 1])) --from;
    while (to < File.size() && base64(File[to])) ++to;
    if (to - from < 44) return true;  // shorter than the smallest enciphered text
  }
  return false;
}

void Saved(TModelData& md, const std::string& to = "", bool exportCopy = false) {
  ASSERT_EQ(md.Save(to, exportCopy), TSaveResult::Saved);
}

// The dump of a model as it reads back: the two dates of block 1 keep only their day.
std::string DumpAsStored(TModelData& md) {
  const double recalc = md.LastRecalc, open = md.LastOpenDate;
  md.LastRecalc = std::trunc(recalc);
  md.LastOpenDate = std::trunc(open);
  std::string d = DumpModel(md);
  md.LastRecalc = recalc;
  md.LastOpenDate = open;
  return d;
}

// A model that holds nothing, as a failed load must leave it: no records, and none of the fields of
// blocks 1 and 9, nor the data version, kept from the file.
void ExpectEmpty(const TModelData& md) {
  EXPECT_EQ(md.Count(), 0);
  EXPECT_EQ(md.Participants.Count(), 0);
  EXPECT_TRUE(md.lToDo.empty());
  EXPECT_TRUE(md.Messages.empty());
  EXPECT_TRUE(md.Log.empty());
  EXPECT_TRUE(md.SpecProps.Empty());
  EXPECT_EQ(md.InflRateOld(), 0);
  EXPECT_EQ(md.USRate, 0);
  EXPECT_EQ(md.Share1, 0);
  EXPECT_EQ(md.PortCoefs, "");
  EXPECT_EQ(md.PortSubCoefs, "");
  EXPECT_EQ(md.LastRecalc, 0);
  EXPECT_EQ(md.LastOpenDate, 0);
  EXPECT_FALSE(md.ShareByVal);
  EXPECT_EQ(md.ShareVal1, 0);
  EXPECT_EQ(md.ShareVal2, 0);
  EXPECT_EQ(md.Version(), 0);
  EXPECT_EQ(md.LastItemID, 0);
}

class ModelFile : public ::testing::Test {
protected:
  TempDir dir;
  std::string Path(const std::string& name = kModelFileName) const { return dir.Str() + "/" + name; }
};

TEST_F(ModelFile, FullModelSavesAndLoadsEqual) {
  for (TProduct product : {PROD_KX, PROD_RJ}) {
    SCOPED_TRACE(int(product));
    PlanFixture f(product, Path());
    f.AddFullModel();
    f.Account->fStatus.Include(isDirty);
    Saved(*f.Model);
    EXPECT_FALSE(f.Account->Status().Contains(isDirty));  // saved items are clean
    // An entry type that stores pays does not store owners.
    f.Financed->ItemOwners.reset();
    auto md = f.NewModel(Path());
    md->Load();
    EXPECT_EQ(DumpModel(*md), DumpAsStored(*f.Model));
    {
      // The file is read through a window that moves along: however small, and wherever it
      // cuts a record, the model comes back the same.
      zqtest::KeepValue keep(TBufReadFile::WindowBytes());
      for (std::int64_t window : {1, 7, 64, 1000}) {
        SCOPED_TRACE(window);
        TBufReadFile::WindowBytes() = window;
        auto small = f.NewModel(Path());
        small->Load();
        EXPECT_EQ(DumpModel(*small), DumpAsStored(*f.Model));
      }
    }
    EXPECT_EQ(md->Version(), ProdConsts[product].DBVERSION);
    EXPECT_EQ(md->LastItemID, f.Model->LastItemID);
    EXPECT_EQ(md->LastRecalc, std::trunc(f.Model->LastRecalc));
    // The classes come back from the codes: the corporate participant, the trust, the JV.
    EXPECT_NE(dynamic_cast<TCorpParticipant*>(md->GetParticipantByID(4242)), nullptr);
    EXPECT_NE(dynamic_cast<TTrust*>(md->GetParticipantByID(301)), nullptr);
    EXPECT_NE(dynamic_cast<TJointVenture*>(md->GetParticipantByID(302)), nullptr);
    // Owners, payers and to-do shares point at the loaded model's own participants.
    EXPECT_EQ(md->Get(2)->ItemOwners->Get(1)->Party, md->GetParticipantByID(3));
    auto* todo = dynamic_cast<TToDoData*>(md->lToDo[0].get());
    ASSERT_NE(todo, nullptr);
    EXPECT_EQ(todo->Get(1)->Party, md->GetParticipantByID(3));
    EXPECT_EQ(todo->Children[0]->Parent, todo);
    // No "~" copy stays behind.
    EXPECT_FALSE(FileExists(Path("~FinItems.dat")));
  }
}

// A load keeps each item's pay records as they are and makes the pays when the item's list is
// first used: the payers are the participants their IDs named while the file was read.
TEST_F(ModelFile, PaysAreMadeWhenFirstUsedWithThePayersOfTheLoad) {
  PlanFixture f(PROD_KX, Path());
  TFinItem* a = f.NewItem(100);
  f.AddPay(a, 2025, 200, {{f.Paul, 100}})->SetProps("1,2");
  f.AddPay(a, 2026, 300, {{f.Paul, 60}, {f.Mary, 40}})->SetEnabled(false);
  // A payer the plan's participants do not hold (its ID is nobody's when the file is read).
  TParticipant stranger;
  stranger.ID = 77;
  f.AddPay(a, 2027, 400, {{&stranger, 100}});
  a->DecodeSpecProps();  // draws the item's UID, which the file then holds
  Saved(*f.Model);

  auto md = f.NewModel(Path());
  md->Load();
  TFinItem* b = md->Get(f.Model->IndexOf(a));
  ASSERT_TRUE(b->Pays()->HoldsSaved());
  // A participant of that ID that comes after the load is not the payer the file named.
  auto late = std::make_unique<TParticipant>();
  late->ID = 77;
  md->Participants.Add(std::move(late));
  ASSERT_EQ(b->Pays()->Count(), 3);
  EXPECT_FALSE(b->Pays()->HoldsSaved());
  const TPay* p25 = b->Pays()->Get(0);
  EXPECT_EQ(p25->Year(), 2025);
  EXPECT_EQ(p25->Props(), "1,2");
  EXPECT_EQ(p25->Get(0)->Party, md->GetParticipantByID(f.Paul->ID));
  EXPECT_FALSE(b->Pays()->Get(1)->Enabled());
  EXPECT_EQ(b->Pays()->Get(1)->Get(1)->Party, md->GetParticipantByID(f.Mary->ID));
  EXPECT_DOUBLE_EQ(b->Pays()->Get(1)->Get(1)->Share, 40);
  EXPECT_EQ(b->Pays()->Get(2)->Get(0)->Party, nullptr);

  // A model saved again before any of its pays were used writes them as one that used them.
  {
    auto unused = f.NewModel(Path());
    unused->Load();
    Saved(*unused, Path("again.dat"));
  }
  auto used = f.NewModel(Path());
  used->Load();
  const std::string dump = DumpModel(*used);
  Saved(*used, Path("used.dat"));
  auto again = f.NewModel(Path("again.dat"));
  again->Load();
  EXPECT_EQ(DumpModel(*again), dump);
  const auto items = [](const std::string& file) {
    const Block b = BlockOf(file, MDB_ITEMS);
    return file.substr(std::size_t(b.start), std::size_t(b.size));
  };
  EXPECT_EQ(items(ReadFileBytes(Path("again.dat"))), items(ReadFileBytes(Path("used.dat"))));
}

TEST_F(ModelFile, HeaderAndDirectoryOfACorporateModel) {
  PlanFixture f(PROD_RJ, Path());
  f.AddFullModel();
  Saved(*f.Model);
  const std::string b = ReadFileBytes(Path());
  EXPECT_EQ(IntAt(b, 0), 162);
  EXPECT_EQ(IntAt(b, 4), 45425);
  EXPECT_EQ(IntAt(b, 8), 10);
  EXPECT_EQ(b.substr(12, 16), std::string(16, '\0'));
  const std::vector<Block> d = Directory(b);
  const std::vector<std::int32_t> ids = {1, 9, 2, 3, 4, 5, 6, 7, 8, 0};
  std::int64_t next = 228;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d[i].id, ids[i]);
    if (ids[i] == 0) {
      EXPECT_EQ(d[i].start, 0);
      EXPECT_EQ(d[i].size, 0);
      continue;
    }
    EXPECT_EQ(d[i].start, next);  // no gaps
    next += d[i].size;
  }
  EXPECT_EQ(next, std::int64_t(b.size()));
  EXPECT_EQ(BlockOf(b, 9).size, 1048);
  EXPECT_EQ(IntAt(b, std::size_t(BlockOf(b, 3).start)), 8);  // participants
}

TEST_F(ModelFile, WhatIsDroppedOrCut) {
  TModelData::TSaveResult r;
  {
    PlanFixture f(PROD_KX, Path());
    TEntry* unknown = f.AddEntry(105, 0, 2);
    TFinItem* lost = f.NewItem(unknown);
    f.NewItem(100, lost);  // goes with its parent
    TFinItem* after = f.NewItem(100);
    after->FName = "After";
    // 300 children, 100 of them with an item ID of 0 or below: those are not stored.
    TFinItem* parent = f.NewItem(100);
    for (int i = 0; i < 300; ++i) {
      TFinItem* c = f.NewItem(100, parent);
      if (i % 3 == 0) c->SetItemID(i % 2 ? 0 : -i - 1);
    }
    f.Paul->fFirstName = std::string(300, 'P');
    for (std::uint8_t id : {1, 2, 3}) {
      auto v = std::make_unique<TEntryVal>();
      v->ID = id;
      v->Values = 100u + id;
      f.Chart->lEntryVals.Add(std::move(v));
    }
    r = f.Model->Save();
    ASSERT_EQ(r, TSaveResult::Saved);
  }
  // A chart without entry 105 and without entry value 2.
  PlanFixture g(PROD_KX, Path());
  for (std::uint8_t id : {1, 3}) {
    auto v = std::make_unique<TEntryVal>();
    v->ID = id;
    g.Chart->lEntryVals.Add(std::move(v));
  }
  auto md = g.NewModel(Path());
  md->Load();
  ASSERT_EQ(md->Count(), 2);
  EXPECT_EQ(md->Get(0)->FName, "After");
  EXPECT_EQ(md->Get(1)->Children.Count(), 200);
  EXPECT_EQ(md->GetParticipantByID(2)->fFirstName, std::string(255, 'P'));
  EXPECT_EQ(g.Chart->lEntryVals.Get(0)->Values, 101u);
  EXPECT_EQ(g.Chart->lEntryVals.Get(1)->Values, 103u);
  // Nothing of the dropped item stays indexed: "After", the parent and its 200 children.
  EXPECT_EQ(md->GetFinItemListByEntryID(100)->Count(), 202);
}

// An item's settings lines that the file repeats are kept once, in the order of their first
// appearance; lines that differ in a letter's case are not repeats. Items with few lines and with
// more than the scan of the kept lines is meant for.
TEST_F(ModelFile, RepeatedSettingsLinesAreKeptOnce) {
  for (int extra : {0, 80}) {
    SCOPED_TRACE(extra);
    std::vector<std::string> want;
    {
      PlanFixture f(PROD_KX, Path());
      TFinItem* fi = f.NewItem(100);
      // The item's UID drawn and the keys the item base writes put first, as a save writes them.
      fi->DecodeSpecProps();
      fi->EncodeSpecProps();
      TStringList& lines = fi->SpecProps();
      for (int i = 0; i < extra; ++i) lines.Add("Line" + std::to_string(i) + "=" + std::to_string(i % 7));
      for (const char* l : {"Same=1", "Same=1", "same=1", "Same=2", "Same=1"}) lines.Add(l);
      for (int i = 0; i < extra; i += 3) lines.Add("Line" + std::to_string(i) + "=" + std::to_string(i % 7));
      want = lines.ToVector();
      std::vector<std::string> once;
      for (const std::string& l : want)
        if (std::find(once.begin(), once.end(), l) == once.end()) once.push_back(l);
      want = once;
      Saved(*f.Model);
    }
    PlanFixture g(PROD_KX, Path());
    auto md = g.NewModel(Path());
    md->Load();
    ASSERT_EQ(md->Count(), 1);
    EXPECT_EQ(md->Get(0)->SpecProps().ToVector(), want);
  }
}

TEST_F(ModelFile, SaveSwitchesWriteNothingAndSaySo) {
  PlanFixture f(PROD_KX, Path());
  f.AddSampleItems();
  Saved(*f.Model);
  const std::string before = ReadFileBytes(Path());
  f.Model->SpecProps.SetValue("Changed", "1");
  struct Case {
    const char* name;
    std::function<void()> on, off;
    TSaveResult expected;
  };
  TModelData& md = *f.Model;
  const std::vector<Case> cases = {
      {"StochasticRun", [] { StochasticRun = true; }, [] { StochasticRun = false; }, TSaveResult::Skipped},
      {"SavingDisabled", [] { SavingDisabled = true; }, [] { SavingDisabled = false; }, TSaveResult::Skipped},
      {"CalculatingTaxableYearBalance", [] { CalculatingTaxableYearBalance = true; },
       [] { CalculatingTaxableYearBalance = false; }, TSaveResult::Skipped},
      {"TaxSavingsRun", [] { TaxSavingsRun = true; }, [] { TaxSavingsRun = false; }, TSaveResult::Skipped},
      {"PreparingForImport", [] { PreparingForImport = true; }, [] { PreparingForImport = false; },
       TSaveResult::Skipped},
      {"AppModeCode 28", [] { AppModeCode = 28; }, [] { AppModeCode = 7; }, TSaveResult::Skipped},
      {"DoingAutoGE", [&] { md.DoingAutoGE.Act = true; }, [&] { md.DoingAutoGE.Act = false; },
       TSaveResult::Skipped},
      {"DoingDeferredTaxesCalc", [&] { md.DoingDeferredTaxesCalc.Act = true; },
       [&] { md.DoingDeferredTaxesCalc.Act = false; }, TSaveResult::Skipped},
      {"CanSave false", [&] { md.CanSave = false; }, [&] { md.CanSave = true; }, TSaveResult::Busy},
      {"a save running", [&] { md.Saving = true; }, [&] { md.Saving = false; }, TSaveResult::Busy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.on();
    const TSaveResult r = md.Save();
    c.off();
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(ReadFileBytes(Path()), before);
  }
  EXPECT_FALSE(md.Saving);
  Saved(md);
  EXPECT_NE(ReadFileBytes(Path()), before);
}

TEST_F(ModelFile, TildeCopyStandsInForAMissingFile) {
  PlanFixture f(PROD_KX, Path());
  f.AddSampleItems();
  Saved(*f.Model);
  // Only the copy: it is renamed into place and read.
  ASSERT_TRUE(RenameFile(Path(), Path("~FinItems.dat")));
  auto md = f.NewModel(Path());
  md->Load();
  EXPECT_EQ(md->Count(), 3);
  EXPECT_TRUE(FileExists(Path()));
  EXPECT_FALSE(FileExists(Path("~FinItems.dat")));
  // Both: the file itself is read, and the next save removes every "~" file of the folder.
  WriteFileBytes(Path("~FinItems.dat"), "stale");
  WriteFileBytes(Path("~other.tmp"), "stale");
  md->Load();
  EXPECT_EQ(md->Count(), 3);
  Saved(*md);
  EXPECT_FALSE(FileExists(Path("~FinItems.dat")));
  EXPECT_FALSE(FileExists(Path("~other.tmp")));
}

// A save and the "~" rescue both flush the new file to disk before it takes the model file's place,
// and the folder after it.
TEST_F(ModelFile, SavesAndTheRescueAreFlushedToDisk) {
  PlanFixture f(PROD_KX, Path());
  f.AddSampleItems();
  std::optional<std::string> before;
  for (int round = 0; round < 2; ++round) {
    zqtest::FlushLog log(Path());
    Saved(*f.Model);
    EXPECT_EQ(log.DurableReplace(before, ReadFileBytes(Path())), "");
    before = ReadFileBytes(Path());
  }
  ASSERT_TRUE(RenameFile(Path(), Path("~FinItems.dat")));
  zqtest::FlushLog log(Path());
  f.NewModel(Path())->Load();
  EXPECT_EQ(log.DurableReplace(std::nullopt, *before), "");
}

// A save killed at any moment leaves a whole model: the file as it was or as saved, or the complete
// "~" copy that the next load puts in its place.
TEST_F(ModelFile, SaveKilledAtAnyMomentLeavesAWholeModel) {
  PlanFixture f(PROD_KX, Path());
  f.AddFullModel();
  Saved(*f.Model);
  const std::string dump = [&] {
    auto md = f.NewModel(Path());
    md->Load();
    return DumpModel(*md);
  }();
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (;;) (void)f.Model->Save();  // until it is killed
    }
    ::usleep(useconds_t(1000 + 1700 * round));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    auto md = f.NewModel(Path());
    md->Load();
    EXPECT_EQ(DumpModel(*md), dump);
  }
}

// A "~" copy that a save left half-written is no plan: with the model file missing, the load
// reports the file damaged, renames nothing and keeps the model from being saved over the copy.
TEST_F(ModelFile, IncompleteTildeCopyIsLeftAlone) {
  PlanFixture f(PROD_KX, Path());
  f.AddFullModel();
  Saved(*f.Model);
  const std::string good = ReadFileBytes(Path());
  auto original = f.NewModel(Path());
  original->Load();
  ASSERT_TRUE(DeleteFile(Path()));
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
  };
  const Case cases[] = {
      // The writer fills the directory last: a save stopped midway leaves it zero.
      {"directory all zero", [](std::string& b) { std::fill(b.begin() + 28, b.begin() + 228, '\0'); }},
      {"last block past the end", [&](std::string& b) { b.resize(std::size_t(BlockOf(good, 8).start + 1)); }},
      {"a block missing from the directory", [](std::string& b) { PutInt(b, 28 + 4 * 20, 0); }},
      {"not the block layout", [](std::string& b) { PutInt(b, 0, 45000); }},
      {"header cut", [](std::string& b) { b.resize(20); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string b = good;
    c.damage(b);
    WriteFileBytes(Path("~FinItems.dat"), b);
    // The model held a plan: nothing of it, nor of the copy, stays.
    auto md = f.NewModel(Path());
    md->USRate = 2;
    md->SetInflRateOld(0.5);
    try {
      md->Load();
      ADD_FAILURE() << "no error";
    } catch (const EModelFileError& e) {
      EXPECT_NE(std::string(e.what()).find("is damaged"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("~FinItems.dat"), std::string::npos) << e.what();
    }
    ExpectEmpty(*md);
    EXPECT_FALSE(FileExists(Path()));
    EXPECT_EQ(ReadFileBytes(Path("~FinItems.dat")), b);
    EXPECT_EQ(md->Save(), TSaveResult::NotLoaded);
    EXPECT_FALSE(FileExists(Path()));
    EXPECT_EQ(ReadFileBytes(Path("~FinItems.dat")), b);
  }
  // The complete copy is put in place and read.
  WriteFileBytes(Path("~FinItems.dat"), good);
  auto md = f.NewModel(Path());
  md->Load();
  EXPECT_EQ(DumpModel(*md), DumpModel(*original));
  EXPECT_FALSE(FileExists(Path("~FinItems.dat")));
}

TEST_F(ModelFile, FailedLoadLeavesTheModelEmptyAndTheFileAlone) {
  PlanFixture f(PROD_KX, Path());
  f.AddFullModel();
  f.Model->JointPrimaryAccountPlan = true;  // a setting the cut file never reaches
  Saved(*f.Model);
  std::string b = ReadFileBytes(Path());
  b.resize(std::size_t(BlockOf(b, 4).start + 40));
  WriteFileBytes(Path(), b);
  EXPECT_THROW(f.Model->Load(), Exception);
  ExpectEmpty(*f.Model);
  EXPECT_FALSE(f.Model->JointPrimaryAccountPlan);
  EXPECT_TRUE(f.Model->LoadFailed());
  EXPECT_EQ(f.Model->Save(), TSaveResult::NotLoaded);
  EXPECT_EQ(ReadFileBytes(Path()), b);
  // A missing file raises the input-output error; nothing on disk is then at stake.
  auto md = f.NewModel(Path("missing.dat"));
  EXPECT_THROW(md->Load(), EInOutError);
  EXPECT_FALSE(md->LoadFailed());
}

// Old files without header: the version, then the content part after part.
struct OldFile {
  std::int32_t version = 38000;
  std::vector<std::string> settings = {"Plain=1", std::string("Long") + '\x01' + "1=abc",
                                       std::string("Long") + '\x01' + "2=def", "Plain=2"};
  int declaredLines = 4;
  std::vector<std::int32_t> logCounts = {2, 1};
  bool log = true;

  std::string Write(const std::string& path) const {
    {
      TBufWriteFile w(path);
      w.WriteInt(version);
      w.WriteDouble(0.02);
      w.WriteDouble(1.3);
      w.WriteDouble(50);
      w.WriteShortStr("pc");
      w.WriteStr("psc");
      w.WriteInt(0);  // entry values
      w.WriteInt(1);  // participants
      w.WriteInt(2);
      w.WriteByte(1);
      w.WriteByte(1);
      w.WriteByte(0);
      w.WriteShortStr("Old");
      w.WriteShortStr("Timer");
      w.WriteShortStr("OT");
      w.WriteDate(20000);
      w.WriteByte(MALE);
      w.WriteShortStr("");
      w.WriteBoolean(false);
      w.WriteDate(60000);
      w.WriteBoolean(false);
      w.WriteBoolean(false);
      w.WriteBoolean(false);
      w.WriteByte(3);
      w.WriteShortStr("");
      w.WriteShortStr("");
      w.WriteShortStr("A5");  // life values
      w.WriteInt(1);          // items
      w.WriteInt(100);
      w.WriteInt(7);
      w.WriteShortStr("Old item");
      w.WriteDate(40000);
      w.WriteDate(50000);
      w.WriteDouble(9);
      w.WriteByte(0);
      w.WriteStrX("");
      w.WriteByte(255);
      w.WriteByte(std::uint8_t(declaredLines));
      for (const auto& s : settings) w.WriteShortStr(s);
      w.WriteInt(1);  // pays
      w.WriteInt(0);
      w.WriteDouble(5);
      w.WriteInt(2024);
      w.WriteInt(0);
      w.WriteDouble(0);
      w.WriteByte(0);
      w.WriteStr("");
      w.WriteByte(1);
      w.WriteInt(0);
      w.WriteInt(0);  // children
      w.WriteDate(41000.6);  // LastRecalc
      w.WriteInt(0);         // to-do
      w.WriteInt(1);
      w.WriteStr("Old=setting");
      w.WriteNumX(0);
      if (log)
        for (std::int32_t n : logCounts) {
          w.WriteWord(std::uint16_t(n));
          for (int i = 0; i < n && n <= 1000; ++i) {
            w.WriteByte(MDL_IEDT);
            w.WriteLongWord(std::uint32_t(i + 1));
            w.WriteLongWord(500);
          }
        }
      w.Close();
    }
    return path;
  }
};

TEST_F(ModelFile, OldLayoutReads) {
  PlanFixture f(PROD_KX, Path());
  OldFile().Write(Path());
  f.Model->Load();
  EXPECT_EQ(f.Model->Version(), 38000);
  EXPECT_EQ(f.Model->USRate, 1.3);
  EXPECT_EQ(f.Model->PortSubCoefs, "psc");
  EXPECT_EQ(f.Model->LastRecalc, 41000);
  ASSERT_EQ(f.Model->Participants.Count(), 1);
  EXPECT_EQ(f.Model->Participants.Get(0)->LifeVals, "A5");
  ASSERT_EQ(f.Model->Count(), 1);
  const TFinItem* fi = f.Model->Get(0);
  EXPECT_EQ(fi->FName, "Old item");
  EXPECT_EQ(fi->SpecProps().Values("Long"), "abcdef");
  EXPECT_EQ(fi->SpecProps().Values("Plain"), "1");
  EXPECT_EQ(fi->SpecProps().IndexOfName("Long\x01" "2"), -1);
  ASSERT_EQ(fi->Pays()->Count(), 1);
  EXPECT_EQ(f.Model->SpecProps.Values("Old"), "setting");
  ASSERT_EQ(f.Model->Log.size(), 2u);  // the second list is dropped
  EXPECT_EQ(f.Model->Log[1].Uid, 2u);
  // The first save turns the file into the block layout.
  Saved(*f.Model);
  EXPECT_EQ(IntAt(ReadFileBytes(Path()), 0), 161);
  auto md = f.NewModel(Path());
  md->Load();
  EXPECT_EQ(md->Get(0)->SpecProps().Values("Long"), "abcdef");
}

TEST_F(ModelFile, OldLayoutLogThatDoesNotReadIsReset) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> counts;
    bool log;
  };
  for (const Case& c : {Case{"count 1001", {1001}, true}, Case{"second count 1001", {1, 1001}, true},
                        Case{"no log", {}, false}}) {
    SCOPED_TRACE(c.name);
    PlanFixture f(PROD_KX, Path());
    TModelInfoRec rec;
    rec.Uid = 99;
    rec.Data.fill(7);
    OldFile old;
    old.logCounts = c.counts;
    old.log = c.log;
    old.Write(Path());
    TModelData md(PROD_KX, &rec, nullptr, nullptr, nullptr, Path(), f.Chart.get());
    md.Load();
    ASSERT_EQ(md.Log.size(), 1u);
    EXPECT_EQ(md.Log[0].LogType, MDL_MNEW);
    EXPECT_EQ(md.Log[0].Uid, 99u);
    EXPECT_EQ(rec.Data[20], 0);
    EXPECT_EQ(rec.DtsNeedSynch(), 0u);
  }
}

TEST_F(ModelFile, OldLayoutSettingsThatDoNotAddUpRaise) {
  for (int declared : {3, 5}) {
    PlanFixture f(PROD_KX, Path());
    OldFile old;
    old.declaredLines = declared;
    old.Write(Path());
    try {
      f.Model->Load();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Error in file structure " + Path());
    }
    EXPECT_EQ(f.Model->Count(), 0);
  }
}

TEST_F(ModelFile, ConfidentialModelEnciphersNamesAndSettings) {
  TModels models(dir.Str(), dir.Str(), "M");
  models.KeepConfidentialPsw = "secret";
  PlanFixture f(PROD_KX, Path(), &models);
  f.AddFullModel();
  f.Model->isKeepConfidential = true;
  Saved(*f.Model);
  f.Financed->ItemOwners.reset();  // not stored for an entry type that stores pays
  const std::string b = ReadFileBytes(Path());
  for (const char* plain : {"Paul", "Smith", "Chequing", "first line", "for the fixture", "Review the will"})
    EXPECT_FALSE(HoldsInTheClear(b, plain)) << plain;
  auto md = f.NewModel(Path(), &models);
  md->isKeepConfidential = true;
  md->Load();
  EXPECT_EQ(DumpModel(*md), DumpAsStored(*f.Model));
  EXPECT_TRUE(md->GetParticipantByID(2)->KeepConfidential);
  // Another password of the confidential files.
  TModels others(dir.Str(), dir.Str(), "M");
  others.KeepConfidentialPsw = "other";
  auto wrong = f.NewModel(Path(), &others);
  wrong->isKeepConfidential = true;
  try {
    wrong->Load();
    ADD_FAILURE() << "no error";
  } catch (const EModelFilePassword& e) {
    EXPECT_EQ(std::string(e.what()), "The model file \"" + Path() +
                                         "\" does not open with the plan's confidential password: its enciphered "
                                         "texts were written with another password");
  }
  EXPECT_EQ(wrong->Participants.Count(), 0);
  // A short name holding "|" would come back cut: the save refuses it and keeps the file.
  f.Paul->fFirstName = "P|1";
  EXPECT_THROW((void)f.Model->Save(), EModelFileError);
  EXPECT_EQ(ReadFileBytes(Path()), b);
}

// The first enciphered text of a file, the first name of its first participant: the first run of
// Base64 characters of block 3 long enough to be one, as its offset and length.
std::pair<std::size_t, std::size_t> FirstEncipheredText(const std::string& d) {
  auto b64 = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '+' || ch == '/' || ch == '='; };
  for (std::size_t i = std::size_t(BlockOf(d, MDB_PARTICIPANTS).start); i < d.size(); ++i) {
    std::size_t j = i;
    while (j < d.size() && b64(d[j])) ++j;
    if (j - i >= 44) return {i, j - i};
    i = j;
  }
  ADD_FAILURE() << "no enciphered text";
  return {0, 0};
}
// One Base64 character changed in the middle of a text.
void FlipInEncipheredText(std::string& d, std::pair<std::size_t, std::size_t> Text) {
  char& ch = d[Text.first + Text.second / 2];
  ch = ch == 'A' ? 'B' : 'A';
}
// The key's check, the last field of block 1 of a confidential file: its offset and its length
// with its length field.
std::pair<std::size_t, std::size_t> KeyCheck(const std::string& d) {
  const Block b1 = BlockOf(d, MDB_SETTINGS);
  const std::size_t end = std::size_t(b1.start + b1.size);
  for (std::size_t at = std::size_t(b1.start); at + 4 <= end; ++at)
    if (IntAt(d, at) > 0 && at + 4 + std::size_t(IntAt(d, at)) == end && IntAt(d, at) >= 44) return {at, end - at};
  ADD_FAILURE() << "no key check";
  return {0, 0};
}
// The file as written before the key's check was added: block 1 without it, the blocks after it
// moved up.
std::string WithoutKeyCheck(const std::string& d) {
  const auto [at, n] = KeyCheck(d);
  std::string r = d.substr(0, at) + d.substr(at + n);
  const std::vector<Block> dir = Directory(d);
  for (std::size_t i = 0; i < dir.size(); ++i) {
    const std::size_t e = 28 + i * 20;
    if (dir[i].id == MDB_SETTINGS) PutInt64(r, e + 12, dir[i].size - std::int64_t(n));
    else if (dir[i].start > std::int64_t(at)) PutInt64(r, e + 4, dir[i].start - std::int64_t(n));
  }
  return r;
}

// A damaged confidential file says that it is damaged, where, and names the file, its first
// enciphered text too: the key's check of block 1 proves the password the file's.
TEST_F(ModelFile, DamagedConfidentialFileIsToldApartFromAWrongPassword) {
  TModels models(dir.Str(), dir.Str(), "M");
  models.KeepConfidentialPsw = "secret";
  PlanFixture f(PROD_KX, Path(), &models);
  f.AddSampleItems();
  f.Model->isKeepConfidential = true;
  Saved(*f.Model);
  const std::string b = ReadFileBytes(Path());
  const std::string damaged = "The model file \"" + Path() + "\" is damaged: ";
  // The seed follows the "\x01" in the text of block 1, after its three numbers.
  const std::size_t seed = b.find('\x01', std::size_t(BlockOf(b, 1).start) + 24) + 5;
  ASSERT_LT(seed, b.size());
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::string message;  // the start of the error's text
    bool password;
  };
  const Case cases[] = {
      {"the seed", [&](std::string& d) { d[seed] = d[seed] == 'A' ? 'B' : 'A'; },
       damaged + "the key seed of its enciphered texts does not decipher", false},
      {"the last enciphered text", [&](std::string& d) {
         // The last run of Base64 characters long enough to be an enciphered text.
         std::size_t end = d.size();
         for (std::size_t i = d.size(); i-- > 0;) {
           const bool b64 = std::isalnum(static_cast<unsigned char>(d[i])) || d[i] == '+' || d[i] == '/';
           if (!b64) { end = i; continue; }
           if (end - i >= 44) { d[i + 10] = d[i + 10] == 'A' ? 'B' : 'A'; return; }
         }
         FAIL() << "no enciphered text";
       },
       damaged + "an enciphered text does not decipher", false},
      {"the first enciphered text", [&](std::string& d) { FlipInEncipheredText(d, FirstEncipheredText(d)); },
       damaged + "an enciphered text does not decipher", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string d = b;
    c.damage(d);
    WriteFileBytes(Path(), d);
    auto md = f.NewModel(Path(), &models);
    md->isKeepConfidential = true;
    try {
      md->Load();
      ADD_FAILURE() << "no error";
    } catch (const EModelFileError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find("(at offset "), std::string::npos) << e.what();
      EXPECT_EQ(dynamic_cast<const EModelFilePassword*>(&e) != nullptr, c.password);
    }
    EXPECT_EQ(md->Count(), 0);
  }
}

// The key's check tells a wrong password from damage; without it (a file written before it, or a
// check that is damaged) the file still opens with its password, and a first enciphered text that
// does not open says, as it did, that the password is another.
TEST_F(ModelFile, AConfidentialFileOpensWithoutItsKeyCheck) {
  TModels models(dir.Str(), dir.Str(), "M");
  models.KeepConfidentialPsw = "secret";
  TModels others(dir.Str(), dir.Str(), "M");
  others.KeepConfidentialPsw = "other";
  PlanFixture f(PROD_KX, Path(), &models);
  f.AddFullModel();
  f.Model->isKeepConfidential = true;
  Saved(*f.Model);
  const std::string b = ReadFileBytes(Path());
  f.Financed->ItemOwners.reset();  // not stored for an entry type that stores pays
  const std::string stored = DumpAsStored(*f.Model);
  std::string checkDamaged = b;
  FlipInEncipheredText(checkDamaged, KeyCheck(b));
  const std::string before = WithoutKeyCheck(b);
  std::string beforeDamaged = before;
  FlipInEncipheredText(beforeDamaged, FirstEncipheredText(before));
  struct Case {
    const char* what;
    std::string file;
    TModels* list;
    bool opens, password;
  } cases[] = {
      {"written before the check", before, &models, true, false},
      {"written before the check, another password", before, &others, false, true},
      {"written before the check, its first text damaged", beforeDamaged, &models, false, true},
      {"the check damaged", checkDamaged, &models, true, false},
      {"the check damaged, another password", checkDamaged, &others, false, true},
      {"another password", b, &others, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(Path(), c.file);
    auto md = f.NewModel(Path(), c.list);
    md->isKeepConfidential = true;
    try {
      md->Load();
      EXPECT_TRUE(c.opens);
      EXPECT_EQ(DumpModel(*md), stored);
    } catch (const EModelFileError& e) {
      EXPECT_FALSE(c.opens) << e.what();
      EXPECT_EQ(dynamic_cast<const EModelFilePassword*>(&e) != nullptr, c.password) << e.what();
      EXPECT_NE(std::string(e.what()).find("\"" + Path() + "\""), std::string::npos) << e.what();
    }
  }
}

TEST_F(ModelFile, ExportCopyReadsBack) {
  PlanFixture f(PROD_KX, Path());
  f.AddFullModel();
  const std::string path = f.Model->SaveForExport();
  EXPECT_EQ(path, Path("WebExport/ImpFinItems.dat"));
  EXPECT_FALSE(f.Model->ClearPersonalDataZOLT());
  const std::string b = ReadFileBytes(path);
  EXPECT_EQ(b.find("for the fixture"), std::string::npos);
  EXPECT_EQ(b.find("Chequing"), std::string::npos);
  EXPECT_EQ(b.find("Paul"), std::string::npos);
  auto md = f.NewModel(path);
  md->Load(true);
  EXPECT_EQ(md->GetParticipantByID(2)->fFirstName, "2");
  EXPECT_EQ(md->Get(0)->FName, std::to_string(f.Account->ItemID()));
  EXPECT_EQ(md->Get(0)->SpecProps().Values("Note"), "first line");
  EXPECT_EQ(md->SpecProps.Values("PlanNote"), "for the fixture");
  EXPECT_TRUE(md->lToDo.empty());
  EXPECT_EQ(md->Get(0)->Pays()->Count(), 3);
  f.Model->DeleteExportedFile();
  EXPECT_FALSE(FileExists(path));
  f.Model->DeleteExportedFile();  // nothing to delete: no error
}

// Values that the file cannot hold: the save refuses them, and the file and the model stay.
TEST_F(ModelFile, ValuesTheFileCannotHoldAreRefused) {
  struct Case {
    const char* name;
    std::function<void(PlanFixture&)> make;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"to-do details over 255 characters",
       [](PlanFixture& f) {
         // With "0", "0" and three separators: 257 characters.
         dynamic_cast<TToDoData*>(f.Model->lToDo[1].get())->OutLookEntryID = std::string(252, 'x');
       },
       "too many persons"},
      {"255 owners",
       [](PlanFixture& f) {
         for (int i = 0; i < 255; ++i) f.Header->ItemOwners->AddShare(nullptr, 1)->Party = f.Kid;
       },
       "more owners"},
      {"items nested too deep",
       [](PlanFixture& f) {
         TFinItem* p = f.Account;
         for (int i = 0; i <= kMdFileMaxDepth; ++i) p = f.NewItem(100, p);
       },
       "levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanFixture f(PROD_KX, Path());
    f.AddFullModel();
    Saved(*f.Model);
    const std::string before = ReadFileBytes(Path());
    c.make(f);
    try {
      (void)f.Model->Save();
      ADD_FAILURE() << "no error";
    } catch (const EModelFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFileBytes(Path()), before);
    EXPECT_FALSE(f.Model->Saving);
    EXPECT_FALSE(FileExists(Path("~FinItems.dat")));
  }
}

// A child whose entry the chart knows only under the negated ID, below its parent entry.
TEST_F(ModelFile, ChildTakesTheEntryOfTheNegatedID) {
  {
    PlanFixture f(PROD_KX, Path());
    f.AddEntry(-106, 0, 2);
    TFinItem* parent = f.NewItem(100);
    f.NewItem(-106, parent)->FName = "Child";
    f.NewItem(-106)->FName = "Top";  // no parent: stays unknown
    Saved(*f.Model);
  }
  PlanFixture g(PROD_KX, Path());
  TEntry* child = g.AddEntry(106, 0, 2, FP_ALL, g.Entry(100));
  auto md = g.NewModel(Path());
  md->Load();
  ASSERT_EQ(md->Count(), 1);
  ASSERT_EQ(md->Get(0)->Children.Count(), 1);
  EXPECT_EQ(md->Get(0)->Children[0]->Entry(), child);
  EXPECT_EQ(md->Get(0)->Children[0]->FName, "Child");
}

// Damaged files: each gives its error, names the file and leaves the model empty.
TEST_F(ModelFile, DamagedFilesGiveClearErrors) {
  PlanFixture f(PROD_KX, Path());
  f.AddFullModel();
  Saved(*f.Model);
  const std::string good = ReadFileBytes(Path());
  struct Case {
    std::string name;
    std::function<void(std::string&)> damage;
    const char* message;  // a part of the error message
  };
  auto at = [&](std::int32_t id) { return std::size_t(BlockOf(good, id).start); };
  std::vector<Case> cases = {
      {"empty", [](std::string& b) { b.clear(); }, "past the end"},
      {"header cut", [](std::string& b) { b.resize(20); }, "past the end"},
      {"directory cut", [](std::string& b) { b.resize(100); }, "directory entries"},
      {"block count huge", [](std::string& b) { PutInt(b, 8, 0x7FFFFFFF); }, "directory entries"},
      {"version 0", [](std::string& b) { PutInt(b, 4, 0); }, "data version 0"},
      {"version from the future", [](std::string& b) { PutInt(b, 4, 99999); }, "data version 99999"},
      {"another product", [](std::string& b) { PutInt(b, 0, 162); }, "is a model file of"},
      {"block start past the end", [](std::string& b) { PutInt64(b, 28 + 4 * 20 + 4, 1 << 30); },
       "lies outside the file"},
      {"block size past the end", [](std::string& b) { PutInt64(b, 28 + 4 * 20 + 12, 1LL << 40); },
       "lies outside the file"},
      {"item count past the end", [&](std::string& b) { PutInt(b, at(4), 1000000); }, "count of items"},
      {"participant count negative", [&](std::string& b) { PutInt(b, at(3), -5); }, "count of participants"},
      {"entry value count past the end", [&](std::string& b) { PutInt(b, at(2), 1 << 28); },
       "count of entry values"},
      {"to-do count past the end", [&](std::string& b) { PutInt(b, at(5), 5000); }, "count of to-do"},
      {"settings count past the end", [&](std::string& b) { PutInt(b, at(6), 1 << 20); },
       "settings lines of the model"},
      {"message kind unknown", [&](std::string& b) { b[at(7) + 1] = 5; }, "unknown kind 5"},
      {"log count past the end", [&](std::string& b) { b[at(8)] = char(0xFF); b[at(8) + 1] = 0x7F; },
       "count of log records"},
      {"block runs past its size", [&](std::string& b) { PutInt64(b, 28 + 1 * 20 + 12, 4); },
       "runs past its end"},
  };
  // Truncated inside every block.
  for (std::int32_t id = 1; id <= 9; ++id) {
    const Block blk = BlockOf(good, id);
    const std::size_t cut = std::size_t(blk.start + blk.size / 2);
    cases.push_back({"truncated in block " + std::to_string(id), [cut](std::string& b) { b.resize(cut); }, ""});
  }
  // Each read through the usual window and through one so small that it moves at every value.
  zqtest::KeepValue keep(TBufReadFile::WindowBytes());
  for (std::int64_t window : {keep.Kept(), std::int64_t(3)}) {
    TBufReadFile::WindowBytes() = window;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + ", window " + std::to_string(window));
      std::string b = good;
      c.damage(b);
      WriteFileBytes(Path(), b);
      auto md = f.NewModel(Path());
      try {
        md->Load();
        ADD_FAILURE() << "no error";
      } catch (const Exception& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
        EXPECT_NE(msg.find("FinItems.dat"), std::string::npos) << msg;
      }
      ExpectEmpty(*md);
      EXPECT_EQ(ReadFileBytes(Path()), b);
    }
  }
}

TEST_F(ModelFile, MissingBlocksKeepTheirDefaults) {
  PlanFixture f(PROD_KX, Path());
  f.AddFullModel();
  Saved(*f.Model);
  std::string b = ReadFileBytes(Path());
  PutInt(b, 28 + 1 * 20, 0);  // block 9 leaves the directory
  PutInt(b, 28 + 5 * 20, 0);  // block 5 too
  WriteFileBytes(Path(), b);
  auto md = f.NewModel(Path());
  md->ShareByVal = true;
  md->ShareVal1 = 3;
  md->Load();
  EXPECT_FALSE(md->ShareByVal);
  EXPECT_EQ(md->ShareVal1, 0);
  EXPECT_EQ(md->ShareVal2, 0);
  EXPECT_TRUE(md->lToDo.empty());
  EXPECT_EQ(md->Count(), 3);
}

TEST_F(ModelFile, LogStopsAtTheFirstEndRecord) {
  PlanFixture f(PROD_KX, Path());
  f.AddFullModel();
  f.Model->Log[1].LogType = TMdLogType(100);
  Saved(*f.Model);
  auto md = f.NewModel(Path());
  md->Load();
  ASSERT_EQ(md->Log.size(), 1u);  // the records after it are not kept as empty ones
  EXPECT_EQ(md->Log[0].Uid, 11u);
}

}  // namespace

