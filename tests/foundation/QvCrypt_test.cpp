/*
 * Checks the conversions between numbers and texts in base 62, base 224 and a chosen radix, then
 * the CRC-32, the identifiers made from it and the count of seconds since 2000. Most tests run a
 * table of cases under SCOPED_TRACE, so a failure names its row, and many feed the written text
 * back to the matching reader. The identifier test depends on two process-wide states, the clock
 * and the random generator: FixedClock pins the first, and RandSeed must be called again before a
 * draw is to repeat.
 */
#include "foundation/QvCrypt.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"

using namespace zq;

namespace {

constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  // The detour through unsigned char lets the tables give bytes above 127 as plain numbers, such
  // as 255.
  for (int b : bytes) s += char(static_cast<unsigned char>(b));
  return s;
}

// The message of the conversion error that Fn raises; fails the test when it raises none.
template <typename Fn>
std::string ConvertErrorOf(Fn fn) {
  // Only EConvertError is caught; another exception type leaves the helper and fails the test
  // through gtest.
  try {
    fn();
  } catch (const EConvertError& e) {
    return e.what();
  }
  ADD_FAILURE() << "no EConvertError";
  return {};
}

// Restores the system clock when a test that fixed it ends.
struct FixedClock {
  // SetNowSource(nullptr) on destruction ends the fixed time even when a check leaves the test
  // early, so later tests do not inherit it.
  explicit FixedClock(TDateTime now) { SetFixedNow(now); }
  ~FixedClock() { SetNowSource(nullptr); }
};

}  // namespace

// This form puts the least significant digit first: 62 is "01", that is 0 + 1 x 62. The width
// therefore pads with "0" on the right without changing the value, as 5 at width 4 gives "5000". A
// width below the needed length, even a negative one, cuts nothing off.
TEST(QvCrypt, Base62Writer) {
  struct Case {
    std::uint32_t value;
    int width;
    const char* text;
  } cases[] = {
      {0, 0, "0"},          {61, 0, "z"},           {62, 0, "01"},       {5, 4, "5000"},
      {10, 0, "A"},         {35, 0, "Z"},           {36, 0, "a"},        {3843, 0, "zz"},
      {3844, 0, "001"},     {62, 1, "01"},          {1, -3, "1"},        {0, 3, "000"},
      {0xFFFFFFFFu, 0, "3CFfg4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " width " + std::to_string(c.width));
    EXPECT_EQ(IntToStr62(c.value, c.width), c.text);
    // The reader returns a signed number, so the cast is needed to compare values above 2^31 - 1,
    // such as 0xFFFFFFFF, which comes back as -1.
    EXPECT_EQ(std::uint32_t(StrToInt62(c.text)), c.value);
  }
  EXPECT_EQ(StrToInt62(""), 0);
}

// A digit d is stored as the byte 32 + d, again least significant first, so 224 digits fill the
// range 32 to 255. For 1000000 the digits are 64, 208 and 19: 64 + 208 x 224 + 19 x 50176. The
// padding digit zero is a space, which means that trimming such a text at its right end would only
// remove zeros, but trimming at the left would change the number.
TEST(QvCrypt, Base224Writer) {
  struct Case {
    std::uint32_t value;
    int width;
    std::string text;
  } cases[] = {
      {0, 3, "   "},
      {0, 0, " "},
      {224, 0, Bytes({32, 33})},
      {223, 0, Bytes({255})},
      {1000000, 0, Bytes({32 + 64, 32 + 208, 32 + 19})},  // an allocation share of 1 in millionths
      {0xFFFFFFFFu, 0, Bytes({32 + 31, 32 + 9, 32 + 30, 32 + 158, 32 + 1})},
      {5, 2, Bytes({37, 32})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " width " + std::to_string(c.width));
    EXPECT_EQ(IntToStr224(c.value, c.width), c.text);
    EXPECT_EQ(std::uint32_t(StrToInt224(c.text)), c.value);
  }
  EXPECT_EQ(StrToInt224(""), 0);
}

// The values sit on both sides of the points where a text grows by a digit (62, 224 and 224 x 224
// = 50176) and where the sign bit changes. Width 8 is longer than any 32-bit value needs in either
// base, so it forces padding.
TEST(QvCrypt, BaseRoundTripsOverEdgeValues) {
  const std::uint32_t values[] = {0,          1,          61,          62,          63,
                                  223,        224,        225,         50175,       50176,
                                  0x7FFFFFFF, 0x80000000, 0xFFFFFFFEu, 0xFFFFFFFFu, 123456789};
  for (std::uint32_t v : values) {
    for (int width : {0, 1, 8}) {
      SCOPED_TRACE(std::to_string(v) + " width " + std::to_string(width));
      const std::string s62 = IntToStr62(v, width);
      const std::string s224 = IntToStr224(v, width);
      EXPECT_GE(s62.size(), std::size_t(width));
      EXPECT_GE(s224.size(), std::size_t(width));
      EXPECT_EQ(std::uint32_t(StrToInt62(s62)), v);
      EXPECT_EQ(std::uint32_t(StrToInt224(s224)), v);
      // No byte below 32 may appear, so the text holds no control characters such as line ends or
      // tabs.
      for (char ch : s224) EXPECT_GE(static_cast<unsigned char>(ch), 32);
    }
  }
  // A signed identifier goes through its 32 bits.
  EXPECT_EQ(StrToInt62(IntToStr62(std::uint32_t(-5))), -5);
  // The lowest 32-bit value is the case where negating would overflow; going through the unsigned
  // bits avoids that.
  EXPECT_EQ(StrToInt224(IntToStr224(std::uint32_t(kMin32))), kMin32);
}

// Digits run "0" to "9", then "A" to "Z" for 10 to 35, then "a" to "z" for 36 to 61, so case
// matters. A character whose value is not below the radix gives -1: "a" is 36 and fails in radix
// 36. The punctuation rows are the neighbours of the three ranges in ASCII, where an off-by-one
// bound would show.
TEST(QvCrypt, RadixDigitValue) {
  struct Case {
    char ch;
    int radix;
    int value;
  } cases[] = {
      {'0', 2, 0},  {'1', 2, 1},   {'2', 2, -1},  {'9', 10, 9},  {'A', 10, -1}, {'A', 16, 10},
      {'F', 16, 15}, {'G', 16, -1}, {'Z', 36, 35}, {'a', 36, -1}, {'a', 62, 36}, {'z', 62, 61},
      {'{', 62, -1}, {'-', 62, -1}, {' ', 62, -1}, {'/', 62, -1}, {':', 62, -1}, {'@', 62, -1},
      {'[', 62, -1}, {'`', 62, -1}, {'0', 0, -1},  {'z', 100, 61},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.ch) + " radix " + std::to_string(c.radix));
    EXPECT_EQ(RadixDigitValue(c.ch, c.radix), c.value);
  }
}

// Unlike IntToStr62, this form writes the most significant digit first, so 62 is "10" and not
// "01". A radix outside 2 to 62 falls back to decimal. The lowest value has no positive
// counterpart in 32 bits, so its digits must be found without negating it in that type.
TEST(QvCrypt, IntToRadixStr) {
  struct Case {
    std::int32_t value;
    int radix;
    std::string text;
  } cases[] = {
      {62, 62, "10"},
      {-1, 62, "-1"},
      {35, 36, "Z"},
      {kMin32, 2, "-1" + std::string(31, '0')},
      {kMax32, 2, std::string(31, '1')},
      {255, 70, "255"},
      {255, 1, "255"},
      {-255, 0, "-255"},
      {255, 16, "FF"},
      {0, 62, "0"},
      {61, 62, "z"},
      {-62, 62, "-10"},
      {kMax32, 62, "2LKcb1"},
      {kMin32, 62, "-2LKcb2"},
      {kMin32, 10, "-2147483648"},
      {kMax32, 36, "ZIK0ZJ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " radix " + std::to_string(c.radix));
    EXPECT_EQ(IntToRadixStr(c.value, c.radix), c.text);
    // The reader has no such fallback and rejects "1" in radix 0 or 1, so the test must choose
    // radix 10 itself for the texts written in decimal.
    const int readRadix = (c.radix < 2 || c.radix > 62) ? 10 : c.radix;
    EXPECT_EQ(RadixStrToInt(c.text, readRadix, false), c.value);
  }
}

TEST(QvCrypt, Int64AndFloatRadixTexts) {
  struct Case {
    std::int64_t value;
    int radix;
    std::string text;
  } cases[] = {
      {kMin64, 2, "-1" + std::string(63, '0')},
      {kMax64, 16, "7FFFFFFFFFFFFFFF"},
      {kMin64, 16, "-8000000000000000"},
      {kMin64, 10, "-9223372036854775808"},
      {4294967296LL, 62, "4gfFC4"},
      {-1, 62, "-1"},
      {0, 2, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Int64ToRadixStr(c.value, c.radix), c.text);
    EXPECT_EQ(RadixStrToInt64(c.text, c.radix, false), c.value);
  }

  struct FloatCase {
    double value;
    int radix;
    const char* text;
  } floats[] = {
      {3.99, 10, "3"},
      {-3.99, 10, "-3"},
      {62.5, 62, "10"},
      {1e30, 16, "4000000000000000"},    // clamped to 2^62
      {-1e30, 16, "-4000000000000000"},  // clamped to -2^62
      {std::numeric_limits<double>::infinity(), 10, "4611686018427387904"},
  };
  for (const auto& c : floats) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatToRadixStr(c.value, c.radix), c.text);
  }
  // NaN has no place in the clamped range, so it raises an error where infinity is merely clamped.
  EXPECT_THROW(FloatToRadixStr(std::numeric_limits<double>::quiet_NaN(), 62), EConvertError);
  EXPECT_EQ(RadixStrToFloat("10", 62, true), 62.0);
  EXPECT_EQ(RadixStrToFloat("", 62, true), 0.0);
  // -2^63 is a power of two and exact in a double, so plain equality is right here.
  EXPECT_EQ(RadixStrToFloat("-8000000000000000", 16, false), -9223372036854775808.0);
}

// "FF" in radix 36 is 15 x 36 + 15 = 555. "0" is accepted even in radix 1 because its value is
// below the radix. The empty text reads as 0 only because the third argument allows it.
TEST(QvCrypt, RadixStrToIntValues) {
  struct Case {
    const char* text;
    int radix;
    std::int32_t value;
  } cases[] = {
      {"", 62, 0},          {"2147483647", 10, kMax32}, {"-2147483648", 10, kMin32},
      {"10", 62, 62},       {"-1", 62, -1},            {"zz", 62, 3843},
      {"-0", 10, 0},        {"007", 10, 7},            {"2LKcb1", 62, kMax32},
      {"-2LKcb2", 62, kMin32}, {"FF", 36, 555},        {"0", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RadixStrToInt(c.text, c.radix, true), c.value);
  }
  EXPECT_EQ(RadixStrToInt64("9223372036854775807", 10, false), kMax64);
  EXPECT_EQ(RadixStrToInt64("-9223372036854775808", 10, false), kMin64);
}

// The message quotes the whole input, not the offending character. Range is checked per sign:
// "2LKcb2" is one above the highest value and fails, while the same digits after "-" are the
// lowest value and pass. A lone "-" is an error even when the empty text is allowed.
TEST(QvCrypt, RadixStrToIntErrors) {
  struct Case {
    const char* text;
    int radix;
    bool allowEmpty;
    const char* message;
  } cases[] = {
      {"", 62, false, "string is empty"},
      {"-", 62, true, "For input string: \"-\""},
      {"2147483648", 10, true, "For input string: \"2147483648\""},
      {"-2147483649", 10, true, "For input string: \"-2147483649\""},
      {"99999999999", 10, true, "For input string: \"99999999999\""},
      {"2LKcb2", 62, true, "For input string: \"2LKcb2\""},
      {"12A", 10, true, "For input string: \"12A\""},
      {"A", 10, true, "For input string: \"A\""},
      {"1{", 62, true, "For input string: \"1{\""},
      {"ff", 36, true, "For input string: \"ff\""},  // "f" is the digit 41, not 15
      {"+5", 10, true, "For input string: \"+5\""},
      {"--5", 10, true, "For input string: \"--5\""},
      {" 5", 10, true, "For input string: \" 5\""},
      {"5 ", 10, true, "For input string: \"5 \""},
      {"1", 0, true, "For input string: \"1\""},
      {"1", -4, true, "For input string: \"1\""},
      {"1", 1, true, "For input string: \"1\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" radix " + std::to_string(c.radix));
    EXPECT_EQ(ConvertErrorOf([&] { RadixStrToInt(c.text, c.radix, c.allowEmpty); }), c.message);
  }
  struct Case64 {
    const char* text;
    const char* message;
  } cases64[] = {
      {"9223372036854775808", "For input string: \"9223372036854775808\""},
      {"-9223372036854775809", "For input string: \"-9223372036854775809\""},
      {"-", "For input string: \"-\""},
  };
  for (const auto& c : cases64) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ConvertErrorOf([&] { RadixStrToInt64(c.text, 10, true); }), c.message);
  }
  EXPECT_EQ(ConvertErrorOf([] { RadixStrToInt64("", 10, false); }), "string is empty");
  EXPECT_EQ(ConvertErrorOf([] { RadixStrToFloat("1{", 62, true); }), "For input string: \"1{\"");
  EXPECT_EQ(ConvertErrorOf([] { RadixStrToFloat("", 62, false); }), "string is empty");
}

TEST(QvCrypt, StrCRC32) {
  struct Case {
    std::string text;
    std::uint32_t crc;
  } cases[] = {
      {"", 0},
      {"abc", 0x352441C2u},
      {"123456789", 0xCBF43926u},
      {Bytes({0xFF}), 0xFF000000u},
      {Bytes({'Q', 'u', 0xE9, 'b', 'e', 'c'}), 0x6B37ABB2u},  // a Windows-1252 letter is one byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrCRC32(c.text), c.crc);
  }
  // Every byte value and several lengths against zlib's implementation.
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(static_cast<unsigned char>(b));
  for (std::size_t len : {std::size_t(1), std::size_t(7), std::size_t(255), std::size_t(256)}) {
    // Takes the last len bytes, so the short runs consist of high bytes such as 0xFF, where a
    // signed char used as a table index would give a wrong result.
    const std::string s = all.substr(256 - len);
    SCOPED_TRACE(len);
    EXPECT_EQ(StrCRC32(s), std::uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(s.data()),
                                                uInt(s.size()))));
  }
}

// The identifier is the CRC of text, instant and random draw joined together. Seeding with 42
// first lets the test learn the coming draw, and seeding again makes MakeUniqueID use that same
// draw. Each later call seeds once more so that just one ingredient differs.
TEST(QvCrypt, MakeUniqueID) {
  const TDateTime now = EncodeDate(2024, 5, 13) + EncodeTime(10, 30, 0, 0);
  FixedClock clock(now);
  RandSeed(42);
  const double draw = RandomFloat();
  RandSeed(42);
  const std::int32_t a = MakeUniqueID("Models.dat");
  // The text, the instant and the draw, as decimal numbers with ".".
  EXPECT_EQ(std::uint32_t(a), StrCRC32("Models.dat" + FloatToStr(now) + FloatToStr(draw)));
  EXPECT_EQ(FloatToStr(now).find(','), std::string::npos);
  RandSeed(42);
  EXPECT_EQ(MakeUniqueID("Models.dat"), a);  // same text, instant and draw: same identifier
  RandSeed(42);
  EXPECT_NE(MakeUniqueID("models.dat"), a);  // another text
  RandSeed(42);
  (void)RandomFloat();
  EXPECT_NE(MakeUniqueID("Models.dat"), a);  // another draw in the same instant
  SetFixedNow(EncodeDate(2024, 5, 13) + EncodeTime(10, 30, 1, 0));
  RandSeed(42);
  EXPECT_NE(MakeUniqueID("Models.dat"), a);  // another instant
}

// The result is whole seconds, cut and not rounded, and held between 0 and the highest 32-bit
// value, which is reached on 19 Jan 2068 at 03:14:07. NaN gives 0. The May 2024 row spells out the
// sum: 45425 and 36526 are the day numbers of that day and of 1 Jan 2000, and 10:30 is 37800
// seconds.
TEST(QvCrypt, SecondsSince2000) {
  const TDateTime y2k = EncodeDate(2000, 1, 1);
  struct Case {
    const char* what;
    TDateTime when;
    std::int32_t seconds;
  } cases[] = {
      {"31 Dec 1999 23:59", EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 0, 0), 0},
      {"31 Dec 1999 23:59:59.999", EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 999), 0},
      {"a date long before", EncodeDate(1900, 1, 1), 0},
      {"a negative day number", -1000.5, 0},
      {"1 Jan 2000 00:00", y2k, 0},
      {"1 Jan 2000 00:00:01.999", y2k + EncodeTime(0, 0, 1, 999), 1},
      {"1 Jan 2000 23:59:59.999", y2k + EncodeTime(23, 59, 59, 999), 86399},
      {"2 Jan 2000", y2k + 1, 86400},
      {"13 May 2024 10:30", EncodeDate(2024, 5, 13) + EncodeTime(10, 30, 0, 0),
       (45425 - 36526) * 86400 + 37800},
      {"19 Jan 2068 03:14:07", EncodeDate(2068, 1, 19) + EncodeTime(3, 14, 7, 0), kMax32},
      {"19 Jan 2068 03:14:08", EncodeDate(2068, 1, 19) + EncodeTime(3, 14, 8, 0), kMax32},
      {"year 9999", EncodeDate(9999, 12, 31), kMax32},
      {"far beyond any calendar", 1e300, kMax32},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SecondsSince2000(c.when), c.seconds);
  }
}
