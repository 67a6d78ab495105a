#pragma once
// Income funds and defined-contribution plans for the plan tests, made through the registry from
// the shared chart's fund entries as a plan file loads them.
#include <initializer_list>

#include "items/plans/ZQFnRRIF.h"
#include "tests/items/plans/RetPlanTestUtil.h"

namespace zqtest {

// A fund of the entry (incomefunds::kRRIF, kLRIF or kDCP) owned by Owner, its ownership holding
// a pay of each year, every child dated 2020 to 2060.
template <class T>
T* LoadedFund(PlanFixture& F, std::int32_t EntryID, zq::TParticipant* Owner, std::initializer_list<int> Years = {}) {
  if (!F.Entry(incomefunds::kRRIF)) AddIncomeFundEntries(*F.Chart);
  return dynamic_cast<T*>(LoadedPlan(F, EntryID, Owner, Years));
}

// The fund's child of a role of the shared chart (a registered plan role or an income fund role).
inline zq::TFinItem* FundChild(zq::TFinItem* Plan, std::int32_t Role) {
  const std::int32_t id = incomefunds::Child(Plan->Entry()->EntryID, Role);
  for (zq::TFinItem* c : Plan->Children)
    if (c->Entry() && c->Entry()->EntryID == id) return c;
  return nullptr;
}

}  // namespace zqtest
