// The closing steps of a trust's year: the portfolio sold in full in the year of its
// distribution date, and the trust's value by the method of its corporate-value item.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/corporate/ZQFnCorpPools.h"
#include "items/plans/ZQFnPortfolio.h"
#include "projection/corporate/ZQFnRJValRec.h"
#include "projection/trust/ZQFnGQReturn.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/RandomPlan.h"
#include "tests/items/plans/AccountTestUtil.h"
#include "tests/projection/trust/TrustTestKit.h"

namespace trust_closing_test {

using namespace zq;

// The shared plan's trust in 2025 (a year after the plan's current year, so the year's flows are
// its own lines).
struct ClosingPlan {
  zqtest::PlanFixture fx{PROD_GQ};
  TTrust* trust = nullptr;
  TrustRunContext c{fx.Model.get()};
  ClosingPlan() {
    trust = fx.Trust;
    trust->EndOfCalcYear = EncodeDate(2025, 12, 31);
    c.YearCalc = 2025;
    c.SetCurrentTrust(trust);
  }
  TGqReturn r() { return TGqReturn(c); }
};

TEST(TrustClosing, ThePortfolioIsSoldInFullInTheYearOfTheDistributionDate) {
  struct Case {
    const char* name;
    TDspType type;
    TDateTime date;
    bool sold;
  } cases[] = {
      {"distributed in the year", DSPDISTRIB, EncodeDate(2025, 9, 1), true},
      {"distributed the year after", DSPDISTRIB, EncodeDate(2026, 9, 1), false},
      {"a date without a disposition", DSPNONE, EncodeDate(2025, 9, 1), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ClosingPlan p;
    zqtest::AddAccountEntries(*p.fx.Chart);
    TPortfolio* pf = zqtest::LoadedAccount(p.fx, 948, p.trust, {2024, 2025, 2026}, "1|0|0|2,1,0,3,0,1,0");
    pf->fValue = 12000;
    pf->InitShares();
    TBenef d;
    d.Participant = p.trust;
    d.DspType = k.type;
    d.SetDspDate(k.date);
    pf->SpecProps().SetValue("GQDISTR", d.Encode());
    p.c.ValRec->Portfolio = pf;
    p.c.ValRec->S.POWNext = 12000;
    GqPortfolioAndNetWorth(p.c, false);
    EXPECT_EQ(pf->SpecProps().Values("DSPVAL"), k.sold ? FloatToStrDot(12000) : "");
    EXPECT_EQ(p.c.ValRec->S.POWNext, k.sold ? 0 : 12000);
    EXPECT_EQ(p.r().L(anA1), k.sold ? 0 : 12000);
    EXPECT_EQ(p.r().L(anNW), k.sold ? 0 : 12000);
  }
}

TEST(TrustClosing, TheTrustValueByMethod) {
  // Lines of the year: A1 250,000 (the adjusted book value, no capital dividend account), A1_PF
  // 80,000 (the book value), A 300,000 and L 100,000 (the equity 200,000); no earnings multiple.
  struct Case {
    TCorpValueType type;
    double value;
  } cases[] = {
      {CVAL_BV, 80000},   {CVAL_PTB, 40000}, {CVAL_ABV, 250000}, {CVAL_GABV, 0}, {CVAL_YP, 0},
      {CVAL_CE, 0},       {CVAL_EQL, 200000},
      // (80,000 + 40,000 + 250,000 + 0 + 0 + 0 + 200,000) / 7
      {CVAL_AVG, 570000.0 / 7},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.type));
    ClosingPlan p;
    zqtest::AddCorpPoolEntries(*p.fx.Chart);
    auto* cv = ItemAs<TCorpValue>(zqtest::MakeTrustItem(p.fx, zqtest::corppools::kCorpValue, p.trust));
    ASSERT_NE(cv, nullptr);
    cv->ValueType = k.type;
    cv->PTBPcnt = 50;
    p.c.ValRec->CorpValue = cv;
    TGqReturn r = p.r();
    r.Set(anA1, 250000);
    r.Set(anA1_PF, 80000);
    r.Set(anA, 300000);
    r.Set(anL, 100000);
    GqTrustValue(p.c, false);
    EXPECT_NEAR(r.L(anTsCVAL), k.value, 1e-6);
    EXPECT_NEAR(r.L(anTsCVAL_ABV), 250000, 1e-6) << "every method's figure is written";
    // The item's pay holds the value in hundreds: 250,000 gives 2,500.
    EXPECT_NEAR(cv->PayByYearEx(2025)->NomVal(), k.value / 100, 1e-9);
  }
}

}  // namespace trust_closing_test

namespace trust_closing_test {

// A trust whose spare cash goes by automatic contribution into a second main bank account (the
// chart lets a party hold several): the contribution (the account's non-registered portion of the
// year) leaves the trust's cash, and its net worth holds the money once. The plan is random plan
// 4000749 of the trust product, where the trust's income of 1,646,000 in 2024 went into the account
// and stayed in its cash as well (a net worth of 3,292,000).
TEST(TrustClosing, AutomaticContributionsFromSpareCashLeaveTheTrustsCash) {
  using namespace zqtest::random;
  TDraw draw(4000749);
  std::unique_ptr<TRandomPlan> plan = MakeRandomPlan(PROD_GQ, draw);
  TModelData& md = plan->md();
  TCurrentModelGuard current(&md);
  md.CalcBalance(-1, true, false, true);
  auto val = [&](const char* Account) { return md.Balance->FindVal(Account, 2024, 300, 0); };
  ASSERT_NEAR(val("NR_PT"), 1646000, 0.5);
  EXPECT_NEAR(val("I1") - val("E1"), 1646000, 0.5);
  EXPECT_NEAR(val("-2268"), 0, 0.5);
  EXPECT_NEAR(val("A1"), 1646000, 0.5);
  EXPECT_NEAR(val("NW"), 1646000, 0.5);
}

}  // namespace trust_closing_test
