// The yearly projection of lines of credit: 20 lines over 60 years, each with monthly minimum
// payments, a deferral window, a draw in every year and a yearly pay-down, projected with
// TLineOfCredit::CalcAll; beside it the year's events alone (TLineOfCredit::ProjectYear) for the
// same 1,200 line-years. Target (Release): CalcAll of one line-year under 4.6 microseconds on
// average.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "items/loans/ZQFnLineOfCredit.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;

constexpr int kLines = 20;
constexpr int kYears = 60;

// The clock is pinned to 15 June 2024 before the fixture is made, so that whatever reads it gets
// the same date on every run. The pointers in lines are bare and hold only while f lives.
struct LinePlan {
  std::unique_ptr<zqtest::PlanFixture> f;
  std::vector<TLineOfCredit*> lines;
  LinePlan() {
    SetNowSource([] { return EncodeDate(2024, 6, 15); });
    f = std::make_unique<zqtest::PlanFixture>();
    zqtest::AddPolicyEntries(*f->Chart);
    for (int i = 0; i < kLines; ++i) {
      auto* l = ItemAs<TLineOfCredit>(f->NewItem(zqtest::lines::kLine));
      l->SetdtStart(EncodeDate(2024, 1, 1));
      // Both ends count: 2024 + 60 - 1 gives 31 December 2083, which makes 60 calendar years.
      l->SetdtEnd(EncodeDate(2024 + kYears - 1, 12, 31));
      for (const auto& ce : f->Entry(zqtest::lines::kLine)->Children) f->NewItem(ce.get(), l);
      auto& ss = l->SpecProps();
      ss.SetValue("BAL", std::to_string(20000 + 100 * i));
      ss.SetValue("L", "100000");
      ss.SetValue("I", "7");
      ss.SetValue("MP", "3");
      ss.SetValue("DeferMortgagePayments", "1");
      // Settings are text, so the date is stored as its whole day number.
      ss.SetValue("DeferralStartDate", std::to_string(int(EncodeDate(2030, 1, 1))));
      ss.SetValue("DeferralPeriod", "18");
      l->DecodeSpecProps();
      l->AfterLoaded();
      l->PayDowns->SpecProps().SetValue("FREQ", "1");
      for (int y = 2024; y < 2024 + kYears; ++y) {
        f->AddPay(l->Ownership, y, 0, {{f->Paul, 100}});
        // Line i draws 1500 + i and pays down 1000 in each year, so draws exceed pay-downs by 500
        // for the first line and 519 for the last.
        f->AddPay(l->Income, y, 1500 + i);
        f->AddPay(l->PayDowns, y, 1000);
      }
      lines.push_back(l);
    }
  }
  ~LinePlan() {
    // The fixture goes while the pinned clock is still in place; only then is the source cleared.
    f.reset();
    SetNowSource(nullptr);
  }
};

void BM_LineCalcAll(benchmark::State& state) {
  LinePlan plan;
  for (auto _ : state)
    for (TLineOfCredit* l : plan.lines) l->CalcAll(false);
  // Rate and invert together report seconds per line-year. One iteration covers 20 * 60 = 1,200 of
  // them, so 4.6 microseconds each means 5.52 ms an iteration.
  state.counters["line_years"] = benchmark::Counter(double(kLines) * kYears * state.iterations(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LineCalcAll)->Unit(benchmark::kMillisecond);

void BM_LineProjectYearOnly(benchmark::State& state) {
  TLineYearInputs in;
  // Rates are fractions here, where the plan's settings hold percentages as text: 0.07 for "7" and
  // 0.03 for "3".
  in.Rate = 0.07;
  in.MinPay = 0.03;
  in.InterestMonths = 1;
  in.PayDownMonths = 12;
  in.Start = EncodeDate(2024, 1, 1);
  in.Today = EncodeDate(2024, 6, 15);
  in.Defer = true;
  in.DeferralStart = EncodeDate(2030, 1, 1);
  in.DeferralMonths = 18;
  for (auto _ : state)
    for (int i = 0; i < kLines; ++i) {
      // Each line starts from its own balance, 20000 to 21900, and every year's closing balance
      // opens the next, so the years must run in ascending order.
      double b = 20000 + 100 * i;
      for (int y = 2024; y < 2024 + kYears; ++y) {
        in.Year = y;
        in.Balance = b;
        in.Draw = 1500 + i;
        in.PayDown = 1000;
        b = TLineOfCredit::ProjectYear(in).Balance;
      }
      benchmark::DoNotOptimize(b);
    }
  state.counters["line_years"] = benchmark::Counter(double(kLines) * kYears * state.iterations(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LineProjectYearOnly)->Unit(benchmark::kMillisecond);

}  // namespace
