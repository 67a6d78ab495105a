// Joint-venture shares held through a linked corporation.
#include "items/more/ZQFnJVItems.h"

#include <cmath>
#include <limits>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQFnParty_Links.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"

namespace zq {

// Ties a rental property and an asset to a corporation through the same three link fields. The
// fields are stored as text in SpecProps, next to what the base class keeps there, and both
// classes read them back through DecodeJV. SetUidLink hands the link to the base item and copies
// its uid to CorpUid, which the next encoding then writes out.
TItemClass TJQJVRentProp::ClassInfo() { return ItemClassOf(icl::TJQJVRentProp); }
TItemClass TJQJVAsset::ClassInfo() { return ItemClassOf(icl::TJQJVAsset); }

namespace {

// A decimal number truncated to the integer range of T; bad text, NaN and out-of-range give 0.
template <class T>
T JVNumber(const std::string& s) {
  // Truncating comes first, so "12.9" gives 12. The range is tested before the cast because
  // converting a double outside the range of T is undefined; 4294967296 read as a 32-bit unsigned
  // number therefore gives 0.
  const double v = std::trunc(StrToFloatDefDot(s, 0));
  if (!std::isfinite(v) || v < double(std::numeric_limits<T>::min()) || v > double(std::numeric_limits<T>::max()))
    return 0;
  return static_cast<T>(v);
}

void DecodeJV(TFinItemSplecProps& ss, TJVLinkFields& f) {
  f.JVName = ss.Values("JVName");
  f.CorpUid = JVNumber<std::uint32_t>(ss.Values("CorpUid"));
  f.ShowForPartyID = JVNumber<std::int32_t>(ss.Values("ShowForPartyID"));
}

bool FirstOwnershipHasParty(const TFinItem* Ownership, std::int32_t PartyID) {
  // Only the first ownership pay is searched, so a party that appears only in later ones is not
  // found.
  if (!Ownership || !Ownership->Pays() || Ownership->Pays()->Count() == 0) return false;
  const TPay* p = Ownership->Pays()->Get(0);
  for (int i = 0; i < p->Count(); ++i)
    if (p->Get(i)->Party && p->Get(i)->Party->ID == PartyID) return true;
  return false;
}

}  // namespace

void TJQJVRentProp::DecodeSpecProps() {
  TRentProp::DecodeSpecProps();
  DecodeJV(SpecProps(), *this);
}

void TJQJVRentProp::EncodeSpecProps() {
  TRentProp::EncodeSpecProps();
  SpecProps().SetValue("JVName", JVName);
  SpecProps().SetValue("CorpUid", std::to_string(CorpUid));
  SpecProps().SetValue("ShowForPartyID", std::to_string(ShowForPartyID));
}

bool TJQJVRentProp::PartyHasInterest(std::int32_t PartyID) { return FirstOwnershipHasParty(Ownership, PartyID); }

void TJQJVRentProp::SetUidLink(std::unique_ptr<TUIDLink> UidLink) {
  if (!UidLink) return;
  // The uid is read before the move, which leaves UidLink empty. A null link changes neither the
  // stored link nor CorpUid.
  const std::uint32_t uid = UidLink->PartyUid();
  TFinItem::SetUidLink(std::move(UidLink));
  CorpUid = uid;
}

void TJQJVAsset::DecodeSpecProps() {
  TAsset::DecodeSpecProps();
  DecodeJV(SpecProps(), *this);
}

void TJQJVAsset::EncodeSpecProps() {
  TAsset::EncodeSpecProps();
  SpecProps().SetValue("CorpUid", std::to_string(CorpUid));
  SpecProps().SetValue("ShowForPartyID", std::to_string(ShowForPartyID));
  SpecProps().SetValue("JVName", JVName);
}

bool TJQJVAsset::PartyHasInterest(std::int32_t PartyID) { return FirstOwnershipHasParty(Ownership, PartyID); }

void TJQJVAsset::SetUidLink(std::unique_ptr<TUIDLink> UidLink) {
  if (!UidLink) return;
  const std::uint32_t uid = UidLink->PartyUid();
  TFinItem::SetUidLink(std::move(UidLink));
  CorpUid = uid;
}

}  // namespace zq
