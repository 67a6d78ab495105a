// Contribution settings of an item: which parties' automatic contributions it takes, in which
// percent and order, and the percents of single years.
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

// A settings name: the prefix and the party's number, as the prefix plus std::to_string would make
// it, held in place (the lookups of a recalculation ask for these names for every item).
class TPartyName {
public:
  // Prefix and digits must fit the 32 characters of fText, since the copy of the prefix is
  // unchecked. The longest prefix used here has 14 characters and a 32-bit number takes at most
  // 11, so 25 are needed.
  TPartyName(std::string_view Prefix, std::int32_t PartyID) {
    Prefix.copy(fText, Prefix.size());
    fSize = std::size_t(std::to_chars(fText + Prefix.size(), fText + sizeof fText, PartyID).ptr - fText);
  }
  // The view points into this object and has no closing zero. The callers use it inside the
  // expression that builds the temporary, which keeps it alive long enough.
  std::string_view View() const { return {fText, fSize}; }

private:
  char fText[32];
  std::size_t fSize;
};

}  // namespace

// Number -1 asks whether at least one owner is checked. An owner numbered -1 is skipped below, or
// the call would repeat itself without end.
bool TFinItem::ContribChecked(std::int32_t PID) const {
  if (PID != -1) return StrToIntDef(lSpecProps->Values(TPartyName("ContribChecked", PID).View()), 0) != 0;
  const TSharesList* owners = FindItemOwners(this);
  if (!owners) return false;
  for (int i = 0; i < owners->Count(); ++i) {
    const TParty* p = owners->Get(i)->Party;
    if (p && p->ID != -1 && ContribChecked(p->ID)) return true;
  }
  return false;
}

double TFinItem::ContribPercent(std::int32_t PartyID) const {
  const double v = StrToFloatDefDot(lSpecProps->Values(TPartyName("ContribPercent", PartyID).View()), 0);
  // A text that reads as infinity or not-a-number counts as 0, so it can't spread into sums.
  return std::isfinite(v) ? v : 0;
}

void TFinItem::ContribOrder(std::int32_t PartyID, std::string& Order) const {
  Order = lSpecProps->Values("ContribOrder" + std::to_string(PartyID));
}

double TFinItem::GetContribPercentByYear(std::int32_t Year, std::int32_t PartyID) const {
  // An unchecked party gives 0 even when the year has a percent of its own; that percent stays
  // stored and counts again once the party is checked.
  if (!ContribChecked(PartyID)) return 0;
  const std::int32_t key = ContribPercentByYearKey(Year, PartyID);
  if (fContribPercentByYear && fContribPercentByYear->ValueExists(key))
    return fContribPercentByYear->GetVal(key);
  return ContribPercent(PartyID);
}

void TFinItem::SetContribPercentByYear(std::int32_t Year, std::int32_t PartyID, double Value) {
  if (!fContribPercentByYear) return;
  const std::int32_t key = ContribPercentByYearKey(Year, PartyID);
  // A year equal to the general percent keeps no entry and so follows later changes. With 50 in
  // general, setting 50 for a year removes its entry, and raising the general percent to 60 then
  // gives 60 there.
  if (Value == ContribPercent(PartyID))
    fContribPercentByYear->DelInd(key);
  else
    fContribPercentByYear->PutVal(key, Value);
}

void TFinItem::SetContribPercent(std::int32_t PartyID, double Value) {
  lSpecProps->SetValue("ContribPercent" + std::to_string(PartyID), FloatToStrDot(Value));
}

void TFinItem::SetContribChecked(std::int32_t PartyID, bool Value) {
  lSpecProps->SetValue("ContribChecked" + std::to_string(PartyID), Value ? "1" : "0");
}

void TFinItem::SetContribOrder(std::int32_t PartyID, const std::string& Order) {
  lSpecProps->SetValue("ContribOrder" + std::to_string(PartyID), Order);
}

void TFinItem::RemoveContribChecked() {
  // Runs backwards because a deletion moves the later lines down. The "ContribOrder" lines stay.
  for (int i = lSpecProps->Count() - 1; i >= 0; --i) {
    const std::string n = lSpecProps->Names(i);
    if (n.rfind("ContribPercent", 0) == 0 || n.rfind("ContribChecked", 0) == 0) lSpecProps->Delete(i);
  }
}

void TFinItem::SetChanged() {
  TItemStatusSet s = fStatus;
  s.Include(isChanged);
  SetStatus(s);
  if (md) md->AddLog(MDL_IEDT, FUID, true);
}

}  // namespace zq
