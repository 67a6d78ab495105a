/*
 * Turns integers, doubles and day numbers into text and back, using the separators, names and
 * masks of a settings record. A double on its way to text is usually cut to a TDecimal of at most
 * 15 digits, and later rounding and layout work on those decimal digits instead of on binary
 * arithmetic. Mask formatting splits the mask into sections, picks one by sign, scans it into
 * elements and writes these in turn. Dates are decoded once and then written by a formatter that
 * calls itself for masks taken from the settings. Parsing goes through Try functions that report
 * failure as false; the throwing and defaulting variants wrap them. Overloads without a settings
 * argument read the shared FormatSettings at the moment of the call.
 */
#include "platform/ZQFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <vector>

namespace zq {

// Built during static initialisation, so a static initialiser in another source file cannot count
// on it being ready. Nothing here locks it: change it only while no other thread is formatting or
// parsing.
TFormatSettings FormatSettings;

TFormatSettings TFormatSettings::UserDefault() { return TFormatSettings(); }

// Month and day names are not assigned here, so they stay the English defaults of the record.
TFormatSettings TFormatSettings::Invariant() {
  TFormatSettings s;
  // One raw byte, as in Latin-1, not the two-byte UTF-8 form of the sign.
  s.CurrencyString = std::string(1, '\xA4');
  s.CurrencyFormat = 0;
  s.NegCurrFormat = 0;
  s.CurrencyDecimals = 2;
  s.ThousandSeparator = ',';
  s.DecimalSeparator = '.';
  s.DateSeparator = '/';
  s.TimeSeparator = ':';
  s.ListSeparator = ',';
  s.ShortDateFormat = "MM/dd/yyyy";
  s.LongDateFormat = "dddd, dd MMMM yyyy";
  s.TimeAMString = "AM";
  s.TimePMString = "PM";
  s.ShortTimeFormat = "HH:mm";
  s.LongTimeFormat = "HH:mm:ss";
  s.TwoDigitYearCenturyWindow = 50;
  return s;
}

namespace {

// Changes only a to z. Bytes of 0x80 and above pass through unchanged, so comparisons do not
// depend on a locale.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

// ---------------------------------------------------------------- integers

// Reads the integer grammar of TryStrToInt into a magnitude and sign. maxHexDigits bounds the
// hexadecimal form (its bits are taken as they stand); decimal magnitudes are checked by the caller.
bool ParseInteger(std::string_view text, int maxHexDigits, bool& negative, std::uint64_t& magnitude,
                  bool& hex) {
  // Only blanks in front are skipped. A trailing blank reaches the digit loops below and makes the
  // text invalid.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  hex = false;
  // A plain "0" must fall through to the decimal form, so "0x" is recognised only when the x
  // really follows.
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  }
  // Refuses texts with no digits at all, such as "", "-", "$" and "0x".
  if (i >= text.size()) return false;
  magnitude = 0;
  if (hex) {
    int digits = 0;
    for (; i < text.size(); ++i) {
      int d = HexDigitValue(text[i]);
      if (d < 0) return false;
      // Leading zeros do not count towards the limit: "$00000000FF" has two counted digits and
      // passes a limit of 8. With at most 16 counted digits the 64-bit magnitude cannot overflow.
      if (magnitude != 0 || d != 0) ++digits;
      if (digits > maxHexDigits) return false;
      magnitude = magnitude * 16 + std::uint64_t(d);
    }
    return true;
  }
  // This is 2^63, one more than the largest positive value, so that the magnitude of the smallest
  // 64-bit integer still gets through.
  const std::uint64_t limit = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    std::uint64_t d = std::uint64_t(c - '0');
    // Tests before multiplying that magnitude * 10 + d stays within the limit. With magnitude
    // 922337203685477580, the digit 8 gives a bound of 922337203685477580 and passes; the digit 9
    // gives 922337203685477579 and fails.
    if (magnitude > (limit - d) / 10) return false;
    magnitude = magnitude * 10 + d;
  }
  return true;
}

// The digit count is a minimum: longer numbers are never cut, and 64 bits need at most 16 digits.
std::string HexText(std::uint64_t bits, int digits) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, bits, 16);
  std::string s(buf, r.ptr);
  for (char& c : s) c = UpperAscii(c);
  // The comparison is made in int so that a negative digit count adds no padding instead of
  // turning into a huge unsigned size.
  if (int(s.size()) < digits) s.insert(0, std::size_t(digits) - s.size(), '0');
  return s;
}

// ---------------------------------------------------------------- floating point

// A finite value taken to 15 significant decimal digits: value = 0.d1 d2 ... x 10^(exp + 1), i.e.
// the first digit has the weight 10^exp. Digits hold no trailing zeros; zero has no digits.
struct TDecimal {
  bool negative = false;
  std::string digits;
  // For 1234.5 the digits are "12345" and exp is 3; for 0.05 they are "5" and -2. Zero keeps exp
  // at 0.
  int exp = 0;
};

// Needs a finite value: the text of an infinity or NaN has no exponent part to find. Callers deal
// with those values first.
TDecimal ToDecimal15(double value) {
  TDecimal d;
  d.negative = std::signbit(value);
  if (value == 0) {
    // Drops the sign of negative zero, so it is never shown with a minus.
    d.negative = false;
    return d;
  }
  char buf[64];
  const double a = std::fabs(value);
  // The shortest digits that read back as the value are the value's 15 digits when there are 15
  // or fewer of them: a normal double lies within half a unit of its last binary digit of them,
  // which is less than half a unit of the 15th decimal digit, so rounding the value to 15 digits
  // gives them. They are found much faster than the rounding; more digits, and the subnormal
  // values, whose binary digits are coarser, are rounded.
  auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  std::string_view s(buf, std::size_t(r.ptr - buf));
  std::size_t e = s.find('e');
  // The position of the "e" counts the digits plus the point: "1.5e+00" has it at 3, hence two
  // digits. "5e+00" has no point and has it at 1, hence one digit.
  const std::size_t shortestDigits = e > 1 ? e - 1 : 1;
  if (!(a >= std::numeric_limits<double>::min()) || shortestDigits > 15) {
    // 14 digits after the point and one before it make the 15 significant digits.
    r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
    s = std::string_view(buf, std::size_t(r.ptr - buf));
    e = s.find('e');
  }
  // "d.ddddddddddddddde+XX" (or "de+XX" for one digit)
  d.digits.push_back(s[0]);
  // Starts at 2 to step over the point. For a one-digit text e is 1 and the loop does not run.
  for (std::size_t i = 2; i < e; ++i) d.digits.push_back(s[i]);
  int exponent = 0;
  // std::from_chars accepts a minus but not a plus, so a plus has to be stepped over.
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
  d.exp = exponent;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Rounds to `decimals` digits after the decimal point, halves away from zero.
void RoundDecimal(TDecimal& d, int decimals) {
  if (d.digits.empty()) return;
  // The number of leading digits that survive. For 1234.567, exp is 3, and two decimals give 3 + 2
  // + 1 = 6 digits.
  long keep = long(d.exp) + decimals + 1;
  if (keep >= long(d.digits.size())) return;
  // The first digit lies at least two places below the last kept one, so the value is under half a
  // unit and becomes zero: 0.04 at no decimals gives keep = -1. At keep = 0 the first digit still
  // decides, and 0.5 rounds up to 1.
  if (keep < 0) {
    d.digits.clear();
    d.exp = 0;
    return;
  }
  bool up = d.digits[std::size_t(keep)] >= '5';
  d.digits.resize(std::size_t(keep));
  if (up) {
    long i = keep - 1;
    // Carries through nines. 9.96 at one decimal keeps "99" and rounds up; both nines turn to
    // zeros, a "1" goes in front and exp rises to 1, which is 10.
    while (i >= 0 && d.digits[std::size_t(i)] == '9') {
      d.digits[std::size_t(i)] = '0';
      --i;
    }
    if (i >= 0)
      ++d.digits[std::size_t(i)];
    else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exp;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  // Restores the single form of zero, no digits and exp 0, which callers test with digits.empty().
  // The sign is left as it was.
  if (d.digits.empty()) d.exp = 0;
}

char DigitAt(const TDecimal& d, long weight) {
  // The digit of weight 10^weight.
  long idx = long(d.exp) - weight;
  // Places outside the stored digits are zeros, which covers both the stripped trailing zeros and
  // the places above the first digit.
  if (idx < 0 || idx >= long(d.digits.size())) return '0';
  return d.digits[std::size_t(idx)];
}

std::string NonFiniteText(double value) {
  // NaN has to be tested first: it compares false with everything and would otherwise come out as
  // "INF".
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

}  // namespace

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string FloatToStrExact(double value) {
  char buf[32];
  // The longest result has 24 characters, as in "-2.2250738585072014e-308", so the buffer is large
  // enough and the error code needs no test.
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

double StrToFloatExact(std::string_view text) {
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // std::from_chars reads "inf" and "nan" without an error, so the finiteness test is what turns
  // them into 0.
  return r.ec == std::errc() && std::isfinite(v) ? v : 0;
}

std::string IntToStr(std::int64_t value) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

// Goes through the unsigned 32-bit type first. Widening the signed value directly would extend the
// sign, and -1 would give 16 digits instead of "FFFFFFFF".
std::string IntToHex(std::int32_t value, int digits) { return HexText(std::uint32_t(value), digits); }
std::string IntToHex(std::uint32_t value, int digits) { return HexText(value, digits); }
std::string IntToHex(std::int64_t value, int digits) { return HexText(std::uint64_t(value), digits); }
std::string IntToHex(std::uint64_t value, int digits) { return HexText(value, digits); }

// On failure value is left untouched. The same holds for TryStrToInt64.
bool TryStrToInt(std::string_view text, int& value) {
  bool negative, hex;
  std::uint64_t m;
  if (!ParseInteger(text, 8, negative, m, hex)) return false;
  std::int64_t v;
  if (hex) {
    // The 32 bits are read as a signed number and then negated in 64 bits, where nothing
    // overflows. "-$80000000" becomes 2147483648 and wraps back to -2147483648 in the final cast.
    v = std::int32_t(std::uint32_t(m));
    if (negative) v = -v;
    value = std::int32_t(std::uint32_t(std::uint64_t(v)));
    return true;
  }
  if (negative) {
    // The negative range reaches one further than the positive one, so 2147483648 is valid only
    // with a minus.
    if (m > 2147483648ull) return false;
    v = -std::int64_t(m);
  } else {
    if (m > 2147483647ull) return false;
    v = std::int64_t(m);
  }
  value = int(v);
  return true;
}

int StrToInt(std::string_view text) {
  int v;
  if (!TryStrToInt(text, v)) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

int StrToIntDef(std::string_view text, int defaultValue) {
  int v;
  return TryStrToInt(text, v) ? v : defaultValue;
}

bool TryStrToInt64(std::string_view text, std::int64_t& value) {
  bool negative, hex;
  std::uint64_t m;
  if (!ParseInteger(text, 16, negative, m, hex)) return false;
  if (hex) {
    // Two's-complement negation on the unsigned value, which is defined for every bit pattern:
    // "-$1" gives all bits set, which is -1.
    std::uint64_t bits = negative ? (~m + 1) : m;
    value = std::int64_t(bits);
    return true;
  }
  if (negative) {
    if (m > std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1) return false;
    // The magnitude 2^63 has no positive 64-bit counterpart to negate, so the smallest value is
    // returned directly.
    value = m == std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                ? std::numeric_limits<std::int64_t>::min()
                : -std::int64_t(m);
  } else {
    if (m > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return false;
    value = std::int64_t(m);
  }
  return true;
}

std::int64_t StrToInt64(std::string_view text) {
  std::int64_t v;
  if (!TryStrToInt64(text, v))
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

std::int64_t StrToInt64Def(std::string_view text, std::int64_t defaultValue) {
  std::int64_t v;
  return TryStrToInt64(text, v) ? v : defaultValue;
}

std::string FloatToStr(double value, const TFormatSettings& settings) {
  // A whole number below 10^15 is exact and its shortest digits are its own, so it is written as
  // the integer it is.
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    // Also catches negative zero, which compares equal to 0.
    if (value == 0) return "0";
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
    return std::string(buf, r.ptr);
  }
  // Infinities and NaN fail the magnitude test above and so arrive here, before ToDecimal15 would
  // see them.
  if (!std::isfinite(value)) return NonFiniteText(value);
  TDecimal d = ToDecimal15(value);
  if (d.digits.empty()) return "0";
  std::string out;
  if (d.negative) out.push_back('-');
  const int n = int(d.digits.size());
  // 1e15 has exp 15 and becomes "1E15". 0.00001 has exp -5 and is still written out, while
  // 0.000001 becomes "1E-6".
  if (d.exp >= 15 || d.exp < -5) {
    out.push_back(d.digits[0]);
    if (n > 1) {
      out.push_back(settings.DecimalSeparator);
      out.append(d.digits, 1, std::string::npos);
    }
    out.push_back('E');
    out += IntToStr(d.exp);
    return out;
  }
  if (d.exp >= 0) {
    // Zeros fill in for stripped digits when rounding to 15 digits reaches a whole number:
    // 99999999999999.98 becomes the digit "1" with exp 14 and is written as 100000000000000.
    for (int i = 0; i <= d.exp; ++i) out.push_back(i < n ? d.digits[std::size_t(i)] : '0');
    if (n > d.exp + 1) {
      out.push_back(settings.DecimalSeparator);
      out.append(d.digits, std::size_t(d.exp + 1), std::string::npos);
    }
  } else {
    out.push_back('0');
    out.push_back(settings.DecimalSeparator);
    // For 0.00012 exp is -4, so three zeros go between the separator and the digits "12".
    out.append(std::size_t(-d.exp - 1), '0');
    out += d.digits;
  }
  return out;
}

std::string FloatToStr(double value) { return FloatToStr(value, FormatSettings); }

// Rewrites the text into the form std::from_chars reads and leaves the conversion to it. value is
// set only on success.
bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings) {
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  std::string_view t = text.substr(b, e - b);
  if (t.empty()) return false;

  bool negative = false;
  std::size_t i = 0;
  if (t[0] == '+' || t[0] == '-') {
    negative = t[0] == '-';
    i = 1;
  }
  std::string_view body = t.substr(i);
  if (EqualsNoCase(body, "INF")) {
    value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  // NAN is accepted only without a sign, while INF may carry either one.
  if (i == 0 && EqualsNoCase(body, "NAN")) {
    value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }

  // Validate and normalise to the grammar std::from_chars reads: digits, ".", "e", exponent.
  std::string norm;
  norm.reserve(t.size() + 1);
  int intDigits = 0, fracDigits = 0;
  // The lowest long marks that no non-zero digit has been seen. 0 means the digit is in the
  // integer part, where intDigits gives its weight; "0.003" gives -3.
  long firstSignificant = std::numeric_limits<long>::min();  // weight of the first non-zero digit
  bool seenSep = false;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c >= '0' && c <= '9') {
      if (seenSep) {
        ++fracDigits;
        if (c != '0' && firstSignificant == std::numeric_limits<long>::min()) firstSignificant = -fracDigits;
      } else {
        if (c != '0' && firstSignificant == std::numeric_limits<long>::min()) firstSignificant = 0;
        // Counts integer digits from the first non-zero one on, so "00120" counts 3.
        if (firstSignificant != std::numeric_limits<long>::min() && !seenSep) ++intDigits;
      }
      norm.push_back(c);
    } else if (c == settings.DecimalSeparator && !seenSep) {
      seenSep = true;
      norm.push_back('.');
    } else {
      break;
    }
  }
  // intDigits leaves out leading zeros, so "0" counts none; the search in norm accepts it and
  // still refuses a lone separator.
  if (intDigits + fracDigits == 0 && norm.find_first_of("0123456789") == std::string::npos) return false;
  long exponent = 0;
  if (i < t.size()) {
    if (t[i] != 'e' && t[i] != 'E') return false;
    ++i;
    bool expNeg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      expNeg = t[i] == '-';
      ++i;
    }
    if (i >= t.size()) return false;
    for (; i < t.size(); ++i) {
      char c = t[i];
      if (c < '0' || c > '9') return false;
      // Stops growing once it reaches 100000, so the exponent stays below a million and cannot
      // overflow. Further characters are still checked to be digits.
      if (exponent < 100000) exponent = exponent * 10 + (c - '0');
    }
    if (expNeg) exponent = -exponent;
  }

  // Reads the collected digits with a chosen exponent. Taking the exponent as an argument lets the
  // overflow check below read the same digits scaled down.
  auto parse = [&](long exp10, double& out) {
    std::string full = norm + "e" + IntToStr(exp10);
    auto r = std::from_chars(full.data(), full.data() + full.size(), out, std::chars_format::general);
    if (r.ptr != full.data() + full.size()) return std::errc::invalid_argument;
    return r.ec;
  };
  double v = 0;
  std::errc ec = parse(exponent, v);
  if (ec == std::errc::result_out_of_range) {
    // Tell underflow from overflow by the decimal weight of the first significant digit.
    long weight = firstSignificant == 0 ? long(intDigits) - 1 : firstSignificant;
    // "1E-400" has weight 0 and sum -400, an underflow. "0.001E400" has weight -3 and sum 397, an
    // overflow.
    if (weight + exponent < 0) {
      v = 0;
    } else {
      // The largest double written with 15 digits, 1.79769313486232E308, lies just above it; read
      // such texts as the largest double so that every written text reads back.
      double scaled = 0;
      // Reads the number 300 powers of ten smaller, where it fits a double and can be compared.
      // "1.8E308" becomes 1.8e8, is above the bound and is refused; a number still out of range
      // after the scaling is refused too.
      if (parse(exponent - 300, scaled) != std::errc() || !(scaled <= 1.79769313486232e8)) return false;
      v = std::numeric_limits<double>::max();
    }
  } else if (ec != std::errc()) {
    return false;
  }
  if (!std::isfinite(v)) return false;
  value = negative ? -v : v;
  return true;
}

bool TryStrToFloat(std::string_view text, double& value) { return TryStrToFloat(text, value, FormatSettings); }

double StrToFloat(std::string_view text, const TFormatSettings& settings) {
  double v;
  if (!TryStrToFloat(text, v, settings))
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return v;
}

double StrToFloat(std::string_view text) { return StrToFloat(text, FormatSettings); }

double StrToFloatDef(std::string_view text, double defaultValue, const TFormatSettings& settings) {
  double v;
  return TryStrToFloat(text, v, settings) ? v : defaultValue;
}

double StrToFloatDef(std::string_view text, double defaultValue) {
  return StrToFloatDef(text, defaultValue, FormatSettings);
}

// ---------------------------------------------------------------- FormatFloat

namespace {

// The kinds of piece that ScanSection cuts a mask section into and ApplySection writes in order.
enum class TElemKind { Literal, IntDigit, DecimalPoint, DecDigit, Exponent };

struct TElem {
  TElemKind kind;
  std::string text;    // Literal: the text; Exponent: "E+" etc.
  char ph = 0;         // IntDigit / DecDigit: '0' or '#'
  int index = 0;       // position among the integer or decimal placeholders; Exponent: digit count
};

// One scanned section. The counts are gathered over the whole section before any output, because
// rounding and padding depend on placeholders further to the right.
struct TSection {
  std::vector<TElem> elems;
  int intCount = 0;
  int firstIntZero = -1;  // index of the first '0' among the integer placeholders
  int decCount = 0;
  int lastDecZero = -1;   // index of the last '0' among the decimal placeholders
  bool thousands = false;
  bool scientific = false;
};

// Splits at ";" outside quotes.
std::vector<std::string_view> SplitSections(std::string_view format) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (quote) {
      // Only the quote character that opened the text closes it, so the other kind can stand
      // inside.
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      out.push_back(format.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last section is added even when empty, so there is always at least one and FormatFloat can
  // use index 0 unchecked. The results are views into format, which must outlive them.
  out.push_back(format.substr(start));
  return out;
}

TSection ScanSection(std::string_view s) {
  TSection sec;
  bool afterPoint = false;
  // Once an exponent has been read, "0" and "#" no longer count as placeholders and are copied as
  // text.
  bool afterExp = false;
  auto literal = [&](std::string_view t) {
    if (!sec.elems.empty() && sec.elems.back().kind == TElemKind::Literal)
      sec.elems.back().text.append(t);
    else
      sec.elems.push_back({TElemKind::Literal, std::string(t)});
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"' || c == '\'') {
      std::size_t end = s.find(c, i + 1);
      // A quote that is never closed runs to the end of the section.
      if (end == std::string_view::npos) end = s.size();
      literal(s.substr(i + 1, end - i - 1));
      i = end;
    } else if (afterExp) {
      literal(std::string_view(&c, 1));
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        if (c == '0') sec.lastDecZero = sec.decCount;
        sec.elems.push_back({TElemKind::DecDigit, {}, c, sec.decCount++});
      } else {
        if (c == '0' && sec.firstIntZero < 0) sec.firstIntZero = sec.intCount;
        sec.elems.push_back({TElemKind::IntDigit, {}, c, sec.intCount++});
      }
    } else if (c == '.') {
      // Later points are dropped without a trace; they are not copied as text.
      if (!afterPoint) {
        afterPoint = true;
        sec.elems.push_back({TElemKind::DecimalPoint, {}, 0, 0});
      }
    } else if (c == ',') {
      sec.thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      int zeros = 0;
      std::size_t j = i + 2;
      // Takes at most four zeros as the minimum exponent width; a fifth is copied as text.
      while (j < s.size() && s[j] == '0' && zeros < 4) {
        ++zeros;
        ++j;
      }
      sec.elems.push_back({TElemKind::Exponent, std::string(s.substr(i, 2)), 0, zeros});
      sec.scientific = true;
      afterExp = true;
      // The loop's own increment then moves to the first character after the exponent.
      i = j - 1;
    } else {
      literal(std::string_view(&c, 1));
    }
  }
  return sec;
}

std::string ApplySection(const TSection& sec, const TDecimal& dIn, bool minus, const TFormatSettings& fs) {
  TDecimal d = dIn;
  int expValue = 0;
  if (sec.scientific && !d.digits.empty()) {
    // The mantissa keeps as many integer digits as the mask has integer placeholders (at least one).
    int intPlaces = sec.intCount > 0 ? sec.intCount : 1;
    // Moves the point so that the mantissa fills the integer placeholders. 12345 under "0.00E+00"
    // has exp 4, so expValue is 4, the mantissa rounds to 1.23 and the text is "1.23E+04".
    expValue = d.exp - (intPlaces - 1);
    d.exp = intPlaces - 1;
    RoundDecimal(d, sec.decCount);
    if (d.exp >= intPlaces) {  // rounding carried into a new digit
      // 9.999 under "0.00E+00" rounds to 10; the mantissa goes back to 1 and the exponent up by
      // one, giving "1.00E+01".
      d.exp = intPlaces - 1;
      ++expValue;
    }
  } else {
    RoundDecimal(d, sec.decCount);
  }

  std::string intDigits;
  for (long w = d.exp; w >= 0 && !d.digits.empty(); --w) intDigits.push_back(DigitAt(d, w));
  // Every place from the first "0" rightwards is compulsory: "#,##0" needs one integer digit and
  // "0##" needs three.
  int minInt = sec.firstIntZero < 0 ? 0 : sec.intCount - sec.firstIntZero;
  if (int(intDigits.size()) < minInt) intDigits.insert(0, std::size_t(minInt) - intDigits.size(), '0');
  std::string decDigits;
  for (int j = 1; j <= sec.decCount; ++j) decDigits.push_back(DigitAt(d, -j));
  int shownDec = sec.decCount;
  // Decimals up to the last "0" stay; zeros beyond it are dropped. 1.5 under "0.0##" has the
  // digits "500" and shows only the first.
  int minDec = sec.lastDecZero + 1;
  while (shownDec > minDec && decDigits[std::size_t(shownDec - 1)] == '0') --shownDec;

  const int n = int(intDigits.size());
  // Maps a placeholder to its digit, aligned at the right. 12345 under "##0" gives 2, so the first
  // placeholder writes "123" and the others "4" and "5". A negative result means placeholders on
  // the left have no digit.
  const int offset = n - sec.intCount;
  std::string out;
  if (minus) out.push_back('-');
  auto putInt = [&](int i) {
    out.push_back(intDigits[std::size_t(i)]);
    int rest = n - 1 - i;
    // The separator depends on the digits still to come, not on where the comma stood. 1234567
    // gets one after the digits with 6 and 3 remaining. A zero separator character turns grouping
    // off.
    if (sec.thousands && rest > 0 && rest % 3 == 0 && fs.ThousandSeparator != 0) out.push_back(fs.ThousandSeparator);
  };
  bool intWritten = sec.intCount > 0;
  for (const TElem& e : sec.elems) {
    switch (e.kind) {
      case TElemKind::Literal:
        out += e.text;
        break;
      case TElemKind::IntDigit: {
        int idx = e.index + offset;
        if (e.index == 0) {
          for (int i = 0; i <= idx; ++i) putInt(i);
        } else if (idx >= 0) {
          putInt(idx);
        }
        break;
      }
      case TElemKind::DecimalPoint:
        // A mask such as ".00" has no integer placeholder, so the integer digits are written just
        // before the point: 12.5 gives "12.50".
        if (!intWritten) {
          for (int i = 0; i < n; ++i) putInt(i);
          intWritten = true;
        }
        if (shownDec > 0) out.push_back(fs.DecimalSeparator);
        break;
      case TElemKind::DecDigit:
        if (e.index < shownDec) out.push_back(decDigits[std::size_t(e.index)]);
        break;
      case TElemKind::Exponent: {
        out.push_back(e.text[0]);
        // A negative exponent shows its minus whatever the mask says; a plus appears only for the
        // "+" form.
        if (expValue < 0)
          out.push_back('-');
        else if (e.text[1] == '+')
          out.push_back('+');
        std::string ed = IntToStr(expValue < 0 ? -expValue : expValue);
        if (int(ed.size()) < e.index) ed.insert(0, std::size_t(e.index) - ed.size(), '0');
        out += ed;
        break;
      }
    }
  }
  return out;
}

}  // namespace

std::string FormatFloat(std::string_view format, double value, const TFormatSettings& settings) {
  if (format.empty()) return FloatToStr(value, settings);
  if (!std::isfinite(value)) return NonFiniteText(value);
  std::vector<std::string_view> sections = SplitSections(format);
  auto usable = [&](std::size_t k) { return k < sections.size() && !sections[k].empty(); };

  TDecimal d = ToDecimal15(value);
  std::size_t index = 0;
  if (d.digits.empty())
    index = usable(2) ? 2 : 0;
  else if (d.negative)
    index = usable(1) ? 1 : 0;
  TSection sec = ScanSection(sections[index]);

  // Looks ahead at the rounding to catch values that vanish. A scientific mantissa keeps its first
  // digit, so it cannot round to zero and is left out.
  if (!d.digits.empty() && !sec.scientific) {
    TDecimal rounded = d;
    RoundDecimal(rounded, sec.decCount);
    if (rounded.digits.empty()) {
      // Rounds to zero at this mask's decimals: shown as zero.
      if (usable(2)) {
        index = 2;
        sec = ScanSection(sections[2]);
      }
      // Clears the sign along with the digits, so -0.001 under "0.00" gives "0.00" and not
      // "-0.00".
      d = TDecimal();
    }
  }
  bool minus = d.negative && index == 0;
  return ApplySection(sec, d, minus, settings);
}

std::string FormatFloat(std::string_view format, double value) { return FormatFloat(format, value, FormatSettings); }

// ---------------------------------------------------------------- dates and times

namespace {

std::string Pad2(int v) {
  std::string s = IntToStr(v);
  return s.size() < 2 ? "0" + s : s;
}

std::string PadN(int v, std::size_t n) {
  std::string s = IntToStr(v);
  if (s.size() < n) s.insert(0, n - s.size(), '0');
  return s;
}

// Writes one date and time. The parts are decoded once in the constructor, and nested masks use
// the same parts.
class TDateFormatter {
public:
  TDateFormatter(TDateTime value, const TFormatSettings& fs) : fs_(fs), value_(value) {
    DecodeDate(value, y_, mo_, d_);
    DecodeTime(value, h_, mi_, s_, ms_);
  }

  // Appends to out without clearing it, which lets nested calls continue the same text. depth
  // counts the nesting.
  void Format(std::string_view f, std::string& out, int depth) {
    // Makes a following "m" or "mm" mean minutes. Separators and copied text leave it set, so the
    // "mm" in "h:mm" is minutes; most other specifiers clear it.
    bool lastWasHour = false;
    std::size_t i = 0;
    // Whether the format has an AM/PM marker decides the 12-hour clock.
    bool twelve = HasAmPm(f);
    while (i < f.size()) {
      char c = f[i];
      char u = UpperAscii(c);
      std::size_t run = 1;
      while (i + run < f.size() && UpperAscii(f[i + run]) == u) ++run;
      if (c == '"' || c == '\'') {
        std::size_t end = f.find(c, i + 1);
        if (end == std::string_view::npos) end = f.size();
        out.append(f.substr(i + 1, end - i - 1));
        i = end + 1;
        continue;
      }
      if (u == 'A') {
        std::string_view rest = f.substr(i);
        if (StartsNoCase(rest, "AMPM")) {
          out += h_ < 12 ? fs_.TimeAMString : fs_.TimePMString;
          i += 4;
          continue;
        }
        if (StartsNoCase(rest, "AM/PM")) {
          // Copies the letters of the mask, keeping their case: "am/pm" gives "am" or "pm". The
          // "ampm" form takes the texts of the settings instead.
          std::string_view t = h_ < 12 ? rest.substr(0, 2) : rest.substr(3, 2);
          out.append(t);
          i += 5;
          continue;
        }
        if (StartsNoCase(rest, "A/P")) {
          out.push_back(h_ < 12 ? rest[0] : rest[2]);
          i += 3;
          continue;
        }
        out.push_back(c);
        ++i;
        continue;
      }
      switch (u) {
        case 'C':
          Format(fs_.ShortDateFormat, out, depth + 1);
          if (h_ != 0 || mi_ != 0 || s_ != 0 || ms_ != 0) {
            out.push_back(' ');
            Format(fs_.LongTimeFormat, out, depth + 1);
          }
          i += 1;
          lastWasHour = false;
          break;
        case 'D':
          if (run >= 6) {
            // The depth limit ends the expansion when LongDateFormat itself contains "dddddd".
            if (depth < 2) Format(fs_.LongDateFormat, out, depth + 1);
            run = 6;
          } else if (run == 5) {
            if (depth < 2) Format(fs_.ShortDateFormat, out, depth + 1);
          } else if (run == 4) {
            // DayOfWeek counts from 1 for Sunday, the name arrays from 0.
            out += fs_.LongDayNames[std::size_t(DayOfWeek(value_) - 1)];
          } else if (run == 3) {
            out += fs_.ShortDayNames[std::size_t(DayOfWeek(value_) - 1)];
          } else if (run == 2) {
            out += Pad2(d_);
          } else {
            out += IntToStr(d_);
          }
          i += run;
          lastWasHour = false;
          break;
        case 'M':
          // Three or more letters mean a month name even right after an hour.
          if (lastWasHour && run <= 2) {
            out += run == 2 ? Pad2(mi_) : IntToStr(mi_);
          } else if (run >= 4) {
            out += fs_.LongMonthNames[std::size_t(mo_ - 1)];
            run = std::min<std::size_t>(run, 4);
          } else if (run == 3) {
            out += fs_.ShortMonthNames[std::size_t(mo_ - 1)];
          } else if (run == 2) {
            out += Pad2(mo_);
          } else {
            out += IntToStr(mo_);
          }
          i += run;
          lastWasHour = false;
          break;
        case 'Y':
          if (run <= 2)
            out += Pad2(y_ % 100);
          else
            out += PadN(y_, 4);
          i += run;
          lastWasHour = false;
          break;
        case 'H': {
          int h = h_;
          if (twelve) {
            // On the 12-hour clock 0 and 12 both show as 12, and 13 shows as 1.
            h %= 12;
            if (h == 0) h = 12;
          }
          if (run >= 2) {
            out += Pad2(h);
            // Only two letters are used up; a longer run goes on as a new specifier.
            run = 2;
          } else {
            out += IntToStr(h);
          }
          i += run;
          lastWasHour = true;
          break;
        }
        case 'N':
          if (run >= 2) {
            out += Pad2(mi_);
            run = 2;
          } else {
            out += IntToStr(mi_);
          }
          i += run;
          lastWasHour = false;
          break;
        case 'S':
          if (run >= 2) {
            out += Pad2(s_);
            run = 2;
          } else {
            out += IntToStr(s_);
          }
          i += run;
          lastWasHour = false;
          break;
        case 'Z':
          if (run >= 3) {
            out += PadN(ms_, 3);
            run = 3;
          } else {
            out += IntToStr(ms_);
            run = 1;
          }
          i += run;
          lastWasHour = false;
          break;
        case 'T':
          // Whether a nested time mask uses the 12-hour clock is decided by its own marker, not by
          // one in the outer mask.
          if (depth < 2) Format(run >= 2 ? fs_.LongTimeFormat : fs_.ShortTimeFormat, out, depth + 1);
          run = std::min<std::size_t>(run, 2);
          i += run;
          lastWasHour = false;
          break;
        case '/':
          // A zero character in the settings means no separator is written.
          if (fs_.DateSeparator) out.push_back(fs_.DateSeparator);
          ++i;
          break;
        case ':':
          if (fs_.TimeSeparator) out.push_back(fs_.TimeSeparator);
          ++i;
          break;
        default:
          out.push_back(c);
          ++i;
          break;
      }
    }
  }

private:
  static bool StartsNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
  }
  // Skips quoted text as Format does, so a quoted "a/p" does not switch the clock to 12 hours.
  static bool HasAmPm(std::string_view f) {
    char quote = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
      char c = f[i];
      if (quote) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '"' || c == '\'') {
        quote = c;
        continue;
      }
      std::string_view rest = f.substr(i);
      if (StartsNoCase(rest, "AMPM") || StartsNoCase(rest, "AM/PM") || StartsNoCase(rest, "A/P")) return true;
    }
    return false;
  }

  // Held by reference: the record must outlive the formatter and stay unchanged while it writes.
  const TFormatSettings& fs_;
  TDateTime value_;
  int y_ = 0, mo_ = 0, d_ = 0, h_ = 0, mi_ = 0, s_ = 0, ms_ = 0;
};

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings) {
  std::string out;
  // An empty mask works as "c". The substitution happens only here, so an empty mask inside the
  // settings that is reached by nesting writes nothing.
  TDateFormatter(value, settings).Format(format.empty() ? std::string_view("c") : format, out, 0);
  return out;
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  return FormatDateTime(format, value, FormatSettings);
}

// Passes the settings' own format as the outer mask, so the nesting depth starts at 0.
std::string DateToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime(settings.ShortDateFormat, value, settings);
}
std::string DateToStr(TDateTime value) { return DateToStr(value, FormatSettings); }
std::string TimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime(settings.LongTimeFormat, value, settings);
}
std::string TimeToStr(TDateTime value) { return TimeToStr(value, FormatSettings); }
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("c", value, settings);
}
std::string DateTimeToStr(TDateTime value) { return DateTimeToStr(value, FormatSettings); }

}  // namespace zq
