// The summary ratios of personal and corporate plans read from the balance, the principals' tax,
// and the value-weighted return of the investment accounts with its manual override.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/plans/ZQFnGMWP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "portfolio/ZQPTTools_Refs.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;

// Holds the six result lists and the last year for either calculation. The last year starts at -7,
// so a call that leaves it alone can be told from one that sets it.
struct Ratios {
  TIndDblList r[6];
  std::int32_t last = -7;
  void KX(TModelData& md) { md.CalcSummaryRatiosKX(r[0], r[1], r[2], r[3], r[4], r[5], last); }
  void RJ(TModelData& md, TParticipant* p) {
    md.CalcSummaryRatiosRJ(r[0], r[1], r[2], r[3], r[4], r[5], p, last);
  }
};

TEST(SummaryRatiosKX, DefaultsQuotientsAndPercentages) {
  struct Case {
    const char* what;
    std::map<std::string, double> paul, mary;  // account values of 2025
    double expect[6];
  } cases[] = {
      {"nothing posted: the defaults", {}, {}, {100, 30, 6, 30, 35, 1}},
      {"liabilities of at most 500", {{"L", -500}, {"A1", 9000}}, {}, {100, 30, 6, 30, 35, 0}},
      {"negative quotients are 0", {{"L", -1000}, {"A1", 5000}, {"CF", -100}, {"I1", 1000}}, {},
       {0, 0, 6, 0, 0, 0}},
      {"both principals summed",
       {{"I1", 60000}, {"I1_SALES", 20000}, {"CF", 8000}, {"E1_DB", 16000}, {"E1", 20000}, {"A1", 10000},
        {"L", 5000}, {"FA1_BA", 3000}},
       {{"I1", 40000}, {"E1_DB_H", 8000}, {"E1", 16000}, {"E1_A_P", 12000}, {"FA1_PF", 1000}, {"FA1", 2500}},
       {2, 10, 2, 10, 20, 25}},
      {"income only of the excluded kinds", {{"I1", 5000}, {"I1_HM", 3000}, {"I1_PP", 2000}}, {},
       {100, 30, 6, 30, 35, 1}},
  };
  // Worked through for the summed case: assets over liabilities are 10000 / 5000 = 2. Income
  // without sales is 100000 - 20000 = 80000, of which E1_DB makes 16000, or 20 percent. Expenses
  // without E1_A_P are 36000 - 12000 = 24000, or 2000 a month, so the 4000 in FA1_BA and FA1_PF
  // last 2 months. FA1 is 2500 of 10000 in assets, 25 percent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zqtest::PlanFixture fx;
    // Participant 2 is Paul and 3 is Mary; the accounts of both go into one balance.
    for (const auto& [acc, v] : c.paul) fx.Model->Balance->SummOrAdd(acc, 2025, 2, v);
    for (const auto& [acc, v] : c.mary) fx.Model->Balance->SummOrAdd(acc, 2025, 3, v);
    Ratios r;
    r.KX(*fx.Model);
    EXPECT_EQ(r.last, 2065);  // Mary's life-expectancy year
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(r.r[i].GetVal(2025), c.expect[i]) << "ratio " << i + 1;
    // The lists run from 2024 through the last year, both included, and stop there.
    EXPECT_TRUE(r.r[0].ValueExists(2024));
    EXPECT_TRUE(r.r[0].ValueExists(2065));
    EXPECT_FALSE(r.r[0].ValueExists(2066));
  }
}

TEST(SummaryRatiosKX, TheCurrentYearCountsItsRemainingMonths) {
  for (int month : {1, 12}) {
    SCOPED_TRACE(month);
    zqtest::PlanFixture fx;
    // The date must be set before the ratios are computed, because its month fixes how many months
    // the year's expenses are spread over.
    TCurDateGuard date(std::int32_t(EncodeDate(2024, month, 10)));
    fx.Model->Balance->SummOrAdd("E1", 2024, 2, 1200);
    fx.Model->Balance->SummOrAdd("FA1_BA", 2024, 2, 2400);
    Ratios r;
    r.KX(*fx.Model);
    // The current month counts as remaining: January gives 2400 / (1200 / 12) = 24 and December
    // 2400 / (1200 / 1) = 2.
    EXPECT_DOUBLE_EQ(r.r[2].GetVal(2024), month == 12 ? 2 : 24);  // 1200 a month, or 100 a month
  }
}

TEST(SummaryRatiosRJ, NilPartyHoldingCorporationAndMissingYears) {
  zqtest::PlanFixture fx(PROD_RJ);
  Ratios r;
  // A leftover value, so that the empty lists below prove that a call without a party clears them.
  // The last year is left untouched in that case.
  r.r[3].PutVal(2020, 5);
  r.RJ(*fx.Model, nullptr);
  for (const TIndDblList& l : r.r) EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(r.last, -7);

  // The year of this date ends the calculation, so it has to be set before the call.
  fx.Corp->LifeExp = EncodeDate(2026, 12, 31);
  TBalance& b = *fx.Model->Balance;
  for (int y = 2024; y <= 2026; ++y) {
    b.SummOrAdd("GROSSINC", y, 300, 1000);
    b.SummOrAdd("TI_BUS", y, 300, 250);
    b.SummOrAdd("A1", y, 300, 4000);
    b.SummOrAdd("L1", y, 300, 1000);
    b.SummOrAdd("I1", y, 300, 2000);
    b.SummOrAdd("E1_D", y, 300, 500);
  }
  // A year's second ratio divides by the next year's E1_DB less its own L1_CDBT, which is why the
  // debt for 2024 is posted in 2025 and the 0.4 of 2026 decides 2025.
  b.SummOrAdd("E1_DB", 2025, 300, 800);
  b.SummOrAdd("L1_CDBT", 2024, 300, 400);
  b.SummOrAdd("A1_BA", 2024, 300, 200);
  b.SummOrAdd("E1_DB", 2026, 300, 0.4);  // rounds to 0: no ratio for 2025
  r.RJ(*fx.Model, fx.Corp);
  EXPECT_EQ(r.last, 2026);
  EXPECT_DOUBLE_EQ(r.r[0].GetVal(2024), 0.25);
  EXPECT_DOUBLE_EQ(r.r[1].GetVal(2024), 0.5);  // 200 / (800 - 400)
  EXPECT_FALSE(r.r[1].ValueExists(2025));
  EXPECT_DOUBLE_EQ(r.r[2].GetVal(2025), 0.25);
  EXPECT_FALSE(r.r[3].ValueExists(2024));  // no contribution surplus
  EXPECT_DOUBLE_EQ(r.r[4].GetVal(2026), 0.25);
  EXPECT_DOUBLE_EQ(r.r[5].GetVal(2026), 0.5);

  // The same lists are used again, so the quotients from the call above must be overwritten. A
  // holding corporation gets stored zeros, not missing years, hence the extra check that 2026
  // exists.
  fx.Corp->fHolding = true;
  r.RJ(*fx.Model, fx.Corp);
  for (int y = 2024; y <= 2026; ++y) EXPECT_EQ(r.r[0].GetVal(y), 0);
  EXPECT_TRUE(r.r[0].ValueExists(2026));
}

TEST(GetTotalPrincipalTaxes, PrincipalsIncomeTaxFromTheCurrentYear) {
  zqtest::PlanFixture fx;
  TBalance& b = *fx.Model->Balance;
  // Only 100 and 50 make up the 150: the 999 lies before the current year, and participant 4 is
  // not a principal.
  b.SummOrAdd("E1_IT", 2023, 2, 999);
  b.SummOrAdd("E1_IT", 2024, 2, 100);
  b.SummOrAdd("E1_IT", 2030, 3, 50);
  b.SummOrAdd("E1_IT", 2030, 4, 7);  // the child
  EXPECT_DOUBLE_EQ(fx.Model->GetTotalPrincipalTaxes(), 150);
}

// Investment accounts of Paul, each with its banking flag and current holdings.
struct AccountPlan {
  zqtest::PlanFixture fx;

  // The accounts are made from entry 2232, so it has to exist before the first call of Account.
  AccountPlan() { fx.AddEntry(2232, ItemClassIndex(ItemClassByName("TPortfolio")), 2); }
  // Builds an allocation in which only one component varies, so that two different arguments can
  // stand for two different returns.
  static std::string Basic(double cg) { return "1|0|100|" + TPortAllocation::GetBasicStr(0, 0, 0, cg, 0, 0, 0); }
  // Makes an account owned by Paul alone. Its allocation sits in CURHOLD, and it has no Ownership
  // item unless a test adds one.
  TPortfolio* Account(double value, double cg, bool bank) {
    auto* a = ItemAs<TPortfolio>(fx.NewItem(2232));
    a->ItemOwners = std::make_unique<TItemOwners>();
    a->ItemOwners->AddShare(fx.Paul, kOwnerFlagOwner);
    a->SetValue(value);
    a->IsBankingAccount = bank;
    a->CURHOLD = Basic(cg);
    return a;
  }
};

TEST(CalcPortAverageRate, WeighsAccountsByValueAndBankAccountsOnlyByTheirGuaranteedPart) {
  AccountPlan t;
  // Without accounts the total weight is zero, and the rate is 0.
  EXPECT_EQ(t.fx.Model->CalcPortAverageRate(0, -1), 0);
  const double r5 = GetAllocRefTotalReturn(AccountPlan::Basic(5), 2024);
  const double r8 = GetAllocRefTotalReturn(AccountPlan::Basic(8), 2024);
  // If both returns were equal, the averages below could not show which account was counted.
  ASSERT_NE(r5, r8);
  t.Account(1000, 5, false);
  TPortfolio* bank = t.Account(1000, 9, true);
  EXPECT_DOUBLE_EQ(t.fx.Model->CalcPortAverageRate(2, -1), r5);
  // Paul owns all the accounts, so party 0 gives the same rate as party 2.
  EXPECT_DOUBLE_EQ(t.fx.Model->CalcPortAverageRate(0, -1), r5);
  // The bank account's guaranteed-withdrawal part counts with its market value.
  TEntry* gmwpEntry = t.fx.AddEntry(3020, ItemClassIndex(ItemClassByName("TGMWP")), 2, FP_ALL, t.fx.Entry(2232));
  auto* gmwp = ItemAs<TGMWP>(t.fx.NewItem(gmwpEntry, bank));
  ASSERT_NE(gmwp, nullptr);
  TFinItem* market = t.fx.NewItem(100, gmwp);
  // The pay amount is 0 and carries only the allocation; the weight of 1000 comes from CurVal.
  t.fx.AddPay(market, 2024, 0)->SetProps(AccountPlan::Basic(8));
  market->SpecProps().SetValue("CurVal", "1000");
  bank->GMWB = gmwp;
  gmwp->MarketValue = market;
  // Equal weights of 1000 give the plain mean. The bank account's own allocation, built with 9,
  // does not enter.
  EXPECT_DOUBLE_EQ(t.fx.Model->CalcPortAverageRate(2, -1), (r5 + r8) / 2);
}

TEST(SetPortAverageRate, EveryNonBankAccountTakesTheManualReturn) {
  AccountPlan t;
  TPortfolio* a = t.Account(1000, 3, false);
  TPortfolio* b = t.Account(3000, 4, false);
  // The assignment inside the call links the new item to the account and passes it on to receive
  // the pay.
  t.fx.AddPay(b->Ownership = t.fx.NewItem(100, b), 2024, 3000)->SetProps(AccountPlan::Basic(4));
  TPortfolio* bank = t.Account(500, 9, true);
  EXPECT_FALSE(t.fx.Model->IsManualPortfRetUsed());
  t.fx.Model->SetPortAverageRate(6, 2);
  EXPECT_TRUE(t.fx.Model->IsManualPortfRetUsed());
  // The account without an Ownership item takes the new allocation in CURHOLD, the other one in
  // its pay for the current year.
  EXPECT_EQ(a->CURHOLD, AccountPlan::Basic(6));
  EXPECT_EQ(b->Ownership->PayByYear(2024)->Props(), AccountPlan::Basic(6));
  EXPECT_EQ(bank->CURHOLD, AccountPlan::Basic(9));
  EXPECT_EQ(bank->SpecProps().Values("RAManualPortfRet"), "");
  // Both remaining accounts now have the same allocation, so their weights of 1000 and 3000 no
  // longer matter.
  EXPECT_DOUBLE_EQ(t.fx.Model->CalcPortAverageRate(2, -1), GetAllocRefTotalReturn(AccountPlan::Basic(6), 2024));
}

TEST(WeightedReturn, OwnershipPaysFromTheCurrentYearAndImportedLines) {
  AccountPlan t;
  t.fx.AddEntry(948, ItemClassIndex(ItemClassByName("TPortfolio")), 2);
  // The account's own value is 0, so the weights can only come from the ownership pays below.
  TPortfolio* a = t.Account(0, 0, false);
  a->Ownership = t.fx.NewItem(100, a);
  // This pay lies before the current year. Its very different allocation would shift the average
  // if it were counted.
  t.fx.AddPay(a->Ownership, 2023, 5000, {{t.fx.Paul, 100}})->SetProps(AccountPlan::Basic(20));
  t.fx.AddPay(a->Ownership, 2024, 1000, {{t.fx.Paul, 100}})->SetProps(AccountPlan::Basic(5));
  t.fx.AddPay(a->Ownership, 2025, 1000, {{t.fx.Paul, 50}, {t.fx.Mary, 50}})->SetProps(AccountPlan::Basic(5));
  const double r5 = GetAllocRefTotalReturn(AccountPlan::Basic(5), 2024);
  double sum = -1;
  EXPECT_DOUBLE_EQ(t.fx.Model->GetAllYearsTotalPortfoliosWeightedReturn(2, false, -1, sum), r5);
  // Paul has all of the 1000 in 2024 and half of the 1000 in 2025: 1000 + 500.
  EXPECT_DOUBLE_EQ(sum, 1500);
  // A given year in place of -1 limits the sum to that year's pay.
  EXPECT_DOUBLE_EQ(t.fx.Model->GetAllYearsTotalPortfoliosWeightedReturn(2, false, 2024, sum), r5);
  EXPECT_DOUBLE_EQ(sum, 1000);
  // An imported line of amount 500 and return 2. It adds 500 * 2 = 1000 to the weighted sum and
  // 500 to the total, which becomes 2000.
  t.fx.Model->SpecProps.SetValue("RJIPSWR2", "500:2");
  EXPECT_DOUBLE_EQ(t.fx.Model->GetAllYearsTotalPortfoliosWeightedReturn(2, true, -1, sum),
                   (1500 * r5 + 1000) / 2000);
  EXPECT_DOUBLE_EQ(sum, 2000);
}

}  // namespace
