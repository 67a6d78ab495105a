// Disability and critical-illness policies owned by a corporation.
#include <gtest/gtest.h>

#include <string>

#include "items/core/ZQFnPay.h"
#include "items/more/ZQFnCorpInsurance.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
namespace cm = zqtest::corpmore;

// Checks policies held through a corporation in two groups of tests. The first builds disability
// and critical-illness policies, turns their text settings into fields with DecodeSpecProps, and
// reads the cover, the defaults of a new policy and the text written back. The second builds a
// joint life policy with heirs, runs ApplyRate and looks at the benefit, tax and beneficiary pays
// it leaves on the child items. In both, children are made before AfterLoaded, because the policy
// is linked to them there.
class CorpInsuranceTest : public ::testing::Test {
protected:
  CorpInsuranceTest() : fx(PROD_RJ) {
    // A fixed today keeps results that depend on the current date the same on any day. The source
    // lives outside the fixture, so the destructor has to clear it, or later tests would still run
    // on 15 June 2024.
    SetNowSource([] { return EncodeDate(2024, 6, 15); });
    zqtest::AddCorpMoreEntries(*fx.Chart);
  }
  ~CorpInsuranceTest() override { SetNowSource(nullptr); }

  template <class T>
  T* NewPolicy(std::int32_t EntryID, double Face, std::initializer_list<std::string> Settings = {}) {
    TFinItem* made = fx.NewItem(EntryID);
    auto* p = ItemAs<T>(made);
    EXPECT_NE(p, nullptr) << made->ItemClass()->ClassName() << " " << fx.Entry(EntryID)->ItemClassNo;
    p->SetValue(Face);
    p->SetdtStart(EncodeDate(2025, 1, 1));
    p->SetdtEnd(EncodeDate(2040, 12, 31));
    // One child per child entry of the chart, with the policy's own dates, so that AfterLoaded
    // finds the full set.
    for (const auto& ce : fx.Entry(EntryID)->Children) {
      TFinItem* c = fx.NewItem(ce.get(), p);
      c->SetdtStart(p->dtStart());
      c->SetdtEnd(p->dtEnd());
    }
    // The settings go in as text first and DecodeSpecProps then copies them into the fields; a
    // setting added after that call has no effect until the next decode. Entries of Settings are
    // whole "Name=Value" strings.
    p->SpecProps().SetValue("OWN", std::to_string(fx.Paul->ID));
    for (const std::string& s : Settings) p->SpecProps().Add(s);
    p->DecodeSpecProps();
    p->AfterLoaded();
    return p;
  }

  zqtest::PlanFixture fx;
};

TEST_F(CorpInsuranceTest, ANewDisabilityPolicyPaysTwoYearsOrOnceForABuyOut) {
  struct Case {
    const char* InsShares;
    std::int32_t ValueType, YearType, Years;
  };
  // Both cases start from VALUETYPE=1, so the 0 expected for the buy-out shows that the setting
  // was overruled, while the plain policy keeps its 1.
  for (const Case& c : {Case{"0", 1, 2, 2}, Case{"1", 0, 3, 1}}) {
    SCOPED_TRACE(c.InsShares);
    auto* p = NewPolicy<TCorpDInsurance>(cm::kCorpDI, 30000, {std::string("InsShares=") + c.InsShares, "VALUETYPE=1"});
    EXPECT_EQ(p->InsShares, std::string(c.InsShares) == "1");
    TSharesList owners;
    owners.AddShare(fx.Paul, 100);
    p->AfterNewCreated(&owners);
    EXPECT_EQ(p->ValueType, c.ValueType);
    EXPECT_EQ(p->BenefYearType, c.YearType);
    EXPECT_EQ(p->BenefYears, c.Years);
    EXPECT_FALSE(p->BenefPaidNextYear());
  }
}

TEST_F(CorpInsuranceTest, AFixedCoverIsTheValueAndTheSettingsRoundTrip) {
  auto* p = NewPolicy<TCorpDInsurance>(cm::kCorpDI, 45000, {"InsShares=1", "VALUETYPE=0"});
  // With VALUETYPE=0 the cover is the face amount itself, and no salary has to exist.
  EXPECT_DOUBLE_EQ(p->CoverageAmt(2030), 45000);
  p->EncodeSpecProps();
  EXPECT_EQ(p->SpecProps().Values("InsShares"), "1");
}

TEST_F(CorpInsuranceTest, TheCriticalIllnessKindReadsOnlyItsThreeValues) {
  // Text that is empty, not a number or outside the known values falls back to CORPCI_KEYEMP
  // instead of being cast to the enum unchecked.
  const std::pair<const char*, TCorpCIInsType> cases[] = {
      {"", CORPCI_KEYEMP}, {"1", CORPCI_WLR}, {"2", CORPCI_SHR}, {"3", CORPCI_KEYEMP}, {"-1", CORPCI_KEYEMP}, {"x", CORPCI_KEYEMP}};
  for (const auto& [text, want] : cases) {
    auto* p = NewPolicy<TCorpCIInsurance>(cm::kCorpCI, 50000, {std::string("CorpCIInsType=") + text});
    EXPECT_EQ(p->CorpCIInsType, want) << text;
    p->EncodeSpecProps();
    // Encoding writes the kind that was decoded, not the text that came in: "x" is replaced by the
    // number of CORPCI_KEYEMP.
    EXPECT_EQ(p->SpecProps().Values("CorpCIInsType"), std::to_string(int(want))) << text;
    EXPECT_FALSE(p->BenefPaidNextYear());
  }
}

}  // namespace

namespace {

using namespace zq;
namespace cm = zqtest::corpmore;

class CorpInsuranceSalaries : public CorpInsuranceTest {};

TEST_F(CorpInsuranceSalaries, TheCoverIsAShareOfTheSalariesTheOwningCorporationPays) {
  // The salary entry has to be in the chart before the lambda below asks for an item of it.
  zqtest::AddCorpPoolEntries(*fx.Chart);
  auto salary = [&](TParty* Payer) {
    TFinItem* s = fx.NewItem(zqtest::corppools::kSalary);
    s->ItemOwners = std::make_unique<TItemOwners>();
    s->ItemOwners->AddShare(Payer, 100);
    // The cast is unchecked, so Payer has to be a TParticipant. The link to payer and employee is
    // by ID, stored as text, and needs the decode below to take effect.
    s->SpecProps().SetValue("Corp", std::to_string(static_cast<TParticipant*>(Payer)->ID));
    s->SpecProps().SetValue("Employee", std::to_string(fx.Mary->ID));
    s->DecodeSpecProps();
    s->AfterLoaded();
    fx.AddPay(s, 2030, 100000, {{Payer, 100}});
    return s;
  };
  // The face amount is 0, so a cover above 0 can come from the salaries alone.
  auto* p = NewPolicy<TCorpDInsurance>(cm::kCorpDI, 0,
                                       {"VALUETYPE=1", "SALPCNT=60", "Insured=" + std::to_string(fx.Mary->ID)});
  // NewPolicy has written Paul as the owner. The corporation replaces him here, and the second
  // decode brings the change into the policy before the cover is asked for.
  p->SpecProps().SetValue("OWN", std::to_string(fx.Corp->ID));
  p->DecodeSpecProps();
  EXPECT_DOUBLE_EQ(p->CoverageAmt(2030), 0);  // no salary yet
  salary(fx.Corp);
  // SALPCNT=60 of Mary's 100,000 paid in 2030 gives 60,000. The salary is found on this call
  // although it was made after the policy.
  EXPECT_DOUBLE_EQ(p->CoverageAmt(2030), 60000);
  EXPECT_DOUBLE_EQ(p->CoverageAmt(2031), 0);  // no pay of that year
}

}  // namespace

#include <clocale>

namespace {

using namespace zq;
namespace ci = zqtest::corpint;

// A life policy of the linked corporation from 2025, with its insured persons and their
// beneficiaries ({insured, beneficiary, share}).
class LinkedLifePolicy : public ::testing::Test {
protected:
  LinkedLifePolicy() {
    zqtest::AddCorpInterestEntries(*fx.Chart);
    // The deaths fall in 2050 for Paul and 2060 for Mary; the payment years expected below follow
    // from these dates.
    fx.Paul->LifeExp = EncodeDate(2050, 5, 1);
    fx.Mary->LifeExp = EncodeDate(2060, 5, 1);
  }
  struct Life {
    TParticipant* Insured;
    std::vector<std::pair<TParticipant*, double>> Heirs;
  };
  // Builds the policy in the order it needs: children, owner and type first, then AfterLoaded, and
  // the insured persons last, since Benefits is bound to its child item by then. An empty Type
  // leaves the setting out, which tests the default.
  TJQLIInsurance* Policy(double Face, std::vector<Life> Lives, const std::string& Type = "") {
    auto* p = ItemAs<TJQLIInsurance>(fx.NewItem(ci::kJQLIPolicy));
    EXPECT_NE(p, nullptr);
    p->SetValue(Face);
    p->SetdtStart(EncodeDate(2025, 1, 1));
    p->SetdtEnd(EncodeDate(2070, 12, 31));
    for (const auto& ce : fx.Entry(ci::kJQLIPolicy)->Children) {
      TFinItem* c = fx.NewItem(ce.get(), p);
      c->SetdtStart(p->dtStart());
      c->SetdtEnd(p->dtEnd());
    }
    p->ItemOwners = std::make_unique<TItemOwners>();
    // The 2 is an owner flag, not a percentage.
    p->ItemOwners->AddShare(fx.Corp, 2);
    if (!Type.empty()) p->SpecProps().SetValue("TYPE", Type);
    p->AfterLoaded();
    EXPECT_NE(p->Benefits, nullptr);
    for (const Life& l : Lives) {
      auto* b = new TBenef;
      b->Participant = l.Insured;
      for (const auto& [heir, share] : l.Heirs) b->AddShare(heir, share);
      p->Benefits->Benefs()->Add(b);
    }
    return p;
  }
  zqtest::PlanFixture fx{PROD_KX};
};

TEST_F(LinkedLifePolicy, AJointPolicyPaysAfterTheFirstOrTheLastDeath) {
  // Type 3 waits for the last death, 2060, and pays in 2061. Type 2 pays the year after the first
  // death, 2050, so in 2051, and a missing type behaves the same.
  for (const auto& [type, year] : {std::pair{"3", 2061}, std::pair{"2", 2051}, std::pair{"", 2051}}) {
    SCOPED_TRACE(type);
    auto* p = Policy(500000, {{fx.Paul, {{fx.Kid, 100}}}, {fx.Mary, {{fx.Kid, 60}, {fx.Paul, 40}}}}, type);
    p->PremPaid = 1000;
    fx.AddPay(p->Premiums, 2025, 200, {{fx.Corp, 100}});
    fx.AddPay(p->Premiums, 2026, 300, {{fx.Corp, 100}});
    fx.AddPay(p->BenefVal, 2030, 0, {{fx.Corp, 100}});
    // The year of death carries 480,000 against a face of 500,000, so the check below can tell
    // that the payment is taken from this row. The rows of 2030 and 2065 lie before and after the
    // deaths and test who holds the benefit then.
    fx.AddPay(p->BenefVal, year - 1, 480000, {{fx.Corp, 100}});
    fx.AddPay(p->BenefVal, 2065, 0, {{fx.Corp, 100}});
    p->ApplyRate();
    ASSERT_EQ(p->Benefits->Pays()->Count(), 1);
    const TPay* paid = p->Benefits->Pays()->Get(0);
    EXPECT_EQ(paid->Year(), year);
    EXPECT_DOUBLE_EQ(paid->NomVal(), 480000);
    // After Paul's death only Kid inherits Mary's life.
    ASSERT_EQ(paid->Count(), 1);
    EXPECT_EQ(paid->Get(0)->Party, fx.Kid);
    // In the type 3 case Mary's heirs are Kid with 60 and Paul with 40. Paul is dead by 2060, so
    // his part drops out and Kid's 60 is scaled up to 100.
    EXPECT_DOUBLE_EQ(paid->Get(0)->Share, 100);
    ASSERT_EQ(p->TaxIncome->Pays()->Count(), 1);
    // 1,000 paid earlier plus the premiums of 200 and 300 make 1,500.
    EXPECT_DOUBLE_EQ(p->TaxIncome->Pays()->Get(0)->NomVal(), 1500);
    // The benefit is the insured's until the death, nobody's after.
    const TParticipant* dies = year == 2061 ? fx.Mary : fx.Paul;
    ASSERT_EQ(p->BenefVal->PayByYear(2030)->Count(), 1);
    EXPECT_EQ(p->BenefVal->PayByYear(2030)->Get(0)->Party, dies);
    EXPECT_EQ(p->BenefVal->PayByYear(2065)->Count(), 0);
    // The stored beneficiaries are left as they were.
    EXPECT_EQ(p->Benefits->Benefs()->Get(1)->Count(), 2);
    EXPECT_EQ(p->SpecProps().Values("HIDEPAYS"), "");
    EXPECT_EQ(p->BenefVal->SpecProps().Values("HIDEPAYS"), "1");
  }
}

TEST_F(LinkedLifePolicy, LiabilitiesAboveTheBenefitLeaveNothingToPay) {
  auto* p = Policy(300000, {{fx.Paul, {{fx.Mary, 100}}}});
  fx.AddPay(p->Liabilities, 2050, 350000, {{fx.Corp, 100}});
  p->ApplyRate();
  // 300,000 less 350,000 is below zero, and then no pay is made at all, rather than one of zero or
  // a negative amount.
  EXPECT_EQ(p->Benefits->Pays()->Count(), 0);
  EXPECT_EQ(p->TaxIncome->Pays()->Count(), 0);
  // Without beneficiaries the benefit goes to the insured's estate side in the year of death.
  auto* q = Policy(300000, {{fx.Paul, {}}});
  fx.AddPay(q->Liabilities, 2050, 100000, {{fx.Corp, 100}});
  q->ApplyRate();
  ASSERT_NE(q->Beneficiaries, nullptr);
  ASSERT_EQ(q->Beneficiaries->Pays()->Count(), 1);
  EXPECT_EQ(q->Beneficiaries->Pays()->Get(0)->Year(), 2050);
  // 300,000 less liabilities of 100,000.
  EXPECT_DOUBLE_EQ(q->Beneficiaries->Pays()->Get(0)->NomVal(), 200000);
  EXPECT_EQ(q->Beneficiaries->Pays()->Get(0)->Get(0)->Party, fx.Paul);
  // Without insured persons nothing is paid.
  auto* r = Policy(300000, {});
  r->ApplyRate();
  EXPECT_EQ(r->Benefits->Pays()->Count(), 0);
}

TEST_F(LinkedLifePolicy, PremiumsPaidAreWrittenWithADotInAnyLocale) {
  auto* p = Policy(100000, {});
  fx.AddPay(p->Premiums, 2025, 200, {{fx.Corp, 100}});
  fx.AddPay(p->Premiums, 2030, 300, {{fx.Corp, 100}});
  p->PremPaid = 1234.5;
  EXPECT_DOUBLE_EQ(p->GetTax(2024), 1234.5);
  // GetTax adds the premiums up to and including the given year to PremPaid: 1,234.5 + 200 in
  // 2029, and 300 more from 2030.
  EXPECT_DOUBLE_EQ(p->GetTax(2029), 1434.5);
  EXPECT_DOUBLE_EQ(p->GetTax(2030), 1734.5);
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The text setlocale returns may be overwritten by the next call, so it is copied before the
  // locale changes.
  const std::string keep = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  p->EncodeSpecProps();
  // Cleared so that the value checked later must have come from the decoded text.
  p->PremPaid = 0;
  p->DecodeSpecProps();
  // The locale belongs to the whole process, so it is put back before the checks.
  std::setlocale(LC_NUMERIC, keep.c_str());
  EXPECT_EQ(p->SpecProps().Values("PremPaid"), "1234.5");
  EXPECT_DOUBLE_EQ(p->PremPaid, 1234.5);
  // "nan" is a valid number to the C parsing functions, so a successful parse is not enough;
  // PremPaid enters sums that a NaN would spoil.
  for (const char* bad : {"junk", "nan", "1,5"}) {
    p->SpecProps().SetValue("PremPaid", bad);
    p->DecodeSpecProps();
    EXPECT_TRUE(std::isfinite(p->PremPaid)) << bad;
  }
}

}  // namespace
