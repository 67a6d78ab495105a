#include "platform/ZQText.h"

#include <gtest/gtest.h>

using namespace zq::literals;

TEST(Cp1252, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  std::string utf8 = zq::Cp1252ToUtf8(all);
  EXPECT_EQ(zq::Utf8ToCp1252(utf8), all);
}

TEST(Cp1252, KnownMappings) {
  struct Case {
    std::string cp;
    std::string utf8;
  } cases[] = {
      {"\xE9", "\xC3\xA9"},          // e acute
      {"\x80", "\xE2\x82\xAC"},      // euro sign
      {"\x81", "\xC2\x81"},          // undefined byte keeps its C1 code point
      {"\x9D", "\xC2\x9D"},
      {"\x92", "\xE2\x80\x99"},      // right single quotation mark
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(zq::Cp1252ToUtf8(c.cp), c.utf8);
    EXPECT_EQ(zq::Utf8ToCp1252(c.utf8), c.cp);
  }
}

TEST(Cp1252, ForeignTextAndBrokenUtf8) {
  EXPECT_EQ(zq::Utf8ToCp1252("\xE4\xB8\xAD"), "?");  // a character the code page lacks
  EXPECT_EQ(zq::Utf8ToCp1252("a\xC3"), "a\xC3");     // truncated sequence: the byte is kept
  EXPECT_EQ(zq::Utf8ToCp1252("\xC0\x80"), "\xC0\x80"); // overlong form is not decoded
}

// For a message, a character the code page lacks shows its code point, so names that differ only
// in such characters stay apart; what the code page holds, and stray bytes, convert as always.
TEST(Cp1252, VisibleFormForMessages) {
  EXPECT_EQ(zq::Utf8ToCp1252Visible("M/\xCE\xA9.dat"), "M/<U+03A9>.dat");                    // Ω
  EXPECT_EQ(zq::Utf8ToCp1252Visible("\xCF\x89 \xE4\xB8\xAD"), "<U+03C9> <U+4E2D>");          // ω 中
  EXPECT_EQ(zq::Utf8ToCp1252Visible("\xF0\x9F\x98\x80"), "<U+1F600>");                        // a 4-byte form
  using namespace zq::literals;
  EXPECT_EQ(zq::Utf8ToCp1252Visible("Québec € \xFF"), std::string("Québec € "_cp) + "\xFF");  // a stray byte stays
}

TEST(Cp1252, LiteralHelperConvertsAtCompileTime) {
  constexpr std::string_view q = "Québec"_cp;
  static_assert(q.size() == 6);
  EXPECT_EQ(std::string(q), "Qu\xE9" "bec");
  EXPECT_EQ(std::string("€"_cp), "\x80");
}
