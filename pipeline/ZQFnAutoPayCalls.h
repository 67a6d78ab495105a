#pragma once
// What the automatic pays (withdrawal sources, pay-downs, contributions, value changes, deferred
// taxes, allocation uses and fees) need of the item families: the investment accounts and
// registered plans, the loans and bank accounts, the capital assets and the corporate holdings.
// Each member defaults to the family's own member, or to a pending call until its family answers
// it; tests put fakes in place
// with TAutoPayCallsGuard. The members the item base answers (ClearAutoPayDown, ContribChecked,
// FinishEdit) are called on the items directly; the pay-down itself goes through the table, by
// default to the item's own SetAutoPayDown, so that tests can stand in for the loan family.
//
// The minimal withdrawal-source record (TAutoWD) the ordering of sources reads lives here too.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/ZQServicesGuard.h"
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

struct TAutoPayCalls {
  // The item's automatic pay-down of up to Value in the year (TFinItem::SetAutoPayDown): the cash
  // left, the amount used in UsedValue.
  std::function<double(TFinItem* Item, double Value, std::int32_t Year, TParty* Party, double& UsedValue)>
      SetAutoPayDown;
  // A role child of an item; nil when the item has none.
  std::function<TFinItem*(TFinItem* Item, TAutoPayChild Role)> Child;
  // The yearly recalculation of an account or plan (ApplyRate) and of a bank account (CalcAll).
  std::function<void(TFinItem* Item)> ApplyRate;
  std::function<void(TFinItem* Item)> CalcAll;
  // TPortfolio.CalcRates(true) and TPortfolioX.CalcJustSelf.
  std::function<void(TFinItem* Portfolio)> CalcRates;
  std::function<void(TFinItem* Portfolio, bool Value)> SetCalcJustSelf;
  // TPortfolio.CalculateManagementFee.
  std::function<void(TFinItem* Portfolio)> CalculateManagementFee;
  // TRetPlan.HasESPP.
  std::function<bool(TFinItem* Plan)> HasESPP;
  // The automatic contributions: of a registered plan within its room, of an investment account
  // (with its cost-base part), of a bank account; each returns the amount contributed.
  std::function<double(TFinItem* Plan, double Value, std::int32_t Year, TParticipant* Party, bool FromOverWD)>
      RetPlanSetAutoContrib;
  std::function<double(TFinItem* Portfolio, double Value, double ACBValue, std::int32_t Year,
                       TParticipant* Party, bool LimitPays, bool NeedApplyRate, bool SetVal)>
      PortfolioSetAutoContrib;
  std::function<double(TFinItem* BankAccount, double Value, std::int32_t Year)> BankSetAutoContrib;
  // Removes the automatic contributions of a plan, an account or a bank account.
  std::function<void(TFinItem* Item)> ClearAutoContrib;
  // TRevMortgage.isLumpSum.
  std::function<bool(TFinItem* RevMortgage)> IsLumpSum;
  // The education payers of a child (education automatic payments).
  std::function<void(TModelData* md, TParticipant* Child)> CalcEducationPayers;
  // The fee child of an investment account (TPortfolio.FindManagementFeeChild; nil when none) and
  // its manual payers text (TPortfolioFees.ManualPayers).
  std::function<TFinItem*(TFinItem* Portfolio)> ManagementFeeChild;
  std::function<std::string(TFinItem* Fees)> ManualPayers;
  // The capital assets' sale for the deferred-tax measure (TAsset, TPortfolioX).
  std::function<void(TFinItem* Asset)> BeforeSellAsset;
  std::function<void(TFinItem* Asset, std::int32_t Year)> SellAsset;

  // ---- what the automatic-withdrawal sources read of their families ----
  // TRetPlan.GetRetAutoWDSTARTYear and TRRIF.GetAutoWDStartAge.
  std::function<std::int32_t(TFinItem* Plan)> RetAutoWDStartYear;
  std::function<std::int32_t(TFinItem* RRIF)> RRIFAutoWDStartAge;
  // TLineOfCredit.Limit and CanDrawInYear (the room left under the limit in the year).
  std::function<double(TFinItem* Line, std::int32_t Year)> CreditLimit;
  std::function<double(TFinItem* Line, std::int32_t Year)> CanDrawInYear;
  // TPortfolio.SellToEstateValue.
  std::function<double(TFinItem* Portfolio, std::int32_t Year, TParticipant* Party)> SellToEstateValue;
  // TLineOfCredit.CalcAll(Value).
  std::function<void(TFinItem* Line, bool Value)> LineCalcAll;
  // A registered plan's meltdown: whether it is subject to it and its last year.
  std::function<bool(TFinItem* Plan, std::int32_t& LastYear)> SubjectToMeltdown;
};

TAutoPayCalls DefaultAutoPayCalls();
using TAutoPayCallsGuard = TServicesGuard<TAutoPayCalls, &TModelData::AutoPayCalls>;

}  // namespace zq
