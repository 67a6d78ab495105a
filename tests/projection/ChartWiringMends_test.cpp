// Registered plans on the corpus couple, set as a planner's screens set them and recalculated
// through the real pipeline and engine: the disability savings plan's payment limits and its
// contributions paid in cash, and a retirement savings plan made spousal by its setting, whose
// withdrawals soon after the contributor's contribution are the contributor's income.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/more/ZQFnRDSP.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModels.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartWiringKit.h"
#include "tests/common/CorpusKit.h"
#include "tests/common/CorpusPlans.h"
#include "tests/common/PlanFixture.h"
#include "tests/common/TestUtil.h"

namespace zqtest {
namespace mends {
namespace {

using namespace zq;

constexpr std::int32_t kPaul = 2, kMary = 3, kLouis = 41;

// The corpus couple read from its file into a model over the default chart, made the current
// model for the fixture's life.
struct Couple : wiring::CorpusPlan {
  void Recalc() {
    CorpusPlan::Recalc();
    CurrentModel = &md();
  }
  TRDSP* LouisPlan() {
    for (int i = 0; i < md().Count(); ++i)
      if (auto* p = ItemAs<TRDSP>(md().Get(i)); p && p->Beneficiary && p->Beneficiary->ID == kLouis) return p;
    return nullptr;
  }
};

// The couple's balance as its record holds it (corpus/kx_couple/Balances.txt); what the record
// lacks is 0.
struct TRecord {
  double operator()(const std::string& Account, std::int32_t Year, std::int32_t ID) const {
    return wiring::Was(Account, Year, ID);
  }
};

TFinItem* ChildOf(const TFinItem* Item, std::int32_t Entry) {
  for (TFinItem* c : Item->Children)
    if (c->Entry() && c->Entry()->EntryID == Entry) return c;
  return nullptr;
}

// ---- the disability savings plan ----

// What the plan may pay in Year over the value W the year starts with: the lifetime-payment
// formula, at least a tenth of W while the government's money in the plan passes the
// contributions.
double MayPay(TRDSP* Plan, std::int32_t Year, double W) {
  const std::int32_t age = Plan->Beneficiary->AgeInYear(Year);
  double m = Plan->Rule80WDValue(age, W);
  if (Plan->IsPGAP(Year)) m = std::max(m, 0.1 * W);
  return m;
}

double StartValue(TRDSP* Plan, std::int32_t Year) {
  const TPay* p = Plan->Ownership ? Plan->Ownership->PayByYear(Year - 1) : nullptr;
  return p ? p->Val() : 0;
}

// The parents' contributions of 2,000 a year from 2025 to 2029, paid half each.
void ParentsContribute(Couple& t, TRDSP* Plan) {
  ASSERT_NE(Plan->ContribPnl, nullptr);
  Plan->ContribPnl->ClearPays();
  for (std::int32_t y = 2025; y <= 2029; ++y)
    t.fx.AddPay(Plan->ContribPnl, y, 2000, {{t.Person(kPaul), 50}, {t.Person(kMary), 50}});
}

// The lifetime payments' maximum is the formula over the value the year starts with, less the
// year's assistance payment: as the projection writes it beside each payment and as the plan's
// screen asks for it. An assistance payment from the payments' start is cut to what the plan may
// pay over that same value.
TEST(ChartWiringMends, TheDisabilityPlansPaymentLimitsAreTakenOverTheValueTheYearStartsWith) {
  Couple t;
  TRDSP* plan = t.LouisPlan();
  ASSERT_NE(plan, nullptr);
  ASSERT_NE(plan->RetWD, nullptr);
  ASSERT_NE(plan->RetWD2, nullptr);
  ParentsContribute(t, plan);
  plan->Rate = 4;  // growing, so that the year's value passes the value it starts with
  const std::int32_t start = plan->CalcWDSTARTYear();
  const std::int32_t dap = start + 4;
  plan->RetWD2->ClearPays();
  t.fx.AddPay(plan->RetWD2, dap, 1e6, {{t.Person(kLouis), 100}});
  t.md().CallItemAfterEdit(plan);
  t.Recalc();

  std::int32_t checked = 0;
  for (std::int32_t y = start; y < dap + 3; ++y) {
    SCOPED_TRACE(y);
    const TPay* wd = plan->RetWD->PayByYear(y);
    ASSERT_NE(wd, nullptr);
    const double W = StartValue(plan, y);
    ASSERT_GT(W, 0);
    const double cut = plan->RetWD2->NomValByYear(y);
    const double max = MayPay(plan, y, W) - cut;
    // The withdrawal's record: minimum, maximum, available.
    EXPECT_NEAR(StrToFloatDefDot(GetNthToken(wd->Props(), ",", 2), -2), std::round(max), 1) << wd->Props();
    // The screen's maximum, over the value the plan's last year ends with.
    const double v = plan->Ownership->PayByYear(y - 1)->GetValRated(false);
    double mn = 0, mx = 0;
    ASSERT_TRUE(plan->CalcWDMinMax(y, mn, mx));
    EXPECT_NEAR(mx, std::round(MayPay(plan, y, v) - cut), 1);
    ++checked;
  }
  EXPECT_EQ(checked, dap + 3 - start);
  // The assistance payment above the limit: its cap over the start value, and the payment cut to it.
  const double cap = MayPay(plan, dap, StartValue(plan, dap));
  const std::string props = plan->SpecProps().Values("MinMaxProps" + std::to_string(dap));
  EXPECT_NEAR(StrToFloatDefDot(GetNthToken(props, ",", 2), -1), cap, 0.01) << props;
  EXPECT_NEAR(plan->RetWD2->NomValByYear(dap), cap, 0.01);
  EXPECT_NEAR(t.Get("-8685", dap, kLouis), cap, 0.01);
}

// A contribution is paid out of its payers' cash in its year, each by their share; the beneficiary
// pays a contribution typed without payers.
TEST(ChartWiringMends, TheDisabilityPlansContributionsAreTheirPayersCashExpenses) {
  const TRecord was;
  Couple t;
  TRDSP* plan = t.LouisPlan();
  ASSERT_NE(plan, nullptr);
  ParentsContribute(t, plan);
  plan->ContribPnl->DeletePayByYear(2029);
  t.fx.AddPay(plan->ContribPnl, 2029, 1500);
  t.md().CallItemAfterEdit(plan);
  t.Recalc();
  auto moved = [&](std::int32_t y, std::int32_t id) { return t.Get("E", y, id) - was("E", y, id); };
  for (std::int32_t y = 2025; y <= 2028; ++y) {
    SCOPED_TRACE(y);
    EXPECT_NEAR(moved(y, kPaul), 1000, 0.01);
    EXPECT_NEAR(moved(y, kMary), 1000, 0.01);
    EXPECT_NEAR(moved(y, kLouis), 0, 0.01);
  }
  EXPECT_NEAR(moved(2029, kLouis), 1500, 0.01);
  EXPECT_NEAR(moved(2029, kPaul), 0, 0.01);
  EXPECT_NEAR(moved(2030, kPaul), 0, 0.01);
  EXPECT_NEAR(moved(2024, kPaul), 0, 0.01);
}

// ---- a retirement savings plan made spousal by its setting ----

// Mary's retirement savings plan of the ordinary entry added as the screen adds it (paying from
// her 72nd year), worth 10,000 from 2024, earning nothing, not drawn by the automatic withdrawals,
// of the type the planner sets (2 spousal); Paul contributes 1,000 in 2027 and she takes out 600
// in 2028 and 400 in 2031.
TFinItem* MarysPlan(Couple& t, int Type) {
  TFinItem* item = t.md().AddEntry(nullptr, 1239, kMary);
  auto* plan = ItemAs<TRRSP>(item);
  EXPECT_NE(plan, nullptr);
  if (!plan) return nullptr;
  plan->EncodeSpecProps();
  plan->SpecProps().SetValue("RRSPTYPE", std::to_string(Type));
  plan->DecodeSpecProps();
  if (plan->Ownership) {
    plan->Ownership->ClearPays();
    corpus::kit::OwnedYears(t.fx, plan->Ownership, t.Person(kMary), corpus::kFirst, "5|0||0");
  }
  plan->fValue = 10000;
  plan->SetStatementDate(EncodeDate(corpus::kFirst, 1, 1));
  plan->CURHOLD = "5|0||0";
  plan->Rate = 0;
  plan->ItemRETAUTOWD = plan->ItemASSETAUTOWD = false;
  plan->YourConType = RETCON_ABS;
  plan->ApplyConTypes();
  EXPECT_NE(plan->YourConD, nullptr);
  if (plan->YourConD) {
    plan->YourConD->ClearPays();
    t.fx.AddPay(plan->YourConD, 2027, 1000, {{t.Person(kPaul), 100}});
    plan->YourConD->SetdtStart(EncodeDate(2027, 1, 1));
    plan->YourConD->SetdtEnd(EncodeDate(2027, 12, 31));
  }
  EXPECT_NE(plan->DCPWD, nullptr);
  if (plan->DCPWD) {
    plan->DCPWD->ClearPays();
    t.fx.AddPay(plan->DCPWD, 2028, 600, {{t.Person(kMary), 100}});
    t.fx.AddPay(plan->DCPWD, 2031, 400, {{t.Person(kMary), 100}});
  }
  t.md().CallItemAfterEdit(plan);
  return plan;
}

// Within the contribution's year and the two after, what she takes out is Paul's income; later it
// is hers. Of an ordinary plan all of it is hers, as the deduction is. Either way it is her cash.
// The couple holds the sweeps' cash reserve, so that what she takes out changes no draw of the
// solver.
TEST(ChartWiringMends, APlanMadeSpousalByItsSettingTaxesAWithdrawalSoonAfterAContributionToTheContributor) {
  wiring::ReservedCouple& base = wiring::RecalculatedOnce<wiring::ReservedCouple>();
  auto was = [&base](const char* a, std::int32_t y, std::int32_t id) { return base.Get(a, y, id); };
  struct TCase {
    int Type;
    std::int32_t TaxedIn2028;  // who deducts the contribution and is taxed on the withdrawal of 2028
  };
  for (const TCase& c : {TCase{RRSP_SPS, kPaul}, TCase{RRSP_RRSP, kMary}}) {
    SCOPED_TRACE(c.Type);
    Couple t;
    t.HoldsReserve();
    // The plans the couple saved get the taxable withdrawals child on reading.
    TFinItem* pauls = t.md().FindByEntryIDOwned({1239}, kPaul, false);
    ASSERT_NE(pauls, nullptr);
    EXPECT_NE(ChildOf(pauls, -123924), nullptr);
    TFinItem* plan = MarysPlan(t, c.Type);
    ASSERT_NE(plan, nullptr);
    t.Recalc();
    auto moved = [&](const char* a, std::int32_t y, std::int32_t id) { return t.Get(a, y, id) - was(a, y, id); };
    const std::int32_t other = c.TaxedIn2028 == kPaul ? kMary : kPaul;
    EXPECT_NEAR(moved("TI1", 2027, c.TaxedIn2028), -1000, 0.01) << "the contributor's deduction";
    EXPECT_NEAR(moved("TI1", 2027, other), 0, 0.01);
    EXPECT_NEAR(moved("TI1", 2028, c.TaxedIn2028), 600, 0.01);
    EXPECT_NEAR(moved("TI1", 2028, other), 0, 0.01);
    EXPECT_NEAR(moved("TI1", 2031, kPaul), 0, 0.01);
    EXPECT_NEAR(moved("TI1", 2031, kMary), 400, 0.01);
    EXPECT_NEAR(moved("-123920", 2028, kMary), 600, 0.01);
    EXPECT_NEAR(moved("-123920", 2031, kMary), 400, 0.01);
    EXPECT_NEAR(moved("-123920", 2028, kPaul), 0, 0.01);
    // From her 72nd year (2044) the plan pays her its minimum, with no contribution in the year or
    // the two before: her taxable income, counted once.
    for (std::int32_t y = 2044; y <= 2045; ++y) {
      SCOPED_TRACE(y);
      const double paid = t.Get("-123907", y, kMary);
      EXPECT_GT(paid, 0);
      EXPECT_NEAR(moved("TI_XX", y, kMary), paid, 0.01);
      EXPECT_NEAR(moved("TI_XX", y, kPaul), 0, 0.01);
    }
  }
}

}  // namespace
}  // namespace mends
}  // namespace zqtest
