#pragma once
// An engine bound to one year of the small plan (Paul 2 and Mary 3, a married couple of tax status
// 1 unless a test says otherwise), for the passes that close the year: the year accounts bound,
// the work dates made, values put into the balance or the bound dates of the year.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "tests/projection/personal/KXEngineFixture.h"

namespace zqtest {

struct KXYear : KXPlan {
  zq::TKXEngine e{fx.Model.get()};
  std::int32_t Year;
  explicit KXYear(std::int32_t aYear = 2025, std::initializer_list<std::int32_t> Persons = {2, 3},
                  std::initializer_list<const char*> Accounts = {})
      : Year(aYear) {
    Years(2024, aYear + 1, Persons);
    for (const char* a : Accounts) B().FindOrAdd(a);
    fx.Paul->SetTaxStatus(1);
    fx.Mary->SetTaxStatus(1);
    e.PrepareYearAccounts(true);
    Bind();
    for (auto* d : {&e.CGDeductionWork, &e.DonationRoomPrevYear, &e.TaxLeftPrevYear,
                    &e.LabourCreditCarryWork, &e.CNILWork, &e.CPPContribWork, &e.CPPEnhancedWork,
                    &e.ABStockSavingsPool, &e.MBExplorationCreditPool, &e.NorthernRiskCapitalPool,
                    &e.SKExplorationCreditPool})
      *d = std::make_unique<zq::TAccountDate>(zq::TDateTime(2024));
  }
  // The engine on the year (its index among the projection years starting in 2024).
  void Bind() {
    e.CurYear = Year;
    e.YearIndex = Year - 2024;
    e.YearPersons = B().Find("2136")->Find(Year);
    e.BindYearAccountDates();
  }
  zq::TKXPersonRec* Rec(std::int32_t id) { return e.GetPersonRecord(id, true); }
  void Person(std::int32_t id) {
    e.CurPersonID = id;
    e.CurParticipant = md().GetParticipantByID(id);
    e.CurPersonRec = Rec(id);
  }
  void Put(const char* Account, std::int32_t Person, double V) {
    B().FindOrAdd(Account)->FindOrAdd(Year)->SetVal(Person, V);
  }
  void PutIn(zq::TKXAcc Slot, std::int32_t Person, double V) { e.AD(Slot)->SetVal(Person, V); }
  double In(zq::TKXAcc Slot, std::int32_t Person) { return zq::TKXEngine::PartyValueIn(e.AD(Slot), Person); }
  double Val(const std::string& Account, std::int32_t Person) { return KXPlan::Val(Account, Year, Person); }
};

}  // namespace zqtest
