/*
 * Saves project headers into a temporary folder, loads them back, and checks the fields, the bytes
 * on disk, the password rules and the behaviour on damaged input. The fixture supplies the path:
 * Make builds a header for a folder and password, Fill gives it and a TBody known values, and
 * SaveSample writes them and returns bytes that the tests compare, cut or patch. State lives in
 * two places, the temporary folder and the report settings key in the registry; Save writes that
 * key and Load prefers it to the file, so tests delete it where the file's own settings matter.
 * Knowledge of the stored layout sits in WriteHead, OffsetsOf and the layout test, which have to
 * change together with the format.
 */
#include "model/ZQProjHdr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQfnCryptUtils2.h"
#include "platform/ZQClock.h"
#include "platform/ZQRegistry.h"
#include "platform/ZQText.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;
using namespace zq::literals;
namespace fs = std::filesystem;

const char* const kDb = "KXdb_Test_db";

// The key lies outside the temporary folder, so whatever Save writes under it outlives a test
// unless it is deleted.
std::string RptKey() { return ProdConsts[PROD_KX].REGROOT + "\\Rpt"; }

// What a header is saved with besides its own fields.
struct TBody {
  // Both stay null until Fill or a successful Load creates the lists; the tests use a null Main as
  // the sign that a failed or header-only load gave nothing out.
  std::unique_ptr<TModels> Main, Needs;
  TEnValAr EnVal;
  TStringList RptTxt;
  TRptSettingsRec Rpt;
};

using zqtest::Int32;

class ProjHdrTest : public ::testing::Test {
protected:
  // Save does not create the database folder, so it has to exist first. The key is deleted because
  // a leftover one would override the report settings a test expects to come from its file.
  void SetUp() override {
    fs::create_directories(dir.Path() / kDb);
    TRegistry().DeleteKey(RptKey());
  }
  void TearDown() override {
    TRegistry().DeleteKey(RptKey());
    // Undoes SetFixedNow, so a fixed clock in one test does not reach the next one.
    SetNowSource(nullptr);
  }

  std::string Root() const { return dir.Str() + "/"; }
  fs::path File() const { return dir.Path() / kDb / "Models.dat"; }
  // Name of the new header while it is not yet in place. It should be gone after a successful save
  // or one refused for a bad field, and it remains when the final replacement fails.
  fs::path TmpFile() const { return dir.Path() / kDb / "~Models.dat"; }
  // The password is set before any load because loading reads it from this field. Empty and wrong
  // differ: an empty one gives a locked header, a wrong one raises EConfidentialPassword.
  TProjHdr Make(const std::string& psw = "", const std::string& name = "Models.dat") const {
    TProjHdr h(PROD_KX, Root(), kDb, name);
    h.KeepConfidentialPsw = psw;
    return h;
  }

  // A header with every field set, two lists of several models, the text pairs, report lines and
  // report settings.
  static void Fill(TProjHdr& h, TBody& b, bool confidential) {
    // The literals here are repeated as expected values in the layout test and others, so changing
    // one means changing those too.
    h.Uid = 0x00ABCDEFu;
    h.UserFileName = "Smith Family Plan";
    h.Comment = std::string("Comment with Québec"_cp);
    h.Notes = "Line 1\r\nLine 2";
    h.SaveDate = 45425.25;
    h.isQuickPlan = true;
    h.isPostRetPlan = true;
    h.RetirementExpenses = 56000.75;
    h.RetirementExpensesAnn = false;
    h.QuickPlanType = PT_REA;
    h.LastBackupName = "backup1.kxb";
    h.isFDFImported = true;
    h.ShowFreqConf = true;
    h.isKeepConfidential = confidential;
    h.KeepConfidentialPsw = confidential ? "Tr0ub4dor" : "";
    h.ZOLTExportedFromSolutionName = "Solution A";
    h.FreezeDate = 2031;
    h.FileInUse = true;
    // The lists take their folders from the header, so h must already be built for the right root
    // and database.
    b.Main = std::make_unique<TModels>(h.RootDir(), h.DbDir(), "Main");
    b.Needs = std::make_unique<TModels>(h.RootDir(), h.DbDir(), "Needs");
    // Set for Main alone. The Needs list keeps its unset default index, which is stored as -1 and
    // reads back as 0, so the two lists cover both cases.
    b.Main->DefIndex = 1;
    b.Main->IVIndex = 2;
    for (int i = 0; i < 3; ++i) {
      const int k = b.Main->Add("Main plan " + std::to_string(i), -1, NEEDS_NONE, 0);
      TModelInfoRec* r = b.Main->Get(k);
      // Numbers and texts are derived from i, so entries that come back swapped or shifted do not
      // compare equal: model 2 has Uid 5002 and IMPORTUID 7002.
      r->Uid = 5000u + std::uint32_t(i);
      r->IMPORTUID = 7000u + std::uint32_t(i);
      r->FileNo = i;
      r->Description = "Main description " + std::to_string(i);
      r->LastEdit = 45000.5 + i;
      r->TaxOpt = 64;
      r->SplitPensionStartYear = 2030;
      r->Flags = i;
      r->SetDtsCreated(123456u + std::uint32_t(i));
    }
    for (int i = 0; i < 2; ++i) {
      const int k = b.Needs->Add("Needs plan " + std::to_string(i), 0, NEEDS_KX_D, -1);
      TModelInfoRec* r = b.Needs->Get(k);
      r->Uid = 9000u + std::uint32_t(i);
      r->IMPORTUID = 9100u + std::uint32_t(i);
      r->FileNo = i + 1;
      r->Dirty = true;
      r->LastEntry = 4242;
    }
    for (int i = 0; i < ENVAL_ROWS; ++i) {
      b.EnVal[std::size_t(i)][0] = "first " + std::to_string(i);
      // Rows 0, 3, 6 and so on get an empty second text, so empty strings are covered between
      // filled ones; the layout test relies on row 0 having one.
      b.EnVal[std::size_t(i)][1] = i % 3 ? "second " + std::to_string(i) : "";
      b.EnVal[std::size_t(i)][2] = "not stored";
    }
    // Add appends, so filling the same TBody a second time leaves six report lines rather than
    // three. The lists, by contrast, are built anew.
    b.RptTxt.Add("Report line 1");
    b.RptTxt.Add("");
    b.RptTxt.Add("Report line 3");
    // The position in this list is the number in the value: SETTINGS is "value 1", USER "value 4",
    // CITY "value 8", EMAIL "value 13" and SPECPROPS "value 17". Tests name these literals, so a
    // reordering or an insertion in the middle breaks them.
    int n = 0;
    for (std::string* f : {&b.Rpt.SETTINGS, &b.Rpt.SETTINGS_RA, &b.Rpt.SETTINGS_REA, &b.Rpt.USER,
                           &b.Rpt.COMPANY, &b.Rpt.ADDR1, &b.Rpt.ADDR2, &b.Rpt.CITY, &b.Rpt.PROV,
                           &b.Rpt.PCODE, &b.Rpt.PHONE, &b.Rpt.FAX, &b.Rpt.EMAIL, &b.Rpt.TEXTTMPL,
                           &b.Rpt.MANSEC, &b.Rpt.WEBSITE, &b.Rpt.SPECPROPS})
      *f = "value " + std::to_string(++n);
  }

  // Saves a filled header and returns the file's bytes.
  std::string SaveSample(bool confidential, TBody& b) {
    // No password is needed here, since Fill sets it for the confidential case. The caller keeps b
    // as the reference to compare a later load with.
    TProjHdr h = Make();
    Fill(h, b, confidential);
    // The final false stores h.SaveDate instead of the current time, which keeps the date field
    // predictable. As a side effect the report settings now stand in the registry as well.
    h.Save(*b.Main, *b.Needs, b.EnVal, b.RptTxt, b.Rpt, false);
    return zqtest::ReadFileBytes(File());
  }

  zqtest::TempDir dir;
};

// The arguments are not interchangeable: a is the loaded list and b the one that was saved.
void ExpectSameModels(const TModels& a, const TModels& b, bool confidential) {
  // A different count ends this function at once, so the loop below does not index past the
  // shorter list. The calling test goes on.
  ASSERT_EQ(a.Count(), b.Count());
  EXPECT_EQ(a.DefIndex, std::max(0, b.DefIndex));  // a negative default index reads as 0
  EXPECT_EQ(a.IVIndex, b.IVIndex);
  for (int i = 0; i < a.Count(); ++i) {
    SCOPED_TRACE(i);
    const TModelInfoRec& x = *a.Get(i);
    const TModelInfoRec& y = *b.Get(i);
    EXPECT_EQ(x.SavedName, y.Name);
    // In a confidential project the loaded Name is a numbered placeholder, "*Solution #1*" for
    // index 0, even though the password was given. The real name is found in SavedName.
    EXPECT_EQ(x.Name, confidential ? "*Solution #" + std::to_string(i + 1) + "*" : y.Name);
    EXPECT_EQ(x.Uid, y.Uid);
    EXPECT_EQ(x.IMPORTUID, y.IMPORTUID);
    EXPECT_EQ(x.Description, y.Description);
    EXPECT_EQ(x.FileNo, y.FileNo);
    EXPECT_EQ(x.CopiedFrom, y.CopiedFrom);
    EXPECT_EQ(x.Needs, y.Needs);
    EXPECT_EQ(x.Party, y.Party);
    EXPECT_EQ(x.Dirty, y.Dirty);
    EXPECT_EQ(x.LastEdit, y.LastEdit);
    EXPECT_EQ(x.LastEntry, y.LastEntry);
    EXPECT_EQ(x.TaxOpt, y.TaxOpt);
    EXPECT_EQ(x.SplitPensionStartYear, y.SplitPensionStartYear);
    EXPECT_EQ(x.Flags, y.Flags);
    EXPECT_EQ(x.Data, y.Data);
  }
}

// Runs the same round trip plain and confidential; the expected header comes from a second call of
// Fill instead of being written out again.
TEST_F(ProjHdrTest, SavedHeaderReadsBackFieldForField) {
  for (bool confidential : {false, true}) {
    SCOPED_TRACE(confidential);
    TBody b;
    SaveSample(confidential, b);
    EXPECT_FALSE(fs::exists(TmpFile()));

    TProjHdr h = Make(confidential ? "Tr0ub4dor" : "");
    TBody r;
    // Two marks made before loading: the third column has to survive because it is not stored,
    // while the old report line has to go because Load replaces the lines instead of adding to
    // them.
    r.EnVal[5][2] = "kept";
    r.RptTxt.Add("old line");
    h.Load(true, r.Main, r.Needs, r.EnVal, r.RptTxt, r.Rpt);
    TProjHdr want = Make();
    TBody unused;
    Fill(want, unused, confidential);
    EXPECT_EQ(h.Uid, want.Uid);
    EXPECT_EQ(h.UserFileName, want.UserFileName);
    EXPECT_EQ(h.Comment, want.Comment);
    EXPECT_EQ(h.Notes, want.Notes);
    EXPECT_EQ(h.SaveDate, want.SaveDate);
    EXPECT_EQ(h.isQuickPlan, want.isQuickPlan);
    EXPECT_EQ(h.isPostRetPlan, want.isPostRetPlan);
    EXPECT_EQ(h.RetirementExpenses, want.RetirementExpenses);
    EXPECT_EQ(h.RetirementExpensesAnn, want.RetirementExpensesAnn);
    EXPECT_EQ(h.QuickPlanType, want.QuickPlanType);
    EXPECT_EQ(h.LastBackupName, want.LastBackupName);
    EXPECT_EQ(h.isFDFImported, want.isFDFImported);
    EXPECT_EQ(h.ShowFreqConf, want.ShowFreqConf);
    EXPECT_EQ(h.isKeepConfidential, confidential);
    EXPECT_EQ(h.isKeepConfidentialEncrypted, confidential);
    EXPECT_EQ(h.KeepConfidentialPsw, want.KeepConfidentialPsw);
    EXPECT_EQ(h.ZOLTExportedFromSolutionName, want.ZOLTExportedFromSolutionName);
    EXPECT_EQ(h.FreezeDate, want.FreezeDate);
    EXPECT_EQ(h.FileInUse, want.FileInUse);
    EXPECT_FALSE(h.ConfidentialLocked());
    // Stops the test before the lists are dereferenced below if one was not created.
    ASSERT_TRUE(r.Main && r.Needs);
    EXPECT_EQ(r.Main->Prefix(), "Main");
    EXPECT_EQ(r.Needs->Prefix(), "Needs");
    ExpectSameModels(*r.Main, *b.Main, confidential);
    ExpectSameModels(*r.Needs, *b.Needs, confidential);
    for (std::size_t i = 0; i < ENVAL_ROWS; ++i) {
      EXPECT_EQ(r.EnVal[i][0], b.EnVal[i][0]);
      EXPECT_EQ(r.EnVal[i][1], b.EnVal[i][1]);
    }
    EXPECT_EQ(r.EnVal[5][2], "kept");
    EXPECT_EQ(r.RptTxt.ToVector(), b.RptTxt.ToVector());
    EXPECT_EQ(r.Rpt.USER, "value 4");
    // SPECPROPS is not among the strings in the file. It arrives through the registry key that
    // Save has just written.
    EXPECT_EQ(r.Rpt.SPECPROPS, "value 17");
    // Gives the second round the same start as the first, without the settings the first save left
    // behind.
    TRegistry().DeleteKey(RptKey());
  }
}

// Reads the saved bytes record by record with the plain file reader rather than with Load, so a
// change made alike in Save and Load still shows up here.
TEST_F(ProjHdrTest, FileLayoutAndConfidentialTextsOnDisk) {
  for (bool confidential : {false, true}) {
    SCOPED_TRACE(confidential);
    TBody b;
    const std::string bytes = SaveSample(confidential, b);
    auto f = TBufReadFile::FromBytes(bytes);
    EXPECT_EQ(f->ReadShortStr(), "Smith Family Plan\x01" + IntToStr224(0x00ABCDEFu, 0));
    std::string rec2 = f->ReadStr();
    std::vector<std::string> fields;
    // Cuts the text at each \x01 and erases the part taken, so after the loop rec2 holds the last
    // field, which has no separator behind it. Sixteen separators give the 17 fields.
    for (std::size_t p; (p = rec2.find('\x01')) != std::string::npos; rec2.erase(0, p + 1))
      fields.push_back(rec2.substr(0, p));
    fields.push_back(rec2);
    ASSERT_EQ(fields.size(), 17u);
    // Skips the comment and the notes, which are enciphered in one of the two modes. Index k of
    // rest is therefore field k + 2.
    const std::vector<std::string> rest(fields.begin() + 2, fields.end());
    std::vector<std::string> want = {"45425.25", "1", "56000.75", "backup1.kxb", "2", "1", "1",
                                     "1", "0", "1", confidential ? "1" : "0", "",
                                     confidential ? "1" : "0", "Solution A", "2031"};
    // The check text is not compared with a literal: entry 11 is field 13 itself, copied over from
    // the file and examined separately below.
    if (confidential) want[11] = fields[13];
    EXPECT_EQ(rest, want);
    if (confidential) {
      EXPECT_EQ(fields[13].substr(0, 6), "\x02PSW1:");
      // Six characters of prefix and 44 of enciphered text, 50 in all.
      EXPECT_EQ(fields[13].size(), 6u + 44u);
      // The check is a text of its own under the password; the comment is one of the file key
      // the check opens, so alone it does not decipher.
      const std::string key = MakeModelsConfidentialKey("Tr0ub4dor");
      const std::string check = fields[13].substr(6);
      // The check deciphers to an empty text. It proves the password and opens the file key but
      // carries no content of its own.
      EXPECT_EQ(DecryptStrPsw(check, key), "");
      TPswFileKey fileKey(check, key);
      EXPECT_EQ(fileKey.Decrypt(fields[0]), "Comment with Québec"_cp);
      EXPECT_EQ(fileKey.Decrypt(fields[1]), "Line 1\r\nLine 2");
      EXPECT_THROW(DecryptStrPsw(fields[0], key), EInvalidData);
      // The password is case-sensitive: only the first letter differs here.
      EXPECT_THROW(TPswFileKey(check, MakeModelsConfidentialKey("tr0ub4dor")), EInvalidData);
      // Neither the password nor the confidential texts stand in the file.
      for (const char* secret : {"Tr0ub4dor", "Comment", "Line 1", "Main plan", "Needs plan",
                                 "Main description"}) {
        SCOPED_TRACE(secret);
        // Searches the raw bytes of the whole file, model sections included, so a text left in the
        // clear anywhere is found.
        EXPECT_EQ(bytes.find(secret), std::string::npos);
      }
    } else {
      EXPECT_EQ(fields[0], "Comment with Québec"_cp);
      EXPECT_EQ(fields[13], "");
    }
    // The two sections: 16 bytes and 580 per model each.
    EXPECT_EQ(f->ReadInt(), 1);
    EXPECT_EQ(f->ReadInt(), -1);
    EXPECT_EQ(f->ReadInt(), 2);
    EXPECT_EQ(f->ReadInt(), 3);
    // Jumps over the models, 3 * 580 = 1740 bytes, to the first integer of the needs section.
    f->SetPosition(f->Position() + 3 * MODEL_ENTRY_SIZE);
    EXPECT_EQ(f->ReadInt(), -1);  // the needs list's default index as it was never set
    EXPECT_EQ(f->ReadInt(), -1);
    EXPECT_EQ(f->ReadInt(), 0);
    EXPECT_EQ(f->ReadInt(), 2);
    f->SetPosition(f->Position() + 2 * MODEL_ENTRY_SIZE);
    EXPECT_EQ(f->ReadByte(), 20);
    EXPECT_EQ(f->ReadShortStr(), "first 0");
    EXPECT_EQ(f->ReadShortStr(), "");
    // Row 0 has been read above; the other 19 rows hold two short strings each. The third column
    // is absent from the file.
    for (int i = 1; i < 20; ++i) {
      f->ReadShortStr();
      f->ReadShortStr();
    }
    EXPECT_EQ(f->ReadInt(), 3);
    EXPECT_EQ(f->ReadStr(), "Report line 1");
    f->ReadStr();
    f->ReadStr();
    // Eleven of the 17 settings are stored. Values 2, 3 and 14 to 17 are missing from the
    // sequence, which is why a load without the registry key cannot bring them back.
    for (const char* v : {"value 1", "value 4", "value 5", "value 6", "value 7", "value 8",
                          "value 9", "value 10", "value 11", "value 12", "value 13"})
      EXPECT_EQ(f->ReadStr(), v);
    EXPECT_EQ(f->ReadInt(), 0);
    EXPECT_TRUE(f->Eof());
    TRegistry().DeleteKey(RptKey());
  }
}

// Writes a file that holds only records 1 and 2.
void WriteHead(const fs::path& file, const std::string& rec1, const std::string& rec2,
               const std::string& more = "") {
  // Record 1 is a length byte and its characters, record 2 a four-byte length and its characters.
  // For "Plan\x01!" the first byte is 6, and "c\x01n" gets the length 3. One byte limits rec1 to
  // 255 characters.
  std::string bytes(1, char(rec1.size()));
  bytes += rec1 + Int32(std::int32_t(rec2.size())) + rec2 + more;
  zqtest::WriteFileBytes(file, bytes);
}

TEST_F(ProjHdrTest, MissingAndBadFieldsOfRecord2TakeTheirDefaults) {
  // The expected values a row does not list are the same for the whole table and are checked in
  // the loop.
  struct Case {
    const char* what;
    std::string rec2;
    TDateTime saveDate;
    TPlanType planType;
    bool retAnn;
    std::int32_t freeze;
    double retExp;
  };
  // Fields count from 0: 2 is the save date, 3 the quick plan flag, 4 the expenses, 6 the plan
  // type, 10 the RetirementExpensesAnn flag and 16 the freeze year. A quick plan with no type
  // becomes PT_RA, but an unreadable type gives PT_NONE. "4,5" with a comma is not a number and
  // reads as 0. Literals are split after \x01 where a digit follows, because the compiler would
  // otherwise take the digit into the hex escape.
  const Case cases[] = {
      {"comment and notes only", "c\x01n", 0, PT_NONE, true, -1, 0},
      {"quick plan without a plan type", "c\x01n\x01\x01" "1", 0, PT_RA, true, -1, 0},
      {"quick plan with a plan type", "c\x01n\x01\x01" "1\x01\x01\x01" "2", 0, PT_REA, true, -1, 0},
      {"plan type not a number", "c\x01n\x01\x01" "1\x01\x01\x01x", 0, PT_NONE, true, -1, 0},
      {"bad numbers", "c\x01n\x01" "4,5\x01\x01" "1,5\x01\x01\x01\x01\x01\x01x\x01\x01\x01\x01\x01\x01y",
       0, PT_NONE, true, -1, 0},
      {"all fields and extra ones",
       "c\x01n\x01" "45425.5\x01" "0\x01" "12.5\x01" "b\x01" "1\x01" "0\x01" "0\x01" "0\x01" "0\x01"
       "0\x01" "0\x01\x01" "0\x01z\x01" "2040\x01" "extra\x01more",
       45425.5, PT_RA, false, 2040, 12.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The id text "!" decodes to 1, which the Uid check below expects.
    WriteHead(File(), "Plan\x01!", c.rec2);
    TProjHdr h = Make();
    h.LoadHeader();
    EXPECT_EQ(h.UserFileName, "Plan");
    EXPECT_EQ(h.Uid, 1u);
    EXPECT_EQ(h.Comment, "c");
    EXPECT_EQ(h.Notes, "n");
    EXPECT_EQ(h.SaveDate, c.saveDate);
    EXPECT_EQ(h.QuickPlanType, c.planType);
    EXPECT_EQ(h.RetirementExpensesAnn, c.retAnn);
    EXPECT_EQ(h.FreezeDate, c.freeze);
    EXPECT_EQ(h.RetirementExpenses, c.retExp);
    EXPECT_FALSE(h.isKeepConfidential);
    EXPECT_FALSE(h.FileInUse);
  }
}

TEST_F(ProjHdrTest, IdAndUserFileName) {
  // An empty id, or one that decodes to 0, draws a new id on every load and is not written back.
  for (const char* rec1 : {"Plan\x01", "Plan\x01 ", "Plan"}) {
    SCOPED_TRACE(rec1);
    WriteHead(File(), rec1, "c\x01n");
    const std::string before = zqtest::ReadFileBytes(File());
    TProjHdr a = Make(), b = Make();
    a.LoadHeader();
    b.LoadHeader();
    // The id is judged as a signed 32-bit number whose size is at least 1000. Widening to 64 bits
    // first keeps abs defined for the smallest 32-bit value.
    EXPECT_GE(std::abs(std::int64_t(std::int32_t(a.Uid))), 1000);
    EXPECT_NE(a.Uid, b.Uid);
    EXPECT_EQ(zqtest::ReadFileBytes(File()), before);
  }
  // A user file name of 100 characters keeps its first 80; the field separator cannot enter.
  TBody b;
  TProjHdr h = Make();
  Fill(h, b, false);
  // Both texts break a storage rule, and the save adapts them instead of failing: the name is cut
  // from 100 to 80 characters, and the separator in the comment becomes a space, since it would
  // otherwise split the field and shift those after it.
  h.UserFileName = std::string(100, 'u');
  h.Comment = "a\x01" "b";
  h.Save(*b.Main, *b.Needs, b.EnVal, b.RptTxt, b.Rpt, false);
  TProjHdr r = Make();
  r.LoadHeader();
  EXPECT_EQ(r.UserFileName, std::string(80, 'u'));
  EXPECT_EQ(r.Uid, h.Uid);
  EXPECT_EQ(r.Comment, "a b");
  EXPECT_EQ(r.Notes, h.Notes);
}

// With the last argument true the file gets the clock's 45500.75, while the header object keeps
// its own 45425.25.
TEST_F(ProjHdrTest, SaveDateFromTheClockLeavesTheFieldAlone) {
  SetFixedNow(45500.75);
  TBody b;
  TProjHdr h = Make();
  Fill(h, b, false);
  h.Save(*b.Main, *b.Needs, b.EnVal, b.RptTxt, b.Rpt, true);
  EXPECT_EQ(h.SaveDate, 45425.25);
  TProjHdr r = Make();
  r.LoadHeader();
  EXPECT_EQ(r.SaveDate, 45500.75);
}

TEST_F(ProjHdrTest, ReportSettingsComeFromTheRegistryWhenTheKeyExists) {
  TBody b;
  SaveSample(false, b);
  {
    // Save mirrored all 17 values.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(RptKey()));
    // The registry name has no underscore although the field is SETTINGS_RA, so value names cannot
    // be derived from the field names.
    EXPECT_EQ(reg.ReadString("SETTINGSRA"), "value 2");
    EXPECT_EQ(reg.ReadString("WEBSITE"), "value 16");
    EXPECT_EQ(reg.ReadString("SPECPROPS"), "value 17");
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey(RptKey(), false));
    reg.WriteString("USER", "Registry user");
    // The key counts as a whole, not value by value: with CITY removed, Load gives an empty city
    // rather than the "value 8" still stored in the file.
    reg.DeleteValue("CITY");
  }
  {
    TProjHdr h = Make();
    TBody r;
    h.Load(true, r.Main, r.Needs, r.EnVal, r.RptTxt, r.Rpt);
    EXPECT_EQ(r.Rpt.USER, "Registry user");
    EXPECT_EQ(r.Rpt.CITY, "");
    EXPECT_EQ(r.Rpt.SETTINGS_RA, "value 2");
    EXPECT_EQ(r.Rpt.Credentials, "");
  }
  // Without the key: the 11 stored fields, SPECPROPS and MANSEC as they were, the rest empty.
  TRegistry().DeleteKey(RptKey());
  TProjHdr h = Make();
  TBody r;
  // Presets that differ from the "value n" texts, so each result shows whether Load kept, cleared
  // or replaced the field.
  r.Rpt.SPECPROPS = "own spec";
  r.Rpt.MANSEC = "own mansec";
  r.Rpt.TEXTTMPL = "own template";
  r.Rpt.SETTINGS_REA = "own rea";
  r.Rpt.Credentials = "CFP";
  h.Load(true, r.Main, r.Needs, r.EnVal, r.RptTxt, r.Rpt);
  EXPECT_EQ(r.Rpt.SETTINGS, "value 1");
  EXPECT_EQ(r.Rpt.USER, "value 4");
  EXPECT_EQ(r.Rpt.CITY, "value 8");
  EXPECT_EQ(r.Rpt.EMAIL, "value 13");
  EXPECT_EQ(r.Rpt.SPECPROPS, "own spec");
  EXPECT_EQ(r.Rpt.MANSEC, "own mansec");
  EXPECT_EQ(r.Rpt.TEXTTMPL, "");
  EXPECT_EQ(r.Rpt.SETTINGS_REA, "");
  EXPECT_EQ(r.Rpt.Credentials, "CFP");
  EXPECT_FALSE(TRegistry().KeyExists(RptKey()));  // a load never creates the key
}

// With the first argument false the body is not read, so the missing sections are no error. The
// same cut with true is reported as damage to the main models.
TEST_F(ProjHdrTest, LoadWithoutBodyLeavesTheArgumentsAlone) {
  // A file that ends right after record 2.
  WriteHead(File(), "Plan\x01!", "c\x01n");
  TProjHdr h = Make();
  TBody r;
  r.RptTxt.Add("line");
  r.Rpt.USER = "user";
  h.Load(false, r.Main, r.Needs, r.EnVal, r.RptTxt, r.Rpt);
  EXPECT_EQ(h.Comment, "c");
  EXPECT_FALSE(r.Main);
  EXPECT_EQ(r.RptTxt.Count(), 1);
  EXPECT_EQ(r.Rpt.USER, "user");
}

TEST_F(ProjHdrTest, ConfidentialPassword) {
  TBody b;
  const std::string bytes = SaveSample(true, b);

  // The right password opens everything.
  TProjHdr ok = Make("Tr0ub4dor");
  ok.LoadHeader();
  EXPECT_EQ(ok.Comment, "Comment with Québec"_cp);
  EXPECT_TRUE(ok.CheckConfidentialPassword("Tr0ub4dor"));
  EXPECT_FALSE(ok.CheckConfidentialPassword("tr0ub4dor"));

  // A wrong password is refused, and nothing of the header changes.
  TProjHdr wrong = Make("guess");
  // A mark to show that the password is checked before any field is assigned, even the name, which
  // is stored in the clear.
  wrong.UserFileName = "before";
  try {
    wrong.LoadHeader();
    FAIL() << "no error";
  } catch (const EConfidentialPassword& e) {
    EXPECT_EQ(e.Message(), "Invalid data");
  }
  EXPECT_EQ(wrong.UserFileName, "before");

  // Without a password the header still lists (name, dates), but its texts stay closed.
  TProjHdr locked = Make();
  // Succeeds where Load below throws: listing projects needs no password, but reading the models
  // does.
  locked.LoadHeader();
  EXPECT_TRUE(locked.ConfidentialLocked());
  EXPECT_EQ(locked.UserFileName, "Smith Family Plan");
  EXPECT_EQ(locked.Comment, "");
  EXPECT_EQ(locked.Notes, "");
  // A locked header still knows enough to test a password, so a caller can ask for one after
  // listing.
  EXPECT_TRUE(locked.CheckConfidentialPassword("Tr0ub4dor"));
  TBody r;
  EXPECT_THROW(locked.Load(true, r.Main, r.Needs, r.EnVal, r.RptTxt, r.Rpt), EConfidentialPassword);
  EXPECT_FALSE(r.Main);
  // ... and cannot be saved, which would lose them.
  TBody empty;
  // Serves only to fill empty with real lists, so that Save gets valid arguments and the refusal
  // comes from the lock.
  TProjHdr unused = Make();
  Fill(unused, empty, false);
  EXPECT_THROW(locked.Save(*empty.Main, *empty.Needs, empty.EnVal, empty.RptTxt, empty.Rpt, false),
               EConfidentialPassword);
  EXPECT_EQ(zqtest::ReadFileBytes(File()), bytes);

  // isKeepConfidentialEncrypted follows isKeepConfidential on save; the lists follow the header.
  TBody plain;
  TProjHdr h = Make();
  Fill(h, plain, false);
  h.isKeepConfidentialEncrypted = true;
  // The list is given a flag and password that contradict the header. The header's false wins, and
  // the names come back readable.
  plain.Main->isKeepConfidential = true;
  plain.Main->KeepConfidentialPsw = "other";
  h.Save(*plain.Main, *plain.Needs, plain.EnVal, plain.RptTxt, plain.Rpt, false);
  EXPECT_FALSE(h.isKeepConfidentialEncrypted);
  TProjHdr back = Make();
  TBody rb;
  back.Load(true, rb.Main, rb.Needs, rb.EnVal, rb.RptTxt, rb.Rpt);
  EXPECT_EQ(back.Comment, "Comment with Québec"_cp);
  EXPECT_EQ(rb.Main->Get(0)->Name, "Main plan 0");
}

TEST_F(ProjHdrTest, OlderFileWithThePasswordInTheClear) {
  // An older writer stored the password itself in field 14; the comment, the notes and the model
  // names are enciphered under a key made from it.
  const std::string key = MakeModelsConfidentialKey("secret");
  // Eleven separators after the notes put "1" at index 12, then the password at 13 and another "1"
  // at 14, counting from 0; the field 14 named above counts from 1.
  const std::string rec2 = EncryptStrPsw("old comment", key) + "\x01" + EncryptStrPsw("", key) +
                           "\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01" "1\x01secret\x01" "1";
  TModels main("", "", "Main"), needs("", "", "Needs");
  main.isKeepConfidential = true;
  main.KeepConfidentialPsw = "secret";
  main.Add("Old plan", -1, NEEDS_NONE, 0);
  main.Get(0)->Uid = 77;
  const fs::path sections = dir.Path() / "sections.bin";
  {
    // The two sections are written to a scratch file to obtain their bytes, main before needs
    // because the loader reads them in that order. The file has to be closed before it is read
    // back.
    TBufWriteFile w(sections.string());
    main.SaveData(w);
    needs.SaveData(w);
    w.Close();
  }
  // The file ends after the needs section. That is a valid end, so text pairs, lines and settings
  // may be absent.
  WriteHead(File(), "Old\x01!", rec2, zqtest::ReadFileBytes(sections));

  // A wrong password given by the caller is refused even though the file holds the right one.
  EXPECT_THROW(Make("not it").LoadHeader(), EConfidentialPassword);
  // No password is given, yet the load succeeds: it is taken from the file and left in
  // KeepConfidentialPsw, which is what the save further down uses.
  TProjHdr h = Make();
  TBody r;
  h.Load(true, r.Main, r.Needs, r.EnVal, r.RptTxt, r.Rpt);
  EXPECT_EQ(h.Comment, "old comment");
  EXPECT_EQ(h.KeepConfidentialPsw, "secret");
  EXPECT_TRUE(h.CheckConfidentialPassword("secret"));
  ASSERT_EQ(r.Main->Count(), 1);
  EXPECT_EQ(r.Main->Get(0)->SavedName, "Old plan");
  EXPECT_EQ(r.Main->Get(0)->Uid, 77u);

  // Saving it again takes the password out of the file.
  h.Save(*r.Main, *r.Needs, r.EnVal, r.RptTxt, r.Rpt, false);
  EXPECT_EQ(zqtest::ReadFileBytes(File()).find("secret"), std::string::npos);
  TProjHdr again = Make("secret");
  TBody r2;
  again.Load(true, r2.Main, r2.Needs, r2.EnVal, r2.RptTxt, r2.Rpt);
  EXPECT_EQ(again.Comment, "old comment");
  EXPECT_EQ(r2.Main->Get(0)->SavedName, "Old plan");
  // After the rewrite a header without a password is locked, unlike the first load above.
  TProjHdr closed = Make();
  closed.LoadHeader();
  EXPECT_TRUE(closed.ConfidentialLocked());
}

// Offsets of the records of a saved sample file.
struct TOffsets {
  // Each value is where a record begins, counting its length or count: rec2 points at the
  // four-byte length, a list at its first integer, last at the closing integer.
  std::int64_t rec2, mainList, needsList, pairs, lines, rpt, last;
};

// Walks the file in stored order, because most records have variable length and the next offset is
// known only once the previous record is passed. It expects a complete sample, not a cut one.
TOffsets OffsetsOf(const std::string& bytes) {
  auto f = TBufReadFile::FromBytes(bytes);
  TOffsets o{};
  f->ReadShortStr();
  o.rec2 = f->Position();
  f->ReadStr();
  o.mainList = f->Position();
  // Passes three integers, reads the model count, then jumps over the entries. A list of three
  // models takes 16 + 3 * 580 = 1756 bytes.
  auto skipList = [&] {
    f->SetPosition(f->Position() + 12);
    const std::int32_t n = f->ReadInt();
    f->SetPosition(f->Position() + std::int64_t(n) * MODEL_ENTRY_SIZE);
  };
  skipList();
  o.needsList = f->Position();
  skipList();
  o.pairs = f->Position();
  f->ReadByte();
  // Twenty pairs of two strings; the count byte before them is passed over, so this fits files
  // with the full 20 rows.
  for (int i = 0; i < 40; ++i) f->ReadShortStr();
  o.lines = f->Position();
  const int n = f->ReadInt();
  for (int i = 0; i < n; ++i) f->ReadStr();
  o.rpt = f->Position();
  for (int i = 0; i < 11; ++i) f->ReadStr();
  o.last = f->Position();
  return o;
}

// A confidential header written when every enciphered text had a key derivation of its own (saved
// with that writer, password "Tr0ub4dor"): it reads, refuses a wrong password, and is written again
// in the file-key form.
TEST_F(ProjHdrTest, ConfidentialHeaderOfTheOlderWriterStillReads) {
  // The bytes come from a stored file because the current Save writes the newer form and cannot
  // produce them.
  const std::string fixture =
      zqtest::ReadFileBytes(zqtest::SourceDir() / "tests" / "model" / "data" / "Models_confidential_v1.dat");
  zqtest::WriteFileBytes(File(), fixture);
  {
    // Its texts are single-text ones: the comment opens with the password alone.
    auto f = TBufReadFile::FromBytes(fixture);
    f->ReadShortStr();
    const std::string rec2 = f->ReadStr();
    // This call separates the two forms: in a newly saved file the same decipherment of the
    // comment with the password key throws EInvalidData.
    EXPECT_EQ(DecryptStrPsw(rec2.substr(0, rec2.find('\x01')), MakeModelsConfidentialKey("Tr0ub4dor")),
              "Comment of the older scheme");
  }
  try {
    Make("guess").LoadHeader();
    FAIL() << "no error";
  } catch (const EConfidentialPassword& e) {
    EXPECT_EQ(e.Message(), "Invalid data");
  }
  // Called on the stored file and again after the rewrite, so both forms are held to the same
  // content.
  auto expectContent = [&](const char* when) {
    SCOPED_TRACE(when);
    TProjHdr h = Make("Tr0ub4dor");
    TBody r;
    h.Load(true, r.Main, r.Needs, r.EnVal, r.RptTxt, r.Rpt);
    EXPECT_EQ(h.UserFileName, "Smith Family Plan");
    EXPECT_EQ(h.Comment, "Comment of the older scheme");
    EXPECT_EQ(h.Notes, "Line 1\r\nLine 2");
    EXPECT_TRUE(h.isKeepConfidential);
    ASSERT_EQ(r.Main->Count(), 3);
    ASSERT_EQ(r.Needs->Count(), 2);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(r.Main->Get(i)->SavedName, "Main plan " + std::to_string(i));
      EXPECT_EQ(r.Main->Get(i)->Description, "Main description " + std::to_string(i));
      EXPECT_EQ(r.Main->Get(i)->Uid, 5000u + unsigned(i));
    }
    EXPECT_EQ(r.Needs->Get(1)->SavedName, "Needs plan 1");
    EXPECT_EQ(r.Needs->Get(1)->Description, "Needs description 1");
  };
  expectContent("as written before");
  {
    TProjHdr h = Make("Tr0ub4dor");
    TBody r;
    h.Load(true, r.Main, r.Needs, r.EnVal, r.RptTxt, r.Rpt);
    h.Save(*r.Main, *r.Needs, r.EnVal, r.RptTxt, r.Rpt, false);
  }
  const std::string saved = zqtest::ReadFileBytes(File());
  EXPECT_NE(saved, fixture);
  EXPECT_EQ(saved.size(), fixture.size());  // every text keeps its length
  expectContent("written again");
  EXPECT_THROW(Make("guess").LoadHeader(), EConfidentialPassword);

  // A changed character of an enciphered model text is damage, not a wrong password.
  std::string bad = saved;
  // The 16 passes the list's four integers.
  const std::size_t at = std::size_t(OffsetsOf(saved).mainList) + 16 + 1;  // the first model's text
  // Makes sure the character really changes: a 'B' becomes 'C' and anything else becomes 'B'.
  bad[at] = bad[at] == 'B' ? 'C' : 'B';
  zqtest::WriteFileBytes(File(), bad);
  TProjHdr h = Make("Tr0ub4dor");
  TBody r;
  try {
    h.Load(true, r.Main, r.Needs, r.EnVal, r.RptTxt, r.Rpt);
    FAIL() << "no error";
  } catch (const EProjHdrError& e) {
    EXPECT_NE(e.Message().find("Invalid data"), std::string::npos) << e.Message();
  }
}

TEST_F(ProjHdrTest, DamagedFilesGiveTheirErrorAndChangeNothing) {
  TBody b1, b2;
  const std::string plain = SaveSample(false, b1);
  const std::string secret = SaveSample(true, b2);
  // The two saves above left their report settings in the registry, and Load would take those
  // instead of the file's.
  TRegistry().DeleteKey(RptKey());
  const TOffsets o = OffsetsOf(plain);
  const TOffsets s = OffsetsOf(secret);
  // Overwrites bytes in place without inserting, so the length and later offsets stay valid. The
  // copy is by value, which leaves the sample intact for the other rows.
  auto patched = [](std::string bytes, std::int64_t at, std::string with) {
    bytes.replace(std::size_t(at), with.size(), with);
    return bytes;
  };
  std::string changedComment = secret;
  // Four bytes of record length, then ten characters into the comment, the first field. Flipping
  // the lowest bit gives a different character of the same length.
  changedComment[std::size_t(s.rec2 + 4 + 10)] ^= 1;

  enum TExpect { kOk, kDamaged, kPassword, kInvalidData, kInOut };
  struct Case {
    const char* what;
    std::string bytes;
    std::string psw;
    TExpect expect;
    const char* message;  // part of the error message
  };
  // A file may end between records once both model lists are complete, but not inside a record.
  // The cut at 16 + 700 passes the first 580-byte model and lies 120 bytes into the second, hence
  // "entry 2", counted from 1. "\x15" is 21, one pair above the limit of 20. Huge counts and
  // lengths have to be refused with a message naming them. With the right password, a changed
  // comment gives EInvalidData, but a changed model gives the damage error.
  const Case cases[] = {
      {"empty file", "", "", kDamaged, "(file name and id)"},
      {"inside record 1", plain.substr(0, 5), "", kDamaged, "(file name and id)"},
      {"inside record 2", plain.substr(0, std::size_t(o.rec2 + 30)), "", kDamaged, "(plan fields)"},
      {"record 2 length past the end", patched(plain, o.rec2, Int32(1 << 30)), "", kDamaged,
       "(plan fields): Read past the end"},
      {"after record 2", plain.substr(0, std::size_t(o.mainList)), "", kDamaged, "(main models)"},
      {"inside the main list's integers", plain.substr(0, std::size_t(o.mainList + 10)), "",
       kDamaged, "(main models)"},
      {"inside a main model", plain.substr(0, std::size_t(o.mainList + 16 + 700)), "", kDamaged,
       "entry 2 at offset"},
      {"main model count too large", patched(plain, o.mainList + 12, Int32(100000)), "", kDamaged,
       "holds 100000 entries"},
      {"inside the needs list", plain.substr(0, std::size_t(o.needsList + 20)), "", kDamaged,
       "(needs models)"},
      {"after the needs list", plain.substr(0, std::size_t(o.pairs)), "", kOk, ""},
      {"inside the text pairs", plain.substr(0, std::size_t(o.pairs + 9)), "", kDamaged,
       "(text pairs)"},
      {"too many text pairs", patched(plain, o.pairs, "\x15"), "", kDamaged, "21 pairs"},
      {"after the text pairs", plain.substr(0, std::size_t(o.lines)), "", kOk, ""},
      {"line count too large", patched(plain, o.lines, Int32(0x7FFFFFFF)), "", kDamaged,
       "2147483647 lines"},
      {"inside the report lines", plain.substr(0, std::size_t(o.lines + 8)), "", kDamaged,
       "(report text lines)"},
      {"inside the report settings", plain.substr(0, std::size_t(o.rpt + 10)), "", kDamaged,
       "(report settings)"},
      {"without the closing record", plain.substr(0, std::size_t(o.last)), "", kOk, ""},
      {"inside the closing record", plain.substr(0, std::size_t(o.last + 2)), "", kDamaged,
       "(closing record)"},
      {"wrong password", secret, "wrong", kPassword, "Invalid data"},
      {"changed character in the comment", changedComment, "Tr0ub4dor", kInvalidData,
       "Invalid data"},
      {"confidential model damaged", patched(secret, s.mainList + 16 + 30, "!"), "Tr0ub4dor",
       kDamaged, "does not decipher"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zqtest::WriteFileBytes(File(), c.bytes);
    TProjHdr h = Make(c.psw);
    // This name and the report line below are marks: a failed load has to leave the header and the
    // caller's arguments as they were.
    h.UserFileName = "before";
    TBody r;
    r.RptTxt.Add("kept");
    std::string error;
    TExpect got = kOk;
    // The three error types are told apart here; one of another type leaves the loop and fails the
    // test.
    try {
      h.Load(true, r.Main, r.Needs, r.EnVal, r.RptTxt, r.Rpt);
    } catch (const EProjHdrError& e) {
      got = kDamaged;
      error = e.Message();
    } catch (const EConfidentialPassword& e) {
      got = kPassword;
      error = e.Message();
    } catch (const EInvalidData& e) {
      got = kInvalidData;
      error = e.Message();
    }
    EXPECT_EQ(got, c.expect) << error;
    // Rows expected to load have an empty message, which is found at position 0 of the empty error
    // text, so the check holds for them too.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(zqtest::ReadFileBytes(File()), c.bytes);
    EXPECT_FALSE(fs::exists(TmpFile()));
    if (c.expect != kOk) {
      EXPECT_EQ(h.UserFileName, "before");
      EXPECT_FALSE(r.Main);
      EXPECT_EQ(r.RptTxt.Count(), 1);
    } else {
      EXPECT_EQ(h.UserFileName, "Smith Family Plan");
    }
  }
  // A missing file is the reader's own error.
  fs::remove(File());
  EXPECT_THROW(Make().LoadHeader(), EInOutError);
}

TEST_F(ProjHdrTest, FailedSavesLoseNoHeader) {
  TBody b;
  const std::string before = SaveSample(false, b);

  // A field that cannot be stored stops the save: the old file stays, no "~" file is left.
  TProjHdr h = Make();
  // From here the header is confidential while the file on disk is still the plain one, so a
  // partly written replacement would show in the byte comparison.
  Fill(h, b, true);
  // Model entries have a fixed size, so a text that does not fit cannot be stored and is refused
  // rather than cut, unlike the user file name.
  b.Main->Get(1)->Description = std::string(200, 'd');
  EXPECT_THROW(h.Save(*b.Main, *b.Needs, b.EnVal, b.RptTxt, b.Rpt, false), EModelFieldTooLong);
  EXPECT_EQ(zqtest::ReadFileBytes(File()), before);
  EXPECT_FALSE(fs::exists(TmpFile()));

  // The new header cannot be put in place: the failure is reported and the complete new header
  // stays in the "~" file.
  fs::remove(File());
  // A folder that is not empty takes the header's name, so the finished "~" file cannot replace it
  // and the last step of the save fails.
  fs::create_directories(File() / "inside");
  b.Main->Get(1)->Description = "fits";
  try {
    h.Save(*b.Main, *b.Needs, b.EnVal, b.RptTxt, b.Rpt, false);
    FAIL() << "no error";
  } catch (const EProjHdrSaveError& e) {
    EXPECT_NE(e.Message().find("~Models.dat"), std::string::npos) << e.Message();
  }
  EXPECT_TRUE(fs::is_directory(File() / "inside"));
  ASSERT_TRUE(fs::exists(TmpFile()));
  // Loading the "~" file under its own name proves that it is complete, not merely present. It
  // needs the password because the header was filled as confidential.
  TProjHdr kept = Make("Tr0ub4dor", "~Models.dat");
  TBody r;
  kept.Load(true, r.Main, r.Needs, r.EnVal, r.RptTxt, r.Rpt);
  EXPECT_EQ(kept.Comment, "Comment with Québec"_cp);
  EXPECT_EQ(r.Main->Get(1)->Description, "fits");

  // A folder that does not exist: the writer's error, and nothing is left behind.
  TProjHdr nowhere(PROD_KX, Root(), "missing_db", "Models.dat");
  EXPECT_THROW(nowhere.Save(*b.Main, *b.Needs, b.EnVal, b.RptTxt, b.Rpt, false), EInOutError);
  EXPECT_FALSE(fs::exists(dir.Path() / "missing_db"));
}

// The new header is flushed to disk before it takes the place of the old one, and its folder after.
TEST_F(ProjHdrTest, SaveIsFlushedToDisk) {
  TBody b;
  // Empty in the first round, when there is no old header to replace; the second round replaces
  // the plain file with the confidential one.
  std::optional<std::string> before;
  for (int round = 0; round < 2; ++round) {
    // Created before the save so that it sees the save's writes; a new log per round keeps the two
    // saves apart. An empty string from DurableReplace means no complaint.
    zqtest::FlushLog log(File());
    const std::string after = SaveSample(round == 1, b);
    EXPECT_EQ(log.DurableReplace(before, after), "");
    before = after;
  }
}

TEST_F(ProjHdrTest, CloneAndLastUpdateDate) {
  // The root has no trailing separator here, unlike Root(), and the full name still gets one
  // before the folder.
  TProjHdr h(PROD_RJ, "C:\\Data", "RJdb_X_db", "Models.dat");
  EXPECT_EQ(h.FullFileName(), "C:\\Data\\RJdb_X_db\\Models.dat");
  h.Uid = 42;
  h.UserFileName = "Name";
  h.Comment = "Comment";
  h.Notes = "Notes";
  // These two fields are set to show the limit of Clone: it carries over product, path, id, name,
  // comment and notes, while the backup name and the confidential flag start from their defaults.
  h.LastBackupName = "not copied";
  h.isKeepConfidential = true;
  auto c = h.Clone();
  EXPECT_EQ(c->Product(), PROD_RJ);
  EXPECT_EQ(c->FullFileName(), h.FullFileName());
  EXPECT_EQ(c->Uid, 42u);
  EXPECT_EQ(c->UserFileName, "Name");
  EXPECT_EQ(c->Comment, "Comment");
  EXPECT_EQ(c->Notes, "Notes");
  EXPECT_EQ(c->LastBackupName, "");
  EXPECT_FALSE(c->isKeepConfidential);

  // A missing file raises EFileError here, whereas LoadHeader raises EInOutError for it.
  EXPECT_THROW(Make().LastUpdateDate(), EFileError);
  TBody b;
  SaveSample(false, b);
  // The tolerance is one minute, as dates count in days. The stored SaveDate of 45425.25 would not
  // pass, so the result is not read from that field.
  EXPECT_NEAR(Make().LastUpdateDate(), Now(), 1.0 / 24 / 60);
}

}  // namespace
