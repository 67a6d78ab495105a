#pragma once
// Student loans, a shareholder's director fees, a corporation's life annuity for an employee,
// arrears owed by a person and a trust's partnership units.
#include <cstdint>

#include "items/core/ZQFnFinItem.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/loans/ZQFnLoans.h"

namespace zq {

// A student loan: borrowed at LoanBegins, either already existing or taken in the future.
class TStudentLoan : public TMortgage {
public:
  using TMortgage::TMortgage;
  static TItemClass ClassInfo();
  double ExistingLoan = 0;
  TDateTime LoanBegins = 0;
  double LoanAmount = 0;
  bool IsExistingLoan = true;

  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void CalcAll() override;
};

// A shareholder's director fees; with "FROMRJ" = "1" a year's value is the sum of the monthly
// amounts in its pay's Props.
class TShDirectorFees : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  void AfterLoaded() override;
  double ValRated(bool FromNow, TPay* Pay) const;
};

// A life annuity bought by a corporation for an employee or shareholder.
class TRJLifeAnnuity : public TAnnuity {
public:
  using TAnnuity::TAnnuity;
  static TItemClass ClassInfo();

  void AfterNewCreated(TSharesList* slOwners) override;
  void SetOwnershipPayers() override;
};

// An amount owed by a person ("OWN") growing at "I" percent and paid down by repayments; the
// remainder is settled in the debtor's life-expectancy year.
class TArrears : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  TFinItem* Repay = nullptr;  // class -2; Ownership is the balance owed (class -1)

  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  using TFinItem::ShiftDate;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  double GetNowValue(bool Refresh) override;
  TParticipant* FindOwner() const;
  void ApplyRate();
};

// A trust's interest in a partnership held as units whose income share follows the units held.
class TGQPartInt : public TPCShares {
public:
  using TPCShares::TPCShares;
  static TItemClass ClassInfo();
  TFinItem* Income1 = nullptr;    // class -40: the partnership's income
  TFinItem* TotIncome = nullptr;  // class -41: the trust's share

  void AfterLoaded() override;
  void ApplyRate() override;
  // Buys less sells dated on or before Date.
  double UnitsHeld(TDateTime Date) const;
};

}  // namespace zq
