// The line accounts and value records of a corporate run: the line lists, the mapping with its
// opening copies, the accessors' defaults, the income-statement totals and the value records.
#include <gtest/gtest.h>

#include "foundation/ZQFnDecl.h"
#include "model/ZQFnModelData.h"
#include "projection/corporate/ZQFnRJRunContext.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/more/ZQFnCorpResidences.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/PlanFixture.h"

namespace zqtest {
namespace {

using namespace zq;

// The two totals guard the lists as a whole: adding or removing a written or carried line means
// changing the number here too.
TEST(CorpLines, ListsHoldTheirLines) {
  EXPECT_NO_THROW(CheckCorpLineLists());
  EXPECT_EQ(WrittenLines().size(), 533u);
  EXPECT_TRUE(IsCarriedLine(anT300));
  EXPECT_TRUE(IsCarriedLine(anT125s8000));
  EXPECT_TRUE(IsCarriedLine(anT784FF));
  EXPECT_FALSE(IsCarriedLine(anT2s210));
  EXPECT_FALSE(IsCarriedLine(anNW));
  int carried = 0;
  // Goes through the whole range of line numbers, so a line wrongly marked as carried is noticed
  // even if it is not among the examples above.
  for (int n = 0; n < kAcNumCount; ++n) carried += IsCarriedLine(TAcNum(n)) ? 1 : 0;
  EXPECT_EQ(carried, 149);
}

// The members depend on their order: the balance reference and the context both come from the
// fixture's model.
struct CorpRun {
  PlanFixture fx{PROD_RJ};
  TBalance& b = *fx.Model->Balance;
  TCorpRunContext ctx{fx.Model.get()};
  // Moves the context's year and the line tables' year together, since each is held separately,
  // and then selects the corporation. The tests that use it map the accounts first.
  void Year(std::int32_t y) {
    ctx.YearCalc = y;
    ctx.Lines.SetYear(y);
    ctx.SetCurrentParty(fx.Corp);
  }
};

// Old values of written lines must not leak into a new run, so T300 ends empty. A1 takes the 10 of
// A, and T2s210 takes 1 + 2 = 3 from TC_CH and TC_CH3 for 2024 and the 4 of TC_CH4 for 2023. An
// account that is not a line keeps its value.
TEST(CorpLines, MappingClearsWrittenLinesAndMakesTheOpeningCopies) {
  CorpRun r;
  r.b.FindOrAdd("T300")->FindOrAdd(2020)->SetVal(300, 5);  // a written line with old values
  r.b.FindOrAdd("A")->FindOrAdd(2024)->SetVal(300, 10);
  r.b.FindOrAdd("TC_CH")->FindOrAdd(2024)->SetVal(300, 1);
  r.b.FindOrAdd("TC_CH3")->FindOrAdd(2024)->SetVal(300, 2);
  r.b.FindOrAdd("TC_CH4")->FindOrAdd(2023)->SetVal(2, 4);
  r.b.FindOrAdd("L1")->FindOrAdd(2024)->SetVal(300, 9);  // its source "L" is missing
  r.b.FindOrAdd("NOTALINE")->FindOrAdd(2024)->SetVal(300, 3);
  r.ctx.MapCorpLineAccounts(true);
  for (TAcNum l : WrittenLines()) ASSERT_NE(r.ctx.Lines.Account(l), nullptr) << AcNumNames[l];
  EXPECT_EQ(r.ctx.Lines.Account(anT300)->Count(), 0);
  EXPECT_EQ(r.b.Find("A1")->FindVal(2024, 300), 10);
  EXPECT_EQ(r.b.Find("T2s210")->FindVal(2024, 300), 3);
  EXPECT_EQ(r.b.Find("T2s210")->FindVal(2023, 2), 4);
  // Without its source there is nothing to copy, but the old 9 is still cleared.
  EXPECT_EQ(r.b.Find("L1")->Count(), 0);
  EXPECT_EQ(r.b.Find("NOTALINE")->FindVal(2024, 300), 3);
}

TEST(CorpLines, AccessorsGiveTheirDefaults) {
  CorpRun r;
  r.ctx.MapCorpLineAccounts(true);
  // The value lies in 2024 while the run is set to 2025, so the same account serves the
  // missing-entry case and the previous-year case.
  r.b.Find("T300")->FindOrAdd(2024)->SetVal(300, 40);
  r.b.Find("T2s210")->FindOrAdd(2025)->SetVal(2, 1);  // another person only
  r.Year(2025);
  // The account has no entry for the year: the given default, not 0.
  EXPECT_EQ(r.ctx.LineValue(anT300, 7), 7);
  // An entry without the party's value: the default too.
  EXPECT_EQ(r.ctx.LineValue(anT2s210, -1), -1);
  EXPECT_EQ(r.ctx.LineValueOfParty(anT2s210, 2, 0), 1);
  EXPECT_EQ(r.ctx.PrevYearLineValue(anT300), 40);
  // The previous-year accessors take no default; a party without a value gives 0.
  EXPECT_EQ(r.ctx.PrevYearLineValueOfParty(anT300, 2), 0);
  // A line without an account.
  EXPECT_EQ(r.ctx.LineValue(anPF, 5), 5);
  EXPECT_EQ(r.ctx.LineValueForYear(anPF, 2024, 300), 0);
  // Writing a line without an entry of the year does nothing.
  r.ctx.SetLine(anT300, 3);
  // The check is on the entry itself, because reading the value would give the default whether or
  // not an empty entry had been created.
  EXPECT_EQ(r.b.Find("T300")->Find(2025), nullptr);
}

// Second row: expenses are 200 + 50 = 250, and with the 100 of v8518 they are 350, which leaves
// 1000 - 350 = 650. The other group has 30 + 20 = 50 less 10, which leaves 40. The net income is
// 650 + 40 = 690.
TEST(CorpLines, IncomeStatementTotals) {
  struct Case {
    const char* name;
    double v8299, v8518, s8520, s9284, s9370, s9615, s9660;
    double t9367, t9369, t9659, t9899, t9970;
  } cases[] = {
      {"all zero", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"revenue less expenses", 1000, 100, 200, 50, 30, 20, 10, 250, 650, 50, 40, 690},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CorpRun r;
    r.ctx.MapCorpLineAccounts(true);
    for (TAcNum l : WrittenLines()) r.ctx.Lines.Account(l)->FindOrAdd(2025);
    r.Year(2025);
    // These two amounts are taken from the value record and not from their lines, so setting the
    // lines would not affect the totals.
    r.ctx.ValRec->Y.v8299 = c.v8299;
    r.ctx.ValRec->Y.v8518 = c.v8518;
    // The year was already set above, so the entries of these lines are put into the table by
    // hand; the values below can then be written through it.
    r.ctx.Lines.LineDates[anT125s8520] = r.b.FindOrAdd("T125s8520")->FindOrAdd(2025);
    r.ctx.Lines.LineDates[anT125s9284] = r.b.FindOrAdd("T125s9284")->FindOrAdd(2025);
    r.ctx.Lines.LineDates[anT125s9370] = r.b.FindOrAdd("T125s9370")->FindOrAdd(2025);
    r.ctx.Lines.LineDates[anT125s9660] = r.b.FindOrAdd("T125s9660")->FindOrAdd(2025);
    r.ctx.Lines.LineDates[anT125s8520]->SetVal(300, c.s8520);
    r.ctx.Lines.LineDates[anT125s9284]->SetVal(300, c.s9284);
    r.ctx.Lines.LineDates[anT125s9370]->SetVal(300, c.s9370);
    r.ctx.SetLine(anT125s9615, c.s9615);
    r.ctx.Lines.LineDates[anT125s9660]->SetVal(300, c.s9660);
    r.ctx.CalcSchedule125Totals();
    // The totals must be stored even when they are 0, which the first row checks; a value
    // comparison alone would not name the missing line.
    for (const char* l : {"T125s9367", "T125s9368", "T125s9369", "T125s9659", "T125s9898", "T125s9899", "T125s9970"})
      EXPECT_NE(r.b.Find(l)->Find(2025)->Find(300), nullptr) << l;
    EXPECT_EQ(r.ctx.LineValue(anT125s9367, -1), c.t9367);
    EXPECT_EQ(r.ctx.LineValue(anT125s9368, -1), c.t9367 + c.v8518);
    EXPECT_EQ(r.ctx.LineValue(anT125s9369, -1), c.t9369);
    EXPECT_EQ(r.ctx.LineValue(anT125s9659, -1), c.t9659);
    EXPECT_EQ(r.ctx.LineValue(anT125s9899, -1), c.t9899);
    EXPECT_EQ(r.ctx.LineValue(anT125s9970, -1), c.t9970);
    EXPECT_EQ(r.ctx.ValRec->Y.v9369 + r.ctx.ValRec->Y.v9899, c.t9970);
  }
}

// Saskatchewan has its own limit of 600000. Ontario and a missing residence both fall back to the
// model's SBDLIMIT, and the two distant years show that the answer does not move with the year.
TEST(CorpLines, ProvincialBusinessLimit) {
  CorpRun r;
  AddCorpDriverEntries(*r.fx.Chart);
  AddCorpMoreEntries(*r.fx.Chart);
  r.fx.Model->SBDLIMIT = 500000;
  auto* sk = ItemAs<TResidence>(r.fx.NewItem(corpdriver::kSaskatchewan));
  auto* on = ItemAs<TResidence>(r.fx.NewItem(corpmore::kResON));
  // The pointer is held as the general residence type, so this makes sure the item really is the
  // Saskatchewan one on which the limit depends.
  ASSERT_NE(ItemAs<TRJResSK>(sk), nullptr);
  ASSERT_NE(on, nullptr);
  for (std::int32_t year : {2024, 2040}) {
    EXPECT_DOUBLE_EQ(r.ctx.ProvincialBusinessLimit(sk, year), 600000);
    EXPECT_EQ(r.ctx.ProvincialBusinessLimit(on, year), 500000);
    EXPECT_EQ(r.ctx.ProvincialBusinessLimit(nullptr, year), 500000);
  }
}

// Of the three entries in the account, one belongs to this corporation and leads to a policy, so
// the sum is that policy's cost base alone. The plain item and the other person's entry must add
// nothing.
TEST(CorpLines, PolicyCostBasesOfTheInsuranceAccounts) {
  CorpRun r;
  AddPolicyEntries(*r.fx.Chart);
  auto* policy = ItemAs<TInsurance>(r.fx.NewItem(policies::kPolicy));
  for (std::int32_t role : {policies::kOwnership, policies::kACB}) r.fx.NewItem(policies::kPolicy + role, policy);
  // The parts created above are connected to the policy here; its ACB is not usable before this
  // call.
  policy->AfterLoaded();
  ASSERT_NE(policy->ACB, nullptr);
  r.fx.AddPay(policy->ACB, 2024, 500);
  r.fx.AddPay(policy->ACB, 2025, 800);
  TFinItem* plain = r.fx.NewItem(100);  // not the child of a policy
  TAccountDate* d = r.b.FindOrAdd("-4753")->FindOrAdd(2025);
  d->AddFinItem(300, 1, policy->Ownership->ItemID(), false, -1);
  d->AddFinItem(300, 1, plain->ItemID(), false, -1);
  d->AddFinItem(2, 1, policy->Ownership->ItemID(), false, -1);  // another person's
  r.ctx.MapCorpLineAccounts(true);
  // This entry is made after the mapping, so the accounts are linked once more, and the year is
  // set after that.
  r.b.FindOrAdd("I1_INS_L")->FindOrAdd(2025)->SetVal(300, 0);
  r.ctx.Lines.MapAccounts(r.b);
  r.Year(2025);
  // The policy loan line holds 0, which switches the sum off even though the entries are there.
  EXPECT_EQ(r.ctx.SumPolicyACBOfEntries(2025, false), 0);  // no policy loan line
  r.ctx.Lines.Date(anI1_INS_L)->SetVal(300, 1);
  EXPECT_EQ(r.ctx.SumPolicyACBOfEntries(2025, false), 800);
  // With true, the cost base of the year before is used: 500 of 2024 instead of 800 of 2025.
  EXPECT_EQ(r.ctx.SumPolicyACBOfEntries(2025, true), 500);
  // The account has entries in 2025 but none in 2024.
  EXPECT_EQ(r.ctx.SumPolicyACBOfEntries(2024, false), 0);
}

// Filling starts at the year before the current one and goes back to one year before the first
// pay: 2024 to 2020, with 0 for years without a pay. The older 9 of 2018 is outside that range and
// stays.
TEST(CorpLines, PastYearsFromAnEntryAndTheFullYearBalance) {
  CorpRun r;
  TFinItem* it = r.fx.NewItem(100);
  it->ItemOwners = std::make_unique<TItemOwners>();
  it->ItemOwners->AddShare(r.fx.Corp, 4);
  r.fx.AddPay(it, 2021, 30, {{r.fx.Corp, 100}});
  r.fx.AddPay(it, 2023, 50, {{r.fx.Corp, 100}});
  TAccount* a = r.b.FindOrAdd("PAST");
  a->FindOrAdd(2018)->SetVal(300, 9);
  r.ctx.MapCorpLineAccounts(true);
  r.Year(2025);
  r.ctx.CorpFillPastYearsFromEntry(a, 100);
  for (auto [year, v] : std::vector<std::pair<int, double>>{{2024, 0}, {2023, 50}, {2022, 0}, {2021, 30}, {2020, 0}, {2018, 9}})
    EXPECT_EQ(a->FindVal(year, 300), v) << year;
  // FindVal gives 0 for a missing year too, so the entries themselves show where the filling
  // stopped.
  EXPECT_NE(a->Find(2020), nullptr);
  EXPECT_EQ(a->Find(2019), nullptr);
  TAccount* b = r.b.FindOrAdd("PAST2");
  r.ctx.CorpFillPastYearsFromEntry(b, 101);  // the corporation has no such item
  EXPECT_EQ(b->Count(), 0);
  r.fx.Model->ThisFullYearBalance->FindOrAdd("T300")->FindOrAdd(2025)->SetVal(300, 12);
  EXPECT_EQ(r.ctx.FullYearLineValue(anT300, -1), 12);
  // The full-year balance has no T311, so the caller's default comes back.
  EXPECT_EQ(r.ctx.FullYearLineValue(anT311, -1), -1);
}

// The first request makes a party's record and later ones return the same pointer, so values kept
// in S last through the run. Two parties asked for three times leave two records.
TEST(CorpValRecs, OneFreshRecordPerParty) {
  CorpRun r;
  TPValRec* a = r.ctx.FindPartyValRec(r.fx.Corp);
  EXPECT_EQ(a->Party, r.fx.Corp);
  EXPECT_EQ(a->S.POWNext, 0);
  EXPECT_EQ(a->FYearNow, 2024);
  a->S.POWNext = 5;
  a->S.WindUpTrCDA = 3;
  a->S.WindUpTrNonCapLossPartIV = 2;
  EXPECT_EQ(r.ctx.FindPartyValRec(r.fx.Corp), a);
  TPValRec* b = r.ctx.FindPartyValRec(r.fx.JV);
  EXPECT_NE(b, a);
  EXPECT_EQ(b->S.POWNext, 0);
  // Clears the wind-up amounts in place; POWNext in the same structure must survive, as it is not
  // one of them.
  ClearWindUpTransfers(a->S);
  EXPECT_EQ(a->S.WindUpTrCDA, 0);
  EXPECT_EQ(a->S.WindUpTrNonCapLossPartIV, 0);
  EXPECT_EQ(a->S.POWNext, 5);
  EXPECT_EQ(r.ctx.lValRecs.size(), 2u);
}

TEST(CorpValRecs, FiscalDatesOfTheRecord) {
  CorpRun r;
  // The year end is set before the record is first requested, because later requests return the
  // existing record.
  r.fx.Corp->fFinYearEndMonth = 6;
  r.fx.Corp->fFinYearEndDay = 30;
  TPValRec* a = r.ctx.FindPartyValRec(r.fx.Corp);
  // 1 January 2024 lies in the fiscal year that ends on 30 June 2024.
  EXPECT_EQ(a->FYearNow, 2024);
  // The fiscal dates are held in the year 2000, so they carry a month and day, while FYearNow
  // carries the actual year.
  EXPECT_EQ(YearOf(a->dtfYearEnd), 2000);
}

// A start in July leaves 6 of 12 months, so each value is halved: 12 becomes 6 and -12 becomes -6.
// The 15th does not shorten the month.
TEST(CorpValRecs, ProrateFourValuesByTheStartMonth) {
  TGeoVals v{12, 24, -12, 0};
  ProrateFourValues(v, EncodeDate(2024, 7, 15));
  EXPECT_EQ(v, (TGeoVals{6, 12, -6, 0}));
}

}  // namespace
}  // namespace zqtest
