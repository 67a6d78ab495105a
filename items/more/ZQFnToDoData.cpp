#include "items/more/ZQFnToDoData.h"

#include <limits>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFinItem.h"
#include "items/more/ZQFnMoreUtils.h"

namespace zq {

namespace {

// The first year of the item's year values; -1 when missing or not a whole number.
std::int32_t FirstYear(const TFinItem* Item) { return more::SpecInt(Item, "RPTY", -1); }

// Largest number of year values a text may grow to: a damaged year cannot make a huge list.
constexpr std::int64_t kMaxYearValues = 1000;

}  // namespace

std::string TToDoData::GetYearProp(const std::string& PropName, std::int32_t Year) const {
  if (!FinItem || PropName.empty()) return {};
  const std::vector<std::string> parts = more::Split(FinItem->SpecProps().Values(PropName), ';');
  if (Year <= 0) return parts[0];
  const std::int32_t first = FirstYear(FinItem);
  if (first < 0) return {};
  const std::int64_t pos = std::int64_t(Year) - first;  // 0-based token
  if (pos < 0 || parts.size() < 2) return {};
  const std::vector<std::string> vals = more::Split(parts[1], ',');
  return pos < std::int64_t(vals.size()) ? vals[std::size_t(pos)] : std::string();
}

void TToDoData::SetYearProp(const std::string& PropName, std::int32_t Year, const std::string& Value) {
  if (!FinItem || PropName.empty()) return;
  TFinItemSplecProps& ss = FinItem->SpecProps();
  std::vector<std::string> parts = more::Split(ss.Values(PropName), ';');
  if (Year <= 0) {
    parts[0] = Value;
  } else {
    std::int32_t first = FirstYear(FinItem);
    if (first < 0) {
      // A missing or unreadable first year: this year becomes the first.
      ss.SetValue("RPTY", std::to_string(Year));
      first = Year;
    }
    const std::int64_t pos = std::int64_t(Year) - first;
    if (pos < 0 || pos >= kMaxYearValues) return;
    if (parts.size() < 2) parts.resize(2);
    std::vector<std::string> vals = parts[1].empty() ? std::vector<std::string>{} : more::Split(parts[1], ',');
    if (std::int64_t(vals.size()) <= pos) vals.resize(std::size_t(pos) + 1);
    vals[std::size_t(pos)] = Value;
    parts[1] = more::Join(vals, ',');
  }
  ss.SetValue(PropName, more::Join(parts, ';'));
}

std::string TToDoData::GetPartyName() const {
  if (Count() == 0) return "Joint";
  std::string r;
  for (int i = 0; i < Count(); ++i) {
    const auto* p = dynamic_cast<const TParticipant*>(Get(i)->Party);
    if (p && p->Status() == 1) r = r.empty() ? p->FirstName() : "Joint";
  }
  if (r.empty() && Get(0)->Party) r = Get(0)->Party->FirstName();
  return r;
}

}  // namespace zq
