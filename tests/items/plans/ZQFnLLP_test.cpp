// The learning and home buyers' plans: the yearly and total limits of the withdrawals, the
// repayment years and the balance still owed; the retirement-plan tax data item.
#include <gtest/gtest.h>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/plans/ZQFnLLP.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/items/plans/SavingsPlanTestUtil.h"

namespace zqtest {
namespace {

using namespace zq;

// Checks how a plan held under a retirement plan turns entered withdrawals into limited
// withdrawals, repayments and a yearly balance. Make builds the plan with its child items, and
// Expense builds the purchase that a test hands to ApplyRate or links with SetExpItem. The tests
// enter pays on Withdraw, run the calculation, and read back Withdraw, Repay and the plan's own
// pays, which hold the balance owed. GoogleTest makes a new fixture object for each test, and
// SetUp has to create the retirement plan before Make can put anything under it.
class LLP : public ::testing::Test {
protected:
  PlanFixture F;
  TRetPlan* RRSP = nullptr;
  void SetUp() override { RRSP = SavingsPlan(F, retplans::kRRSP, F.Paul, {2024, 2025, 2026}); }
  // A plan under the retirement plan with its two children, starting in Start.
  TLLP* Make(std::int32_t EntryID, std::int32_t Start) {
    TFinItem* item = F.NewItem(EntryID, RRSP);
    for (int i = 0; i < item->Entry()->Children.Count(); ++i) F.NewItem(item->Entry()->Children.Get(i), item);
    item->SetdtStart(EncodeDate(Start, 1, 1));
    // The span is twenty years from the start, so a plan of 2025 ends on 1 January 2045, well
    // after the last repayment these tests expect.
    item->SetdtEnd(EncodeDate(Start + 20, 1, 1));
    item->AfterLoaded();
    auto* llp = ItemAs<TLLP>(item);
    llp->AfterNewCreated(nullptr);
    return llp;
  }
  // Each listed year gets the same Value, paid wholly by Paul. The list must not be empty and
  // should begin with its earliest year, because the start date is taken from the first element
  // without sorting.
  TFinItem* Expense(std::initializer_list<int> Years, double Value) {
    TFinItem* e = F.NewItem(100);
    for (int y : Years) F.AddPay(e, y, Value, {{F.Paul, 100}});
    e->SetdtStart(EncodeDate(*Years.begin(), 1, 1));
    return e;
  }
};

TEST_F(LLP, EachKindHasItsLimits) {
  TLLP* llp = Make(savings::kLLP, 2025);
  TLLP* hbp = Make(savings::kHBP, 2025);
  ASSERT_NE(llp, nullptr);
  ASSERT_NE(ItemAs<THBP>(hbp), nullptr);
  EXPECT_EQ((std::vector<std::int32_t>{llp->WDYearLimit, llp->WDAllLimit, llp->WDYears}),
            (std::vector<std::int32_t>{10000, 20000, 4}));
  EXPECT_EQ((std::vector<std::int32_t>{hbp->WDYearLimit, hbp->WDAllLimit, hbp->WDYears}),
            (std::vector<std::int32_t>{60000, 60000, 1}));
  EXPECT_NE(llp->Withdraw, nullptr);
  EXPECT_NE(llp->Repay, nullptr);
  // A new plan repays from five years after its start.
  EXPECT_EQ(llp->Repay->dtStart(), EncodeDate(2030, 1, 1));
  // 2030 to 2039 is ten calendar years with both ends counted.
  EXPECT_EQ(llp->Repay->dtEnd(), EncodeDate(2039, 1, 1));
  EXPECT_EQ(hbp->Repay->dtEnd(), EncodeDate(2040, 1, 1));
}

TEST_F(LLP, EducationWithdrawalsAreLimitedAndRepaidOverTenYears) {
  TLLP* llp = Make(savings::kLLP, 2025);
  TFinItem* exp = Expense({2025, 2026, 2027}, 12000);
  // The yearly limit cuts each 12000 to 10000, so 2025 and 2026 already use up the 20000 total and
  // 2027 gets nothing.
  SetPays(F, llp->Withdraw, {2025, 2026, 2027}, 12000, F.Paul);
  llp->ApplyRate(exp);
  ASSERT_EQ(llp->Withdraw->Pays()->Count(), 2);  // the third is above the total limit
  EXPECT_EQ(llp->Withdraw->NomValByYear(2025), 10000);
  EXPECT_EQ(llp->Withdraw->NomValByYear(2026), 10000);
  // The last withdrawal in 2027 would have repayments start by 2029, ten years of 2000.
  EXPECT_EQ(llp->Repay->Pays()->Count(), 10);
  EXPECT_EQ(llp->Repay->Pays()->Get(0)->Year(), 2029);
  for (TPay* p : *llp->Repay->Pays()) EXPECT_DOUBLE_EQ(p->NomVal(), 2000) << p->Year();
  // The balance owed falls by the repayment until nothing is left.
  EXPECT_EQ(llp->NomValByYear(2025), 10000);
  EXPECT_EQ(llp->NomValByYear(2028), 20000);
  EXPECT_EQ(llp->NomValByYear(2029), 18000);
  // Ten repayments of 2000 from 2029 to 2038 use up the 20000 exactly, so the last repayment year
  // ends at zero.
  EXPECT_EQ(llp->NomValByYear(2038), 0);
  for (TPay* p : *llp->Pays()) EXPECT_GE(p->NomVal(), 0);
  // A second run gives the same.
  llp->ApplyRate(exp);
  // Still ten and not twenty: a repeated run has to replace the repayments, not add to them.
  EXPECT_EQ(llp->Repay->Pays()->Count(), 10);
  EXPECT_EQ(llp->NomValByYear(2029), 18000);
}

TEST_F(LLP, RepaymentStartsNoLaterThanTwoYearsAfterTheLastWithdrawal) {
  TLLP* llp = Make(savings::kLLP, 2025);
  TFinItem* exp = Expense({2025, 2026}, 5000);
  SetPays(F, llp->Withdraw, {2025, 2026}, 5000, F.Paul);
  llp->ApplyRate(exp);
  // The last withdrawal is in 2026, and 2026 + 2 = 2028 comes before the default of 2025 + 5 =
  // 2030, so the earlier year wins.
  EXPECT_EQ(YearOf(llp->Repay->dtStart()), 2028);
  EXPECT_EQ(llp->Repay->Pays()->Get(0)->Year(), 2028);
}

TEST_F(LLP, WithoutALinkedExpenseNothingIsWithdrawn) {
  TLLP* llp = Make(savings::kLLP, 2025);
  SetPays(F, llp->Withdraw, {2025}, 5000, F.Paul);
  // Without the PAST mark, a null expense removes even the withdrawal that was entered, and no
  // balance is left. The plan marked PAST further down gets the same null and still counts its
  // withdrawals.
  llp->ApplyRate(nullptr);
  EXPECT_TRUE(llp->Withdraw->Pays()->Empty());
  EXPECT_TRUE(llp->Pays()->Empty());
}

TEST_F(LLP, AHomeBuyersWithdrawalIsCutToItsLimit) {
  TLLP* hbp = Make(savings::kHBP, 2026);
  // The purchase is worth 0 and the withdrawal still reaches 60000, so the expense has to be there
  // but its amount sets no cap here.
  TFinItem* home = Expense({2026}, 0);
  SetPays(F, hbp->Withdraw, {2026, 2027}, 70000, F.Paul);
  hbp->ApplyRate(home);
  ASSERT_EQ(hbp->Withdraw->Pays()->Count(), 1);  // one year of withdrawals
  EXPECT_EQ(hbp->Withdraw->NomValByYear(2026), 60000);
  double repaid = 0;
  for (TPay* p : *hbp->Repay->Pays()) repaid += p->NomVal();
  EXPECT_NEAR(repaid, 60000, 1e-6);
  // 2026 + 5 = 2031; the rule of two years after the last withdrawal, which would give 2028, does
  // not shorten the wait for this kind.
  EXPECT_EQ(hbp->Repay->Pays()->Get(0)->Year(), 2031);
  EXPECT_NEAR(hbp->NomValByYear(YearOf(hbp->Repay->dtEnd())), 0, 1e-6);
  // The payers are those of the retirement plan's ownership.
  EXPECT_EQ(hbp->Withdraw->Pays()->Get(0)->AsString(), RRSP->Ownership->Pays()->Get(0)->AsString());
}

TEST_F(LLP, APlanOfThePastKnowsWhatWasWithdrawnBeforeThisYear) {
  TLLP* llp = Make(savings::kLLP, 2022);
  llp->SpecProps().SetValue("PAST", "1");
  // 4000.25 is exact in binary, so two of them make exactly 8000.5 and the rounding below meets a
  // true half.
  SetPays(F, llp->Withdraw, {2022, 2023}, 4000.25, F.Paul);
  llp->ApplyRate(nullptr);
  EXPECT_EQ(llp->SpecProps().Values("CV"), "8000");  // 8000.5, the half toward zero
  EXPECT_EQ(llp->GetNowValue(false), llp->NomValByYear(2023));
}

TEST_F(LLP, ALinkedExpenseMovesTheWithdrawalsWithIt) {
  TLLP* llp = Make(savings::kLLP, 2025);
  TFinItem* exp = Expense({2027, 2028}, 8000);
  SetPays(F, llp->Withdraw, {2025, 2026}, 8000, F.Paul);
  llp->SetExpItem(exp->Entry()->EntryID, exp->ItemID());
  // The link alone is set first; this call then shifts the withdrawals by two years, from 2025 and
  // 2026 to 2027 and 2028, and takes the plan's start along.
  llp->AfterChildEdit(nullptr);
  EXPECT_EQ(llp->Withdraw->Pays()->Get(0)->Year(), 2027);
  EXPECT_EQ(llp->Withdraw->GetLastPayYear(), 2028);
  EXPECT_EQ(YearOf(llp->dtStart()), 2027);
  // A link to nothing is dropped.
  llp->SetExpItem(100, 99999);
  llp->AfterChildEdit(nullptr);
  EXPECT_EQ(llp->SpecProps().Values("ExpItemID"), "");
  EXPECT_TRUE(llp->Withdraw->Pays()->Empty());
}

TEST_F(LLP, TaxDataStaysWhileTheOwnerHasARetirementPlan) {
  for (bool hasPlan : {true, false}) {
    SCOPED_TRACE(hasPlan);
    // Each pass needs its own plan: the shared fixture already holds a retirement plan from SetUp,
    // which would spoil the case without one.
    PlanFixture fx;
    AddSavingsPlanEntries(*fx.Chart);
    if (hasPlan) LoadedPlan(fx, retplans::kRRSP, fx.Paul, {2024});
    TFinItem* info = fx.NewItem(savings::kTaxInfo);
    info->ItemOwners = std::make_unique<TItemOwners>();
    info->ItemOwners->AddShare(fx.Paul, 2);
    fx.Paul->SetTaxVal(TAX_UNUSEDRRSP, 9000);
    fx.Paul->SetTaxVal(TAX_PAR, 300);
    fx.Paul->IncomeVals.PutVal(2023, 50000);
    info->BeforeDelete();
    EXPECT_EQ(fx.Paul->GetTaxVal(TAX_UNUSEDRRSP), hasPlan ? 9000 : 0);
    EXPECT_EQ(fx.Paul->GetTaxVal(TAX_PAR), hasPlan ? 300 : 0);
    EXPECT_EQ(fx.Paul->IncomeVals.GetVal(2023), hasPlan ? 50000 : 0);
    // The size is asserted first because the next line indexes the list.
    ASSERT_EQ(info->UsedByClasses().size(), 1u);
    EXPECT_EQ(info->UsedByClasses()[0], ItemClassOf(icl::TRRSP));
  }
}

}  // namespace
}  // namespace zqtest
