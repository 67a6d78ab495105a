// The defined benefit pension plan: settings, the transfer factor, the pension adjustment, the
// earnings averages, the early-retirement rules, the survivor pension and death before retirement.
#include <gtest/gtest.h>

#include "foundation/ZQFnDecl.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/plans/ZQFnDBP.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/PensionTestUtil.h"
#include "tests/items/plans/RetPlanTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;
using namespace pensions;

// Projects a defined benefit pension plan and compares the pays, accounts and settings that come
// out with worked amounts. The fixture gives its tests a plan owned by Paul with ownership pays
// for 2024 to 2060; a test then changes plan fields, books a salary if it needs one, calls
// ApplyRate and reads the plan's child items. Fields set after ApplyRate show only after another
// call. Tests about death before retirement set Paul's life expectancy, and those that project it
// make a new plan ending in 2030. The transfer factor is a plain function and is tested without
// the fixture.
class DBP : public ::testing::Test {
protected:
  PlanFixture F;
  // The two guards overwrite global tax constants with one flat amount from 2000 on and restore
  // them when the fixture goes, so the amounts set here do not reach later tests.
  TaxConstGuard ympe{YMPE, 70000};
  TaxConstGuard limit{DBPensionLimit, 3500};
  TDBP* P = nullptr;
  void SetUp() override {
    P = PensionPlan<TDBP>(F, kDBP, F.Paul, 2024, 2060);
    ASSERT_NE(P, nullptr);
    // LoadedAccount already ran this once, but before PensionPlan added the ownership pays and the
    // dates; this run sees them.
    P->AfterLoaded();
    // A calculated career-average pension from 65 of 1 % and 1.25 %, no early rules.
    P->BenInpType = 1;
    P->BenBSalRate = 1;
    P->BenESalRate = 1.25;
    P->ConType = 0;
    P->ConSalPcnt = 100;
    // Service from the start of 2000 to the end of 2030 counts 31 years. The pension starts only
    // in 2035, so 2031 to 2034 have neither service nor pension.
    P->PlnStartDt = EncodeDate(2000, 1, 1);
    P->PlnEndDt = EncodeDate(2030, 12, 31);
    P->NormRetDt = EncodeDate(2035, 1, 1);
    P->WdStartDt = EncodeDate(2035, 1, 1);
    // The survivor's percentage of the pension: the tests with a survivor expect the member's
    // amount times 0.6.
    P->SuccPostVal = 60;
  }
};

TEST_F(DBP, RolesAndSettingsRoundTrip) {
  EXPECT_EQ(P->ItemClass(), TDBP::ClassInfo());
  EXPECT_NE(P->RRSPPA, nullptr);
  EXPECT_NE(P->Insurance, nullptr);
  EXPECT_NE(P->PastInc, nullptr);
  EXPECT_NE(P->GovernmentPension, nullptr);
  EXPECT_NE(P->FindAddContrib(), nullptr);
  P->OverrideVals = {100, 200.5};
  P->IndTypes = {1, 2};
  P->isErbUr3 = true;
  // Writes the fields into the settings text. Q gets nothing but that text, so whatever matches
  // below has passed through both encoding and decoding.
  P->EncodeSpecProps();
  auto* Q = ItemAs<TDBP>(F.NewItem(kDBP));
  Q->SpecProps().SetText(P->SpecProps().Text());
  Q->DecodeSpecProps();
  EXPECT_EQ(Q->OverrideVals, P->OverrideVals);
  EXPECT_EQ(Q->IndTypes, P->IndTypes);
  EXPECT_TRUE(Q->isErbUr3);
  EXPECT_EQ(Q->PlnEndDt, P->PlnEndDt);
  // Damaged arrays and numbers read as the defaults.
  Q->SpecProps().SetValue("BenOvrdVals", ";-5;1");
  Q->SpecProps().SetValue("CONTYPE", "x");
  Q->DecodeSpecProps();
  // One bad element drops the whole list, not just itself. The unreadable number gives -1 rather
  // than the 0 that Q took over from P.
  EXPECT_TRUE(Q->OverrideVals.empty());
  EXPECT_EQ(Q->ConType, -1);
}

TEST_F(DBP, ANewPlanTakesThePensionEnteredByYearAndStartsWithUneditedPayments) {
  const struct {
    const char* Override;
    const char* StoredChange;
    bool IsOverride, Changed;
  } cases[] = {{"", "", true, false}, {"0", "", false, false}, {"", "1", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Override) + "/" + c.StoredChange);
    auto* q = PensionPlan<TDBP>(F, kDBP, F.Paul, 2024, 2060);
    ASSERT_TRUE(q && q->RetWD);
    // Only a non-empty cell is stored, so a setting that is absent and one stored as 0 are
    // separate cases for AfterNewCreated.
    if (*c.Override) q->SpecProps().SetValue("OVERRIDE", c.Override);
    if (*c.StoredChange) q->RetWD->SpecProps().SetValue("ISCHANGED", c.StoredChange);
    TSharesList owners;
    owners.AddShare(F.Paul, 100);
    q->AfterNewCreated(&owners);
    EXPECT_EQ(q->isOverride, c.IsOverride);
    EXPECT_EQ(q->RetWD->Status().Contains(isChanged), c.Changed);
  }
}

TEST_F(DBP, SuccessorsTakeTheCodeOfTheChoiceAndBecomeTheBeneficiaries) {
  TSharesList succ;
  succ.AddShare(F.Mary, 100);
  P->SpecProps().SetValue("SUCCPPL", succ.AsString());
  // Reads the successors back from the stored settings, so it sees what SetSuccPayType wrote
  // there; a count other than one gives "?" and fails the comparison.
  auto props = [&] {
    TSharesList back;
    back.SetAsString(P->SpecProps().Values("SUCCPPL"), F.Model->Participants);
    return back.Count() == 1 ? back.Get(0)->Props.str() : std::string("?");
  };
  P->SetSuccPayType(1, 0, 7, 8);
  EXPECT_EQ(P->SuccType, 1);
  EXPECT_EQ(props(), "*" + std::to_string(int(SPT_LifeIns)));
  P->SetSuccPayType(0, 1, 7, 8);
  // The transfer choice stores its last two arguments after the code in reverse order: 7, 8
  // becomes *8*7. The other two choices store the code alone.
  EXPECT_EQ(props(), "*" + std::to_string(int(SPT_Transfer)) + "*8*7");
  P->SetSuccPayType(0, 0, 7, 8);
  EXPECT_EQ(props(), "*" + std::to_string(int(SPT_LumpSum)));
  // The plan's beneficiaries follow the stored successors.
  TBenefList* benefs = P->Ownership->Benefs();
  ASSERT_TRUE(benefs && benefs->Count() > 0);
  EXPECT_NE(benefs->Get(0)->Find(F.Mary), nullptr);
}

TEST_F(DBP, TransfersGoOnlyToLockedInAccounts) {
  // Both accounts come from the same entry and have the same owner and year, so only RRSPType can
  // tell them apart.
  auto* lira = ItemAs<TRRSP>(LoadedPlan(F, retplans::kRRSP, F.Mary, {2024}));
  auto* plain = ItemAs<TRRSP>(LoadedPlan(F, retplans::kRRSP, F.Mary, {2024}));
  ASSERT_TRUE(lira && plain);
  lira->RRSPType = RRSP_LIRA;  // the plan's kind, not yet written to its settings
  // The setting lists entry IDs, which both accounts match; LoadTransItems has to narrow them down
  // by the kind held in the field.
  P->SpecProps().SetValue("TransEntries", std::to_string(retplans::kRRSP));
  P->LoadTransItems(false);
  ASSERT_EQ(P->TransItems.size(), 1u);
  EXPECT_EQ(P->TransItems[0].Item, lira);
}

TEST(DBPTransferFactor, TheAgeAtTheNextBirthdayAndTheDaysSinceTheOneBefore) {
  const TDateTime born = EncodeDate(1970, 5, 10);
  const struct {
    TDateTime Date;
    double Factor;
  } cases[] = {
      {EncodeDate(2000, 1, 1), 9.0},                          // under 49
      {EncodeDate(2025, 5, 10), 10.6},                        // the 55th birthday: age 55, a full year on
      {EncodeDate(2025, 5, 11), 10.6 + 1 * 0.2 / 365},        // a day later: age 56
      {EncodeDate(2025, 5, 9), 10.4 + 364 * 0.2 / 365},       // the day before
      {EncodeDate(2035, 5, 10), 12.0},                        // 65th birthday
      {EncodeDate(2080, 1, 1), 3.0},                          // over 96
  };
  // Traced for 9 May 2025: the next birthday is the 55th, whose base is 10.4, and 364 days have
  // passed since the last one, so 10.4 + 364 * 0.2 / 365 is about 10.5995. The birthday itself
  // counts as a full year on, giving 10.6.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Date);
    EXPECT_NEAR(DBPTransferFactor(born, c.Date), c.Factor, 1e-9);
  }
}

TEST_F(DBP, PensionAdjustmentOfAFlatBenefitAndNoneWhenNotPositive) {
  Salary(F, F.Paul, {{2024, 50000}, {2025, 50000}});
  P->PACalcType = 1;
  const struct {
    double Flat;
    double PA;
  } cases[] = {{1000, 107400}, {5, 0}};
  // The expected amounts fit nine times the yearly benefit less 600: 1000 * 12 * 9 - 600 = 107400,
  // while 5 * 12 * 9 - 600 = -60 gives no adjustment.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Flat);
    P->FlatBen = c.Flat;
    P->ApplyRate();
    EXPECT_EQ(P->RRSPPA->NomValByYear(2025), c.PA);
    EXPECT_EQ(P->RRSPPA->NomValByYear(2026), c.PA);
    // No pay may exist at all, not even one of zero. As both cases use the same plan, the second
    // also shows that ApplyRate removes the pay left by the first.
    EXPECT_EQ(P->RRSPPA->PayByYearExists(2025), c.PA > 0);
  }
}

TEST_F(DBP, TotalExpenseTakesTheAdditionalContributionsAndThisYearsIsPaidSoFar) {
  TCurDateGuard date{std::int32_t(EncodeDate(2024, 7, 1))};
  // The expense is spread over the months of the year from the plan date on.
  F.Entry(Child(kDBP, kTotalExpense))->FPay = FP_DIV;
  Salary(F, F.Paul, {{2024, 50000}, {2025, 50000}});
  P->ConBSalRate = 7;
  P->ConESalRate = 8.5;
  TFinItem* add = P->FindAddContrib();
  for (int y : {2024, 2025}) F.AddPay(add, y, 1000, {{F.Paul, 100}});
  P->ApplyRate();
  // Without a contribution of its own, the sum below would hold for the additional 1000 alone.
  ASSERT_GT(P->Contrib->NomValByYear(2025), 0);
  EXPECT_NEAR(P->TotalExpense->NomValByYear(2025), P->Contrib->NomValByYear(2025) + 1000, 1e-6);
  const TPay* now = P->TotalExpense->PayByYear(2024);
  ASSERT_NE(now, nullptr);
  // From 1 July, 6 of the 12 months remain, and the nominal value is a full-year rate: an expense
  // of 1000 for the rest of the year is held as 2000.
  EXPECT_NEAR(now->NomVal(), (P->Contrib->NomValByYear(2024) + 1000) * 12 / 6, 1e-6);
}

TEST_F(DBP, AveragesOverThePlanYearsWithEarnings) {
  Salary(F, F.Paul, {{2029, 40000}, {2030, 60000}});
  const struct {
    int Type, Years;
    double Average;
  } cases[] = {{1, 3, 50000}, {1, 1, 60000}, {2, 1, 60000}, {0, 0, 50000}};
  // Years without earnings do not count in the divisor: the final three years, 2028 to 2030, give
  // (40000 + 60000) / 2 = 50000, not a third of the sum.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type * 10 + c.Years);
    P->BenCalcType = c.Type;
    P->IncFinal = P->IncBest = c.Years;
    P->ApplyRate();
    // ApplyRate leaves the average in the settings as text, so the expected number is formatted
    // the same way before comparing.
    EXPECT_EQ(P->SpecProps().Values("PENINC"), FloatToStrDot(c.Average));
  }
}

TEST_F(DBP, ThirtyYearsOfServiceAreUnreducedAtAnyAge) {
  Salary(F, F.Paul, {{2029, 70000}, {2030, 70000}});
  P->BenCalcType = 0;
  // A pension from 55 with 31 years of service (2000 to 2030).
  P->WdStartDt = P->NormRetDt = EncodeDate(2025, 6, 1);
  // Normal retirement moves ten years past the pension's start, which makes the pension early and
  // lets the reduction apply.
  P->NormRetDt = EncodeDate(2035, 6, 1);
  P->ErbRate2 = 0.5;
  P->ErbUrYears3 = 30;
  // 700 * 31 = 21700. The 31 years also meet the 30 asked for by the third rule.
  const double full = 700.0 * 31;  // 1 % of 70000 per year of service
  const struct {
    bool Rule3;
    double Pension;
  } cases[] = {{true, full}, {false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rule3);
    P->isErbUr3 = c.Rule3;
    P->ApplyRate();
    const double got = P->RetWD->NomValByYear(2026);
    if (c.Rule3) EXPECT_NEAR(got, c.Pension, 1e-6);
    else EXPECT_LT(got, full);  // 0.5 % a month for ten years before 65 takes it all
  }
}

TEST_F(DBP, SurvivorPensionFollowsTheMembersLastYearAndValueStopsAtRetirement) {
  Salary(F, F.Paul, {{2030, 70000}});
  P->ConCurVal = 10000;
  P->SuccVal0 = 0;
  P->ApplyRate();
  const double pension = P->RetWD->NomValByYear(2040);
  EXPECT_GT(pension, 0);
  EXPECT_EQ(P->RetWD->NomValByYear(2060), pension);  // Paul's life-expectancy year
  // Without a survivor pays continue only where the ownership does: the plan ends with Paul.
  EXPECT_FALSE(P->RetWD->PayByYearExists(2061));
  // The taxable income follows the pay's full value, not its nominal one.
  EXPECT_EQ(P->TaxInc1->NomValByYear(2040), P->RetWD->PayByYear(2040)->FullVal());
  // The plan value grows until the pension starts, then pays out as pension.
  EXPECT_GT(P->Ownership->NomValByYear(2030), 0);
  EXPECT_EQ(P->Ownership->NomValByYear(2040), 0);
  EXPECT_FALSE(P->DiesPreRet());
}

TEST_F(DBP, ASurvivorPensionOfSixtyPercentStartsTheYearAfterTheMembersLast) {
  Salary(F, F.Paul, {{2030, 70000}});
  // The plan runs on to Mary's life expectancy.
  for (int y = 2061; y <= 2065; ++y) F.AddPay(P->Ownership, y, 0, {{F.Paul, 100}});
  // The new ownership pays are not enough: the dates of the plan and its children must reach 2065
  // too. Nothing is projected until ApplyRate.
  PensionDates(P, EncodeDate(2024, 1, 1), EncodeDate(2065, 12, 31));
  P->ApplyRate();
  const double pension = P->RetWD->NomValByYear(2060);
  ASSERT_GT(pension, 0);
  EXPECT_NEAR(P->RetWD->NomValByYear(2061), pension * 0.6, 1e-6);
  EXPECT_NEAR(P->RetWD->NomValByYear(2065), pension * 0.6, 1e-6);
  // Entered survivor benefits take the place of the percentage, one a year.
  P->ManualBenefCalc = true;
  // The list starts at the first survivor year, so 5000 falls in 2061 and 4000 in 2062.
  P->ManualBenefits = {5000, 4000};
  P->ApplyRate();
  EXPECT_EQ(P->RetWD->NomValByYear(2061), 5000);
  EXPECT_EQ(P->RetWD->NomValByYear(2062), 4000);
  EXPECT_NEAR(P->RetWD->NomValByYear(2063), pension * 0.6, 1e-6);  // then the percentage again
}

TEST_F(DBP, AMemberDyingBeforeRetirementDiesPreRetUnlessThePensionIsEntered) {
  F.Paul->LifeExp = EncodeDate(2030, 6, 30);
  // Paul's last year, 2030, lies before the pension's start in 2035. No projection is needed, as
  // the answer follows the current fields.
  EXPECT_TRUE(P->DiesPreRet());
  P->BenInpType = 0;
  EXPECT_FALSE(P->DiesPreRet());
}

TEST_F(DBP, ACommutedTransferEmptiesThePlanInItsYear) {
  auto* commute = ItemAs<TDBPCommute>(F.NewItem(kCommute, P));
  ASSERT_NE(commute, nullptr);
  // The commute child was added after the plan was loaded, so the roles must be bound again before
  // DBPCommute points to it.
  P->AfterLoaded();
  ASSERT_EQ(P->DBPCommute, commute);
  TFinItem* account = F.NewItem(kDPSP);  // any item of the model can receive it
  commute->TransferDate = EncodeDate(2030, 6, 1);
  commute->PortID = account->ItemID();
  commute->PortValue = 50000;
  // An ID that finds no item makes ApplyRate reset LIRAValue to 0, while the 50000 for the account
  // that does exist is still booked.
  commute->LIRAID = 999999;  // no such item
  commute->LIRAValue = 20000;
  P->ConCurVal = 10000;
  P->SuccVal0 = 5;
  P->ApplyRate();
  EXPECT_GT(P->Ownership->NomValByYear(2029), 0);
  EXPECT_EQ(P->Ownership->NomValByYear(2030), 0);
  EXPECT_EQ(commute->NomValByYear(2030), 50000);
  EXPECT_EQ(commute->LIRAValue, 0);
  EXPECT_EQ(P->MaxDtEnd(), commute->TransferDate);
  // The transfer is the smaller of the plan's value and the pension times the factor.
  EXPECT_NEAR(commute->GetMaxTransferValue(EncodeDate(2025, 5, 10), 10000, 1e9),
              10000 * DBPTransferFactor(F.Paul->Birthday(), EncodeDate(2025, 5, 10)), 1e-6);
  // With a plan value of 1e9 the pension times the factor was the smaller; with 5000 the plan
  // value is, so it caps the transfer.
  EXPECT_EQ(commute->GetMaxTransferValue(EncodeDate(2025, 5, 10), 10000, 5000), 5000);
}

TEST_F(DBP, DeathBeforeRetirementPaysTheLifeInsuranceToTheEstate) {
  F.Paul->LifeExp = EncodeDate(2030, 6, 30);
  // The plan is made anew so that its pays and dates end in 2030, the year of Paul's death.
  P = PensionPlan<TDBP>(F, kDBP, F.Paul, 2024, 2030);
  P->AfterLoaded();
  P->BenInpType = 1;
  P->NormRetDt = P->WdStartDt = EncodeDate(2035, 1, 1);
  P->SuccType = 1;
  P->SuccVal1 = 100000;
  P->ApplyRate();
  ASSERT_TRUE(P->DiesPreRet());
  EXPECT_EQ(P->Insurance->NomValByYear(2030), 100000);
  EXPECT_EQ(P->Insurance->PayByYear(2030)->PartyNomVal(F.Paul->ID), 100000);
  // A second projection books it once.
  P->ApplyRate();
  // Projecting again must replace the insurance pay, not add a second one.
  EXPECT_EQ(P->Insurance->Pays()->Count(), 1);
}

TEST_F(DBP, DeathBeforeRetirementSetsTheAccountsOfTheBeneficiariesAndTheInsurance) {
  F.Paul->LifeExp = EncodeDate(2030, 6, 30);
  // Paul's will names the plan's successors.
  F.WillsForAll();
  const struct {
    const char* Name;
    std::int32_t SuccType;
    bool ToMary;
    const char* WillAccounts;
    int InsuranceYear;  // 0: no insurance paid
    const char* InsuranceAccounts;
  } cases[] = {
      {"registered plan rules", 0, false, "PEWILLxB", 0, ""},
      {"insurance to the estate", 1, false, "", 2030, "APROB,INSEST"},
      {"insurance to a named beneficiary", 1, true, "", 2031, "I1_INS_L"},
      {"government survivor pension", 2, true, "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    P = PensionPlan<TDBP>(F, kDBP, F.Paul, 2024, 2030);
    P->AfterLoaded();
    ASSERT_TRUE(P->RetBeneficiaries && P->Beneficiaries1 && P->Insurance);
    P->BenInpType = 1;
    P->NormRetDt = P->WdStartDt = EncodeDate(2035, 1, 1);
    P->SuccType = c.SuccType;
    // The amount is set in every row, so the rows without insurance show that SuccType decides
    // whether it is paid.
    P->SuccVal1 = 100000;
    if (c.ToMary) {
      TSharesList succ;
      succ.AddShare(F.Mary, 100);
      P->SpecProps().SetValue("SUCCPPL", succ.AsString());
    }
    // Cleared so that the accounts checked below can only come from this projection.
    P->RetBeneficiaries->SetAccounts("");
    P->ApplyRate();
    ASSERT_TRUE(P->DiesPreRet());
    EXPECT_EQ(P->Beneficiaries1->Accounts(), c.WillAccounts);
    // The beneficiaries panel always keeps the estate's excluded account.
    EXPECT_EQ(P->RetBeneficiaries->Accounts(), "PEWILLxSxExl");
    if (c.InsuranceYear == 0) {
      EXPECT_EQ(P->Insurance->Pays()->Count(), 0);
      continue;
    }
    ASSERT_EQ(P->Insurance->Pays()->Count(), 1);
    // The estate is paid in the year of death, 2030, but a named beneficiary in the year after.
    // The party on the pay changes as well, from Paul to Mary.
    ASSERT_TRUE(P->Insurance->PayByYearExists(c.InsuranceYear));
    EXPECT_EQ(P->Insurance->NomValByYear(c.InsuranceYear), 100000);
    EXPECT_EQ(P->Insurance->PayByYear(c.InsuranceYear)->PartyNomVal((c.ToMary ? F.Mary : F.Paul)->ID), 100000);
    EXPECT_EQ(P->Insurance->Accounts(), c.InsuranceAccounts);
  }
}

TEST_F(DBP, EnteredPensionByYearRepeatsItsLastValue) {
  P->isOverride = true;
  P->OverrideVals = {12000};
  P->ApplyRate();
  EXPECT_EQ(P->RetWD->NomValByYear(2035), 12000);
  EXPECT_EQ(P->RetWD->NomValByYear(2050), 12000);
  // ApplyRate lengthens the entered list itself, repeating 12000 to give one value a year: 2060 -
  // 2035 + 1 = 26.
  EXPECT_EQ(P->OverrideVals.size(), 26u);  // 2035 to 2060
}

TEST_F(DBP, IndexationRulesByPositionAndTheLastPastTheEnd) {
  P->IndTypes = {2, 3};
  P->IndVals = {1.5, 2.5};
  std::int32_t rule = -1;
  double value = -1;
  // Positions count from zero, so 1 is the second rule. The 2040 below is a position past the end,
  // not a calendar year.
  P->GetBenPayRule(1, rule, value);
  EXPECT_EQ(rule, 3);
  EXPECT_EQ(value, 2.5);
  P->GetBenPayRule(2040, rule, value);
  EXPECT_EQ(rule, 3);
  // The variables still hold 3 and 2.5 here, so the zeros show that a negative position writes
  // both results instead of leaving them alone.
  P->GetBenPayRule(-1, rule, value);
  EXPECT_EQ(rule, 0);
  EXPECT_EQ(value, 0);
}

}  // namespace
}  // namespace zqtest
