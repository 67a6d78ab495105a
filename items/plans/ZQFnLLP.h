#pragma once
// Money borrowed from a person's retirement savings plan and paid back to it: the lifelong
// learning plan (TLLP: for education, limited per year and in total, over up to four years) and
// the home buyers' plan (THBP: one withdrawal to buy a home), and the person's retirement-plan tax
// data item (TRRSPTaxInfo).
//
// A learning or home buyers' plan is a child of the retirement plan it borrows from. Its two
// children hold the withdrawals and the repayments; its own pays hold, year by year, the balance
// still to be repaid. It may be linked to the expense it pays for ("ExpEntryID", "ExpItemID"),
// which gives the withdrawal years; a plan of the past ("PAST" = "1") has its withdrawals entered.
#include <cstdint>
#include <string>

#include "items/core/ZQFnFinItem.h"

namespace zq {

class TLLP : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  // ---- fields, in declared order ----
  std::int32_t WDYearLimit = 10000;  // the most withdrawn in one year
  std::int32_t WDAllLimit = 20000;   // the most withdrawn in all
  std::int32_t WDYears = 4;          // the years withdrawals may run
  TFinItem* Withdraw = nullptr;      // role child (class -1)
  TFinItem* Repay = nullptr;         // role child (class -2)

  // ---- new virtual operations, in slot order ----
  // 1. Rebuilds the withdrawals, the repayments and the balance from the linked expense (nil:
  //    none); a second run gives the same.
  virtual void ApplyRate(TFinItem* ExpItem);
  // 2. The first and last withdrawal years and the last repayment year the plan's kind gives;
  //    false when the plan has nothing to go by (no linked expense and not a plan of the past).
  virtual bool CheckExpItem(TFinItem* ExpItem, std::int32_t& FirstWDYear, std::int32_t& LastWDYear,
                            std::int32_t& LastRepayYear);
  // 3. The payer text the withdrawals and repayments take.
  virtual std::string GetPayers(TFinItem* ExpItem);
  // 4. The latest year repayments may start for a withdrawal year.
  virtual std::int32_t AdjustRepayStartYear(std::int32_t aWDYear, std::int32_t aActRepayStartYear);

  // ---- overrides ----
  void AfterLoaded() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  void AfterChildEdit(TFinItem* FinItem) override;
  double GetNowValue(bool Refresh) override;

  // ---- members ----
  // Links the expense; the settings are written only when one of them changes.
  void SetExpItem(std::int32_t AEntryID, std::int32_t AItemID);

protected:
  // A new plan repays from 1 January of the start year + 5 to 1 January of the start year +
  // LastOffset.
  void SetNewRepayDates(std::int32_t LastOffset);
};

class THBP : public TLLP {
public:
  using TLLP::TLLP;
  static TItemClass ClassInfo();

  void AfterLoaded() override;
  bool CheckExpItem(TFinItem* ExpItem, std::int32_t& FirstWDYear, std::int32_t& LastWDYear,
                    std::int32_t& LastRepayYear) override;
  std::string GetPayers(TFinItem* ExpItem) override;
  std::int32_t AdjustRepayStartYear(std::int32_t aWDYear, std::int32_t aActRepayStartYear) override;
  void AfterNewCreated(TSharesList* slOwners) override;
};

// The person's retirement-plan tax data (room, undeducted contributions, pension adjustments).
class TRRSPTaxInfo : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  void BeforeDelete() override;
  TItemClassAr UsedByClasses() override;
};

}  // namespace zq
