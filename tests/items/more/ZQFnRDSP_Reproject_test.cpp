// The disability savings plan projected again: what one projection reads once (the contribution
// frequency's settings) is let go when it ends, so that what reads them afterwards, and the next
// projection, read them as they stand.
#include "items/core/ZQFnBalance.h"
#include "items/more/ZQFnMoreUtils.h"
#include "tests/items/more/ZQFnRDSP_CorpusPlan.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;
using zqtest::rdsp::PlanOf;
namespace corpus = zqtest::corpus;

// Louis's plan with a contribution in each year to his 49th, paid once a year in December.
TRDSP* ContributingPlan(const corpus::TKXCouple& c) {
  TRDSP* r = PlanOf(c);
  if (!r || !r->ContribPnl || !r->Beneficiary) return nullptr;
  r->SpecProps().SetValue("Freq", "0");
  r->SpecProps().SetValue("Month", "12");
  for (std::int32_t y = CurYear; r->Beneficiary->AgeInYear(y) < 50; ++y) {
    more::PayOfYear(r->ContribPnl, y)->SetNomVal(1500);
  }
  return r;
}

// After a projection, the contribution frequency's handler reads the settings as they stand.
TEST(RDSPReproject, AfterAProjectionTheFrequencysSettingsAreReadAsTheyStand) {
  PlanFixture f;
  const corpus::TKXCouple c = corpus::MakeKXCouple(f);
  TRDSP* r = ContributingPlan(c);
  ASSERT_NE(r, nullptr);
  corpus::RecalcAsPlanner(*f.Model);
  const TPay* current = r->ContribPnl->PayByYear(CurYear);
  ASSERT_NE(current, nullptr);
  const double year = current->NomVal();
  ASSERT_GT(year, 0);
  EXPECT_DOUBLE_EQ(current->ValTd(), year);  // December is still to come
  r->SpecProps().SetValue("Month", "0");     // before any month: not to come this year
  EXPECT_DOUBLE_EQ(current->ValTd(), 0);
  r->SpecProps().SetValue("Freq", "1");  // monthly: the year's amount
  EXPECT_DOUBLE_EQ(current->ValTd(), year);
}

}  // namespace
