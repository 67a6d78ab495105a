// The corporate engine's deductions and taxable income on a one-corporation, one-year plan: gifts
// and their five-year window, the loss pools (restricted farm losses, first-run compute only),
// the capital gains, partnership business income, the small-business deduction with its
// reductions, and the manufacturing and processing deduction.
#include <gtest/gtest.h>

#include <initializer_list>

#include "items/corporate/ZQFnJointVenture.h"
#include "model/ZQFnModelData.h"
#include "projection/corporate/ZQFnRJEngine.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "tests/items/corporate/CorpLinkFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// The fixture's corporation in one year; the lines named at construction get accounts of their
// own (the written lines have theirs), so that a test can seed them.
struct DeductionPlan : CorpLinkFixture {
  // The base class is constructed first, so Model already exists when this initializer binds the
  // context to it.
  TCorpRunContext c{Model.get()};
  explicit DeductionPlan(std::initializer_list<TAcNum> seeded = {}, std::int32_t year = 2024)
      : CorpLinkFixture(PROD_RJ) {
    // The accounts are created before MapCorpLineAccounts runs, so that the mapping can tie the
    // seeded lines to them.
    for (TAcNum l : seeded) Model->Balance->FindOrAdd(AcNumNames[l])->FindOrAdd(year);
    c.MapCorpLineAccounts(true);
    // Each written line gets its entry for the year before SetYear selects that year; the tests
    // then read and set lines through the context for this one party.
    for (TAcNum l : WrittenLines()) c.Lines.Account(l)->FindOrAdd(year);
    c.YearCalc = year;
    c.Lines.SetYear(year);
    c.SetCurrentParty(Corp);
  }
  TPValPRec& P() { return c.ValRec->P; }
  // The default of -999 is a value no test expects, so a line without a value fails a check
  // instead of passing for 0.
  double Line(TAcNum l) { return c.LineValue(l, -999); }
  // Takes its own year, unlike SetLine, because the pools hold amounts by year of origin and the
  // tests need years before the calculated one.
  void Pool(TAcNum l, std::int32_t year, double v) { c.Lines.Account(l)->FindOrAdd(year)->SetVal(Corp->ID, v); }
  double PoolAt(TAcNum l, std::int32_t year) { return c.Lines.Account(l)->FindVal(year, Corp->ID); }
  void Named(const char* name, std::int32_t year, double v) {
    Model->Balance->FindOrAdd(name)->FindOrAdd(year)->SetVal(Corp->ID, v);
  }
};

// ---------------------------------------------------------------------------------------------
// Gifts

TEST(CorpDonations, FiveYearWindowAndTheLimitOnNetIncome) {
  struct Case {
    const char* name;
    std::int32_t giftYear;
    double gainsOnGifts, total, expiring, available, claim;
  } cases[] = {
      // 75 % of net income, plus 25 % of the gains on gifted property, never above net income.
      {"last year of the window", 2020, 0, 1000, 0, 1000, 750},
      {"with gains on gifts", 2020, 400, 1000, 0, 1000, 850},
      {"gains above net income", 2020, 10000, 1000, 0, 1000, 1000},
      {"expired: shown, not claimed", 2019, 0, 1000, 1000, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DeductionPlan p({anCG_CH});
    p.Pool(anT2s279, k.giftYear, 1000);
    p.c.SetLine(anCG_CH, k.gainsOnGifts);
    // With net income of 1,000 the limit is 750. Gains of 400 add 100 for 850; gains of 10,000
    // would give 750 + 2,500 = 3,250, which is cut to 1,000.
    p.P().v300 = 1000;
    // The -1 shows that the claim of 0 in the expired case is really written and not just left
    // over.
    p.c.SetLine(anT2s260M, -1);
    CorpDonations(p.c, false);
    EXPECT_EQ(p.Line(anT2s238), k.total);
    EXPECT_EQ(p.Line(anT2s239), k.expiring);
    EXPECT_EQ(p.Line(anT2s240), k.available);
    EXPECT_DOUBLE_EQ(p.Line(anT2s260), k.claim);
    EXPECT_DOUBLE_EQ(p.P().NIC, k.claim);
    // This is a second run, so the claim leaves the pool: 1,000 - 750 = 250 in the first case. The
    // expired gift of 2019 keeps its full 1,000.
    EXPECT_DOUBLE_EQ(p.PoolAt(anT2s279, k.giftYear), k.giftYear == 2019 ? 1000 : 1000 - k.claim);
  }
}

TEST(CorpDonations, CulturalGiftsTakeTheRoomLeftAndTheFirstRunUsesNothing) {
  DeductionPlan p;
  p.Pool(anT2s279, 2022, 600);
  p.Pool(anT2s479, 2022, 900);
  p.P().v300 = 1000;
  CorpDonations(p.c, true);
  // The 600 lies below the limit of 750 and is claimed whole. The cultural gifts are not held to
  // 75 % and may fill net income up to 1,000.
  EXPECT_EQ(p.Line(anT2s260), 600);
  EXPECT_EQ(p.Line(anT2s460), 400);  // what the charitable claim left of net income
  EXPECT_EQ(p.P().NIC, 1000);
  EXPECT_EQ(p.PoolAt(anT2s279, 2022), 600);
  EXPECT_EQ(p.PoolAt(anT2s479, 2022), 900);
  // The closing line already shows 900 - 400 = 500, although the pool itself still holds 900 after
  // a first run.
  EXPECT_EQ(p.Line(anT2s480), 500);
}

// ---------------------------------------------------------------------------------------------
// Loss pools

TEST(CorpLossPools, RestrictedFarmLossDeductiblePartNeverAboveTheLoss) {
  struct Case {
    double loss, deductible, restricted;
  } cases[] = {
      {0, 0, 0}, {1000, 1000, 0}, {2500, 2500, 0}, {10000, 6250, 3750}, {32500, 17500, 15000}, {50000, 17500, 32500},
  };
  // The first 2,500 is deductible in full and half of the rest up to a total of 17,500. A loss of
  // 10,000 gives 2,500 + 3,750 = 6,250; 32,500 just reaches the cap, and beyond it everything more
  // is restricted.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.loss);
    DeductionPlan p({anT4s485});
    p.c.SetLine(anT4s485, k.loss);
    CorpLossPools(p.c, true);
    EXPECT_EQ(p.Line(anT4sF), k.deductible);
    EXPECT_EQ(p.Line(anT4s398), k.restricted);
    EXPECT_EQ(p.Line(anT4s410), k.restricted);
  }
}

TEST(CorpLossPools, NonCapitalLossesClaimedOnlyWrittenInTheSecondRun) {
  for (bool first : {true, false}) {
    SCOPED_TRACE(first ? "first run" : "second run");
    DeductionPlan p;
    p.Pool(anT4s179, 2020, 500);
    p.Pool(anT4s479, 2021, 300);
    // Income of 400 against a loss of 500 gives a claim of 400 and a closing 100 in both runs;
    // only the second run puts that 100 into the pool.
    p.P().v300 = 400;
    CorpLossPools(p.c, first);
    EXPECT_EQ(p.Line(anT4s102), 500);
    EXPECT_EQ(p.Line(anT4s130M), 400);
    EXPECT_EQ(p.Line(anT4s130), 400);
    EXPECT_EQ(p.Line(anT4s180), 100);
    EXPECT_EQ(p.P().NIC, 400);
    EXPECT_EQ(p.PoolAt(anT4s179, 2020), first ? 500 : 100);
    EXPECT_EQ(p.PoolAt(anT4s479, 2021), 300);  // no farming income to use it against
  }
}

TEST(CorpLossPools, LossesKeptForPartIVTaxAreNotClaimedAgainstIncome) {
  DeductionPlan p;
  p.Pool(anT4s179, 2020, 500);
  p.P().v300 = 400;
  p.P().v3s335 = 50;  // used against Part IV tax
  // With this flag the 400 of income gets no claim, although the pool could cover it. Only the 50
  // used against Part IV tax leaves the pool, 500 - 50 = 450, and none of it enters NIC.
  p.Corp->UseNonCapLossesToReduceTaxableDividends = true;
  CorpLossPools(p.c, false);
  EXPECT_EQ(p.Line(anT4s130), 0);
  EXPECT_EQ(p.Line(anT4s135), 50);
  EXPECT_EQ(p.PoolAt(anT4s179, 2020), 450);
  EXPECT_EQ(p.Line(anT4s180), 450);
  EXPECT_EQ(p.P().NIC, 0);
}

// ---------------------------------------------------------------------------------------------
// Capital gains

TEST(CorpCapitalGains, ReductionsComeOffTheHalfRateGainsFirst) {
  struct Case {
    const char* name;
    std::int32_t year;
    double gains, halfRate, reductions, net, atRate, atHalf;
  } cases[] = {
      {"gains at the year's rate only", 2025, 1000, 0, 0, 1000, 1000, 0},
      {"reductions beyond the half-rate gains", 2025, 1000, 200, 500, 500, 500, 0},
      {"a net loss", 2025, 100, 0, 300, -200, 0, 0},
      {"the 2024 amount is half-rate in 2024", 2024, 1000, 0, 0, 1000, 700, 300},
  };
  // In the second case the 1,000 of gains includes 200 at half rate. The reductions of 500 use up
  // those 200 first and take the other 300 from the remaining 800, which leaves 500 at the year's
  // rate.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DeductionPlan p({anB6s895}, k.year);
    p.c.SetLine(anT6sA, k.gains);
    p.c.SetLine(anT6sA50, k.halfRate);
    p.c.SetLine(anB6s895, k.reductions);
    // The amount is seeded in 2024 for each case, but only the last case calculates that year, so
    // only there do 300 of the 1,000 move to the half rate.
    p.Named("B6sACRD", 2024, 300);
    CorpCapitalGains(p.c, true);
    const double rate = p.Model->GetCGRATE(k.year);
    EXPECT_DOUBLE_EQ(p.Line(anT6sP), k.net);
    // The net loss of -200 stays visible in anT6sP, while the taxable amount stops at 0.
    EXPECT_DOUBLE_EQ(p.Line(anT6sW), std::max(0.0, rate * k.atRate + 0.5 * k.atHalf));
    EXPECT_GE(p.Line(anT6sW), 0);
  }
}

TEST(CorpCapitalGains, ListedPropertyLossUpToTheGainWithoutTheOldestYear) {
  DeductionPlan p({anB6s654});
  p.c.SetLine(anB6s654, 500);
  p.Pool(anT4s579, 2017, 1000);  // the window's oldest year: not counted
  p.Pool(anT4s579, 2018, 300);
  CorpCapitalGains(p.c, true);
  EXPECT_EQ(p.Line(anT6s655), 300);
  EXPECT_EQ(p.Line(anT6sF), 200);
  // The losses that count are now 300 + 900 = 1,200, more than the gain, so the claim is held to
  // 500.
  p.Pool(anT4s579, 2019, 900);
  CorpCapitalGains(p.c, true);
  EXPECT_EQ(p.Line(anT6s655), 500);
  EXPECT_EQ(p.Line(anT6sF), 0);
}

// ---------------------------------------------------------------------------------------------
// Partnership business income and taxable income

TEST(CorpTaxableIncome, PartnerSharesThePartnershipBusinessLimit) {
  DeductionPlan p({anT7s300, anB7s330});
  auto* o = p.New<TJVOwnership>(corplink::kJVOwnership, 2024, 2030, p.JV, {});
  o->Owners->AddShare(p.Corp, 40);
  // The ownership is listed under the joint venture's id, not the partner's; the partner is known
  // only through the 40 % share in Owners.
  p.Model->Balance->JVOwnerships.AddObject(std::to_string(p.JV->ID), o);
  p.c.Lines.Date(anT7s300)->SetVal(p.JV->ID, 1000000);
  p.c.Lines.Date(anB7s330)->SetVal(p.JV->ID, 1);
  p.Corp->CorpFlags.Include(CORPF_SBD);
  CorpTaxableIncome(p.c, false);
  // The partner's 40 % of 1,000,000 is 400,000, but its part of the limit is 200,000, so only the
  // smaller amount reaches anT7s360.
  EXPECT_EQ(p.P().v7s310, 400000);
  EXPECT_EQ(p.P().v7s330, 200000);
  EXPECT_EQ(p.Line(anT7s360), 200000);
  EXPECT_EQ(p.Line(anT7s350), 400000);
  EXPECT_EQ(p.Line(anT7s450), 200000);
  // Without the deduction's flag the partnership lines stay as they were.
  DeductionPlan q({anT7s300});
  q.c.Lines.Date(anT7s300)->SetVal(q.JV->ID, 1000000);
  // The -1 would be overwritten, even by 0, if the partnership step ran without the flag.
  q.c.SetLine(anT7s360, -1);
  CorpTaxableIncome(q.c, false);
  EXPECT_EQ(q.Line(anT7s360), -1);
  EXPECT_EQ(q.P().v7s360, 0);
}

TEST(CorpTaxableIncome, PersonalServicesBusinessHasNoEligibleIncomeAndTaxableIncome) {
  for (bool psb : {false, true}) {
    SCOPED_TRACE(psb ? "personal services" : "active business");
    DeductionPlan p;
    p.P().v300 = 1000;
    p.P().NIC = 300;
    p.Named("TI_BUS", 2024, 100);
    // The flag moves the 100 of TI_BUS into anT432 and brings the eligible income from 1,000 to 0.
    // Taxable income does not depend on it: 1,000 - 300 = 700 either way.
    if (psb) p.Corp->CorpFlags.Include(CORPF_PSB);
    CorpTaxableIncome(p.c, false);
    EXPECT_EQ(p.Line(anT432), psb ? 100 : 0);
    EXPECT_EQ(p.Line(anT7s6DD), psb ? 0 : 1000);
    EXPECT_EQ(p.Line(anT360), 700);
    EXPECT_EQ(p.c.ValRec->Y.v360, 700);
  }
}

// ---------------------------------------------------------------------------------------------
// Small-business deduction

struct SBDPlan : DeductionPlan {
  SBDPlan() : DeductionPlan({anB415, anB410}, 2025) {
    Corp->CorpFlags.Include(CORPF_SBD);
    Corp->CorpFlags.Include(CORPF_CCPC);
    c.ValRec->vSBDLimit = 500000;
    c.ValRec->vSBDLimitProv = 500000;
    // Both incomes are set to twice the limit of 500,000, so the limit is the smallest amount and
    // any reduction of it shows directly in anT426.
    P().v7s6DD = 1000000;
    c.ValRec->Y.v360 = 1000000;
    c.SetLine(anT430, -1);
  }
  // The party's adjusted aggregate investment income of the year before (a year after the plan's
  // first year).
  void Passive(TParticipant* party, double v) { c.Lines.Account(anT7s745)->FindOrAdd(2024)->SetVal(party->ID, v); }
};

TEST(CorpSmallBusinessDeduction, TaxableCapitalReduction) {
  struct Case {
    double capital, t415, t426;
    bool computed;
  } cases[] = {
      {5000000, 0, 500000, true},
      {12000000, 4500, 475000, true},  // 4,500 / 90,000: 5 %
      {14999999, 11249.99775, 500000 - 500000 * 11249.99775 / 90000, true},
      {15000000, 0, 0, false},
  };
  // The reduction starts above 10,000,000 of capital: 12,000,000 gives 2,000,000 * 0.00225 =
  // 4,500, which takes 25,000 off the limit. The deduction is then 0.19 * 475,000 = 90,250.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.capital);
    SBDPlan p;
    p.c.SetLine(anB415, k.capital);
    CorpSmallBusinessDeduction(p.c, false);
    // From 15,000,000 the lines are not written at all, so anT430 keeps the -1 set by the plan.
    if (!k.computed) {
      EXPECT_EQ(p.Line(anT430), -1);
      EXPECT_EQ(p.c.ValRec->Y.v426, 0);
      continue;
    }
    EXPECT_DOUBLE_EQ(p.Line(anT415), k.t415);
    EXPECT_NEAR(p.Line(anT426), k.t426, 1e-6);
    EXPECT_NEAR(p.Line(anT430), 0.19 * k.t426, 1e-6);
    EXPECT_GT(p.Line(anT430), 0);
    EXPECT_EQ(p.P().vMin400_405_410_428, p.Line(anT426));
  }
}

TEST(CorpSmallBusinessDeduction, AssociatedGroupAllocationAndPassiveIncome) {
  SBDPlan p;
  p.Corp->CorpFlags.Include(CORPF_ASSOC);
  p.c.SetLine(anB410, 33.3);
  p.c.SetLine(anB415, 12000000);
  CorpSmallBusinessDeduction(p.c, false);
  // The share of 33.3 % gives 500,000 * 0.333 = 166,500. The capital of 12,000,000, which costs a
  // single corporation 5 %, brings no reduction here.
  EXPECT_EQ(p.Line(anT410), 166500);
  EXPECT_EQ(p.Line(anT415), 0);
  EXPECT_EQ(p.Line(anT426), 166500);
  // The group's passive income (the trust is a corporation of the group) counts with its own.
  p.Trust->CorpFlags.Include(CORPF_ASSOC);
  p.Passive(p.Corp, 50000);
  p.Passive(p.Trust, 100000);
  CorpSmallBusinessDeduction(p.c, false);
  // The corporation's 50,000 and the trust's 100,000 add up to 150,000, at which nothing is left
  // of the 166,500.
  EXPECT_EQ(p.Line(anT417), 150000);
  EXPECT_EQ(p.Line(anT426), 0);
  EXPECT_EQ(p.Line(anT430), 0);
}

TEST(CorpSmallBusinessDeduction, NotACCPCLeavesTheLines) {
  SBDPlan p;
  // CORPF_SBD stays set, so this shows that the small-business flag alone is not enough and that
  // nothing is written without CORPF_CCPC.
  p.Corp->CorpFlags.Exclude(CORPF_CCPC);
  CorpSmallBusinessDeduction(p.c, false);
  EXPECT_EQ(p.Line(anT430), -1);
}

// ---------------------------------------------------------------------------------------------
// Manufacturing and processing

TEST(CorpManufacturingDeduction, RevenueTestAndTheLesserAmount) {
  struct Case {
    const char* name;
    double revenue, deduction;
  } cases[] = {
      {"exactly a tenth", 1000, 130},
      {"below a tenth", 1000.01, -1},
      {"no revenue", 0, 130},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DeductionPlan p({anB27sMPPD});
    p.c.SetLine(anB27sMPPD, 100);
    // The 100 in anB27sMPPD must be at least a tenth of this revenue: 1,000 just passes and
    // 1,000.01 fails, leaving the -1. A revenue of 0 passes too.
    p.c.ValRec->Y.v8299 = k.revenue;
    p.c.SetLine(anT7s6DD, 1000);     // B = 1,000
    p.c.ValRec->Y.v360 = 2000;       // H = 2,000
    p.c.SetLine(anT616, -1);
    CorpManufacturingDeduction(p.c, false);
    EXPECT_DOUBLE_EQ(p.Line(anT616), k.deduction);
    // The lesser of B and H is 1,000, and 13 % of it is the expected 130.
    if (k.deduction > 0) { EXPECT_EQ(p.Line(anT27sLB9H9), 1000); }
  }
}

TEST(CorpManufacturingDeduction, AssociatedGroupCountsEachIncomeOnce) {
  DeductionPlan p({anB27sMPPD});
  p.c.SetLine(anB27sMPPD, 100);
  p.Corp->CorpFlags.Include(CORPF_ASSOC);
  p.Trust->CorpFlags.Include(CORPF_ASSOC);
  p.c.SetLine(anT7s6DD, 1000);
  p.c.Lines.Date(anT7s6DD)->SetVal(p.Trust->ID, 500);
  // Taxable income is set far above the group's income so that it cannot be the lesser amount.
  p.c.ValRec->Y.v360 = 1e9;
  CorpManufacturingDeduction(p.c, false);
  // The corporation belongs to the group itself, so its 1,000 must not be added again: 1,000 + 500
  // = 1,500 and not 2,500.
  EXPECT_EQ(p.Line(anT27s200), 1500);
}

}  // namespace
}  // namespace zqtest
