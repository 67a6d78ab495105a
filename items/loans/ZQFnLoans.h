#pragma once
// Loans and insurance: the mortgage (TMortgage, an owned loan repaid by a schedule of payments),
// its variants (TMortgage100, TInvMort, TLoanToPartnership) and the life insurance policy
// (TInsurance, a financed item, in ZQFnInsurance.h).
//
// A mortgage item holds one or more sets of loan terms (TLoanProps) in its setting "LoanProps",
// consecutive (a new loan replaces the previous one) or side by side (parts of one debt); each set
// has its own prepayments child, which carries the set's Hash under "LOANHASH". CalcPayments turns
// the current set into a dated schedule of payment records (TMortPaymentRec); CalcAll runs it for
// every set and writes one pay per year into the role children (payments, interest, balance,
// prepayments, ...), which it clears and rebuilds on every run.
//
// Sources: ZQFnLoans.cpp (terms, settings, roles, class functions), ZQFnLoans_Schedule.cpp (the
// payment schedule), ZQFnLoans_Pays.cpp (yearly pays and recalculation), ZQFnLoans_Prepay.cpp
// (prepayments children, automatic pay-down, transfers), ZQFnLoans_Variants.cpp (the variants).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQOwnedList.h"
#include "foundation/ZQServicesGuard.h"
#include "items/core/ZQFnOwned.h"

namespace zq {

// Payment frequency of a loan.
enum TMortFreq : std::uint8_t { MF_M, MF_SM, MF_BW, MF_BWA, MF_W, MF_WA };
// How a loan is repaid: equal principal parts, blended payments, interest only, or regular
// payments of the entered ConstPay (RepayCAP, RepayPRINC).
enum TRepayType : std::uint8_t { RepayEQU, RepayBLND, RepayINT, RepayCAP, RepayPRINC };
using TRepayTypeSet = TSmallSet<TRepayType, std::uint8_t>;

// The text codes of the frequencies ("M", "SM", ...) and repayment types ("EQU", ...).
const char* MortFreqCode(TMortFreq F);
// MF_M for an unrecognised code.
TMortFreq MortFreqFromCode(const std::string& Code);
const char* RepayTypeCode(TRepayType T);
// Payments per year of a frequency: 24 semi-monthly, 26 bi-weekly, 52 weekly, else 12.
int PaymentsPerYear(TMortFreq F);
// Date plus Months (rounded) with the day clamped to the target month, kept within the years 1
// to 9998 whatever the terms hold (damaged terms may hold any number).
TDateTime AddLoanMonths(TDateTime Date, double Months);
// The last date a schedule runs to: 1 December 9998.
TDateTime LastLoanDate();

// One set of loan terms. A new set has every field zero and an empty Hash.
struct TLoanProps {
  std::string Hash;               // the prepayments child of these terms has it as "LOANHASH"
  double ExpValue = 0;            // value of the financed expense when the terms were set
  TDateTime ExpDate = 0;
  double ExpInflKoef = 0;         // factor of every yearly amount written; 0 counts as 1
  TMortFreq Freq = MF_M;
  double Amort = 0;               // amortisation in years
  double IntRate = 0;             // nominal yearly rate in percent
  std::int32_t MRTType = 0;       // mortgage compounding: 0 twice a year, else monthly
  double ConstPay = 0;            // periodic payment
  double LoanValue = 0;
  double LoanInflKoef = 0;
  TDateTime LoanStart = 0;
  TDateTime LoanStartMax = 0;
  std::int32_t RealAmort = 0;     // months of the schedule plus 1 (computed)
  double PaySum = 0;              // total of the schedule's payments (computed)
  double IntSum = 0;              // total interest of the schedule (computed)
  TRepayType RepayType = RepayEQU;
  std::uint32_t InsUID = 0;       // the life policy that pays the loan off at death; 0 none
  std::int32_t TermYears = 0;
  std::int32_t TermMonth = 0;
  double RemLoanValue = 0;        // balance at the end of the term (computed)
  double RemExpValue = 0;
  double RemAmort = 0;            // years left after the term
  double RemIntRate = 0;
  double RemConstPay = 0;
  TMortFreq RemFreq = MF_M;
  bool CurrBalanceChanged = false;
  double CurrBalance = 0;         // today's balance as entered
  bool DeferMortgagePayments = false;
  TDateTime DeferralStartDate = 0;
  std::int32_t DeferralPeriod = 0;  // months
  bool RemAmortChanged = false;

  // Copies every field.
  void Assign(const TLoanProps& Src) { *this = Src; }
};

// One record of a debt's payment schedule.
struct TMortPaymentRec {
  TDateTime PayDate = 0;
  double Val = 0;         // principal plus interest, or a prepayment or pay-off
  double Princ = 0;       // principal part of Val
  double Balance = 0;     // principal owed after the record (capitalised interest included)
  double Prepayment = 0;
  std::string EstDbt;     // "partyID=amount" items joined by ","
  std::string Trans;      // balance passed to heirs, same form
  double InsBenef = 0;    // insurance benefit applied on that date
};

// What a payment schedule needs besides its set of terms. CalcPayments fills it from the item;
// other callers and tests may fill it themselves, without a plan model.
struct TScheduleInputs {
  TDateTime Today = 0;               // today in the item's financial calendar
  TDateTime LoanEnd = 0;             // the item's end, or the next set's start; 0 for none
  TDateTime FirstDeath = 0;          // earliest life expectancy of the principal owners; 0 none
  TDateTime PayOff = 0;              // the earliest pay-off date of the settings; 0 none
  TStringList* Estate = nullptr;     // the estate list (ListEstPaid), consumed; nil for none
  double Compounds = 12;             // compounding periods a year, of the terms and the renewal
  double RemCompounds = 12;
  bool Mortgage = false;             // mortgage terms: the term and its renewal apply
  bool PrincOnly = false;            // no interest
  bool BenefPaysOff = false, IsInsured = false, CanCancel = false, CapitalizeInterests = false;
  bool PayOffOnEndDate = true;       // false: the balance at the end is handed on
  bool OwnershipHasPays = true;      // without them no schedule is built
  bool BenefitPending = false;       // creditor insurance or a linked policy may repay the loan
  TDateTime PolicyDeath = 0;         // death of a linked policy's insured; 0 for none
  double PolicyBenefit = 0;          // that policy's benefit of the death's year
  // Year-end prepayments, nil without a prepayments child: the amount asked for a year given
  // what is owed on 31 December, then the amount booked (at most what is owed).
  std::function<double(std::int32_t Year, double Owed)> YearEndPrepayment;
  std::function<void(std::int32_t Year, double Amount)> PrepaymentBooked;
  // Called before each period; may change the periodic rate and payment. Nil: no change.
  std::function<void(std::int32_t Year, std::int32_t Left, double& Rate, double& Payment, double Balance)>
      AdjustPayment;
};
struct TScheduleResult {
  bool Built = false;                // the conditions held and the loop ran
  double CurrBalCalc = 0;            // the computed balance today
  bool Transferred = false;          // the balance at the end is handed on ...
  double TransferBalance = 0;        // ... of this amount
  std::int32_t LastYear = 0;         // the year the schedule closed in
};

class TMortgage : public TOwned {
public:
  TMortgage(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TMortgage() override;
  static TItemClass ClassInfo();

  // ---- fields, in declared order (role children are borrowed from Children) ----
  std::unique_ptr<TOwnedList<TMortPaymentRec>> FPayments;  // schedule of the current terms
  std::int32_t FPaymentsRuleNo = 0;
  bool FAdjustBenefs = true;
  TFinItem* Expense = nullptr;         // "Mortgage Payments": principal repaid per year
  TFinItem* Prepayments = nullptr;     // prepayments of the current terms
  TFinItem* OutPrepayments = nullptr;
  TFinItem* Interest = nullptr;
  TFinItem* DeductInterest = nullptr;
  TFinItem* Insurance = nullptr;       // creditor-insurance premiums
  TFinItem* Income = nullptr;          // proceeds; the item itself without such a child
  TFinItem* PaidByEstate = nullptr;
  TFinItem* Transfered = nullptr;
  TFinItem* TaxExp = nullptr;
  TFinItem* TaxInc = nullptr;
  TFinItem* Book = nullptr;
  TMortFreq DefFreq = MF_M;
  double DefAmort = 0;
  double DefIntRate = 0;
  std::int32_t DefMRTType = 0;
  std::int32_t DefTermYears = 0;
  double DefRemAmort = 0;
  bool BenefPaysOff = false;
  bool CanCancel = false;
  double CurLiab = 0;
  double InsPrem = 0;
  bool IsInsured = false;
  bool IsStopPrev = false;
  TLoanTypeSet LoanTypes;
  TRepayTypeSet RepayTypes;
  bool PrepaymentsUpdate = false;
  TFinItem* AlimonyReceivedUS = nullptr;
  TFinItem* AlimonyPayedUS = nullptr;
  bool PayCash = false;
  TOwnedList<TLoanProps> Loans;        // all sets of terms in order
  std::int32_t fCurrentIndex = 0;
  bool CapitalizeInterests = false;

  // ---- properties ----
  // The schedule; built by CalcPayments on first read.
  TOwnedList<TMortPaymentRec>& Payments();
  // Sum of the schedule's prepayments and pay-offs in years whose payments pay is enabled.
  double PrepSum();
  std::int32_t PaymentsRuleNo() const { return FPaymentsRuleNo; }
  std::int32_t CurrentIndex() const { return fCurrentIndex; }

  // ---- overrides of the item base ----
  void AfterCreate() override;
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void BeforeDelete() override;
  void NotifyEdit() override;
  bool FinishEdit() override;
  void AfterMonthChanged() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterChildDelete(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void AfterIncludeExclude() override;
  using TFinItem::ShiftDate;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  void SetDefBenef(TNewBenef Reset) override;
  double GetNowValue(bool Refresh) override;
  void ClearAutoPayDown() override;
  void ClearAutoPayDownForYear(std::int32_t Year) override;
  double SetAutoPayDown(double Value, std::int32_t Year, TParty* Party, double& UsedValue) override;
  std::string GetTermsFinItemEntryName() override;
  TFinItem* FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                   TFinItem*& FinItemToShow) override;
  void PopulateCashFlow(TIntDblDictionary& cf, TIntDblDictionary& add, double& aInitialPaymentVal,
                        bool aForIRR) override;

  // ---- new virtual operations, in slot order ----
  // 78. Frees the schedule's records (the list is made when absent).
  virtual void ClearPayments();
  // 79. Stores the growth rule and gives it (RuleVal 0) to every pay of Expense and Interest.
  virtual void SetPaymentsRuleNo(std::int32_t Value);
  // 80. Called before each period with the year, payments left, the periodic rate and payment
  //     (both writable) and the balance; empty here.
  virtual void AdjustPayment(std::int32_t Year, std::int32_t PaymentsLeft, double& Rate,
                             double& Payment, double Balance);
  // 81, 82. Value handlers of the pays of Expense and Interest.
  virtual double PaymentsValRated(bool FromNow, TPay* Pay);
  virtual double InterestValRated(bool FromNow, TPay* Pay);
  // 83. Compounding periods per year: the payments per year, for a mortgage 2 (type 0) or 12.
  virtual double Compounds(std::int32_t CompoundingType, double PaymentsPerYear);
  // 84. Builds the schedule of the current set of terms.
  virtual void CalcPayments();
  // 85. Recalculates the item: prepayments children, schedules, yearly pays, CurLiab, payers.
  virtual void CalcAll();
  // 86, 87. Hooks for a corporation's wind-up; empty here.
  virtual void SetWindUpActionBenef(std::int32_t OldYear, std::int32_t NewYear, bool Recalc,
                                    std::int32_t Method);
  virtual void DeleteWindUpActionBenef(std::int32_t WindUpYear);

  // ---- sets of terms ----
  void AddLoan(std::unique_ptr<TLoanProps> Props);
  void ClearLoans();
  // The current set (the index clamped to the last one first); nil when none.
  TLoanProps* GetLoanProps();
  // Selects a set and its prepayments child; with no matching child the index stays.
  void SetCurrentIndex(std::int32_t Value);
  int LoanIndByHash(const std::string& Hash) const;
  TLoanProps* LoanPropsByHash(const std::string& Hash) const;
  void GetLoanPropsValues(double& AmortYears, double& IntRate, TDateTime& Maturity, double& Amount);
  TDateTime GetLoanStart();
  // The lowest type of RepayTypes; RepayEQU when empty.
  TRepayType DefRepayType() const;
  // The end of the current set: the item's end, or the next set's start with IsStopPrev.
  TDateTime LoanEndDate();
  bool PayOffOnEndDate();
  bool IsPortfolioLoan() const;
  bool IsYearFinanced(const TPay* Pay) const;
  double GetBalanceValOnDate(TDateTime Date) { (void)Date; return 0; }
  double GetPrincipalPayments(std::int32_t Year, std::int32_t ExcludedYear);
  // The estate list of the schedule: "yyyy.mm" (or "-yyyy.mm" for heirs) = percentage, with the
  // party as object.
  void ListEstPaid(TStringList& List);

  // ---- yearly pays ----
  void CalcPays();
  // CalcAll, unless the loan stands as the last such call left it and that call was a fixed point
  // (what it started from is what it left). The key is everything CalcAll reads or writes: the
  // loan and its children whole (dates, value, status, accounts, owners and payers, settings,
  // beneficiaries, every field of every pay, the sets of terms, the schedule and the loan's
  // own fields), the plan's date in the loan's calendar, the current participant, the product
  // and needs type, and every participant's ID, status and life expectancy. It applies to a
  // loan of exactly this class standing alone (no parent item, whose financing both gives the
  // terms and takes the pays) with no set insured by a linked policy; any other loan is
  // rebuilt every time. Whether the last call was skipped: CalcAllSkips counts the skips.
  void CalcAllWhenChanged();
  std::uint64_t CalcAllSkips() const { return fCalcSkips; }
  // The key of the loan as it stands (empty when no key applies).
  std::string CalcKey();

  // ---- prepayments, automatic pay-down and transfers ----
  void AdjustLoanPrepayments();
  virtual void CreateDefPrepays();
  void SetAutoPayDownConvertedPrepayments(std::int32_t Year);
  void ClearConvertedPrepayments(std::int32_t Year);
  void SetTransferredFrom(TMortgage* Source, TDateTime StartDate);
  void FillValuesFrom(TMortgage* Source, double FinancedValue, TDateTime FromDate);

  // ---- class functions ----
  static std::string LoanTypeSetToStr(TLoanTypeSet Set);
  static TLoanTypeSet StrToLoanTypeSet(const std::string& Text);
  static TLoanTypeSet DecodeLoanTypeSet(const TStringList& SpecProps, TLoanTypeSet Def);
  static std::string TermToStr(std::int32_t Months);
  static double BLNDPay(double N, double I, double P);
  static double EAR(double M, double R);
  static double PIF(double K, double E);
  static TDateTime NextPayDate(TMortFreq F, TDateTime Date);
  static double CalcAmortization(TMortFreq F, double Payment, double Rate, double Amount);
  static double CalcInterests(TMortFreq F, double Payment, double Amort, double Amount);
  // The dated schedule of a set of terms (which it updates: term, payment, renewal, sums) into
  // Out, which it empties first.
  static TScheduleResult BuildSchedule(TLoanProps& T, const TScheduleInputs& In,
                                       TOwnedList<TMortPaymentRec>& Out);

  // The text form of the sets of terms (decoded with this item's defaults).
  std::string LoansToStr() const;
  void StrToLoans(const std::string& Text);

protected:
  // Binds every pay's value handler of the payments and interest children.
  void BindPayHandlers();

private:
  bool CalcKeyApplies() const;
  void MakeCalcKey(std::string& Key) const;
  std::string fCalcKey;          // the key the last CalcAllWhenChanged left
  std::string fCalcKeyBefore;    // scratch: the key it started from
  bool fCalcKeyFixed = false;    // the last run left the key it started from
  std::uint64_t fCalcSkips = 0;
  double CurrentBalanceOf(const TLoanProps& T);
  void FixChildPayers(TFinItem* Holder, bool PayersRule);
};

// A loan that finances an investment: its deductible interest follows the part still invested.
class TMortgage100 : public TMortgage {
public:
  using TMortgage::TMortgage;
  static TItemClass ClassInfo();
  void CalcAll() override;
  void ReCalcTaxableInterests();
};

// The lender's side of a loan: held as an investment; may end, and be forgiven, at the
// borrower's death.
class TInvMort : public TMortgage {
public:
  TInvMort(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  static TItemClass ClassInfo();
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void CalcAll() override;
  void SetUidLink(std::unique_ptr<TUIDLink> UidLink);
};

class TLoanToPartnership : public TInvMort {
public:
  using TInvMort::TInvMort;
  static TItemClass ClassInfo();
};

}  // namespace zq

#include "items/loans/ZQFnInsurance.h"
