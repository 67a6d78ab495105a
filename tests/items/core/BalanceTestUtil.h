#pragma once
// Small helpers of the balance tests: the plan's capital-gains inclusion rates and accounts of the
// chart of entries.
#include <memory>
#include <string>

#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"

namespace zqtest {

// The plan's inclusion rate: 0.6667, 0.5 before 2000.
inline void SetPlanCGRates(zq::TModelData& md) {
  md.SetCGRATE(1900, 0.5);
  md.SetCGRATE(2000, 0.6667);
  md.SetCGRATE(zq::CurYear, 0.6667);
}

// Adds an account to the chart's account list.
inline zq::TAcc* AddChartAccount(zq::TEntries& chart, const std::string& id, const std::string& name,
                                 const std::string& nextLvl) {
  auto a = std::make_unique<zq::TAcc>();
  a->ID = id;
  a->SetName(name);
  a->NextLvl = nextLvl;
  zq::TAcc* raw = a.get();
  // The test's account takes the place of a chart's account of that ID.
  if (zq::TAcc* old = chart.lAcc.Find(id)) chart.lAcc.Delete(chart.lAcc.IndexOf(old));
  chart.lAcc.Add(std::move(a));
  return raw;
}

}  // namespace zqtest
