#pragma once
// The item base classes of the core above TFinItem:
// - TOwned, the base of everything that parties own and that passes on at death: it binds the
//   role children that the estate reports fill, knows the province that decides probate and
//   works out, owner by owner, who receives the item's value in the year of each owner's death;
// - TFinanced, an owned item to which financing loans and additions attach: its dates follow its
//   additions child, and when its dates move its loans, reverse mortgages and credit lines move
//   with it;
// - TAssetHeader, which groups the assets of one entry and rebuilds its owners when one goes;
// - TMaxInflItem, an item whose grown yearly value is capped.
//
// Role pointers (BuySell, Beneficiaries, ..., Additions) point at children that the item's own
// Children list owns; they are bound by AfterLoaded and go stale when a role child is deleted
// until the next binding.
#include <cstdint>
#include <string>
#include <vector>

#include "items/core/ZQFnFinItem.h"

namespace zq {

class TOwned : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  std::int32_t fProvince = -1;  // province entry for probate ("Province"); -1 until known
  TFinItem* BuySell = nullptr;        // the buy/sell child; the item itself without one
  TFinItem* BuyTrans = nullptr;       // bound by derived classes
  TFinItem* Beneficiaries = nullptr;  // value passing to the beneficiaries at each death
  TFinItem* Beneficiaries1 = nullptr; // the same value split among the beneficiaries
  TFinItem* JTWROS = nullptr;         // a joint tenant's part at death
  TFinItem* JTWROS1 = nullptr;        // the same part split among the beneficiaries
  TFinItem* EstCG = nullptr;          // capital gain realised at death
  TFinItem* EstUS = nullptr;          // ownership pays of the years of death of a US item

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  bool FinishEdit() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;

  // The province entry ID: "Province", else the residence of the first buyer in the buy year
  // (kept once found); -1 when there is nobody to locate.
  virtual std::int32_t GetProvince();
  std::int32_t Province() { return GetProvince(); }
  void SetProvince(std::int32_t Value) { fProvince = Value; }
  // The earliest allowed start date; 0 here.
  virtual TDateTime MinDtStart();
  // Fills the role children for every owner's death. CostBases (may be nil) holds one record per
  // party whose Share is that party's cost base, an amount; it receives the cost bases that pass
  // on. True when part of an owner's value goes to no named beneficiary (the estate, a donation,
  // or nobody recorded). Year is not used.
  virtual bool CalcEstate(TSharesList* CostBases, std::int32_t Year);
  // Whether probate depends on the province.
  virtual bool HasProvince();

  // Appends the joint tenants of the ownership pay of Year (its first pay for Year below 1 or
  // without one) who die before the last survivor.
  void ListJTWROSDead(std::vector<TParty*>& List, std::int32_t Year);
  // Whether the item's kind allows joint tenancy.
  bool CanBeJTWROS() const;
  // The donation choice of the owner's estate: 4 to 0, -1 for none.
  std::int32_t IsDonation();
};

class TFinanced : public TOwned {
public:
  using TOwned::TOwned;
  static TItemClass ClassInfo();

  std::int32_t FTransFromID = 0;  // the item this one was transferred from ("TRNSFROM")
  double MORTPERCENT = 0;         // the financed share of an expense (0.9 after loading)
  bool MORTASSET = false;         // the loan finances asset expenses (true after loading)
  TFinItem* Additions = nullptr;  // the additions child; the item itself without one
  TFinItem* Disposals = nullptr;  // bound by derived classes
  TDspType WindUpAction = DSPSELL;     // "WindUpAction"
  std::int32_t WindUpActionTo = 0;     // "WindUpActionTo"

  std::int32_t TransFromID() const { return FTransFromID; }

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void NotifyEdit() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterChildDelete(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  using TFinItem::ShiftDate;
  // Moves the item's dates and its children with them; the item's own pays stay.
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  // The item's own value and the selected additions, as a loan may finance them.
  TFinExpAr ListFinancedExpenses(bool isLOF, bool ReduceBySell, bool FinAsset, bool FinAdds,
                                 const std::string& FinAddsHashes) override;
  // Gives a financing loan its terms from the financed expenses.
  void SetMortgageProps(TMortgage* Mortgage) override;
  // The additions' pays as additions by year, then the cash flows of the financing loans.
  void PopulateCashFlow(TIntDblDictionary& cf, TIntDblDictionary& add, double& aInitialPaymentVal,
                        bool aForIRR) override;

  // The yearly projection of the item; empty here.
  virtual void ApplyRate();
  // Gives a financing loan its pays.
  virtual void SetMortgagePays(TMortgage* Mortgage);
  // "LoanName" with its blanks collapsed; "Financing" when empty.
  virtual std::string MORTCAPTION();
  virtual TDateTime GetStartDate();

  // Whether the item's dates follow its additions child.
  bool DatesFromAdditions() const;
  // "LOANTYPES" of ss as a loan-type set, def when empty.
  static TLoanTypeSet DecodeLoanTypeSet(const TFinItemSplecProps& ss, TLoanTypeSet def);
};

class TAssetHeader : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  // The header's owners are rebuilt from the children that remain.
  void AfterChildDelete(TFinItem* FinItem) override;
};

class TMaxInflItem : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  double MaxVal = -1;  // cap of the yearly value in the year's dollars ("MAX"); -1 no cap

  bool FinishEdit() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  // The base growth, capped at MaxVal.
  double InflPayValX(std::int32_t Year, double Value) override;
};

}  // namespace zq
