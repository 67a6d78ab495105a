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

// The couple grown to Items top-level items by a household's mix (as the plan benchmark grows
// it): in every ten items a mortgage, a residence, a life insurance policy, a savings account, a
// retirement savings plan, an investment account, a yearly other income, a yearly living
// expense of both, a tax-free savings account and a personal loan, owned by Paul and Mary ten
// items each in turn, none drawn by the automatic withdrawals. The couple's own investment
// account is drawn to its end in the first two years.
void GrowMixed(zqtest::PlanFixture& F, const zqtest::corpus::TKXCouple& Couple, int Items) {
  namespace kit = zqtest::corpus::kit;
  using zqtest::corpus::kFirst;
  using zqtest::corpus::kLast;
  constexpr std::int32_t kExpenses = 9940, kOtherIncome = 9950;
  TModelData& md = *F.Model;
  auto notDrawn = [](TPortfolio* a) {
    a->ItemRETAUTOWD = a->ItemASSETAUTOWD = false;
    a->SpecProps().SetValue("AUTOWDORD", "0");
    return a;
  };
  auto loan = [&](std::int32_t Entry, TParticipant* Who, double Value, std::int32_t Amort, double Rate) {
    auto* m = ItemAs<TMortgage>(kit::Loaded(F, Entry, Who, 2020));
    zqtest::corpus::SetMortgageTerms(m, Value, Amort, Rate, RepayBLND);
    if (m->Ownership) kit::OwnedYears(F, m->Ownership, Who, 2020);
    m->CalcAll();
  };
  for (int i = md.Count() - Couple.Items; md.Count() < Items; ++i) {
    TParticipant* who = i / 10 % 2 ? Couple.Mary : Couple.Paul;
    const double small = 1000 + 10 * (i % 50);
    switch (i % 10) {
      case 0: loan(5000, who, 40 * small, 25, 4.5); break;
      case 1: {
        auto* home = ItemAs<TAsset>(kit::Loaded(F, 1, who, 2020));
        const double value = 100 * small;
        kit::OwnedYears(F, home->Ownership, who, 2020);
        home->BuySell->SpecProps().SetValue("BUY", FloatToStrDot(value));
        home->SetValue(value);
        home->BuySell->SetValue(value);
        F.AddPay(home->BuySell, 2020, value, {{who, 100}});
        home->ApplyRate();
        break;
      }
      case 2: {
        TFinItem* policy = kit::Loaded(F, 9540, who, kFirst);
        if (policy->Ownership) kit::OwnedYears(F, policy->Ownership, who, kFirst);
        break;
      }
      case 3: {
        // As its screen adds it (its default tiers of interest), holding a balance.
        if (auto* savings = ItemAs<TBankAccount>(md.AddEntry(nullptr, 9300, who->ID))) {
          savings->SpecProps().SetValue("BAL", FloatToStrDot(3 * small));
          savings->CalcAll();
        }
        break;
      }
      case 4: {
        auto* rrsp = notDrawn(kit::Account(F, 1239, who, 10 * small, 0));
        rrsp->WDSTART = 65;  // the owner's age
        rrsp->SpecProps().SetValue("MINMAX", "0");
        rrsp->ApplyRate();
        break;
      }
      case 5: notDrawn(kit::Account(F, 2232, who, 5 * small, 0))->ApplyRate(); break;
      case 6: kit::Yearly(F, kOtherIncome, who, kFirst, kLast, small / 2); break;
      case 7: kit::Yearly(F, kExpenses, who, kFirst, kLast, small / 2, {{Couple.Paul, 50}, {Couple.Mary, 50}}); break;
      case 8: notDrawn(kit::Account(F, 2333, who, 2 * small, 0))->ApplyRate(); break;
      default: loan(5080, who, 5 * small, 10, 5); break;
    }
  }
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
  GrowMixed(fx, zqtest::corpus::MakeKXCouple(fx), 400);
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
