#pragma once
// The least of the plan deduction item (TRRSPDeduction) that the first-home deduction derives
// from, until the retirement savings plan's header declares it: its five new virtual operations
// and the schedule. When that header holds the class, this file goes and ZQFnFHSA.h includes
// items/plans/ZQFnRRSP.h instead.
#include <cstdint>

#include "items/core/ZQFnFinItem.h"

namespace zq {

class TRRSPDeduction : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();

  // ---- new virtual operations, in slot order ----
  // 1. Fills List with the plans whose contributions are deducted; List is cleared first.
  virtual void PopulateSource(TFinItemList& List);
  // 2. The participant's undeducted contributions at the start.
  virtual double GetUnusedDed(TParticipant* Participant);
  // 3. The contributor's deductible contributions of the year over the plans of List.
  virtual double GetContributionsForYear(const TFinItemList& List, TParticipant* Contributor, std::int32_t Year);
  // 4. The schedule's first year.
  virtual std::int32_t GetFirstYear(const TFinItemList& List);
  // 5. Gathers older deduction panels into this item.
  virtual void Init();

  // Rebuilds the schedule of the yearly claims.
  void Calculate();
};

}  // namespace zq
