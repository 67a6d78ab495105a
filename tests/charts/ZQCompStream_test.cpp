/*
 * Writes values into a string with TCompWriter, checks tag and size, and reads them back with
 * TCompReader; hand-made bytes cover damaged input. Each value starts with a one-byte tag that
 * tells its type and the form of what follows. The reader only moves forward, so values must be
 * read in the order of writing, and a wrong tag or too few bytes raise EReadError.
 */
#include "charts/ZQCompStream.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ZQText.h"

using namespace zq;
using namespace zq::literals;

namespace {

TEST(ZQCompStream, IntegersTakeTheSmallestTag) {
  struct Case {
    std::int64_t value;
    TValueType tag;
    // One tag byte plus 1, 2, 4 or 8 bytes of data. 128 is just past the signed 8-bit range and so
    // takes 3 bytes.
    std::size_t size;
  } cases[] = {
      {0, TValueType::vaInt8, 2},          {127, TValueType::vaInt8, 2},
      {-128, TValueType::vaInt8, 2},       {128, TValueType::vaInt16, 3},
      {-32768, TValueType::vaInt16, 3},    {40000, TValueType::vaInt32, 5},
      {INT32_MIN, TValueType::vaInt32, 5}, {3000000000LL, TValueType::vaInt64, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::string out;
    TCompWriter(out).WriteInteger(c.value);
    ASSERT_EQ(out.size(), c.size);
    EXPECT_EQ(std::uint8_t(out[0]), std::uint8_t(c.tag));
    TCompReader r(out);
    EXPECT_EQ(r.ReadInteger(), c.value);
    EXPECT_EQ(r.Remaining(), 0u);
  }
}

TEST(ZQCompStream, TextsTakeTheNarrowestForm) {
  // A short string has a one-byte length, the other forms a four-byte one: 300 letters make 1 + 4
  // + 300 = 305. The last case takes 1 + 4 + 4 = 9 bytes as UTF-16, against 11 as UTF-8.
  struct Case {
    std::string text;
    TValueType tag;
    std::size_t size;  // whole value, tag included
  } cases[] = {
      {"", TValueType::vaString, 2},
      {"Smith", TValueType::vaString, 7},
      {std::string(255, 'a'), TValueType::vaString, 257},
      {std::string(300, 'a'), TValueType::vaLString, 305},
      // Two bytes of UTF-8 for "é": 7 bytes for 6 characters.
      {std::string("Québec"_cp), TValueType::vaUTF8String, 12},
      // Three bytes of UTF-8 per "€" is not shorter than two per character: UTF-16.
      {std::string("€€"_cp), TValueType::vaWString, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    std::string out;
    TCompWriter(out).WriteText(c.text);
    ASSERT_EQ(out.size(), c.size);
    EXPECT_EQ(std::uint8_t(out[0]), std::uint8_t(c.tag));
    TCompReader r(out);
    EXPECT_EQ(r.ReadText(), c.text);
  }
}

TEST(ZQCompStream, UnmappableUtf16BecomesQuestionMark) {
  // vaWString, 2 units: U+4E2D and "A".
  const std::string bytes("\x12\x02\x00\x00\x00\x2D\x4E\x41\x00", 9);
  TCompReader r(bytes);
  EXPECT_EQ(r.ReadText(), "?A");
}

TEST(ZQCompStream, DamagedValuesRaiseReadErrors) {
  // Lengths must be checked against the bytes left. A length of -1 must not pass as small, and
  // 0x40000000 UTF-16 units double to 0x80000000 bytes, which no longer fits a signed 32-bit
  // number.
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"empty", "", "Stream read error"},
      {"length cut short", std::string("\x0C\x01\x02", 3), "Stream read error"},
      {"short string past end", std::string("\x06\x05" "ab", 4), "Stream read error"},
      {"long string past end", std::string("\x0C\xFF\xFF\x00\x00" "ab", 7), "Stream read error"},
      {"negative length", std::string("\x14\xFF\xFF\xFF\xFF", 5), "Stream read error"},
      {"utf-16 count past end", std::string("\x12\x00\x00\x00\x40" "ab", 7), "Stream read error"},
      {"unknown tag", std::string("\x40", 1), "Invalid property value"},
      {"integer where text", std::string("\x02\x01", 2), "Invalid property value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCompReader r(c.bytes);
    try {
      r.ReadText();
      // Reached only if nothing was thrown; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(ZQCompStream, SignatureSetsAndBinary) {
  std::string out;
  TCompWriter w(out);
  w.WriteSignature();
  w.WriteSet({"fsBold", "fsItalic"});
  w.WriteBinary(std::string("\x00\x01", 2));
  w.WriteIdent("clRed");
  w.WriteBoolean(true);
  // w still exists here, so its bytes must have reached out already, without waiting for its
  // destruction.
  TCompReader r(out);
  r.ReadSignature();
  EXPECT_EQ(r.ReadSet(), (std::vector<std::string>{"fsBold", "fsItalic"}));
  EXPECT_EQ(r.ReadBinary(), std::string("\x00\x01", 2));
  EXPECT_EQ(r.ReadIdent(), "clRed");
  EXPECT_TRUE(r.ReadBoolean());
  EXPECT_EQ(r.Remaining(), 0u);

  TCompReader bad(std::string("TPF"));
  EXPECT_THROW(bad.ReadSignature(), EReadError);
}

}  // namespace
