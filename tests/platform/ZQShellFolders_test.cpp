// The 41 shell folders and the XDG folders they map to, following the variables the
// tests set.
#include "platform/ZQShellFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ZQStrings.h"
#include "platform/ZQText.h"
#include "tests/common/TestUtil.h"

namespace fs = std::filesystem;
using namespace zq;
using namespace zq::literals;

namespace {

using zqtest::ScopedEnv;

// The documented table, in its order.
const char* const kNames[] = {
    "CSIDL_DESKTOP", "CSIDL_INTERNET", "CSIDL_PROGRAMS", "CSIDL_CONTROLS", "CSIDL_PRINTERS",
    "CSIDL_PERSONAL", "CSIDL_FAVORITES", "CSIDL_STARTUP", "CSIDL_RECENT", "CSIDL_SENDTO",
    "CSIDL_BITBUCKET", "CSIDL_STARTMENU", "CSIDL_DESKTOPDIRECTORY", "CSIDL_DRIVES", "CSIDL_NETWORK",
    "CSIDL_NETHOOD", "CSIDL_FONTS", "CSIDL_TEMPLATES", "CSIDL_COMMON_STARTMENU", "CSIDL_COMMON_PROGRAMS",
    "CSIDL_COMMON_STARTUP", "CSIDL_COMMON_DESKTOPDIRECTORY", "CSIDL_APPDATA", "CSIDL_PRINTHOOD",
    "CSIDL_ALTSTARTUP", "CSIDL_COMMON_ALTSTARTUP", "CSIDL_COMMON_FAVORITES", "CSIDL_INTERNET_CACHE",
    "CSIDL_COOKIES", "CSIDL_HISTORY", "CSIDL_LOCAL_APPDATA", "CSIDL_COMMON_APPDATA", "CSIDL_WINDOWS",
    "CSIDL_SYSTEM", "CSIDL_PROGRAM_FILES", "CSIDL_MYPICTURES", "CSIDL_PROGRAM_FILES_COMMON",
    "CSIDL_COMMON_DOCUMENTS", "CSIDL_FLAG_CREATE", "CSIDL_COMMON_ADMINTOOLS", "CSIDL_ADMINTOOLS"};

// The Windows shell's CSIDL values of the same names.
const int kValues[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x10, 0x11,
                       0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1D, 0x1E, 0x1F, 0x20,
                       0x21, 0x22, 0x1C, 0x23, 0x24, 0x25, 0x26, 0x27, 0x2B, 0x2E, 0x8000, 0x2F, 0x30};

// kNames and kValues are read with the same index as the library's table, so a new folder needs an
// entry at the same place in both. Index and value are different numbers: index 12 is
// CSIDL_DESKTOPDIRECTORY, whose value is 0x10.
TEST(ShellFolders, TableHoldsThe41NamesOfPart1111InOrder) {
  ASSERT_EQ(ShellFolderCount(), 41);
  // ASSERT ends the test here if the sizes differ, because the loop below would otherwise read
  // past the end of kNames.
  ASSERT_EQ(std::size(kNames), 41u);
  for (int i = 0; i < 41; ++i) {
    SCOPED_TRACE(kNames[i]);
    EXPECT_EQ(ShellFolderName(i), kNames[i]);
    EXPECT_EQ(ShellFolderCsidl(i), kValues[i]);
    EXPECT_EQ(ShellFolderIndex(kNames[i]), i);
    EXPECT_EQ(ShellFolderIndex(LowerCase(kNames[i])), i);  // names compare case-insensitively
  }
  // An index on either side of 0 to 40 gives an empty name, and the number lookups answer -1. That
  // cannot be mistaken for an entry, as 0 is both a valid index and the value of CSIDL_DESKTOP.
  EXPECT_EQ(ShellFolderName(-1), "");
  EXPECT_EQ(ShellFolderName(41), "");
  EXPECT_EQ(ShellFolderCsidl(41), -1);
  EXPECT_EQ(ShellFolderIndex("CSIDL_UNKNOWN"), -1);
}

// One row of the full mapping; expected is empty for a name that has no folder on disk, such as
// CSIDL_DRIVES.
struct FolderCase {
  const char* name;
  std::string expected;  // library path
};

// Points each variable at a different subfolder of a temporary directory, so a returned path shows
// which variable it came from. The subfolders are only named here, not created; a test that needs
// one on disk must make it.
class ShellFoldersXdg : public ::testing::Test {
protected:
  std::string P(const char* sub) const { return fDir.Str() + "/" + sub; }
  // Must stay the first data member: members are initialised in declaration order, and the ones
  // below call P(), which reads fDir. Destruction runs in reverse, so the directory object
  // outlives the variable settings that point into it.
  zqtest::TempDir fDir;
  ScopedEnv fHome{"HOME", P("home")};
  ScopedEnv fConfig{"XDG_CONFIG_HOME", P("config")};
  ScopedEnv fData{"XDG_DATA_HOME", P("data/")};  // a trailing "/" is dropped
  ScopedEnv fCache{"XDG_CACHE_HOME", P("cache")};
  ScopedEnv fState{"XDG_STATE_HOME", P("state")};
  // The relative entry is skipped and the first absolute one is taken, so the common folders are
  // expected under sysdata and /usr/share is not reached.
  ScopedEnv fDataDirs{"XDG_DATA_DIRS", "relative/ignored:" + P("sysdata") + ":/usr/share"};
  ScopedEnv fConfigDirs{"XDG_CONFIG_DIRS", P("sysconfig")};
  ScopedEnv fDocs{"XDG_DOCUMENTS_DIR", P("docs")};
  ScopedEnv fDesktop{"XDG_DESKTOP_DIR", P("desk")};
  ScopedEnv fTemplates{"XDG_TEMPLATES_DIR", P("tmpl")};
  ScopedEnv fPictures{"XDG_PICTURES_DIR", P("pics")};
  ScopedEnv fPublic{"XDG_PUBLICSHARE_DIR", P("public")};
};

TEST_F(ShellFoldersXdg, EveryNameFollowsItsXdgFolder) {
  const FolderCase cases[] = {
      {"CSIDL_DESKTOP", P("desk")},
      {"CSIDL_INTERNET", ""},
      {"CSIDL_PROGRAMS", P("data/applications")},
      {"CSIDL_CONTROLS", ""},
      {"CSIDL_PRINTERS", ""},
      {"CSIDL_PERSONAL", P("docs")},
      {"CSIDL_FAVORITES", P("data/Favorites")},
      {"CSIDL_STARTUP", P("config/autostart")},
      {"CSIDL_RECENT", P("data/Recent")},
      {"CSIDL_SENDTO", P("data/SendTo")},
      {"CSIDL_BITBUCKET", ""},
      {"CSIDL_STARTMENU", P("data/applications")},
      {"CSIDL_DESKTOPDIRECTORY", P("desk")},
      {"CSIDL_DRIVES", ""},
      {"CSIDL_NETWORK", ""},
      {"CSIDL_NETHOOD", P("data/NetHood")},
      {"CSIDL_FONTS", P("data/fonts")},
      {"CSIDL_TEMPLATES", P("tmpl")},
      {"CSIDL_COMMON_STARTMENU", P("sysdata/applications")},
      {"CSIDL_COMMON_PROGRAMS", P("sysdata/applications")},
      {"CSIDL_COMMON_STARTUP", P("sysconfig/autostart")},
      {"CSIDL_COMMON_DESKTOPDIRECTORY", P("desk")},
      {"CSIDL_APPDATA", P("config")},
      {"CSIDL_PRINTHOOD", P("data/PrintHood")},
      {"CSIDL_ALTSTARTUP", P("config/autostart")},
      {"CSIDL_COMMON_ALTSTARTUP", P("sysconfig/autostart")},
      {"CSIDL_COMMON_FAVORITES", P("sysdata/Favorites")},
      {"CSIDL_INTERNET_CACHE", P("cache")},
      {"CSIDL_COOKIES", P("data/Cookies")},
      {"CSIDL_HISTORY", P("state")},
      {"CSIDL_LOCAL_APPDATA", P("data")},
      {"CSIDL_COMMON_APPDATA", P("sysdata")},
      {"CSIDL_WINDOWS", "/usr"},
      {"CSIDL_SYSTEM", "/usr/lib"},
      {"CSIDL_PROGRAM_FILES", "/opt"},
      {"CSIDL_MYPICTURES", P("pics")},
      {"CSIDL_PROGRAM_FILES_COMMON", "/usr/local/lib"},
      {"CSIDL_COMMON_DOCUMENTS", P("public")},
      {"CSIDL_FLAG_CREATE", P("desk")},
      {"CSIDL_COMMON_ADMINTOOLS", P("sysdata/applications")},
      {"CSIDL_ADMINTOOLS", P("data/applications")},
  };
  ASSERT_EQ(std::size(cases), 41u);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    // Ties row i to table index i. The check by value below takes its CSIDL from the index, so a
    // row out of order would be compared with another folder's path.
    EXPECT_EQ(ShellFolderName(int(i)), c.name);
    EXPECT_EQ(GetShellFolderPath(c.name), c.expected);
    EXPECT_EQ(GetShellFolderPathByCsidl(ShellFolderCsidl(int(i))), c.expected);
  }
  // Nothing was created.
  EXPECT_FALSE(fs::exists(P("docs")));
}

TEST_F(ShellFoldersXdg, NamesAndValuesAreLookedUpLeniently) {
  EXPECT_EQ(GetShellFolderPath("csidl_personal"), P("docs"));
  EXPECT_EQ(GetShellFolderPath("CSIDL_UNKNOWN"), "");
  EXPECT_EQ(GetShellFolderPath(""), "");
  // Only case is forgiven: the trailing space is not trimmed, so this counts as an unknown name.
  EXPECT_EQ(GetShellFolderPath("CSIDL_PERSONAL "), "");
  // Flag bits do not change the folder; a value outside the table has none.
  EXPECT_EQ(GetShellFolderPathByCsidl(CSIDL_PERSONAL | CSIDL_FLAG_CREATE), P("docs"));
  // With the flag bit 0x8000 taken away, 0x00 is left, which is CSIDL_DESKTOP; hence the desktop
  // path.
  EXPECT_EQ(GetShellFolderPathByCsidl(CSIDL_FLAG_CREATE), P("desk"));
  EXPECT_EQ(GetShellFolderPathByCsidl(0x0D), "");  // CSIDL_MYMUSIC is not in the table
}

TEST_F(ShellFoldersXdg, ChangedVariablesCountAtOnce) {
  EXPECT_EQ(GetShellFolderPath("CSIDL_LOCAL_APPDATA"), P("data"));
  // Replaces the fixture's value between two identical calls, so a path remembered from the first
  // call would fail the second check.
  ScopedEnv other("XDG_DATA_HOME", P("other"));
  EXPECT_EQ(GetShellFolderPath("CSIDL_LOCAL_APPDATA"), P("other"));
}

// Pairs a variable with a folder that depends on it; what only labels a failure, and
// expectedUnderHome is joined to the fixture's home folder.
struct FallbackCase {
  const char* what;
  const char* variable;  // the variable to take away
  const char* name;
  const char* expectedUnderHome;
};

// Without its variable, a folder falls back as the XDG rules say; a relative value counts
// as none.
TEST_F(ShellFoldersXdg, UnsetOrRelativeVariablesFallBack) {
  const FallbackCase cases[] = {
      {"config", "XDG_CONFIG_HOME", "CSIDL_APPDATA", ".config"},
      {"data", "XDG_DATA_HOME", "CSIDL_LOCAL_APPDATA", ".local/share"},
      {"cache", "XDG_CACHE_HOME", "CSIDL_INTERNET_CACHE", ".cache"},
      {"state", "XDG_STATE_HOME", "CSIDL_HISTORY", ".local/state"},
      {"documents", "XDG_DOCUMENTS_DIR", "CSIDL_PERSONAL", "Documents"},
      {"desktop", "XDG_DESKTOP_DIR", "CSIDL_DESKTOP", "Desktop"},
      {"templates", "XDG_TEMPLATES_DIR", "CSIDL_TEMPLATES", "Templates"},
      {"pictures", "XDG_PICTURES_DIR", "CSIDL_MYPICTURES", "Pictures"},
      {"public", "XDG_PUBLICSHARE_DIR", "CSIDL_COMMON_DOCUMENTS", "Public"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The inner blocks end each override before the next begins, so the unset and the relative
      // value are tried separately. HOME stays set throughout, and no user-dirs.dirs exists in the
      // temporary directory to supply a value first.
      ScopedEnv unset(c.variable, nullptr);
      EXPECT_EQ(GetShellFolderPath(c.name), P("home/") + c.expectedUnderHome);
    }
    {
      ScopedEnv relative(c.variable, "not/absolute");
      EXPECT_EQ(GetShellFolderPath(c.name), P("home/") + c.expectedUnderHome);
    }
  }
  ScopedEnv noDataDirs("XDG_DATA_DIRS", nullptr);
  // An empty value is treated like an unset one, so /etc/xdg is used.
  ScopedEnv noConfigDirs("XDG_CONFIG_DIRS", "");
  EXPECT_EQ(GetShellFolderPath("CSIDL_COMMON_APPDATA"), "/usr/local/share");
  EXPECT_EQ(GetShellFolderPath("CSIDL_COMMON_STARTUP"), "/etc/xdg/autostart");
}

// A desktop session keeps the user folders in $XDG_CONFIG_HOME/user-dirs.dirs; the variable, when
// set, comes first.
TEST_F(ShellFoldersXdg, UserDirsFileGivesTheUserFolders) {
  fs::create_directories(P("config"));
  zqtest::WriteFileBytes(P("config") + "/user-dirs.dirs",
                         "# written by xdg-user-dirs-update\n"
                         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                         "XDG_PICTURES_DIR=\"/srv/pictures\"\n"
                         "XDG_TEMPLATES_DIR=\"relative\"\n"
                         "XDG_DESKTOP_DIR=\"$HOME/Schreib\\\"tisch\"\n");
  // The fixture sets these variables and they outrank the file, so they must be taken away before
  // its lines can show. XDG_DESKTOP_DIR stays set for now to check that order.
  ScopedEnv docs("XDG_DOCUMENTS_DIR", nullptr);
  ScopedEnv pics("XDG_PICTURES_DIR", nullptr);
  ScopedEnv tmpl("XDG_TEMPLATES_DIR", nullptr);
  EXPECT_EQ(GetShellFolderPath("CSIDL_PERSONAL"), P("home/Dokumente"));
  EXPECT_EQ(GetShellFolderPath("CSIDL_MYPICTURES"), "/srv/pictures");
  EXPECT_EQ(GetShellFolderPath("CSIDL_TEMPLATES"), P("home/Templates"));  // not a valid value
  EXPECT_EQ(GetShellFolderPath("CSIDL_DESKTOP"), P("desk"));  // the variable wins
  ScopedEnv desk("XDG_DESKTOP_DIR", nullptr);
  // The file holds a backslash before the inner quote; the reader drops the backslash, keeps the
  // quote and does not end the value there.
  EXPECT_EQ(GetShellFolderPath("CSIDL_DESKTOP"), P("home/Schreib\"tisch"));
}

// A line that names no folder is passed over and an earlier line stands: a value holding a NUL
// character (a shell value cannot), a value that is cut, a relative one. The last good line counts.
TEST(ShellFolders, UserDirsLinesThatNameNoFolderArePassedOver) {
  using zq::detail::UserDirsValue;
  // The NUL is appended as a single char because a std::string built from a plain literal would
  // stop at it and lose the rest of the line.
  const std::string nul = std::string("XDG_DOCUMENTS_DIR=\"/a") + '\0' + "b\"\n";
  const struct {
    std::string text, expected;
  } cases[] = {
      {"XDG_DOCUMENTS_DIR=\"/kept\"\n" + nul, "/kept"},
      {"XDG_DOCUMENTS_DIR=\"/kept\"\nXDG_DOCUMENTS_DIR=\"/cut\n", "/kept"},
      {"XDG_DOCUMENTS_DIR=\"/kept\"\nXDG_DOCUMENTS_DIR=\"rel\"\n", "/kept"},
      {"XDG_DOCUMENTS_DIR=\"/first\"\r\n  XDG_DOCUMENTS_DIR=\"$HOME/d//\"", "/h/d"},
      {"XDG_DOCUMENTS_DIRX=\"/other\"\n#XDG_DOCUMENTS_DIR=\"/comment\"\n", ""},
  };
  // "/h" stands in for $HOME. In the fourth case the last line wins despite its indent and missing
  // newline, and "$HOME/d//" becomes "/h/d" without the trailing slashes. In the fifth, a longer
  // key and a commented line do not match, so the result is empty.
  for (const auto& c : cases) EXPECT_EQ(UserDirsValue(c.text, "XDG_DOCUMENTS_DIR", "/h"), c.expected) << c.text;
}

TEST_F(ShellFoldersXdg, Utf8FolderNamesBecomeWindows1252) {
  // The literal is split after \xA9 because a hex escape takes in every hex digit that follows,
  // and the "e" of "es" is one.
  ScopedEnv docs("XDG_DOCUMENTS_DIR", P("Donn\xC3\xA9" "es \xE2\x82\xAC"));
  // P("") supplies the directory and its slash. The two-byte é becomes the single byte 0xE9 and
  // the three-byte € becomes 0x80.
  EXPECT_EQ(GetShellFolderPath("CSIDL_PERSONAL"), P("") + std::string("Données €"_cp));
}

// Uses no fixture, so the result depends on the account running the test, which needs an absolute
// home folder on record.
TEST(ShellFolders, HomeFallsBackToThePasswordDatabase) {
  ScopedEnv home("HOME", nullptr);
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  std::string h = HomeFolder();
  ASSERT_FALSE(h.empty());
  EXPECT_EQ(h[0], '/');
  // A home of "/" is replaced by an empty string, so the expected path is "/.local/share" and not
  // "//.local/share".
  EXPECT_EQ(GetShellFolderPath("CSIDL_LOCAL_APPDATA"), (h == "/" ? "" : h) + "/.local/share");
}

}  // namespace
