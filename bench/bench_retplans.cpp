// The yearly value and withdrawals of registered plans: 20 plans of one owner over 60 years
// (1,200 plan-years), each with growth rates by year, a management-fee percent child, a monthly
// contribution, a yearly withdrawal from age 65 within its minimum, and a tax-free account that
// takes 1,000 of its value every year; each plan's year loop runs twice, as the plan projection
// order runs it. Against a plain loop that does the same yearly arithmetic and the same writes (a
// value per result child and year and the withdrawal's "min,max,available" text). Budget
// (Release): 10 µs per plan-year, both runs included, so 1,200 plan-years stay under 12 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "items/plans/ZQFnRetPlan.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/plans/RetPlanTestUtil.h"

namespace {

using namespace zq;

constexpr int kPlans = 20;
constexpr int kFirstYear = 2026;
constexpr int kYears = 60;
constexpr double kHoldings = 3, kInterest = 2, kDividends = 1, kFee = 0.5, kContrib = 100, kToTFSA = 1000;

struct PlanSet {
  std::unique_ptr<zqtest::PlanFixture> f = std::make_unique<zqtest::PlanFixture>();
  std::vector<TRetPlan*> plans;
  std::vector<TPMF*> fees;
  TIndDblList contribs;
  std::unique_ptr<TCurDateGuard> date;
  PlanSet() {
    using namespace zqtest;
    date = std::make_unique<TCurDateGuard>(std::int32_t(EncodeDate(kFirstYear, 1, 15)));
    AddProjectedAccountEntries(*f->Chart);
    f->Paul->LifeExp = EncodeDate(kFirstYear + kYears - 1, 12, 31);
    const TDateTime start = EncodeDate(kFirstYear, 1, 1), end = EncodeDate(kFirstYear + kYears - 1, 12, 31);
    std::vector<int> years;
    for (int y = kFirstYear; y < kFirstYear + kYears; ++y) years.push_back(y);
    for (int y : years)
      for (int m = 1; m <= 12; ++m) contribs.PutVal(std::int32_t(EncodeDate(y, m, DaysInAMonth(y, m))), kContrib);
    for (int i = 0; i < kPlans; ++i) {
      TRetPlan* p = LoadedPlan(*f, retplans::kPlan, f->Paul, {});
      for (int y : years) f->AddPay(p->Ownership, y, 0, {{f->Paul, 100}});
      DateTree(p, start, end);
      p->SetValue(100000 + 1000 * i);
      p->WDSTART = 65;
      for (TFinItem* c : {p->Holdings, p->Interest, p->Dividends})
        for (int y : years) f->AddPay(c, y, c == p->Holdings ? kHoldings : c == p->Interest ? kInterest : kDividends);
      TFinItem* fee = f->NewItem(2241, p);
      for (const auto& e : fee->Entry()->Children) f->NewItem(e.get(), fee);
      fee->AfterLoaded();
      for (int y : years) f->AddPay(fee, y, kFee);
      auto* tfsa = ItemAs<TPortfolio>(LoadedPlan(*f, retplans::kTFSA, f->Paul, {}));
      for (int y : years) {
        f->AddPay(tfsa->Ownership, y, 0, {{f->Paul, 100}});
        f->AddPay(tfsa->TransIn, y, kToTFSA, {{f->Paul, 100}});
      }
      tfsa->SpecProps().SetValue("TransIntoFrom", std::to_string(p->ItemID()));
      plans.push_back(p);
      fees.push_back(ItemAs<TPMF>(fee));
    }
  }
};

PlanSet& Set() {
  static PlanSet* s = new PlanSet;  // left to the end of the process
  return *s;
}

void BM_RetPlanCalcWD(benchmark::State& state) {
  PlanSet& s = Set();
  for (auto _ : state)
    for (TRetPlan* p : s.plans) {
      p->CalcWD(&s.contribs, nullptr, nullptr);
      p->CalcWD(&s.contribs, nullptr, nullptr);
      benchmark::DoNotOptimize(p->Ownership->PayByYear(kFirstYear + kYears - 1)->NomVal());
    }
  for (std::size_t i = 0; i < s.plans.size(); ++i)
    if (s.plans[i]->RetWD->Pays()->Empty() || s.fees[i]->Expense->Pays()->Count() != kYears)
      state.SkipWithError("the plans were not projected");
  state.SetItemsProcessed(state.iterations() * std::int64_t(kPlans) * kYears);
}
BENCHMARK(BM_RetPlanCalcWD)->Unit(benchmark::kMillisecond);

// What one year of a plan leaves behind in the plain loop.
struct PlainYear {
  std::int32_t Year = 0;
  double Value = 0, Withdrawal = 0, Fee = 0, ToTFSA = 0, Next = 0;
  std::string Props, NextProps, Grow;
};

void BM_RetPlanPlainLoop(benchmark::State& state) {
  PlanSet& s = Set();
  std::vector<std::vector<PlainYear>> out(kPlans, std::vector<PlainYear>(kYears));
  const int born = YearOf(s.f->Paul->fBirthday);
  for (auto _ : state)
    for (int run = 0; run < 2; ++run)
      for (int i = 0; i < kPlans; ++i) {
        double v = s.plans[i]->Value();
        for (int y = 0; y < kYears; ++y) {
          const int year = kFirstYear + y;
          const int age = year - born;
          const double W = v;
          const double fee = std::max(v * kFee / 100, 0.0);
          double A = v - fee;
          double I = A * (kHoldings + kInterest + kDividends) / 100;
          double C = 0, G = 0;
          for (int m = 1; m <= 12; ++m) {
            C += kContrib;
            G += (kHoldings + kInterest + kDividends) * kContrib / 100 * (13 - m) / 12.0;
          }
          A += C;
          I += G;
          double rate = age < 68 ? 1.0 / (90 - age) : RRIFMinFactors[std::size_t(std::min(age, 95) - 68)];
          const double MIN = age >= 65 ? RoundToDecimals(rate * W, 0) : 0;
          const double AV = RoundToDecimals(A + I, 0);
          const double wd = std::min(MIN, AV);
          double end = A + I - wd;
          const double t = std::min(kToTFSA, std::max(end, 0.0));
          end -= t;
          v = end;
          PlainYear& r = out[i][y];
          r.Year = year;
          r.Value = end;
          r.Withdrawal = wd;
          r.Fee = fee;
          r.ToTFSA = t;
          r.Next = end;
          r.Props = FloatToStrDot(MIN) + "," + FloatToStrDot(-1) + "," + FloatToStrDot(AV);
          r.NextProps = FloatToStrDot(RoundToDecimals(I, 0));
          r.Grow = std::to_string(year) + ":" + FloatToStrDot(I) + "," + FloatToStrDot(0) + "," + FloatToStrDot(fee) +
                   "," + FloatToStrDot(C) + "|";
        }
        benchmark::DoNotOptimize(out[i].back().Value);
      }
  state.SetItemsProcessed(state.iterations() * std::int64_t(kPlans) * kYears);
}
BENCHMARK(BM_RetPlanPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
