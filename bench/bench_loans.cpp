// The recalculation of loans: 1,000 monthly blended loans of 25 years (300,000 periods) through
// TMortgage::CalcAll, against a plain loop that does the same per-period arithmetic (interest to
// cents, principal, balance) and the same yearly writes (a value and a Props text per child and
// year). Target (Release): CalcAll at most 4 times the plain loop.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/loans/ZQFnLoans.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;

constexpr int kLoans = 1000;
constexpr int kYears = 25;
constexpr int kPeriods = kYears * 12;
constexpr double kRate = 6;  // percent a year
// The children a loan writes a value and a Props text into every year: payments, interest,
// deductible interest, balance and book value.
constexpr int kChildren = 5;

double Amount(int i) { return 100000 + 10 * i; }

struct LoanPlan {
  std::unique_ptr<zqtest::PlanFixture> f = std::make_unique<zqtest::PlanFixture>();
  std::vector<TMortgage*> loans;
  LoanPlan() {
    zqtest::AddLoanEntries(*f->Chart);
    const TDateTime start = EncodeDate(2024, 2, 1);
    for (int i = 0; i < kLoans; ++i) {
      auto* loan = ItemAs<TMortgage>(f->NewItem(zqtest::loans::kMortgage));
      loan->SetdtStart(start);
      for (const auto& ce : f->Entry(zqtest::loans::kMortgage)->Children) {
        TFinItem* c = f->NewItem(ce.get(), loan);
        if (ce->fHint == "Prepayments") c->SpecProps().SetValue("LOANHASH", "H");
      }
      auto t = std::make_unique<TLoanProps>();
      t->Hash = "H";
      t->LoanValue = Amount(i);
      t->LoanStart = start;
      t->Amort = kYears;
      t->IntRate = t->RemIntRate = kRate;
      t->RepayType = RepayBLND;
      t->ExpInflKoef = 1;
      loan->AddLoan(std::move(t));
      loan->AfterLoaded();
      for (int y = 2024; y <= 2049; ++y) f->AddPay(loan->Ownership, y, 0, {{f->Paul, 100}});
      loans.push_back(loan);
    }
  }
};

LoanPlan& Plan() {
  static LoanPlan* p = new LoanPlan;  // left to the end of the process
  return *p;
}

void BM_LoansCalcAll(benchmark::State& state) {
  LoanPlan& p = Plan();
  for (auto _ : state) {
    for (TMortgage* loan : p.loans) loan->CalcAll();
    benchmark::DoNotOptimize(p.loans.back()->CurLiab);
  }
  if (p.loans.front()->Expense->Pays()->Count() != kYears + 1) state.SkipWithError("wrong pays");
  state.SetItemsProcessed(state.iterations() * std::int64_t(kLoans) * kPeriods);
}
BENCHMARK(BM_LoansCalcAll)->Unit(benchmark::kMillisecond);

// What one year of a loan leaves behind in the plain loop.
struct PlainYear {
  std::int32_t Year = 0;
  std::array<double, kChildren> Values{};
  std::array<std::string, kChildren> Props;
};

void BM_LoansPlainLoop(benchmark::State& state) {
  const double c = kRate / 100 / 12;  // compounded with every payment, as a loan that is no mortgage
  std::vector<std::vector<PlainYear>> out(kLoans);
  for (auto _ : state) {
    for (int i = 0; i < kLoans; ++i) {
      std::vector<PlainYear>& years = out[std::size_t(i)];
      years.clear();
      const double A = Amount(i);
      const double P = RoundToDecimals(TMortgage::BLNDPay(kPeriods, c, A), 2);
      double balance = A, princYear = 0, intYear = 0;
      TDateTime date = EncodeDate(2024, 2, 1);
      int year = YearOf(date);
      for (int k = 0; k < kPeriods; ++k) {
        const double I = RoundToDecimals(balance * c, 2);
        double princ = P - I;
        if (balance - princ < 6) princ = balance;
        balance -= princ;
        princYear += princ;
        intYear += I;
        date = IncMonth(date, 1);
        if (YearOf(date) != year || k == kPeriods - 1) {
          PlainYear& y = years.emplace_back();
          y.Year = year;
          y.Values = {princYear, intYear, intYear, balance, A};
          for (int ch = 0; ch < kChildren; ++ch) y.Props[std::size_t(ch)] = FloatToStrDot(y.Values[std::size_t(ch)]);
          princYear = intYear = 0;
          year = YearOf(date);
        }
      }
    }
    benchmark::DoNotOptimize(out.back().back().Values[3]);
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(kLoans) * kPeriods);
}
BENCHMARK(BM_LoansPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
