#pragma once
// Pension plans and education savings plans for the plan tests: made through the registry from
// the shared chart's pension entries as a plan file loads them.
#include <initializer_list>
#include <utility>

#include "foundation/ZQfnTaxConsts.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/plans/AccountTestUtil.h"

namespace zqtest {

// Sets the dates of an item and its children without reprojecting anything.
inline void PensionDates(zq::TFinItem* Item, zq::TDateTime Start, zq::TDateTime End) {
  Item->SetdtStart(Start);
  Item->SetdtEnd(End);
  for (zq::TFinItem* c : Item->Children) PensionDates(c, Start, End);
}

// A plan of a pension entry owned by Owner, its ownership holding a pay of each year First..Last,
// dated from 1 January of First to 31 December of Last.
template <class T>
T* PensionPlan(PlanFixture& F, std::int32_t EntryID, zq::TParticipant* Owner, int First, int Last) {
  AddPensionPlanEntries(*F.Chart);
  zq::TFinItem* item = LoadedAccount(F, EntryID, Owner, {});
  auto* plan = zq::ItemAs<T>(item);
  if (!plan) return nullptr;
  if (plan->Ownership)
    for (int y = First; y <= Last; ++y) F.AddPay(plan->Ownership, y, 0, {{Owner, 100}});
  PensionDates(plan, zq::EncodeDate(First, 1, 1), zq::EncodeDate(Last, 12, 31));
  return plan;
}

// An employment income of the party with the yearly amounts.
inline zq::TFinItem* Salary(PlanFixture& F, zq::TParticipant* Party,
                            std::initializer_list<std::pair<int, double>> Amounts) {
  AddPensionPlanEntries(*F.Chart);
  zq::TFinItem* salary = F.NewItemInPlace(601);
  salary->ItemOwners = std::make_unique<zq::TItemOwners>();
  salary->ItemOwners->AddShare(Party, 2);
  int first = 9999, last = 0;
  for (auto [y, v] : Amounts) {
    F.AddPay(salary, y, v, {{Party, 100}});
    first = std::min(first, y);
    last = std::max(last, y);
  }
  PensionDates(salary, zq::EncodeDate(first, 1, 1), zq::EncodeDate(last, 12, 31));
  return salary;
}

// A tax constant over time set to one flat amount for a test.
class TaxConstGuard {
public:
  TaxConstGuard(zq::TTaxOverTimeValue& Value, double Amount) : fValue(Value), fSaved(Value) {
    Value.fFirstYear = 2000;
    Value.fOverTimeValue = {zq::MakeTaxValue(Amount, false, false, 0)};
  }
  ~TaxConstGuard() { fValue = fSaved; }
  TaxConstGuard(const TaxConstGuard&) = delete;
  TaxConstGuard& operator=(const TaxConstGuard&) = delete;

private:
  zq::TTaxOverTimeValue& fValue;
  zq::TTaxOverTimeValue fSaved;
};

// The child of a pension entry's role.
inline zq::TFinItem* RoleChild(zq::TFinItem* Plan, std::int32_t EntryID) {
  for (zq::TFinItem* c : Plan->Children)
    if (c->Entry() && c->Entry()->EntryID == EntryID) return c;
  return nullptr;
}

}  // namespace zqtest
