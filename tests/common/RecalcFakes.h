#pragma once
// Fakes for running a plan's recalculation in tests: the later steps of the recalculation (the
// automatic-withdrawal solver, the share redemptions, the trust's taxable-year pass, the US
// estate test) answered with nothing, and a scripted engine behind the engine seam that records
// its calls and may post into the balance.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pipeline/ZQFnEngineSeam.h"

namespace zqtest {

// The pipeline's later steps doing nothing; Log, when given, receives the name of each step run.
inline zq::TRecalcCalls QuietRecalcCalls(std::vector<std::string>* Log = nullptr) {
  zq::TRecalcCalls c = zq::DefaultRecalcCalls();
  auto note = [Log](const char* s) {
    if (Log) Log->push_back(s);
  };
  c.CalcRetPlanAutoWD = [note](zq::TModelData*, std::int32_t, bool) { note("CalcRetPlanAutoWD"); };
  c.FillShareRedemptionList = [note](zq::TModelData*) { note("FillShareRedemptionList"); };
  c.IsPartyUSEstateOwner = [note](zq::TModelData*, zq::TParticipant*) {
    note("IsPartyUSEstateOwner");
    return false;
  };
  c.GQCalcTaxableYearBalanace = [note](zq::TModelData*, std::int32_t) { note("GQCalcTaxableYearBalanace"); };
  return c;
}

// One engine for every product: Run is called with the product's engine name and the arguments
// as text ("KX 1,-1,-1,1,1", "RJ 2030,-1"); the default does nothing.
struct FakeEngine {
  std::function<void(zq::TModelData* md, const std::string& Call)> Run = [](zq::TModelData*, const std::string&) {};
  std::vector<std::string> Calls;

  zq::TEngineCalls Table() {
    zq::TEngineCalls c = zq::DefaultEngineCalls();
    auto kx = [this](const char* name) {
      return [this, name](zq::TModelData* md, bool spend, std::int32_t autoWD, std::int32_t exitYear,
                          bool educ, bool liab) {
        Call(md, std::string(name) + " " + std::to_string(spend) + "," + std::to_string(autoWD) + "," +
                     std::to_string(exitYear) + "," + std::to_string(educ) + "," + std::to_string(liab));
      };
    };
    auto rj = [this](const char* name) {
      return [this, name](zq::TModelData* md, std::int32_t exitYear, std::int32_t autoWD) {
        Call(md, std::string(name) + " " + std::to_string(exitYear) + "," + std::to_string(autoWD));
      };
    };
    c.KXCalcPfBalance = kx("KX");
    c.KXUSCalcPfBalance = kx("KXUS");
    c.RJCalcPfBalance = rj("RJ");
    c.GQCalcPfBalance = rj("GQ");
    c.GQSaveDistributionsManualVals = [this](zq::TModelData* md) { Call(md, "GQSaveDistributionsManualVals"); };
    return c;
  }

private:
  void Call(zq::TModelData* md, const std::string& s) {
    Calls.push_back(s);
    Run(md, s);
  }
};

}  // namespace zqtest
