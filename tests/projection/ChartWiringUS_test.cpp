// The US edition's chart entry by entry, through the real pipeline and the US engine: every child
// of a family the chart offers a person whose value is income, cash income or a cash expense,
// added to the corpus household as the screen adds it (the family's header, then its child), each
// child with 1,000 in a year of its own, all in one recalculation; the figure the child's value
// belongs to moves by it. The income goes to Paul (his and Mary's joint return), the cash to Mary
// and, once her years are taken, to Paul.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnEntries.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace zqtest {
namespace uswiring {
namespace {

using namespace zq;

constexpr std::int32_t kPaul = 2, kMary = 3;

using namespace wiring;
// The corpus household (or the plan of another file) over the US chart.
struct Household : CorpusPlan {
  explicit Household(const std::string& File = CorpusFile("us_household")) : CorpusPlan(PROD_KXUS, File) {}
};

// Where the return takes an account's value: the line that shows it beside the total income
// "T1040s9" ("" where only the total shows it).
struct TIncomeAccount {
  const char* Account;
  const char* Line;
};
// The first of these an item names is where its value goes: an item posting the Canadian return's
// other taxable income "TI_XX" and a part it sets apart (the rental's, a bank account's interest)
// is that part.
constexpr TIncomeAccount kIncome[] = {
    {"TW2s1", "T1040s1"}, {"TI1_GE", "T1040s1"}, {"TCs1", "T1s3"},   {"TI_BUS", "T1s3"}, {"B1s8", "T1s8"},
    {"RNT_TI", "T1s9"},   {"TI_BA", ""},         {"TI_INT", ""},     {"TI_D", ""},       {"TI_DIV", ""},
    {"TI_PEN1", ""},      {"TI_CG", ""},         {"T1040s5b", ""},   {"T1040s6b", ""},   {"TI_XX", "T1s8"},
};

const TIncomeAccount* IncomeOf(const std::string& Accounts) {
  for (const TIncomeAccount& a : kIncome)
    if (TEntries::AccountIn(a.Account, Accounts)) return &a;
  return nullptr;
}

struct TRow {
  std::int32_t Header, Child;
  std::string Accounts;
  const TIncomeAccount* Income;
  bool Cash, Expense, DeemedAtDeath;
  std::int32_t Owner, Year;
  TFinItem* Item = nullptr;
};

TEST(ChartWiringUS, EveryIncomeAndCashFlowOfTheChartsFamiliesReachesItsFigure) {
  Household base;
  base.Recalc();
  Household t;
  std::vector<TRow> rows;
  std::int32_t incomeYear = 2025, cashYear = 2025;
  for (const TEntry* e : t.md().Entries()->lEntriesByID) {
    if (!e || !e->Parent || e->Parent->Parent) continue;
    const TIncomeAccount* income = IncomeOf(e->Accounts);
    const bool cash = TEntries::AccountIn("I", e->Accounts), expense = TEntries::AccountIn("E", e->Accounts);
    if (!income && !cash && !expense) continue;
    TRow r{e->Parent->EntryID, e->EntryID, e->Accounts, income, cash, expense, e->fHint == "EstCG", kPaul, 0};
    if (income) r.Year = incomeYear++;
    rows.push_back(r);
  }
  // The cash rows: Mary's years first, then Paul's years after the income rows.
  for (TRow& r : rows) {
    if (r.Income) continue;
    if (cashYear <= 2090) {
      r.Owner = kMary;
      r.Year = cashYear++;
    } else {
      r.Year = incomeYear++;
    }
  }
  ASSERT_LE(incomeYear, 2091);
  // The screen edits an item with its owner as the current party.
  const std::int32_t currentParty = CurrentPartyID;
  struct Restore {
    std::int32_t id;
    ~Restore() { CurrentPartyID = id; }
  } restore{currentParty};
  for (TRow& r : rows) {
    CurrentPartyID = r.Owner;
    bool found = false;
    TFinItem* header = t.md().AddEntry(nullptr, r.Header, r.Owner, found, false, true);
    if (!header) continue;
    for (TFinItem* c : header->Children)
      if (c->Entry() && c->Entry()->EntryID == r.Child) r.Item = c;
    if (!r.Item) r.Item = t.md().AddEntry(header, r.Child, r.Owner, found, false, true);
    if (!r.Item) continue;
    t.md().CallItemAfterEdit(header);
    r.Item->ClearPays();
    t.fx.AddPay(r.Item, r.Year, 1000, {{t.md().GetParticipantByID(r.Owner), 100}});
  }
  t.Recalc();

  int checked = 0;
  std::vector<std::string> computedByTheFamily;
  for (const TRow& r : rows) {
    const std::string name = std::to_string(r.Header) + "/" + std::to_string(r.Child) + " " + r.Accounts;
    SCOPED_TRACE(name + " in " + std::to_string(r.Year));
    ASSERT_NE(r.Item, nullptr) << "not added";
    auto moved = [&](const std::string& Account) {
      return t.Get(Account, r.Year, r.Owner) - base.Get(Account, r.Year, r.Owner);
    };
    // A child whose value its family computes from its own settings (a loan's payments, a policy's
    // premiums) keeps no typed pay: its figures are the family's, not this row's.
    if (std::fabs(moved(std::to_string(r.Child)) - 1000) > 0.01) {
      computedByTheFamily.push_back(name);
      continue;
    }
    ++checked;
    if (r.Income) {
      // The item's own accounts: a family may set them from its settings (a citizen's other income
      // is a business's receipts too).
      const std::string& accounts = r.Item->Accounts();
      const TIncomeAccount* income = IncomeOf(accounts);
      ASSERT_NE(income, nullptr) << accounts;
      const double taxed = r.DeemedAtDeath ? 0 : TEntries::DecodeAccVal(PROD_KXUS, income->Account, accounts, 1000, 0);
      EXPECT_NEAR(moved("T1040s9"), taxed, 0.01) << accounts;
      if (*income->Line) {
        EXPECT_NEAR(moved(income->Line), taxed, 0.01) << income->Line;
      }
      if (taxed > 0) {
        EXPECT_GE(moved("T1040s16"), 0.1 * taxed - 0.01);
      }
      // The rental's net income is on the Schedule 1 total, not on its other income.
      if (std::string(income->Line) == "T1s9") {
        EXPECT_NEAR(moved("T1s8"), 0, 0.01);
      }
    }
    EXPECT_NEAR(moved("I1") - moved("AUTOWD"), r.Cash ? 1000 : 0, 0.01);
    if (!r.Income) {
      EXPECT_NEAR(moved("E1") - moved("E1_IT"), r.Expense ? 1000 : 0, 0.01);
    }
  }
  EXPECT_GE(checked, 40) << ::testing::PrintToString(computedByTheFamily);
}

// ---- the children whose value their family computes from its settings ----

using TMoved = std::function<double(const char*, std::int32_t)>;

struct TComputedRow {
  std::int32_t Entry;
  const char* Goes;
  std::int32_t Year;
  std::function<TFinItem*(Household&, TParty*, std::int32_t)> Add;
  std::function<void(const TMoved& Moved, TFinItem* Item, std::int32_t Year)> Check;
  TFinItem* Item = nullptr;
};

// A loan of 50,000 from 1 January of the year, blended monthly payments over five years at 5 %.
TFinItem* LoanOf(Household& H, std::int32_t Entry, TParty* O, std::int32_t Y) {
  auto* m = ItemAs<TMortgage>(AddedFor(H, Entry, O, Y));
  if (!m) return nullptr;
  corpus::SetMortgageTerms(m, 50000, 5, 5, RepayBLND, Y);
  H.md().CallItemAfterEdit(m);
  return m;
}

TEST(ChartWiringUS, EveryChildItsFamilyComputesReachesItsFigure) {
  std::vector<TComputedRow> rows;
  // (Six years apart: no loan is owed while another is.)
  for (std::int32_t entry : {5000, 5020, 5080, 5100})
    rows.push_back({entry, "a loan's proceeds are cash, its balance a liability, its payments cash expenses",
                    2026 + 6 * std::int32_t(rows.size()),
                    [entry](Household& H, TParty* O, std::int32_t Y) { return LoanOf(H, entry, O, Y); },
                    [entry](const TMoved& Moved, TFinItem* Item, std::int32_t Y) {
                      // The payments child holds the principal repaid, the interest child the
                      // interest; together they are the year's blended payments.
                      const double principal = PayOf(ChildOfEntry(Item, entry + 2), Y);
                      const double interest = PayOf(ChildOfEntry(Item, entry + 3), Y);
                      const double insurance = PayOf(ChildOfEntry(Item, entry + 5), Y);
                      EXPECT_GT(principal, 5000);
                      EXPECT_GT(interest, 1000);
                      EXPECT_NEAR(PayOf(ChildOfEntry(Item, entry + 6), Y), 50000, 0.01);
                      EXPECT_NEAR(Moved("I1", Y) - Moved("AUTOWD", Y), 50000, 0.01);
                      EXPECT_NEAR(Moved("L", Y), PayOf(ChildOfEntry(Item, entry + 1), Y), 0.01);
                      EXPECT_NEAR(Moved("E1", Y) - Moved("E1_IT", Y), principal + interest + insurance, 0.01);
                    }});
  rows.push_back({5040, "money lent is cash out; the borrower's payments are cash and the interest income", 2050,
                  [](Household& H, TParty* O, std::int32_t Y) { return LoanOf(H, 5040, O, Y); },
                  [](const TMoved& Moved, TFinItem* Item, std::int32_t Y) {
                    const double interest = PayOf(ChildOfEntry(Item, 5043), Y);
                    const double received = PayOf(ChildOfEntry(Item, 5042), Y);
                    EXPECT_GT(interest, 1000);
                    EXPECT_GT(received, 5000);
                    EXPECT_NEAR(Moved("T1040s9", Y), interest, 0.01);
                    EXPECT_NEAR(Moved("I1", Y) - Moved("AUTOWD", Y), received + interest, 0.01);
                    EXPECT_NEAR(Moved("E1", Y) - Moved("E1_IT", Y), 50000, 0.01);
                  }});
  rows.push_back({1080, "a rental's rent is cash, its costs cash expenses; the rent less the costs is Schedule E income",
                  2056,
                  [](Household& H, TParty* O, std::int32_t Y) -> TFinItem* {
                    TFinItem* rental = AddedFor(H, 1080, O, Y);
                    PayOnly(H, ChildOfEntry(rental, 108014), Y, 24000, O);
                    PayOnly(H, ChildOfEntry(rental, 108026), Y, 6000, O);
                    H.md().CallItemAfterEdit(rental);
                    return rental;
                  },
                  [](const TMoved& Moved, TFinItem* Item, std::int32_t Y) {
                    EXPECT_NEAR(PayOf(ChildOfEntry(Item, 108017), Y), 18000, 0.01);
                    EXPECT_NEAR(Moved("T1s9", Y), 18000, 0.01);
                    EXPECT_NEAR(Moved("T1040s9", Y), 18000, 0.01);
                    EXPECT_NEAR(Moved("I1", Y) - Moved("AUTOWD", Y), 24000, 0.01);
                    EXPECT_NEAR(Moved("E1", Y) - Moved("E1_IT", Y), 6000, 0.01);
                  }});
  rows.push_back({9500, "a line of credit's draws are cash and its balance a liability", 2066,
                  [](Household& H, TParty* O, std::int32_t Y) -> TFinItem* {
                    TFinItem* line = AddedFor(H, 9500, O, Y);
                    PayOnly(H, ChildOfEntry(line, 9507), Y, 5000, O);
                    H.md().CallItemAfterEdit(line);
                    return line;
                  },
                  [](const TMoved& Moved, TFinItem*, std::int32_t Y) {
                    EXPECT_NEAR(Moved("I1", Y) - Moved("AUTOWD", Y), 5000, 0.01);
                    EXPECT_GT(Moved("L", Y), 5000 - 0.01);
                  }});

  Household base;
  base.Recalc();
  Household t;
  TParty* paul = t.md().GetParticipantByID(kPaul);
  ASSERT_NE(paul, nullptr);
  const std::int32_t currentParty = CurrentPartyID;
  struct Restore {
    std::int32_t id;
    ~Restore() { CurrentPartyID = id; }
  } restore{currentParty};
  CurrentPartyID = kPaul;
  for (TComputedRow& r : rows) r.Item = r.Add(t, paul, r.Year);
  t.Recalc();
  TMoved moved = [&](const char* Account, std::int32_t Y) {
    return t.Get(Account, Y, kPaul) - base.Get(Account, Y, kPaul);
  };
  for (const TComputedRow& r : rows) {
    SCOPED_TRACE(std::to_string(r.Entry) + " in " + std::to_string(r.Year) + ": " + r.Goes);
    ASSERT_NE(r.Item, nullptr) << "not added";
    r.Check(moved, r.Item, r.Year);
  }
  // The investment account's automatic withdrawals are the solver's draws: in the household's own
  // recalculation each year's draws stand under the child and are the year's automatic cash.
  double drawn = 0;
  for (std::int32_t y = corpus::kFirst; y <= corpus::kLast; ++y)
    for (std::int32_t id : {kPaul, kMary}) {
      const double d = base.Get("-223211", y, id);
      drawn += d;
      EXPECT_NEAR(d, base.Get("AUTOWD", y, id), 0.01) << y << " " << id;
    }
  EXPECT_GT(drawn, 1000);
}


// A plan saved when the edition's social security, other income and disability income posted the
// other taxable income "TI_XX" reads them as the chart gives them now, and recalculates as a plan
// made today; an item still posting "TI_XX" beside its line of the return counts once.
TEST(ChartWiringUS, APlanSavedWithTheOlderChartIsReadWithTheNewWiring) {
  TempDir dir;
  const std::string file = dir.Str() + "/FinItems.dat";
  const std::int32_t years[] = {2030, 2031, 2040};
  double today[3] = {};
  {
    Household t;
    bool found = false;
    TFinItem* ss = nullptr;
    for (TFinItem* c : t.md().FindByEntryIDOwned({5530}, kPaul)->Children)
      if (c->Entry() && c->Entry()->EntryID == 5531) ss = c;
    TFinItem* other = t.md().AddEntry(t.md().AddEntry(nullptr, 9987, kPaul, found, false, true), 5540, kPaul,
                                      found, false, true);
    TFinItem* disability = t.md().AddEntry(nullptr, 5541, kPaul, found, false, true);
    ASSERT_TRUE(ss && other && disability);
    TParty* paul = t.md().GetParticipantByID(kPaul);
    t.fx.AddPay(other, 2030, 1000, {{paul, 100}});
    t.fx.AddPay(disability, 2031, 1000, {{paul, 100}});
    t.md().CallItemAfterEdit(other);
    t.md().CallItemAfterEdit(disability);
    t.Recalc();
    for (int i = 0; i < 3; ++i) today[i] = t.Get("T1040s9", years[i], kPaul);
    EXPECT_EQ(ss->Accounts(), "I,*T1040s6b:0.85");
    ss->SetAccounts("I,TI_XX");
    other->SetAccounts("I,TI_XX,B1s8");
    disability->SetAccounts("I,TI_XX");
    for (TFinItem* c : disability->Children) c->SetAccounts("");
    t.Recalc();
    EXPECT_NEAR(t.Get("T1040s9", 2030, kPaul), today[0], 0.01);
    EXPECT_NEAR(t.Get("T1040s9", 2031, kPaul), today[1], 0.01);
    ASSERT_EQ(t.md().Save(file), TModelData::TSaveResult::Saved);
  }
  Household again(file);
  TFinItem* ss = nullptr;
  for (TFinItem* c : again.md().FindByEntryIDOwned({5530}, kPaul)->Children)
    if (c->Entry() && c->Entry()->EntryID == 5531) ss = c;
  TFinItem* other = again.md().FindByEntryIDOwned({5540}, kPaul);
  TFinItem* disability = again.md().FindByEntryIDOwned({5541}, kPaul);
  ASSERT_TRUE(ss && other && disability);
  EXPECT_EQ(ss->Accounts(), "I,*T1040s6b:0.85");
  EXPECT_EQ(other->Accounts(), "I,B1s8");
  EXPECT_EQ(disability->Accounts(), "I");
  again.Recalc();
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(again.Get("T1040s9", years[i], kPaul), today[i], 0.01) << years[i];
}

}  // namespace
}  // namespace uswiring
}  // namespace zqtest
