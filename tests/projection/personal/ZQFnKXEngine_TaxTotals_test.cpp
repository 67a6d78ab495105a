// Tax totals of the Canadian engine: the tax expense or the refund, the first-year proration, the
// foreign tax of a person taxed abroad, the tax on a split pension.
#include <gtest/gtest.h>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "platform/ZQDateTime.h"
#include "tests/projection/personal/KXYearFixture.h"

namespace zqtest {
namespace {

using namespace zq;

TEST(KXTaxTotals, ATaxIsAnExpenseAndANegativeTotalARefund) {
  struct Case {
    double federal, provincial, credits;
    double expense, refund;
  } cases[] = {{3000, 1500, 500, 4000, 0}, {100, 50, 400, 0, 250}, {100, 50, 150, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.credits);
    KXYear k(2025, {2}, {"E_IT"});
    k.Put("E_IT", 2, 700);
    TKXPersonRec* r = k.Rec(2);
    r->FederalTax = c.federal;
    r->ProvTax = c.provincial;
    r->CreditTotal = c.credits;
    k.e.RunTaxTotals();
    EXPECT_DOUBLE_EQ(k.In(kaPTax, 2), c.provincial);
    EXPECT_DOUBLE_EQ(k.In(kaPTxCr, 2), c.credits);
    EXPECT_DOUBLE_EQ(k.In(kaE1_IT_T1, 2), c.expense);
    EXPECT_DOUBLE_EQ(k.In(kaE1, 2), c.expense);
    EXPECT_DOUBLE_EQ(k.In(kaI1_RFND, 2), c.refund);
    EXPECT_DOUBLE_EQ(k.In(kaI1_RFND_TR, 2), c.refund);
    EXPECT_DOUBLE_EQ(k.In(kaI1, 2), c.refund);
    if (c.refund > 0) {
      EXPECT_DOUBLE_EQ(k.In(kaE1_IT_T1_F, 2), 0);
    } else {
      EXPECT_DOUBLE_EQ(k.In(kaE1_IT_T1_F, 2), c.federal);
      EXPECT_DOUBLE_EQ(k.In(kaE1_IT, 2), 700 + c.expense);
      EXPECT_DOUBLE_EQ(k.In(kaE1ITFULL, 2), 700 + c.expense);
    }
  }
}

TEST(KXTaxTotals, TheFirstYearProratesOnlyTheProratedIncomesTax) {
  // A plan starting in July: half of the prorated part; the non-prorated share whole, less the
  // part of entry -8997.
  KXYear k(2024, {2});
  TCurDateGuard date(std::int32_t(EncodeDate(2024, 7, 1)));
  TKXPersonRec* r = k.Rec(2);
  r->FederalTax = 1200;
  r->NonProratedIncomeShare = 0.5;
  r->Entry8997Share = 0.25;
  k.e.RunTaxTotals();
  EXPECT_DOUBLE_EQ(k.In(kaE1_IT_T1, 2), 600 * 6 / 12.0 + 0.25 * 1200);
  EXPECT_DOUBLE_EQ(k.In(kaE1ITFULL, 2), 1200);
}

TEST(KXTaxTotals, APersonTaxedAbroadPaysNoCanadianTax) {
  KXYear k(2025, {2}, {"854", "850"});
  TParticipant* paul = k.fx.Paul;
  paul->ApplyInternationalTaxes = true;
  paul->SetIntrnlTaxRateFed(ITAX_Regular, 20);
  paul->SetIntrnlTaxRateProv(ITAX_Regular, 10);
  paul->SetIntrnlTaxRateFed(ITAX_Interest, 30);
  paul->SetIntrnlTaxRateFed(ITAX_CGInclusionRate, 50);
  paul->SetIntrnlTaxRateFed(ITAX_CGTaxRate, 40);
  k.Put("854", 2, 10000);
  TKXPersonRec* r = k.Rec(2);
  r->FederalTax = 9999;  // the Canadian taxes are replaced
  r->ProvTax = 8888;
  r->CreditTotal = 777;
  r->EmploymentIncome = 50000;
  r->InterestIncome = 1000;
  r->CapitalGainsNonReg = 2000;
  k.e.RunTaxTotals();
  // Federal: 20 % of 40,000, 30 % of the interest, 40 % of the 1,000 included; provincial: 10 %
  // of the whole 50,000.
  EXPECT_DOUBLE_EQ(r->FederalTax, 8000 + 300 + 400);
  EXPECT_DOUBLE_EQ(r->ProvTax, 5000);
  EXPECT_DOUBLE_EQ(r->CreditTotal, 0);
  EXPECT_DOUBLE_EQ(k.In(kaE1_IT_T1, 2), 13700);
  EXPECT_DOUBLE_EQ(paul->GetIntrnlTaxIncome(ITAX_Regular), 50000);
  EXPECT_FALSE(paul->WriteT1Taxes);
  // A person whose income taxes are not applied pays none.
  KXYear n(2025, {2});
  n.fx.Paul->DoNotApplyIncomeTaxes = true;
  n.Rec(2)->FederalTax = 9999;
  n.e.RunTaxTotals();
  EXPECT_DOUBLE_EQ(n.In(kaE1_IT_T1, 2), 0);
  EXPECT_DOUBLE_EQ(n.In(kaPTax, 2), 0);
}

TEST(KXTaxTotals, TheTaxOnASplitPensionMovesToTheGiver) {
  for (std::int32_t taxOpt : {0x80, 0}) {
    SCOPED_TRACE(taxOpt);
    KXYear k;
    k.info.TaxOpt = taxOpt;
    TKXPersonRec* paul = k.Rec(2);
    TKXPersonRec* mary = k.Rec(3);
    paul->SplitPensionTransfer = -10000;
    paul->FederalTax = 8000;
    mary->SplitPensionTransfer = 10000;
    mary->TotalIncome = 40000;
    mary->FederalTax = 4000;
    mary->ProvTax = 2000;
    mary->CreditTotal = 1000;
    k.e.RunTaxTotals();
    // A quarter of Mary's income is Paul's pension: a quarter of her 5,000 is his.
    const double moved = taxOpt ? 1250 : 0;
    EXPECT_DOUBLE_EQ(k.Val("E1_IT_ITSP", 2), moved);
    EXPECT_DOUBLE_EQ(k.In(kaE1_IT, 2), 8000 + moved);
    EXPECT_DOUBLE_EQ(k.In(kaE1, 2), 8000 + moved);
    EXPECT_DOUBLE_EQ(k.In(kaE1_IT, 3), 5000 - moved);
    EXPECT_DOUBLE_EQ(k.In(kaE1_IT_T1, 3), 5000 - moved);
    EXPECT_DOUBLE_EQ(k.In(kaE1, 3), 5000 - moved);
  }
}

TEST(KXTaxTotals, AYearComputedAgainKeepsNoEarlierSplitTax) {
  KXYear k;
  k.Put("E1_IT_ITSP", 2, 1250);  // from an earlier computation with a split
  k.Rec(2)->FederalTax = 8000;
  k.e.RunTaxTotals();
  EXPECT_DOUBLE_EQ(k.Val("E1_IT_ITSP", 2), 0);
  EXPECT_DOUBLE_EQ(k.In(kaE1_IT, 2), 8000);
}

}  // namespace
}  // namespace zqtest
