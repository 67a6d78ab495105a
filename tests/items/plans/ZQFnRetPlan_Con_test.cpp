// The contributions of a registered plan: the money-purchase cap, the timing of a contribution,
// the last contribution years, the contribution kinds and the contribution children.
#include <gtest/gtest.h>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQfnTaxConsts.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "tests/items/plans/RetPlanTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;
using R = retplans::Role;

// The money-purchase limit set to one flat amount for a test.
class LimitGuard {
public:
  // The initializer copies the global limit before the body overwrites it, so the order is fixed:
  // assign first and the old table is lost. The new table has a single entry starting in 2000, and
  // the tests rely on it to cover 2024 as well.
  explicit LimitGuard(double Amount) : fSaved(MoneyPurchaseLimit) {
    MoneyPurchaseLimit.fFirstYear = 2000;
    MoneyPurchaseLimit.fOverTimeValue = {MakeTaxValue(Amount, false, false, 0)};
  }
  // Puts back the whole table, first year and values together. It also runs when a failed ASSERT
  // leaves the test early, so later tests don't inherit the flat amount.
  ~LimitGuard() { MoneyPurchaseLimit = fSaved; }

private:
  // Held by value. A reference would follow the change to the global and restore nothing.
  TTaxOverTimeValue fSaved;
};

// P is a plain pointer to a plan built in F and is never deleted here. YourCon and EmpCon are the
// percentage children, YourConD and EmpConD the dollar ones; a test sets a pair to null to make
// the plan calculate with the other.
class RetPlanCon : public ::testing::Test {
protected:
  PlanFixture F;
  TRetPlan* P = nullptr;
  // Tests with several cases call this again in their loop, so each case starts from a newly
  // loaded plan instead of the pays and settings left by the case before.
  void SetUp() override { P = LoadedPlan(F, retplans::kPlan, F.Paul, {2024, 2025, 2026}); }
  TRetPlanCon* Con(TFinItem* c) { return ItemAs<TRetPlanCon>(c); }
};

// Own 10,000 and employer 25,000 make 35,000 against a limit of 30,000. Scaled by 30/35 they are
// 8,571.43 and 21,428.57, which round to the nearest ten as 8,570 and 21,430 and still add up to
// 30,000. With NOLIMIT set, both amounts pass unchanged.
TEST_F(RetPlanCon, OwnAndEmployerAmountsAreScaledIntoTheLimitInTens) {
  LimitGuard limit(30000);
  const struct {
    bool NoLimit;
    double Own, Emp;
  } cases[] = {{false, 8570, 21430}, {true, 10000, 25000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.NoLimit);
    SetUp();
    P->YourCon = P->EmpCon = nullptr;  // dollar amounts on both sides
    SetPays(F, P->YourConD, {2024}, 10000, F.Paul);
    SetPays(F, P->EmpConD, {2024}, 25000, F.Paul);
    // With both children in December, the two amounts land on the same date, 31 December, and the
    // last check of the loop can read their sum under one key.
    Con(P->YourConD)->Month = 12;
    Con(P->EmpConD)->Month = 12;
    if (c.NoLimit) P->SpecProps().SetValue("NOLIMIT", "1");
    TIndDblList dates;
    P->CalcCon(dates);
    EXPECT_EQ(P->TaxContrib->NomValByYear(2024), c.Own);
    EXPECT_EQ(P->EmpContrib->NomValByYear(2024), c.Emp);
    EXPECT_EQ(P->Contrib->NomValByYear(2024), c.Own);  // paid in December: all cash
    EXPECT_EQ(dates.GetVal(std::int32_t(EncodeDate(2024, 12, 31))), c.Own + c.Emp);
  }
}

TEST_F(RetPlanCon, PercentageContributionsTakeTheTwoTierAmountOfTheSalaryAndCapIt) {
  // Far above any amount here, so no scaling takes place and MaxVal is the only cap at work.
  LimitGuard limit(1e9);
  TFinItem* salary = F.NewItemInPlace(retplans::kSalary);
  salary->ItemOwners = std::make_unique<TItemOwners>();
  salary->ItemOwners->AddShare(F.Paul, 2);
  F.AddPay(salary, 2024, 40000, {{F.Paul, 100}});
  DateTree(salary, EncodeDate(2020, 1, 1), EncodeDate(2040, 12, 31));
  P->YourConD = P->EmpConD = nullptr;
  P->YourConType = RETCON_SALPCNT;
  // Both rates are equal, so the result doesn't depend on where the first tier ends: 5% of 40,000
  // is 2,000 for the owner, and 10% is 4,000 for the employer.
  F.AddPay(P->YourCon, 2024, 0, {{F.Paul, 100}})->SetProps("5,5");
  F.AddPay(P->EmpCon, 2024, 0, {{F.Paul, 100}})->SetProps("10,10");
  Con(P->EmpCon)->MaxVal = 3000;
  TIndDblList dates;
  P->CalcCon(dates);
  EXPECT_NEAR(P->TaxContrib->NomValByYear(2024), 2000, 1e-6);
  EXPECT_NEAR(P->EmpContrib->NomValByYear(2024), 3000, 1e-6);  // 4,000 capped
  // The computed amount is written back as the third field.
  EXPECT_EQ(P->YourCon->PayByYear(2024)->Props(), "5,5,2000");
  // 2,000 own plus 3,000 employer: the total is taken after the employer's cap, otherwise it would
  // be 6,000.
  EXPECT_NEAR(P->GetCurrentYearContributions(), 5000, 1e-6);
}

// A yearly contribution is dated on the last day of its month. 31 March lies before the plan date
// of 15 April, so no cash is left; 31 May lies after it, so all 1,200 is cash. Monthly, 1,200 is
// twelve payments of 100, and from 1 July the six for July to December remain, 600. The taxable
// contribution is the full 1,200 in every case.
TEST_F(RetPlanCon, TheCashPartIsWhatFallsAfterThePlanDate) {
  const struct {
    const char* Name;
    int Freq, Month;
    TDateTime Today;
    double Cash;
  } cases[] = {{"yearly in March, plan date in April", 0, 3, EncodeDate(2025, 4, 15), 0},
               {"yearly in May, plan date in April", 0, 5, EncodeDate(2025, 4, 15), 1200},
               {"monthly, plan date 1 July", 3, 1, EncodeDate(2025, 7, 1), 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Set before the reload, so that the plan is loaded and the contribution posted under the same
    // plan date. The guard ends with each pass of the loop.
    TCurDateGuard today{std::int32_t(c.Today)};
    SetUp();
    Con(P->YourConD)->Freq = std::uint8_t(c.Freq);
    Con(P->YourConD)->Month = std::uint8_t(c.Month);
    TIndDblList dates;
    // Called directly rather than through CalcCon, so the amount of 1,200 arrives without a limit
    // or a rate applied to it.
    P->AddConPay(F.Paul, 2025, 12, false, P->TaxContrib, P->Contrib, dates, P->YourConD, 1200);
    EXPECT_NEAR(P->TaxContrib->NomValByYear(2025), 1200, 1e-9);
    EXPECT_NEAR(P->Contrib->NomValByYear(2025), c.Cash, 1e-9);
    // The dated list receives the whole contribution even when its date has passed: the March case
    // has 1,200 here and no cash in Contrib.
    if (c.Freq == 0) EXPECT_EQ(dates.GetVal(std::int32_t(EncodeDate(2025, c.Month, DaysInAMonth(2025, c.Month)))), 1200);
    else EXPECT_EQ(dates.Count(), 12);
  }
}

TEST_F(RetPlanCon, NothingIsPostedForANonPositiveAmount) {
  TIndDblList dates;
  P->AddConPay(F.Paul, 2025, 12, false, P->TaxContrib, P->Contrib, dates, P->YourConD, 0);
  P->AddConPay(F.Paul, 2025, 12, false, P->TaxContrib, P->Contrib, dates, P->YourConD, -5);
  EXPECT_EQ(dates.Count(), 0);
  // No pay may be created at all; a pay of zero for 2025 would fail this check too.
  EXPECT_EQ(P->TaxContrib->PayByYear(2025), nullptr);
}

TEST_F(RetPlanCon, PaysOlderThanTenYearsAreDiscardedOnEveryRun) {
  LimitGuard limit(1e9);
  P->YourCon = nullptr;
  // 2013 and 2014 lie on either side of the cut-off: the first is removed from the child itself,
  // not merely left out of the sum, and the second stays.
  SetPays(F, P->YourConD, {2013, 2014, 2024}, 100, F.Paul);
  TIndDblList dates;
  P->CalcCon(dates);
  EXPECT_EQ(P->YourConD->PayByYear(2013), nullptr);
  EXPECT_NE(P->YourConD->PayByYear(2014), nullptr);
}

TEST_F(RetPlanCon, TheLastContributionYearIsTheEarliestOfLifeExpectancyAndTheLastAge) {
  F.Paul->SetBirthday(EncodeDate(1960, 5, 1));
  F.Paul->LifeExp = EncodeDate(2045, 5, 1);
  // Born in 1960, Paul reaches 71 in 2031. That comes before his life expectancy of 2045, so the
  // age decides; with a life expectancy of 2028, below, that year decides instead.
  EXPECT_EQ(P->CalcLastRetPlanConYear(), 2031);
  F.Paul->LifeExp = EncodeDate(2028, 5, 1);
  std::int32_t e = 0, o = 0, dm = 0, dd = 0;
  P->CalcLastConYears(e, o, dm, dd);
  EXPECT_EQ(e, 2028);
  EXPECT_EQ(dd, 2028);
}

TEST_F(RetPlanCon, SwitchingTheOwnKindToDollarsReplacesThePercentageChild) {
  // Kept only to compare addresses after the switch. It must not be dereferenced then, since the
  // plan no longer holds that child.
  TFinItem* oldPcnt = P->YourCon;
  P->YourConType = RETCON_ABS;
  P->YourConD = nullptr;
  // Loops over a copy, because ExtractChild changes the plan's own list of children.
  for (TFinItem* c : std::vector<TFinItem*>(P->Children.begin(), P->Children.end()))
    if (c->Entry()->fHint == "ConOwn") {
      // The model's lists have to let go of the item before reset() destroys it, or they would
      // keep a pointer to a freed item.
      F.Model->DeleteFromFinItemsLists(c);
      P->ExtractChild(c).reset();
    }
  P->ApplyConTypes();
  EXPECT_EQ(P->YourCon, nullptr);
  for (TFinItem* c : P->Children) EXPECT_NE(c, oldPcnt);
  ASSERT_NE(P->YourConD, nullptr);
  EXPECT_EQ(P->YourConD->Entry()->fHint, "ConOwn");
  EXPECT_LE(YearOf(P->YourConD->dtEnd()), P->CalcLastRetPlanConYear());
  EXPECT_EQ(P->YourConD->FName, "Your $ contributions");
}

TEST_F(RetPlanCon, DefaultNamesFollowTheLanguage) {
  {
    // The names are stored in FName when SetDefConNames runs, so a change of language alone
    // doesn't alter them. That is why it is called again once this block has ended the guard.
    TFrenchLanguageGuard french(true);
    P->SetDefConNames();
    EXPECT_EQ(P->EmpCon->FName, "Contributions de employeur en %");
    EXPECT_EQ(P->YourConD->FName, "Vos contributions en $");
  }
  P->SetDefConNames();
  EXPECT_EQ(P->EmpConD->FName, "Employer $ contributions");
  EXPECT_EQ(P->YourCon->FName, "Your % contributions");
  EXPECT_EQ(P->YourCon->Name(), P->YourCon->FName);
}

TEST_F(RetPlanCon, ContributionChildSettingsRoundTrip) {
  TRetPlanCon* c = Con(P->YourConD);
  for (const char* l : {"Freq=3", "Month=7", "Day=15", "Maximized=1", "MaxVal=2500.5", "2RATES=1", "Month2=kept"})
    c->SpecProps().Add(l);
  c->DecodeSpecProps();
  EXPECT_EQ(c->Freq, 3);
  EXPECT_EQ(c->Month, 7);
  EXPECT_EQ(c->MaxVal, 2500.5);
  EXPECT_TRUE(c->isTwoRates);
  c->EncodeSpecProps();
  // The reference is the text after the first encoding, not the lines added above, so the encoder
  // may order or format them in its own way; a second round must then change nothing.
  const std::string once = c->SpecProps().Text();
  c->DecodeSpecProps();
  c->EncodeSpecProps();
  EXPECT_EQ(c->SpecProps().Text(), once);
  // 900 is not a month, and decoding falls back to 1 instead of keeping the 7 read earlier.
  c->SpecProps().SetValue("Month", "900");
  c->DecodeSpecProps();
  EXPECT_EQ(c->Month, 1);
}

TEST_F(RetPlanCon, ARatedHandlerChildDropsAYearlyContributionWhoseDateHasPassed) {
  AddRetPlanEntries(*F.Chart);
  TEntry* e = F.AddEntry(6399, retplans::kRowRatedCon, 2, FP_ALL,
                         F.Entry(retplans::kPlan));
  auto* c = ItemAs<TRetPlanConWithRatedHandler>(F.NewItem(e, P));
  ASSERT_NE(c, nullptr);
  c->Freq = 0;
  c->Month = 6;
  c->SetdtStart(EncodeDate(2020, 1, 1));
  c->SetdtEnd(EncodeDate(2040, 12, 31));
  TPay* p = F.AddPay(c, 2024, 1000);
  // Runs after the month, dates and pay are set, so that the child is bound with its final
  // settings.
  c->AfterLoaded();
  {
    TCurDateGuard july(std::int32_t(EncodeDate(2024, 7, 1)));
    // ValTd follows the current date at each call: the same pay of 1,000 for June gives 0 on 1
    // July and 1,000 on 1 May, with no recalculation in between.
    EXPECT_EQ(p->ValTd(), 0);
  }
  {
    TCurDateGuard may(std::int32_t(EncodeDate(2024, 5, 1)));
    EXPECT_EQ(p->ValTd(), 1000);
  }
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

// The owner's 6% of a 50,000 salary is 3,000, and the employer matches 50% of that, 1,500.
TEST(RetPlanConESPP, ATaxFreeAccountContributesByItsSharePurchasePlan) {
  using namespace zq;
  PlanFixture f;
  LimitGuard limit(1e9);
  TRetPlan* p = LoadedPlan(f, retplans::kTFSA, f.Paul, {2024});
  TFinItem* salary = f.NewItemInPlace(retplans::kSalary);
  salary->ItemOwners = std::make_unique<TItemOwners>();
  salary->ItemOwners->AddShare(f.Paul, 2);
  f.AddPay(salary, 2024, 50000, {{f.Paul, 100}});
  DateTree(salary, EncodeDate(2020, 1, 1), EncodeDate(2040, 12, 31));
  auto* espp = ItemAs<TRetPlanESPP>(f.NewItem(retplans::kPlanESPP, p));
  ASSERT_NE(espp, nullptr);
  espp->ConPcnt = 6;
  espp->ConEmpMatch = 50;
  espp->isEmpMatch = true;
  p->YourCon = nullptr;
  // The pay starts at zero, so the 3,000 found in it later can only come from the purchase plan's
  // percentage, written back by the contribution step.
  f.AddPay(p->YourConD, 2024, 0, {{f.Paul, 100}});
  p->SpecProps().SetValue("NOLIMIT", "1");
  TIndDblList dates;
  // The plan's own contribution step (the account's room then caps it, which this test's chart
  // gives no limit for).
  p->TRetPlan::CalcCon(dates);
  EXPECT_NEAR(p->YourConD->PayByYear(2024)->NomVal(), 3000, 1e-9);
  EXPECT_NEAR(p->TaxContrib->NomValByYear(2024), 3000, 1e-9);
  EXPECT_NEAR(p->EmpContrib->NomValByYear(2024), 1500, 1e-9);
}

}  // namespace
}  // namespace zqtest
