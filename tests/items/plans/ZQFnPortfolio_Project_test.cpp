// The investment account's yearly projection: month proration, growth by a fixed rate or the
// allocation's returns, capped withdrawals, the pools and the charged interest; the management-fee
// percent child.
#include <gtest/gtest.h>

#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "tests/items/plans/AccountTestUtil.h"

namespace {

using namespace zq;
using zqtest::LoadedAccount;
using zqtest::PlanFixture;

// A bank allocation paying 4 % interest, and a basic one of 3 % interest, 2 % growth, 1 % fees.
const char* const kBank4 = "5|0||4";
// The net return is 3 + 2 - 1 = 4 %, so a year on this allocation grows as much as one on kBank4.
const char* const kBasicNet4 = "1|0|0|3,0,0,2,0,1,0";

class Projection : public ::testing::Test {
protected:
  Projection() { zqtest::AddProjectedAccountEntries(*fx.Chart); }

  // An account of 10,000 whose ownership runs from Start to End with a pay in each of Years.
  TPortfolio* Account(TDateTime Start, TDateTime End, std::initializer_list<int> Years, const char* Props) {
    TPortfolio* a = LoadedAccount(fx, 2240, fx.Paul, Years, Props);
    // Value and dates are written straight to the fields, and the ownership gets its own start and
    // end because the projection prorates by them.
    a->fValue = 10000;
    a->fdtStart = Start;
    a->Ownership->fdtStart = Start;
    a->Ownership->fdtEnd = End;
    // The statement date equals today's date in the fixture, so the first year is a full one
    // unless a test moves it.
    a->SetStatementDate(EncodeDate(2024, 1, 1));
    return a;
  }
  // The pay is used without a null check, so the year must be one the account already has a pay
  // for.
  double Year(TPortfolio* a, int y) { return a->Ownership->PayByYear(y)->NomVal(); }

  PlanFixture fx;  // today is 1 January 2024
};

TEST_F(Projection, FirstAndLastYearsAreProratedByMonths) {
  // Ownership since 2020: the projection starts this year, from the statement date's month.
  TPortfolio* a = Account(EncodeDate(2020, 1, 1), EncodeDate(2030, 12, 31), {2023, 2024, 2025}, kBank4);
  a->SetStatementDate(EncodeDate(2024, 4, 1));
  a->Ownership->PayByYear(2023)->SetNomVal(777);
  a->ApplyRate();
  EXPECT_DOUBLE_EQ(Year(a, 2023), 777) << "a year before the first projected one is kept";
  // April to December is 9 months, so the first year earns 300 of the full 400. The next year then
  // grows from 10,300 at the full 4 %.
  EXPECT_NEAR(Year(a, 2024), 10000 + 400 * 9.0 / 12, 1e-6);
  EXPECT_NEAR(Year(a, 2025), 10300 * 1.04, 1e-6);

  // Starting later and ending in the same year: March to August.
  TPortfolio* b = Account(EncodeDate(2025, 3, 1), EncodeDate(2025, 8, 31), {2025}, kBank4);
  b->ApplyRate();
  // Both end months count: March to August is 6 months, which gives 200 of the 400.
  EXPECT_NEAR(Year(b, 2025), 10000 + 400 * (8 - 3 + 1) / 12.0, 1e-6);

  // A second run gives the same.
  b->ApplyRate();
  // The run starts again from the account's value and not from the year-end values it wrote
  // before; otherwise the interest would be added twice.
  EXPECT_NEAR(Year(b, 2025), 10200, 1e-6);
}

// A rate of -1 means that none is set, and the allocation's net 4 % applies. A rate of 0 is a real
// one and gives no growth. With 5 the year ends at 10,500, so the allocation's 1 % fee is not
// taken off as well.
TEST_F(Projection, AFixedRateReplacesTheAllocationsReturnsAndFees) {
  struct Case {
    double rate;
    double expected;
  } cases[] = {{5, 10500}, {-1, 10400}, {0, 10000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    TPortfolio* a = Account(EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), {2024}, kBasicNet4);
    a->Rate = c.rate;
    a->ApplyRate();
    EXPECT_NEAR(Year(a, 2024), c.expected, 1e-6);
  }
}

// At 5 % the 10,000 grows to 10,500, and that is the most that can leave in the year. The run
// writes the cut amount back into the withdrawal pay itself, and the account stays at 0 in the
// year after.
TEST_F(Projection, AWithdrawalAboveTheValueIsCutToValuePlusGrowth) {
  TPortfolio* a = Account(EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), {2024, 2025}, "5|0||5");
  TPay* w = fx.AddPay(a->Withdraw, 2024, 1000000, {{fx.Paul, 100}});
  a->ApplyRate();
  EXPECT_DOUBLE_EQ(w->NomVal(), 10500);
  EXPECT_NEAR(Year(a, 2024), 0, 1e-6);
  EXPECT_NEAR(Year(a, 2025), 0, 1e-6);
  // Before-withdrawal value and the year's growth as text.
  const TPay* before = a->BeforeWithdrawalOwnership->PayByYear(2024);
  ASSERT_NE(before, nullptr);
  EXPECT_DOUBLE_EQ(before->NomVal(), 10500);
  // The growth of the year, 5 % of 10,000, is kept as text in the pay's props, next to the value
  // before the withdrawal in its amount.
  EXPECT_EQ(before->Props(), "500");
}

// In the first row 30 of the 100 comes from the government pool, 50 from the growth pool and the
// last 20 from contributions, leaving 980. In the third row the growth pool is below 0 and is
// skipped, so contributions bear the remaining 70.
TEST(ProjectionPools, PastWithdrawalsAreChargedGovernmentFirstThenGrowthThenContributions) {
  struct Case {
    double w, ctb, gov, grw;
    double ctbAfter, govAfter, grwAfter;
  } cases[] = {
      {100, 1000, 30, 50, 980, 0, 0},
      {10, 1000, 30, 50, 1000, 20, 50},
      {100, 1000, 30, -40, 930, 0, -40},  // a negative growth pool is not charged
      {5000, 1000, 30, 50, 0, 0, 0},      // nothing goes below 0
      {0, 1000, 30, 50, 1000, 30, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    // The three pools are passed by reference and changed in place, so each case works on copies.
    double ctb = c.ctb, gov = c.gov, grw = c.grw;
    TPortfolio::ChargePastWithdrawals(c.w, ctb, gov, grw);
    EXPECT_DOUBLE_EQ(ctb, c.ctbAfter);
    EXPECT_DOUBLE_EQ(gov, c.govAfter);
    EXPECT_DOUBLE_EQ(grw, c.grwAfter);
  }
}

TEST_F(Projection, ContributionsGrowThePoolsAndTheValue) {
  TPortfolio* a = Account(EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), {2024, 2025}, "5|0||0");
  // The pay's amount is the whole contribution, and its props hold the government part, which
  // comes back as the second field of the pools' text.
  fx.AddPay(a->Contrib, 2024, 1000, {{fx.Paul, 100}})->SetProps("300");
  // The pools are written as text into the props of this pay, with growth first and government
  // principal second.
  fx.AddPay(a->OwnershipNext, 2024, 0, {{fx.Paul, 100}});
  a->ApplyRate();
  EXPECT_NEAR(Year(a, 2024), 11000, 1e-6);
  // Growth pool 0 (all of the value was contributed), government principal 300.
  EXPECT_EQ(a->OwnershipNext->PayByYear(2024)->Props(), "0;300");
}

// At a 0 % return, 6 % on the -2,000 is a charge of -120. It is recorded on its own child and not
// added to the account: 2025 ends at -2,000 + 5,000 = 3,000, not at 2,880. A year that ends above
// 0 still gets a pay, with an amount of 0.
TEST_F(Projection, ChargedInterestOnANegativeYearEndValue) {
  TPortfolio* a = Account(EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), {2024, 2025}, "5|0||0");
  a->fValue = -2000;
  a->ChargeInterestPercent = 6;
  fx.AddPay(a->Contrib, 2025, 5000, {{fx.Paul, 100}});
  a->ApplyRate();
  EXPECT_NEAR(a->ChargedInterest->PayByYear(2024)->NomVal(), -120, 1e-9);
  EXPECT_NEAR(Year(a, 2025), 3000, 1e-6);
  EXPECT_DOUBLE_EQ(a->ChargedInterest->PayByYear(2025)->NomVal(), 0);
  EXPECT_EQ(a->ChargedInterest->Pays()->Count(), 2) << "cleared before each run";
  a->ApplyRate();
  EXPECT_EQ(a->ChargedInterest->Pays()->Count(), 2);
}

TEST_F(Projection, TheManagementFeePercentComesOffTheValueAndIsRecorded) {
  TPortfolio* a = Account(EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), {2024}, "5|0||0");
  // The account's default fee-percent child, with its expense child as made from the chart.
  TFinItem* pmfItem = a->FindPortMF();
  ASSERT_NE(pmfItem, nullptr);
  // The expense child is created before AfterLoaded runs on its parent, as the link from the
  // percent child to it is expected right after that call.
  TFinItem* expense = fx.NewItem(fx.Entry(2241)->Children.Get(0), pmfItem);
  pmfItem->fdtStart = EncodeDate(2024, 1, 1);
  pmfItem->fdtEnd = EncodeDate(2030, 12, 31);
  pmfItem->AfterLoaded();
  auto* pmf = ItemAs<TPMF>(pmfItem);
  ASSERT_NE(pmf, nullptr);
  EXPECT_EQ(pmf->Expense, expense);
  // The amount of this pay is a percent and not money: 2 % of 10,000 leaves 9,800 in the account
  // and puts 200 on the expense child.
  fx.AddPay(pmf, 2024, 2);  // 2 % of the value
  a->ApplyRate();
  EXPECT_NEAR(Year(a, 2024), 9800, 1e-6);
  const TPay* fee = expense->PayByYear(2024);
  ASSERT_NE(fee, nullptr);
  EXPECT_NEAR(fee->NomVal(), 200, 1e-6);
  EXPECT_DOUBLE_EQ(fee->ShareVal(fx.Paul), 100);
}

TEST_F(Projection, ATrustsAccountIsDeemedSoldEveryTwentyOneYears) {
  // The chart entry is added before the account is built, so that the loaded account has the child
  // the gain is booked on.
  fx.AddEntry(-224099, 0, 2, FP_ALL, fx.Entry(2240))->fHint = "DeemedCG";
  TPortfolio* a = Account(EncodeDate(2024, 1, 1), EncodeDate(2060, 12, 31), {2024}, kBank4);
  ASSERT_NE(a->DeemedCG, nullptr);
  // Counting 21 years from 2020 gives 2041, the only year tried here in which the deemed sale
  // happens.
  fx.Trust->SetDeemDisp(EncodeDate(2020, 6, 30));
  auto r = std::make_unique<TPortSubclsShares>();
  r->Share = 1;
  r->PricePerShare = 100;
  r->fSharesNumber = 100;
  r->SharesACB = 6000;
  // The list takes over the record, so a plain pointer is kept to look at it after the sale.
  TPortSubclsShares* rec = r.get();
  a->Shares.Add(std::move(r));
  // The calls that must give 0 come first, because the one that succeeds raises the cost base and
  // would leave no gain for a later call to find. An ordinary year, a missing party and a year
  // before the disposition date each give 0.
  EXPECT_DOUBLE_EQ(a->CalcDeemed(2040, fx.Trust, 10000), 0);
  EXPECT_DOUBLE_EQ(a->CalcDeemed(2041, nullptr, 10000), 0);
  EXPECT_DOUBLE_EQ(a->CalcDeemed(2019, fx.Trust, 10000), 0);
  // The record holds the whole account, so the gain is the value of 10,000 less the cost of 6,000.
  EXPECT_NEAR(a->CalcDeemed(2041, fx.Trust, 10000), 4000, 1e-6);
  const TPay* p = a->DeemedCG->PayByYear(2041);
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->NomVal(), 4000, 1e-6);
  EXPECT_DOUBLE_EQ(p->ShareVal(fx.Trust), 100);
  EXPECT_NEAR(rec->SharesACB, 10000, 1e-6) << "the records now cost what they are worth";
  EXPECT_DOUBLE_EQ(rec->fSharesNumber, 100) << "only a test sale";
}

// Within one year a value stays as it is, and so does a negative one. Otherwise each year between
// the two takes off the return as a percent, multiplying by 0.96 and not dividing by 1.04: 1,000
// over two years becomes 921.6.
TEST_F(Projection, DeflatingAValue) {
  TPortfolio* a = Account(EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), {2024, 2025, 2026}, kBank4);
  EXPECT_DOUBLE_EQ(a->DefalteValue(2026, 2026, 1000), 1000);
  EXPECT_DOUBLE_EQ(a->DefalteValue(2026, 2025, -50), -50);
  EXPECT_NEAR(a->DefalteValue(2027, 2025, 1000), 1000 * 0.96 * 0.96, 1e-9);
}

// The value at 2025 gathers both years' transfers and the net cash, 1,000 + 1,000 + 50 at a 0 %
// return. A year before the first transfer gives 0.
TEST_F(Projection, TheValueTheTransfersInReach) {
  TPortfolio* a = Account(EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), {2023, 2024, 2025}, "5|0||0");
  fx.AddPay(a->TransIn, 2024, 1000, {{fx.Paul, 100}});
  fx.AddPay(a->TransIn, 2025, 1000, {{fx.Paul, 100}});
  a->NetCash->PutVal(2025, 50);
  EXPECT_DOUBLE_EQ(a->GetContribValue(2023), 0);
  EXPECT_DOUBLE_EQ(a->GetContribValue(2025), 2050);
  // A year of taxable returns takes the federal and provincial tax estimates off the growth.
  a->Ownership->PayByYear(2025)->SetProps("5|0||4");
  fx.AddPay(a->Ownership, 2026, 0, {{fx.Paul, 100}});
  a->NetCash->PutVal(2025, 1000000);
  const double v2025 = a->GetContribValue(2025);
  const double v2026 = a->GetContribValue(2026);
  EXPECT_GT(v2026, v2025);
  EXPECT_LT(v2026, v2025 * 1.09 - 1000);
}

// Each year's return is weighted by its value: 1,000 at 4 % and 3,000 at 2 % give 2.5 %. The huge
// 2023 value would pull the result to almost 4 if past years counted. An ID of -1 takes the whole
// values, while Mary holds no share, so her weights add up to 0 and no division takes place.
TEST_F(Projection, TheValueWeightedReturnOfTheComingYears) {
  TPortfolio* a = Account(EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31), {2023, 2024, 2025}, "5|0||4");
  a->Ownership->PayByYear(2023)->SetNomVal(1e9);  // before this year: not counted
  a->Ownership->PayByYear(2024)->SetNomVal(1000);
  a->Ownership->PayByYear(2025)->SetNomVal(3000);
  a->Ownership->PayByYear(2025)->SetProps("5|0||2");
  EXPECT_NEAR(a->GetAllYearsWeightedReturn(-1), (1000 * 4 + 3000 * 2) / 4000.0, 1e-9);
  EXPECT_NEAR(a->GetAllYearsWeightedReturn(fx.Mary->ID), 0, 1e-9) << "no weight: the weighted sum";
}

}  // namespace
