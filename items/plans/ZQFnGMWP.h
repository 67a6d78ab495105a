#pragma once
// The guaranteed minimum withdrawal product: a fund holding bought with deposits that pays a
// yearly income entered by the user, keeps a guaranteed amount, pays a death benefit of the larger
// of the market value and the guarantee, and passes to successors who continue the income, take a
// lump sum or have it transferred into a product of their own.
//
// Ownership: the product owns its children and TransItems (a list of borrowed items); every role
// field borrows one of its children or is nil.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "items/plans/ZQFnPortfolio.h"
#include "platform/ZQStrings.h"

namespace zq {

class TParticipant;

// The deposits child of a product; a pay's props hold the month of the deposit (default 1).
class TGMWPDeposits : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  bool CustomDetails() override { return true; }
};

class TGMWP : public TPortfolioBaseShares {
public:
  TGMWP(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TGMWP() override;
  static TItemClass ClassInfo();

  TFinItem* Beneficiaries = nullptr;
  TFinItem* Beneficiaries1 = nullptr;
  TGMWPDeposits* Deposits = nullptr;
  TFinItem* GrossIncome = nullptr;
  TFinItem* CalcGrossIncome = nullptr;
  TFinItem* MarketValue = nullptr;
  TFinItem* AdditionalWithdrawal = nullptr;
  TFinItem* BenefitGuarantee = nullptr;
  TFinItem* Interest = nullptr;
  TFinItem* CG = nullptr;
  TFinItem* DivIncome = nullptr;
  TFinItem* Income = nullptr;
  TFinItem* TaxableIncome = nullptr;
  TFinItem* LumpSumm = nullptr;
  // The candidate transfer items with their first owner's ID; the items are borrowed.
  struct TTransItem {
    std::string OwnerID;
    TFinItem* Item;
  };
  std::vector<TTransItem> TransItems;
  TFinItem* SellEst = nullptr;
  TFinItem* TransIn = nullptr;
  TFinItem* ACB = nullptr;
  std::int32_t IncomeErasePeriod = 3;
  std::int32_t FundCls = 0, FunSubCls = 0, FunSubCls2 = 0;
  bool IsMonthlyIncome = false;

  // ---- the product's own operations (not virtual) ----
  void ApplyRate();
  bool CalcEstate(bool Flag);
  TParticipant* FindOwner() const;
  bool IsTransferAvailable() const;
  bool IsPopulated() const;
  bool PayedOutForYear(std::int32_t) const { return false; }
  void SetIncomeName();
  TDateTime MaxDtEnd() const;

  // ---- successors and transfer ----
  void SuccPplToBenef();
  void SetSuccPpl(const std::string& Succ, const std::string* SuccC);
  void LoadTransItems();
  TFinItem* FindTransItem(const TParty* Party);
  // Removes this product's "entryID,itemID" line from every pay of Item; true when one went.
  bool ClearTransPayVal(TFinItem* Item) const;
  void Transfer();

  // ---- overrides ----
  TFinItem* GetOwnership() override { return MarketValue; }
  void AfterLoaded() override;
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void NotifyEdit() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  double GetNowValue(bool Refresh) override;
  bool UsedPA(std::uint32_t paUID) override;
  void PrepareToShow() override;

  // The key of this product's lines in a transfer item's props.
  std::string TransKey() const;

private:
  void ProjectTransferItem(TFinItem* Item);
};

}  // namespace zq
