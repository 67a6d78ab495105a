#pragma once
// A trust plan for recalculations through the real pipeline: the shared plan fixture's trust
// (Trust1, ID 301) with its model record, the shared chart's trust blocks, the trusts of each
// year posted by an item of "PF", residences by item, and helpers for income and expense items
// and for reading the balance.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {

struct TrustPlan {
  explicit TrustPlan(int FirstYear = 2024, int LastYear = 2030) : First(FirstYear), Last(LastYear) {
    rec.LastEdit = 45000.5;
    AddTrustEntries(*fx.Chart);
    AddProjectionQueryEntries(*fx.Chart);
    AddTrustProjectionEntries(*fx.Chart);
    AddTrustPlanEntries(*fx.Chart);
    // No growth of the figures unless a test asks for it.
    md().InflRate().Clear();
    md().GovInflRate().Clear();
    years = Item(trustplan::kTrustsOfYears, fx.Trust);
  }
  zq::TModelInfoRec rec;
  PlanFixture fx{zq::PROD_GQ, "", nullptr, &rec};
  int First, Last;
  zq::TFinItem* years = nullptr;

  zq::TModelData& md() { return *fx.Model; }
  zq::TBalance& bal() { return *fx.Model->Balance; }

  // A top-level item of the entry owned by Owner over the plan's years, with the entry's accounts.
  zq::TFinItem* Item(std::int32_t EntryID, zq::TParticipant* Owner) {
    zq::TEntry* e = fx.Entry(EntryID);
    zq::TFinItem* fi = fx.NewItem(e);
    fi->SetAccounts(e->Accounts);
    fi->SetdtStart(zq::EncodeDate(First, 1, 1));
    fi->SetdtEnd(zq::EncodeDate(Last, 12, 31));
    fi->ItemOwners = std::make_unique<zq::TItemOwners>();
    fi->ItemOwners->AddShare(Owner, zq::kOwnerFlagOwner);
    return fi;
  }
  // The trust is projected in the years; each year of the item gets the same value.
  void Years(zq::TParticipant* Trust) {
    for (int y = First; y <= Last; ++y) fx.AddPay(years, y, 1, {{Trust, 100}});
  }
  zq::TFinItem* Yearly(std::int32_t EntryID, zq::TParticipant* Owner, double Value) {
    zq::TFinItem* fi = Item(EntryID, Owner);
    for (int y = First; y <= Last; ++y) fx.AddPay(fi, y, Value, {{Owner, 100}});
    return fi;
  }
  // The party lives in the province of the residence entry from the first year on.
  void Resident(zq::TParticipant* Party, std::int32_t ProvinceEntry) {
    zq::TFinItem* fi = Item(ProvinceEntry, Party);
    fx.AddPay(fi, First, 1, {{Party, 100}});
    md().LoadResidences();
  }
  // A further trust of the plan (ID, class, created on Created).
  zq::TTrust* AddTrust(std::int32_t ID, zq::TTrustClass Class, zq::TDateTime Created) {
    auto t = std::make_unique<zq::TTrust>();
    t->ID = ID;
    t->UID = std::uint32_t(5000 + ID);
    t->fStatus = 1;
    t->fRelStatus = 170;
    t->fFirstName = "Trust" + std::to_string(ID);
    t->fBirthday = Created;
    t->LifeExp = zq::EncodeDate(2100, 12, 31);
    t->SetTrClass(Class);
    zq::TTrust* raw = t.get();
    md().Participants.Add(std::unique_ptr<zq::TParticipant>(std::move(t)));
    return raw;
  }
  double Get(const std::string& Account, std::int32_t Year, const zq::TParticipant* P, double Default = 0) {
    return bal().FindVal(Account, Year, P->ID, Default);
  }
};

}  // namespace zqtest
