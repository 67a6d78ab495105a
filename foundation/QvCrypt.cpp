#include "foundation/QvCrypt.h"

#include <array>
#include <cmath>
#include <limits>
#include <type_traits>

#include "platform/ZQClock.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "platform/ZQZipCipher.h"

namespace zq {

namespace {

constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// 1 January 2000 00:00 as a day number; kept by the unit's start-up.
TDateTime gRef2000 = 36526.0;

[[noreturn]] void BadInput(std::string_view text) {
  throw EConvertError("For input string: \"" + std::string(text) + "\"");
}

// Radix text of a signed value, built from the negative of its magnitude so that the smallest
// value of the type works too.
template <typename T>
std::string ToRadix(T value, int radix) {
  if (radix < 2 || radix > 62) radix = 10;
  if (radix == 10) return std::to_string(value);
  std::string out;
  T v = value < 0 ? value : T(-value);
  const T r = T(radix);
  while (v <= -r) {
    out.insert(out.begin(), kDigits[std::size_t(-(v % r))]);
    v = T(v / r);
  }
  out.insert(out.begin(), kDigits[std::size_t(-v)]);
  if (value < 0) out.insert(out.begin(), '-');
  return out;
}

// Reads a radix text accumulating in negative numbers, so that the smallest value is accepted and
// every overflow is found before it happens.
template <typename T>
T FromRadix(std::string_view text, int radix, bool allowEmpty) {
  if (text.empty()) {
    if (allowEmpty) return 0;
    throw EConvertError("string is empty");
  }
  // A radix below 1 has no digits (and would divide by zero below).
  if (radix < 1) BadInput(text);
  const bool negative = text[0] == '-';
  const T limit = negative ? std::numeric_limits<T>::min() : T(-std::numeric_limits<T>::max());
  const T r = T(radix);
  const T multmin = T(limit / r);
  std::size_t i = negative ? 1 : 0;
  T result = 0;
  if (i < text.size()) {
    int d = RadixDigitValue(text[i], radix);
    if (d < 0) BadInput(text);
    result = T(-d);
    ++i;
  }
  while (i < text.size()) {
    int d = RadixDigitValue(text[i], radix);
    if (d < 0) BadInput(text);
    if (result < multmin) BadInput(text);
    result = T(result * r);
    if (result < T(limit + d)) BadInput(text);
    result = T(result - d);
    ++i;
  }
  if (negative) {
    if (text.size() == 1) BadInput(text);
    return result;
  }
  return T(-result);
}

}  // namespace

std::string IntToStr224(std::uint32_t Value, int Width) {
  std::string out;
  do {
    out += char(static_cast<unsigned char>(Value % 224 + 32));
    Value /= 224;
  } while (Value != 0);
  if (Width > 0 && out.size() < std::size_t(Width)) out.append(std::size_t(Width) - out.size(), ' ');
  return out;
}

std::int32_t StrToInt224(std::string_view Text) {
  std::uint32_t result = 0, power = 1;
  for (char c : Text) {
    result += (std::uint32_t(static_cast<unsigned char>(c)) - 32u) * power;
    power *= 224u;
  }
  return static_cast<std::int32_t>(result);
}

std::string IntToStr62(std::uint32_t Value, int Width) {
  std::string out;
  do {
    out += kDigits[Value % 62];
    Value /= 62;
  } while (Value != 0);
  if (Width > 0 && out.size() < std::size_t(Width)) out.append(std::size_t(Width) - out.size(), '0');
  return out;
}

std::int32_t StrToInt62(std::string_view Text) {
  std::uint32_t result = 0, power = 1;
  for (char ch : Text) {
    const std::uint32_t c = static_cast<unsigned char>(ch);
    std::uint32_t digit;
    if (c < '0' + 10u) digit = c - '0';
    else if (c < 'A' + 26u) digit = c - 'A' + 10u;
    else digit = c - 'a' + 36u;
    result += digit * power;
    power *= 62u;
  }
  return static_cast<std::int32_t>(result);
}

int RadixDigitValue(char Ch, int Radix) {
  int d;
  if (Ch >= '0' && Ch <= '9') d = Ch - '0';
  else if (Ch >= 'A' && Ch <= 'Z') d = Ch - 'A' + 10;
  else if (Ch >= 'a' && Ch <= 'z') d = Ch - 'a' + 36;
  else return -1;
  return d < Radix ? d : -1;
}

std::string IntToRadixStr(std::int32_t Value, int Radix) { return ToRadix<std::int32_t>(Value, Radix); }

std::string Int64ToRadixStr(std::int64_t Value, int Radix) { return ToRadix<std::int64_t>(Value, Radix); }

std::string FloatToRadixStr(double Value, int Radix) {
  if (std::isnan(Value)) throw EConvertError("Invalid floating point operation");
  constexpr double kLimit = 4611686018427387904.0;  // 2^62
  double w = std::trunc(Value);
  if (w < -kLimit) w = -kLimit;
  if (w > kLimit) w = kLimit;
  return Int64ToRadixStr(static_cast<std::int64_t>(w), Radix);
}

std::int32_t RadixStrToInt(std::string_view Text, int Radix, bool AllowEmpty) {
  return FromRadix<std::int32_t>(Text, Radix, AllowEmpty);
}

std::int64_t RadixStrToInt64(std::string_view Text, int Radix, bool AllowEmpty) {
  return FromRadix<std::int64_t>(Text, Radix, AllowEmpty);
}

double RadixStrToFloat(std::string_view Text, int Radix, bool AllowEmpty) {
  return static_cast<double>(RadixStrToInt64(Text, Radix, AllowEmpty));
}

std::uint32_t StrCRC32(std::string_view Text) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (char ch : Text) c = Crc32Step(c, static_cast<unsigned char>(ch));
  return c ^ 0xFFFFFFFFu;
}

std::int32_t MakeUniqueID(std::string_view Text) {
  // The platform's general number text with the process-wide settings ("." since the utilities'
  // start-up).
  std::string s(Text);
  s += FloatToStr(Now());
  s += FloatToStr(RandomFloat());
  return static_cast<std::int32_t>(StrCRC32(s));
}

std::int32_t SecondsSince2000(TDateTime DateTime) {
  constexpr double kMSecsPerDay = 86400000.0;
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  if (std::isnan(DateTime) || DateTime < gRef2000 - 1) return 0;
  // Far beyond 2068 (and beyond what a 64-bit millisecond count holds): the largest time.
  if (DateTime > 1e9) return kMax;
  const std::int64_t ms = std::llround(DateTime * kMSecsPerDay);
  const std::int64_t refMs = std::llround(gRef2000 * kMSecsPerDay);
  // Whole days and the milliseconds of the day, as the platform's time stamp holds them.
  const std::int64_t days = ms / 86400000 - refMs / 86400000;
  if (days < 0) return 0;
  const std::int64_t secs = days * 86400 + (ms % 86400000) / 1000;
  return secs > kMax ? kMax : static_cast<std::int32_t>(secs);
}

void InitQvCrypt() {
  Randomize();
  gRef2000 = EncodeDate(2000, 1, 1);
}

void DoneQvCrypt() {}

}  // namespace zq
