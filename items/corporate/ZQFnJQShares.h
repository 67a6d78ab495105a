#pragma once
// The shares of the linked corporation held in a personal or trust plan (TJQShares).
//
// The corporation keeps its own corporate plan; the holding carries a copy of the share terms,
// the shareholders' agreement and the corporation's flags, and what was imported from that plan:
// dividends declared per share and per corporation fiscal year, values per share, redemptions and
// promissory notes. The dividend pays of the holding hold the corporation's fiscal years; their
// value handlers spread each fiscal year over months and count the months of the holder's own
// year (the calendar year for a person, the trust's fiscal year for a trust).
//
// Sources: ZQFnJQShares.cpp (settings, binding, queries), ZQFnJQShares_Project.cpp (the value
// handlers, the projection, the wind-up and the imported operations).
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ZQFnParty_Codes.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "items/corporate/ZQFnPCShares.h"

namespace zq {

class TCrpShr;
class TLoanToCorp;

class TJQShares : public TPCShares {
public:
  TJQShares(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  ~TJQShares() override;
  static TItemClass ClassInfo();

  // ---- fields after those of the share holding ----
  TIndDblList CorpHoldingOverTime;   // holding-corporation flag by year (0 or 1)
  std::unique_ptr<TCrpShr> FCrpShr;  // nil without terms
  std::unique_ptr<TCrpShAgr> FCrpShAgr;
  TCorpValueType FCrpValType = CVAL_VPS;
  TCorpFlagSet CorpFlags;
  TDateTime impDate = 0;
  std::int32_t CorpYearNow = 0;
  double CurrentValuePerShare = 0;
  TDateTime ShowOutputUntil = 0;  // its month and day are the corporation's year end
  TFinItem* UnproratedDividends = nullptr;       // hint "Unprorated Dividends"
  TFinItem* AutoWithdrawalsDividends = nullptr;  // hint "Auto Withdrawals Dividends"
  TPayValRatedHandler ValRatedHandlerUnprorated;
  TPayValRatedHandler ValRatedHandlerAutoWithdrawals;
  bool AddCDAToShareholderLoan = false;
  bool WindUpSubsec164_6LossCarryback = false;
  bool WindUpSubsec164_6StopLossRule = false;
  std::int32_t WindUpYear = 0;  // 0 or -1: none
  double PromissoryNoteRate = 0;  // percent
  bool CalcAutoRedemptions = false;  // not stored

  // ---- overrides ----
  void Assign(const TFinItem* fiSrc) override;
  void AfterChildrenAssigned() override;
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterLoaded() override;
  TDateTime MaxDtEnd() override;
  double GetNowValue(bool Refresh) override;
  bool CanCopyToSameSolution() override { return false; }
  void ApplyRate() override;
  void SetAccounts() override;
  using TPCShares::SetAccounts;
  bool GetCorpHolding(std::int32_t Year) override;
  void SetCorpHolding(std::int32_t Year, bool Value) override;
  bool AdjustBuySellYear(TPCSharesOpArray& aBuySell, TPCSharesYear* YearTTL) override;
  double GetEstCG(TParty* P, double CurrVal, double CG) override;
  TObject* GetCrpShr() override;
  TObject* GetCrpShAgr() override;
  bool CheckShareType(TPCShares* Share) override;
  double GetIssPrice(double DefVal) override;
  bool isEstateFreeze(const TPCSharesOpRec& Op) override;

  // ---- queries ----
  // Whether the promissory-notes child shows (it has a pay with a non-zero value).
  bool IsPromNodeVisible();
  // The party's parts of the year's capital, low-rate and taxable dividends declared; the cash
  // form leaves the capital dividends out when they go to the shareholder loan.
  double GetTotalDeclaredDividendsByYear(std::int32_t Year, std::int32_t PID);
  double GetTotalDeclaredForCashDividendsByYear(std::int32_t Year, std::int32_t PID);
  // The holder's loan to the corporation for this class; nil when none.
  TLoanToCorp* FindLoanToCorp();
  // Whether the numbers of shares the linked persons hold in the year agree with the corporation's.
  bool CompareRJKXSharesAmount(std::int32_t Year);
  // The wind-up loss after the stop-loss reduction.
  double CalcWindUp164Reduction();
  // The projection's wind-up steps: the loss carried back to the year before the wind-up (with
  // its gain deduction) and nothing held in that year after the holder's death.
  void ApplyWindUp();

  // ---- the dividend pays' value handlers ----
  double ValRated(bool FromNow, TPay* Pay);
  double ValRatedUnprorated(bool FromNow, TPay* Pay);
  double ValRatedAutoWithdrawals(bool FromNow, TPay* Pay);

  // The corporation's year-end date in a year (a day the month lacks falls on its last day).
  TDateTime CorpYearEnd(std::int32_t Year) const;
  // A child's payment frequency ("DIVFREQ", monthly by default and for any other value).
  static TDivFreqType DivFreq(const TFinItem* Child);

private:
  void BindHandlers();
  // The holder's year Y as a range of absolute months (year x 12 + month - 1).
  void OwnerYearMonths(std::int32_t Y, int& First, int& Last);
};

}  // namespace zq
