// The allocation by type against the cash the trust has (each type lowers the cash of the next),
// which calls that pay the cash distributions out of item incomes clear the jointly held sources,
// and the full-year run that posts no distributions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ZQFnParty_Corp.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnCurrent.h"
#include "projection/corporate/ZQFnRJValRec.h"
#include "projection/trust/ZQFnGQReturn.h"
#include "tests/common/ChartFixture.h"
#include "tests/projection/trust/TrustTestKit.h"

namespace trust_cash_pay_test {

using namespace zq;
using zqtest::MakeTrustItem;

// The shared plan's trust in 2024 with its distributions item (every allocation type) and one
// income beneficiary, Paul, who takes every type in full.
struct CashPayPlan {
  zqtest::PlanFixture fx{PROD_GQ};
  TTrust* trust = nullptr;
  TTrustDistributions* dist = nullptr;
  TIncomeTrBenef* paul = nullptr;
  TrustRunContext c{fx.Model.get()};
  CashPayPlan() {
    zqtest::AddTrustEntries(*fx.Chart);
    zqtest::AddProjectionQueryEntries(*fx.Chart);
    zqtest::AddTrustPlanEntries(*fx.Chart);
    trust = fx.Trust;
    trust->EndOfCalcYear = EncodeDate(2024, 12, 31);
    dist = ItemAs<TTrustDistributions>(MakeTrustItem(fx, zqtest::projq::kTrustDistributions, trust));
    paul = ItemAs<TIncomeTrBenef>(MakeTrustItem(fx, zqtest::trusts::kIncomeBenef, trust, fx.Paul));
    c.YearCalc = 2024;
    c.SetCurrentTrust(trust);
  }
  TGqReturn r() { return TGqReturn(c); }
  double Paid(TTrustIncomeType t) {
    TTrBenefAllocation* a = dist->GetAllocItem(t);
    return a ? a->PayValByYear(trust->EndOfCalcYear, trust, true, true) : -1;
  }
};

TEST(TrustAllocationByType, EachTypeLowersTheCashOfTheNext) {
  CashPayPlan p;
  const TTrustIncomeType order[] = {TIT_CDADIV,    TIT_ORDINDIV,      TIT_ELIGDIV,  TIT_INCOME,
                                    TIT_BUSINCOME, TIT_CAPITALGAINS, TIT_QSBSHARES};
  for (TTrustIncomeType t : order) {
    ASSERT_NE(p.dist->GetAllocItem(t), nullptr) << int(t);
    p.dist->GetAllocItem(t)->InpType = CDivINP_ALLCASH;  // the pool, as far as the cash goes
    TTrBenefAllocation* a = p.paul->GetAllocItem(t);
    a->InpType = CDivINP_ALL;
    a->fInpPcnt = 100;
  }
  // A pool of 100 of every type; the trust holds no cash of its own, and the first run counts
  // the year's tax of 350 (not paid yet) as cash.
  TGqReturn r = p.r();
  r.Set(anCDAD_P, 100);
  r.Set(anORDIND_P, 100);
  for (const char* pool : {"ELIGD_P", "OTHINC_PC", "BUSINC_PC", "CAPLGAIN_P", "QSB_P"}) r.SetN(pool, 100);
  r.Set(anT3, 350);
  r.Set(anT56, 0);
  p.fx.Model->CurrentTaxRate = 0.5;
  GqAllocationByType(p.c, true);
  // Capital dividends first, small-business gains last.
  const double expected[] = {100, 100, 100, 50, 0, 0, 0};
  for (std::size_t i = 0; i < std::size(order); ++i) {
    SCOPED_TRACE(int(order[i]));
    EXPECT_NEAR(p.Paid(order[i]), expected[i], 1e-9);
    EXPECT_NEAR(p.paul->GetAllocItem(order[i])->PayValByYear(p.trust->EndOfCalcYear, p.trust, true, true), expected[i],
                1e-9);
  }
  EXPECT_EQ(p.fx.Model->CurrentTaxRate, 0) << "no taxable income: no rate, no division by zero";

  // With taxable income the rate is the tax over it.
  r.Set(anT56, 10000);
  r.Set(anE1_IT, 3300);
  GqAllocationByType(p.c, true);
  EXPECT_NEAR(p.fx.Model->CurrentTaxRate, 0.33, 1e-12);
}

TEST(TrustCashPay, TheTrustsOwnCallOrItsFirstSettlorsClearsTheJointlyHeldSources) {
  CashPayPlan p;
  TPValRec& v = *p.c.ValRec;
  v.TrustSettlors.resize(2);
  EXPECT_TRUE(GqClearsJointSources(v, nullptr));
  EXPECT_TRUE(GqClearsJointSources(v, &v.TrustSettlors[0]));
  EXPECT_FALSE(GqClearsJointSources(v, &v.TrustSettlors[1]));
}

TEST(TrustCashPay, TheYearsCashDistributionsAreExpensesOutsideTheFullYearRun) {
  CashPayPlan p;
  p.dist->GetAllocItem(TIT_CASH)->SetPayValByYear(p.trust->EndOfCalcYear, 500, p.trust);
  p.dist->GetAllocItem(TIT_PNCASH)->SetPayValByYear(p.trust->EndOfCalcYear, 200, p.trust);
  {
    // The full-year run leaves the distributions alone: no line takes them.
    TFullYearPassGuard pass(true);
    bool changed = false;
    CalcTrustYear(p.c, false, 0, changed);
    EXPECT_EQ(p.r().L(anE1_D_CP), 0);
    EXPECT_EQ(p.r().L(anE1_D_PNCP), 0);
    EXPECT_EQ(p.Paid(TIT_CASH), 500);
    EXPECT_EQ(p.Paid(TIT_PNCASH), 200);
  }
  p.r().Set(anE1, 0);
  GqCashDistributionLines(p.c, false);
  EXPECT_EQ(p.r().L(anE1), 700);
  EXPECT_EQ(p.r().L(anE1_D), 700);
  EXPECT_EQ(p.r().L(anE1_D_CP), 500);
  EXPECT_EQ(p.r().L(anE1_D_PNCP), 200);
}

}  // namespace trust_cash_pay_test
