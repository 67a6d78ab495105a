// The retirement savings plan item: registry rows, settings, role children, the contributor,
// withdrawal rules, deletion, automatic unused-room contributions and the taxable withdrawals.
#include <gtest/gtest.h>

#include "foundation/ZQFnDecl.h"
#include "items/loans/ZQFnResidences.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/RRSPTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;

// Each test starts from a fresh model and makes the plans it needs, so pays, tax values and
// residences do not leak from one test to another.
class RRSPItem : public ::testing::Test {
protected:
  RRSPModel M;
  PlanFixture& F = M.F;
};

TEST_F(RRSPItem, TheRegistryMakesTheBuiltClasses) {
  const struct {
    std::int32_t Row;
    icl::TItemClassId Class;
  } rows[] = {{rrsp::kRowRRSP, icl::TRRSP}, {rrsp::kRowDeduction, icl::TRRSPDeduction},
              {rrsp::kRowFundEmployeeIncome, icl::TPortfolioFundEmployeeIncome}, {rrsp::kRowGQIPP, icl::TGQIPPContrib}};
  // This checks the link between row and class in the registry. The lines below check that
  // creating an item from its chart entry gives an object of that class, since the cast returns
  // null otherwise.
  for (const auto& r : rows) EXPECT_EQ(ItemClassRow(r.Row), ItemClassOf(r.Class)) << r.Row;
  EXPECT_NE(ItemAs<TRRSP>(F.NewItem(retplans::kRRSP)), nullptr);
  EXPECT_NE(ItemAs<TRRSPDeduction>(F.NewItem(rrsp::kDeduction)), nullptr);
  EXPECT_NE(ItemAs<TPortfolioFundEmployeeIncome>(F.NewItem(rrsp::kFundEmployeeIncome)), nullptr);
  EXPECT_NE(ItemAs<TGQIPPContrib>(F.NewItem(rrsp::kGQIPP)), nullptr);
}

TEST_F(RRSPItem, SettingsRoundTripAndDamagedTypesReadAsAnOrdinaryPlan) {
  TRRSP* p = M.Plan(F.Paul, RRSP_RRSP);
  p->RRSPType = RRSP_LIRRSP;
  p->lstRRSPUnusedLimit->PutVal(2024, 1500.5);
  p->EncodeSpecProps();
  EXPECT_EQ(p->SpecProps().Values("RRSPTYPE"), "3");
  // The fields are wiped before decoding, so the values checked below can only come from the
  // stored properties.
  p->RRSPType = RRSP_RRSP;
  p->lstRRSPUnusedLimit->Clear();
  p->DecodeSpecProps();
  EXPECT_EQ(p->RRSPType, RRSP_LIRRSP);
  EXPECT_EQ(p->lstRRSPUnusedLimit->GetVal(2024), 1500.5);
  // A type outside the known range, text and an empty value all fall back to the ordinary type, so
  // damaged data still loads.
  for (const char* bad : {"9", "-1", "x", ""}) {
    SCOPED_TRACE(bad);
    p->SpecProps().SetValue("RRSPTYPE", bad);
    p->DecodeSpecProps();
    EXPECT_EQ(p->RRSPType, RRSP_RRSP);
  }
}

TEST_F(RRSPItem, RolesBindByClassNumber) {
  TRRSP* p = M.Plan(F.Paul, RRSP_RRSP);
  // The entry is absent at first, which shows that the "0" found later was written by AfterLoaded
  // because of the import mark.
  EXPECT_EQ(PlanChildByID(p, rrsp::kImportedHidden)->SpecProps().IndexOfName("VISIBLE"), -1);
  p->SpecProps().SetValue("IMPFROMRJ", "1");  // imported from the corporate product: hidden
  p->AfterLoaded();
  EXPECT_EQ(PlanChildByID(p, rrsp::kImportedHidden)->SpecProps().Values("VISIBLE"), "0");
  // The roles are pointers to the plan's own children and not copies, so a change made through a
  // role is a change to the child.
  EXPECT_EQ(p->RRSPLimit, PlanChildByID(p, rrsp::Child(rrsp::kLimit)));
  EXPECT_EQ(p->RRSPContrib, PlanChildByID(p, rrsp::Child(rrsp::kTotals)));
  EXPECT_EQ(p->RRSPTax, PlanChildByID(p, rrsp::Child(rrsp::kTax)));
  EXPECT_EQ(p->RRSPDedPanel, PlanChildByID(p, rrsp::Child(rrsp::kDedPanel)));
  EXPECT_EQ(p->ContribUnusedLimit, PlanChildByID(p, rrsp::kUnusedLimit));
  EXPECT_NE(p->RRSPLimit, nullptr);
}

TEST_F(RRSPItem, ANewPlanStoresItsWithdrawalsAndDeductionPanelAndTakesItsOwners) {
  TRRSP* p = M.Plan(F.Paul, RRSP_RRSP);
  TFinItem* wd = PlanChildByID(p, rrsp::Child(rrsp::kPreConversionWD));
  TSharesList owners;
  owners.AddShare(F.Paul, 2);
  // The two children are marked as changed although nothing in them was edited, and the owners
  // passed in become the plan's.
  p->AfterNewCreated(&owners);
  EXPECT_TRUE(wd->Status().Contains(isChanged));
  EXPECT_TRUE(p->RRSPDedPanel->Status().Contains(isChanged));
  ASSERT_TRUE(p->ItemOwners && p->ItemOwners->Count() > 0);
  EXPECT_EQ(p->ItemOwners->Get(0)->Party, F.Paul);
}

TEST_F(RRSPItem, ASpousalPlansContributorIsTheOwnersPartner) {
  EXPECT_EQ(M.Plan(F.Paul, RRSP_RRSP)->FindContributor(), F.Paul);
  TRRSP* sps = M.Plan(F.Paul, RRSP_SPS);
  // The contributor is worked out from the type and the partner and is not the owner here. The
  // room, the deductions and the last contribution years all follow this person.
  EXPECT_EQ(sps->FindContributor(), F.Mary);
  EXPECT_EQ(sps->YourConD->FName, "Spousal $ contributions");
  EXPECT_EQ(sps->YourCon->FName, "Spousal % contributions");
  {
    // The guard switches the language only until the end of this block, so the names have to be
    // set again and checked inside it.
    TFrenchLanguageGuard french(true);
    sps->SetDefConNames();
    EXPECT_EQ(sps->YourConD->FName, "Contributions du conjoint en $");
    EXPECT_EQ(sps->YourCon->FName, "Contributions du conjoint en %");
  }
  F.Mary->SetTaxStatus(0);  // no partner: the owner contributes
  EXPECT_EQ(sps->FindContributor(), F.Paul);
}

TEST_F(RRSPItem, TheLumpContributionsLastYearsFollowThePlanType) {
  // Paul's salary runs to 2030, Mary's to 2035; Paul, born 1970, turns 71 in 2041.
  for (auto [who, last] : {std::pair{F.Paul, 2030}, std::pair{F.Mary, 2035}}) {
    TFinItem* salary = F.NewItemInPlace(retplans::kSalary);
    salary->ItemOwners = std::make_unique<TItemOwners>();
    salary->ItemOwners->AddShare(who, 2);
    // The item itself runs to 2050, so the last income year has to come from the pays and not from
    // the item's end date.
    DateTree(salary, EncodeDate(2020, 1, 1), EncodeDate(2050, 12, 31));
    for (int y = 2024; y <= last; ++y) F.AddPay(salary, y, 50000, {{who, 100}});
  }
  // The employer and own years are the defined-contribution plan's: the contributor's last
  // employment income year, before the year Paul turns 71.
  const struct {
    TRRSPType Type;
    std::int32_t Emp, Def, Max;
  } cases[] = {{RRSP_RRSP, 2030, 2031, 2031},  // Paul's last possible contribution year + 1
               {RRSP_LIRA, 2030, 2030, 2030},  // Paul's last salary year
               {RRSP_SPS, 2035, 2036, 2036}};  // Mary's, the contributor's, last year + 1
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Type));
    TRRSP* p = M.Plan(F.Paul, c.Type);
    std::int32_t emp = 0, own = 0, dMax = 0, dDef = 0;
    p->CalcLastConYears(emp, own, dMax, dDef);
    EXPECT_EQ(emp, c.Emp);
    // The own and the employer's last years are expected to be the same, as both follow the
    // contributor's income.
    EXPECT_EQ(own, c.Emp);
    EXPECT_EQ(dDef, c.Def);
    EXPECT_EQ(dMax, c.Max);
  }
}

TEST_F(RRSPItem, MinimumRateAndDefaultStartAge) {
  TRRSP* p = M.Plan(F.Paul, RRSP_RRSP);  // Paul, born 1970
  // Born in 1970, Paul reaches 71 in 2041, and a year before that has a minimum of 0 whatever the
  // age.
  p->WDSTART = 71;                       // withdrawals from 2041
  const struct {
    std::int32_t PlanType, Age, Year;
    double Rate;
  } cases[] = {{0, 60, 2030, 0},         // before the withdrawal start
               {0, 45, 2041, 1.0 / 45},  {0, 50, 2041, 1.0 / 40}, {0, 51, 2041, 0.0256},
               {0, 75, 2045, 0.0582},    {0, 99, 2069, 0.2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Age);
    p->PlanTYPE = c.PlanType;
    // Age and year are separate arguments, so the age need not match Paul's in that year. At 45
    // and 50 the rate is 1 / (90 - age), for example 1 / 40 at 50, while from 51 the cases expect
    // fixed rates.
    EXPECT_DOUBLE_EQ(p->CalcWDMinRate(c.Age, c.Year, 1000), c.Rate);
  }
  TSharesList owners;
  owners.AddShare(F.Paul, 2);  // lives to 90
  EXPECT_EQ(p->CalcWDStartDefValue(&owners, 0), 72);
  F.Paul->LifeExp = EncodeDate(2039, 6, 1);  // 69 in the year of death
  // The default start of 72 is lowered to the age reached in the year of death: 2039 - 1970 = 69.
  EXPECT_EQ(p->CalcWDStartDefValue(&owners, 0), 69);
}

TEST_F(RRSPItem, LockedInPlansConvertToWhatTheirProvinceAllows) {
  TRRSP* p = M.Plan(F.Paul, RRSP_LIRA);
  const struct {
    TRRSPType Type;
    std::int32_t Province, PlanType, Converted;
  } cases[] = {{RRSP_LIRA, 886, 2, 3}, {RRSP_LIRA, 887, 2, 2}, {RRSP_LIRRSP, 895, 0, 2},
               {RRSP_LIRA, 886, 0, 0}, {RRSP_RRSP, 886, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Province);
    // The earlier residence is cleared so that the province of this case is the only one the plan
    // can find.
    F.Model->Residences->Clear();
    F.Model->Residences->Add(F.Paul->ID, 2000, c.Province);
    p->RRSPType = c.Type;
    p->PlanTYPE = c.PlanType;
    // The conversion depends on plan type, province and current choice together. Choice 2 becomes
    // 3 in province 886 but stays in 887, choice 0 becomes 2 in 895 but stays in 886, and an
    // ordinary plan keeps its choice.
    p->SetDefaultConvertToType();
    EXPECT_EQ(p->PlanTYPE, c.Converted);
  }
}

TEST_F(RRSPItem, DeletingTheContributorsLastPlanResetsItsSettings) {
  auto prepare = [&] {
    for (TTaxVals v : {TAX_UNUSEDRRSP, TAX_UNDEDRRSP, TAX_PASTPA, TAX_PAR, TAX_RRSPOVER}) F.Paul->SetTaxVal(v, 100);
    F.Paul->IncomeVals.PutVal(CurYear - 1, 50000);
  };
  // One tax value and one income stand for all the settings here, while the full list is checked
  // after the reset.
  auto kept = [&] { return F.Paul->GetTaxVal(TAX_UNUSEDRRSP) == 100 && F.Paul->IncomeVals.GetVal(CurYear - 1) == 50000; };
  TRRSP* first = M.Plan(F.Paul, RRSP_RRSP);
  TRRSP* second = M.Plan(F.Paul, RRSP_RRSP);
  auto* ded = ItemAs<TRRSPDeduction>(F.NewItem(rrsp::kDeduction));
  ded->ItemOwners = std::make_unique<TItemOwners>();
  ded->ItemOwners->AddShare(F.Paul, 2);
  ded->EDITDED = true;
  F.AddPay(ded, 2024, 900, {{F.Paul, 100}});
  prepare();
  // BeforeDelete runs while the plan is still in the model, so the plan has to be left out when
  // the contributor's remaining plans are looked for. The second plan keeps the settings alive.
  first->BeforeDelete();  // one of two
  EXPECT_TRUE(kept());
  EXPECT_TRUE(ded->EDITDED);
  F.Model->DeleteFinItemX(first, true, true);
  // The last one, but the person items name the contributor.
  TFinItem* settings = F.NewItem(rrsp::kPersonItems);
  settings->ItemOwners = std::make_unique<TItemOwners>();
  settings->ItemOwners->AddShare(F.Paul, 2);
  // No other plan is left now, but the person items owned by Paul are enough to hold the settings
  // back.
  second->BeforeDelete();
  EXPECT_TRUE(kept());
  F.Model->DeleteFinItemX(settings, true, true);
  // With neither another plan nor person items, the tax values and last year's income go to 0. The
  // deduction item loses its edited mark and its claims too, since they would otherwise outlive
  // the plans they refer to.
  second->BeforeDelete();
  for (TTaxVals v : {TAX_UNUSEDRRSP, TAX_UNDEDRRSP, TAX_PASTPA, TAX_PAR, TAX_RRSPOVER}) EXPECT_EQ(F.Paul->GetTaxVal(v), 0);
  EXPECT_EQ(F.Paul->IncomeVals.GetVal(CurYear - 1), 0);
  EXPECT_FALSE(ded->EDITDED);
  EXPECT_EQ(ded->NomValByYear(2024), 0);
}

TEST_F(RRSPItem, CopiedToAnotherModelTheContributorsSettingsFollow) {
  TRRSP* p = M.Plan(F.Paul, RRSP_RRSP);
  F.Paul->SetTaxVal(TAX_UNUSEDRRSP, 1234);
  F.Paul->SetTaxVal(TAX_RRSPOVER, 55);
  F.Paul->IncomeVals.PutVal(CurYear - 1, 70000);
  RRSPModel other;
  TRRSP* q = other.Plan(other.F.Paul, RRSP_RRSP);
  // The settings belong to the participant and not to the plan, so Assign has to carry them from
  // this model's contributor to the contributor in the other model.
  q->Assign(p);
  EXPECT_EQ(other.F.Paul->GetTaxVal(TAX_UNUSEDRRSP), 1234);
  EXPECT_EQ(other.F.Paul->GetTaxVal(TAX_RRSPOVER), 55);
  EXPECT_EQ(other.F.Paul->IncomeVals.GetVal(CurYear - 1), 70000);
}

TEST_F(RRSPItem, EmployerPercentagesOfTheContributorsSalary) {
  TRRSP* p = M.Plan(F.Paul, RRSP_RRSP);
  F.Paul->LastYearSalaryVal = 40000;
  F.Paul->LastYearBonusVal = 10000;
  TIndDblList incomes;
  incomes.PutVal(2025, 60000);
  // The percentage applies to the income of the year before. The list has nothing for 2023, so the
  // participant's stored salary is used: 40,000 x 0.05 = 2,000. With the bonus it is 50,000 x 0.05
  // = 2,500.
  EXPECT_NEAR(p->CalcEmpContribVal(incomes, 2024, false, 0.05, 0.05, 1), 2000, 1e-6);  // last year's salary
  EXPECT_NEAR(p->CalcEmpContribVal(incomes, 2024, true, 0.05, 0.05, 1), 2500, 1e-6);   // and bonus
  // The last argument scales the result: 60,000 x 0.05 x 0.5 = 1,500.
  EXPECT_NEAR(p->CalcEmpContribVal(incomes, 2026, false, 0.05, 0.05, 0.5), 1500, 1e-6);  // the year before
  // The list has no income for 2029, and the stored salary does not stand in for it, so the result
  // is 0.
  EXPECT_EQ(p->CalcEmpContribVal(incomes, 2030, false, 0.05, 0.05, 1), 0);
}

TEST_F(RRSPItem, TheProjectionEnablesTheAccountsOfThePlansKindAndRecalculatesTheDeductions) {
  auto* ded = ItemAs<TRRSPDeduction>(F.NewItem(rrsp::kDeduction));
  ded->ItemOwners = std::make_unique<TItemOwners>();
  // Mary is the contributor of the spousal plan alone, so the two plans before it cannot have
  // built this schedule.
  ded->ItemOwners->AddShare(F.Mary, 2);
  const struct {
    TRRSPType Type;
    bool RRSP, LIRA;
  } cases[] = {{RRSP_RRSP, true, false}, {RRSP_LIRA, false, true}, {RRSP_SPS, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Type));
    TRRSP* p = M.Plan(F.Paul, c.Type);
    ASSERT_TRUE(p->RetTotalValue);
    p->ApplyRate();
    // The total's account list must name the account of the plan's own kind and not the other one.
    // A spousal plan counts as an ordinary one here.
    const std::string& acc = p->RetTotalValue->Accounts();
    EXPECT_EQ(acc.find("PRFRRSP") != std::string::npos, c.RRSP) << acc;
    EXPECT_EQ(acc.find("PRFLIRA") != std::string::npos, c.LIRA) << acc;
  }
  // The spousal plan's projection rebuilt Mary's deduction schedule.
  EXPECT_EQ(ded->Pays()->Count(), 2065 - 2024 + 1);
}

TEST_F(RRSPItem, TheLastEmploymentIncomeYearIsCappedByTheLastContributionYear) {
  TRRSP* p = M.Plan(F.Paul, RRSP_RRSP);
  EXPECT_EQ(p->CalcLastEIYear(), 2024);  // no employment income: the plan date's year
  TEntry* other = F.AddEntry(6461, 0, 2);
  // This account begins with the searched name, so matching on part of the text would take the
  // item for employment income and give 2039 instead of 2035.
  other->Accounts = "TI1_GE50,I1";  // a like-named account is another one
  TFinItem* bonus = F.NewItem(other);
  bonus->ItemOwners = std::make_unique<TItemOwners>();
  bonus->ItemOwners->AddShare(F.Paul, 2);
  F.AddPay(bonus, 2039, 100, {{F.Paul, 100}});
  TEntry* e = F.AddEntry(6460, 0, 2);
  e->Accounts = "I1,TI1_GE";
  TFinItem* salary = F.NewItem(e);
  salary->ItemOwners = std::make_unique<TItemOwners>();
  salary->ItemOwners->AddShare(F.Paul, 2);
  // The pays go on to 2050 with a value of 0. The last year with an amount counts, not the last
  // pay.
  for (int y = 2024; y <= 2050; ++y) F.AddPay(salary, y, y <= 2035 ? 50000 : 0, {{F.Paul, 100}});
  EXPECT_EQ(p->CalcLastEIYear(), 2035);
  // Any income at all extends the years, so they would now run to 2050 and only the cap stops them
  // at 1970 + 71 = 2041.
  for (int y = 2036; y <= 2050; ++y) salary->PayByYear(y)->SetNomVal(1);
  EXPECT_EQ(p->CalcLastEIYear(), 2041);  // the year Paul turns 71
}

// ---------------------------------------------------------------------------------------------
// Taxable withdrawals and the spousal attribution

class RRSPTax : public RRSPItem {
protected:
  TRRSP* P = nullptr;
  TFinItem* WD = nullptr;  // the withdrawals before conversion
  void SetUp() override {
    P = M.Plan(F.Mary, RRSP_SPS, {2024, 2025, 2026, 2027, 2028, 2029, 2030});  // Paul contributes
    WD = PlanChildByID(P, rrsp::Child(rrsp::kPreConversionWD));
    ASSERT_TRUE(P && WD && P->RRSPTax && P->RetWD && P->TaxInc);
    P->WDSTART = 71;  // Mary's minimum starts in 2043: 0 before
    // The same 8,000 stands in the withdrawal child, in the plan's withdrawal total and in the
    // taxable income, as a projection would leave it. ApplyRRSPTax is then called alone.
    F.AddPay(WD, 2030, 8000, {{F.Mary, 100}});
    F.AddPay(P->RetWD, 2030, 8000, {{F.Mary, 100}});
    F.AddPay(P->TaxInc, 2030, 8000, {{F.Mary, 100}});
  }
  // The value carries the spousal decimal and the props the plain amount, which is the form
  // CalcCon stores.
  void Contribution(std::int32_t Year, double Amount) {
    F.AddPay(P->RRSPContrib, Year, EncodeRRSPContrib(Amount, RRSP_SPS), {{F.Paul, 100}})
        ->SetProps(FloatToStrDot(Amount));
  }
};

TEST_F(RRSPTax, WithoutARecentContributionTheOwnerIsTaxedOnEveryWithdrawal) {
  // 2027 lies just outside the window. A contribution counts in the year of the withdrawal or in
  // the two years before it, so 2028 in the next test is the earliest that does.
  Contribution(2027, 5000);  // three years before
  P->ApplyRRSPTax();
  ASSERT_EQ(P->RRSPTax->Pays()->Count(), 1);
  const TPay* t = P->RRSPTax->PayByYear(2030);
  EXPECT_EQ(t->NomVal(), 8000);
  EXPECT_EQ(t->PartyNomVal(F.Mary->ID), 8000);
  EXPECT_EQ(P->TaxInc->PayByYear(2030)->PartyNomVal(F.Mary->ID), 8000);
}

TEST_F(RRSPTax, ARecentContributionTaxesThatPartOfTheYearsWithdrawalsToTheContributor) {
  Contribution(2028, 5000);
  P->ApplyRRSPTax();
  // The tax item gives the whole year's withdrawal to the contributor. The split between the two
  // people is made in the taxable income below.
  EXPECT_EQ(P->RRSPTax->PayByYear(2030)->PartyNomVal(F.Paul->ID), 8000);
  const TPay* t = P->TaxInc->PayByYear(2030);  // Paul's tax pay of the year (he is 60)
  EXPECT_EQ(t->NomVal(), 8000);
  // Paul is taxed on the 5,000 he contributed and Mary on the remaining 3,000, so the total of
  // 8,000 does not change.
  EXPECT_NEAR(t->PartyNomVal(F.Paul->ID), 5000, 1e-6);
  EXPECT_NEAR(t->PartyNomVal(F.Mary->ID), 3000, 1e-6);
}

TEST_F(RRSPTax, AContributionAboveTheWithdrawalsGivesTheContributorAllOfThem) {
  Contribution(2028, 20000);
  P->ApplyRRSPTax();
  const TPay* t = P->TaxInc->PayByYear(2030);
  // The contributor's part is capped at the 8,000 withdrawn, and the single share shows that Mary
  // drops out instead of staying with 0.
  ASSERT_EQ(t->Count(), 1);
  EXPECT_NEAR(t->PartyNomVal(F.Paul->ID), 8000, 1e-6);
}

TEST_F(RRSPTax, AContributorWhoHasDiedLeavesTheYearsTaxAsItIs) {
  Contribution(2030, 5000);
  // The contribution is made in the withdrawal year itself, so it would count as recent. Only the
  // death in 2029 keeps the tax with Mary.
  F.Paul->LifeExp = EncodeDate(2029, 6, 1);
  P->ApplyRRSPTax();
  const TPay* t = P->TaxInc->PayByYear(2030);
  EXPECT_EQ(t->NomVal(), 8000);
  EXPECT_EQ(t->PartyNomVal(F.Mary->ID), 8000);
}

// ---------------------------------------------------------------------------------------------
// Automatic unused-room contributions

TEST_F(RRSPItem, AutomaticUnusedRoomContributionsNeedRoomAndAPositiveAmount) {
  TRRSP* p = M.Plan(F.Paul, RRSP_RRSP);
  ASSERT_TRUE(p->ContribUnusedLimit);
  // The room is written straight into the year-end list, which is what SetAutoContrib measures
  // against.
  p->YearEndUnusedContributionsLimit->PutVal(2024, 5000);
  EXPECT_EQ(p->SetAutoContrib(2025, F.Paul, false, 50), 0);  // no room that year
  EXPECT_EQ(p->SetAutoContrib(2024, F.Paul, false, -5), 0);
  // The mark is already set at this point although both calls returned 0, so it does not show that
  // anything was contributed.
  EXPECT_EQ(p->SpecProps().Values("AUTOC"), "1");
  // The entry is emptied so that its presence tells whether a projection has run: it is absent
  // after the contribution of 60 and back after the one of 150.
  p->SpecProps().SetValue("CV", "");  // the projection writes the plan's current value here
  EXPECT_EQ(p->SetAutoContrib(2024, F.Paul, false, 60), 60);  // small: not re-projected
  EXPECT_EQ(p->SpecProps().IndexOfName("CV"), -1);
  // A second contribution in the same year is added to the first: 60 + 40 = 100 in one pay.
  EXPECT_EQ(autopay::RetPlanSetAutoContrib(p, 40, 2024, F.Paul, false), 40);  // the pipeline's call
  const TPay* pay = p->ContribUnusedLimit->PayByYear(2024);
  ASSERT_TRUE(pay);
  EXPECT_EQ(pay->NomVal(), 100);
  EXPECT_TRUE(pay->Node());
  EXPECT_EQ(pay->PartyNomVal(F.Paul->ID), 100);
  // A real projection works out the year-end list again and would drop the value set by hand, so
  // the room must also be booked in the balance for the 150 to fit.
  M.Room(F.Paul, 2024, 5000);  // the room the projection now works out from the balance
  p->YearEndUnusedContributionsLimit->PutVal(2024, 5000);
  EXPECT_EQ(p->SetAutoContrib(2024, F.Paul, false, 150), 150);  // re-projected before measuring
  EXPECT_NE(p->SpecProps().IndexOfName("CV"), -1);
  // The earlier 100 survives the projection, and 150 is added to it.
  EXPECT_EQ(p->ContribUnusedLimit->NomValByYear(2024), 250);
  DateTree(p->ContribUnusedLimit, EncodeDate(2020, 1, 1), EncodeDate(2023, 1, 1));
  // There is still room in 2024, but the child's end date lies before that year, so nothing is
  // placed.
  EXPECT_EQ(p->SetAutoContrib(2024, F.Paul, false, 50), 0);  // the child ended before the year
  // Clearing takes the automatic pays away and, the party not being checked, the mark.
  autopay::ClearAutoContrib(p);
  EXPECT_EQ(p->ContribUnusedLimit->Pays()->Count(), 0);
  EXPECT_EQ(p->SpecProps().IndexOfName("AUTOC"), -1);
}

TEST_F(RRSPItem, UnusedRoomContributionsEndTheYearTheOwnerTurns71) {
  TRRSP* p = M.Plan(F.Paul, RRSP_RRSP);  // born 1970
  p->ShiftDate(EncodeDate(2022, 1, 1), EncodeDate(2060, 12, 31), nullptr, false);
  EXPECT_EQ(p->ContribUnusedLimit->dtStart(), EncodeDate(2022, 1, 1));
  // The child takes the plan's new start but not its end in 2060. It stops at 1 January of 1970 +
  // 71 = 2041.
  EXPECT_EQ(p->ContribUnusedLimit->dtEnd(), EncodeDate(2041, 1, 1));
}

}  // namespace
}  // namespace zqtest
