#pragma once
// A plan with the entries of the linked corporation's shares, the corporate debts, the
// shareholder loans and the joint ventures, and a maker of bound items of them.
#include <initializer_list>
#include <utility>

#include "items/core/ZQFnFinItem.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {

struct CorpLinkFixture : PlanFixture {
  using Owners = std::initializer_list<std::pair<zq::TParty*, double>>;
  // The platform clock stands at the plan's date, 1 January 2024.
  explicit CorpLinkFixture(zq::TProduct product = zq::PROD_KX) : PlanFixture(product) {
    zq::SetFixedNow(zq::EncodeDate(2024, 1, 1));
    AddCorpLinkEntries(*Chart);
  }
  ~CorpLinkFixture() { zq::SetNowSource(nullptr); }

  // An item of the entry with one child per child entry, from the start of StartYear to the end
  // of EndYear, owned by Owner (owner flag 4), its settings read from Settings and bound; its
  // ownership child (when it has one) holds a pay a year held by the payers.
  template <class T>
  T* New(std::int32_t EntryID, int StartYear, int EndYear, zq::TParty* Owner, Owners payers,
         std::initializer_list<std::pair<const char*, std::string>> Settings = {}) {
    zq::TEntry* e = Entry(EntryID);
    zq::TFinItem* item = NewItem(e);
    item->ItemOwners = std::make_unique<zq::TItemOwners>();
    if (Owner) item->ItemOwners->AddShare(Owner, 4);
    item->SetdtStart(zq::EncodeDate(StartYear, 1, 1));
    item->SetdtEnd(zq::EncodeDate(EndYear, 12, 31));
    for (const auto& c : e->Children) {
      zq::TFinItem* ch = NewItem(c.get(), item);
      ch->SetdtStart(item->dtStart());
      ch->SetdtEnd(item->dtEnd());
    }
    for (const auto& [k, v] : Settings) item->SpecProps().SetValue(k, v);
    item->DecodeSpecProps();
    item->AfterLoaded();
    if (item->Ownership && item->Ownership != item && payers.size() > 0)
      for (int y = StartYear; y <= EndYear; ++y) AddPay(item->Ownership, y, 0, payers);
    return zq::ItemAs<T>(item);
  }
};

}  // namespace zqtest
