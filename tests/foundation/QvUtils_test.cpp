/*
 * Tests the general helpers: number texts with a fixed decimal point, rounding, arrays stored as
 * delimited text, token editing, long values split over several list lines, date arithmetic and
 * currency masks. Most tests are tables whose rows pin down the edge cases, and an expected value
 * is often the rule itself, such as -1 for "not found". The process-wide FormatSettings is the
 * main shared state: the first test expects its start-up values, so tests that change it hold a
 * SettingsGuard. The locale tests likewise put the former locale back.
 */
#include "foundation/QvUtils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQText.h"

namespace zq {
namespace {

using namespace zq::literals;

// Restores the process-wide settings after a test that changes them.
class SettingsGuard {
public:
  // Copies the whole settings record, so a test may change several fields and still leave no
  // trace, even when a check ends it early.
  SettingsGuard() : saved_(FormatSettings) {}
  ~SettingsGuard() { FormatSettings = saved_; }

private:
  TFormatSettings saved_;
};

// Reads the settings as start-up left them, so it holds only while other tests restore what they
// change.
TEST(QvUtils, StartUpFixesTheProcessWideSettings) {
  EXPECT_EQ(FormatSettings.CurrencyString, "$");
  EXPECT_EQ(FormatSettings.CurrencyFormat, 0);
  EXPECT_EQ(FormatSettings.NegCurrFormat, 0);
  EXPECT_EQ(FormatSettings.ThousandSeparator, ',');
  EXPECT_EQ(FormatSettings.DecimalSeparator, '.');
  EXPECT_EQ(FormatSettings.ShortDateFormat, "MM/dd/yyyy");
  EXPECT_EQ(ShortDateMask, "mm/dd/yyyy");
  EXPECT_EQ(GetShortDateMask(), "mm/dd/yyyy");
  EXPECT_EQ(CurrencyMaskWhole, "$,0;($,0);$0");
  EXPECT_EQ(DotFormatSettings.DecimalSeparator, '.');
  EXPECT_FALSE(DebugLogOn);
  // The mask has three parts for positive, negative and zero values; a negative amount takes the
  // second, which shows brackets in place of a minus sign.
  EXPECT_EQ(FormatFloat(CurrencyMaskWhole, -1234.4), "($1,234)");
  EXPECT_EQ(FormatFloat(CurrencyMaskWhole, 1234567.5), "$1,234,568");
  EXPECT_EQ(DateToStr(EncodeDate(2024, 5, 13)), "05/13/2024");
}

// Swaps the two separators, the worst case for a stored number: "1234.5" must still read as
// 1234.5, and "1,5" must be refused and give the default 7.
TEST(QvUtils, DotTextsIgnoreTheProcessWideSettings) {
  SettingsGuard guard;
  FormatSettings.DecimalSeparator = ',';
  FormatSettings.ThousandSeparator = '.';
  EXPECT_EQ(FloatToStrDot(1234.5), "1234.5");
  EXPECT_EQ(StrToFloatDefDot("1234.5", 0), 1234.5);
  EXPECT_EQ(StrToFloatDefDot("1,5", 7), 7);
}

// Texts keep 15 significant digits and switch to an exponent for very large or small values, as
// 1e20 gives "1E20".
TEST(QvUtils, FloatToStrDotAndBack) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},         {100, "100"},          {-0.5, "-0.5"},
      {0, "0"},             {1e20, "1E20"},        {2.5e-8, "2.5E-8"},
      {45425.75, "45425.75"}, {1.0 / 3, "0.333333333333333"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatToStrDot(c.value), c.text);
    // Compares texts and not doubles: one third is cut to 15 digits, so the value read back is not
    // the same double, yet it must produce the same text again.
    EXPECT_EQ(FloatToStrDot(StrToFloatDot(c.text)), c.text);
  }
  struct Read {
    const char* text;
    double value;
  } reads[] = {
      {"1.5", 1.5}, {"1,5", 7}, {"", 7}, {" 2 ", 2}, {"-3e2", -300}, {"1e999", 7}, {"abc", 7}, {"1.5.", 7},
  };
  // The default is 7, a value that no valid row yields. Spaces around the number are accepted,
  // while an overflow such as "1e999" counts as unreadable and gives the default.
  for (const Read& r : reads) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(StrToFloatDefDot(r.text, 7), r.value);
  }
  EXPECT_THROW(StrToFloatDot("1,5"), EConvertError);
  EXPECT_THROW(StrToFloatDot(""), EConvertError);
}

// A C++ locale with comma and dot exchanged, built here so that the test needs no locale installed
// on the machine. The "\3" asks for groups of three digits.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// Holds the checks that must come out the same under any locale; the two tests below run it with
// the C++ locale and the C locale changed in turn.
void ExpectDotTexts() {
  EXPECT_EQ(FloatToStrDot(0.1), "0.1");
  EXPECT_EQ(FloatToStrDot(100), "100");
  EXPECT_EQ(FloatToStrDot(-1234.25), "-1234.25");
  EXPECT_EQ(StrToFloatDefDot("1.5", 7), 1.5);
  EXPECT_EQ(StrToFloatDefDot("1,5", 7), 7);
  EXPECT_EQ(DblArrayToStr({1.5, -0.25}, '|'), "|2|1.5|-0.25");
  EXPECT_EQ(FormatFloat(CurrencyMaskWhole, 1234.5), "$1,235");
}

TEST(QvUtils, DotTextsUnderACommaCppLocale) {
  // The new locale takes ownership of the facet, so it is not deleted here.
  std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  ExpectDotTexts();
  std::locale::global(old);
}

TEST(QvUtils, DotTextsUnderAGermanProcessLocale) {
  // The returned text may be overwritten by the next setlocale call, so it is copied into a string
  // before the locale changes.
  std::string old = std::setlocale(LC_ALL, nullptr);
  // Systems spell the name of this encoding in two ways; the test is skipped only when neither is
  // installed.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  // Without this check the test could pass under a locale that still uses a dot, and so prove
  // nothing.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  ExpectDotTexts();
  std::setlocale(LC_ALL, old.c_str());
}

// ByteToStr keeps the low eight bits: 300 - 256 = 44, and -1 becomes 255. Zero padding goes in
// front of the sign, so -5 at width 4 is "00-5", and a longer number is not cut. For
// AppendIntOrText the number 0 means "use the text instead".
TEST(QvUtils, SmallNumberTexts) {
  EXPECT_EQ(ByteToStr(300), "44");
  EXPECT_EQ(ByteToStr(-1), "255");
  EXPECT_EQ(IntToStrZeroPad(7, 3), "007");
  EXPECT_EQ(IntToStrZeroPad(1234, 3), "1234");
  EXPECT_EQ(IntToStrZeroPad(-5, 4), "00-5");
  EXPECT_EQ(AppendIntOrText("Plan", 3, "New"), "Plan3");
  EXPECT_EQ(AppendIntOrText("Plan", 0, "New"), "PlanNew");
}

TEST(QvUtils, Rounding) {
  struct Case {
    double value;
    int decimals;
    double toDecimals, halfUp;
  } cases[] = {
      {1.25, 1, 1.2, 1.3},  {1.35, 1, 1.3, 1.4},   // the product is rounded to a double first
      {2.5, 0, 2, 3},       {-2.5, 0, -2, -2},     {3.5, 0, 3, 4},
      {2.6, 0, 3, 3},       {-2.6, 0, -3, -3},     {0.125, 2, 0.12, 0.13},
      {1.005, 2, 1, 1},     // 1.005 x 100 is 100.49999999999999
      {123.456, -1, 120, 120}, {125, -1, 120, 130}, {0, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " at " << c.decimals);
    EXPECT_EQ(RoundToDecimals(c.value, c.decimals), c.toDecimals);
    EXPECT_EQ(RoundToDecimalsHalfUp(c.value, c.decimals), c.halfUp);
  }
  struct Whole {
    double value, result;
  } wholes[] = {{2.5, 3}, {-2.5, -2}, {-1.5, -2}, {0.5, 1}, {1.5, 2}, {1.4, 1}, {-0.5, 0}, {4.5, 5}};
  for (const Whole& w : wholes) {
    SCOPED_TRACE(w.value);
    EXPECT_EQ(RoundHalfUp(w.value), w.result);
  }
}

// Zero serves as the "nothing found" answer of MinPositiveValue, so a 0 in the list is not counted
// as positive. IsBetween leaves out both bounds, whereas ClampInt accepts them.
TEST(QvUtils, SmallNumericRoutines) {
  EXPECT_EQ(MaxZero(-1.5), 0);
  EXPECT_EQ(MaxZero(2.5), 2.5);
  EXPECT_EQ(MaxZeroInt(-3), 0);
  EXPECT_EQ(MinZero(2.5), 0);
  EXPECT_EQ(MinZero(-2.5), -2.5);
  EXPECT_EQ(MinPositiveValue({-1, 0, 3, 2, 5}), 2);
  EXPECT_EQ(MinPositiveValue({-1, 0}), 0);
  EXPECT_EQ(MinPositiveValue(std::vector<double>{}), 0);
  EXPECT_EQ(SumDbl({1.5, 2.5, -1}), 3);
  struct Clamp {
    int x, low, high, result;
  } clamps[] = {{5, 1, 10, 5}, {-5, 1, 10, 1}, {50, 1, 10, 10}, {1, 1, 10, 1}};
  for (const Clamp& c : clamps) {
    int x = c.x;
    ClampInt(x, c.low, c.high);
    EXPECT_EQ(x, c.result) << c.x;
  }
  EXPECT_TRUE(IsBetween(6, 5, 10));
  EXPECT_FALSE(IsBetween(5, 5, 10));
  EXPECT_FALSE(IsBetween(10, 5, 10));
  // Both end years count, so 2020 to 2022 is three steps: 100 x 1.1 x 1.1 x 1.1 = 133.1. An end
  // year before the start leaves the value alone, and equal years still make one step.
  EXPECT_DOUBLE_EQ(GrowByRate(2020, 2022, 100, 0.1), 133.1);
  EXPECT_EQ(GrowByRate(2022, 2021, 100, 0.1), 100);
  EXPECT_EQ(GrowByRate(2020, 2020, 100, 0.5), 150);
  // A step that would reach the largest double is skipped; the value stays finite.
  const double big = std::numeric_limits<double>::max() / 4;
  // Starting from a quarter of the largest double, the first doubling gives a half; the second and
  // third would reach the limit and are skipped, so the result is big x 2.
  EXPECT_EQ(GrowByRate(1, 3, big, 1.0), big * 2);
}

// The text begins with its own delimiter, followed by the count and the elements, so the reader
// learns the delimiter from the first character: ";2;5;7" is two elements split by ";". The count
// decides the length, and missing or unreadable elements become 0.
TEST(QvUtils, IntegerAndDoubleArrays) {
  EXPECT_EQ(IntArrayToStr({5, 7}, ';'), ";2;5;7");
  EXPECT_EQ(IntArrayToStr({}, ','), ",0");
  struct Case {
    const char* text;
    std::vector<std::int32_t> values;
  } cases[] = {
      {";2;5;7", {5, 7}},
      {"", {}},
      {",0", {}},
      {",x,1", {}},           // bad count
      {";3;1", {1, 0, 0}},    // missing elements read as 0
      {"|2|a|-4", {0, -4}},   // bad element reads as 0
      {",1,9,8", {9}},        // extra tokens ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The vector starts with other contents to show that reading replaces them and does not
    // append.
    std::vector<std::int32_t> v = {42, 43, 44, 45};
    StrToIntArray(c.text, v);
    EXPECT_EQ(v, c.values);
  }
  std::vector<std::int32_t> v;
  // An unreadable count gives an empty array, but a count that is a number and out of range raises
  // an error, before a huge array could be allocated.
  EXPECT_THROW(StrToIntArray(",-1", v), ERangeError);
  EXPECT_THROW(StrToIntArray(",2000000000", v), ERangeError);

  std::vector<double> d;
  StrToDblArray(DblArrayToStr({1.5, -0.25, 1e-9}, '|'), d);
  EXPECT_EQ(d, (std::vector<double>{1.5, -0.25, 1e-9}));
  StrToDblArray(";3;1.5;x", d);
  EXPECT_EQ(d, (std::vector<double>{1.5, 0, 0}));
}

// Searches return the first position or -1 and compare exactly: 0.1 + 0.2 is slightly more than
// 0.3 in a double and is not found, and "b" does not match "B".
TEST(QvUtils, ArraySearchesAndEdits) {
  EXPECT_EQ(IndexOfInt({4, 5, 4}, 4), 0);
  EXPECT_EQ(IndexOfInt({4, 5}, 6), -1);
  EXPECT_EQ(IndexOfDbl({0.1, 0.3}, 0.1 + 0.2), -1);  // exact equality
  EXPECT_EQ(IndexOfDbl({0.1, 0.3}, 0.3), 1);
  EXPECT_EQ(IndexOfStr({"a", "B"}, "b"), -1);
  EXPECT_EQ(IndexOfStr({"a", "B"}, "B"), 1);
  std::vector<std::string> strs = {"x", "y"};
  EXPECT_EQ(IndexOfStr(strs, "y"), 1);

  // Element 0 belongs to the base year 2020, so 2021 reads element 1. Outside the range the answer
  // is -1, or the nearest end when clamping is on; an empty array gives -1 either way. A stored -1
  // could not be told from "no value".
  const std::vector<double> byYear = {10, 20, 30};
  struct Case {
    int year;
    bool clamp;
    double value;
  } cases[] = {{2021, false, 20}, {2020, false, 10}, {2022, true, 30}, {2019, false, -1},
               {2019, true, 10},  {2025, false, -1}, {2025, true, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << " clamp " << c.clamp);
    EXPECT_EQ(ValueByYear(byYear, 2020, c.year, c.clamp), c.value);
  }
  EXPECT_EQ(ValueByYear(std::vector<double>{}, 2020, 2020, true), -1);
  EXPECT_EQ(ValueByYear({5}, 2020, 2030, true), 5);

  std::vector<double> d = {1, 2};
  SetDblArrayLength(d, 4);
  EXPECT_EQ(d, (std::vector<double>{1, 2, 0, 0}));
  SetDblArrayLengthFill(d, 5, 9);
  EXPECT_EQ(d, (std::vector<double>{1, 2, 0, 0, 9}));
  // The fill value matters only when the array grows; shrinking just cuts the end off.
  SetDblArrayLengthFill(d, 2, 9);
  EXPECT_EQ(d, (std::vector<double>{1, 2}));
  EXPECT_THROW(SetDblArrayLength(d, -1), ERangeError);

  std::vector<std::int32_t> ints;
  AppendInt(ints, 1);
  AppendInt(ints, 2);
  AppendInt(ints, 3);
  // Indexes outside the array are ignored without an error. Index 3 is the position just past the
  // last element, the likeliest slip.
  for (int bad : {-1, 3, 100}) DeleteIntAt(ints, bad);
  EXPECT_EQ(ints, (std::vector<std::int32_t>{1, 2, 3}));
  DeleteIntAt(ints, 1);
  EXPECT_EQ(ints, (std::vector<std::int32_t>{1, 3}));
  std::vector<std::uint32_t> cards;
  AppendCardinal(cards, 0xFFFFFFFFu);
  DeleteCardinalAt(cards, 0);
  EXPECT_TRUE(cards.empty());
  std::vector<std::string> texts;
  AppendStrItem(texts, "a");
  AppendStrItem(texts, "b");
  DeleteStrAt(texts, 0);
  EXPECT_EQ(texts, (std::vector<std::string>{"b"}));
}

// Runs of spaces, tabs and line ends become one space, and both ends are trimmed.
TEST(QvUtils, Texts) {
  struct Case {
    const char* text;
    const char* collapsed;
  } cases[] = {
      {" a\t\tb\n", "a b"},
      {"", ""},
      {" \r\n\t ", ""},
      {"one  two   three", "one two three"},
      {"x\x01", "x"},  // the right end is trimmed of control characters too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CollapseSpaces(c.text), c.collapsed);
  }
  // The first candidate in list order that occurs in the text wins, so "ell" comes before "hel".
  // The empty candidate is passed over, although it would match any text, and case must agree.
  EXPECT_EQ(FindContainedStr({"", "zz", "ell", "hel"}, "hello"), "ell");
  EXPECT_EQ(FindContainedStr({"", "Hel"}, "hello"), "");

  TStringList list;
  list.Add("keep");
  // Chunks are added after what the list already holds, and the last one may be shorter. Empty
  // text adds no chunk, so the count stays at 4; a chunk size of 0 is refused, as it would never
  // use up the text.
  SplitIntoChunks("abcdefg", 3, list);
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"keep", "abc", "def", "g"}));
  SplitIntoChunks("", 3, list);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_THROW(SplitIntoChunks("abc", 0, list), ERangeError);
}

// A long value is cut into pieces under the names Note, Note1, Note2 and so on. With this name a
// piece holds 249 characters, so 600 become 249 + 249 + 102. The stale Note3 planted at the start
// must disappear, or reading would append it to the new value.
TEST(QvUtils, LongValuesOverSeveralLines) {
  TStringList props;
  props.Add("Other=1");
  props.Add("Note3=left over");
  std::string value;
  for (int i = 0; i < 600; ++i) value.push_back(char('a' + i % 26));
  SetLongStrValue(props, "Note", value);
  EXPECT_EQ(props.Values("Note"), value.substr(0, 249));
  EXPECT_EQ(props.Values("Note1"), value.substr(249, 249));
  EXPECT_EQ(props.Values("Note2"), value.substr(498));
  EXPECT_EQ(props.IndexOfName("Note3"), -1);
  EXPECT_EQ(props.Values("Other"), "1");
  EXPECT_EQ(("Note=" + props.Values("Note")).size(), 254u);
  EXPECT_EQ(GetLongStrValue(props, "Note"), value);

  // A gap reads as empty; the value goes on with the later pieces.
  TStringList gap;
  gap.Add("K=ab");
  gap.Add("K2=cd");
  EXPECT_EQ(GetLongStrValue(gap, "K"), "abcd");

  // Non-ASCII bytes are single characters.
  SetLongStrValue(props, "Note", "Québec"_cp);
  EXPECT_EQ(GetLongStrValue(props, "Note"), "Québec"_cp);
  EXPECT_EQ(props.IndexOfName("Note1"), -1);

  SetLongStrValue(props, "Note", "");
  // An empty value removes the line altogether. The count of 1 shows that just "Other" is left and
  // no numbered piece was forgotten.
  EXPECT_EQ(props.IndexOfName("Note"), -1);
  EXPECT_EQ(props.Count(), 1);

  // More than 41 pieces: nothing is lost, and a shorter value later removes the extra lines.
  const std::string huge(250 * 45, 'z');
  SetLongStrValue(props, "N", huge);
  // Names count up from N, so an existing N44 means at least 45 lines were written.
  EXPECT_GE(props.IndexOfName("N44"), 0);
  EXPECT_EQ(GetLongStrValue(props, "N"), huge);
  SetLongStrValue(props, "N", "short");
  EXPECT_EQ(props.Count(), 2);
  EXPECT_EQ(GetLongStrValue(props, "N"), "short");

  // The first line above was 254 characters long; a name of 253 with its "=" fills that alone and
  // leaves no room for a piece.
  EXPECT_THROW(SetLongStrValue(props, std::string(253, 'n'), "x"), ERangeError);
}

// ExtractToken returns the text before the first delimiter and removes both from its argument. The
// rest is empty for "abc" as well as for "a,", so a caller that loops until nothing is left does
// not see a final empty token. An empty delimiter matches nowhere, and the whole text is the
// token.
TEST(QvUtils, ExtractTokens) {
  struct Case {
    const char* text;
    const char* delim;
    const char* token;
    const char* rest;
  } cases[] = {
      {"abc", ",", "abc", ""},       {"a::b::c", "::", "a", "b::c"}, {"a,b", ",", "a", "b"},
      {",b", ",", "", "b"},          {"a,", ",", "a", ""},           {"", ",", "", ""},
      {"a,b", "", "a,b", ""},        {"aXb", "x", "aXb", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.delim);
    std::string s = c.text;
    EXPECT_EQ(ExtractToken(s, c.delim), c.token);
    EXPECT_EQ(s, c.rest);
    // The first call has used up s, so it is filled again before the second routine gets the same
    // input.
    s = c.text;
    EXPECT_EQ(ExtractTokenA(s, c.delim), c.token);
  }
  struct Last {
    const char* text;
    const char* token;
    const char* rest;
  } lasts[] = {{"a,b,c", "c", "a,b"}, {"abc", "abc", ""}, {"a,b,", "", "a,b"}};
  for (const Last& c : lasts) {
    SCOPED_TRACE(c.text);
    std::string s = c.text;
    // Works from the right end: the text after the last delimiter is the token, which is empty for
    // "a,b,".
    EXPECT_EQ(ExtractLastToken(s, ","), c.token);
    EXPECT_EQ(s, c.rest);
  }
}

// Tokens are numbered from 1. A number out of range gives the empty text, the same answer as for a
// token that is empty, so the result alone does not tell whether the token exists.
TEST(QvUtils, ReadTokens) {
  struct Case {
    const char* text;
    int n;
    const char* token;
  } cases[] = {
      {"a,b,c", 2, "b"}, {"a,b,c", 4, ""}, {"a,b,c", 0, ""}, {"a,b,c", -1, ""}, {"", 1, ""},
      {"", 0, ""},       {"a,,b", 2, ""},  {"a,,b", 3, "b"}, {"a,b,", 3, ""},   {",a", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " #" << c.n);
    EXPECT_EQ(GetNthToken(c.text, ",", c.n), c.token);
  }
  EXPECT_EQ(GetNthToken("a::b::c", "::", 3), "c");
  EXPECT_EQ(GetNthToken("a::b::c", "::", 2), "b");
  // Without a delimiter the whole text is the one token.
  EXPECT_EQ(GetNthToken("a,b", "", 1), "a,b");
  EXPECT_EQ(GetNthToken("a,b", "", 2), "");

  // CountTokens leaves out empty tokens, but GetNthToken and TokenIndex number them: in "a,,b" the
  // empty token is 2 and "b" is 3. The count is therefore no upper limit for a loop over token
  // numbers.
  EXPECT_EQ(CountTokens(",a,,b,", ","), 2);
  EXPECT_EQ(CountTokens("", ","), 0);
  EXPECT_EQ(CountTokens("abc", ","), 1);
  EXPECT_EQ(TokenIndex("a,b,a", ",", "a"), 1);
  EXPECT_EQ(TokenIndex("a,b,a", ",", "A"), -1);
  EXPECT_EQ(TokenIndex("a,,b", ",", ""), 2);
  EXPECT_EQ(TokenIndex("", ",", ""), -1);

  // Copies count tokens from the given first one, with the delimiters between them. A range that
  // runs past the end yields what is there, without padding.
  struct Copy {
    const char* text;
    int first, count;
    const char* result;
  } copies[] = {
      {"a,b,c,d", 2, 2, "b,c"}, {"a,b,c,d", 3, 5, "c,d"}, {"a,b,c", 1, 1, "a"},
      {"a,b,c", 4, 2, ""},      {"a,b,c", 2, 0, ""},      {"a,,c", 1, 3, "a,,c"},
      {"", 1, 2, ""},
  };
  for (const Copy& c : copies) {
    SCOPED_TRACE(testing::Message() << c.text << " " << c.first << "+" << c.count);
    EXPECT_EQ(CopyTokens(c.text, ",", c.first, c.count), c.result);
  }
}

// Setting or inserting past the end first adds the missing tokens as empty ones: "a" with token 3
// set to "x" becomes "a,,x". Number 0 is ignored by both, whereas deletion treats it as the first
// token. Deleting token 5 of "a,b,c" pads to five tokens and drops the last, which leaves
// "a,b,c,".
TEST(QvUtils, ChangeTokens) {
  enum Op { Set, Insert, Del };
  struct Case {
    Op op;
    const char* text;
    const char* value;
    int n;
    const char* result;
  } cases[] = {
      {Set, "", "x", 2, ",x"},          {Set, "", "x", 0, ""},          {Set, "a,b", "x", 0, "a,b"},
      {Set, "a", "x", 3, "a,,x"},       {Set, "a,b,c", "x", 2, "a,x,c"}, {Set, "a,b,", "x", 2, "a,x"},
      {Set, "a,b,c", "x", 1, "x,b,c"},  {Set, "", "x", 1, "x"},
      {Insert, "a,b,c", "x", 2, "a,x,b,c"}, {Insert, "a,b", "x", 1, "x,a,b"},
      {Insert, "a", "x", 3, "a,,x"},    {Insert, "a,b", "x", 0, "a,b"},
      {Del, "a,b,c", "", 2, "a,c"},     {Del, "a,b,c", "", 3, "a,b"},   {Del, "a,b,c", "", 1, "b,c"},
      {Del, "a,b,c", "", 0, "b,c"},     {Del, ",b,c", "", 3, "b"},      {Del, "a,b,c", "", 5, "a,b,c,"},  // missing tokens are appended empty
      {Del, "", "", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.op << " " << c.text << " #" << c.n);
    std::string s = c.text;
    if (c.op == Set) SetNthToken(s, ",", c.value, c.n);
    if (c.op == Insert) InsertNthToken(s, ",", c.value, c.n);
    if (c.op == Del) DeleteNthToken(s, ",", c.n);
    EXPECT_EQ(s, c.result);
  }
  std::string s = "a::b";
  SetNthToken(s, "::", "x", 2);
  EXPECT_EQ(s, "a::x");

  // The first token goes in without a delimiter. An empty token still adds one through
  // AppendToken, so the text is "a|" after two calls; AppendNonEmptyToken skips the empty text and
  // then adds "|b".
  std::string t;
  AppendToken(t, "|", "a");
  AppendToken(t, "|", "");
  AppendNonEmptyToken(t, "|", "");
  AppendNonEmptyToken(t, "|", "b");
  EXPECT_EQ(t, "a||b");
}

// The February rows cover the century rule: 1900 is no leap year, while 2000, divisible by 400, is
// one.
TEST(QvUtils, DateArithmetic) {
  EXPECT_EQ(MonthDayCount(2024, 2), 29);
  EXPECT_EQ(MonthDayCount(2023, 2), 28);
  EXPECT_EQ(MonthDayCount(1900, 2), 28);
  EXPECT_EQ(MonthDayCount(2000, 2), 29);
  EXPECT_EQ(MonthDayCount(2023, 4), 30);
  EXPECT_EQ(MonthDayCount(2023, 12), 31);
  EXPECT_THROW(MonthDayCount(2023, 13), ERangeError);

  // When the day difference is negative, a month is given back as the length of the earlier date's
  // month. From 15 January to 10 March the days are 10 - 15 = -5, plus the 31 of January gives 26,
  // and the months drop from 2 to 1. Time of day is ignored.
  struct Diff {
    TDateTime a, b;
    int years, months, days;
  } diffs[] = {
      {EncodeDate(2023, 1, 31), EncodeDate(2023, 3, 1), 0, 1, 1},
      {EncodeDate(2023, 3, 1), EncodeDate(2023, 1, 31), 0, 1, 1},  // order does not matter
      {EncodeDate(2024, 5, 13), EncodeDate(2024, 5, 13), 0, 0, 0},
      {EncodeDate(2000, 1, 15), EncodeDate(2024, 3, 10), 24, 1, 26},
      {EncodeDate(2020, 2, 29), EncodeDate(2021, 2, 28), 0, 11, 28},
      {EncodeDate(2020, 12, 31), EncodeDate(2021, 1, 1), 0, 0, 1},
      {EncodeDate(2020, 6, 15), EncodeDate(2023, 6, 15) + 0.9, 3, 0, 0},
  };
  for (const Diff& c : diffs) {
    SCOPED_TRACE(testing::Message() << c.a << " to " << c.b);
    // The outputs start at 99, so an expected 0 passes only when the routine has written it.
    std::uint16_t d = 99, m = 99, y = 99;
    DateDiffYMD(c.a, c.b, d, m, y);
    EXPECT_EQ(y, c.years);
    EXPECT_EQ(m, c.months);
    EXPECT_EQ(d, c.days);
  }

  // Moves the third date by the calendar distance between the first two, and drops its time of
  // day.
  EXPECT_EQ(AddDateDiff(EncodeDate(2020, 1, 1), EncodeDate(2021, 3, 15), EncodeDate(2022, 1, 31) + 0.75),
            EncodeDate(2023, 4, 14));  // 14 months to 31 March 2023, then 14 days
  // With the first two dates exchanged the move goes backwards, again months before days: 14
  // months before 14 April 2023 is 14 February 2022, and 14 days before that is 31 January.
  EXPECT_EQ(AddDateDiff(EncodeDate(2021, 3, 15), EncodeDate(2020, 1, 1), EncodeDate(2023, 4, 14)),
            EncodeDate(2022, 1, 31));
  EXPECT_EQ(AddDateDiff(EncodeDate(2020, 1, 1), EncodeDate(2020, 1, 1), EncodeDate(2022, 1, 31)),
            EncodeDate(2022, 1, 31));

  // A 29 February moves to 1 March in a year without one, not back to the 28th, and the time of
  // day is dropped.
  EXPECT_EQ(DateInYear(2023, EncodeDate(2020, 2, 29)), EncodeDate(2023, 3, 1));
  EXPECT_EQ(DateInYear(2024, EncodeDate(2020, 2, 29)), EncodeDate(2024, 2, 29));
  EXPECT_EQ(DateInYear(2023, EncodeDate(2020, 7, 15) + 0.5), EncodeDate(2023, 7, 15));

  // A day that does not exist in the month becomes the 28th, which every month has, and not the
  // month's last day: 31 April gives 28 April. Only the day is repaired; a bad month or year still
  // raises an error.
  struct Safe {
    int y, m, d;
    TDateTime date;
  } safes[] = {
      {2023, 4, 31, EncodeDate(2023, 4, 28)}, {2023, 2, 29, EncodeDate(2023, 2, 28)},
      {2024, 2, 29, EncodeDate(2024, 2, 29)}, {2023, 1, 0, EncodeDate(2023, 1, 28)},
      {2023, 1, 31, EncodeDate(2023, 1, 31)},
  };
  for (const Safe& c : safes) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    EXPECT_EQ(EncodeDateSafe(c.y, c.m, c.d), c.date);
  }
  EXPECT_THROW(EncodeDateSafe(2023, 13, 1), EConvertError);
  EXPECT_THROW(EncodeDateSafe(2023, 0, 1), EConvertError);
  EXPECT_THROW(EncodeDateSafe(0, 1, 1), EConvertError);
}

TEST(QvUtils, CurrencyMasks) {
  SettingsGuard guard;
  // In a pattern "$" stands for the symbol and "1" for the number mask; everything else is kept as
  // written.
  EXPECT_EQ(ApplyCurrencyPattern("($ 1)", ",0.00", "kr"), "(kr ,0.00)");
  EXPECT_EQ(GetCurrencyMask(2, false), "$,0.00;($,0.00);$0");
  // Decimals beyond the second are optional "#" places, so 3 gives "0.00#". With the second
  // argument true all places are optional and the zero part is a lone "#".
  EXPECT_EQ(GetCurrencyMask(3, false), "$,0.00#;($,0.00#);$0");
  EXPECT_EQ(GetCurrencyMask(0, false), "$,0.;($,0.);$0");
  EXPECT_EQ(GetCurrencyMask(2, true), "$,#.##;($,#.##);#");
  EXPECT_EQ(FormatFloat(GetCurrencyMask(2, false), 1234.5), "$1,234.50");
  EXPECT_EQ(FormatFloat(GetCurrencyMask(2, false), -0.5), "($0.50)");
  EXPECT_EQ(FormatFloat(GetCurrencyMask(0, false), 7), "$7");
  EXPECT_EQ(FormatFloat(GetCurrencyMask(2, true), 1234.5), "$1,234.5");

  // Rows pair the two format numbers with a symbol. A dot or comma inside a symbol is quoted,
  // since the mask would otherwise take it for a separator: "R," becomes R','. Without a symbol
  // the negative part uses a plain minus, even where the format number asks for brackets.
  struct Case {
    int currencyFormat, negFormat;
    const char* symbol;
    const char* mask;
  } cases[] = {
      {0, 0, "$", "$,0;($,0);$0"},
      {1, 1, "$", ",0$;-$,0;,0"},  // WithZero false below: the zero part stays ZeroFormat
      {3, 8, "kr.", ",0 kr'.';-,0 kr'.';0 kr'.'"},
      {2, 15, "R,", "R',' ,0;(,0 R',');R',' 0"},
      {9, 16, "$", "$,0;-$,0;$0"},  // unknown formats: "$1" and "-$1"
      {0, 0, "", ",0;-,0;0"},       // no symbol: the plain formats
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    FormatSettings.CurrencyFormat = std::uint8_t(c.currencyFormat);
    FormatSettings.NegCurrFormat = std::uint8_t(c.negFormat);
    FormatSettings.CurrencyString = c.symbol;
    // The row with currency format 1 is the one that passes ",0" as its zero part and turns the
    // symbol off there; the others use "0" with the symbol.
    EXPECT_EQ(BuildCurrencyMask(",0", c.currencyFormat == 1 ? ",0" : "0", c.currencyFormat != 1), c.mask);
  }
  FormatSettings.CurrencyFormat = 3;
  FormatSettings.NegCurrFormat = 8;
  FormatSettings.CurrencyString = "€"_cp;
  // Formats a real amount with the symbol behind it, to show that the mask works in FormatFloat
  // and not just as text.
  EXPECT_EQ(FormatFloat(BuildCurrencyMask(",0.00", "0", true), -1234.5), "-1,234.50 €"_cp);
}

}  // namespace
}  // namespace zq
