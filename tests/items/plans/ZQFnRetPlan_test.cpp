// The registered plan base: settings, role children, owner lookups, views, withdrawal rules and
// the meltdown schedule.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/ZQFnDecl.h"
#include "items/loans/ZQFnResidences.h"
#include "items/plans/ZQFnESPP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/RetPlanTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;
using R = retplans::Role;

// The tests cover what a registered plan does outside its yearly projection: binding children to
// roles, reading and writing its settings text, finding its owner and ages, and scheduling
// withdrawals. Plan() gives a loaded plan whose ownership pays name the owner, and much of what is
// asked of it depends on those pays. Several tests put a marker text in the "CV" setting: a
// projection overwrites it, so a marker that survives proves that none ran.
class RetPlanTest : public ::testing::Test {
protected:
  PlanFixture F;
  TRetPlan* Plan(std::int32_t EntryID = retplans::kPlan, TParticipant* Owner = nullptr,
                 std::initializer_list<int> Years = {2024, 2025, 2026}) {
    return LoadedPlan(F, EntryID, Owner, Years);
  }
};

TEST_F(RetPlanTest, TheRegistryMakesTheBuiltClasses) {
  using namespace retplans;
  const struct {
    std::int32_t Row;
    icl::TItemClassId Class;
  } rows[] = {{kRowRetPlan, icl::TRetPlan}, {kRowRetPlanCon, icl::TRetPlanCon},
              {kRowRatedCon, icl::TRetPlanConWithRatedHandler}, {kRowESPP, icl::TESPP},
              {kRowPlanESPP, icl::TRetPlanESPP}, {kRowTFSA, icl::TTFSA}};
  for (const auto& r : rows) EXPECT_EQ(ItemClassRow(r.Row), ItemClassOf(r.Class)) << r.Row;
  // The chart needs the plan entries before items can be made from them.
  AddRetPlanEntries(*F.Chart);
  EXPECT_NE(ItemAs<TRetPlan>(F.NewItem(retplans::kPlan)), nullptr);
  EXPECT_NE(ItemAs<TRetPlanCon>(F.NewItem(retplans::Child(retplans::kPlan, R::kYourConD))), nullptr);
  EXPECT_NE(ItemAs<TRetPlanESPP>(F.NewItem(retplans::kPlanESPP)), nullptr);
  EXPECT_NE(ItemAs<TESPP>(F.NewItem(retplans::kESPP)), nullptr);
  // A plan class not built yet is made as the plan base.
  EXPECT_NE(ItemAs<TRetPlan>(F.NewItem(retplans::kRRSP)), nullptr);
}

// Each role pointer must be the very child that PlanChild() finds by its role number; a wrong
// binding would send amounts to another item.
TEST_F(RetPlanTest, RolesBindByClassNumberHintAndEntryType) {
  TRetPlan* p = Plan(retplans::kPlan, F.Paul);
  const struct {
    TFinItem* Role;
    R Child;
  } cases[] = {{p->Ownership, R::kOwnership},   {p->RetWD, R::kRetWD},
               {p->RetTotalValue, R::kTotalValue}, {p->TaxInc, R::kTaxInc},
               {p->TaxInc1, R::kTaxInc1},       {p->EmpContrib, R::kEmpContrib},
               {p->AutoWithdrawals, R::kAutoWD}, {p->RetBeneficiaries, R::kBeneficiaries},
               {p->YourCon, R::kYourCon},       {p->YourConD, R::kYourConD},
               {p->EmpCon, R::kEmpCon},         {p->EmpConD, R::kEmpConD},
               {p->Contrib, R::kContrib},       {p->TaxContrib, R::kTaxContrib}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Child));
    EXPECT_EQ(c.Role, PlanChild(p, c.Child));
  }
  // Class -23 also holds the account's role.
  EXPECT_EQ(p->ValueBeforeAutoPD, p->RetWD);
  EXPECT_EQ(p->GetBeneficiariesFinItem(), p->RetBeneficiaries);
}

TEST_F(RetPlanTest, SettingsRoundTripAndKeepTheLinesThePlanNeverWrites) {
  TRetPlan* p = Plan();
  auto& s = p->SpecProps();
  const char* lines[] = {"YOURCONTYPE=2", "EMPCONTYPE=1", "PreviousYearEndValue=1500.25", "PreviousYearGrow=3.5",
                         "WDSTARTSPS=1", "TYPE=4", "LRIFInitVal=12345.5", "LRIFPrevDep=1.5", "LRIFPrevOut=2.5",
                         "LRIFPrevAnn=3.5", "LRIFPrevRet=4.5", "PBSA=1", "PRIF=1", "MANWDYEARS=,2026,2031",
                         "AnnuityWithdraw=1", "STARTYEAR=2030", "ApplyContribToPrevYear=1",
                         "PayAnnuityDirectlyToOwner=1", "SubjectToMeltdown=1", "SubjectToMeltdownLastYear=2032",
                         "SubjectToMeltdownFirstYear=2027", "lSavedWDValues=2025:100,2026:200", "UnlockAge=55",
                         "SomeoneElsesKey=kept"};
  for (const char* l : lines) s.Add(l);
  p->DecodeSpecProps();
  EXPECT_EQ(p->LRIFInitVal, 12345.5);
  EXPECT_EQ(p->YourConType, RETCON_ABS);
  EXPECT_TRUE(p->AnnuityWithdraw);
  EXPECT_EQ(p->UnlockAge(), 55);
  EXPECT_EQ(p->SubjectToMeltdownFirstYear, 2027);
  p->EncodeSpecProps();
  // The first encode may order or format the lines in its own way, so its result is the reference.
  // Three more rounds must not change it, or settings would drift with each load and save.
  const std::string once = s.Text();
  for (int i = 0; i < 3; ++i) {
    p->DecodeSpecProps();
    p->EncodeSpecProps();
  }
  EXPECT_EQ(s.Text(), once);
  EXPECT_EQ(s.Values("AnnuityWithdraw"), "1");
  // A key the plan doesn't know has to survive the rewriting of the settings.
  EXPECT_EQ(s.Values("SomeoneElsesKey"), "kept");
  EXPECT_EQ(s.Values("LRIFInitVal"), "12345.5");
  EXPECT_EQ(s.Values("MANWDYEARS"), ",2026,2031");
}

TEST_F(RetPlanTest, DamagedSettingsReadAsTheirDefaults) {
  TRetPlan* p = Plan();
  auto& s = p->SpecProps();
  // The values fail in different ways: a number outside the known kinds, text where a number or a
  // 1 is needed, an empty value, and a number too large for an integer. None may stop the loading;
  // each falls back on its own.
  for (const char* l : {"YOURCONTYPE=9", "EMPCONTYPE=x", "LRIFInitVal=abc", "PBSA=yes", "UnlockAge=", "TYPE=1e99"})
    s.Add(l);
  p->DecodeSpecProps();
  EXPECT_EQ(p->YourConType, RETCON_NONE);
  EXPECT_EQ(p->EmpConType, RETCON_NONE);
  EXPECT_EQ(p->LRIFInitVal, 0);
  EXPECT_FALSE(p->ApplyPBSARule);
  // -1 means that no unlock age is set, which differs from an age of 0.
  EXPECT_EQ(p->UnlockAge(), -1);
  EXPECT_EQ(p->PlanTYPE, 0);
}

TEST_F(RetPlanTest, APlanWithoutOwnershipPaysHasNoOwner) {
  // The owner comes from the ownership pays, so without them the lookups give null, an id of 0 or
  // a year or age of -1, which callers have to tell from real results.
  TRetPlan* p = Plan(retplans::kPlan, nullptr, {});
  p->WDSTART = 71;
  EXPECT_EQ(p->FindOwner(), nullptr);
  EXPECT_EQ(p->FindContributor(), nullptr);
  EXPECT_EQ(p->AnnProvID(), 0);
  EXPECT_EQ(p->CalcWDSTARTYear(), -1);
  EXPECT_EQ(p->GetRetAutoWDSTARTYear(), -1);
  EXPECT_EQ(p->CalcWDValAge(2030), -1);
  EXPECT_EQ(p->CalcOwnerWDValAge(2030), -1);
  EXPECT_EQ(p->CalcLastRetPlanConYear(), 2024);  // the plan date's year
}

TEST_F(RetPlanTest, StartYearCapsTheStartAgeAt72) {
  F.Paul->SetBirthday(EncodeDate(1955, 3, 1));
  TRetPlan* p = Plan(retplans::kPlan, F.Paul);
  ASSERT_EQ(p->FindOwner(), F.Paul);
  // Uncapped, 1955 + 75 would give 2030; the cap gives 1955 + 72 = 2027.
  p->WDSTART = 75;
  EXPECT_EQ(p->CalcWDSTARTYear(), 2027);
  p->WDSTART = 65;
  EXPECT_EQ(p->CalcWDSTARTYear(), 2020);
  // A later automatic start wins.
  p->SpecProps().SetValue("AUTOWDSTART", "70");
  EXPECT_EQ(p->GetRetAutoWDSTARTYear(), 2025);
  // The age used for a year's withdrawal is the one reached before that year: 2026 - 1955 is 71,
  // less one is 70.
  EXPECT_EQ(p->CalcOwnerWDValAge(2026), 70);
}

TEST_F(RetPlanTest, TaxPayFollowsTheAgeOf65) {
  TRetPlan* p = Plan(retplans::kPlan, F.Paul);  // Paul born 1970
  // Paul is 64 in 2034 and turns 65 in 2035, so the two years fall on either side of the change of
  // item.
  EXPECT_EQ(p->GetTaxPay(F.Paul, 2034)->FinItem, p->TaxInc);
  EXPECT_EQ(p->GetTaxPay(F.Paul, 2035)->FinItem, p->TaxInc1);
  // GetTaxPay() makes the pay on first use; asking again returns the same object, so amounts are
  // not split over two pays of one year.
  EXPECT_EQ(p->GetTaxPay(F.Paul, 2035), p->TaxInc1->PayByYear(2035));  // made once
  EXPECT_EQ(p->TaxInc1->Pays()->Count(), 1);
}

TEST_F(RetPlanTest, TheBeneficiariesPanelOfASavingsPlanFollowsTheOwnersProvince) {
  const struct {
    std::int32_t Province;
    TFormMode Mode;
    bool Shows;
  } cases[] = {{894, mdWill, true}, {894, mdEntries, false}, {894, mdEstate, false},
               {892, mdWill, false}, {892, mdEntries, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Province) + " mode " + std::to_string(int(c.Mode)));
    // A fixture of its own for each case keeps the residence of an earlier case from deciding the
    // province.
    PlanFixture f;
    TRetPlan* p = LoadedPlan(f, retplans::kRRSP, f.Paul, {2024});
    // The residence starts well before the plan's year, so it is in force when the panel asks for
    // the province.
    f.Model->Residences->Add(f.Paul->ID, 2000, c.Province);
    EXPECT_EQ(p->BeneficiariesPanelShowForMode(c.Mode), c.Shows);
    // The panel item asks its plan.
    EXPECT_EQ(p->RetBeneficiaries->ShowForMode(c.Mode), c.Shows);
  }
}

// No residence is entered here, and for this entry the panel shows with the will and not among the
// entries.
TEST_F(RetPlanTest, OtherPlansShowTheirBeneficiariesPanelByTheEntry) {
  TRetPlan* p = Plan(retplans::kPlan, F.Paul);
  EXPECT_TRUE(p->BeneficiariesPanelShowForMode(mdWill));
  EXPECT_FALSE(p->BeneficiariesPanelShowForMode(mdEntries));
}


TEST_F(RetPlanTest, TheRoomOfADeferredAnnuityIsAQuarterOfLastYearsValueAtMost) {
  TRetPlan* p = Plan(retplans::kPlan, F.Paul, {2024, 2025, 2026, 2027});
  // The purchase date falls in 2026, so the value of 2025 counts: 400,000 / 4 = 100,000. This
  // covers the side where the quarter is the smaller limit.
  for (int y = 2024; y <= 2027; ++y) p->Ownership->PayByYear(y)->SetNomVal(400000);
  ASSERT_EQ(p->ValueInYear(2025), 400000);
  // The indexed 150,000 is above a quarter of 400,000.
  EXPECT_NEAR(p->GetAmountAvailableForALDA(nullptr, EncodeDate(2026, 6, 1)), 100000, 1e-6);
}

TEST_F(RetPlanTest, APlanHoldingASharePurchasePlanTakesOnlyItsOwnKinds) {
  TRetPlan* p = Plan(retplans::kTFSA, F.Paul);
  // The same entry is accepted before the share purchase plan is added and refused after it, so
  // the holding is what makes the difference.
  EXPECT_TRUE(p->CanCreateChild(F.Entry(retplans::kRRSP)));
  F.NewItem(retplans::kPlanESPP, p);
  ASSERT_TRUE(p->HasESPP());
  EXPECT_FALSE(p->CanCreateChild(F.Entry(retplans::kRRSP)));
  EXPECT_TRUE(p->CanCreateChild(F.Entry(retplans::kPlanESPP)));
}

TEST_F(RetPlanTest, TransferTargetsAreTheOwnedItemsOfTheListedEntries) {
  TRetPlan* marys = Plan(retplans::kRRSP, F.Mary);
  TRetPlan* kids = Plan(retplans::kTFSA, F.Kid);
  TRetPlan* excluded = Plan(retplans::kTFSA, F.Mary);
  excluded->FisExclude = true;
  TRetPlan* p = Plan(retplans::kRRSP, F.Paul);
  // Blank and non-numeric fields are skipped and do not end the list.
  p->SpecProps().SetValue("TransEntries", "1239,,x,2333");
  p->LoadTransItems(false);
  // Mary's second account is left out because it is excluded. Paul's plan has a listed entry too,
  // but it is not a target for itself.
  ASSERT_EQ(p->TransItems.size(), 2u);
  EXPECT_EQ(p->TransItems[0].Item, marys);
  EXPECT_EQ(p->TransItems[0].PartyID, std::to_string(F.Mary->ID));
  EXPECT_EQ(p->TransItems[1].Item, kids);
}

TEST_F(RetPlanTest, TakingInASharePurchasePlanEmptiesThePlanOfOtherHoldings) {
  TRetPlan* p = Plan(retplans::kTFSA, F.Paul);
  p->SetValue(5000);
  TFinItem* other = F.NewItem(retplans::kSalary, p);
  TFinItem* espp = F.NewItem(retplans::kPlanESPP, p);
  // This call is what makes the plan adjust to its new child; the checks below describe the state
  // after it.
  p->AfterChildCreated(espp);
  EXPECT_EQ(p->Value(), 0);
  EXPECT_EQ(p->CURHOLD, "1|0|0|0");
  for (TPay* own : *p->Ownership->Pays()) EXPECT_EQ(own->Props(), "1|0|0|0");
  // The removed child may no longer exist, so its pointer is compared but not followed.
  for (TFinItem* c : p->Children) EXPECT_NE(c, other);
  EXPECT_EQ(p->FindESPP(), espp);
  EXPECT_FALSE(p->ContribChecked(F.Paul->ID));
}

TEST_F(RetPlanTest, ShiftingThePlanKeepsContributionsWithinTheirLastYears) {
  // Contributions may run to the year the owner turns 71: 1960 + 71 = 2031.
  F.Paul->SetBirthday(EncodeDate(1960, 5, 1));  // last contribution year 2031
  TRetPlan* p = Plan(retplans::kPlan, F.Paul);
  p->YourConD->SetdtStart(EncodeDate(2021, 1, 1));
  p->YourConD->SetdtEnd(EncodeDate(2035, 12, 31));
  p->ShiftDate(EncodeDate(2024, 1, 1), EncodeDate(2040, 12, 31), nullptr, false);
  EXPECT_EQ(p->YourConD->dtStart(), EncodeDate(2024, 1, 1));
  // The contributions are cut back from 2035 to the last contribution year, while the withdrawals
  // below follow the plan to its new end in 2040.
  EXPECT_EQ(p->YourConD->dtEnd(), EncodeDate(2031, 1, 1));
  EXPECT_EQ(p->RetWD->dtEnd(), EncodeDate(2040, 12, 31));
  EXPECT_TRUE(p->Status().Contains(isDirty));
}

TEST_F(RetPlanTest, RatesGiveTheReturnChildrenAPayForEveryOwnershipYear) {
  TRetPlan* p = Plan(retplans::kPlan, F.Paul, {2024, 2025});
  p->SpecProps().SetValue("CV", "untouched");
  p->CalcRates(false);
  for (TFinItem* c : {p->Holdings, p->Interest, p->Dividends}) {
    // One pay for each of the two ownership years, although none was entered on these children.
    ASSERT_EQ(c->Pays()->Count(), 2);
    EXPECT_EQ(c->PayByYear(2025)->Get(0)->Party, F.Paul);  // a copy of the ownership pay
  }
  EXPECT_NE(p->SpecProps().Values("CV"), "untouched");  // new rates: the plan reprojected
  p->SpecProps().SetValue("CV", "untouched");
  // A second run finds the pays it made before and must not start another projection.
  p->CalcRates(false);
  EXPECT_EQ(p->SpecProps().Values("CV"), "untouched");  // nothing changed
}

// ---- withdrawal rules ----

TEST(RetPlanRules, MinimumRates) {
  PlanFixture f;
  TRetPlan* p = LoadedPlan(f, retplans::kPlan, f.Paul);
  const struct {
    int Age, Year;
    double Rate;
  } cases[] = {{67, 2024, 1.0 / 23}, {50, 2024, 1.0 / 40}, {68, 2024, 0.0455}, {71, 2024, 0.0528},
               {95, 2024, 0.2},      {100, 2024, 0.2},     {71, 2020, 0.0396}, {67, 2020, 0.75 / 23}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Age) + " in " + std::to_string(c.Year));
    EXPECT_NEAR(p->CalcWDMinRate(c.Age, c.Year, 0), c.Rate, 1e-12);
  }
  // -1 means that there is no maximum.
  EXPECT_EQ(p->CalcWDMax(80, 2030, 0, 1000), -1);
}

TEST_F(RetPlanTest, GrowthFromAFixedRateOrFromTheYearsReturns) {
  TRetPlan* p = Plan(retplans::kPlan, F.Paul);
  SetPays(F, p->Holdings, {2025}, 4);
  SetPays(F, p->Interest, {2025}, 2);
  SetPays(F, p->Dividends, {2025}, 1);
  // A rate of -1 makes the plan use the year's returns; a rate of 3 below is used as it stands.
  p->Rate = -1;
  // The factors add up over calls, so they have to start from zero for the sums below to hold.
  p->fYearGrowFactors.Clear(true);
  // On 1,000 the returns of 4, 2 and 1 percent give 40, 20 and 10, and the 1 percent fee takes 10.
  // The 0.5 does not scale this result, but it halves the stored factors: 15 from interest and
  // dividends, 20 of gains and 5 of fees.
  EXPECT_NEAR(p->CalcGrow(2025, 0.5, 1000, 0.01), 40 + 20 + 10 - 10, 1e-9);
  EXPECT_NEAR(p->fYearGrowFactors.IntDiv, 15, 1e-9);
  EXPECT_NEAR(p->fYearGrowFactors.CG, 20, 1e-9);
  EXPECT_NEAR(p->fYearGrowFactors.Fees, 5, 1e-9);
  EXPECT_NEAR(p->GetYearGrowRate(2025), 0.07, 1e-12);
  p->Rate = 3;
  // The fixed rate gives 3 percent of 1,000, with no fee taken off.
  EXPECT_NEAR(p->CalcGrow(2025, 1, 1000, 0.01), 30, 1e-9);
  std::string grow;
  p->fYearGrowFactors.Add(0, 0, 0, 5, 1);
  p->fYearGrowFactors.AddToStr(2025, 100, grow);
  // The growth parts add to 41, which is 15 + 20 from the returns plus the 5 and 1 just added, so
  // the 30 of the fixed rate is not among them. Fees and the contribution follow, and a bar closes
  // the year.
  EXPECT_EQ(grow, "2025:20,21,5,100|");
}

TEST_F(RetPlanTest, WithdrawalsSavedBeforeATrialComeBack) {
  TRetPlan* p = Plan(retplans::kPlan, F.Paul);
  SetPays(F, p->RetWD, {2024, 2025}, 100);
  p->SaveWDValues();
  SetPays(F, p->RetWD, {2024, 2025}, 999);
  // This year had no withdrawal when the values were saved, so restoring has to clear it as well
  // as put the old amounts back.
  SetPays(F, p->RetWD, {2026}, 7);
  p->RestoreWDValues();
  EXPECT_EQ(p->RetWD->NomValByYear(2024), 100);
  EXPECT_EQ(p->RetWD->NomValByYear(2025), 100);
  EXPECT_EQ(p->RetWD->NomValByYear(2026), 0);  // not saved
  EXPECT_NEAR(p->GetCurrentYearWithdrawals(), 100, 1e-9);
}

// ---- meltdown ----

class Meltdown : public RetPlanTest {
protected:
  // On the first day of 2025 no withdrawal of that year is past, so a schedule can begin in 2025.
  TCurDateGuard Today{std::int32_t(EncodeDate(2025, 1, 1))};
  TRetPlan* P = nullptr;
  void SetUp() override {
    P = Plan(retplans::kPlan, F.Paul, {2025, 2026, 2027, 2028, 2029, 2030});
    P->RetWD->SetdtStart(EncodeDate(2025, 1, 1));
    P->RetWD->SetdtEnd(EncodeDate(2030, 12, 31));
    SetPays(F, P->RetWD, {2025, 2026, 2027}, 0, F.Paul);
    // Amounts of 500 after the planned schedule make it visible whether a meltdown clears the
    // later years.
    SetPays(F, P->RetWD, {2028, 2029, 2030}, 500, F.Paul);
  }
};

TEST_F(Meltdown, SpreadsTheValueInEqualPresentValues) {
  for (double rate : {0.0, 5.0}) {
    SCOPED_TRACE(rate);
    // The second rate needs an untouched plan, so the setup is run again by hand.
    SetUp();
    SetPays(F, P->Holdings, {2025, 2026, 2027, 2028}, rate);
    // The last year takes a third of 90,000, and each earlier year is divided once more by the
    // growth factor. At 5 percent that is 30,000 in 2027, 28,571.43 in 2026 and 27,210.88 in 2025.
    P->Meltdown(2025, 2027, 2028, 90000);
    const double g = 1 + rate / 100;
    EXPECT_NEAR(P->RetWD->NomValByYear(2027), 30000, 1e-6);
    EXPECT_NEAR(P->RetWD->NomValByYear(2026), 30000 / g, 1e-6);
    EXPECT_NEAR(P->RetWD->NomValByYear(2025), 30000 / g / g, 1e-6);
    for (int y : {2028, 2029, 2030}) EXPECT_EQ(P->RetWD->NomValByYear(y), 0) << y;
    // The schedule is written to the automatic withdrawals as well as to the ordinary ones.
    EXPECT_NEAR(P->AutoWithdrawals->NomValByYear(2026), 30000 / g, 1e-6);
    EXPECT_TRUE(P->SubjectToMeltdown);
    EXPECT_EQ(P->SubjectToMeltdownFirstYear, 2025);
    EXPECT_EQ(P->SubjectToMeltdownLastYear, 2027);
  }
}

TEST_F(Meltdown, AGrowthRateOfMinusOneIsNeverDividedBy) {
  // A return of -100 percent makes the growth factor 0. Dividing by it would give infinite
  // amounts, so the years get equal parts instead.
  SetPays(F, P->Holdings, {2025, 2026, 2027, 2028}, -100);
  P->Meltdown(2025, 2027, 2029, 90000);
  for (int y : {2025, 2026, 2027}) {
    EXPECT_TRUE(std::isfinite(P->RetWD->NomValByYear(y))) << y;
    EXPECT_NEAR(P->RetWD->NomValByYear(y), 30000, 1e-6) << y;
  }
}

TEST_F(Meltdown, AFirstYearNotBeforeTheLastChangesNothing) {
  P->SpecProps().SetValue("CV", "untouched");
  // The two calls cover a first year equal to the last and one after it. Both must return before
  // the flag, the withdrawals or the projection is touched.
  P->Meltdown(2027, 2027, 2028, 90000);
  P->Meltdown(2028, 2026, 2028, 90000);
  EXPECT_FALSE(P->SubjectToMeltdown);
  EXPECT_EQ(P->RetWD->NomValByYear(2027), 0);
  EXPECT_EQ(P->RetWD->NomValByYear(2028), 500);
  EXPECT_EQ(P->SpecProps().Values("CV"), "untouched");  // no projection ran
}

TEST_F(Meltdown, APassedYearlyWithdrawalMonthMovesTheFirstYearOn) {
  // This guard replaces the fixture's January date inside the test, so a withdrawal in March has
  // passed.
  TCurDateGuard june(std::int32_t(EncodeDate(2025, 6, 15)));
  P->RetWD->SpecProps().SetValue("Month", "3");
  EXPECT_TRUE(P->WDAlreadyPayed());
  P->Meltdown(2025, 2027, 2028, 90000);
  EXPECT_EQ(P->RetWD->NomValByYear(2025), 0);
  // Two years remain for 90,000 and there is no growth, so each takes 45,000.
  EXPECT_NEAR(P->RetWD->NomValByYear(2026), 45000, 1e-6);
  EXPECT_NEAR(P->RetWD->NomValByYear(2027), 45000, 1e-6);
}

TEST_F(Meltdown, ClearingZeroesTheScheduleAndProjectsOnlyWhenSomethingWasScheduled) {
  P->SubjectToMeltdown = true;
  P->SubjectToMeltdownFirstYear = 2025;
  P->SubjectToMeltdownLastYear = 2027;
  P->SpecProps().SetValue("CV", "untouched");
  // All withdrawals from 2025 to 2027 are zero, so this call has nothing to clear and must skip
  // the projection.
  P->ClearMeltdown();
  EXPECT_EQ(P->SpecProps().Values("CV"), "untouched");
  SetPays(F, P->RetWD, {2026}, 1000);
  P->ClearMeltdown();
  EXPECT_EQ(P->RetWD->NomValByYear(2026), 0);
  EXPECT_EQ(P->RetWD->NomValByYear(2028), 500);  // outside the schedule
  EXPECT_NE(P->SpecProps().Values("CV"), "untouched");
  // Clearing removes the scheduled amounts but leaves the plan marked as subject to meltdown.
  EXPECT_TRUE(P->SubjectToMeltdown);
}

// ---- texts ----

TEST(RetPlanTexts, GrowthTextsWithdrawalYearsAndRatesReadBadFieldsAsAbsent) {
  // A year is dropped as a whole when it has no year number, a field that is not a number or fewer
  // than four fields. The good years around it are kept.
  const auto g = ReadYearGrowText("2025:1,2,3,4|bad|2026:1,x,3,4|2027:5,6,7,8|2028:1,2,3|");
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].Year, 2025);
  EXPECT_EQ(g[1].Contrib, 8);
  // Empty fields and text are passed over, so only the two years remain.
  EXPECT_EQ(ReadManWDYears(",2026,x,,,,,,2031,"), (std::vector<std::int32_t>{2026, 2031}));
  // Each part carries its own flag, so a rate that can't be read or an absent amount is told apart
  // from a zero.
  const TConRates r = ReadConRates("5,x");
  EXPECT_TRUE(r.HasRate1);
  EXPECT_EQ(r.Rate1, 5);
  EXPECT_FALSE(r.HasRate2);
  EXPECT_FALSE(r.HasAmount);
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

// FoldSuccessorsPayType() moves the single pay type of the whole list into each successor's own
// props. In the first case Kid does have a plan, but Mary comes earlier and has none, so Kid's
// transfer becomes a lump sum too.
TEST(RetPlanCreation, SuccessorsPayTypeFoldsIntoTheSuccessorList) {
  using namespace zq;
  PlanFixture f;
  TRetPlan* kids = LoadedPlan(f, retplans::kRRSP, f.Kid, {2024});
  TRetPlan* p = LoadedPlan(f, retplans::kRRSP, f.Paul, {2024});
  const struct {
    const char* Succ;
    const char* Type;
    const char* Expected;
  } cases[] = {
      // Mary has no plan of the entry: she and every later successor get "*0".
      {"3:50,4:50", "2", "3:50:*0,4:50:*0"},
      {"4:100", "2", ""},  // Kid's one plan is named (filled in below)
      {"3:60,4:40", "1", "3:60:*1,4:40:*1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Succ);
    p->SpecProps().SetValue("SUCCPPL", c.Succ);
    p->SpecProps().SetValue("SUCCPAYTYPE", c.Type);
    p->FoldSuccessorsPayType();
    // The old key has to go, or a later run could apply it again to the converted list.
    EXPECT_EQ(p->SpecProps().IndexOfName("SUCCPAYTYPE"), -1);
    // An empty expected text marks the case whose result holds an item id known only at run time.
    const std::string expected = *c.Expected ? std::string(c.Expected)
                                             : "4:100:*2*1239*" + std::to_string(kids->ItemID());
    EXPECT_EQ(p->SpecProps().Values("SUCCPPL"), expected);
  }
}

}  // namespace
}  // namespace zqtest
