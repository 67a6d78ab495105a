// The yearly projection of registered plans in the defined-contribution order: 20 plans of one
// owner over 60 years (1,200 plan-years), each holding growth rates of its holdings, interest and
// dividends every year, a transfer in every year, withdrawals before conversion and a yearly
// withdrawal from conversion, projected by ApplyRate (both value-and-withdrawal runs included);
// against a plain loop that does the same yearly arithmetic twice (transfer, growth of the
// holdings, the end-of-year withdrawal capped at the value, minimum and maximum, the end value)
// and the same writes (the value, the next year's growth and the withdrawal's limits text per
// year). Budget (Release): 10 µs per plan-year, so the 1,200 plan-years stay under 12 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/plans/ZQFnRRIF.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
namespace ifd = zqtest::incomefunds;
namespace rp = zqtest::retplans;

constexpr int kPlans = 20;
constexpr int kFirstYear = 2026;
constexpr int kYears = 60;
constexpr int kConversionAge = 65;  // Paul, born 1970: 2035
constexpr double kHoldings = 3, kInterest = 2, kDividends = 1;  // percent a year

TFinItem* Child(TFinItem* Plan, std::int32_t Role) {
  const std::int32_t id = ifd::Child(Plan->Entry()->EntryID, Role);
  for (TFinItem* c : Plan->Children)
    if (c->Entry() && c->Entry()->EntryID == id) return c;
  return nullptr;
}

struct PlanSet {
  std::unique_ptr<zqtest::PlanFixture> f = std::make_unique<zqtest::PlanFixture>();
  std::unique_ptr<TCurDateGuard> date = std::make_unique<TCurDateGuard>(std::int32_t(EncodeDate(kFirstYear, 1, 1)));
  std::vector<TDCP*> plans;
  PlanSet() {
    zqtest::AddRetPlanEntries(*f->Chart);
    zqtest::AddIncomeFundEntries(*f->Chart);
    f->Paul->LifeExp = EncodeDate(2100, 12, 31);
    const TDateTime start = EncodeDate(kFirstYear, 1, 1), end = EncodeDate(kFirstYear + kYears - 1, 12, 31);
    for (int i = 0; i < kPlans; ++i) {
      TFinItem* item = f->NewItem(ifd::kDCP);
      item->ItemOwners = std::make_unique<TItemOwners>();
      item->ItemOwners->AddShare(f->Paul, 2);
      for (int k = 0; k < item->Entry()->Children.Count(); ++k) {
        TFinItem* c = f->NewItem(item->Entry()->Children.Get(k), item);
        c->fdtStart = start;
        c->fdtEnd = end;
      }
      item->DecodeSpecProps();
      item->AfterLoaded();
      auto* p = ItemAs<TDCP>(item);
      p->fValue = 100000 + 1000 * i;
      p->fdtStart = start;
      p->fdtEnd = end;
      p->WDSTART = kConversionAge;
      for (int y = kFirstYear; y < kFirstYear + kYears; ++y) {
        f->AddPay(p->Ownership, y, 0, {{f->Paul, 100}});
        f->AddPay(p->Holdings, y, kHoldings);
        f->AddPay(p->Interest, y, kInterest);
        f->AddPay(p->Dividends, y, kDividends);
        f->AddPay(p->TransIn, y, 1000, {{f->Paul, 100}});
        if (TFinItem* next = Child(p, ifd::kOwnershipNext)) f->AddPay(next, y, 0, {{f->Paul, 100}});
        if (y < 1970 + kConversionAge) f->AddPay(p->DCPWD, y, 2000, {{f->Paul, 100}});
        else f->AddPay(p->RetWD, y, 6000, {{f->Paul, 100}});
      }
      plans.push_back(p);
    }
  }
};

PlanSet& Set() {
  static PlanSet* s = new PlanSet;  // left to the end of the process
  return *s;
}

void BM_RetPlansApplyRate(benchmark::State& state) {
  PlanSet& s = Set();
  for (auto _ : state) {
    for (TDCP* p : s.plans) p->ApplyRate();
    benchmark::DoNotOptimize(s.plans.back()->Ownership->PayByYear(kFirstYear + kYears - 1)->NomVal());
  }
  for (TDCP* p : s.plans)
    if (p->Ownership->NomValByYear(kFirstYear + 20) <= 0 || !p->RetWD->PayByYear(kFirstYear + 20) ||
        p->RetWD->PayByYear(kFirstYear + 20)->Props().empty())
      state.SkipWithError("the plans were not projected");
  state.SetItemsProcessed(state.iterations() * std::int64_t(kPlans) * kYears);
}
BENCHMARK(BM_RetPlansApplyRate)->Unit(benchmark::kMillisecond);

// What one year of a plan leaves behind in the plain loop.
struct PlainYear {
  std::int32_t Year = 0;
  double Value = 0, Withdrawal = 0;
  std::string Grow, Limits;
};

void BM_RetPlansPlainLoop(benchmark::State& state) {
  PlanSet& s = Set();
  std::vector<std::vector<PlainYear>> out(kPlans, std::vector<PlainYear>(kYears));
  const int conversion = 1970 + kConversionAge;
  for (auto _ : state) {
    for (int i = 0; i < kPlans; ++i)
      for (int run = 0; run < 2; ++run) {
        double v = s.plans[std::size_t(i)]->fValue;
        for (int y = 0; y < kYears; ++y) {
          const int year = kFirstYear + y;
          const double last = v;
          double a = v + 1000;
          const double grow = a * (kHoldings + kInterest + kDividends) / 100;
          double end = year < conversion ? std::min(2000.0, a + grow) : 0;
          a -= end;
          const int age = year - 1970;
          const double min = RoundToDecimals(last * (age < 68 ? 1.0 / (90 - age) : 0.05), 0);
          const double avail = RoundToDecimals(a + grow, 0);
          double wd = year < conversion ? 0 : std::clamp(6000.0, min, std::max(avail, 0.0));
          v = std::max(a + grow - wd, 0.0);
          PlainYear& r = out[std::size_t(i)][std::size_t(y)];
          r.Year = year;
          r.Value = v;
          r.Withdrawal = wd + end;
          r.Grow = FloatToStrDot(RoundToDecimals(grow, 0));
          r.Limits = FloatToStrDot(min) + "," + FloatToStrDot(-1) + "," + FloatToStrDot(avail);
        }
      }
    benchmark::DoNotOptimize(out.back().back().Value);
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(kPlans) * kYears);
}
BENCHMARK(BM_RetPlansPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
