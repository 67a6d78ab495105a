// A non-registered investment account added to the corpus couple as a planner's screen adds it and
// recalculated through the real pipeline and the personal engine: what it earns in a year (its
// interest, its dividends, the gains a sale of its units realises) is its owner's taxable income of
// the year, and stays in the account: the cash pays only its tax.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/corporate/ZQFnCDiv.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/CorpusPlansMore.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace zqtest {
namespace investmentincome {
namespace {

using namespace zq;
using namespace wiring;

constexpr std::int32_t kMary = 3;
constexpr double kValue = 50000;
// The allocations: a bank-kind holding earning nothing, or 4 % interest; basic allocations
// (interest, dividends, foreign dividends, growth, deviation, fees) of 5 % growth that no turnover
// realises, of 3 % dividends, of 2 % foreign dividends.
constexpr const char* kNothing = "5|0||0";
constexpr const char* kInterest = "5|0||4";
constexpr const char* kGrowth = "1|0|0|0,0,0,5,0,0,0";
constexpr const char* kDividends = "1|0|0|0,3,0,0,0,0,0";
constexpr const char* kForeignDividends = "1|0|0|0,0,2,0,0,0,0";

// Mary's investment account of 50,000 bought at that cost on 1 January of the plan's first year,
// of the allocation, not drawn by the automatic withdrawals; with a withdrawal typed, Amount in
// Year. The corpus couple holds the sweeps' cash reserve, so that the solver draws nothing.
TFinItem* Account(CorpusPlan& P, const char* Alloc, std::int32_t Year, double Amount, bool Reserve = true,
                  std::int32_t Owner = kMary) {
  if (Reserve) P.HoldsReserve();
  bool found = false;
  TFinItem* fi = P.md().AddEntry(nullptr, 2232, Owner, found, false, true);
  auto* a = ItemAs<TPortfolio>(fi);
  EXPECT_NE(a, nullptr);
  if (!a) return nullptr;
  TParty* owner = P.Person(Owner);
  a->Ownership->ClearPays();
  corpus::kit::OwnedYears(P.fx, a->Ownership, owner, corpus::kFirst, Alloc);
  a->fValue = kValue;
  a->ACBValue = kValue;
  a->SetStatementDate(EncodeDate(corpus::kFirst, 1, 1));
  a->CURHOLD = Alloc;
  a->Rate = -1;  // the returns of the allocation
  a->ItemRETAUTOWD = a->ItemASSETAUTOWD = false;
  if (Amount != 0) P.fx.AddPay(ChildOfEntry(fi, -223204), Year, Amount, {{owner, 100}});
  P.md().CallItemAfterEdit(fi);
  P.Recalc();
  CurrentModel = &P.md();
  return fi;
}

TEST(ChartWiringInvestmentIncome, WhatTheAccountEarnsIsTheOwnersTaxableIncome) {
  constexpr std::int32_t kSale = 2030;
  constexpr double kSold = 20000;
  enum TKind { Interest, Dividends, Gain };
  struct TRow {
    const char* Name;
    const char* Alloc;
    double Sold;  // the withdrawal of 2030, in the plan measured against as well
    TKind Kind;
    double Rate;  // the allocation's yearly rate of the row's income, in percent
  };
  const std::vector<TRow> rows = {
      {"interest: taxable income and the return's interest", kInterest, 0, Interest, 4},
      {"foreign dividends: other income, the return's interest, no gross-up", kForeignDividends, 0, Interest, 2},
      {"dividends: eligible dividends, taxable grossed up", kDividends, 0, Dividends, 3},
      {"a sale's gain over the average cost: taxable at one half; the growth kept is not",
       kGrowth, kSold, Gain, 5},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Name);
    CorpusPlan base, t;
    TFinItem* was = Account(base, kNothing, kSale, r.Sold);
    TFinItem* now = Account(t, r.Alloc, kSale, r.Sold);
    ASSERT_TRUE(was && now);
    for (std::int32_t y = kSale - 1; y <= kSale + 1; ++y) {
      SCOPED_TRACE(y);
      auto moved = [&](const char* a) { return t.Get(a, y, kMary) - base.Get(a, y, kMary); };
      const double interest = ValueOf(now, -223203, y);
      const double dividends = ValueOf(now, -223212, y);
      const double gain = ValueOf(now, -223202, y);
      const double opening = ValueOf(now, -223201, y - 1);
      double taxable = 0;
      if (r.Kind != Dividends) {
        EXPECT_NEAR(dividends, 0, 0.01);
        EXPECT_NEAR(moved("TI_D_G"), 0, 0.01);
      }
      switch (r.Kind) {
        case Interest:
          EXPECT_NEAR(interest, opening * r.Rate / 100, 0.01);
          EXPECT_NEAR(ValueOf(now, -223201, y), opening + interest, 0.01) << "the income stays invested";
          EXPECT_NEAR(moved("TI_INT"), interest, 0.01) << "the return's interest";
          EXPECT_NEAR(gain, 0, 0.01);
          taxable = interest;
          break;
        case Dividends:
          EXPECT_NEAR(dividends, opening * r.Rate / 100, 0.01);
          EXPECT_NEAR(ValueOf(now, -223201, y), opening + dividends, 0.01) << "the dividends stay invested";
          EXPECT_NEAR(moved("TI_D_G"), dividends, 0.01) << "the eligible dividends received";
          EXPECT_NEAR(moved("TI_INT"), 0, 0.01);
          EXPECT_NEAR(interest + gain, 0, 0.01);
          taxable = dividends * DivGrossUpEligible;
          break;
        case Gain: {
          // The units sold carry their share of the cost: the gain is the part of the sale above it.
          const double before = opening * 1.05;
          const double realised = y == kSale ? kSold * (before - kValue) / before : 0;
          EXPECT_NEAR(gain, realised, 0.01);
          EXPECT_NEAR(interest, 0, 0.01);
          EXPECT_NEAR(ValueOf(was, -223202, y), 0, 0.01) << "a sale at the cost realises nothing";
          EXPECT_NEAR(moved("TI_CG"), realised, 0.01) << "the capital gain";
          // A party's gains of a year up to the rule amount (250,000) are taxed at one half.
          EXPECT_LT(realised, CGRuleAmount);
          taxable = realised / 2;
          break;
        }
      }
      if (r.Kind != Gain || y == kSale) {
        EXPECT_GT(taxable, 100) << "the row earns nothing";
        EXPECT_GT(moved("E1_IT"), 0) << "the income is taxed";
      }
      EXPECT_NEAR(moved("TI1"), taxable, 0.01) << "the taxable income";
      EXPECT_NEAR(moved("I"), 0, 0.01) << "what the account earns is no cash income";
      EXPECT_NEAR(moved("I1_PF_W"), 0, 0.01) << "nor a withdrawal";
      EXPECT_NEAR(moved("CF"), -moved("E1_IT"), 0.01) << "the cash pays the tax, and nothing more";
    }
  }
}

// The corpus couple's plan was saved when the account's interest and gains children posted only
// the account's own lines: read again, they post the taxable lines too, before their own.
TEST(ChartWiringInvestmentIncome, APlanSavedBeforeTheIncomeWasTaxedReadsWithTheTaxableLines) {
  CorpusPlan t;
  TFinItem* account = t.md().FindByEntryIDOwned({2232}, kMary);
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(ChildOfEntry(account, -223202)->Accounts(), "TI_CG,#NRCG:3");
  EXPECT_EQ(ChildOfEntry(account, -223203)->Accounts(), "TI_XX,TI_INT,#NRINC:3");
  t.Recalc();
  EXPECT_EQ(ChildOfEntry(account, -223203)->Accounts(), "TI_XX,TI_INT,#NRINC:3") << "the projection keeps them";
}

// An account of dividends saved before the chart gave the account its dividends and the child of the
// gains realised before the 2024 rate change: read again, it has them, owned as the account is, and
// its owner's figures are those of the same account made today.
TEST(ChartWiringInvestmentIncome, AnAccountSavedWithoutItsDividendsReadsWithThem) {
  TempDir dir;
  const std::string file = dir.Str() + "/FinItems.dat";
  CorpusPlan today;
  TFinItem* made = Account(today, kDividends, 0, 0);
  ASSERT_NE(made, nullptr);
  const std::int32_t id = made->ItemID();
  {
    CorpusPlan t;
    TFinItem* older = Account(t, kDividends, 0, 0);
    ASSERT_NE(older, nullptr);
    for (std::int32_t child : {-223212, -223213}) {
      TFinItem* c = ChildOfEntry(older, child);
      ASSERT_NE(c, nullptr) << child;
      std::unique_ptr<TFinItem> gone = older->ExtractChild(c);
    }
    older->AfterLoaded();
    ASSERT_EQ(t.md().Save(file), TModelData::TSaveResult::Saved);
  }
  CorpusPlan again(PROD_KX, file);
  TFinItem* account = again.md().FindByID(id);
  ASSERT_NE(account, nullptr);
  auto* x = ItemAs<TPortfolioX>(account);
  ASSERT_NE(x, nullptr);
  const std::pair<std::int32_t, const char*> children[] = {{-223212, "TI_D_G"}, {-223213, "TI_CG50"}};
  for (const auto& [entry, accounts] : children) {
    SCOPED_TRACE(entry);
    TFinItem* c = ChildOfEntry(account, entry);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Accounts(), accounts);
    EXPECT_TRUE(c->Pays()->Empty()) << "it holds only what the projection puts in it";
  }
  EXPECT_EQ(x->Dividends, ChildOfEntry(account, -223212));
  EXPECT_EQ(x->CG50, ChildOfEntry(account, -223213));
  again.Recalc();
  CurrentModel = &again.md();
  for (std::int32_t y = corpus::kFirst + 1; y <= corpus::kFirst + 6; ++y) {
    SCOPED_TRACE(y);
    EXPECT_GT(ValueOf(account, -223212, y, kMary), 100) << "Mary's dividends";
    EXPECT_NEAR(ValueOf(account, -223212, y), ValueOf(made, -223212, y), 0.01);
    for (const char* a : {"TI_D_G", "TI1", "E1_IT", "CF"})
      EXPECT_NEAR(again.Get(a, y, kMary), today.Get(a, y, kMary), 0.01) << a;
  }
}

// The US household's return takes what the account earns whole: its interest as interest, its
// dividends as dividends, the gains a sale realises as capital gains, each in the total income.
TEST(ChartWiringInvestmentIncome, WhatTheAccountEarnsIsInTheUSReturnsTotalIncome) {
  constexpr std::int32_t kSale = 2030;
  struct TRow {
    const char* Alloc;
    double Sold;
    std::int32_t Child;
    const char* Account;
  };
  const std::vector<TRow> rows = {
      {kInterest, 0, -223203, "TI_INT"}, {kDividends, 0, -223212, "TI_D"}, {kGrowth, 20000, -223202, "TI_CG"}};
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Account);
    CorpusPlan base(PROD_KXUS, CorpusFile("us_household")), t(PROD_KXUS, CorpusFile("us_household"));
    TFinItem* was = Account(base, kNothing, kSale, r.Sold, false);
    TFinItem* now = Account(t, r.Alloc, kSale, r.Sold, false);
    ASSERT_TRUE(was && now);
    const double earned = ValueOf(now, r.Child, kSale);
    EXPECT_GT(earned, 1000);
    EXPECT_NEAR(ValueOf(was, r.Child, kSale), 0, 0.01);
    auto moved = [&](const char* a) { return t.Get(a, kSale, kMary) - base.Get(a, kSale, kMary); };
    EXPECT_NEAR(moved(r.Account), earned, 0.01);
    EXPECT_NEAR(moved("T1040s9"), earned, 0.01) << "the total income";
    EXPECT_GT(moved("E1_IT"), 0) << "the income is taxed";
  }
}

// A corporation's and a trust's account: what it earns is their investment income, on the lines
// their own portfolios' income takes. Interest is interest of the income statement and of the
// aggregate investment income, or of the trust's schedule 8; a corporation's dividends are
// dividends received, deducted from its taxable income and subject to the refundable tax, a
// trust's taxable dividends, grossed up; the gains a sale realises are capital gains on shares,
// taxable at the year's inclusion rate.
TEST(ChartWiringInvestmentIncome, WhatTheAccountEarnsIsTheCorporationsAndTheTrustsIncome) {
  constexpr std::int32_t kSale = 2030;
  constexpr double kRate = -1;  // the year's inclusion rate of capital gains
  struct TLine {
    const char* Name;
    double Factor;  // of what the account earned
  };
  struct TRow {
    TProduct Product;
    const char* Folder;
    std::int32_t Owner;
    const char* Alloc;
    double Sold;
    std::int32_t Child;
    std::vector<TLine> Lines;
    bool Taxed;  // the year's income tax rises (a trust pays its interest out to its beneficiaries)
  };
  const std::vector<TRow> rows = {
      {PROD_RJ, "corporations", corpus::kOpcoID, kInterest, 0, -223203,
       {{"T125s8094", 1}, {"T7s032", 1}, {"T300", 1}, {"T360", 1}, {"I", 0}}, true},
      {PROD_RJ, "corporations", corpus::kOpcoID, kDividends, 0, -223212,
       {{"T125s8096", 1}, {"T3s240", 1}, {"T3s242", 1}, {"T300", 1}, {"T320", 1}, {"T360", 0}, {"I", 0}}, false},
      {PROD_RJ, "corporations", corpus::kOpcoID, kGrowth, 20000, -223202,
       {{"T125s8211", 1}, {"T6sA", 1}, {"T6sW", kRate}, {"T7s002", kRate}, {"T360", kRate}}, true},
      {PROD_GQ, "family_trust", corpus::kTrustID, kInterest, 0, -223203,
       {{"T8s7", 1}, {"T05", 1}, {"T20", 1}, {"I", 0}}, false},
      {PROD_GQ, "family_trust", corpus::kTrustID, kDividends, 0, -223212,
       {{"T03", 1}, {"T49", DivGrossUpEligible - 1}, {"T20", 1}, {"I", 0}}, true},
      {PROD_GQ, "family_trust", corpus::kTrustID, kGrowth, 20000, -223202,
       {{"T1s3", 1}, {"T1s21", kRate}, {"T01", kRate}}, true},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(std::string(r.Folder) + " " + r.Alloc);
    CorpusPlan base(r.Product, CorpusFile(r.Folder)), t(r.Product, CorpusFile(r.Folder));
    TFinItem* was = Account(base, kNothing, kSale, r.Sold, false, r.Owner);
    TFinItem* now = Account(t, r.Alloc, kSale, r.Sold, false, r.Owner);
    ASSERT_TRUE(was && now);
    const double earned = ValueOf(now, r.Child, kSale);
    EXPECT_GT(earned, 1000);
    EXPECT_NEAR(ValueOf(was, r.Child, kSale), 0, 0.01);
    auto moved = [&](const char* a) { return t.Get(a, kSale, r.Owner) - base.Get(a, kSale, r.Owner); };
    for (const TLine& l : r.Lines)
      EXPECT_NEAR(moved(l.Name), earned * (l.Factor == kRate ? t.md().GetCGRATE(kSale) : l.Factor), 0.01) << l.Name;
    if (r.Taxed) {
      EXPECT_GT(moved("E1_IT"), 0) << "the income is taxed";
    }
  }
}

// The dividends Opco's account receives carry the refundable tax on them (38.33 %), which goes to
// its eligible pool. The non-eligible dividends Opco pays (120,000 a year, enough to free some
// 46,000) draw on its non-eligible pool first and then on the eligible one, so that Opco gets back,
// once, all the tax its eligible pool holds, of the year and of the years before; while it pays
// none, the tax stays on hand. What the dividends move of its tax is what it still holds.
TEST(ChartWiringInvestmentIncome, ACorporationGetsItsDividendsTaxBackOnceAsItPaysDividends) {
  constexpr std::int32_t kNever = 9999;
  struct TRow {
    const char* Name;
    std::int32_t Pays;  // the first year Opco pays its dividends
  };
  const TRow rows[] = {
      {"paying every year: each year's tax back in the year", corpus::kFirst},
      {"paying from 2030: the tax of the years before held until then", 2030},
      {"paying none: nothing back", kNever},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Name);
    CorpusPlan base(PROD_RJ, CorpusFile("corporations")), t(PROD_RJ, CorpusFile("corporations"));
    for (CorpusPlan* p : {&base, &t}) {
      auto* d = ItemAs<TCDiv>(p->Owned(-1047, corpus::kOpcoID));
      ASSERT_NE(d, nullptr);
      for (std::int32_t y = corpus::kFirst; y < std::min(r.Pays, corpus::kLast + 1); ++y)
        d->PayByShareYearX(SHRTYPE_COMMON, SHRCLS_A, y)->SetValue(0);
      d->FinishEdit();
    }
    ASSERT_TRUE(Account(base, kNothing, 0, 0, false, corpus::kOpcoID));
    ASSERT_TRUE(Account(t, kDividends, 0, 0, false, corpus::kOpcoID));
    double held = 0;  // the tax on the dividends not yet refunded
    for (std::int32_t y = corpus::kFirst; y <= 2036; ++y) {
      SCOPED_TRACE(y);
      auto moved = [&](const char* a) { return t.Get(a, y, corpus::kOpcoID) - base.Get(a, y, corpus::kOpcoID); };
      const double tax = moved("T712");
      EXPECT_GT(tax, 500) << "the refundable tax on the dividends";
      held += tax;
      EXPECT_NEAR(moved("T530"), held, 0.01) << "on hand";
      const double refund = y >= r.Pays ? held : 0;
      EXPECT_NEAR(moved("T784"), refund, 0.01) << "the dividend refund";
      EXPECT_NEAR(moved("E1_IT"), tax - refund, 0.01) << "the year's tax";
      EXPECT_NEAR(moved("CF"), -moved("E1_IT"), 0.01) << "the dividends stay invested";
      held -= refund;
    }
  }
}

// The family trust distributes all its income, its account's interest with it, though the interest
// stays in the account: it pays the distribution from its cash while it has cash and owes the
// rest by promissory note once its cash is spent (from 2050 with the account). It keeps what the
// account earns and pays or owes as much to its beneficiaries: its net worth is that of the trust
// without the interest, its cash falls by what it pays, and its tax does not move.
TEST(ChartWiringInvestmentIncome, ATrustPaysTheIncomeItsAccountKeepsFromItsCashOrOwesIt) {
  CorpusPlan base(PROD_GQ, CorpusFile("family_trust")), t(PROD_GQ, CorpusFile("family_trust"));
  TFinItem* was = Account(base, kNothing, 0, 0, false, corpus::kTrustID);
  TFinItem* now = Account(t, "5|0||2", 0, 0, false, corpus::kTrustID);
  ASSERT_TRUE(was && now);
  EXPECT_NEAR(ValueOf(now, -223203, corpus::kFirst), 1000, 0.01);
  double owed = 0, paid = 0;  // what the trust owes its beneficiaries by note and has paid them in cash, moved
  for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y) {
    SCOPED_TRACE(y);
    auto moved = [&](const char* a) { return t.Get(a, y, corpus::kTrustID) - base.Get(a, y, corpus::kTrustID); };
    const double interest = ValueOf(now, -223203, y);
    const double value = ValueOf(now, -223201, y);
    const double opening = y == corpus::kFirst ? kValue : ValueOf(now, -223201, y - 1);
    EXPECT_NEAR(value, opening + interest, 0.01) << "the interest stays in the account";
    EXPECT_NEAR(moved("T20"), interest, 0.01) << "the trust's income";
    const double cash = moved("E1_D_CP"), notes = moved("L1_PN") - owed;
    EXPECT_NEAR(cash + notes, interest, 0.01) << "distributed: paid in cash or by note";
    if (y < 2045) { EXPECT_NEAR(cash, interest, 0.01) << "in cash while the trust has cash"; }
    EXPECT_NEAR(moved("E1_D_PNCP"), 0, 0.01);
    EXPECT_NEAR(moved("I1"), 0, 0.01) << "the interest is no cash the trust receives";
    EXPECT_NEAR(moved("CF"), -cash, 0.01) << "the cash pays what it distributes in cash";
    EXPECT_NEAR(moved("NW"), 0, 0.01) << "the interest kept is paid or owed";
    EXPECT_NEAR(moved("A1"), value - ValueOf(was, -223201, y) - (paid + cash), 0.01) << "its cash falls by what it paid";
    EXPECT_GE(t.Get("A1", y, corpus::kTrustID), value - 0.01) << "its cash stays at 0 or above";
    EXPECT_NEAR(moved("E1_IT"), 0, 0.01) << "the income is its beneficiaries'";
    owed += notes;
    paid += cash;
  }
  EXPECT_GT(owed, 100000) << "the trust's cash ran out";
}

}  // namespace
}  // namespace investmentincome
}  // namespace zqtest
