#pragma once
// Interests in partnerships and trusts held as share holdings, and the entered inventory:
//   TJQPartInt   a partnership interest held through the personal product's linked corporation;
//                its liability, expense and taxable-income children follow per-unit amounts by
//                year ("LPS", "EPS", "TPS") times the units held that year
//   TRJPartInt   a corporation's interest in a joint venture of the plan; its added-capital
//                child takes the held percentage of the joint venture's added-capital income
//   TGQTrustInt  the same interest held in the trust product, named after its entry
//   TInventory   an inventory whose value now is entered under "CV"
#include <cstdint>
#include <memory>

#include "items/core/ZQFnFinItem.h"
#include "items/corporate/ZQFnPCShares.h"

namespace zq {

class TJointVenture;

class TJQPartInt : public TPCShares {
public:
  using TPCShares::TPCShares;
  static TItemClass ClassInfo();

  TFinItem* Liability = nullptr;  // class -41
  TFinItem* Expense = nullptr;    // class -42
  TFinItem* TaxInc = nullptr;     // class -43
  TIndDblList ExpPerShare, LiabPerShare, TaxIncPerShare;  // amount per unit, by year

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  // The units held today times the value per unit of the plan year.
  double GetNowValue(bool Refresh) override;
  // Without a linked corporation (CorpUid 0) the holding's results are cleared and the three
  // children stay without pays; otherwise each gets the year's per-unit amount times the units.
  void ApplyRate() override;
  bool AdjustBuySell() override { return false; }
  // Replaces the links of the same kind and takes the linked corporation's UID.
  void SetUidLink(std::unique_ptr<TUIDLink> UidLink);
};

class TRJPartInt : public TPCShares {
public:
  using TPCShares::TPCShares;
  static TItemClass ClassInfo();

  TFinItem* AddCap = nullptr;  // class -24, the child the holding binds as TaxBen

  std::int32_t OwnerId() const { return FOwnerId; }
  // The joint venture whose UID is CorpUid; nil for 0 or when the plan has no such participant.
  TJointVenture* JV() const;
  void SetJV(const TParticipant* Value);

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  // The holding's projection with every disposal result at 0, the added capital of the year at
  // the held percentage of the joint venture's, and the name after the joint venture.
  void ApplyRate() override;
  // "Interest in " and the joint venture's first name, when it exists.
  void SetDefName();

protected:
  std::int32_t FOwnerId = 0;  // "OWN": the owning party
};

class TGQTrustInt : public TRJPartInt {
public:
  using TRJPartInt::TRJPartInt;
  static TItemClass ClassInfo();
  void ApplyRate() override;
};

class TInventory : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  double GetNowValue(bool Refresh) override;
};

}  // namespace zq
