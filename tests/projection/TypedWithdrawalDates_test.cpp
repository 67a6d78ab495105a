// A withdrawal the planner typed on a trust's or a corporation's investment account, or on a bank
// account, above what the account holds, so that a run cuts it and keeps the typed form for the
// next run; the planner then moves the account's start past the typed year. Through the real pipeline and the body's
// engine, the next runs give the figures of the same plan never recalculated before: the year
// before the account opens withdraws nothing and pays nothing into the body's cash, and the typed
// amount stays the planner's.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/plans/ZQFnRRIF.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnAutoWDRun.h"
#include "platform/ZQDateTime.h"
#include "tests/common/BodyInvestmentKit.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/CorpusPlansMore.h"
#include "tests/common/CorpusTestKit.h"

namespace zqtest::typedwddates {
namespace {

using namespace zq;
using namespace wiring;
using namespace bodyinvestment;

constexpr double kTyped = 5e7;  // far above the account's 200,000

struct TRow {
  const char* Name;
  TProduct Product;
  const char* Folder;
  std::int32_t Body;
  bool Estate;         // the trust a graduated-rate estate, whose pass by taxation years moves
                       // its accounts' dates and back at every run
  std::int32_t Year;   // of the typed withdrawal
  std::int32_t Opens;  // the account's new start
};

const TRow kRows[] = {
    {"trust", PROD_GQ, "family_trust", corpus::kTrustID, false, 2030, 2035},
    {"holding corporation", PROD_RJ, "corporations", corpus::kHoldcoID, false, 2030, 2035},
    {"estate", PROD_GQ, "family_trust", corpus::kTrustID, true, 2026, 2028},
};

// False when the plan could not be made.
bool MakePlan(CorpusPlan& P, const TRow& Row) {
  if (Row.Estate) {
    auto* t = dynamic_cast<TTrust*>(P.Person(Row.Body));
    EXPECT_NE(t, nullptr);
    if (!t) return false;
    t->SetTrClass(TRCLS_TESTAMENTARY);
    t->SetBirthday(EncodeDate(CurYear - 1, 6, 15));
    EXPECT_TRUE(t->IsGraduatedRateEstate());
  }
  TFinItem* a = Account(P, Row.Body, false);
  TFinItem* wd = a ? ChildOfEntry(a, kWithdrawals) : nullptr;
  EXPECT_NE(wd, nullptr);
  if (!wd) return false;
  wd->DeletePayByYear(Row.Year);
  P.fx.AddPay(wd, Row.Year, kTyped, {{P.Person(Row.Body), 100}});
  return true;
}

// The planner's screen moves the item's start to the first of Year; its end stays.
void Opens(CorpusPlan& P, TFinItem* Item, std::int32_t Year) {
  ASSERT_NE(Item, nullptr);
  Item->ShiftDate(EncodeDate(Year, 1, 1), Item->dtEnd(), nullptr, false);
  P.md().CallItemAfterEdit(Item);
}

// The plan never run and the plan run before, recalculated each as its planner would; the two
// balances are the same.
void RunBothAlike(CorpusPlan& Base, CorpusPlan& T) {
  CurrentModel = &Base.md();
  corpus::RecalcAsPlanner(Base.md());
  CurrentModel = &T.md();
  corpus::RecalcAsPlanner(T.md());
  EXPECT_EQ(corpus::FirstDifference(corpus::Snapshot(*Base.md().Balance), corpus::Snapshot(*T.md().Balance)), "");
}

TEST(TypedWithdrawalDates, AYearTheAccountNoLongerCoversWithdrawsNothingWhateverTheRunBeforeKept) {
  for (const TRow& r : kRows) {
    SCOPED_TRACE(r.Name);
    CorpusPlan base(r.Product, CorpusFile(r.Folder)), t(r.Product, CorpusFile(r.Folder));
    if (!MakePlan(base, r) || !MakePlan(t, r)) continue;
    // The run cuts the typed amount to what the account holds and keeps the typed form.
    CurrentModel = &t.md();
    corpus::RecalcAsPlanner(t.md());
    TFinItem* a = AccountIn(t.md(), r.Body);
    TFinItem* wd = ChildOfEntry(a, kWithdrawals);
    const double cut = ValueOf(a, kWithdrawals, r.Year);
    EXPECT_GT(cut, 0);
    EXPECT_LT(cut, kTyped);
    EXPECT_TRUE(typedwd::Kept(wd, r.Year)) << "the typed form kept for the next run";
    Opens(t, a, r.Opens);
    Opens(base, AccountIn(base.md(), r.Body), r.Opens);
    for (const char* when : {"the first run after the move", "the second"}) {
      SCOPED_TRACE(when);
      RunBothAlike(base, t);
      EXPECT_EQ(ValueOf(a, kWithdrawals, r.Year), 0);
      const TPay* p = wd->PayByYear(r.Year);
      EXPECT_TRUE(p && p->NomVal() == kTyped) << "the planner's amount";
    }
  }
}

// The same through a bank account, which cuts a typed withdrawal to what it holds at each
// projection and keeps the typed form: the couple's own savings account, or one a trust or a
// corporation holds, worth 10,000.
struct TBankRow {
  const char* Name;
  TProduct Product;
  const char* Folder;
  std::int32_t Owner;
  bool Added;  // a new account of the owner's; else the one the plan holds
  std::int32_t Year, Opens;
};

constexpr std::int32_t kSavings = 9300, kMary = 3;

const TBankRow kBanks[] = {
    {"the couple's savings account", PROD_KX, "kx_couple", kMary, false, 2030, 2035},
    {"a trust's savings account", PROD_GQ, "family_trust", corpus::kTrustID, true, 2030, 2035},
    {"a corporation's savings account", PROD_RJ, "corporations", corpus::kHoldcoID, true, 2030, 2035},
};

TFinItem* BankIn(CorpusPlan& P, const TBankRow& Row) { return P.Owned(kSavings, Row.Owner); }

bool MakeBankPlan(CorpusPlan& P, const TBankRow& Row) {
  TFinItem* bank = Row.Added ? P.md().AddEntry(nullptr, kSavings, Row.Owner) : BankIn(P, Row);
  TFinItem* wd = bank ? autowd::TypedDrawChild(bank) : nullptr;
  EXPECT_NE(wd, nullptr);
  if (!wd) return false;
  bank->SpecProps().SetValue("BAL", "10000");
  bank->SpecProps().SetValue("INT", "999999999,0");
  wd->DeletePayByYear(Row.Year);
  P.fx.AddPay(wd, Row.Year, kTyped, {{P.Person(Row.Owner), 100}});
  P.md().CallItemAfterEdit(bank);
  return true;
}

TEST(TypedWithdrawalDates, AYearTheBankAccountNoLongerCoversPaysNothingWhateverTheRunBeforeKept) {
  for (const TBankRow& r : kBanks) {
    SCOPED_TRACE(r.Name);
    CorpusPlan base(r.Product, CorpusFile(r.Folder)), t(r.Product, CorpusFile(r.Folder));
    if (!MakeBankPlan(base, r) || !MakeBankPlan(t, r)) continue;
    CurrentModel = &t.md();
    corpus::RecalcAsPlanner(t.md());
    TFinItem* bank = BankIn(t, r);
    TFinItem* wd = autowd::TypedDrawChild(bank);
    EXPECT_EQ(ItemPayValByYear(wd, r.Year), 10000) << "cut to what the account holds";
    EXPECT_TRUE(typedwd::Kept(wd, r.Year)) << "the typed form kept for the next run";
    for (CorpusPlan* p : {&base, &t}) Opens(*p, BankIn(*p, r), r.Opens);
    for (const char* when : {"the first run after the move", "the second"}) {
      SCOPED_TRACE(when);
      RunBothAlike(base, t);
      EXPECT_EQ(ItemPayValByYear(wd, r.Year), 0);
    }
    // What the next run starts from: the planner's amount.
    autowd::RestoreTypedWithdrawals(t.md(), false);
    const TPay* p = wd->PayByYear(r.Year);
    EXPECT_TRUE(p && p->NomVal() == kTyped) << "the planner's amount";
  }
}

}  // namespace
}  // namespace zqtest::typedwddates
