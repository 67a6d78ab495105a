#pragma once
// Small text helpers shared by the sources of the portfolio unit (not part of its interface).
// Tokens follow the library's rule: a text is cut by repeated ExtractToken while something is
// left, so an empty text has no token and a delimiter at the very end adds none.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "platform/ZQFormat.h"

namespace zq::ptt {

inline std::vector<std::string> Split(std::string_view text, std::string_view delimiter) {
  std::vector<std::string> tokens;
  std::string rest(text);
  while (!rest.empty()) tokens.push_back(ExtractToken(rest, delimiter));
  return tokens;
}

// Token n (from 1) of a split text; empty when missing.
inline const std::string& Field(const std::vector<std::string>& tokens, int n) {
  static const std::string empty;
  return (n >= 1 && n <= int(tokens.size())) ? tokens[std::size_t(n - 1)] : empty;
}

// The text before the first delimiter and the text after it (the whole text and nothing when the
// delimiter does not occur).
inline std::pair<std::string, std::string> SplitFirst(std::string_view text, std::string_view delimiter) {
  std::string rest(text);
  std::string first = ExtractToken(rest, delimiter);
  return {first, rest};
}

// A number of a text form: '.'-decimal, 0 when bad or missing.
inline double Num(std::string_view text) { return StrToFloatDefDot(text, 0); }
inline std::string Fmt(double value) { return FloatToStrDot(value); }

// A UID written in base 62.
inline std::uint32_t Uid62(std::string_view text) { return std::uint32_t(StrToInt62(text)); }

// An ordinal of an enumeration with Count values; Default for a bad number or one out of range.
inline int Ordinal(std::string_view text, int count, int defaultValue) {
  int v = StrToIntDef(text, defaultValue);
  return (v >= 0 && v < count) ? v : defaultValue;
}

// One record of a detailed allocation text: "UID:share,more fields".
struct DtlRec {
  std::string uidText;
  std::string rest;
  std::uint32_t Uid() const { return Uid62(uidText); }
  double Share() const { return Num(GetNthToken(rest, ",", 1)); }
};

inline std::vector<DtlRec> DtlRecs(const std::string& sAlloc) {
  std::vector<DtlRec> recs;
  for (const std::string& r : Split(sAlloc, "|")) {
    auto [uid, rest] = SplitFirst(r, ":");
    recs.push_back({uid, rest});
  }
  return recs;
}

// One entry "Ind:share" of the first field of a library allocation text.
struct LibEntry {
  std::string text;
  std::string indText;
  std::string shareText;
  int Ind() const { return StrToIntDef(indText, 0); }
  double Share() const { return Num(shareText); }
};

inline std::vector<LibEntry> LibEntries(const std::string& field1) {
  std::vector<LibEntry> entries;
  for (const std::string& e : Split(field1, "~")) {
    auto [ind, share] = SplitFirst(e, ":");
    entries.push_back({e, ind, share});
  }
  return entries;
}

// Field n (from 1) of a library allocation text (fields joined by "|").
inline std::string LibField(const std::string& sAlloc, int n) { return GetNthToken(sAlloc, "|", n); }

// The SMA class entries "UID:share" after the first "|" of an SMA allocation text.
inline std::vector<std::pair<std::string, double>> SMAEntries(const std::string& sAlloc) {
  std::vector<std::pair<std::string, double>> entries;
  for (const std::string& e : Split(SplitFirst(sAlloc, "|").second, ",")) {
    auto [uid, share] = SplitFirst(e, ":");
    entries.emplace_back(uid, Num(share));
  }
  return entries;
}

// Position n (from 1) of the first part (before the first "|") of an SMA allocation text.
inline double SMAFigure(const std::string& sAlloc, int n) {
  return Num(GetNthToken(SplitFirst(sAlloc, "|").first, ",", n));
}

}  // namespace zq::ptt
