// The equal-withdrawal search of an education savings plan: a plan of two beneficiaries over 20
// years (2024 to 2043), worth 40,000 with 2,500 of contributions a year, each beneficiary taking
// equal withdrawals over four years. The search re-projects the plan up to 100 times per
// beneficiary. Timed: the whole yearly projection with its search; 100 passes of the account
// projection alone (the search's worst case for one beneficiary); and a plain loop doing the same
// yearly arithmetic and writes 100 times. Budget (Release): 10 µs per plan-year re-projected, so
// 100 passes of 20 years stay under 20 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnRESP.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"
#include "tests/items/plans/PensionTestUtil.h"

namespace {

using namespace zq;

constexpr int kFirstYear = 2024;
constexpr int kYears = 20;
constexpr int kPasses = 100;

struct RespPlan {
  std::unique_ptr<zqtest::PlanFixture> f = std::make_unique<zqtest::PlanFixture>();
  TRESP* plan = nullptr;
  TParticipant* second = nullptr;
  RespPlan() {
    auto kid2 = std::make_unique<TParticipant>();
    kid2->ID = 5;
    kid2->SetStatus(2);
    kid2->SetRelStatus(4);
    kid2->SetBirthday(EncodeDate(2012, 3, 1));
    kid2->LifeExp = EncodeDate(2092, 12, 31);
    second = kid2.get();
    f->Model->Participants.Add(std::move(kid2));
    plan = zqtest::PensionPlan<TRESP>(*f, zqtest::pensions::kRESP, f->Kid, kFirstYear, kFirstYear + kYears - 1);
    for (TPay* p : *plan->Ownership->Pays()) p->AddShare(second, 50);
    plan->AfterLoaded();
    plan->Rate = 5;
    plan->TFinItem::SetValue(40000);
    plan->ContrPplCurVal->AddShare(f->Paul, 10000);
    plan->ContrPplCurVal_V->AddShare(f->Paul, 10000);
    for (int y = kFirstYear; y < kFirstYear + 8; ++y) f->AddPay(plan->ContribPnl, y, 2500, {{f->Paul, 100}});
    for (int y = 2020; y <= 2060; ++y) f->Paul->NetIncomeVals.PutVal(y, 90000);
    for (int i = 0; i < plan->RESPBeneficiaries->Count(); ++i) {
      TRRSPBeneficiary* b = plan->RESPBeneficiaries->Get(i);
      b->WdType = RESPWD_Equal;
      b->WdNum = 4;
      b->WDStartYear = YearOf(b->Party->Birthday()) + 18;
    }
  }
};

RespPlan& Plan() {
  static RespPlan* s = new RespPlan;  // left to the end of the process
  return *s;
}

void BM_RESPEqualWithdrawalSearch(benchmark::State& state) {
  RespPlan& s = Plan();
  for (auto _ : state) {
    s.plan->ApplyRate();
    benchmark::DoNotOptimize(s.plan->Withdraw->NomValByYear(kFirstYear + kYears - 1));
  }
  if (s.plan->Withdraw->NomValByYear(2028) <= 0) state.SkipWithError("no equal withdrawals were found");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RESPEqualWithdrawalSearch)->Unit(benchmark::kMillisecond);

void BM_RESPHundredPasses(benchmark::State& state) {
  RespPlan& s = Plan();
  for (auto _ : state) {
    for (int i = 0; i < kPasses; ++i) s.plan->TPortfolio::ApplyRate();
    benchmark::DoNotOptimize(s.plan->Ownership->NomValByYear(kFirstYear + kYears - 1));
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(kPasses) * kYears);
}
BENCHMARK(BM_RESPHundredPasses)->Unit(benchmark::kMillisecond);

// What one year of the plain loop leaves behind: the plan value, its two props texts.
struct PlainYear {
  double Value = 0;
  std::string Next, Withdrawal;
};

void BM_RESPPlainLoop(benchmark::State& state) {
  RespPlan& s = Plan();
  std::vector<PlainYear> out(kYears);
  for (auto _ : state) {
    for (int pass = 0; pass < kPasses; ++pass) {
      double v = s.plan->Value(), ctb = 10000, gov = 0, grw = v - ctb;
      for (int y = 0; y < kYears; ++y) {
        const TPay* c = s.plan->Contrib->PayByYear(kFirstYear + y);
        const double con = c ? c->Val() : 0, g = c ? StrToFloatDefDot(c->Props(), 0) : 0;
        v += con;
        gov += g;
        ctb += con - g;
        const double d = v * 0.05;
        grw += d;
        const TPay* w = s.plan->Withdraw->PayByYear(kFirstYear + y);
        double wd = w ? std::min(w->NomVal(), v + d) : 0;
        const double fromGov = std::min(wd, std::max(0.0, gov));
        const double fromGrw = std::min(wd - fromGov, std::max(0.0, grw));
        gov -= fromGov;
        grw -= fromGrw;
        ctb -= wd - fromGov - fromGrw;
        v = v + d - wd;
        PlainYear& r = out[std::size_t(y)];
        r.Value = v;
        r.Next = FloatToStrDot(std::round(grw)) + ";" + FloatToStrDot(std::round(gov));
        r.Withdrawal = FloatToStrDot(std::round(wd - fromGov - fromGrw)) + ":" + FloatToStrDot(std::round(fromGrw)) +
                       ":" + FloatToStrDot(std::round(fromGov));
      }
    }
    benchmark::DoNotOptimize(out.back().Value);
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(kPasses) * kYears);
}
BENCHMARK(BM_RESPPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
