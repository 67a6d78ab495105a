#pragma once
// Items of the families the automatic pays work on (registered plans, accounts, loans), made
// through the registry on a PlanFixture, and their role children: a child item put in the
// family's own field for the role, as loading a plan binds it.
#include <cstdint>
#include <memory>

#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {

// Adds an entry of the family class (a root entry storing pays) unless the chart has it; a default
// chart's entry of that ID and of another class gives way to it.
inline zq::TEntry* ClassEntry(PlanFixture& fx, std::int32_t EntryID, zq::icl::TItemClassId Cls,
                              zq::TEntry* Parent = nullptr) {
  if (zq::TEntry* e = fx.Entry(EntryID)) {
    const auto defaults = DefaultChartEntries().find(fx.Chart.get());
    if (defaults == DefaultChartEntries().end() || !defaults->second.count(e) ||
        e->ItemClassNo == zq::ItemClassIndex(zq::ItemClassOf(Cls)))
      return e;
  }
  zq::TEntry* e = fx.AddEntry(EntryID, zq::ItemClassIndex(zq::ItemClassOf(Cls)), 2, zq::FP_ALL, Parent);
  e->Accounts = "A1_PF";
  return e;
}

// An item of the entry owned by the party (flag owner), top level or under Parent.
inline zq::TFinItem* OwnedItem(PlanFixture& fx, zq::TEntry* Entry, zq::TParty* Owner,
                               zq::TFinItem* Parent = nullptr) {
  zq::TFinItem* fi = fx.NewItem(Entry, Parent);
  fi->ItemOwners = std::make_unique<zq::TItemOwners>();
  if (Owner) fi->ItemOwners->AddShare(Owner, zq::kOwnerFlagOwner);
  fi->SetAccounts(Entry->Accounts);
  return fi;
}

// An item of the chart's entry as a plan file loads it: owned by Owner (flag owner; nil: no
// owners), with every child entry's item beneath it (and theirs), dated from Start to End, its
// settings decoded and its role children bound.
inline zq::TFinItem* LoadedItem(PlanFixture& fx, std::int32_t EntryID, zq::TParty* Owner,
                                zq::TDateTime Start, zq::TDateTime End, zq::TFinItem* Parent = nullptr) {
  zq::TFinItem* fi = fx.NewItem(EntryID, Parent);
  if (Owner) {
    fi->ItemOwners = std::make_unique<zq::TItemOwners>();
    fi->ItemOwners->AddShare(Owner, zq::kOwnerFlagOwner);
  }
  struct Load {
    PlanFixture& fx;
    zq::TDateTime Start, End;
    void operator()(zq::TFinItem* Item) const {
      Item->SetdtStart(Start);
      Item->SetdtEnd(End);
      for (const auto& ce : Item->Entry()->Children) (*this)(fx.NewItem(ce.get(), Item));
      Item->DecodeSpecProps();
      Item->AfterLoaded();
    }
  };
  Load{fx, Start, End}(fi);
  return fi;
}

// A plain child of the item (entry 100 of the fixture) in the item's field for the role; nil
// when the item's class has no such role.
inline zq::TFinItem* AddRoleChild(PlanFixture& fx, zq::TFinItem* Item, zq::TAutoPayChild Role) {
  zq::TFinItem** field = zq::autopay::RoleField(Item, Role);
  if (!field) return nullptr;
  *field = fx.NewItem(100, Item);
  return *field;
}

// Puts Child in the item's field for the role; false (and nothing changes) when the item's class
// has no such role.
inline bool SetRoleChild(zq::TFinItem* Item, zq::TAutoPayChild Role, zq::TFinItem* Child) {
  zq::TFinItem** field = zq::autopay::RoleField(Item, Role);
  if (field) *field = Child;
  return field != nullptr;
}

}  // namespace zqtest
