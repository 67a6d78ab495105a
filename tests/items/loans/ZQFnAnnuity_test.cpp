// Annuities: settings, annuitants and successors, latest purchase dates, the yearly schedule of a
// prescribed annuity, indexation, the payment-given rate and the deferred and variable kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "items/core/ZQFnItemClasses.h"
#include "items/corporate/ZQFnRJIPPContrib.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/items/loans/LoanFixture.h"

namespace {

using namespace zq;
using zqtest::LoanTerms;
namespace ann = zqtest::annuities;

class AnnuityTest : public zqtest::LoanTest {
protected:
  AnnuityTest() { zqtest::AddAnnuityEntries(*fx.Chart); }

  template <class T = TAnnuity>
  T* NewAnnuity(double Value, TDateTime Start, double Years, std::int32_t EntryID = ann::kAnnuity,
                TFinItem* Parent = nullptr) {
    auto* a = NewLoan<T>(LoanTerms(Value, Start, Years, 0), 0, EntryID, Parent);
    a->dtPurchase = Start;
    a->AnnPpl->AddShare(fx.Paul, 100);
    return a;
  }
  static double Nom(const TFinItem* item, std::int32_t year) {
    const TPay* p = item ? item->PayByYear(year) : nullptr;
    return p ? p->NomVal() : -1;
  }
};

TEST_F(AnnuityTest, SettingsRoundTripAndDamagedTextsReadDefaults) {
  auto* a = NewAnnuity(50000, EncodeDate(2025, 1, 1), 10);
  a->AnnPpl->AddShare(fx.Mary, 100);
  a->AnnPpl->SetEqualShares();
  auto succ = std::make_unique<TBenef>();
  succ->Participant = fx.Paul;
  succ->AddShare(fx.Kid, 100);
  a->SuccPpl.Add(succ.release());
  a->JSBenShare = 60;
  a->IsLife = true;
  a->PayCalcType = ANNCLC_INT;
  a->EncodeSpecProps();
  a->DecodeSpecProps();
  a->EncodeSpecProps();
  const std::string text = a->SpecProps().Text();
  a->DecodeSpecProps();
  EXPECT_EQ(a->AnnPpl->Count(), 2);
  ASSERT_EQ(a->SuccPpl.Count(), 1);
  EXPECT_EQ(a->SuccPpl.Get(0)->Participant, fx.Paul);
  EXPECT_EQ(a->SuccPpl.Get(0)->Get(0)->Party, fx.Kid);
  EXPECT_DOUBLE_EQ(a->JSBenShare, 60);
  a->EncodeSpecProps();
  EXPECT_EQ(a->SpecProps().Text(), text);

  // A successor of nobody known is dropped; bad numbers read their defaults.
  TFinItemSplecProps& ss = a->SpecProps();
  ss.SetValue("SUCCPPL", "77=2:0:5,100;garbage");
  ss.SetValue("ANN2SHARE", "x");
  ss.SetValue("PAYTYPE", "9");
  ss.SetValue("SUCCPAYTYPE", "-4");
  ss.SetValue("PURDATE", "1e300");
  ss.SetValue("DepositMonth", "40");
  ss.SetValue("BASEAGE", "1e300");  // ages, periods and amounts no plan can hold
  ss.SetValue("LIFEGUAR", "-2");
  ss.SetValue("PAYVAL", "1e308");
  ss.SetValue("RetRate", "1e300");
  a->DecodeSpecProps();
  EXPECT_DOUBLE_EQ(a->BaseAge, 90);
  EXPECT_DOUBLE_EQ(a->GuarPer, 0);
  EXPECT_DOUBLE_EQ(a->PayYearVal, 0);
  EXPECT_DOUBLE_EQ(a->RetRate, 0);
  EXPECT_EQ(a->SuccPpl.Count(), 0);
  EXPECT_DOUBLE_EQ(a->JSBenShare, 100);
  EXPECT_EQ(a->PayCalcType, ANNCLC_VAL);
  EXPECT_EQ(a->SuccPayType, SPT_LumpSum);
  EXPECT_EQ(a->dtPurchase, a->dtStart());
  EXPECT_EQ(a->DepositMonth, 12);
}

TEST_F(AnnuityTest, ALockedInPlanMakesASingleOwnerAnnuityJoint) {
  fx.RemoveBodies();  // Paul and Mary are the principals
  struct Case {
    const char* name;
    std::int32_t plan;
    int annuitants;
  } cases[] = {{"locked-in fund", ann::kLRIF, 2}, {"plain savings plan", ann::kRRSP, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFinItem* plan = fx.NewItem(c.plan);
    auto* a = NewAnnuity(100000, EncodeDate(2025, 1, 1), 10, ann::kAnnuity, plan);
    TSharesList owners;
    owners.AddShare(fx.Paul, 100);
    TItemStatusSet changed = a->Ownership->Status();
    changed.Include(isChanged);
    a->Ownership->SetStatus(changed);
    a->AfterNewCreated(&owners);
    EXPECT_EQ(a->AnnPpl->Count(), c.annuitants);
    EXPECT_EQ(a->IsJoint, c.annuitants > 1);
    EXPECT_FALSE(a->IsPrescribed);  // registered under a plan
    EXPECT_EQ(a->SuccPpl.Count(), c.annuitants);
    EXPECT_FALSE(a->Ownership->Status().Contains(isChanged));  // creation is no edit of it
  }
}

TEST_F(AnnuityTest, LatestPurchaseFollowsTheProvinceAndRegistration) {
  struct Case {
    const char* name;
    std::int32_t province;
    bool registered;
    std::int32_t year;
  } cases[] = {{"Ontario", 892, true, 1970 + 80}, {"Nunavut", 5614, true, 1970 + 69},
               {"not registered", 892, false, 1970 + 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fx.Model->Residences->Clear();
    fx.Model->Residences->Add(fx.Paul->ID, 2000, c.province);
    TFinItem* plan = c.registered ? fx.NewItem(ann::kLRIF) : nullptr;
    auto* a = NewAnnuity(100000, EncodeDate(2025, 1, 1), 10, ann::kAnnuity, plan);
    a->CalcMaxDates();
    EXPECT_EQ(a->dtPurchaseMax, EncodeDate(c.year, 1, 1));
    EXPECT_EQ(a->dtStartMax, EncodeDate(c.year + 1, 1, 1));
  }
}

TEST_F(AnnuityTest, APrescribedTermAnnuitySplitsEachPaymentIntoCapitalAndInterest) {
  // 100,000 over 10 years paying 12,000 a year from April 2025.
  auto* a = NewAnnuity(100000, EncodeDate(2025, 4, 1), 10);
  a->IsPrescribed = true;
  a->PayCalcType = ANNCLC_VAL;
  a->PayYearVal = 12000;
  a->CalcAll();
  const auto& s = a->Payments();
  ASSERT_GE(s.Count(), 10);
  EXPECT_DOUBLE_EQ(s.Get(0)->Princ, 10000 * 9.0 / 12);
  EXPECT_DOUBLE_EQ(s.Get(0)->Val, 12000 * 9.0 / 12);
  for (int i = 1; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(s.Get(i)->Princ, 10000);
    EXPECT_DOUBLE_EQ(s.Get(i)->Val - s.Get(i)->Princ, 2000);
  }
  // Taxed on the interest only.
  EXPECT_DOUBLE_EQ(Nom(a->TaxInc, 2027), Nom(a->Interest, 2027));
  EXPECT_GT(Nom(a->Interest, 2027), 0);
}

TEST_F(AnnuityTest, IndexationGrowsPaymentsYearByYearAndInterestOnce) {
  auto* a = NewAnnuity(100000, EncodeDate(2024, 1, 1), 10);
  a->SpecProps().SetValue("IndexInfl", "2");
  TPay* pay = fx.AddPay(a->Expense, 2027, 1000, {{fx.Paul, 100}});
  TPay* interest = fx.AddPay(a->Interest, 2030, 500, {{fx.Paul, 100}});
  TPay* past = fx.AddPay(a->Expense, 2023, 1000, {{fx.Paul, 100}});
  EXPECT_NEAR(a->PaymentsValRated(false, pay), 1000 * std::pow(1.02, 3), 1e-9);
  EXPECT_DOUBLE_EQ(a->PaymentsValRated(false, past), 1000);
  EXPECT_DOUBLE_EQ(a->InterestValRated(false, interest), 510);
}

TEST_F(AnnuityTest, TheRateOfAGivenPaymentRepaysTheBalance) {
  const double q = AnnuityRate(120, 1000, 100000);
  ASSERT_GT(q, 0);
  EXPECT_NEAR(TMortgage::BLNDPay(120, q, 100000), 1000, 1e-6);
  EXPECT_DOUBLE_EQ(AnnuityRate(120, 800, 100000), 0);  // the payments do not cover the balance
  EXPECT_DOUBLE_EQ(AnnuityRate(0, 1000, 100000), 0);
  EXPECT_DOUBLE_EQ(AnnuityRate(120, 1000, -5), 0);
}

TEST_F(AnnuityTest, AnAnnuityOfTwoSetsOfTermsKeepsTheirMergedPays) {
  TFinItem* plan = fx.NewItem(ann::kLRIF);
  auto* a = NewAnnuity(100000, EncodeDate(2025, 1, 1), 10, ann::kAnnuity, plan);
  AddSet(a, LoanTerms(100000, EncodeDate(2030, 1, 1), 5, 6, RepayBLND, MF_M, "H2"));
  a->IsPrescribed = false;
  a->PayCalcType = ANNCLC_INT;
  a->Loans.Get(0)->IntRate = a->Loans.Get(0)->RemIntRate = 5;
  a->CalcAll();  // the sets' schedule is not kept: the pays are the merged ones
  EXPECT_GT(Nom(a->Expense, 2026), 0);
}

TEST_F(AnnuityTest, AGivenPaymentWithoutARatePaysPureCapital) {
  // A registered annuity paying 6,000 a year for 10 years on 100,000: no rate can be found.
  TFinItem* plan = fx.NewItem(ann::kLRIF);
  auto* a = NewAnnuity(100000, EncodeDate(2025, 1, 1), 10, ann::kAnnuity, plan);
  a->IsPrescribed = false;
  a->PayYearVal = 6000;
  a->CalcAll();
  const auto& s = a->Payments();
  ASSERT_GT(s.Count(), 0);
  EXPECT_DOUBLE_EQ(s.Get(1)->Val, 6000);
  EXPECT_DOUBLE_EQ(s.Get(1)->Princ, 6000);
}

TEST_F(AnnuityTest, AJointAnnuityPassesToTheSurvivorsInOrderOfDeath) {
  auto* a = NewAnnuity(100000, EncodeDate(2025, 1, 1), 10);
  a->AnnPpl->AddShare(fx.Mary, 100);
  a->AnnPpl->AddShare(fx.Kid, 100);
  fx.Kid->LifeExp = EncodeDate(2090, 1, 1);
  auto succ = std::make_unique<TBenef>();
  succ->Participant = fx.Kid;
  succ->AddShare(fx.Paul, 100);
  a->SuccPpl.Add(succ.release());
  a->SetOwnershipBenefs();
  TBenefList* b = a->Ownership->Benefs();
  ASSERT_EQ(b->Count(), 3);
  EXPECT_EQ(b->Get(0)->Participant, fx.Paul);  // dies 2060
  ASSERT_EQ(b->Get(0)->Count(), 2);
  EXPECT_DOUBLE_EQ(b->Get(0)->Get(0)->Share, 50);
  EXPECT_EQ(b->Get(1)->Participant, fx.Mary);
  EXPECT_EQ(b->Get(1)->Get(0)->Party, fx.Kid);
  EXPECT_EQ(b->Get(2)->Participant, fx.Kid);
  ASSERT_EQ(b->Get(2)->Count(), 1);
  EXPECT_EQ(b->Get(2)->Get(0)->Party, fx.Paul);  // the successor entry of the last
}

TEST_F(AnnuityTest, ADeferredAnnuityIsBoughtByThe85thBirthday) {
  fx.Paul->fBirthday = EncodeDate(1960, 3, 15);
  auto* a = NewAnnuity<TALDA>(50000, EncodeDate(2025, 1, 1), 10, ann::kALDA);
  a->CalcMaxDates();
  EXPECT_EQ(a->dtPurchaseMax, EncodeDate(2045, 3, 15));
  EXPECT_EQ(a->dtStartMax, EncodeDate(2045, 3, 15));
}

TEST_F(AnnuityTest, APrescribedVariableAnnuityTakesItsYearlyAmounts) {
  auto* a = NewAnnuity<TVariableAnnuity>(80000, EncodeDate(2025, 7, 1), 10, ann::kVariableAnnuity);
  ASSERT_NE(a->PrincPaymentOverTime, nullptr);
  ASSERT_NE(a->IntPaymentOverTime, nullptr);
  for (int y = 2025; y <= 2035; ++y) {
    fx.AddPay(a->PrincPaymentOverTime, y, 8000);
    fx.AddPay(a->IntPaymentOverTime, y, 1500);
  }
  a->IsPrescribed = true;
  a->PayYearVal = 9500;
  a->CalcAll();
  const auto& s = a->Payments();
  ASSERT_GE(s.Count(), 2);
  EXPECT_DOUBLE_EQ(s.Get(0)->Val, 9500 * 6.0 / 12);
  EXPECT_DOUBLE_EQ(s.Get(0)->Princ, 8000 * 6.0 / 12);
  EXPECT_DOUBLE_EQ(s.Get(1)->Val, 9500);
  EXPECT_DOUBLE_EQ(s.Get(1)->Princ, 8000);
}

TEST_F(AnnuityTest, EditingARunOfEqualValuesStopsAtTheNextChange) {
  auto* a = NewAnnuity<TVariableAnnuity>(80000, EncodeDate(2024, 1, 1), 10, ann::kVariableAnnuity);
  const double before[] = {100, 100, 100, 200, 100};
  for (int i = 0; i < 5; ++i) fx.AddPay(a->PrincPaymentOverTime, 2024 + i, before[i]);
  a->SetOverTimePays(a->PrincPaymentOverTime, false, 150);
  const double after[] = {150, 150, 150, 200, 100};
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(Nom(a->PrincPaymentOverTime, 2024 + i), after[i]) << 2024 + i;
  a->SetOverTimePays(a->PrincPaymentOverTime, true, 10);
  EXPECT_DOUBLE_EQ(Nom(a->PrincPaymentOverTime, 2027), 10);
}

TEST_F(AnnuityTest, AVariableRateOrPaymentResetsTheScheduleOnlyWhenItChanges) {
  auto* a = NewAnnuity<TVariableAnnuity>(100000, EncodeDate(2025, 1, 1), 10, ann::kVariableAnnuity);
  ASSERT_NE(a->IntRateOverTime, nullptr);
  for (int y = 2025; y <= 2035; ++y) {
    fx.AddPay(a->IntRateOverTime, y, y < 2028 ? 4 : 6);
    fx.AddPay(a->PrincPaymentOverTime, y, y < 2028 ? 12000 : y == 2029 ? 6000 : 9000);
  }
  const double p4 = std::pow(1.04, 1.0 / 12) - 1, p6 = std::pow(1.06, 1.0 / 12) - 1;

  a->PayCalcType = ANNCLC_INT;
  double rate = 0, payment = 0;
  a->AdjustPayment(2025, 120, rate, payment, 100000);
  EXPECT_NEAR(rate, p4, 1e-15);
  EXPECT_NEAR(payment, TMortgage::BLNDPay(120, p4, 100000), 1e-9);
  const double kept = payment;
  a->AdjustPayment(2026, 108, rate, payment, 50000);  // the same rate: the payment stays
  EXPECT_DOUBLE_EQ(payment, kept);
  a->AdjustPayment(2028, 84, rate, payment, 70000);  // from the remaining balance and payments
  EXPECT_NEAR(rate, p6, 1e-15);
  EXPECT_NEAR(payment, TMortgage::BLNDPay(84, p6, 70000), 1e-9);

  a->PayCalcType = ANNCLC_VAL;
  rate = 0;
  payment = 0;
  a->AdjustPayment(2025, 120, rate, payment, 100000);
  EXPECT_DOUBLE_EQ(payment, 1000);
  EXPECT_NEAR(TMortgage::BLNDPay(120, rate, 100000), 1000, 1e-6);
  rate = 0.5;  // kept while the payment does not change
  a->AdjustPayment(2026, 108, rate, payment, 90000);
  EXPECT_DOUBLE_EQ(rate, 0.5);
  a->AdjustPayment(2028, 84, rate, payment, 10000);  // 750 a month repays far more than 10,000
  EXPECT_DOUBLE_EQ(payment, 750);
  EXPECT_NEAR(TMortgage::BLNDPay(84, rate, 10000), 750, 1e-6);
  a->AdjustPayment(2029, 84, rate, payment, 80000);  // 500 x 84 does not cover 80,000: no rate
  EXPECT_DOUBLE_EQ(payment, 500);
  EXPECT_DOUBLE_EQ(rate, 0);
}

TEST_F(AnnuityTest, APassingAnnuitantsBalanceGoesToTheSuccessors) {
  fx.WillsForAll();
  // A prescribed term annuity that continues to Kid after Paul's death in 2030.
  fx.Paul->LifeExp = EncodeDate(2030, 6, 1);
  auto* a = NewAnnuity(100000, EncodeDate(2025, 1, 1), 10);
  ASSERT_NE(a->Beneficiaries, nullptr);
  ASSERT_NE(a->Beneficiaries1, nullptr);
  a->IsPrescribed = true;
  a->PayYearVal = 12000;
  a->SuccPayType = SPT_Continue;
  auto succ = std::make_unique<TBenef>();
  succ->Participant = fx.Paul;
  succ->AddShare(fx.Kid, 100);
  a->SuccPpl.Add(succ.release());
  a->CalcAll();
  const TPay* own = a->Ownership->PayByYear(2030);
  ASSERT_NE(own, nullptr);
  ASSERT_GT(own->Val(), 0);
  const TPay* b1 = a->Beneficiaries1->PayByYear(2030);
  ASSERT_NE(b1, nullptr);
  EXPECT_DOUBLE_EQ(b1->NomVal(), own->Val());
  EXPECT_DOUBLE_EQ(b1->ShareVal(fx.Kid), 100);
  const TPay* b = a->Beneficiaries->PayByYear(2030);
  ASSERT_NE(b, nullptr);
  EXPECT_DOUBLE_EQ(b->ShareVal(fx.Paul), 100);
  EXPECT_EQ(a->Beneficiaries1->PayByYear(2029), nullptr);

  // Naming another successor sends the balance to them on the next run.
  a->SuccPpl.Get(0)->Clear();
  a->SuccPpl.Get(0)->AddShare(fx.Mary, 100);
  a->CalcAll();
  b1 = a->Beneficiaries1->PayByYear(2030);
  ASSERT_NE(b1, nullptr);
  EXPECT_DOUBLE_EQ(b1->ShareVal(fx.Mary), 100);
  EXPECT_DOUBLE_EQ(b1->ShareVal(fx.Kid), 0);
}

TEST(IPPAnnuity, AnAnnuityOfACorporatePensionPlanPaysItsEmployee) {
  zqtest::PlanFixture fx(PROD_RJ);
  zqtest::AddLoanEntries(*fx.Chart);
  zqtest::AddAnnuityEntries(*fx.Chart);
  auto* plan = ItemAs<TRJIPPContrib>(fx.NewItem(fx.AddEntry(7100, ItemClassIndex(ItemClassOf(icl::TRJIPPContrib)), 1)));
  ASSERT_NE(plan, nullptr);
  struct Case {
    const char* name;
    TParticipant* employee;
    std::vector<TParticipant*> annuitants;
  } cases[] = {{"the employee alone", fx.Mary, {fx.Mary}}, {"no employee set", nullptr, {fx.Paul}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plan->Employee = c.employee;
    auto* a = ItemAs<TAnnuity>(fx.NewItem(ann::kAnnuity, plan));
    ASSERT_NE(a, nullptr);
    for (const auto& ce : fx.Entry(ann::kAnnuity)->Children) fx.NewItem(ce.get(), a);
    a->AfterLoaded();
    fx.AddPay(a->Ownership, 2025, 0, {{fx.Paul, 100}});
    TSharesList owners;
    owners.AddShare(fx.Paul, 100);
    a->AfterNewCreated(&owners);
    ASSERT_EQ(a->AnnPpl->Count(), int(c.annuitants.size()));
    for (int i = 0; i < a->AnnPpl->Count(); ++i) EXPECT_EQ(a->AnnPpl->Get(i)->Party, c.annuitants[i]);
  }
}

}  // namespace

namespace {

class RegisteredAnnuity : public AnnuityTest {
protected:
  // A registered life annuity from 2025 paying 12,000 a year on 150,000.
  TAnnuity* NewLifeAnnuity(bool Joint) {
    TFinItem* plan = fx.NewItem(ann::kLRIF);
    auto* a = NewAnnuity(150000, EncodeDate(2025, 1, 1), 30, ann::kAnnuity, plan);
    if (Joint) a->AnnPpl->AddShare(fx.Mary, 100);
    a->IsJoint = Joint;
    a->IsLife = true;
    a->IsPrescribed = false;
    a->PayCalcType = ANNCLC_VAL;
    a->PayYearVal = 12000;
    return a;
  }
  static double Paid(const TAnnuity* a, std::int32_t y) {
    return std::max(0.0, Nom(a->Expense, y)) + std::max(0.0, Nom(a->Interest, y));
  }
};

TEST_F(RegisteredAnnuity, TheWholePaymentIsTaxedUnderTheIncomeOfTheRecipientsAge) {
  auto* a = NewLifeAnnuity(false);
  a->CalcAll();
  ASSERT_GT(Paid(a, 2030), 0);
  // Paul turns 65 in 2035.
  EXPECT_NEAR(Nom(a->TaxInc, 2030), Paid(a, 2030), 1e-6);
  EXPECT_DOUBLE_EQ(Nom(a->TaxInc1, 2030), 0);
  EXPECT_NEAR(Nom(a->TaxInc1, 2040), Paid(a, 2040), 1e-6);
  EXPECT_DOUBLE_EQ(Nom(a->TaxInc, 2040), 0);
}

TEST_F(RegisteredAnnuity, AJointAnnuityPaysTheSurvivorsShareAfterTheFirstDeath) {
  fx.WillsForAll();
  auto* a = NewLifeAnnuity(true);
  a->JSBenShare = 60;
  a->CalcAll();
  const double full = Paid(a, 2059);
  ASSERT_GT(full, 0);
  EXPECT_NEAR(Paid(a, 2060), full, 1);        // Paul dies in 2060
  EXPECT_NEAR(Paid(a, 2061), full * 0.6, 2);  // Mary alone, until her death
  EXPECT_GT(Paid(a, 2064), 0);
  // What passes to Mary at Paul's death is his half of the year's balance at her share.
  const TPay* own = a->Ownership->PayByYear(2060);
  const TPay* passed = a->Beneficiaries1->PayByYear(2060);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(passed, nullptr);
  EXPECT_DOUBLE_EQ(passed->NomVal(), std::round(own->Val() / 2 * 0.6));
  EXPECT_DOUBLE_EQ(passed->ShareVal(fx.Mary), 100);
}

// A joint life annuity of 12,000 a year paid in full until the first death (or the end of the
// guarantee, when later), then 60 % of it to the survivor until the second death. The schedule
// itself runs out when the younger reaches 90 (end of 2062); the annuity goes on paying for life.
// A last death within the schedule is paid half its year. What is left is paid out, once, only
// when the last annuitant dies within the guarantee. What
// passes to the survivor at the first death is the half of the year's value of the one who dies
// first, at the survivor's share (rounded to units), or in full within the guarantee, whichever
// annuitant is listed first.
TEST_F(RegisteredAnnuity, AJointAnnuityPaysTheSurvivorTheShareOfTheFullAmountWhateverTheGuarantee) {
  fx.WillsForAll();
  struct Case {
    double guarantee;
    std::int32_t maryDies, paulDies;
    bool maryListedFirst;
    bool halfLastYear;
    std::int32_t fullUntil, lastYear;
    bool lumpSum;
    double passesAtFirstDeath;  // percent of the half of the year's value
  } cases[] = {
      {0, 2065, 2060, false, false, 2060, 2065, false, 60},
      {0, 2065, 2060, true, false, 2060, 2065, false, 60},
      {0, 2058, 2060, false, true, 2058, 2060, false, 60},  // Mary dies first
      {0, 2058, 2060, true, true, 2058, 2060, false, 60},
      {10, 2065, 2060, false, false, 2060, 2065, false, 60},  // the guarantee ended in 2035
      {10, 2065, 2060, true, false, 2060, 2065, false, 60},
      {37, 2065, 2060, false, false, 2062, 2065, false, 100},  // full pays through the guarantee's end year
      {37, 2065, 2060, true, false, 2062, 2065, false, 100},
      // Both die within the guarantee: the rest is paid at the last death.
      {40, 2058, 2060, false, false, 2065, 2060, true, 100},
      {40, 2058, 2060, true, false, 2065, 2060, true, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.guarantee) + (c.maryListedFirst ? " Mary, Paul" : " Paul, Mary") + " Mary dies " +
                 std::to_string(c.maryDies));
    fx.Mary->LifeExp = EncodeDate(c.maryDies, 6, 1);
    fx.Paul->LifeExp = EncodeDate(c.paulDies, 6, 1);
    auto* a = NewLifeAnnuity(true);
    if (c.maryListedFirst) {
      a->AnnPpl->Clear();
      a->AnnPpl->AddShare(fx.Mary, 100);
      a->AnnPpl->AddShare(fx.Paul, 100);
    }
    a->JSBenShare = 60;
    a->GuarPer = c.guarantee;
    a->CalcAll();
    EXPECT_EQ(YearOf(a->dtEnd()), c.lastYear);
    for (std::int32_t y = 2026; y <= c.lastYear; ++y) {
      SCOPED_TRACE(y);
      EXPECT_GE(Nom(a->Ownership, y), 0);
      if (c.lumpSum && y == c.lastYear) continue;
      EXPECT_NEAR(Paid(a, y), (y <= c.fullUntil ? 12000 : 7200) / (c.halfLastYear && y == c.lastYear ? 2 : 1), 1);
      EXPECT_NEAR(std::max(0.0, Nom(a->TaxInc, y)) + std::max(0.0, Nom(a->TaxInc1, y)), Paid(a, y), 1e-6);
    }
    if (c.lumpSum) {
      // The whole balance left at the start of the year goes out in the year of the last death.
      EXPECT_NEAR(Nom(a->Expense, c.lastYear), Nom(a->Ownership, c.lastYear - 1), 1);
      EXPECT_DOUBLE_EQ(Nom(a->Ownership, c.lastYear), 0);
    }
    for (std::int32_t y = c.lastYear + 1; y <= c.lastYear + 5; ++y) EXPECT_LE(Paid(a, y), 0) << y;
    // What passes at the first death, to the survivor.
    const std::int32_t firstDeath = std::min(c.paulDies, c.maryDies);
    TParticipant* survivor = c.maryDies < c.paulDies ? fx.Paul : fx.Mary;
    const TPay* own = a->Ownership->PayByYear(firstDeath);
    const TPay* passed = a->Beneficiaries1->PayByYear(firstDeath);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(passed, nullptr);
    const double half = own->Val() / 2;
    EXPECT_NEAR(passed->NomVal(), c.passesAtFirstDeath < 100 ? std::round(half * c.passesAtFirstDeath / 100) : half,
                1e-6);
    EXPECT_DOUBLE_EQ(passed->ShareVal(survivor), 100);
  }
}

}  // namespace

TEST(LoansChart, TheChartsClassRowsAreTheRegistrysRows) {
  struct Case {
    std::int32_t row;
    icl::TItemClassId id;
  } cases[] = {{zqtest::kRowTAnnuity, icl::TAnnuity},
               {zqtest::kRowTVariableAnnuity, icl::TVariableAnnuity},
               {zqtest::kRowTALDA, icl::TALDA},
               {zqtest::kRowTLRIF, icl::TLRIF},
               {zqtest::kRowTRRSP, icl::TRRSP},
               {zqtest::kRowTBankAccount, icl::TBankAccount},
               {zqtest::kRowTCreditCard, icl::TCreditCard},
               {zqtest::kRowTRevMortgage, icl::TRevMortgage},
               {zqtest::kRowTOAS_CPP, icl::TOAS_CPP},
               {zqtest::kRowTGIS, icl::TGIS},
               {zqtest::kRowTUSSocialSecurity, icl::TUSSocialSecurity},
               {zqtest::kRowTAgriInvestProgram, icl::TAgriInvestProgram},
               {zqtest::kRowTAgriInvestProgramCon, icl::TAgriInvestProgramCon}};
  for (const Case& c : cases) EXPECT_EQ(ItemClassRow(c.row), ItemClassOf(c.id)) << c.row;
}
