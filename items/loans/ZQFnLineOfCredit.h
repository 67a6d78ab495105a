#pragma once
// The line of credit (TLineOfCredit): a revolving debt with a limit, yearly draws and pay-downs,
// interest charged period by period with an optional minimum payment, optional deferral and
// capitalisation, and an optional life policy that pays the balance off at death. The loans
// secured by a life policy derive from it (TInsLoan, TInsBLoan, TInsPLoan, TInsSBLoan).
//
// The ownership child holds the yearly balance: the NomVal of its pay of a year is the balance at
// the end of that year. CalcAll rebuilds every result pay from the settings and the draw and
// pay-down pays; the events of one year are projected by ProjectYear, a function of its inputs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Lists.h"
#include "foundation/ZQOwnedList.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemProps.h"
#include "items/loans/ZQFnLoans.h"

namespace zq {

class TInsurance;

// What one year of a line's projection needs.
struct TLineYearInputs {
  std::int32_t Year = 0;
  double Balance = 0;        // at the start of the year
  double Draw = 0;           // the year's draw, already cut to the limit
  double PayDown = 0;        // the year's pay-down, already cut to the balance
  double Rate = 0;           // yearly rate as a fraction
  double MinPay = 0;         // minimum payment as a fraction of the balance (types 0 and above 3)
  std::int32_t PayType = 0;
  std::int32_t InterestMonths = 1;  // months of an interest period: 1, 3, 6 or 12
  std::int32_t PayDownMonths = 12;  // months of a pay-down period
  TDateTime Start = 0;       // the line's start: no event before it
  TDateTime Today = 0;       // today in the line's financial calendar
  TDateTime InterestStop = 0;  // no interest event after it; 0 for none
  bool CapitalizeInterests = false;
  bool Defer = false;
  TDateTime DeferralStart = 0;
  std::int32_t DeferralMonths = 0;
};
struct TLineYearResult {
  double Balance = 0;        // after the year's events (interest of types 1 to 3 not yet settled)
  double Interest = 0;
  double Principal = 0;      // minimum payments
  double PaidDown = 0;
  double LastInterest = 0;   // interest of the last event
  double Sum = 0;            // interest, principal and pay-downs
  std::vector<TMortPaymentRec> Rows;
};

class TLineOfCredit : public TFinItem {
public:
  TLineOfCredit(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TLineOfCredit() override;
  static TItemClass ClassInfo();

  // ---- fields ----
  TFinItem* PayDowns = nullptr;
  TFinItem* PrincPays = nullptr;
  TFinItem* Interest = nullptr;
  TFinItem* DedInterest = nullptr;
  TFinItem* Insurance = nullptr;
  TFinItem* Income = nullptr;        // draws
  TFinItem* PaidByEstate = nullptr;
  TFinItem* Transfered = nullptr;
  TFinItem* AutoReturn = nullptr;
  TFinItem* CoverAmount = nullptr;
  TFinItem* Liabilities = nullptr;
  TFinItem* LinkedAutoWD = nullptr;
  std::unique_ptr<TSPBankAccount> SPBankAccount;
  bool IsInsured = false;
  double InsPrem = 0;
  std::uint32_t InsUID = 0;
  std::unique_ptr<TIndDblList> InsBenefUsed;
  std::unique_ptr<TIndDblList> CalculatedInterests;
  std::int32_t CancelYear = 0;
  std::int32_t LinkedResidenceID = 0;
  TOwnedList<TMortPaymentRec> Payments;
  bool DeferMortgagePayments = false;
  TDateTime DeferralStartDate = 0;
  std::int32_t DeferralPeriod = 6;
  bool InterestsDeductible = false;
  bool CapitalizeInterests = false;
  // "ASSETAUTOWD" and "RETAUTOWD" are the item's own switches (TFinItem::ItemASSETAUTOWD and
  // ItemRETAUTOWD), which the withdrawal solver reads.
  std::int32_t WDSTART = 0;

  // ---- overrides ----
  TFinItem* GetAutoPayDownEntry() const override { return PayDowns; }
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void NotifyEdit() override;
  bool FinishEdit() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void OnPaysCloned(TFinItem* FinItem, TPaysList* ClonedPays) override;
  double GetNowValue(bool Refresh) override;
  void ClearAutoPayDown() override;
  void ClearAutoPayDownForYear(std::int32_t Year) override;
  double SetAutoPayDown(double Value, std::int32_t Year, TParty* Party, double& UsedValue) override;
  std::string GetTermsFinItemEntryName() override { return "Terms"; }
  std::int32_t CalcWDStartDefValue(TSharesList* slOwners, std::int32_t DefValue) override;

  // ---- new virtual operations ----
  virtual void CalcAll(bool fInit);
  // The credit limit of a year; the largest double for no limit ("L" 0).
  virtual double Limit(std::int32_t Year);
  virtual double GetBal();
  virtual std::int32_t GetCorporationWindUpYear();

  // ---- draws ----
  // Room left under the limit in a year, never below 0.
  double CanDrawInYear(std::int32_t Year);
  // A draw grossed up for the interest and minimum payment it costs in the year.
  double AdjustWDToInt(std::int32_t Year, double Val);
  void SetPaidVal(std::int32_t Year, bool AddVal, double PayVal);
  void ClearAutoDraws();
  bool IsYearFinanced(const TPay* Pay) const;
  double PaymentsValRated(bool FromNow, TPay* Pay);

  // ---- projection ----
  static TLineYearResult ProjectYear(const TLineYearInputs& In);
  void ReCalcTaxableInterests();
  void RecalcLiabilities();

  // The text form of the schedule ("PMTS").
  static std::string PaymentsToStr(const TOwnedList<TMortPaymentRec>& Rows);
  static void StrToPayments(const std::string& Text, TOwnedList<TMortPaymentRec>& Rows);

  // Takes over another line from aStartDate: its settings and bank record, with its balance
  // handed on ("TransferBalance") as balance and limit.
  void SetTransferredFrom(TLineOfCredit* aFromItem, TDateTime aStartDate);
  TFinItem* FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                   TFinItem*& FinItemToShow) override;
  // The line's cash flows for the parent's rate of return: today's balance taken off the
  // parent's initial payment when both start in one year, the draws in, the payments out.
  void PopulateCashFlow(TIntDblDictionary& cf, TIntDblDictionary& add, double& aInitialPaymentVal,
                        bool aForIRR) override;
  double PaidByEstateValue() const { return 0; }
  // Whether the year's pay-down pays the line off: the run's own pay-off, or one added onto a
  // pay-down the planner typed (recorded apart, "AUTOPAYOFF").
  bool PaysOffInYear(std::int32_t Year) const;

  // The estate list of the balance: "yyyy.mm" (or "-yyyy.mm" for heirs) = percentage, with the
  // party as object.
  void ListEstatePaid(TStringList& List);
  // The year's cancel, transfer to heirs and estate payment of the balance B, by the estate
  // list's entries of Own's year.
  void SplitEstate(const TStringList& Estate, const TPay* Own, double& B);
  // The other party of "AUTOPD" ("party:flag:order" records, ";") who pays down with Party: the
  // first other existing participant flagged "1" who pays down liabilities automatically.
  TParty* AutoPayDownPartner(const TParty* Party);

protected:
  // The year in which a linked asset's sale, its transfer or the owner's wind-up pays the line
  // off; -1 for none.
  struct TPayOff {
    std::int32_t Year = -1;
    TDateTime Date = 0;     // the asset's end when a transfer ends it; 0 otherwise
    bool PayOff = true;     // false: the balance passes on instead
    TFinItem* Asset = nullptr;
  };
  bool AutoWithdrawalsOn();
  void ApplyLinkedAutoWithdrawals(bool AutoWD);
  void FollowParentOwnership(bool AutoWD);
  void FindPayOff(TPayOff& R);
  void FitBeneficiariesAndDates();
  TFinItem* BalanceHolder() const { return Ownership; }
  void BindHandlers();
  // Draws for the expenses the parent finances; raises the limit by the new ones.
  void ApplyFinancedExpenses(bool fInit, std::int32_t Y0);
  double SettingNum(const char* Key, double Def) const;
};

// A loan secured by a life policy (its parent).
class TInsLoan : public TLineOfCredit {
public:
  using TLineOfCredit::TLineOfCredit;
  static TItemClass ClassInfo();
  bool LimitDisabled = false;  // while set the limit is unlimited
  double GetBal() override;
  std::int32_t GetCorporationWindUpYear() override;
  // No balance, no draw and no pay-down.
  bool Empty();
  TInsurance* Policy() const;
  // The policy's cash value of a year; 0 without a policy.
  double PolicyCashValue(std::int32_t Year) const;
};

// A bank loan secured by the policy; the loan itself holds the yearly balance.
class TInsBLoan : public TInsLoan {
public:
  using TInsLoan::TInsLoan;
  static TItemClass ClassInfo();
  void AfterLoaded() override;
  void NotifyEdit() override;
  // "PCNT" percent of the policy's cash value of the year.
  double Limit(std::int32_t Year) override;
};

// A loan from the insurer.
class TInsPLoan : public TInsLoan {
public:
  using TInsLoan::TInsLoan;
  static TItemClass ClassInfo();
  void NotifyEdit() override;
  double Limit(std::int32_t Year) override;
  // Balance pays after the life-expectancy year of the insured who dies are disabled.
  void CalcAll(bool fInit) override;
};

enum TSLoanOption : std::uint8_t { SLO_Guarantee, SLO_TreatAsOrdinaryDividend, SLO_TreatAsTaxableBenefit };

// A guaranteed bank loan secured by the policy, with a yearly guarantee fee.
class TInsSBLoan : public TInsBLoan {
public:
  TInsSBLoan(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  static TItemClass ClassInfo();
  std::unique_ptr<TIndDblList> idlGuaranteeFeePer;
  TFinItem* GuaranteeFee = nullptr;
  TSLoanOption LoanOption = SLO_Guarantee;
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void CalcAll(bool fInit) override;
  // The stored percentage of a year; 2 when none.
  double GetGuaranteeFeePer(std::int32_t Year) const;
  void SetGuaranteeFeePer(std::int32_t Year, double Val);
  // Adds to the year's draw (never below 0) and recalculates.
  void SetAutoWDValue(std::int32_t Year, double Value);
};

// The shareholder's side of a guaranteed loan, held in a linked plan.
class TInsShareholderBLoan : public TFinItem {
public:
  TInsShareholderBLoan(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TInsShareholderBLoan() override;
  static TItemClass ClassInfo();
  bool IsTemporarty = false;
  std::unique_ptr<TIndDblList> SubjectToRJAutoWD;
  TFinItem* Income = nullptr;
  void AfterLoaded() override;
};

}  // namespace zq
