#pragma once
// Accounts for the tests of the investment accounts: made through the registry as a plan file
// loads them (the item, its default children, the settings decoded, the roles bound).
#include <initializer_list>
#include <memory>

#include "items/plans/ZQFnPortfolio.h"
#include "portfolio/ZQPTTools_Classes.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {

// An account of the entry with every default child of the entry, owned by Owner (owner flag 2;
// nil: no owners), its ownership child holding a pay of each of Years with the given props.
inline zq::TPortfolio* LoadedAccount(PlanFixture& F, std::int32_t EntryID, zq::TParticipant* Owner,
                                     std::initializer_list<int> Years = {}, const std::string& Props = "",
                                     zq::TFinItem* Parent = nullptr) {
  zq::TFinItem* item = F.NewItem(EntryID, Parent);
  if (Owner) {
    item->ItemOwners = std::make_unique<zq::TItemOwners>();
    item->ItemOwners->AddShare(Owner, 2);
  }
  const zq::TEntry* e = item->Entry();
  for (int i = 0; i < e->Children.Count(); ++i) {
    zq::TFinItem* c = F.NewItem(e->Children.Get(i), item);
    if (e->Children.Get(i)->ItemClassNo == -1)
      for (int y : Years) F.AddPay(c, y, 0, {{Owner, 100}})->SetProps(Props);
  }
  item->DecodeSpecProps();
  item->AfterLoaded();
  return zq::ItemAs<zq::TPortfolio>(item);
}

// Detailed and library sub-classes for a test; the lists are emptied again when it goes.
struct SubClassesGuard {
  SubClassesGuard() = default;
  SubClassesGuard(const SubClassesGuard&) = delete;
  SubClassesGuard& operator=(const SubClassesGuard&) = delete;
  ~SubClassesGuard() {
    zq::DtlSubClassList->Clear();
    zq::LibSubClassList->Clear();
  }
  zq::TAssetSubClass* Dtl(std::uint32_t UID, int ClassInd, double Int, double CG, double NAV) {
    auto c = std::make_unique<zq::TAssetSubClass>();
    c->UID = UID;
    c->ClassInd = std::uint8_t(ClassInd);
    c->Int = Int;
    c->CG = CG;
    c->SetNAV(NAV);
    c->Order = std::to_string(UID);
    zq::TAssetSubClass* p = c.get();
    zq::DtlSubClassList->AddObject(p->Order, c.release());
    return p;
  }
  zq::TLibAssetSubClass* Lib(int Ind, int ClassInd) {
    auto c = std::make_unique<zq::TLibAssetSubClass>();
    c->Ind = Ind;
    c->ClassInd = std::uint8_t(ClassInd);
    c->Order = std::to_string(Ind);
    zq::TLibAssetSubClass* p = c.get();
    zq::LibSubClassList->AddObject(p->Order, c.release());
    return p;
  }
};

}  // namespace zqtest
