// Bank accounts (tiered interest, withdrawals, deceased owners, automatic contributions) and
// credit cards (monthly payments, deferral, pay-downs).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "items/core/ZQFnSettingNumbers.h"
#include "items/loans/ZQFnBankAccount.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnAutoWDRun.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/CorpusTestKit.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace {

using namespace zq;
namespace dep = zqtest::deposits;

class DepositTest : public ::testing::Test {
protected:
  DepositTest() { zqtest::AddDepositEntries(*fx.Chart); }

  // An item of the entry with its children, running 2024 to LastYear, with a pay a year paid by
  // the payers.
  template <class T>
  T* NewItem(std::int32_t EntryID, std::int32_t LastYear,
             std::initializer_list<std::pair<TParty*, double>> Payers) {
    auto* item = ItemAs<T>(fx.NewItem(EntryID));
    EXPECT_NE(item, nullptr);
    item->SetdtStart(EncodeDate(2024, 1, 1));
    item->SetdtEnd(EncodeDate(LastYear, 12, 31));
    for (const auto& ce : fx.Entry(EntryID)->Children) {
      TFinItem* c = fx.NewItem(ce.get(), item);
      c->SetdtStart(item->dtStart());
      c->SetdtEnd(item->dtEnd());
    }
    for (int y = 2024; y <= LastYear; ++y) fx.AddPay(item, y, 0, Payers);
    item->AfterLoaded();
    return item;
  }
  static double Nom(const TFinItem* item, std::int32_t year) {
    const TPay* p = item ? item->PayByYear(year) : nullptr;
    return p ? p->NomVal() : -1;
  }

  zqtest::PlanFixture fx;
};

TEST_F(DepositTest, TheRateOfTheFirstTierNotBelowTheBalanceAppliesToTheWholeBalance) {
  auto* savings = NewItem<TBankAccount>(dep::kSavings, 2025, {{fx.Paul, 100}});
  struct Case {
    const char* tiers;
    double balance, rate;
  } cases[] = {
      {"4999,0.5,9999,0.5,999999999,0.5", 2e9, 0.005},   // above the highest threshold
      {"999,0,2999,0,999999999,0", 2e9, 0},              // chequing
      {"1000,1,5000,2,10000,3", 1000, 0.01},             // on the threshold
      {"1000,1,5000,2,10000,3", 1001, 0.02},             // the whole balance, not the part above
      {"", 500, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tiers);
    savings->SpecProps().SetValue("INT", c.tiers);
    savings->GetIntRates();
    EXPECT_DOUBLE_EQ(savings->GetIntRate(c.balance), c.rate);
  }
  // Written back sorted, zero thresholds but the last and repeated thresholds dropped.
  savings->SpecProps().SetValue("INT", "5000,2,0,9,1000,1,5000,7,0,4");
  savings->GetIntRates();
  savings->SetIntRates();
  EXPECT_EQ(savings->SpecProps().Values("INT"), "0,4,1000,1,5000,2");
}

// A rate at the edge of the range of doubles (a file damaged or edited by hand: no screen types
// one) is damage the account reports; it reads as a tier without a rate, and the balance stays
// the balance, where the rate made it infinite from the first year.
TEST_F(DepositTest, ARateAtTheEdgeOfTheDoublesIsDamageAndTheBalanceStaysFinite) {
  for (const char* tiers : {"5,1e308", "5,1e200"}) {
    SCOPED_TRACE(tiers);
    auto* chequing = NewItem<TBankAccount>(dep::kChequing, 2030, {{fx.Paul, 100}});
    TFinItemSplecProps& s = chequing->SpecProps();
    s.SetValue("INT", tiers);
    s.SetValue("BAL", "12000");
    s.SetValue("CURBAL", "11000");
    chequing->DecodeSpecProps();
    chequing->CalcAll();
    EXPECT_EQ(DamagedSettings(s), std::vector<std::string>{"INT"});
    EXPECT_EQ(s.Values("INT"), "5,");
    for (std::int32_t y = 2024; y <= 2030; ++y) EXPECT_DOUBLE_EQ(Nom(chequing, y), 12000) << y;
  }
}

TEST_F(DepositTest, TheBalanceEarnsInterestAndLosesADeceasedOwnersShare) {
  // Paul dies in 2060: the balance of 2061 loses his half of the 2060 balance.
  auto* savings = NewItem<TBankAccount>(dep::kSavings, 2062, {{fx.Paul, 50}, {fx.Mary, 50}});
  savings->Income = nullptr;  // interest stays in the account
  savings->SpecProps().SetValue("BAL", "10000");
  savings->SpecProps().SetValue("INT", "999999999,10");
  fx.AddPay(savings->Withdrawals, 2025, 50000, {{fx.Paul, 100}});
  savings->CalcAll();
  EXPECT_DOUBLE_EQ(Nom(savings, 2024), 11000);
  EXPECT_DOUBLE_EQ(Nom(savings->Withdrawals, 2025), 12100);  // lowered to the balance
  EXPECT_DOUBLE_EQ(Nom(savings, 2025), 0);

  savings->Withdrawals->ClearPays();
  savings->CalcAll();
  const double b2060 = Nom(savings, 2060);
  EXPECT_NEAR(Nom(savings, 2061), b2060 / 2 * 1.1, 1e-6 * b2060);
}

TEST_F(DepositTest, InterestPaidOutLeavesTheBalanceAndContributionsAddToIt) {
  auto* savings = NewItem<TBankAccount>(dep::kSavings, 2026, {{fx.Paul, 100}});
  for (int y = 2024; y <= 2026; ++y) fx.AddPay(savings->Income, y, 0, {{fx.Paul, 100}});
  savings->SpecProps().SetValue("BAL", "1000");
  savings->SpecProps().SetValue("INT", "999999999,5");
  EXPECT_DOUBLE_EQ(savings->SetAutoContrib(2025, 500), 500);
  EXPECT_DOUBLE_EQ(Nom(savings->Income, 2024), 50);
  EXPECT_DOUBLE_EQ(Nom(savings, 2024), 1000);
  EXPECT_DOUBLE_EQ(Nom(savings, 2025), 1500);
  savings->ClearAutoContrib();
  EXPECT_DOUBLE_EQ(Nom(savings, 2025), 1000);

  savings->SpecProps().SetValue("US", "1");
  fx.Model->USRate = 1.25;
  savings->CalcAll();
  EXPECT_DOUBLE_EQ(Nom(savings, 2024), 800);
}

TEST_F(DepositTest, ACardPaymentAboveTheBalancePaysExactlyTheBalance) {
  auto* card = NewItem<TCreditCard>(dep::kCard, 2030, {{fx.Paul, 100}});
  card->SpecProps().SetValue("PAYOPT", "1");
  card->SpecProps().SetValue("CURBAL", "1000");
  card->SpecProps().SetValue("INT", "0");
  card->SpecProps().SetValue("MONTHPAY", "300");
  card->CalcAll();
  EXPECT_DOUBLE_EQ(Nom(card->Payments, 2024), 1000);  // 300, 300, 300, then 100
  EXPECT_DOUBLE_EQ(Nom(card, 2024), 0);
  EXPECT_EQ(card->Payments->PayByYear(2025), nullptr);
}

TEST_F(DepositTest, ACardWhosePaymentNeverCoversTheInterestGrowsToItsEndYear) {
  auto* card = NewItem<TCreditCard>(dep::kCard, 2026, {{fx.Paul, 100}});
  card->SpecProps().SetValue("PAYOPT", "1");
  card->SpecProps().SetValue("CURBAL", "1000");
  card->SpecProps().SetValue("INT", "24");
  card->SpecProps().SetValue("MONTHPAY", "10");
  card->CalcAll();  // ends: the loop stops after the last year of the card
  EXPECT_GT(Nom(card, 2025), Nom(card, 2024));
  EXPECT_GT(Nom(card, 2026), Nom(card, 2025));
  EXPECT_DOUBLE_EQ(Nom(card->Payments, 2025), 120);
}

TEST_F(DepositTest, DuringADeferralOnlyInterestIsAdded) {
  auto* card = NewItem<TCreditCard>(dep::kCard, 2030, {{fx.Paul, 100}});
  card->SpecProps().SetValue("PAYOPT", "1");
  card->SpecProps().SetValue("CURBAL", "1200");
  card->SpecProps().SetValue("INT", "12");
  card->SpecProps().SetValue("MONTHPAY", "100");
  card->DeferMortgagePayments = true;
  card->DeferralStartDate = EncodeDate(2024, 1, 1);
  card->DeferralPeriod = 12;
  card->CalcAll();
  EXPECT_NEAR(Nom(card, 2024), 1200 * std::pow(1.01, 12), 1e-6);
  EXPECT_DOUBLE_EQ(Nom(card->Payments, 2024), 0);
}

TEST_F(DepositTest, AnAutomaticPayDownTakesAtMostTheBalance) {
  auto* card = NewItem<TCreditCard>(dep::kCard, 2026, {{fx.Paul, 100}});
  card->SpecProps().SetValue("BAL", "700");
  card->SpecProps().SetValue("INT", "10");
  card->CalcAll();  // carried unchanged
  EXPECT_DOUBLE_EQ(Nom(card, 2025), 700);
  EXPECT_EQ(card->Accounts(), "L,L_XX,ESTL,*E:0.1,*E1_DB:0.1,*E1_DB_XX:0.1");
  card->SpecProps().SetValue("PAYOPT", "1");
  card->SpecProps().SetValue("CURBAL", "700");
  card->SpecProps().SetValue("INT", "0");
  card->SpecProps().SetValue("MONTHPAY", "10");
  card->CalcAll();
  double used = -1;
  EXPECT_DOUBLE_EQ(card->SetAutoPayDown(5000, 2024, fx.Paul, used), 5000 - 580);
  EXPECT_DOUBLE_EQ(used, 580);
  EXPECT_EQ(card->PayDowns->PayByYear(2024)->Props(), "AUTOPD");
  EXPECT_DOUBLE_EQ(Nom(card, 2024), 0);
}

// Withdrawals Mary typed on a savings account of 5,000 of the corpus couple, 3,000 a year for
// 2026 to 2028: the account pays the first in full and cannot pay the rest, which are cut to what
// it holds for the run only. Recalculated twice, saved and read again, the results are the same,
// nothing is paid that the account did not hold, and the planner's amounts are as she typed them.
TEST(BankAccountTypedWithdrawals, ACutOfATypedWithdrawalIsTheRunsValueOnly) {
  zqtest::TempDir dir;
  const std::string file = dir.Str() + "/FinItems.dat";
  TModelInfoRec info;
  info.LastEdit = 45000.5;
  zqtest::PlanFixture f(PROD_KX, file, nullptr, &info);
  const zqtest::corpus::TKXCouple c = zqtest::corpus::MakeKXCouple(f);
  auto* made = ItemAs<TBankAccount>(f.Model->AddEntry(nullptr, 9300, c.Mary->ID));
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->Withdrawals, nullptr);
  const std::int32_t id = made->ItemID();
  made->SpecProps().SetValue("BAL", "5000");
  for (std::int32_t y = 2026; y <= 2028; ++y) f.AddPay(made->Withdrawals, y, 3000, {{c.Mary, 100}});
  made->CalcAll();
  auto expectTypedAndHeld = [&](TModelData& md, const char* When) {
    SCOPED_TRACE(When);
    auto* bank = ItemAs<TBankAccount>(md.FindByID(id));
    ASSERT_NE(bank, nullptr);
    double paid = 0;
    for (const TPay* p : *bank->Withdrawals->Pays()) paid += p->NomVal();
    for (const TPay* p : *bank->Pays()) EXPECT_GE(p->NomVal(), -0.005) << p->Year();
    EXPECT_LT(bank->Withdrawals->NomValByYear(2028), 3000);
    // The account pays its 5,000 (its interest is paid out) and no more.
    EXPECT_LE(paid, 5000 * 1.01);
    EXPECT_GT(paid, 5000 - 0.01);
    autowd::RestoreTypedWithdrawals(md, false);
    for (std::int32_t y = 2026; y <= 2028; ++y) {
      const TPay* p = bank->Withdrawals->PayByYear(y);
      ASSERT_NE(p, nullptr) << y;
      EXPECT_EQ(p->NomVal(), 3000) << y;
      ASSERT_EQ(p->Count(), 1) << y;
      EXPECT_EQ(p->Get(0)->Share, 100) << y;
    }
  };
  auto firstDifference = [](const zqtest::corpus::TSnapshot& A, const zqtest::corpus::TSnapshot& B) {
    for (const auto& [k, v] : A) {
      auto it = B.find(k);
      if (std::fabs(v - (it == B.end() ? 0 : it->second)) > 0.01) return zqtest::corpus::Where(k);
    }
    for (const auto& [k, w] : B)
      if (!A.count(k) && std::fabs(w) > 0.01) return zqtest::corpus::Where(k);
    return std::string();
  };
  TModelData& md = *f.Model;
  TCurrentModelGuard current(&md);
  zqtest::corpus::RecalcAsPlanner(md);
  const zqtest::corpus::TSnapshot first = zqtest::corpus::Snapshot(*md.Balance);
  expectTypedAndHeld(md, "the first run");
  zqtest::corpus::RecalcAsPlanner(md);
  EXPECT_EQ(firstDifference(first, zqtest::corpus::Snapshot(*md.Balance)), "");
  expectTypedAndHeld(md, "the second run");
  zqtest::corpus::RecalcAsPlanner(md);
  ASSERT_EQ(md.Save(file), TModelData::TSaveResult::Saved);
  auto again = std::make_unique<TModelData>(PROD_KX, &info, nullptr, nullptr, nullptr, file, f.Chart.get());
  TCurrentModelGuard currentAgain(again.get());
  again->Load();
  zqtest::corpus::RecalcAsPlanner(*again);
  EXPECT_EQ(firstDifference(first, zqtest::corpus::Snapshot(*again->Balance)), "");
  expectTypedAndHeld(*again, "read again");
}

}  // namespace
