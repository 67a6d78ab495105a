// The year loop's projections of the disability savings plan: a year's projection stands for the
// next only while everything the plan reads is as the last one left it. Each input below is
// changed once the plan stands, and the plan's next year must be what projecting it gives.
#include <functional>
#include <string>

#include "items/core/ZQFnBalance.h"
#include "items/more/ZQFnMoreUtils.h"
#include "tests/items/more/ZQFnRDSP_CorpusPlan.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;
using zqtest::rdsp::PlanOf;
namespace corpus = zqtest::corpus;

// What the plan's projection leaves: its values, payments, repayments and the grants and bonds.
std::string Outcome(const TRDSP& r) {
  std::string s;
  char buf[64];
  for (const TFinItem* c : {r.Ownership, r.TotalValue, r.RetWD, r.RetWD2, r.ESDC, r.ContribPnl})
    if (c && c->Pays())
      for (const TPay* p : *c->Pays()) {
        std::snprintf(buf, sizeof buf, "%d %a|", p->Year(), p->NomVal());
        s += buf;
      }
  for (const TIndDblList* l : {&r.FamilyNetInc, &r.GrantReceiv, &r.BondReceiv})
    for (const auto& v : *l) {
      std::snprintf(buf, sizeof buf, "%d %a;", v.Ind, v.Val);
      s += buf;
    }
  return s;
}

// Louis's plan, contributing every year to his 49th and paying assistance in a year to come, the
// couple recalculated; then the plan's year loop from the current year within a run.
struct YearLoop {
  PlanFixture f;
  corpus::TKXCouple c = corpus::MakeKXCouple(f);
  TRDSP* r = PlanOf(c);
  static constexpr std::int32_t kPaid = 6;  // the assistance payment's year after the current

  YearLoop() {
    if (!r || !r->Beneficiary || !r->ContribPnl || !r->RetWD2) return;
    for (std::int32_t y = CurYear; r->Beneficiary->AgeInYear(y) < 50; ++y) more::PayOfYear(r->ContribPnl, y)->SetNomVal(1500);
    more::PayOfYear(r->RetWD2, CurYear + kPaid)->SetNomVal(1000);
    corpus::RecalcAsPlanner(*f.Model);
  }
  struct TRun {
    TDoingRec& Rec;
    explicit TRun(TDoingRec& d) : Rec(d) { Rec.Act = true; }
    ~TRun() { Rec.Act = false; }
  };

  void Project(std::int32_t Year) {
    TRun run(f.Model->DoingBalanceCalc);
    f.Model->RecalcRDSPs({r}, Year);
  }
  // The year projected as if the year before had not been.
  void ProjectAnew(std::int32_t Year) {
    r->YearMemo = {};
    Project(Year);
  }
  void SetIncome(std::int32_t Year, double Value) {
    for (TParticipant* p : {c.Paul, c.Mary, r->Beneficiary})
      f.Model->Balance->FindOrAdd("TI1_NI")->FindOrAdd(Year)->SetVal(p->ID, Value);
  }
};

TEST(RDSPYearLoop, EachInputChangedSinceTheLastProjectionIsProjected) {
  struct Case {
    const char* Name;
    std::function<void(YearLoop&, std::int32_t)> Change;
  };
  const Case cases[] = {
      {"the family income of a year the loop has computed",
       [](YearLoop& l, std::int32_t y) { l.SetIncome(y - 1, 8000); }},
      {"the family income of the year computed now", [](YearLoop& l, std::int32_t y) { l.SetIncome(y, 8000); }},
      {"a typed assistance payment",
       [](YearLoop& l, std::int32_t) { l.r->RetWD2->PayByYear(CurYear + YearLoop::kPaid)->SetNomVal(2500); }},
      {"a contribution", [](YearLoop& l, std::int32_t y) { l.r->ContribPnl->PayByYear(y + 1)->SetNomVal(4000); }},
      {"the beneficiary's life expectancy",
       [](YearLoop& l, std::int32_t) { l.r->Beneficiary->LifeExp = l.r->Beneficiary->LifeExp - 3 * 366; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    YearLoop l;
    ASSERT_NE(l.r, nullptr);
    ASSERT_NE(l.r->Beneficiary, nullptr);
    ASSERT_NE(l.r->RetWD2, nullptr);
    ASSERT_NE(l.r->ContribPnl, nullptr);
    const std::int32_t y0 = CurYear;
    for (std::int32_t y = y0; y < y0 + 3; ++y) l.Project(y);
    // Nothing has changed since: the plan stands, its next year is left as it is.
    ASSERT_TRUE(l.r->YearMemo.Stands);
    const std::string standing = Outcome(*l.r);
    const std::int32_t y = y0 + 3;
    k.Change(l, y);
    l.Project(y);
    const std::string next = Outcome(*l.r);
    EXPECT_NE(next, standing);
    l.ProjectAnew(y);
    EXPECT_EQ(next, Outcome(*l.r));
  }
}

// A plan that stands keeps standing year after year while nothing changes, and its years are the
// ones projecting every year gives.
TEST(RDSPYearLoop, AStandingPlanIsTheOneProjectedEveryYear) {
  YearLoop skipping, every;
  for (YearLoop* l : {&skipping, &every}) ASSERT_NE(l->r, nullptr);
  const std::int32_t y0 = CurYear;
  for (std::int32_t y = y0; y < y0 + 8; ++y) {
    skipping.Project(y);
    every.ProjectAnew(y);
    EXPECT_EQ(Outcome(*skipping.r), Outcome(*every.r)) << y;
  }
  EXPECT_TRUE(skipping.r->YearMemo.Stands);
}

}  // namespace
