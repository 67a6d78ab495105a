// A plan's user copies: use lists and pending uses, updating the copies from the library, copying a
// model's uses, and the user portfolios file "UP.dat".
#include <gtest/gtest.h>

#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQFiles.h"
#include "tests/common/TestUtil.h"
#include "tests/portfolio/PortfolioFixture.h"

namespace zq {
namespace {

using zqtest::FileBytes;

class UserCopies : public zqtest::PortfolioTest {
protected:
  UserCopies() : fDate(std::int32_t(EncodeDate(2024, 1, 1))) {}

  std::string PlanFile(const std::string& plan) {
    const std::string dir = fDir.Str() + "/" + plan + "/";
    ForceDirectories(dir);
    return dir + "UP.dat";
  }

  static TPortAllocation* AddUserAlloc(const std::string& uses, std::uint32_t uid, TPortAllocType kind,
                                       const std::string& name, const std::string& alloc) {
    auto a = std::make_unique<TPortAllocation>();
    a->UID = uid;
    a->AllocType = kind;
    a->Name = name;
    a->Alloc = alloc;
    a->Third = true;
    TPortAllocation* p = a.get();
    UserPortfolioList->AddObject(uses, a.release());
    return p;
  }

  static TPortAllocation* UserAlloc(int i) { return dynamic_cast<TPortAllocation*>(UserPortfolioList->Objects(i)); }
  static TPAClass* UserClass(int i) { return dynamic_cast<TPAClass*>(UserClassList->Objects(i)); }

  TCurDateGuard fDate;
  zqtest::TempDir fDir;
};

// ---------------------------------------------------------------------------------------------
// Use lists: whole entries, never text containment

TEST_F(UserCopies, PendingUsesMatchWholeEntries) {
  struct Case {
    const char* pending;
    const char* folder;
    int item;
    bool marked;
    const char* afterUnmark;
  };
  const Case cases[] = {
      {"M:12,", "M", 1, false, "M:12,"},  // the entry of item 1 is inside that of item 12
      {"M:1,M:12,", "M", 1, true, "M:12,"},
      {"M:12,M:1,", "M", 1, true, "M:12,"},
      {"XM:1,", "M", 1, false, "XM:1,"},  // another folder whose name ends the same way
      {"M:1,,M:1,N:2", "M", 1, true, "N:2,"},  // every copy goes, empty entries are dropped
      {"", "M", 1, false, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pending);
    PendingAllocUses = k.pending;
    EXPECT_EQ(IsAllocUseMarked(k.folder, k.item), k.marked);
    UnmarkAllocUse(k.folder, k.item);
    EXPECT_EQ(PendingAllocUses, k.afterUnmark);
    EXPECT_FALSE(IsAllocUseMarked(k.folder, k.item));
  }
  // Marking an entry that another one contains adds it, and it can be cleared again.
  PendingAllocUses = "M:12,";
  MarkAllocUses("M:1,M:12,,M:1,");
  EXPECT_EQ(PendingAllocUses, "M:12,M:1,");
  UnmarkAllocUse("M", 1);
  EXPECT_EQ(PendingAllocUses, "M:12,");
}

TEST_F(UserCopies, UnmarkAModelFolder) {
  PendingAllocUses = "M1:1,M2:5,M1:3,M22:4,M2:6,";
  EXPECT_TRUE(UnmarkModelAllocUses("M2"));
  EXPECT_EQ(PendingAllocUses, "M1:1,M1:3,M22:4,");
  EXPECT_FALSE(UnmarkModelAllocUses("M2"));
  EXPECT_EQ(PendingAllocUses, "M1:1,M1:3,M22:4,");
}

TEST_F(UserCopies, ClassUses) {
  AddSMAClass("0007,7,Equities: Canada,8233012,0");
  AddDtl(5, 2, 7);
  AddUserClassUse(PAT_SMA, 99, "M:1");  // in neither the library nor the copies
  EXPECT_EQ(UserClassList->Count(), 0);
  AddUserClassUse(PAT_SMA, 7, "M:12");
  AddUserClassUse(PAT_SMA, 7, "M:12");
  AddUserClassUse(PAT_SMA, 7, "M:1");  // not hidden by "M:12"
  AddUserClassUse(PAT_Dtl, 5, "N:2");
  ASSERT_EQ(UserClassList->Count(), 2);
  EXPECT_EQ(UserClassList->Strings(0), "M:12,M:1,");
  EXPECT_NE(dynamic_cast<TPASMAClass*>(UserClass(0)), nullptr);
  EXPECT_EQ(UserClass(0)->AllocType, PAT_SMA);
  EXPECT_EQ(UserClass(0)->AsString(), "0007,7,Equities: Canada,8233012,0,1");
  EXPECT_NE(dynamic_cast<TAssetSubClass*>(UserClass(1)), nullptr);
  EXPECT_EQ(FindUserClassIndex(PAT_Dtl, 5), 1);
  EXPECT_EQ(FindUserClassIndex(PAT_SMA, 5), -1);

  // From allocation texts: only the classes with a share above 0.
  AddDtl(6, 2, 7);
  AddDtl(8, 2, 7);
  AddUserClassesFromAlloc(PAT_Dtl, "5:10,x|6:0|8:20|", "N:3");
  EXPECT_EQ(UserClassList->Strings(1), "N:2,N:3,");
  EXPECT_EQ(FindUserClassIndex(PAT_Dtl, 6), -1);
  EXPECT_EQ(UserClassList->Strings(FindUserClassIndex(PAT_Dtl, 8)), "N:3,");
  AddSMAClass("0008,8,Equities: U.S.,10076484,1");
  AddUserClassesFromAlloc(PAT_SMA, "1,1,1|7:50,8: 0.0", "N:4");
  EXPECT_EQ(UserClassList->Strings(0), "M:12,M:1,N:4,");
  EXPECT_EQ(FindUserClassIndex(PAT_SMA, 8), -1);
}

// ---------------------------------------------------------------------------------------------
// Updating the copies from the library

TEST_F(UserCopies, UpdateFromTheLibrary) {
  BuildHeaders();
  TAssetSubClass* s1 = AddDtl(1, 2, 7);
  s1->CG = 5;
  AddDtl(2, 2, 7)->CG = 3;
  // The detailed allocation gained sub-class 2 in the library.
  AddAlloc(*DtlAllocList, 40, "Growth", PAT_Dtl, "1:50|2:50|");
  AddUserAlloc("M:1,M:2,", 40, PAT_Dtl, "Growth", "1:100|");
  // Same returns, another name.
  AddAlloc(*BasicAllocList, 11, "Balanced", PAT_Basic, "1.91,0,0,3.08,0,1.25,0");
  AddUserAlloc("M:3,", 11, PAT_Basic, "FPSC Balanced", "1.91,0,0,3.08,0,1.25,0");
  // Not in the library: left alone.
  AddUserAlloc("M:4,", 77, PAT_Basic, "Gone", "1,0,0,1,0,1,0");
  // A class copy that differs from the library, and one whose library class came from a user file.
  auto copy = std::make_unique<TAssetSubClass>();
  copy->SetAsString(s1->AsString());
  copy->CG = 1;
  copy->AllocType = PAT_Dtl;
  UserClassList->AddObject("M:5,", copy.release());
  TAssetSubClass* third = AddDtl(3, 2, 7);
  third->Third = true;
  auto copy3 = std::make_unique<TAssetSubClass>();
  copy3->SetAsString(third->AsString());
  copy3->CG = 9;
  copy3->AllocType = PAT_Dtl;
  UserClassList->AddObject("M:6,", copy3.release());

  UpdateUserAllocsFromLibrary();
  EXPECT_EQ(PendingAllocUses, "M:5,M:1,M:2,");
  EXPECT_EQ(UserAlloc(0)->Alloc, "1:50|2:50|");
  EXPECT_EQ(UserAlloc(0)->BaseAlloc, "1:50|2:50|");
  EXPECT_TRUE(UserAlloc(0)->Third);
  EXPECT_EQ(UserAlloc(0)->AllocType, PAT_Dtl);
  EXPECT_EQ(UserAlloc(1)->Name, "Balanced");  // renamed without marking its uses
  EXPECT_EQ(UserAlloc(2)->Name, "Gone");
  // The class copy took the library's text; the new sub-class got a copy with the uses.
  EXPECT_DOUBLE_EQ(dynamic_cast<TAssetSubClass*>(UserClass(0))->CG, 5);
  EXPECT_DOUBLE_EQ(dynamic_cast<TAssetSubClass*>(UserClass(1))->CG, 9);
  ASSERT_EQ(UserClassList->Count(), 3);
  EXPECT_EQ(UserClassList->Strings(FindUserClassIndex(PAT_Dtl, 2)), "M:1,M:2,");
  EXPECT_EQ(UserClassList->Strings(FindUserClassIndex(PAT_Dtl, 1)), "M:5,M:1,M:2,");

  // A second update changes nothing.
  UpdateUserAllocsFromLibrary();
  EXPECT_EQ(PendingAllocUses, "M:5,M:1,M:2,");
}

TEST_F(UserCopies, CopyingAModelCopiesItsUses) {
  const std::string db = fDir.Str() + "/Plan_db/";
  LoadUserPortfolios(db + "UP.dat", true);
  AddUserAlloc("Main1:5,Main2:7,Main3:1,", 11, PAT_Basic, "A", "1");
  AddSMAClass("0007,7,Equities: Canada,8233012,0");
  AddUserClassUse(PAT_SMA, 7, "Main2:9");
  AddUserClassUse(PAT_SMA, 7, "Main1:8");
  PendingAllocUses = "Main1:5,Main3:1,";

  CopyModelAllocUses(db + "Main1", db + "Main3\\");
  EXPECT_EQ(UserPortfolioList->Strings(0), "Main1:5,Main3:5,Main2:7,");  // Main3's old uses go
  EXPECT_EQ(UserClassList->Strings(0), "Main2:9,Main1:8,Main3:8,");
  EXPECT_EQ(PendingAllocUses, "Main1:5,Main3:5,");

  // Another plan database's model changes nothing here.
  CopyModelAllocUses(fDir.Str() + "/Other_db/Main1", fDir.Str() + "/Other_db/Main4");
  EXPECT_EQ(UserPortfolioList->Strings(0), "Main1:5,Main3:5,Main2:7,");
  CopyModelAllocUses(db + "Main2", db + "Main2");
  EXPECT_EQ(PendingAllocUses, "Main1:5,Main3:5,");
}

// ---------------------------------------------------------------------------------------------
// "UP.dat"

TEST_F(UserCopies, FileRoundTrip) {
  const std::string file = PlanFile("Plan_db");
  LoadUserPortfolios(file, true);
  AddUserAlloc("Main1:12,Main2:3,", 10, PAT_Basic, "Mine", "1,0,0,4,0,1,0");
  TPortAllocation* sma = AddUserAlloc("Main1:5,", 2, PAT_SMA, "Core", "1,1,1,2|1:50,7:50");
  sma->ParentMUID = 1;
  sma->Custom = true;
  AddUserAlloc("Main3:1,", 3, PAT_Dtl, "Held " + std::string("\xE9\xFF\x20", 3), "1:20|9:80|");
  AddSMAClass("0007,7,Equities: Canada,8233012,0");
  AddDtl(9, 1, 4, GEO_US)->CompanyName = "Bond";
  AddUserClassUse(PAT_SMA, 7, "Main1:5");
  AddUserClassUse(PAT_Dtl, 9, "Main3:1");
  PendingAllocUses = "Main1:12,";
  SaveUserPortfolios(file);

  const std::string bytes = zqtest::ReadFileBytes(file);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x05\xAD\x00\x00", 4));  // 44293
  EXPECT_FALSE(FileExists(ExtractFilePath(file) + "~UP.dat"));

  std::vector<std::string> before;
  for (int i = 0; i < UserPortfolioList->Count(); ++i) before.push_back(UserPortfolioList->Strings(i) + "|" + UserAlloc(i)->GetAsString());
  for (int i = 0; i < UserClassList->Count(); ++i) before.push_back(UserClassList->Strings(i) + "|" + UserClass(i)->AsString());
  PendingAllocUses = "other";
  LoadUserPortfolios(file, true);
  std::vector<std::string> after;
  for (int i = 0; i < UserPortfolioList->Count(); ++i) after.push_back(UserPortfolioList->Strings(i) + "|" + UserAlloc(i)->GetAsString());
  for (int i = 0; i < UserClassList->Count(); ++i) after.push_back(UserClassList->Strings(i) + "|" + UserClass(i)->AsString());
  EXPECT_EQ(after, before);
  EXPECT_EQ(UserAlloc(1)->AllocType, PAT_SMA);
  EXPECT_EQ(UserAlloc(2)->Name, "Held " + std::string("\xE9\xFF\x20", 3));
  EXPECT_NE(dynamic_cast<TPASMAClass*>(UserClass(0)), nullptr);
  EXPECT_EQ(UserClass(1)->AllocType, PAT_Dtl);
  EXPECT_EQ(dynamic_cast<TAssetSubClass*>(UserClass(1))->CompanyName, "Bond");
  EXPECT_EQ(PendingAllocUses, "Main1:12,");

  // Saving again gives the same bytes.
  SaveUserPortfolios(file);
  EXPECT_EQ(zqtest::ReadFileBytes(file), bytes);
}

TEST_F(UserCopies, LoadingMerges) {
  const std::string file = PlanFile("Plan_db");
  // The same portfolio twice: the first record wins; an empty kind is basic; no pending text.
  zqtest::WriteFileBytes(file, FileBytes()
                                   .Int(44000)
                                   .List({"u,^^A;First;1;0;0;1;4;0", "v,^1^A;Second;2;0;0;1;1;0", "w,^x^B;Third;3;0;0;1;1;0"})
                                   .List({"c,^2^0007,7,Mine,1,0", "d,^2^0007,7,Again,1,0"})
                                   .Bytes());
  PendingAllocUses = "old,";
  LoadUserPortfolios(file, true);
  ASSERT_EQ(UserPortfolioList->Count(), 2);
  EXPECT_EQ(UserAlloc(0)->Name, "First");
  EXPECT_EQ(UserAlloc(0)->AllocType, PAT_Basic);  // the record's own kind field does not count
  EXPECT_EQ(UserAlloc(1)->AllocType, PAT_Basic);  // "x" is not a number
  ASSERT_EQ(UserClassList->Count(), 1);
  EXPECT_EQ(dynamic_cast<TPASMAClass*>(UserClass(0))->Name, "Mine");
  EXPECT_EQ(PendingAllocUses, "");

  // Loading again without clearing adds nothing of the same kind and UID; the in-memory copies
  // stay, the pending text is the file's.
  UserAlloc(0)->Name = "Edited";
  zqtest::WriteFileBytes(file, FileBytes()
                                   .Int(44293)
                                   .List({"u,^1^A;First;1;0;0;1;1;0", "z,^4^C;New;1:100;0;0;1;4;0"})
                                   .List({})
                                   .Str("P:1,")
                                   .Bytes());
  LoadUserPortfolios(file, false);
  ASSERT_EQ(UserPortfolioList->Count(), 3);
  EXPECT_EQ(UserAlloc(0)->Name, "Edited");
  EXPECT_EQ(UserAlloc(2)->AllocType, PAT_Dtl);
  EXPECT_EQ(PendingAllocUses, "P:1,");

  // A missing file loads nothing; with ClearFirst the lists are emptied.
  LoadUserPortfolios(PlanFile("Missing_db"), false);
  EXPECT_EQ(UserPortfolioList->Count(), 3);
  LoadUserPortfolios(PlanFile("Missing_db"), true);
  EXPECT_EQ(UserPortfolioList->Count(), 0);
}

TEST_F(UserCopies, OnePlansCopiesStayInItsOwnFile) {
  const std::string fileA = PlanFile("A_db"), fileB = PlanFile("B_db");
  zqtest::WriteFileBytes(fileB, FileBytes()
                                    .Int(44293)
                                    .List({"Main1:1,^1^B;Of B;2;0;0;1;1;0", "Main1:2,^1^A;Also in A;9;0;0;1;1;0"})
                                    .List({})
                                    .Str("Main1:1,")
                                    .Bytes());
  LoadUserPortfolios(fileA, true);
  AddUserAlloc("Main1:1,", 10, PAT_Basic, "Of A", "1");
  PendingAllocUses = "Main1:9,";
  // A calculation merges plan B's file into the lists.
  LoadUserPortfolios(fileB, false);
  ASSERT_EQ(UserPortfolioList->Count(), 3);  // B keeps its own copy of UID 10
  EXPECT_EQ(FindUserPortfolio(PAT_Basic, 10)->Name, "Of A");
  EXPECT_EQ(PendingAllocUses, "Main1:9,");  // plan A's pending uses stay
  EXPECT_EQ(CurrentUserPortfoliosFile(), FromOsPath(ToOsPath(fileA).lexically_normal()));

  SaveUserPortfolios(fileA);
  LoadUserPortfolios(fileA, true);
  ASSERT_EQ(UserPortfolioList->Count(), 1);
  EXPECT_EQ(UserAlloc(0)->Name, "Of A");
  EXPECT_EQ(PendingAllocUses, "Main1:9,");
  // Plan B's file is written with B's copies and pending uses only.
  LoadUserPortfolios(fileB, false);
  SaveUserPortfolios(fileB);
  LoadUserPortfolios(fileB, true);
  ASSERT_EQ(UserPortfolioList->Count(), 2);
  EXPECT_EQ(UserAlloc(0)->Name, "Of B");
  EXPECT_EQ(UserAlloc(1)->Name, "Also in A");
  EXPECT_EQ(PendingAllocUses, "Main1:1,");
}

TEST_F(UserCopies, SavingEmptyLists) {
  const std::string file = PlanFile("Plan_db");
  LoadUserPortfolios(file, true);
  AddUserAlloc("Main1:1,", 10, PAT_Basic, "Mine", "1");
  SaveUserPortfolios(file);
  // The user removes the copy: the file says so, and the copy does not come back.
  ClearUserAllocLists();
  PendingAllocUses = "Main1:1,";
  SaveUserPortfolios(file);
  EXPECT_EQ(zqtest::ReadFileBytes(file), FileBytes().Int(44293).Int(0).Int(0).Str("Main1:1,").Bytes());
  LoadUserPortfolios(file, true);
  EXPECT_EQ(UserPortfolioList->Count(), 0);

  // Another plan's file, of which the lists hold nothing, keeps its content.
  const std::string other = PlanFile("Other_db");
  zqtest::WriteFileBytes(other, "keep");
  SaveUserPortfolios(other);
  EXPECT_EQ(zqtest::ReadFileBytes(other), "keep");

  // Nothing is written in a stochastic run.
  AddUserAlloc("Main1:1,", 10, PAT_Basic, "Mine", "1");
  StochasticRun = true;
  SaveUserPortfolios(file);
  StochasticRun = false;
  LoadUserPortfolios(file, true);
  EXPECT_EQ(UserPortfolioList->Count(), 0);
}

TEST_F(UserCopies, AFailedSaveKeepsTheOldFile) {
  const std::string file = PlanFile("Plan_db");
  zqtest::WriteFileBytes(file, "old");
  EXPECT_THROW(LoadUserPortfolios(file, true), EUserPortfoliosError);  // "old" holds no copies
  ClearUserAllocLists();
  AddUserAlloc("Main1:1,", 10, PAT_Basic, "Mine", "1");
  // The temporary file cannot be created: a folder stands in its place.
  ForceDirectories(ExtractFilePath(file) + "~UP.dat");
  EXPECT_THROW(SaveUserPortfolios(file), EInOutError);
  EXPECT_EQ(zqtest::ReadFileBytes(file), "old");
}

std::string UserPastEnd(const std::string& path, const std::string& record, std::int64_t at, const std::string& what,
                        std::int64_t need, std::int64_t left) {
  return "Damaged user portfolios file \"" + path + "\" (" + record + "): Read past the end of file \"" + path +
         "\" at offset " + std::to_string(at) + ": " + what + " needs " + std::to_string(need) + " bytes, " +
         std::to_string(left) + " left";
}

TEST_F(UserCopies, DamagedFiles) {
  const std::string file = PlanFile("Plan_db");
  const std::string rec = "Main1:1,^1^A;Mine;1;0;0;1;1;0";
  struct Case {
    const char* name;
    FileBytes bytes;
    std::string message;  // empty: loads
    int portfolios;
  };
  const FileBytes two = FileBytes().Int(44293).Int(2).Str(rec);
  const FileBytes cutRecord = FileBytes().Int(44293).Int(1).Int(100).Raw("abc");
  const FileBytes classes = FileBytes().Int(44293).List({rec}).Int(1);
  const FileBytes pending = FileBytes().Int(44293).List({}).List({}).Int(9).Raw("ab");
  const Case cases[] = {
      {"empty", FileBytes(), UserPastEnd(file, "version", 0, "an integer", 4, 0), 0},
      {"version cut short", FileBytes().Raw("\x05\xAD"), UserPastEnd(file, "version", 0, "an integer", 4, 2), 0},
      {"no count", FileBytes().Int(44293), UserPastEnd(file, "user portfolio count", 4, "an integer", 4, 0), 0},
      {"a count past the end", two, UserPastEnd(file, "user portfolio 2 of 2", std::int64_t(two.Size()), "an integer", 4, 0), 1},
      {"a record length past the end", cutRecord, UserPastEnd(file, "user portfolio 1 of 1", 8, "a text", 104, 7), 0},
      {"a negative count", FileBytes().Int(44293).Int(-2).Int(0),
       "Damaged user portfolios file \"" + file + "\" (user portfolio count): -2 records announced at offset 4", 0},
      {"a class count past the end", classes,
       UserPastEnd(file, "user class 1 of 1", std::int64_t(classes.Size()), "an integer", 4, 0), 1},
      {"pending uses past the end", pending,
       UserPastEnd(file, "pending uses", std::int64_t(pending.Size()) - 6, "a text", 13, 6), 0},
      // The version is read and ignored.
      {"another version", FileBytes().Int(12345).List({rec}).List({}), "", 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    zqtest::WriteFileBytes(file, k.bytes.Bytes());
    PendingAllocUses = "Main9:9,";
    try {
      LoadUserPortfolios(file, true);
      EXPECT_EQ(k.message, "");
    } catch (const EUserPortfoliosError& e) {
      EXPECT_EQ(e.Message(), k.message);
      EXPECT_EQ(e.FileName(), file);
      EXPECT_EQ(PendingAllocUses, "");
    }
    EXPECT_EQ(UserPortfolioList->Count(), k.portfolios);  // what was read before the damage
    EXPECT_EQ(zqtest::ReadFileBytes(file), k.bytes.Bytes());
  }
}

TEST_F(UserCopies, RefreshFromTheLibrary) {
  const std::string lib = fDir.Str() + "/Library/";
  ForceDirectories(lib);
  // The library folder holds an SMA file without class 12; the plan's copy of it goes back.
  zqtest::WriteFileBytes(lib + "PortfolioSMA.dat", FileBytes()
                                                       .Head(44293)
                                                       .List({})
                                                       .List({"5;Mine;1,1,1,2,0,0,3|7:100;0;0;1;2;0"})
                                                       .List({"0007,7,Equities: Canada,8233012,0"})
                                                       .Bytes());
  LoadUserPortfolios(lib + "UP.dat", true);
  auto copy = std::make_unique<TPASMAClass>();
  copy->SetAsString("0012,C,Real Estate,7012351,0");
  copy->AllocType = PAT_SMA;
  UserClassList->AddObject("Main1:1,", copy.release());
  AddUserAlloc("Main1:2,", 5, PAT_SMA, "Old name", "1,1,1,2,0,0,3|7:100");

  RefreshUserPortfolios(lib, true, false, true);
  ASSERT_EQ(SMAClassList->Count(), 2);
  const auto* back = dynamic_cast<TPASMAClass*>(SMAClassList->Objects(1));
  EXPECT_EQ(back->UID, 12u);
  EXPECT_TRUE(back->Third);
  EXPECT_EQ(back->AllocType, PAT_SMA);
  EXPECT_EQ(UserAlloc(0)->Name, "Old name");  // no update asked for
  EXPECT_FALSE(FileExists(lib + "UP.dat"));   // and nothing saved
  EXPECT_EQ(BasicAllocList->Count(), 0);      // no defaults from a folder

  RefreshUserPortfolios(lib, true, true, true);
  EXPECT_EQ(UserAlloc(0)->Name, "Mine");
  EXPECT_EQ(PendingAllocUses, "");  // same returns
  ASSERT_TRUE(FileExists(lib + "UP.dat"));
  LoadUserPortfolios(lib + "UP.dat", true);
  EXPECT_EQ(UserAlloc(0)->Name, "Mine");
  EXPECT_EQ(UserClassList->Count(), 1);

  // A damaged library: the copies go back, but nothing is updated or saved.
  zqtest::WriteFileBytes(lib + "PortfolioBasic.dat", FileBytes().Head(44293).Int(0).Str("").Int(3).Bytes());
  UserAlloc(0)->Name = "Kept";
  const std::string saved = zqtest::ReadFileBytes(lib + "UP.dat");
  EXPECT_THROW(RefreshUserPortfolios(lib, true, true, true), EPortfolioFileError);
  EXPECT_EQ(UserAlloc(0)->Name, "Kept");
  EXPECT_EQ(zqtest::ReadFileBytes(lib + "UP.dat"), saved);
  EXPECT_EQ(SMAClassList->Count(), 2);
}

}  // namespace
}  // namespace zq
