// Arrears owed by a person.
#include <gtest/gtest.h>

#include "foundation/ZQFnParty_Corp.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/more/ZQFnPersonalLoans.h"
#include "foundation/QvUtils.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"
#include "tests/items/loans/LoanFixture.h"
#include "tests/items/more/MoreFixture.h"

namespace {

using namespace zq;
namespace m = zqtest::more;

// Projects items a person or a corporation holds: arrears, partnership units, student loans,
// director fees and a life annuity. Most tests make the item, set its dates and settings, add the
// pays it reads, run its calculation and compare the pays of its children by year. The student
// loan file test works on a plan of its own, because it has to save the model and read it into a
// second one.
class ArrearsTest : public zqtest::MoreFixture {
protected:
  // Gives a debt of 1000 that grows by 10 percent a year, with the debtor named by ID in "OWN".
  // The item ends in 2065, after Paul's life expectancy, so a settlement in 2060 must come from
  // the debtor and not from the item's own end.
  TArrears* NewArrears() {
    auto* a = Make<TArrears>(m::kArrears, fx.Paul);  // Paul's life expectancy ends in 2060
    a->SpecProps().SetValue("OWN", std::to_string(fx.Paul->ID));
    a->SpecProps().SetValue("I", "10");
    a->SetValue(1000);
    a->SetdtStart(EncodeDate(2024, 1, 1));
    a->SetdtEnd(EncodeDate(2065, 12, 31));
    return a;
  }
};

TEST_F(ArrearsTest, TheBalanceGrowsUntilTheDebtorsLifeExpectancyYearSettlesIt) {
  TArrears* a = NewArrears();
  a->ApplyRate();
  ASSERT_EQ(a->Ownership, Child(a, m::kArrears + 1));
  // Growth applies in the first year already: 1000 x 1.1 = 1100, then 1210, then 1331.
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2024), 1100);
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2025), 1210);
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2026), 1331);
  const double before = Nom(a->Ownership, 2059);
  // 36 years of growth by the end of 2059: 1000 x 1.1^36 is about 30913.
  EXPECT_GT(before, 30000);
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2060), 0);
  // The settling payment includes the growth of 2060 itself and is rounded to a whole amount.
  EXPECT_DOUBLE_EQ(Nom(a->Repay, 2060), std::round(before * 1.1));
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2065), 0);
  EXPECT_EQ(a->Repay->PayByYear(2060)->Get(0)->Party, fx.Paul);
}

TEST_F(ArrearsTest, ARepaymentLargerThanTheBalanceIsCut) {
  TArrears* a = NewArrears();
  fx.AddPay(a->Repay, 2025, 500);
  fx.AddPay(a->Repay, 2026, 5000);
  a->ApplyRate();
  // The year's growth comes before the repayment: 1000 becomes 1100, then 1210, less 500.
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2025), 710);   // 1210 - 500
  // The cut amount is written back into the Repay pay, replacing the 5000 entered.
  EXPECT_DOUBLE_EQ(Nom(a->Repay, 2026), 781);       // cut to 710 x 1.1
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2026), 0);
  // ApplyRate reads "OWN" itself, so no decoding call is needed between the change and the
  // projection.
  a->SpecProps().SetValue("OWN", "0");  // no debtor: nothing is owed
  a->ApplyRate();
  EXPECT_TRUE(a->Ownership->Pays()->Empty());
}

TEST_F(ArrearsTest, PartnershipUnitsShareTheIncomeByUnitsHeldAndEndWithTheLastSale) {
  auto* u = Make<TGQPartInt>(m::kPartInt, fx.Paul);
  u->SetdtStart(EncodeDate(2020, 1, 1));
  u->SetdtEnd(EncodeDate(2040, 12, 31));
  // The pays run on to 2040, past the sale, so the earlier end date checked below has to come from
  // the sale.
  for (int y = 2024; y <= 2040; ++y) fx.AddPay(u->Ownership, y, 0, {{fx.Paul, 100}});
  TPCSharesOpRec buy;
  buy.UID = 1;
  buy.Date = EncodeDate(2024, 3, 1);
  buy.Num = 10;
  TPCSharesOpRec sell;
  sell.OpType = PCSOP_SELL;
  sell.UID = 2;
  // The sale names the buy it draws on by UID and takes all 10 of its units, which leaves nothing
  // held after it.
  sell.BuyUID = 1;
  sell.Date = EncodeDate(2026, 5, 1);
  sell.Num = 10;
  sell.DspType = DSPSELL;
  u->aBuy = {buy};
  u->aSell = {sell};
  u->EncodeOps();
  fx.AddPay(u->Income1, 2025, 1000);
  fx.AddPay(u->Income1, 2027, 1000);
  u->ApplyRate();
  EXPECT_DOUBLE_EQ(Nom(u->TotIncome, 2025), 100);  // 10 units x 1000 / 100
  // Income1 has 1000 in 2027 too, but no units are left by then: 0 x 1000 / 100 = 0.
  EXPECT_DOUBLE_EQ(Nom(u->TotIncome, 2027), 0);
  // ApplyRate moves the end from 31 December 2040 to the day of the last sale.
  EXPECT_DOUBLE_EQ(u->dtEnd(), EncodeDate(2026, 5, 1));
}

TEST_F(ArrearsTest, AnExistingStudentLoanCarriesItsBalanceFromTheYearBeforeTheCurrentOne) {
  auto* loan = Make<TStudentLoan>(m::kStudentLoan, fx.Paul);
  const TDateTime start = EncodeDate(2025, 1, 1);
  loan->SetdtStart(start);
  loan->SetdtEnd(EncodeDate(2034, 12, 31));
  // The children do not get the loan's dates by themselves here, so both dates are set on each one
  // before AfterLoaded.
  for (TFinItem* c : loan->Children) {
    c->SetdtStart(start);
    c->SetdtEnd(loan->dtEnd());
    if (c->Entry()->fHint == "Prepayments") c->SpecProps().SetValue("LOANHASH", "H1");
  }
  // The list is cleared first, so the loan added next is the only one calculated.
  loan->ClearLoans();
  loan->AddLoan(zqtest::LoanTerms(5000, start, 10, 5));
  loan->AfterLoaded();
  for (int y = 2025; y <= 2034; ++y) fx.AddPay(loan->Ownership, y, 0, {{fx.Paul, 100}});
  loan->SpecProps().SetValue("ExistingLoan", "5000");
  loan->DecodeSpecProps();
  // "IsExistingLoan" has not been set, so decoding falls back to true.
  EXPECT_TRUE(loan->IsExistingLoan);  // the default
  loan->CalcAll();
  // An existing loan begins on 1 January of the year before the current one, 2024, whatever start
  // date the item has.
  EXPECT_DOUBLE_EQ(loan->LoanBegins, EncodeDate(2023, 1, 1));
  ASSERT_EQ(loan->Pays()->Count(), 1);
  EXPECT_DOUBLE_EQ(Nom(loan, 2023), 0);  // received before today
  EXPECT_EQ(loan->Pays()->Get(0)->Get(0)->Party, fx.Paul);
  // The amount shows as a balance and not as money received: the loan's own pay for 2023 is 0.
  EXPECT_DOUBLE_EQ(Nom(loan->Ownership, 2023), 5000);
  EXPECT_DOUBLE_EQ(Nom(loan->Ownership, 2024), 5000);
  loan->EncodeSpecProps();
  EXPECT_EQ(loan->SpecProps().Values("IsExistingLoan"), "1");
  EXPECT_EQ(loan->SpecProps().Values("LoanAmount"), "5000");
}

// The student loan of the default chart stores its owners, not pays: its pay of the year the
// loan begins is made from its settings at every calculation, and is there again after the plan
// is saved and read. A loan of 20,000 Paul takes up on 1 September 2027.
TEST(StudentLoanFile, AFutureLoansPayOfItsFirstYearIsThereBeforeAndAfterTheModelFile) {
  // The directory is declared before the models that use its path, so it is destroyed after them.
  zqtest::TempDir dir;
  const std::string path = dir.Str() + "/FinItems.dat";
  zqtest::PlanFixture f(PROD_KX, path);
  auto* loan = ItemAs<TStudentLoan>(f.Model->AddEntry(nullptr, 5100, f.Paul->ID));
  ASSERT_NE(loan, nullptr);
  loan->SpecProps().SetValue("IsExistingLoan", "0");
  loan->SpecProps().SetValue("LoanBegins", FloatToStrDot(EncodeDate(2027, 9, 1)));
  loan->SpecProps().SetValue("LoanAmount", "20000");
  loan->DecodeSpecProps();
  // A failed ASSERT in the lambda returns from the lambda alone; the test goes on to save and
  // read. CalcAll runs inside it, so the pay is checked as each calculation makes it, both before
  // and after the file.
  auto expectThePay = [&](TStudentLoan* l) {
    ASSERT_NE(l->Ownership, nullptr);
    EXPECT_NO_THROW(l->CalcAll());
    ASSERT_NE(l->Pays(), nullptr);
    ASSERT_EQ(l->Pays()->Count(), 1);
    const TPay* p = l->PayByYear(2027);
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(p->NomVal(), 20000);
    ASSERT_EQ(p->Count(), 1);
    EXPECT_EQ(p->Get(0)->Party->ID, f.Paul->ID);
    ASSERT_TRUE(l->ItemOwners);
    ASSERT_EQ(l->ItemOwners->Count(), 1);
    EXPECT_EQ(l->ItemOwners->Get(0)->Party->ID, f.Paul->ID);
  };
  {
    // The inner block ends this trace, so later failures are not labelled "as added".
    SCOPED_TRACE("as added");
    expectThePay(loan);
  }
  ASSERT_EQ(f.Model->Save(), TModelData::TSaveResult::Saved);
  // A separate model on the same path can know the loan only through what was saved.
  auto md = f.NewModel(path);
  md->Load();
  TStudentLoan* back = nullptr;
  // Reading makes new objects, so the loan is found by its type; the pointer from before belongs
  // to the first model.
  for (int i = 0; i < md->Count(); ++i)
    if (auto* l = ItemAs<TStudentLoan>(md->Get(i))) back = l;
  ASSERT_NE(back, nullptr);
  SCOPED_TRACE("saved and read");
  EXPECT_FALSE(back->IsExistingLoan);
  EXPECT_DOUBLE_EQ(back->LoanAmount, 20000);
  expectThePay(back);
}

TEST_F(ArrearsTest, DirectorFeesFromMonthlyAmountsSumTheMonthsLeft) {
  auto* f = Make<TShDirectorFees>(m::kDirectorFees, fx.Paul);
  f->SetdtStart(EncodeDate(2024, 1, 1));
  f->SetdtEnd(EncodeDate(2030, 12, 31));
  TPay* p = fx.AddPay(f, 2025, 1200, {{fx.Paul, 100}});
  // The text holds month:amount pairs, three months of 100 each.
  p->SetProps("1:100,6:100,12:100");
  f->AfterLoaded();
  EXPECT_DOUBLE_EQ(p->ValTd(), p->GetValRated(true));  // without "FROMRJ" the pay's own value
  f->SpecProps().SetValue("FROMRJ", "1");
  // With "FROMRJ" set, the months count in place of the pay's 1200: 100 + 100 + 100 = 300.
  EXPECT_DOUBLE_EQ(p->ValTd(), 300);
}

TEST_F(ArrearsTest, ACorporateLifeAnnuityIsForTheCorporationsFirstEmployee) {
  // The employee must exist before AfterNewCreated, which is where the annuitant is chosen.
  TCorpParticipant* employee = fx.AddEmployee(4301, fx.Corp);
  auto* a = Make<TRJLifeAnnuity>(m::kRJLifeAnnuity, fx.Corp);
  TSharesList owners;
  owners.AddShare(fx.Corp, 100);
  a->AfterNewCreated(&owners);
  ASSERT_EQ(a->AnnPpl->Count(), 1);
  // The corporation is the owner passed in, yet the person entered as annuitant is its employee,
  // with the full share.
  EXPECT_EQ(a->AnnPpl->Get(0)->Party, employee);
  EXPECT_DOUBLE_EQ(a->AnnPpl->Get(0)->Share, 100);
}

}  // namespace
