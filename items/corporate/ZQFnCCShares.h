#pragma once
// A party's holding in a share class of a corporation of the same plan (TCCShares).
//
// The holding takes its terms from the class (TCorpShare) and its buys and redemptions from the
// class's operations: each issue, redemption and exchange lists the holdings it touches with their
// numbers, and the holding turns its own lines into operations of its own year by year.
#include <cstdint>
#include <string>

#include "items/corporate/ZQFnPCShares.h"

namespace zq {

class TCorpShare;
class TCrpShr;

class TCCShares : public TPCShares {
public:
  TCCShares(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  static TItemClass ClassInfo();

  TCorpShare* fCorpShare = nullptr;  // cached class, found on first use
  std::int32_t CorpShareId = 0;
  double MaxNum = 0;  // shares held at the start when the holding has no buys
  std::int32_t IRYear = 0;
  TShAgrPurType IRType = SHAGR_NONE;
  std::int32_t IRCorpID = 0;
  double IRCount = 0;
  std::uint32_t IRMainShareUID = 0;
  bool isFuture = false;

  // ---- overrides ----
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void BeforeDelete() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void AfterIncludeExclude() override;
  bool CanCopyToSameSolution() override { return false; }
  void ApplyRate() override;
  void AddDelTransItem(TBenef*, TBenef*) override {}
  void InitTransItem(TBenef*) override {}
  void AdjustTransItem(TBenef*, double, double) override {}
  bool AdjustBuySellYear(TPCSharesOpArray& aBuySell, TPCSharesYear* YearTTL) override;
  TObject* GetCrpShr() override;
  TObject* GetCrpShAgr() override;
  double NumInDate(TDateTime aDate) override;
  double GetIssPrice(double DefVal) override;
  std::int32_t GetOperationCorporateYear(TDateTime OperationDate) override;

  // ---- own members ----
  TParticipant* FindCorporation();
  TCorpShare* FindCorpShare();
  const TCrpShr* CrpShr();
  bool IsCommonOrVoiting();
  // The number at the date counting the class's operations of a future holding.
  double NumInDateX(TDateTime aDate);
  double EndNum();
  void SetCashDividendPayment(std::int32_t aYear, double aVal);
  void SetPNCashDividendPayment(std::int32_t aYear, double aVal);
  void SetDefName();
  std::string ShareTypeName();
  std::string ShareClassName();
  std::string ShareholderName();
  std::string CorpShareName();
  // A transfer of the holding to a corporation of the plan is a buy of the receiver's holding in
  // the same class: AddTransOps makes those buys, DelTransOps takes them away again.
  void AddTransOps();
  void DelTransOps();

private:
  bool HasBuyOps();
  void SetDividendPayment(TFinItem* Child, std::int32_t aYear, double aVal);
};

}  // namespace zq
