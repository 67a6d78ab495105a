#pragma once
// Small helpers of the trust projection's tests: the trusts of a year in line PF, a recording
// year routine, and trust items built through the registry with their child entries.
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/QvCrypt.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "projection/trust/ZQFnGQEngine.h"
#include "projection/trust/ZQFnGQRunContext.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {

// The projection computes the trusts' taxable years for a scope.
struct TaxableYearsRun : zq::TSwitchGuard {
  explicit TaxableYearsRun(bool v) : zq::TSwitchGuard(zq::CalcByTaxableYears, v) {}
};

// The trusts of each year are the persons of line PF.
inline void TrustsOfYear(zq::TModelData& md, std::int32_t year, std::initializer_list<std::int32_t> ids) {
  zq::TAccountDate* d = md.Balance->FindOrAdd("PF")->FindOrAdd(year);
  for (std::int32_t id : ids) d->SetVal(id, 1);
}

// A year routine that records each call as "year pass F|S party" and runs Then after recording.
struct RecordingTrustEngine {
  std::vector<std::string> Calls;
  std::function<void(zq::TrustRunContext& c, bool FirstRun, std::int32_t Pass, bool& Changed)> Then;
  zq::TTrustYearRoutine Routine() {
    return [this](zq::TrustRunContext& c, bool FirstRun, std::int32_t Pass, bool& Changed) {
      Calls.push_back(std::to_string(c.YearCalc) + " " + std::to_string(Pass) + (FirstRun ? " F " : " S ") +
                      std::to_string(c.PartyID));
      if (Then) Then(c, FirstRun, Pass, Changed);
    };
  }
  int Passes(int year) const {
    std::set<std::string> p;
    for (const auto& s : Calls)
      if (s.rfind(std::to_string(year) + " ", 0) == 0) p.insert(s.substr(5, s.find(' ', 5) - 5));
    return int(p.size());
  }
};

// An item of the entry owned by Owner (a top-level item, or a child of Parent), with one child per
// child entry of the chart; Person, when given, is its participant. Settings are added as lines.
inline zq::TFinItem* MakeTrustItem(PlanFixture& fx, std::int32_t EntryID, zq::TParticipant* Owner,
                                   zq::TParticipant* Person = nullptr,
                                   std::initializer_list<std::string> Settings = {}, zq::TFinItem* Parent = nullptr) {
  using namespace zq;
  TFinItem* fi = fx.NewItem(EntryID, Parent);
  fi->SetdtStart(EncodeDate(2024, 1, 1));
  fi->SetdtEnd(EncodeDate(2100, 12, 31));
  if (!Parent) {
    fi->ItemOwners = std::make_unique<TItemOwners>();
    fi->ItemOwners->AddShare(Owner, 100);
  }
  if (Person) fi->SpecProps().SetValue("ParticipantUID", IntToStr62(Person->UID, 0));
  if (Owner) fi->SpecProps().SetValue("TrustUID", IntToStr62(Owner->UID, 0));
  for (const std::string& s : Settings) fi->SpecProps().Add(s);
  for (const auto& ce : fx.Entry(EntryID)->Children) {
    TFinItem* c = fx.NewItem(ce.get(), fi);
    c->SetdtStart(fi->dtStart());
    c->SetdtEnd(fi->dtEnd());
    c->DecodeSpecProps();
  }
  fi->DecodeSpecProps();
  fi->AfterLoaded();
  return fi;
}

}  // namespace zqtest
