#pragma once
// One year of the small plan with its residents in one province or territory, for the tax pass
// of the provincial returns: Paul (2) and Mary (3), living apart unless a test makes them a couple,
// claim no ordinary credits (the donation step stays out of the way) and start from the basic tax
// a test gives. Run walks the province's row of steps for one person, with Paul's residence item
// (holding the first-year entries) as the residence item of the year.
#include <cstdint>
#include <string>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFinItem.h"
#include "tests/projection/personal/KXYearFixture.h"

namespace zqtest {

struct KXProvince : KXYear {
  std::int32_t Code;
  zq::TFinItem* Item = nullptr;
  explicit KXProvince(std::int32_t aCode, std::int32_t aYear = 2024) : KXYear(aYear, {2, 3}, {"TC_PP"}), Code(aCode) {
    Item = fx.NewItem(100);
    BindYear();
    for (std::int32_t id : {2, 3}) {
      Rec(id)->ClaimsCredits = false;
      Rec(id)->Spouse = nullptr;
    }
    e.HighestIncomePrincipal = fx.Paul;
    e.LowestIncomePrincipal = fx.Mary;
  }
  // A first-year entry of Paul's residence item.
  void Entry(const char* Key, double V) { Item->SpecProps().Add(std::string(Key) + "=" + std::to_string(V)); }
  // Paul and Mary as a couple of the year.
  void Couple() {
    Rec(2)->Spouse = fx.Mary;
    Rec(3)->Spouse = fx.Paul;
  }
  void Age(zq::TParticipant* P, int AgeInYear) { P->SetBirthday(zq::EncodeDate(Year - AgeInYear, 6, 1)); }
  // The row of the province for person Id with a basic tax of Tax and a credit value of Credits.
  zq::TKXPersonRec* Run(std::int32_t Id, double Tax, bool Final, double Credits = 0) {
    zq::TKXPersonRec* r = Rec(Id);
    r->ProvTax = Tax;
    r->CreditTotal = Credits;
    Person(Id);
    e.CurResidence = Code;
    e.CurResidenceItem = Id == 2 ? Item : nullptr;
    e.SpouseRec = r->Spouse ? Rec(r->Spouse->ID) : nullptr;
    e.EligibleDividendsGrossedUp = e.OtherDividendsGrossedUp = 0;
    const zq::TKXEngine::TProvTaxRow* row = zq::TKXEngine::FindProvTaxRow(Code);
    for (zq::TKXEngine::TProvTaxStep step : row->Steps) (e.*step)(*row, Final);
    return r;
  }
  // The same year's row again in the next year (the pools carry over).
  void NextYear() {
    Year += 1;
    BindYear();
  }
  // The year's dates of the plan's political contributions, then the engine on the year.
  void BindYear() {
    B().FindOrAdd("TC_PP")->FindOrAdd(Year);
    Bind();
  }
  double Pool(const std::unique_ptr<zq::TAccountDate>& P, std::int32_t Id = 2) {
    return zq::TKXEngine::PartyValueIn(P.get(), Id);
  }
};

}  // namespace zqtest
