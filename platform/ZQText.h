#pragma once
// Library text is single-byte Windows-1252 held in std::string. UTF-8 appears only at the edges
// (file-system paths, the registry store file, the GUI, the terminal); these routines convert
// between the two, losslessly for all 256 byte values.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zq {

// Unicode code point of each Windows-1252 byte from 0x80 to 0x9F. The five bytes that Windows-1252
// leaves undefined map to the C1 control characters of the same value, so that every byte survives
// a round trip.
inline constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char32_t Cp1252ToCodePoint(unsigned char b) {
  return (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : char32_t(b);
}

// The Windows-1252 byte of a code point, or -1 when the code page has none.
constexpr int CodePointToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
  for (std::size_t i = 0; i < kCp1252High.size(); ++i)
    if (kCp1252High[i] == cp) return int(0x80 + i);
  return -1;
}

// Windows-1252 text to UTF-8.
std::string Cp1252ToUtf8(std::string_view s);

// UTF-8 text to Windows-1252. A character the code page lacks becomes '?'; a byte that is not
// valid UTF-8 is taken as a Windows-1252 byte of its own, so that text from outside is never lost.
std::string Utf8ToCp1252(std::string_view s);
// Utf8ToCp1252 for a message: a character the code page lacks is written as its code point,
// "Ω" as "<U+03A9>", so that names that differ in such characters stay apart and can be found.
std::string Utf8ToCp1252Visible(std::string_view s);

namespace detail {
template <std::size_t N>
struct Cp1252Literal {
  char data[N]{};
  std::size_t size = 0;
  consteval Cp1252Literal(const char (&s)[N]) {
    std::size_t i = 0;
    while (i + 1 < N) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      char32_t cp = 0;
      int extra = 0;
      if (c < 0x80) { cp = c; extra = 0; }
      else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
      else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
      else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
      else throw "invalid UTF-8 in literal";
      ++i;
      for (int k = 0; k < extra; ++k, ++i) {
        if (i + 1 >= N) throw "truncated UTF-8 in literal";
        cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
      }
      int b = CodePointToCp1252(cp);
      if (b < 0) throw "character has no Windows-1252 byte";
      data[size++] = static_cast<char>(static_cast<unsigned char>(b));
    }
  }
};
}  // namespace detail

namespace literals {
// "Québec"_cp: a UTF-8 source literal turned into Windows-1252 bytes at compile time.
template <detail::Cp1252Literal L>
constexpr std::string_view operator""_cp() {
  return std::string_view(L.data, L.size);
}
}  // namespace literals

}  // namespace zq
