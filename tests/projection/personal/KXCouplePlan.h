#pragma once
// An Ontario couple of the Canadian edition for end-to-end runs through the recalculation: Paul
// (born 1970) earns 80,000 a year in an employment (the employment family), Mary (born 1957) draws an eligible pension of 120,000 and
// 8,400 of old age security; both are married (tax status 1), live to 2091 and hold a joint main
// bank account (or, without it, each keeps the cash in the own main bank account); pension
// splitting is allowed (tax option 0x40). The chart is the product's default chart with the
// entries of the employment family and the plan's plain items on top. The plan date is 1 January 2024,
// the years run to 2090 and neither the plan's inflation nor the tax figures' indexation grows
// anything.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/loans/ZQFnBusiness.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {

struct KXCouplePlan {
  static constexpr std::int32_t kFirst = 2024, kLast = 2090;
  static constexpr std::int32_t kOntario = 892;
  zq::TModelInfoRec info;
  PlanFixture fx{zq::PROD_KX, "", nullptr, &info};
  std::vector<zq::TParticipant*> Persons;
  zq::TFinItem* PersonsItem = nullptr;

  explicit KXCouplePlan(std::int32_t Children = 0, bool JointAccount = true) {
    fx.RemoveBodies();
    info.TaxOpt = 0x40;
    // A plan edited before: the recalculation stamps its balance with this time.
    info.LastEdit = 45000.5;
    AddPersonalEntries(*fx.Chart);
    AddKXPlanEntries(*fx.Chart);
    md().InflRate().Clear();
    md().GovInflRate().Clear();
    fx.Mary->fBirthday = zq::EncodeDate(1957, 6, 1);
    for (zq::TParticipant* p : {fx.Paul, fx.Mary}) {
      p->SetTaxStatus(1);
      p->LifeExp = zq::EncodeDate(kLast + 1, 6, 1);
    }
    Persons = {fx.Paul, fx.Mary};
    if (Children == 0) {
      md().Participants.Delete(md().Participants.IndexOf(fx.Kid));
      fx.Kid = nullptr;
    }
    // The children, born 2015 on: the fixture's child and further ones.
    for (std::int32_t c = 0; c < Children; ++c) {
      zq::TParticipant* k = c == 0 ? fx.Kid : AddChild(40 + c);
      k->fBirthday = zq::EncodeDate(2015 + 2 * c, 6, 1);
      k->LifeExp = zq::EncodeDate(kLast + 1, 6, 1);
      k->SetTaxStatus(5);
      Persons.push_back(k);
    }
    for (zq::TParticipant* p : Persons) md().Residences->Add(p->ID, 2000, kOntario);
    PersonsItem = Item(kxplan::kPersons, fx.Paul);
    // Paul's employment (the employment family): its salary posts where the plan's employment
    // income goes.
    TFinItem* job = fx.NewItem(personal::kEmployee);
    job->ItemOwners = std::make_unique<zq::TItemOwners>();
    job->ItemOwners->AddShare(fx.Paul, zq::kOwnerFlagOwner);
    Dated(job);
    job->AfterLoaded();
    auto* employee = zq::ItemAs<zq::TEmployee>(job);
    TFinItem* wages = employee ? employee->Salary : nullptr;
    if (wages) wages->SetAccounts(fx.Entry(kxplan::kEmployment)->Accounts);
    TFinItem* pension = Item(kxplan::kPension, fx.Mary);
    TFinItem* oas = Item(kxplan::kOAS, fx.Mary);
    for (std::int32_t y = kFirst; y <= kLast; ++y) {
      zq::TPay* pay = fx.AddPay(PersonsItem, y, 1);
      for (zq::TParticipant* p : Persons) pay->AddShare(p, 100.0 / double(Persons.size()));
      fx.AddPay(wages, y, 80000, {{fx.Paul, 100}});
      fx.AddPay(pension, y, 120000, {{fx.Mary, 100}});
      fx.AddPay(oas, y, 8400, {{fx.Mary, 100}});
    }
    // Each principal's main bank account (every plan has them) and the joint main bank account,
    // which takes the couple's cash; all three empty at the start and earning nothing. A main
    // bank account's ownership (the cash position, entry -2268) holds a pay of its owner's each
    // year, as a stored plan's does.
    for (zq::TParticipant* p : {fx.Paul, fx.Mary}) {
      TFinItem* bank = Item(948, p);
      bank->SetAccounts("");
      for (const auto& c : fx.Entry(948)->Children) fx.NewItem(c.get(), bank);
      bank->AfterLoaded();
      if (bank->Ownership)
        for (std::int32_t y = kFirst; y <= kLast; ++y) fx.AddPay(bank->Ownership, y, 0, {{p, 100}});
      Banks.push_back(bank);
    }
    if (!JointAccount) return;
    Joint = fx.NewItem(6213);
    Joint->ItemOwners = std::make_unique<zq::TItemOwners>();
    Joint->ItemOwners->AddShare(fx.Paul, zq::kOwnerFlagOwner);
    Joint->ItemOwners->AddShare(fx.Mary, zq::kOwnerFlagOwner);
    Joint->SetdtStart(zq::EncodeDate(kFirst, 1, 1));
    Joint->SetdtEnd(zq::EncodeDate(kLast, 12, 31));
    for (const auto& c : fx.Entry(6213)->Children) fx.NewItem(c.get(), Joint);
    Joint->DecodeSpecProps();
    Joint->AfterLoaded();
  }
  using TFinItem = zq::TFinItem;
  std::vector<TFinItem*> Banks;  // Paul's and Mary's main bank accounts
  TFinItem* Joint = nullptr;

  zq::TModelData& md() { return *fx.Model; }
  zq::TBalance& B() { return *fx.Model->Balance; }
  double Get(const std::string& Account, std::int32_t Year, const zq::TParticipant* P) {
    return B().FindVal(Account, Year, P->ID, 0);
  }
  // A plain item of the entry owned by Owner over the plan's years.
  TFinItem* Item(std::int32_t EntryID, zq::TParticipant* Owner) {
    zq::TEntry* e = fx.Entry(EntryID);
    TFinItem* fi = fx.NewItem(e);
    fi->SetAccounts(e->Accounts);
    fi->SetdtStart(zq::EncodeDate(kFirst, 1, 1));
    fi->SetdtEnd(zq::EncodeDate(kLast, 12, 31));
    fi->ItemOwners = std::make_unique<zq::TItemOwners>();
    fi->ItemOwners->AddShare(Owner, zq::kOwnerFlagOwner);
    return fi;
  }
  // The item and its children over the plan's years, each child made and loaded.
  void Dated(TFinItem* Item) {
    Item->SetdtStart(zq::EncodeDate(kFirst, 1, 1));
    Item->SetdtEnd(zq::EncodeDate(kLast, 12, 31));
    for (const auto& ce : Item->Entry()->Children) {
      TFinItem* c = fx.NewItem(ce.get(), Item);
      Dated(c);
      c->AfterLoaded();
    }
  }
  zq::TParticipant* AddChild(std::int32_t ID) {
    auto p = std::make_unique<zq::TParticipant>();
    p->ID = ID;
    p->UID = std::uint32_t(7000 + ID);
    p->fStatus = 2;
    p->fRelStatus = 4;
    zq::TParticipant* raw = p.get();
    md().Participants.Add(std::move(p));
    return raw;
  }
};

}  // namespace zqtest
