#pragma once
// Registered plans for the plan tests: made through the registry from the shared chart's plan
// entries as a plan file loads them (children, settings decoded, roles bound).
#include <initializer_list>

#include "items/plans/ZQFnRetPlan.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/plans/AccountTestUtil.h"

namespace zqtest {

// Sets the dates of an item and its children without reprojecting anything.
inline void DateTree(zq::TFinItem* Item, zq::TDateTime Start, zq::TDateTime End) {
  Item->SetdtStart(Start);
  Item->SetdtEnd(End);
  for (zq::TFinItem* c : Item->Children) DateTree(c, Start, End);
}

// A plan of the entry owned by Owner (nil: no owners), its ownership holding a pay of each year.
inline zq::TRetPlan* LoadedPlan(PlanFixture& F, std::int32_t EntryID, zq::TParticipant* Owner,
                                std::initializer_list<int> Years = {}) {
  if (!F.Entry(retplans::kPlan)) AddRetPlanEntries(*F.Chart);
  auto* plan = dynamic_cast<zq::TRetPlan*>(LoadedAccount(F, EntryID, Owner, Years));
  if (plan) DateTree(plan, zq::EncodeDate(2020, 1, 1), zq::EncodeDate(2060, 12, 31));
  return plan;
}

// The plan's child of a role of the shared chart.
inline zq::TFinItem* PlanChild(zq::TFinItem* Plan, retplans::Role R) {
  const std::int32_t id = retplans::Child(Plan->Entry()->EntryID, R);
  for (zq::TFinItem* c : Plan->Children)
    if (c->Entry() && c->Entry()->EntryID == id) return c;
  return nullptr;
}

// Pays of a child for the years, each of that value.
inline void SetPays(PlanFixture& F, zq::TFinItem* Item, std::initializer_list<int> Years, double Value,
                    zq::TParticipant* Payer = nullptr) {
  for (int y : Years) {
    if (zq::TPay* p = Item->PayByYear(y)) {
      p->SetNomVal(Value);
      continue;
    }
    if (Payer) F.AddPay(Item, y, Value, {{Payer, 100}});
    else F.AddPay(Item, y, Value);
  }
}

}  // namespace zqtest
