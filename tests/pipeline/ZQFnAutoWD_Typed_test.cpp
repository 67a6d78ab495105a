// The withdrawals a planner types on a tax-free savings account that the automatic withdrawals
// also draw from, on the corpus couple, through the real pipeline and engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnRRIF.h"
#include "items/plans/ZQFnTFSA.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/TestUtil.h"

namespace zqtest {
namespace {

using namespace zq;

TEST(TypedWithdrawalsExplore, Print) {
  TModelInfoRec info;
  info.LastEdit = 45000.5;
  PlanFixture f(PROD_KX, "", nullptr, &info);
  corpus::TKXCouple c = corpus::MakeKXCouple(f);
  auto* t = ItemAs<TTFSA>(c.Tfsa);
  ASSERT_NE(t, nullptr);
  TFinItem* wd = t->DCPWD;
  ASSERT_NE(wd, nullptr);
  for (int y = 2038; y <= 2041; ++y) f.AddPay(wd, y, 2500, {{c.Mary, 100}});
  t->ApplyRate();
  auto show = [&](const char* what) {
    std::printf("%s\n", what);
    for (int y = 2024; y <= 2050; ++y) {
      const TPay* p = wd->PayByYear(y);
      const TPay* o = t->Ownership->PayByYear(y);
      std::printf("  %d wd %s %.2f val %.2f own %.2f\n", y, p ? p->Props().c_str() : "-", p ? p->NomVal() : 0.0,
                  p ? p->Val() : 0.0, o ? o->Val() : 0.0);
    }
    std::printf("  rec %s\n", wd->SpecProps().Values("TYPEDWD").c_str());
  };
  show("before");
  corpus::RecalcAsPlanner(*f.Model);
  show("run 1");
  corpus::RecalcAsPlanner(*f.Model);
  show("run 2");
}

}  // namespace
}  // namespace zqtest
