#pragma once
// Joint ventures. A venture is a party of its own whose partners are the plan's corporations and
// persons.
// - TJVOwnership, owned by the venture in a corporate plan: the partners' shares year by year,
//   the venture's liabilities, income, losses and taxable income, what it paid its partners, and
//   a snapshot of the balance accounts its own items produce ("ACV").
// - TJVAsset and TJVRentProp: the venture's assets and rental properties, which pass their yearly
//   amounts, split by partner, into the ownership item's children.
// - TJQJVInt, in a personal plan: a person's interest in a venture of the linked corporate plan,
//   rebuilt from the venture's snapshot.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "items/assets/ZQFnAsset.h"
#include "items/assets/ZQFnRentProp.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"

namespace zq {

class TPartnershipPaid;

// The snapshot of a venture's balance accounts: account names with their years and values.
using TAccountVals = std::vector<std::pair<std::string, std::unique_ptr<TAccount>>>;

// The snapshot's text: the number of accounts; for each its name and number of years; for each
// year the year and its number of values; for each value the party ID and the whole part of the
// value. Every number in radix 62, every field followed by ",".
std::string EncodeAccountVals(const TAccountVals& Vals);
// Reads a snapshot text into Vals. Every count is checked against what the text still holds
// before anything is made; a damaged text leaves Vals empty and gives false.
bool DecodeAccountVals(const std::string& Text, TAccountVals& Vals);

class TJVOwnership : public TFinItem {
public:
  TJVOwnership(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TJVOwnership() override;
  static TItemClass ClassInfo();

  TFinItem* Liability = nullptr;  // class -2
  TFinItem* Income = nullptr;     // class -3
  TFinItem* Loss = nullptr;       // class -4
  TFinItem* TaxInc = nullptr;     // class -5
  TPartnershipPaid* PartnershipPaid = nullptr;  // class 212
  std::unique_ptr<TSharesList> Owners;
  TAccountVals AccountVals;
  // The last snapshot text read was damaged and nothing was rebuilt from it.
  bool SnapshotDamaged = false;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;

  // The venture: the first owner's party when it is a joint venture.
  TJointVenture* FindJV() const;
  TSharesList* GetOwners() { return Owners.get(); }
  // The partners of a year: that year's ownership pay, else the last earlier one, else Owners.
  TSharesList* GetOwners(std::int32_t Year);
  void SetOwners(const TSharesList* slOwners);
  // Rebuilds the yearly ownership pays from Owners and the partners' interest items.
  void SetFutureOwners();
  double DeclaredToPartners(std::int32_t Year) const;
  double PaidToPartners(std::int32_t Year) const;
  void AdjustDeclaredAndPaidForYear(std::int32_t Year, double CashValue);
  // Takes the snapshot of the accounts the venture's items produce; the model's balance is
  // back in place afterwards, also when a step fails.
  void CalcAccountVals();
  void ClearAccountVals() { AccountVals.clear(); }
  // The venture's first ownership item; nil when none.
  static TJVOwnership* FindFor(TModelData* md, const TParticipant* JV);
};

class TJVAsset : public TAsset {
public:
  using TAsset::TAsset;
  static TItemClass ClassInfo();
  TJointVenture* FindJV() const;
  void AfterNewCreated(TSharesList* slOwners) override;
  bool FinishEdit() override;
  void BeforeDelete() override;
};

class TJVRentProp : public TRentProp {
public:
  using TRentProp::TRentProp;
  static TItemClass ClassInfo();
  TJointVenture* FindJV() const;
  void AfterNewCreated(TSharesList* slOwners) override;
  void AfterChildCreated(TFinItem* FinItem) override;
  bool FinishEdit() override;
  void BeforeDelete() override;
};

class TJQJVInt : public TFinItem {
public:
  TJQJVInt(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TJQJVInt() override;
  static TItemClass ClassInfo();

  std::uint32_t JVUid = 0;
  std::string JVName;
  std::unique_ptr<TSharesList> lRJOwners;
  TFinItem* Beneficiaries = nullptr;  // entry type 47

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void NotifyEdit() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterLoaded() override;

  void ApplyBenefSettings() {}
  // Replaces the links of the same kind and takes the linked venture's UID.
  void SetUidLink(std::unique_ptr<TUIDLink> UidLink);
  // Frees every child except those of entry -6396 and the ownership children (entry type 8).
  void ClearAll();
  // Rebuilds the children from the venture's snapshot in the corporate plan ExtMd.
  void ApplyExtAccVals(const TAccountVals& ExtAccVals, TModelData* ExtMd, TFinItem* Asset);
  // The personal accounts a corporate account name maps to ("," list; empty: dropped).
  static std::string MapAccountName(const std::string& Name);
};

}  // namespace zq
