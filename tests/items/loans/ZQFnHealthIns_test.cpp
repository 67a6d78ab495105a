// The critical-illness policy: the claim from the needs event with its waiting period, premiums
// stopped after the benefit, and the premiums returned when no claim is made.
#include "items/loans/ZQFnHealthIns.h"

#include <gtest/gtest.h>

#include "foundation/ZQFnParty_Person.h"
#include "foundation/ZQFnParty_Shares.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

using namespace zq;

namespace zqtest {
namespace {

// A plan of a needs kind with the health policy entries.
struct HealthFixture {
  explicit HealthFixture(TNeeds Needs) : info(MakeInfo(Needs)), fx(PROD_KX, "", nullptr, &info) {
    SetNowSource([] { return EncodeDate(2024, 6, 15); });
    AddHealthPolicyEntries(*fx.Chart);
  }
  ~HealthFixture() { SetNowSource(nullptr); }
  static TModelInfoRec MakeInfo(TNeeds Needs) {
    TModelInfoRec r;
    r.Needs = Needs;
    return r;
  }
  // A policy of the entry owned by and insuring Paul from 2025 to 2060 with a premium of Premium
  // a year; its ownership names Paul with the beneficiaries given.
  TCIInsurance* NewPolicy(std::int32_t EntryID, double Face, double Premium,
                          std::vector<std::pair<TParty*, double>> Benefs = {{nullptr, 100}}) {
    auto* p = ItemAs<TCIInsurance>(fx.NewItem(EntryID));
    EXPECT_NE(p, nullptr);
    p->SetValue(Face);
    p->SetdtStart(EncodeDate(2025, 1, 1));
    p->SetdtEnd(EncodeDate(2060, 12, 31));
    for (const auto& ce : fx.Entry(EntryID)->Children) {
      TFinItem* c = fx.NewItem(ce.get(), p);
      c->SetdtStart(p->dtStart());
      c->SetdtEnd(p->dtEnd());
    }
    p->SpecProps().SetValue("OWN", std::to_string(fx.Paul->ID));
    p->DecodeSpecProps();
    p->AfterLoaded();
    for (int y = 2025; y <= 2060; ++y) {
      fx.AddPay(p->Ownership, y, 0, {{fx.Paul, 100}});
      fx.AddPay(p->Expense, y, Premium, {{fx.Paul, 100}});
    }
    for (TFinItem* c : {p->Ownership, p->Expense}) {
      auto b = std::make_unique<TBenef>();
      b->Participant = fx.Paul;
      for (auto& [party, share] : Benefs) b->AddShare(party ? party : fx.Paul, share);
      c->Benefs()->Add(b.release());
      c->BenefsToStr();
      c->ClearActBenefsX();
    }
    return p;
  }
  TModelInfoRec info;
  PlanFixture fx;
};

TEST(CriticalIllness, TheBenefitFollowsTheClaimAndItsWait) {
  const struct {
    std::int32_t Entry;
    std::int32_t BenefitYear;
  } cases[] = {{health::kCI, 2031}, {health::kJQCI, 2030}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry);
    HealthFixture h(NEEDS_KX_CI);
    h.fx.Model->AddInsNeedHdr(NEEDS_KX_CI, h.fx.Paul, EncodeDate(2030, 3, 10));
    TCIInsurance* p = h.NewPolicy(c.Entry, 50000, 1000);
    p->InsProps->Wait = 30;
    p->ApplyRate();
    const TPay* b = p->Benefits->PayByYear(c.BenefitYear);
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(b->NomVal(), 50000);
    EXPECT_EQ(p->Benefits->Pays()->Count(), 1);
    ASSERT_NE(p->BenefVal->PayByYear(c.BenefitYear), nullptr);
    EXPECT_TRUE(p->Expense->PayByYear(c.BenefitYear)->Enabled());
    EXPECT_FALSE(p->Expense->PayByYear(c.BenefitYear + 1)->Enabled());  // no premium after the benefit
  }
}

TEST(CriticalIllness, PremiumsAreReturnedAtTheReturnAgeWithoutAClaim) {
  HealthFixture h(NEEDS_NONE);
  TCIInsurance* p = h.NewPolicy(health::kCI, 50000, 1000);
  p->InsProps->IsPremRet = true;
  p->InsProps->RetAge = 75;  // Paul, born 1970: 2045
  p->InsProps->PastPrem = 5000;
  TSharesList to;
  to.AddShare(h.fx.Kid, 100);
  p->InsProps->PremBenef = to.AsString();
  p->ApplyRate();
  const TPay* r = p->Benefits->PayByYear(2045);
  ASSERT_NE(r, nullptr);
  EXPECT_DOUBLE_EQ(r->NomVal(), 26000);  // 5,000 + 21 x 1,000
  EXPECT_DOUBLE_EQ(r->ShareVal(h.fx.Kid), 100);
  EXPECT_DOUBLE_EQ(p->Ownership->PayByYear(2044)->NomVal(), 25000);  // accumulated to its year
  EXPECT_EQ(p->BenefVal->Pays()->Count(), 0);

  // No recipients and a return at death: the owner's estate in his life-expectancy year.
  p->InsProps->PremBenef = "";
  p->InsProps->RetAge = 0;
  p->ApplyRate();
  EXPECT_EQ(p->Benefits->Pays()->Count(), 0);
  const TPay* est = p->BenefInsest->PayByYear(2060);
  ASSERT_NE(est, nullptr);
  EXPECT_DOUBLE_EQ(est->NomVal(), 5000 + 36 * 1000);
  EXPECT_DOUBLE_EQ(est->ShareVal(h.fx.Paul), 100);
}

TEST(CriticalIllness, ADisabilityWaivesThePremiumsAfterItsYear) {
  HealthFixture h(NEEDS_KX_D);
  h.fx.Model->AddInsNeedHdr(NEEDS_KX_D, h.fx.Paul, EncodeDate(2033, 5, 1));
  TCIInsurance* p = h.NewPolicy(health::kCI, 50000, 1000);
  p->ApplyRate();
  EXPECT_TRUE(p->Expense->PayByYear(2040)->Enabled());  // no waiver asked
  p->InsProps->IsDisWaiv = true;
  p->ApplyRate();
  EXPECT_TRUE(p->Expense->PayByYear(2033)->Enabled());
  EXPECT_FALSE(p->Expense->PayByYear(2034)->Enabled());
}

TEST(CriticalIllness, SettingsRoundTrip) {
  HealthFixture h(NEEDS_NONE);
  auto* p = ItemAs<TJQCIInsurance>(h.NewPolicy(health::kJQCI, 1, 0));
  ASSERT_NE(p, nullptr);
  p->Insured = h.fx.Mary;
  p->fCorpName = "Corp1";
  p->EncodeSpecProps();
  EXPECT_EQ(p->SpecProps().Values("Insured"), std::to_string(h.fx.Mary->ID));
  p->Insured = nullptr;
  p->fCorpName.clear();
  p->DecodeSpecProps();
  EXPECT_EQ(p->Insured, h.fx.Mary);
  EXPECT_EQ(p->Owner, h.fx.Paul);
  EXPECT_EQ(p->GetCorpName(), "Corp1");
  p->SpecProps().SetValue("Insured", "");  // empty: the owner
  p->SpecProps().SetValue("OWN", "x");     // damaged: no owner
  p->DecodeSpecProps();
  EXPECT_EQ(p->Owner, nullptr);
  EXPECT_EQ(p->Insured, nullptr);
  p->ApplyRate();  // nothing without an insured
}

}  // namespace
}  // namespace zqtest
