#pragma once
// Deposit accounts and cards: the bank account (TBankAccount), whose pays hold its balance at
// the end of each year and which earns interest by balance tier and takes automatic contributions
// and withdrawals, and the credit card (TCreditCard), whose balance is carried unchanged or paid
// off month by month with interest.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemProps.h"

namespace zq {

// One interest tier: the rate in percent of a balance not above the threshold.
struct TIntRateTier {
  double Threshold = 0;
  double Rate = 0;
};

class TBankAccount : public TFinItem {
public:
  TBankAccount(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TBankAccount() override;
  static TItemClass ClassInfo();

  TFinItem* Income = nullptr;        // interest paid out (class -1)
  TFinItem* PaidValues = nullptr;    // amounts paid out of the account (class -2)
  TFinItem* Withdrawals = nullptr;   // withdrawals (class -23)
  TFinItem* TransferInto = nullptr;  // automatic contributions (class -68)
  std::vector<TIntRateTier> IntRates;  // in the order of the "INT" text
  std::unique_ptr<TSPBankAccount> SPBankAccount;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;

  // Contributions added to the balance of a year (none here) and the cap of the balance (none).
  virtual double ContribInYear(std::int32_t Year, double Balance);
  virtual double BalanceCapInYear(std::int32_t Year, double Balance);
  // The yearly balances from the opening balance.
  virtual void CalcAll();
  using TFinItem::SetAccounts;
  virtual void SetAccounts();

  // The tiers from "INT" / back to "INT" (zero thresholds but the last dropped, sorted, repeats
  // dropped).
  void GetIntRates();
  void SetIntRates();
  // The rate (a fraction) of the first tier whose threshold is not below the balance; the last
  // tier's above every threshold; 0 without tiers.
  double GetIntRate(double Balance) const;

  // The automatic contributions of a run into the transfer in. A year the planner left empty
  // gets a pay of the run's own (marked "AUTOCONTRIB"). Either way the run's amount is its
  // party's cash: it goes to the party's amount of the pay, so that a pay holds each party's
  // parts by their amounts, and on a pay the planner typed the typed payers keep what they typed.
  // The run's parts of a typed pay are recorded apart, with the typed form, in the child's
  // settings lines "AUTOCONTRIBPART" ("year:party:amount;...") and "AUTOCONTRIBTYPED"
  // ("year:amount:party,share,...;..."), so that the typed pay is never the run's. Party is whose
  // spare cash the contribution is (nil: none named, added over the pay's payers).
  double SetAutoContrib(std::int32_t Year, double Value, TParty* Party = nullptr);
  // Takes the run's contributions off again: the pays the run made go, a typed pay gets its typed
  // amount and payers back. A typed form recorded without payers (a plan saved while the run's
  // part went on the typed payers) gives the amount back and leaves the payers, still the typed
  // ones. A transfer in saved before the two were told apart (no "AUTOCONTRIBMARKED" line) holds
  // only the run's pays: they all go, once.
  void ClearAutoContrib();
  // The party's automatic part of the year's transfer in (of every party for nil), never more
  // than the pay holds of the party.
  double AutoContribPart(std::int32_t Year, const TParty* Party) const;
  // Takes at most Amount of the party's automatic part of the year back, off the party's amount,
  // and recalculates; returns what was taken. A pay the run made and left at nothing goes; a
  // typed pay the run's parts have all left gets its typed form back.
  double TakeBackAutoContrib(std::int32_t Year, TParty* Party, double Amount);
  // The party's part of what the planner typed into the account in the year, without the run's
  // part on the typed pay; 0 for a pay of the run's own.
  double TypedContrib(std::int32_t Year, const TParty* Party) const;
  // Marks the transfer in as one whose run's pays are told apart from the typed ones.
  void MarkAutoContrib();
  void SetPaidVal(std::int32_t Year, bool AddVal, double PayVal);
};

class TCreditCard : public TFinItem {
public:
  TCreditCard(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TCreditCard() override;
  static TItemClass ClassInfo();

  TFinItem* Payments = nullptr;  // yearly sum of the monthly payments (class -1)
  TFinItem* PayDowns = nullptr;  // extra yearly pay-downs (class -2)
  std::unique_ptr<TSPBankAccount> SPBankAccount;
  bool DeferMortgagePayments = false;
  TDateTime DeferralStartDate = 0;
  std::uint32_t DeferralPeriod = 6;  // months

  TFinItem* GetAutoPayDownEntry() const override;
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  double GetNowValue(bool Refresh) override;
  void ClearAutoPayDown() override;
  void ClearAutoPayDownForYear(std::int32_t Year) override;
  double SetAutoPayDown(double Value, std::int32_t Year, TParty* Party, double& UsedValue) override;
  // The yearly balances: paid off month by month, or carried unchanged.
  void CalcAll();
  // Whether the card is paid off month by month (a personal product's card set so), the only
  // card that takes pay-downs.
  bool PaidMonthly() const;
};

}  // namespace zq
