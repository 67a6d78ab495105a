#pragma once
// A small plan for the tests of the Canadian personal engine: the shared plan fixture (Paul 2 and
// Mary 3 principals, the child 4, the non-party 1; plan date 1 January 2024) with the driving
// account of the projection years, an engine bound to the model, and a stand-in for the passes
// that notes what each pass saw.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModels.h"
#include "projection/personal/ZQFnKXEngine.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {

struct KXPlan {
  zq::TModelInfoRec info;
  PlanFixture fx{zq::PROD_KX, "", nullptr, &info};
  zq::TBalance& B() { return *fx.Model->Balance; }
  zq::TModelData& md() { return *fx.Model; }
  // The driving account "2136" with the years First..Last, each holding the persons in order.
  void Years(std::int32_t First, std::int32_t Last, std::initializer_list<std::int32_t> Persons = {2, 3}) {
    zq::TAccount* a = B().FindOrAdd("2136");
    for (std::int32_t y = First; y <= Last; ++y) {
      zq::TAccountDate* d = a->FindOrAdd(y);
      for (std::int32_t p : Persons) d->SetVal(p, 1);
    }
  }
  double Val(const std::string& Account, std::int32_t Year, std::int32_t Person) {
    return B().FindVal(Account, Year, Person, 0);
  }
};

// A stand-in for every pass but those of Own: each notes "year:pass" (the per-person passes
// "year:pass:person"), then runs Extra[pass] when set.
struct PassRecorder {
  std::vector<std::string> Lines;
  std::function<void(zq::TKXEngine&)> Extra[zq::kKXPassCount];
  std::set<zq::TKXPass> Own;  // the passes that run their own body
  zq::TKXPassStandIn StandIn() {
    return [this](zq::TKXEngine& e, zq::TKXPass p) {
      if (Own.count(p)) return false;
      std::string s = std::to_string(e.CurYear) + ":" + std::to_string(p + 1);
      if (p <= zq::kxpInvestmentIncome) s += ":" + std::to_string(e.CurPersonID);
      Lines.push_back(s);
      if (Extra[p]) Extra[p](e);
      return true;
    };
  }
  // One run of the engine over the model with the stand-in (the arguments of KXCalcPfBalance).
  void Run(zq::TModelData& md, std::int32_t AutoWD = -1, std::int32_t ExitYear = -1, bool Needs = true) {
    zq::TKXEngine e(&md);
    e.Run(true, AutoWD, ExitYear, Needs, Needs, StandIn());
  }
  // The years in which the household pass ran, in order.
  std::vector<std::int32_t> Years() const {
    std::vector<std::int32_t> r;
    for (const std::string& l : Lines)
      if (l.size() > 5 && l.substr(4) == ":4") r.push_back(std::stoi(l.substr(0, 4)));
    return r;
  }
};

}  // namespace zqtest
