// The full account's yearly projection and the returns of a year: the opening cap, the order of
// accounts that transfer into each other, liquidation, the exit year (restored when a run fails),
// returns-only mode, the taxable income split by region, the order of the returns an automatic
// withdrawal takes, proration of a first year, and the 2024 gains before the rate change.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "foundation/QvCrypt.h"
#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnAnnuity.h"
#include "items/loans/ZQFnLoans.h"
#include "items/plans/ZQFnDBP.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/ZQFnPortfolioX_TestUtil.h"

namespace {

using namespace zq;
using zqtest::kFxBank4;
using zqtest::kFxBasic;

class FullProjection : public ::testing::Test, public zqtest::FullAccountTest {
protected:
  TPortfolioX* Since2020(std::initializer_list<int> Years, const char* Props, double Value = 10000,
                         TParticipant* Owner = nullptr) {
    return Account(Owner ? Owner : fx.Paul, EncodeDate(2020, 1, 1), EncodeDate(2030, 12, 31), Years, Props, Value);
  }
};

TEST_F(FullProjection, AnOpeningValueAboveTheLimitIsCut) {
  TPortfolioX* a = Since2020({2024, 2025}, kFxBank4, 5e12);
  a->Rate = 0;
  a->ApplyRate();
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2024), 999999999999.0);
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2025), 999999999999.0);
}

TEST_F(FullProjection, AnAccountThatReceivesTransfersComesAfterItsSource) {
  TPortfolioX* b = Since2020({2024}, kFxBank4);
  TPortfolioX* a = Since2020({2024}, kFxBank4);
  TPortfolioX* c = Since2020({2024}, kFxBank4);
  b->RateRec.TransIID = a->ItemID();
  EXPECT_EQ(TPortfolioX::YearOrder({b, a, c}), (std::vector<TPortfolioX*>{a, b, c}));
  EXPECT_EQ(TPortfolioX::YearOrder({a, b, c}), (std::vector<TPortfolioX*>{a, b, c})) << "already in order";
  // The whole set is projected by any of its accounts, the source first, every year.
  b->SpecProps().SetValue("TransInIID", std::to_string(a->ItemID()));
  b->ApplyRate();
  EXPECT_NEAR(Nom(a->Ownership, 2024), 10400, 1e-6);
  EXPECT_NEAR(Nom(c->Ownership, 2024), 10400, 1e-6);
}

TEST_F(FullProjection, ATransferBetweenAccountsIsCutToWhatTheSourceHolds) {
  struct Case {
    double asked, moved;
  } cases[] = {{3000, 3000}, {20000, 10400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    zqtest::PlanFixture& f = fx;
    TPortfolioX* b = Since2020({2024}, kFxBank4);
    TPortfolioX* a = Since2020({2024}, kFxBank4);
    b->SpecProps().SetValue("TransInIID", std::to_string(a->ItemID()));
    TPay* t = f.AddPay(b->TransIn, 2024, c.asked, {{f.Paul, 100}});
    t->Get(0)->Props = std::to_string(a->ItemID()) + ",1";
    b->ApplyRate();
    EXPECT_NEAR(Nom(a->Ownership, 2024), 10400 - c.moved, 1e-6);
    EXPECT_NEAR(Nom(b->Ownership, 2024), 10400 + c.moved, 1e-6);
    EXPECT_NEAR(t->NomVal(), c.moved, 1e-6);
    // Each case's accounts leave the set for the next case.
    a->SetisExclude(true);
    b->SetisExclude(true);
  }
}

TEST_F(FullProjection, ALiquidatedAccountEndsTheYearAtZero) {
  TPortfolioX* a = Since2020({2024, 2025, 2026}, kFxBasic);
  a->LiquidateInYear = 2025;
  a->ApplyRate();
  const double before = Nom(a->Ownership, 2024);
  EXPECT_GT(before, 10000);
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2025), 0);
  EXPECT_GT(Nom(a->Withdraw, 2025), before) << "the whole value, with the year's returns";
  EXPECT_GT(Nom(a->Holdings, 2025), 0) << "the gain of the sale";
  EXPECT_DOUBLE_EQ(Nom(a->ACB, 2025), 0) << "nothing left at cost";
  // A second run gives the same.
  const double w = Nom(a->Withdraw, 2025), h = Nom(a->Holdings, 2025);
  a->ApplyRate();
  EXPECT_DOUBLE_EQ(Nom(a->Withdraw, 2025), w);
  EXPECT_DOUBLE_EQ(Nom(a->Holdings, 2025), h);
}

TEST_F(FullProjection, AnExitYearLeavesLaterYearsAndIsResetAlsoWhenTheRunFails) {
  TPortfolioX* a = Since2020({2024, 2025, 2026}, kFxBank4);
  a->Ownership->PayByYear(2026)->SetNomVal(777);
  a->ApplyRateWithExitYear(2025);
  EXPECT_NEAR(Nom(a->Ownership, 2025), 10816, 1e-6);
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2026), 777);
  EXPECT_EQ(a->ApplyRateExitYear, -1);

  // Reading the 2025 withdrawal fails midway.
  TPay* w = fx.AddPay(a->Withdraw, 2025, 100, {{fx.Paul, 100}});
  w->SetValRatedHandler([](bool, TPay*) -> double { throw std::runtime_error("no value"); });
  EXPECT_THROW(a->ApplyRateWithExitYear(2026), std::runtime_error);
  EXPECT_EQ(a->ApplyRateExitYear, -1);
  EXPECT_EQ(a->RateRec.itmsWD, nullptr) << "the run's lists are freed";
}

TEST_F(FullProjection, ReturnsOnlyModeKeepsTheOwnershipValues) {
  TPortfolioX* a = Since2020({2024, 2025}, kFxBank4);
  a->Ownership->PayByYear(2024)->SetNomVal(111);
  a->Ownership->PayByYear(2025)->SetNomVal(222);
  a->CalcJustReturns = true;
  a->ApplyRate();
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2024), 111);
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2025), 222);
  EXPECT_GT(Nom(a->Interest, 2025), 0) << "the returns are still worked out";
}

TEST_F(FullProjection, ABankAllocationIsAllCanadianInterest) {
  TPortfolioX* a = Since2020({2024}, kFxBank4);
  a->ApplyRate();
  EXPECT_NEAR(Nom(a->Interest, 2024), 400, 1e-6);
  EXPECT_NEAR(Nom(a->CAInterest, 2024), 400, 1e-6);
  EXPECT_DOUBLE_EQ(Nom(a->OtherInterest, 2024), 0);
  EXPECT_DOUBLE_EQ(Nom(a->Dividends, 2024), 0);
  EXPECT_EQ(a->Interest->PayByYear(2024)->Props(), "400,0,400");
}

TEST_F(FullProjection, AFirstYearFromOctoberIsProratedByThreeMonths) {
  TPortfolioX* a = Since2020({2024, 2025}, kFxBank4);
  a->SetStatementDate(EncodeDate(2024, 10, 1));
  a->ApplyRate();
  EXPECT_NEAR(Nom(a->Interest, 2024), 400 * 3.0 / 12, 1e-6);
  EXPECT_NEAR(Nom(a->Ownership, 2024), 10100, 1e-6);
  EXPECT_NEAR(Nom(a->Interest, 2025), 10100 * 0.04, 1e-6) << "later years are whole";
  // A one-year account is prorated once.
  TPortfolioX* b = Account(fx.Paul, EncodeDate(2025, 4, 1), EncodeDate(2025, 9, 30), {2025}, kFxBank4);
  b->ApplyRate();
  EXPECT_NEAR(Nom(b->Interest, 2025), 400 * 6.0 / 12, 1e-6);
}

TEST_F(FullProjection, AutomaticWithdrawalsTakeTheReturnsInTheGivenOrder) {
  // Interest and dividends withdrawn: 400 of interest at 4 %. An automatic withdrawal the order
  // lets take the interest is covered by it; what is left of it is withdrawn on top.
  struct Case {
    const char* order;
    double autoWD;
    double withdrawn;  // the year's withdrawal
  } cases[] = {{"0", 250, 250}, {"", 250, 650}, {"3", 250, 650}, {"0", 1000, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("order \"") + c.order + "\", automatic " + std::to_string(c.autoWD));
    TPortfolioX* a = Since2020({2024}, kFxBank4);
    a->SpecProps().SetValue("WDRETIntDiv", "1");
    a->WDRETORD = c.order;
    a->ItemRETAUTOWD = true;
    fx.Paul->TaxVals = "0,0,0,0,0,0,1";  // the party's retirement withdrawals are automatic
    fx.AddPay(a->WithdrawAutoWD, 2024, c.autoWD, {{fx.Paul, 100}});
    a->ApplyRate();
    ASSERT_NE(a->Withdraw->PayByYear(2024), nullptr);
    EXPECT_EQ(a->Withdraw->PayByYear(2024)->Props(), "WDRate");
    EXPECT_NEAR(Nom(a->Withdraw, 2024), c.withdrawn, 1e-6);
  }
}

TEST_F(FullProjection, AnAutomaticWithdrawalBelowTheReturnOfCapitalComesAllFromIt) {
  // A detailed allocation of one fund paying 2 % interest and a 5 % return of capital.
  zqtest::SubClassesGuard subs;
  TAssetSubClass* fund = subs.Dtl(1001, 4, 2, 0, 0);
  fund->ROC = 5;
  const std::string ref = "4|0|0|" + IntToStr62(fund->UID, 0) + ":100";
  TPortfolioX* a = Since2020({2024}, kFxBank4);
  a->CURHOLD = ref;
  a->Ownership->PayByYear(2024)->SetProps(ref);
  a->SpecProps().SetValue("WDRETIntDiv", "1");
  a->SpecProps().SetValue("WDRETROC", "1");
  a->WDRETORD = "30";
  a->ItemRETAUTOWD = true;
  fx.Paul->TaxVals = "0,0,0,0,0,0,1";
  fx.AddPay(a->WithdrawAutoWD, 2024, 300, {{fx.Paul, 100}});
  a->ApplyRate();
  EXPECT_NEAR(Nom(a->Withdraw, 2024), 300, 1e-6) << "the 500 of capital returned covers it; no interest is taken";
  EXPECT_NEAR(Nom(a->Interest, 2024), 200, 1e-6) << "the interest is still taxed";
}

TEST_F(FullProjection, AYearWithoutReturnsWithdrawsNone) {
  TPortfolioX* a = Since2020({2024}, "5|0||0");
  a->SpecProps().SetValue("WDRETIntDiv", "1");
  a->ApplyRate();
  EXPECT_EQ(a->Withdraw->PayByYear(2024), nullptr);
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2024), 10000);
}

TEST_F(FullProjection, GainsOf2024BeforeTheRateChange) {
  // Half of the capital gains turn over in the year.
  const char* turning = "1|0|0|2,1,0,3,0,0,50";
  struct Case {
    const char* name;
    TDateTime today;
  } cases[] = {{"after 25 June", EncodeDate(2024, 7, 1)}, {"before it", EncodeDate(2024, 3, 1)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zq::TCurDateGuard today(std::int32_t(c.today));
    TPortfolioX* a = Since2020({2024, 2025}, turning);
    a->ApplyRate();
    const double cg50 = Nom(a->CG50, 2024), holdings = Nom(a->Holdings, 2024);
    // 3 % gains, half of them realised: 150, of which half came before the change. The gains of a
    // basic allocation are all turnover gains of the whole account, so nothing more stays.
    EXPECT_NEAR(cg50, 75, 1e-6);
    EXPECT_NEAR(holdings, 75, 1e-6);
    EXPECT_EQ(a->CG50->PayByYear(2024)->Props(), "") << "the personal product writes no props";
    EXPECT_DOUBLE_EQ(Nom(a->CG50, 2025), 0) << "2024 only";
  }
}

TEST_F(FullProjection, ALoanUnderTheAccountPaysInAndIsPaidFromIt) {
  zqtest::AddLoanEntries(*fx.Chart);
  TPortfolioX* a = Since2020({2024, 2025}, kFxBank4);
  auto* loan = ItemAs<TMortgage>(fx.NewItem(zqtest::loans::kMortgage, a));
  ASSERT_NE(loan, nullptr);
  for (const auto& ce : fx.Entry(zqtest::loans::kMortgage)->Children) fx.NewItem(ce.get(), loan);
  loan->AfterLoaded();
  fx.AddPay(loan->Income, 2024, 5000, {{fx.Paul, 100}});
  fx.AddPay(loan->Expense, 2025, 1000, {{fx.Paul, 100}});
  fx.AddPay(loan->Interest, 2025, 200, {{fx.Paul, 100}});
  a->ApplyRate();
  EXPECT_NEAR(Nom(a->Ownership, 2024), 15000 * 1.04, 1e-6) << "the proceeds earn from the start of the year";
  EXPECT_NEAR(Nom(a->Ownership, 2025), 15600 * 1.04 - 1200, 1e-6) << "the payments and the interest";
  loan->PayCash = true;
  a->ApplyRate();
  EXPECT_NEAR(Nom(a->Ownership, 2025), 15600 * 1.04, 1e-6) << "a loan paid in cash is not paid from the account";
}

TEST_F(FullProjection, ACommutedPensionArrivesAsATransferInOfItsYear) {
  TPortfolioX* a = Since2020({2024, 2025}, kFxBank4);
  ASSERT_NE(a->TransIn, nullptr);
  a->ApplyRate();  // no commuted pension in the plan
  EXPECT_EQ(a->TransIn->PayByYear(2024), nullptr);
  fx.AddEntry(1202, 192, 2);
  auto* commute = ItemAs<TDBPCommute>(fx.NewItem(1202));
  ASSERT_NE(commute, nullptr);
  commute->TransferDate = EncodeDate(2024, 6, 1);
  commute->PortID = a->ItemID();
  commute->PortValue = 8000;
  a->ApplyRate();
  const TPay* t = a->TransIn->PayByYear(2024);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->NomVal(), 8000);
  EXPECT_EQ(t->Props(), "DBPCommute");
  EXPECT_EQ(a->TransIn->PayByYear(2025), nullptr);
  // A value of 10 or less is no transfer: the pay goes again.
  commute->PortValue = 10;
  a->ApplyRate();
  EXPECT_EQ(a->TransIn->PayByYear(2024), nullptr);
  EXPECT_EQ(a->RateRec.itmsWD, nullptr) << "the run's lists are freed";
}

TEST_F(FullProjection, TheSuccessorKeepsTheAnnuitysPaymentsAfterTheOwnersDeath) {
  zqtest::AddAnnuityEntries(*fx.Chart);
  TPortfolioX* a = Account(fx.Paul, EncodeDate(2024, 1, 1), EncodeDate(2063, 12, 31), {2060, 2061, 2062}, kFxBank4);
  auto* an = ItemAs<TAnnuity>(fx.NewItem(zqtest::annuities::kAnnuity, a));
  ASSERT_NE(an, nullptr);
  for (const auto& ce : fx.Entry(zqtest::annuities::kAnnuity)->Children) fx.NewItem(ce.get(), an);
  an->AfterLoaded();
  for (int y : {2060, 2061, 2062}) fx.AddPay(an->Expense, y, 1000, {{fx.Paul, 100}});
  fx.AddPay(an->Interest, 2062, 100, {{fx.Paul, 100}});
  an->SuccPayType = SPT_Continue;
  a->CalcAccountTotals();
  EXPECT_EQ(a->TotalIncome->PayByYear(2060), nullptr) << "the owner's own year";
  EXPECT_DOUBLE_EQ(Nom(a->TotalIncome, 2061), 1000);
  EXPECT_DOUBLE_EQ(Nom(a->TotalIncome, 2062), 1100) << "payments and interest summed";
  an->SuccPayType = SPT_LumpSum;
  a->CalcAccountTotals();
  EXPECT_EQ(PayCount(a->TotalIncome), 0);
}

TEST_F(FullProjection, ClearingAutomaticWithdrawalsLeavesTheUsersOwn) {
  TPortfolioX* a = Since2020({2024, 2025}, kFxBank4);
  fx.AddPay(a->WithdrawAutoWD, 2024, 300, {{fx.Paul, 100}});
  fx.AddPay(a->WithdrawAutoWD, 2025, 300, {{fx.Paul, 100}});
  fx.AddPay(a->Withdraw, 2024, 500, {{fx.Paul, 100}});   // 200 of the user's and the automatic 300
  fx.AddPay(a->Withdraw, 2025, 300, {{fx.Paul, 100}});   // the automatic one only
  a->AutoWDList->PutVal(2024, 300);
  a->BeforeClearAutoWD();
  EXPECT_EQ(a->AutoWDList->Count(), 0);
  EXPECT_NEAR(Nom(a->Withdraw, 2024), 200, 1e-9);
  EXPECT_EQ(a->Withdraw->PayByYear(2025), nullptr);
  // An extra automatic withdrawal takes the pay's amount and payers.
  TPay extra(2026);
  extra.SetNomVal(900);
  extra.AddShare(fx.Mary, 100);
  a->SetAdditionalAutoWDPay(&extra);
  EXPECT_DOUBLE_EQ(Nom(a->WithdrawAutoWD, 2026), 900);
  EXPECT_DOUBLE_EQ(a->WithdrawAutoWD->PayByYear(2026)->ShareVal(fx.Mary), 100);
}

TEST_F(FullProjection, TheLargestWithdrawalWithinAnIncome) {
  TPortfolioX* a = Since2020({2024, 2025, 2026}, "1|0|0|0,0,0,8,0,0,0");
  a->ACBValue = 2000;  // most of the value is gain
  fx.Model->SetCGRATE(2025, 0.5);
  EXPECT_EQ(a->GetMaxWithdrawalsForOptimizedIncome(2025, 1, 5000), 0);
  const double all = a->GetMaxWithdrawalsForOptimizedIncome(2025, 1e9, 5000);
  EXPECT_DOUBLE_EQ(all, 5000) << "an income that is no limit";
  const double w = a->GetMaxWithdrawalsForOptimizedIncome(2025, 1000, 5000);
  EXPECT_GT(w, 0);
  EXPECT_LT(w, 5000);
  EXPECT_EQ(a->ApplyRateExitYear, -1);
  EXPECT_GT(Nom(a->Ownership, 2026), 10000) << "left fully projected";
}

TEST_F(FullProjection, LiquidationYearsAndTrustValues) {
  TPortfolioX* a = Since2020({2024}, kFxBank4);
  EXPECT_EQ(a->DefaultLiquidateYear(), 2060) << "Paul's life expectancy";
  a->Ownership->Pays()->Get(0)->AddShare(fx.Trust, 0);
  fx.Trust->fDeemDisp = EncodeDate(2071, 6, 30);
  EXPECT_EQ(a->DefaultLiquidateYear(), 2071);
  a->Ownership->ClearPays();
  EXPECT_EQ(a->DefaultLiquidateYear(), 2024) << "no ownership pay";
}

TEST(FullProjectionTrust, ATrustAccountsIncomeIsAttributedToTheSettlors) {
  zqtest::PlanFixture fx(PROD_GQ);
  zqtest::AddAccountEntries(*fx.Chart);
  zqtest::AddFullAccountEntries(*fx.Chart);
  auto* a = ItemAs<TPortfolioX>(zqtest::LoadedAccount(fx, zqtest::fullacc::kFullAccount, fx.Trust,
                                                       {2024, 2025}, "1|0|0|2,1,0,3,0,0,50"));
  a->fValue = 10000;
  a->CURHOLD = "1|0|0|2,1,0,3,0,0,50";
  for (TFinItem* c : {static_cast<TFinItem*>(a), a->Ownership}) {
    c->fdtStart = EncodeDate(2020, 1, 1);
    c->fdtEnd = EncodeDate(2030, 12, 31);
  }
  a->SetStatementDate(EncodeDate(2024, 1, 1));
  a->slTransferredFromList->AddShare(fx.Paul, 50);
  a->slTransferredFromList->AddShare(fx.Mary, 50);
  fx.Trust->fDeemDisp = EncodeDate(2040, 1, 1);  // no deemed disposition in these years
  // The account came out of the trust in 2025 with 5,000 at a cost of 4,000.
  a->IsTransferedFromTrust = true;
  fx.AddPay(a->TransferFromTrust, 2025, 5000, {{fx.Trust, 100}})->SetProps("4000");
  a->ApplyRate();
  using zqtest::FullAccountTest;
  for (TFinItem* c : {a->GQSettlorElig, a->GQSettlorOtherInc, a->GQSettlorCG}) {
    SCOPED_TRACE(c->Name());
    const TPay* p = c->PayByYear(2024);
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(p->ShareVal(fx.Paul), 50);
    EXPECT_DOUBLE_EQ(p->ShareVal(fx.Mary), 50);
    EXPECT_EQ(p->ShareVal(fx.Trust), 0);
  }
  EXPECT_DOUBLE_EQ(FullAccountTest::Nom(a->GQSettlorElig, 2024), FullAccountTest::Nom(a->Dividends, 2024));
  EXPECT_DOUBLE_EQ(FullAccountTest::Nom(a->GQSettlorOtherInc, 2024), FullAccountTest::Nom(a->Interest, 2024));
  EXPECT_DOUBLE_EQ(FullAccountTest::Nom(a->GQSettlorCG, 2024), FullAccountTest::Nom(a->Holdings, 2024));
  EXPECT_NE(a->GQSettlorIncome->PayByYear(2024), nullptr);
  EXPECT_EQ(a->TransferedFromTrustYear(), 2025);
  // The transfer from the trust is bought at its cost: beside the reinvested income and the gains
  // the turnover realised, the cost base grows by 4,000.
  const double grown = FullAccountTest::Nom(a->ACB, 2025) - FullAccountTest::Nom(a->ACB, 2024);
  EXPECT_NEAR(grown, 4000 + 0.03 * FullAccountTest::Nom(a->Ownership, 2024) + FullAccountTest::Nom(a->Holdings, 2025), 1e-6);
}

TEST_F(FullProjection, TotalsCopyTheOwnershipPaysAndTheCostBaseFollows) {
  TPortfolioX* a = Since2020({2024, 2025}, kFxBasic);
  a->ACBValue = 10000;
  a->ApplyRate();
  EXPECT_NEAR(Nom(a->TotalValue, 2025), Nom(a->Ownership, 2025), 1e-9);
  EXPECT_GE(Nom(a->ACB, 2025), 10000) << "reinvested returns add to the cost";
  EXPECT_LT(Nom(a->ACB, 2025), Nom(a->Ownership, 2025)) << "growth does not";
}

TEST_F(FullProjection, ATransferIntoAnAccountOfSeveralOwnersLeavesTheOwnersSplit) {
  // Paul's account is held half and half with Kid (not jointly, as heirs hold one); Kid pays
  // 10,000 into it in 2025.
  TPortfolioX* a = Since2020({2024, 2025, 2026}, kFxBank4);
  for (TPay* p : *a->Ownership->Pays()) {
    p->Clear();
    p->AddShare(fx.Paul, 50);
    p->AddShare(fx.Kid, 50);
  }
  fx.AddPay(a->TransIn, 2025, 10000, {{fx.Kid, 100}});
  auto split = [](const TPay* p) {
    std::string s;
    for (int i = 0; p && i < p->Count(); ++i)
      s += std::to_string(p->Get(i)->Party->ID) + ":" + std::to_string(p->Get(i)->Share) + " ";
    return s;
  };
  const std::string entered = split(a->Ownership->PayByYear(2025));
  a->ApplyRate();
  const double v2025 = Nom(a->Ownership, 2025), v2026 = Nom(a->Ownership, 2026);
  EXPECT_NEAR(v2025, 10816 + 10000, 1e-6) << "the transfer arrives at the end of the year";
  const std::string holdings = split(a->Holdings->PayByYear(2025));
  // The run leaves the owners' split as they entered it, so a second run starts where the first did.
  EXPECT_EQ(split(a->Ownership->PayByYear(2025)), entered);
  a->ApplyRate();
  EXPECT_EQ(split(a->Ownership->PayByYear(2025)), entered);
  EXPECT_EQ(split(a->Holdings->PayByYear(2025)), holdings);
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2025), v2025);
  EXPECT_DOUBLE_EQ(Nom(a->Ownership, 2026), v2026);
}

}  // namespace
