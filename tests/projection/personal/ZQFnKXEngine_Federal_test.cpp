// The federal return of the Canadian engine: credit amounts, donations, minimum tax, refundable
// credits and the net federal tax, with the work records filled directly.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnResidences.h"
#include "tests/common/AutoPayItems.h"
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
  // Paul with no other principal alive in the year: Mary died before it, and the plan's
  // corporation, trust and joint venture (principals too) are gone.
  void Widower() {
    fx.Mary->LifeExp = EncodeDate(2020, 6, 1);
    fx.RemoveBodies();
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

// The first year's premiums are spread from the plan's month to the end date: the retirement date
// of the person's first item of entry 600, else (or when unreadable) the year's end.
TEST(KXFederal, FirstYearEmploymentInsuranceRunsToTheRetirementDate) {
  const double premium = 30000 * 0.0166;
  struct Case {
    const char* retDate;  // nullptr: no item of entry 600
    double paid;
  } cases[] = {{nullptr, premium - premium / 12 * 3},
               {"45473", premium - premium / 6 * 3},  // 30 June 2024: six months, three of them gone
               {"not a date", premium - premium / 12 * 3},
               {"46387", premium - premium / 12 * 3}};  // 31 December 2026: the whole year
  ASSERT_DOUBLE_EQ(EncodeDate(2024, 6, 30), 45473);
  ASSERT_DOUBLE_EQ(EncodeDate(2026, 12, 31), 46387);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.retDate ? c.retDate : "none");
    KXFed k;
    TCurDateGuard today(std::int32_t(EncodeDate(2024, 4, 1)));
    if (c.retDate) {
      TEntry* e600 = k.fx.Entry(600) ? k.fx.Entry(600) : k.fx.AddEntry(600, 0, 2);
      OwnedItem(k.fx, e600, k.fx.Paul)->SpecProps().Add(std::string("RETDATE=") + c.retDate);
    }
    k.Put("EMPI", 2, 30000);
    k.e.CurResidence = 892;
    k.e.FederalEIPremiums(true);
    EXPECT_NEAR(k.Rec(2)->EIPremiums, premium, 1e-9);  // the credit is the year's premium
    EXPECT_NEAR(k.Val("E1_CA", 2024, 2), c.paid, 1e-9);
    EXPECT_NEAR(k.Val("E1", 2024, 2), c.paid, 1e-9);
  }
}

// Lines 303, 305, 307, 367 and 304 of the highest-income principal (Paul, 54, net income
// 50,000, basic amount 15,705), each case adding to his credit total what it names.
TEST(KXFederal, SpouseDependantAndCaregiverAmountsOfTheHighestIncomePrincipal) {
  struct Case {
    const char* name;
    std::function<void(KXFed&)> setup;
    double added, spouse, dependant, child, caregiver;
    bool dependantFound = false;
  } cases[] = {
      {"spouse with 5,000 of income",
       [](KXFed& k) {
         k.fx.Mary->SetTaxStatus(1);
         k.PutIn(kaTI1_NI, 3, 5000);
       },
       10705, 10705, 0, 0, 0},
      {"infirm spouse needing care: top-up, caregiver amount absorbed",
       [](KXFed& k) {
         k.fx.Mary->SetTaxStatus(1);
         k.fx.Mary->fInFirm = k.fx.Mary->fRequiresCaregiver = true;
         k.PutIn(kaTI1_NI, 3, 5000);
       },
       13321, 13321, 0, 0, 0},
      {"infirm spouse above the spouse amount's income: caregiver amount",
       [](KXFed& k) {
         k.fx.Mary->SetTaxStatus(1);
         k.fx.Mary->fInFirm = k.fx.Mary->fRequiresCaregiver = true;
         k.PutIn(kaTI1_NI, 3, 20000);
         k.Rec(3)->TaxableIncome = 20000;
       },
       28041 - 20000, 0, 0, 0, 28041 - 20000},
      {"no living second principal: the child as eligible dependant",
       [](KXFed& k) {
         k.Widower();
         k.fx.Kid->SetTaxStatus(5);
         k.fx.Kid->fEqvToSpouse = true;
       },
       15705, 0, 15705, 0, 0, true},
      {"infirm eligible dependant without care",
       [](KXFed& k) {
         k.Widower();
         k.fx.Kid->SetTaxStatus(5);
         k.fx.Kid->fEqvToSpouse = k.fx.Kid->fInFirm = true;
       },
       17535, 0, 17535, 0, 0, true},
      {"infirm eligible dependant needing care",
       [](KXFed& k) {
         k.Widower();
         k.fx.Kid->SetTaxStatus(5);
         k.fx.Kid->fEqvToSpouse = k.fx.Kid->fInFirm = k.fx.Kid->fRequiresCaregiver = true;
       },
       15705 + 2616, 0, 15705 + 2616, 0, 0, true},
      {"eligible dependant with income above its amount",
       [](KXFed& k) {
         k.Widower();
         k.fx.Kid->SetTaxStatus(5);
         k.fx.Kid->fEqvToSpouse = true;
         k.PutIn(kaTI1_NI, 4, 20000);
       },
       0, 0, 0, 0, 0, true},
      {"no living second principal and nobody who qualifies",
       [](KXFed& k) { k.Widower(); }, 0, 0, 0, 0, 0},
      {"infirm adult dependant",
       [](KXFed& k) {
         k.fx.Kid->SetBirthday(EncodeDate(2000, 6, 1));
         k.fx.Kid->SetTaxStatus(5);
         k.fx.Kid->fInFirm = true;
         k.PutIn(kaTI1_NI, 4, 20000);
       },
       26379 - 20000, 0, 0, 0, 0},
      {"infirm child under 18 needing care",
       [](KXFed& k) {
         k.fx.Kid->SetTaxStatus(5);
         k.fx.Kid->fInFirm = k.fx.Kid->fRequiresCaregiver = true;
       },
       2616, 0, 0, 2616, 0},
      {"infirm child turning 18 in the year: both the child and the adult amount",
       [](KXFed& k) {
         k.fx.Kid->SetBirthday(EncodeDate(2006, 6, 1));
         k.fx.Kid->SetTaxStatus(5);
         k.fx.Kid->fInFirm = k.fx.Kid->fRequiresCaregiver = true;
       },
       2616 + 8375, 0, 0, 2616, 0},
      {"not the highest-income principal: none of them",
       [](KXFed& k) {
         k.e.HighestIncomePrincipal = k.fx.Mary;
         k.fx.Mary->SetTaxStatus(1);
         k.PutIn(kaTI1_NI, 3, 5000);
         k.fx.Kid->SetTaxStatus(5);
         k.fx.Kid->fInFirm = k.fx.Kid->fRequiresCaregiver = true;
       },
       0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KXFed k;
    k.fx.Paul->SetTaxStatus(1);  // Mary is his spouse where a case gives her a couple's status
    TKXPersonRec* r = k.Rec(2);
    r->NetIncome = r->TaxableIncome = 50000;
    k.e.HighestIncomePrincipal = k.fx.Paul;
    c.setup(k);
    k.e.FederalBasicCredits(0, true);
    EXPECT_NEAR(r->CreditTotal, 15705 + c.added, 1e-9);
    EXPECT_NEAR(r->SpouseAmount, c.spouse, 1e-9);
    EXPECT_NEAR(r->EligibleDependantAmount, c.dependant, 1e-9);
    EXPECT_EQ(r->EligibleDependant, c.dependantFound ? k.fx.Kid : nullptr);
    EXPECT_NEAR(r->InfirmChildAmount, c.child, 1e-9);
    EXPECT_NEAR(r->InfirmDependantAmount, c.caregiver, 1e-9);
  }
}

// Line 326: the spouse's unused amounts less the spouse's income above its own basic credits.
TEST(KXFederal, AmountsTransferredFromTheSpouse) {
  struct Case {
    const char* name;
    int spouseBorn;
    double netIncome, taxable, bracketTax, ageAmount, pension, disability, tuition, transferred;
  } cases[] = {
      {"disability amount, no taxable income left", 1972, 10000, 10000, 0, 0, 0, 9872, 0, 9872},
      // A senior spouse below the age threshold transfers the full age amount, not its own.
      {"senior spouse below the age threshold", 1955, 30000, 20000, 0, 1000, 2000, 0, 0,
       8791 + 2000 - (20000 - 15705 - 1000)},
      // Above the income threshold the spouse's income is its bracket tax over 0.15.
      {"taxable income above the transfer threshold", 1955, 50000, 50000, 3000, 5000, 0, 0, 5000,
       5000 + 5000 - (20000 - 15705 - 1000)},
      {"income above the amounts", 1972, 60000, 60000, 9000, 0, 0, 9872, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KXFed k;
    k.fx.Mary->SetBirthday(EncodeDate(c.spouseBorn, 6, 1));
    k.Rec(2)->Spouse = k.fx.Mary;
    k.Rec(2)->SpouseID = 3;
    k.Rec(2)->CreditTotal = 100;
    TKXPersonRec* s = k.Rec(3);
    s->NetIncome = c.netIncome;
    s->TaxableIncome = c.taxable;
    s->BracketTax = c.bracketTax;
    s->AgeAmount = c.ageAmount;
    s->PensionIncomeAmount = c.pension;
    s->DisabilityAmount = c.disability;
    s->TuitionClaimed = c.tuition;
    s->BasicAmount = 15705;
    s->CppContributions = 1000;
    k.e.FederalSpouseTransfer(0);
    EXPECT_NEAR(k.Rec(2)->SpouseTransferred, c.transferred, 1e-9);
    EXPECT_NEAR(k.Rec(2)->CreditTotal, 100 + c.transferred, 1e-9);
  }
}

// The provincial part of the split-income form, by the province's row of rates (Yukon and a code
// outside the list share the last row); the province's residence item is left for the provincial
// return. An estimate run reads the tax after credits that the last final run left.
TEST(KXFederal, SplitIncomeProvincialPartAndResidenceItem) {
  struct Case {
    std::int32_t province;
    bool final, ownItem;
    double s14, s15Before, s17, s18, s29;
  } cases[] = {
      {892, true, true, 1000, 0, 4900, 4900, 10000 * 0.2053 - (2000 * 0.1 + 3000 * 0.032863)},
      {892, true, true, 6000, 0, 4900, 6000, 10000 * 0.2053 - (2000 * 0.1 + 3000 * 0.032863)},
      {892, false, true, 1000, 2000, 1900, 1900, 10000 * 0.2053 - (2000 * 0.1 + 3000 * 0.032863)},
      {5615, true, false, 1000, 0, 4900, 4900, 10000 * 0.15 - (2000 * 0.1202 + 3000 * 0.023)},
      {999, true, false, 1000, 0, 4900, 4900, 10000 * 0.15 - (2000 * 0.1202 + 3000 * 0.023)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.province);
    SCOPED_TRACE(c.final);
    KXFed k({"TC_XX"});
    k.Put("TC_XX", 2, 100);
    k.e.BindYearAccountDates();
    k.md().Residences->Add(2, 2000, c.province);
    TFinItem* item = nullptr;
    if (c.ownItem) item = OwnedItem(k.fx, k.fx.AddEntry(c.province, 0, 2), k.fx.Paul);
    for (auto [name, v] : {std::pair{"T1206s4", 10000.0}, std::pair{"T1206s8", 2000.0},
                           std::pair{"T1206s7", 3000.0}, std::pair{"T1206s14", c.s14},
                           std::pair{"T1206s15", c.s15Before}})
      k.Put(name, 2, v);
    TKXPersonRec* r = k.Rec(2);
    r->TOSIApplies = true;
    r->FederalTax = 5000;
    k.e.FederalTaxAfterCredits(c.final);
    EXPECT_EQ(k.e.CurResidence, c.province);
    EXPECT_EQ(k.e.CurResidenceItem, item);
    EXPECT_NEAR(k.Val("T1206s16", 2024, 2), 100, 1e-9);  // the other credits of the year
    EXPECT_NEAR(k.Val("T1206s17", 2024, 2), c.s17, 1e-9);
    EXPECT_NEAR(k.Val("T1206s18", 2024, 2), c.s18, 1e-9);
    EXPECT_NEAR(k.Val("T1206s29", 2024, 2), c.s29, 1e-9);
    EXPECT_NEAR(k.Val("T1206s31", 2024, 2), c.s29, 1e-9);
  }
}

// The refundable supplements are paid over the payment year: in the plan's first year from the
// plan's month (with half of last year's figure when the plan starts by June), later half of last
// year's stored figure and half of this year's.
TEST(KXFederal, PaymentYearSpreadOfTheRefundableSupplements) {
  struct Case {
    int month;
    double paid;
  } cases[] = {{1, 0.5 * 2400 + 0.5 * 1200}, {3, 0.5 * 2400 + 0.5 * 1200}, {6, 0.5 * 2400 + 0.5 * 1200},
               {7, 6 * 2400 / 12.0}, {9, 4 * 2400 / 12.0}, {12, 1 * 2400 / 12.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.month);
    KXFed k;
    TCurDateGuard today(std::int32_t(EncodeDate(2024, c.month, 1)));
    // Last year's figure is computed for the year before.
    auto lastYear = [&k] { return k.e.CurYear == 2023 ? 1200.0 : -1e6; };
    EXPECT_NEAR(k.e.PaidInYear(kaI1FTCRMECalc, 2400, lastYear), c.paid, 1e-9);
    EXPECT_EQ(k.e.CurYear, 2024);
  }
  KXFed k;
  // The year is restored when the computation of last year's figure fails.
  EXPECT_THROW(k.e.PaidInYear(kaI1FTCRMECalc, 2400, []() -> double { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_EQ(k.e.CurYear, 2024);
  // A later year: half of the figure stored for 2024 and half of this year's.
  k.Put("I1FTCRMECalc", 2, 400);
  k.e.CurYear = 2025;
  EXPECT_NEAR(k.e.PaidInYear(kaI1FTCRMECalc, 800, [] { return -1e6; }), 600, 1e-9);
}

}  // namespace
}  // namespace zqtest
