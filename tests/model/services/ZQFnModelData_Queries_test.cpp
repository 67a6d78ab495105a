// The financing and education questions, the portfolio fees of a party, the top-level savings
// line and the copy of the previous balance.
#include <gtest/gtest.h>

#include <string>

#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::ClassEntry;
using zqtest::PlanFixture;

TEST(IsFinancing, AnnuitiesAreNotAndGuaranteedWithdrawalsOnlyAsEntries) {
  PlanFixture fx;
  struct Case {
    icl::TItemClassId cls;
    bool item, entry;
  } cases[] = {
      {icl::TMortgage, true, true},      {icl::TAnnuity, false, false}, {icl::TLineOfCredit, true, true},
      {icl::TRevMortgage, true, true},   {icl::TInsBLoan, true, true},  {icl::TGMWP, false, true},
      {icl::TPortfolioX, false, false},
  };
  std::int32_t id = 300;
  // Each class gets an entry number of its own, counting up from 300. The trace is taken before
  // the increment, so a failure under 305 belongs to the TGMWP row, the one row where item and
  // entry differ.
  for (const Case& c : cases) {
    SCOPED_TRACE(id);
    TEntry* e = ClassEntry(fx, id++, c.cls);
    EXPECT_EQ(TModelData::IsFinancing(fx.NewItem(e)), c.item);
    EXPECT_EQ(TModelData::IsFinancingEntry(e), c.entry);
  }
}

TEST(ExploreSavingsTopLevel, ReadsTheTopAccountOfThePrincipals) {
  PlanFixture fx;
  fx.RemoveBodies();
  TBalance& b = *fx.Model->Balance;
  // Each year gets the same amounts, so the rows below show how many values come out and how they
  // are summed, not which year each one comes from.
  for (std::int32_t y = 2024; y <= 2030; ++y) {
    b.SummOrAdd("A1", y, fx.Paul->ID, 100.5);
    b.SummOrAdd("A1", y, fx.Mary->ID, 200);
    b.SummOrAdd("L", y, fx.Paul->ID, 7);
  }
  TStringList l;
  // With no party given, both principals are added: 100.5 + 200 = 300.5, printed as 300. The
  // arguments 5 and 2 give three values behind four empty fields, while 2 and 1 below give two.
  fx.Model->ExploreSavingsTopLevel(l, "A", nullptr, 2024, 5, 2, ";");
  EXPECT_EQ(l.Text(), ";;;;300;300;300\r\n");
  fx.Model->ExploreSavingsTopLevel(l, "L", fx.Paul, 2024, 2, 1, ",");
  EXPECT_EQ(l.Text(), ",,,,7,7\r\n");
  // Nothing is posted under E. The list still holds the row of the call before, so a count of 0
  // also shows that old rows are cleared.
  fx.Model->ExploreSavingsTopLevel(l, "E", nullptr, 2024, 2, 1, ",");
  EXPECT_EQ(l.Count(), 0);
}

TEST(GetAdditionalPayesFees, TheCoefficientTimesTheValueWhenPayersMatchTheOwners) {
  PlanFixture fx;
  TFinItem* account = zqtest::OwnedItem(fx, ClassEntry(fx, 2232, icl::TPortfolioX), fx.Paul);
  auto* fees = ItemAs<TPortfolioFees>(fx.NewItem(ClassEntry(fx, 320, icl::TPortfolioFees), account));
  ASSERT_NE(fees, nullptr);
  TFinItem* total = fx.NewItem(fx.AddEntry(321, 0, 2), account);
  fx.AddPay(total, 2024, 10000, {{fx.Paul, 60}, {fx.Mary, 40}});
  zqtest::SetRoleChild(account, TAutoPayChild::TotalValue, total);
  // A reference into the fees item: assigning to it further down changes the item that the model
  // reads, with no other call needed.
  std::string& manual = fees->ManualPayers;
  TSharesList koefs;
  // Coefficients are fractions, while the shares of the pay and of the manual payers are
  // percentages.
  koefs.AddShare(fx.Paul, 0.5);
  koefs.AddShare(fx.Mary, 0.25);
  // Starts at a value the call must overwrite, so the 0 checked below is known to have been
  // written.
  double ded = -1;
  // No manual payers are set yet, so only the coefficient and the value count: 0.5 * 80 = 40.
  EXPECT_DOUBLE_EQ(fx.Model->GetAdditionalPayesFees(fx.Paul, koefs, 2024, 80, ded), 40);
  EXPECT_EQ(ded, 0);
  // Paul pays every fee: he takes Mary's 40 percent at her coefficient.
  TSharesList all;
  all.AddShare(fx.Paul, 100);
  manual = all.AsString();
  // Mary's part is 10000 * 0.4 = 4000, at her coefficient 1000, and 40 percent of that is 400.
  // With Paul's own 40 the result is 440.
  EXPECT_DOUBLE_EQ(fx.Model->GetAdditionalPayesFees(fx.Paul, koefs, 2024, 80, ded),
                   40 + 10000 * 0.4 * 0.25 * 40 / 100);
}

TEST(LockOldBalance, KeepsACopyOfTheBalance) {
  PlanFixture fx;
  fx.Model->Balance->SummOrAdd("I1", 2024, fx.Paul->ID, 5);
  fx.Model->LockOldBalance();
  // The second posting brings the live balance to 10. The old balance must still read 5, which it
  // could not if both shared their accounts.
  fx.Model->Balance->SummOrAdd("I1", 2024, fx.Paul->ID, 5);
  EXPECT_TRUE(fx.Model->fLockOldBalance);
  EXPECT_EQ(fx.Model->OldBalance->FindVal("I1", 2024, fx.Paul->ID, 0), 5);
  fx.Model->UnLockOldBalance();
  EXPECT_FALSE(fx.Model->fLockOldBalance);
  fx.Model->FreeOldBalance();
  EXPECT_EQ(fx.Model->OldBalance, nullptr);
}

}  // namespace

namespace {

TEST(ExploreSavings, ItemRowsSumOneItemAndAccountRowsTakeThePartysValue) {
  PlanFixture fx;
  fx.RemoveBodies();
  // Puts an account into the chart, which takes ownership of it. The next level decides the kind
  // of row: E1_LV with "I" gives a row for an item, while E1_X, never charted here, gives one
  // ending in "A".
  auto acc = [&](const char* id, const char* next) {
    auto a = std::make_unique<TAcc>();
    a->ID = id;
    a->NextLvl = next;
    fx.Chart->lAcc.Add(std::move(a));
  };
  acc("E1", "");
  acc("E1_LV", "I");
  TFinItem* living = fx.NewItem(fx.AddEntry(500, 0, 2));
  fx.AddPay(living, 2024, 120, {{fx.Paul, 100}});
  TBalance& b = *fx.Model->Balance;
  // The item's value stands in two entry accounts of the same account code.
  for (const char* entry : {"500", "501"}) {
    // Both entries hold 120 for the same item, so a single row of 240 is expected instead of two
    // rows of 120.
    TAccountDate* d = b.Add(entry, "E1_LV")->FindOrAdd(2024);
    d->SetVal(fx.Paul->ID, 120);
    d->AddFinItem(fx.Paul->ID, 120, living->ItemID(), false, -1);
  }
  b.SummOrAdd("E1_X", 2024, fx.Paul->ID, 55.4);
  b.SummOrAdd("E1_X", 2024, fx.Mary->ID, 0.4);  // below 1: no row
  TStringList rows;
  fx.Model->ExploreSavings(rows, 2024, 2024, "I", "E", -1, false, true, false, false);
  ASSERT_EQ(rows.Count(), 2);
  EXPECT_EQ(rows.Strings(0), "E,2024,0,E1_LV,E1_LV,E1_LV,240,I");
  EXPECT_EQ(ObjectItem(rows.Objects(0)), living);
  EXPECT_EQ(rows.Strings(1), "E,2024,0,E1_X,E1_X,E1_X,55,A");
  // A row merged into an earlier one of the same object and first four fields.
  rows.AddObject("E,2024,0,E1_LV,E1_LV,E1_LV,10,I", rows.Objects(0));
  // The added row stands at index 2. Its seventh field goes into the first row, 240 + 10 = 250,
  // and the row itself disappears.
  fx.Model->SumSavings(rows, 2);
  ASSERT_EQ(rows.Count(), 2);
  EXPECT_EQ(rows.Strings(0), "E,2024,0,E1_LV,E1_LV,E1_LV,250,I");
}

}  // namespace

namespace {

TEST(ListFinItemsForAccount, TheChartItemsOfThePositiveItemValuesEachOnce) {
  PlanFixture fx;
  fx.RemoveBodies();
  TFinItem* header = fx.NewItem(fx.AddEntry(500, 0, 2));
  header->FName = "House";
  TEntry* partEntry = fx.AddEntry(-501, 0, 2, FP_ALL, fx.Entry(500));
  partEntry->fName = "";  // a child entry without a name is charted under its parent
  TFinItem* part = fx.NewItem(partEntry, header);
  TFinItem* car = fx.NewItem(fx.AddEntry(502, 0, 2));
  car->FName = "Car";
  TBalance& b = *fx.Model->Balance;
  auto value = [&](const char* acc, const char* accounts, TFinItem* fi, TParticipant* p, double v) {
    // An account already in the balance is reused, and then the account code passed in has no
    // effect.
    TAccount* a = b.Find(acc) ? b.Find(acc) : b.Add(acc, accounts);
    a->FindOrAdd(2024)->AddFinItem(p->ID, v, fi->ItemID(), false, -1);
  };
  value("500", "A1_HM", header, fx.Paul, 100);
  value("501", "A_HM", part, fx.Mary, 50);     // the account without its "1"
  value("502", "A1_HM", car, fx.Paul, -10);    // not positive
  value("503", "A1_VH", car, fx.Paul, 10);     // another account
  TStringList l;
  // Party -1 takes in the values of Paul and Mary alike. Her part leads to the same charted item
  // as his House, hence a single line.
  fx.Model->ListFinItemsForAccount(-1, "A1_HM", l);
  EXPECT_EQ(l.Text(), "House|500;" + std::to_string(header->ItemID()) + ";" + std::to_string(header->ItemID()) + "\r\n");
  // Only Paul has a value in A1_VH, so Mary gets no line, and the House line of the previous call
  // has to go.
  fx.Model->ListFinItemsForAccount(fx.Mary->ID, "A1_VH", l);
  EXPECT_EQ(l.Count(), 0);
}

}  // namespace
