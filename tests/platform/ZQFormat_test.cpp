/*
 * Checks the conversions between text and integers, floating point numbers, dates and times.
 * Tables of cases run through loops that put the current case into the failure trace, and number
 * texts are also compared with the C library's rounding and read back again. Separators come from
 * settings objects handed to the calls, so the expected texts can be literal. The last two tests
 * change the process-wide locale, run one shared set of checks under it and put the old locale
 * back, because tests in the same process share that state.
 */
#include "platform/ZQFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include "platform/ZQDateTime.h"

namespace zq {
namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Swaps both separators together: with "," as the decimal point, the thousands separator has to be
// a different character.
TFormatSettings CommaSettings() {
  TFormatSettings s = TFormatSettings::Invariant();
  s.DecimalSeparator = ',';
  s.ThousandSeparator = '.';
  return s;
}

// Plain notation holds up to 15 digits before the point and down to 0.00001; beyond that the text
// turns scientific. The choice follows the rounded value: 9.9999999999999999e-6 rounds to 1 at the
// fifth decimal and so stays plain. Negative zero loses its sign.
TEST(ZQFormat, FloatToStrGeneralFormat) {
  const TFormatSettings inv = TFormatSettings::Invariant();
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {0.1, "0.1"},
      {100, "100"},
      {-2.25, "-2.25"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.1 + 0.2, "0.3"},  // 15 significant digits
      {999999999999999.0, "999999999999999"},
      {-999999999999999.0, "-999999999999999"},
      {-42, "-42"},
      {1e14, "100000000000000"},
      {1e15, "1E15"},  // 16 digits before the point: scientific
      {123456789012345678.0, "1.23456789012346E17"},
      {0.00001, "0.00001"},
      {0.000001, "1E-6"},
      {-1.5e-7, "-1.5E-7"},
      {1e300, "1E300"},
      {std::numeric_limits<double>::max(), "1.79769313486232E308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {9.9999999999999999e-6, "0.00001"},  // rounds up across the switch-over
      {kInf, "INF"},
      {-kInf, "-INF"},
      {kNaN, "NAN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatToStr(c.value, inv), c.text);
  }
  EXPECT_EQ(FloatToStr(-1234.5, CommaSettings()), "-1234,5");  // no thousands separators
  EXPECT_EQ(FloatToStr(1.5e-9, CommaSettings()), "1,5E-9");
}

// A value's text carries its 15 significant digits, rounded, whether the value has few digits,
// exactly 15, 16 or 17 (which round) or is subnormal: checked against the C library's rounding to
// 15 digits over values of every kind.
TEST(ZQFormat, FloatToStrKeepsFifteenRoundedDigits) {
  const TFormatSettings inv = TFormatSettings::Invariant();
  // The digits and exponent of the C library's rounding, trailing zeros dropped.
  auto reference = [](double v) {
    // The longest result, such as "4.94065645841247e-324", needs 22 bytes with its terminator.
    char buf[64];
    // One digit before the point and 14 after it make 15. The sign is dropped here and in ofText,
    // so only digits and exponent are compared.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
    // Skips the point at index 1: 0.1 prints as "1.00000000000000e-01", which ends up as "1e-1".
    std::string digits = std::string(1, buf[0]) + std::string(buf + 2, 14);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    // atoi reads "-01" as -1 and "+02" as 2, so the padding of the exponent does not matter.
    return digits + "e" + std::to_string(std::atoi(std::strchr(buf, 'e') + 1));
  };
  // The same of the text: its digits without sign, point and leading zeros, and the exponent of
  // the first digit.
  auto ofText = [](const std::string& t) {
    std::string mant = t, digits;
    int exp = 0;
    if (const std::size_t e = t.find('E'); e != std::string::npos) {
      mant = t.substr(0, e);
      exp = std::atoi(t.c_str() + e + 1);
    }
    if (!mant.empty() && mant[0] == '-') mant.erase(0, 1);
    const std::size_t point = mant.find('.');
    // Without a point the whole mantissa is integer digits.
    const int intDigits = int(point == std::string::npos ? mant.size() : point);
    int first = -1;
    for (std::size_t i = 0; i < mant.size(); ++i) {
      if (mant[i] == '.') continue;
      // Only zeros before the first nonzero digit are skipped; later ones are significant until
      // the trailing ones are dropped.
      if (first < 0 && mant[i] == '0') continue;
      if (first < 0) first = int(i);
      digits.push_back(mant[i]);
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    // Index i counts the point too, hence the two formulas. "1234.5" has intDigits 4 and first 0,
    // giving 3; "0.00001" has intDigits 1 and first 6, giving -5. An all-zero mantissa leaves
    // first at -1 and gives 0.
    const int firstExp = first < 0 ? 0 : (first < intDigits ? intDigits - 1 - first : intDigits - first);
    return digits + "e" + std::to_string(exp + firstExp);
  };
  // A fixed start draws the same numbers in each run, so a failure can be repeated. The
  // multiplication wraps modulo 2^64, which is defined for unsigned types.
  std::uint64_t seed = 88;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return seed;
  };
  // 999999999999999.4 still rounds to 15 nines, while 999999999999999.5 carries over to a single 1
  // with an exponent one higher.
  std::vector<double> values = {0.1, 1.0 / 3, 999999999999999.4, 999999999999999.5, 123456789012345.6,
                                1234567890123456.7, 0.1 + 0.2, 2.2250738585072014e-308, 1e-310,
                                std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()};
  for (int i = 0; i < 20000; ++i) {
    // A random bit pattern, and a decimal of 1 to 17 digits with its neighbours.
    std::uint64_t bits = next();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    // Infinities and NaN have no digits to compare, and zero has no first significant digit.
    if (std::isfinite(v) && v != 0) values.push_back(v);
    const int digits = int(next() % 17) + 1;
    // An integer below 10^digits is scaled by 10^-20 to 10^20. The largest bound, 10^17, fits in
    // 64 bits.
    const double d = double(next() % std::uint64_t(std::pow(10.0, digits))) * std::pow(10.0, int(next() % 41) - 20);
    if (d == 0) continue;
    // The adjacent doubles test rounding just beside a short decimal, and -d / 7 usually adds a
    // long fraction and a sign.
    for (double w : {d, std::nextafter(d, 0.0), std::nextafter(d, kInf), -d / 7}) values.push_back(w);
  }
  for (double v : values) {
    SCOPED_TRACE(v);
    // Stops at the first mismatch, as one formatting error could otherwise report thousands of
    // values.
    ASSERT_EQ(ofText(FloatToStr(v, inv)), reference(v));
  }
}

// Spaces around the number are accepted but a tab is not. Underflow reads as zero, while overflow
// fails. The largest double is about 1.7976931348623157E308, so its 15-digit text lies above it;
// that text must still read back as the maximum because FloatToStr writes it.
TEST(ZQFormat, TryStrToFloatGrammar) {
  const TFormatSettings inv = TFormatSettings::Invariant();
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1.5", true, 1.5},       {"  1.5  ", true, 1.5},   {"+1.5", true, 1.5},
      {"-1.5", true, -1.5},     {"1e3", true, 1000},      {"1E+3", true, 1000},
      {"1.5E-3", true, 0.0015}, {".5", true, 0.5},        {"5.", true, 5},
      {"007", true, 7},         {"1E-400", true, 0},      {"1.23456789012346E17", true, 1.23456789012346E17},
      {"", false, 0},           {"   ", false, 0},        {"1,5", false, 0},
      {"1,000", false, 0},      {"abc", false, 0},        {"1.2.3", false, 0},
      {"1e", false, 0},         {"1e+", false, 0},        {"e5", false, 0},
      {".", false, 0},          {"-", false, 0},          {"1 5", false, 0},
      {"\t1", false, 0},        {"1e309", false, 0},      {"0x10", false, 0},
      {"1.5x", false, 0},       {"--1", false, 0},        {"+-1", false, 0},
      // The largest double as written; a text above it overflows.
      {"1.79769313486232E308", true, std::numeric_limits<double>::max()},
      {"1.79769313486233E308", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No row expects -99, so a write during a failed read shows up.
    double v = -99;
    EXPECT_EQ(TryStrToFloat(c.text, v, inv), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    } else {
      EXPECT_EQ(v, -99) << "a failed read leaves the variable alone";
    }
  }
  double v = 0;
  EXPECT_TRUE(TryStrToFloat("INF", v, inv));
  EXPECT_EQ(v, kInf);
  EXPECT_TRUE(TryStrToFloat("-inf", v, inv));
  EXPECT_EQ(v, -kInf);
  EXPECT_TRUE(TryStrToFloat("NaN", v, inv));
  // NaN is unequal even to itself, so EXPECT_EQ cannot be used.
  EXPECT_TRUE(std::isnan(v));
  // The value underflows to negative zero, which compares equal to 0; only the sign bit shows that
  // the minus was kept.
  EXPECT_TRUE(std::signbit(StrToFloat("-1E-400", inv)));

  // The settings' decimal separator replaces ".".
  EXPECT_EQ(StrToFloat("1,5", CommaSettings()), 1.5);
  // "." is the thousands separator in these settings, and reading does not accept thousands
  // separators.
  EXPECT_FALSE(TryStrToFloat("1.5", v, CommaSettings()));
}

TEST(ZQFormat, StrToFloatErrors) {
  const TFormatSettings inv = TFormatSettings::Invariant();
  try {
    StrToFloat("1,5", inv);
    // Reached only when nothing was thrown; without it a missing exception would pass unnoticed.
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'1,5' is not a valid floating point value");
  }
  EXPECT_EQ(StrToFloatDef("x", 7, inv), 7);
  EXPECT_EQ(StrToFloatDef("2.5", 7, inv), 2.5);
}

// Fifteen digits do not identify a double uniquely, so the number read back may differ slightly
// from x. What must hold is that formatting it again gives the same text.
TEST(ZQFormat, FloatTextsReadBack) {
  const TFormatSettings inv = TFormatSettings::Invariant();
  const double values[] = {0.1,     1.0 / 3,  -2.0 / 3, 1e15,  123456789012345678.0, 1e-7,
                           1e-300,  4.9e-324, 1.7976931348623157e308, 12345.678, -0.00001, 0.5};
  for (double x : values) {
    std::string text = FloatToStr(x, inv);
    SCOPED_TRACE(text);
    double back = StrToFloat(text, inv);
    EXPECT_EQ(FloatToStr(back, inv), text);
    // Rounding to 15 digits moves a normal value by at most about 5e-15 of its size. For 4.9e-324
    // the product underflows to 0, so that value has to come back exactly.
    EXPECT_LE(std::fabs(back - x), std::fabs(x) * 1e-14);
  }
}

// Leading spaces are accepted but trailing ones are not, unlike in TryStrToFloat. Hexadecimal text
// gives the bit pattern, so "$FFFFFFFF" is -1, and more than 8 significant digits fail. Decimal
// text must lie within the range of int.
TEST(ZQFormat, Integers) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"12", true, 12},
      {"  12", true, 12},
      {"+7", true, 7},
      {"-0", true, 0},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"$FF", true, 255},
      {"0x10", true, 16},
      {"x1f", true, 31},
      {"-$10", true, -16},
      {"$FFFFFFFF", true, -1},
      {"$000000000001", true, 1},  // leading zeros do not count against the 8 digits
      {"", false, 0},
      {" ", false, 0},
      {"12 ", false, 0},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999999", false, 0},
      {"$100000000", false, 0},
      {"1.5", false, 0},
      {"abc", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"1e3", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
    // The same table drives the variant with a default. No row has the value -77, so a returned
    // default cannot pass for a parsed number.
    EXPECT_EQ(StrToIntDef(c.text, -77), c.ok ? c.value : -77);
  }
  try {
    StrToInt("12a");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'12a' is not a valid integer value");
  }
  EXPECT_EQ(StrToInt64Def("9223372036854775807", 0), INT64_MAX);
  EXPECT_EQ(StrToInt64Def("-9223372036854775808", 0), INT64_MIN);
  // One above the largest 64-bit value: the default comes back, with no wrapping to the negative
  // end.
  EXPECT_EQ(StrToInt64Def("9223372036854775808", 5), 5);
  EXPECT_EQ(StrToInt64Def("$FFFFFFFFFFFFFFFF", 5), -1);
  EXPECT_EQ(StrToInt64Def("4294967296", 5), 4294967296LL);
  EXPECT_THROW(StrToInt64("x"), EConvertError);

  EXPECT_EQ(IntToStr(-5), "-5");
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  // The second argument is a minimum width and never shortens: an int of -1 keeps its 8 digits.
  // The argument's type sets the width, so the 64-bit -1 below gives 16.
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(std::int64_t(-1), 0), "FFFFFFFFFFFFFFFF");
  // Padding uses zeros even though the top bit of the 32-bit value is set.
  EXPECT_EQ(IntToHex(0xABCDEF01u, 10), "00ABCDEF01");
  EXPECT_EQ(IntToHex(0, 0), "0");
}

// Sections separated by ";" serve positive, negative and zero values, and a semicolon inside
// quotes is plain text. The double 1.005 is slightly below its decimal value; rounding to 15
// digits first restores 1.00500000000000, which then goes up to 1.01. In "0E+0", 9.6 rounds to 10
// and is rescaled to 1E+1. An empty mask gives the general format, and NaN ignores the mask.
TEST(ZQFormat, FormatFloatMasks) {
  const TFormatSettings inv = TFormatSettings::Invariant();
  const char* money = "$,0;($,0);$0";
  struct Case {
    const char* mask;
    double value;
    const char* text;
  } cases[] = {
      {"0.00", 1.005, "1.01"},  // 15 significant digits first, then halves away from zero
      {"0.00", 2.675, "2.68"},
      {"0.00", -1.005, "-1.01"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0", -1234.5, "-1,235"},
      {",0", 999, "999"},
      {",0", 1000, "1,000"},
      {"0", -0.4, "0"},  // rounds to zero: no "-0"
      {"0.0", -0.04, "0.0"},
      {money, 1234567, "$1,234,567"},
      {money, -1234, "($1,234)"},
      {money, 0, "$0"},
      {money, 0.4, "$0"},
      {money, -0.4, "$0"},  // rounds to zero: the zero section
      {"0.0#", 1.5, "1.5"},
      {"0.0#", 1.25, "1.25"},
      {"0.0#", 1, "1.0"},
      {"0.##", 1, "1"},
      {"#.##", 0.5, ".5"},
      {".00", 12.5, "12.50"},
      {"00000", 42, "00042"},
      {"0", 1e20, "100000000000000000000"},
      {"'$'0", 5, "$5"},
      {"\"a;b\"0", 5, "a;b5"},
      {"0 'kg'", 3, "3 kg"},
      {"0;;", -5, "-5"},           // an empty negative section: the first section with a sign
      {"0;(0)", 0, "0"},           // two sections: zero through the first
      {"0;(0);'none'", 0, "none"},
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.00E-00", 0.00012345, "1.23E-04"},
      {"0.00E-00", 12345, "1.23E04"},
      {"0E+0", 9.6, "1E+1"},
      {"", 1.5, "1.5"},
      {"0.00", kNaN, "NAN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " " + c.text);
    EXPECT_EQ(FormatFloat(c.mask, c.value, inv), c.text);
  }
  // The mask keeps "," and "." as its own symbols whatever the settings are; only the output takes
  // the settings' separators.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, CommaSettings()), "1.234,50");
}

// "c" leaves out the time for a value at midnight. "mm" means the month unless it follows an hour,
// while "nn" means minutes. An am/pm marker switches to the 12-hour clock, where half past
// midnight shows hour 12.
TEST(ZQFormat, DatesAndTimes) {
  const TDateTime day = EncodeDate(2024, 5, 13);
  const TDateTime moment = day + EncodeTime(14, 5, 9, 7);
  const TFormatSettings inv = TFormatSettings::Invariant();
  const TFormatSettings user = TFormatSettings::UserDefault();
  struct Case {
    const char* format;
    TDateTime value;
    // Points to the settings above, which outlive the table.
    const TFormatSettings* fs;
    const char* text;
  } cases[] = {
      {"c", moment, &inv, "05/13/2024 14:05:09"},
      {"c", day, &inv, "05/13/2024"},
      {"c", moment, &user, "5/13/2024 2:05:09 PM"},
      {"yyyy-mm-dd hh:nn:ss.zzz", moment, &inv, "2024-05-13 14:05:09.007"},
      {"dddd d mmmm yy", moment, &inv, "Monday 13 May 24"},
      {"ddd mmm", moment, &inv, "Mon May"},
      {"hh:mm", moment, &inv, "14:05"},  // minutes right after an hour
      {"h:mm am/pm", moment, &inv, "2:05 pm"},
      {"h A/P", day + EncodeTime(0, 30, 0, 0), &inv, "12 A"},
      {"'at' t", moment, &inv, "at 14:05"},
      {"ddddd", moment, &inv, "05/13/2024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatDateTime(c.format, c.value, *c.fs), c.text);
  }
  // Changes a copy, since the checks below still expect slashes from inv.
  TFormatSettings dots = inv;
  dots.DateSeparator = '.';
  EXPECT_EQ(DateToStr(day, dots), "05.13.2024");
  EXPECT_EQ(TimeToStr(moment, inv), "14:05:09");
  EXPECT_EQ(DateTimeToStr(moment, inv), "05/13/2024 14:05:09");
}

// A C++ locale whose numbers use "," as decimal separator and "." for thousands.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The character with value 3, not the digit '3', asks for groups of three.
  std::string do_grouping() const override { return "\3"; }
};

// Called while a comma locale is active. The expectations are not fatal, so after a mismatch
// control still returns to the caller, which then restores the locale.
void ExpectLocaleFreeTexts() {
  const TFormatSettings inv = TFormatSettings::Invariant();
  EXPECT_EQ(FloatToStr(1234.5, inv), "1234.5");
  EXPECT_EQ(FloatToStr(1.5e-9, inv), "1.5E-9");
  EXPECT_EQ(StrToFloat("1234.5", inv), 1234.5);
  // The locale's comma must not make this text readable; the settings alone decide.
  EXPECT_EQ(StrToFloatDef("1,5", 7, inv), 7);
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, inv), "1,234.50");
  // No settings are passed here, and a stream using CommaPunct would write "1.234.567".
  EXPECT_EQ(IntToStr(1234567), "1234567");
}

TEST(ZQFormat, SameTextsUnderACommaCppLocale) {
  // The locale takes ownership of the facet, so nothing deletes it here. A locale built this way
  // has no name, so it is not passed on to the C library as a named one would be; the next test
  // covers that side.
  std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  ExpectLocaleFreeTexts();
  std::locale::global(old);
}

TEST(ZQFormat, SameTextsUnderAGermanProcessLocale) {
  // Copied into a string because a later setlocale call may overwrite the returned buffer.
  std::string old = std::setlocale(LC_ALL, nullptr);
  // Systems spell the name differently. A failed call returns null and changes nothing, so
  // skipping leaves no locale to restore.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  // Confirms that the comma is in force; otherwise the checks would pass without proving anything.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  ExpectLocaleFreeTexts();
  std::setlocale(LC_ALL, old.c_str());
}

}  // namespace
}  // namespace zq
