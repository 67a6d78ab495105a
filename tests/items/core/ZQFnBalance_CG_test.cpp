// Capital-gains pools of a party and the balance's credit years.
#include <gtest/gtest.h>

#include <vector>

#include "items/core/ZQFnBalance.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/core/BalanceTestUtil.h"

using namespace zq;

namespace {

struct CGRow {
  TCGType kind;
  double amount;
  double rate;
  double additional;
};

void ExpectPools(const TCGManager& m, const std::vector<CGRow>& want) {
  ASSERT_EQ(m.CGarray().size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    const TCGRec& r = m.CGarray()[i];
    EXPECT_EQ(r.CGType, want[i].kind);
    EXPECT_DOUBLE_EQ(r.Amount, want[i].amount);
    EXPECT_DOUBLE_EQ(r.InitAmount, want[i].amount);
    EXPECT_DOUBLE_EQ(r.InclusionRate, want[i].rate);
    EXPECT_DOUBLE_EQ(r.AdditionalAmount, want[i].additional);
  }
}

class CGPools : public ::testing::Test {
protected:
  CGPools() { zqtest::SetPlanCGRates(*fx.Model); }
  zqtest::PlanFixture fx;
  TBalance b{fx.Model.get()};
};

}  // namespace

TEST_F(CGPools, BookingsSplitAtTheRuleAmount) {
  TCGManager* m = b.GetPartyCGManager(2);
  EXPECT_EQ(b.GetPartyCGManager(2), m);
  m->AddCG(2030, 300000, 0, T_CG, 0);
  ExpectPools(*m, {{T_CG, 250000, 0.5, 0}, {T_CG, 50000, 0.6667, 0}});
  EXPECT_EQ(m->CGRule250Amount(), 0);
  m->AddCG(2030, 10000, 0, T_CG, 0);
  ExpectPools(*m, {{T_CG, 250000, 0.5, 0}, {T_CG, 50000, 0.6667, 0}, {T_CG, 10000, 0.6667, 0}});

  TCGManager d(0.5, fx.Model.get());
  d.AddCG(2030, 100000, 20000, T_CGD, 0);
  ExpectPools(d, {{T_CGD50, 20000, 0.5, 0}, {T_CGD, 100000, 0.5, 0}});
  EXPECT_EQ(d.CGRule250Amount(), 150000);

  // A part of 10 or less is dropped; 10.01 is booked.
  TCGManager small(0.5, fx.Model.get());
  small.AddCG(2030, 10, 0, T_CG, 0);
  EXPECT_TRUE(small.CGarray().empty());
  small.AddCG(2030, 10.01, 0, T_CG, 0);
  ExpectPools(small, {{T_CG, 10.01, 0.5, 0}});
  small.AddSecDonCG(2030, 5);
  EXPECT_EQ(small.CGarray().size(), 1u);
  small.AddSecDonCG(2030, 100);
  EXPECT_EQ(small.CGarray().back().CGType, T_CGCHSEC);
  EXPECT_EQ(small.CGarray().back().Amount, 0);
  EXPECT_EQ(small.CGarray().back().AdditionalAmount, 100);
  EXPECT_DOUBLE_EQ(small.SumAdditions({T_CGCHSEC}), 100 * 0.6667);

  // An additional amount is split like the gain but does not use up the rule amount.
  TCGManager add(0.5, fx.Model.get());
  add.Clear(1000);
  add.AddCG(2030, 0, 0, T_CGL, 3000);
  ExpectPools(add, {{T_CGL, 0, 0.5, 1000}, {T_CGL, 0, 0.6667, 2000}});
  EXPECT_EQ(add.CGRule250Amount(), 1000);
  add.Clear(-1);
  EXPECT_EQ(add.CGRule250Amount(), 250000);
  EXPECT_TRUE(add.CGarray().empty());
}

// Without a model there are no plan settings: the gains above the rule amount take the rate a
// plan starts with; with one, the plan's rate of the year.
TEST_F(CGPools, TheRateOfTheYearComesFromThePlan) {
  TCGManager none(0.5, nullptr);
  none.AddCG(2030, 300000, 0, T_CG, 0);
  ExpectPools(none, {{T_CG, 250000, 0.5, 0}, {T_CG, 50000, kDefaultCGRate, 0}});
  fx.Model->SetCGRATE(2031, 0.75);
  TCGManager planned(0.5, fx.Model.get());
  planned.Clear(0);
  planned.AddCG(1990, 1000, 0, T_CG, 0);
  planned.AddCG(2031, 1000, 0, T_CG, 0);
  ExpectPools(planned, {{T_CG, 1000, 0.5, 0}, {T_CG, 1000, 0.75, 0}});
}

TEST_F(CGPools, SharesGainOutside2024) {
  TCGManager m(0.5, fx.Model.get());
  TAccountDate left(EncodeDate(2030, 12, 31));
  TAccountVal credit(2, 5000);
  // x = 100,000 - 20,000 = 80,000 of which 60,000 exempt; c = min(20,000, 10,000) = 10,000 of CEI
  // credit, limited to the 5,000 available; the 20,000 not exempt use the rule amount.
  m.AddSharesCG(2030, 100000, 0, 20000, 0, 0, 60000, 10000, &credit, &left, 2);
  ExpectPools(m, {{T_CGSHD, 60000, 0.6667, 0},
                  {T_CGSH, 5000, 0.6667 / 2, 0},
                  {T_CGSH, 20000, 0.5, 0},
                  {T_CGSH, 15000, 0.6667, 0}});
  EXPECT_EQ(m.CGRule250Amount(), 230000);
  EXPECT_EQ(left.FindVal(2), 0);
}

TEST_F(CGPools, ReduceAndGiveBack) {
  TCGManager m(0.5, fx.Model.get());
  for (int i = 0; i < 3; ++i) m.AddCG(2030, 100 + i, 0, T_CG, 0);  // all within the rule amount
  double ra = 0, ri = 0;
  m.Reduce(100, {}, false, 50, ra, ri);
  EXPECT_EQ(ra, 50);
  EXPECT_EQ(ri, 25);
  EXPECT_EQ(m.CGarray()[2].Amount, 52);
  EXPECT_EQ(m.CGarray()[1].Amount, 101);
  EXPECT_EQ(m.CGarray()[0].Amount, 100);
  m.Reduce(100, {}, false, -1, ra, ri);
  EXPECT_EQ(ra, 100);
  EXPECT_EQ(m.CGarray()[2].Amount, 0);
  EXPECT_EQ(m.CGarray()[1].Amount, 53);
  // Back to the oldest reduced records first; a record never reduced has no room.
  m.BackReduction(60, {}, false, ra, ri);
  EXPECT_EQ(ra, 60);
  EXPECT_EQ(m.CGarray()[0].Amount, 100);
  EXPECT_EQ(m.CGarray()[1].Amount, 101);
  EXPECT_EQ(m.CGarray()[2].Amount, 12);
  EXPECT_EQ(m.Sum(true, false, {}, false), 303);
  EXPECT_EQ(m.Sum(false, false, {}, true), 213);  // the reverse rate alone has no effect
  EXPECT_EQ(m.Sum(false, true, {}, false), 106.5);
  EXPECT_EQ(m.Sum(false, true, {}, true), 106.5);
  EXPECT_EQ(m.Sum(false, false, {T_CGL}, false), 0);
  m.ReduceToZero({});
  EXPECT_EQ(m.Sum(false, false, {}, false), 0);
  EXPECT_EQ(m.Sum(true, false, {}, false), 303);

  // A negative record: its share is negative, it returns to 0 and the amount to reduce grows.
  TCGManager neg(0.5, fx.Model.get());
  neg.AddCG(2030, 200, 0, T_CG, 0);
  neg.AddCG(2030, -100, 0, T_CGL, 0);  // booked whole: MaxZero(-100) uses no rule amount
  ASSERT_EQ(neg.CGarray().size(), 2u);
  EXPECT_EQ(neg.CGarray()[1].InclusionRate, 0.6667);
  TCGManager neg2(0.5, fx.Model.get());
  neg2.AddCG(2030, 200, 0, T_CG, 0);
  neg2.AddCG(2030, 0, -100, T_CGL, 0);  // only the part at the manager's rate
  neg2.Reduce(10, {T_CGL}, true, -1, ra, ri);
  EXPECT_EQ(neg2.CGarray()[1].Amount, 0);
  EXPECT_EQ(ri, -50);
  EXPECT_EQ(ra, -100);
  neg2.Reduce(60, {}, true, -1, ra, ri);
  EXPECT_EQ(neg2.CGarray()[0].Amount, 80);
}

TEST_F(CGPools, CreditYears) {
  fx.AddSampleItems();
  b.Portfolios.AddObject("2", fx.Account);
  b.Portfolios.AddObject("3", fx.Account2);
  b.CLGItems.AddObject("3", fx.Account2);
  fx.Account2->SpecProps().SetValue("TD_CG", "5000");
  for (std::int32_t y : {2023, 2029, 2034}) {
    b.SummOrAdd("GEILeft", y, 2, 100);
    b.SummOrAdd("CGExemp", y, 3, 7);
  }
  struct Row {
    std::int32_t year;
    double paul;
  } rows[] = {{2030, 200100}, {2024, 100}, {2035, 100}, {2025, 200000}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.year);
    b.InitCEICredit(r.year, 0);
    EXPECT_EQ(b.adGEICredit->Count(), 2);
    EXPECT_EQ(b.adGEICredit->FindVal(2), r.paul);
  }
  // The exemption limit is the plan's: 1,250,000 indexed by the government series from 2026.
  for (std::int32_t y = 2025; y <= 2029; ++y) fx.Model->SetGovInflRateByYear(y, 0.02);
  const double limit2030 = 1250000 * 1.02 * 1.02 * 1.02 * 1.02 * 1.02;
  b.InitCGCredit(2030, 0);
  EXPECT_DOUBLE_EQ(b.adCGCredit->FindVal(2), limit2030);  // no CLG item: the limit of the year
  EXPECT_EQ(b.adCGCredit->FindVal(3), 5000);
  EXPECT_DOUBLE_EQ(b.FindVal("CGExempB", 2030, 2, 0), limit2030);
  EXPECT_EQ(b.FindVal("CGExempB", 2030, 3, 0), 5000);
  // With a date: last year's value indexed one year, replaced by the item's yearly override.
  fx.Account2->SpecProps().SetValue("TD_CG_FARM", "1");
  b.InitCGCredit(2030, 1);
  EXPECT_DOUBLE_EQ(b.adCGCredit->FindVal(3), 7 * 1.02);
  EXPECT_EQ(b.adCGCredit->FindVal(2), 0);
  fx.Account2->SpecProps().SetValue("TD_CG_OT", "2029:1,2030:42");
  b.InitCGCredit(2030, 1);
  EXPECT_EQ(b.adCGCredit->FindVal(3), 42);
  EXPECT_EQ(b.Find("CGExempB")->Find(2030)->Count(), 2);
}
