// The individual pension plan and the retirement compensation arrangement: growth of the account,
// contributions, withdrawals and the refundable tax account, settings, automatic withdrawals.
#include "items/corporate/ZQFnRJIPPContrib.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnAnnuity.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/loans/LoanFixture.h"

namespace zqtest {
namespace {

using namespace zq;
namespace cp = corppension;

// Plan builds its items from the pension entries, so these have to be in the chart before a test
// calls it.
struct IPPTest : ::testing::Test, PlanFixture {
  IPPTest() : PlanFixture(PROD_RJ) { AddCorpPensionEntries(*Chart); }

  // A plan of the entry owned by the corporation, every child from Start to the end of 2040, the
  // account worth Value at Start and growing by Rate %, one ownership pay a year.
  template <class T>
  T* Plan(std::int32_t EntryID, TDateTime Start, double Value, double Rate) {
    TFinItem* item = NewItem(EntryID);
    item->ItemOwners = std::make_unique<TItemOwners>();
    item->ItemOwners->AddShare(Corp, 100);
    item->SetdtStart(Start);
    item->SetdtEnd(EncodeDate(2040, 12, 31));
    for (const auto& c : item->Entry()->Children) {
      if (c->EntryID == cp::kIPPAnnuity) continue;  // bought by the plan only
      TFinItem* ch = NewItem(c.get(), item);
      ch->SetdtStart(Start);
      ch->SetdtEnd(item->dtEnd());
    }
    // The children have to exist by now, because the roles used below, such as Contrib and
    // Ownership, are expected to be bound after this call. Value and rate are set afterwards, and
    // the ownership pays start at zero because ApplyRate fills in the account's values.
    item->AfterLoaded();
    auto* p = ItemAs<T>(item);
    EXPECT_NE(p, nullptr);
    p->fValue = Value;
    p->Rate = Rate;
    for (std::int32_t y = YearOf(Start); y <= 2040; ++y) AddPay(p->Ownership, y, 0, {{Corp, 100}});
    return p;
  }
  static TFinItem* Child(TFinItem* Item, std::int32_t EntryID) {
    for (TFinItem* c : Item->Children)
      if (c->Entry()->EntryID == EntryID) return c;
    return nullptr;
  }
  static double Own(const TPortfolio* P, std::int32_t Year) {
    // The -1 for a missing pay keeps it apart from an emptied account, which reads 0.
    const TPay* p = P->Ownership->PayByYear(Year);
    return p ? p->NomVal() : -1;
  }
};

TEST_F(IPPTest, FirstYearGrowsForTheMonthsLeft) {
  auto* ipp = Plan<TRJIPPContrib>(cp::kIPP, EncodeDate(2025, 7, 1), 100000, 5);
  ASSERT_NE(ipp->Contrib, nullptr);
  ASSERT_NE(ipp->Benefit, nullptr);
  EXPECT_EQ(ipp->TPortfolio::TransInCash, nullptr);  // the benefit is no cash transfer in
  EXPECT_EQ(ipp->Corp, Corp);
  // Six months are left from 1 July, so 2025 ends at 100000 + 2500 = 102500, and 2026 takes the
  // full 5 % on that, giving 107625.
  ipp->ApplyRate();
  EXPECT_NEAR(Own(ipp, 2025), 100000 + 100000 * 0.05 * 6 / 12, 1e-6);
  EXPECT_NEAR(Own(ipp, 2026), 102500 * 1.05, 1e-6);
  ASSERT_NE(ipp->TotalValue->PayByYear(2026), nullptr);
  EXPECT_NEAR(ipp->TotalValue->PayByYear(2026)->NomVal(), Own(ipp, 2026), 1e-6);
  // A second run, through the family step and the plan-wide walk, gives the same.
  TModelData::FamilyRun(ipp, TModelData::TFamilyOp::ApplyRate);
  EXPECT_NEAR(Own(ipp, 2026), 102500 * 1.05, 1e-6);
  Model->AdjustIPPs();
  EXPECT_NEAR(Own(ipp, 2026), 102500 * 1.05, 1e-6);
  EXPECT_EQ(ipp->TotalValue->Pays()->Count(), ipp->Ownership->Pays()->Count());
}

TEST_F(IPPTest, ContributionsAndTheBenefitMoveTheValue) {
  auto* ipp = Plan<TRJIPPContrib>(cp::kIPP, EncodeDate(2025, 1, 1), 100000, 0);
  AddPay(ipp->Contrib, 2026, 10000);
  AddPay(ipp->AddContrib, 2026, 2000);
  // The contributions first raise the account to 100000 + 10000 + 2000 = 112000. ApplyRate writes
  // the cut back into the benefit's own pay, 112000 in place of 500000, so the account ends at 0
  // and not below.
  AddPay(ipp->Benefit, 2027, 500000);  // more than the plan holds: cut to the value
  ipp->ApplyRate();
  EXPECT_NEAR(ipp->AddContributions(2026, 0), 12000, 1e-6);
  EXPECT_NEAR(Own(ipp, 2026), 112000, 1e-6);
  EXPECT_NEAR(ipp->Benefit->PayByYear(2027)->NomVal(), 112000, 1e-6);
  EXPECT_NEAR(Own(ipp, 2027), 0, 1e-6);
}

TEST_F(IPPTest, RatedValuesOfContributionPays) {
  auto* ipp = Plan<TRJIPPContrib>(cp::kIPP, EncodeDate(2025, 1, 1), 0, 0);
  TFinItem* add = ipp->AddContrib;
  add->SetdtStart(EncodeDate(2025, 4, 1));
  // Partial years are rated by month: April to December 2025 gives 1200 * 9 / 12 = 900, and
  // January to March 2030 gives 300. A pay before the current year or a disabled one counts as 0.
  add->SetdtEnd(EncodeDate(2030, 3, 31));
  const struct {
    std::int32_t Year;
    bool Enabled;
    double Expected;
  } cases[] = {{2023, true, 0},  // before the current year
               {2025, true, 1200 * 9 / 12.0}, {2027, true, 1200}, {2027, false, 0}, {2030, true, 1200 * 3 / 12.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Year);
    add->ClearPays();
    TPay* p = AddPay(add, c.Year, 1200);
    p->SetEnabled(c.Enabled);
    p->SetRuleNo(5);
    EXPECT_NEAR(ipp->GetPayValRated(p, false), c.Expected, 1e-6);
  }
}

TEST_F(IPPTest, SettingsRoundTripAndDamagedValues) {
  auto* ipp = Plan<TRJIPPContrib>(cp::kIPP, EncodeDate(2025, 1, 1), 0, 0);
  EXPECT_EQ(ipp->GuaranteeYearEnd, YearOf(CurDate));
  EXPECT_EQ(ipp->SurvivorPercent, 100);
  ipp->Employee = Paul;
  ipp->WdStartDt = EncodeDate(2035, 1, 1);
  ipp->BenefOption = 2;
  ipp->Transfer = 1;
  ipp->GuaranteeYearEnd = 2050;
  ipp->SurvivorPercent = 60;
  ipp->EncodeSpecProps();
  EXPECT_EQ(ipp->SpecProps().Values("Employee"), std::to_string(Paul->ID));
  // Each field is moved off its value, so the checks below can pass only if DecodeSpecProps reads
  // it back.
  ipp->Employee = nullptr;
  ipp->WdStartDt = 0;
  ipp->BenefOption = ipp->Transfer = ipp->GuaranteeYearEnd = 0;
  ipp->SurvivorPercent = 0;
  ipp->DecodeSpecProps();
  EXPECT_EQ(ipp->Employee, Paul);
  EXPECT_EQ(ipp->WdStartDt, EncodeDate(2035, 1, 1));
  EXPECT_EQ(ipp->BenefOption, 2);
  EXPECT_EQ(ipp->Transfer, 1);
  EXPECT_EQ(ipp->GuaranteeYearEnd, 2050);
  EXPECT_EQ(ipp->SurvivorPercent, 60);
  EXPECT_EQ(ipp->GetGuarantyEndYear(), 2060);  // Paul's life expectancy is later

  ipp->Employee = nullptr;
  ipp->EncodeSpecProps();
  EXPECT_EQ(ipp->SpecProps().Values("Employee"), "");
  // 1e300 parses as a number but is no possible date, "nan" is no year and "x" is no number at
  // all. Each falls back to its own default: 0, the current year and 100.
  ipp->SpecProps().SetValue("WdStartDt", "1e300");
  ipp->SpecProps().SetValue("GuaranteeYearEnd", "nan");
  ipp->SpecProps().SetValue("SurvivorPercent", "x");
  ipp->DecodeSpecProps();
  EXPECT_EQ(ipp->Employee, nullptr);
  EXPECT_EQ(ipp->WdStartDt, 0);
  EXPECT_EQ(ipp->GuaranteeYearEnd, YearOf(CurDate));
  EXPECT_EQ(ipp->SurvivorPercent, 100);
}

TEST_F(IPPTest, ContributionsEndAtTheEmployeesEndAge) {
  auto* ipp = Plan<TRJIPPContrib>(cp::kIPP, EncodeDate(2025, 1, 1), 0, 0);
  ipp->Employee = Paul;  // born 1 June 1970
  ipp->SpecProps().SetValue("EndAge", "65");
  ipp->ApplyRate();
  // 1970 + 65 gives the birthday in 2035. With "LifeExp" the contributions would run past the
  // start of the withdrawals, so that start becomes their limit, and the benefit begins one month
  // after it.
  EXPECT_EQ(ipp->Contrib->dtEnd(), EncodeDate(2035, 6, 1));
  EXPECT_EQ(ipp->AddContrib->dtStart(), EncodeDate(2025, 1, 1));
  ipp->SpecProps().SetValue("EndAge", "LifeExp");
  ipp->WdStartDt = EncodeDate(2032, 3, 1);
  ipp->ApplyRate();
  EXPECT_EQ(ipp->Contrib->dtEnd(), EncodeDate(2032, 3, 1));  // the withdrawals start first
  EXPECT_EQ(ipp->Benefit->dtStart(), EncodeDate(2032, 4, 1));
}

TEST_F(IPPTest, BenefitOptionAddsAndDeletesItsChildren) {
  auto* ipp = Plan<TRJIPPContrib>(cp::kIPP, EncodeDate(2025, 1, 1), 0, 0);
  // OVERVAL waits in the settings while there is no benefit. Once option 0 makes the child again,
  // its pay in the current year starts at this 7000.
  ipp->SpecProps().SetValue("OVERVAL", "7000");
  ipp->BenefOption = 2;
  ipp->AddDelChildren();
  // Both the pointer and the child are checked, since a deleted child must not stay behind in its
  // role.
  EXPECT_EQ(ipp->Benefit, nullptr);
  EXPECT_EQ(Child(ipp, cp::kIPPBenefit), nullptr);
  ipp->BenefOption = 0;
  ipp->AddDelChildren();
  ASSERT_NE(ipp->Benefit, nullptr);
  EXPECT_EQ(ipp->Benefit, Child(ipp, cp::kIPPBenefit));
  ASSERT_NE(ipp->Benefit->PayByYear(YearOf(CurDate)), nullptr);
  EXPECT_EQ(ipp->Benefit->PayByYear(YearOf(CurDate))->NomVal(), 7000);
  ipp->AddDelChildren();  // a second run adds nothing
  int benefits = 0;
  for (TFinItem* c : ipp->Children) benefits += c->Entry()->EntryID == cp::kIPPBenefit;
  EXPECT_EQ(benefits, 1);
}

TEST_F(IPPTest, AnnuityOptionBuysAnAnnuityAtTheWithdrawalStart) {
  auto* ipp = Plan<TRJIPPContrib>(cp::kIPP, EncodeDate(2025, 1, 1), 100000, 5);
  // Fills the account before the purchase: at 5 % the years 2025 to 2029 take 100000 to about
  // 127628, so an annuity bought at the start of 2030 has to be worth more than the opening value.
  ipp->ApplyRate();
  ipp->BenefOption = 1;
  ipp->WdStartDt = EncodeDate(2030, 1, 1);
  ipp->AddDelChildren();
  EXPECT_EQ(ipp->Benefit, nullptr);  // the annuity takes the benefit's place
  auto* a = ItemAs<TAnnuity>(Child(ipp, cp::kIPPAnnuity));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->dtPurchase, EncodeDate(2030, 1, 1));
  EXPECT_EQ(a->dtStart(), EncodeDate(2030, 1, 1));
  EXPECT_GT(a->Value(), 100000);  // what the plan holds when the annuity's income starts
  // The account and its fees end when the annuity is bought.
  ipp->ApplyRate();
  EXPECT_EQ(ipp->Ownership->dtEnd(), EncodeDate(2030, 1, 1));
  ipp->BenefOption = 2;
  ipp->AddDelChildren();
  EXPECT_EQ(Child(ipp, cp::kIPPAnnuity), nullptr);
}

TEST_F(IPPTest, NewPlanEndsAtSeventyOneWithoutBenefit) {
  auto* ipp = Plan<TRJIPPContrib>(cp::kIPP, EncodeDate(2025, 1, 1), 0, 0);
  // Plan made the benefit child beforehand, so a null Benefit shows that AfterNewCreated removes
  // it.
  ipp->AfterNewCreated(nullptr);
  EXPECT_EQ(ipp->SpecProps().Values("EndAge"), "71");
  EXPECT_EQ(ipp->Benefit, nullptr);
  EXPECT_EQ(Child(ipp, cp::kIPPBenefit), nullptr);
  auto* rca = Plan<TRJRCAContrib>(cp::kRCA, EncodeDate(2025, 1, 1), 0, 0);
  rca->AfterNewCreated(nullptr);
  EXPECT_EQ(rca->SpecProps().Values("EndAge"), "LifeExp");
  for (std::int32_t id : {cp::kRCAWithdrawals, cp::kRCATaxAccount, cp::kRCARefunds, cp::kRCABenefit})
    EXPECT_EQ(Child(rca, id), nullptr) << id;
  EXPECT_EQ(rca->WD, nullptr);
  // Fees points to the same child as TaxAccountRefund, so it has to be reset when the refunds are
  // deleted or it would dangle.
  EXPECT_EQ(rca->Fees, nullptr);
}

TEST_F(IPPTest, AnAnnuityBoughtByThePlanTakesItsValue) {
  AddAnnuityEntries(*Chart);
  auto* ipp = Plan<TRJIPPContrib>(cp::kIPP, EncodeDate(2025, 1, 1), 100000, 0);
  const TDateTime bought = EncodeDate(2028, 1, 1);
  auto* a = ItemAs<TAnnuity>(NewItem(annuities::kAnnuity, ipp));
  ASSERT_NE(a, nullptr);
  a->SetdtStart(bought);
  a->SetdtEnd(EncodeDate(2040, 12, 31));
  for (const auto& ce : a->Entry()->Children) {
    TFinItem* c = NewItem(ce.get(), a);
    c->FName = ce->fName;
    c->SetdtStart(bought);
    c->SetdtEnd(a->dtEnd());
  }
  a->ClearLoans();
  a->AddLoan(LoanTerms(0, bought, 10, 0));
  a->AfterLoaded();
  a->dtPurchase = bought;
  a->AnnPpl->AddShare(Paul, 100);
  for (std::int32_t y = 2028; y <= 2040; ++y) AddPay(a->Ownership, y, 0, {{Corp, 100}});
  ASSERT_NE(a->Income, nullptr);
  a->Income->ClearPays();
  AddPay(a->Income, 2028, 0, {{Corp, 100}});
  ipp->ApplyRate();
  // At a rate of 0 the account stays at 100000 through 2027. In 2028 the whole amount moves into
  // the annuity, so the plan's own value drops to 0 and the money is not counted twice.
  EXPECT_NEAR(Own(ipp, 2027), 100000, 1e-6);
  EXPECT_NEAR(a->Value(), 100000, 1e-6);  // the whole value buys the annuity
  EXPECT_NEAR(Own(ipp, 2028), 0, 1e-6);
  // The annuity's value carries on in the plan's total value.
  EXPECT_GT(a->Ownership->Pays()->Count(), 0);
  for (const TPay* p : *a->Ownership->Pays()) {
    SCOPED_TRACE(p->Year());
    ASSERT_NE(ipp->TotalValue->PayByYear(p->Year()), nullptr);
    EXPECT_NEAR(ipp->TotalValue->PayByYear(p->Year())->NomVal(), Own(ipp, p->Year()) + p->Val(), 1e-6);
  }
}

TEST_F(IPPTest, PlanFollowsTheEmployeesSalaryYears) {
  AddCorpPoolEntries(*Chart);
  auto* s = ItemAs<TRJEmpSal>(NewItem(corppools::kSalary));
  s->ItemOwners = std::make_unique<TItemOwners>();
  s->ItemOwners->AddShare(Corp, 100);
  s->Employee = Paul;
  // Two salary pays with a gap between them: once Paul is the employee, the plan must run from the
  // first day of 2027 to the last day of 2033, although 2025 to 2040 is asked for.
  AddPay(s, 2027, 50000, {{Corp, 100}});
  AddPay(s, 2033, 50000, {{Corp, 100}});
  auto* ipp = Plan<TRJIPPContrib>(cp::kIPP, EncodeDate(2025, 1, 1), 0, 0);
  ipp->ShiftDate(EncodeDate(2025, 1, 1), EncodeDate(2040, 12, 31), nullptr, false);
  EXPECT_EQ(ipp->dtStart(), EncodeDate(2025, 1, 1));  // no employee: the dates asked
  ipp->Employee = Paul;
  ipp->ShiftDate(EncodeDate(2025, 1, 1), EncodeDate(2040, 12, 31), nullptr, false);
  EXPECT_EQ(ipp->dtStart(), EncodeDate(2027, 1, 1));
  EXPECT_EQ(ipp->dtEnd(), EncodeDate(2033, 12, 31));
  EXPECT_EQ(ipp->Contrib->dtStart(), EncodeDate(2027, 1, 1));
  EXPECT_EQ(ipp->Contrib->dtEnd(), EncodeDate(2033, 12, 31));
}

// ---------------------------------------------------------------------------------------------
// The arrangement

struct RCATest : IPPTest {
  TRJRCAContrib* rca = nullptr;
  RCATest() {
    rca = Plan<TRJRCAContrib>(cp::kRCA, EncodeDate(2026, 1, 1), 100000, 0);
    // With option 1 the account draws on WD, with option 0 on the benefit. WD starts before the
    // plan does, so its pays in the tested years fall within its term.
    rca->BenefOption = 1;
    rca->WD->SetdtStart(EncodeDate(2020, 1, 1));
  }
};

TEST_F(RCATest, RolesAreBound) {
  EXPECT_EQ(rca->Contrib->Entry()->EntryID, cp::kRCAContrib);
  EXPECT_EQ(rca->EmplyeContrib->Entry()->EntryID, cp::kEmployeeContrib);
  EXPECT_EQ(rca->TaxAccount->Entry()->EntryID, cp::kRCATaxAccount);
  EXPECT_EQ(rca->TaxAccountRefund->Entry()->EntryID, cp::kRCARefunds);
  EXPECT_EQ(rca->Fees, rca->TaxAccountRefund);
  EXPECT_EQ(rca->Benefit->Entry()->EntryID, cp::kRCABenefit);
}

TEST_F(RCATest, WithdrawalGetsHalfBackFromTheTaxAccountAtMost) {
  // Half of the 30000 would be 15000, but the tax account holds 10000 and pays out no more than
  // that. The plan ends 2026 at 80000, and nothing is left to carry into 2027.
  rca->TaxAccount->SetValue(10000);
  AddPay(rca->WD, 2026, 30000);
  rca->ApplyRate();
  EXPECT_NEAR(rca->TaxAccount->PayByYear(2026)->NomVal(), 0, 1e-6);
  ASSERT_NE(rca->TaxAccountRefund->PayByYear(2026), nullptr);
  EXPECT_NEAR(rca->TaxAccountRefund->PayByYear(2026)->NomVal(), 10000, 1e-6);
  EXPECT_NEAR(Own(rca, 2026), 100000 - 30000 + 10000, 1e-6);
  EXPECT_NEAR(rca->TaxAccount->PayByYear(2027)->NomVal(), 0, 1e-6);
}

TEST_F(RCATest, ContributionsFillTheTaxAccountByHalf) {
  // Half of the 10000 paid in goes to the tax account, so the plan keeps 105000. The balance stays
  // at 5000 in 2027, when nothing is paid in.
  AddPay(rca->Contrib, 2026, 8000);
  AddPay(rca->EmplyeContrib, 2026, 2000);
  rca->ApplyRate();
  EXPECT_NEAR(Own(rca, 2026), 100000 + 10000 - 5000, 1e-6);
  EXPECT_NEAR(rca->TaxAccount->PayByYear(2026)->NomVal(), 5000, 1e-6);
  EXPECT_NEAR(rca->TaxAccount->PayByYear(2027)->NomVal(), 5000, 1e-6);  // carried on
  // An excluded child no longer counts: half of the remaining 8000 is 4000. The second run
  // recomputes the balance instead of adding to the 5000.
  rca->EmplyeContrib->SetisExclude(true);
  rca->ApplyRate();
  EXPECT_NEAR(rca->TaxAccount->PayByYear(2026)->NomVal(), 4000, 1e-6);
}

TEST_F(RCATest, WithdrawalLargerThanTheValueIsCut) {
  // Nothing moves in 2026, so 100000 is there to take in 2027. The larger pay is rewritten to that
  // amount and becomes a node, and the empty tax account has nothing to give back.
  AddPay(rca->WD, 2027, 500000);
  rca->ApplyRate();
  EXPECT_NEAR(rca->WD->PayByYear(2027)->NomVal(), 100000, 1e-6);
  EXPECT_TRUE(rca->WD->PayByYear(2027)->Node());
  EXPECT_NEAR(Own(rca, 2027), 0, 1e-6);
}

TEST_F(RCATest, AutomaticWithdrawals) {
  rca->AutoWD = true;
  rca->AutoWDYearFrom = 2028;
  rca->AutoWDYearTo = 2029;
  // A year outside AutoWDYearFrom to AutoWDYearTo gets no pay, whereas the negative amount for
  // 2029 makes a pay of 0.
  rca->SetAutoWDValue(2027, 1000);  // outside the range
  EXPECT_EQ(rca->WD->PayByYear(2027), nullptr);
  rca->SetAutoWDValue(2028, 6000);
  rca->SetAutoWDValue(2029, -50);
  ASSERT_NE(rca->WD->PayByYear(2028), nullptr);
  EXPECT_NEAR(rca->WD->PayByYear(2028)->NomVal(), 6000, 1e-6);
  EXPECT_EQ(rca->WD->PayByYear(2028)->ShareVal(Corp), 100);
  EXPECT_EQ(rca->WD->PayByYear(2029)->NomVal(), 0);
  // ApplyRate is not called here: SetAutoWDValue brings the account up to date itself, to 94000.
  EXPECT_NEAR(Own(rca, 2028), 100000 - 6000, 1e-6);
  rca->EncodeSpecProps();
  EXPECT_EQ(rca->SpecProps().Values("AutoWDYearTo"), "2029");
  // Resets the fields and sets the pays in the range to 0 without removing them, and the account
  // returns to 100000. SpecProps is left alone, so decoding brings AutoWD back until the next
  // EncodeSpecProps.
  rca->ClearAutoWD();
  EXPECT_FALSE(rca->AutoWD);
  EXPECT_EQ(rca->AutoWDYearFrom, 0);
  EXPECT_EQ(rca->WD->PayByYear(2028)->NomVal(), 0);
  EXPECT_NEAR(Own(rca, 2028), 100000, 1e-6);
  rca->DecodeSpecProps();
  EXPECT_TRUE(rca->AutoWD);  // the stored range until it is written again
  // Option 0 draws on the benefit.
  rca->BenefOption = 0;
  // The caller gives the years here instead of the stored range, and the zero must land in a pay
  // of Benefit rather than of WD.
  rca->ClearAutoWDFromToYear(2030, 2030);
  EXPECT_EQ(rca->Benefit->PayByYear(2030)->NomVal(), 0);
}

}  // namespace
}  // namespace zqtest
