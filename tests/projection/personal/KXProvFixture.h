#pragma once
// An engine for the tests of the provincial returns: the plan fixture's Paul (2) and Mary (3) in
// the years 2024 to 2026, the year accounts bound for 2024, the work dates the donation steps use,
// and helpers that put persons in provinces, link the couple and add children.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/loans/ZQFnResidences.h"
#include "platform/ZQDateTime.h"
#include "tests/projection/personal/KXEngineFixture.h"

namespace zqtest {

struct KXProv : KXPlan {
  zq::TKXEngine e{fx.Model.get()};
  explicit KXProv(std::initializer_list<std::int32_t> Persons = {2, 3}) {
    Years(2024, 2026, Persons);
    for (const char* a : {"TC_ED", "TC_EDP", "TC_M", "TC_PP", "TC_EDL"})
      for (std::int32_t y = 2024; y <= 2026; ++y) B().FindOrAdd(a)->FindOrAdd(y);
    e.PrepareYearAccounts(true);
    e.DonationRoomPrevYear = std::make_unique<zq::TAccountDate>(2024);
    e.TaxLeftPrevYear = std::make_unique<zq::TAccountDate>(2024);
    e.LabourCreditCarryWork = std::make_unique<zq::TAccountDate>(2024);
    e.CGDeductionWork = std::make_unique<zq::TAccountDate>(2024);
    SetYear(2024);
  }
  void SetYear(std::int32_t Year) {
    e.CurYear = Year;
    e.BindYearAccountDates();
    e.YearPersons = B().Find("2136")->Find(Year);
  }
  zq::TKXPersonRec* Rec(std::int32_t id) { return e.GetPersonRecord(id, true); }
  zq::TParticipant* P(std::int32_t id) { return md().GetParticipantByID(id); }
  // The person in hand, as a pass's preamble sets it.
  void Person(std::int32_t id, std::int32_t Province = 0) {
    e.CurPersonID = id;
    e.CurParticipant = P(id);
    e.CurPersonRec = Rec(id);
    e.CurResidence = Province;
  }
  void Live(std::int32_t id, std::int32_t Province) { md().Residences->Add(id, 2000, Province); }
  void Put(const char* Account, std::int32_t Person, double V, std::int32_t Year = 2024) {
    B().FindOrAdd(Account)->FindOrAdd(Year)->SetVal(Person, V);
  }
  void PutIn(zq::TKXAcc Slot, std::int32_t Person, double V) { e.AD(Slot)->SetVal(Person, V); }
  // Paul and Mary as each other's spouse; Paul the higher-income principal.
  void Couple() {
    for (auto [self, other] : {std::pair{2, 3}, std::pair{3, 2}}) {
      Rec(self)->Spouse = P(other);
      Rec(self)->SpouseID = other;
    }
    e.HighestIncomePrincipal = P(2);
    e.LowestIncomePrincipal = P(3);
    e.HouseholdTaxStatus = 1;
  }
  // A child of the plan (status 2, relation 4, tax status 5).
  zq::TParticipant* AddChild(std::int32_t ID, int BirthYear, int Month = 1, int Day = 1) {
    auto p = std::make_unique<zq::TParticipant>();
    p->ID = ID;
    p->UID = std::uint32_t(8000 + ID);
    p->fStatus = 2;
    p->fRelStatus = 4;
    p->SetTaxStatus(5);
    p->SetBirthday(zq::EncodeDate(BirthYear, Month, Day));
    p->LifeExp = zq::EncodeDate(2100, 1, 1);
    zq::TParticipant* raw = p.get();
    md().Participants.Add(std::move(p));
    return raw;
  }
  // Every non-zero person value of the balance, by "account|year|person".
  std::map<std::string, double> Snapshot() {
    std::map<std::string, double> s;
    for (int i = 0; i < B().Count(); ++i) {
      const zq::TAccount* a = B().GetAccount(i);
      if (!a) continue;
      for (int j = 0; j < a->Count(); ++j) {
        const zq::TAccountDate* d = a->AccountDate(j);
        for (const zq::TAccountVal* v : *d)
          if (v->Val() != 0)
            s[B().Strings(i) + "|" + std::to_string(d->Year) + "|" + std::to_string(v->PeopleID)] = v->Val();
      }
    }
    return s;
  }
};

}  // namespace zqtest
