// The critical-illness policy: the claim from the needs event with its waiting period, premiums
// stopped after the benefit, and the premiums returned when no claim is made.
#include "items/loans/ZQFnHealthIns.h"
#include "items/loans/ZQFnPolicyImport.h"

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
  // The plan reads its kind of needs from info while it is being built, so MakeInfo fills the
  // record in the initializer list, and info is declared before fx. Now is then fixed at 15 June
  // 2024, so results do not depend on the day of the run.
  explicit HealthFixture(TNeeds Needs) : info(MakeInfo(Needs)), fx(PROD_KX, "", nullptr, &info) {
    SetNowSource([] { return EncodeDate(2024, 6, 15); });
    AddHealthPolicyEntries(*fx.Chart);
  }
  // The clock source is global and would otherwise stay fixed for tests that run later.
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
    return NewPolicyOf<TCIInsurance>(EntryID, Face, Premium, Benefs);
  }
  template <class T>
  T* NewPolicyOf(std::int32_t EntryID, double Face, double Premium,
                 std::vector<std::pair<TParty*, double>> Benefs = {{nullptr, 100}}) {
    auto* p = ItemAs<T>(fx.NewItem(EntryID));
    EXPECT_NE(p, nullptr);
    p->SetValue(Face);
    // The policy's dates are set before the children are made, because each child copies them.
    p->SetdtStart(EncodeDate(2025, 1, 1));
    p->SetdtEnd(EncodeDate(2060, 12, 31));
    for (const auto& ce : fx.Entry(EntryID)->Children) {
      TFinItem* c = fx.NewItem(ce.get(), p);
      c->SetdtStart(p->dtStart());
      c->SetdtEnd(p->dtEnd());
    }
    // The owner is given by ID in the settings, and DecodeSpecProps turns that ID into the Owner
    // pointer. The pays and beneficiaries follow after AfterLoaded, as they use the Ownership and
    // Expense children.
    p->SpecProps().SetValue("OWN", std::to_string(fx.Paul->ID));
    p->DecodeSpecProps();
    p->AfterLoaded();
    // Thirty-six yearly premiums, 2025 to 2060. The totals of returned premiums below depend on
    // this count.
    for (int y = 2025; y <= 2060; ++y) {
      fx.AddPay(p->Ownership, y, 0, {{fx.Paul, 100}});
      fx.AddPay(p->Expense, y, Premium, {{fx.Paul, 100}});
    }
    for (TFinItem* c : {p->Ownership, p->Expense}) {
      auto b = std::make_unique<TBenef>();
      b->Participant = fx.Paul;
      // A null party stands for Paul, since a default argument cannot name a member of the
      // fixture.
      for (auto& [party, share] : Benefs) b->AddShare(party ? party : fx.Paul, share);
      // The list takes the object over, hence the release.
      c->Benefs()->Add(b.release());
      c->BenefsToStr();
      c->ClearActBenefsX();
    }
    TSharesList owners;
    owners.AddShare(fx.Paul, 100);
    p->SaveOwnership(&owners);
    return p;
  }
  TModelInfoRec info;
  PlanFixture fx;
};

TEST(CriticalIllness, TheBenefitFollowsTheClaimAndItsWait) {
  const struct {
    std::int32_t Entry;
    // The claim of 10 March 2030 plus 30 days of waiting falls on 9 April 2030. One kind of policy
    // pays in that same year, the other in the year after.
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
    // The claim is paid once, not yearly.
    EXPECT_EQ(p->Benefits->Pays()->Count(), 1);
    ASSERT_NE(p->BenefVal->PayByYear(c.BenefitYear), nullptr);
    // The premium of the benefit year itself is still due; the first one to stop is that of the
    // next year.
    EXPECT_TRUE(p->Expense->PayByYear(c.BenefitYear)->Enabled());
    EXPECT_FALSE(p->Expense->PayByYear(c.BenefitYear + 1)->Enabled());  // no premium after the benefit
  }
}

TEST(CriticalIllness, PremiumsAreReturnedAtTheReturnAgeWithoutAClaim) {
  HealthFixture h(NEEDS_NONE);
  TCIInsurance* p = h.NewPolicy(health::kCI, 50000, 1000);
  // With no needs event in the plan there can be no claim, which is the condition for returning
  // premiums.
  p->InsProps->IsPremRet = true;
  p->InsProps->RetAge = 75;  // Paul, born 1970: 2045
  p->InsProps->PastPrem = 5000;
  TSharesList to;
  to.AddShare(h.fx.Kid, 100);
  // The recipients are kept as text, so the shares list is written out with AsString.
  p->InsProps->PremBenef = to.AsString();
  p->ApplyRate();
  const TPay* r = p->Benefits->PayByYear(2045);
  ASSERT_NE(r, nullptr);
  EXPECT_DOUBLE_EQ(r->NomVal(), 26000);  // 5,000 + 21 x 1,000
  EXPECT_DOUBLE_EQ(r->ShareVal(h.fx.Kid), 100);
  // Up to 2044 there are 20 premiums: 5,000 + 20 x 1,000 = 25,000. The premium of 2045 itself
  // completes the 26,000 returned.
  EXPECT_DOUBLE_EQ(p->Ownership->PayByYear(2044)->NomVal(), 25000);  // accumulated to its year
  EXPECT_EQ(p->BenefVal->Pays()->Count(), 0);

  // No recipients and a return at death: the owner's estate in his life-expectancy year.
  p->InsProps->PremBenef = "";
  // A return age of 0 means the return is made at death.
  p->InsProps->RetAge = 0;
  p->ApplyRate();
  // The pay of 2045 from the first ApplyRate must be gone, or the premiums would be returned
  // twice.
  EXPECT_EQ(p->Benefits->Pays()->Count(), 0);
  const TPay* est = p->BenefInsest->PayByYear(2060);
  ASSERT_NE(est, nullptr);
  // All 36 premiums and the 5,000 paid earlier make 41,000, and they go to BenefInsest instead of
  // Benefits.
  EXPECT_DOUBLE_EQ(est->NomVal(), 5000 + 36 * 1000);
  EXPECT_DOUBLE_EQ(est->ShareVal(h.fx.Paul), 100);
}

TEST(CriticalIllness, ADisabilityWaivesThePremiumsAfterItsYear) {
  HealthFixture h(NEEDS_KX_D);
  // The event is a disability and the policy covers illness, so it brings no benefit here and can
  // only affect the premiums.
  h.fx.Model->AddInsNeedHdr(NEEDS_KX_D, h.fx.Paul, EncodeDate(2033, 5, 1));
  TCIInsurance* p = h.NewPolicy(health::kCI, 50000, 1000);
  p->ApplyRate();
  EXPECT_TRUE(p->Expense->PayByYear(2040)->Enabled());  // no waiver asked
  p->InsProps->IsDisWaiv = true;
  p->ApplyRate();
  // The year of the disability still bears its premium; the waiver begins with 2034.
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
  // Both fields are emptied so that the values read back can only come from the encoded settings.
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
  // An empty Insured falls back to the owner, and a damaged OWN leaves no owner, so both end up
  // null.
  EXPECT_EQ(p->Insured, nullptr);
  p->ApplyRate();  // nothing without an insured
}

TEST(Disability, TheBenefitStartsAfterTheEventByKind) {
  const struct {
    std::int32_t Entry;
    // Ninety days after 15 June 2030 is 13 September 2030. Two kinds start on that day, while kDI
    // waits for 1 January of the year after the event.
    TDateTime Start;
  } cases[] = {{health::kDI, EncodeDate(2031, 1, 1)},
               {health::kBOD, EncodeDate(2030, 9, 13)},
               {health::kJQDI, EncodeDate(2030, 9, 13)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry);
    HealthFixture h(NEEDS_KX_D);
    h.fx.Model->AddInsNeedHdr(NEEDS_KX_D, h.fx.Paul, EncodeDate(2030, 6, 15));
    auto* p = h.NewPolicyOf<TDInsurance>(c.Entry, 36000, 1000);
    ASSERT_NE(p, nullptr);
    p->InsProps->Wait = 90;
    // Type 2 reads BenefYears as a number of years, type 1 as an age.
    p->BenefYearType = 2;
    p->BenefYears = 1;  // one year from the start
    p->ApplyRate();
    const TPaysList& pays = *p->BenefVal->Pays();
    ASSERT_GT(pays.Count(), 0);
    EXPECT_EQ(pays.Get(0)->Year(), YearOf(c.Start));
    // The last day is one day short of a full year: 31 December 2031 for a start on 1 January, 12
    // September 2031 for a start on 13 September.
    EXPECT_EQ(p->BenefVal->dtEnd(), IncMonth(c.Start, 12) - 1);
    EXPECT_DOUBLE_EQ(pays.Get(0)->NomVal(), 36000);
    EXPECT_FALSE(p->Expense->PayByYear(2031)->Enabled());  // premiums stop with the event year
    EXPECT_EQ(p->BenefVal->Accounts(), "INC_D");
  }
}

TEST(Disability, BenefitEndsAndIndexation) {
  HealthFixture h(NEEDS_KX_D);
  h.fx.Model->AddInsNeedHdr(NEEDS_KX_D, h.fx.Paul, EncodeDate(2030, 6, 15));
  auto* p = h.NewPolicyOf<TDInsurance>(health::kDI, 30000, 1000);
  p->BenefYearType = 2;
  p->BenefYears = 2;
  p->IsCola = true;
  p->ApplyRate();
  // Two years from 1 January 2031, so the pays are those of 2031 and 2032 only.
  EXPECT_EQ(p->BenefVal->dtEnd(), EncodeDate(2032, 12, 31));
  ASSERT_EQ(p->BenefVal->Pays()->Count(), 2);
  EXPECT_GT(p->BenefVal->PayByYear(2031)->NomVal(), 30000);          // indexed
  EXPECT_NEAR(p->BenefVal->PayByYear(2032)->NomVal(), 30000, 1e-6);  // the covered part, not indexed
  // An age as the end: the birthday at that age, given either way.
  p->BenefYearType = 1;
  // The sign of the age does not matter: 65 and -65 both end the benefit on the birthday in 1970 +
  // 65 = 2035.
  for (int years : {65, -65}) {
    p->BenefYears = years;
    const TDateTime end = p->LastBenefDate(EncodeDate(2031, 1, 1));
    EXPECT_EQ(YearOf(end), 2035) << years;  // born in 1970
    EXPECT_EQ(MonthOf(end), MonthOf(h.fx.Paul->fBirthday));
    EXPECT_EQ(DayOf(end), DayOf(h.fx.Paul->fBirthday));
  }
  // Age 95 would be reached in 2065, after the life expectancy in 2060, so the end is held at that
  // date.
  p->BenefYears = 95;  // past the life expectancy
  EXPECT_EQ(p->LastBenefDate(EncodeDate(2031, 1, 1)), h.fx.Paul->LifeExp);
}

TEST(Disability, CoverageAndTheSurvivorBenefit) {
  HealthFixture h(NEEDS_NONE);
  if (!h.fx.Entry(601)) h.fx.AddEntry(601, 0, 2);
  TFinItem* salary = h.fx.NewItemInPlace(601);
  h.fx.AddPay(salary, 2030, 80000, {{h.fx.Paul, 100}});
  TSharesList paul;
  paul.AddShare(h.fx.Paul, 100);
  salary->SaveOwnership(&paul);
  auto* p = h.NewPolicyOf<TDInsurance>(health::kDI, 48000, 1000);
  p->ValueType = 1;
  // Cover as a part of the salary: 60 % of 80,000 = 48,000. The face amount is also 48,000, so it
  // is the 0 of 2031 that shows the salary is used.
  p->SalPcnt = 60;
  EXPECT_DOUBLE_EQ(p->CoverageAmt(2030), 48000);
  EXPECT_DOUBLE_EQ(p->CoverageAmt(2031), 0);  // no salary that year
  p->ValueType = 0;
  p->IsSurvBen = true;
  // The survivor benefit is counted in months of the yearly benefit: 48,000 / 12 x 6 = 24,000.
  p->BenefAmt = 6;
  TSharesList kid;
  kid.AddShare(h.fx.Kid, 100);
  p->SurvBenef = kid.AsString();
  p->ApplyRate();
  const TPay* surv = p->Benefits->PayByYear(2061);  // the year after the life expectancy
  ASSERT_NE(surv, nullptr);
  EXPECT_DOUBLE_EQ(surv->NomVal(), 24000);
  EXPECT_DOUBLE_EQ(surv->ShareVal(h.fx.Kid), 100);
  // The survivor benefit depends on the death alone, so it is paid although the disability benefit
  // has no pays.
  EXPECT_EQ(p->BenefVal->Pays()->Count(), 0);  // no event, no benefit

  auto* jq = h.NewPolicyOf<TJQDInsurance>(health::kJQDI, 1, 0);
  jq->ValueType = 1;
  jq->SpecProps().SetValue("CVRG", "");
  jq->Coverage->PutVal(2031, 30000);
  jq->EncodeSpecProps();
  // The list is cleared between writing and reading, so the 30,000 of 2031 must come back from the
  // settings' text.
  jq->Coverage->Clear();
  jq->DecodeSpecProps();
  EXPECT_DOUBLE_EQ(jq->CoverageAmt(2031), 30000);
}

TEST(Disability, ACriticalIllnessRiderPaysUnderTheIllnessAccounts) {
  HealthFixture h(NEEDS_KX_CI);
  h.fx.Model->AddInsNeedHdr(NEEDS_KX_CI, h.fx.Paul, EncodeDate(2030, 6, 15));
  auto* p = h.NewPolicyOf<TDInsurance>(health::kDI, 30000, 1000);
  p->BenefYearType = 3;
  p->ApplyRate();
  EXPECT_EQ(p->BenefVal->Pays()->Count(), 0);  // no rider: no event
  // The rider makes the policy answer to a critical illness event, which it ignored before. The
  // benefit year is again the one after the event, 2031.
  p->IsCI = true;
  p->ApplyRate();
  ASSERT_NE(p->BenefVal->PayByYear(2031), nullptr);
  // The accounts follow the kind of event; a disability benefit uses INC_D.
  EXPECT_EQ(p->BenefVal->Accounts(), "INC_CI,DITOCI");
  EXPECT_EQ(p->GetEventType(), NEEDS_KX_CI);
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

// An imported corporate policy on Paul (dies 2040) and Mary (dies 2050) with a benefit of
// 1,000 x the year's offset from 2024.
struct ImportedFixture {
  ImportedFixture() {
    // The two deaths lie ten years apart, which leaves 2040 to 2050 as years in which only Mary is
    // alive.
    fx.Paul->LifeExp = EncodeDate(2040, 6, 1);
    fx.Mary->LifeExp = EncodeDate(2050, 6, 1);
    zq::TEntry* e = fx.AddEntry(90244, 244, 2);
    fx.AddEntry(90245, 0, 2, FP_ALL, e)->fHint = "Ownership";
    fx.AddEntry(90246, 0, 2, FP_ALL, e)->fHint = "Benefit";
    p = ItemAs<TImpRJInsurance>(fx.NewItem(e));
    p->SetdtStart(EncodeDate(2024, 1, 1));
    p->SetdtEnd(EncodeDate(2060, 12, 31));
    for (const auto& ce : e->Children) fx.NewItem(ce.get(), p);
    p->AfterLoaded();
    for (TParticipant* who : {fx.Paul, fx.Mary}) {
      auto b = std::make_unique<TBenef>();
      b->Participant = who;
      // The list takes the object over, as in the health fixture.
      p->Ownership->Benefs()->Add(b.release());
    }
    for (int y = 2024; y <= 2060; ++y) {
      fx.AddPay(p->Ownership, y, 0, {{fx.Paul, 50}, {fx.Mary, 50}});
      // The amount shows which year was read: 2035 gives 11,000 and 2045 gives 21,000.
      fx.AddPay(p->Benefit, y, 1000 * (y - 2024));
    }
  }
  PlanFixture fx;
  TImpRJInsurance* p = nullptr;
};

TEST(ImportedPolicy, TheBenefitOnADeathByTheKindOfCover) {
  ImportedFixture f;
  ASSERT_NE(f.p, nullptr);
  ASSERT_NE(f.p->Benefit, nullptr);
  // Without a TYPE the cover pays on the first death, that of Paul in 2040.
  EXPECT_EQ(f.p->WhoDies(), f.fx.Paul);
  EXPECT_DOUBLE_EQ(f.p->GetBenefitIfDeadInYear(f.fx.Mary, 2035), 11000);  // Paul is still alive
  // The question is what a death would bring besides the cover's own event, so the year in which
  // the policy pays anyway gives 0.
  EXPECT_DOUBLE_EQ(f.p->GetBenefitIfDeadInYear(f.fx.Paul, 2040), 0);      // the year the cover pays
  // TYPE 3 pays on the last death, so Mary's death in 2050 now decides.
  f.p->SpecProps().SetValue("TYPE", "3");
  EXPECT_EQ(f.p->WhoDies(), f.fx.Mary);
  // Paul is still alive in 2035, so Mary's would not be the last death and nothing is paid.
  EXPECT_DOUBLE_EQ(f.p->GetBenefitIfDeadInYear(f.fx.Mary, 2035), 0);
  EXPECT_DOUBLE_EQ(f.p->GetBenefitIfDeadInYear(f.fx.Mary, 2045), 21000);  // Paul died in 2040
  EXPECT_DOUBLE_EQ(f.p->GetBenefitIfDeadInYear(f.fx.Kid, 2045), 0);       // not an owner
}

TEST(ImportedPolicy, OwnersValuesFromTheValueOverTime) {
  ImportedFixture f;
  TFinItem* source = f.fx.NewItem(100);
  f.fx.AddPay(source, 2030, 5000);
  f.fx.AddPay(source, 2031, 6000);
  f.fx.AddPay(source, 2032, 0);
  // The yearly amounts of the source item are copied into lValueOvertime, from which FinishEdit
  // fills the ownership pays.
  f.p->SaveValueOvertime(source);
  EXPECT_DOUBLE_EQ(f.p->lValueOvertime->GetVal(2032), 6000);  // a last 0 carries the value before
  f.p->SpecProps().SetValue("TYPE", "3");
  f.p->FinishEdit();
  // The end moves from 2060 to the year of the last death.
  EXPECT_EQ(YearOf(f.p->dtEnd()), 2050);
  EXPECT_DOUBLE_EQ(f.p->Ownership->PayByYear(2030)->NomVal(), 5000);
  EXPECT_DOUBLE_EQ(f.p->Ownership->PayByYear(2045)->NomVal(), 6000);  // after the last listed year
  EXPECT_DOUBLE_EQ(f.p->Ownership->PayByYear(2035)->ShareVal(f.fx.Paul), 50);
  // In 2035 both owners are alive and hold half each; from 2040 on Paul's share lapses.
  EXPECT_DOUBLE_EQ(f.p->Ownership->PayByYear(2045)->ShareVal(f.fx.Paul), 0);  // past his life expectancy
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

TEST(LongTermCare, TheBenefitRunsFromTheYearAfterTheCareNeed) {
  HealthFixture h(NEEDS_KX_LTC);
  h.fx.Model->AddInsNeedHdr(NEEDS_KX_LTC, h.fx.Paul, EncodeDate(2040, 3, 1));
  auto* p = h.NewPolicyOf<TLTCInsurance>(health::kLTC, 20000, 1000);
  ASSERT_NE(p, nullptr);
  // The benefit item gets a pay of 0 for each year beforehand, so a year outside the benefit reads
  // 0 whether its pay is kept or removed.
  for (int y = 2025; y <= 2060; ++y) h.fx.AddPay(p->BenefVal, y, 0);
  p->BenefYears = 3;
  p->ApplyRate();
  for (int y = 2040; y <= 2044; ++y)
    EXPECT_DOUBLE_EQ(p->BenefVal->PayByYear(y) ? p->BenefVal->PayByYear(y)->NomVal() : 0, y >= 2041 && y <= 2043 ? 20000 : 0)
        << y;
  EXPECT_TRUE(p->Expense->PayByYear(2040)->Enabled());
  EXPECT_FALSE(p->Expense->PayByYear(2041)->Enabled());
  // For life with indexation of 2 % on an inflation of 3 %: 5 % a year.
  for (int y = 2000; y <= 2200; ++y) h.fx.Model->InflRate().SetValueByYear(y, 0.03);
  p->IsBenefLife = true;
  p->IsCola = true;
  p->COLAPers = 2;
  p->ApplyRate();
  const double v41 = p->BenefVal->PayByYear(2041)->NomVal(), v42 = p->BenefVal->PayByYear(2042)->NomVal();
  // The two rates are added: 3 % + 2 % = 5 %. Compounding them would give 1.03 x 1.02 = 1.0506,
  // which the tolerance would reject.
  EXPECT_NEAR(v42 / v41, 1.05, 1e-9);
  // 2055 lies far beyond the three years of BenefYears, so the setting for life takes precedence
  // over it.
  EXPECT_GT(p->BenefVal->PayByYear(2055)->NomVal(), 0);  // for life
}

TEST(LongTermCare, ACareExpenseStartsTheCareEarlierAndTheDefaultPremium) {
  HealthFixture h(NEEDS_KX_LTC);
  h.fx.Model->AddInsNeedHdr(NEEDS_KX_LTC, h.fx.Paul, EncodeDate(2038, 3, 1));
  if (!h.fx.Entry(-4823)) h.fx.AddEntry(-4823, 0, 2);
  TFinItem* care = h.fx.NewItem(-4823);
  care->SetdtStart(EncodeDate(2035, 1, 1));
  h.fx.AddPay(care, 2035, 5000, {{h.fx.Paul, 100}});
  TSharesList paul;
  paul.AddShare(h.fx.Paul, 100);
  care->SaveOwnership(&paul);
  auto* p = h.NewPolicyOf<TLTCInsurance>(health::kLTC, 120000, 0);
  EXPECT_EQ(p->PartyId(), h.fx.Paul->ID);
  // The care expense begins in 2035, before the event of 2038, and the earlier of the two years
  // counts.
  EXPECT_EQ(p->CareYear(), 2035);
  // The policy was made with premiums of 0, and clearing the value as well leaves no premium set,
  // which is what lets CalcPrem fill in its default.
  p->Expense->SetValue(0);
  p->CalcPrem();
  EXPECT_DOUBLE_EQ(p->Expense->PayByYear(2030)->NomVal(), 1670);
  // A premium in a single year is enough to count as set, and CalcPrem then leaves it alone.
  p->Expense->PayByYear(2030)->SetNomVal(10);
  p->CalcPrem();  // a premium is set: nothing changes
  EXPECT_DOUBLE_EQ(p->Expense->PayByYear(2030)->NomVal(), 10);
}

TEST(CriticalIllness, APolicyWithoutAnOwnerKeepsItsPremiumDates) {
  HealthFixture h(NEEDS_NONE);
  TCIInsurance* p = h.NewPolicy(health::kCI, 50000, 1000);
  p->Ownership->ClearPays();
  // Without an owner there is no life expectancy to end at, and -1 says so. It is no usable date,
  // so ApplyRate must leave the premium dates alone when it gets it.
  EXPECT_EQ(p->MaxDtEnd(), -1);
  const TDateTime end = p->Expense->dtEnd();
  p->ApplyRate();
  EXPECT_EQ(p->Expense->dtEnd(), end);  // not moved to the end of 1899
  EXPECT_TRUE(p->Expense->PayByYear(2040)->Enabled());
}

}  // namespace
}  // namespace zqtest
