#pragma once
// A small plan of the US edition for the engine's tests: the shared plan fixture's participants
// (Paul and Mary principals, the child Kid), the persons of each year in account "2136", and
// helpers to enter a balance value, read one and run the engine.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "foundation/ZQFnParty.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {

struct USPlan {
  USPlan() : fx(zq::PROD_KXUS, "", nullptr, &rec) {
    fx.RemoveBodies();
    fx.Paul->SetTaxStatus(4);
    fx.Mary->SetTaxStatus(4);
    fx.Kid->SetTaxStatus(5);
    AddUSEngineEntries(*fx.Chart);
    // No growth of the figures unless a test asks for it.
    md().InflRate().Clear();
    md().GovInflRate().Clear();
  }
  zq::TModelInfoRec rec;
  PlanFixture fx;
  zq::TModelData& md() { return *fx.Model; }
  zq::TBalance& bal() { return *fx.Model->Balance; }

  // The persons of the years From to To, in order.
  void Years(std::int32_t From, std::int32_t To, std::initializer_list<zq::TParticipant*> Persons) {
    zq::TAccount* a = bal().FindOrAdd("2136");
    for (std::int32_t y = From; y <= To; ++y)
      for (zq::TParticipant* p : Persons) a->FindOrAdd(y)->SetVal(p->ID, 1);
  }
  // An entered value of an account (a value the plan's items would post).
  void Put(const std::string& Account, std::int32_t Year, const zq::TParticipant* P, double V) {
    bal().FindOrAdd(Account)->FindOrAdd(Year)->SetVal(P->ID, V);
  }
  double Get(const std::string& Account, std::int32_t Year, const zq::TParticipant* P) {
    return bal().FindVal(Account, Year, P->ID, 0);
  }
  bool Has(const std::string& Account, std::int32_t Year) { return bal().FindAccountDate(Account, Year) != nullptr; }
  // A further participant of the plan (ID, status, relation, tax status, born and dying on 1 June).
  zq::TParticipant* AddPerson(std::int32_t ID, std::uint8_t Status, std::uint8_t Rel, std::uint8_t TaxStatus,
                              int Born, int Dies) {
    auto p = std::make_unique<zq::TParticipant>();
    p->ID = ID;
    p->UID = std::uint32_t(7000 + ID);
    p->fStatus = Status;
    p->fRelStatus = Rel;
    p->SetTaxStatus(TaxStatus);
    p->fBirthday = zq::EncodeDate(Born, 6, 1);
    p->LifeExp = zq::EncodeDate(Dies, 6, 1);
    zq::TParticipant* raw = p.get();
    md().Participants.Add(std::move(p));
    return raw;
  }
  void Run(std::int32_t AutoWDCalcYear = -1, std::int32_t ExitYear = -1) {
    md().KXUSCalcPfBalance(true, AutoWDCalcYear, ExitYear, true, true);
  }
};

}  // namespace zqtest
