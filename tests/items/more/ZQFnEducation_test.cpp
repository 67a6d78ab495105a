// Education credits, child-care deductions and the expiry of losses.
#include <gtest/gtest.h>

#include "items/loans/ZQFnLoans.h"
#include "items/more/ZQFnEducation.h"
#include "platform/ZQDateTime.h"
#include "tests/items/more/MoreFixture.h"

namespace {

using namespace zq;
namespace m = zqtest::more;

// Each test gives an education, child-care or loss item yearly pays and settings, runs its
// calculation, and reads the result from child items that hold the credit, the deduction or the
// expired loss. Some inputs travel in the pay's own semicolon-separated properties. Several tests
// recalculate the same item, so earlier results must be replaced, not added to.
class EducationTest : public zqtest::MoreFixture {};

TEST_F(EducationTest, TheCreditIsTenPercentOfTheEligibleAmountUpToTheAgeCap) {
  auto* e = Make<TEducationSimple>(m::kEducation, fx.Kid);
  // These settings are not decoded by the test: CalcDeduction takes them as they stand, which is
  // why switching TCON off further down works without another decode.
  e->SpecProps().SetValue("OWNER", std::to_string(fx.Kid->ID));
  e->SpecProps().SetValue("TCON", "1");
  e->SpecProps().SetValue("TCPCNT", "100");
  // The credit is a tenth of the smaller of expense and cap: an expense of 9000 at age 6 is cut to
  // 7000 and gives 700.
  struct Case {
    const char* name;
    int born;
    double expense, credit;
  } cases[] = {{"5 years old", 2019, 5000, 350},   // capped at 3500
               {"6 years old", 2018, 5000, 500},   // cap 7000
               {"6, above the cap", 2018, 9000, 700},
               {"3 years old", 2021, 5000, 0},     // too young: no credit
               {"22 years old", 2002, 5000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fx.Kid->fBirthday = EncodeDate(c.born, 3, 1);
    // The item is shared by the cases, so the last expense has to go before the next is added for
    // the same year.
    e->ClearPays();
    fx.AddPay(e, 2024, c.expense, {{fx.Kid, 100}});
    e->CalcDeduction();
    EXPECT_DOUBLE_EQ(Nom(e->CreditEQED, 2024), c.credit);
  }
  e->SpecProps().SetValue("TCON", "0");  // switched off: the credit child is emptied
  e->CalcDeduction();
  EXPECT_TRUE(e->CreditEQED->Pays()->Empty());
}

TEST_F(EducationTest, ChildCareDeductsAtMostTheWeeklyLimit) {
  auto* c = Make<TChildCare>(m::kChildCare, fx.Kid);  // Kid is 14 in 2024
  struct Case {
    const char* name;
    int born;
    bool disabled;
    double expense, deduction;
  } cases[] = {{"10 years old", 2014, false, 8000, 5000},  // 40 x 125
               {"disabled, 10", 2014, true, 12000, 11000},  // 40 x 275
               {"under the limit", 2020, false, 3000, 3000},
               {"17 years old", 2007, false, 3000, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fx.Kid->fBirthday = EncodeDate(k.born, 3, 1);
    fx.Kid->fDisabled = k.disabled;
    c->ClearPays();
    // The property 40 is the number of weeks that multiplies the weekly limit: 40 x 125 allows
    // 5000 of the 8000 spent.
    fx.AddPay(c, 2024, k.expense, {{fx.Kid, 100}})->SetProps("40");
    c->CalcDeduction();
    EXPECT_DOUBLE_EQ(Nom(c->TaxDeduction, 2024), k.deduction);
  }
}

TEST_F(EducationTest, LossesExpireByEntryAndYear) {
  // Entry 860 gives ten years to a loss of 2005 and twenty from 2006 on, entry 865 gives seven for
  // 2006, and an entry without a rule expires in the year of the loss.
  EXPECT_EQ(TTaxIncDedLoss::ExpiryYear(860, 2005), 2015);
  EXPECT_EQ(TTaxIncDedLoss::ExpiryYear(860, 2006), 2026);
  EXPECT_EQ(TTaxIncDedLoss::ExpiryYear(865, 2006), 2013);
  EXPECT_EQ(TTaxIncDedLoss::ExpiryYear(100, 2006), 2006);
  auto* loss = Make<TNonCapLoss>(m::kNonCapLoss, fx.Paul);
  fx.AddPay(loss, 2005, 300, {{fx.Paul, 100}});
  fx.AddPay(loss, 2006, 400, {{fx.Paul, 100}});
  loss->NotifyEdit();
  EXPECT_DOUBLE_EQ(Nom(loss->ExpiredLosses, 2015), 300);
  EXPECT_DOUBLE_EQ(Nom(loss->ExpiredLosses, 2026), 400);
  EXPECT_EQ(loss->ExpiredLosses->Pays()->Count(), 2);
  loss->NotifyEdit();  // shifted again, not added twice
  EXPECT_EQ(loss->ExpiredLosses->Pays()->Count(), 2);
}

TEST_F(EducationTest, TuitionDeductionsGoToTheStudentTheSpouseOrTheParents) {
  fx.Paul->SetTaxStatus(1);
  fx.Mary->SetTaxStatus(1);
  fx.Mary->Province = 7;  // Ontario: no provincial credit
  auto* e = Make<TEducation>(m::kTuition, fx.Mary);
  e->SpecProps().SetValue("OWN", std::to_string(fx.Mary->ID));
  // The properties hold 8 full-time months and an extra amount of 500. Together with the pay that
  // makes 6500, or 3250 for each half.
  fx.AddPay(e, 2024, 6000, {{fx.Paul, 50}, {fx.Mary, 50}})->SetProps("8;0;500");
  e->CalcDeduction();
  // The first pay's extra 500 counts; the spouse's half goes to the spouse's deduction.
  EXPECT_DOUBLE_EQ(e->TaxDeductSps->PayByYear(2024)->PartyNomVal(fx.Paul->ID), 3250);
  EXPECT_DOUBLE_EQ(e->TaxDeductP->PayByYear(2024)->PartyNomVal(fx.Mary->ID), 3250);
  EXPECT_EQ(e->TaxDeduct->PayByYear(2024), nullptr);
  EXPECT_DOUBLE_EQ(Nom(e->TaxDeductEducCredit, 2024), 0);

  fx.Mary->Province = 3;  // Manitoba: 400 a full-time month
  fx.Mary->SetTaxStatus(5);  // a dependent student keeps the whole deduction
  e->CalcDeduction();
  EXPECT_DOUBLE_EQ(Nom(e->TaxDeduct, 2024), 6500);
  // The same 8 months at 400 each give 3200.
  EXPECT_DOUBLE_EQ(Nom(e->TaxDeductEducCredit, 2024), 3200);
}

TEST_F(EducationTest, StudentLoanInterestIsDeductedForTenYearsAndOnlyTheStudentsShare) {
  fx.Mary->SetTaxStatus(1);
  auto* e = Make<TEducation>(m::kTuition, fx.Mary);
  e->SpecProps().SetValue("OWN", std::to_string(fx.Mary->ID));
  auto* loan = ItemAs<TMortgage>(Child(e, m::kTuition + 8));
  ASSERT_NE(loan, nullptr);
  fx.NewItem(m::kTuition + 9, loan);
  // The interest item was added after the loan had been made, so AfterLoaded runs again to let the
  // loan find it.
  loan->AfterLoaded();
  ASSERT_NE(loan->Interest, nullptr);
  loan->SetdtStart(EncodeDate(2020, 9, 1));
  loan->Loans.Add(std::make_unique<TLoanProps>());
  fx.AddPay(loan->Interest, 2024, 1000, {{fx.Mary, 60}, {fx.Paul, 40}});
  fx.AddPay(loan->Interest, 2030, 1000, {{fx.Mary, 60}, {fx.Paul, 40}});  // ten years on
  // The fourth property is the extra interest of 250, which joins the 1000 of 2024 in the total
  // deduction.
  fx.AddPay(e, 2024, 0, {{fx.Mary, 100}})->SetProps("0;0;0;250");
  e->CalcDeduction();
  EXPECT_DOUBLE_EQ(Nom(e->TaxDeductLoan, 2024), 1250);  // with the current year's extra interest
  // The loan starts in 2020, so 2029 is the last of its ten years.
  EXPECT_EQ(e->TaxDeductLoan->PayByYear(2030), nullptr);
  const TPay* self = e->TaxDeductLoanUSSelf->PayByYear(2024);
  ASSERT_NE(self, nullptr);
  // Mary's 60 % of 1000 becomes the whole amount of her own pay, so her share there is 100. The
  // extra 250 is left out.
  EXPECT_DOUBLE_EQ(self->NomVal(), 600);
  ASSERT_EQ(self->Count(), 1);
  EXPECT_EQ(self->Get(0)->Party, fx.Mary);
  EXPECT_DOUBLE_EQ(self->Get(0)->Share, 100);
}

}  // namespace
