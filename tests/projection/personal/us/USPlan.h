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
#include "portfolio/ZQPTTools_Classes.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {

// Library sub-classes with the indexes of tree entries, for the tests of accounts with a library
// allocation: 8 (fixed income 5 to 10 years, tree place 1/1), 15 (common shares, 2/1, where
// donated shares come from; a growth of Growth percent), 31 and 32 (the first two categories of
// the balanced funds, 3/2); 218 is a fund the tree does not hold. The list is cleared after.
struct USLibClasses {
  explicit USLibClasses(double Growth = 0) {
    Add(8, 1, 0);
    Add(15, 2, Growth);
    Add(31, 3, 0);
    Add(32, 3, 0);
    Add(218, 3, 0);
  }
  ~USLibClasses() { zq::LibSubClassList->Clear(); }
  USLibClasses(const USLibClasses&) = delete;
  USLibClasses& operator=(const USLibClasses&) = delete;
  static void Add(int Ind, int ClassInd, double Growth) {
    auto c = std::make_unique<zq::TLibAssetSubClass>();
    c->Ind = Ind;
    c->ClassInd = std::uint8_t(ClassInd);
    c->Order = std::to_string(1000 + Ind);
    c->GeoAr = {100, 0, 0, 0};
    c->CG = Growth;
    zq::TLibAssetSubClass* p = c.get();
    zq::LibSubClassList->AddObject(p->Order, c.release());
  }
};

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
