#pragma once
// Small readers and date helpers shared by the government pensions' sources; not for other units.
#include <cmath>
#include <cstdint>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Person.h"
#include "platform/ZQDateTime.h"

namespace zq::govpension {

// A number of a setting; Def when empty, unreadable or not finite.
inline double Num(const std::string& s, double Def) {
  if (s.empty()) return Def;
  const double v = StrToFloatDefDot(s, Def);
  return std::isfinite(v) ? v : Def;
}
inline std::int32_t Int(const std::string& s, std::int32_t Def) {
  const double v = Num(s, Def);
  return std::abs(v) < 1e9 ? std::int32_t(std::trunc(v)) : Def;
}
// A date of a setting (whole days); Def outside the calendar.
inline TDateTime Date(const std::string& s, TDateTime Def) {
  const double v = Num(s, Def);
  return v >= EncodeDate(1, 1, 1) && v <= EncodeDate(9999, 12, 31) ? TDateTime(std::trunc(v)) : Def;
}
// A start age of a setting; Def outside 0 to 150.
inline std::int32_t Age(const std::string& s, std::int32_t Def) {
  const std::int32_t a = Int(s, Def);
  return a >= 0 && a <= 150 ? a : Def;
}
inline TDateTime FirstOfMonth(TDateTime D) {
  int y, m, d;
  DecodeDate(D, y, m, d);
  return EncodeDate(y, m, 1);
}
inline TDateTime Today() { return TDateTime(CurDate); }
// Married or common-law in the year (-1: now).
inline bool SpouseStatus(const TParticipant* P, std::int32_t Year) {
  const std::uint8_t s = P->TaxStatus(Year);
  return s == 1 || s == 2;
}

}  // namespace zq::govpension
