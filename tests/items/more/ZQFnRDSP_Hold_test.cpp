// The disability savings plan's projection takes its annuities and the grants and bonds received
// to each year once, for the yearly steps that ask for them: when the projection ends they are let
// go, so that what asks afterwards (a screen, the next projection) reads them as they stand.
#include "items/loans/ZQFnAnnuity.h"
#include "tests/common/ChartFixture.h"
#include "tests/items/more/ZQFnRDSP_CorpusPlan.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;
using zqtest::rdsp::PlanOf;
namespace corpus = zqtest::corpus;

TEST(RDSPProjectionHold, AfterAProjectionEachHeldInputIsReadAsItStands) {
  PlanFixture f;
  const corpus::TKXCouple c = corpus::MakeKXCouple(f);
  TRDSP* r = PlanOf(c);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->Beneficiary, nullptr);
  corpus::RecalcAsPlanner(*f.Model);
  const std::int32_t year = CurYear + 1;
  // The grants and bonds received: Louis's plan has received more than was paid into it; once
  // they are gone (as an edit of the records would leave them), nothing received counts.
  ASSERT_TRUE(r->IsPGAP(year));
  r->GrantReceiv.Clear();
  r->BondReceiv.Clear();
  EXPECT_FALSE(r->IsPGAP(year));
  r->GrantReceiv.PutVal(year, r->GetContribToDate(year) + 100000);
  EXPECT_TRUE(r->IsPGAP(year));
  // The annuities: one bought into the plan after the projection pays into the formula at once.
  const std::int32_t age = r->Beneficiary->AgeInYear(year);
  const double without = r->Rule80WDValue(age, 30000);
  if (!f.Entry(zqtest::annuities::kAnnuity)) zqtest::AddAnnuityEntries(*f.Chart);
  TFinItem* bought = f.NewItem(zqtest::annuities::kAnnuity, r);
  ASSERT_NE(bought, nullptr);
  for (const auto& e : bought->Entry()->Children) f.NewItem(e.get(), bought);
  bought->AfterLoaded();
  auto* annuity = ItemAs<TAnnuity>(bought);
  ASSERT_NE(annuity, nullptr);
  ASSERT_NE(annuity->Income, nullptr);
  f.AddPay(annuity->Income, year, 6000, {{r->Beneficiary, 100}});
  EXPECT_NE(r->Rule80WDValue(age, 30000), without);
}

}  // namespace
