// Cash settlement of the Canadian engine: the year's cash into or out of the person's portfolio
// (a sale's gain taxed next year), the credit limit, the guaranteed-withdrawal deposits held to
// the cash, interest on a negative value, the all-cash lifestyle expense, inheritances at their
// cost base, the joint portfolio, and the estate after the year-end postings of a dying person.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnLSExp.h"
#include "items/plans/ZQFnGMWP.h"
#include "items/plans/ZQFnPortfolio.h"
#include "platform/ZQDateTime.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "tests/common/ChartFixture.h"
#include "tests/items/plans/AccountTestUtil.h"
#include "tests/projection/personal/KXYearFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// The year 2025 of Paul (and Mary), Paul's projected account of Value at cost Cost as his cash
// portfolio, its ownership child holding a pay of the year.
struct CashYear : KXYear {
  TPortfolio* pf = nullptr;
  explicit CashYear(std::initializer_list<std::int32_t> Persons = {2}) : KXYear(2025, Persons, {"A", "FA"}) {
    AddProjectedAccountEntries(*fx.Chart);
  }
  TPortfolio* Account(double Value, double Cost, std::int32_t Person = 2) {
    TParticipant* owner = md().GetParticipantByID(Person);
    pf = LoadedAccount(fx, 2240, owner, {2025});
    pf->fValue = Value;
    pf->ACBValue = Cost;
    pf->CURHOLD = "";
    pf->InitShares();
    B().Portfolios.AddObject(std::to_string(Person), pf);
    TKXPersonRec* r = Rec(Person);
    r->PortfolioItem = pf;
    r->AllocPortfolio = pf;
    r->PortfolioGrowthBase = Value;
    return pf;
  }
  void Cash(std::int32_t Person, double Income, double Expenses) {
    PutIn(kaI1, Person, Income);
    PutIn(kaE1, Person, Expenses);
  }
  double Next(const char* Account, std::int32_t Person) { return KXPlan::Val(Account, Year + 1, Person); }
};

TEST(KXCash, TheYearsCashGoesIntoOrOutOfThePortfolio) {
  // 10,000 held at a cost of 4,000: a shortfall sells shares and the gain is taxed next year; a
  // surplus buys shares at their cost.
  struct Case {
    double income, expenses;
    double value, gain, costLeft;
  } cases[] = {{1000, 6000, 5000, 3000, 2000}, {7000, 2000, 15000, 0, 9000}, {3000, 3000, 10000, 0, 4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expenses);
    CashYear k;
    k.Account(10000, 4000);
    k.Put("A", 2, 2500);
    k.Put("FA", 2, 700);
    k.Bind();
    k.Cash(2, c.income, c.expenses);
    k.e.RunCashSettlement();
    EXPECT_DOUBLE_EQ(k.In(kaCF, 2), c.income - c.expenses);
    EXPECT_DOUBLE_EQ(k.Rec(2)->PortfolioGrowthBase, c.value);
    EXPECT_NEAR(k.Next("TI1_CGPR", 2), c.gain, 1e-6);
    EXPECT_DOUBLE_EQ(k.In(kaPF2321, 2), c.value);
    EXPECT_DOUBLE_EQ(k.pf->Ownership->PayByYear(2025)->NomVal(), c.value);
    EXPECT_DOUBLE_EQ(k.Val(std::to_string(k.pf->Ownership->Entry()->EntryID), 2), c.value);
    EXPECT_DOUBLE_EQ(k.In(kaA1, 2), 2500 + c.value);
    EXPECT_DOUBLE_EQ(k.In(kaFA1, 2), 700 + c.value);
    EXPECT_DOUBLE_EQ(k.In(kaNW, 2), 2500 + c.value);
    EXPECT_NEAR(k.Val("PT_ACBALL", 2), c.costLeft, 1e-6);
  }
}

TEST(KXCash, AValueBelowTheCreditLimitSplitsIntoTheLimitAndTheExcess) {
  struct Case {
    double value, limit;
    double withinLimit, beyondLimit;
  } cases[] = {{-8000, 5000, -5000, -3000}, {-3000, 5000, -3000, 0}, {-5000, 5000, -5000, 0},
               {-8000, 0, -8000, 0},        {2000, 5000, 2000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " " << c.limit);
    CashYear k;
    k.Put("A", 2, 1000);
    k.Bind();
    k.Rec(2)->PortfolioGrowthBase = c.value;
    k.Rec(2)->CreditLimitShare = c.limit;
    k.e.RunCashSettlement();
    EXPECT_DOUBLE_EQ(k.In(kaFA1MBA, 2), c.withinLimit);
    EXPECT_DOUBLE_EQ(k.In(kaFA1MBAL, 2), c.beyondLimit);
    const double debt = c.value < 0 ? -c.value : 0;
    for (TKXAcc s : {kaL, kaL_PF, kaLPF}) EXPECT_DOUBLE_EQ(k.In(s, 2), debt);
    EXPECT_DOUBLE_EQ(k.In(kaA1, 2), 1000 + (c.value > 0 ? c.value : 0));
    EXPECT_DOUBLE_EQ(k.In(kaNW, 2), k.In(kaA1, 2) - debt);
  }
}

TEST(KXCash, GuaranteedDepositsNeverExceedTheCash) {
  // 3,000 in the account and a surplus of 2,000: at most 5,000 goes into the product.
  struct Case {
    double deposits, kept, value;
  } cases[] = {{10000, 5000, 0}, {4000, 4000, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deposits);
    CashYear k;
    TPortfolio* pf = k.Account(3000, 3000);
    TFinItem* product = k.fx.NewItem(2250, pf);
    product->ItemOwners = std::make_unique<TItemOwners>();
    product->ItemOwners->AddShare(k.fx.Paul, 2);
    for (const auto& e : k.fx.Entry(2250)->Children) k.fx.NewItem(e.get(), product);
    product->DecodeSpecProps();
    product->AfterLoaded();
    auto* g = ItemAs<TGMWP>(product);
    ASSERT_NE(g->Deposits, nullptr);
    k.fx.AddPay(g->Deposits, 2025, c.deposits, {{k.fx.Paul, 100}});
    k.Cash(2, 2000, 0);
    k.e.RunCashSettlement();
    EXPECT_NEAR(pf->GMWPDeposits(2025, 2), c.kept, 1e-6);
    EXPECT_NEAR(k.Rec(2)->PortfolioGrowthBase, c.value, 1e-6);
  }
}

TEST(KXCash, InterestIsChargedOnANegativeValueWhenTheAccountAsksForIt) {
  // The account asks for it, or its allocation is a bank's while the account is not one.
  struct Case {
    double value;
    bool charge, bankAllocation, bankingAccount;
    double interest;
  } cases[] = {{-20000, true, false, false, 1200}, {-20000, false, false, false, 0},
               {5000, true, false, false, 0},      {-20000, false, true, false, 1200},
               {-20000, false, true, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " " << c.charge << c.bankAllocation << c.bankingAccount);
    CashYear k;
    TPortfolio* pf = k.Account(c.value, 0);
    ASSERT_NE(pf->ChargedInterest, nullptr);
    pf->ChargeInterest = c.charge;
    pf->ChargeInterestPercent = 6;
    pf->IsBankingAccount = c.bankingAccount;
    if (c.bankAllocation) {
      pf->PA = std::make_unique<TPortAllocation>();
      pf->PA->AllocType = PAT_Bnk;
    }
    k.e.RunCashSettlement();
    EXPECT_DOUBLE_EQ(k.In(kaE1, 2), c.interest);
    EXPECT_DOUBLE_EQ(k.Rec(2)->PortfolioGrowthBase, c.value - c.interest);
    const TPay* pay = pf->ChargedInterest->PayByYear(2025);
    if (c.interest > 0 || c.value > 0) {
      ASSERT_NE(pay, nullptr);
      EXPECT_DOUBLE_EQ(pay->NomVal(), c.interest);
      EXPECT_DOUBLE_EQ(pay->ShareVal(2), 100);
    } else {
      EXPECT_EQ(pay, nullptr);
    }
  }
}

TEST(KXCash, TheAllCashExpenseSpendsTheSpareCashUntilANeedAnalysisYear) {
  // A surplus of 8,000, of which 4,000 comes from a sale and 1,000 is the non-registered
  // portion: 3,000 is spent and the portion is an expense; the sale's 4,000 goes into the
  // portfolio. From the year of a disability analysis on nothing is spent and the portion comes
  // out of the portfolio again.
  struct Case {
    std::int32_t needYear;
    double spent, expenses, portfolio;
  } cases[] = {{0, 3000, 2000 + 3000 + 1000, 4000}, {2030, 3000, 6000, 4000}, {2025, 0, 2000, 8000 - 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.needYear);
    CashYear k;
    AddPersonalEntries(*k.fx.Chart);
    TFinItem* ls = k.fx.NewItem(personal::kLSExp);
    ls->ItemOwners = std::make_unique<TItemOwners>();
    ls->ItemOwners->AddShare(k.fx.Paul, kOwnerFlagOwner);
    TFinItem* part = k.fx.NewItem(9671, ls);
    k.fx.AddPay(ls, 2025, 0, {{k.fx.Paul, 100}})->SetProps("-1");
    k.fx.AddPay(part, 2025, 500, {{k.fx.Paul, 100}});
    k.e.LSExpenses = std::make_unique<TPersonItems>(k.fx.Model.get());
    k.e.LSExpenses->Load(TLSExp::ClassInfo());
    k.e.SpendAllCashArg = true;
    k.Rec(2)->DisabilityNeedYear = c.needYear;
    k.Cash(2, 10000, 2000);
    k.Put("I1_SALES", 2, 4000);
    k.Put("NR_PT", 2, 1000);
    k.e.RunTaxTotals();  // the cash preparations of the year
    k.PutIn(kaI1, 2, 10000);
    k.PutIn(kaE1, 2, 2000);
    EXPECT_EQ(k.Rec(2)->HasNonRegPortion, c.needYear != 2025);
    EXPECT_DOUBLE_EQ(k.Rec(2)->NonRegPortion, c.needYear == 2025 ? 1000 : 0);
    k.e.RunCashSettlement();
    EXPECT_DOUBLE_EQ(k.Val("E1_LS_GN", 2), c.spent);
    EXPECT_DOUBLE_EQ(k.Val("9671", 2), 500 + c.spent);
    EXPECT_DOUBLE_EQ(k.In(kaE1, 2), c.expenses);
    EXPECT_DOUBLE_EQ(k.Val("E1_PT", 2), c.needYear == 2025 ? 0 : 1000);
    EXPECT_DOUBLE_EQ(k.Rec(2)->PortfolioGrowthBase, c.portfolio);
  }
}

TEST(KXCash, AnInheritanceEntersThePortfolioAtItsCostBase) {
  CashYear k;
  k.Account(10000, 4000);
  TKXPersonRec* r = k.Rec(2);
  r->InheritedAmount = 10000;
  r->InheritedACB = 6000;
  k.Put("NR_PT", 2, 2000);
  k.Cash(2, 10000, 0);  // the inheritance is the year's income
  k.e.RunTaxTotals();
  k.Cash(2, 10000, 0);
  k.e.RunCashSettlement();
  // 8,000 enters at 8,000 x 6,000 / 10,000; the non-registered portion of 2,000 leaves.
  EXPECT_DOUBLE_EQ(r->InheritedToPortfolio, 8000);
  EXPECT_DOUBLE_EQ(r->PortfolioGrowthBase, 10000 - 2000);
  EXPECT_NEAR(k.Val("PT_ACBALL", 2), 4000 + 4800, 1e-6);
  EXPECT_DOUBLE_EQ(k.Next("TI1_CGPR", 2), 0);
}

TEST(KXCash, TheJointPortfolioSharesItsGainBetweenThePrincipals) {
  // A joint account of 20,000 at a cost of 8,000 held half each; each principal is 2,000 short.
  CashYear k({2, 3});
  AddAccountEntries(*k.fx.Chart);
  TPortfolio* joint = LoadedAccount(k.fx, 6213, k.fx.Paul, {2025});
  joint->fValue = 20000;
  joint->ACBValue = 8000;
  joint->CURHOLD = "";
  joint->InitShares();
  TPay* pay = joint->GetOwnership()->PayByYear(2025);
  pay->Clear();
  pay->SetNomVal(20000);
  pay->AddShare(k.fx.Paul, 50);
  pay->AddShare(k.fx.Mary, 50);
  k.e.JointPortfolio = joint;
  k.e.JointPortfolioPay = pay;
  for (std::int32_t id : {2, 3}) {
    k.Rec(id)->JointPortfolio = joint;
    k.Rec(id)->AllocPortfolio = joint;
    k.Cash(id, 0, 2000);
  }
  k.e.RunCashSettlement();
  EXPECT_DOUBLE_EQ(pay->NomVal(), 16000);
  for (std::int32_t id : {2, 3}) {
    SCOPED_TRACE(id);
    // 4,000 sold at a cost of 1,600: half the gain each.
    EXPECT_NEAR(k.Next("TI1_CGPR", id), 1200, 1e-6);
    EXPECT_DOUBLE_EQ(k.Rec(id)->PortfolioGrowthBase, 8000);
    EXPECT_DOUBLE_EQ(k.In(kaPF2321, id), 8000);
    EXPECT_NEAR(k.Val("PT_ACBALL", id), 3200, 1e-6);
  }
  EXPECT_FALSE(joint->SpecProps().Values("ACBDtl2025").empty());
}

TEST(KXCash, TheEstateOfADyingPersonFollowsTheirYearEndPostings) {
  CashYear k({2, 3});
  k.fx.Paul->LifeExp = EncodeDate(2025, 6, 1);
  k.Rec(2)->PortfolioGrowthBase = 4000;
  std::vector<std::string> seen;
  k.e.RunCashSettlement([&](TKXEngine& e, TKXPass Pass) {
    if (Pass != kxpEstate) return false;
    seen.push_back(std::to_string(e.CurPersonID) + " " + std::to_string(int(e.CurPartyValueIn(e.AD(kaA1)))) + " " +
                   std::to_string(e.AD(kaA1)->Find(3) != nullptr));
    return true;
  });
  // Paul's estate runs once, with his own postings made and Mary's not yet.
  EXPECT_EQ(seen, std::vector<std::string>{"2 4000 0"});
}

}  // namespace
}  // namespace zqtest
