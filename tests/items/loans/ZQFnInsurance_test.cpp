// The life insurance policy: roles, kinds of cover, who dies, the default cost of insurance,
// premiums, a new policy's premiums, the charity share of the estate accounts and the settings.
#include "items/loans/ZQFnInsurance.h"

#include <gtest/gtest.h>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQFnParty_Person.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/items/loans/PolicyFixture.h"

using namespace zq;

namespace zqtest {
namespace {

// Adds nothing to PolicyTest beyond a suite name, so NewPolicy, Insure and the plan fx come from
// the base. The framework makes a new fixture object for each test, so changes to Paul, Mary or
// the settings don't reach the next test.
class Policy : public PolicyTest {};

TEST_F(Policy, LoadingBindsTheRolesAndTheRegistryMakesPolicies) {
  // The list names the optional role children. Ownership, Expense and Benefits are there without
  // being listed, while a role left out keeps a null pointer, as ACB shows below.
  TInsurance* p = NewPolicy(100000, {policies::kBenefVal, policies::kCashVal, policies::kNCPI, policies::kPremiums});
  ASSERT_NE(p->Ownership, nullptr);
  EXPECT_EQ(p->Ownership->Entry()->EntryID, policies::kPolicy + policies::kOwnership);
  EXPECT_EQ(p->Expense->Entry()->EntryID, policies::kPolicy + policies::kExpense);
  EXPECT_NE(ItemAs<TInsBenefits>(p->Benefits), nullptr);
  EXPECT_EQ(p->BenefVal->Entry()->EntryID, policies::kPolicy + policies::kBenefVal);
  EXPECT_EQ(p->CashVal->Entry()->EntryID, policies::kPolicy + policies::kCashVal);
  EXPECT_EQ(p->NCPI->SpecProps().Values("LIMITSELF"), "1");
  EXPECT_EQ(p->Premiums->SpecProps().Values("FREESTARTDATE"), "1");
  EXPECT_EQ(p->ACB, nullptr);
  EXPECT_EQ(ItemClassIndex(TInsurance::ClassInfo()), policies::kPolicyRow);
  EXPECT_EQ(ItemClassIndex(TInsBenefits::ClassInfo()), policies::kInsBenefitsRow);
  // The kinds of policy are made as their own classes.
  EXPECT_EQ(ItemClassOf(icl::TInsuranceGT)->BuiltClass(), ItemClassOf(icl::TInsuranceGT));
}

// TYPE is set after the insured are in place, so each row starts from a setting that may not fit
// their number. One insured gives "Single Life" whatever TYPE says; with two, "3" stays last to
// die and "1" turns into first to die, stored as "2".
TEST_F(Policy, KindOfCoverFollowsTheNumberOfInsured) {
  const struct {
    const char* name;
    int insured;
    const char* type;
    const char* caption;
    const char* stored;
  } cases[] = {{"two insured, single life", 2, "1", "Joint First to Die", "2"},
               {"two insured, last to die", 2, "3", "Joint Last to Die", "3"},
               {"one insured, last to die", 1, "3", "Single Life", "1"},
               {"one insured, damaged", 1, "x", "Single Life", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TInsurance* p = NewPolicy(100000);
    if (c.insured == 2) Insure(p, {{fx.Paul, {}}, {fx.Mary, {}}});
    else Insure(p, {{fx.Paul, {}}});
    p->SpecProps().SetValue("TYPE", c.type);
    // The caption is read before SetDefType mends the setting, so InsuranceType has to work from
    // the number of insured itself and cannot rely on a stored TYPE that fits.
    EXPECT_EQ(p->InsuranceType(), c.caption);
    p->SetDefType();
    EXPECT_EQ(p->SpecProps().Values("TYPE"), c.stored);
  }
}

TEST_F(Policy, WhoDiesByKindOfCoverAndTheEndOfAPolicyWithoutInsured) {
  TInsurance* p = NewPolicy(100000);
  // With nobody insured there is no death to date the policy by: WhoDies is null, MaxDtEnd is -1
  // rather than a date, and the cost is 0. Callers have to test for these before using the result.
  EXPECT_EQ(p->WhoDies(), nullptr);
  EXPECT_EQ(p->MaxDtEnd(), -1);
  EXPECT_EQ(p->GetNCPI(2024), 0);
  Insure(p, {{fx.Paul, {}}, {fx.Mary, {}}});  // Paul dies in 2060, Mary in 2065
  p->SpecProps().SetValue("TYPE", "2");
  EXPECT_EQ(p->WhoDies(), fx.Paul);
  p->SpecProps().SetValue("TYPE", "3");
  EXPECT_EQ(p->WhoDies(), fx.Mary);
  // Equal dates leave nothing to choose between first and last to die. Both kinds then have to
  // give the same person, so the result doesn't depend on the direction of the comparison.
  fx.Mary->LifeExp = fx.Paul->LifeExp;
  for (const char* t : {"2", "3"}) {
    p->SpecProps().SetValue("TYPE", t);
    EXPECT_EQ(p->WhoDies(), fx.Paul) << t;  // equal dates: the first of the list
  }
  EXPECT_EQ(p->InsuredAsString(), "Paul, Mary");
  EXPECT_TRUE(p->IsPartyInsured(fx.Mary->ID));
  EXPECT_FALSE(p->IsPartyInsured(fx.Kid->ID));
}

TEST_F(Policy, EditingTheOwnershipOfAPolicyWithoutInsuredKeepsItsDates) {
  TInsurance* p = NewPolicy(100000);
  // MaxDtEnd is -1 here because nobody is insured. If the edit took that for an end date, the
  // policy and its ownership would lose their end in 2060.
  p->AfterChildEdit(p->Ownership);
  EXPECT_EQ(p->dtEnd(), EncodeDate(2060, 12, 31));
  EXPECT_EQ(p->Ownership->dtEnd(), EncodeDate(2060, 12, 31));
}

TEST_F(Policy, DefaultCostOfInsuranceByAgeBand) {
  const struct {
    int age;
    TGender sex;
    bool smoker;
    // The rate applies to each 1,000 of cover, so 500,000 of cover gives the factor 500. For the
    // first row 2.2608 x 500 = 1130.4, rounded to 1130; for the man of 22 it is 697.2, rounded to
    // 697.
    double expected;
  } cases[] = {{35, FEMALE, true, 1130},                      // Round(2.2608 x 500)
               {80, FEMALE, true, std::nearbyint(24 * 500.0)},  // above 75: the 75 band
               {22, MALE, false, std::nearbyint(1.3944 * 500)},  // below 25: the 25 band
               {52, UNISEX, true, std::nearbyint(7.6236 * 500)}};  // not female: male columns
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    fx.Mary->Gender = c.sex;
    fx.Mary->Smoker = c.smoker;
    // The birth year is counted back from 2024, so the age of the row is reached on 1 March of
    // that year.
    fx.Mary->SetBirthday(EncodeDate(2024 - c.age, 3, 1));
    TInsurance* p = NewPolicy(500000);
    Insure(p, {{fx.Mary, {}}});
    EXPECT_DOUBLE_EQ(p->GetNCPI(-1), c.expected);
    // The year asked for doesn't age the insured: the woman of 35 would be 41 in 2030, yet her
    // cost stays at 1130.
    EXPECT_DOUBLE_EQ(p->GetNCPI(2030), c.expected);  // no cost child: the default
  }
  TInsurance* withChild = NewPolicy(500000, {policies::kNCPI});
  Insure(withChild, {{fx.Mary, {}}});
  // Once the cost child exists its pays alone decide. 2031 has no pay and gives 0, without falling
  // back on the default by age.
  fx.AddPay(withChild->NCPI, 2030, 777);
  EXPECT_DOUBLE_EQ(withChild->GetNCPI(2030), 777);
  EXPECT_DOUBLE_EQ(withChild->GetNCPI(2031), 0);
}

TEST_F(Policy, ANewPolicyWithACashValuePaysAtLeastTwiceTheDefaultCost) {
  fx.Mary->Gender = FEMALE;
  fx.Mary->Smoker = true;
  fx.Mary->SetBirthday(EncodeDate(1989, 3, 1));
  TInsurance* p = NewPolicy(500000, {policies::kCashVal, policies::kPremiums}, fx.Mary);
  Insure(p, {{fx.Mary, {}}, {fx.Paul, {}}});  // Paul owns no share: he is not insured
  fx.AddPay(p->Expense, 2024, 800);
  fx.AddPay(p->Expense, 2025, 5000);
  TSharesList owners;
  owners.AddShare(fx.Mary, 100);
  // The premiums entered above are input to this call, so they have to be there first. It drops
  // the insured who own no share, raises a premium that is too low, fills Premiums and ends the
  // policy with its last premium.
  p->AfterNewCreated(&owners);
  std::vector<TParticipant*> insured;
  p->FindInsured(insured);
  ASSERT_EQ(insured.size(), 1u);
  EXPECT_EQ(insured[0], fx.Mary);
  // The default cost is 1130.4 and twice that is 2260.8, which rounds to 23 hundreds. The 800
  // entered for 2024 lies below and is raised to 2300; the 5000 of 2025 lies above and stays, so
  // the amount is a floor and not a replacement.
  EXPECT_DOUBLE_EQ(p->Expense->PayByYear(2024)->NomVal(), 2300);  // Round(22.6) x 100
  EXPECT_DOUBLE_EQ(p->Expense->PayByYear(2025)->NomVal(), 5000);
  ASSERT_NE(p->Premiums->PayByYear(2024), nullptr);
  // Premiums carries the raised amount, not the 800 that was entered, so both children agree on
  // the year.
  EXPECT_DOUBLE_EQ(p->Premiums->PayByYear(2024)->NomVal(), 2300);
  EXPECT_EQ(p->CashVal->SpecProps().Values("LIMITSELF"), "1");
  // The premiums stop in 2025: the policy and its children end with them.
  EXPECT_EQ(p->dtEnd(), EncodeDate(2025, 12, 31));
  EXPECT_EQ(p->dtUserEnd, EncodeDate(2025, 12, 31));
  EXPECT_EQ(p->CashVal->dtEnd(), EncodeDate(2025, 12, 31));
}

TEST_F(Policy, MovingToOtherOwnersKeepsOnlyTheirInsured) {
  TInsurance* p = NewPolicy(100000);
  Insure(p, {{fx.Paul, {{fx.Kid, 100}}}, {fx.Mary, {{fx.Kid, 100}}}});
  // BenefsToStr writes the insured and their shares to the "Benef" setting as text. The ownership
  // gets its copy from that text, so the writing has to come first.
  p->Benefits->BenefsToStr();
  p->Ownership->SpecProps().SetValue("Benef", p->Benefits->SpecProps().Values("Benef"));
  TSharesList owners;  // Paul, who pays the ownership
  owners.AddShare(fx.Paul, 100);
  // Mary has no share in the new owners, so her entry among the insured goes together with the
  // beneficiary named in it. Paul's entry stays.
  p->MoveTo(&owners);
  std::vector<TParticipant*> insured;
  p->FindInsured(insured);
  ASSERT_EQ(insured.size(), 1u);
  EXPECT_EQ(insured[0], fx.Paul);
}

TEST_F(Policy, PremiumPayOfAYearWithoutOne) {
  TInsurance* p = NewPolicy(100000);
  // A disabled pay counts as no premium. 2018 is therefore not paid, cannot begin the coverage and
  // is passed over when a later pay is looked for.
  fx.AddPay(p->Expense, 2018, 300)->SetEnabled(false);
  fx.AddPay(p->Expense, 2021, 400);
  fx.AddPay(p->Expense, 2026, 500);
  EXPECT_DOUBLE_EQ(p->GetPremVal(2019), 400);  // past: the first enabled later pay
  EXPECT_DOUBLE_EQ(p->GetPremVal(2026), 500);
  EXPECT_EQ(p->GetPremPay(2030), nullptr);     // future: none
  EXPECT_TRUE(p->IsPremPaid(2021));
  EXPECT_FALSE(p->IsPremPaid(2018));
  EXPECT_EQ(p->LastPremiumsYear(), 2026);
  TDateTime from = 0, to = 0;
  // The coverage runs from 1 January of the first enabled premium year to 31 December of the last
  // one. The years 2022 to 2025 have no premium and don't break it.
  ASSERT_TRUE(p->PremiumCoverage(from, to));
  EXPECT_EQ(from, EncodeDate(2021, 1, 1));
  EXPECT_EQ(to, EncodeDate(2026, 12, 31));
}

TEST_F(Policy, BenefitAndCashValueWithAndWithoutTheirChildren) {
  TInsurance* plain = NewPolicy(250000);
  // Without a cash value child the "CSV" setting answers for it. Without a benefit child the
  // policy's own amount is the benefit, and a party asked for by ID gets the whole of it, as no
  // pay holds shares to split it by.
  plain->SpecProps().SetValue("CSV", "1234.5");
  EXPECT_DOUBLE_EQ(plain->GetBenefVal(2030), 250000);
  EXPECT_DOUBLE_EQ(plain->GetBenefValForParty(2030, fx.Mary->ID), 250000);
  EXPECT_DOUBLE_EQ(plain->GetCSVX(2030), 1234.5);
  TInsurance* p = NewPolicy(250000, {policies::kBenefVal, policies::kCashVal});
  // Mary's 25 % of 200,000 is 50,000. For 2031 the child has no pay, and the benefit is 0 rather
  // than the policy's 250,000.
  fx.AddPay(p->BenefVal, 2030, 200000, {{fx.Mary, 25}, {fx.Kid, 75}});
  fx.AddPay(p->CashVal, 2035, 9000);  // Paul is 65 in 2035
  EXPECT_DOUBLE_EQ(p->GetBenefVal(2030), 200000);
  EXPECT_DOUBLE_EQ(p->GetBenefVal(2031), 0);
  EXPECT_DOUBLE_EQ(p->GetBenefValForParty(2030, fx.Mary->ID), 50000);
  // No "CSVAGE" is set here, and the year found is the one in which Paul is 65. GetCSV then reads
  // the cash value of that year.
  EXPECT_EQ(p->CSVYear(), 2035);
  EXPECT_DOUBLE_EQ(p->GetCSV(), 9000);
}

TEST_F(Policy, ACharitysShareEnablesTheCharityAccounts) {
  auto charity = std::make_unique<TParticipant>();
  charity->ID = 40;
  charity->fStatus = 20;
  charity->fFirstName = "Shelter";
  charity->LifeExp = EncodeDate(2200, 1, 1);
  // The raw pointer is taken before the move, which hands the participant over to the model and
  // leaves the unique_ptr empty.
  TParticipant* ch = charity.get();
  fx.Model->Participants.Add(std::move(charity));
  TInsurance* p = NewPolicy(100000, {policies::kBeneficiaries});
  ASSERT_NE(p->Beneficiaries, nullptr);
  Insure(p, {{fx.Paul, {{ch, 60}, {fx.Mary, 40}}}});
  p->Benefits->BenefsToStr();
  EXPECT_DOUBLE_EQ(p->CharityShare(), 0.6);
  // FinishEdit turns the share into account text: 60 % to the charity becomes the factor 0.6 on
  // its accounts, and the remaining 0.4 stays with the estate account.
  p->FinishEdit();
  EXPECT_NE(p->Expense->Accounts().find("*TC_CH:0.6"), std::string::npos) << p->Expense->Accounts();
  const std::string estate = p->Beneficiaries->Accounts();
  EXPECT_NE(estate.find("*BQST:0.6"), std::string::npos) << estate;
  EXPECT_NE(estate.find("*INSEST:0.4"), std::string::npos) << estate;
  // The same policy is edited again without the charity. Its accounts have to be taken out of the
  // text, not just left unset, and the estate account has to rise from 0.4 to 1.
  Insure(p, {{fx.Paul, {{fx.Mary, 100}}}});
  p->Benefits->BenefsToStr();
  p->FinishEdit();
  EXPECT_EQ(p->Expense->Accounts().find("TC_CH"), std::string::npos) << p->Expense->Accounts();
  EXPECT_EQ(p->Beneficiaries->Accounts().find("BQST"), std::string::npos);
  EXPECT_NE(p->Beneficiaries->Accounts().find("*INSEST:1"), std::string::npos) << p->Beneficiaries->Accounts();
}

TEST_F(Policy, ActiveBeneficiariesAreThoseWhoOutliveTheInsured) {
  TInsurance* p = NewPolicy(100000);
  Insure(p, {{fx.Paul, {{fx.Mary, 60}, {fx.Kid, 40}}}});  // Paul dies in 2060
  TBenef* b = p->Benefits->Benefs()->Get(0);
  b->Contingent = std::make_unique<TSharesList>();
  // The contingent share is a percent of what Mary would have had: 50 % of her 60 is 30, which
  // comes on top of the kid's own 40. The other half of her share goes to nobody in this list.
  b->Contingent->AddShare(fx.Kid, 50);
  p->Benefits->ClearActBenefsX();
  const struct {
    const char* name;
    int maryDies;
    double mary, kid;
  } cases[] = {{"Mary outlives Paul", 2065, 60, 40},
               {"Mary dies first: half her share to the contingent kid", 2050, 0, 40 + 30},
               {"the same day does not outlive", 2060, 0, 40 + 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fx.Mary->LifeExp = EncodeDate(c.maryDies, 6, 1);
    // LifeExp is set directly on the participant, which tells the policy nothing. The active
    // beneficiaries have to be cleared so that BenefsAct works them out from the new date.
    p->Benefits->ClearActBenefsX();
    const TBenef* act = p->Benefits->BenefsAct()->Get(0);
    ASSERT_NE(act, nullptr);
    EXPECT_EQ(act->Participant, fx.Paul);
    EXPECT_DOUBLE_EQ(act->ShareVal(fx.Mary), c.mary);
    EXPECT_DOUBLE_EQ(act->ShareVal(fx.Kid), c.kid);
  }
}

TEST_F(Policy, ValueNowIsTheLastYearEndCashValueWhileOwned) {
  TInsurance* plain = NewPolicy(100000);
  plain->SpecProps().SetValue("CV", "2500");
  EXPECT_DOUBLE_EQ(plain->GetNowValue(false), 2500);
  TInsurance* p = NewPolicy(100000, {policies::kCashVal});
  // With a cash value child the value comes from this setting of the child, not from the policy's
  // own "CV". Ending the ownership before today gives 0 even though the 7000 is still stored.
  p->CashVal->SpecProps().SetValue("PrevYearEndCSV", "7000");
  EXPECT_DOUBLE_EQ(p->GetNowValue(false), 7000);
  p->Ownership->SetdtEnd(EncodeDate(2023, 12, 31));  // no longer owned today
  EXPECT_DOUBLE_EQ(p->GetNowValue(false), 0);
}

TEST_F(Policy, SettingsRoundTripAndDamagedValuesReadAsDefaults) {
  TInsurance* p = NewPolicy(100000);
  p->LoanUID = 123456789;
  p->SubLoanHash = "abc";
  p->CurrentPremiums = 12.5;
  p->InsProps->PastPrem = 1500.25;
  p->InsProps->PremFreq = 1;
  p->InsProps->RetPremOverTimeT.PutVal(2030, 400);
  p->SPBankAccount->BankName = "Insurer";
  // The fields reach the settings through EncodeSpecProps and come back through DecodeSpecProps.
  // Copying the settings without the first call would hand on the old text, and without the second
  // q would keep its own fields.
  p->EncodeSpecProps();
  EXPECT_EQ(p->SpecProps().Values("LoanUID"), IntToStr62(123456789));
  TInsurance* q = NewPolicy(100000);
  q->SpecProps().Assign(p->SpecProps());
  q->DecodeSpecProps();
  EXPECT_EQ(q->LoanUID, 123456789u);
  EXPECT_EQ(q->SubLoanHash, "abc");
  EXPECT_DOUBLE_EQ(q->CurrentPremiums, 12.5);
  EXPECT_DOUBLE_EQ(q->InsProps->PastPrem, 1500.25);
  EXPECT_EQ(q->InsProps->PremFreq, 1);
  EXPECT_DOUBLE_EQ(q->InsProps->RetPremOverTimeT.GetVal(2030), 400);
  EXPECT_EQ(q->SPBankAccount->BankName, "Insurer");

  // The text has a trailing letter and an exponent beyond the range of a double. q still holds the
  // good values of the first decoding, so the zeros below show that a damaged value resets its
  // field. PremFreq falls back to 3, not to 0.
  for (const char* key : {"PASTPREM", "PREMFREQ", "WAIT", "CurrentNCPI", "RTOTT"}) q->SpecProps().SetValue(key, "1e999z");
  q->DecodeSpecProps();
  EXPECT_DOUBLE_EQ(q->InsProps->PastPrem, 0);
  EXPECT_EQ(q->InsProps->PremFreq, 3);
  EXPECT_EQ(q->InsProps->Wait, 0);
  EXPECT_DOUBLE_EQ(q->CurrentNCPI, 0);
}

TEST_F(Policy, TheAnnuityBoughtWithTheCashValueNeedsAnOwnerInTheCashValueYear) {
  TInsurance* p = NewPolicy(100000);
  p->SpecProps().SetValue("CSVAGE", "95");  // 2065: past the ownership's pays
  // Paul is 95 in 2065, a year without an ownership pay and so without an owner for the annuity.
  // The call gives null, and the next checks show that it left nothing behind in the plan.
  EXPECT_EQ(p->CreateAnnuity(true), nullptr);
  EXPECT_EQ(p->FindAnnuity(), nullptr);
  EXPECT_TRUE(p->CSVRedempEmpty());
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

TEST(CorporatePolicy, ANewPolicyOfACorporationInsuresItsFirstEmployeeForTheCorporation) {
  SetNowSource([] { return EncodeDate(2024, 6, 15); });
  // The source of the current time is global. The destructor resets it even when a failed ASSERT
  // leaves the test early, so later tests don't run on this date.
  struct Restore {
    ~Restore() { SetNowSource(nullptr); }
  } restore;
  PlanFixture fx(PROD_RJ);
  AddPolicyEntries(*fx.Chart);
  auto* p = ItemAs<TInsurance>(fx.NewItem(policies::kPolicy));
  ASSERT_NE(p, nullptr);
  p->SetdtStart(EncodeDate(2024, 1, 1));
  p->SetdtEnd(EncodeDate(2060, 12, 31));
  // The role children are made before AfterLoaded, because loading is the step that binds them to
  // the policy's members.
  for (auto r : {policies::kOwnership, policies::kExpense, policies::kBenefits}) fx.NewItem(policies::kPolicy + r, p);
  p->AfterLoaded();
  ASSERT_NE(fx.Corp, nullptr);
  // This employee is added first on purpose: taking the first employee without checking the
  // employer would insure the trust's person.
  fx.AddEmployee(4300, fx.Trust);  // another body's employee is not insured
  TCorpParticipant* employee = fx.AddEmployee(4301, fx.Corp);
  TSharesList owners;
  owners.AddShare(fx.Corp, 100);
  p->AfterNewCreated(&owners);
  EXPECT_EQ(p->WhoDies(), employee);
  const TBenef* insured = p->Benefits->Benefs()->Get(0);
  ASSERT_NE(insured, nullptr);
  // The corporation owns the policy and is also the one paid: its share of the benefit for this
  // insured is the full 100 %.
  EXPECT_DOUBLE_EQ(insured->ShareVal(fx.Corp), 100);
}

}  // namespace
}  // namespace zqtest
