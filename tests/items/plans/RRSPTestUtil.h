#pragma once
// Retirement savings plans for the plan tests: a model whose balance is stamped current (so the
// room is read from what a test books into it), and plans of the shared chart's savings-plan
// entry with their own role children.
#include <initializer_list>

#include "items/core/ZQFnBalance.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnModels.h"
#include "tests/items/plans/RetPlanTestUtil.h"

namespace zqtest {

// The plan's child of that entry ID; nil when none.
inline zq::TFinItem* PlanChildByID(zq::TFinItem* Plan, std::int32_t EntryID) {
  for (zq::TFinItem* c : Plan->Children)
    if (c->Entry() && c->Entry()->EntryID == EntryID) return c;
  return nullptr;
}

struct RRSPModel {
  zq::TModelInfoRec Info = [] {
    zq::TModelInfoRec r;
    r.LastEdit = 45000.5;
    return r;
  }();
  PlanFixture F{zq::PROD_KX, "", nullptr, &Info};

  RRSPModel() {
    AddRRSPEntries(*F.Chart);
    F.Model->Balance->SetDataLastEdit(Info.LastEdit);
    // Paul and Mary are married.
    F.Paul->SetTaxStatus(1);
    F.Mary->SetTaxStatus(1);
  }

  // A savings plan of the type owned by Owner, its ownership holding a pay of each year.
  zq::TRRSP* Plan(zq::TParticipant* Owner, zq::TRRSPType Type, std::initializer_list<int> Years = {2024, 2025, 2026}) {
    auto* p = zq::ItemAs<zq::TRRSP>(LoadedPlan(F, retplans::kRRSP, Owner, Years));
    if (p) {
      p->RRSPType = Type;
      p->SetDefConNames();
    }
    return p;
  }
  // The contributor's room of a year in the balance.
  void Room(zq::TParticipant* Party, std::int32_t Year, double Value) {
    F.Model->Balance->FindOrAdd("RRSPLIMIT")->FindOrAdd(Year)->SetVal(Party->ID, Value);
  }
  // A contribution booked for an item (the plans' total children are booked in "-5419", their
  // unused-room contributions in "-8743").
  void Booked(const char* Account, std::int32_t Year, zq::TParticipant* Party, std::int32_t ItemID, double Value) {
    F.Model->Balance->FindOrAdd(Account)->FindOrAdd(Year)->AddFinItem(Party->ID, Value, ItemID, true, -1);
  }
};

}  // namespace zqtest
