// Both runs of a trust's year through every step of the year engine.
#include <gtest/gtest.h>

#include "foundation/ZQFnParty_Corp.h"
#include "projection/trust/ZQFnGQReturn.h"
#include "tests/projection/trust/TrustTestKit.h"

namespace zqtest {
namespace {

using namespace zq;

// Members are built in the order they are declared and c takes a raw pointer from fx, so fx must
// stay first.
struct EngineFixture {
  PlanFixture fx{PROD_GQ};
  TrustRunContext c{fx.Model.get()};
  EngineFixture() {
    c.YearCalc = 2025;
    c.SetCurrentTrust(fx.Trust);
  }
};

TEST(TrustEngine, EveryStepIsBuiltAndTheClosingLinesFollowTheFlow) {
  for (bool firstRun : {true, false}) {
    SCOPED_TRACE(firstRun);
    EngineFixture f;
    f.c.MapTrustLineAccounts(true);
    // The handle is made before the run and read after it: the seeds give CF 1,000 less the final
    // E1, whatever the steps add to the 300.
    TGqReturn r(f.c);
    r.Set(anI1, 1000);
    r.Set(anE1, 300);
    bool changed = false;
    EXPECT_NO_THROW(CalcTrustYear(f.c, firstRun, 0, changed));
    EXPECT_NEAR(r.L(anNW), r.L(anA1) - r.L(anL1), 1e-9);
    EXPECT_NEAR(r.L(anCF), r.L(anI1) - r.L(anE1), 1e-9);
    EXPECT_EQ(f.c.md->CurrentTaxRate, 0) << "no taxable income: the rate does not divide by zero";
  }
}

}  // namespace
}  // namespace zqtest
