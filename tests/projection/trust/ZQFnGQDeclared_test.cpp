// Declared distributions and promissory notes of a trust: the remainder carried from the year
// before, a declaration paid in full, a typed note balance, the trust's note pool and the
// snapshot of the calculated monthly payments.
#include <gtest/gtest.h>

#include <string>

#include "foundation/ZQFnParty_Corp.h"
#include "items/more/ZQFnTrustItems.h"
#include "tests/common/ChartFixture.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "tests/projection/trust/TrustTestKit.h"

namespace zqtest {
namespace {

using namespace zq;

// Checks what a trust has declared to its beneficiary, what it has paid in cash and what stays
// owed as promissory notes. The plan has one income beneficiary, Paul, and the trust's own
// distributions item; a test writes yearly amounts into their allocations by type and then asks
// the model. Amounts and results are keyed by the day number of 31 December. The single-year
// queries also store their answer on the beneficiary (PrYearDeclared, PrYearDeclaredPN), and the
// next year's call reads it, so years must be asked in ascending order.
struct DeclaredFixture {
  PlanFixture fx{PROD_GQ};  // the trust's current year is 2024
  TTrust* trust = nullptr;
  TIncomeTrBenef* benef = nullptr;
  TTrustDistributions* dist = nullptr;
  DeclaredFixture() {
    AddTrustEntries(*fx.Chart);
    AddProjectionQueryEntries(*fx.Chart);
    trust = fx.Trust;
    benef = ItemAs<TIncomeTrBenef>(MakeTrustItem(fx, trusts::kIncomeBenef, trust, fx.Paul));
    dist = ItemAs<TTrustDistributions>(MakeTrustItem(fx, projq::kTrustDistributions, trust));
  }
  static TDateTime End(int Year) { return EncodeDate(Year, 12, 31); }
  // Takes the beneficiary as well as the trust's own item, since both can be passed as
  // TTrustDistributions.
  void Set(TTrustDistributions* d, TTrustIncomeType t, int Year, double v) {
    d->GetAllocItem(t)->SetPayValByYear(End(Year), v, trust);
  }
  TModelData& md() { return *fx.Model; }
};

// Cash of 1000 leaves 500 of the first declaration, which is dropped, and 500.01 of the second,
// which is carried whole and not just the 0.01 above the limit.
TEST(TrustDeclared, ARemainderAbove500IsCarriedIntoTheNextYear) {
  struct Case {
    double declared;
    double carried;
  } cases[] = {{1500, 0}, {1500.01, 500.01}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.declared);
    // A new plan for each case, because the stored declarations would otherwise reach the next
    // one.
    DeclaredFixture f;
    f.Set(f.benef, TIT_INCOME, 2024, k.declared);
    f.Set(f.benef, TIT_CASH, 2024, 1000);
    // Asked without the carry, the year's declaration is stored for the next year to read.
    EXPECT_NEAR(f.md().GQGetDeclaredIncomeForYear(f.trust->ID, f.benef, f.End(2024), false), k.declared, 1e-9);
    EXPECT_NEAR(f.benef->PrYearDeclared.GetVal(std::int32_t(f.End(2024))), k.declared, 1e-9);
    // Nothing is declared for 2025, so the answer is the carried remainder alone. It depends on
    // the 2024 call above having stored its figure.
    EXPECT_NEAR(f.md().GQGetDeclaredIncomeForYear(f.trust->ID, f.benef, f.End(2025), true), k.carried, 1e-9);
    EXPECT_FALSE(f.benef->PrYearDeclared.ValueExists(std::int32_t(f.End(2025)))) << "the carried call stores nothing";
  }
}

// The balance is the declaration less the cash, 1500 - 750 = 750 when half is paid. A typed
// balance counts only when its year is the trust's current year, 2024, and it is higher than the
// calculated one: 900 replaces 750, 600 does not.
TEST(TrustDeclared, TheNoteBalanceOfADeclaration) {
  struct Case {
    const char* name;
    double cash;
    const char* manualYear;
    const char* manualValue;
    double balance;
    bool settingsKept;
  } cases[] = {
      {"paid in full", 1500, "", "", 0, true},
      {"paid more than declared: never below 0", 1600, "", "", 0, true},
      {"half paid", 750, "", "", 750, true},
      {"a higher typed balance of the current year replaces it", 750, "2024", "900", 900, false},
      {"a lower one is left", 750, "2024", "600", 750, true},
      {"one of another year has no effect", 750, "2025", "900", 750, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DeclaredFixture f;
    f.Set(f.benef, TIT_INCOME, 2024, 1500);
    f.Set(f.benef, TIT_CASH, 2024, k.cash);
    TTrBenefAllocation* pn = f.benef->GetAllocItem(TIT_PNCASH);
    pn->SpecProps().SetValue("ManualYear", k.manualYear);
    pn->SpecProps().SetValue("ManualValue", k.manualValue);
    EXPECT_NEAR(f.md().GQGetDeclaredPNForYear(f.trust->ID, f.benef, f.End(2024), true), k.balance, 1e-9);
    EXPECT_NEAR(f.benef->PrYearDeclaredPN.GetVal(std::int32_t(f.End(2024))), k.balance, 1e-9);
    // The typed year is gone from the settings only where the typed balance was used; in the other
    // cases it stays as entered, which includes empty.
    EXPECT_EQ(pn->GetSpecProp("ManualYear") == k.manualYear, k.settingsKept);
  }
}

TEST(TrustDeclared, TheNoteBalancesOfAllYearsRunOnFromTheYearBefore) {
  DeclaredFixture f;
  f.Set(f.benef, TIT_INCOME, 2024, 1000);
  f.Set(f.benef, TIT_CASH, 2024, 400);
  f.Set(f.benef, TIT_PNCASH, 2024, 100);  // notes of the year before paid in 2024
  f.Set(f.benef, TIT_INCOME, 2025, 200);
  // More than the 750 still owed, so that 2026 shows the balance stopping at 0 instead of going to
  // -250.
  f.Set(f.benef, TIT_PNCASH, 2025, 1000);
  // An amount owed from before the first year; it enters the 2024 balance once and reaches later
  // years only through the carried balance.
  f.benef->GetAllocItem(TIT_CASH)->SpecProps().SetValue("PrevPaid", "50");
  TIndDblList pn;
  // Notes paid in a year lower what is carried into the next year, not that year's own balance:
  // the 100 paid in 2024 first shows in 2025.
  f.md().GQGetDeclaredPN(f.trust->ID, f.benef, pn);
  EXPECT_NEAR(pn.GetVal(std::int32_t(f.End(2024))), 650, 1e-9);  // 1000 - 400 + 50 owed at the start
  EXPECT_NEAR(pn.GetVal(std::int32_t(f.End(2025))), 750, 1e-9);  // 200 + (650 - 100)
  EXPECT_NEAR(pn.GetVal(std::int32_t(f.End(2026))), 0, 1e-9);    // 0 + max(0, 750 - 1000)
  EXPECT_NEAR(f.md().GQGetCurrentOutstandingPN(f.trust->ID), 0, 1e-9) << "the trust item's own setting";
}

// The pool runs on from year to year: 1000 declared less 400 paid plus 25 from before gives 625,
// and the 100 paid in 2025 brings it to 525. The list query must give the same figures as the
// single-year one.
TEST(TrustDeclared, TheTrustsNotePool) {
  DeclaredFixture f;
  f.Set(f.dist, TIT_INCOME, 2024, 1000);
  f.Set(f.dist, TIT_CASH, 2024, 400);
  f.Set(f.dist, TIT_CASH, 2025, 100);
  f.dist->GetAllocItem(TIT_CASH)->SpecProps().SetValue("PrevPaid", "25");
  TaxableYearsRun run(false);
  // The 25 owed from before doesn't show here either; it enters with the first year.
  EXPECT_EQ(f.md().GQGetPromNodePoolByYear(f.trust->ID, f.End(2023)), 0) << "before the first year end";
  EXPECT_NEAR(f.md().GQGetPromNodePoolByYear(f.trust->ID, f.End(2024)), 625, 1e-9);
  EXPECT_NEAR(f.md().GQGetPromNodePoolByYear(f.trust->ID, f.End(2025)), 525, 1e-9);
  TIndDblList pool;
  f.md().GQGetPromNodePool(pool, f.trust->ID);
  EXPECT_NEAR(pool.GetVal(std::int32_t(f.End(2024))), 625, 1e-9);
  EXPECT_NEAR(pool.GetVal(std::int32_t(f.End(2025))), 525, 1e-9);
  // Here the setting is on the trust's own distributions item, so it is found, unlike one on a
  // beneficiary's allocation.
  EXPECT_NEAR(f.md().GQGetCurrentOutstandingPN(f.trust->ID), 25, 1e-9);
}

TEST(TrustDeclared, TheCalculatedMonthlyPaymentsBecomeTheManualOnes) {
  DeclaredFixture f;
  f.Set(f.benef, TIT_INCOME, 2024, 1200);
  TTrBenefAllocation* a = f.benef->GetAllocItem(TIT_INCOME);
  // An earlier manual payment, put in to show that the calculated ones replace it and are not
  // merged with it.
  a->ManualSinglePayments.PutVal(1, 99);
  // The default engine calls are put in place for this test, since the save is made through the
  // seam.
  TEngineCallsGuard seam(DefaultEngineCalls());
  TModelData::EngineCalls().GQSaveDistributionsManualVals(f.fx.Model.get());
  EXPECT_EQ(a->ManualSinglePayments.GetAsString(), a->SinglePayments.GetAsString());
  // Without this, two empty lists would also pass the comparison above.
  EXPECT_FALSE(a->SinglePayments.Empty());
}

}  // namespace
}  // namespace zqtest
