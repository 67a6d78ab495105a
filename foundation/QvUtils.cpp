/*
 * Helper functions for number text, rounding, arrays written as text, delimited tokens, dates and
 * currency masks, resting on two process-wide format settings that InitQvUtils fills.
 * FormatSettings drives the date and currency masks, so those functions give results that depend
 * on its current state, while DotFormatSettings serves the number conversions that must use a
 * decimal point. The array readers and most token functions take text apart by repeatedly cutting
 * the first token off a working copy. Start-up has to run before the masks and the dot conversions
 * are used, and DoneQvUtils puts both settings back to the user's defaults.
 */
#include "foundation/QvUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/ZQException.h"

namespace zq {

// The user's settings with "." forced as decimal separator. The value is set by InitQvUtils and
// again by DoneQvUtils, so conversions made after shutdown still use the point.
TFormatSettings DotFormatSettings;
std::string ShortDateMask;
std::string CurrencyMaskWhole;

// The order matters: GetShortDateMask reads FormatSettings, so the mask is taken after the
// invariant settings are in place, and the currency mask is built last because it reads the
// currency fields assigned just before it.
void InitQvUtils() {
  DebugLogOn = false;
  DotFormatSettings = TFormatSettings::UserDefault();
  DotFormatSettings.DecimalSeparator = '.';
  FormatSettings = TFormatSettings::Invariant();
  ShortDateMask = GetShortDateMask();
  {
    // The first "mmm" is shortened so that the month is shown as a number: "dd/mmm/yyyy" becomes
    // "dd/mm/yyyy". The position found in the lower-case copy fits the mask itself because both
    // have the same length.
    std::string lower = LowerCase(ShortDateMask);
    std::size_t p = lower.find("mmm");
    if (p != std::string::npos) ShortDateMask.replace(p, 3, "mm");
  }
  FormatSettings.CurrencyString = "$";
  FormatSettings.CurrencyFormat = 0;
  FormatSettings.NegCurrFormat = 0;
  FormatSettings.ThousandSeparator = ',';
  FormatSettings.DecimalSeparator = '.';
  // With the settings above this gives "$,0;($,0);$0": pattern 0 is "$1" for positive values and
  // zero, and "($1)" for negative ones.
  CurrencyMaskWhole = BuildCurrencyMask(",0", "0", true);
}

void DoneQvUtils() {
  CurrencyMaskWhole.clear();
  ShortDateMask.clear();
  FormatSettings = TFormatSettings::UserDefault();
  DotFormatSettings = TFormatSettings::UserDefault();
  DotFormatSettings.DecimalSeparator = '.';
}

// ---------------------------------------------------------------- numbers as text

std::string FloatToStrDot(double Value) { return FloatToStr(Value, DotFormatSettings); }

double StrToFloatDot(std::string_view Text) { return StrToFloat(Text, DotFormatSettings); }

double StrToFloatDefDot(std::string_view Text, double Default) {
  return StrToFloatDef(Text, Default, DotFormatSettings);
}

// Keeps the low eight bits only, so 256 gives "0" and -1 gives "255".
std::string ByteToStr(int Value) { return IntToStr(Value & 255); }

// Pads on the left, so 7 with Width 3 gives "007"; a text already as long as Width is returned
// whole, never cut.
std::string IntToStrZeroPad(int Value, int Width) {
  std::string s = IntToStr(Value);
  if (int(s.size()) < Width) s.insert(0, std::size_t(Width) - s.size(), '0');
  return s;
}

// Zero counts as "no number" and selects Fallback, so a real 0 cannot be shown through this
// function.
std::string AppendIntOrText(std::string_view Prefix, int Value, std::string_view Fallback) {
  std::string s(Prefix);
  if (Value != 0)
    s += IntToStr(Value);
  else
    s += Fallback;
  return s;
}

// ---------------------------------------------------------------- rounding

namespace {

// Nearest whole number, exact halves to the even one (independent of the current rounding mode).
double RoundHalfEven(double x) {
  double r = std::round(x);  // halves away from zero
  // For an exact half, x / 2 ends in .25 or .75 and therefore rounds without a tie; doubling gives
  // the even neighbour. 2.5 goes through 1.25 and 1 to 2, and 3.5 through 1.75 and 2 to 4.
  if (std::fabs(x - std::trunc(x)) == 0.5) r = 2.0 * std::round(x / 2.0);
  return r;
}

// 10 to the power of Decimals, as std::pow gives it: the powers of the usual numbers of decimals
// are taken once, from std::pow itself.
double PowerOfTen(int Decimals) {
  // Built on the first call and covers exponents 0 to 22; negative or larger exponents call
  // std::pow each time.
  static const std::array<double, 23> kPowers = [] {
    std::array<double, 23> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = std::pow(10.0, int(i));
    return t;
  }();
  return Decimals >= 0 && std::size_t(Decimals) < kPowers.size() ? kPowers[std::size_t(Decimals)]
                                                                  : std::pow(10.0, Decimals);
}

double RoundWith(double Value, int Decimals, double (*roundFraction)(double)) {
  const double p = PowerOfTen(Decimals);
  const double a = Value * p;
  const double f = a - std::trunc(a);
  const double r = roundFraction(f);
  return ((a - f) + r) / p;
}

}  // namespace

// Only a fraction of exactly +0.5 takes the upward branch, so 2.5 gives 3. A negative half has the
// fraction -0.5 and goes to the even neighbour: -2.5 gives -2 and -3.5 gives -4.
double RoundHalfUp(double Value) {
  const double f = Value - std::trunc(Value);
  if (f == 0.5) return Value - f + 1;
  return RoundHalfEven(Value);
}

double RoundToDecimals(double Value, int Decimals) { return RoundWith(Value, Decimals, RoundHalfEven); }

double RoundToDecimalsHalfUp(double Value, int Decimals) { return RoundWith(Value, Decimals, RoundHalfUp); }

// A NaN fails the comparison and comes out as 0, here and in MinZero.
double MaxZero(double X) { return X >= 0 ? X : 0; }
int MaxZeroInt(int X) { return X >= 0 ? X : 0; }
double MinZero(double X) { return X <= 0 ? X : 0; }

// Zeros, negatives and NaNs are passed over, so {0, -3, 5, 2} gives 2. A result of 0 means that no
// positive value was found.
double MinPositiveValue(std::span<const double> Values) {
  double best = 0;
  bool found = false;
  for (double v : Values)
    if (v > 0 && (!found || v < best)) {
      best = v;
      found = true;
    }
  return best;
}

double MinPositiveValue(std::initializer_list<double> Values) {
  return MinPositiveValue(std::span<const double>(Values.begin(), Values.size()));
}

double SumDbl(std::span<const double> Values) {
  double s = 0;
  for (double v : Values) s += v;
  return s;
}

double SumDbl(std::initializer_list<double> Values) {
  return SumDbl(std::span<const double>(Values.begin(), Values.size()));
}

// Both bounds belong to the range, and X is changed in place.
void ClampInt(int& X, int Low, int High) {
  if (X < Low)
    X = Low;
  else if (X > High)
    X = High;
}

// Both bounds are excluded: 5 is not between 5 and 9.
bool IsBetween(int Value, int Low, int High) { return Low < Value && Value < High; }

// Applies the rate once for each year including both ends: 100 at 0.1 from 2020 to 2022 grows
// three times, to about 133.1.
double GrowByRate(int FirstYear, int LastYear, double Value, double Rate) {
  if (LastYear < FirstYear) return Value;
  const double maxDouble = std::numeric_limits<double>::max();
  for (long y = FirstYear; y <= LastYear; ++y) {
    double next = Value * (1 + Rate);
    // A step that would reach the largest double is not taken, so Value stays at its last smaller
    // amount instead of becoming infinite.
    if (!(next >= maxDouble)) Value = next;
  }
  return Value;
}

// ---------------------------------------------------------------- arrays

namespace {

template <class T, class Write>
std::string ArrayToStr(const std::vector<T>& values, char delimiter, Write write) {
  // The text starts with the delimiter itself, then the count, then the elements: {3, 7} with ","
  // gives ",2,3,7" and an empty array ",0". The leading character is what lets ReadArrayCount work
  // without being told the delimiter.
  std::string s(1, delimiter);
  s += IntToStr(std::int64_t(values.size()));
  for (const T& v : values) {
    s.push_back(delimiter);
    s += write(v);
  }
  return s;
}

// Reads the count of an array text and leaves the element tokens in rest.
std::size_t ReadArrayCount(std::string_view text, std::string& rest, std::string& delimiter) {
  delimiter = text.empty() ? std::string(",") : std::string(1, text[0]);
  rest = text.empty() ? std::string() : std::string(text.substr(1));
  int count = StrToIntDef(ExtractToken(rest, delimiter), 0);
  if (count < 0) throw ERangeError("Range check error: array length " + IntToStr(count));
  // The count comes from the text and sets the size of the allocation that follows, so it is
  // bounded first, by 1048576 or the length of the text, whichever is larger. It may still exceed
  // the number of elements present.
  const std::size_t limit = std::max<std::size_t>(std::size_t(1) << 20, text.size());
  if (std::size_t(count) > limit) throw ERangeError("Range check error: array length " + IntToStr(count));
  return std::size_t(count);
}

// Compares with ==, so doubles must match exactly and a NaN is never found.
template <class T>
int IndexOfSpan(std::span<const T> values, const T& value) {
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] == value) return int(i);
  return -1;
}

// An index outside the array is ignored, which lets callers pass on the -1 of a failed search.
template <class T>
void DeleteAt(std::vector<T>& values, int index) {
  if (index < 0 || std::size_t(index) >= values.size()) return;
  values.erase(values.begin() + index);
}

}  // namespace

std::string IntArrayToStr(const std::vector<std::int32_t>& Values, char Delimiter) {
  return ArrayToStr(Values, Delimiter, [](std::int32_t v) { return IntToStr(v); });
}

void StrToIntArray(std::string_view Text, std::vector<std::int32_t>& Values) {
  std::string rest, delimiter;
  std::size_t count = ReadArrayCount(Text, rest, delimiter);
  // Runs after the count has been accepted, so Values keeps its old content when ReadArrayCount
  // throws. Elements that are missing or are not numbers become 0.
  Values.assign(count, 0);
  for (std::size_t i = 0; i < count; ++i) Values[i] = StrToIntDef(ExtractToken(rest, delimiter), 0);
}

std::string DblArrayToStr(const std::vector<double>& Values, char Delimiter) {
  // Numbers are written with a decimal point in any locale, which keeps them apart from a ","
  // delimiter; "." itself cannot serve as Delimiter.
  return ArrayToStr(Values, Delimiter, [](double v) { return FloatToStrDot(v); });
}

void StrToDblArray(std::string_view Text, std::vector<double>& Values) {
  std::string rest, delimiter;
  std::size_t count = ReadArrayCount(Text, rest, delimiter);
  Values.assign(count, 0.0);
  for (std::size_t i = 0; i < count; ++i) Values[i] = StrToFloatDefDot(ExtractToken(rest, delimiter), 0);
}

int IndexOfInt(std::span<const std::int32_t> Values, std::int32_t Value) { return IndexOfSpan(Values, Value); }
int IndexOfInt(std::initializer_list<std::int32_t> Values, std::int32_t Value) {
  return IndexOfInt(std::span<const std::int32_t>(Values.begin(), Values.size()), Value);
}
int IndexOfDbl(std::span<const double> Values, double Value) { return IndexOfSpan(Values, Value); }
int IndexOfDbl(std::initializer_list<double> Values, double Value) {
  return IndexOfDbl(std::span<const double>(Values.begin(), Values.size()), Value);
}
int IndexOfStr(std::span<const std::string> Values, std::string_view Value) {
  for (std::size_t i = 0; i < Values.size(); ++i)
    if (Values[i] == Value) return int(i);
  return -1;
}
int IndexOfStr(std::initializer_list<std::string_view> Values, std::string_view Value) {
  int i = 0;
  for (std::string_view v : Values) {
    if (v == Value) return i;
    ++i;
  }
  return -1;
}

// -1 stands for "no value", and an empty array gives it even with Clamp. For {10, 20, 30} from
// 2020, the year 2021 gives 20, and 2025 gives 30 with Clamp and -1 without.
double ValueByYear(std::span<const double> Values, int FirstYear, int Year, bool Clamp) {
  if (Values.empty()) return -1;
  const long offset = long(Year) - long(FirstYear);
  if (offset >= 0 && offset < long(Values.size())) return Values[std::size_t(offset)];
  if (!Clamp) return -1;
  return offset < 0 ? Values.front() : Values.back();
}

double ValueByYear(std::initializer_list<double> Values, int FirstYear, int Year, bool Clamp) {
  return ValueByYear(std::span<const double>(Values.begin(), Values.size()), FirstYear, Year, Clamp);
}

void SetDblArrayLength(std::vector<double>& Values, int Count) {
  if (Count < 0) throw ERangeError("Range check error: array length " + IntToStr(Count));
  Values.resize(std::size_t(Count), 0.0);
}

// Fill goes only into elements added by growth; existing ones keep their values, and a smaller
// Count cuts the end off.
void SetDblArrayLengthFill(std::vector<double>& Values, int Count, double Fill) {
  if (Count < 0) throw ERangeError("Range check error: array length " + IntToStr(Count));
  if (std::size_t(Count) != Values.size()) Values.resize(std::size_t(Count), Fill);
}

void AppendInt(std::vector<std::int32_t>& Values, std::int32_t Value) { Values.push_back(Value); }
void AppendCardinal(std::vector<std::uint32_t>& Values, std::uint32_t Value) { Values.push_back(Value); }
void AppendStrItem(std::vector<std::string>& Values, const std::string& Value) { Values.push_back(Value); }
void DeleteIntAt(std::vector<std::int32_t>& Values, int Index) { DeleteAt(Values, Index); }
void DeleteCardinalAt(std::vector<std::uint32_t>& Values, int Index) { DeleteAt(Values, Index); }
void DeleteStrAt(std::vector<std::string>& Values, int Index) { DeleteAt(Values, Index); }

// ---------------------------------------------------------------- texts

std::string CollapseSpaces(std::string_view Text) {
  auto isSep = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::string out;
  std::size_t i = 0;
  while (i < Text.size()) {
    while (i < Text.size() && isSep(Text[i])) ++i;
    while (i < Text.size() && !isSep(Text[i])) out.push_back(Text[i++]);
    // Each run of separators leaves one blank: the first separator is replaced here and the rest
    // are skipped at the top of the next pass. Leading separators are skipped before anything is
    // written, and the blank left by trailing ones is removed by TrimRight.
    if (i < Text.size()) {
      out.push_back(' ');
      ++i;
    }
  }
  return TrimRight(out);
}

// The order of Values decides, not the position in Text. Empty entries are skipped because an
// empty string is found in every text.
std::string FindContainedStr(std::span<const std::string> Values, std::string_view Text) {
  for (const std::string& v : Values)
    if (!v.empty() && Text.find(v) != std::string_view::npos) return v;
  return {};
}

std::string FindContainedStr(std::initializer_list<std::string_view> Values, std::string_view Text) {
  for (std::string_view v : Values)
    if (!v.empty() && Text.find(v) != std::string_view::npos) return std::string(v);
  return {};
}

void SplitIntoChunks(std::string_view Text, int Size, TStringList& List) {
  // A size of 0 would never advance the loop below. Pieces are counted in bytes and the last may
  // be shorter: "abcde" by 2 gives "ab", "cd", "e". An empty Text adds nothing.
  if (Size < 1) throw ERangeError("SplitIntoChunks: the piece size must be at least 1");
  for (std::size_t p = 0; p < Text.size(); p += std::size_t(Size)) List.Add(std::string(Text.substr(p, std::size_t(Size))));
}

namespace {

constexpr int kLongValueKeys = 40;  // Name1 .. Name40 besides Name

std::string LongValueKey(std::string_view name, int k) {
  std::string key(name);
  if (k > 0) key += IntToStr(k);
  return key;
}

}  // namespace

// Spreads a value over the keys Name, Name1, Name2 and so on, so no other property in Props may
// use Name followed by a number. Value must not point into Props, because the old pieces are
// cleared before it is read.
void SetLongStrValue(TStringList& Props, std::string_view Name, std::string_view Value) {
  if (Name.size() >= 253)
    throw ERangeError("SetLongStrValue: the name \"" + std::string(Name) + "\" is too long");
  for (int k = 0; k <= kLongValueKeys; ++k) Props.SetValue(LongValueKey(Name, k), std::string());
  // Pieces beyond Name40 are written on (nothing is dropped); remove those of an earlier value.
  for (int k = kLongValueKeys + 1; Props.IndexOfName(LongValueKey(Name, k)) >= 0; ++k)
    Props.SetValue(LongValueKey(Name, k), std::string());
  // The name without its number and the piece together fill at most 253 bytes; the length check
  // above keeps this above zero, without which the loop would not end. For the name "Note" a piece
  // holds 249 bytes, so 600 bytes become pieces of 249, 249 and 102.
  const std::size_t len = 253 - Name.size();
  for (int k = 0; !Value.empty(); ++k) {
    std::string_view piece = Value.substr(0, len);
    Value.remove_prefix(piece.size());
    Props.SetValue(LongValueKey(Name, k), std::string(piece));
  }
}

std::string GetLongStrValue(const TStringList& Props, std::string_view Name) {
  std::string s;
  for (int k = 0; k <= kLongValueKeys; ++k) s += Props.Values(LongValueKey(Name, k));
  // Gaps among the first 41 keys do not stop the reading, but beyond Name40 the first missing key
  // ends it, matching the unbroken run that SetLongStrValue writes.
  for (int k = kLongValueKeys + 1;; ++k) {
    int i = Props.IndexOfName(LongValueKey(Name, k));
    if (i < 0) break;
    s += Props.ValueFromIndex(i);
  }
  return s;
}

// ---------------------------------------------------------------- tokens

std::string ExtractToken(std::string& S, std::string_view Delimiter) {
  // Cuts the first token and its delimiter off S. Without a delimiter in S, or with an empty
  // Delimiter, the whole of S is the token and S becomes empty. Loops that run until S is empty
  // therefore do not see an empty token at the very end: "a,b," yields "a" and "b".
  std::size_t p = Delimiter.empty() ? std::string::npos : S.find(Delimiter);
  std::string token;
  if (p == std::string::npos) {
    token.swap(S);
    S.clear();
  } else {
    token = S.substr(0, p);
    S.erase(0, p + Delimiter.size());
  }
  return token;
}

std::string ExtractTokenA(std::string& S, std::string_view Delimiter) { return ExtractToken(S, Delimiter); }

// The same cut as ExtractToken without copying; the token points into the caller's text and lives
// no longer than that text.
std::string_view ExtractTokenView(std::string_view& S, std::string_view Delimiter) {
  const std::size_t p = Delimiter.empty() ? std::string_view::npos : S.find(Delimiter);
  std::string_view token = S;
  if (p == std::string_view::npos) {
    S = {};
  } else {
    token = S.substr(0, p);
    S.remove_prefix(p + Delimiter.size());
  }
  return token;
}

// Tokens count from 1. If the text runs out first, N is still above 0 and the result is empty, as
// it is for N of 0 or less.
std::string GetNthToken(std::string_view S, std::string_view Delimiter, int N) {
  std::string_view rest = S, token;
  while (N > 0 && !rest.empty()) {
    token = ExtractTokenView(rest, Delimiter);
    --N;
  }
  return N == 0 ? std::string(token) : std::string();
}

std::string CopyTokens(std::string_view S, std::string_view Delimiter, int First, int Count) {
  std::string rest(S), result;
  if (Count <= 0) return result;
  // Records that a token was copied, since result may still be empty after an empty one. This
  // keeps empty tokens in place: the first two tokens of "a,,c" give "a,".
  bool any = false;
  const long last = long(First) + Count - 1;
  for (long i = 1; !rest.empty(); ++i) {
    std::string token = ExtractToken(rest, Delimiter);
    if (First <= i) {
      if (any) result.append(Delimiter);
      result += token;
      any = true;
    }
    if (i >= last) break;
  }
  return result;
}

// Cuts at the last delimiter and removes it too: "a.b.c" returns "c" and leaves "a.b". Without a
// delimiter, S is handed over whole and emptied.
std::string ExtractLastToken(std::string& S, std::string_view Delimiter) {
  std::size_t p = Delimiter.empty() ? std::string::npos : S.rfind(Delimiter);
  std::string token;
  if (p == std::string::npos) {
    token.swap(S);
    S.clear();
  } else {
    token = S.substr(p + Delimiter.size());
    S.erase(p);
  }
  return token;
}

// The delimiter depends on S alone, so an empty token appended to an empty S leaves no trace.
void AppendToken(std::string& S, std::string_view Delimiter, std::string_view Token) {
  if (!S.empty()) S.append(Delimiter);
  S.append(Token);
}

void AppendNonEmptyToken(std::string& S, std::string_view Delimiter, std::string_view Token) {
  if (!Token.empty()) AppendToken(S, Delimiter, Token);
}

// Empty tokens are not counted, whereas TokenIndex does number them: "a,,b" has a count of 2, but
// "b" has index 3.
int CountTokens(std::string_view S, std::string_view Delimiter) {
  std::string rest(S);
  int n = 0;
  while (!rest.empty())
    if (!ExtractToken(rest, Delimiter).empty()) ++n;
  return n;
}

int TokenIndex(std::string_view S, std::string_view Delimiter, std::string_view Value) {
  std::string rest(S);
  for (int i = 1; !rest.empty(); ++i)
    if (ExtractToken(rest, Delimiter) == Value) return i;
  return -1;
}

namespace {

void ReplaceOrInsertNthToken(std::string& S, std::string_view Delimiter, std::string_view Value, int N,
                             bool dropOld) {
  if (N < 1) return;
  // S is rebuilt from this copy, so neither Value nor Delimiter may point into S, which is cleared
  // next.
  std::string rest = S;
  S.clear();
  for (int i = 1; i <= N - 1; ++i) {
    // The delimiter is written even when rest has run out, which pads a short text with empty
    // tokens: setting token 4 of "a" to "x" gives "a,,,x".
    if (i > 1) S.append(Delimiter);
    S += ExtractToken(rest, Delimiter);
  }
  if (N > 1) S.append(Delimiter);
  S.append(Value);
  // The only difference between setting and inserting: "x" at position 2 of "a,b" gives "a,x" when
  // the old token is dropped and "a,x,b" when it stays.
  if (dropOld) ExtractToken(rest, Delimiter);
  if (!rest.empty()) {
    S.append(Delimiter);
    S += rest;
  }
}

}  // namespace

void SetNthToken(std::string& S, std::string_view Delimiter, std::string_view Value, int N) {
  ReplaceOrInsertNthToken(S, Delimiter, Value, N, true);
}

void InsertNthToken(std::string& S, std::string_view Delimiter, std::string_view Value, int N) {
  ReplaceOrInsertNthToken(S, Delimiter, Value, N, false);
}

void DeleteNthToken(std::string& S, std::string_view Delimiter, int N) {
  std::string rest = S;
  S.clear();
  for (int i = 1; i <= N - 1; ++i) AppendToken(S, Delimiter, ExtractToken(rest, Delimiter));
  // Takes the Nth token out and discards it; the remainder is joined on only if there is one, so
  // "a,b,c" without token 2 is "a,c", and "a,b" without it is "a" with no delimiter left over.
  ExtractToken(rest, Delimiter);
  AppendNonEmptyToken(S, Delimiter, rest);
}

// ---------------------------------------------------------------- dates

int MonthDayCount(int Year, int Month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The check also guards the table index below.
  if (Month < 1 || Month > 12) throw ERangeError("MonthDayCount: month " + IntToStr(Month) + " out of range");
  return kDays[Month - 1] + ((Month == 2 && IsLeapYear(Year)) ? 1 : 0);
}

void DateDiffYMD(TDateTime Date1, TDateTime Date2, std::uint16_t& Days, std::uint16_t& Months,
                 std::uint16_t& Years) {
  // The difference is taken from the earlier to the later date, so the results are never negative
  // and the direction is lost; AddDateDiff restores it.
  if (Date1 > Date2) std::swap(Date1, Date2);
  int y1, m1, d1, y2, m2, d2;
  DecodeDate(Date1, y1, m1, d1);
  DecodeDate(Date2, y2, m2, d2);
  int years = y2 - y1, months = 0, days = 0;
  if (m2 < m1) {
    months = 12;
    --years;
  }
  months += m2 - m1;
  if (d2 < d1) {
    // Borrows a month, counted with the length of the earlier date's month. From 20 January to 10
    // March 2023 the 2 months become 1, and the days are 31 + 10 - 20 = 21. With no month to
    // borrow from, a year is turned into 11 months.
    days = MonthDayCount(y1, m1);
    if (months > 0)
      --months;
    else {
      --years;
      months = 11;
    }
  }
  days += d2 - d1;
  Years = std::uint16_t(years);
  Months = std::uint16_t(months);
  Days = std::uint16_t(days);
}

TDateTime AddDateDiff(TDateTime FromDate, TDateTime ToDate, TDateTime Date) {
  FromDate = std::trunc(FromDate);
  ToDate = std::trunc(ToDate);
  Date = std::trunc(Date);
  std::uint16_t days, months, years;
  DateDiffYMD(FromDate, ToDate, days, months, years);
  int m = int(years) * 12 + int(months);
  int d = int(days);
  // DateDiffYMD gives sizes only, so the sign is put back here. Months are applied before days:
  // the span from 1 January to 15 March 2020 is 2 months and 14 days, which moves 1 June 2021 to
  // 15 August 2021, or to 18 March 2021 when the two dates are swapped.
  if (FromDate > ToDate) {
    m = -m;
    d = -d;
  }
  return IncMonth(Date, m) + d;
}

TDateTime DateInYear(int Year, TDateTime Date) {
  int y, m, d;
  DecodeDate(Date, y, m, d);
  // 29 February moves to 1 March in a year that does not have it.
  if (m == 2 && d == 29 && !IsLeapYear(Year)) return EncodeDate(Year, 3, 1);
  return EncodeDate(Year, m, d);
}

TDateTime EncodeDateSafe(int Year, int Month, int Day) {
  TDateTime date;
  if (TryEncodeDate(Year, Month, Day, date)) return date;
  // A day that the month lacks becomes the 28th, not the month's last day: 31 April gives 28
  // April.
  if (Month >= 1 && Month <= 12 && TryEncodeDate(Year, Month, 28, date)) return date;
  return EncodeDate(Year, Month, Day);  // raises for the invalid month or year
}

std::string GetShortDateMask() { return LowerCase(FormatSettings.ShortDateFormat); }

// ---------------------------------------------------------------- currency masks

std::string ApplyCurrencyPattern(std::string_view Pattern, std::string_view NumberFormat,
                                 std::string_view CurrencyText) {
  std::string out;
  // Inserted texts are not scanned again, so a "1" or "$" inside the number format or the currency
  // text stays as it is.
  for (char c : Pattern) {
    if (c == '1')
      out.append(NumberFormat);
    else if (c == '$')
      out.append(CurrencyText);
    else
      out.push_back(c);
  }
  return out;
}

std::string BuildCurrencyMask(std::string_view NumberFormat, std::string_view ZeroFormat, bool WithZero) {
  // The row is chosen by CurrencyFormat or NegCurrFormat; "1" marks the place of the number and
  // "$" that of the currency text.
  static constexpr const char* kPositive[4] = {"$1", "1$", "$ 1", "1 $"};
  static constexpr const char* kNegative[16] = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)",  "-1$",
                                                "1-$",  "1$-",  "-1 $", "-$ 1", "1 $-",  "$ 1-",
                                                "$ -1", "1- $", "($ 1)", "(1 $)"};
  std::string currency;
  for (char c : FormatSettings.CurrencyString) {
    // In a mask a bare "," or "." would act as a separator, so those in the currency text are
    // quoted: "Fr." becomes "Fr'.'".
    if (c == ',' || c == '.') {
      currency.push_back('\'');
      currency.push_back(c);
      currency.push_back('\'');
    } else {
      currency.push_back(c);
    }
  }
  std::string positive(NumberFormat);
  std::string negative = "-" + std::string(NumberFormat);
  std::string zero(ZeroFormat);
  if (!currency.empty()) {
    // Held as unsigned so that one comparison covers the whole range check; numbers outside the
    // tables fall back to "$1" and "-$1".
    const unsigned cf = FormatSettings.CurrencyFormat;
    const unsigned nf = FormatSettings.NegCurrFormat;
    std::string_view posPattern = cf < 4 ? kPositive[cf] : "$1";
    std::string_view negPattern = nf < 16 ? kNegative[nf] : "-$1";
    positive = ApplyCurrencyPattern(posPattern, NumberFormat, currency);
    if (WithZero) zero = ApplyCurrencyPattern(posPattern, ZeroFormat, currency);
    negative = ApplyCurrencyPattern(negPattern, NumberFormat, currency);
  }
  return positive + ";" + negative + ";" + zero;
}

std::string GetCurrencyMask(int Decimals, bool Optional) {
  const std::string digit = Optional ? "#" : "0";
  std::string decimals;
  if (Optional) {
    decimals.assign(std::size_t(std::max(Decimals, 0)), '#');
  } else {
    // Required decimals go up to the locale's currency decimals and the rest are optional: 3 with
    // CurrencyDecimals of 2 gives ",0.00#". A negative Decimals gives none.
    int k = std::min<int>(Decimals, FormatSettings.CurrencyDecimals);
    if (k < 0) k = 0;
    decimals.assign(std::size_t(k), '0');
    if (Decimals > k) decimals.append(std::size_t(Decimals - k), '#');
  }
  return BuildCurrencyMask("," + digit + "." + decimals, digit, !Optional);
}

// Gives one field more than there are delimiters, so empty fields survive at the end too: "a;;"
// has three fields and an empty text has one. The token functions above drop such an ending.
std::vector<std::string> SplitFields(const std::string& Text, char Delim) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t k = Text.find(Delim, start);
    out.push_back(Text.substr(start, k == std::string::npos ? std::string::npos : k - start));
    if (k == std::string::npos) break;
    start = k + 1;
  }
  return out;
}

}  // namespace zq
