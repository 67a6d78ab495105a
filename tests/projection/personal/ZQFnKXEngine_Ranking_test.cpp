// Income ranking, OAS recovery, GIS income and the small person figures of the Canadian engine.
#include <gtest/gtest.h>

#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "tests/projection/personal/KXEngineFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// An engine in Year with the persons of the year bound, its year accounts ready; Paul (2) current.
struct KXRank : KXPlan {
  TKXEngine e{fx.Model.get()};
  explicit KXRank(std::int32_t Year, std::initializer_list<std::int32_t> Persons = {2, 3},
                  std::initializer_list<const char*> Accounts = {}) {
    for (const char* a : Accounts) B().FindOrAdd(a);
    Years(Year, Year, Persons);
    e.PrepareYearAccounts(true);
    e.CurYear = Year;
    e.YearPersons = B().Find("2136")->Find(Year);
    e.BindYearAccountDates();
    e.CurPersonID = 2;
    e.CurParticipant = fx.Paul;
    e.CurPersonRec = e.GetPersonRecord(2, true);
  }
  void Ranking(std::int32_t Person, double Value) { e.AD(kaTI1_XX)->SetVal(Person, Value); }
};

TEST(KXRanking, ANegativeIncomeIsCarriedOncePerYear) {
  KXRank k(2030);
  k.Ranking(2, -500);
  k.Ranking(3, 1000);
  k.B().Find("TD_BL")->FindOrAdd(2031)->SetVal(2, 70);  // carried by something else
  for (int run = 0; run < 3; ++run) k.e.RankPrincipalsByIncome();
  EXPECT_DOUBLE_EQ(k.Val("TD_BL", 2031, 2), 570);
  EXPECT_EQ(k.e.EarnerCount, 1);
  EXPECT_TRUE(k.e.FewEarners);
  EXPECT_EQ(k.e.LowestIncomePrincipal, k.fx.Paul);
  EXPECT_EQ(k.e.LowIncomePrincipal, k.fx.Paul);
  EXPECT_EQ(k.e.HighestIncomePrincipal, k.fx.Mary);
  EXPECT_DOUBLE_EQ(k.e.LowestIncome, -500);
  EXPECT_DOUBLE_EQ(k.e.HighestIncome, 1000);
  // The last person of the year stays current, linked to the spouse.
  EXPECT_EQ(k.e.CurPersonID, 3);
  EXPECT_EQ(k.e.CurParticipant, k.fx.Mary);
  // A later ranking of the year with a smaller loss replaces the carried amount.
  k.Ranking(2, -200);
  k.e.RankPrincipalsByIncome();
  EXPECT_DOUBLE_EQ(k.Val("TD_BL", 2031, 2), 270);
  k.Ranking(2, 50);
  k.e.RankPrincipalsByIncome();
  EXPECT_DOUBLE_EQ(k.Val("TD_BL", 2031, 2), 70);
  EXPECT_FALSE(k.e.FewEarners);
}

TEST(KXRanking, TiesKeepTheEarlierPrincipal) {
  KXRank k(2030);
  k.Ranking(2, 1000);
  k.Ranking(3, 1000);
  k.e.RankPrincipalsByIncome();
  EXPECT_EQ(k.e.LowestIncomePrincipal, k.fx.Paul);
  EXPECT_EQ(k.e.HighestIncomePrincipal, k.fx.Paul);
  EXPECT_FALSE(k.e.FewEarners);
}

TEST(KXRanking, OASRecoveryNeverExceedsTheOAS) {
  struct Case {
    double oas, income, expected;
  } cases[] = {{8000, 90997, 0}, {8000, 100997, 1500}, {8000, 1e6, 8000}, {0, 1e6, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.income + c.oas);
    double kept = -1;
    EXPECT_DOUBLE_EQ(TKXEngine::OASRecoveryOn(c.oas, c.income, kept, {nullptr, 2024}), c.expected);
    EXPECT_DOUBLE_EQ(kept, c.oas - c.expected);
  }
  // In the first projection year a person without last year's income is tested on the income
  // passed; later years on last year's net income.
  KXRank k(2024);
  k.B().FindOrAdd("OAS")->FindOrAdd(2024)->SetVal(2, 8000);
  EXPECT_DOUBLE_EQ(k.e.CalcOASRecovery(2, 100997), 1500);
  EXPECT_EQ(k.e.CalcOASRecovery(3, 1e6), 0);  // no OAS
  k.fx.Paul->IncomeVals.PutVal(2023, 95997);
  EXPECT_DOUBLE_EQ(k.e.CalcOASRecovery(2, 1e6), 750);
  k.B().FindOrAdd("OAS")->FindOrAdd(2025)->SetVal(2, 8000);
  k.B().Find("TI1_NI")->FindOrAdd(2024)->SetVal(2, 92997);
  k.e.CurYear = 2025;
  EXPECT_DOUBLE_EQ(k.e.CalcOASRecovery(2, 1e6), 300);
}

TEST(KXRanking, GISEmploymentExemption) {
  TKXPersonRec r;
  r.GISPrevNetIncome = 40000;
  r.GISPrevOAS = 8000;
  r.GISPrevIncomeValue = 2000;
  struct Case {
    double employment, expected;
  } cases[] = {{0, 30000}, {3000, 27000}, {5000, 25000}, {15000, 20000}, {25000, 20000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.employment);
    EXPECT_DOUBLE_EQ(TKXEngine::GISExemptionOf(r, c.employment), c.expected);
  }
  r.GISPrevNetIncome = 10000;
  EXPECT_EQ(TKXEngine::GISExemptionOf(r, 0), 0);
  EXPECT_EQ(TKXEngine::GISExemptionOf(r, 25000), 0);
}

TEST(KXRanking, GISIncomeOfTheFirstAndLaterYears) {
  KXRank k(2024);
  TKXPersonRec& r = *k.e.CurPersonRec;
  r.EmploymentIncome = 12000;
  r.BusinessIncome = 3000;
  r.UnionDues = 1000;
  r.NetIncome = 30000;
  r.OASIncome = 7000;
  k.e.CalcGISIncome(&r);
  EXPECT_DOUBLE_EQ(k.Val("GIS_INC", 2024, 2), 14000);
  EXPECT_DOUBLE_EQ(r.GISPrevNetIncome, 30000);
  EXPECT_DOUBLE_EQ(r.GISPrevOAS, 7000);
  EXPECT_DOUBLE_EQ(r.GISPrevEmploymentIncome, 14000);
  // The first year's employment income is annualised from the plan date (January: whole year).
  k.B().FindOrAdd("EMPLINC")->FindOrAdd(2024)->SetVal(2, 15000);
  EXPECT_DOUBLE_EQ(k.e.GISEmploymentExemption(&r), 30000 - 7000 - 10000);

  k.e.CurYear = 2025;
  k.B().FindOrAdd("TI1_NI")->FindOrAdd(2024)->SetVal(2, 41000);
  k.B().FindOrAdd("GIS_INCVAL")->FindOrAdd(2024)->SetVal(2, 500);
  k.e.CalcGISIncome(&r);
  EXPECT_DOUBLE_EQ(r.GISPrevNetIncome, 41000);
  EXPECT_DOUBLE_EQ(r.GISPrevIncomeValue, 500);
  EXPECT_DOUBLE_EQ(r.GISPrevEmploymentIncome, 14000);  // last year's "GIS_INC"
  EXPECT_DOUBLE_EQ(k.Val("GIS_INC", 2025, 2), 14000);
}

TEST(KXRanking, PensionAndScholarshipIncome) {
  KXRank k(2030, {2, 3}, {"TC_ED", "TI_SCL"});
  k.e.AD(kaTI1_PEN1)->SetVal(2, 9000);
  TKXPersonRec* r = k.e.GetPersonRecord(2, true);
  r->PensionSplitBase = 1000;
  r->RRSPIncome = 4000;
  EXPECT_DOUBLE_EQ(k.e.EligiblePensionIncome(k.fx.Paul), 8000);  // 60 in 2030
  k.e.CurYear = 2036;
  EXPECT_DOUBLE_EQ(k.e.EligiblePensionIncome(k.fx.Paul), 12000);  // 66: the RRSP income counts
  k.e.CurYear = 2030;
  k.B().Find("TI_SCL")->FindOrAdd(2030)->SetVal(2, 2500);
  k.e.BindYearAccountDates();
  EXPECT_DOUBLE_EQ(k.e.TaxableScholarshipIncome(), 2500);
  k.B().Find("TC_ED")->FindOrAdd(2030)->SetVal(2, 100);
  k.e.BindYearAccountDates();
  EXPECT_EQ(k.e.TaxableScholarshipIncome(), 0);
}

}  // namespace
}  // namespace zqtest
