// The automatic education payments of a child: the year's expense drawn from the child's sources,
// the rest charged to the expense's own payers.
#include <gtest/gtest.h>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolio.h"
#include "platform/ZQDateTime.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::ClassEntry;
using zqtest::OwnedItem;

// The expense, the balances and the calculation must all meet in this one year, since amounts are
// looked up by year.
constexpr std::int32_t kSchoolYear = 2030;

// A dependent child with one expense of 10,000 and one marked TFSA holding 4,000. A calculation
// shows its result in two places: cashPayment tells who paid the expense, and tfsaWD what was
// drawn from the account.
struct EducationPlan {
  zqtest::PlanFixture fx;
  TFinItem* expense = nullptr;
  TFinItem* cashPayment = nullptr;
  TFinItem* tfsa = nullptr;
  TFinItem* tfsaWD = nullptr;

  explicit EducationPlan(TProduct product = PROD_KX, bool payers = true) : fx(product) {
    fx.Kid->SetTaxStatus(5);
    fx.Kid->SetTaxVal(TAX_EDUCATIONAUTOPD, 1);
    expense = OwnedItem(fx, ClassEntry(fx, 1549, icl::TEducationExpense), fx.Kid);
    if (payers)
      fx.AddPay(expense, kSchoolYear, 10000, {{fx.Paul, 60}, {fx.Mary, 40}});
    else
      fx.AddPay(expense, kSchoolYear, 10000);
    cashPayment = fx.NewItem(100, expense);
    zqtest::SetRoleChild(expense, TAutoPayChild::CashPayment, cashPayment);
    tfsa = OwnedItem(fx, ClassEntry(fx, 320, icl::TTFSA), fx.Kid);
    // This mark makes the account a source for education. Without it the account would be passed
    // over, whatever it holds.
    tfsa->SpecProps().SetValue("EDCAUTOPD", "1");
    tfsa->Ownership = fx.NewItem(100, tfsa);
    // The account's value for the year, and so the most that can be drawn from it: 4,000 of the
    // 10,000 needed.
    fx.AddPay(tfsa->Ownership, kSchoolYear, 4000, {{fx.Kid, 100}});
    tfsaWD = fx.NewItem(100, tfsa);
    zqtest::SetRoleChild(tfsa, TAutoPayChild::DCPWD, tfsaWD);
  }
  // Gives 0 both when the year has no payment and when the party has no share in it. Tests that
  // must tell these apart look at PayByYear directly.
  double Paid(TParty* p) const {
    const TPay* cp = cashPayment->PayByYear(kSchoolYear);
    return cp ? cp->PartyNomVal(p->ID) : 0;
  }
};

// The TFSA gives its whole 4,000 in the child's name. The other 6,000 is split by the expense's
// own shares: 60% or 3,600 to Paul and 40% or 2,400 to Mary.
TEST(CalcEducationAutoPD, SourcesFirstThenTheExpensesOwnPayers) {
  EducationPlan t;
  t.fx.Model->CalcEducationAutoPD(kSchoolYear, t.fx.Kid, true);
  EXPECT_NEAR(t.Paid(t.fx.Kid), 4000, 1e-6);
  EXPECT_NEAR(t.Paid(t.fx.Paul), 3600, 1e-6);
  EXPECT_NEAR(t.Paid(t.fx.Mary), 2400, 1e-6);
  ASSERT_NE(t.tfsaWD->PayByYear(kSchoolYear), nullptr);
  EXPECT_NEAR(t.tfsaWD->PayByYear(kSchoolYear)->NomVal(), 4000, 1e-6);
  EXPECT_NEAR(t.cashPayment->PayByYear(kSchoolYear)->NomVal(), 10000, 1e-6);  // paid once, not more
}

TEST(CalcEducationAutoPD, WithoutPayersTheRestStaysUnpaid) {
  EducationPlan t(PROD_KX, false);
  t.fx.Model->CalcEducationAutoPD(kSchoolYear, t.fx.Kid, true);
  // Only the 4,000 drawn is recorded. The missing 6,000 is not put on the child or on anyone else.
  EXPECT_NEAR(t.cashPayment->PayByYear(kSchoolYear)->NomVal(), 4000, 1e-6);
}

TEST(CalcEducationAutoPD, NothingIsDrawnWhenSwitchedOffOrOutsidePersonalPlans) {
  // Each case breaks one condition and keeps the others: the switch at 0 or 2 instead of 1,
  // another product, or needCalc false.
  struct Case {
    TProduct product;
    int sw;
    bool needCalc;
  } cases[] = {{PROD_KX, 0, true}, {PROD_KX, 2, true}, {PROD_RJ, 1, true}, {PROD_GQ, 1, true}, {PROD_KX, 1, false}};
  for (const Case& c : cases) {
    EducationPlan t(c.product);
    t.fx.Kid->SetTaxVal(TAX_EDUCATIONAUTOPD, c.sw);
    SCOPED_TRACE(std::to_string(c.product) + "/" + std::to_string(c.sw));
    t.fx.Model->CalcEducationAutoPD(kSchoolYear, t.fx.Kid, c.needCalc);
    // No payment is made at all, which is stricter than a payment of zero.
    EXPECT_EQ(t.cashPayment->PayByYear(kSchoolYear), nullptr);
    EXPECT_EQ(t.tfsaWD->PayByYear(kSchoolYear), nullptr);
  }
}

// A non-registered account of the child's pays its education from the child's income of the
// year that each of its income children holds, less what it paid earlier in the year: 5,000 of
// an expense of 5,000 out of 6,000 of income, then 1,000 of a second expense of 1,000.
TEST(CalcEducationAutoPD, ANonRegisteredAccountPaysFromEachKindOfItsIncome) {
  struct Case {
    const char* name;
    // A pointer to the member lets the same steps run with the income child placed in each of the
    // three fields in turn.
    TFinItem* TPortfolio::*field;
  } cases[] = {{"interest", &TPortfolio::Interest}, {"dividends", &TPortfolio::Dividends},
               {"holdings", &TPortfolio::Holdings}};
  constexpr std::int32_t kAccount = 98104;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zqtest::PlanFixture fx;
    fx.Kid->SetTaxStatus(5);
    fx.Kid->SetTaxVal(TAX_EDUCATIONAUTOPD, 1);
    auto expense = [&](double Value) {
      TFinItem* e = OwnedItem(fx, ClassEntry(fx, 1549, icl::TEducationExpense), fx.Kid);
      fx.AddPay(e, kSchoolYear, Value, {{fx.Paul, 60}, {fx.Mary, 40}});
      TFinItem* cp = fx.NewItem(100, e);
      zqtest::SetRoleChild(e, TAutoPayChild::CashPayment, cp);
      return cp;
    };
    TFinItem* first = expense(5000);
    TEntry* accountEntry = ClassEntry(fx, kAccount, icl::TPortfolio);
    auto* account = ItemAs<TPortfolio>(OwnedItem(fx, accountEntry, fx.Kid));
    ASSERT_NE(account, nullptr);
    account->SpecProps().SetValue("EDCAUTOPD", "1");
    TFinItem* income = fx.NewItem(fx.AddEntry(kAccount + 1, 0, 2, FP_ALL, accountEntry), account);
    account->*c.field = income;
    // The income is read from the balance under the entry number of the income child, so this key
    // must match the entry made just above.
    fx.Model->Balance->SummOrAddDate(std::to_string(kAccount + 1), kSchoolYear, fx.Kid->ID, 6000);
    auto paid = [&](TFinItem* cp, TParty* p) {
      const TPay* pay = cp->PayByYear(kSchoolYear);
      // Returns -1 for a missing payment, so an expected 0 also proves that the payment exists and
      // the party has no part in it.
      return pay ? pay->PartyNomVal(p->ID) : -1;
    };

    fx.Model->CalcEducationAutoPD(kSchoolYear, fx.Kid, true);
    EXPECT_NEAR(paid(first, fx.Kid), 5000, 1e-6);
    EXPECT_NEAR(paid(first, fx.Paul), 0, 1e-6);
    EXPECT_NEAR(paid(first, fx.Mary), 0, 1e-6);

    TFinItem* second = expense(1000);
    // The second run meets the first expense already paid. Of the 6,000 of income 5,000 is used,
    // which leaves exactly the 1,000 the new expense needs. The first must stay at 5,000 and not
    // be charged again.
    fx.Model->CalcEducationAutoPD(kSchoolYear, fx.Kid, true);
    EXPECT_NEAR(paid(first, fx.Kid), 5000, 1e-6);
    EXPECT_NEAR(paid(second, fx.Kid), 1000, 1e-6);
    EXPECT_NEAR(paid(second, fx.Paul) + paid(second, fx.Mary), 0, 1e-6);
  }
}

}  // namespace

namespace {

TEST(CalcEducationPayers, TheChildPaysWhatItsRESPsPayOutTheExpensesPayersTheRest) {
  EducationPlan t;
  t.expense->SetdtEnd(EncodeDate(kSchoolYear, 12, 31));
  TFinItem* resp = OwnedItem(t.fx, ClassEntry(t.fx, 330, icl::TRESP), t.fx.Kid);
  TFinItem* wd = t.fx.NewItem(100, resp);
  zqtest::SetRoleChild(resp, TAutoPayChild::Withdraw, wd);
  t.fx.AddPay(wd, kSchoolYear, 3000, {{t.fx.Kid, 100}});
  // The RESP pays out 3,000, which becomes the child's share. The remaining 7,000 goes to the
  // payers by their shares: 4,200 to Paul and 2,800 to Mary.
  t.fx.Model->CalcEducationPayers(t.fx.Kid);
  ASSERT_EQ(t.cashPayment->Pays()->Count(), 1);
  // The payment keeps the RESP part as text in its props, apart from the shares.
  EXPECT_EQ(t.cashPayment->PayByYear(kSchoolYear)->Props(), "3000");
  EXPECT_NEAR(t.Paid(t.fx.Kid), 3000, 1e-6);
  EXPECT_NEAR(t.Paid(t.fx.Paul), 4200, 1e-6);
  EXPECT_NEAR(t.Paid(t.fx.Mary), 2800, 1e-6);
  // The year's drawing then starts from what the RESPs pay.
  t.fx.Model->CalcEducationAutoPD(kSchoolYear, t.fx.Kid, true);
  // The TFSA's 4,000 comes on top of the RESP's 3,000, so the payers' part shrinks from 7,000 to
  // 3,000 while the total stays at 10,000.
  EXPECT_NEAR(t.Paid(t.fx.Kid), 3000 + 4000, 1e-6);
  EXPECT_NEAR(t.cashPayment->PayByYear(kSchoolYear)->NomVal(), 10000, 1e-6);
}

}  // namespace
