// The first home savings account: when it opens and closes, the taxable withdrawal without a
// qualifying use, the yearly and lifetime limits with the carried room, and its settings.
#include <gtest/gtest.h>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/plans/ZQFnFHSA.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQStrings.h"
#include "tests/common/AssetItems.h"
#include "tests/items/plans/SavingsPlanTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;

// An account of the person opened on 1 January of the year.
TFHSA* MakeFHSA(PlanFixture& F, TParticipant* Owner, std::int32_t Opened, std::int32_t EntryID = savings::kFHSA) {
  auto* f = ItemAs<TFHSA>(SavingsPlan(F, EntryID, Owner, {2024, 2025, 2026, 2027, 2028, 2029, 2030, 2031, 2032,
                                                         2033, 2034, 2035, 2036, 2037, 2038, 2039}));
  EXPECT_NE(f, nullptr);
  DateTree(f, EncodeDate(Opened, 1, 1), EncodeDate(Opened + 30, 12, 31));
  f->fValue = 20000;
  return f;
}

// The closing year's withdrawal asks for the whole balance (the plan's projection then pays what
// the account holds), paid to the owner alone, and nothing is transferred out.
void ExpectWholeBalanceWithdrawn(TFHSA* f, std::int32_t Year, TParticipant* Owner) {
  const TPay* wd = f->RetWD->PayByYear(Year);
  ASSERT_NE(wd, nullptr);
  EXPECT_GT(wd->NomVal(), 0);
  EXPECT_LT(wd->NomVal(), TFHSA::kWholeBalance);
  ASSERT_EQ(wd->Count(), 1);
  EXPECT_EQ(wd->Get(0)->Party, Owner);
  EXPECT_EQ(wd->Get(0)->Share, 100);
  for (TFinItem* t : *f->TransOut()) EXPECT_TRUE(t->Pays()->Empty());
}

TEST(FHSA, OpensFrom2023AndFromTheAgeOf18) {
  const struct {
    std::int32_t Born;
    TDateTime Start;
  } cases[] = {{2000, EncodeDate(2023, 1, 1)}, {2010, EncodeDate(2028, 3, 15)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Born);
    PlanFixture fx;
    fx.Kid->SetBirthday(EncodeDate(c.Born, 3, 15));
    TFHSA* f = MakeFHSA(fx, fx.Kid, 2022);
    f->ApplyRate();
    EXPECT_EQ(f->dtStart(), c.Start);
  }
}

TEST(FHSA, ANewAccountClosesWithAQualifyingWithdrawal) {
  const struct {
    std::int32_t Born, WDYear;
  } cases[] = {{1970, 2039}, {1964, 2035}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Born);
    PlanFixture fx;
    fx.Paul->SetBirthday(EncodeDate(c.Born, 3, 1));
    TFHSA* f = MakeFHSA(fx, fx.Paul, 2024);
    TSharesList owners;
    owners.AddShare(fx.Paul, 100);
    f->AfterNewCreated(&owners);
    EXPECT_EQ(f->fWDYear, c.WDYear);  // 15 years on, or the year of age 71
    EXPECT_EQ(f->fWDMethod, FHSAWD_WD);
  }
}

TEST(FHSA, ClosesInTheYearOfAge71BeforeFifteenYears) {
  PlanFixture fx;
  fx.Paul->SetBirthday(EncodeDate(1964, 3, 1));  // 60 when the account opens in 2024
  TFHSA* f = MakeFHSA(fx, fx.Paul, 2024);
  TSharesList owners;
  owners.AddShare(fx.Paul, 100);
  // The closing year a new account is given.
  f->fWDYear = 0;
  f->fWDMethod = FHSAWD_WD;
  f->ApplyRate();
  EXPECT_EQ(f->dtEnd(), EncodeDate(2035, 12, 31));
  EXPECT_EQ(f->fWDYear, 2035);
  EXPECT_EQ(f->CalcWDSTARTYear(), 2035);
  // A qualifying withdrawal of the whole balance in the closing year; nothing taxable.
  ExpectWholeBalanceWithdrawn(f, 2035, fx.Paul);
  EXPECT_TRUE(f->FHSATax->Pays()->Empty());
}

// The whole balance is asked for by a marker amount that the projection replaces by what the
// account holds. A closing year the projection does not reach (the account holds no value then)
// withdraws nothing: the marker never reaches the balance as an amount.
TEST(FHSA, AClosingYearBeyondTheAccountsValuesWithdrawsNothing) {
  PlanFixture fx;
  auto* f = ItemAs<TFHSA>(SavingsPlan(fx, savings::kFHSA, fx.Paul, {2024, 2025, 2026}));
  ASSERT_NE(f, nullptr);
  DateTree(f, EncodeDate(2024, 1, 1), EncodeDate(2054, 12, 31));
  f->fValue = 20000;
  f->ApplyRate();
  ASSERT_EQ(YearOf(f->dtEnd()), 2039);  // fifteen years from January 2024
  const TPay* wd = f->RetWD->PayByYear(2039);
  ASSERT_NE(wd, nullptr);
  EXPECT_EQ(wd->NomVal(), 0);
}

// The balance calculation puts a plan's withdrawals back to their entered values in the years
// before its owner's automatic withdrawals start; the closing withdrawal is the account's own
// and still takes the whole balance then (it once took nothing, so that only a second
// recalculation closed the account).
TEST(FHSA, TheBalanceCalculationBeforeAutomaticWithdrawalsKeepsTheClosingWithdrawal) {
  for (const bool balanceRun : {false, true}) {
    SCOPED_TRACE(balanceRun);
    PlanFixture fx;
    TFHSA* f = MakeFHSA(fx, fx.Paul, 2024);
    fx.Paul->TaxVals = "0,0,0,0,0,0,1";  // automatic withdrawals of retirement assets
    f->ItemRETAUTOWD = true;
    f->SpecProps().SetValue("AUTOWDSTART", "80");  // Paul is 69 in the closing year
    ASSERT_TRUE(f->IsAutoWDItem(true));
    fx.Model->DoingBalanceCalc.Act = balanceRun;
    f->ApplyRate();
    fx.Model->DoingBalanceCalc.Act = false;
    ExpectWholeBalanceWithdrawn(f, 2039, fx.Paul);
    EXPECT_EQ(f->Ownership->NomValByYear(2039), 0);
  }
}

TEST(FHSA, BuyingAPrincipalResidenceClosesTheAccountThatYear) {
  PlanFixture fx;
  TFHSA* f = MakeFHSA(fx, fx.Paul, 2024);
  // A residence bought in July 2027 that is Paul's principal residence while he holds it.
  TAsset* home = zqtest::NewAsset(fx, zqtest::AddAssetEntries(*fx.Chart).Home, 2027, 2040, 500000, {{fx.Paul, 100}});
  home->SetdtStart(EncodeDate(2027, 7, 1));
  home->BuySell->SpecProps().SetValue("CG", "NO");
  f->ApplyRate();
  EXPECT_TRUE(f->fAutoWithdraw);
  EXPECT_EQ(f->fWDMethod, FHSAWD_WD);
  EXPECT_EQ(f->fWDYear, 2027);
  EXPECT_EQ(f->dtEnd(), EncodeDate(2027, 7, 1));
  // The whole balance is withdrawn, not taxed.
  ExpectWholeBalanceWithdrawn(f, 2027, fx.Paul);
  EXPECT_TRUE(f->FHSATax->Pays()->Empty());
}

TEST(FHSA, ATransferOutTakesTheWholeBalance) {
  PlanFixture fx;
  TFHSA* f = MakeFHSA(fx, fx.Paul, 2024);
  f->fWDMethod = FHSAWD_Trans;
  f->fWDYear = 2030;
  TFinItem* out = ChildByEntry(f, savings::Child(savings::kFHSA, savings::kTransOut));
  fx.AddPay(out, 2030, 100, {{fx.Paul, 100}})->SetProps("1239:7:100:x");
  f->ApplyRate();
  EXPECT_EQ(f->dtEnd(), EncodeDate(2030, 12, 31));
  EXPECT_EQ(GetNthToken(out->PayByYear(2030)->Props(), ":", 3), "4000000");
  EXPECT_GT(out->NomValByYear(2030), 0);
  for (TPay* p : *f->RetWD->Pays()) EXPECT_EQ(p->NomVal(), 0) << p->Year();  // nothing withdrawn
}

TEST(FHSA, WithoutAQualifyingUseTheWithdrawalIsTaxable) {
  PlanFixture fx;
  TFHSA* f = MakeFHSA(fx, fx.Paul, 2024);
  f->fWDMethod = FHSAWD_None;
  f->ApplyRate();
  // 15 years after opening (Paul is 54).
  EXPECT_EQ(f->dtEnd(), EncodeDate(2039, 1, 1));
  EXPECT_EQ(f->fWDYear, 2039);
  ASSERT_FALSE(f->RetWD->Pays()->Empty());
  ASSERT_EQ(f->FHSATax->Pays()->Count(), 1);
  EXPECT_EQ(f->FHSATax->Pays()->Get(0)->Year(), f->RetWD->Pays()->Get(0)->Year());
  EXPECT_EQ(f->FHSATax->Pays()->Get(0)->NomVal(), f->RetWD->Pays()->Get(0)->NomVal());
  // No minimum and no maximum withdrawal; the month of the end is not one.
  EXPECT_EQ(f->CalcWDMinRate(60, 2030, 1000), 0);
  EXPECT_EQ(f->CalcWDMax(60, 2030, 0, 1000), -1);
  std::int32_t y = 0, m = 0;
  f->DecodeLastDate(y, m, EncodeDate(2039, 6, 30));
  EXPECT_EQ(y, 2039);
  EXPECT_EQ(m, 0);
  EXPECT_FALSE(f->IsLumpSumTaxed());
}

TEST(FHSA, AYearlyLimitWithCarriedRoomAndALifetimeLimit) {
  const struct {
    const char* Name;
    std::vector<double> Planned;  // 2024, 2025, ...; -1: no contribution planned that year
    std::vector<double> Made;
  } cases[] = {
      {"five years reach the lifetime limit", {8000, 8000, 8000, 8000, 8000, 8000}, {8000, 8000, 8000, 8000, 8000, 0}},
      {"3000 carries 5000", {3000, 20000}, {3000, 13000}},
      {"the carry is at most 8000", {0, 0, 30000}, {0, 0, 16000}},
      {"a year without a contribution carries its room", {-1, 20000, 20000}, {0, 16000, 8000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    PlanFixture fx;
    TFHSA* f = MakeFHSA(fx, fx.Paul, 2024);
    for (std::size_t i = 0; i < c.Planned.size(); ++i)
      if (c.Planned[i] >= 0) fx.AddPay(f->YourConD, 2024 + int(i), c.Planned[i], {{fx.Paul, 100}});
    TIndDblList dates;
    f->CalcCon(dates);
    for (std::size_t i = 0; i < c.Made.size(); ++i)
      EXPECT_EQ(f->YourConD->NomValByYear(2024 + int(i)), c.Made[i]) << 2024 + int(i);
    EXPECT_EQ(f->TaxContrib->NomValByYear(2024), c.Made[0]);
  }
}

TEST(FHSA, AnotherAccountOfThePersonTakesTheYearsRoom) {
  PlanFixture fx;
  TFHSA* first = MakeFHSA(fx, fx.Paul, 2024);
  TFHSA* second = MakeFHSA(fx, fx.Paul, 2024);
  fx.AddPay(first->YourConD, 2024, 8000, {{fx.Paul, 100}});
  fx.AddPay(second->YourConD, 2024, 5000, {{fx.Paul, 100}});
  TIndDblList dates;
  second->CalcCon(dates);
  EXPECT_EQ(second->YourConD->NomValByYear(2024), 0);
}

TEST(FHSA, SettingsRoundTripAndDamagedValuesReadAsDefaults) {
  PlanFixture fx;
  TFHSA* f = MakeFHSA(fx, fx.Paul, 2024);
  f->fContributionsToDate = 12000.5;
  f->fWDMethod = FHSAWD_Trans;
  f->fWDYear = 2031;
  f->EncodeSpecProps();
  EXPECT_EQ(f->SpecProps().Values("ContributionsToDate"), "12000.5");
  EXPECT_EQ(f->SpecProps().Values("WDMethod"), "2");
  f->fWDYear = 0;
  f->DecodeSpecProps();
  EXPECT_EQ(f->fWDYear, 2031);
  EXPECT_EQ(f->fWDMethod, FHSAWD_Trans);
  f->SpecProps().SetValue("WDMethod", "7");
  f->SpecProps().SetValue("ContributionsToDate", "x");
  f->SpecProps().SetValue("WDYear", "-2147483648");
  f->DecodeSpecProps();
  EXPECT_EQ(f->fWDMethod, FHSAWD_None);
  EXPECT_EQ(f->fContributionsToDate, 0);
  EXPECT_EQ(f->fWDYear, 0);
  EXPECT_EQ(f->FHSATax, ChildByEntry(f, savings::Child(savings::kFHSA, savings::kFHSATax)));
}

TEST(FHSADeduction, DeductsThePersonsFirstHomeContributions) {
  PlanFixture fx;
  TFHSA* first = MakeFHSA(fx, fx.Paul, 2025);
  TFHSA* second = MakeFHSA(fx, fx.Paul, 2024, savings::kFHSA2);
  auto* ded = ItemAs<TFHSADeduction>(fx.NewItem(savings::kFHSADed));
  ASSERT_NE(ded, nullptr);
  TFinItemList plans;
  plans.Add(first);  // the list is cleared first
  ded->PopulateSource(plans);
  ASSERT_EQ(plans.Count(), 2);
  EXPECT_EQ(ded->GetFirstYear(plans), 2024);
  EXPECT_EQ(ded->GetFirstYear(TFinItemList()), 2023);
  fx.Paul->SetTaxVal(TAX_UNDEDFHSA, 1200);
  EXPECT_EQ(ded->GetUnusedDed(fx.Paul), 1200);
  EXPECT_EQ(ded->GetUnusedDed(nullptr), 0);
  fx.AddPay(first->TaxContrib, 2025, 3000, {{fx.Paul, 100}});
  fx.AddPay(second->TaxContrib, 2025, 2000, {{fx.Paul, 50}, {fx.Mary, 50}});
  EXPECT_EQ(ded->GetContributionsForYear(plans, fx.Paul, 2025), 4000);
  EXPECT_EQ(ded->GetContributionsForYear(plans, fx.Mary, 2025), 1000);
  EXPECT_EQ(ded->GetContributionsForYear(plans, fx.Paul, 2026), 0);
  // An account being deleted deducts nothing.
  TItemStatusSet s = first->Status();
  s.Include(isBeingDeleted);
  first->SetStatus(s);
  EXPECT_EQ(ded->GetContributionsForYear(plans, fx.Paul, 2025), 1000);
  // The account finds its contributor's deduction and recalculates it: the undeducted amount
  // and the year's first-home contributions are claimed in the first year.
  ded->ItemOwners = std::make_unique<TItemOwners>();
  ded->ItemOwners->AddShare(fx.Paul, 2);
  EXPECT_EQ(second->GetFHSADeductionEntry(), ded);
  second->CalcDed();
  EXPECT_EQ(ded->NomValByYear(2024), 1200);
  EXPECT_EQ(ded->NomValByYear(2025), 1000);
  // Deleting an account recalculates without it.
  second->BeforeDelete();
  EXPECT_EQ(ded->NomValByYear(2025), 0);
}

}  // namespace
}  // namespace zqtest
