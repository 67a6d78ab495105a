/*
 * Converts text between Windows-1252 and UTF-8, one character at a time, through the code-point
 * mapping in the header. Both decoding functions run the same loop and differ only in the flag
 * they pass to it; nothing is kept between calls.
 */
#include "platform/ZQText.h"

#include <cstdio>

namespace zq {

std::string Cp1252ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  for (unsigned char b : s) {
    char32_t cp = Cp1252ToCodePoint(b);
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else {
      // Three bytes are the longest form needed, as the mapping goes no higher than U+2122; byte
      // 0x80 is U+20AC and becomes E2 82 AC.
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

namespace {

// Utf8ToCp1252 with the form a character the code page lacks takes: "?", or "<U+03A9>".
std::string FromUtf8(std::string_view s, bool visible) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += char(c);
      ++i;
      continue;
    }
    // Counts the continuation bytes the lead byte announces; -1 marks a byte that cannot start a
    // character.
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    char32_t cp = extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = extra > 0;
    if (ok) {
      for (int k = 1; k <= extra; ++k) {
        if (i + k >= n) { ok = false; break; }
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) { ok = false; break; }
        cp = (cp << 6) | (d & 0x3F);
      }
    }
    // Overlong forms are not valid UTF-8.
    if (ok && ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000)))
      ok = false;
    if (!ok) {
      out += char(c);  // a stray byte keeps its Windows-1252 meaning
      // Only this one byte is consumed, so what follows is decoded afresh: in E9 74, E9 announces
      // two more bytes, 74 is not one, and both come out unchanged.
      ++i;
      continue;
    }
    int b = CodePointToCp1252(cp);
    if (b >= 0) {
      out += char(static_cast<unsigned char>(b));
    } else if (visible) {
      // Four-byte forms carry 21 bits, so the longest result is ten characters and the terminator.
      char code[16];
      std::snprintf(code, sizeof code, "<U+%04X>", unsigned(cp));
      out += code;
    } else {
      out += '?';
    }
    i += extra + 1;
  }
  return out;
}

}  // namespace

std::string Utf8ToCp1252(std::string_view s) { return FromUtf8(s, false); }
std::string Utf8ToCp1252Visible(std::string_view s) { return FromUtf8(s, true); }

}  // namespace zq
