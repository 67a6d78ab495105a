/*
 * Checks how a pay turns its nominal value into the value of a year and back, and how it grows
 * that value, splits it among payers and keeps its property text. The rating tests hang a pay on
 * an item of an entry. The entry or item gives the proration mode, the item's dates give the
 * months that count, and the fixture gives today's date and the inflation. Pays built directly,
 * with a year and no item, cover the cases that need neither dates nor a plan. Each test builds
 * its own fixture or pays, so no state passes from one test to another.
 */
#include "items/core/ZQFnPay.h"

#include <gtest/gtest.h>

#include "tests/common/TestUtil.h"

#include <cmath>

#include "items/core/ZQFnFinItem.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

using zqtest::D;

// ---- rating a year's value ----

struct RateCase {
  const char* What;
  TProduct Product;
  // The mode is set on the entry, not on the item, so these rows rate by the entry's mode.
  TFPay Mode;
  std::int32_t EntryID;
  TDateTime Start, End;
  std::int32_t Year;
  // Goes to the pay itself. Under FP_DIV a disabled pay still yields 900 in its first year but 0
  // in a middle year.
  bool Enabled;
  bool FromNow;
  // Written to the item's properties as "Backward". It brings back values that are otherwise 0,
  // such as a corporate past year or a disabled FP_ALL pay, but not when FromNow is also set for
  // that FP_ALL pay.
  bool Backward;
  double Expected;  // for NomVal 1200
};

TEST(PayGetValRated, ProrationModes) {
  // Expected values are whole months out of twelve: April to December is 9/12 of 1200, so 900, and
  // an end on 31 March leaves 3/12, so 300. FP_DIV_NULSTART gives 0 for June alone but 2/12, so
  // 200, for May to June.
  const RateCase cases[] = {
      {"FP_DIV April to December", PROD_KX, FP_DIV, 200, D(2024, 4, 1), D(2024, 12, 31), 2024, true, false, false, 900},
      {"FP_DIV 1 to 30 June", PROD_KX, FP_DIV, 200, D(2024, 6, 1), D(2024, 6, 30), 2024, true, false, false, 100},
      {"FP_DIV_NULSTART 1 to 30 June", PROD_KX, FP_DIV_NULSTART, 200, D(2024, 6, 1), D(2024, 6, 30), 2024, true, false, false, 0},
      {"FP_DIV_NULSTART May to June", PROD_KX, FP_DIV_NULSTART, 200, D(2024, 5, 1), D(2024, 6, 30), 2024, true, false, false, 200},
      {"FP_DIV disabled middle year", PROD_KX, FP_DIV, 200, D(2024, 4, 1), D(2026, 6, 30), 2025, false, false, false, 0},
      {"FP_DIV disabled first year is prorated", PROD_KX, FP_DIV, 200, D(2024, 4, 1), D(2026, 6, 30), 2024, false, false, false, 900},
      {"FP_DIV enabled middle year", PROD_KX, FP_DIV, 200, D(2024, 4, 1), D(2026, 6, 30), 2025, true, false, false, 1200},
      {"FP_DIV year before start", PROD_KX, FP_DIV, 200, D(2024, 4, 1), D(2026, 6, 30), 2023, true, false, false, 0},
      {"FP_END personal end year", PROD_KX, FP_END, 200, D(2024, 1, 1), D(2026, 3, 31), 2026, true, false, false, 300},
      {"FP_END end year of a full-end-year entry", PROD_KX, FP_END, 602, D(2024, 1, 1), D(2026, 3, 31), 2026, true, false, false, 1200},
      {"FP_END corporate end year", PROD_RJ, FP_END, 200, D(2024, 1, 1), D(2026, 3, 31), 2026, true, false, false, 1200},
      {"FP_DIV corporate past year", PROD_RJ, FP_DIV, 200, D(2020, 1, 1), D(2030, 12, 31), 2023, true, false, false, 0},
      {"FP_DIV corporate past year, Backward", PROD_RJ, FP_DIV, 200, D(2020, 1, 1), D(2030, 12, 31), 2023, true, false, true, 1200},
      {"FP_END corporate past year from now", PROD_RJ, FP_END, 200, D(2020, 1, 1), D(2030, 12, 31), 2023, true, true, false, 0},
      {"FP_NULSTART past year from now", PROD_KX, FP_NULSTART, 200, D(2020, 1, 1), D(2030, 12, 31), 2023, true, true, false, 0},
      {"FP_NULSTART later year from now", PROD_KX, FP_NULSTART, 200, D(2020, 1, 1), D(2030, 12, 31), 2025, true, true, false, 1200},
      {"FP_NULSTART past year, whole year", PROD_KX, FP_NULSTART, 200, D(2020, 1, 1), D(2030, 12, 31), 2023, true, false, false, 1200},
      {"FP_NULEND past year from now", PROD_KX, FP_NULEND, 200, D(2020, 1, 1), D(2030, 12, 31), 2022, true, true, false, 0},
      {"FP_ALL keeps the value", PROD_KX, FP_ALL, 200, D(2024, 4, 1), D(2024, 6, 30), 2024, true, false, false, 1200},
      {"FP_ALL disabled", PROD_KX, FP_ALL, 200, D(2024, 4, 1), D(2024, 6, 30), 2024, false, false, false, 0},
      {"FP_ALL disabled, Backward", PROD_KX, FP_ALL, 200, D(2024, 4, 1), D(2024, 6, 30), 2024, false, false, true, 1200},
      {"FP_ALL disabled, Backward, from now", PROD_KX, FP_ALL, 200, D(2024, 4, 1), D(2024, 6, 30), 2024, false, true, true, 0},
      {"FP_DIV_QUARTER keeps the value of a part year", PROD_KX, FP_DIV_QUARTER, 200, D(2024, 4, 1), D(2024, 6, 30), 2024, true, false, false, 1200},
      {"FP_DIV_QUARTER past year from now", PROD_RJ, FP_DIV_QUARTER, 200, D(2020, 1, 1), D(2030, 12, 31), 2023, true, true, false, 1200},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.What);
    // The product is fixed when the plan is built, so each row needs a fixture of its own.
    PlanFixture fx(c.Product);
    TEntry* e = fx.AddEntry(c.EntryID, 0, 2, c.Mode);
    TFinItem* item = fx.NewItem(e);
    item->SetdtStart(c.Start);
    item->SetdtEnd(c.End);
    // The property is left out rather than set to "0", so the other rows run with an item that has
    // no such setting.
    if (c.Backward) item->SpecProps().SetValue("Backward", "1");
    TPay* pay = fx.AddPay(item, c.Year, 1200);
    pay->SetEnabled(c.Enabled);
    EXPECT_DOUBLE_EQ(pay->GetValRated(c.FromNow), c.Expected);
  }
}

TEST(PayGetValRated, ItemModeOverridesTheEntryAndHandlerReplacesIt) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(fx.AddEntry(200, 0, 2, FP_ALL));
  item->SetdtStart(D(2024, 4, 1));
  item->SetdtEnd(D(2024, 12, 31));
  TPay* pay = fx.AddPay(item, 2024, 1200);
  // The entry's FP_ALL would keep the full 1200. The item's own mode wins and gives 9/12 of it.
  item->FPay = FP_DIV;
  EXPECT_DOUBLE_EQ(pay->GetValRated(false), 900);
  // The two results differ so that the checks show which flag reaches the handler: ValTd asks from
  // now (7), FullVal asks for the whole year (8).
  pay->SetValRatedHandler([](bool fromNow, TPay*) { return fromNow ? 7.0 : 8.0; });
  EXPECT_DOUBLE_EQ(pay->ValTd(), 7);
  EXPECT_DOUBLE_EQ(pay->FullVal(), 8);
  pay->SetValRatedHandler(nullptr);  // an empty handler hands the proration back to the pay
  EXPECT_FALSE(pay->ValRatedHandler());
  EXPECT_DOUBLE_EQ(pay->ValTd(), pay->GetValRated(true));
  // A pay without an item rates its own value.
  TPay loose(2024);
  loose.SetNomVal(50);
  EXPECT_DOUBLE_EQ(loose.Val(), 50);
}

// ---- growth rules ----

TEST(PayCalcInflVal, RulesAndCaps) {
  struct Case {
    const char* What;
    int Rule;
    // RuleVal is in percent while Infl is a fraction, so 5 and 0.02 add up to 7 percent under rule
    // 2.
    double RuleVal, Infl;
    // The cap limits the whole rate of rule 2: 5 + 2 percent is cut to MaxRate 4, giving 104.
    bool Cap;
    double MaxRate, Expected;
  } cases[] = {
      {"rule 0", 0, 5, 0.02, false, 0, 100},
      {"negative rule", -1, 5, 0.02, false, 0, 100},
      {"rule 6", 6, 5, 0.02, false, 0, 100},
      {"rule 1", 1, 5, 0.02, false, 0, 105},
      {"rule 1 is never capped", 1, 5, 0.02, true, 4, 105},
      {"rule 2", 2, 5, 0.02, false, 0, 107},
      {"rule 2 capped at 4", 2, 5, 0.02, true, 4, 104},
      {"rule 3: half of inflation", 3, 50, 0.02, false, 0, 101},
      {"rule 4 at 2 percent inflation", 4, 3, 0.02, false, 0, 100},
      {"rule 4 at 5 percent inflation", 4, 3, 0.05, false, 0, 102},
      {"rule 5: nominal to real", 5, 0, 0.02, false, 0, (1.0 - 0.02) / 1.02 * 100},
  };
  // Rule 3 takes RuleVal percent of inflation, so 50 percent of 2 gives 101. Rule 4 grows only by
  // the inflation above RuleVal: 5 - 3 gives 102, while 2 - 3 stays at 0 growth instead of
  // shrinking the value. Numbers outside 1 to 5 return the value unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_NEAR(TPay::CalcInflVal(100, c.Rule, c.RuleVal, c.Infl, c.Cap, c.MaxRate), c.Expected, 1e-9);
  }
}

TEST(PayCalcInflVal, UsesThePlanInflationOfThePreviousYear) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  // Only 2029 is raised, which shows the lag of one year: 2030 grows by 10 + 1 percent to 111,
  // while 2029 still uses the 2 percent of 2028 and gives 103.
  fx.Model->InflRate().SetValueByYear(2029, 0.10);
  TPay* pay = fx.AddPay(item, 2030, 100);
  pay->SetRuleNo(2);
  pay->SetRuleVal(1);
  EXPECT_NEAR(pay->CalcInflVal(100, 2030), 111, 1e-9);
  EXPECT_NEAR(pay->CalcInflVal(100, 2029), 103, 1e-9);
  // With the government rate only the rule's own 1 percent is left, so the result is 101.
  item->UseGovInflRate = true;  // the government rate is 0 in the fixture
  EXPECT_NEAR(pay->CalcInflVal(100, 2030), 101, 1e-9);
}

// ---- setting values ----

TEST(PaySetVal, ReachesTheTargetThroughTheProration) {
  struct Case {
    // The tolerance is one percent of the target for -50 and 30. Zero needs an absolute margin,
    // since a percentage of it would be zero.
    double Target, Tolerance;
  } cases[] = {{0, 0.01}, {-50, 0.5}, {900, 1}, {30, 0.3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Target);
    PlanFixture fx;
    TFinItem* item = fx.NewItem(fx.AddEntry(200, 0, 2, FP_DIV));
    item->SetdtStart(D(2024, 4, 1));
    item->SetdtEnd(D(2026, 12, 31));
    TPay* pay = fx.AddPay(item, 2024, 1);
    // SetVal takes the value wanted after proration. From April 9 of 12 months count, so 900 needs
    // a nominal value near 1200.
    pay->SetVal(c.Target);
    EXPECT_NEAR(pay->Val(), c.Target, c.Tolerance);
  }
}

TEST(PaySetVal, AValueThatDoesNotFollowTheNominalValueIsStoredOnce) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(fx.AddEntry(200, 0, 2, FP_DIV));
  item->SetdtStart(D(2024, 1, 1));
  item->SetdtEnd(D(2026, 12, 31));
  // 2025 is a middle year, where a disabled FP_DIV pay rates to 0 whatever its nominal value is.
  // No nominal value can reach 500, so the target itself is stored.
  TPay* disabled = fx.AddPay(item, 2025, 0);
  disabled->SetEnabled(false);
  disabled->SetVal(500);
  EXPECT_DOUBLE_EQ(disabled->NomVal(), 500);
  TPay* handled = fx.AddPay(item, 2026, 0);
  // The handler answers 42 for every nominal value, so here too the target 10 cannot be reached
  // and is stored as it is.
  handled->SetValRatedHandler([](bool, TPay*) { return 42.0; });
  handled->SetVal(10);
  EXPECT_DOUBLE_EQ(handled->NomVal(), 10);
}

TEST(PaySetValTd, UndoesFirstAndLastYearProration) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(fx.AddEntry(200, 0, 2, FP_DIV));
  item->SetdtStart(D(2024, 4, 1));
  item->SetdtEnd(D(2026, 3, 31));
  TPay* only = fx.AddPay(item, 2024, 0);
  only->SetValTd(900);  // one pay: the months from April to March do not count as a span
  EXPECT_DOUBLE_EQ(only->NomVal(), 0);
  // With start and end in the same year, the nine months from April to December count, and 900 *
  // 12 / 9 gives 1200.
  item->SetdtEnd(D(2024, 12, 31));
  only->SetValTd(900);
  EXPECT_DOUBLE_EQ(only->NomVal(), 1200);
  item->SetdtEnd(D(2026, 3, 31));
  // With pays for 2025 and 2026 added, 2024 is the first year and 2026 the last, and each is
  // undone by its own months. The last year runs from January to March, so 300 * 12 / 3 gives
  // 1200.
  fx.AddPay(item, 2025, 0);
  TPay* last = fx.AddPay(item, 2026, 0);
  only->SetValTd(900);
  EXPECT_DOUBLE_EQ(only->NomVal(), 1200);
  last->SetValTd(300);
  EXPECT_DOUBLE_EQ(last->NomVal(), 1200);
}

// ---- payers ----

TEST(PayComparePayers, SamePairsInAnyOrder) {
  PlanFixture fx;
  TPay a(2024), b(2024), c(2024), d(2024);
  a.AddShare(fx.Paul, 50);
  a.AddShare(fx.Mary, 50);
  b.AddShare(fx.Mary, 50);
  b.AddShare(fx.Paul, 50);
  // These shares also add up to 100, so only the half point of difference for each payer can make
  // the comparison fail.
  c.AddShare(fx.Paul, 50.5);
  c.AddShare(fx.Mary, 49.5);
  d.AddShare(fx.Paul, 100);
  EXPECT_TRUE(a.ComparePayers(&b));
  EXPECT_FALSE(a.ComparePayers(&c));
  EXPECT_FALSE(a.ComparePayers(&d));
  EXPECT_FALSE(a.ComparePayers(nullptr));
}

TEST(PayAmounts, ArithmeticKeepsTheOtherPayersAmounts) {
  PlanFixture fx;
  // Each block starts from a fresh pay of 100 in which Paul and Mary hold 50 each, so no step
  // builds on the one before.
  auto make = [&] {
    auto p = std::make_unique<TPay>(2024);
    p->SetNomVal(100);
    p->AddShare(fx.Paul, 50);
    p->AddShare(fx.Mary, 50);
    return p;
  };
  auto p = make();
  // Only Paul's amount grows, from 50 to 150, and the shares are worked out again from the
  // amounts: 150 of 200 is 75 percent, and Mary's unchanged 50 is 25.
  p->AddAbsNomVal(fx.Paul, 100);
  EXPECT_DOUBLE_EQ(p->NomVal(), 200);
  EXPECT_DOUBLE_EQ(p->ShareVal(fx.Paul), 75);
  EXPECT_DOUBLE_EQ(p->ShareVal(fx.Mary), 25);

  p = make();
  // A party that is not yet a payer is added with the amount as its own: 100 of 200 is 50 percent.
  p->AddAbsNomVal(fx.Kid, 100);
  EXPECT_DOUBLE_EQ(p->NomVal(), 200);
  EXPECT_DOUBLE_EQ(p->ShareVal(fx.Kid), 50);

  p = make();
  // The first argument is a position in the payer list, and the amount replaces the old one
  // instead of adding to it: 150 for Paul plus Mary's 50 makes 200.
  p->SetPayerVal(0, 150);
  EXPECT_DOUBLE_EQ(p->NomVal(), 200);
  EXPECT_DOUBLE_EQ(p->PartyNomVal(2), 150);
  EXPECT_DOUBLE_EQ(p->PartyNomVal(3), 50);

  p = make();
  p->AddOrSetPartyNomVal(fx.Kid, 50);
  EXPECT_DOUBLE_EQ(p->NomVal(), 150);
  EXPECT_NEAR(p->ShareVal(fx.Kid), 100.0 / 3, 1e-9);

  p = make();
  // The payer's amount leaves with the payer, so the total falls to 50 and Mary's 50 becomes the
  // whole.
  p->DelPayerNomVal(fx.Paul);
  EXPECT_DOUBLE_EQ(p->NomVal(), 50);
  EXPECT_EQ(p->Count(), 1);
  EXPECT_DOUBLE_EQ(p->ShareVal(fx.Mary), 100);

  p = make();
  TPay other(2024);
  other.SetNomVal(40);
  other.AddShare(fx.Paul, 100);
  // The 40 comes off the payer who holds it in the other pay, so Paul drops from 50 to 10 and Mary
  // keeps 50. Adding the same pay back restores both amounts.
  p->DeductPayNomVal(&other, 0, false);
  EXPECT_DOUBLE_EQ(p->NomVal(), 60);
  EXPECT_DOUBLE_EQ(p->PartyNomVal(2), 10);
  EXPECT_DOUBLE_EQ(p->PartyNomVal(3), 50);
  p->AddPayNomVal(&other);
  EXPECT_DOUBLE_EQ(p->NomVal(), 100);
  EXPECT_DOUBLE_EQ(p->PartyNomVal(2), 50);

  EXPECT_DOUBLE_EQ(make()->PrincPartyNomVal(), 100);
  // Paul's last year is 2060. This check already refuses that year, while FixPayers below still
  // accepts it when its last argument is false.
  EXPECT_TRUE(make()->AllPayersAliveInYear(2059));
  EXPECT_FALSE(make()->AllPayersAliveInYear(2060));
}

TEST(PayAmounts, AddPayMergesValuesAndPayers) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  TPay* a = fx.AddPay(item, 2024, 100, {{fx.Paul, 100}});
  TPay b(2024);
  b.SetNomVal(50);
  b.AddShare(fx.Paul, 50);
  b.AddShare(fx.Mary, 50);
  // Unlike AddPayNomVal, this does not weigh shares by amount: Paul's 100 and 50 become 150, so
  // the shares no longer add up to 100.
  a->AddPay(&b);
  EXPECT_NEAR(a->Val(), 150, 1);
  ASSERT_EQ(a->Count(), 2);
  EXPECT_DOUBLE_EQ(a->ShareVal(fx.Paul), 150);  // shares are added as they are
  EXPECT_DOUBLE_EQ(a->ShareVal(fx.Mary), 50);
  a->AddPay(nullptr);
  EXPECT_EQ(a->Count(), 2);
}

TEST(PayGrowth, OwnRuleOverTheYears) {
  PlanFixture fx;  // plan inflation 2 percent, today in 2024
  TFinItem* item = fx.NewItem(100);
  TPay* p = fx.AddPay(item, 2026, 100);
  p->SetRuleNo(2);
  p->SetRuleVal(1);
  EXPECT_NEAR(p->InflVal(), 103, 1e-9);
  // The growth is compounded once for each year from today to the pay's year. Rule 2 gives 1 + 2
  // percent and 2024 to 2026 is two steps, so the result is 106.09.
  EXPECT_NEAR(p->InflToYearVal(), 100 * 1.03 * 1.03, 1e-9);
  TPay* now = fx.AddPay(item, 2024, 100);
  now->SetRuleNo(2);
  EXPECT_DOUBLE_EQ(now->InflToYearVal(), 100);
  // Without an item nothing grows.
  TPay loose(2030);
  loose.SetNomVal(100);
  loose.SetRuleNo(1);
  loose.SetRuleVal(5);
  EXPECT_DOUBLE_EQ(loose.InflToYearVal(), 100);
}

TEST(PayFixPayers, DeadPayersPassTheirShares) {
  PlanFixture fx;
  // The only payer died, no beneficiaries, no item: false and no payers left.
  TPay lone(2070);
  lone.AddShare(fx.Paul, 100);
  // False reports that a payer was found dead, not that the repair failed. The calls below return
  // it even when new payers take over.
  EXPECT_FALSE(lone.FixPayers(nullptr, nullptr, false));
  EXPECT_EQ(lone.Count(), 0);

  // With a beneficiary record the share passes to the living beneficiary.
  TBenef rec;
  rec.Participant = fx.Paul;
  rec.AddShare(fx.Kid, 100);
  TBenefList benefs;
  benefs.Add(&rec);
  TPay pay(2062);
  // Paul is dead by 2062 and his 60 goes to Kid, while Mary is alive and keeps her 40. Unequal
  // shares show that each one is passed on whole.
  pay.AddShare(fx.Paul, 60);
  pay.AddShare(fx.Mary, 40);
  EXPECT_FALSE(pay.FixPayers(&benefs, nullptr, false));
  ASSERT_EQ(pay.Count(), 2);
  EXPECT_DOUBLE_EQ(pay.ShareVal(fx.Kid), 60);
  EXPECT_DOUBLE_EQ(pay.ShareVal(fx.Mary), 40);

  // A pay left without payers takes the item's owners.
  TFinItem* item = fx.NewItem(100);
  item->ItemOwners = std::make_unique<TItemOwners>();
  item->ItemOwners->AddShare(fx.Mary, 100);
  TPay orphan(2061);
  orphan.AddShare(fx.Paul, 100);
  // The item comes in as an argument, and the pay does not have to belong to it. With no
  // beneficiaries to take Paul's share, the owner Mary takes the full 100.
  EXPECT_FALSE(orphan.FixPayers(nullptr, item, false));
  ASSERT_EQ(orphan.Count(), 1);
  EXPECT_EQ(orphan.Get(0)->Party, fx.Mary);
  EXPECT_DOUBLE_EQ(orphan.Get(0)->Share, 100);

  // Alive during the year, not after it.
  TPay atEnd(2060);
  atEnd.AddShare(fx.Paul, 100);
  // The last argument moves the test from during the year to after its end, so the same pay passes
  // first and then fails.
  EXPECT_TRUE(atEnd.FixPayers(nullptr, nullptr, false));
  EXPECT_FALSE(atEnd.FixPayers(nullptr, nullptr, true));
}

TEST(PayFixJointPayers, SurvivorTakesAll) {
  PlanFixture fx;
  TPay pay(2062);
  pay.AddShare(fx.Paul, 50);
  pay.AddShare(fx.Mary, 50);
  pay.FixJointPayers();
  EXPECT_DOUBLE_EQ(pay.ShareVal(fx.Paul), 0);
  EXPECT_DOUBLE_EQ(pay.ShareVal(fx.Mary), 100);
}

// ---- copying and flags ----

TEST(PayCopy, AssignCopiesAllButManualValuesAndLink) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  TPay* src = fx.AddPay(item, 2025, 77, {{fx.Paul, 100}});
  src->SetRuleNo(2);
  src->SetRuleVal(3.5);
  src->GraphType = 4;
  src->SetProps("1,2");
  src->SetNode(true);
  src->Flags.Include(PAY_09);
  // A value other than 0 is needed here, or the check that the copy has 0 would prove nothing.
  src->ManualVal = 12;
  std::unique_ptr<TPay> c = src->Clone();
  EXPECT_EQ(c->Year(), 2025);
  EXPECT_DOUBLE_EQ(c->NomVal(), 77);
  EXPECT_EQ(c->RuleNo(), 2);
  EXPECT_DOUBLE_EQ(c->RuleVal(), 3.5);
  EXPECT_EQ(c->GraphType, 4);
  EXPECT_EQ(c->Props(), "1,2");
  EXPECT_TRUE(c->Node());
  EXPECT_TRUE(c->Flags.Contains(PAY_09));
  EXPECT_EQ(c->Count(), 1);
  EXPECT_DOUBLE_EQ(c->ManualVal, 0);
  EXPECT_EQ(c->FinItem, nullptr);
  // A year other than the source's shows that AssignProperties leaves the year alone. It copies no
  // payers either, but it does take the nominal value.
  TPay props(1999);
  props.AssignProperties(src);
  EXPECT_EQ(props.Year(), 1999);
  EXPECT_EQ(props.Count(), 0);
  EXPECT_DOUBLE_EQ(props.NomVal(), 77);
}

TEST(PayFlags, EnabledReachesThePayers) {
  PlanFixture fx;
  TPay pay(2024);
  EXPECT_TRUE(pay.Enabled());
  pay.AddShare(fx.Paul, 100);
  // The payer is added before the switch, so the flag has to be pushed into a record that already
  // exists.
  pay.SetEnabled(false);
  EXPECT_FALSE(pay.Get(0)->Enabled);
  EXPECT_FALSE(pay.Node());
}

TEST(PayYear, SetterKeepsTheItemsYearOrder) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  TPay* p20 = fx.AddPay(item, 2020, 0);
  TPay* p21 = fx.AddPay(item, 2021, 0);
  TPay* p22 = fx.AddPay(item, 2022, 0);
  // The list is reordered at once: 2020 becomes 2030 and goes behind 2021 and 2022. The checks
  // compare pointers, so the pay itself must move, not just the years.
  p20->SetYear(2030);
  ASSERT_EQ(item->Pays()->Count(), 3);
  EXPECT_EQ(item->Pays()->Get(0), p21);
  EXPECT_EQ(item->Pays()->Get(1), p22);
  EXPECT_EQ(item->Pays()->Get(2), p20);
  p22->SetYear(2019);
  EXPECT_EQ(item->Pays()->Get(0), p22);
  EXPECT_EQ(item->Pays()->Get(1), p21);
  // 2025 still lies between 2019 and 2030, so the pay keeps its place.
  p21->SetYear(2025);
  EXPECT_EQ(item->Pays()->Get(1), p21);
  // A pay outside any list only changes its year.
  TPay loose(2000);
  loose.SetYear(2001);
  EXPECT_EQ(loose.Year(), 2001);
}

// ---- property text ----

TEST(PayPropsVal, CommaFields) {
  TPay pay(2024);
  pay.SetProps("1.5,x,,7");
  // Fields count from 1. Text that is not a number reads as 0, an empty field still takes up its
  // position, so 7 is the fourth, and a field past the end reads as 0.
  EXPECT_DOUBLE_EQ(pay.PropsVal(1), 1.5);
  EXPECT_DOUBLE_EQ(pay.PropsVal(2), 0);
  EXPECT_DOUBLE_EQ(pay.PropsVal(4), 7);
  EXPECT_DOUBLE_EQ(pay.PropsVal(9), 0);
}

TEST(PaySpecRecords, WrittenWithTheItemIDAndFoundAgain) {
  // A record is NAME:ID:value and ends with a bar, and the field number counts the name as 1, so 3
  // is the first value. An empty ItemID matches the first record of the name and keeps its ID. A
  // record with an empty ID is taken over by the asking item and gets that ID, but one with
  // another ID is left alone and a new record is appended.
  struct Case {
    const char* Before;
    const char* ItemID;
    const char* After;
  } cases[] = {
      {"", "", "TFSE::9|"},
      {"", "12", "TFSE:12:9|"},
      {"TFSE:12:1|", "12", "TFSE:12:9|"},
      {"TFSE:12:1|", "13", "TFSE:12:1|TFSE:13:9|"},
      {"TFSE:12:1|X:12:4|", "", "TFSE:12:9|X:12:4|"},
      {"TFSE::5", "12", "TFSE:12:9|"},  // written without its ID by an older version
      {"TFSE:13:5|TFSE::6|", "12", "TFSE:13:5|TFSE:12:9|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Before) + " / " + c.ItemID);
    TPay pay(2024);
    pay.SetProps(c.Before);
    pay.SetPropsValueSpec("TFSE", 3, "9", c.ItemID);
    EXPECT_EQ(pay.Props(), c.After);
    // Writing again changes the same record; nothing is appended.
    pay.SetPropsValueSpec("TFSE", 3, "9", c.ItemID);
    EXPECT_EQ(pay.Props(), c.After);
    EXPECT_EQ(pay.GetPropsValueSpec("TFSE", 3, c.ItemID), "9");
  }
}

TEST(PaySpecRecords, ReadingAndDeleting) {
  TPay pay(2024);
  pay.SetProps("TFSE:1234:500:6|TFSE:99:1:2|");
  EXPECT_EQ(pay.GetPropsValueSpec("TFSE", 3, "1234"), "500");
  EXPECT_EQ(pay.GetPropsValueSpec("TFSE", 4, "99"), "2");
  // Without an ID the first record of the name answers, here that of 1234.
  EXPECT_EQ(pay.GetPropsValueSpec("TFSE", 3, ""), "500");
  EXPECT_EQ(pay.GetPropsValueSpec("TFSE", 3, "7"), "");
  EXPECT_EQ(pay.GetPropsValueSpec("OTHER", 3, ""), "");
  pay.DeletePropsValueSpec("TFSE", "1234");
  EXPECT_EQ(pay.Props(), "TFSE:99:1:2|");
  pay.DeletePropsValueSpec("TFSE", "");
  EXPECT_EQ(pay.Props(), "");
  pay.SetProps("TFSE::7");
  // A record without an ID answers for any item that has none of its own, even when its closing
  // bar is absent.
  EXPECT_EQ(pay.GetPropsValueSpec("TFSE", 3, "12"), "7");
}

}  // namespace
