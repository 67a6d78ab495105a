// The file routines: path texts, masks, listing, copy/move/delete, Windows-1252 names at the
// operating-system boundary, modification times and atomic writes.
#include "platform/ZQFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQText.h"
#include "tests/common/TestUtil.h"

namespace fs = std::filesystem;
using namespace zq;
using namespace zq::literals;

namespace {

using Names = std::vector<std::string>;

// The entries of a folder as the operating system names them (UTF-8), sorted.
Names OsEntries(const fs::path& dir) {
  // This reads the folder through the standard library and not through FindFiles, so the checks do
  // not lean on the code they test.
  Names names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Directory order is unspecified. The sort goes by bytes, so upper-case names come before
  // lower-case ones in the expected lists.
  std::sort(names.begin(), names.end());
  return names;
}

struct PathCase {
  const char* path;
  const char* filePath;  // ExtractFilePath
  const char* fileDir;   // ExtractFileDir
  const char* fileName;  // ExtractFileName
  const char* fileExt;   // ExtractFileExt
  const char* noExt;     // ExtractFileNameNoExt
};

// The parts are cut from the text alone; no such files need exist. In every row filePath +
// fileName gives back the path, and noExt + fileExt gives back the file name.
TEST(Files, PathPartsTakeBothDelimiters) {
  const PathCase cases[] = {
      {"C:\\Data\\Kestova\\Models.dat", "C:\\Data\\Kestova\\", "C:\\Data\\Kestova", "Models.dat", ".dat", "Models"},
      {"/home/u/Models.dat", "/home/u/", "/home/u", "Models.dat", ".dat", "Models"},
      {"/home/u\\mixed/a.b.c", "/home/u\\mixed/", "/home/u\\mixed", "a.b.c", ".c", "a.b"},
      {"Models.dat", "", "", "Models.dat", ".dat", "Models"},
      {"noext", "", "", "noext", "", "noext"},
      {"dir.d\\noext", "dir.d\\", "dir.d", "noext", "", "noext"},
      {"folder\\", "folder\\", "folder", "", "", ""},
      {"/Models.dat", "/", "/", "Models.dat", ".dat", "Models"},
      {"a//b", "a//", "a//", "b", "", "b"},
      {".bashrc", "", "", ".bashrc", ".bashrc", ""},
      {"name.", "", "", "name.", ".", "name"},
      {"", "", "", "", "", ""},
  };
  // ExtractFileDir drops the last delimiter unless it is the root or follows another delimiter:
  // "/" and "a//" stay as they are. A dot counts as the start of an extension in the last part
  // alone, so "dir.d\\noext" has none.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFilePath(c.path), c.filePath);
    EXPECT_EQ(ExtractFileDir(c.path), c.fileDir);
    EXPECT_EQ(ExtractFileName(c.path), c.fileName);
    EXPECT_EQ(ExtractFileExt(c.path), c.fileExt);
    EXPECT_EQ(ExtractFileNameNoExt(c.path), c.noExt);
  }
}

TEST(Files, ChangeFileExtAndTrailingDelimiters) {
  struct {
    const char* path;
    const char* ext;
    const char* expected;
  } exts[] = {
      {"a\\b.txt", ".bak", "a\\b.bak"},
      {"a.dir\\b", ".kxr", "a.dir\\b.kxr"},
      {"b.tar.gz", "", "b.tar"},
      {"b", ".x", "b.x"},
  };
  // The extension is replaced from the last dot of the file name, so "b.tar.gz" with "" becomes
  // "b.tar". The dot in "a.dir\\b" belongs to the folder, and the new extension is appended.
  for (const auto& c : exts) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ChangeFileExt(c.path, c.ext), c.expected);
  }
  struct {
    const char* path;
    const char* with;
    const char* without;
  } delims[] = {
      {"a", "a/", "a"},
      {"a/", "a/", "a"},
      {"a\\", "a\\", "a"},
      {"", "/", ""},
      {"/", "/", ""},
  };
  // A delimiter of either kind that is already there is kept and not doubled; a new one is "/".
  // The empty path becomes "/", which is the root and not the current folder, so callers must
  // treat an empty folder before they add a delimiter.
  for (const auto& c : delims) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IncludeTrailingPathDelimiter(c.path), c.with);
    EXPECT_EQ(ExcludeTrailingPathDelimiter(c.path), c.without);
  }
  EXPECT_TRUE(IsPathDelimiter('\\'));
  EXPECT_TRUE(IsPathDelimiter('/'));
  // A colon separates nothing here: drive letters have no meaning to these routines.
  EXPECT_FALSE(IsPathDelimiter(':'));
  EXPECT_EQ(PathDelim, '/');
}

TEST(Files, OsPathsTurnBackslashesAndConvertTheCodePage) {
  EXPECT_EQ(ToOsPath("a\\b/c").native(), "a/b/c");
  // 0xE9 becomes the two UTF-8 bytes C3 A9, and 0x80, the euro sign in Windows-1252, the three
  // bytes E2 82 AC.
  EXPECT_EQ(ToOsPath("Caf\xE9\\\x80.txt").native(), "Caf\xC3\xA9/\xE2\x82\xAC.txt");
  // The way back restores the bytes but not the backslash: "/" stays "/", so a round trip can
  // change the spelling of a path.
  EXPECT_EQ(FromOsPath(fs::path("Caf\xC3\xA9/\xE2\x82\xAC.txt")), "Caf\xE9/\x80.txt");
  // The loss is final: a name with "?" in it no longer leads back to its file.
  EXPECT_EQ(FromOsPath(fs::path("\xCE\xA9")), "?");  // no Windows-1252 byte for it
}

struct MaskCase {
  const char* name;
  const char* mask;
  bool matches;
};

// In "aXXXbYYYb" the star must not settle for the first b; it has to stretch until the rest of the
// mask meets the end of the name.
TEST(Files, MasksMatchAsOnWindows) {
  const MaskCase cases[] = {
      {"Models.dat", "*.*", true},
      {"noext", "*.*", true},  // "*.*" matches names without a dot too
      {"noext", "*", true},
      {".hidden", "*.*", true},
      {"RptTxtClient.dat", "RptTxt*.dat", true},
      {"rpttxtclient.DAT", "RptTxt*.dat", true},  // case-insensitive
      {"RptTxt.dat", "RptTxt*.dat", true},
      {"RptTxt.dat.bak", "RptTxt*.dat", false},
      {"kx_db1", "kx_db*", true},
      {"KX_DBA", "kx_db*", true},
      {"rj_db1", "kx_db*", false},
      {"a.kxr", "*.kxr", true},
      {"A.KXR", "*.kxr", true},
      {"a.kxrx", "*.kxr", false},  // no 8.3 short names here
      {"ab", "a?", true},
      {"a", "a?", false},
      {"abc", "a?", false},
      {"x.txt", "*.", false},  // a mask ending in "." matches names without a dot only
      {"x", "*.", true},
      {"abc", "abc.*", true},  // and "name.*" also the bare name
      {"abc.d", "abc.*", true},
      {"abcd", "abc.*", false},
      {"Ölfeld.TXT", "öl*.txt", true},  // accented letters fold too (given as Windows-1252 below)
      {"a*b", "a*b", true},
      {"aXXXbYYYb", "a*b", true},
      {"aXXXbYYYc", "a*b", false},
      {"anything", "", false},
  };
  for (const auto& c : cases) {
    // The table is written in UTF-8, but the library compares Windows-1252 bytes. Without this
    // step "Ö" would be two bytes and its case folding would not be tested.
    std::string name = Utf8ToCp1252(c.name), mask = Utf8ToCp1252(c.mask);
    // The trace takes the UTF-8 texts, which a terminal can show.
    SCOPED_TRACE(std::string(c.name) + " ~ " + c.mask);
    EXPECT_EQ(MatchesMask(name, mask), c.matches);
  }
}

// A fresh fixture, and with it a fresh folder, is made for each test. L spells a path as library
// callers do, with backslashes and Windows-1252 bytes; O spells the same place for the operating
// system, in UTF-8. Set-up and checks go through O, so a conversion error in the library cannot
// hide itself.
class FilesTest : public ::testing::Test {
protected:
  // L() with nothing below it is the folder with a trailing backslash, and fDir.Str() the same
  // folder without one; tests use the pair to cover both spellings.
  std::string L(const std::string& sub = "") const { return fDir.Str() + "\\" + sub; }  // a library path with "\"
  fs::path O(const std::string& utf8) const { return fDir.Path() / utf8; }
  void Touch(const std::string& utf8, const std::string& bytes = "x") const {
    // The missing parent folders are made as well, so Touch("sub.txt/inner") is also a way to get
    // a folder named "sub.txt".
    fs::create_directories(O(utf8).parent_path());
    zqtest::WriteFileBytes(O(utf8), bytes);
  }
  zqtest::TempDir fDir;
};

TEST_F(FilesTest, FindFilesSortsCaseInsensitivelyAndFilters) {
  Touch("b.TXT");
  Touch("A.txt");
  Touch("c.dat");
  Touch("\xC3\x89t\xC3\xA9.txt");  // "Été.txt"
  Touch(".hidden.txt");
  // With a folder under a name that fits "*.txt", the kind asked for, and not the mask, decides
  // whether it is listed.
  Touch("sub.txt/inner");          // a folder whose name matches
  Touch("Other/inner");
  struct Case {
    std::string mask;
    TFindKind kind;
    Names expected;
  } cases[] = {
      {"*.txt", TFindKind::Files, {".hidden.txt", "A.txt", "b.TXT", std::string("Été.txt"_cp)}},
      {"*.*", TFindKind::Files, {".hidden.txt", "A.txt", "b.TXT", "c.dat", std::string("Été.txt"_cp)}},
      {"*.TXT", TFindKind::Folders, {"sub.txt"}},
      {"*", TFindKind::Folders, {"Other", "sub.txt"}},
      {"*.txt", TFindKind::Both, {".hidden.txt", "A.txt", "b.TXT", "sub.txt", std::string("Été.txt"_cp)}},
      {std::string("é*"_cp), TFindKind::Files, {std::string("Été.txt"_cp)}},
      {"nothing*", TFindKind::Both, {}},
  };
  // The order ignores the case of letters, so "A.txt" comes before "b.TXT", and accented names
  // come after the plain ones: "Été.txt" follows "sub.txt". A leading dot hides nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(FindFiles(L(), c.mask, c.kind), c.expected);
    EXPECT_EQ(FindFiles(fDir.Str(), c.mask, c.kind), c.expected);  // with or without the delimiter
  }
  // A folder that cannot be listed gives an empty list and no exception, so callers cannot tell it
  // from a folder without matches.
  EXPECT_EQ(FindFiles(L("missing"), "*.*"), Names{});
  EXPECT_EQ(FindFiles(L("c.dat"), "*.*"), Names{});  // a file is no folder
}

TEST_F(FilesTest, FindFilesOfTheEmptyFolderIsTheCurrentFolder) {
  Touch("here.kxr");
  fs::path old = fs::current_path();
  // The current folder belongs to the whole process. The checks up to the last line are EXPECT and
  // not ASSERT, because an early return would leave the later tests in this folder.
  fs::current_path(fDir.Path());
  EXPECT_EQ(FindFiles("", "*.kxr"), Names{"here.kxr"});
  EXPECT_EQ(GetCurrentDir(), FromOsPath(fs::current_path()));
  fs::current_path(old);
}

TEST_F(FilesTest, Windows1252NamesRoundTripThroughTheOs) {
  // The euro sign and Œ lie in 0x80 to 0x9F, where Windows-1252 differs from Latin-1, and ÿ is
  // 0xFF, the last byte. A plain Latin-1 conversion would get the first two wrong.
  const std::string name = std::string("Données €, Œuvre ÿ.kxb"_cp);
  const std::string folder = L(std::string("Québec"_cp) + "\\Sub");
  ASSERT_TRUE(ForceDirectories(folder));
  WriteFileAtomic(folder + "\\" + name, "data");
  // On disk the names are UTF-8.
  EXPECT_TRUE(fs::is_regular_file(O("Qu\xC3\xA9" "bec/Sub/Donn\xC3\xA9" "es \xE2\x82\xAC, \xC5\x92uvre \xC3\xBF.kxb")));
  // The file written with a backslash is found with a slash, since both become the same system
  // path.
  EXPECT_TRUE(FileExists(folder + "/" + name));
  EXPECT_EQ(FindFiles(folder, "*.kxb"), Names{name});
  EXPECT_EQ(FindFiles(L(), "*", TFindKind::Folders), Names{std::string("Québec"_cp)});
  std::string bytes;
  ASSERT_TRUE(ReadFileToString(folder + "\\" + name, bytes));
  EXPECT_EQ(bytes, "data");
  EXPECT_TRUE(CopyFile(folder + "\\" + name, folder + "\\" + std::string("Kopie ä.kxb"_cp), true));
  // The copy's accented name went through the same conversion as the source's, and a listing
  // brings both back as Windows-1252.
  EXPECT_EQ(FindFiles(folder, "*.kxb"), (Names{name, std::string("Kopie ä.kxb"_cp)}));
}

TEST_F(FilesTest, ExistsCreateAndRemove) {
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(DirectoryExists(""));
  EXPECT_TRUE(DirectoryExists(fDir.Str()));
  EXPECT_TRUE(DirectoryExists(L()));
  EXPECT_FALSE(FileExists(fDir.Str()));  // a folder is not a file

  // CreateDir makes one level and counts an existing folder as failure, while ForceDirectories
  // makes the whole chain and counts it as success.
  EXPECT_FALSE(CreateDir(L("a\\b")));  // the parent is missing
  EXPECT_TRUE(CreateDir(L("a")));
  EXPECT_FALSE(CreateDir(L("a")));  // exists already
  EXPECT_TRUE(ForceDirectories(L("x\\y\\z\\")));
  EXPECT_TRUE(ForceDirectories(L("x\\y\\z")));  // existing: still true
  EXPECT_TRUE(fs::is_directory(O("x/y/z")));
  EXPECT_FALSE(ForceDirectories(""));
  Touch("file");
  // A file in the middle of the chain cannot become a folder, so the call fails and the file
  // stays, as the next checks show.
  EXPECT_FALSE(ForceDirectories(L("file\\below")));

  EXPECT_TRUE(FileExists(L("file")));
  EXPECT_FALSE(DirectoryExists(L("file")));
  EXPECT_FALSE(DeleteFile(L("a")));  // a folder is not deleted as a file
  EXPECT_TRUE(DeleteFile(L("file")));
  EXPECT_FALSE(DeleteFile(L("file")));
  EXPECT_FALSE(FileExists(L("file")));

  EXPECT_FALSE(RemoveDir(L("x")));  // not empty
  // This takes away z alone; x and y stay, and the next Touch fills them again for the tree
  // removal.
  EXPECT_TRUE(RemoveDir(L("x\\y\\z\\")));
  EXPECT_FALSE(RemoveDir(L("x\\y\\z")));
  Touch("x/y/deep.txt");
  EXPECT_TRUE(RemoveDirTree(L("x")));
  EXPECT_FALSE(DirectoryExists(L("x")));
  EXPECT_FALSE(RemoveDirTree(L("x")));
  EXPECT_FALSE(RemoveDirTree(""));
  // The empty path and the root are refused before anything is deleted. Keep that refusal in place
  // when changing RemoveDirTree: without it this very call would start on the whole file system.
  EXPECT_FALSE(RemoveDirTree("/"));
}

TEST_F(FilesTest, RemoveDirTreeDoesNotFollowLinks) {
  Touch("keep/precious.txt");
  Touch("tree/file.txt");
  // The link sits inside the tree to be removed. The link itself must go, since the tree does, but
  // the folder it leads to must keep its file.
  fs::create_directory_symlink(O("keep"), O("tree/link"));
  EXPECT_TRUE(RemoveDirTree(L("tree")));
  EXPECT_TRUE(fs::exists(O("keep/precious.txt")));
  fs::create_directory_symlink(O("keep"), O("link2"));
  EXPECT_FALSE(RemoveDirTree(L("link2")));  // a link to a folder is not a folder to remove
  EXPECT_TRUE(fs::exists(O("keep/precious.txt")));
}

TEST_F(FilesTest, CopyWithAndWithoutReplace) {
  Touch("src.txt", "new");
  Touch("dst.txt", "old");
  // Two days back, so that a copied time cannot be mistaken for the moment of copying.
  auto old = fs::last_write_time(O("src.txt")) - std::chrono::hours(48);
  fs::last_write_time(O("src.txt"), old);

  // The third argument true means that an existing target is an error; false lets the copy replace
  // it.
  EXPECT_FALSE(CopyFile(L("src.txt"), L("dst.txt"), true));  // fails when the target exists
  EXPECT_EQ(zqtest::ReadFileBytes(O("dst.txt")), "old");
  EXPECT_TRUE(CopyFile(L("src.txt"), L("dst.txt"), false));  // replaces it
  EXPECT_EQ(zqtest::ReadFileBytes(O("dst.txt")), "new");
  EXPECT_EQ(fs::last_write_time(O("dst.txt")), old);  // keeps the modification time, as Windows does
  EXPECT_TRUE(CopyFile(L("src.txt"), L("fresh.txt"), true));
  EXPECT_EQ(zqtest::ReadFileBytes(O("fresh.txt")), "new");

  EXPECT_FALSE(CopyFile(L("missing.txt"), L("x.txt"), false));
  EXPECT_FALSE(CopyFile(L("src.txt"), L("nofolder\\x.txt"), false));
  // Opening the target for writing first would empty the source. The copy has to notice that both
  // are one file, and the next check shows that the bytes are still there.
  EXPECT_FALSE(CopyFile(L("src.txt"), L("src.txt"), false));  // onto itself
  EXPECT_EQ(zqtest::ReadFileBytes(O("src.txt")), "new");
  fs::create_directory(O("dir"));
  EXPECT_FALSE(CopyFile(L("src.txt"), L("dir"), false));  // onto a folder
  EXPECT_FALSE(CopyFile(L("dir"), L("dir2"), false));     // a folder is not copied
}

// A copy has the source's permission bits or the mode asked for, whatever the umask; a copy onto a
// full disk says so and leaves no cut file.
TEST_F(FilesTest, CopyModesAndAFullDisk) {
  // The umask is fixed because the expected bits depend on it: a new file asks for 0666, and 0666
  // without 022 is the 0644 expected of the saved copy. It is set back before the part that may be
  // skipped.
  const mode_t oldMask = ::umask(022);
  Touch("src.bin", std::string(300000, 's'));
  // 0640 is not what this umask gives a new file, so finding it on the copy proves that the bits
  // were carried over.
  fs::permissions(O("src.bin"), fs::perms(0640));
  ASSERT_TRUE(CopyFile(L("src.bin"), L("same.bin"), false));
  EXPECT_EQ(unsigned(fs::status(O("same.bin")).permissions()), 0640u);
  // The fourth argument takes the reason of a failure and may be null; the fifth is the mode,
  // which here wins over the source's 0640.
  ASSERT_TRUE(CopyFile(L("src.bin"), L("private.bin"), false, nullptr, 0600));
  EXPECT_EQ(unsigned(fs::status(O("private.bin")).permissions()), 0600u);
  // A saved copy is made as any new file of its folder is, not with the source's bits.
  fs::permissions(O("src.bin"), fs::perms(0600));
  std::string why;
  // The source is 0600 now, so a saved copy that took over its bits would be 0600 and not 0644.
  ASSERT_TRUE(CopyFileChecked(L("src.bin"), L("saved.bin"), why)) << why;
  EXPECT_EQ(unsigned(fs::status(O("saved.bin")).permissions()), 0644u);
  ::umask(oldMask);

  // /dev/full takes no byte: every write fails for want of room.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The error appears when bytes are written, not when the target is opened, so the copy must look
  // at the result of its writes.
  EXPECT_FALSE(CopyFile(L("src.bin"), "/dev/full", false, &why));
  EXPECT_EQ(why, "No space left on device");
}

// A save killed before its rename left "<name>.~<pid>-<n>.tmp": the next save of that name removes
// it when its process is gone, and keeps one of a running save and every other name.
TEST_F(FilesTest, ACheckedCopyRemovesTheTemporaryFilesOfAKilledSave) {
  Touch("src.bin", "the archive");
  // A child that ends at once supplies a process number that was real but is in use no more. It
  // leaves through _exit so that it does not run the test program's exit handlers. The wait is
  // needed because a child not yet waited for still counts as an existing process.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = "saved.zip.~" + std::to_string(gone) + "-0.tmp";
  // The parent of the test is certainly running and is not the test itself, so its number stands
  // for another save in progress.
  const std::string alive = "saved.zip.~" + std::to_string(::getppid()) + "-3.tmp";
  // Besides the dead and the live one there are two near misses: "12x" is not a process number,
  // and other.zip is not the name being saved.
  for (const std::string& n : {dead, alive, std::string("saved.zip.~12x-1.tmp"), std::string("other.zip.~1-1.tmp")})
    Touch("out/" + n, "cut");
  std::string why;
  ASSERT_TRUE(CopyFileChecked(L("src.bin"), L("out/saved.zip"), why)) << why;
  // Of the four planted files the dead process's one alone is gone, and saved.zip has come in. The
  // list is sorted because the process number decides where the live name falls.
  Names left{"other.zip.~1-1.tmp", "saved.zip", alive, "saved.zip.~12x-1.tmp"};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(OsEntries(O("out")), left);
}

TEST_F(FilesTest, RenameReplacesAndMoveDoesNot) {
  Touch("a.txt", "a");
  Touch("b.txt", "b");
  // RenameFile puts the source in place of an existing target; MoveFile below refuses in the same
  // situation and leaves both files as they were.
  EXPECT_TRUE(RenameFile(L("a.txt"), L("b.txt")));  // replaces, as MoveFileEx with replace
  EXPECT_FALSE(FileExists(L("a.txt")));
  EXPECT_EQ(zqtest::ReadFileBytes(O("b.txt")), "a");
  // The first rename took a.txt away, so there is nothing left to rename.
  EXPECT_FALSE(RenameFile(L("a.txt"), L("c.txt")));

  Touch("c.txt", "c");
  EXPECT_FALSE(MoveFile(L("c.txt"), L("b.txt")));  // the target exists
  EXPECT_EQ(zqtest::ReadFileBytes(O("b.txt")), "a");
  EXPECT_EQ(zqtest::ReadFileBytes(O("c.txt")), "c");
  fs::create_directory(O("sub"));
  EXPECT_TRUE(MoveFile(L("c.txt"), L("sub\\c.txt")));
  EXPECT_EQ(zqtest::ReadFileBytes(O("sub/c.txt")), "c");
  EXPECT_FALSE(FileExists(L("c.txt")));
  EXPECT_TRUE(MoveFile(L("sub"), L("moved")));  // folders move too
  EXPECT_TRUE(FileExists(L("moved\\c.txt")));
  EXPECT_FALSE(MoveFile(L("missing"), L("x")));
}

// Across file systems a move copies and deletes; /dev/shm is a separate file system when it exists.
TEST_F(FilesTest, MoveAcrossFileSystems) {
  if (!fs::is_directory("/dev/shm")) return;  // nothing to cross to on this machine
  std::error_code ec;
  // This lies outside the fixture's folder, so the process number keeps parallel runs apart and
  // the test removes the file itself.
  fs::path target = fs::path("/dev/shm") / ("zqtest-move-" + std::to_string(::getpid()));
  Touch("far.txt", "far");
  // A plain rename cannot cross file systems, so success here means that the bytes were copied and
  // the source deleted; the two checks below look at both halves.
  bool moved = MoveFile(L("far.txt"), target.string());
  if (moved) {
    EXPECT_EQ(zqtest::ReadFileBytes(target), "far");
    EXPECT_FALSE(FileExists(L("far.txt")));
    fs::remove(target, ec);
  } else {
    ADD_FAILURE() << "move to " << target << " failed";
  }
}

TEST_F(FilesTest, FileAgeIsTheLocalModificationTime) {
  // -1 stands for "no age". As a date it would be 29 December 1899, so callers have to test for it
  // before they use the value.
  EXPECT_EQ(FileAge(L("missing")), -1);
  EXPECT_EQ(FileAge(""), -1);
  Touch("dated.txt");
  // A copy is kept because setenv can invalidate the pointer that getenv gave. The optional tells
  // an unset TZ from an empty one, so that the right state can be put back.
  std::optional<std::string> oldTz;
  if (const char* tz = std::getenv("TZ")) oldTz = tz;
  struct Case {
    // In this notation the sign is reversed: "EST5" is five hours behind UTC and "JST-9" nine
    // hours ahead. Thus 03:04:05 becomes 22:04:05 of the day before, and 22:13:20 becomes 07:13:20
    // of the day after.
    const char* tz;
    std::time_t utc;
    int y, mo, d, h, mi, s;
  } cases[] = {
      {"UTC0", 1577934245, 2020, 1, 2, 3, 4, 5},       // 2020-01-02 03:04:05 UTC
      {"EST5", 1577934245, 2020, 1, 1, 22, 4, 5},      // five hours behind
      {"UTC0", 951782400, 2000, 2, 29, 0, 0, 0},       // a leap day
      {"JST-9", 1700000000, 2023, 11, 15, 7, 13, 20},  // 2023-11-14 22:13:20 UTC
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    setenv("TZ", c.tz, 1);
    // The C library keeps the zone it has read, so it must be told that TZ changed.
    tzset();
    // The access time and then the modification time, a quarter of a second past the full second.
    struct timespec times[2] = {{c.utc, 0}, {c.utc, 250000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, O("dated.txt").c_str(), times, 0), 0);
    TDateTime expected = EncodeDate(c.y, c.mo, c.d) + EncodeTime(c.h, c.mi, c.s, 250);
    // 1e-9 of a day is about 0.09 ms: enough for rounding, but far too little to hide a lost
    // quarter of a second.
    EXPECT_NEAR(FileAge(L("dated.txt")), expected, 1e-9);
  }
  if (oldTz) setenv("TZ", oldTz->c_str(), 1);
  else unsetenv("TZ");
  tzset();
  EXPECT_EQ(FileAge(fDir.Str()), -1);  // a folder has none, as on Windows
}

TEST_F(FilesTest, ReadAndWriteWholeFiles) {
  std::string all;
  // Every byte value, so that an end at NUL or a conversion of line ends or code page would show.
  for (int i = 0; i < 256; ++i) all += char(i);
  WriteFileAtomic(L("f.bin"), all);
  // Reading must replace the old content of the string and not append to it; the empty file below
  // checks the same with nothing to read.
  std::string bytes = "stale";
  ASSERT_TRUE(ReadFileToString(L("f.bin"), bytes));
  EXPECT_EQ(bytes, all);
  WriteFileAtomic(L("f.bin"), "");
  ASSERT_TRUE(ReadFileToString(L("f.bin"), bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(ReadFileToString(L("missing"), bytes));
  EXPECT_FALSE(ReadFileToString(fDir.Str(), bytes));  // a folder
  EXPECT_EQ(OsEntries(fDir.Path()), Names{"f.bin"});   // no temporary file left

  // An existing file keeps its permission bits.
  ::chmod(O("f.bin").c_str(), 0640);
  // The new content arrives in a new file that takes the old one's name, so the permission bits
  // are lost unless they are carried over.
  WriteFileAtomic(L("f.bin"), "again");
  struct stat st;
  ASSERT_EQ(::stat(O("f.bin").c_str(), &st), 0);
  // The mask drops the file type, which st_mode holds beside the permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// One way to make an atomic write fail. The folder always holds kept.txt, even when the write aims
// elsewhere, so that each case can show that the earlier file came through.
struct AtomicFailureCase {
  const char* what;
  std::function<void(const fs::path& dir)> prepare;  // makes the write fail
  std::string target;                                // below the folder, UTF-8
  // As the table uses it, 1 makes the writing fail and 2 the renaming; the folder needs no
  // preparation for these.
  int fault;                                         // the injected fault, 0 for none
  std::function<void(const fs::path& dir)> undo;
};

// A failed atomic write names the file, keeps the file as it was and leaves no temporary file.
TEST_F(FilesTest, AtomicWriteKeepsTheFileOnFailure) {
  std::vector<AtomicFailureCase> cases = {
      {"missing folder", nullptr, "nofolder/t.txt", 0, nullptr},
      {"folder is a file", [](const fs::path& d) { zqtest::WriteFileBytes(d / "plain", "p"); }, "plain/t.txt", 0,
       nullptr},
      {"target is a folder", [](const fs::path& d) { fs::create_directories(d / "t.txt/inner"); }, "t.txt", 0,
       nullptr},
      {"writing fails", nullptr, "kept.txt", 1, nullptr},
      {"renaming fails", nullptr, "kept.txt", 2, nullptr},
  };
  if (::geteuid() != 0) {
    // An unwritable folder stops only a user that is not root (root writes anywhere).
    cases.push_back({"unwritable folder", [](const fs::path& d) { ::chmod(d.c_str(), 0555); }, "kept.txt", 0,
                     [](const fs::path& d) { ::chmod(d.c_str(), 0755); }});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder of its own for each case, since the preparations would get in each other's way: one
    // makes t.txt a folder and another takes the write permission away.
    zqtest::TempDir dir;
    zqtest::WriteFileBytes(dir.Path() / "kept.txt", "earlier bytes");
    if (c.prepare) c.prepare(dir.Path());
    // Taken after the preparation, so that what prepare made counts as present and a leftover
    // temporary file is the difference that would show.
    const Names before = OsEntries(dir.Path());
    const std::string target = dir.Str() + "\\" + Utf8ToCp1252(c.target);
    // The fault outlives the call, so it is set back to 0 after the try block; otherwise the next
    // write in this process would fail too.
    detail::SetAtomicWriteFaultForTests(c.fault);
    try {
      WriteFileAtomic(target, "replacement");
      ADD_FAILURE() << "no exception";
    } catch (const EFileError& e) {
      // rfind from position 0 asks whether the message starts with this text. The path must appear
      // as the caller gave it, backslash included; the system's reason after the colon is left
      // open.
      EXPECT_EQ(e.Message().rfind("Cannot write file \"" + target + "\": ", 0), 0u) << e.Message();
    }
    detail::SetAtomicWriteFaultForTests(0);
    // The folder becomes writable again before the checks, whatever the write did.
    if (c.undo) c.undo(dir.Path());
    EXPECT_EQ(zqtest::ReadFileBytes(dir.Path() / "kept.txt"), "earlier bytes");
    EXPECT_EQ(OsEntries(dir.Path()), before);
    // This applies where the target itself is a folder: the failed write must not have put
    // anything inside it.
    if (fs::is_directory(dir.Path() / "t.txt")) {
      EXPECT_EQ(OsEntries(dir.Path() / "t.txt"), Names{"inner"});
    }
  }
  EXPECT_THROW(WriteFileAtomic("", "x"), EFileError);
  // A path that ends in a delimiter names a folder and leaves no file name to write to.
  EXPECT_THROW(WriteFileAtomic(L("endsindelim\\"), "x"), EFileError);
}

// Bytes handed over in pieces make the same file; a producer that fails midway leaves the file as it
// was, and its error is passed on.
TEST_F(FilesTest, AtomicWriteInPieces) {
  zqtest::TempDir dir;
  const std::string target = dir.Str() + "/pieces.txt";
  // Flushing to disk may change when the bytes are durable, but not what the file holds.
  for (const bool sync : {true, false}) {
    WriteFileAtomicStream(
        target,
        [](const std::function<void(std::string_view)>& write) {
          // The text handed over is a temporary and ends with this statement, so write has to use
          // or copy the bytes before it returns; keeping the string_view would leave it dangling.
          for (int i = 0; i < 3; ++i) write("piece " + std::to_string(i) + ";");
        },
        sync);
    EXPECT_EQ(zqtest::ReadFileBytes(dir.Path() / "pieces.txt"), "piece 0;piece 1;piece 2;");
  }
  const Names before = OsEntries(dir.Path());
  // The producer's own exception type comes through and is not wrapped in EFileError, so callers
  // can tell their errors from those of the disk.
  EXPECT_THROW(WriteFileAtomicStream(target,
                                     [](const std::function<void(std::string_view)>& write) {
                                       // Some bytes are already handed over when the error comes,
                                       // so there is a partial temporary file to clean up.
                                       write("half of it");
                                       throw std::runtime_error("the producer failed");
                                     }),
               std::runtime_error);
  EXPECT_EQ(zqtest::ReadFileBytes(dir.Path() / "pieces.txt"), "piece 0;piece 1;piece 2;");
  EXPECT_EQ(OsEntries(dir.Path()), before);
}

// Every way the files layer puts a new file in place of an old one flushes the new file to disk
// before the rename and the folder after it, so that a power cut leaves the old file or the whole
// new one; a new file that cannot be flushed is not renamed.
TEST_F(FilesTest, ReplacementsAreFlushedToDisk) {
  zqtest::TempDir dir;
  const fs::path target = dir.Path() / "target.dat";
  const std::string lib = target.string();
  struct Case {
    const char* name;
    std::function<void()> replace;
  };
  const Case cases[] = {
      {"RenameFile", [&] {
         zqtest::WriteFileBytes(dir.Path() / "~target.dat", "new bytes");
         // An ASSERT in a lambda leaves the lambda and not the test, so the checks after
         // c.replace() still run and report too.
         ASSERT_TRUE(RenameFile(dir.Str() + "/~target.dat", lib));
       }},
      {"PutFileInPlace", [&] {
         zqtest::WriteFileBytes(dir.Path() / "part", "new bytes");
         // This one takes system paths instead of library texts and reports an error number, with
         // 0 for success.
         ASSERT_EQ(PutFileInPlace(dir.Path() / "part", target), 0);
       }},
      {"WriteFileAtomic", [&] { WriteFileAtomic(lib, "new bytes"); }},
      {"CopyFileChecked", [&] {
         zqtest::WriteFileBytes(dir.Path() / "source", "new bytes");
         std::string why;
         ASSERT_TRUE(CopyFileChecked(dir.Str() + "/source", lib, why)) << why;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both with and without an old file: the second case has nothing to fall back on, but the new
    // file must reach the disk in the same order.
    for (const bool existed : {true, false}) {
      std::error_code ec;
      fs::remove(target, ec);
      if (existed) zqtest::WriteFileBytes(target, "old bytes");
      // The log is made after the old file is in place and before the replacement, so the set-up
      // is not part of what it judges.
      zqtest::FlushLog log(target);
      c.replace();
      // The empty text means that no fault was found. nullopt says that no file existed before,
      // which is different from an old file without bytes.
      EXPECT_EQ(log.DurableReplace(existed ? std::optional<std::string>("old bytes") : std::nullopt, "new bytes"), "");
      EXPECT_EQ(zqtest::ReadFileBytes(target), "new bytes");
    }
  }
  // The quick write for tests flushes nothing.
  zqtest::FlushLog log(target);
  // The false asks for no flushing. The file is still complete for a reader, but it has no promise
  // of outlasting a power cut.
  WriteFileAtomicStream(lib, [](const std::function<void(std::string_view)>& write) { write("quick"); }, false);
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_EQ(zqtest::ReadFileBytes(target), "quick");
}


TEST(Files, WellKnownFolders) {
  std::string exe = ExeFolder();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.back(), '/');
  EXPECT_EQ(exe[0], '/');
  std::error_code ec;
  // Dividing by "" adds the trailing slash that ExeFolder gives; without it the two paths would
  // compare as different.
  EXPECT_EQ(ToOsPath(exe), fs::read_symlink("/proc/self/exe", ec).parent_path() / "");

  std::optional<std::string> old;
  if (const char* t = std::getenv("TMPDIR")) old = t;
  // The folder follows the variable at the time of each call: a value kept from this call would
  // fail the check after unsetenv, which expects the fallback /tmp/.
  setenv("TMPDIR", "/var/tmp", 1);
  EXPECT_EQ(GetTempFolder(), "/var/tmp/");
  unsetenv("TMPDIR");
  EXPECT_EQ(GetTempFolder(), "/tmp/");
  // If TMPDIR was not set at the start, the unsetenv above has already restored that state.
  if (old) setenv("TMPDIR", old->c_str(), 1);

  EXPECT_EQ(GetCurrentDir(), FromOsPath(fs::current_path()));
}

}  // namespace

namespace {

// A path with a NUL after the folder: the system would act on the folder itself.
std::string WithNul(const std::string& folder, const std::string& rest) { return folder + std::string(1, '\0') + rest; }

}  // namespace

TEST_F(FilesTest, PathsHoldingANulAreRefusedEverywhere) {
  Touch("data/plan.dat", "precious");
  // What stands before the NUL is real: the folder or plan.dat. A routine that let the NUL through
  // would act on them, and the last two checks would see the damage.
  const std::string data = L("data");
  EXPECT_TRUE(PathHasNul(WithNul(data, "x")));
  EXPECT_FALSE(PathHasNul(data));
  // A message spells the NUL out, because a raw one could cut the text short where it is shown.
  EXPECT_EQ(PathForMessage(WithNul("a\\b", "c")), "a/b<NUL>c");
  // Written as try and catch because the text of the error is checked as well as its type.
  try {
    ToOsPath(WithNul(data, "XJCollectedData"));
    FAIL() << "no error";
  } catch (const EFileError& e) {
    EXPECT_NE(std::string(e.what()).find("NUL"), std::string::npos);
  }
  const std::string cut = WithNul(data + "/", "XJCollectedData/");
  // ToOsPath throws, but the routines that answer with a bool must turn this into false, since
  // their callers do not expect an exception.
  EXPECT_FALSE(RemoveDirTree(cut));
  EXPECT_FALSE(RemoveDir(cut));
  EXPECT_FALSE(DeleteFile(WithNul(L("data/plan.dat"), ".bak")));
  EXPECT_FALSE(DirectoryExists(cut));
  // A NUL at the very end counts too, although what the system would see is exactly the name of an
  // existing file.
  EXPECT_FALSE(FileExists(WithNul(L("data/plan.dat"), "")));
  EXPECT_FALSE(ForceDirectories(cut));
  EXPECT_FALSE(CreateDir(cut));
  // For a rename and a move either path can carry the NUL; here it is the target, in the next line
  // the source.
  EXPECT_FALSE(RenameFile(L("data/plan.dat"), WithNul(L("data/plan.dat"), "2")));
  EXPECT_FALSE(MoveFile(WithNul(L("data/plan.dat"), ""), L("moved.dat")));
  std::string why, bytes;
  EXPECT_FALSE(CopyFile(L("data/plan.dat"), WithNul(L("data/plan.dat"), "x"), false, &why));
  EXPECT_NE(why.find("NUL"), std::string::npos);
  EXPECT_FALSE(ReadFileToString(WithNul(L("data/plan.dat"), ""), bytes));
  EXPECT_EQ(FileAge(WithNul(L("data/plan.dat"), "")), -1);
  EXPECT_TRUE(FindFiles(WithNul(data, ""), "*").empty());
  // The parent and the folder name are separate arguments, and each is checked for a NUL.
  EXPECT_FALSE(ClearFilesOfSubFolder(WithNul(data + "/", ""), "XJCollectedData", why));
  EXPECT_FALSE(ClearFilesOfSubFolder(data, WithNul("XJCollectedData", ""), why));
  int err = 0;
  // No descriptor is opened, and err gets the code the system uses for an invalid argument.
  EXPECT_EQ(FileOpen(WithNul(L("data/plan.dat"), ""), TFileOpenMode::Create, err), -1);
  EXPECT_EQ(err, EINVAL);
  EXPECT_THROW(WriteFileAtomic(WithNul(L("data/plan.dat"), ""), "x"), EFileError);
  EXPECT_EQ(OsEntries(O("data")), Names{"plan.dat"});
  EXPECT_EQ(zqtest::ReadFileBytes(O("data/plan.dat")), "precious");
}

TEST_F(FilesTest, ClearingASubFolderTouchesOnlyThatFolder) {
  Touch("data/plan.dat", "precious");
  Touch("data/XJCollectedData/old.zip");
  Touch("data/XJCollectedData/.hidden");
  Touch("data/XJCollectedData/Mine/keep.txt", "keep");
  Touch("elsewhere/target.txt", "target");
  // The link lies in the folder to be cleared but leads out of it. Clearing must delete the link
  // and leave its target alone.
  fs::create_symlink(O("elsewhere/target.txt"), O("data/XJCollectedData/link.txt"));
  std::string why;
  // Files go, hidden ones too, but a folder inside stays with all it holds: the clearing does not
  // go down into Mine.
  ASSERT_TRUE(ClearFilesOfSubFolder(L("data"), "XJCollectedData", why)) << why;
  EXPECT_EQ(OsEntries(O("data/XJCollectedData")), Names{"Mine"});
  EXPECT_EQ(zqtest::ReadFileBytes(O("data/XJCollectedData/Mine/keep.txt")), "keep");
  EXPECT_EQ(zqtest::ReadFileBytes(O("elsewhere/target.txt")), "target");
  // A missing sub-folder is already clear and counts as success; a missing parent is refused
  // below, because then the path itself is in doubt.
  EXPECT_TRUE(ClearFilesOfSubFolder(L("data"), "Missing", why));  // nothing to clear

  // Refused: a name that is no plain folder name, a link in the folder's place, a file there,
  // a missing parent. Nothing changes.
  fs::create_directory_symlink(O("elsewhere"), O("data/Linked"));
  Touch("data/AFile");
  // The reason is a part of the expected message, enough to show that the right rule refused the
  // call and not another one.
  const struct {
    std::string parent, name, reason;
  } refused[] = {{L("data"), "", "plain folder name"},
                 {L("data"), ".", "plain folder name"},
                 {L("data"), "..", "plain folder name"},
                 {L("data"), "a/b", "plain folder name"},
                 {L("data"), "a\\b", "plain folder name"},
                 {L("data"), "Linked", "is a link"},
                 {L("data"), "AFile", "not a folder"},
                 {L("nowhere"), "XJCollectedData", "not a folder"},
                 {"", "XJCollectedData", "no folder"}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.parent + " | " + r.name);
    // Emptied each time, so that the reason of the row before cannot pass for this one.
    why.clear();
    EXPECT_FALSE(ClearFilesOfSubFolder(r.parent, r.name, why));
    EXPECT_NE(why.find(r.reason), std::string::npos) << why;
  }
  EXPECT_EQ(OsEntries(O("data")), (Names{"AFile", "Linked", "XJCollectedData", "plan.dat"}));
  EXPECT_EQ(zqtest::ReadFileBytes(O("elsewhere/target.txt")), "target");
}

TEST_F(FilesTest, FinderAndWalkTellLinksApart) {
  Touch("root/a.dat", "a");
  Touch("root/sub/b.dat", "b");
  Touch("root/.hidden", "h");
  Touch("outside/secret.txt", "secret");
  // This link stays inside root and leads to a file, so the walk lists it as a file of its own.
  fs::create_symlink(O("root/a.dat"), O("root/sub/same.dat"));
  fs::create_symlink(O("outside/secret.txt"), O("root/out.txt"));
  // A relative target counts from the folder of the link, not from the current one:
  // root/../outside/secret.txt, which again lies outside.
  fs::create_symlink("../outside/secret.txt", O("root/rel.txt"));
  fs::create_directory_symlink(O("root/sub"), O("root/dirlink"));
  fs::create_symlink("self", O("root/self"));
  fs::create_symlink(O("root/nothing"), O("root/dangling"));
  // Opening a pipe for reading waits until someone writes to it, so the walk has to recognise it
  // by its type and must not open it.
  ASSERT_EQ(::mkfifo(O("root/pipe").c_str(), 0600), 0);

  std::vector<TFileEntry> entries;
  ASSERT_TRUE(FindEntries(L("root"), "*", entries));
  auto kindOf = [&](const std::string& n) {
    for (const auto& e : entries)
      if (e.Name == n) return std::pair{e.Kind, e.Target};
    return std::pair{TEntryKind::Other, TEntryKind::Other};
  };
  EXPECT_EQ(kindOf("a.dat"), std::pair(TEntryKind::File, TEntryKind::File));
  EXPECT_EQ(kindOf("sub"), std::pair(TEntryKind::Folder, TEntryKind::Folder));
  EXPECT_EQ(kindOf("dirlink"), std::pair(TEntryKind::Link, TEntryKind::Folder));
  EXPECT_EQ(kindOf("out.txt"), std::pair(TEntryKind::Link, TEntryKind::File));
  EXPECT_EQ(kindOf("dangling"), std::pair(TEntryKind::Link, TEntryKind::Other));
  EXPECT_EQ(kindOf("pipe"), std::pair(TEntryKind::Other, TEntryKind::Other));
  std::string why;
  EXPECT_FALSE(FindEntries(L("missing"), "*", entries, &why));
  EXPECT_FALSE(why.empty());

  const TFolderWalk walk = WalkFolder(L("root"));
  Names files, skipped;
  for (const auto& f : walk.Files) files.push_back(f.Name);
  for (const auto& s : walk.Skipped) skipped.push_back(s.Name + ": " + s.Reason);
  // Names are relative to the walked folder with "/" between the parts, and the comparison
  // includes their order.
  EXPECT_EQ(files, (Names{".hidden", "a.dat", "sub/b.dat", "sub/same.dat"}));
  // Everything left out is reported with its reason. dirlink is not followed although it leads to
  // root/sub inside the folder: following it would list b.dat a second time, and a link to a
  // parent would never end.
  EXPECT_EQ(skipped, (Names{"dangling: is a link to nothing (No such file or directory)",
                            "dirlink: is a link to a folder; it is not followed",
                            "out.txt: is a link to a file outside the folder; it is not followed",
                            "pipe: is neither a file nor a folder",
                            "rel.txt: is a link to a file outside the folder; it is not followed",
                            "self: is a link that leads back to itself"}));
  // Unlike FindFiles, which gives an empty list, the walk throws when its start is missing or is a
  // file, so an empty result means an empty folder.
  EXPECT_THROW(WalkFolder(L("missing")), EFileError);
  EXPECT_THROW(WalkFolder(L("root/a.dat")), EFileError);
}

TEST_F(FilesTest, CheckedCopyReplacesOnlyAfterTheCheck) {
  Touch("src.bin", std::string(200000, 's'));
  Touch("out/old.bin", "older");
  std::string why;
  ASSERT_TRUE(CopyFileChecked(L("src.bin"), L("out/old.bin"), why)) << why;
  EXPECT_EQ(zqtest::ReadFileBytes(O("out/old.bin")), std::string(200000, 's'));
  EXPECT_EQ(OsEntries(O("out")), Names{"old.bin"}) << "no temporary file is left";
  // Here a copy onto itself counts as done, whereas CopyFile gives false for it.
  EXPECT_TRUE(CopyFileChecked(L("src.bin"), L("src.bin"), why));  // onto itself: kept
  EXPECT_FALSE(CopyFileChecked(L("src.bin"), L("nofolder/x.bin"), why));
  EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
  // The path was given with backslashes; the message shows it as the system sees it, with slashes.
  EXPECT_EQ(why.find('\\'), std::string::npos) << why;
  EXPECT_FALSE(CopyFileChecked(L("missing.bin"), L("out/x.bin"), why));
  EXPECT_FALSE(CopyFileChecked(L("src.bin"), L("out"), why));  // a folder
  EXPECT_TRUE(SameFileContent(O("src.bin"), O("out/old.bin")));
  // Both files have 200000 bytes and differ in the last one, so neither the size nor the first
  // part is enough to tell them apart.
  Touch("other.bin", std::string(199999, 's') + "t");
  EXPECT_FALSE(SameFileContent(O("src.bin"), O("other.bin")));
}

namespace {

// Links, their targets and two names of one file, as the layers above ask about them.
TEST_F(FilesTest, LinksTargetsAndSameFiles) {
  Touch("sub/a.txt");
  fs::create_symlink(O("sub/a.txt"), O("link"));
  fs::create_directory_symlink(O("sub"), O("dirlink"));
  fs::create_symlink(O("gone"), O("dangling"));
  EXPECT_TRUE(IsLink(L("link")));
  EXPECT_TRUE(IsLink(L("dirlink\\")));  // the trailing delimiter does not lead into the folder
  EXPECT_TRUE(IsLink(L("dangling")));
  EXPECT_FALSE(IsLink(L("sub\\a.txt")));
  EXPECT_FALSE(IsLink(L("missing")));
  // The target comes back fully resolved and in the library's spelling. An empty text covers both
  // a link that leads nowhere and a path that is no link, so IsLink is needed to tell those two
  // apart.
  EXPECT_EQ(LinkTarget(L("dirlink")), FromOsPath(fs::canonical(O("sub"))));
  EXPECT_EQ(LinkTarget(L("link")), FromOsPath(fs::canonical(O("sub/a.txt"))));
  EXPECT_EQ(LinkTarget(L("dangling")), "");
  EXPECT_EQ(LinkTarget(L("sub")), "");  // no link

  EXPECT_TRUE(SameFile(L("link"), L("sub\\a.txt")));
  // dirlink leads to sub, ".." from there is the test's folder, and sub\a.txt below it is the same
  // file again: the spelling of a path does not matter.
  EXPECT_TRUE(SameFile(L("dirlink\\..\\sub\\a.txt"), L("sub\\a.txt")));
  EXPECT_FALSE(SameFile(L("sub\\a.txt"), L("missing")));
  EXPECT_FALSE(SameFile(L("sub"), L("sub\\a.txt")));

  // The owner can read but not write now, which gives AddOwnerWrite something to change.
  fs::permissions(O("sub/a.txt"), fs::perms::owner_read);
  EXPECT_FALSE(AddOwnerWrite(L("link")));  // a link is left as it is, and so what it leads to
  // status follows links, and the file is looked at directly, so this shows that the refused call
  // did not reach through the link.
  EXPECT_EQ(fs::status(O("sub/a.txt")).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_TRUE(AddOwnerWrite(L("sub\\a.txt")));
  EXPECT_NE(fs::status(O("sub/a.txt")).permissions() & fs::perms::owner_write, fs::perms::none);
  // Folders are refused as links are: the write permission is added to plain files alone.
  EXPECT_FALSE(AddOwnerWrite(L("sub")));
  EXPECT_FALSE(AddOwnerWrite(L("missing")));
}

}  // namespace
