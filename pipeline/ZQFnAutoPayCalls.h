#pragma once
// What the automatic pays (withdrawal sources, pay-downs, contributions, value changes, deferred
// taxes, allocation uses and fees) call of the item families: the investment accounts and
// registered plans, the loans and bank accounts, the capital assets and the corporate holdings.
// The members the item base answers (SetAutoPayDown, ClearAutoPayDown, ContribChecked,
// FinishEdit, GetAutoWDStartAge) are called on the items directly; the rest are the plain
// functions below, each answering for the classes that have the member.
//
// The minimal withdrawal-source record (TAutoWD) the ordering of sources reads lives here too.
#include <cstdint>
#include <string>

#include "model/ZQFnModelData.h"

namespace zq {

// One source the automatic-withdrawal solver may draw from for one participant in a projection
// year: the child that receives the automatic withdrawals, the first year the source may be used,
// what it can give, how a line of credit's gross draw relates to the cash it frees, and a small
// memory of trials. Every item and participant it points to is borrowed.
class TAutoWD {
public:
  TAutoWD(TFinItem* FinItem, TParticipant* Participant, bool aForOverwithdrawals = false);
  TAutoWD(const TAutoWD&) = delete;
  TAutoWD& operator=(const TAutoWD&) = delete;

  TParticipant* fParty = nullptr;
  TFinItem* fFI = nullptr;
  TFinItem* fWD = nullptr;      // receives the automatic withdrawal pays; nil when the source has none
  TFinItem* fAWD = nullptr;     // the child named "Autowithdrawals"
  TFinItem* fPB = nullptr;      // pay-down item; no source kind has one
  TFinItem* fOverWD = nullptr;  // a RRIF's automatic over-withdrawals child
  std::int32_t fWDStartYear = 0;
  double rInt = 0;    // line of credit: yearly interest rate, a fraction
  double rPrinc = 0;  // line of credit: yearly minimum principal rate, a fraction
  TDoubleList fTryVals;
  TDoubleList fTryResults;
  double Min = 0;
  double Max = 0;
  TIndDblList OldVals;  // year -> the participant's part of the line of credit's interest
  bool LimitedByOptimizedIncome = false;

  double MaxWD(std::int32_t Year) const;
  double MaxPB(std::int32_t Year) const;
  double WDByYear(std::int32_t Year) const;
  double PBByYear(std::int32_t Year) const;
  double ValueInYear(std::int32_t Year) const;
  // Removes the earlier automatic values; Auto also freezes the other pays at their value. True
  // when a pay was removed.
  bool ClearOld(bool Auto);
  bool ClearRetWD();
  void SaveOldVals();
  double CalcInt(std::int32_t Year) const;
  // Gross draw of a line of credit to the cash it frees in the year, and back. The factor the
  // interest and minimum principal leave is kept at or above kMinCashFactor, so that a rate at or
  // above the whole draw neither divides by zero nor turns the draw negative.
  double WDToCF(std::int32_t Year, double WD) const;
  double CFToWD(std::int32_t Year, double CF) const;
  static constexpr double kMinCashFactor = 0.01;
  void PayOff();
  void Recalc();
  void AddTryVal(double Value) { fTryVals.Add(Value); }
  void AddTryResult(double Value) { fTryResults.Add(Value); }
  void ClearTryResults();
  double FindTryVal(double NeedValue) const;

private:
  double CashFactor(std::int32_t Year) const;
  double PartOfPay(const TFinItem* Child, std::int32_t Year) const;
};

// The role children the automatic pays read and write, by the family field's name.
enum class TAutoPayChild : std::uint8_t {
  Withdraw,            // TPortfolio, TRESP
  PaidValues,          // TPortfolio, TBankAccount
  TransIn,             // TPortfolio, TTFSA
  TransInContrib,      // TPortfolio
  AdditionalSavings,   // TPortfolio
  DCPWD,               // TDCP, TTFSA
  YourConD,            // TRetPlan
  ContribUnusedLimit,  // TRetPlan
  OverAutoWDContrib,   // TTFSA
  TFSALimit,           // TTFSA
  Prepayments,         // TMortgage
  PayDowns,            // TLineOfCredit, TCreditCard
  Repay,               // TRevMortgage
  TransferInto,        // TBankAccount
  MarketValue,         // TGMWP
  FirstTransferOut,    // TPortfolio: the first of its transfer-out children
  TotalValue,          // TPortfolio
  // The children the automatic-withdrawal sources draw into and read.
  Income,               // TLineOfCredit, TInsShareholderBLoan
  Benefit,              // TIPPImp
  RetWD2,               // TRDSP
  WithdrawAutoWD,       // TPortfolioX
  Withdrawals,          // TBankAccount
  AutoOverWithdrawals,  // TRRIF
  Interest,             // TLineOfCredit
  Sell,                 // TAsset
  RetWD,                // TRetPlan
  // The education payments.
  CashPayment,  // TEducation, TEducationExpense
  Holdings,     // TPortfolio
  Dividends,    // TPortfolio
};

namespace autopay {

// What the automatic pays read and run of the item families, called directly. Each answers for
// every class it covers; an item of another class (or nil) has none of it: nil, 0, false or
// nothing happens.

// A role child of an item; nil when the item has none.
TFinItem* RoleChild(TFinItem* Item, TAutoPayChild Role);
// The item's field that holds the role child; nil when its class has no such role (and for
// FirstTransferOut, which is the first of a list).
TFinItem** RoleField(TFinItem* Item, TAutoPayChild Role);
// The yearly recalculation of an account or plan (its ApplyRate; a bank account's CalcAll) and
// of a bank account alone (CalcAll).
void ApplyRate(TFinItem* Item);
void CalcAll(TFinItem* Item);
// An investment account's rates (CalcRates(true)) and a non-registered account's switch to
// project itself alone (CalcJustSelf).
void CalcRates(TFinItem* Portfolio);
void SetCalcJustSelf(TFinItem* Portfolio, bool Value);
// An investment account's management fee.
void CalculateManagementFee(TFinItem* Portfolio);
// A registered plan holds an employee share purchase plan.
bool HasESPP(TFinItem* Plan);
// The automatic contributions: of a registered plan within its room, of a non-registered
// account (with its cost-base part), of a bank account; each returns the amount contributed.
double RetPlanSetAutoContrib(TFinItem* Plan, double Value, std::int32_t Year, TParticipant* Party, bool FromOverWD);
double PortfolioSetAutoContrib(TFinItem* Portfolio, double Value, double ACBValue, std::int32_t Year,
                               TParticipant* Party, bool LimitPays, bool NeedApplyRate, bool SetVal);
double BankSetAutoContrib(TFinItem* BankAccount, double Value, std::int32_t Year);
// Removes the automatic contributions of a plan, an account or a bank account.
void ClearAutoContrib(TFinItem* Item);
// The fee child of an investment account (nil when none) and a fee item's manual payers text.
TFinItem* ManagementFeeChild(TFinItem* Portfolio);
std::string ManualPayers(TFinItem* Fees);
// The sale of a capital asset or a non-registered account for the deferred-tax measure.
void BeforeSellAsset(TFinItem* Asset);
void SellAsset(TFinItem* Asset, std::int32_t Year);

// ---- what the automatic-withdrawal sources read of their families ----
// A registered plan's first year of automatic withdrawals; -1 for an item that is no plan.
std::int32_t RetAutoWDStartYear(TFinItem* Plan);
// A line of credit's limit and the room left under it in the year.
double CreditLimit(TFinItem* Line, std::int32_t Year);
double CanDrawInYear(TFinItem* Line, std::int32_t Year);
// What an investment account gives the party's estate when sold in the year.
double SellToEstateValue(TFinItem* Portfolio, std::int32_t Year, TParticipant* Party);
// A line of credit's projection.
void LineCalcAll(TFinItem* Line, bool Value);
// A registered plan's meltdown: whether it is subject to it and its last year (LastYear is left
// as it is for an item that is no plan).
bool SubjectToMeltdown(TFinItem* Plan, std::int32_t& LastYear);

}  // namespace autopay

}  // namespace zq
