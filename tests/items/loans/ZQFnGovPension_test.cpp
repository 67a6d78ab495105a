// Government pensions: the benefit formulas, the yearly old-age security and public plan pays,
// the income supplement and the US social security benefit.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/loans/ZQFnGovPension.h"
#include "items/loans/ZQFnResidences.h"
#include "foundation/QvUtils.h"
#include "model/ZQFnModels.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
namespace gp = zqtest::govpen;

// Checks the pension items by building a small plan, entering ages, dates and amounts, and
// comparing the yearly pays with figures worked out in the test. A typical test makes a pensions
// item with its children, sets the start dates and the start age, runs CalcAll and reads single
// years through Nom. CalcAll has to run again after an input changes, because the pays keep the
// last result. Formulas that need no pays are called directly. SpousesPensions adds a second
// pensioner, for the rules that depend on a partner, a survivor or a child.
class GovPensionTest : public ::testing::Test {
protected:
  // The pension entries must be in the chart before an item is made, since NewPensions looks its
  // entry up there and walks the entry's children.
  GovPensionTest() { zqtest::AddGovPensionEntries(*fx.Chart); }

  // Paul's pensions item with every child; the public plan's first pay names him.
  TOAS_CPP* NewPensions() {
    auto* g = ItemAs<TOAS_CPP>(fx.NewItem(gp::kOASCPP));
    EXPECT_NE(g, nullptr);
    // The children are made before AfterLoaded, and g->CPP is used only after it. Keep this order
    // when adding steps.
    for (const auto& ce : fx.Entry(gp::kOASCPP)->Children) fx.NewItem(ce.get(), g);
    g->ItemOwners = std::make_unique<TItemOwners>();
    g->ItemOwners->AddShare(fx.Paul, 2);  // the owner
    g->AfterLoaded();
    fx.AddPay(g->CPP, 2024, 0, {{fx.Paul, 100}});
    return g;
  }
  static double Nom(const TFinItem* item, std::int32_t year) {
    // A missing pay gives -1, so a year without a pay can be told from a year paying 0. A null
    // item gives -1 too.
    const TPay* p = item ? item->PayByYear(year) : nullptr;
    return p ? p->NomVal() : -1;
  }

  TModelInfoRec info;  // the plan's record: its options switch pension sharing on
  // fx is given the address of info, so info must stay declared before it: members are built in
  // the order of declaration.
  zqtest::PlanFixture fx{PROD_KX, "", nullptr, &info};
};

TEST_F(GovPensionTest, OldAgeSecurityRisesFromTheMonthOfThe75thBirthday) {
  const TDateTime born = EncodeDate(1970, 6, 15);
  // The month counts and not the day: the 75th birthday is 15 June 2045, yet 1 June already gives
  // 8,560 x 1.1 = 9,416, while 31 May still gives 8,560.
  EXPECT_DOUBLE_EQ(TOAS_CPP::OASBEN(born, EncodeDate(2045, 6, 1)), 8560.0 * 1.1);
  EXPECT_DOUBLE_EQ(TOAS_CPP::OASBEN(born, EncodeDate(2045, 5, 31)), 8560.0);
  EXPECT_DOUBLE_EQ(TOAS_CPP::OASBEN(born, EncodeDate(2046, 1, 1)), 8560.0 * 1.1);
}

TEST_F(GovPensionTest, ResidenceYearsProrateThePensionAndNeverMakeItNegative) {
  auto* g = NewPensions();
  const TDateTime start = EncodeDate(2035, 7, 1);
  struct Case {
    std::int32_t resYear;
    double share;
  } cases[] = {{1970, 1}, {2015, 0.5}, {2040, 0}};  // the last: residence after the start
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resYear);
    EXPECT_DOUBLE_EQ(g->GetOASValue(c.resYear, start), 8560.0 * c.share);
  }
}

TEST_F(GovPensionTest, TheStartAgeFactorsOfThePublicPlan) {
  auto* g = NewPensions();
  struct Case {
    const char* name;
    int age;
    TDateTime start;
    // The factor is a monthly rate times the months between the start and July 2035, the month
    // after the 65th birthday. Starting 60 months early costs 60 x 0.006 = 0.36, starting 60
    // months late adds 60 x 0.007 = 0.42, and October 2035 is 3 months late and adds 0.021.
    double factor;
  } cases[] = {{"at 60", 60, EncodeDate(2030, 7, 1), 1 - 0.36},
               {"at 70", 70, EncodeDate(2040, 7, 1), 1 + 0.42},
               {"at 65 and three months", 65, EncodeDate(2035, 10, 1), 1 + 0.021},
               {"before 60 as at 60", 0, EncodeDate(2030, 7, 1), 1 - 0.36}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g->CPP->SpecProps().SetValue("AGE", std::to_string(c.age));
    // Both the age and the start date are set, because the calculation is given neither as an
    // argument and reads them from the item.
    g->CPPStartDate = c.start;
    EXPECT_NEAR(g->CalcCPPDeferredAmount(false, 1000), 1000 * c.factor, 1e-9);
  }
  // Without a start age, or with one no life reaches, the plan starts at 65: no reduction.
  g->CPPStartDate = EncodeDate(2035, 7, 1);
  for (const char* age : {"", "1e12", "-3"}) {
    SCOPED_TRACE(age);
    g->CPP->SpecProps().SetValue("AGE", age);
    EXPECT_DOUBLE_EQ(g->CalcCPPDeferredAmount(false, 1000), 1000);
  }
  // The monthly rate depends on the year as well as on the age. At 60 it is 0.5 % in 2008, while
  // the 2030 case above needs 0.6 % (0.36 over 60 months). At 65 there is nothing to adjust, so
  // the rate is 0.
  EXPECT_DOUBLE_EQ(TOAS_CPP::GetCPPCoef(2008, 60), 0.005);
  EXPECT_DOUBLE_EQ(TOAS_CPP::GetCPPCoef(2012, 70), 0.0064);
  EXPECT_DOUBLE_EQ(TOAS_CPP::GetCPPCoef(2030, 65), 0);
}

TEST_F(GovPensionTest, ASurvivorsPensionDependsOnTheSurvivorsAge) {
  auto* g = NewPensions();
  g->CPP->SetValue(10000);
  g->CPP->SpecProps().SetValue("AGE", "65");
  g->CPPStartDate = EncodeDate(2035, 7, 1);
  bool immediate = false;
  double amount = 0;
  // The two results come back through immediate and amount. A survivor past 65 gets 60 % of the
  // pension: 10,000 x 0.6 = 6,000.
  g->CalcSpouseAmount(fx.Paul, fx.Mary, immediate, amount);  // Mary is 88 in 2060
  EXPECT_TRUE(immediate);
  EXPECT_DOUBLE_EQ(amount, 6000);
  fx.Mary->fBirthday = EncodeDate(2000, 6, 1);  // 60 in 2060
  g->CalcSpouseAmount(fx.Paul, fx.Mary, immediate, amount);
  // Under 65 the survivor gets 37.5 % of the pension plus a flat 2,556. For a pension of 10,000
  // that would be 3,750 + 2,556 = 6,306.
  EXPECT_NEAR(amount, g->CalcCPPAmount(false) * 0.375 + 2556, 1e-9);
}

TEST_F(GovPensionTest, TurningSeventyFiveRaisesThatYearsPayByTheMonthsLeft) {
  fx.Paul->fBirthday = EncodeDate(1955, 3, 10);  // 75 in March 2030, 69 today
  fx.Paul->LifeExp = EncodeDate(2040, 6, 1);
  auto* g = NewPensions();
  // One month after the 65th birthday, so no growth for a deferred start mixes with the rise at
  // 75.
  g->OASStartDate = EncodeDate(2020, 4, 10);
  g->CalcAll();
  EXPECT_DOUBLE_EQ(Nom(g->OAS, 2029), 8560.0);
  // March to December are 10 raised months: 8,560 x (1 + 0.1 x 10 / 12) is about 9,273.33. The
  // next year has the full rise, 9,416.
  EXPECT_NEAR(Nom(g->OAS, 2030), 8560.0 * (1 + 0.1 * 10 / 12), 1e-9);
  EXPECT_NEAR(Nom(g->OAS, 2031), 8560.0 * 1.1, 1e-9);

  g->SpecProps().SetValue("ExcludeOAS", "1");
  g->CalcAll();
  // Excluding the pension keeps the pays of its years and sets them to 0; it does not remove them.
  ASSERT_NE(g->OAS->PayByYear(2031), nullptr);
  EXPECT_DOUBLE_EQ(Nom(g->OAS, 2031), 0);
}

TEST_F(GovPensionTest, ADeferredOldAgeSecurityGrowsByMonthOrByWholeYears) {
  struct Case {
    const char* name;
    TDateTime born, start;
    // Growth is 0.6 % a month or 7.2 % for each calendar year between the first possible start and
    // the chosen one, and the cases agree with the larger of the two. January 2036 to July 2037 is
    // 18 months or 1 year, so 10.8 % beats 7.2 %. November 2035 to May 2037 is also 18 months but
    // 2 calendar years, so 14.4 % beats 10.8 %. To 70 both give 36 %.
    double factor;
  } cases[] = {{"to 70", EncodeDate(1970, 6, 1), EncodeDate(2040, 7, 1), 1.36},
               {"18 months after January", EncodeDate(1970, 12, 1), EncodeDate(2037, 7, 1), 1.108},
               {"18 months after November", EncodeDate(1970, 10, 1), EncodeDate(2037, 5, 1), 1.144}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fx.Paul->fBirthday = c.born;
    auto* g = NewPensions();
    g->OASStartDate = c.start;
    g->CalcAll();
    // The year after the start is read because it is the first whole year of payment.
    EXPECT_NEAR(Nom(g->OAS, YearOf(c.start) + 1), 8560.0 * c.factor, 1e-6);
  }
}

TEST_F(GovPensionTest, ThePublicPlanPaysTheOwnAmountFromItsStartToTheLifeExpectancy) {
  auto* g = NewPensions();
  g->CPP->SetValue(12000);
  g->CPP->SpecProps().SetValue("AGE", "65");
  g->CPPStartDate = EncodeDate(2035, 7, 1);
  g->CalcAll();
  EXPECT_EQ(g->CPP->PayByYear(2034), nullptr);
  EXPECT_DOUBLE_EQ(Nom(g->CPP, 2036), 12000);
  // The year of death still has the full yearly amount, and the pays stop with the year after it.
  EXPECT_DOUBLE_EQ(Nom(g->CPP, 2060), 12000);
  EXPECT_EQ(g->CPP->PayByYear(2061), nullptr);
  // The pensions item itself begins with the current year, although the public plan starts only in
  // 2035.
  EXPECT_EQ(g->dtStart(), EncodeDate(2024, 1, 1));
}

// Paul (born June 1970, dies 2060) and Mary (born June 1971, dies 2065) are married; each has a
// pensions item starting at 65, Paul's public plan paying 12,000 and Mary's 8,000.
class SpousesPensions : public GovPensionTest {
protected:
  SpousesPensions() {
    fx.Mary->fBirthday = EncodeDate(1971, 6, 1);
    fx.Paul->SetTaxStatus(1);
    fx.Mary->SetTaxStatus(1);
    paul = NewPensions();
    mary = NewPensionsOf(fx.Mary);
    // Both spouses start one month after their own 65th birthday with AGE 65, so neither amount is
    // reduced or increased and the tests can count on exactly 12,000 and 8,000.
    for (auto [g, value, start] : {std::tuple{paul, 12000.0, EncodeDate(2035, 7, 1)}, std::tuple{mary, 8000.0, EncodeDate(2036, 7, 1)}}) {
      g->CPP->SetValue(value);
      g->CPP->SpecProps().SetValue("AGE", "65");
      g->CPPStartDate = start;
    }
  }
  TOAS_CPP* NewPensionsOf(TParticipant* P) {
    auto* g = ItemAs<TOAS_CPP>(fx.NewItem(gp::kOASCPP));
    for (const auto& ce : fx.Entry(gp::kOASCPP)->Children) fx.NewItem(ce.get(), g);
    g->ItemOwners = std::make_unique<TItemOwners>();
    g->ItemOwners->AddShare(P, 2);
    g->AfterLoaded();
    // The pay of 0 in 2024 is there to name the owner, as in NewPensions.
    fx.AddPay(g->CPP, 2024, 0, {{P, 100}});
    return g;
  }
  // An item of that entry (made in the chart when missing) with a pay of each year for the party.
  TFinItem* NewIncome(std::int32_t EntryID, TParticipant* P, std::initializer_list<std::pair<int, double>> Pays) {
    TEntry* e = fx.Entry(EntryID);
    // The entry is added only when the chart lacks it, so a test may call this more than once for
    // the same entry.
    if (!e) e = fx.AddEntry(EntryID, 0, 2);
    TFinItem* it = fx.NewItem(e);
    for (auto [y, v] : Pays) fx.AddPay(it, y, v, {{P, 100}});
    // The item ends with the year of the last pair, so Pays must not be empty and must be in
    // ascending order of years.
    it->SetdtEnd(EncodeDate(Pays.end()[-1].first, 12, 31));
    return it;
  }
  TOAS_CPP* paul = nullptr;
  TOAS_CPP* mary = nullptr;
};

TEST_F(SpousesPensions, SharingSplitsTheDifferenceByTheYearsTogether) {
  info.TaxOpt = 0x10;
  // The earlier 18th birthday is in 1988; sharing starts in 2036, when Mary's pension starts.
  struct Case {
    const char* name;
    int union_;
    // The share of the span spent together, from 1988 to 2036, which is 48 years. A union in 2012
    // leaves 24 of them, so r = 24 / 48 = 0.5. A union after 2036 would make it negative and
    // counts as 0.
    double r;
  } cases[] = {{"together since 18", 1988, 1}, {"together half the span", 2012, 0.5}, {"married after the start", 2040, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fx.Paul->SetTaxStatusYear(c.union_);
    paul->CalcAll();
    // Half the difference moves between the spouses. With r = 1 it is (8,000 - 12,000) / 2 =
    // -2,000: Paul gets 11,000 in 2036, with six months shared, and 10,000 afterwards. With r =
    // 0.5 the amounts are 11,500 and 11,000.
    const double share = (8000 - 12000) * c.r / 2;
    EXPECT_DOUBLE_EQ(Nom(paul->CPP, 2035), 12000);                                   // before Mary's start
    EXPECT_DOUBLE_EQ(Nom(paul->CPP, 2036), std::nearbyint(12000 + share / 12 * 6));  // from her July start
    EXPECT_DOUBLE_EQ(Nom(paul->CPP, 2040), std::nearbyint(12000 + share));
  }
  // With the option off, a new calculation must return to the unshared amount, so the shared pays
  // may not serve as its input.
  info.TaxOpt = 0;
  paul->CalcAll();
  EXPECT_DOUBLE_EQ(Nom(paul->CPP, 2040), 12000);
}

TEST_F(SpousesPensions, ASurvivorPensionStaysWithinTheCap) {
  // The cap at 65 is the maximum pension, 16,375.
  struct Case {
    const char* name;
    bool maryDiesFirst;
    double entered;  // a survivor pension entered from 2030
    // Paul's pay in 2046, after the cap. Mary's item adds 60 % of 8,000, so 12,000 + 4,800 =
    // 16,800 is cut to 16,375. An entered 3,000 is paid by its own item, so only Paul's amount
    // gives way: 15,000 falls to 13,375, while 12,000 + 3,000 = 15,000 stays below the cap and
    // changes nothing.
    double own, after;
  } cases[] = {{"from Mary's item: 12,000 + 60 % of 8,000", true, 0, 12000, 16375},
               {"an entered survivor pension", false, 3000, 15000, 16375 - 3000},
               {"an entered one below the cap", false, 3000, 12000, 12000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fx.Mary->LifeExp = c.maryDiesFirst ? EncodeDate(2045, 6, 1) : EncodeDate(2065, 6, 1);
    if (c.entered > 0) NewIncome(gp::kSurvivorPension, fx.Paul, {{2030, c.entered}, {2040, c.entered}, {2046, c.entered}});
    paul->CPP->SetValue(c.own);
    paul->CalcAll();
    // In 2040 Mary is alive in each case, so her item adds nothing yet, but an entered survivor
    // pension already limits Paul's own amount.
    EXPECT_DOUBLE_EQ(Nom(paul->CPP, 2040), c.maryDiesFirst ? c.own : c.after);
    EXPECT_DOUBLE_EQ(Nom(paul->CPP, 2046), c.after);
  }
}

TEST_F(SpousesPensions, AnOrphanIsPaidUntil17AndThenOnlyInYearsAtSchool) {
  fx.Kid->fBirthday = EncodeDate(2048, 6, 1);  // 12 when Paul dies in 2060
  NewIncome(514, fx.Kid, {{2067, 5000}});      // at school at 19
  paul->CalcAll();
  // 12,000 x 0.2355 = 2,826 a year, from the year after the death. The child is 13 in 2061 and 17
  // in 2065.
  const double benefit = 12000 * 0.2355;
  TFinItem* orphans = paul->SurvivorsChildCPP;
  ASSERT_NE(orphans, nullptr);
  EXPECT_EQ(orphans->PayByYear(2060), nullptr);
  for (int y = 2061; y <= 2065; ++y) {
    SCOPED_TRACE(y);
    // Paid to Mary while she lives (she dies in 2065), then to the child.
    TParticipant* to = y < 2065 ? fx.Mary : fx.Kid;
    const TPay* p = orphans->PayByYear(y);
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->NomVal(), benefit, 1e-9);
    EXPECT_DOUBLE_EQ(p->ShareVal(to), 100);
  }
  // At 18 the child has no school pay, so the benefit pauses. The pay of 2067 brings it back for
  // that year alone.
  EXPECT_EQ(orphans->PayByYear(2066), nullptr);
  ASSERT_NE(orphans->PayByYear(2067), nullptr);
  EXPECT_DOUBLE_EQ(orphans->PayByYear(2067)->ShareVal(fx.Kid), 100);
  EXPECT_EQ(orphans->PayByYear(2068), nullptr);
}

TEST_F(SpousesPensions, WorkingAfterTheStartContributesAndEarnsAPostRetirementBenefit) {
  // Contributions from the 65th birthday (June 2035) to the 70th.
  paul->CPP->SpecProps().SetValue("EXADDCONTRIB", "1");
  NewIncome(601, fx.Paul, {{2035, 50000}, {2036, 50000}, {2037, 50000}});
  NewIncome(-2394, fx.Paul, {{2036, 20000}});
  paul->CalcAll();
  const double rate = 0.119;
  // An employee pays half the rate on earnings above 3,500: 46,500 x 0.119 / 2 = 2,766.75. In 2035
  // only June to December count, 7 / 12 of it or about 1,613.94.
  const double employed = (50000 - 3500) * rate / 2;
  EXPECT_NEAR(Nom(paul->AddContribCPP, 2035), employed * 7 / 12, 1e-6);
  // Self-employed earnings bear the whole rate and have their own 3,500 taken off: 16,500 x 0.119
  // = 1,963.50, which makes 4,730.25 for 2036.
  EXPECT_NEAR(Nom(paul->AddContribCPP, 2036), employed + (20000 - 3500) * rate, 1e-6);
  EXPECT_NEAR(Nom(paul->AddContribCPP, 2037), employed, 1e-6);
  EXPECT_EQ(paul->AddContribCPP->PayByYear(2038), nullptr);

  // The benefit of the self-employed earnings of 2036 counts the 7 months of 2035, in today's
  // money, and is paid from 2036 for life.
  TModelData& md = *fx.Model;
  const double max = GetCPPMaxEarnings(2036, &md.GovInflRate());
  // The earnings are taken as a part of the year's maximum. One year earns 1 / 40 of 25 % of the
  // average maximum, raised by 0.7 % for each of the 7 months, a factor of 1.049. The sum is then
  // discounted from 2036 to next year.
  const double prb = DiscountByValueOverTime(CurYear + 1, 2036, &md.InflRate(),
                                             md.GetAvgYMPEfor5Years(2036) * (20000 / max) / 40 * 0.25 * (7 * 0.7 + 100) / 100);
  // With a benefit of 0 the comparisons with 12,000 + prb would prove nothing.
  ASSERT_GT(prb, 0);
  EXPECT_DOUBLE_EQ(Nom(paul->CPP, 2035), 12000);
  EXPECT_NEAR(Nom(paul->CPP, 2036), 12000 + prb, 1e-6);
  EXPECT_NEAR(Nom(paul->CPP, 2060), 12000 + prb, 1e-6);

  // Turning contributions off must also remove the contribution pays and the benefit left by the
  // previous calculation.
  paul->CPP->SpecProps().SetValue("EXADDCONTRIB", "0");
  paul->CalcAll();
  EXPECT_EQ(paul->AddContribCPP->PayByYear(2036), nullptr);
  EXPECT_DOUBLE_EQ(Nom(paul->CPP, 2036), 12000);
}

TEST_F(SpousesPensions, SynchronisingTheRetirementTacticsCarriesThePublicPlansStart) {
  paul->CPP->SpecProps().SetValue("AGE", "62");
  paul->CPPStartDate = EncodeDate(2032, 7, 1);
  TModelData* md = fx.Model.get();
  // The same model serves as source and target, and Paul's start is carried to Mary.
  TModelData::SynchRetirementPensions(md, md, fx.Paul, fx.Mary);
  EXPECT_EQ(mary->CPP->SpecProps().Values("AGE"), "62");
  // The date is copied as it stands and not derived from Mary's birthday: she turns 62 only in
  // June 2033.
  EXPECT_EQ(mary->CPPStartDate, EncodeDate(2032, 7, 1));
  EXPECT_EQ(mary->CPP->PayByYear(2031), nullptr);  // recalculated from the new start
  EXPECT_NE(mary->CPP->PayByYear(2032), nullptr);
}

TEST_F(GovPensionTest, TheFirstPublicPlanValueAndTheYearsBenefits) {
  auto* g = NewPensions();
  g->CPP->SetValue(12000);
  g->CPP->SpecProps().SetValue("AGE", "65");
  g->CPPStartDate = EncodeDate(2035, 7, 1);
  g->CalcAll();
  // The argument true asks for the first year and false for the year after it.
  EXPECT_DOUBLE_EQ(g->GetFirstCPPVal(true), g->CPP->PayByYear(2035)->Val());
  EXPECT_DOUBLE_EQ(g->GetFirstCPPVal(false), g->CPP->PayByYear(2036)->Val());
  // A pension started before this year: this year's and next year's pays.
  g->CPPStartDate = EncodeDate(2020, 7, 1);
  g->CalcAll();
  // The pay of 2020 exists, so the next two checks show that past years are passed over and not
  // merely absent.
  ASSERT_NE(g->CPP->PayByYear(2020), nullptr);
  EXPECT_DOUBLE_EQ(g->GetFirstCPPVal(true), g->CPP->PayByYear(2024)->Val());
  EXPECT_DOUBLE_EQ(g->GetFirstCPPVal(false), g->CPP->PayByYear(2025)->Val());

  EXPECT_DOUBLE_EQ(g->GetCPPFSumorYear(2030), 0);  // no child counts as a benefit in the return
  g->CPP->SetAccounts("I,I1_GB");
  g->OAS->SetAccounts("I,I1_GB");  // not a public-plan child
  EXPECT_DOUBLE_EQ(g->GetCPPFSumorYear(2030), g->CPP->PayByYear(2030)->Val());
  g->CPP->ClearPays();
  EXPECT_DOUBLE_EQ(g->GetFirstCPPVal(true), 0);
}

TEST_F(GovPensionTest, ABirthdayEditedAcrossThe75thYearRestartsAReceivedPension) {
  // Today is 1 January 2024: born in December 1948 Paul is 75, born in June 1949 he is 74.
  fx.Paul->fBirthday = EncodeDate(1948, 12, 15);
  fx.Paul->LifeExp = EncodeDate(2040, 6, 1);
  auto* g = NewPensions();
  // TYPE 1 marks a pension already being received, whose entered amount of 5,000 normally stands.
  g->OAS->SpecProps().SetValue("TYPE", "1");
  struct Case {
    const char* name;
    std::int32_t editing;
    TDateTime former;
    double value;
  } cases[] = {{"not being edited", 0, EncodeDate(1949, 6, 1), 5000},
               {"edited from 74 to 75", 2, EncodeDate(1949, 6, 1), 8560 * 1.1},
               {"75 before and after", 2, EncodeDate(1948, 11, 1), 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The amount is entered again on each pass, because a restart replaces it with the calculated
    // 8,560 x 1.1 = 9,416.
    g->OAS->SetValue(5000);
    g->OASEnteredDate = EncodeDate(2024, 1, 1);
    fx.Paul->BirthdayOld = c.former;
    fx.Model->DoingLifeExp.PartyID = c.editing;
    g->CalcAll();
    EXPECT_NEAR(g->OAS->Value(), c.value, 1e-9);
  }
  fx.Model->DoingLifeExp.PartyID = 0;
}

TEST_F(GovPensionTest, AStartAgeMovesBothStartsOneMonthPastThatBirthday) {
  auto* g = NewPensions();
  g->CPP->SetValue(12000);
  EXPECT_EQ(g->RetAge(), 65);  // neither start age set
  g->SetRetAge(67);
  EXPECT_EQ(g->SpecProps().Values("OASStartAge"), "67");
  EXPECT_EQ(g->CPP->SpecProps().Values("AGE"), "67");
  EXPECT_EQ(g->OASStartDate, EncodeDate(2037, 7, 1));  // born 1 June 1970
  EXPECT_EQ(g->CPPStartDate, EncodeDate(2037, 7, 1));
  EXPECT_EQ(g->CPP->PayByYear(2036), nullptr);  // recalculated
  EXPECT_NE(g->CPP->PayByYear(2037), nullptr);
  // Clears the remembered age so that RetAge reads both start ages again.
  g->fRetAge = -1;
  g->SpecProps().SetValue("OASStartAge", "70");
  EXPECT_EQ(g->RetAge(), 67);  // the earlier of the two
}

TEST_F(GovPensionTest, TheLatestStartIs70Or72InQuebec) {
  auto* g = NewPensions();
  struct Case {
    const char* name;
    std::int32_t province;
    TDateTime start;
    // The latest age allowed in the province, returned whether or not the start is too late. The
    // function's own result is true only when the start lies beyond that limit.
    int age;
    bool late;
  } cases[] = {{"Ontario at 70", 892, EncodeDate(2040, 5, 1), 70, false},
               {"Ontario past 70", 892, EncodeDate(2041, 7, 1), 70, true},
               {"Quebec at 71", 894, EncodeDate(2041, 7, 1), 72, false},
               {"Quebec past 72 at the year's end", 894, EncodeDate(2044, 3, 1), 72, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Residences are kept by the model between passes, so the former province has to go first.
    fx.Model->Residences->Clear();
    fx.Model->Residences->Add(fx.Paul->ID, 2000, c.province);
    std::int32_t age = 0;
    EXPECT_EQ(g->CheckCPPMinStart(fx.Paul, age, c.start), c.late);
    EXPECT_EQ(age, c.age);
  }
}

TEST_F(GovPensionTest, AChildBenefitsUntil17AndUpTo25WhileHoldingAStudentItem) {
  auto* g = NewPensions();  // Paul dies in 2060
  TEntry* student = fx.AddEntry(1553, 0, 2);
  struct Case {
    const char* name;
    // Ages are taken in 2060, the year Paul dies: 2060 - 2043 = 17 and 2060 - 2040 = 20.
    TDateTime born;
    bool holds;
    bool beneficiary;
  } cases[] = {{"17", EncodeDate(2043, 6, 1), false, true},
               {"20 without", EncodeDate(2040, 6, 1), false, false},
               {"20 holding one", EncodeDate(2040, 6, 1), true, true},
               {"26 holding one", EncodeDate(2034, 6, 1), true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fx.Kid->fBirthday = c.born;
    // Items stay in the plan for the following passes, so the cases without a student item must
    // come before those with one.
    if (c.holds) fx.AddPay(fx.NewItem(student), 2060, 100, {{fx.Kid, 100}});
    EXPECT_EQ(g->ChildIsBeneficiary(fx.Paul, fx.Kid), c.beneficiary);
  }
}

TEST_F(GovPensionTest, TheResidenceYearFollowsABirthYearMovedPastIt) {
  auto* g = NewPensions();
  const TDateTime before = EncodeDate(1970, 6, 1);
  struct Case {
    const char* res;
    TDateTime born;
    const char* after;
  } cases[] = {{"", EncodeDate(1975, 1, 1), ""},          // not set: stays unset
               {"1970", EncodeDate(1968, 1, 1), "1968"},  // was the old birth year
               {"1972", EncodeDate(1975, 1, 1), "1975"},  // before the new birth year
               {"1990", EncodeDate(1975, 1, 1), "1990"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.res);
    g->SpecProps().SetValue("CNDResYear", c.res);
    // The new birthday comes first and the former one second. The former year tells whether the
    // residence year was simply the year of birth.
    g->AdjustCndResYear(c.born, before);
    EXPECT_EQ(g->SpecProps().Values("CNDResYear"), c.after);
  }
}

TEST_F(GovPensionTest, TheDefaultPensionFollowsTheContributoryEarnings) {
  auto* g = NewPensions();
  // Earnings above the maximum every year to 65 (2035): the contributory years run from the year
  // after this one.
  TFinItem* job = fx.NewItem(fx.AddEntry(601, 0, 2));
  job->ItemOwners = std::make_unique<TItemOwners>();
  job->ItemOwners->AddShare(fx.Paul, 2);
  job->SetdtEnd(EncodeDate(2035, 12, 31));
  for (int y = 2017; y <= 2035; ++y) fx.AddPay(job, y, 1e6, {{fx.Paul, 100}});
  struct Case {
    const char* name;
    int today;
    // The years from the one after today up to 2035: 2025 to 2035 are 11, and 2018 to 2035 are 18.
    double years;    // contributory years
    // For 2018 to 2035 the weights are 0 in 2018, then 0.15, 0.3, 0.5 and 0.75, and 1 for each of
    // the 13 years from 2023: 14.7 in all.
    double weights;  // their enhancement weights: none before 2019, the full weight from 2023
    double tiers;    // the second tier: 7 % above the maximum in 2024, 14 % later
  } cases[] = {{"from 2025", 2024, 11, 11, 11 * 0.14},
               {"from 2018", 2017, 18, 0.15 + 0.3 + 0.5 + 0.75 + 13, 0.07 + 11 * 0.14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The guard moves today's date for this pass only, and the contributory years are counted from
    // it.
    TCurDateGuard today(std::int32_t(EncodeDate(c.today, 1, 1)));
    g->DecodeSpecProps();  // no prior working years entered this year
    TModelData& md = *fx.Model;
    const double a65 = md.GetAvgYMPEfor5Years(2035);
    const double base = c.years / 40 * 0.25 * a65;
    const double enh = c.weights / c.years * 0.0833 * a65;
    const double tier = c.tiers * 0.04 * a65 * 12 / 40 * 0.3333;
    const double expected =
        std::trunc(DiscountByValueOverTime(CurYear + 1, 2035, &md.GovInflRate(), base + enh + tier));
    EXPECT_DOUBLE_EQ(g->CalcDefaultCPPBEN(), expected);
    EXPECT_EQ(g->CPP->SpecProps().Values("CALCVAL"), FloatToStrDot(expected));
  }

  g->CPP->ClearPays();  // no owner
  // The pays and the owners list both name Paul, so both are emptied. Without an owner the result
  // falls back to the maximum pension.
  g->ItemOwners->Clear();
  EXPECT_DOUBLE_EQ(g->CalcDefaultCPPBEN(), 16375.0);
}

TEST_F(GovPensionTest, TheIncomeSupplementFollowsThePartnerAndTheBirthday) {
  auto* gis = ItemAs<TGIS>(fx.NewItem(gp::kGIS));
  ASSERT_NE(gis, nullptr);
  fx.AddPay(gis, 2030, 0, {{fx.Paul, 100}});
  gis->ItemOwners = std::make_unique<TItemOwners>();
  gis->ItemOwners->AddShare(fx.Paul, 2);
  TSharesList owners;
  owners.AddShare(fx.Paul, 100);
  fx.Paul->SetTaxStatus(1);
  fx.Mary->SetTaxStatus(1);
  gis->AfterNewCreated(&owners);
  EXPECT_DOUBLE_EQ(gis->Value(), 7696.0);
  EXPECT_DOUBLE_EQ(Nom(gis, 2030), 7696.0);
  // Without a partner the supplement is higher: 12,786 against 7,696 for one of a couple.
  fx.Mary->SetTaxStatus(0);
  fx.Paul->SetTaxStatus(0);
  gis->AfterNewCreated(&owners);
  EXPECT_DOUBLE_EQ(gis->Value(), 12786.0);

  fx.Paul->fBirthday = EncodeDate(1970, 12, 15);
  EXPECT_TRUE(gis->FinishEdit());  // the item's own answer
  // One month past 15 December is 15 January, and the year stays 2030 instead of moving on to
  // 2031.
  EXPECT_EQ(gis->dtStart(), EncodeDate(2030, 1, 15));
}

TEST_F(GovPensionTest, SocialSecurityConvertsItsPaysToThePlansCurrency) {
  auto* us = ItemAs<TUSSocialSecurity>(fx.NewItem(gp::kUSSS));
  ASSERT_NE(us, nullptr);
  fx.NewItem(gp::kUSSS + 1, us);
  us->AfterLoaded();
  // The entered pays stay on the item itself and the converted ones go to Income, so each pass
  // starts again from 1,250.
  fx.AddPay(us, 2030, 1250, {{fx.Paul, 100}});
  struct Case {
    bool convert;
    // The entered amount is divided by the rate: 1,250 / 1.25 = 1,000. A rate of 0 cannot divide,
    // so the amount passes unchanged.
    double rate, value;
  } cases[] = {{true, 1.25, 1000}, {false, 1.25, 1250}, {true, 0, 1250}};
  for (const Case& c : cases) {
    us->ConvertFromUS = c.convert;
    us->SUSRate = c.rate;
    EXPECT_TRUE(us->FinishEdit());
    EXPECT_DOUBLE_EQ(Nom(us->Income, 2030), c.value);
  }
  // The plan's exchange rate reaches every US social-security item.
  us->md->USRate = 1.4;
  us->md->ChangeUSSSRate();
  EXPECT_DOUBLE_EQ(us->SUSRate, 1.4);
}

}  // namespace
