#pragma once
// A share of a joint venture's property held through the personal product's linked corporation:
// a rental property (TJQJVRentProp) or any other asset (TJQJVAsset). Each records the linked
// corporation's UID, the joint venture's name and the party whose page shows it; the projection is
// the parent's.
#include <cstdint>
#include <memory>
#include <string>

#include "items/assets/ZQFnAsset.h"
#include "items/assets/ZQFnRentProp.h"

namespace zq {

// The link fields both classes share; the key order differs between them.
struct TJVLinkFields {
  std::uint32_t CorpUid = 0;
  std::int32_t ShowForPartyID = 0;
  std::string JVName;
};

class TJQJVRentProp : public TRentProp, public TJVLinkFields {
public:
  using TRentProp::TRentProp;
  static TItemClass ClassInfo();
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  std::int32_t GetPartyId() override { return ShowForPartyID; }
  // True when a payer of the first ownership pay is the party.
  bool PartyHasInterest(std::int32_t PartyID);
  // Replaces the links of the same kind and takes the linked corporation's UID.
  void SetUidLink(std::unique_ptr<TUIDLink> UidLink);
};

class TJQJVAsset : public TAsset, public TJVLinkFields {
public:
  using TAsset::TAsset;
  static TItemClass ClassInfo();
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  std::int32_t GetPartyId() override { return ShowForPartyID; }
  bool PartyHasInterest(std::int32_t PartyID);
  void SetUidLink(std::unique_ptr<TUIDLink> UidLink);
};

}  // namespace zq
