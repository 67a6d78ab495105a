// The disability savings plan: contribution limit, grants, bonds, thresholds, repayments, the
// lifetime-payment formula, visibility, settings and the family income.
#include <gtest/gtest.h>

#include <cmath>

#include "items/core/ZQFnBalance.h"
#include "items/more/ZQFnRDSP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/RecalcFakes.h"
#include "tests/items/more/MoreFixture.h"

namespace {

using namespace zq;
namespace m = zqtest::more;

// Checks the disability savings plan one calculation at a time: each test takes a plan from
// NewPlan, fills the yearly lists or child pays a step reads, calls that step directly and
// compares the lists or pays it leaves. Incomes, contributions, grants and bonds are kept by year,
// and the income that decides a year's grant or bond is the one from two years before. Later tests
// take the settings through text, refresh the family income with a fake engine, and make sure that
// an incomplete plan is refused. The plans of one test share the same Kid, so a change to Kid
// reaches them all.
class RDSPTest : public zqtest::MoreFixture {
protected:
  // Kid's plan (Kid is disabled, 14 in 2024, 49 in 2059), from 2020 to Kid's life expectancy.
  TRDSP* NewPlan() {
    fx.Kid->fDisabled = true;
    auto* r = Make<TRDSP>(m::kRDSP, fx.Kid);
    r->Beneficiary = fx.Kid;
    r->SetdtStart(EncodeDate(2020, 1, 1));
    r->SetdtEnd(fx.Kid->LifeExp);
    // Starting in the current year leaves no unused room from earlier years; tests about carried
    // room set an earlier year.
    r->DisabilityStartYear = 2024;
    return r;
  }
};

TEST_F(RDSPTest, ContributionsStopAtTheLifetimeLimitTransfersInIncluded) {
  TRDSP* r = NewPlan();
  ASSERT_NE(r->ContribPnl, nullptr);
  ASSERT_NE(r->TransIn, nullptr);
  r->DisabilityStartYear = 2020;
  // 190000 already paid leaves 10000 of the 200000 limit: 8000 goes to 2025 and the last 2000 to
  // 2026.
  r->PastContrib.PutVal(2023, 190000);
  fx.AddPay(r->ContribPnl, 2025, 8000);
  fx.AddPay(r->ContribPnl, 2026, 5000);
  fx.AddPay(r->ContribPnl, 2027, 5000);
  fx.AddPay(r->TransIn, 2026, 3000);
  fx.AddPay(r->TransIn, 2028, 3000);
  TIndDblList byDate;
  // CalcCon cuts the pays in place and also fills byDate, keyed by whole day number.
  r->CalcCon(byDate);
  EXPECT_DOUBLE_EQ(Nom(r->ContribPnl, 2025), 8000);
  EXPECT_DOUBLE_EQ(Nom(r->ContribPnl, 2026), 2000);  // the rest up to 200000
  // In 2026 the contribution is served before the transfer, so the 2000 left goes to it and the
  // transfer gets nothing.
  EXPECT_DOUBLE_EQ(Nom(r->TransIn, 2026), 0);
  EXPECT_DOUBLE_EQ(Nom(r->ContribPnl, 2027), 0);
  EXPECT_DOUBLE_EQ(Nom(r->TransIn, 2028), 0);
  // Yearly contributions are dated at the end of month "Month" (default January).
  EXPECT_DOUBLE_EQ(byDate.GetVal(std::int32_t(EncodeDate(2025, 1, 31))), 8000);
  EXPECT_EQ(r->ContribPnl->PayByYear(2025)->Get(0)->Party, fx.Kid);
}

TEST_F(RDSPTest, TheLifetimePaymentDivisorIsThreeFromEighty) {
  TRDSP* r = NewPlan();
  EXPECT_DOUBLE_EQ(r->Rule80WDValue(80, 3000), 1000);
  EXPECT_DOUBLE_EQ(r->Rule80WDValue(85, 3000), 1000);
  // Below 80 the divisor grows by one for each year: 3 + (80 - 79) = 4, and at 60 it is 3 + 20 =
  // 23.
  EXPECT_DOUBLE_EQ(r->Rule80WDValue(79, 4000), 1000);
  EXPECT_DOUBLE_EQ(r->Rule80WDValue(60, 23000), 1000);
}

TEST_F(RDSPTest, GrantsMatchContributionsByIncomeTierAndCarryUnusedRoom) {
  struct Case {
    const char* name;
    std::int32_t startYear;
    double income2022;
    double grant2024;
  } cases[] = {
      {"low income: 500 at 300 %, 1000 at 200 %", 2024, 30000, 3500},
      {"low income with 2023's unused 100 % room", 2023, 30000, 4000},
      {"higher income: 1000 at 100 %", 2024, 200000, 1000},
      {"income of 0 this year counts as low", 2024, 0, 3500},
  };
  // All cases contribute 2000 in 2024. At low income, 500 x 3 + 1000 x 2 = 3500 uses 1500 of it;
  // the other 500 earns something only when 2023's room is open, at 100 percent, which makes 4000.
  // At high income the match stops at 1000.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new plan for each case keeps the grants of one case from using up the lifetime room of the
    // next.
    TRDSP* r = NewPlan();
    r->DisabilityStartYear = c.startYear;
    r->FamilyNetInc.PutVal(2022, c.income2022);
    r->PastContrib.PutVal(2024, 2000);
    r->CalcCDSG();
    EXPECT_DOUBLE_EQ(r->GrantReceiv.GetVal(2024), c.grant2024);
    // The remaining room starts from 70000 and falls by what was received.
    EXPECT_DOUBLE_EQ(r->RemGrant.GetVal(2024), 70000 - c.grant2024);
  }
  // A hand entry above what is available is cut, and the cut value is stored back.
  TRDSP* r = NewPlan();
  r->FamilyNetInc.PutVal(2022, 30000);
  // No contribution is entered here, so the cut to 3500 comes from the year's grant room and not
  // from a match.
  r->ManGrantReceiv.PutVal(2024, 9000);
  r->CalcCDSG();
  EXPECT_DOUBLE_EQ(r->GrantReceiv.GetVal(2024), 3500);
  EXPECT_DOUBLE_EQ(r->ManGrantReceiv.GetVal(2024), 3500);
}

TEST_F(RDSPTest, TheLifetimeGrantLimitHoldsOverProjectedYears) {
  TRDSP* r = NewPlan();
  // The incomes are stored two years back, 2021 to 2057, so that every year from 2023 to 2059
  // finds a low one.
  for (int y = 2023; y <= 2059; ++y) r->FamilyNetInc.PutVal(y - 2, 30000);
  for (int y = 2025; y <= 2059; ++y) fx.AddPay(r->ContribPnl, y, 1500);  // 3500 a year
  r->CalcCDSG();
  double total = 0;
  for (int y = 2024; y <= 2059; ++y) total += r->GrantReceiv.GetVal(y);
  // At 3500 a year, 20 years would use up the 70000, and contributions run for 35, so the limit
  // has to stop the rest.
  EXPECT_DOUBLE_EQ(total, 70000);
  EXPECT_DOUBLE_EQ(r->RemGrant.GetVal(2059), 0);
  // Kid is 49 in 2059, the last year that can receive a grant.
  EXPECT_DOUBLE_EQ(r->GrantReceiv.GetVal(2060), 0);  // after the last grant year
}

TEST_F(RDSPTest, BondsFollowTheFamilyIncome) {
  struct Case {
    const char* name;
    std::int32_t startYear;
    double income;
    double bond2024;
  } cases[] = {{"below the full-bond threshold", 2024, 20000, 1000},
               {"half way", 2024, (34863.0 + 53359.0) / 2, 500},
               {"from the no-bond threshold", 2024, 53359, 0},
               {"2023's unused full bond carried", 2023, 20000, 2000}};
  // Between the thresholds the bond falls in a straight line: (53359 - 44111) / (53359 - 34863) x
  // 1000 = 500. The last case adds 2023's full 1000 to 2024's own 1000.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRDSP* r = NewPlan();
    r->DisabilityStartYear = c.startYear;
    // The 2021 income decides the bond of 2023 and the 2022 income that of 2024, so both are
    // needed for the carried case.
    r->FamilyNetInc.PutVal(2021, c.income);
    r->FamilyNetInc.PutVal(2022, c.income);
    r->ManBondReceiv.PutVal(2023, 0);  // nothing received in 2023
    r->CalcCDSB();
    EXPECT_NEAR(r->BondReceiv.GetVal(2024), c.bond2024, 1e-9);
  }
  TRDSP* r = NewPlan();  // an income of 0 in a past year gives no bond
  r->DisabilityStartYear = 2023;
  r->CalcCDSB();
  // An income without an entry reads 0, and in a past year that gives no entitlement, while the
  // grant test treats 0 as low for the current year.
  EXPECT_DOUBLE_EQ(r->BondAnnEntitl.GetVal(2023), 0);
}

TEST_F(RDSPTest, ThresholdsComeFromTheTableAndTheGovernmentSeries) {
  struct Case {
    std::int32_t year;
    TRDSPThresholds t;
  } cases[] = {{2008, {75770, 21287, 37885}}, {2015, {89402, 26019, 44701}}, {2005, {75770, 21287, 37885}},
               {2024, {106717, 34863, 53359}}};
  // 2005 lies before the first fixed year and takes the values of 2008. 2015 still has fixed
  // values of its own, and 2024 is the base for the years between.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    const TRDSPThresholds t = TRDSP::Thresholds(fx.Model.get(), c.year);
    EXPECT_DOUBLE_EQ(t.Grant, c.t.Grant);
    EXPECT_DOUBLE_EQ(t.BondLow, c.t.BondLow);
    EXPECT_DOUBLE_EQ(t.BondHigh, c.t.BondHigh);
  }
  // Between the fixed years and 2024 the base is taken back by the government series.
  for (int y = 2015; y <= 2024; ++y) fx.Model->GovInflRate().SetValueByYear(y, 0.02);
  // One step back from 2024 divides by 1.02 once; 2016 is eight steps back and divides by 1.02^8.
  EXPECT_NEAR(TRDSP::Thresholds(fx.Model.get(), 2023).Grant, 106717 / 1.02, 1e-6);
  EXPECT_NEAR(TRDSP::Thresholds(fx.Model.get(), 2016).BondLow, 34863 / std::pow(1.02, 8), 1e-6);
}

TEST_F(RDSPTest, RepaymentsAreBoundedByTheTenYearGrantsAndBonds) {
  TRDSP* r = NewPlan();
  fx.AddPay(r->Ownership, 2024, 20000, {{fx.Kid, 100}});
  r->GrantReceiv.PutVal(2024, 5000);
  r->BondReceiv.PutVal(2024, 3000);
  r->GrantReceiv.PutVal(2013, 9999);  // eleven years back: outside the ten years
  // 5000 + 3000 = 8000; the 9999 of 2013 is left out.
  EXPECT_DOUBLE_EQ(r->GetLast10YearsGrandAndBond(2024), 8000);
  fx.AddPay(r->RetWD2, 2024, 100);
  r->PreviousESDC = 500;
  // Three times the payment of 100 plus the 500 carried in PreviousESDC gives 800, which is below
  // the bound of 8000.
  EXPECT_DOUBLE_EQ(r->CalcRepaymentsVal(2024, false, true), 800);
  EXPECT_DOUBLE_EQ(Nom(r->ESDC, 2024), 800);
  EXPECT_EQ(r->ESDC->PayByYear(2024)->Get(0)->Party, fx.Kid);
  r->PreviousESDC = 9000;
  // 9000 + 300 = 9300 is cut to the 8000 of grants and bonds received in the ten years.
  EXPECT_DOUBLE_EQ(r->CalcRepaymentsVal(2024, false, true), 8000);
  // A specified plan owes nothing while grants, bonds and growth stay at or below 10000.
  r->SDSP = true;
  r->PreviousESDC = 500;
  // 8000 of grants and bonds + 2000 of growth is exactly 10000, which still owes nothing; one more
  // makes 10001 and the repayment returns.
  r->TotalReturn = 2000;
  EXPECT_DOUBLE_EQ(r->CalcRepaymentsVal(2024, false, true), 0);
  r->TotalReturn = 2001;
  EXPECT_DOUBLE_EQ(r->CalcRepaymentsVal(2024, false, true), 500);  // its payments are not counted
}

TEST_F(RDSPTest, ContributionsAndPaymentsShowByAgeAndCertification) {
  TRDSP* r = NewPlan();
  EXPECT_TRUE(r->IsContribVisible());
  EXPECT_TRUE(r->IsDAPVisible());
  r->SDSP = true;
  r->CertYear = 2024;
  // Certified in the current year, a specified plan hides contributions; with certification still
  // to come, in 2025, they show.
  EXPECT_FALSE(r->IsContribVisible());
  r->CertYear = 2025;
  EXPECT_TRUE(r->IsContribVisible());
  // Kid is now 64 in the current year, too old for the assistance payments to show.
  fx.Kid->fBirthday = EncodeDate(1960, 5, 1);
  EXPECT_FALSE(r->IsDAPVisible());
  // Without a beneficiary both questions answer false and nothing is dereferenced.
  r->Beneficiary = nullptr;
  EXPECT_FALSE(r->IsContribVisible());
  EXPECT_FALSE(r->IsDAPVisible());
}

TEST_F(RDSPTest, SettingsRoundTripAndDamagedTextsReadDefaults) {
  TRDSP* r = NewPlan();
  r->SDSP = true;
  r->CertYear = 2030;
  r->PreviousESDC = 12.5;
  r->FamilyNetInc.PutVal(2022, 30000);
  r->ManGrantReceiv.PutVal(2023, 100);
  r->EncodeSpecProps();
  auto* copy = Make<TRDSP>(m::kRDSP, fx.Kid);
  // The copy gets nothing but the settings text, so each value compared below has passed through
  // encoding and decoding.
  copy->SpecProps().Assign(r->SpecProps());
  copy->DecodeSpecProps();
  EXPECT_EQ(copy->Beneficiary, fx.Kid);
  EXPECT_EQ(TModelData::RDSPBeneficiary(copy), fx.Kid);
  EXPECT_TRUE(copy->SDSP);
  EXPECT_EQ(copy->CertYear, 2030);
  EXPECT_DOUBLE_EQ(copy->PreviousESDC, 12.5);
  EXPECT_DOUBLE_EQ(copy->FamilyNetInc.GetVal(2022), 30000);
  EXPECT_DOUBLE_EQ(copy->ManGrantReceiv.GetVal(2023), 100);
  // The texts cover a word, a number too large for a double, empty pairs and a pair with an
  // unreadable value. The copy holds good values at the first round, so the defaults show that
  // decoding resets fields and does not leave them as they were.
  for (const char* bad : {"abc", "1e999", ":,:", "2022:x,,"}) {
    SCOPED_TRACE(bad);
    for (const char* k : {"BENID", "DISSY", "SDSP", "CERTY", "PRESDC", "FAMNETINC", "GRREC", "NORETF"})
      copy->SpecProps().SetValue(k, bad);
    copy->DecodeSpecProps();
    EXPECT_EQ(copy->Beneficiary, nullptr);
    EXPECT_EQ(copy->DisabilityStartYear, 2008);
    EXPECT_FALSE(copy->SDSP);
    EXPECT_DOUBLE_EQ(copy->PreviousESDC, 0);
  }
}

TEST_F(RDSPTest, ASaveRecordsTheYearsContributionOnlyWhenThePlanTakesIt) {
  // Under 60 the current year's contribution is kept as made.
  TRDSP* young = NewPlan();
  fx.AddPay(young->ContribPnl, 2024, 4922);
  young->EncodeSpecProps();
  // Encoding copies the current year's contribution from ContribPnl into PastContrib.
  EXPECT_DOUBLE_EQ(young->PastContrib.GetVal(2024), 4922);
  // From 60 on the projection drops it; a save before the projection records none, so the save
  // after it reads the same.
  TRDSP* old = NewPlan();
  // Both plans share Kid, so the birthday changes after the young plan has been checked.
  fx.Kid->fBirthday = EncodeDate(1960, 5, 1);
  fx.AddPay(old->ContribPnl, 2024, 4922);
  old->EncodeSpecProps();
  EXPECT_DOUBLE_EQ(old->PastContrib.GetVal(2024), 0);
  TIndDblList byDate;
  old->CalcCon(byDate);
  // The projection removes the pay altogether; it does not leave one with 0.
  EXPECT_EQ(old->ContribPnl->PayByYear(2024), nullptr);
  old->EncodeSpecProps();
  EXPECT_DOUBLE_EQ(old->PastContrib.GetVal(2024), 0);
}

TEST_F(RDSPTest, TheFamilyIncomeIsTheParentsUntil17ThenTheBeneficiarysOwn) {
  TRDSP* r = NewPlan();
  r->BalCalcYear = 2030;  // within a balance pass: no refresh by recalculation
  fx.Model->Balance->SummOrAdd("TI1_NI", 2025, fx.Paul->ID, 40000);
  fx.Model->Balance->SummOrAdd("TI1_NI", 2025, fx.Mary->ID, 30000);
  fx.Model->Balance->SummOrAdd("TI1_NI", 2025, fx.Kid->ID, 500);
  fx.Model->Balance->SummOrAdd("TI1_NI", 2028, fx.Paul->ID, 40000);
  fx.Model->Balance->SummOrAdd("TI1_NI", 2028, fx.Kid->ID, 9000);  // Kid is 18
  r->FamilyNetInc.PutVal(2020, 123);  // a past year keeps its stored income
  r->PopulateNetFamilyIncome();
  // Kid is 15 in 2025: 40000 + 30000 from the parents, without Kid's own 500.
  EXPECT_DOUBLE_EQ(r->FamilyNetInc.GetVal(2025), 70000);
  // At 18 Kid's 9000 stands alone, and Paul's 40000 no longer counts.
  EXPECT_DOUBLE_EQ(r->FamilyNetInc.GetVal(2028), 9000);
  EXPECT_DOUBLE_EQ(r->FamilyNetInc.GetVal(2020), 123);
  // BalCalcYear is 2030, so no entry is made for the year after it.
  EXPECT_FALSE(r->FamilyNetInc.ValueExists(2031));
}

TEST_F(RDSPTest, AnOldBalanceIsRecalculatedOnceAndTheRecordIsLoweredOnEveryPath) {
  TRDSP* r = NewPlan();
  zqtest::FakeEngine engine;
  // The guards replace the real engine until the test ends; engine is declared first because the
  // seam uses its table and must be gone before it.
  TEngineCallsGuard seam{engine.Table()};
  TRecalcCallsGuard quiet{zqtest::QuietRecalcCalls()};
  // The callback sees the record raised during the run and then throws, so the checks below prove
  // that it is lowered on the failing path too.
  engine.Run = [&](TModelData* md, const std::string&) {
    EXPECT_TRUE(md->DoingBalanceCalcForRDSP.Act);
    throw Exception("engine failed");
  };
  EXPECT_THROW(r->PopulateNetFamilyIncome(), Exception);
  EXPECT_FALSE(fx.Model->DoingBalanceCalcForRDSP.Act);
  // A failed run leaves LastCalc at 0, so the next call tries again.
  EXPECT_EQ(r->LastCalc, 0);

  engine.Run = [&](TModelData* md, const std::string&) { md->Balance->SummOrAdd("TI1_NI", 2026, fx.Kid->ID, 0); };
  r->PopulateNetFamilyIncome();
  // The failed run counts as well, so this is one run for each call so far.
  EXPECT_EQ(engine.Calls.size(), 2u);
  EXPECT_FALSE(fx.Model->DoingBalanceCalcForRDSP.Act);
  fx.Model->DoingBalanceCalc.Act = true;  // inside another recalculation: no second run
  // LastCalc goes back to 0 so that the balance looks old again; what holds back a third run is
  // then the raised DoingBalanceCalc record.
  r->LastCalc = 0;
  r->PopulateNetFamilyIncome();
  EXPECT_EQ(engine.Calls.size(), 2u);
  fx.Model->DoingBalanceCalc.Act = false;
}

}  // namespace

// A plan read without its lifetime payments or its taxable-transfer child (a damaged file) is
// refused with a clear error before anything changes.
TEST_F(RDSPTest, APlanWithoutItsPaymentChildrenIsRefusedUnchanged) {
  // Round 0 takes away RetWD and round 1 TaxTransfer, each from a complete new plan, so each child
  // is shown to be required by itself.
  for (int missing : {0, 1}) {
    SCOPED_TRACE(missing);
    TRDSP* r = NewPlan();
    fx.AddPay(r->ContribPnl, 2025, 8000);
    (missing == 0 ? r->RetWD : r->TaxTransfer) = nullptr;
    const TDateTime end = r->dtEnd();
    EXPECT_THROW(r->ApplyRate(), Exception);
    // ApplyRate has to check for both children before it moves the end date or cuts a
    // contribution; a later check would leave the plan half projected.
    EXPECT_EQ(r->dtEnd(), end);
    EXPECT_DOUBLE_EQ(Nom(r->ContribPnl, 2025), 8000);
  }
}
