// Every item's money reaches the line it belongs to: items of the default chart added to the corpus
// couple as a planner's screens add them, recalculated through the real pipeline and the Canadian
// engine, and the figure each one is sent to compared with the couple's own recalculation.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl_TaxLines.h"
#include "foundation/ZQFnParty_Shares.h"
#include "items/assets/ZQFnAsset.h"
#include "items/assets/ZQFnRentProp.h"
#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnGovPension.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/CorpusPlansMore.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace zqtest {
namespace {

using namespace zq;

constexpr std::int32_t kPaul = 2, kMary = 3;

using wiring::CorpusFile;
// The corpus couple (or another corpus plan) over its product's default chart.
using Couple = wiring::CorpusPlan;

// The couple recalculated as it is: the base every row is measured against.
Couple& Base() { return wiring::RecalculatedOnce<Couple>(); }

// One pay a year of the owner's from First to Last.
void Pays(PlanFixture& F, TFinItem* Item, std::int32_t First, std::int32_t Last, double Value, TParty* Owner) {
  for (std::int32_t y = First; y <= Last; ++y) {
    if (TPay* p = Item->PayByYear(y)) {
      p->SetNomVal(Value);
      p->TSharesList::Clear();
      p->AddShare(Owner, 100);
    } else {
      F.AddPay(Item, y, Value, {{Owner, 100}});
    }
  }
}

// ---- the sale of a capital asset ----

// A residence sold in the middle of the plan: its price is the year's cash (the proceeds of a
// disposition are the sale child's value), so the cash position rises by it and the net worth
// stays where the residence's value was; nothing of the couple grows and the sale has no costs.
TEST(ChartWiring, TheSaleOfAResidenceIsTheYearsCashAndKeepsTheNetWorth) {
  Couple& base = Base();
  Couple t;
  constexpr std::int32_t kSale = 2040;
  auto* home = ItemAs<TAsset>(t.Owned(1, kPaul));
  ASSERT_NE(home, nullptr);
  const double price = base.Get("1001", kSale - 1, kPaul);
  ASSERT_GT(price, 0);
  TBenef sale;
  sale.DspType = DSPSELL;
  sale.SetDspDate(EncodeDate(kSale, 6, 30));
  sale.DspVal = -1;
  home->EncodeDisp(&sale, -1, -1);
  t.md().CallItemAfterEdit(home);
  t.Recalc();

  EXPECT_NEAR(t.Get("I1_SALES", kSale, kPaul), price, 0.01);
  // The couple's cash: Paul's position rises by the price less what he no longer draws.
  const double cash = t.Get("-2268", kSale, kPaul) - base.Get("-2268", kSale, kPaul);
  EXPECT_GT(cash, 0.9 * price);
  EXPECT_NEAR(t.Get("I", kSale, kPaul) - base.Get("I", kSale, kPaul), price, 0.1 * price);
  // The net worth of the sale year and of the years after: the residence became cash.
  for (std::int32_t y : {kSale, kSale + 1, kSale + 10}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(t.Get("1001", y, kPaul), 0);
    const double nw = t.Get("NW", y, kPaul) + t.Get("NW", y, kMary);
    const double was = base.Get("NW", y, kPaul) + base.Get("NW", y, kMary);
    EXPECT_NEAR(nw, was, 0.02 * price);
  }
}

// A capital asset's gain on sale is taxed once, at the inclusion rate: the gain child posts one
// kind of gain. A personal-use asset's loss counts for nothing.
TEST(ChartWiring, AnAssetsGainOnSaleIsTaxedOnceAndAPersonalUseLossNotAtAll) {
  Couple& base = Base();
  constexpr std::int32_t kSale = 2030;
  const struct {
    std::int32_t Entry, Gain;
    double Bought, Sold, Taxed;
  } cases[] = {
      {9400, 9405, 80000, 100000, 10000},  // a cottage
      {9440, 9445, 20000, 30000, 5000},    // collectibles
      {9400, 9405, 100000, 80000, 0},      // a cottage sold at a loss
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Entry) + " sold at " + std::to_string(c.Sold));
    Couple t;
    TParty* paul = t.Person(kPaul);
    auto* a = ItemAs<TAsset>(wiring::AddedFor(t, c.Entry, paul, 2026));
    ASSERT_NE(a, nullptr);
    if (a->Rate)
      for (TPay* p : *a->Rate->Pays()) p->SetNomVal(0);
    a->BuySell->SpecProps().SetValue("BUY", FloatToStrDot(c.Bought));
    a->SetValue(c.Bought);
    a->BuySell->SetValue(c.Bought);
    wiring::PayOnly(t, a->BuySell, 2026, c.Bought, paul);
    t.md().CallItemAfterEdit(a);
    TBenef sale;
    sale.DspType = DSPSELL;
    sale.SetDspDate(EncodeDate(kSale, 6, 30));
    sale.DspVal = c.Sold;
    a->EncodeDisp(&sale, -1, -1);
    t.md().CallItemAfterEdit(a);
    t.Recalc();
    EXPECT_NEAR(t.Get("I1_SALES", kSale, kPaul), c.Sold, 0.01);
    EXPECT_NEAR(t.Get(std::to_string(c.Gain), kSale, kPaul), std::max(0.0, c.Sold - c.Bought), 0.01);
    EXPECT_NEAR(t.Get("TI1", kSale, kPaul) - base.Get("TI1", kSale, kPaul), c.Taxed, 0.01) << "taxable income";
  }
}

// ---- the rental property and the government benefits ----

// The couple with Paul's rental let for 24,000 a year from 2025 at 6,000 of operating expenses,
// and a guaranteed income supplement of 5,000 for Mary in 2030, while both work (no automatic
// withdrawal draws for Paul then): one recalculation for the rows of both.
constexpr std::int32_t kWorkYear = 2030;
Couple& Edited() {
  static Couple* t = [] {
    auto* c = new Couple;
    auto* rental = ItemAs<TRentProp>(c->Owned(1080, kPaul));
    TFinItem* gis = c->Owned(1448, kMary);
    if (rental && rental->GrossIncome && rental->OperatingExp && gis) {
      TParticipant* paul = c->Person(kPaul);
      Pays(c->fx, rental->GrossIncome, 2025, corpus::kLast, 24000, paul);
      Pays(c->fx, rental->OperatingExp, 2025, corpus::kLast, 6000, paul);
      c->md().CallItemAfterEdit(rental);
      gis->ClearPays();
      Pays(c->fx, gis, kWorkYear, kWorkYear, 5000, c->Person(kMary));
      c->md().CallItemAfterEdit(gis);
    }
    c->Recalc();
    return c;
  }();
  CurrentModel = &t->md();
  return *t;
}

// The rental's taxable income (its "Total income": revenue less expenses, interest and allowance)
// is the owner's net rental income and part of his total income.
TEST(ChartWiring, TheRentalsNetIncomeIsTaxed) {
  Couple& base = Base();
  Couple& t = Edited();
  auto* rental = ItemAs<TRentProp>(t.Owned(1080, kPaul));
  ASSERT_NE(rental, nullptr);
  ASSERT_NE(rental->GrossIncome, nullptr);
  ASSERT_NE(rental->OperatingExp, nullptr);
  const std::int32_t y = kWorkYear;
  EXPECT_NEAR(t.Get("RNT_TI", y, kPaul), 18000, 0.01);
  EXPECT_NEAR(t.Get("TI1", y, kPaul) - base.Get("TI1", y, kPaul), 18000, 0.01);
  EXPECT_GT(t.Get("FTax", y, kPaul), base.Get("FTax", y, kPaul) + 18000 * 0.2);
  // The rent is cash income and the expenses are cash expenses.
  EXPECT_NEAR(t.Get("I", y, kPaul) - base.Get("I", y, kPaul), 24000, 0.01);
  EXPECT_NEAR(t.Get("E", y, kPaul) - base.Get("E", y, kPaul), 6000, 0.01);
}

// The benefits of the government-pension item reach the entries the return reads them by: its old
// age security "1447" (Quebec line 114), its pension plan benefit "1446" (Quebec line 119, the
// pension plan benefits of the return and the contribution test); the guaranteed income
// supplement is cash income of its own entry that neither reads, and no taxable income.
TEST(ChartWiring, TheGovernmentBenefitsReachTheirOwnLines) {
  Couple& base = Base();
  Couple& t = Edited();
  auto* gov = ItemAs<TOAS_CPP>(t.Owned(1444, kPaul));
  ASSERT_NE(gov, nullptr);
  ASSERT_NE(gov->OAS, nullptr);
  ASSERT_NE(gov->CPP, nullptr);
  EXPECT_EQ(gov->OAS->Entry()->EntryID, 1447);
  EXPECT_EQ(gov->CPP->Entry()->EntryID, 1446);
  const std::int32_t y = kWorkYear;
  // The supplement: cash, no taxable income, no pension plan benefit.
  EXPECT_NEAR(t.Get("1448", y, kMary), 5000, 0.01);
  // (Mary's other cash income moves too: what the automatic withdrawals draw for her.)
  EXPECT_GT(t.Get("I", y, kMary) - base.Get("I", y, kMary), 0);
  EXPECT_NEAR(t.Get("TI1", y, kMary), base.Get("TI1", y, kMary), 0.01);
  EXPECT_EQ(t.Get("1446", y, kMary), 0);
  // The pension plan benefit of the pension item (whatever it is) is "1446".
  for (std::int32_t year : {y, 2040}) {
    SCOPED_TRACE(year);
    const double cpp = gov->CPP->PayByYear(year) ? gov->CPP->PayByYear(year)->Val() : 0;
    EXPECT_NEAR(t.Get("1446", year, kPaul), cpp, 0.01);
  }
  // Old age security, of the yearly item as of the pension item, is "1447": all of Paul's old age
  // security, from his 65th year.
  const double oas = gov->OAS->PayByYear(2040) ? gov->OAS->PayByYear(2040)->Val() : 0;
  EXPECT_NEAR(t.Get("1447", 2040, kPaul), 8400 + oas, 0.01);
  EXPECT_NEAR(t.Get("1447", 2040, kPaul), t.Get("OAS", 2040, kPaul), 0.01);
}

// ---- plans saved with the older chart ----

// A plan saved when the pension item's old age security and pension plan children and the
// employment earnings had other entries, and a sale's proceeds, a rental's income and an option's
// and a share plan's benefits other accounts, reads them as the chart gives them now: the children
// keep their values under the entries the returns read, and the sale, rental and benefit children
// post where the engine reads them.
TEST(ChartWiring, APlanSavedWithTheOlderChartIsReadWithTheNewWiring) {
  TempDir dir;
  const std::string file = dir.Str() + "/FinItems.dat";
  {
    Couple t;
    auto* gov = ItemAs<TOAS_CPP>(t.Owned(1444, kPaul));
    auto* home = ItemAs<TAsset>(t.Owned(1, kPaul));
    auto* rental = ItemAs<TRentProp>(t.Owned(1080, kPaul));
    ASSERT_TRUE(gov && gov->OAS && gov->CPP && home && home->Sell && rental && rental->TotalIncome);
    gov->OAS->oEntry = t.fx.Entry(144401);
    gov->OAS->SetAccounts("I,TI_XX,OAS");
    gov->CPP->oEntry = t.fx.Entry(144402);
    home->Sell->SetAccounts("I1_SELL");
    rental->TotalIncome->SetAccounts("");
    // The supplement under the number older charts gave it, and a survivor pension posting as
    // pension income.
    TFinItem* gis = t.Owned(1448, kMary);
    TFinItem* survivor = t.Owned(1449, kMary);
    ASSERT_TRUE(gis && survivor);
    survivor->SetAccounts("I,TI_XX,TI_PEN1");
    // A stock option's benefit without its employment line and with its deduction on a line of the
    // previous year's return; a share purchase plan's benefit without its employment line.
    TFinItem* option = wiring::ChildOfEntry(t.Owned(6215, kPaul), -621506);
    TFinItem* shares = wiring::ChildOfEntry(t.Owned(6210, kPaul), -9317);
    ASSERT_TRUE(option && shares);
    option->SetAccounts("TI1_GE,#TD_TI:1,#P249:1");
    shares->SetAccounts("TI1_GE");
    ASSERT_EQ(t.md().Save(file), TModelData::TSaveResult::Saved);
    // The record starts with its entry and the item's ID.
    std::string bytes = ReadFileBytes(file);
    const std::size_t at = bytes.find(Int32(1448) + Int32(gis->ItemID()));
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 4, Int32(1446));
    // The employment earnings under the number older charts gave them.
    TFinItem* salary = t.Owned(601, kPaul);
    ASSERT_NE(salary, nullptr);
    const std::size_t earnings = bytes.find(Int32(601) + Int32(salary->ItemID()));
    ASSERT_NE(earnings, std::string::npos);
    bytes.replace(earnings, 4, Int32(9911));
    WriteFileBytes(file, bytes);
  }
  Couple again(PROD_KX, file);
  auto* gov = ItemAs<TOAS_CPP>(again.Owned(1444, kPaul));
  auto* home = ItemAs<TAsset>(again.Owned(1, kPaul));
  auto* rental = ItemAs<TRentProp>(again.Owned(1080, kPaul));
  ASSERT_TRUE(gov && home && rental);
  ASSERT_NE(gov->OAS, nullptr);
  ASSERT_NE(gov->CPP, nullptr);
  EXPECT_EQ(gov->OAS->Entry()->EntryID, 1447);
  EXPECT_EQ(gov->OAS->Accounts(), "I,TI_XX,OAS");
  EXPECT_EQ(gov->CPP->Entry()->EntryID, 1446);
  ASSERT_NE(home->Sell, nullptr);
  EXPECT_EQ(home->Sell->Accounts(), "I,I1_SALES");
  ASSERT_NE(rental->TotalIncome, nullptr);
  EXPECT_EQ(rental->TotalIncome->Accounts(), "TI_XX,RNT_TI");
  TFinItem* gis = again.Owned(1448, kMary);
  ASSERT_NE(gis, nullptr);
  EXPECT_EQ(gis->Accounts(), "I");
  EXPECT_EQ(again.Owned(1446, kMary), nullptr);
  TFinItem* survivor = again.Owned(1449, kMary);
  ASSERT_NE(survivor, nullptr);
  EXPECT_EQ(survivor->Accounts(), "I,TI_XX");
  TFinItem* option = wiring::ChildOfEntry(again.Owned(6215, kPaul), -621506);
  TFinItem* shares = wiring::ChildOfEntry(again.Owned(6210, kPaul), -9317);
  ASSERT_TRUE(option && shares);
  EXPECT_EQ(option->Accounts(), "TI1_GE,TI_EMP,#TD_TI:1,#861:1");
  EXPECT_EQ(shares->Accounts(), "TI1_GE,TI_EMP");
  // The earnings are the salary, under the employment header, with their pays.
  TFinItem* salary = again.Owned(601, kPaul);
  ASSERT_NE(salary, nullptr);
  ASSERT_NE(salary->Parent(), nullptr);
  EXPECT_EQ(salary->Parent()->Entry()->EntryID, 9910);
  ASSERT_NE(salary->PayByYear(2030), nullptr);
  EXPECT_NEAR(salary->PayByYear(2030)->Val(), 90000, 0.01);
}

// ---- the sweep of the yearly families ----

// A row of the sweep: an entry of a yearly family, its account expressions, its year and its item.
struct TSweepRow {
  std::int32_t Entry;
  std::string Accounts;
  std::int32_t Year;
  TFinItem* Item;
  std::int32_t Header;
};

// Every yearly family of the product's chart (a plain header with its child holding the pays),
// added for the owner as the screen adds it, each with 1,000 in a year of its own from First, all
// in one recalculation of the plan. The rows are the chart's own, read from its entries: a family
// added to the chart is swept with it. The persons (or corporations) of the years are the plan's
// frame and are left out.
std::vector<TSweepRow> SweepYearlyFamilies(Couple& t, std::int32_t Owner, std::int32_t First) {
  std::vector<TSweepRow> rows;
  TEntries* chart = t.md().Entries();
  if (!chart) return rows;
  std::int32_t year = First;
  for (int i = 0; i < chart->lEntries.Count(); ++i) {
    const TEntry* top = chart->lEntries[i];
    if (top->ItemClassNo != 0) continue;
    for (const auto& c : top->Children)
      // (A plan deduction computes its pays from the plans' contributions: the classed sweep. A
      // bank account or a card computes its balances from its settings: the accounts' sweep.)
      if (!c->Accounts.empty() && c->Accounts != "2136" && c->Accounts != "PF" &&
          !ItemClassForEntry(c.get())->InheritsFrom(TRRSPDeduction::ClassInfo()) &&
          !ItemClassForEntry(c.get())->InheritsFrom(TBankAccount::ClassInfo()) &&
          !ItemClassForEntry(c.get())->InheritsFrom(TCreditCard::ClassInfo()))
        rows.push_back({c->EntryID, c->Accounts, year++, nullptr, top->EntryID});
  }
  TParty* owner = t.md().GetParticipantByID(Owner);
  for (TSweepRow& r : rows) {
    bool found = false;
    r.Item = t.md().AddEntry(nullptr, r.Entry, Owner, found, false, true);
    if (!r.Item) {
      // A header another party holds: the owner's own header first, then its child under it.
      if (TFinItem* header = t.md().AddEntry(nullptr, r.Header, Owner, found, false, true))
        r.Item = t.md().AddEntry(header, r.Entry, Owner, found, false, true);
    }
    if (!r.Item) continue;
    r.Item->SetdtStart(EncodeDate(r.Year, 1, 1));
    r.Item->SetdtEnd(EncodeDate(r.Year, 12, 31));
    r.Item->ClearPays();
    Pays(t.fx, r.Item, r.Year, r.Year, 1000, owner);
    t.md().CallItemAfterEdit(r.Item);
  }
  t.Recalc();
  return rows;
}

bool Has(const std::string& Accounts, const char* A) { return TEntries::AccountIn(A, Accounts); }

// The Canadian chart, for Paul while he works (no automatic withdrawal draws for him then): cash
// income ("I" in the child's expressions) moves the year's income "I1"; taxable income ("TI_XX",
// "TI1_GE") the taxable income "TI1" (employment earnings less what their pension plan
// contributions deduct); a cash expense ("E") the year's expenses before income tax and
// contributions (the government plans' and his defined-benefit plan's, "-120002", which his
// salary sets).
TEST(ChartWiring, EveryYearlyFamilyOfThePersonalChartMovesItsFigures) {
  Couple& base = Base();
  Couple t;
  const std::vector<TSweepRow> rows = SweepYearlyFamilies(t, kPaul, 2025);
  ASSERT_GE(rows.size(), 8u);
  ASSERT_LT(rows.back().Year, corpus::kRRSPStart);
  auto moved = [&](const char* Account, std::int32_t Y) { return t.Get(Account, Y, kPaul) - base.Get(Account, Y, kPaul); };
  for (const TSweepRow& r : rows) {
    SCOPED_TRACE(std::to_string(r.Entry) + " " + r.Accounts + " in " + std::to_string(r.Year));
    if (!r.Item) {
      ADD_FAILURE() << "not added";
      continue;
    }
    EXPECT_NEAR(moved(std::to_string(r.Entry).c_str(), r.Year), 1000, 0.01);
    EXPECT_NEAR(moved("I1", r.Year), Has(r.Accounts, "I") ? 1000 : 0, 0.01);
    const double spent = moved("E1", r.Year) - moved("E1_IT", r.Year) - moved("E1_CA_CPP", r.Year) -
                         moved("E1_CA_EMPI", r.Year) - moved("-120002", r.Year);
    EXPECT_NEAR(spent, Has(r.Accounts, "E") ? 1000 : 0, 0.01);
    if (Has(r.Accounts, "TI1_GE")) {
      EXPECT_GT(moved("TI1", r.Year), 900);
      EXPECT_LE(moved("TI1", r.Year), 1000.01);
    } else {
      EXPECT_NEAR(moved("TI1", r.Year), Has(r.Accounts, "TI_XX") ? 1000 : 0, 0.01);
    }
  }
}

// The other charts, each on its corpus plan: a yearly family's cash income moves the engine's
// income of the year "I1" by it; its cash expense moves the year's expenses "E1" by it, less what
// it saves in tax (and nothing else moves them the other way).
TEST(ChartWiring, EveryYearlyFamilyOfTheOtherChartsMovesItsFigures) {
  struct Plan {
    TProduct Product;
    const char* Folder;
    std::int32_t Owner, First;
  } plans[] = {{PROD_KXUS, "us_household", kPaul, 2025},
               {PROD_RJ, "corporations", corpus::kOpcoID, 2025},
               {PROD_GQ, "family_trust", corpus::kTrustID, 2025}};
  for (const Plan& p : plans) {
    SCOPED_TRACE(p.Folder);
    std::unique_ptr<Couple> base = std::make_unique<Couple>(p.Product, CorpusFile(p.Folder));
    base->Recalc();
    Couple t(p.Product, CorpusFile(p.Folder));
    const std::vector<TSweepRow> rows = SweepYearlyFamilies(t, p.Owner, p.First);
    EXPECT_GE(rows.size(), 5u);
    auto moved = [&](const char* Account, std::int32_t Y) {
      return t.Get(Account, Y, p.Owner) - base->Get(Account, Y, p.Owner);
    };
    for (const TSweepRow& r : rows) {
      SCOPED_TRACE(std::to_string(r.Entry) + " " + r.Accounts + " in " + std::to_string(r.Year));
      if (!r.Item) {
        ADD_FAILURE() << "not added";
        continue;
      }
      EXPECT_NEAR(moved(std::to_string(r.Entry).c_str(), r.Year), 1000, 0.01);
      EXPECT_NEAR(moved("I1", r.Year), Has(r.Accounts, "I") ? 1000 : 0, 0.01);
      if (Has(r.Accounts, "E")) {
        EXPECT_GT(moved("E1", r.Year), 500);
        EXPECT_LE(moved("E1", r.Year), 1000.01);
      }
    }
  }
}

}  // namespace
}  // namespace zqtest
