// The automatic distribution of a trust's income: the distributable total, the ratios of fixed
// and percentage beneficiaries, the pools as they run down, the optimized income with its
// grossed-up pass and the text search of the distributed types.
#include <gtest/gtest.h>

#include <string>

#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQFnDecl.h"
#include "items/more/ZQFnTrustItems.h"
#include "projection/trust/ZQFnGQDistribute.h"
#include "tests/common/ChartFixture.h"
#include "tests/projection/trust/TrustTestKit.h"

namespace zqtest {
namespace {

using namespace zq;

constexpr std::int32_t kYear = 2025;

struct DistributionFixture {
  PlanFixture fx{PROD_GQ};
  TTrust* trust = nullptr;
  TTrAutoWD* autoWD = nullptr;
  TIncomeTrBenef* paul = nullptr;
  TIncomeTrBenef* mary = nullptr;

  explicit DistributionFixture(const std::string& DisTypes) {
    AddTrustEntries(*fx.Chart);
    AddProjectionQueryEntries(*fx.Chart);
    trust = fx.Trust;
    trust->EndOfCalcYear = EncodeDate(kYear, 12, 31);
    autoWD = ItemAs<TTrAutoWD>(MakeTrustItem(fx, trusts::kTrAutoWD, trust, nullptr, {"DisTypes=" + DisTypes}));
    autoWD->AutoYearFrom = 2024;
    autoWD->AutoYearTo = 2030;
    MakeTrustItem(fx, projq::kTrustDistributions, trust);
    paul = ItemAs<TIncomeTrBenef>(MakeTrustItem(fx, trusts::kIncomeBenef, trust, fx.Paul));
    mary = ItemAs<TIncomeTrBenef>(MakeTrustItem(fx, trusts::kIncomeBenef, trust, fx.Mary));
  }
  void Pool(const char* Account, double v) { fx.Model->Balance->FindOrAdd(Account)->FindOrAdd(kYear)->SetVal(trust->ID, v); }
  void Benef(TParticipant* p, int AmountType, double Amount) {
    autoWD->BenefsAmountTypes.PutVal(p->ID, AmountType);
    autoWD->SetValByPartyYear(kYear, p->UID, Amount);
  }
  double Received(TIncomeTrBenef* b, TTrustIncomeType t) {
    const TTrBenefAllocation* a = b->GetAllocItem(t);
    return a ? a->PayValByYear(trust->EndOfCalcYear, trust, false, true) : -1;
  }
  TTrustIncomeDistribution Distribution() { return TTrustIncomeDistribution(*fx.Model, *trust, kYear); }
};

TEST(TrustDistribution, TheDistributableTotalOfTheListedTypes) {
  struct Case {
    const char* types;
    double total;
  } cases[] = {
      {"3", 500},       // only the capital pool, raised to it
      {"1", 800},
      {"1,1", 1600},    // listed twice, counted twice
      {"3,1", 1300},
      {"4,5,9", 0},     // no pools
      {"12", 0},        // no such type
      {"abc", 200},     // not a number: type 0
      {"-1,259", 0},    // numbers that are no type byte add nothing
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.types);
    DistributionFixture f(k.types);
    f.Pool("CAP_P", 500);
    f.Pool("ORDIND_P", 800);
    f.Pool("ELIGD_P", 200);
    EXPECT_EQ(f.Distribution().TotalOf(k.types), k.total);
  }
}

TEST(TrustDistribution, RatiosOfPercentageAndFixedBeneficiaries) {
  DistributionFixture f("0");
  f.Benef(f.fx.Paul, 0, 300);
  f.Benef(f.fx.Mary, 0, 700);
  TTrustIncomeDistribution d = f.Distribution();
  d.OrderBeneficiaries();
  ASSERT_EQ(d.Benefs.size(), 2u);
  // A percentage beneficiary: its share of what is still free.
  d.Total = 10000;
  d.Used = 9500;
  d.Amount = 10000 * 50.0 / 100;
  EXPECT_EQ(d.Amount, 5000);
  EXPECT_EQ(d.RatioFor(0, 1), 10);
  d.Used = 9999.5;
  EXPECT_EQ(d.RatioFor(0, 1), 0) << "less than 1 free";
  // A fixed amount: its share of every fixed amount still to serve.
  d.Amount = 300;
  EXPECT_DOUBLE_EQ(d.RatioFor(0, 0), 0.3);
  d.Amount = 700;
  EXPECT_DOUBLE_EQ(d.RatioFor(1, 0), 1);
}

TEST(TrustDistribution, FixedAmountsShareAPoolByTheirRatios) {
  DistributionFixture f("0");
  f.Pool("ELIGD_P", 400);
  f.Benef(f.fx.Paul, 0, 300);
  f.Benef(f.fx.Mary, 0, 700);
  f.Distribution().Run();
  EXPECT_DOUBLE_EQ(f.Received(f.paul, TIT_ELIGDIV), 120);  // 400 x 0.3
  EXPECT_DOUBLE_EQ(f.Received(f.mary, TIT_ELIGDIV), 280);  // what is left, at ratio 1
}

TEST(TrustDistribution, APercentageBeneficiaryTakesItsPartOfTheTotalAfterTheFixedOnes) {
  DistributionFixture f("2");
  f.Pool("OTHINC_PC", 10000);
  f.Benef(f.fx.Mary, 1, 50);   // listed after Paul, but served after him as a percentage
  f.Benef(f.fx.Paul, 0, 1000);
  TTrustIncomeDistribution d = f.Distribution();
  d.Run();
  EXPECT_DOUBLE_EQ(f.Received(f.paul, TIT_INCOME), 1000);
  // The fixed amount left 9000 of the total: half of it.
  EXPECT_DOUBLE_EQ(d.Amount, 4500);
  EXPECT_DOUBLE_EQ(f.Received(f.mary, TIT_INCOME), 4500);
}

TEST(TrustDistribution, OptimizedIncomeAndTheTextSearchOfTheDistributedTypes) {
  struct Case {
    const char* name;
    double optVal;
    double ordinary, business;
  } cases[] = {
      // "1" is found in "10": the ordinary dividends go out in the grossed-up pass (1,150 / 1.15
      // = 1,000 wanted, 800 in the pool); the optimized lists hold no business income.
      {"grossed-up pass", 1150, 800, 0},
      // Exactly 10: no grossed-up pass; the reversed list still runs for the 1,000 left.
      {"no grossed-up pass at 10", 10, 800, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DistributionFixture f("10");
    f.Pool("ORDIND_P", 800);
    f.Pool("BUSINC_PC", 1000);
    f.Benef(f.fx.Paul, 0, 1000);
    f.autoWD->OptimizedIncomeFromYears.PutVal(f.fx.Paul->ID, 2024);
    f.autoWD->SetOptimizedIcomeValByPartyYear(kYear, f.fx.Paul->ID, k.optVal);
    f.Distribution().Run();
    EXPECT_DOUBLE_EQ(f.Received(f.paul, TIT_ORDINDIV), k.ordinary);
    EXPECT_DOUBLE_EQ(f.Received(f.paul, TIT_BUSINCOME), k.business);
  }
}

TEST(TrustDistribution, NothingOutsideTheAutomaticYearsOrForAnEstateOutsideItsTaxableYears) {
  struct Case {
    const char* name;
    std::int32_t from, to;
    bool estate;
  } cases[] = {{"before the first year", 2026, 2030, false}, {"after the last", 2020, 2024, false},
               {"a graduated-rate estate", 2024, 2030, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DistributionFixture f("0");
    f.autoWD->AutoYearFrom = k.from;
    f.autoWD->AutoYearTo = k.to;
    if (k.estate) {
      f.trust->SetTrClass(TRCLS_TESTAMENTARY);
      f.trust->fBirthday = EncodeDate(2023, 5, 1);
    }
    f.Pool("ELIGD_P", 400);
    f.Benef(f.fx.Paul, 0, 300);
    TaxableYearsRun run(false);
    f.Distribution().Run();
    EXPECT_EQ(f.Received(f.paul, TIT_ELIGDIV), 0);
  }
}

TEST(TrustDistribution, ATrustWhoseIncomeGoesToItsSettlorsServesEachFromItsOwnPools) {
  DistributionFixture f("0,8");
  f.trust->SetTrClass(TRCLS_INTERVIVOSIRREVOCABLE);
  f.trust->SetTrType(TRTYPE_JOINTSPOUSAL);
  ASSERT_TRUE(f.trust->IncomeAllocatedToSettlor());
  f.Pool("ELIGD_P", 1000);
  f.Pool("QSB_P", 600);
  TBalance& b = *f.fx.Model->Balance;
  b.FindOrAdd(MakeSettlorAccount(TIT_ELIGDIV, f.trust->ID))->FindOrAdd(kYear)->SetVal(f.fx.Paul->ID, 100);
  b.FindOrAdd(MakeSettlorAccount(TIT_ELIGDIV, f.trust->ID))->FindOrAdd(kYear)->SetVal(f.fx.Mary->ID, 50);
  f.Benef(f.fx.Paul, 0, 1000);
  f.Benef(f.fx.Mary, 0, 1000);
  f.Distribution().Run();
  // Paul at ratio 0.5 of the fixed amounts: half of his own 100, then half of the shared 600.
  EXPECT_DOUBLE_EQ(f.Received(f.paul, TIT_ELIGDIV), 50);
  EXPECT_DOUBLE_EQ(f.Received(f.paul, TIT_QSBSHARES), 300);
  // Mary at ratio 1: all of her own 50, and what is left of the shared pool.
  EXPECT_DOUBLE_EQ(f.Received(f.mary, TIT_ELIGDIV), 50);
  EXPECT_DOUBLE_EQ(f.Received(f.mary, TIT_QSBSHARES), 300);
}

TEST(TrustDistribution, AnEstatesAmountInTheMonthsAfterItsGraduatedPeriod) {
  DistributionFixture f("0");
  f.trust->SetTrClass(TRCLS_TESTAMENTARY);
  f.trust->fBirthday = EncodeDate(2022, 5, 10);  // 36 months end in May 2025
  f.Benef(f.fx.Paul, 0, 5000);
  f.autoWD->SetValByPartyYear(kYear - 1, f.fx.Paul->UID, 1000);
  auto* dist = f.fx.Model->GQTrustGetAlloc(f.trust);
  ASSERT_NE(dist, nullptr);
  dist->GetAllocItem(TIT_CASH)->SinglePayments.PutVal(std::int32_t(EncodeDate(2025, 2, 28)), 300);
  struct Case {
    const char* name;
    TDateTime end;
    double amount;
  } cases[] = {
      // last year's amount less the cash paid from 1 January to the period's end
      {"the year after the period", EncodeDate(2025, 12, 31), 700},
      {"a later year", EncodeDate(2026, 12, 31), 5000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    f.trust->EndOfCalcYear = k.end;
    EXPECT_DOUBLE_EQ(f.Distribution().BenefAmountForYear(f.fx.Paul), k.amount);
  }
}

TEST(TrustDistribution, ReduceBothByTheirMinimum) {
  struct Case {
    double a, b, a2, b2;
  } cases[] = {{5, 3, 2, 0}, {3, 5, 0, 2}, {4, 4, 0, 0}, {-1, 4, 0, 5}};
  for (const Case& k : cases) {
    double a = k.a, b = k.b;
    ReduceBothByMin(a, b);
    EXPECT_EQ(a, k.a2) << k.a << "," << k.b;
    EXPECT_EQ(b, k.b2) << k.a << "," << k.b;
  }
}

}  // namespace
}  // namespace zqtest
