// The registry store: a .reg file written by hand, round trips of every value kind, deletion and
// listing, and damaged stores (each gives its line and leaves the file byte for byte as it was).
#include "platform/ZQRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ZQFiles.h"
#include "platform/ZQText.h"
#include "tests/common/TestUtil.h"

namespace fs = std::filesystem;
using namespace zq;
using namespace zq::literals;

namespace {

using zqtest::ScopedEnv;

const std::string kKx = "SOFTWARE\\Quorvel Systems Corp.\\Kestova\\1.0";

// Every test gets its own configuration folder, so its own store.
class RegistryTest : public ::testing::Test {
protected:
  RegistryTest() : fEnv("XDG_CONFIG_HOME", fDir.Str()) {}

  fs::path StoreFile() const { return fDir.Path() / "Quorvel Systems Corp" / "registry.reg"; }
  void WriteStore(const std::string& text) {
    fs::create_directories(StoreFile().parent_path());
    zqtest::WriteFileBytes(StoreFile(), text);
  }
  std::string ReadStore() const { return zqtest::ReadFileBytes(StoreFile()); }
  // Names of the entries of the store's folder (to see that no temporary file is left).
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(StoreFile().parent_path())) names.push_back(e.path().filename());
    return names;
  }

  zqtest::TempDir fDir;
  ScopedEnv fEnv;
};

TEST_F(RegistryTest, StorePathFollowsXdgConfigHome) {
  EXPECT_EQ(RegistryStorePath(), fDir.Str() + "/Quorvel Systems Corp/registry.reg");
  zqtest::TempDir home;
  ScopedEnv h("HOME", home.Str());
  {
    ScopedEnv unset("XDG_CONFIG_HOME", "");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(RegistryStorePath(), home.Str() + "/.config/Quorvel Systems Corp/registry.reg");
  }
  {
    ScopedEnv relative("XDG_CONFIG_HOME", "relative/dir");  // XDG ignores a relative folder
    EXPECT_EQ(RegistryStorePath(), home.Str() + "/.config/Quorvel Systems Corp/registry.reg");
  }
}

TEST_F(RegistryTest, MissingStoreIsEmptyAndIsNotCreatedByReading) {
  TRegistry reg;
  EXPECT_FALSE(reg.KeyExists(kKx));
  EXPECT_FALSE(reg.OpenKeyReadOnly(kKx));
  EXPECT_FALSE(reg.OpenKey(kKx, false));
  EXPECT_FALSE(reg.ValueExists("DataDir"));
  EXPECT_EQ(reg.ReadString("DataDir"), "");
  EXPECT_FALSE(fs::exists(StoreFile()));
}

// A store as a person (or regedit) writes it: CRLF and LF line ends, a comment, escapes, a
// continued hex value, a default value, UTF-8 text, and key names in another letter case.
TEST_F(RegistryTest, ReadsHandWrittenStore) {
  WriteStore(
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; written by hand\n"
      "[HKEY_CURRENT_USER\\Software\\Quorvel Systems Corp.\\Kestova\\1.0]\r\n"
      "\"DataDir\"=\"%CSIDL_PERSONAL%\\\\Kestova\\\\\"\r\n"
      "\"Quote\"=\"say \\\"hi\\\"\"\n"
      "\"City\"=\"Qu\xC3\xA9" "bec \xE2\x82\xAC\"\n"
      "\"Count\"=dword:0000002a\n"
      "\"Minus\"=dword:ffffffff\n"
      "\"Blob\"=hex:00,01,7f,80,\\\n"
      "  fe,ff\n"
      "\"Empty\"=hex:\n"
      "\"Path\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00\n"
      "@=\"the default\"\n"
      "   \"Spaced\" = \"blanks around\"   \n"
      "\n"
      "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvel Systems Corp.\\Kestova\\1.0\\ColorSet]\n"
      "\"PC_20\"=dword:00123456\n");

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\" + kKx));  // a leading "\" is allowed
  EXPECT_EQ(reg.CurrentPath(), kKx);
  EXPECT_EQ(reg.ReadString("DataDir"), "%CSIDL_PERSONAL%\\Kestova\\");
  EXPECT_EQ(reg.ReadString("quote"), "say \"hi\"");  // value names ignore the letter case
  EXPECT_EQ(reg.ReadString("City"), std::string("Québec €"_cp));
  EXPECT_EQ(reg.ReadInteger("Count"), 42);
  EXPECT_EQ(reg.ReadInteger("Minus"), -1);
  EXPECT_EQ(reg.ReadBinaryData("Blob"), std::string("\x00\x01\x7f\x80\xfe\xff", 6));
  EXPECT_TRUE(reg.ValueExists("Empty"));
  EXPECT_EQ(reg.ReadBinaryData("Empty"), "");
  EXPECT_EQ(reg.GetDataType("Path"), TRegDataType::rdExpandString);
  EXPECT_EQ(reg.ReadString("Path"), "%HOME%");
  EXPECT_EQ(reg.ReadString(""), "the default");
  EXPECT_EQ(reg.ReadString("Spaced"), "blanks around");

  TStringList names;
  reg.GetValueNames(names);
  EXPECT_EQ(names.ToVector(), (std::vector<std::string>{"DataDir", "Quote", "City", "Count", "Minus", "Blob",
                                                        "Empty", "Path", "", "Spaced"}));
  reg.GetKeyNames(names);
  EXPECT_EQ(names.ToVector(), std::vector<std::string>{"ColorSet"});

  ASSERT_TRUE(reg.OpenKeyReadOnly("\\software\\QUORVEL SYSTEMS CORP.\\kestova\\1.0\\colorset"));
  EXPECT_EQ(reg.ReadInteger("PC_20"), 0x123456);
  // Parents of a key exist even without a line of their own.
  EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\Quorvel Systems Corp."));
}

// The library opens REGROOT + "\ColorSet", REGROOT + "\DefVals" and the "\Rpt" subkey.
// The store held in memory reads its bytes as the file's (a byte-order mark, regedit's UTF-16 export,
// damage with its line), keeps what is written in memory and leaves the file alone.
TEST_F(RegistryTest, StoreInMemoryReadsAndWritesWithoutTheFile) {
  WriteStore("Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"V\"=\"file\"\n");
  const std::string before = ReadStore();
  struct Guard {
    ~Guard() { zq::detail::EndRegistryStoreInMemoryForTests(); }
  } guard;
  const std::string text = "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\A]\r\n\"V\"=\"memory\"";
  std::string utf16 = "\xFF\xFE";
  for (char c : text) utf16 += std::string{c, '\0'};
  for (const std::string& bytes : {text, "\xEF\xBB\xBF" + text, utf16}) {
    zq::detail::SetRegistryStoreInMemoryForTests(bytes);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\A", false));
    EXPECT_EQ(reg.ReadString("V"), "memory");
    reg.WriteInteger("N", 7);
    reg.CloseKey();
    const std::string written = zq::detail::RegistryStoreInMemoryForTests();
    zq::detail::SetRegistryStoreInMemoryForTests(written);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\A"));
    EXPECT_EQ(reg.ReadString("V"), "memory");
    EXPECT_EQ(reg.ReadInteger("N"), 7);
  }
  zq::detail::SetRegistryStoreInMemoryForTests("Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A\n");
  TRegistry reg;
  try {
    reg.OpenKeyReadOnly("\\A");
    ADD_FAILURE() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_NE(e.Message().find("line 2"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(ReadStore(), before);
  zq::detail::EndRegistryStoreInMemoryForTests();
  EXPECT_TRUE(reg.OpenKeyReadOnly("\\A"));
  EXPECT_EQ(reg.ReadString("V"), "file");
}

TEST_F(RegistryTest, OpensTheKeysThePartsUse) {
  {
    TRegistry w;
    ASSERT_TRUE(w.OpenKey(kKx + "\\DefVals", true));
    w.WriteString("PORTFEEBRACKETS", "0-100000=1.5");
    w.WriteInteger("PORTFEEFLAT", 0);
    ASSERT_TRUE(w.OpenKey("\\" + kKx + "\\Rpt", true));
    w.WriteString("SETTINGS", "a|b");
  }
  TRegistry r;
  EXPECT_TRUE(r.OpenKeyReadOnly(kKx + "\\DefVals"));
  EXPECT_EQ(r.ReadString("PORTFEEBRACKETS"), "0-100000=1.5");
  EXPECT_FALSE(r.ReadBool("PORTFEEFLAT"));
  EXPECT_FALSE(r.ValueExists("PORTFEEAPPLYALL"));
  r.CloseKey();
  EXPECT_FALSE(r.OpenKeyReadOnly(kKx + "\\ColorSet"));
  EXPECT_TRUE(r.OpenKeyReadOnly(kKx + "\\Rpt"));
  EXPECT_EQ(r.ReadString("SETTINGS"), "a|b");
}

struct RoundTripCase {
  std::string name;
  enum Kind { Text, Expand, Integer, Bool, Binary } kind;
  std::string text;  // Text, Expand, Binary
  int number;        // Integer, Bool
};

TEST_F(RegistryTest, RoundTripsEveryValueKind) {
  std::string allBytes;
  for (int b = 0; b < 256; ++b) allBytes += char(b);
  const RoundTripCase cases[] = {
      {"Plain", RoundTripCase::Text, "C:\\Data\\Kestova", 0},
      {"Quotes", RoundTripCase::Text, "\"quoted\" and \\ back\\slashes\\", 0},
      {"Accents", RoundTripCase::Text, std::string("Québec, Zürich, Œuvre, € 5, ÿ"_cp), 0},
      {"Undefined bytes", RoundTripCase::Text, "\x81\x8d\x8f\x90\x9d", 0},
      {"Line breaks", RoundTripCase::Text, "one\r\ntwo\nthree\ttab", 0},
      {"Empty text", RoundTripCase::Text, "", 0},
      {"", RoundTripCase::Text, "default value", 0},
      {"Name \"with\" quotes\\", RoundTripCase::Text, "x", 0},
      {std::string("Accented näme"_cp), RoundTripCase::Text, "y", 0},
      {"Expand", RoundTripCase::Expand, "%HOME%\\Kestova", 0},
      {"Expand accents", RoundTripCase::Expand, std::string("%APPDATA%\\Données"_cp), 0},
      {"Zero", RoundTripCase::Integer, "", 0},
      {"Answer", RoundTripCase::Integer, "", 42},
      {"Minus one", RoundTripCase::Integer, "", -1},
      {"Min", RoundTripCase::Integer, "", INT_MIN},
      {"Max", RoundTripCase::Integer, "", INT_MAX},
      {"True", RoundTripCase::Bool, "", 1},
      {"False", RoundTripCase::Bool, "", 0},
      {"Every byte", RoundTripCase::Binary, allBytes, 0},
      {"No bytes", RoundTripCase::Binary, "", 0},
  };
  {
    TRegistry w;
    ASSERT_TRUE(w.OpenKey(kKx, true));
    for (const auto& c : cases) {
      switch (c.kind) {
        case RoundTripCase::Text: w.WriteString(c.name, c.text); break;
        case RoundTripCase::Expand: w.WriteExpandString(c.name, c.text); break;
        case RoundTripCase::Integer: w.WriteInteger(c.name, c.number); break;
        case RoundTripCase::Bool: w.WriteBool(c.name, c.number != 0); break;
        case RoundTripCase::Binary: w.WriteBinaryData(c.name, c.text); break;
      }
    }
  }
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    TRegistry r;
    ASSERT_TRUE(r.OpenKeyReadOnly(kKx));
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_TRUE(r.ValueExists(c.name));
      switch (c.kind) {
        case RoundTripCase::Text:
          EXPECT_EQ(r.GetDataType(c.name), TRegDataType::rdString);
          EXPECT_EQ(r.ReadString(c.name), c.text);
          break;
        case RoundTripCase::Expand:
          EXPECT_EQ(r.GetDataType(c.name), TRegDataType::rdExpandString);
          EXPECT_EQ(r.ReadString(c.name), c.text);
          break;
        case RoundTripCase::Integer:
          EXPECT_EQ(r.GetDataType(c.name), TRegDataType::rdInteger);
          EXPECT_EQ(r.ReadInteger(c.name), c.number);
          break;
        case RoundTripCase::Bool: EXPECT_EQ(r.ReadBool(c.name), c.number != 0); break;
        case RoundTripCase::Binary:
          EXPECT_EQ(r.GetDataType(c.name), TRegDataType::rdBinary);
          EXPECT_EQ(r.ReadBinaryData(c.name), c.text);
          break;
      }
    }
  };
  check("from the written store");
  // A change to the file makes the store read it again: the values come from the text itself.
  std::string text = ReadStore();
  zqtest::WriteFileBytes(StoreFile(), text + "; touched\n");
  check("after reading the file again");

  // The file is the regedit text form, UTF-8.
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n\n", 0), 0u);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\SOFTWARE\\Quorvel Systems Corp.\\Kestova\\1.0]\n"), std::string::npos);
  EXPECT_NE(text.find("\"Plain\"=\"C:\\\\Data\\\\Kestova\"\n"), std::string::npos);
  EXPECT_NE(text.find("\"Accents\"=\"Qu\xC3\xA9" "bec"), std::string::npos);
  EXPECT_NE(text.find("\"Answer\"=dword:0000002a\n"), std::string::npos);
  EXPECT_NE(text.find("\"Minus one\"=dword:ffffffff\n"), std::string::npos);
  EXPECT_NE(text.find("\"Expand\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,5c,00"), std::string::npos);
  EXPECT_NE(text.find("\"Line breaks\"=hex(1):6f,00,6e,00,65,00,0d,00,0a,00"), std::string::npos);
  EXPECT_NE(text.find("@=\"default value\"\n"), std::string::npos);
  EXPECT_NE(text.find("\"No bytes\"=hex:\n"), std::string::npos);
  // Long hex values are continued within 80 columns.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    start = end + 1;
  }
}

TEST_F(RegistryTest, WritingReplacesAValueOfAnyKind) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKx, true));
  reg.WriteInteger("X", 5);
  reg.WriteString("x", "now text");  // the same value: names ignore the letter case
  EXPECT_EQ(reg.ReadString("X"), "now text");
  TStringList names;
  reg.GetValueNames(names);
  EXPECT_EQ(names.ToVector(), std::vector<std::string>{"X"});  // keeps its first spelling
}

TEST_F(RegistryTest, ReadErrorsFollowThePlatform) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKx, true));
  reg.WriteString("Text", "12");
  reg.WriteInteger("Number", 12);
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"integer missing", [&] { reg.ReadInteger("Nothing"); }, "Failed to get data for 'Nothing'"},
      {"integer of a text", [&] { reg.ReadInteger("Text"); }, "Invalid data type for 'Text'"},
      {"bool of a text", [&] { reg.ReadBool("Text"); }, "Invalid data type for 'Text'"},
      {"text of an integer", [&] { reg.ReadString("Number"); }, "Invalid data type for 'Number'"},
      {"binary of an integer", [&] { reg.ReadBinaryData("Number"); }, "Invalid data type for 'Number'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "no exception";
    } catch (const ERegistryException& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_EQ(reg.ReadString("Nothing"), "");
  EXPECT_EQ(reg.ReadBinaryData("Nothing"), "");
}

TEST_F(RegistryTest, ReadOnlyKeyAndNoKeyRefuseWrites) {
  {
    TRegistry w;
    ASSERT_TRUE(w.OpenKey(kKx, true));
    w.WriteString("A", "1");
  }
  const std::string before = ReadStore();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kKx));
  EXPECT_THROW(reg.WriteString("A", "2"), ERegistryException);
  EXPECT_THROW(reg.WriteInteger("B", 2), ERegistryException);
  EXPECT_FALSE(reg.DeleteValue("A"));
  reg.CloseKey();
  EXPECT_EQ(reg.CurrentPath(), "");
  EXPECT_THROW(reg.WriteString("A", "2"), ERegistryException);
  EXPECT_FALSE(reg.ValueExists("A"));
  EXPECT_EQ(ReadStore(), before);
}

TEST_F(RegistryTest, RelativeKeysFollowTheOpenKey) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorvel Systems Corp.", true));
  ASSERT_TRUE(reg.OpenKey("Kestova\\1.0", true));  // relative to the open key
  EXPECT_EQ(reg.CurrentPath(), kKx);
  EXPECT_TRUE(reg.KeyExists("\\" + kKx));
  EXPECT_FALSE(reg.KeyExists("Kestova"));  // relative: ...\1.0\Kestova
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE", false));
  EXPECT_EQ(reg.CurrentPath(), "SOFTWARE");
  reg.CloseKey();
  EXPECT_TRUE(reg.KeyExists(kKx));  // no key open: relative to the root
}

TEST_F(RegistryTest, DeletesValuesAndKeysAndListsNames) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKx, true));
  reg.WriteString("DataDir", "/data");
  reg.WriteString("CoreDir", "/core");
  reg.WriteInteger("PC_1", 1);
  ASSERT_TRUE(reg.OpenKey("\\" + kKx + "\\Rpt\\Deep", true));  // "\\": not relative to the open key
  reg.WriteString("V", "v");
  ASSERT_TRUE(reg.OpenKey("\\" + kKx + "\\ColorSet", true));
  ASSERT_TRUE(reg.OpenKey("\\" + kKx + "\\apple", true));

  ASSERT_TRUE(reg.OpenKey("\\" + kKx, false));
  TStringList names;
  names.Add("stale");  // the lists are emptied first
  reg.GetKeyNames(names);
  EXPECT_EQ(names.ToVector(), (std::vector<std::string>{"apple", "ColorSet", "Rpt"}));
  reg.GetValueNames(names);
  EXPECT_EQ(names.ToVector(), (std::vector<std::string>{"DataDir", "CoreDir", "PC_1"}));

  EXPECT_TRUE(reg.DeleteValue("coredir"));
  EXPECT_FALSE(reg.DeleteValue("CoreDir"));
  EXPECT_FALSE(reg.ValueExists("CoreDir"));
  reg.GetValueNames(names);
  EXPECT_EQ(names.ToVector(), (std::vector<std::string>{"DataDir", "PC_1"}));

  EXPECT_TRUE(reg.DeleteKey("RPT"));  // relative to the open key, with its subkeys
  EXPECT_FALSE(reg.KeyExists("\\" + kKx + "\\Rpt\\Deep"));
  EXPECT_FALSE(reg.DeleteKey("Rpt"));
  EXPECT_FALSE(reg.DeleteKey("\\"));  // the root stays
  reg.GetKeyNames(names);
  EXPECT_EQ(names.ToVector(), (std::vector<std::string>{"apple", "ColorSet"}));

  // A second object (a fresh read of the file) sees the same.
  TRegistry other;
  ASSERT_TRUE(other.OpenKeyReadOnly(kKx));
  other.GetKeyNames(names);
  EXPECT_EQ(names.ToVector(), (std::vector<std::string>{"apple", "ColorSet"}));
  EXPECT_EQ(other.ReadString("DataDir"), "/data");
  EXPECT_EQ(ReadStore().find("Rpt"), std::string::npos);

  // Deleting the open key: reads find nothing and writes fail.
  EXPECT_TRUE(other.DeleteKey("\\" + kKx));
  EXPECT_FALSE(reg.ValueExists("DataDir"));
  EXPECT_THROW(reg.WriteString("DataDir", "x"), ERegistryException);
  EXPECT_TRUE(other.KeyExists("\\SOFTWARE\\Quorvel Systems Corp."));
}

TEST_F(RegistryTest, SeesTheFileChangedByHand) {
  WriteStore("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"V\"=\"one\"\n");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("A"));
  EXPECT_EQ(reg.ReadString("V"), "one");
  // Same size, written at once: the store compares the bytes, not only the time.
  WriteStore("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"V\"=\"two\"\n");
  EXPECT_EQ(reg.ReadString("V"), "two");
  fs::remove(StoreFile());
  EXPECT_FALSE(reg.ValueExists("V"));
  EXPECT_FALSE(reg.KeyExists("\\A"));
}

TEST_F(RegistryTest, FailedWriteLeavesFileAndValuesAsTheyWere) {
  {
    TRegistry w;
    ASSERT_TRUE(w.OpenKey(kKx, true));
    w.WriteString("A", "old");
  }
  const std::string before = ReadStore();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKx, false));
  for (int stage : {1, 2}) {
    SCOPED_TRACE(stage);
    detail::SetAtomicWriteFaultForTests(stage);
    try {
      reg.WriteString("A", "new");
      ADD_FAILURE() << "no exception";
    } catch (const ERegistryException& e) {
      EXPECT_NE(e.Message().find("registry.reg"), std::string::npos) << e.Message();
    }
    detail::SetAtomicWriteFaultForTests(0);
    EXPECT_EQ(ReadStore(), before);
    EXPECT_EQ(reg.ReadString("A"), "old");  // the change in memory is gone too
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"registry.reg"});
  }
}

TEST_F(RegistryTest, StoreFolderThatCannotBeMadeGivesAnError) {
  zqtest::WriteFileBytes(fDir.Path() / "Quorvel Systems Corp", "a file where the folder should be");
  TRegistry reg;
  EXPECT_THROW(reg.OpenKey(kKx, true), ERegistryException);
  EXPECT_FALSE(reg.KeyExists(kKx));
}

struct DamagedCase {
  const char* what;
  std::string text;
  int line;
  const char* reason;  // a part of the message
  // The damage lies in the value lines of the key SOFTWARE\K: that key (which exists) reports it
  // when it is opened, as does every write; other damage makes every call report it.
  bool inValues = false;
};

// Each damaged store names the file and the line, refuses reads and writes alike, and stays byte for
// byte as it was, with no temporary file beside it.
TEST_F(RegistryTest, DamagedStoreGivesItsLineAndIsNeverOverwritten) {
  const std::string head = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\K]\n";
  const DamagedCase cases[] = {
      {"empty file", "", 1, "empty"},
      {"no header", "[HKEY_CURRENT_USER\\A]\n", 1, "Windows Registry Editor Version 5.00"},
      {"truncated header", "Windows Registry Ed", 1, "first line"},
      {"truncated in a key line", head + "\"A\"=\"1\"\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Quor", 6, "closing \"]\""},
      {"truncated in a text", head + "\"A\"=\"1\"\n\"B\"=\"abc", 5, "closing quote", true},
      {"truncated in a name", head + "\"Data", 4, "closing quote", true},
      {"truncated in a dword", head + "\"N\"=dword:0000", 4, "8 hexadecimal digits", true},
      {"truncated in a hex byte", head + "\"B\"=hex:01,02,0", 4, "two hexadecimal digits", true},
      {"truncated after a continuation", head + "\"B\"=hex:01,02,\\\n", 4, "truncated", true},
      {"truncated after a value name", head + "\"B\"", 4, "\"=\"", true},
      {"garbled line", head + "\"A\"=\"1\"\nthis is no registry line\n", 5, "not a key", true},
      {"garbled line before a key", "Windows Registry Editor Version 5.00\nthis is no registry line\n", 2, "not a key"},
      {"garbled value", head + "\"A\"=banana\n", 4, "none of", true},
      {"bad dword digits", head + "\"N\"=dword:0000zz2a\n", 4, "8 hexadecimal digits", true},
      {"text after a value", head + "\"A\"=\"1\" junk\n", 4, "text follows", true},
      {"unknown escape", head + "\"A\"=\"a\\n\"\n", 4, "unknown escape", true},
      {"garbled value after text outside ASCII", head + "\"A\"=\"caf\xC3\xA9\"\n\"B\"=banana\n", 5, "none of", true},
      {"garbled value among CRLF lines",
       "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\K]\r\n\"A\"=\"1\"\r\n\"B\"=banana\r\n", 5,
       "none of", true},
      {"bad item after blank and comment lines", head + "\"A\"=\"1\"\n\n; note\n\"B\"=hex:01,\\\n  0x\n", 8,
       "two hexadecimal digits", true},
      // A key line taken for the continuation of a hex value must not make its key vanish unseen.
      {"key line after a continuation", head + "\"B\"=hex:01,\\\n[HKEY_CURRENT_USER\\SOFTWARE\\L]\n\"C\"=\"1\"\n",
       5, "two hexadecimal digits"},
      {"a key's second line damaged in its first",
       head + "\"A\"=banana\n[HKEY_CURRENT_USER\\SOFTWARE\\K]\n\"B\"=\"1\"\n", 4, "none of"},
      {"value before a key", "Windows Registry Editor Version 5.00\n\"A\"=\"1\"\n", 2, "before any key"},
      {"another root", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n", 2,
       "HKEY_CURRENT_USER"},
      {"empty key part", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A\\\\B]\n", 2, "empty part"},
      {"key deletion", "Windows Registry Editor Version 5.00\n[-HKEY_CURRENT_USER\\A]\n", 2, "deletion"},
      {"value deletion", head + "\"A\"=-\n", 4, "deletion", true},
      {"not UTF-8", head + "\"A\"=\"caf\xE9\"\n", 4, "not UTF-8"},
      {"odd text bytes", head + "\"A\"=hex(2):41,00,42\n", 4, "odd", true},
      {"bad hex type", head + "\"A\"=hex(zz):00\n", 4, "hex(...)", true},
      {"nul bytes", std::string("Windows Registry Editor Version 5.00\n\0\0\0\0", 41), 2, "not a key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteStore(c.text);
    const std::string expected = "Damaged registry store \"" + StoreFile().string() + "\", line " +
                                 std::to_string(c.line) + ": ";
    auto expectDamage = [&](const std::function<void()>& call) {
      try {
        call();
        ADD_FAILURE() << "no exception";
      } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message().rfind(expected, 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find(c.reason), std::string::npos) << e.Message();
      }
    };
    TRegistry reg;
    expectDamage([&] { reg.OpenKeyReadOnly("SOFTWARE\\K"); });
    expectDamage([&] { reg.OpenKey("SOFTWARE\\K", false); });
    if (c.inValues) EXPECT_TRUE(reg.KeyExists("SOFTWARE\\K"));
    else expectDamage([&] { reg.KeyExists("SOFTWARE\\K"); });
    expectDamage([&] { reg.OpenKey("SOFTWARE\\New", true); });
    expectDamage([&] { reg.DeleteKey("SOFTWARE"); });
    expectDamage([&] { reg.WriteString("X", "y"); });
    EXPECT_EQ(ReadStore(), c.text);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"registry.reg"});
  }
  // Once repaired by hand, the store works again.
  WriteStore(head + "\"A\"=\"1\"\n");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\K", false));
  EXPECT_EQ(reg.ReadString("A"), "1");
}

TEST_F(RegistryTest, ReadsRegeditsOwnUtf16Export) {
  std::string utf8 =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\K]\r\n\"City\"=\"Montr\xC3\xA9" "al\"\r\n";
  std::string utf16 = "\xFF\xFE";
  for (unsigned char c : zq::Utf8ToCp1252(utf8)) {  // all code points here are below 0x100
    utf16 += char(c);
    utf16 += '\0';
  }
  WriteStore(utf16);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("SOFTWARE\\K"));
  EXPECT_EQ(reg.ReadString("City"), std::string("Montréal"_cp));
  // Writing turns the store into UTF-8.
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\K", false));
  reg.WriteInteger("N", 1);
  EXPECT_EQ(ReadStore().rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
  EXPECT_EQ(reg.ReadString("City"), std::string("Montréal"_cp));
}

TEST_F(RegistryTest, KeepsHandWrittenTextOutsideWindows1252) {
  // "Ω" has no Windows-1252 byte: the library reads "?", but a rewrite keeps the character.
  WriteStore("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\K]\n\"Greek\"=\"\xCE\xA9\"\n"
             "\"Kind\"=hex(7):41,00,00,00,00,00\n");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("K", false));
  EXPECT_EQ(reg.ReadString("Greek"), "?");
  EXPECT_EQ(reg.GetDataType("Kind"), TRegDataType::rdUnknown);
  EXPECT_EQ(reg.ReadBinaryData("Kind"), std::string("A\0\0\0\0\0", 6));
  reg.WriteString("Other", "x");
  const std::string text = ReadStore();
  EXPECT_NE(text.find("\"Greek\"=\"\xCE\xA9\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Kind\"=hex(7):41,00,00,00,00,00\n"), std::string::npos) << text;
}

// Stores at the size and depth where a naive reader breaks: each gives its result (read, or damage
// with its line) under the sanitizers. A store that reads is written once more, and the file must
// not grow beyond its own size (a deep chain once became a thousand times larger).
TEST_F(RegistryTest, LargeDeepAndLongNameStores) {
  const std::string head = "Windows Registry Editor Version 5.00\n\n";
  auto chain = [](int levels, const std::string& part) {
    std::string p = "HKEY_CURRENT_USER";
    for (int i = 0; i < levels; ++i) p += "\\" + part;
    return p;
  };
  auto siblings = [&](int n, bool reverse) {
    std::string t = head;
    for (int i = 0; i < n; ++i) t += "[HKEY_CURRENT_USER\\S\\key" + std::to_string(reverse ? n - 1 - i : i) + "]\n";
    return t;
  };
  auto values = [&](int n) {
    std::string t = head + "[HKEY_CURRENT_USER\\V]\n";
    for (int i = 0; i < n; ++i) t += "\"value" + std::to_string(i) + "\"=dword:" + "0000000" + std::to_string(i % 10) + "\n";
    return t;
  };
  const std::string e255 = [] {
    std::string s;
    for (int i = 0; i < 255; ++i) s += "\xC3\xA9";  // é: two bytes, one character
    return s;
  }();
  struct Case {
    const char* what;
    std::string text;
    int line;            // 0: the store reads
    const char* reason;  // a part of the damage message
    std::function<void(TRegistry&)> check;
  };
  const Case cases[] = {
      {"512 levels", head + "[" + chain(512, "k") + "]\n\"Deep\"=\"yes\"\n", 0, "",
       [&](TRegistry& r) {
         ASSERT_TRUE(r.OpenKeyReadOnly(chain(512, "K").substr(18)));
         EXPECT_EQ(r.ReadString("deep"), "yes");
       }},
      {"513 levels", head + "[" + chain(513, "k") + "]\n", 3, "deeper than 512 levels", nullptr},
      {"15,000 nested keys in 30 KB", head + "[" + chain(15000, "a") + "]\n", 3, "deeper than 512 levels", nullptr},
      {"2,000 levels, each on its line",
       [&] {
         std::string t = head;
         for (int d = 1; d <= 2000; ++d) t += "[" + chain(d, "k") + "]\n";
         return t;
       }(),
       515, "deeper than 512 levels", nullptr},
      {"20,000 sibling keys", siblings(20000, false), 0, "",
       [](TRegistry& r) {
         ASSERT_TRUE(r.OpenKeyReadOnly("s"));
         TStringList names;
         r.GetKeyNames(names);
         ASSERT_EQ(names.Count(), 20000);
         EXPECT_EQ(names[0], "key0");
         EXPECT_EQ(names[1], "key1");
         EXPECT_EQ(names[2], "key10");
         EXPECT_TRUE(r.KeyExists("KEY19999"));
         EXPECT_FALSE(r.KeyExists("key20000"));
       }},
      {"20,000 sibling keys in reverse order", siblings(20000, true), 0, "",
       [](TRegistry& r) {
         ASSERT_TRUE(r.OpenKeyReadOnly("S"));
         TStringList names;
         r.GetKeyNames(names);
         ASSERT_EQ(names.Count(), 20000);
         EXPECT_EQ(names[0], "key0");
         EXPECT_EQ(names[19999], "key9999");
       }},
      {"20,000 values in one key", values(20000), 0, "",
       [](TRegistry& r) {
         ASSERT_TRUE(r.OpenKey("V", false));
         EXPECT_EQ(r.ReadInteger("VALUE12347"), 7);
         TStringList names;
         r.GetValueNames(names);
         ASSERT_EQ(names.Count(), 20000);
         EXPECT_EQ(names[0], "value0");
         // Deleting moves the later values; the index follows them. The value comes back last.
         EXPECT_TRUE(r.DeleteValue("value5"));
         EXPECT_FALSE(r.ValueExists("Value5"));
         EXPECT_EQ(r.ReadInteger("value19999"), 9);
         r.WriteInteger("value5", 5);
         r.GetValueNames(names);
         EXPECT_EQ(names[19999], "value5");
       }},
      {"key name of 255 characters", head + "[HKEY_CURRENT_USER\\" + e255 + "]\n\"A\"=\"1\"\n", 0, "",
       [&](TRegistry& r) { EXPECT_TRUE(r.KeyExists(Utf8ToCp1252(e255))); }},
      {"key name of 256 characters", head + "[HKEY_CURRENT_USER\\" + e255 + "x]\n", 3, "longer than 255 characters",
       nullptr},
      {"key name of a million characters", head + "[HKEY_CURRENT_USER\\A\\" + std::string(1000000, 'n') + "]\n", 3,
       "longer than 255 characters", nullptr},
      {"value name of 16,383 characters", head + "[HKEY_CURRENT_USER\\A]\n\"" + std::string(16383, 'v') + "\"=\"1\"\n", 0,
       "", [](TRegistry& r) {
         ASSERT_TRUE(r.OpenKeyReadOnly("A"));
         EXPECT_EQ(r.ReadString(std::string(16383, 'V')), "1");
       }},
      {"value name of 16,384 characters",
       head + "[HKEY_CURRENT_USER\\A]\n\"B\"=\"2\"\n\"" + std::string(16384, 'v') + "\"=\"1\"\n", 5,
       "longer than 16383 characters", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteStore(c.text);
    TRegistry reg;
    if (c.line != 0) {
      try {
        reg.OpenKeyReadOnly("A");  // (a damaged value line of A is reported when A is opened)
        ADD_FAILURE() << "no exception";
      } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message().rfind("Damaged registry store \"" + StoreFile().string() + "\", line " +
                                        std::to_string(c.line) + ": ",
                                    0),
                  0u)
            << e.Message().substr(0, 200);
        EXPECT_NE(e.Message().find(c.reason), std::string::npos) << e.Message().substr(0, 200);
      }
      EXPECT_THROW(reg.OpenKey("New", true), ERegistryException);
      EXPECT_EQ(ReadStore(), c.text);  // nothing written
      continue;
    }
    c.check(reg);
    ASSERT_TRUE(reg.OpenKey("\\Written", true));
    reg.WriteInteger("N", 1);
    EXPECT_LE(ReadStore().size(), c.text.size() * 11 / 10 + 64);
    TRegistry again;  // what was written reads back the same
    WriteStore(ReadStore() + "\n");
    c.check(again);
  }
}

// Keys and names the platform would refuse are refused when made, and nothing is written.
TEST_F(RegistryTest, MakingKeysPastThePlatformLimitsWritesNothing) {
  std::string deep512, deep513;
  for (int i = 0; i < 512; ++i) deep512 += "d\\";
  deep513 = deep512 + "d";
  TRegistry reg;
  EXPECT_THROW(reg.OpenKey(deep513, true), ERegistryException);
  EXPECT_THROW(reg.OpenKey("A\\" + std::string(256, 'n'), true), ERegistryException);
  EXPECT_FALSE(fs::exists(StoreFile()));
  ASSERT_TRUE(reg.OpenKey(deep512, true));
  EXPECT_THROW(reg.OpenKey("d", true), ERegistryException);  // relative: one level more
  ASSERT_TRUE(reg.OpenKey("\\A\\" + std::string(255, 'n'), true));
  const std::string before = ReadStore();
  EXPECT_THROW(reg.WriteString(std::string(16384, 'v'), "x"), ERegistryException);
  reg.WriteString(std::string(16383, 'v'), "x");
  EXPECT_EQ(reg.ReadString(std::string(16383, 'v')), "x");
  // The deep chain is written as its deepest key alone: one line, not 512.
  EXPECT_EQ(before.find("[HKEY_CURRENT_USER\\d]\n"), std::string::npos) << before.substr(0, 200);
  EXPECT_LT(before.size(), 2000u);
  TRegistry other;
  EXPECT_TRUE(other.KeyExists("\\" + deep512));
  EXPECT_TRUE(other.KeyExists("\\d\\d"));
}

// A text value ends at its first NUL, as the platform reads it: a path stored in hex form with its
// terminating zeros kept (one more than the format's own) must not carry a U+0000.
TEST_F(RegistryTest, TextValuesEndAtTheirFirstNul) {
  using namespace std::string_literals;
  WriteStore(
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\K]\n"
      "\"DataDir\"=hex(1):2f,00,64,00,61,00,74,00,61,00,00,00,00,00\n"
      "\"Expand\"=hex(2):25,00,48,00,00,00,78,00,00,00\n"
      "\"Inside\"=\"ab\0cd\"\n"
      "\"Plain\"=hex(1):2f,00,64,00,00,00\n"s);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("K", false));
  const struct {
    const char* name;
    std::string want;
  } cases[] = {{"DataDir", "/data"}, {"Expand", "%H"}, {"Inside", "ab"}, {"Plain", "/d"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = reg.ReadString(c.name);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(got.find('\0'), std::string::npos);
  }
  // The stored bytes themselves stay as they were through a rewrite.
  reg.WriteInteger("Other", 1);
  EXPECT_NE(ReadStore().find("\"DataDir\"=hex(1):2f,00,64,00,61,00,74,00,61,00,00,00,00,00\n"), std::string::npos);
  EXPECT_EQ(reg.ReadString("DataDir"), "/data");
}

// A key whose lines stand apart in the file gets the values of all of them; a later line of a
// value (in any letter case) replaces the earlier one, which keeps its place and spelling.
TEST_F(RegistryTest, AKeyWrittenTwiceGetsTheValuesOfBoth) {
  WriteStore(
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\K]\n\"A\"=\"1\"\n\"C\"=\"c\"\n"
      "[HKEY_CURRENT_USER\\K\\Sub]\n\"S\"=\"s\"\n"
      "[HKEY_CURRENT_USER\\k]\n\"B\"=\"2\"\n\"a\"=\"3\"\n\"b\"=\"4\"\n");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("K"));
  TStringList names;
  reg.GetValueNames(names);
  EXPECT_EQ(names.ToVector(), (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_EQ(reg.ReadString("A"), "3");
  EXPECT_EQ(reg.ReadString("B"), "4");
  EXPECT_TRUE(reg.KeyExists("Sub"));
}

// The store is parsed once and again only when the file changed, by this process or another.
TEST_F(RegistryTest, ParsesTheFileOnlyWhenItChanged) {
  WriteStore("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"V\"=\"one\"\n");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("A", false));
  const int first = detail::RegistryStoreParsesForTests();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(reg.ReadString("V"), "one");
  reg.WriteString("W", "two");  // its own write needs no parse
  TRegistry other;
  EXPECT_EQ(other.KeyExists("A"), true);
  EXPECT_EQ(reg.ReadString("W"), "two");
  EXPECT_EQ(detail::RegistryStoreParsesForTests(), first);
  // Another writer replaces the file (as an atomic write does): it is read again, once.
  std::string text = ReadStore();
  text.replace(text.find("two"), 3, "six");
  zq::WriteFileAtomic(StoreFile().string(), text);
  EXPECT_EQ(reg.ReadString("W"), "six");
  EXPECT_EQ(reg.ReadString("V"), "one");
  EXPECT_EQ(detail::RegistryStoreParsesForTests(), first + 1);
}

// The store's fast test mode (no flush to disk, no byte comparison) while it lives; the tree is
// forgotten at its end, so that the next test reads its own file.
struct FastMode {
  FastMode() { detail::SetRegistryFastTestMode(true); }
  ~FastMode() {
    detail::SetRegistryFastTestMode(false);
    detail::ForgetRegistryStoreForTests();
  }
  FastMode(const FastMode&) = delete;
  FastMode& operator=(const FastMode&) = delete;
};

// A store of several megabytes is read and written in pieces: lines that cross the pieces, a value
// line longer than a piece, a damaged line far down and a same-size change made at once are all
// seen as in a small store.
TEST_F(RegistryTest, StoresOfSeveralMegabytesReadAndWriteAcrossTheirPieces) {
  std::string text = "Windows Registry Editor Version 5.00\n\n";
  for (int i = 0; text.size() < 2'500'000; ++i)
    text += "[HKEY_CURRENT_USER\\Big\\Key " + std::to_string(i) + "]\n\"Name\"=\"text of key " + std::to_string(i) +
            "\"\n\"Count\"=dword:0000000" + std::to_string(i % 10) + "\n\n";
  const std::string blob(600'000, '\x5a');  // 1.8 MB of hex on one line, continued lines in the written form
  std::string hex;
  for (std::size_t i = 0; i < blob.size(); ++i) hex += i ? ",5a" : "5a";
  text += "[HKEY_CURRENT_USER\\Big\\Blob]\n\"Data\"=hex:" + hex + "\n\"After\"=\"the long line\"\n";
  const int keys = int(std::count(text.begin(), text.end(), '[')) - 1;

  auto check = [&](TRegistry& r) {
    ASSERT_TRUE(r.OpenKeyReadOnly("\\Big\\Blob"));
    EXPECT_EQ(r.ReadBinaryData("Data"), blob);
    EXPECT_EQ(r.ReadString("After"), "the long line");
    for (int k : {0, keys / 2, keys - 1}) {
      ASSERT_TRUE(r.OpenKeyReadOnly("\\Big\\Key " + std::to_string(k))) << k;
      EXPECT_EQ(r.ReadString("Name"), "text of key " + std::to_string(k));
      EXPECT_EQ(r.ReadInteger("Count"), k % 10);
    }
  };
  WriteStore(text);
  TRegistry reg;
  check(reg);
  ASSERT_TRUE(reg.OpenKey("\\Big\\Key 0", false));
  reg.WriteString("Name", "text of key 0");  // the store written in pieces
  TRegistry again;
  WriteStore(ReadStore() + "\n");
  check(again);

  // The same size, written at once, in the last piece: the bytes are compared, not only the stamps.
  std::string changed = ReadStore();
  changed.replace(changed.rfind("the long line"), 13, "the last line");
  WriteStore(changed);
  ASSERT_TRUE(again.OpenKeyReadOnly("\\Big\\Blob"));
  EXPECT_EQ(again.ReadString("After"), "the last line");

  // Damage past the first pieces names its own line: in the value lines of a key, when the key is
  // opened; in a key line, at once.
  const std::size_t at = text.find("[HKEY_CURRENT_USER\\Big\\Key " + std::to_string(keys * 3 / 4) + "]");
  ASSERT_NE(at, std::string::npos);
  const int line = int(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n')) + 1;
  const std::string before = "\\Big\\Key " + std::to_string(keys * 3 / 4 - 1);
  for (const std::string damage : {"not a line of a store\n", "[HKEY_CURRENT_USER\\Big\\Unclosed\n"}) {
    const bool inValues = damage[0] != '[';
    SCOPED_TRACE(damage);
    std::string damaged = text;
    damaged.insert(at, damage);
    WriteStore(damaged);
    for (int i = 0; i < 2; ++i) {  // and stays damaged
      try {
        if (inValues) {
          EXPECT_TRUE(again.KeyExists(before));
        }
        again.OpenKeyReadOnly(before);
        ADD_FAILURE() << "no exception";
      } catch (const ERegistryException& e) {
        EXPECT_NE(e.Message().find(", line " + std::to_string(line) + ": "), std::string::npos) << e.Message();
      }
    }
    EXPECT_EQ(ReadStore(), damaged);
  }
}

// A store whose bytes are not compared (no change could keep its stamps, as in the fast test mode)
// is read in smaller pieces: lines across them and a line longer than many of them are whole.
TEST_F(RegistryTest, UnhashedStoreReadsAcrossItsPieces) {
  FastMode fast;
  std::string text = "Windows Registry Editor Version 5.00\n\n";
  for (int i = 0; text.size() < 600'000; ++i)
    text += "[HKEY_CURRENT_USER\\P\\Key " + std::to_string(i) + "]\n\"Name\"=\"key " + std::to_string(i) + "\"\n";
  const int keys = int(std::count(text.begin(), text.end(), '[')) - 1;
  std::string hex;
  for (int i = 0; i < 200'000; ++i) hex += i ? ",a5" : "a5";
  text += "[HKEY_CURRENT_USER\\P\\Blob]\n\"Data\"=hex:" + hex + "\n\"After\"=\"end\"\n";
  WriteStore(text);
  detail::ForgetRegistryStoreForTests();
  TRegistry reg;
  for (int k = 0; k < keys; k += 997) {
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\P\\Key " + std::to_string(k))) << k;
    EXPECT_EQ(reg.ReadString("Name"), "key " + std::to_string(k));
  }
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\P\\Blob"));
  EXPECT_EQ(reg.ReadBinaryData("Data"), std::string(200'000, '\xa5'));
  EXPECT_EQ(reg.ReadString("After"), "end");

  // Text that is not UTF-8 in a piece after others of plain ASCII still names its line, as does
  // the first line after text outside ASCII that is valid.
  for (const std::string& bad : {std::string("\xff"), std::string("\xc3\xa9\"\n\"X\"=\"\xc3")}) {
    std::string damaged = text;
    const std::size_t at = damaged.find("\"key " + std::to_string(keys * 3 / 4) + "\"");
    ASSERT_NE(at, std::string::npos);
    damaged.insert(at + 1, bad);
    WriteStore(damaged);
    detail::ForgetRegistryStoreForTests();
    const int line = int(std::count(damaged.begin(), damaged.begin() + std::ptrdiff_t(at), '\n')) + 1 +
                     int(std::count(bad.begin(), bad.end(), '\n'));
    try {
      reg.KeyExists("\\P");
      ADD_FAILURE() << "no exception";
    } catch (const ERegistryException& e) {
      EXPECT_NE(e.Message().find(", line " + std::to_string(line) + ": the line is not UTF-8 text"), std::string::npos)
          << e.Message();
    }
  }
}

// Many changes of one process leave nothing of what they replaced: after writes of megabytes
// (values replaced, keys deleted and made again, as the store copies its tree to drop the
// replaced data) every other key, value, name order and subkey reads as it was written.
TEST_F(RegistryTest, ManyChangesKeepTheRestOfTheStore) {
  FastMode fast;  // the writes are not flushed to the disk
  WriteStore(
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Keep]\n\"Z\"=\"last made first\"\n"
      "\"Long\"=\"a text longer than the eight bytes a value holds itself\"\n\"N\"=dword:0000002a\n"
      "\"B\"=hex:01,02,03\n[HKEY_CURRENT_USER\\Keep\\b]\n[HKEY_CURRENT_USER\\Keep\\A]\n\"In\"=\"sub\"\n");
  TRegistry reg;
  detail::ForgetRegistryStoreForTests();
  for (int round = 0; round < 24; ++round) {
    ASSERT_TRUE(reg.OpenKey("\\Churn", true));
    reg.WriteBinaryData("Blob", std::string(128 * 1024, char('a' + round % 26)));
    reg.WriteString("Text " + std::to_string(round % 3), std::string(1000, char('A' + round % 26)));
    ASSERT_TRUE(reg.OpenKey("\\Churn\\Sub " + std::to_string(round), true));
    reg.WriteInteger("Round", round);
    if (round % 2) {
      ASSERT_TRUE(reg.DeleteKey("\\Churn\\Sub " + std::to_string(round - 1)));
    }
  }
  auto check = [&](TRegistry& r) {
    ASSERT_TRUE(r.OpenKeyReadOnly("\\Keep"));
    TStringList names;
    r.GetValueNames(names);
    EXPECT_EQ(names.ToVector(), (std::vector<std::string>{"Z", "Long", "N", "B"}));
    EXPECT_EQ(r.ReadString("Z"), "last made first");
    EXPECT_EQ(r.ReadString("Long"), "a text longer than the eight bytes a value holds itself");
    EXPECT_EQ(r.ReadInteger("N"), 42);
    EXPECT_EQ(r.ReadBinaryData("B"), "\x01\x02\x03");
    r.GetKeyNames(names);
    EXPECT_EQ(names.ToVector(), (std::vector<std::string>{"A", "b"}));
    ASSERT_TRUE(r.OpenKeyReadOnly("\\Keep\\A"));
    EXPECT_EQ(r.ReadString("In"), "sub");
    ASSERT_TRUE(r.OpenKeyReadOnly("\\Churn"));
    EXPECT_EQ(r.ReadBinaryData("Blob"), std::string(128 * 1024, char('a' + 23)));
    EXPECT_EQ(r.ReadString("Text 2"), std::string(1000, char('A' + 23)));
    r.GetKeyNames(names);
    std::vector<std::string> subs;
    for (int round = 1; round < 24; round += 2) subs.push_back("Sub " + std::to_string(round));
    std::sort(subs.begin(), subs.end(), [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    EXPECT_EQ(names.ToVector(), subs);
    ASSERT_TRUE(r.OpenKeyReadOnly("\\Churn\\Sub 23"));
    EXPECT_EQ(r.ReadInteger("Round"), 23);
  };
  check(reg);
  const std::string written = ReadStore();
  WriteStore(written + "\n");  // read again from the file
  detail::ForgetRegistryStoreForTests();
  TRegistry again;
  check(again);
}

// A key's value lines are read when the key is first opened: a damaged one is reported then, with
// its line, each time; the other keys read as usual, and no write is made while it is there.
TEST_F(RegistryTest, ADamagedValueLineIsReportedWhenItsKeyIsOpened) {
  const std::string text =
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Good]\n\"A\"=\"1\"\n\n"
      "[HKEY_CURRENT_USER\\Bad]\n\"B\"=\"2\"\n\"C\"=dword:zz\n\n[HKEY_CURRENT_USER\\Bad\\Child]\n\"D\"=\"3\"\n"
      "[HKEY_CURRENT_USER\\Worse]\n\"E\"=hex:0g\n";
  WriteStore(text);
  const std::string damage =
      "Damaged registry store \"" + StoreFile().string() + "\", line 8: a dword value needs exactly 8 hexadecimal digits";
  auto expectDamage = [&](const std::function<void()>& call) {
    try {
      call();
      ADD_FAILURE() << "no exception";
    } catch (const ERegistryException& e) {
      EXPECT_EQ(e.Message(), damage);
    }
  };
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("Good"));
  EXPECT_EQ(reg.ReadString("A"), "1");
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Bad\\Child"));
  EXPECT_EQ(reg.ReadString("D"), "3");
  EXPECT_TRUE(reg.KeyExists("\\Bad"));
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\"));
  TStringList names;
  reg.GetKeyNames(names);
  EXPECT_EQ(names.ToVector(), (std::vector<std::string>{"Bad", "Good", "Worse"}));
  for (int i = 0; i < 2; ++i) expectDamage([&] { reg.OpenKeyReadOnly("\\Bad"); });
  // Every write names the first damaged line of the file, whichever key it is in.
  ASSERT_TRUE(reg.OpenKey("\\Good", false));
  expectDamage([&] { reg.WriteString("A", "x"); });
  expectDamage([&] { reg.DeleteValue("A"); });
  expectDamage([&] { reg.DeleteKey("\\Bad"); });
  expectDamage([&] { reg.OpenKey("\\New", true); });
  EXPECT_EQ(ReadStore(), text);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"registry.reg"});
  EXPECT_EQ(reg.ReadString("A"), "1");
  try {
    reg.OpenKeyReadOnly("\\Worse");
    ADD_FAILURE() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_NE(e.Message().find("\", line 13: a hex value has an item"), std::string::npos) << e.Message();
  }
}

// Keys whose values were never read are written back as their lines came: a store written by this
// program comes back byte for byte, and a hand-written key keeps its comments and blanks (with "\n"
// line ends), and reads as before.
TEST_F(RegistryTest, KeysNeverOpenedAreWrittenBackAsTheyCame) {
  {
    TRegistry w;
    ASSERT_TRUE(w.OpenKey("\\Made\\One", true));
    w.WriteString("Text", "short");
    w.WriteString("Long", std::string(300, 'x') + "\\\"quoted\"");
    w.WriteInteger("N", -5);
    w.WriteBinaryData("Blob", std::string(100, '\x7f'));
    w.WriteExpandString("Path", "%HOME%\\x");
    w.WriteString("Lines", "one\ntwo");
    w.WriteString("", "default");
    ASSERT_TRUE(w.OpenKey("\\Made\\Two", true));
    w.WriteInteger("M", 2);
    ASSERT_TRUE(w.OpenKey("\\Made\\Two\\Deeper", true));
  }
  const std::string made = ReadStore();
  detail::ForgetRegistryStoreForTests();
  {
    TRegistry w;
    ASSERT_TRUE(w.OpenKey("\\Made\\Two", false));
    w.WriteInteger("M", 2);  // the whole store is written again, \Made\One never read
  }
  EXPECT_EQ(ReadStore(), made);

  const std::string hand =
      "[HKEY_CURRENT_USER\\Hand]\n"
      "  \"Spaced\" = \"blanks around\"   \n"
      "; a note between the values\n"
      "\"Blob\"=hex:00,01,\\\n"
      "      02 , 03\n";
  WriteStore("Windows Registry Editor Version 5.00\r\n\r\n" + hand + "\n\n; after the values\n" +
             "[HKEY_CURRENT_USER\\Other]\r\n\"V\"=\"1\"\r\n");
  detail::ForgetRegistryStoreForTests();
  {
    TRegistry w;
    ASSERT_TRUE(w.OpenKey("\\Other", false));
    w.WriteString("V", "2");
  }
  // (the comment before the next key line stays with the lines before it)
  EXPECT_EQ(ReadStore(), "Windows Registry Editor Version 5.00\n\n" + hand + "\n\n; after the values\n\n" +
                             "[HKEY_CURRENT_USER\\Other]\n\"V\"=\"2\"\n\n");
  detail::ForgetRegistryStoreForTests();
  TRegistry r;
  ASSERT_TRUE(r.OpenKeyReadOnly("\\Hand"));
  EXPECT_EQ(r.ReadString("Spaced"), "blanks around");
  EXPECT_EQ(r.ReadBinaryData("Blob"), std::string("\x00\x01\x02\x03", 4));
}

}  // namespace
