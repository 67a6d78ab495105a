// The policy over the years: the cost basis and the taxable part of dispositions, the rate of
// return, the death benefit's payment and the loans it repays, the cash value used up by
// withdrawals, and the copy a corporation's wind-up hands to a shareholder.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "foundation/ZQFnParty_Person.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/items/loans/PolicyFixture.h"

using namespace zq;

namespace zqtest {
namespace {

TEST(PolicyCostBasis, TaxableDispositionsAgainstTheBasis) {
  using Y = TInsurance::TACBYear;
  struct Case {
    const char* Name;
    std::vector<Y> Years;
    bool Exempt;
    const char* Tax;    // the tax list's text of the last year
    const char* Basis;  // the cost basis line of the last year, "" for none
  };
  const auto yr = [](std::int32_t Year, double ACB, double Adv, double Rep, double W) {
    Y y;
    y.Year = Year;
    y.HasACB = true;
    y.ACB = ACB;
    y.Advance = Adv;
    y.Repayment = Rep;
    y.Withdrawal = W;
    return y;
  };
  const Case cases[] = {
      // An advance of 40 with a basis of 100 and 70 of earlier loans: 40 - (100 - 70).
      {"advance", {yr(2030, 100, 70, 0, 0), yr(2031, 100, 40, 0, 0)}, false, "2031=10", "2031=0"},
      // Loans exceed the basis by 50: a repayment of 30 gives -30, of 80 -50.
      {"repay 30", {yr(2030, 100, 150, 0, 0), yr(2031, 100, 0, 30, 0)}, false, "2031=-30", "2031=0"},
      {"repay 80", {yr(2030, 100, 150, 0, 0), yr(2031, 100, 0, 80, 0)}, false, "2031=-50", "2031=30"},
      // An advance and a repayment in one year: the repayment's amount.
      {"both", {yr(2030, 100, 150, 0, 0), yr(2031, 100, 40, 30, 0)}, false, "2031=-30", "2031=0"},
      // A withdrawal within the basis.
      {"withdrawal", {yr(2030, 1000, 0, 0, 500)}, false, "2030=-500", "2030=500"},
      // An exempt policy's loans are never taxed.
      {"exempt", {yr(2030, 100, 70, 0, 0), yr(2031, 100, 40, 0, 0)}, true, "", "2031=0"},
      // Loans above the basis leave a basis of 0; a withdrawal of the whole basis is not taxed.
      {"used up", {yr(2030, 100, 0, 0, 100)}, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TStringList cl, tl;
    TInsurance::ACBValues(c.Years, c.Exempt, 0, false, &cl, &tl);
    std::string lastTax, lastBasis;
    const std::string year = std::to_string(c.Years.back().Year);
    for (int i = 0; i < tl.Count(); ++i)
      if (tl.Names(i) == year) lastTax = tl.Strings(i);
    for (int i = 0; i < cl.Count(); ++i)
      if (cl.Names(i) == year) lastBasis = cl.Strings(i);
    EXPECT_EQ(lastTax, c.Tax);
    EXPECT_EQ(lastBasis, c.Basis);
  }
  // Without a basis child the premiums less the default cost build it.
  Y a;
  a.Year = 2030;
  a.Premium = 1500;
  Y b = a;
  b.Year = 2031;
  b.Withdrawal = 3000;
  TStringList cl, tl;
  TInsurance::ACBValues({a, b}, false, 500, false, &cl, &tl);
  EXPECT_EQ(cl.Values("2030"), "1000");
  EXPECT_EQ(tl.Values("2031"), "1000");  // 3,000 out of a basis of 2,000
}

TEST(PolicyRateOfReturn, BisectionBetweenMinusOneAndTen) {
  // 1,000 a year for 10 years at the start of each year grows to 1,000 x 1.05 x (1.05^10 - 1)
  // / 0.05 at 5 %.
  std::vector<double> prem(10, 1000);
  const double target = 1000 * 1.05 * (std::pow(1.05, 10) - 1) / 0.05;
  EXPECT_NEAR(TInsurance::SolveIRR(prem, target, true), 5, 0.01);
  // Premiums at 0 % already above the benefit: a negative rate.
  const double r = TInsurance::SolveIRR(prem, 8000, true);
  EXPECT_LT(r, 0);
  EXPECT_GT(r, -100);
  // At the end of each year a single premium earns nothing in its year.
  EXPECT_NEAR(TInsurance::SolveIRR({1000}, 1000, false), 0, 1e-9);
  // Out of reach within 1,000 rounds: 0.
  EXPECT_EQ(TInsurance::SolveIRR({1}, 1e300, true), 0);
  EXPECT_EQ(TInsurance::SolveIRR({}, 100, true), 0);
}

class PolicyProjection : public PolicyTest {
protected:
  PolicyProjection() { AddPolicyProjectionEntries(*fx.Chart); }
  // The estate as a party of the plan, as the beneficiary lists name it.
  TParticipant* Estate() {
    auto e = std::make_unique<TParticipant>();
    e->ID = -2;
    e->fBirthday = EncodeDate(1900, 1, 1);
    e->LifeExp = EncodeDate(2200, 1, 1);
    TParticipant* raw = e.get();
    fx.Model->Participants.Add(std::move(e));
    return raw;
  }
  static void Premiums(TInsurance* P, double Val) {
    for (int y = 2024; y <= 2060; ++y) P->Expense->PayByYearEx(y)->SetNomVal(Val);
    for (TPay* p : *P->Expense->Pays()) p->SetEnabled(true);
  }
};

TEST_F(PolicyProjection, TheEstateIsPaidInTheDeathYearAndOthersInThePayoutYear) {
  TInsurance* p = NewPolicy(200000, {policies::kBeneficiaries});
  ASSERT_NE(p->Beneficiaries, nullptr);
  TParticipant* estate = Estate();
  fx.Paul->LifeExp = EncodeDate(2040, 5, 1);
  Insure(p, {{fx.Paul, {{estate, 50}, {fx.Kid, 50}}}});
  Premiums(p, 1000);
  p->ApplyRate();
  EXPECT_EQ(YearOf(p->dtEnd()), 2040);
  const TPay* toEstate = p->Beneficiaries->PayByYear(2040);
  ASSERT_NE(toEstate, nullptr);
  EXPECT_NEAR(toEstate->PartyNomVal(fx.Paul->ID), 100000, 1e-6);
  const TPay* toKid = p->Benefits->PayByYear(2041);  // a personal policy pays the year after
  ASSERT_NE(toKid, nullptr);
  EXPECT_NEAR(toKid->PartyNomVal(fx.Kid->ID), 100000, 1e-6);
  EXPECT_EQ(p->Benefits->PayByYear(2040), nullptr);

  // Premiums that stop before the death pay nothing.
  for (TPay* pay : *p->Expense->Pays())
    if (pay->Year() >= 2039) pay->SetEnabled(false);
  p->dtUserEnd = EncodeDate(2038, 12, 31);
  p->ApplyRate();
  EXPECT_EQ(p->Benefits->PayByYear(2041), nullptr);
  EXPECT_EQ(p->Beneficiaries->PayByYear(2040), nullptr);
}

TEST_F(PolicyProjection, ThePolicyLoanIsRepaidFromTheBenefitFirst) {
  TInsurance* p = NewPolicy(60000, {policies::kCashVal});
  fx.Paul->LifeExp = EncodeDate(2040, 5, 1);
  Insure(p, {{fx.Paul, {{fx.Kid, 100}}}});
  Premiums(p, 1000);
  for (int y = 2024; y <= 2060; ++y) fx.AddPay(p->CashVal, y, 40000);
  auto* loan = NewPolicyLoan<TInsPLoan>(p, policies::kPolicyLoan, {{"BAL", "30000"}});
  ASSERT_NE(loan->CoverAmount, nullptr);
  ASSERT_EQ(p->PLoan, loan);
  p->ApplyRate();
  const TPay* cover = loan->CoverAmount->PayByYear(2040);
  ASSERT_NE(cover, nullptr);
  EXPECT_NEAR(cover->NomVal(), 30000, 1e-6);
  const TPay* net = p->Benefits->PayByYear(2041);
  ASSERT_NE(net, nullptr);
  EXPECT_NEAR(net->NomVal(), 30000, 1e-6);
  EXPECT_NEAR(p->GerLiabilities(EncodeDate(2030, 6, 1)), 30000, 1e-6);
}

TEST_F(PolicyProjection, ABenefitCapFreezesTheBenefitAtAPay) {
  TInsurance* p = NewPolicy(100000, {policies::kBenefVal});
  Insure(p, {{fx.Paul, {{fx.Kid, 100}}}});
  Premiums(p, 1000);
  p->SpecProps().SetValue("BENTYPE", "1");  // a multiple of an income that grows
  p->SpecProps().SetValue("BENMULT", "1");
  for (int y = 2024; y <= 2060; ++y) p->ylEmpIncome->PutVal(y, 1000 * (y - 2023));
  for (int y = 2024; y <= 2060; ++y) fx.AddPay(p->BenefVal, y, 0);
  p->BenefVal->SpecProps().SetValue("MAXTYPE", "2");
  p->BenefVal->SpecProps().SetValue("MAXVAL2", "10");
  p->ApplyRate();
  const TPaysList& pays = *p->BenefVal->Pays();
  ASSERT_GT(pays.Count(), 12);
  EXPECT_DOUBLE_EQ(pays.Get(9)->NomVal(), 10000);
  EXPECT_DOUBLE_EQ(pays.Get(10)->NomVal(), 10000);  // the 11th pay on: the 10th pay's value
  EXPECT_DOUBLE_EQ(pays.Get(pays.Count() - 1)->NomVal(), 10000);
  EXPECT_TRUE(pays.Get(10)->Node());
  EXPECT_FALSE(pays.Get(11)->Node());
}

TEST_F(PolicyProjection, WithdrawalsThatExhaustTheCashValueEndThePremiums) {
  TInsurance* p = NewPolicy(100000, {policies::kCashVal, policies::kCSVRedemp, policies::kCSVPayment});
  Insure(p, {{fx.Paul, {{fx.Kid, 100}}}});
  Premiums(p, 1000);
  p->SpecProps().SetValue("CSVCANCEL", "1");
  for (int y = 2024; y <= 2060; ++y) fx.AddPay(p->CashVal, y, 50000);
  auto* loan = NewPolicyLoan<TInsPLoan>(p, policies::kPolicyLoan, {{"BAL", "0"}});
  for (int y = 2031; y <= 2036; ++y) fx.AddPay(p->CSVRedemp, y, 10000);
  p->ApplyRate();
  EXPECT_EQ(p->Expense->dtEnd(), EncodeDate(2035, 12, 31));
  EXPECT_TRUE(p->Endlocked);
  EXPECT_EQ(loan->CancelYear, 2034);
  // What is paid out never exceeds the cash value.
  double paid = 0;
  for (const TPay* c : *p->CSVPayment->Pays()) paid += c->NomVal();
  EXPECT_NEAR(paid, 50000, 1e-6);
  EXPECT_NEAR(p->CSVPayment->PayByYear(2035)->NomVal(), 10000, 1e-6);
  EXPECT_NEAR(p->CSVRedemp->PayByYear(2036)->NomVal(), 0, 1e-6);  // nothing is left to ask for
}

TEST_F(PolicyProjection, PanelsAndTheFirstSchedulesOfANewPolicy) {
  TInsurance* p = NewPolicy(100000, {policies::kCashVal, policies::kBenefVal});
  TFinItem* shown = nullptr;
  EXPECT_EQ(p->FindFinItemToShowPanel(p->Ownership, "", shown), p->CashVal);
  EXPECT_EQ(shown, p);
  EXPECT_EQ(p->FindFinItemToShowPanel(p->Benefits, "", shown), p->BenefVal);
  EXPECT_EQ(p->FindFinItemToShowPanel(p->Expense, "", shown), p->Expense);
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

// A corporation's policy on Paul, owned by the corporation, with its cost basis and cash value.
struct CorporatePolicyFixture {
  CorporatePolicyFixture() : fx(PROD_RJ) {
    SetNowSource([] { return EncodeDate(2024, 6, 15); });
    AddPolicyEntries(*fx.Chart);
    p = ItemAs<TInsurance>(fx.NewItem(policies::kPolicy));
    p->SetValue(100000);
    p->SetdtStart(EncodeDate(2024, 1, 1));
    p->SetdtEnd(EncodeDate(2060, 12, 31));
    for (std::int32_t r : {policies::kOwnership, policies::kExpense, policies::kBenefits, policies::kCashVal,
                           policies::kACB}) {
      TFinItem* c = fx.NewItem(policies::kPolicy + r, p);
      c->SetdtStart(p->dtStart());
      c->SetdtEnd(p->dtEnd());
    }
    p->AfterLoaded();
    for (int y = 2024; y <= 2060; ++y) {
      fx.AddPay(p->Ownership, y, 0, {{fx.Corp, 100}});
      fx.AddPay(p->Expense, y, 1000, {{fx.Corp, 100}});
      fx.AddPay(p->CashVal, y, 1000 * (y - 2023));
      fx.AddPay(p->ACB, y, 500 * (y - 2023));
    }
    p->SaveOwnership(nullptr);
    TBenef* b = new TBenef();
    b->Participant = fx.Paul;
    b->AddShare(fx.Corp, 100);
    p->Benefits->Benefs()->Add(b);
    p->Benefits->BenefsToStr();
    p->Benefits->ClearActBenefsX();
  }
  ~CorporatePolicyFixture() { SetNowSource(nullptr); }
  PlanFixture fx;
  TInsurance* p = nullptr;
};

TEST(CorporatePolicyProjection, ACorporationIsPaidInTheDeathYear) {
  CorporatePolicyFixture f;
  f.fx.Paul->LifeExp = EncodeDate(2040, 5, 1);
  f.p->ApplyRate();
  const TPay* pay = f.p->Benefits->PayByYear(2040);
  ASSERT_NE(pay, nullptr);
  EXPECT_NEAR(pay->PartyNomVal(f.fx.Corp->ID), 100000, 1e-6);
  EXPECT_EQ(f.p->Benefits->PayByYear(2041), nullptr);
}

TEST(CorporatePolicyProjection, TransferredOnWindUpByMethod) {
  CorporatePolicyFixture f;
  f.fx.Corp->WindUp = true;
  f.fx.Corp->WindUpTransLifeIns = true;
  f.fx.Corp->WindUpYear1 = 2030;
  f.p->SetdtEnd(EncodeDate(2030, 12, 31));
  const struct {
    TWindUpMethod Method;
    bool Transferred;
  } cases[] = {{WD_Sec88_1, false}, {WD_Sec84_2, true}, {WD_Sec88_2, true}};
  for (const auto& c : cases) {
    f.fx.Corp->WindUpMethod = c.Method;
    EXPECT_EQ(f.p->TransferredOnWindUp(), c.Transferred) << int(c.Method);
  }
  f.fx.Paul->LifeExp = EncodeDate(2030, 6, 1);  // the insured does not live on
  EXPECT_FALSE(f.p->TransferredOnWindUp());
}

TEST(CorporatePolicyProjection, AWindUpHandsACopyToTheShareholder) {
  CorporatePolicyFixture f;
  f.fx.Corp->WindUp = true;
  f.fx.Corp->WindUpTransLifeIns = true;
  f.fx.Corp->WindUpYear1 = 2030;
  f.fx.Corp->WindUpMethod = WD_Sec88_1;
  f.p->WindUpActionTo = f.fx.Mary->ID;
  f.p->AddDelTransItem(true, f.fx.Mary->ID, 2030);
  auto* copy = ItemAs<TInsurance>(f.fx.Model->FindByTransferredFromID(f.p->ItemID()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->dtStart(), EncodeDate(2030, 12, 31));
  EXPECT_EQ(copy->SpecProps().Values("TRNSFROM"), std::to_string(f.p->ItemID()));
  ASSERT_NE(copy->CashVal, nullptr);
  EXPECT_DOUBLE_EQ(copy->CashVal->PayByYear(2031)->NomVal(), 7000);  // the 2030 value
  EXPECT_DOUBLE_EQ(copy->ACB->PayByYear(2031)->NomVal(), 3500);
  const TBenef* insured = copy->Benefits->Benefs()->Get(0);
  ASSERT_NE(insured, nullptr);
  EXPECT_DOUBLE_EQ(insured->ShareVal(f.fx.Mary), 100);  // the corporation's share passes on
  // Another receiver: the old copy goes, a new one comes.
  f.p->AddDelTransItem(true, f.fx.Kid->ID, 2030);
  auto* second = f.fx.Model->FindByTransferredFromID(f.p->ItemID());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->PartyId(), f.fx.Kid->ID);
  // No transfer: no copy.
  f.p->AddDelTransItem(false, 0, 0);
  EXPECT_EQ(f.fx.Model->FindByTransferredFromID(f.p->ItemID()), nullptr);
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

TEST(USPolicy, PremiumsOfAPolicyOnAHomeLoanWithoutGains) {
  SetNowSource([] { return EncodeDate(2024, 6, 15); });
  struct Restore {
    ~Restore() { SetNowSource(nullptr); }
  } restore;
  PlanFixture fx(PROD_KXUS);
  AddPolicyEntries(*fx.Chart);
  const FxAssetChart assets = AddAssetEntries(*fx.Chart);
  AddLoanEntries(*fx.Chart);
  TFinItem* home = fx.NewItem(assets.Home);
  for (const auto& ce : assets.Home->Children) fx.NewItem(ce.get(), home);
  home->AfterLoaded();
  TFinItem* mortgage = fx.NewItem(loans::kMortgage, home);
  mortgage->SetUID(77001);
  auto* p = ItemAs<TInsurance>(fx.NewItem(policies::kPolicy));
  p->SetdtStart(EncodeDate(2024, 1, 1));
  p->SetdtEnd(EncodeDate(2060, 12, 31));
  for (std::int32_t r : {policies::kOwnership, policies::kExpense, policies::kBenefits}) fx.NewItem(policies::kPolicy + r, p);
  p->AfterLoaded();
  p->LoanUID = mortgage->UID();
  auto* owned = ItemAs<TOwned>(home);
  ASSERT_NE(owned->BuySell, nullptr);
  const struct {
    const char* CG;
    bool Enabled;
  } cases[] = {{"NO", true}, {"", false}};
  for (const auto& c : cases) {
    owned->BuySell->SpecProps().SetValue("CG", c.CG);
    p->ApplyRate();
    EXPECT_EQ(p->Expense->Accounts().find("TAs8d") != std::string::npos, c.Enabled) << c.CG;
  }
}

}  // namespace
}  // namespace zqtest
