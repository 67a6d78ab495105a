#pragma once
// Small helpers of the balance tests: fakes of the services the balance asks of other subsystems,
// and accounts of the chart of entries.
#include <memory>
#include <string>

#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnBalance.h"

namespace zqtest {

// Fakes: the inclusion rate 0.6667 (0.5 before 2000), no tax lines unless given.
inline zq::TBalanceServices FakeBalanceServices(const zq::TTaxDataList* taxLines = nullptr) {
  zq::TBalanceServices s;
  s.GetCGRATE = [](zq::TModelData*, std::int32_t y) { return y < 2000 ? 0.5 : 0.6667; };
  s.TaxOutput = [taxLines](zq::TModelData*) { return taxLines; };
  return s;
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
