// The yearly pay-down of liabilities and the contributions from a participant's spare cash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "items/core/ZQFnBalance.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "foundation/QvUtils.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/plans/SavingsPlanTestUtil.h"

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
  TBalance& Balance() { return *fx.Model->Balance; }
  TFinItem* Item(std::int32_t entry, icl::TItemClassId cls, const std::string& name) {
    TFinItem* fi = OwnedItem(fx, ClassEntry(fx, entry, cls), fx.Paul);
    fi->FName = name;
    return fi;
  }
  // An item of the shared chart as a plan file loads it, Paul's, over 2024 to 2030.
  TFinItem* Loaded(std::int32_t entry, const std::string& name) {
    TFinItem* fi = zqtest::LoadedItem(fx, entry, fx.Paul, EncodeDate(2024, 1, 1), EncodeDate(2030, 12, 31));
    fi->FName = name;
    return fi;
  }
  // A contribution target of Paul's with its order and percentage.
  TFinItem* Mark(TFinItem* fi, int order, double pct) {
    fi->SetContribChecked(fx.Paul->ID, true);
    fi->SetContribPercent(fx.Paul->ID, pct);
    fi->SpecProps().SetValue("ContribOrder" + std::to_string(fx.Paul->ID), std::to_string(order));
    return fi;
  }
  // A savings account (its automatic contributions go to its transfer-in child) or a chequing
  // account (it has none: it takes nothing).
  TFinItem* Savings(const std::string& name, int order, double pct) {
    if (!fx.Entry(zqtest::deposits::kSavings)) zqtest::AddDepositEntries(*fx.Chart);
    return Mark(Loaded(zqtest::deposits::kSavings, name), order, pct);
  }
  TFinItem* Chequing(const std::string& name, int order, double pct) {
    if (!fx.Entry(zqtest::deposits::kSavings)) zqtest::AddDepositEntries(*fx.Chart);
    return Mark(Loaded(zqtest::deposits::kChequing, name), order, pct);
  }
  static double Contributed(TFinItem* Bank) {
    TFinItem* in = autopay::RoleChild(Bank, TAutoPayChild::TransferInto);
    return in ? in->NomValByYear(2024) : 0;
  }
  // A line of credit owing Owed in 2024, its pay-downs yearly.
  TFinItem* Line(const std::string& name, double Owed) {
    if (!fx.Entry(zqtest::lines::kLine)) zqtest::AddPolicyEntries(*fx.Chart);
    TFinItem* fi = Loaded(zqtest::lines::kLine, name);
    auto* l = ItemAs<TLineOfCredit>(fi);
    l->SpecProps().SetValue("BAL", FloatToStrDot(Owed));
    l->SpecProps().SetValue("PAYTYPE", "1");
    l->PayDowns->SpecProps().SetValue("FREQ", "1");
    for (int y = 2024; y <= 2030; ++y) fx.AddPay(l->Ownership, y, 0, {{fx.Paul, 100}});
    l->CalcAll(false);
    return fi;
  }
  static double PaidDown(TFinItem* Line) {
    TFinItem* pd = autopay::RoleChild(Line, TAutoPayChild::PayDowns);
    return pd ? pd->NomValByYear(2024) : 0;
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
  TFinItem* half = t.Chequing("half", 1, 50);
  TFinItem* zero = t.Savings("zero", 2, 0);
  TFinItem* last = t.Savings("last", 3, 10);
  // half: 500 asked, nothing taken, all carried; zero: the carry; last: all that is left.
  EXPECT_EQ(t.Run(true, false), 1000);
  EXPECT_EQ(t.Contributed(half), 0);
  EXPECT_EQ(t.Contributed(zero), 500);
  EXPECT_EQ(t.Contributed(last), 500);
  EXPECT_EQ(t.ExcCash(), 1000);
  EXPECT_FALSE(t.fx.Model->CalculatingAutoPays);
}

TEST(CalcLiabilitiesAndTFSAAutoPD, TheOverWithdrawalIsContributedAndNotCountedAsSpent) {
  PayDownPlan t(PROD_KX, 10000);
  t.Balance().SummOrAdd("AUTOOVERWD", 2024, t.fx.Paul->ID, 5000);
  t.Balance().SummOrAdd("AUTOOVERWDCON", 2024, t.fx.Paul->ID, 3000);
  zqtest::TaxRunGuard limit{zq::TFSALimit, 7000};
  auto* tfsa = ItemAs<TTFSA>(zqtest::SavingsPlan(t.fx, zqtest::savings::kTFSA, t.fx.Paul, {2024, 2025}));
  ASSERT_NE(tfsa, nullptr);
  tfsa->SpecProps().SetValue("RRIFOverWD", "1");
  t.fx.Paul->SetTaxVal(TAX_TFSAOVERRIDE, 1);
  t.fx.Paul->SetTaxVal(TAX_UNUSEDTFSA, 50000);
  tfsa->ApplyRate();  // the room of each year
  TFinItem* bank = t.Savings("bank", 1, 0);
  // The fund's account gets what is left of the over-withdrawal; the bank the rest of the cash.
  EXPECT_EQ(t.Run(true, false), 8000);
  EXPECT_EQ(tfsa->OverAutoWDContrib->NomValByYear(2024), 2000);
  EXPECT_EQ(t.Contributed(bank), 8000);
  EXPECT_EQ(t.ExcCash(), 10000 + 3000);
}

TEST(CalcLiabilitiesAndTFSAAutoPD, LiabilitiesArePaidDownWhileMoreThanOneHundredIsLeft) {
  struct Case {
    double cash, used, a, b;
  } cases[] = {
      {100, 0, 0, 0},
      {400, 300, 300, 0},  // a leaves exactly 100: the walk stops
      {450, 450, 300, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cash);
    PayDownPlan t(PROD_RJ, c.cash);
    t.fx.Paul->SetTaxVal(TAX_LIABAUTOPD, 1);
    TFinItem* a = t.Line("a", 300);
    TFinItem* b = t.Line("b", 10000);
    TFinItem* off = t.Line("off", 10000);
    a->SetPartyAutoPayDown(t.fx.Paul->ID, true, 1);
    b->SetPartyAutoPayDown(t.fx.Paul->ID, true, 2);
    off->SetPartyAutoPayDown(t.fx.Paul->ID, false, 0);
    EXPECT_NEAR(t.Run(false, true), c.used, 1);
    EXPECT_NEAR(t.PaidDown(a), c.a, 1);
    EXPECT_NEAR(t.PaidDown(b), c.b, 1);
    EXPECT_EQ(t.PaidDown(off), 0);
  }
}

TEST(CalcLiabilitiesAndTFSAAutoPD, PersonalLiabilitiesAndDisallowedParticipantsGetNothing) {
  PayDownPlan t(PROD_KX, 5000);
  TFinItem* line = t.Line("line", 10000);
  line->SetContribChecked(t.fx.Paul->ID, true);
  t.fx.Paul->SetTaxVal(TAX_LIABAUTOPD, 1);
  // A personal plan pays liabilities down only through the contribution list.
  EXPECT_EQ(t.Run(false, true), 0);
  EXPECT_EQ(t.PaidDown(line), 0);
  // The non-party participant may have no automatic calculations: no list, nothing written.
  ASSERT_FALSE(t.fx.NonParty->AutoCalculationsAllowed());
  EXPECT_EQ(t.Run(true, true, t.fx.NonParty), 0);
  EXPECT_EQ(t.PaidDown(line), 0);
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
      zqtest::SetRoleChild(account, role, ch);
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
