// The yearly pay-down of liabilities and the contributions from a participant's spare cash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "tests/common/AutoPayFakes.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::ClassEntry;
using zqtest::OwnedItem;
using zqtest::PlanFixture;

// A plan whose balance gives Paul Cash of spare cash in 2024.
struct PayDownPlan {
  explicit PayDownPlan(TProduct product, double Cash) : fx(product) {
    Balance().SummOrAdd("I1", 2024, fx.Paul->ID, Cash + 1000);
    Balance().SummOrAdd("E1", 2024, fx.Paul->ID, 1000);
    Balance().SummOrAdd("A1_PF", 2024, fx.Paul->ID, 1);
  }
  PlanFixture fx;
  zqtest::FakeFamilies families;
  TAutoPayCallsGuard calls{families.Table()};
  TBalance& Balance() { return *fx.Model->Balance; }
  TFinItem* Item(std::int32_t entry, icl::TItemClassId cls, const std::string& name) {
    TFinItem* fi = OwnedItem(fx, ClassEntry(fx, entry, cls), fx.Paul);
    fi->FName = name;
    return fi;
  }
  // A contribution target of Paul's with its order and percentage.
  TFinItem* Target(std::int32_t entry, icl::TItemClassId cls, const std::string& name, int order, double pct) {
    TFinItem* fi = Item(entry, cls, name);
    fi->SetContribChecked(fx.Paul->ID, true);
    fi->SetContribPercent(fx.Paul->ID, pct);
    fi->SpecProps().SetValue("ContribOrder" + std::to_string(fx.Paul->ID), std::to_string(order));
    return fi;
  }
  double Run(bool contrib, bool liab, TParticipant* who = nullptr) {
    double already = 0;
    return fx.Model->CalcLiabilitiesAndTFSAAutoPD(2024, 0, who ? who : fx.Paul, -1, 0, 0, 0, contrib, liab, false,
                                                  false, already);
  }
  double ExcCash() { return Balance().FindVal("ExcCash", 2024, fx.Paul->ID, -1); }
};

TEST(CalcLiabilitiesAndTFSAAutoPD, TheCarryPassesOnAndTheLastMarkedLineTakesTheRest) {
  PayDownPlan t(PROD_KX, 1000);
  TFinItem* half = t.Target(300, icl::TBankAccount, "half", 1, 50);
  t.Target(300, icl::TBankAccount, "zero", 2, 0);
  t.Target(300, icl::TBankAccount, "last", 3, 10);
  t.families.Room[half] = 100;
  // half: 500 asked, 100 taken, 400 carried; zero: the carry; last: all that is left.
  EXPECT_EQ(t.Run(true, false), 1000);
  EXPECT_EQ(t.families.Log, (std::vector<std::string>{"Contrib half 500", "Contrib zero 400", "Contrib last 500"}));
  EXPECT_EQ(t.ExcCash(), 1000);
  EXPECT_FALSE(t.fx.Model->CalculatingAutoPays);
}

TEST(CalcLiabilitiesAndTFSAAutoPD, TheOverWithdrawalIsContributedAndNotCountedAsSpent) {
  PayDownPlan t(PROD_KX, 10000);
  t.Balance().SummOrAdd("AUTOOVERWD", 2024, t.fx.Paul->ID, 5000);
  t.Balance().SummOrAdd("AUTOOVERWDCON", 2024, t.fx.Paul->ID, 3000);
  t.Item(300, icl::TTFSA, "tfsa")->SpecProps().SetValue("RRIFOverWD", "1");
  t.Target(301, icl::TBankAccount, "bank", 1, 0);
  // The fund's account gets what is left of the over-withdrawal; the bank the rest of the cash.
  EXPECT_EQ(t.Run(true, false), 8000);
  EXPECT_EQ(t.families.Log, (std::vector<std::string>{"Contrib tfsa 2000 over", "Contrib bank 8000"}));
  EXPECT_EQ(t.ExcCash(), 10000 + 3000);
}

TEST(CalcLiabilitiesAndTFSAAutoPD, LiabilitiesArePaidDownWhileMoreThanOneHundredIsLeft) {
  struct Case {
    double cash, used;
    std::vector<std::string> log;
  } cases[] = {
      {100, 0, {}},
      {400, 300, {"PayDown a 400"}},  // a leaves exactly 100: the walk stops
      {450, 450, {"PayDown a 450", "PayDown b 150"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cash);
    PayDownPlan t(PROD_RJ, c.cash);
    t.fx.Paul->SetTaxVal(TAX_LIABAUTOPD, 1);
    TFinItem* a = t.Item(300, icl::TLineOfCredit, "a");
    TFinItem* b = t.Item(300, icl::TLineOfCredit, "b");
    TFinItem* off = t.Item(300, icl::TLineOfCredit, "off");
    a->SetPartyAutoPayDown(t.fx.Paul->ID, true, 1);
    b->SetPartyAutoPayDown(t.fx.Paul->ID, true, 2);
    off->SetPartyAutoPayDown(t.fx.Paul->ID, false, 0);
    t.families.Room[a] = 300;
    EXPECT_EQ(t.Run(false, true), c.used);
    EXPECT_EQ(t.families.Log, c.log);
  }
}

TEST(CalcLiabilitiesAndTFSAAutoPD, PersonalLiabilitiesAndDisallowedParticipantsGetNothing) {
  PayDownPlan t(PROD_KX, 5000);
  TFinItem* line = t.Item(300, icl::TLineOfCredit, "line");
  line->SetContribChecked(t.fx.Paul->ID, true);
  t.fx.Paul->SetTaxVal(TAX_LIABAUTOPD, 1);
  // A personal plan pays liabilities down only through the contribution list.
  EXPECT_EQ(t.Run(false, true), 0);
  EXPECT_TRUE(t.families.Log.empty());
  // The non-party participant may have no automatic calculations: no list, nothing written.
  ASSERT_FALSE(t.fx.NonParty->AutoCalculationsAllowed());
  EXPECT_EQ(t.Run(true, true, t.fx.NonParty), 0);
  EXPECT_TRUE(t.families.Log.empty());
  EXPECT_EQ(t.Balance().Find("ExcCash"), nullptr);
}

}  // namespace

namespace {

TEST(ListAssetAutoWDRJ, ThePrimaryAccountFirstThenByOrderText) {
  PayDownPlan t(PROD_RJ, 0);
  t.fx.Paul->SetTaxVal(TAX_ASSETWDAUTO, 1);
  auto source = [&](std::int32_t entry, icl::TItemClassId cls, const char* name, const char* order) {
    TFinItem* fi = t.Item(entry, cls, name);
    fi->ItemASSETAUTOWD = true;
    fi->AUTOWDORD = order;
    return fi;
  };
  source(300, icl::TPortfolioX, "two", "2");
  source(301, icl::TBankAccount, "one", "1");
  source(948, icl::TPortfolioX, "primary", "9");
  t.Item(300, icl::TPortfolioX, "not a source");
  TFinItemList l;
  t.fx.Model->ListAssetAutoWDRJ(l, t.fx.Paul, false, nullptr);
  std::vector<std::string> names;
  for (TFinItem* fi : l) names.push_back(fi->FName);
  EXPECT_EQ(names, (std::vector<std::string>{"primary", "one", "two"}));
  // Without the switch the party has no corporate sources.
  t.fx.Paul->SetTaxVal(TAX_ASSETWDAUTO, 0);
  t.fx.Model->ListAssetAutoWDRJ(l, t.fx.Paul, false, nullptr);
  EXPECT_EQ(l.Count(), 0);
}

TEST(ClearOpenPortfolioContributions, ThePrimaryAccountAlsoLosesItsTransfersIn) {
  struct Case {
    std::int32_t entry;
    bool quickPlan;
    int transIn, contrib, savings;  // pays left
  } cases[] = {{948, false, 0, 0, 0}, {2232, false, 1, 0, 0}, {948, true, 1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    PayDownPlan t(PROD_KX, 0);
    t.fx.Model->isQuickPlan = c.quickPlan;
    TFinItem* account = t.Item(c.entry, icl::TPortfolioX, "account");
    auto child = [&](TAutoPayChild role) {
      TFinItem* ch = t.fx.NewItem(t.fx.Entry(100), account);
      t.fx.AddPay(ch, 2024, 100, {{t.fx.Paul, 100}});
      t.families.Children[{account, role}] = ch;
      return ch;
    };
    TFinItem* transIn = child(TAutoPayChild::TransIn);
    TFinItem* contrib = child(TAutoPayChild::TransInContrib);
    TFinItem* savings = child(TAutoPayChild::AdditionalSavings);
    t.fx.Model->ClearOpenPortfolioContributions();
    EXPECT_EQ(transIn->Pays()->Count(), c.transIn);
    EXPECT_EQ(contrib->Pays()->Count(), c.contrib);
    EXPECT_EQ(savings->Pays()->Count(), c.savings);
  }
}

}  // namespace
