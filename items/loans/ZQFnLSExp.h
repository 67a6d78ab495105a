#pragma once
// A household's general spending: one expense item per person (TLSExp), whose yearly amount is
// broken down into up to fourteen component expenses (its children) by percentages in each pay,
// entered per month or per year; and the joint item of several principals (TJointLSExp), rebuilt
// from the personal items and pushing its own amounts back to them by each person's share.
#include <cstdint>
#include <vector>

#include "items/core/ZQFnFinItem.h"

namespace zq {

class TParticipant;

// The entry of the personal general-expense items.
constexpr std::int32_t kLSExpEntryID = -2337;
// Component expenses a general-expense item breaks its amount into.
constexpr int kLSExpComponents = 14;

class TLSExp : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  bool FinishEdit() override;
  bool CustomDetails() override;
  TFinItem* FindFinItemToShowPanel(TFinItem* FinItem, const std::string& AccountID,
                                   TFinItem*& FinItemToShow) override;

  static double ConvertMonthAnn(double Val, int TypeFrom, int TypeTo);
  void SetMonthly(int Val);
  void SetMonthlyForAll(int Val);
  // The first child's pay of a year in which all cash is spent; nil otherwise.
  TPay* AllCashPay(std::int32_t Year);
  std::int32_t FirstDoNoSpendAllCashYear();
  int Monthly() const;
};

class TJointLSExp : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  void NotifyEdit() override;
  void AfterChildEdit(TFinItem* FinItem) override;
  bool CustomDetails() override { return true; }

  // The persons of "PPL" and their first general-expense items; nil for an ID without a person
  // (or a person without an item), so that position k stays the k-th ID.
  void ListPersLS(std::vector<TParticipant*>* Persons, std::vector<TFinItem*>* Items);
  int Monthly() const;
};

}  // namespace zq
