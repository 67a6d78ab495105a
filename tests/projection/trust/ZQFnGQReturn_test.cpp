// The trust return of one year on a one-trust plan: lines are seeded, one step or a short run of
// steps runs, and the lines it writes are read back.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Config.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/corporate/ZQFnCorpPension.h"
#include "items/corporate/ZQFnPCShares.h"
#include "items/more/ZQFnPartInt.h"
#include "items/more/ZQFnTrustItems.h"
#include "projection/trust/ZQFnGQReturn.h"
#include "tests/common/ChartFixture.h"
#include "tests/projection/trust/TrustTestKit.h"

namespace zqtest {
namespace {

using namespace zq;

constexpr std::int32_t kYear = 2025;

// The raw model pointer in c ties it to fx, which must stay declared first. The guard puts the
// plan date on 1 January 2025 for the fixture's life; a test that needs another date declares its
// own guard after the fixture, so that the inner one ends first. The trust's calculation year
// closes on 31 December unless a test moves it.
struct ReturnFixture {
  PlanFixture fx{PROD_GQ};
  TCurDateGuard today{std::int32_t(EncodeDate(kYear, 1, 1))};
  TrustRunContext c{fx.Model.get()};
  TTrust* trust = nullptr;

  explicit ReturnFixture(std::int32_t Year = kYear) {
    trust = fx.Trust;
    trust->fBirthday = EncodeDate(2000, 1, 1);
    trust->EndOfCalcYear = EncodeDate(Year, 12, 31);
    c.YearCalc = Year;
    c.SetCurrentTrust(trust);
  }
  // A new TGqReturn is made for each access, so a seed, the step under test and the reading share
  // their figures only through the context c.
  TGqReturn r() { return TGqReturn(c); }
  void Seed(TAcNum Line, double v) { r().Set(Line, v); }
  // Writes by account name straight into the model's balance, for the context's year and this
  // trust, adding the account or the year if it is absent.
  void SeedN(const std::string& Name, double v) { fx.Model->Balance->FindOrAdd(Name)->FindOrAdd(c.YearCalc)->SetVal(trust->ID, v); }
  double L(TAcNum Line) { return r().L(Line); }
  double N(const std::string& Name) { return r().N(Name); }
};

TEST(TrustReturnIncome, FeesOfTheFirstYearAndTheTrusteeFeeWithoutValue) {
  // The fee on all portfolios, flat 1 % of 120,000 (1,200 a year), in the first projected year
  // from October.
  ReturnFixture f;
  // These three guards stay in force to the end of the test, so the second fixture runs under the
  // same fee settings; it differs in giving no portfolio value.
  TCurrentGuard<bool> all(PortFeeApplyAll, true);
  TCurrentGuard<bool> flat(PortFeeFlat, true);
  TCurrentGuard<std::string> brackets(PortFeeBrackets, std::string("0:1"));
  f.c.ValRec->FYearNow = kYear;
  f.c.ValRec->dtfNow = EncodeDate(kYear, 10, 15);
  f.c.ValRec->Y.POW = 120000;
  f.Seed(anE1, 50);
  GqFees(f.c, true);
  // October counts as a whole month although the date is the 15th: 1,200 x 3 / 12 = 300. Taking
  // off the seeded 50 shows that the fee is added to the line and does not replace it.
  EXPECT_NEAR(f.L(anE1) - 50, 300, 1e-9) << "1,200 a year from October";

  // A trustee fee rate without a corporate-value item posts nothing but still writes its lines.
  ReturnFixture g;
  g.SeedN("TRFEE_PR", 0.01);
  g.Seed(anE1, 50);
  GqFees(g.c, true);
  EXPECT_EQ(g.L(anE1), 50);
  EXPECT_EQ(g.N("E1_E_FEE"), 0);
  // Asks for the trust's entry itself, since a value of 0 alone need not tell a posted zero from a
  // line that was never written.
  EXPECT_TRUE(g.c.Lines.Date(anT24) && g.c.Lines.Date(anT24)->Find(g.trust->ID));
}

TEST(TrustReturnIncome, PromissoryNoteInterestAndPortfolioIncome) {
  ReturnFixture f;
  f.trust->PromNoteRate = 5;
  // The note balance is seeded in the year before, because the year's interest is worked out on
  // what was owed when it opened.
  f.fx.Model->Balance->FindOrAdd("L1_PN")->FindOrAdd(kYear - 1)->SetVal(f.trust->ID, 2000);
  f.SeedN("E1_JP_AC", 30);
  GqPromissoryNotes(f.c, true);
  const double i = f.c.ValRec->Y.IntForPN;
  // The interest is taken from the record the step filled, and only a positive amount counts;
  // otherwise E1 holds just the 30 of E1_JP_AC.
  EXPECT_EQ(f.L(anE1), 30 + (i > 0 ? i : 0));
  EXPECT_EQ(f.L(anE1_JP), 30);

  TPValYRec& Y = f.c.ValRec->Y;
  // The four amounts add up to 100, which is all that I1 receives. The 5 already in I_PF shows in
  // I1_PF alone, hence 105 there.
  Y.PI = 10, Y.PD = 20, Y.CashCG = 30, Y.ROC = 40;
  f.SeedN("I_PF", 5);
  GqPortfolioIncome(f.c, true);
  EXPECT_EQ(f.L(anI1), 100);
  EXPECT_EQ(f.L(anI1_PF), 105);
  EXPECT_EQ(f.L(anI1_PF_I_C), 30);
  EXPECT_EQ(f.L(anI1_PF_I_R), 40);
}

TEST(TrustReturnIncome, PensionContributionsOfTheTrustAsEmployer) {
  ReturnFixture f;
  AddCorpPensionEntries(*f.fx.Chart);
  TFinItem* plan = MakeTrustItem(f.fx, corppension::kDPSP, f.trust);
  ASSERT_NE(ItemAs<TRJPPContrib>(plan), nullptr);
  TPay* p = plan->CreatePay(kYear, 500, f.trust->ID, "");
  ASSERT_NE(p, nullptr);
  f.c.lDPSP.Add(plan);
  GqPensionContributions(f.c, false);  // the second run posts the pay as it stands
  EXPECT_GT(p->Val(), 0);
  // Compared with the pay's own value, read after the step, and not with the 500 it was created
  // from.
  EXPECT_EQ(f.L(anE1), p->Val());
  EXPECT_EQ(f.L(anE1_E_CORP_BPL), p->Val());
  // A plan the trust does not own posts nothing.
  ReturnFixture g;
  AddCorpPensionEntries(*g.fx.Chart);
  TFinItem* other = MakeTrustItem(g.fx, corppension::kDPSP, g.fx.Corp);
  other->CreatePay(kYear, 500, g.fx.Corp->ID, "");
  g.c.lDPSP.Add(other);
  GqPensionContributions(g.c, false);
  EXPECT_EQ(g.L(anE1), 0);
}

TEST(TrustReturnPools, FishingLossesAndTheListedPropertyIncome) {
  // T20 holds a loss of 500. A T08 loss of 300 lies within it and gives 0; one of 800 goes beyond
  // it and gives 500, the size of the T20 loss and not the 800; a positive T08 gives 0.
  struct Case {
    double t08, av;
  } cases[] = {{-300, 0}, {-800, 500}, {200, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.t08);
    ReturnFixture f;
    f.Seed(anT20, -500);
    f.Seed(anT08, k.t08);
    GqLossPoolsAndTaxableIncome(f.c, true);
    EXPECT_EQ(f.N("AV_FSHLOSS1"), k.av);
  }
  // In the plan year the income is annualised from the record's current month: July gives 12 / 6.
  ReturnFixture f;
  TCurDateGuard july(std::int32_t(EncodeDate(kYear, 7, 10)));
  f.c.ValRec->dtfNow = EncodeDate(kYear, 7, 10);
  f.Seed(anI1_XA_TI, 600);
  f.SeedN("T19", 2000);
  GqPersonalPropertyLossPool(f.c, true);
  // July to December are six months, so 600 becomes 600 x 12 / 6 = 1,200, and 2,000 - 1,200 leaves
  // 800.
  EXPECT_EQ(f.N("CRDUSE_LPLOSS"), 800);
}

TEST(TrustReturnGains, DeemedDispositionEvery21Years) {
  // The date repeats in steps of 21 years both ways: 2030 also gives 2009 and 2051. One step back
  // from 2021 is 2000, the year of the fixture's fBirthday, and that year is not shown.
  struct Case {
    int deemDisp;
    std::set<int> years;
  } cases[] = {{2021, {2021, 2042, 2063}}, {2030, {2009, 2030, 2051}}, {0, {}}};  // 0: no date
  for (const Case& k : cases) {
    SCOPED_TRACE(k.deemDisp);
    std::set<int> shown;
    for (int y = 1990; y <= 2070; ++y) {
      // The year goes in through the constructor, which sets both YearCalc and the year's end, so
      // each year needs its own fixture.
      ReturnFixture f(y);
      f.trust->fDeemDisp = k.deemDisp ? EncodeDate(k.deemDisp, 6, 30) : 0;
      if (GqDeemedDispositionShown(f.c)) shown.insert(y);
    }
    EXPECT_EQ(shown, k.years);
  }
}

TEST(TrustReturnGains, OneHalfGainsAndTheAccountsOf2024) {
  struct Case {
    int year;
    double half;
  } cases[] = {{2024, 1000}, {2025, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.year);
    ReturnFixture f(k.year);
    f.SeedN("T1s3ACRD", 1000);
    f.SeedN("T1s1Pos", 4000);
    GqCapitalGains(f.c, true);
    EXPECT_EQ(f.c.ValRec->P.T1s20_50, k.half);
    EXPECT_EQ(f.L(anT1s20), 4000);
    const double rate = f.fx.Model->GetCGRATE(k.year);
    // In 2024 the 1,000 counts at one half and the other 3,000 at the year's rate: 3,000 x rate +
    // 500. In 2025 the same seed has no effect and the full 4,000 takes the rate.
    EXPECT_NEAR(f.L(anT1s21), rate * (4000 - k.half) + 0.5 * k.half, 1e-9);
    if (k.year != 2024) { EXPECT_EQ(f.c.ValRec->P.CAPDIV50Proc, 0); }
  }
}

TEST(TrustReturnDesignations, WithoutBeneficiariesAndWithANonResidentOne) {
  ReturnFixture f;
  f.SeedN("T8s2pr", 1000);
  GqDesignations(f.c, true);
  for (TAcNum l : {anT9s921c3, anT9s923c3, anT9s926c3, anT9s949c3, anT9s928c0, anT9s928c1, anT9s928c3}) EXPECT_EQ(f.L(l), 0);
  // With nothing designated to a beneficiary, the seeded 1,000 passes through T8s18 and T8s22
  // uncut.
  EXPECT_EQ(f.L(anT8s22), f.L(anT8s18));
  EXPECT_EQ(f.L(anT8s18), 1000);

  // A principal beneficiary living abroad is resident by status and non-resident by residence.
  ReturnFixture g;
  AddTrustEntries(*g.fx.Chart);
  g.fx.Paul->NonResident = true;
  auto* b = ItemAs<TIncomeTrBenef>(MakeTrustItem(g.fx, trusts::kIncomeBenef, g.trust, g.fx.Paul));
  ASSERT_NE(b, nullptr);
  TTrBenefAllocation* a = b->GetAllocItem(TIT_INCOME);
  ASSERT_NE(a, nullptr);
  a->SetPayValByYear(g.trust->EndOfCalcYear, 700, g.trust);
  GqDesignations(g.c, true);
  // The 700 stands whole in both columns and is not split between them, because the two tests of
  // residence do not exclude each other.
  EXPECT_EQ(g.L(anT9s926c0), 700);
  EXPECT_EQ(g.L(anT9s926c1), 700);
}

TEST(TrustReturnDesignations, TheDesignationIsCutToTheIncome) {
  ReturnFixture f;
  f.Seed(anT06, 1000);  // T20 of 1,000
  f.Seed(anT24, 500);
  f.SeedN("T25pr", 800);
  // T24 and T25pr together ask for 500 + 800 = 1,300 against an income of 1,000. T24 keeps its 500
  // and T25 is cut to the 500 that remain, so T42 ends at 0 and not below.
  GqDesignations(f.c, true);
  EXPECT_EQ(f.L(anT20), 1000);
  EXPECT_EQ(f.L(anT41), 1000);
  EXPECT_EQ(f.L(anT42), 0);
  EXPECT_EQ(f.L(anT25), 500);
  // Must follow the designations: the amount carried is what they could not use, 800 - 500 = 300.
  GqLossPoolsAndTaxableIncome(f.c, true);
  EXPECT_EQ(f.N("AV_NCAPLOSS1"), 300) << "the designation left over is carried";
}

TEST(TrustReturnFederal, TopRateDonationsAndPoliticalCredit) {
  ReturnFixture f;
  f.Seed(anT56, 10000);
  GqFederalTax(f.c, true);
  EXPECT_NEAR(f.L(anT11s10), 3300, 1e-9);

  ReturnFixture g;
  g.trust->HasDisabledBenefs = true;  // taxed at graduated rates
  g.Seed(anT56, 50000);
  g.Seed(anT50, 50000);
  g.SeedN("AV_REGDON1", 1000);
  GqFederalTax(g.c, true);
  EXPECT_EQ(g.L(anT11As14), 1000);
  EXPECT_EQ(g.L(anT11As15), 200);
  EXPECT_EQ(g.L(anT11As16), 800);
  EXPECT_EQ(g.L(anT11As25), 0);
  // The 200 on T11As15 is credited at 15 %, which gives 30.
  EXPECT_NEAR(g.L(anT11As31), 30, 1e-9);

  // The credit is 75 % of the first 400, 50 % of the next 350 and 33.33 % above 750, up to 650.
  // For 1,275 that is 300 + 175 + 525 x 0.3333 = 649.9825, just under the ceiling; 1,300 would
  // pass it and is held at 650.
  struct Case {
    double c, credit;
  } cases[] = {{400, 300}, {750, 475}, {1275, 649.9825}, {1300, 650}, {0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.c);
    EXPECT_NEAR(GqFederalPoliticalCredit(k.c), k.credit, 1e-9);
  }
}

TEST(TrustReturnMinimumTax, ExemptionAndCarryOver) {
  ReturnFixture f;
  f.trust->SetTrClass(TRCLS_INTERVIVOSIRREVOCABLE);
  f.Seed(anT11s18, 5000);
  GqMinimumTaxFirstPart(f.c, true);
  EXPECT_EQ(f.L(anT12s27), 0);
  EXPECT_EQ(f.L(anT12s67), 0);
  EXPECT_EQ(f.L(anT12s71), 0);
  // Runs after the first part, whose T12 lines are all 0 here; T11s19 therefore takes nothing and
  // the 5,000 of T11s18 reaches T11s20 whole.
  GqFederalTaxAfterMinimumTax(f.c, true);
  EXPECT_EQ(f.L(anT11s19), 0);
  EXPECT_EQ(f.L(anT11s20), 5000);
}

TEST(TrustReturnMinimumTax, TestamentaryTrustsOfOneSettlorShareTheExemption) {
  ReturnFixture f;
  AddTrustEntries(*f.fx.Chart);
  auto second = std::make_unique<TTrust>();
  second->ID = 305;
  second->UID = 5305;
  second->fStatus = 1;
  second->fRelStatus = 170;
  // Kept before the move, since the unique_ptr is handed over to the model's participants on the
  // next line and is empty afterwards.
  TTrust* other = second.get();
  f.fx.Model->Participants.Add(std::unique_ptr<TParticipant>(std::move(second)));
  for (TTrust* t : {f.trust, other}) {
    t->SetTrClass(TRCLS_TESTAMENTARY);
    MakeTrustItem(f.fx, trusts::kSettlor, t, f.fx.Paul);
  }
  GqMinimumTaxFirstPart(f.c, true);
  // Paul is settlor of both testamentary trusts, so each gets half. The full amount is read from
  // the bracket table with the model's own inflation, so the check follows the table.
  EXPECT_NEAR(f.L(anT12s27), BracketThreshold(FedBrackets, 3, kYear, &f.fx.Model->GovInflRate()) / 2, 1e-9);
  // Without this the check above would also pass if the threshold and the line were both 0.
  EXPECT_GT(f.L(anT12s27), 0);
}

TEST(TrustReturnSchedule10, NoDivisionByZero) {
  ReturnFixture f;
  f.Seed(anT9s928c2, 500);
  GqSchedule10(f.c, true);
  // The zeros also rule out a NaN from 0 / 0, which compares equal to nothing.
  EXPECT_EQ(f.L(anT10s11), 0);
  EXPECT_EQ(f.L(anT10s13), 0);
  EXPECT_EQ(f.L(anT10s27), 0);
}

TEST(TrustReturnProvincial, FormsByProvince) {
  struct Case {
    const char* name;
    std::int32_t id;
    // A tax of -1 marks a case whose total is not checked, only its single lines.
    double t56, donations, political, tax;
  } cases[] = {
      {"no form", 891, 10000, 0, 0, 0},
      {"Ontario at the flat rate", 892, 10000, 0, 0, 2053},
      {"Prince Edward Island below the surtax", 893, 10000, 0, 0, -1},
      {"Northwest Territories political credit", 5613, 100000, 0, 2000, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ReturnFixture f;
    f.Seed(anT56, k.t56);
    f.Seed(anT11As13, k.donations);
    f.SeedN("TPrsPC", k.political);
    const double tax = GqProvincialTaxOf(f.c, k.id);
    if (k.tax >= 0) { EXPECT_NEAR(tax, k.tax, 1e-9); }
    // Without a form the Ontario account must not even be created, which is more than reading 0
    // from it.
    if (k.id == 891) { EXPECT_EQ(f.fx.Model->Balance->Find("TONs13"), nullptr); }
    if (k.id == 892) { EXPECT_EQ(f.L(anTONs26), 0); }
    if (k.id == 893) { EXPECT_EQ(f.L(anTPEs24), 0); }
    if (k.id == 5613) { EXPECT_EQ(f.L(anTNTs26), 500); }
  }
  // Donations of exactly 200 use only the low rate.
  ReturnFixture f;
  f.Seed(anT56, 100000);
  f.Seed(anT11As13, 200);
  GqProvincialTaxOf(f.c, 892);
  EXPECT_NEAR(f.L(anTONs16), 200 * BracketRate(GetBracketsByTaxCode(892), 0, kYear), 1e-9);
  // With graduated rates Ontario adds its surtax in two bands of the tax after credits.
  ReturnFixture o;
  o.trust->HasDisabledBenefs = true;
  o.Seed(anT56, 200000);
  GqProvincialTaxOf(o.c, 892);
  const double t23 = o.L(anTONs23);
  ASSERT_GT(t23, 6802);
  // The bands overlap: above 6,802 both rates apply, 56 % together. A t23 of 10,000 would give 0.2
  // x 4,686 + 0.36 x 3,198 = 2,088.48. The assertion before makes sure that both bands are in use.
  EXPECT_NEAR(o.L(anTONs26), 0.2 * (t23 - 5314) + 0.36 * (t23 - 6802), 1e-9);
  EXPECT_NEAR(o.L(anTONs33), t23 + o.L(anTONs26), 1e-9);
  // The territories: 100 % of the first 100, 50 % of the next 800, never above 500.
  EXPECT_NEAR(GqBandCredit(100, 100, 800, 1.0, 0.5, 0, 500), 100, 1e-9);
  // 100 + 0.5 x 400 = 300; at 900 the second band is full and 100 + 400 meets the ceiling of 500.
  EXPECT_NEAR(GqBandCredit(500, 100, 800, 1.0, 0.5, 0, 500), 300, 1e-9);
  EXPECT_NEAR(GqBandCredit(900, 100, 800, 1.0, 0.5, 0, 500), 500, 1e-9);
}

TEST(TrustReturnTotals, RefundAndQuebecAbatement) {
  ReturnFixture f;
  f.Seed(anT11s33, 1000);
  f.Seed(anT86, 1500);
  f.Seed(anT11s34, 700);
  GqReturnTotals(f.c, true);
  EXPECT_EQ(f.L(anT84), 1000);
  EXPECT_EQ(f.L(anT87), 0) << "outside Quebec";
  // 1,000 less the 1,500 on T86: a refund keeps its negative sign through to T3.
  EXPECT_EQ(f.L(anT94), -500);
  EXPECT_EQ(f.L(anT3), -500);

  // A trust interest of 40 units in a joint venture whose tax on designated income is 1,000.
  ReturnFixture g;
  AddCorpInterestEntries(*g.fx.Chart);
  auto* ti = ItemAs<TGQTrustInt>(MakeTrustItem(g.fx, corpint::kGQTrustInt, g.trust));
  ASSERT_NE(ti, nullptr);
  ti->CorpUid = g.fx.JV->UID;
  ASSERT_NE(ti->Ownership, nullptr);
  TPay* pay = ti->Ownership->PayByYear(kYear);
  // The year may already have an ownership pay; it is reused, and one is created only if it is
  // absent, as the units are stored in that pay's properties.
  if (!pay) pay = ti->Ownership->CreatePay(kYear, 0, g.trust->ID, "");
  ASSERT_NE(pay, nullptr);
  pay->SetProps(TPCShares::EncodeOwnershipPayProps(40, 0, 0, 0));
  ASSERT_EQ(ti->JV(), g.fx.JV);
  g.fx.Model->Balance->FindOrAdd("T83")->FindOrAdd(kYear)->SetVal(g.fx.JV->ID, 1000);
  GqReturnTotals(g.c, true);
  // The 40 units bring 40 % of the joint venture's 1,000.
  EXPECT_NEAR(g.L(anT90), 400, 1e-9);
}

TEST(TrustReturnTaxExpense, ARefundIsIncome) {
  ReturnFixture f;
  // A plan date in 2020 makes 2025 a later year, so the refund is taken whole. It goes to I1 and
  // I1_TR, and the 10 in E1 stays as it was.
  TCurDateGuard today(std::int32_t(EncodeDate(2020, 1, 1)));
  f.Seed(anT3, -400);
  f.Seed(anE1, 10);
  GqTaxByPeriod(f.c, true);
  EXPECT_EQ(f.L(anE1), 10);
  EXPECT_EQ(f.L(anI1), 400);
  EXPECT_EQ(f.L(anI1_TR), 400);
}

TEST(TrustReturnTaxExpense, FirstYearOfATrustThatIsNoEstate) {
  // Plan date in September, calendar taxation year: (1 - q) of the tax for September to December,
  // the share q in full.
  struct Case {
    // The share q is T01 / T50, held at 1 and taken as 0 when both are 0. With 500 / 1,000 half
    // the tax counts for four months, 600 x 4 / 12 = 200, and the other half in full, 600, so 800
    // in all; 3,000 / 1,000 gives the full 1,200.
    double t01, t50, expected;
  } cases[] = {{0, 0, 400}, {500, 1000, 0.5 * 1200 * 4 / 12 + 0.5 * 1200}, {3000, 1000, 1200}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.t01);
    ReturnFixture f;
    TCurDateGuard today(std::int32_t(EncodeDate(kYear, 9, 5)));
    ASSERT_EQ(f.trust->GetCurrentYear(), kYear);
    f.Seed(anT3, 1200);
    f.Seed(anT01, k.t01);
    f.Seed(anT50, k.t50);
    GqTaxByPeriod(f.c, true);
    EXPECT_NEAR(f.L(anE1_IT), k.expected, 1e-9);
  }
}

TEST(TrustReturnTaxExpense, GraduatedRateEstateStartedInApril) {
  struct Case {
    const char* name;
    int planMonth, year;
    // The taxation year ends on 31 March, so January to March belong to this year's tax of 100 and
    // April to December to the next one's 1,200: 900 + 25. In the first year the months before the
    // plan date drop out: February leaves two of the three, June leaves none of them and seven of
    // the nine.
    double expected;  // in twelfths of the next year's tax (12) and this year's (1)
  } cases[] = {
      {"a later year", 2, 2026, 9.0 / 12 * 1200 + 3.0 / 12 * 100},
      {"first year, plan in February", 2, 2025, 9.0 / 12 * 1200 + 2.0 / 12 * 100},
      {"first year, plan in June", 6, 2025, 7.0 / 12 * 1200},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ReturnFixture f(k.year);
    TCurDateGuard today(std::int32_t(EncodeDate(2025, k.planMonth, 10)));
    f.trust->SetTrClass(TRCLS_TESTAMENTARY);
    f.trust->fBirthday = EncodeDate(2024, 4, 1);
    f.trust->EndOfCalcYear = EncodeDate(k.year, 3, 31);
    ASSERT_TRUE(f.trust->IsGraduatedRateEstateRuleDate(f.trust->EndOfCalcYear));
    if (k.year == 2025) { ASSERT_EQ(f.trust->GetCurrentYear(), 2025); }
    // The estate's T3 figures are seeded in the balance by taxable years, under this year and the
    // next; the expense lines are read from the calendar balance.
    TBalance& tyb = *f.fx.Model->TaxableYearsBalance;
    tyb.FindOrAdd("T3")->FindOrAdd(k.year)->SetVal(f.trust->ID, 100);
    tyb.FindOrAdd("T3")->FindOrAdd(k.year + 1)->SetVal(f.trust->ID, 1200);
    GqTaxByPeriod(f.c, true);
    EXPECT_NEAR(f.L(anE1_IT), k.expected, 1e-9);
  }
  // The year after the 36 months: the estate's tail of (4 - 1) / 12 and the next regular year's
  // tax as a second amount.
  ReturnFixture f(2027);
  TCurDateGuard today(std::int32_t(EncodeDate(2025, 2, 10)));
  f.trust->SetTrClass(TRCLS_TESTAMENTARY);
  f.trust->fBirthday = EncodeDate(2024, 4, 1);
  f.trust->EndOfCalcYear = EncodeDate(2027, 12, 31);
  ASSERT_TRUE(f.trust->IsPartlyGraduatedRateEstateRuleDate(f.trust->EndOfCalcYear));
  TBalance& tyb = *f.fx.Model->TaxableYearsBalance;
  tyb.FindOrAdd("T3")->FindOrAdd(2027)->SetVal(f.trust->ID, 100);
  tyb.FindOrAdd("T3")->FindOrAdd(2028)->SetVal(f.trust->ID, 1200);
  GqTaxByPeriod(f.c, true);
  // The 36 months from 1 April 2024 end in March 2027, so 3 / 12 x 100 = 25 is left of the
  // estate's last year. The 1,200 under 2028 counts whole here, not for nine months as in the
  // cases above.
  EXPECT_NEAR(f.L(anE1_IT), 25 + 1200, 1e-9);
  EXPECT_NEAR(f.L(anE1_IT_T2), 25, 1e-9);
  EXPECT_NEAR(f.L(anE1_IT_T2PTR), 1200, 1e-9);
}

TEST(TrustReturnSchedule3, OneHalfGainsAndTheNonResidentColumn) {
  ReturnFixture f;
  f.Seed(anT1s1, 1000);
  f.SeedN("T1s1Pos50", 1000);
  f.Seed(anT9s921c1, 300);
  f.Seed(anT9s923c1, 100);
  GqSchedules3And4(f.c, true);
  EXPECT_NEAR(f.L(anT3s4), 500, 1e-9);
  // 115 is 1.15 times the 100 on T9s923c1; the 300 on T9s921c1 has no part in it.
  EXPECT_NEAR(f.L(anT9s932c1), 115, 1e-9);
  EXPECT_TRUE(f.c.Lines.Date(anT9s930c1) != nullptr);
  // The account must not exist at all, whereas T9s930c1 above must have been written.
  EXPECT_EQ(f.fx.Model->Balance->Find("T9s939c1"), nullptr);
}

TEST(TrustReturnYear, InterestIncomeThroughTheReturnToTheTaxExpense) {
  // Canadian interest of 10,000 in a later year of a trust without graduated rates or residence:
  // schedule 8, the income lines, the taxable income, the federal tax at the top rate, no minimum
  // tax above it, the totals and the year's tax expense.
  ReturnFixture f;
  // With the plan date in 2020 the year 2025 is no first year, so the whole 3,300 becomes expense
  // and not just a share by months.
  TCurDateGuard today(std::int32_t(EncodeDate(2020, 3, 1)));
  f.c.ValRec->Y.GeoIVals[GEO_CA] = 10000;
  bool changed = false;
  CalcTrustYear(f.c, true, 0, changed);
  EXPECT_EQ(f.L(anT05), 10000);
  EXPECT_EQ(f.L(anT20), 10000);
  EXPECT_EQ(f.L(anT42), 10000);
  EXPECT_EQ(f.L(anT50), 10000);
  EXPECT_EQ(f.L(anT56), 10000);
  EXPECT_NEAR(f.L(anT11s33), 3300, 1e-9);
  // 20.5 % of 10,000 is 2,050, below the regular 3,300, so T81 keeps the regular tax.
  EXPECT_NEAR(f.L(anT12s42), 2050, 1e-9);
  EXPECT_EQ(f.L(anT12s48), 0);
  EXPECT_NEAR(f.L(anT81), 3300, 1e-9);
  EXPECT_EQ(f.L(anT82), 0);
  EXPECT_NEAR(f.L(anT3), 3300, 1e-9);
  EXPECT_NEAR(f.L(anE1_IT), 3300, 1e-9);
  EXPECT_NEAR(f.L(anE1), 3300, 1e-9);
}

TEST(TrustReturnTotals, RegularOrMinimumTaxAndTheNonResidentTax) {
  struct Case {
    const char* name;
    bool settlorTaxed;
    TTrustClass cls;
    bool nonResident;
    double t81, t83;
  } cases[] = {
      {"the minimum tax above the regular tax", false, TRCLS_NONE, false, 1500, 0},
      {"inter vivos irrevocable with a non-resident beneficiary", false, TRCLS_INTERVIVOSIRREVOCABLE, true, 1500, 400},
      {"testamentary with a non-resident beneficiary", false, TRCLS_TESTAMENTARY, true, 1500, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ReturnFixture f;
    AddTrustEntries(*f.fx.Chart);
    f.trust->SetTrClass(k.cls);
    f.fx.Paul->NonResident = k.nonResident;
    MakeTrustItem(f.fx, trusts::kIncomeBenef, f.trust, f.fx.Paul);
    f.Seed(anT11s33, 1000);
    f.Seed(anT12s54, 1500);
    // Each case seeds the same 400, but it reaches T83 only for the inter vivos trust with a
    // non-resident beneficiary. T81 takes the larger of 1,000 and 1,500 in all of them.
    f.Seed(anT10s12, 400);
    GqReturnTotals(f.c, true);
    EXPECT_EQ(f.L(anT81), k.t81);
    EXPECT_EQ(f.L(anT83), k.t83);
  }
}

}  // namespace
}  // namespace zqtest
