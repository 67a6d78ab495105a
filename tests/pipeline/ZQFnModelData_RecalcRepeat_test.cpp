// A recalculation of a plan whose automatic withdrawals draw an investment account starts from
// what the planner typed: the draws the run before left in the account's withdrawals are not
// read again as the withdrawals typed, so that a recalculation repeated runs its projection once
// and gives the balance it gave before.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "foundation/QvUtils.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnBalance.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnLoans.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;

// Every value of the balance as exact text (account, year, person, value in hex).
std::string BalanceText(const TBalance& B) {
  std::string s;
  char buf[64];
  for (int i = 0; i < B.Count(); ++i) {
    const TAccount* a = B.GetAccount(i);
    for (int j = 0; a && j < a->Count(); ++j) {
      const TAccountDate* d = a->AccountDate(j);
      for (const TAccountVal* v : *d) {
        std::snprintf(buf, sizeof buf, " %d %d %a\n", int(d->Year), int(v->PeopleID), v->Val());
        s += B.Strings(i) + buf;
      }
    }
  }
  return s;
}



// The projections a recalculation runs once its automatic withdrawals are worked out (the
// engine's outermost runs): one for each pass.
struct TPassCount {
  int passes = 0;
  int depth = 0;
  TEngineCalls calls = TModelData::EngineCalls();
  TPassCount() {
    calls.KXCalcPfBalance = [real = calls.KXCalcPfBalance, this](TModelData* m, bool Spend, std::int32_t AutoWD,
                                                                 std::int32_t Exit, bool Educ, bool Liab) {
      if (depth++ == 0 && m->DoingBalanceCalcAfterAutoWD) ++passes;
      real(m, Spend, AutoWD, Exit, Educ, Liab);
      --depth;
    };
  }
};

TEST(RecalcRepeat, ARecalculationRepeatedRunsOnePassAndGivesTheBalanceAgain) {
  TModelInfoRec info;
  info.LastEdit = 45000.5;
  zqtest::PlanFixture fx(PROD_KX, "", nullptr, &info);
  zqtest::corpus::GrowMixed(fx, zqtest::corpus::MakeKXCouple(fx), 400);
  TPassCount count;
  TEngineCallsGuard seam(count.calls);
  auto recalc = [&] { fx.Model->CalcBalance(-1, true, false, true); };
  recalc();
  const std::string first = BalanceText(*fx.Model->Balance);
  for (int i = 2; i <= 3; ++i) {
    count.passes = 0;
    recalc();
    EXPECT_EQ(count.passes, 1) << "recalculation " << i;
    EXPECT_EQ(BalanceText(*fx.Model->Balance), first) << "recalculation " << i;
  }
}

}  // namespace
