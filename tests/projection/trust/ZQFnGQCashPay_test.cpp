// The allocation by type against the cash the trust has (each type lowers the cash of the next),
// the calls that pay the cash distributions out of item incomes, and the full-year run that
// posts no distributions.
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

// Every step a no-op but the calls that reduce item incomes, which are recorded.
struct RecordedReduceCalls {
  std::vector<const TPValSettlor*> calls;
  TTrustStepsGuard guard{Steps()};
  TTrustSteps Steps() {
    TTrustSteps s;
    auto none = [](TrustRunContext&, bool) {};
    for (TTrustSteps::TStep* step :
         {&s.PromissoryNotes, &s.PortfolioIncome, &s.Fees, &s.PensionContributions, &s.OpeningPools,
          &s.PersonalPropertyLossPool, &s.ReservesAndDonatedSecurities, &s.CapitalGains, &s.Designations,
          &s.LossPoolsAndTaxableIncome, &s.FederalTax, &s.MinimumTaxFirstPart, &s.FederalTaxAfterMinimumTax,
          &s.MinimumTaxSecondPart, &s.Schedule10, &s.ProvincialTax, &s.ReturnTotals, &s.TaxByPeriod,
          &s.Schedules3And4, &s.PayDownLiabilities, &s.IncomePools, &s.SettlorsIncomeAllocation, &s.DistributeIncome,
          &s.AllocationByType, &s.SettlorsPOWNext, &s.CashPay, &s.CapitalAllocation, &s.CashDistributionLines,
          &s.SettlorsPortfolioPays, &s.PromissoryNotePool, &s.PortfolioAndNetWorth, &s.TrustValue})
      *step = none;
    s.ReduceIncomesToPayCash = [this](TrustRunContext&, bool, TPValSettlor* Settlor) {
      calls.push_back(Settlor);
      return false;
    };
    return s;
  }
};

TEST(TrustCashPay, OneCallForTheTrustOrOnePerSettlorFromTwoOn) {
  for (int settlors : {0, 1, 2}) {
    SCOPED_TRACE(settlors);
    CashPayPlan p;
    TPValRec& v = *p.c.ValRec;
    v.TrustSettlors.resize(std::size_t(settlors));
    for (bool firstRun : {true, false}) {
      RecordedReduceCalls rec;
      bool changed = false;
      CalcTrustYear(p.c, firstRun, 0, changed);
      // The first run reduces once, the second run again after the distributions are posted.
      std::vector<const TPValSettlor*> expected;
      for (int k = 0; k < (firstRun ? 1 : 2); ++k) {
        if (settlors < 2) expected.push_back(nullptr);
        else
          for (const TPValSettlor& s : v.TrustSettlors) expected.push_back(&s);
      }
      EXPECT_EQ(rec.calls, expected) << (firstRun ? "first run" : "second run");
      // Only the trust's own call, or the first settlor's, clears the jointly held sources.
      for (const TPValSettlor* s : rec.calls) EXPECT_EQ(GqClearsJointSources(v, s), !s || s == &v.TrustSettlors[0]);
    }
  }
}

TEST(TrustCashPay, TheFullYearRunPostsNoDistributions) {
  for (bool fullYear : {true, false}) {
    SCOPED_TRACE(fullYear);
    CashPayPlan p;
    RecordedReduceCalls rec;
    TTrustSteps steps = TrustSteps();
    steps.CashDistributionLines = GqCashDistributionLines;
    TTrustStepsGuard real(steps);
    p.dist->GetAllocItem(TIT_CASH)->SetPayValByYear(p.trust->EndOfCalcYear, 500, p.trust);
    p.dist->GetAllocItem(TIT_PNCASH)->SetPayValByYear(p.trust->EndOfCalcYear, 200, p.trust);
    TFullYearPassGuard pass(fullYear);
    bool changed = false;
    CalcTrustYear(p.c, false, 0, changed);
    EXPECT_EQ(p.r().L(anE1), fullYear ? 0 : 700);
    EXPECT_EQ(p.r().L(anE1_D_CP), fullYear ? 0 : 500);
    EXPECT_EQ(p.r().L(anE1_D_PNCP), fullYear ? 0 : 200);
    EXPECT_EQ(rec.calls.size(), fullYear ? 0u : 2u);
  }
}

}  // namespace trust_cash_pay_test
