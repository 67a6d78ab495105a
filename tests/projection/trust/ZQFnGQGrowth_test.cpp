// One year of a trust portfolio: no growth without a positive opening value, the first year's
// proration from the statement date, and the deemed disposition's sale and re-purchase.
#include <gtest/gtest.h>

#include <numeric>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "projection/corporate/ZQFnRJValRec.h"
#include "tests/common/ChartFixture.h"
#include "tests/items/plans/AccountTestUtil.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// 2 % interest, 1 % dividends, 3 % growth, a 1 % fee, no turnover.
const char* const kRef = "1|0|0|2,1,0,3,0,1,0";

double Sum(const TGeoVals& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

struct GrowthFixture {
  PlanFixture fx{PROD_GQ};  // the plan date is 1 January 2024
  TPortfolio* pf = nullptr;
  GrowthFixture(TDateTime Statement, double Value = 12000) {
    AddAccountEntries(*fx.Chart);
    pf = LoadedAccount(fx, 948, fx.Trust, {2024, 2025, 2026}, kRef);
    pf->fValue = Value;
    pf->CURHOLD = kRef;
    pf->SetStatementDate(Statement);
    pf->InitShares();
  }
  double Grow(TPValYRec& Y, std::int32_t Year, std::int32_t FirstYear, double POW, double PMF = 1.5) {
    Y = TPValYRec{};
    Y.POW = POW;
    return fx.Model->GQPOWNextCalculation(pf, Year, FirstYear, fx.Trust, PMF, Y);
  }
};

TEST(TrustGrowth, AFirstYearFromMidSeptemberCountsFourMonthsButTheManagementFee) {
  GrowthFixture f(EncodeDate(2024, 9, 15));
  // A plan date of 1 January would start the year on that day, whatever the statement date.
  TCurDateGuard date(std::int32_t(EncodeDate(2024, 3, 1)));
  TPValYRec Y;
  const double grown = f.Grow(Y, 2024, 2024, 12000);
  EXPECT_NEAR(Y.PI, 12000 * 0.02 * 4 / 12, 1e-9);
  EXPECT_NEAR(Y.PD, 12000 * 0.01 * 4 / 12, 1e-9);
  EXPECT_NEAR(Y.PI_FullVal, 12000 * 0.02, 1e-9) << "the full-year amounts stay whole";
  EXPECT_NEAR(Y.PD_FullYear, 12000 * 0.01, 1e-9);
  EXPECT_NEAR(Y.PMF, 12000 * 1.5 / 100, 1e-9) << "the management fee is not prorated";
  EXPECT_NEAR(Sum(Y.GeoNRates), 3.0 * 4 / 12, 1e-9);
  // (growth 360 - fee 120) x 4/12
  EXPECT_NEAR(grown, (360.0 - 120.0) * 4 / 12, 1e-9);

  // With the plan date on 1 January the first year counts in full.
  {
    TCurDateGuard jan1(std::int32_t(EncodeDate(2024, 1, 1)));
    EXPECT_NEAR(f.Grow(Y, 2024, 2024, 12000), 240, 1e-9);
  }
  // A later year counts in full.
  const double later = f.Grow(Y, 2025, 2024, 12000);
  EXPECT_NEAR(Y.PI, 240, 1e-9);
  EXPECT_NEAR(later, 240, 1e-9);
}

TEST(TrustGrowth, NoPositiveOpeningValueYieldsNothing) {
  for (double pow : {0.0, -500.0}) {
    SCOPED_TRACE(pow);
    GrowthFixture f(EncodeDate(2024, 1, 1));
    TPValYRec Y;
    EXPECT_EQ(f.Grow(Y, 2025, 2024, pow), 0);
    EXPECT_EQ(Y.PN, 0);
    EXPECT_EQ(Y.PI, 0);
    EXPECT_EQ(Y.PMF, 0);
    EXPECT_EQ(Sum(Y.GeoIVals), 0);
  }
}

TEST(TrustGrowth, TheDeemedDispositionSellsAndBuysBackOnlyInItsYearBeforeALaterDistribution) {
  struct Case {
    const char* name;
    TDateTime deemDisp, distribution;
    bool sold;
  } cases[] = {
      {"deemed in 2025, distributed in 2027", EncodeDate(2025, 6, 1), EncodeDate(2027, 1, 1), true},
      {"deemed in 2025, distributed in 2025", EncodeDate(2025, 6, 1), EncodeDate(2025, 9, 1), false},
      {"deemed in 2026", EncodeDate(2026, 6, 1), EncodeDate(2027, 1, 1), false},
  };
  double baseline = 0;
  {
    GrowthFixture f(EncodeDate(2024, 1, 1));
    TPValYRec Y;
    f.Grow(Y, 2025, 2024, 12000);
    baseline = Sum(Y.PCGVals);
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    GrowthFixture f(EncodeDate(2024, 1, 1));
    f.pf->SetSharesACBToCurVal(6000);  // the holdings carry a gain
    f.fx.Trust->SetDeemDisp(k.deemDisp);
    TBenef d;
    d.Participant = f.fx.Trust;
    d.SetDspDate(k.distribution);
    f.pf->SpecProps().SetValue("GQDISTR", d.Encode());
    TPValYRec Y;
    f.Grow(Y, 2025, 2024, 12000);
    if (k.sold)
      EXPECT_GT(Sum(Y.PCGVals), baseline + 1);
    else
      EXPECT_NEAR(Sum(Y.PCGVals), baseline, 1e-9);
  }
}

}  // namespace
}  // namespace zqtest
