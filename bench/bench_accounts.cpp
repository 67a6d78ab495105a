// The joint yearly projection of full accounts: a set of 10 accounts of one class and one owner
// over 60 years (600 account-years), each but the first taking a transfer in from the one before
// it every year, each with an automatic withdrawal every year, projected by one ApplyRate of the
// first; against a plain loop that does the same yearly arithmetic (returns by kind, the order
// of the set, transfers, withdrawals, cost base) and the same writes (a value and a Props text
// per result child and year). Budget (Release): 10 µs per account-year, so a recalculation that
// re-projects the set ten times stays under 60 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;

constexpr int kAccounts = 10;
constexpr int kFirstYear = 2024;
constexpr int kYears = 60;
// A basic allocation: 2 % interest, 1 % dividends, 3 % gains, 0.5 % fees, 20 % turnover.
const char* const kAlloc = "1|0|0|2,1,0,3,0,0.5,20";
// The result children a year of an account writes: ownership, holdings, interest, dividends, the
// regional interest and dividend splits, withdrawals, cost base, total value.
constexpr int kChildren = 10;

struct AccountSet {
  std::unique_ptr<zqtest::PlanFixture> f = std::make_unique<zqtest::PlanFixture>();
  std::vector<TPortfolioX*> accounts;
  AccountSet() {
    zqtest::AddAccountEntries(*f->Chart);
    zqtest::AddFullAccountEntries(*f->Chart);
    f->Paul->LifeExp = EncodeDate(2100, 12, 31);
    f->Paul->TaxVals = "0,0,0,0,0,0,1";  // automatic withdrawals of retirement money
    const TDateTime start = EncodeDate(2020, 1, 1), end = EncodeDate(kFirstYear + kYears - 1, 12, 31);
    for (int i = 0; i < kAccounts; ++i) {
      TFinItem* item = f->NewItem(zqtest::fullacc::kFullAccount);
      item->ItemOwners = std::make_unique<TItemOwners>();
      item->ItemOwners->AddShare(f->Paul, 2);
      for (int k = 0; k < item->Entry()->Children.Count(); ++k) {
        TFinItem* c = f->NewItem(item->Entry()->Children.Get(k), item);
        c->fdtStart = start;
        c->fdtEnd = end;
      }
      item->DecodeSpecProps();
      item->AfterLoaded();
      auto* a = ItemAs<TPortfolioX>(item);
      a->fValue = 100000 + 1000 * i;
      a->fdtStart = start;
      a->fdtEnd = end;
      a->CURHOLD = kAlloc;
      a->SetStatementDate(EncodeDate(kFirstYear, 1, 1));
      a->ItemRETAUTOWD = true;
      for (int y = kFirstYear; y < kFirstYear + kYears; ++y) {
        f->AddPay(a->Ownership, y, 0, {{f->Paul, 100}})->SetProps(kAlloc);
        f->AddPay(a->WithdrawAutoWD, y, 1500, {{f->Paul, 100}});
      }
      if (i > 0) {
        TPortfolioX* from = accounts.back();
        a->SpecProps().SetValue("TransInIID", std::to_string(from->ItemID()));
        for (int y = kFirstYear; y < kFirstYear + kYears; ++y) {
          TPay* t = f->AddPay(a->TransIn, y, 1000, {{f->Paul, 100}});
          t->Get(0)->Props = std::to_string(from->ItemID()) + ",2";
        }
      }
      accounts.push_back(a);
    }
  }
};

AccountSet& Set() {
  static AccountSet* s = new AccountSet;  // left to the end of the process
  return *s;
}

void BM_FullAccountsApplyRate(benchmark::State& state) {
  AccountSet& s = Set();
  for (auto _ : state) {
    s.accounts.front()->ApplyRate();
    benchmark::DoNotOptimize(s.accounts.back()->Ownership->PayByYear(kFirstYear + kYears - 1)->NomVal());
  }
  for (TPortfolioX* a : s.accounts)
    if (a->Ownership->NomValByYear(kFirstYear + kYears - 1) <= 0 || a->Withdraw->Pays()->Count() != kYears)
      state.SkipWithError("the set was not projected");
  state.SetItemsProcessed(state.iterations() * std::int64_t(kAccounts) * kYears);
}
BENCHMARK(BM_FullAccountsApplyRate)->Unit(benchmark::kMillisecond);

// What one year of an account leaves behind in the plain loop.
struct PlainYear {
  std::int32_t Year = 0;
  double Values[kChildren] = {};
  std::string Props[kChildren];
};

void BM_FullAccountsPlainLoop(benchmark::State& state) {
  AccountSet& s = Set();
  std::vector<std::vector<PlainYear>> out(kAccounts, std::vector<PlainYear>(kYears));
  for (auto _ : state) {
    std::vector<double> value(kAccounts), cost(kAccounts);
    for (int i = 0; i < kAccounts; ++i) value[i] = cost[i] = s.accounts[i]->fValue;
    for (int y = 0; y < kYears; ++y) {
      // The order of the year: every account after the one it takes its transfers from.
      std::vector<int> order;
      for (int i = 0; i < kAccounts; ++i) order.push_back(i);
      for (int i : order) {
        double v = value[i];
        const double interest = v * 0.02, dividends = v * 0.01, gains = v * 0.03, fees = v * 0.005;
        const double turnover = (v - cost[i]) * 0.2;
        v += interest + dividends + gains - fees;
        cost[i] += interest + dividends;
        if (i + 1 < kAccounts) {
          const double t = std::min(1000.0, v);
          v -= t;
          value[i + 1] += t;
          cost[i + 1] += t;
        }
        const double w = std::min(1500.0, v);
        v -= w;
        cost[i] -= cost[i] * (v + w > 0 ? w / (v + w) : 0);
        value[i] = v;
        PlainYear& r = out[i][y];
        r.Year = kFirstYear + y;
        const double vals[kChildren] = {v, turnover, interest, dividends, interest, 0, dividends, w, cost[i], v};
        for (int k = 0; k < kChildren; ++k) {
          r.Values[k] = vals[k];
          r.Props[k] = FloatToStrDot(vals[k]) + "," + FloatToStrDot(0) + "," + FloatToStrDot(vals[k]);
        }
      }
    }
    benchmark::DoNotOptimize(out.back().back().Values[0]);
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(kAccounts) * kYears);
}
BENCHMARK(BM_FullAccountsPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
