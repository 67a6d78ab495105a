// The allocation of a trust's income: the pools split among the settlors, one type shared out
// among the beneficiaries (manual amounts against the pool, the remainder rule) and the year's
// cash pay without cash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ZQFnParty_Corp.h"
#include "items/more/ZQFnTrustItems.h"
#include "projection/corporate/ZQFnRJValRec.h"
#include "projection/trust/ZQFnGQAlloc.h"
#include "tests/common/ChartFixture.h"
#include "tests/projection/trust/TrustTestKit.h"

namespace zqtest {
namespace {

using namespace zq;

struct AllocFixture {
  PlanFixture fx{PROD_GQ};  // the trust's current year is 2024
  TTrust* trust = nullptr;
  TTrustDistributions* dist = nullptr;
  AllocFixture() {
    AddTrustEntries(*fx.Chart);
    AddProjectionQueryEntries(*fx.Chart);
    trust = fx.Trust;
    dist = ItemAs<TTrustDistributions>(MakeTrustItem(fx, projq::kTrustDistributions, trust));
  }
  static TDateTime End(int Year) { return EncodeDate(Year, 12, 31); }
  TIncomeTrBenef* Benef() { return ItemAs<TIncomeTrBenef>(MakeTrustItem(fx, trusts::kIncomeBenef, trust, fx.Paul)); }
  // A manual amount of the type for the year, as the user would have typed it.
  void Manual(TTrustDistributions* d, TTrustIncomeType t, double v) {
    TTrBenefAllocation* a = d->GetAllocItem(t);
    a->InpType = CDivINP_MAN;
    a->SetPayValByYear(End(2024), v, trust);
    a->ManualSinglePayments.SetAsString(a->SinglePayments.GetAsString());
  }
  double Paid(TTrustDistributions* d, TTrustIncomeType t) { return d->GetAllocItem(t)->PayValByYear(End(2024), trust, true, true); }
  void Pool(const std::string& name, double v) { fx.Model->Balance->FindOrAdd(name)->FindOrAdd(2024)->SetVal(trust->ID, v); }
  double Settlor(TTrustIncomeType t, const TParticipant* p) {
    return fx.Model->Balance->FindVal(MakeSettlorAccount(t, trust->ID), 2024, p->ID, -1);
  }
};

TEST(TrustIncomeAlloc, ManualAmountsAgainstThePool) {
  struct Case {
    const char* name;
    std::vector<double> manual;
    std::vector<double> paid;
  } cases[] = {
      {"the last takes what is left", {40, 40, 40}, {40, 40, 20}},
      {"a shortfall under 1 is closed", {40, 59.5}, {40, 60}},
      {"a shortfall of exactly 1 is left", {40, 59}, {40, 59}},
      {"an overshoot is cut back", {40, 70}, {40, 60}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    AllocFixture f;
    std::vector<TIncomeTrBenef*> b;
    for (double m : k.manual) {
      b.push_back(f.Benef());
      f.Manual(b.back(), TIT_INCOME, m);
    }
    f.fx.Model->GQRecalcYearIncomeAlloc(f.trust->ID, f.End(2024), 100, TIT_INCOME, 1e9);
    double total = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
      EXPECT_NEAR(f.Paid(b[i], TIT_INCOME), k.paid[i], 1e-6) << i;
      total += k.paid[i];
    }
    EXPECT_NEAR(f.Paid(f.dist, TIT_INCOME), total, 1e-6) << "the trust's total";
  }
}

TEST(TrustIncomeAlloc, SettlorAccountsFollowThePools) {
  AllocFixture f;
  f.trust->SetTrClass(TRCLS_INTERVIVOSIRREVOCABLE);
  f.trust->SetTrType(TRTYPE_JOINTSPOUSAL);
  f.Pool("OTHINC_PC", 800);
  f.Pool("CAP_P", 5000);
  f.Pool("QSB_P", 300);
  std::vector<TPValSettlor> one(1);
  one[0].Settlor = f.fx.Paul;
  one[0].Trust = f.trust;
  // One settlor: the pools as they are, capital included, even when only capital is asked for.
  f.fx.Model->GQRecalcYearSettlorsIncomeAlloc(one, f.trust->ID, 2024, true);
  EXPECT_EQ(f.Settlor(TIT_INCOME, f.fx.Paul), 800);
  EXPECT_EQ(f.Settlor(TIT_CAPITAL, f.fx.Paul), 5000);
  EXPECT_EQ(f.Settlor(TIT_ELIGDIV, f.fx.Paul), 0);

  // Two settlors without settlor income of a type: half each; capital from their own figures.
  AllocFixture g;
  g.trust->SetTrClass(TRCLS_INTERVIVOSIRREVOCABLE);
  g.trust->SetTrType(TRTYPE_JOINTSPOUSAL);
  g.Pool("OTHINC_PC", 800);
  g.Pool("QSB_P", 300);
  std::vector<TPValSettlor> two(2);
  two[0].Settlor = g.fx.Paul;
  two[1].Settlor = g.fx.Mary;
  two[0].Y.POW = 1000;
  two[1].Y.POW = -5;
  g.fx.Model->GQRecalcYearSettlorsIncomeAlloc(two, g.trust->ID, 2024, false);
  for (const TParticipant* p : {g.fx.Paul, g.fx.Mary}) {
    EXPECT_EQ(g.Settlor(TIT_INCOME, p), 400);
    EXPECT_EQ(g.Settlor(TIT_QSBSHARES, p), 150);
  }
  EXPECT_EQ(g.Settlor(TIT_CAPITAL, g.fx.Paul), 1000);
  EXPECT_EQ(g.Settlor(TIT_CAPITAL, g.fx.Mary), 0) << "never below 0";

  // A trust whose income is not attributed writes nothing.
  AllocFixture h;
  h.Pool("OTHINC_PC", 800);
  h.fx.Model->GQRecalcYearSettlorsIncomeAlloc(one, h.trust->ID, 2024, false);
  EXPECT_EQ(h.Settlor(TIT_INCOME, h.fx.Paul), -1);
}

TEST(TrustIncomeAlloc, CashPayWithoutCashPaysNothing) {
  AllocFixture f;
  f.Manual(f.dist, TIT_INCOME, 1000);
  f.dist->GetAllocItem(TIT_CASH)->InpType = CDivINP_ALL;
  f.dist->GetAllocItem(TIT_PNCASH)->InpType = CDivINP_ALL;
  f.dist->GetAllocItem(TIT_CASH)->SetPayValByYear(f.End(2024), 77, f.trust);
  f.fx.Model->GQRecalcYearCashPay(f.trust->ID, f.End(2024), false, false);
  EXPECT_EQ(f.Paid(f.dist, TIT_CASH), 0);
  EXPECT_EQ(f.Paid(f.dist, TIT_PNCASH), 0);
}

}  // namespace
}  // namespace zqtest
