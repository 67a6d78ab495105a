#pragma once
// The corporation's individual pension plan for one employee (TRJIPPContrib) and its retirement
// compensation arrangement (TRJRCAContrib). Both are investment accounts owned by the corporation:
// the account grows by its rate or its allocation's returns, takes the corporation's (and, in the
// arrangement, the employee's) contributions until the employee's end age or the withdrawal start,
// and then pays a benefit, buys an annuity or (arrangement) pays withdrawals. The arrangement keeps
// a refundable tax account: half the contributions and of the realised income go in, half of each
// withdrawal comes back out of it. The plan's own yearly step replaces the account's.
#include <cstdint>

#include "items/plans/ZQFnPortfolio.h"

namespace zq {

class TCorporation;
class TParticipant;
class TAnnuity;

class TRJIPPContrib : public TPortfolio {
public:
  TRJIPPContrib(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md);
  static TItemClass ClassInfo();

  // ---- fields, in declared order ----
  TDateTime WdStartDt = 0;           // start of the withdrawals or the benefit; 0 none
  TCorporation* Corp = nullptr;      // the owning corporation
  TParticipant* Employee = nullptr;  // the member
  TFinItem* Contrib = nullptr;       // the employer's contributions (class 219, entry -1940)
  TFinItem* TransIn = nullptr;       // transfers in (class -43)
  TFinItem* AddContrib = nullptr;    // additional contributions (class -44)
  std::int32_t BenefOption = 0;      // 0 the plan pays a benefit, 1 an annuity is bought, 2 it ends
  std::int32_t Transfer = 0;         // stored only
  TFinItem* TotalIncome = nullptr;   // class -25
  TFinItem* Fees = nullptr;          // class -46
  TFinItem* Benefit = nullptr;       // class -45
  std::int32_t GuaranteeYearEnd = 0;
  double SurvivorPercent = 100;      // stored only
  TFinItem* AddContribNonReg = nullptr;  // non-registered additional contributions (class -71)

  // ---- new virtual operations, in slot order ----
  // What the year's realised income puts into the refundable tax account (0 in the plan).
  virtual double YearRefundableTax(std::int32_t Year, double Income);
  // What the year's withdrawal takes back from the refundable tax account (0 in the plan).
  virtual double YearTaxRefund(std::int32_t Year, double Withdrawal);
  // The year's contributions into the plan.
  virtual double AddContributions(std::int32_t aYear, double aOwnVal);
  // The year's withdrawals, cut to the value (0 in the plan).
  virtual double ReduceWithdrawals(std::int32_t aYear, double aOwnVal);
  // Ends the fees and the account with the benefit option.
  virtual void SetFeesEndDate(TDateTime LastLifeExp);
  // Adds or deletes the children that the benefit option asks for.
  virtual void AddDelChildren();

  // ---- plan members ----
  // The employee's spouse in the plan; nil without employee or spouse.
  TParticipant* GetEmployeeSpouse() const;
  // The last year the benefit is guaranteed.
  std::int32_t GetGuarantyEndYear() const;
  // The rated value of a pay of a contribution child: the months of the child's first and last
  // years, nothing before the current year, prorated from today with bProrate, then grown by the
  // child's inflation (unless the pay's growth rule is 5).
  double GetPayValRated(TPay* Pay, bool bProrate);
  // The day the employee reaches the "EndAge" setting (default 70), or the employee's life
  // expectancy for "LifeExp"; 0 without employee.
  TDateTime EmployeeEndAgeDate(std::int32_t DefAge) const;

  // ---- overrides ----
  void CalcRates(bool ForceRecalc) override;
  void ApplyRate() override;
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterChildCreated(TFinItem* FinItem) override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterChildDelete(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void AfterIncludeExclude() override;
  using TPortfolio::ShiftDate;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;

protected:
  // The entry-6134 annuity child; nil when none.
  TFinItem* BoughtAnnuity() const;
  // The last child that is an annuity; nil when none.
  TAnnuity* LastAnnuity() const;
  // Adds an item of the entry under the plan for the plan's party; nil when the model makes none.
  TFinItem* AddChildEntry(std::int32_t EntryID);
  void DeleteChild(TFinItem*& Child);
  // A new benefit child's value and its yearly pays from the current year take "OVERVAL".
  void SetBenefitDefaults(TFinItem* Child);
  // Shifts the contribution children from the first day of the plan's start year to End.
  void ShiftContributions(TDateTime End, bool SoftContrib);
};

class TRJRCAContrib : public TRJIPPContrib {
public:
  using TRJIPPContrib::TRJIPPContrib;
  static TItemClass ClassInfo();

  TFinItem* WD = nullptr;                // withdrawals (class -48)
  TFinItem* TaxAccount = nullptr;        // refundable tax account (class -47)
  TFinItem* TaxAccountRefund = nullptr;  // refunds (class -46, also the base's Fees)
  TFinItem* EmplyeContrib = nullptr;     // the employee's contributions (entry I_M 1944)
  std::int32_t AutoWDYearFrom = 0, AutoWDYearTo = 0;
  bool AutoWD = false;

  double YearRefundableTax(std::int32_t Year, double Income) override;
  double YearTaxRefund(std::int32_t Year, double Withdrawal) override;
  double AddContributions(std::int32_t aYear, double aOwnVal) override;
  double ReduceWithdrawals(std::int32_t aYear, double aOwnVal) override;
  void SetFeesEndDate(TDateTime LastLifeExp) override;
  void AddDelChildren() override;

  void ApplyRate() override;
  void DecodeSpecProps() override;
  void EncodeSpecProps() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterChildDelete(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void AfterIncludeExclude() override;
  using TRJIPPContrib::ShiftDate;
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;

  // The automatic withdrawals drawn by the recalculation (on WD, or on Benefit with option 0).
  void ClearAutoWD();
  void ClearAutoWDFromToYear(std::int32_t YearFrom, std::int32_t YearTo);
  void SetAutoWDValue(std::int32_t Year, double Value);
  // The child the automatic withdrawals draw on; its typed payments are kept apart from the
  // solver's (typedwd).
  TFinItem* AutoWDChild() const { return BenefOption != 0 ? WD : Benefit; }
};

}  // namespace zq
