// The federal return of the Canadian engine: credit amounts, donations, minimum tax, refundable
// credits and the net federal tax, with the work records filled directly.
#include <gtest/gtest.h>

#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "tests/common/AutoPayFakes.h"
#include "platform/ZQDateTime.h"
#include "tests/projection/personal/KXEngineFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// An engine in 2024 (the plan's first year) for Paul (2) and Mary (3), the year accounts bound;
// plan-side accounts named in Accounts exist before the binding.
struct KXFed : KXPlan {
  TKXEngine e{fx.Model.get()};
  explicit KXFed(std::initializer_list<const char*> Accounts = {}) {
    Years(2024, 2025);
    for (const char* a : Accounts) B().FindOrAdd(a);
    e.PrepareYearAccounts(true);
    e.CurYear = 2024;
    e.BindYearAccountDates();
    e.YearPersons = B().Find("2136")->Find(2024);
    e.DonationRoomPrevYear = std::make_unique<TAccountDate>(2024);
    e.TaxLeftPrevYear = std::make_unique<TAccountDate>(2024);
    e.LabourCreditCarryWork = std::make_unique<TAccountDate>(2024);
    e.CGDeductionWork = std::make_unique<TAccountDate>(2024);
    Person(2);
  }
  TKXPersonRec* Rec(std::int32_t id) { return e.GetPersonRecord(id, true); }
  void Person(std::int32_t id) {
    e.CurPersonID = id;
    e.CurParticipant = md().GetParticipantByID(id);
    e.CurPersonRec = Rec(id);
  }
  void Put(const char* Account, std::int32_t Person, double V, std::int32_t Year = 2024) {
    B().FindOrAdd(Account)->FindOrAdd(Year)->SetVal(Person, V);
  }
  // A value of the year in a bound account date of the engine.
  void PutIn(TKXAcc Slot, std::int32_t Person, double V) { e.AD(Slot)->SetVal(Person, V); }
};

TEST(KXFederal, CreditAmountsTurnIntoDollarsAtTheLowestRate) {
  KXFed k;
  ASSERT_DOUBLE_EQ(k.e.FederalLowestRate(), 0.15);
  k.Rec(2)->CreditTotal = 20000;
  k.e.FederalCreditInDollars(0, true);
  EXPECT_DOUBLE_EQ(k.Rec(2)->CreditTotal, 3000);
  // A person who claims no credits keeps its total as it stands.
  k.Rec(3)->CreditTotal = 20000;
  k.Rec(3)->ClaimsCredits = false;
  k.e.FederalCreditInDollars(1, true);
  EXPECT_DOUBLE_EQ(k.Rec(3)->CreditTotal, 20000);
}

TEST(KXFederal, EmploymentInsuranceEndsWithTheEmploymentMonth) {
  KXFed k;
  k.Put("EMPI", 2, 70000);
  k.Rec(2)->Entry601EndDate = EncodeDate(2024, 6, 30);
  k.e.CurResidence = 892;
  k.e.FederalEIPremiums(false);
  EXPECT_NEAR(k.Rec(2)->EIPremiums, 6 * 63200.0 / 12 * 0.0166, 1e-9);
  EXPECT_NEAR(k.Rec(2)->EIPremiums, 524.56, 1e-9);
  EXPECT_DOUBLE_EQ(k.Val("E1_CA_EMPI", 2024, 2), 0);  // an estimate posts no expense
  k.Rec(2)->CreditTotal = 0;
  k.e.FederalEIPremiums(true);
  EXPECT_GT(k.Val("E1_CA", 2024, 2), 0);
  EXPECT_DOUBLE_EQ(k.Rec(2)->CreditTotal, k.Rec(2)->EIPremiums);
}

TEST(KXFederal, QuebecParentalInsuranceLineIsCappedAndKeepsItsSign) {
  KXFed k;
  struct Case {
    double over, expected;
  } cases[] = {{500, 449.54}, {-20, -20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.over);
    k.Rec(2)->CreditTotal = 0;
    k.Rec(2)->QPIPSelfEmployedDeduction = 100;
    k.Rec(2)->QPIPSelfEmployedPremium = 100 + c.over;
    k.e.FederalQPIPLine();
    EXPECT_NEAR(k.Rec(2)->CreditTotal, c.expected, 1e-9);
  }
}

TEST(KXFederal, MultigenerationalShareWithATotalAtOrBelowZeroIsZero) {
  KXFed k;
  k.e.DisabledPortfolioOwner = true;  // counts as a senior
  k.Put("TC_MGHTC", 2, 1000);
  k.Put("TC_MGHTC", 3, -1000);
  k.e.FederalHomeCredits(false);
  EXPECT_DOUBLE_EQ(k.Rec(2)->CreditTotal, 0);
  k.Put("TC_MGHTC", 3, -5000);
  k.e.FederalHomeCredits(false);
  EXPECT_DOUBLE_EQ(k.Rec(2)->CreditTotal, 0);
  // A positive total shares the cap: own 1000 of a total of 1000 + 3000.
  k.Put("TC_MGHTC", 3, 3000);
  k.e.FederalHomeCredits(false);
  EXPECT_DOUBLE_EQ(k.Rec(2)->CreditTotal, 1000);  // min(50000 x 1/4, 1000)
}

TEST(KXFederal, TuitionAboveTheRoomCarriesOnlyInAFinalRun) {
  for (bool final : {false, true}) {
    SCOPED_TRACE(final);
    KXFed k({"TC_ED"});
    k.Put("TC_ED", 2, 3000);
    k.e.BindYearAccountDates();
    k.Rec(2)->FederalTax = 150;  // room 1000 at 0.15
    k.Rec(2)->CreditTotal = 0;
    k.Rec(2)->TaxableIncome = 50000;
    k.e.FederalEducationCredits(0, final);
    EXPECT_NEAR(k.Rec(2)->TuitionClaimed, 1000, 1e-9);
    EXPECT_NEAR(k.Val("TC_ED_F", 2025, 2), final ? 2000 : 0, 1e-9);
  }
}

TEST(KXFederal, MedicalExpensesPooledByNeed) {
  KXFed k({"TC_M"});
  k.info.TaxOpt = 0x02;
  k.e.HouseholdTaxStatus = 1;
  k.e.FewEarners = false;
  k.Put("TC_M", 2, 6000);
  k.e.BindYearAccountDates();
  for (auto [self, other] : {std::pair{2, 3}, std::pair{3, 2}}) {
    k.Rec(self)->Spouse = k.md().GetParticipantByID(other);
    k.Rec(self)->SpouseID = other;
  }
  k.Rec(2)->FederalTax = 150;  // need 1000
  k.Rec(3)->FederalTax = 450;  // need 3000
  k.e.FederalMedicalShare(0);
  k.e.FederalMedicalShare(1);
  EXPECT_NEAR(k.Rec(2)->MedicalClaim, 2000, 1e-9);
  EXPECT_NEAR(k.Rec(3)->MedicalClaim, 4000, 1e-9);
}

TEST(KXFederal, EqualIncomesWithinACentRankTheFirstBothLowestAndHighest) {
  KXFed k;
  k.Rec(2)->NetIncome = 50000.00;
  k.Rec(3)->NetIncome = 50000.005;
  k.e.FederalClearAndRank();
  EXPECT_EQ(k.e.LowestIncomePrincipal, k.fx.Paul);
  EXPECT_EQ(k.e.HighestIncomePrincipal, k.fx.Paul);
  // A net income of exactly 1 is not ranked.
  k.Rec(2)->NetIncome = k.Rec(3)->NetIncome = 1;
  k.e.FederalClearAndRank();
  EXPECT_EQ(k.e.HighestIncomePrincipal, nullptr);
}

TEST(KXFederal, DividendCreditAndMinimumTaxCarryOver) {
  for (bool final : {false, true}) {
    SCOPED_TRACE(final);
    KXFed k;
    k.Put("AMTCredit", 2, 5000);
    k.e.BindYearAccountDates();
    k.PutIn(kaTI1_D_G, 2, 1000);
    k.PutIn(kaTI1_D, 2, 1380 + 1150);
    TKXPersonRec* r = k.Rec(2);
    r->FederalTax = 4000;
    r->CreditTotal = 3000 - (0.0903 * 1150 + 0.1502 * 1380);  // 3000 once the dividend credit is in
    k.e.FederalTaxAfterCredits(final);
    EXPECT_NEAR(r->FedDividendTaxCredit, 311.121, 1e-9);
    EXPECT_NEAR(r->MinimumTaxCredit, 1000, 1e-9);
    EXPECT_NEAR(k.Val("AMTCredit", 2024, 2), final ? 4000 : 5000, 1e-9);
  }
}

TEST(KXFederal, PoliticalAndLabourSponsoredCredits) {
  for (bool final : {false, true}) {
    SCOPED_TRACE(final);
    KXFed k({"TC_FP"});
    k.Put("TC_FP", 2, 600);
    k.Put("1530", 2, 1000);
    k.e.BindYearAccountDates();
    k.e.CurResidence = 894;
    k.e.FederalTaxAfterCredits(final);
    EXPECT_NEAR(k.Rec(2)->FederalPoliticalCredit, 300, 1e-9);
    EXPECT_NEAR(k.Rec(2)->LabourFundCredit, 750, 1e-9);
    EXPECT_NEAR(TKXEngine::PartyValueIn(k.e.LabourCreditCarryWork.get(), 2), final ? 250 : 0, 1e-9);
  }
}

TEST(KXFederal, ClimateCreditByProvinceAndFamily) {
  const TKXEngine::TTaxYear tax{nullptr, 2024};
  struct Case {
    std::int32_t province;
    bool single;
    int children;
    double income, expected;
  } cases[] = {{892, false, 2, 0, 1019}, {892, true, 2, 0, 892}, {892, true, 0, 0, 510},
               {886, true, 0, 51071, 304}, {886, true, 0, 66271, 0}, {894, false, 2, 0, 0},
               {888, true, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.province);
    EXPECT_NEAR(TKXEngine::ClimateCreditOf(c.province, c.single, c.children, c.income, tax), c.expected, 1e-9);
  }
}

TEST(KXFederal, NetFederalTaxFloorAndQuebecAbatement) {
  struct Case {
    std::int32_t residence;
    double tax, floor, oas, expected;
  } cases[] = {{892, 2000, 3500, 0, 3500},
               {894, 10000, 0, 0, 8350},
               // The abatement is taken before the OAS recovery is added: 1650 off either way.
               {894, 10000, 0, 1000, 9350}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    KXFed k;
    k.e.CurResidence = c.residence;
    TKXPersonRec* r = k.Rec(2);
    r->FederalTax = c.tax;
    r->MinimumTaxFloor = c.floor;
    r->OASRecovery = c.oas;
    k.e.FederalRefundablesAndNetTax(true);
    EXPECT_NEAR(r->FederalTax, c.expected, 1e-9);
    EXPECT_NEAR(k.Val("FTax", 2024, 2), c.expected, 1e-9);
  }
}

TEST(KXFederal, EstimateRunPostsNoResultsButKeepsTheYearlyComputations) {
  for (bool estimate : {true, false}) {
    SCOPED_TRACE(estimate);
    KXFed k;
    for (std::int32_t id : {2, 3}) {
      TKXPersonRec* r = k.Rec(id);
      r->NetIncome = r->TaxableIncome = r->EmploymentIncome = r->EarnedIncome = 60000;
      r->FederalTax = r->BracketTax = 9227.315;
    }
    k.e.CalcFederalReturn(estimate);
    EXPECT_GT(k.Rec(2)->FederalTax, 0);
    EXPECT_NEAR(k.Val("FTax", 2024, 2), estimate ? 0 : k.Rec(2)->FederalTax, 1e-9);
    EXPECT_NE(k.B().Find("I1FTCCWBCalc")->Find(2024), nullptr);
    EXPECT_NE(k.B().Find("I1FTCRMECalc")->Find(2024), nullptr);
  }
}

TEST(KXFederal, HomeAccessibilityCountsNonSeniorExpensesForTheFirstSeniorOnly) {
  KXFed k({"TC_HSTC"});
  k.fx.Paul->fDisabled = k.fx.Mary->fDisabled = true;  // both count as seniors
  k.Put("TC_HSTC", 2, 15000);
  k.Put("TC_HSTC", 3, 15000);
  k.Put("TC_HSTC", 4, 10000);
  k.e.BindYearAccountDates();
  k.e.HomeAccessibilityPooled = false;
  k.e.FederalHomeCredits(false);
  k.Person(3);
  k.e.FederalHomeCredits(false);
  EXPECT_NEAR(k.Rec(2)->CreditTotal, 12500, 1e-9);
  EXPECT_NEAR(k.Rec(3)->CreditTotal, 7500, 1e-9);
}

TEST(KXFederal, RegisteredGiftsOfTheFirstYearAddTheFourNewestPastYears) {
  KXFed k({"TC_CH"});
  TFinItem* past = OwnedItem(k.fx, k.fx.AddEntry(-3325, 0, 2), k.fx.Paul);
  for (std::int32_t y = 2019; y <= 2023; ++y) k.fx.AddPay(past, y, 0, {{k.fx.Paul, 100}})->ManualVal = 200;
  k.Put("TC_CH", 2, 1000);
  k.e.BindYearAccountDates();
  k.fx.Paul->SetTaxVal(TAX_REGDONCLALL, 1);
  TKXPersonRec* r = k.Rec(2);
  r->NetIncome = r->TaxableIncome = 100000;
  r->FederalTax = 20000;
  k.e.FederalDonationPasses(true);
  EXPECT_NEAR(k.Val("TC1_CH_RA", 2024, 2), 1800, 1e-9);
  EXPECT_NEAR(r->DonationsClaimed, 1800, 1e-9);
  EXPECT_GT(r->Line349Credit, 0);
  EXPECT_NEAR(r->Line350Total, r->CreditTotal, 1e-9);
}

}  // namespace
}  // namespace zqtest
