#pragma once
// Education, child-care and loss items: a child's education expense with its provincial credit,
// child-care expenses with the deduction limited per week, post-secondary tuition with the
// deductions of the student, the spouse and the parents, and losses with their expired parts.
#include <cstdint>
#include <string>

#include "items/core/ZQFnFinItem.h"

namespace zq {

// A child's education expense with an optional provincial credit child (class -1). "OWNER"
// names the child whose age decides the credit, "TCON" switches the credit on and "TCPCNT" is
// the eligible percent of each year's expense.
class TEducationSimple : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  TFinItem* CreditEQED = nullptr;

  bool FinishEdit() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  // Rebuilds the credit child: 10 % of the eligible amount, at most 3500 for a child under 6 and
  // 7000 from 6 on, for a child of 4 to 21; other years carry no credit.
  virtual void CalcDeduction();
};

// Child-care expenses; a pay's Props holds the number of weeks.
class TChildCare : public TEducationSimple {
public:
  using TEducationSimple::TEducationSimple;
  static TItemClass ClassInfo();
  TFinItem* TaxDeduction = nullptr;  // class -2

  void AfterLoaded() override;
  bool CustomDetails() override;
  void CalcDeduction() override;
  // The weekly limit of a child's age in a year: 275 for a disabled or infirm child, 200 under 7,
  // 125 from 7 to 16, 0 otherwise.
  static double WeeklyLimit(const TParticipant* Child, std::int32_t Year);
};

// A simpler child-care item whose deduction child (its first child) repeats the expense.
class TChildCare1 : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  TFinItem* TaxDeduction = nullptr;

  bool FinishEdit() override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void CalcDeduction();
};

// Post-secondary tuition. "OWN" names the student.
class TEducation : public TEducationSimple {
public:
  using TEducationSimple::TEducationSimple;
  static TItemClass ClassInfo();
  TFinItem *TaxDeduct = nullptr, *TaxDeductSps = nullptr, *TaxDeductP = nullptr,
           *TaxDeductLoan = nullptr, *CashPayment = nullptr, *TaxDeductLoanUSSelf = nullptr,
           *TaxDeductLoanUSDep = nullptr, *TaxDeductEducCredit = nullptr;

  bool FinishEdit() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  void AfterChildDelete(TFinItem* FinItem) override;
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void AfterIncludeExclude() override;
  bool CustomDetails() override;
  bool ShowCustomDetailsForYear(std::int32_t Year) override;
  using TEducationSimple::ShiftDate;
  // Moves the item with its children: a loan keeps its own start moved by the same interval
  // (within the new period, and not before a start that lies ahead); other children take the
  // item's dates.
  void ShiftDate(TDateTime AStart, TDateTime AEnd, TFinItem* CausedBy, bool SoftMode) override;
  void CalcDeduction() override;
  // The province entries with a provincial education credit.
  static bool EducCreditApplied(std::int32_t ProvID);
  // The monthly full-time and part-time amounts of a province entry.
  static void MonthlyAmounts(std::int32_t ProvID, double& FullTime, double& PartTime);

private:
  TParticipant* Student() const;
  void CalcTuition(TParticipant* Student);
  void CalcLoanInterest(TParticipant* Student);
  void CalcUSLoanInterest(TParticipant* Student);
};

// A tax loss with its expired parts (children "Expired Losses" and "Expired Restricted Losses").
class TTaxIncDedLoss : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  TFinItem* ExpiredLosses = nullptr;
  TFinItem* ExpiredRestLosses = nullptr;

  void AfterLoaded() override;
  void NotifyEdit() override;
  // The year in which a loss of Year of that entry expires.
  static std::int32_t ExpiryYear(std::int32_t EntryID, std::int32_t Year);
};

// A non-capital loss; in a trust plan it keeps the business investment loss total.
class TNonCapLoss : public TTaxIncDedLoss {
public:
  using TTaxIncDedLoss::TTaxIncDedLoss;
  static TItemClass ClassInfo();
  TFinItem *Total = nullptr, *CalcLoss = nullptr, *ManLoss = nullptr;

  void AfterNewCreated(TSharesList* slOwners) override;
  void AfterLoaded() override;
  void NotifyEdit() override;
};

// A farm loss with its regular and restricted parts and their totals.
class TFarmLoss : public TTaxIncDedLoss {
public:
  using TTaxIncDedLoss::TTaxIncDedLoss;
  static TItemClass ClassInfo();
  TFinItem *Regular = nullptr, *Restricted = nullptr, *TotRegular = nullptr, *TotRestricted = nullptr;

  void AfterLoaded() override;
};

}  // namespace zq
