#pragma once
// The tax-free, first-home, learning and profit-sharing plans of the plan tests: made through the
// registry from the shared chart's savings-plan block, as a plan file loads them.
#include "foundation/ZQfnTaxConsts.h"
#include "items/plans/ZQFnRRIF.h"
#include "tests/items/plans/RetPlanTestUtil.h"

namespace zqtest {

// A plan of the savings block (its entries added first when missing).
inline zq::TRetPlan* SavingsPlan(PlanFixture& F, std::int32_t EntryID, zq::TParticipant* Owner,
                                 std::initializer_list<int> Years = {}) {
  if (!F.Entry(savings::kFHSA)) AddSavingsPlanEntries(*F.Chart);
  return LoadedPlan(F, EntryID, Owner, Years);
}

// The child of a plan by its entry ID.
inline zq::TFinItem* ChildByEntry(zq::TFinItem* Plan, std::int32_t EntryID) {
  for (zq::TFinItem* c : Plan->Children)
    if (c->Entry() && c->Entry()->EntryID == EntryID) return c;
  return nullptr;
}

// A tax constant over time set to one flat amount for a test.
class TaxRunGuard {
public:
  TaxRunGuard(zq::TTaxOverTimeValue& Run, double Amount) : fRun(Run), fSaved(Run) {
    Run.fFirstYear = 2000;
    Run.fOverTimeValue = {zq::MakeTaxValue(Amount, false, false, 0)};
  }
  ~TaxRunGuard() { fRun = fSaved; }
  TaxRunGuard(const TaxRunGuard&) = delete;
  TaxRunGuard& operator=(const TaxRunGuard&) = delete;

private:
  zq::TTaxOverTimeValue& fRun;
  zq::TTaxOverTimeValue fSaved;
};

}  // namespace zqtest
