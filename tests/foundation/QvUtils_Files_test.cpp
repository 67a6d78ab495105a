/*
 * Tests the utilities that deal with colour names, folder macros, file listings, folder clearing
 * and the debug log, on real files. FolderFixture builds a small tree with hidden, read-only and
 * linked entries beside an outside folder, so a test can tell whether a link was removed or
 * followed. DebugLogFixture redirects the cache folder and fixes the clock, because the log's
 * place and its time stamps come from there. The macro test needs XDG_DOCUMENTS_DIR to be set
 * before it starts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFiles.h"
#include "platform/ZQShellFolders.h"
#include "tests/common/TestUtil.h"

namespace fs = std::filesystem;

namespace zq {
namespace {

// The names in a folder as the operating system lists them, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// System colours carry 0xFF in the top byte and an index below it, which keeps them apart from the
// plain colours in the table.
constexpr TColor System(int n) { return TColor(0xFF000000u + unsigned(n)); }

// Plain colours keep red in the lowest byte, so clRed is 0x0000FF and clNavy, a dark blue, is
// 0x800000. Names must match exactly: another case or a stray space gives kColorNone.
TEST(QvUtilsFiles, ColorNames) {
  struct Case {
    const char* name;
    TColor color;
  } cases[] = {
      {"clAqua", 0xFFFF00},     {"clNavy", 0x800000},        {"clRed", 0x0000FF},
      {"clBlack", 0},           {"clWhite", 0xFFFFFF},       {"clGray", 0x808080},
      {"clDkGray", 0x808080},   {"clLtGray", 0xC0C0C0},      {"clMaroon", 0x000080},
      {"clBackground", System(1)}, {"clBtnFace", System(15)}, {"cl3DDkShadow", System(21)},
      {"clInfoBk", System(24)}, {"clInactiveCaptionText", System(19)},
      {"clred", kColorNone},    {"", kColorNone},            {" clRed", kColorNone},
      {"clRed ", kColorNone},   {"clNone", kColorNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ColorNameToColor(c.name), c.color);
  }
  // Index 21 is 0x15; the literal checks the value without the System helper used in the table.
  EXPECT_EQ(ColorNameToColor("cl3DDkShadow"), TColor(0xFF000015u));
}

// A macro is expanded only at the start of the text. An unknown name leaves the text as it was,
// while a known folder that has no path expands to nothing and keeps the rest. CSIDL_FLAG_CREATE
// is a flag with no folder number of its own, so what remains is number 0, the desktop.
TEST(QvUtilsFiles, FolderMacros) {
  const std::string documents = GetShellFolderPath("CSIDL_PERSONAL");
  ASSERT_FALSE(documents.empty());
  EXPECT_EQ(ToOsPath(documents), fs::path(std::getenv("XDG_DOCUMENTS_DIR")));
  EXPECT_EQ(GetSpecialFolder(CSIDL_PERSONAL), documents);
  EXPECT_EQ(GetSpecialFolder(CSIDL_PERSONAL | CSIDL_FLAG_CREATE), documents);
  EXPECT_EQ(GetSpecialFolder(0x7F), "");

  struct Case {
    const char* text;
    std::string expanded;
  } cases[] = {
      {"%CSIDL_PERSONAL%\\Data", documents + "\\Data"},
      {"%CSIDL_PERSONAL%", documents},
      {"%CSIDL_PERSONAL", documents},  // no closing "%": the whole rest is the name
      {"%CSIDL_LOCAL_APPDATA%\\Quorvel Systems Corp\\Portfolios\\",
       GetShellFolderPath("CSIDL_LOCAL_APPDATA") + "\\Quorvel Systems Corp\\Portfolios\\"},
      {"%CSIDL_FLAG_CREATE%x", GetSpecialFolder(CSIDL_DESKTOP) + "x"},
      {"%CSIDL_BITBUCKET%\\x", "\\x"},  // a folder without a path here: just the rest
      {"C:\\Data\\%CSIDL_PERSONAL%", "C:\\Data\\%CSIDL_PERSONAL%"},
      {"%CSIDL_UNKNOWN%\\x", "%CSIDL_UNKNOWN%\\x"},
      {"%csidl_personal%\\x", "%csidl_personal%\\x"},  // names are case-sensitive
      {"%%abc", "%%abc"},
      {"%", "%"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ExpandFolderMacro(c.text), c.expanded);
  }
}

// Either slash counts as an ending delimiter. The empty text stays empty; adding a delimiter would
// turn it into the root folder.
TEST(QvUtilsFiles, AddPathDelimiter) {
  EXPECT_EQ(AddPathDelimiter(""), "");
  EXPECT_EQ(AddPathDelimiter("C:\\x\\"), "C:\\x\\");
  EXPECT_EQ(AddPathDelimiter("C:\\x"), "C:\\x\\");
  EXPECT_EQ(AddPathDelimiter("/tmp/x/"), "/tmp/x/");
}

// A folder with plain, hidden and read-only files, plain and hidden sub-folders, and links.
class FolderFixture : public testing::Test {
protected:
  void SetUp() override {
    root = dir.Path() / "root";
    outside = dir.Path() / "outside";
    fs::create_directories(root / "sub" / "deeper");
    fs::create_directories(root / ".hiddensub");
    fs::create_directories(outside);
    zqtest::WriteFileBytes(root / "b.txt", "b");
    zqtest::WriteFileBytes(root / "A.TXT", "a");
    zqtest::WriteFileBytes(root / "c.dat", "c");
    zqtest::WriteFileBytes(root / ".hidden.txt", "h");
    zqtest::WriteFileBytes(root / "readonly.txt", "r");
    // The permission is taken away after the write, since an ordinary user could not write the
    // file afterwards.
    fs::permissions(root / "readonly.txt", fs::perms::owner_read | fs::perms::group_read);
    zqtest::WriteFileBytes(root / "sub" / "s.txt", "s");
    zqtest::WriteFileBytes(root / "sub" / "deeper" / "d.txt", "d");
    zqtest::WriteFileBytes(root / ".hiddensub" / "x.txt", "x");
    zqtest::WriteFileBytes(outside / "keep.txt", "keep");
    // Both links point out of root, so a deletion that followed them would show in the outside
    // folder.
    fs::create_directory_symlink(outside, root / "linkdir");
    fs::create_symlink(outside / "keep.txt", root / "linkfile.txt");
  }
  std::string Lib(const fs::path& p) const { return FromOsPath(p); }

  zqtest::TempDir dir;
  fs::path root, outside;
};

// Masks ignore case. Hidden entries, whose names begin with a dot, and folders appear only when
// their attribute is asked for, and a hidden folder needs both: faDirectory alone lists "sub" but
// not ".hiddensub". Read-only files are listed even with attribute 0. A link is judged by its
// target, so "linkdir" counts as a folder.
TEST_F(FolderFixture, ListFilesByMaskAndAttributes) {
  using V = std::vector<std::string>;
  struct Case {
    const char* mask;
    int attributes;
    V names;
  } cases[] = {
      {"*.txt", 0, {"A.TXT", "b.txt", "linkfile.txt", "readonly.txt"}},
      {"*.TXT", faReadOnly, {"A.TXT", "b.txt", "linkfile.txt", "readonly.txt"}},
      {"*.txt", faHidden, {".hidden.txt", "A.TXT", "b.txt", "linkfile.txt", "readonly.txt"}},
      {"?.*", 0, {"A.TXT", "b.txt", "c.dat"}},
      {"*.*", faDirectory,
       {"A.TXT", "b.txt", "c.dat", "linkdir", "linkfile.txt", "readonly.txt", "sub"}},
      {"*.*", faAnyFile & ~faDirectory,
       {".hidden.txt", "A.TXT", "b.txt", "c.dat", "linkfile.txt", "readonly.txt"}},
      {"*.*", faAnyFile,
       {".hidden.txt", ".hiddensub", "A.TXT", "b.txt", "c.dat", "linkdir", "linkfile.txt", "readonly.txt",
        "sub"}},
      {"s*", faDirectory, {"sub"}},
      {"nothing*", faAnyFile, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mask << " attr " << c.attributes);
    TStringList list;
    ListFiles(Lib(root) + "\\" + c.mask, c.attributes, list);
    EXPECT_EQ(list.ToVector(), c.names);
    EXPECT_TRUE(list.Sorted());
  }

  // Names already in the list stay and are sorted with the new ones.
  TStringList list;
  list.Add("zzz");
  list.Add("Abc");
  ListFiles(Lib(root) + "/*.dat", 0, list);
  EXPECT_EQ(list.ToVector(), (V{"Abc", "c.dat", "zzz"}));

  // A missing folder gives an empty list and no exception.
  TStringList none;
  ListFiles(Lib(dir.Path() / "missing") + "/*.*", faAnyFile, none);
  EXPECT_EQ(none.Count(), 0);
}

// Hidden and read-only files go as well, and so does the link to a file. The link to a folder
// counts as a sub-folder and stays.
TEST_F(FolderFixture, ClearFolderKeepsSubFoldersWithoutRecursive) {
  ClearFolder(Lib(root), false);  // no trailing delimiter
  EXPECT_EQ(Names(root), (std::vector<std::string>{".hiddensub", "linkdir", "sub"}));
  EXPECT_TRUE(fs::exists(root / "sub" / "s.txt"));
  EXPECT_TRUE(fs::exists(outside / "keep.txt")) << "a link's target is not deleted";
}

TEST_F(FolderFixture, ClearFolderRecursive) {
  ClearFolder(Lib(root) + "\\", true);
  // Hidden sub-folders are not listed by the directory search and stay.
  EXPECT_EQ(Names(root), (std::vector<std::string>{".hiddensub"}));
  EXPECT_TRUE(fs::exists(root / ".hiddensub" / "x.txt"));
  // The linked folder outside is untouched: the link went, not what it pointed at.
  EXPECT_EQ(Names(outside), (std::vector<std::string>{"keep.txt"}));
}

// These calls must return without an exception and without deleting anything; a path that names a
// file must not cost that file.
TEST_F(FolderFixture, ClearFolderOfNothing) {
  ClearFolder("", true);
  ClearFolder(Lib(dir.Path() / "missing"), true);
  ClearFolder(Lib(root / "b.txt"), true);  // a file, not a folder
  EXPECT_TRUE(fs::exists(root / "b.txt"));
}

// Points the cache folder at a temporary folder for one test.
class DebugLogFixture : public testing::Test {
protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CACHE_HOME");
    saved = old ? old : "";
    setenv("XDG_CACHE_HOME", dir.Str().c_str(), 1);
    // The fixed instant makes the time stamps in the log exact, so the test can compare the whole
    // file.
    SetFixedNow(EncodeDate(2024, 5, 13) + EncodeTime(14, 5, 9, 0));
  }
  void TearDown() override {
    // The switch and the clock are process-wide, so leaving them set would affect the tests that
    // follow.
    DebugLogOn = false;
    SetNowSource(nullptr);
    setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  }
  zqtest::TempDir dir;
  std::string saved;
};

// Goes through the states in order: folder missing, log switched off, then log switched on with an
// older file present. The steps depend on each other, since the folder made in the second is used
// by the third.
TEST_F(DebugLogFixture, WritesOnlyWhileSwitchedOn) {
  const fs::path folder = dir.Path() / "KXTest";
  const fs::path file = folder / "KXTest.log";
  EXPECT_EQ(ToOsPath(DebugLogFileName()), file);

  // The folder is missing: nothing is written and nothing is created.
  DebugLogOn = true;
  DebugLog("lost");
  EXPECT_FALSE(fs::exists(folder));

  fs::create_directories(folder);
  DebugLogOn = false;
  DebugLog("off");
  EXPECT_FALSE(fs::exists(file));

  zqtest::WriteFileBytes(file, "earlier line\r\n");
  DebugLogOn = true;
  DebugLog("first");
  SetFixedNow(EncodeDate(2024, 5, 14));
  DebugLog("second");
  // Older content is kept and new lines are added after it with CR LF ends. The second line shows
  // no time because its instant is exactly midnight.
  EXPECT_EQ(zqtest::ReadFileBytes(file),
            "earlier line\r\n05/13/2024 14:05:09  first\r\n05/14/2024  second\r\n");
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"KXTest.log"})) << "no temporary file left";
}

}  // namespace
}  // namespace zq
