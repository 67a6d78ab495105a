// The personal chart's life policies and stock options added to the corpus couple as a planner's
// screens set them up, recalculated through the real pipeline and the Canadian engine. A policy's
// premiums are its payer's cash expenses, its cash value is the owner's asset, and its death benefit
// is the cash of its beneficiaries in the year after the death (or the estate's in the year of it),
// never taxed. An option's employment benefit is taxable income less the security options
// deduction (in Quebec employment income of the Quebec return, a quarter of it deducted), the
// shares are an asset, and their sale is cash and a capital gain.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/more/ZQFnStockOption.h"
#include "model/ZQFnCurrent.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartWiringKit.h"

namespace zqtest::policies {
namespace {

using namespace zq;
using namespace wiring;

constexpr std::int32_t kPaul = 2, kMary = 3;
// Paul's death year: his policies pay within the plan, and Mary lives on.
constexpr std::int32_t kDeath = 2050;

// The corpus couple holding the sweeps' cash reserve (so that the premiums come out of Paul's cash
// with no draw of the solver), Paul's life expectancy 30 June 2050. It is set on the person alone:
// his items keep their dates, so the household is projected through Mary's later years as before.
struct Couple : CorpusPlan {
  Couple() {
    HoldsReserve();
    Person(kPaul)->LifeExp = EncodeDate(kDeath, 6, 30);
  }
};

// The couple recalculated as it is: the base every check is measured against.
Couple& Base() { return RecalculatedOnce<Couple>(); }

// ---- the life policies ----

// A policy on Paul's life as the screen sets it up: the entry's item for Paul (covering him from the
// plan's first year to his death), its face amount, the premium typed every year of the coverage
// on its premium schedule (the premiums themselves where the family has no schedule), for a policy
// with a cash value the value computed from the premiums, and who receives the death benefit.
struct TPolicy {
  std::int32_t Entry;
  const char* Kind;
  double Premium;
  bool CashValue = false;
  const char* Benef = "";  // the insured entry's beneficiaries ("": the screen's, Mary)
};

constexpr double kFace = 500000;

TInsurance* Policy(Couple& T, const TPolicy& P) {
  bool found = false;
  auto* ins = ItemAs<TInsurance>(T.md().AddEntry(nullptr, P.Entry, kPaul, found, false, true));
  if (!ins) return nullptr;
  ins->SetValue(kFace);
  TFinItem* schedule = ins->Premiums ? ins->Premiums : ins->Expense;
  if (!schedule) return nullptr;
  schedule->ClearPays();
  for (std::int32_t y = YearOf(ins->dtStart()); y <= YearOf(ins->dtEnd()); ++y)
    T.fx.AddPay(schedule, y, P.Premium, {{T.Person(kPaul), 100}});
  if (P.CashValue && ins->CashVal) ins->CashVal->SpecProps().SetValue("INPTYPE", "1");
  if (*P.Benef && ins->Benefits) ins->Benefits->SpecProps().SetValue("Benef", P.Benef);
  T.md().CallItemAfterEdit(ins);
  return ins;
}

TEST(ChartWiringPolicies, EveryLifePolicyPaysItsPremiumsHoldsItsCashValueAndPaysItsBenefitAtTheDeath) {
  const TPolicy cases[] = {
      {9540, "term life", 1200},
      {9560, "whole life, its cash value computed from the premiums", 1200, true},
      {9580, "universal life", 1500},
      {1464, "the needs analysis's trial policy", 900},
      {9540, "term life left to the estate", 1200, false, "2:1,0,0,0,0,-1,0,0,0,0:-2,100"},
  };
  Couple& base = Base();
  for (const TPolicy& c : cases) {
    SCOPED_TRACE(std::to_string(c.Entry) + " " + c.Kind);
    Couple t;
    TInsurance* ins = Policy(t, c);
    ASSERT_NE(ins, nullptr);
    t.Recalc();
    CurrentModel = &t.md();
    auto moved = [&](const char* Account, std::int32_t Y, std::int32_t ID) {
      return t.Get(Account, Y, ID) - base.Get(Account, Y, ID);
    };
    EXPECT_EQ(YearOf(ins->dtEnd()), kDeath) << "the coverage ends with the insured's life";
    double paid = 0;
    for (std::int32_t y = YearOf(ins->dtStart()); y <= kDeath; ++y) {
      paid += c.Premium;
      if (y != 2025 && y != 2040 && y != kDeath) continue;
      SCOPED_TRACE(y);
      EXPECT_NEAR(moved("E", y, kPaul), c.Premium, 0.01) << "the premium is Paul's cash expense";
      EXPECT_NEAR(moved("-2268", y, kPaul), -paid, 0.01) << "paid from his cash";
      EXPECT_NEAR(moved("E", y, kMary), 0, 0.01);
      // What the policy adds to Paul's net worth beside his cash: its cash value, if it has one.
      const double value = c.CashValue ? ValueOf(ins->CashVal, 0, y) : 0;
      if (c.CashValue) {
        EXPECT_GT(value, 0) << "the cash value";
      }
      EXPECT_NEAR(moved("NW", y, kPaul) - moved("-2268", y, kPaul), value, 0.01) << "net worth";
      EXPECT_NEAR(moved("TI1", y, kPaul), 0, 0.01) << "no premium is deducted";
      // His coverage, for the needs analysis: all of it, and the part his partner receives.
      if (ins->BenefVal) {
        EXPECT_NEAR(t.Get("INS_LT", y, kPaul), kFace, 0.01) << "his coverage";
        EXPECT_NEAR(t.Get("INS_L", y, kPaul), *c.Benef ? 0 : kFace, 0.01) << "his coverage left to Mary";
      }
    }
    // The benefit: a named beneficiary receives it the year after the death, as cash set apart
    // from spending, not taxed; the estate's share is the estate's in the year of the death.
    const std::int32_t payout = kDeath + 1;
    const bool estate = *c.Benef != 0;
    EXPECT_NEAR(moved("INSEST", kDeath, kPaul), estate ? kFace : 0, 0.01) << "the estate's";
    EXPECT_NEAR(moved("I1", payout, kMary), estate ? 0 : kFace, 0.01) << "Mary's cash income";
    EXPECT_NEAR(moved("I1_INS", payout, kMary), estate ? 0 : kFace, 0.01) << "set apart from spending";
    EXPECT_NEAR(moved("I1_INS_L", payout, kMary), estate ? 0 : kFace, 0.01) << "the insurance she receives";
    EXPECT_NEAR(moved("-2268", payout, kMary), estate ? 0 : kFace, 0.01) << "her cash";
    EXPECT_NEAR(moved("TI1", payout, kMary), 0, 0.01) << "a death benefit is not taxed";
  }
}

// ---- the stock options ----

// Paul's grant of 1,000 options on 1 March 2026, at an exercise price of 10 when the shares are worth
// 15, exercised and the shares sold on 30 June 2028 at 25, as the screen records them: the grant and
// its exercise, the exercise at the grant's place.
TStockOption* Options(Couple& T, bool PrivateCorporation) {
  bool found = false;
  auto* so = ItemAs<TStockOption>(T.md().AddEntry(nullptr, 6215, kPaul, found, false, true));
  if (!so) return nullptr;
  TPCSharesOpRec grant;
  grant.OpType = PCSOP_BUY;
  grant.UID = 10;
  grant.Date = EncodeDate(2026, 3, 1);
  grant.Num = 1000;
  grant.Cost = 10;
  grant.Price = grant.StockOptionCurrentPrice = 15;
  grant.StockOptionCCPC = PrivateCorporation;
  TPCSharesOpRec exercise;
  exercise.OpType = PCSOP_SELL;
  exercise.UID = 11;
  exercise.BuyUID = grant.UID;
  exercise.Date = EncodeDate(2028, 6, 30);
  exercise.Num = 1000;
  exercise.Price = 25;
  exercise.DspType = DSPSELL;
  so->DecodeOps();
  so->aBuy = {grant};
  so->aSell = {exercise};
  so->EncodeOptionOps();
  T.md().CallItemAfterEdit(so);
  return so;
}

TEST(ChartWiringPolicies, AnOptionsBenefitIsTaxedLessItsDeductionAndItsSharesAreAnAssetSoldAtAGain) {
  struct TCase {
    const char* Kind;
    bool Private;
    std::int32_t BenefitYear;  // a listed option's benefit is taxed at the grant, a private one's at the sale
  } cases[] = {{"listed", false, 2026}, {"of a private corporation", true, 2028}};
  constexpr double kBenefit = 5000, kDeduction = 2500, kShares = 15000, kPrice = 25000;
  constexpr double kGain = kPrice - kShares;
  Couple& base = Base();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Kind);
    Couple t;
    TStockOption* so = Options(t, c.Private);
    ASSERT_NE(so, nullptr);
    t.Recalc();
    CurrentModel = &t.md();
    auto moved = [&](const char* Account, std::int32_t Y, std::int32_t ID) {
      return t.Get(Account, Y, ID) - base.Get(Account, Y, ID);
    };
    for (std::int32_t y = 2025; y <= 2029; ++y) {
      SCOPED_TRACE(y);
      const bool held = y == 2026 || y == 2027;
      EXPECT_NEAR(moved("A", y, kPaul), held ? kShares : 0, 0.01) << "the shares at their price";
      const bool benefit = y == c.BenefitYear;
      EXPECT_NEAR(ValueOf(so->TaxBen, 0, y), benefit ? kBenefit : 0, 0.01) << "the benefit child";
      EXPECT_NEAR(moved("TI1_GE", y, kPaul), benefit ? kBenefit : 0, 0.01) << "employment income";
      // The deduction: from net income, and the returns' security options deduction.
      EXPECT_NEAR(moved("TD_TI", y, kPaul), benefit ? kDeduction : 0, 0.01) << "the deduction";
      EXPECT_NEAR(moved("861", y, kPaul), benefit ? kDeduction : 0, 0.01) << "its line";
      // Taxable income: the benefit less its deduction, and half the sale's gain.
      const double gain = y == 2028 ? kGain / 2 : 0;
      EXPECT_NEAR(moved("TI1", y, kPaul), (benefit ? kBenefit - kDeduction : 0) + gain, 0.01) << "taxable income";
      EXPECT_NEAR(moved("I1_SALES", y, kPaul), y == 2028 ? kPrice : 0, 0.01) << "the sale's price is cash";
      EXPECT_NEAR(moved("TI_CGL", y, kPaul), y == 2028 ? kGain : 0, 0.01) << "the gain";
      for (const char* a : {"A", "I1", "TI1"}) EXPECT_NEAR(moved(a, y, kMary), 0, 0.01) << "Mary's " << a;
    }
  }
}

// The couple in Quebec, Paul granted the listed options as above: the benefit of 2026 is his
// employment income on both returns (Quebec's line 101), the federal return deducts half of it
// from net income and Quebec's line 297 half of that (a quarter of the benefit).
TEST(ChartWiringPolicies, InQuebecAnOptionsBenefitIsEmploymentIncomeAndAQuarterOfItIsDeducted) {
  constexpr std::int32_t kQuebec = 894, kBenefitYear = 2026;
  constexpr double kBenefit = 5000, kDeduction = 2500;
  QuebecReturns before(kPaul);
  Couple base;
  base.MovesTo(kQuebec);
  base.Recalc();
  QuebecReturns after(kPaul);
  Couple t;
  t.MovesTo(kQuebec);
  ASSERT_NE(Options(t, false), nullptr);
  t.Recalc();
  CurrentModel = &t.md();
  for (std::int32_t y = 2025; y <= 2027; ++y) {
    SCOPED_TRACE(y);
    const bool benefit = y == kBenefitYear;
    auto line = [&](std::int32_t Key) { return after.Line(y, Key) - before.Line(y, Key); };
    EXPECT_NEAR(t.Get("TI1", y, kPaul) - base.Get("TI1", y, kPaul), benefit ? kBenefit - kDeduction : 0, 0.01)
        << "federal taxable income";
    EXPECT_NEAR(line(101), benefit ? kBenefit : 0, 0.01) << "Quebec's employment income";
    EXPECT_NEAR(line(297), benefit ? kDeduction / 2 : 0, 0.01) << "Quebec's security options deduction";
    EXPECT_NEAR(line(299), benefit ? kBenefit - kDeduction / 2 : 0, 0.01) << "Quebec's taxable income";
  }
}

}  // namespace
}  // namespace zqtest::policies
