#pragma once
// Private helpers of the party unit's sources: reading and writing the entries of property rows
// and the pieces of the one-line text forms. Not for use outside foundation/ZQFnParty*.cpp.
#include <cstdint>
#include <string>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQFnPropFields.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq::partyrows {

// Entry i of row r; empty when the row or the entry does not exist.
inline const std::string& Entry(const TStrArray2& props, std::size_t r, std::size_t i) {
  static const std::string kEmpty;
  if (r >= props.size() || i >= props[r].size()) return kEmpty;
  return props[r][i];
}

// Row r lengthened to at least n entries (the array to at least r + 1 rows).
inline std::vector<std::string>& Row(TStrArray2& props, std::size_t r, std::size_t n) {
  if (props.size() < r + 1) props.resize(r + 1);
  if (props[r].size() < n) props[r].resize(n);
  return props[r];
}

// Any non-zero number is true; an empty or unreadable text gives Default.
inline bool ReadBool(const std::string& text, bool Default) {
  return StrToFloatDefDot(text, Default ? 1 : 0) != 0;
}
inline std::string BoolM1(bool v) { return v ? "-1" : "0"; }
inline std::string Bool01(bool v) { return v ? "1" : "0"; }

inline std::int32_t ReadInt(const std::string& text, std::int32_t Default) {
  return StrToIntDef(text, Default);
}
inline double ReadFloat(const std::string& text, double Default) {
  return StrToFloatDefDot(text, Default);
}
inline std::uint32_t ReadUID(const std::string& text) {
  return static_cast<std::uint32_t>(StrToInt62(text));
}

// Opens a delimited text: takes its first character as the delimiter ("," for an empty text),
// drops the empty token before it and returns the delimiter.
inline std::string OpenDelimited(std::string& s) {
  if (s.empty()) return ",";
  std::string d(1, s[0]);
  ExtractToken(s, d);
  return d;
}

// The last moment (23:59:59.999) of the day of d.
inline TDateTime LastMoment(TDateTime d) { return DateOf(d) + EncodeTime(23, 59, 59, 999); }
// The last moment of the last day of month m of year y.
inline TDateTime EndOfMonth(int y, int m) { return LastMoment(EncodeDate(y, m, DaysInAMonth(y, m))); }

// The date of a year end (y, m, d) in year y. A year end that does not exist in the year (29
// February in a common year, 31 of a short month) is the first day of the next month, the rule of
// TCorporation::ConvertToFinDate; a month outside 1..12 is taken as the nearest month.
inline TDateTime YearEndDate(int y, int m, int d) {
  m = m < 1 ? 1 : (m > 12 ? 12 : m);
  TDateTime e;
  if (TryEncodeDate(y, m, d, e)) return e;
  if (d < 1) return EncodeDate(y, m, 1);
  return m == 12 ? EncodeDate(y + 1, 1, 1) : EncodeDate(y, m + 1, 1);
}

// The adviser and trustee list text: ";" and each party's Encode with "|", in list order; and its
// reader, which appends a new TParty (Parent set to parent) per non-empty token.
std::string EncodePartyListText(const TPartyList& list);
void DecodePartyListText(const std::string& text, TPartyList& list, TParticipant* parent);

// The field-table codec of an adviser or trustee list entry (foundation/ZQFnPropFields.h): the list
// text above; the parties read replace the list's content, are owned by it and have the record as
// their Parent.
struct PropAdvisers {
  static std::string Encode(const TPartyList& v) { return EncodePartyListText(v); }
  template <class Rec>
  static void Decode(TPartyList& v, const std::string& entry, const TPropValue&, Rec& rec) {
    v.Clear();
    DecodePartyListText(entry, v, &rec);
  }
};

}  // namespace zq::partyrows
