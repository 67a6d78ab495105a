// The withdrawals a planner types on a tax-free savings account that the automatic withdrawals
// also draw from, on the corpus couple, through the real pipeline and engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
#include "tests/common/RandomPlan.h"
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

namespace zqtest {
namespace {
TEST(TypedWithdrawalsExplore, DISABLED_Seed) {
  const char* e = std::getenv("ZQ_SEED");
  if (!e) GTEST_SKIP();
  random::TDraw draw(std::strtoull(e, nullptr, 10));
  auto plan = random::MakeRandomPlan(PROD_KX, draw);
  TModelData& md = plan->md();
  TCurrentModelGuard current(&md);
  auto show = [&](const char* what) {
    std::printf("== %s\n", what);
    TFinItemList l;
    md.FindByClassInherits(&l, {ItemClassOf(icl::TDCP)}, true);
    for (TFinItem* fi : l) {
      auto* d = ItemAs<TDCP>(fi);
      if (!d->DCPWD || !d->DCPWD->Pays() || d->DCPWD->Pays()->Empty()) continue;
      std::printf(" item %d entry %d\n", fi->ItemID(), fi->oEntry ? fi->oEntry->EntryID : 0);
      for (const TPay* p : *d->DCPWD->Pays()) {
        std::printf("  %d %s %.17g val %.17g rule %d %.17g :", p->Year(), p->Props().c_str(), p->NomVal(), p->Val(),
                    p->RuleNo(), p->RuleVal());
        for (int i = 0; i < p->Count(); ++i) std::printf(" %d=%.17g", p->Get(i)->Party ? p->Get(i)->Party->ID : -1, p->Get(i)->Share);
        std::printf("\n");
      }
      std::printf("  rec %s\n", d->DCPWD->SpecProps().Values("TYPEDWD").c_str());
    }
  };
  auto dump = [&](int n) {
    FILE* f = std::fopen(("/tmp/i107/" + std::string(e) + "_" + std::to_string(n) + ".txt").c_str(), "w");
    const std::string t = DumpModel(md);
    std::fwrite(t.data(), 1, t.size(), f);
    std::fclose(f);
  };
  show("made");
  dump(0);
  corpus::RecalcAsPlanner(md);
  show("run 1");
  dump(1);
  corpus::RecalcAsPlanner(md);
  show("run 2");
  dump(2);
}
}  // namespace
}  // namespace zqtest
