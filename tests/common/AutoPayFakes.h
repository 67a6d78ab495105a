#pragma once
// Items of the families the automatic pays work on (registered plans, accounts, loans), made
// through the registry on a PlanFixture, and fakes of the families' calls: role children that
// are real child items, and contributions, pay-downs and recalculations that record what they
// were asked and take what the test allows.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {

// Adds an entry of the family class (a root entry storing pays) unless the chart has it.
inline zq::TEntry* ClassEntry(PlanFixture& fx, std::int32_t EntryID, zq::icl::TItemClassId Cls,
                              zq::TEntry* Parent = nullptr) {
  if (zq::TEntry* e = fx.Entry(EntryID)) return e;
  zq::TEntry* e = fx.AddEntry(EntryID, zq::ItemClassIndex(zq::ItemClassOf(Cls)), 2, zq::FP_ALL, Parent);
  e->Accounts = "A1_PF";
  return e;
}

// An item of the entry owned by the party (flag owner), top level or under Parent.
inline zq::TFinItem* OwnedItem(PlanFixture& fx, zq::TEntry* Entry, zq::TParty* Owner,
                               zq::TFinItem* Parent = nullptr) {
  zq::TFinItem* fi = fx.NewItem(Entry, Parent);
  fi->ItemOwners = std::make_unique<zq::TSharesList>();
  if (Owner) fi->ItemOwners->AddShare(Owner, zq::kOwnerFlagOwner);
  fi->SetAccounts(Entry->Accounts);
  return fi;
}

// The families answered by the test: role children from Children, contributions taking at most
// Room[item] (everything without an entry), pay-downs likewise, and every call noted in Log.
struct FakeFamilies {
  std::map<std::pair<zq::TFinItem*, zq::TAutoPayChild>, zq::TFinItem*> Children;
  std::map<zq::TFinItem*, double> Room;
  std::vector<std::string> Log;
  std::map<zq::TFinItem*, int> StartYear;
  std::map<zq::TFinItem*, int> MeltdownLastYear;
  std::function<std::string(zq::TFinItem*)> Name = [](zq::TFinItem* fi) { return fi->Name(); };

  zq::TAutoPayCalls Table() {
    zq::TAutoPayCalls c = zq::DefaultAutoPayCalls();
    c.Child = [this](zq::TFinItem* fi, zq::TAutoPayChild r) -> zq::TFinItem* {
      auto it = Children.find({fi, r});
      return it == Children.end() ? nullptr : it->second;
    };
    auto note = [this](const std::string& s) { Log.push_back(s); };
    auto take = [this](zq::TFinItem* fi, double v) {
      auto it = Room.find(fi);
      return it == Room.end() ? v : std::min(v, it->second);
    };
    c.ApplyRate = [this, note](zq::TFinItem* fi) { note("ApplyRate " + Name(fi)); };
    c.CalcAll = [this, note](zq::TFinItem* fi) { note("CalcAll " + Name(fi)); };
    c.CalcRates = [this, note](zq::TFinItem* fi) { note("CalcRates " + Name(fi)); };
    c.SetCalcJustSelf = [](zq::TFinItem*, bool) {};
    c.CalculateManagementFee = [this, note](zq::TFinItem* fi) { note("Fee " + Name(fi)); };
    c.HasESPP = [](zq::TFinItem*) { return false; };
    c.ClearAutoContrib = [this, note](zq::TFinItem* fi) { note("ClearAutoContrib " + Name(fi)); };
    c.RetPlanSetAutoContrib = [this, note, take](zq::TFinItem* fi, double v, std::int32_t, zq::TParticipant*,
                                                 bool over) {
      const double used = take(fi, v);
      note("Contrib " + Name(fi) + " " + std::to_string(int(v)) + (over ? " over" : ""));
      return used;
    };
    c.PortfolioSetAutoContrib = [this, note, take](zq::TFinItem* fi, double v, double, std::int32_t,
                                                   zq::TParticipant*, bool, bool, bool) {
      note("Contrib " + Name(fi) + " " + std::to_string(int(v)));
      return take(fi, v);
    };
    c.BankSetAutoContrib = [this, note, take](zq::TFinItem* fi, double v, std::int32_t) {
      note("Contrib " + Name(fi) + " " + std::to_string(int(v)));
      return take(fi, v);
    };
    c.SetAutoPayDown = [this, note, take](zq::TFinItem* fi, double v, std::int32_t, zq::TParty*, double& used) {
      used = take(fi, v);
      note("PayDown " + Name(fi) + " " + std::to_string(int(v)));
      return v - used;
    };
    // The withdrawal sources' start years and limits: StartYear[item] (0 without), no credit room
    // beyond Room[item] (everything without), no estate sale, no meltdown.
    auto start = [this](zq::TFinItem* fi) {
      auto it = StartYear.find(fi);
      return it == StartYear.end() ? 0 : it->second;
    };
    c.RetAutoWDStartYear = start;
    c.RRIFAutoWDStartAge = [](zq::TFinItem*) { return 71; };
    c.CreditLimit = [take](zq::TFinItem* fi, std::int32_t) { return take(fi, 1e12); };
    c.CanDrawInYear = [take](zq::TFinItem* fi, std::int32_t) { return take(fi, 1e12); };
    c.SellToEstateValue = [](zq::TFinItem*, std::int32_t, zq::TParticipant*) { return 0.0; };
    c.LineCalcAll = [this, note](zq::TFinItem* fi, bool) { note("CalcAll " + Name(fi)); };
    c.SubjectToMeltdown = [this](zq::TFinItem* fi, std::int32_t& last) {
      auto it = MeltdownLastYear.find(fi);
      if (it == MeltdownLastYear.end()) return false;
      last = it->second;
      return true;
    };
    return c;
  }
};

}  // namespace zqtest
