#pragma once
// What the disability savings plan's tests on the corpus couple share: the headers they read and
// Louis's plan among the couple's other families.
#include <gtest/gtest.h>

#include "items/core/ZQFnPay.h"
#include "items/more/ZQFnRDSP.h"
#include "model/ZQFnModelData.h"
#include "tests/common/CorpusPlans.h"

namespace zqtest {
namespace rdsp {

// Louis's plan among the couple's other families; nil when it has none.
inline zq::TRDSP* PlanOf(const corpus::TKXCouple& c) {
  for (zq::TFinItem* fi : c.Others)
    if (auto* r = dynamic_cast<zq::TRDSP*>(fi)) return r;
  return nullptr;
}

}  // namespace rdsp
}  // namespace zqtest
