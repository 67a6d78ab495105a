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

class CorpInsuranceTest : public ::testing::Test {
protected:
  CorpInsuranceTest() : fx(PROD_RJ) {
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
    for (const auto& ce : fx.Entry(EntryID)->Children) {
      TFinItem* c = fx.NewItem(ce.get(), p);
      c->SetdtStart(p->dtStart());
      c->SetdtEnd(p->dtEnd());
    }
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
  for (const Case& c : {Case{"0", 1, 2, 2}, Case{"1", 0, 3, 1}}) {
    SCOPED_TRACE(c.InsShares);
    auto* p = NewPolicy<TCorpDInsurance>(cm::kCorpDI, 30000, {std::string("InsShares=") + c.InsShares, "VALUETYPE=1"});
    EXPECT_EQ(p->InsShares, std::string(c.InsShares) == "1");
    TSharesList owners;
    owners.AddShare(fx.Paul, 100);
    try {
      p->AfterNewCreated(&owners);
    } catch (const EPending&) {
      // The percentage-of-salary cover waits for the salary items; the terms are set before.
    }
    EXPECT_EQ(p->ValueType, c.ValueType);
    EXPECT_EQ(p->BenefYearType, c.YearType);
    EXPECT_EQ(p->BenefYears, c.Years);
    EXPECT_FALSE(p->BenefPaidNextYear());
  }
}

TEST_F(CorpInsuranceTest, AFixedCoverIsTheValueAndTheSettingsRoundTrip) {
  auto* p = NewPolicy<TCorpDInsurance>(cm::kCorpDI, 45000, {"InsShares=1", "VALUETYPE=0"});
  EXPECT_DOUBLE_EQ(p->CoverageAmt(2030), 45000);
  p->EncodeSpecProps();
  EXPECT_EQ(p->SpecProps().Values("InsShares"), "1");
}

TEST_F(CorpInsuranceTest, TheCriticalIllnessKindReadsOnlyItsThreeValues) {
  const std::pair<const char*, TCorpCIInsType> cases[] = {
      {"", CORPCI_KEYEMP}, {"1", CORPCI_WLR}, {"2", CORPCI_SHR}, {"3", CORPCI_KEYEMP}, {"-1", CORPCI_KEYEMP}, {"x", CORPCI_KEYEMP}};
  for (const auto& [text, want] : cases) {
    auto* p = NewPolicy<TCorpCIInsurance>(cm::kCorpCI, 50000, {std::string("CorpCIInsType=") + text});
    EXPECT_EQ(p->CorpCIInsType, want) << text;
    p->EncodeSpecProps();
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
  zqtest::AddCorpPoolEntries(*fx.Chart);
  auto salary = [&](TParty* Payer) {
    TFinItem* s = fx.NewItem(zqtest::corppools::kSalary);
    s->ItemOwners = std::make_unique<TSharesList>();
    s->ItemOwners->AddShare(Payer, 100);
    s->SpecProps().SetValue("Corp", std::to_string(static_cast<TParticipant*>(Payer)->ID));
    s->SpecProps().SetValue("Employee", std::to_string(fx.Mary->ID));
    s->DecodeSpecProps();
    s->AfterLoaded();
    fx.AddPay(s, 2030, 100000, {{Payer, 100}});
    return s;
  };
  auto* p = NewPolicy<TCorpDInsurance>(cm::kCorpDI, 0,
                                       {"VALUETYPE=1", "SALPCNT=60", "Insured=" + std::to_string(fx.Mary->ID)});
  p->SpecProps().SetValue("OWN", std::to_string(fx.Corp->ID));
  p->DecodeSpecProps();
  EXPECT_DOUBLE_EQ(p->CoverageAmt(2030), 0);  // no salary yet
  salary(fx.Corp);
  EXPECT_DOUBLE_EQ(p->CoverageAmt(2030), 60000);
  EXPECT_DOUBLE_EQ(p->CoverageAmt(2031), 0);  // no pay of that year
}

}  // namespace
