/*
 * Checks a buffered binary file writer and its matching reader by comparing stored bytes, cursor
 * positions and error details with literal expectations. Most tests write through a callback into
 * a temporary folder, fetch the raw file contents, then read the same values back in the order
 * they were written, since the format carries no type marks. Damaged or hand-made content skips
 * the writer and goes to the reader straight from memory. Further tests pin when the writer's
 * buffer reaches the disk, how a large file is read through a movable window, and how
 * password-encrypted texts are padded and cut. The window size is a setting shared by all readers,
 * so the tests that change it first hand it to a keeper object.
 */
#include "foundation/ZQFnBufFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ZQfnCryptUtils2.h"
#include "platform/ZQText.h"
#include "tests/common/TestUtil.h"

using namespace zq::literals;
using zq::TBufReadFile;
using zq::TBufWriteFile;

namespace {

// Builds a string from integer byte values. Taking ints lets a table write 0xFF without a
// narrowing error, and appending one at a time keeps zero bytes, where a string built from a plain
// literal would end at the first.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

// GoogleTest builds a new fixture for each test, so each gets its own dir member. Within one test,
// repeated WriteBytes calls with the default name write over the same out.dat.
class BufFileTest : public ::testing::Test {
protected:
  std::string PathOf(const std::string& name) const { return (dir.Path() / name).string(); }

  // Writes a file through the writer and returns its bytes.
  std::string WriteBytes(const std::function<void(TBufWriteFile&)>& write,
                         const std::string& name = "out.dat") {
    {
      TBufWriteFile w(PathOf(name));
      write(w);
      // Must come before the file is read back: short output stays in the writer's buffer until a
      // flush, and reading earlier would find an empty file.
      w.Close();
    }
    return zqtest::ReadFileBytes(dir.Path() / name);
  }

  // Shows only what has been flushed. Compared with the writer's Position(), which also counts
  // buffered bytes, it reveals when the buffer went to disk.
  std::uintmax_t SizeOnDisk(const std::string& name) const {
    return std::filesystem::file_size(dir.Path() / name);
  }

  zqtest::TempDir dir;
};

// Each primitive: what the writer stores, and that the reader gives the value back from exactly
// those bytes.
TEST_F(BufFileTest, PrimitivesHaveTheirByteLayoutAndReadBack) {
  // Numbers are stored low byte first. A NumX below 255 takes one byte; from 255 on, a 0xFF mark
  // is followed by three bytes, so 70,000 (0x011170) becomes FF 70 11 01. Str has a four-byte
  // length, ShortStr a one-byte length and StrX a NumX length. Date keeps the whole days as an
  // Int: 45425 is 0xB171, stored as 71 B1 00 00.
  struct Case {
    const char* what;
    std::function<void(TBufWriteFile&)> write;
    std::string bytes;
    // Has to consume all the bytes of its case, because the loop below expects the reader to be at
    // the end afterwards.
    std::function<void(TBufReadFile&)> check;
  } cases[] = {
      {"NumX 0", [](auto& w) { w.WriteNumX(0); }, Bytes({0x00}),
       [](auto& r) { EXPECT_EQ(r.ReadNumX(), 0u); }},
      {"NumX 254", [](auto& w) { w.WriteNumX(254); }, Bytes({0xFE}),
       [](auto& r) { EXPECT_EQ(r.ReadNumX(), 254u); }},
      {"NumX 255", [](auto& w) { w.WriteNumX(255); }, Bytes({0xFF, 0xFF, 0x00, 0x00}),
       [](auto& r) { EXPECT_EQ(r.ReadNumX(), 255u); }},
      {"NumX 70,000", [](auto& w) { w.WriteNumX(70000); }, Bytes({0xFF, 0x70, 0x11, 0x01}),
       [](auto& r) { EXPECT_EQ(r.ReadNumX(), 70000u); }},
      {"NumX largest", [](auto& w) { w.WriteNumX(16777215); }, Bytes({0xFF, 0xFF, 0xFF, 0xFF}),
       [](auto& r) { EXPECT_EQ(r.ReadNumX(), 16777215u); }},
      {"NumX above 24 bits keeps the low bits", [](auto& w) { w.WriteNumX(0x01000005); },
       Bytes({0xFF, 0x05, 0x00, 0x00}), [](auto& r) { EXPECT_EQ(r.ReadNumX(), 5u); }},
      {"empty Str", [](auto& w) { w.WriteStr(""); }, Bytes({0, 0, 0, 0}),
       [](auto& r) { EXPECT_EQ(r.ReadStr(), ""); }},
      {"Str abc", [](auto& w) { w.WriteStr("abc"); }, Bytes({3, 0, 0, 0, 'a', 'b', 'c'}),
       [](auto& r) { EXPECT_EQ(r.ReadStr(), "abc"); }},
      {"ShortStr abc", [](auto& w) { w.WriteShortStr("abc"); }, Bytes({3, 'a', 'b', 'c'}),
       [](auto& r) { EXPECT_EQ(r.ReadShortStr(), "abc"); }},
      {"StrX abc", [](auto& w) { w.WriteStrX("abc"); }, Bytes({3, 'a', 'b', 'c'}),
       [](auto& r) { EXPECT_EQ(r.ReadStrX(), "abc"); }},
      {"empty StrX", [](auto& w) { w.WriteStrX(""); }, Bytes({0}),
       [](auto& r) { EXPECT_EQ(r.ReadStrX(), ""); }},
      {"StrX of 300 bytes", [](auto& w) { w.WriteStrX(std::string(300, 'z')); },
       Bytes({0xFF, 0x2C, 0x01, 0x00}) + std::string(300, 'z'),
       [](auto& r) { EXPECT_EQ(r.ReadStrX(), std::string(300, 'z')); }},
      {"Windows-1252 text stays one byte a character", [](auto& w) { w.WriteShortStr("Québec"_cp); },
       Bytes({6, 'Q', 'u', 0xE9, 'b', 'e', 'c'}),
       [](auto& r) { EXPECT_EQ(r.ReadShortStr(), "Québec"_cp); }},
      {"StringsX", [](auto& w) { w.WriteStringsX({"a", "", "bc"}); },
       Bytes({3, 1, 'a', 0, 2, 'b', 'c'}),
       [](auto& r) { EXPECT_EQ(r.ReadStringsX(), (std::vector<std::string>{"a", "", "bc"})); }},
      {"empty StringsX", [](auto& w) { w.WriteStringsX({}); }, Bytes({0}),
       [](auto& r) { EXPECT_TRUE(r.ReadStringsX().empty()); }},
      {"Int -2", [](auto& w) { w.WriteInt(-2); }, Bytes({0xFE, 0xFF, 0xFF, 0xFF}),
       [](auto& r) { EXPECT_EQ(r.ReadInt(), -2); }},
      {"Word", [](auto& w) { w.WriteWord(0x1234); }, Bytes({0x34, 0x12}),
       [](auto& r) { EXPECT_EQ(r.ReadWord(), 0x1234); }},
      {"LongWord", [](auto& w) { w.WriteLongWord(0xDEADBEEF); }, Bytes({0xEF, 0xBE, 0xAD, 0xDE}),
       [](auto& r) { EXPECT_EQ(r.ReadLongWord(), 0xDEADBEEFu); }},
      {"Byte", [](auto& w) { w.WriteByte(0xA5); }, Bytes({0xA5}),
       [](auto& r) { EXPECT_EQ(r.ReadByte(), 0xA5); }},
      {"Boolean", [](auto& w) { w.WriteBoolean(true); w.WriteBoolean(false); }, Bytes({1, 0}),
       [](auto& r) { EXPECT_TRUE(r.ReadBoolean()); EXPECT_FALSE(r.ReadBoolean()); }},
      {"Char", [](auto& w) { w.WriteChar('\xE9'); }, Bytes({0xE9}),
       [](auto& r) { EXPECT_EQ(r.ReadByte(), 0xE9); }},
      {"Double 1.5", [](auto& w) { w.WriteDouble(1.5); }, Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}),
       [](auto& r) { EXPECT_EQ(r.ReadDouble(), 1.5); }},
      {"DateTime keeps the time", [](auto& w) { w.WriteDateTime(45425.75); },
       Bytes({0, 0, 0, 0, 0x38, 0x2E, 0xE6, 0x40}),
       [](auto& r) { EXPECT_EQ(r.ReadDateTime(), 45425.75); }},
      {"Date 45425.75 stores 45425", [](auto& w) { w.WriteDate(45425.75); },
       Bytes({0x71, 0xB1, 0x00, 0x00}), [](auto& r) { EXPECT_EQ(r.ReadDate(), 45425.0); }},
      {"Date truncates toward zero", [](auto& w) { w.WriteDate(-1.5); },
       Bytes({0xFF, 0xFF, 0xFF, 0xFF}), [](auto& r) { EXPECT_EQ(r.ReadDate(), -1.0); }},
      {"raw block", [](auto& w) { w.WriteData("\x01\x00\x02", 3); }, Bytes({1, 0, 2}),
       [](auto& r) {
         char b[3];
         r.ReadData(b, 3);
         EXPECT_EQ(std::string(b, 3), Bytes({1, 0, 2}));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case replaces the file of the one before, so a short case following a long one also
    // depends on the writer discarding the old contents.
    std::string got = WriteBytes(c.write);
    EXPECT_EQ(got, c.bytes);
    TBufReadFile r(PathOf("out.dat"));
    c.check(r);
    EXPECT_TRUE(r.Eof());
    EXPECT_EQ(r.Position(), std::int64_t(c.bytes.size()));
  }
}

// The buffer is flushed before a write that would bring it to 102,400 bytes, so 102,399 is the
// most it holds. The test approaches that limit one byte at a time and watches the size on disk.
TEST_F(BufFileTest, WriterKeepsAtMost102399BytesBuffered) {
  TBufWriteFile w(PathOf("big.dat"));
  for (int i = 0; i < 10; ++i) w.WriteByte(std::uint8_t(i));
  EXPECT_EQ(w.Position(), 10);  // before any flush
  EXPECT_EQ(SizeOnDisk("big.dat"), 0u);
  // Continues from the ten bytes above up to index 102398, which makes exactly 102,399 bytes, the
  // last state without a flush.
  for (int i = 10; i < 102399; ++i) w.WriteByte(std::uint8_t(i));
  EXPECT_EQ(w.BufPntr(), 102399);
  EXPECT_EQ(SizeOnDisk("big.dat"), 0u);
  w.WriteByte(0xEE);  // would fill the buffer: the 102,399 bytes go first
  EXPECT_EQ(SizeOnDisk("big.dat"), 102399u);
  EXPECT_EQ(w.BufPntr(), 1);
  // Position is the flushed part plus the buffered part: 102,399 + 1.
  EXPECT_EQ(w.Position(), 102400);
  w.Close();
  std::string bytes = zqtest::ReadFileBytes(dir.Path() / "big.dat");
  ASSERT_EQ(bytes.size(), 102400u);
  // These two bytes lie on either side of the flush. Index 102398 holds 102398 mod 256 = 254, and
  // the byte that caused the flush follows it directly, with nothing lost or doubled.
  EXPECT_EQ(std::uint8_t(bytes[102398]), std::uint8_t(102398));
  EXPECT_EQ(std::uint8_t(bytes[102399]), 0xEE);
}

// The limit is tested against the whole value, not byte by byte, so an Int is never split here.
// 102,395 + 4 = 102,399 still fits, while 102,396 + 4 = 102,400 does not.
TEST_F(BufFileTest, FixedSizeValueThatWouldFillTheBufferFlushesFirst) {
  TBufWriteFile w(PathOf("int.dat"));
  w.WriteData(std::string(102395, 'a').data(), 102395);
  w.WriteInt(1);  // 102,399 bytes: still buffered
  EXPECT_EQ(SizeOnDisk("int.dat"), 0u);
  // Empties the buffer to disk, so that the second half starts from zero and its count is not
  // mixed with the first 102,399 bytes.
  w.Flash();
  w.WriteData(std::string(102396, 'b').data(), 102396);
  w.WriteInt(2);  // would make 102,400: flushes the 102,396 bytes first
  EXPECT_EQ(SizeOnDisk("int.dat"), 102399u + 102396u);
  // Only the four bytes of the second Int are left in the buffer.
  EXPECT_EQ(w.BufPntr(), 4);
}

// The prefix of 102,390 to 102,392 bytes puts the four-byte length of the first text just below
// the buffer limit, and the text itself then runs across it. Shifting by one byte per round moves
// each later cut, yet the file must stay the plain concatenation of its values.
TEST_F(BufFileTest, LongTextsAndBlocksGiveTheSameBytesWhereverTheBufferIsCut) {
  std::string text(250000, '\0');
  // A repeating alphabet makes a lost, doubled or misplaced piece visible, which a run of one
  // letter would hide unless the length changed.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = char('A' + i % 26);
  const std::string block(300000, '\x5A');
  std::string expected;
  for (int k = 0; k < 3; ++k) {
    std::string got = WriteBytes([&](TBufWriteFile& w) {
      w.WriteData(std::string(102390 + k, 'p').data(), std::size_t(102390 + k));
      w.WriteStr(text);
      w.WriteStrX(text);
      w.WriteData(block.data(), block.size());  // larger than the buffer
      w.WriteShortStr("end");
    });
    // 250,000 is 0x03D090. The Str stores it as four bytes, 90 D0 03 00, and the StrX as the 0xFF
    // mark and three bytes, FF 90 D0 03. The raw block has no length of its own.
    std::string want = std::string(std::size_t(102390 + k), 'p') + Bytes({0x90, 0xD0, 0x03, 0x00}) +
                       text + Bytes({0xFF, 0x90, 0xD0, 0x03}) + text + block + Bytes({3}) + "end";
    EXPECT_EQ(got, want) << "prefix " << 102390 + k;
    TBufReadFile r(PathOf("out.dat"));
    r.SetPosition(102390 + k);
    EXPECT_EQ(r.ReadStr(), text);
    EXPECT_EQ(r.ReadStrX(), text);
    // Because the raw block stores no length, the reader has to be told how far to skip to reach
    // the last text.
    r.SetPosition(r.Position() + std::int64_t(block.size()));
    EXPECT_EQ(r.ReadShortStr(), "end");
  }
}

// Moving the writer back replaces bytes in place and does not cut the file. The Int covers bytes 0
// to 3, bytes 4 and 5 keep their zeros, 0x77 goes to byte 6, and byte 7 survives from the Double,
// so the length stays 8.
TEST_F(BufFileTest, SettingThePositionOverwritesAndKeepsTheLength) {
  TBufWriteFile w(PathOf("pos.dat"));
  w.WriteDouble(0.0);  // 8 zero bytes
  w.SetPosition(0);
  EXPECT_EQ(w.Position(), 0);
  w.WriteInt(0x04030201);
  EXPECT_EQ(w.Position(), 4);
  w.SetPosition(6);
  w.WriteByte(0x77);
  w.Close();
  EXPECT_EQ(zqtest::ReadFileBytes(dir.Path() / "pos.dat"), Bytes({1, 2, 3, 4, 0, 0, 0x77, 0}));
  EXPECT_THROW(
      {
        TBufWriteFile w2(PathOf("pos2.dat"));
        w2.SetPosition(-1);
      },
      zq::EInOutError);
}

TEST_F(BufFileTest, DestructorFlushesAndWritesAfterCloseFail) {
  {
    TBufWriteFile w(PathOf("d.dat"));
    // No Close follows: leaving the scope has to bring these buffered bytes to disk.
    w.WriteShortStr("kept");
  }
  EXPECT_EQ(zqtest::ReadFileBytes(dir.Path() / "d.dat"), Bytes({4, 'k', 'e', 'p', 't'}));
  TBufWriteFile w(PathOf("e.dat"));
  w.Close();
  w.Close();  // a second close does nothing
  // The error comes at the write itself, although one byte would have fitted in the buffer and
  // needed no disk access.
  EXPECT_THROW(w.WriteByte(1), zq::EInOutError);
}

TEST_F(BufFileTest, TextReadersStopWhereTheLayoutSays) {
  // The returned text and the cursor are checked apart, because a zero byte ends the text but not
  // the value. For length 4 with bytes a, b, 0, c the text is "ab" while the cursor goes to 4 + 4
  // = 8, so the next value is still found. A negative Str length counts as empty and consumes only
  // its four bytes.
  struct Case {
    const char* what;
    std::string bytes;
    std::function<std::string(TBufReadFile&)> read;
    std::string text;
    std::int64_t position;
  } cases[] = {
      {"Str length -5 consumes only the length", Bytes({0xFB, 0xFF, 0xFF, 0xFF, 'x', 'y'}),
       [](auto& r) { return r.ReadStr(); }, "", 4},
      {"Str length 0", Bytes({0, 0, 0, 0, 'x'}), [](auto& r) { return r.ReadStr(); }, "", 4},
      {"Str ends at a zero byte, cursor after all bytes", Bytes({4, 0, 0, 0, 'a', 'b', 0, 'c', 'x'}),
       [](auto& r) { return r.ReadStr(); }, "ab", 8},
      {"ShortStr ends at a zero byte", Bytes({3, 0, 'a', 'b', 'x'}),
       [](auto& r) { return r.ReadShortStr(); }, "", 4},
      {"ShortStr length 0", Bytes({0, 'x'}), [](auto& r) { return r.ReadShortStr(); }, "", 1},
      {"StrX length 0", Bytes({0, 'x'}), [](auto& r) { return r.ReadStrX(); }, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = TBufReadFile::FromBytes(c.bytes);
    EXPECT_EQ(c.read(*r), c.text);
    EXPECT_EQ(r->Position(), c.position);
  }
}

// The length has one byte, so 255 characters is the limit. Longer text is cut without an error,
// giving 1 + 255 = 256 bytes in the file.
TEST_F(BufFileTest, ShortStrOf300CharactersKeeps255) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += char('a' + i % 26);
  std::string got = WriteBytes([&](TBufWriteFile& w) { w.WriteShortStr(text); });
  ASSERT_EQ(got.size(), 256u);
  EXPECT_EQ(std::uint8_t(got[0]), 255);
  TBufReadFile r(PathOf("out.dat"));
  EXPECT_EQ(r.ReadShortStr(), text.substr(0, 255));
  EXPECT_TRUE(r.Eof());
}

// The stored length covers only the characters; the reader adds the closing zero in a block that
// the caller owns through the unique_ptr.
TEST_F(BufFileTest, ReadPCharGivesAZeroTerminatedBlock) {
  auto r = TBufReadFile::FromBytes(Bytes({2, 0, 0, 0, 'h', 'i', 0, 0, 0, 0}));
  std::unique_ptr<char[]> p;
  r->ReadPChar(p);
  ASSERT_TRUE(p);
  EXPECT_STREQ(p.get(), "hi");
  r->ReadPChar(p);  // length 0 leaves the block as it was
  EXPECT_STREQ(p.get(), "hi");
  EXPECT_TRUE(r->Eof());
}

// An empty file opens without an error; only the first read fails.
TEST_F(BufFileTest, EmptyFileIsAtItsEndAtOnce) {
  zqtest::WriteFileBytes(dir.Path() / "empty.dat", "");
  TBufReadFile r(PathOf("empty.dat"));
  EXPECT_TRUE(r.Eof());
  EXPECT_EQ(r.Size(), 0);
  EXPECT_THROW(r.ReadByte(), zq::EBufReadError);
}

// Damaged content: every read that the loaded bytes cannot satisfy stops with an error that names
// the file and the offset at which the damaged value starts, and reads nothing outside the content.
TEST_F(BufFileTest, DamagedContentGivesAnErrorNamingFileAndOffset) {
  // The offset is where the failing value begins, not where the bytes ran out. In "StringsX
  // element past the end" the count is at 0, the first element at 1 and 2, and the second
  // element's length at 3, so 3 is reported. A count too large for the content is reported at 0,
  // the place of the count itself.
  struct Case {
    const char* what;
    std::string bytes;
    std::function<void(TBufReadFile&)> read;
    std::int64_t offset;
  } cases[] = {
      {"Int truncated", Bytes({1, 2, 3}), [](auto& r) { r.ReadInt(); }, 0},
      {"Word truncated", Bytes({9, 1}), [](auto& r) { r.ReadByte(); r.ReadWord(); }, 1},
      {"Double truncated", std::string(7, '\0'), [](auto& r) { r.ReadDouble(); }, 0},
      {"Date truncated", Bytes({1}), [](auto& r) { r.ReadDate(); }, 0},
      {"Boolean at the end", Bytes({1}), [](auto& r) { r.ReadBoolean(); r.ReadBoolean(); }, 1},
      {"Str length past the end", Bytes({10, 0, 0, 0, 'a', 'b', 'c'}), [](auto& r) { r.ReadStr(); }, 0},
      {"Str length at the largest Int", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a'}),
       [](auto& r) { r.ReadStr(); }, 0},
      {"Str after other values", Bytes({7, 0, 0, 0, 0, 0, 9, 0, 0, 0, 'x'}),
       [](auto& r) { r.ReadInt(); r.ReadWord(); r.ReadStr(); }, 6},
      {"ShortStr length past the end", Bytes({5, 'a', 'b'}), [](auto& r) { r.ReadShortStr(); }, 0},
      {"StrX length past the end", Bytes({0xFF, 0x10, 0x00, 0x00, 'a'}), [](auto& r) { r.ReadStrX(); }, 0},
      {"NumX truncated", Bytes({0xFF, 0x01}), [](auto& r) { r.ReadNumX(); }, 0},
      {"StringsX count larger than the content", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0}),
       [](auto& r) { r.ReadStringsX(); }, 0},
      {"StringsX element past the end", Bytes({2, 1, 'a', 5, 'b'}), [](auto& r) { r.ReadStringsX(); }, 3},
      {"PChar length past the end", Bytes({3, 0, 0, 0, 'a'}),
       [](auto& r) { std::unique_ptr<char[]> p; r.ReadPChar(p); }, 0},
      {"raw block past the end", Bytes({1, 2}), [](auto& r) { char b[3]; r.ReadData(b, 3); }, 0},
      {"raw block of negative size", Bytes({1, 2}), [](auto& r) { char b[1]; r.ReadData(b, -1); }, 0},
      {"encrypted text length past the end", Bytes({44, 0, 0, 0, 'A'}),
       [](auto& r) { r.ReadEncryptStr("pw", false); }, 0},
      {"cursor set beyond the end", Bytes({1, 2}), [](auto& r) { r.SetPosition(3); }, 3},
      {"cursor set before the start", Bytes({1, 2}), [](auto& r) { r.SetPosition(-1); }, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy of exactly the content, so that the address sanitizer sees any read beyond it.
    auto r = TBufReadFile::FromBytes(c.bytes, "damaged.dat");
    try {
      c.read(*r);
      // Reached only if the read returned normally. An exception of an unrelated type is not
      // caught here and fails the test as well.
      ADD_FAILURE() << "no error";
    } catch (const zq::EBufReadError& e) {
      // For content in memory, the name given to FromBytes stands in for the file name in errors.
      EXPECT_EQ(e.FileName(), "damaged.dat");
      EXPECT_EQ(e.Offset(), c.offset);
      EXPECT_NE(std::string(e.what()).find("\"damaged.dat\""), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(std::to_string(c.offset)), std::string::npos) << e.what();
    }
  }
  auto r = TBufReadFile::FromBytes(Bytes({1, 2}));
  r->SetPosition(2);  // the end itself is a valid cursor
  EXPECT_TRUE(r->Eof());
}

TEST_F(BufFileTest, OpeningErrorsNameTheFile) {
  const std::string missing = PathOf("no-such-folder/x.dat");
  try {
    TBufWriteFile w(missing);
    ADD_FAILURE();
  } catch (const zq::EInOutError& e) {
    // The parent folder does not exist, and the writer reports that with the system's error code
    // instead of creating the folder.
    EXPECT_EQ(e.ErrorCode(), ENOENT);
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos);
  }
  try {
    TBufReadFile r(missing);
    ADD_FAILURE();
  } catch (const zq::EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), ENOENT);
  }
  EXPECT_THROW(TBufReadFile(dir.Str(), true), zq::EInOutError);  // a folder
}

TEST_F(BufFileTest, LibraryPathsWithBackslashesAndTheFileReplacedWhileReading) {
  std::filesystem::create_directory(dir.Path() / "sub");
  // The separators are backslashes on purpose: writer and reader both have to find the file that
  // the test reaches below through std::filesystem.
  const std::string libPath = dir.Str() + "\\sub\\f.dat";
  {
    TBufWriteFile w(libPath);
    w.WriteInt(42);
  }
  TBufReadFile r(libPath, false);
  // The file is closed once loaded: it may be replaced while the reader is alive.
  zqtest::WriteFileBytes(dir.Path() / "sub" / "f.dat", "other");
  EXPECT_EQ(r.ReadInt(), 42);
  // The name is kept as the caller gave it, backslashes included, and not in the form used to open
  // the file.
  EXPECT_EQ(r.FileName(), libPath);
}

// The window a large file is read through: small windows cut every value somewhere, a text
// longer than the window is read whole, the cursor moves back and on, and a file cut short after
// it was opened gives an error when the missing bytes are needed.
TEST_F(BufFileTest, ReadingThroughAWindowGivesWhatAWholeReadGives) {
  // Lengths run through 0 to 96 in a scattered order (0, 7, 14, ... 91, 1, ...), so values start
  // at uneven offsets. The 5000-character text is longer than four of the five windows below and
  // also needs the long form of the StrX length.
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) texts.push_back(std::string(std::size_t(i * 7 % 97), char('a' + i % 26)));
  texts.push_back(std::string(5000, 'L'));
  const std::string bytes = WriteBytes([&](TBufWriteFile& w) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      w.WriteInt(std::int32_t(i));
      w.WriteStr(texts[i]);
      w.WriteDouble(double(i) / 3);
      w.WriteStrX(texts[i]);
    }
  });
  // Has to stand before the first assignment to WindowBytes(), while the setting still has the
  // value that later tests expect.
  zqtest::KeepValue keep(TBufReadFile::WindowBytes());
  for (std::int64_t window : {1, 5, 64, 4096, 1 << 20}) {
    SCOPED_TRACE(window);
    TBufReadFile::WindowBytes() = window;
    TBufReadFile r(PathOf("out.dat"), true, TBufReadFile::TReadMode::Window);
    EXPECT_EQ(r.Size(), std::int64_t(bytes.size()));
    // Asking for the whole content is refused in window mode even in the round with 1 << 20 bytes,
    // where the window is larger than the file.
    EXPECT_THROW(r.Content(), zq::EBufReadError);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      ASSERT_EQ(r.ReadInt(), std::int32_t(i));
      ASSERT_EQ(r.ReadStr(), texts[i]);
      // Exact comparison is right here: the same division gives the same bits, and the file stores
      // the Double unchanged.
      ASSERT_EQ(r.ReadDouble(), double(i) / 3);
      ASSERT_EQ(r.ReadStrX(), texts[i]);
    }
    EXPECT_TRUE(r.Eof());
    EXPECT_THROW(r.ReadByte(), zq::EBufReadError);
    // Back to the start and on to the last bytes; a look at them moves nothing.
    r.SetPosition(0);
    EXPECT_EQ(r.ReadInt(), 0);
    // Peek shortens its answer at the end of the file: 10 bytes are asked for and the last 3 come
    // back. Starting beyond the end gives an empty view, not an error.
    EXPECT_EQ(r.Peek(r.Size() - 3, 10), std::string_view(bytes).substr(bytes.size() - 3));
    EXPECT_EQ(r.Peek(r.Size() + 1, 4), std::string_view());
    // Still 4 from the ReadInt above, so the next read takes the Str that follows that Int.
    EXPECT_EQ(r.Position(), 4);
    EXPECT_EQ(r.ReadStr(), texts[0]);
  }
  TBufReadFile::WindowBytes() = 1000;
  TBufReadFile r(PathOf("out.dat"), true, TBufReadFile::TReadMode::Window);
  EXPECT_EQ(r.ReadInt(), 0);
  std::filesystem::resize_file(dir.Path() / "out.dat", 2000);
  // Accepted, because the cursor is checked against the size found on opening, not the 2000 bytes
  // now on disk. Only the read that needs the missing bytes fails.
  r.SetPosition(3000);
  try {
    r.ReadInt();
    ADD_FAILURE() << "no error";
  } catch (const zq::EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("out.dat"), std::string::npos) << e.what();
    // The message has to give the size the file had when it was opened.
    EXPECT_NE(std::string(e.what()).find(std::to_string(bytes.size())), std::string::npos) << e.what();
  }
}

// Bytes shared from the room a file was read into stay as they were after the window has moved
// over them and after the reader is gone.
TEST_F(BufFileTest, SharedBytesOutliveTheWindowAndTheReader) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += char('A' + i % 23);
  WriteBytes([&](TBufWriteFile& w) { w.WriteData(bytes.data(), std::int64_t(bytes.size())); });
  zqtest::KeepValue keep(TBufReadFile::WindowBytes());
  TBufReadFile::WindowBytes() = 1000;
  // Declared outside the reader's scope, so that the pointers are still held when the reader is
  // destroyed.
  std::vector<std::pair<std::int64_t, std::shared_ptr<const char>>> shared;
  {
    auto r = std::make_unique<TBufReadFile>(PathOf("out.dat"), true, TBufReadFile::TReadMode::Window);
    // With a window of 1000 bytes over 3000, these offsets force the window to move on while
    // earlier pointers are held. The last one ends exactly at the end of the file, 2990 + 10.
    for (std::int64_t at : {0, 900, 1500, 2990}) {
      SCOPED_TRACE(at);
      // The order matters: Peek brings the bytes into memory, Holds confirms it, and ShareHeld
      // only hands out what is already there.
      ASSERT_FALSE(r->Peek(at, 10).empty());
      ASSERT_TRUE(r->Holds(at, 10));
      shared.emplace_back(at, r->ShareHeld(at, 10));
      ASSERT_NE(shared.back().second, nullptr);
      // Moving on within the same room and back again leaves the shared bytes alone.
      (void)r->Peek(at + 5, 5);
    }
    EXPECT_FALSE(r->Holds(10, 10));
    // ShareHeld does not load anything by itself: the window now lies near the end of the file, so
    // bytes 10 to 19 are refused.
    EXPECT_THROW(r->ShareHeld(10, 10), zq::EBufReadError);
    r->SetPosition(0);
    // Rebuilds the Int low byte first from the letters A to D. They are all below 0x80, so no sign
    // extension disturbs the OR.
    EXPECT_EQ(r->ReadInt(), std::int32_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24));
  }
  // The reader is gone by now, so each pointer must keep its bytes alive alone.
  for (const auto& [at, p] : shared)
    EXPECT_EQ(std::string_view(p.get(), 10), std::string_view(bytes).substr(std::size_t(at), 10)) << at;
  // A reader of bytes in memory shares none: its caller copies them.
  auto mem = TBufReadFile::FromBytes(bytes, "mem");
  EXPECT_EQ(mem->ShareHeld(0, 10), nullptr);
  // A whole file is shared as it was read.
  TBufReadFile whole(PathOf("out.dat"));
  const std::shared_ptr<const char> all = whole.ShareHeld(0, whole.Size());
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(std::string_view(all.get(), bytes.size()), bytes);
}

TEST_F(BufFileTest, EncryptedTextsRoundTripWithAndWithoutShortTextPadding) {
  const std::string psw = "Plan password";
  // With the flag set, a text of up to 10 characters gets "|" and filler; 11 or more are stored as
  // they are. "Hélène Côté" has 11 characters and, in Windows-1252, 11 bytes, so it falls just on
  // the unpadded side.
  struct Case {
    std::string value;
    bool checkShortStr;
    bool padded;  // "|" and filler are added before encrypting
  } cases[] = {
      {"", false, false},
      {"", true, true},
      {"a", true, true},
      {"ten chars!", true, true},     // 10 characters: padded
      {"eleven char", true, false},   // 11 characters: not padded
      {"ten chars!", false, false},
      {"has|bar", false, false},      // without the flag "|" is an ordinary character
      {std::string("Hélène Côté"_cp), true, false},
      {std::string(300, 'L'), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value + (c.checkShortStr ? " (short check)" : ""));
    std::string file = WriteBytes([&](TBufWriteFile& w) {
      w.WriteEncryptStr(c.value, psw, c.checkShortStr);
      w.WriteInt(-7);  // the next value follows the Str
    });
    auto raw = TBufReadFile::FromBytes(file);
    // Decrypts the stored Str directly, because ReadEncryptStr with the flag would cut off the
    // padding this check wants to see.
    std::string stored = zq::DecryptStrPsw(raw->ReadStr(), psw);
    if (c.padded) {
      // At least ten filler characters follow the bar: "a" gives 12 or more, and an empty value 11
      // or more.
      ASSERT_GE(stored.size(), c.value.size() + 1 + 10);
      EXPECT_EQ(stored.substr(0, c.value.size() + 1), c.value + "|");
    } else {
      EXPECT_EQ(stored, c.value);
    }
    auto r = TBufReadFile::FromBytes(file);
    EXPECT_EQ(r->ReadEncryptStr(psw, c.checkShortStr), c.value);
    EXPECT_EQ(r->ReadInt(), -7);
  }
}

// The texts are encrypted by hand and written as plain Strs, since WriteEncryptStr refuses a bar
// when the flag is set. Both hold the same value, so the reader's flag alone decides whether the
// bar cuts it.
TEST_F(BufFileTest, ReadingAnEncryptedShortTextKeepsThePartBeforeTheBar) {
  std::string file = WriteBytes([](TBufWriteFile& w) {
    w.WriteStr(zq::EncryptStrPsw("a|b", "pw"));
    w.WriteStr(zq::EncryptStrPsw("a|b", "pw"));
  });
  auto r = TBufReadFile::FromBytes(file);
  EXPECT_EQ(r->ReadEncryptStr("pw", true), "a");
  EXPECT_EQ(r->ReadEncryptStr("pw", false), "a|b");
}

// A bar in the value would make the reader drop everything after it, so the writer refuses it at
// any length, also for a text too long to be padded.
TEST_F(BufFileTest, EncryptedShortTextWithABarIsRefusedBeforeWriting) {
  TBufWriteFile w(PathOf("bar.dat"));
  w.WriteByte(1);
  EXPECT_THROW(w.WriteEncryptStr("long value | with a bar", "pw", true), zq::EBufWriteError);
  EXPECT_THROW(w.WriteEncryptStr("a|b", "pw", true), zq::EBufWriteError);
  // Only the byte written first is counted: a refused value leaves no partial length or text
  // behind.
  EXPECT_EQ(w.Position(), 1);
}

// The encrypted Str is consumed before the password failure is raised, so a caller may catch the
// error and go on with the next value. The output argument is assigned only on success.
TEST_F(BufFileTest, WrongPasswordGivesInvalidDataAfterTheStr) {
  std::string file = WriteBytes([](TBufWriteFile& w) {
    w.WriteEncryptStr("secret", "right", true);
    w.WriteShortStr("next");
  });
  auto r = TBufReadFile::FromBytes(file);
  std::string v = "untouched";
  try {
    r->ReadEncryptStr(v, "wrong", true);
    ADD_FAILURE();
  } catch (const zq::EInvalidData& e) {
    EXPECT_STREQ(e.what(), "Invalid data");
  }
  EXPECT_EQ(v, "untouched");
  EXPECT_EQ(r->ReadShortStr(), "next");
}

}  // namespace
