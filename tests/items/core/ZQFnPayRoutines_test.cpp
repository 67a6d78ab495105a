#include "items/core/ZQFnPayRoutines.h"

#include <gtest/gtest.h>

#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

TEST(PayRoutines, MergePayIntoItemMergesPayersByAmount) {
  PlanFixture f;
  TFinItem* item = f.NewItem(100);
  f.AddPay(item, 2024, 300, {{f.Paul, 50}, {f.Mary, 50}});
  TPay in(2024);
  in.SetNomVal(100);
  in.AddShare(f.Paul, 100);
  MergePayIntoItem(item, &in, true);
  TPay* p = item->PayByYear(2024);
  EXPECT_DOUBLE_EQ(p->NomVal(), 400);
  EXPECT_DOUBLE_EQ(p->ShareVal(f.Paul), 62.5);
  EXPECT_DOUBLE_EQ(p->ShareVal(f.Mary), 37.5);

  // Amounts that cancel out leave every share at 0.
  TPay neg(2024);
  neg.SetNomVal(-400);
  neg.AddShare(f.Kid, 100);
  MergePayIntoItem(item, &neg, true);
  EXPECT_DOUBLE_EQ(p->NomVal(), 0);
  for (int i = 0; i < p->Count(); ++i) EXPECT_EQ(p->Get(i)->Share, 0);

  // A year the item lacks gets a clone; without payer merging only the values add up.
  TPay other(2025);
  other.SetNomVal(7);
  MergePayIntoItem(item, &other, true);
  MergePayIntoItem(item, &other, false);
  EXPECT_DOUBLE_EQ(item->PayByYear(2025)->NomVal(), 14);
}

TEST(PayRoutines, NewItemPayCopiesTheNeighboursPayers) {
  PlanFixture f;
  TFinItem* item = f.NewItem(100);
  TPay* only = NewItemPay(item, 2026, true, 10);
  EXPECT_EQ(only->Count(), 0);
  only->AddShare(f.Mary, 100);
  TPay* first = NewItemPay(item, 2024, true, 5);  // becomes the first of two: takes the second's
  EXPECT_DOUBLE_EQ(first->ShareVal(f.Mary), 100);
  EXPECT_EQ(item->Pays()->Get(0), first);
  EXPECT_DOUBLE_EQ(AddItemNomValByYear(item, 2024, false, 3)->NomVal(), 8);
  EXPECT_DOUBLE_EQ(SetItemNomValByYear(item, 2024, false, 3)->NomVal(), 3);
}

TEST(PayRoutines, FixPayPropsUIDsTreatsCaseAsRepeated) {
  PlanFixture f;
  TFinItem* item = f.NewItem(100);
  f.AddPay(item, 2024, 1)->SetProps("abc,1");
  f.AddPay(item, 2025, 1)->SetProps("ABC,2");
  f.AddPay(item, 2026, 1)->SetProps(",3");
  f.AddPay(item, 2027, 1)->SetProps("xyz,4");
  FixPayPropsUIDs(item);
  const TPaysList& pays = *item->Pays();
  EXPECT_EQ(pays[0]->Props(), "abc,1");
  EXPECT_NE(GetNthToken(pays[1]->Props(), ",", 1), "ABC");
  EXPECT_EQ(GetNthToken(pays[1]->Props(), ",", 2), "2");
  EXPECT_FALSE(GetNthToken(pays[2]->Props(), ",", 1).empty());
  EXPECT_EQ(GetNthToken(pays[2]->Props(), ",", 2), "3");
  EXPECT_EQ(pays[3]->Props(), "xyz,4");
  EXPECT_FALSE(SameText(GetNthToken(pays[1]->Props(), ",", 1), GetNthToken(pays[2]->Props(), ",", 1)));
}

TEST(PayRoutines, EncodePayChangesListsOnlyChanges) {
  PlanFixture f;
  TFinItem* item = f.NewItem(100);
  f.AddPay(item, 2024, 1, {{f.Paul, 100}});
  f.AddPay(item, 2025, 1, {{f.Paul, 100}});
  f.AddPay(item, 2026, 1, {{f.Paul, 50}, {f.Mary, 50}});
  std::string text;
  EncodePayChanges(item, text);
  EXPECT_EQ(text, "0,2:100,2026,2:50,3:50");
  item->DeletePayByYear(2026);
  EncodePayChanges(item, text);
  EXPECT_EQ(text, "0,2:100");
}

// NomVals in, Node flags after MarkPayNodes.
TEST(PayRoutines, MarkInterpolateAndSimplifyNodes) {
  struct Case {
    std::vector<double> vals;
    std::vector<bool> nodes;
  };
  const Case marks[] = {
      {{5}, {true}},
      {{1, 1, 1}, {true, false, true}},
      {{1, 2, 2, 3}, {true, true, false, true}},
  };
  for (const Case& c : marks) {
    SCOPED_TRACE(c.vals.size());
    PlanFixture f;
    TFinItem* item = f.NewItem(100);
    for (std::size_t i = 0; i < c.vals.size(); ++i) f.AddPay(item, 2024 + int(i), c.vals[i]);
    MarkPayNodes(item);
    for (std::size_t i = 0; i < c.vals.size(); ++i) EXPECT_EQ(item->Pays()->Get(int(i))->Node(), c.nodes[i]);
  }

  // Interpolation between the nodes at 0 (100) and 4 (103): halves round to even.
  {
    PlanFixture f;
    TFinItem* item = f.NewItem(100);
    for (double v : {100, 0, 0, 0, 102}) f.AddPay(item, 2024 + int(item->Pays()->Count()), v);
    InterpolatePaysBetweenNodes(item);
    const double want[] = {100, 100, 101, 102, 102};  // 100.5 -> 100, 101, 101.5 -> 102
    for (int i = 0; i < 5; ++i) {
      EXPECT_DOUBLE_EQ(item->Pays()->Get(i)->NomVal(), want[i]) << i;
      EXPECT_EQ(item->Pays()->Get(i)->GraphType, 3);
    }
  }

  // Simplification: with an absolute and a relative tolerance.
  struct SCase {
    double tol;
    bool middleNode;
  };
  for (const SCase& c : {SCase{0.5, true}, SCase{2, false}, SCase{-0.005, true}, SCase{-0.05, false}}) {
    SCOPED_TRACE(c.tol);
    PlanFixture f;
    TFinItem* item = f.NewItem(100);
    item->SetdtStart(EncodeDate(2020, 1, 1));
    item->SetdtEnd(EncodeDate(2040, 12, 31));
    for (double v : {100, 101, 100}) {
      TPay* p = f.AddPay(item, 2024 + item->Pays()->Count(), v);
      p->GraphType = 3;
      p->SetRuleNo(5);  // not grown: Val equals NomVal
    }
    SimplifyPayNodes(item, c.tol);
    EXPECT_EQ(item->Pays()->Get(1)->Node(), c.middleNode);
    EXPECT_TRUE(item->Pays()->Get(0)->Node());
    EXPECT_TRUE(item->Pays()->Get(2)->Node());
  }
}

TEST(PayRoutines, YearReadersAndEnabledYears) {
  PlanFixture f;
  TFinItem* item = f.NewItem(100);
  f.AddPay(item, 2024, 200, {{f.Paul, 25}})->SetProps("p");
  f.AddPay(item, 2025, 10)->SetEnabled(false);
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(item, 2024), 200);
  EXPECT_DOUBLE_EQ(ItemPayPartyNomValByYear(item, 2024, 2), 50);
  EXPECT_DOUBLE_EQ(ItemPayPartyNomValByYear(item, 2024, 3), 0);
  EXPECT_EQ(ItemPayNomValByYear(nullptr, 2024), 0);
  EXPECT_EQ(ItemPayPartyValByYearProps(item, 2024, 2, "P"), 0);
  std::int32_t a, b;
  GetEnabledPayYears(item, a, b);
  EXPECT_EQ(a, 2024);
  EXPECT_EQ(b, 2024);
  EXPECT_TRUE(SameShareParties(*item->Pays()->Get(0), *item->Pays()->Get(0)));
}

TEST(PayRoutines, SumPayMonthlyValuesStopsAtTheEndMonth) {
  PlanFixture f;
  TFinItem* item = f.NewItem(100);
  item->SetdtStart(EncodeDate(2020, 1, 1));
  item->SetdtEnd(EncodeDate(2025, 3, 15));
  TPay* p = f.AddPay(item, 2025, 1);
  p->SetProps("0:1,1:2,2:4,3:8,4:16");
  EXPECT_DOUBLE_EQ(SumPayMonthlyValues(false, p), 15);
  p->SetNomVal(0);
  EXPECT_DOUBLE_EQ(SumPayMonthlyValues(false, p), 0);
}

TEST(PayRoutines, CopyAddSplitAndPayersByYear) {
  PlanFixture f;
  TFinItem* src = f.NewItem(100);
  f.AddPay(src, 2024, 100, {{f.Paul, 60}, {f.Mary, 40}});
  f.AddPay(src, 2025, 200, {{f.Paul, 100}});
  TFinItem* dst = f.NewItem(100);
  f.AddPay(dst, 2025, 1);
  AddScaledPaysTo(src, dst, 0.5);
  EXPECT_DOUBLE_EQ(dst->PayByYear(2024)->NomVal(), 50);
  EXPECT_DOUBLE_EQ(dst->PayByYear(2025)->NomVal(), 101);
  CopyPaysTo(src, dst);
  EXPECT_EQ(dst->Pays()->Count(), 2);
  EXPECT_DOUBLE_EQ(dst->PayByYear(2025)->NomVal(), 200);

  // Paul's part goes to the party target under Paul, the others' to the other target.
  TFinItem* mine = f.NewItem(100);
  TFinItem* others = f.NewItem(100);
  SplitPaysForParty(src, nullptr, mine, others, 3, 1);
  EXPECT_DOUBLE_EQ(mine->PayByYear(2024)->NomVal(), 60);
  EXPECT_DOUBLE_EQ(mine->PayByYear(2024)->ShareVal(f.Mary), 100);
  EXPECT_DOUBLE_EQ(others->PayByYear(2024)->ShareVal(f.Paul), 100);
  // An unknown party books nothing, but both pays are still added.
  TFinItem* a = f.NewItem(100);
  TFinItem* b = f.NewItem(100);
  SplitPaysForParty(src, nullptr, a, b, 55, 1);
  EXPECT_EQ(a->Pays()->Count(), 2);
  EXPECT_EQ(b->PayByYear(2024)->NomVal(), 0);

  // Payers by year: a pay that already names the same parties keeps its percentages.
  TSharesList base;
  base.AddShare(f.Paul, 50);
  base.AddShare(f.Mary, 50);
  TSharesList only;
  only.AddShare(f.Mary, 100);
  SetPaysPayersByYear(src, {&only}, base, false, 2024, 0, nullptr, 0);
  EXPECT_DOUBLE_EQ(src->PayByYear(2024)->ShareVal(f.Paul), 60);
  EXPECT_DOUBLE_EQ(src->PayByYear(2025)->ShareVal(f.Mary), 100);

  TIndDblList amounts;
  amounts.PutVal(2, 10);
  amounts.PutVal(99, 5);  // no such participant
  TPay* p = AddPayersToYearPay(amounts, src, 2030, 2);
  EXPECT_EQ(p->Count(), 1);
  EXPECT_DOUBLE_EQ(p->ShareVal(f.Paul), 20);
}

TEST(PayRoutines, PortfolioLinkedItemsKeepTheirCache) {
  PlanFixture f;
  TFinItem* account = f.NewItem(100);
  TFinItem* linked = f.NewItem(100);
  linked->SpecProps().SetValue("PORTFTE", std::to_string(account->ItemID()));
  TFinItemList items;
  ListPortfolioLinkedItems(items, account);
  ASSERT_EQ(items.Count(), 1);
  EXPECT_EQ(items[0], linked);
  EXPECT_EQ(account->SpecProps().Values("HasLinkedItems"), "1");
  account->SpecProps().SetValue("HasLinkedItems", "0");
  ListPortfolioLinkedItems(items, account);
  EXPECT_TRUE(items.Empty());
  linked->SpecProps().SetValue("PORTFTE", "");
  account->SpecProps().SetValue("HasLinkedItems", "");
  ListPortfolioLinkedItems(items, account);
  EXPECT_EQ(account->SpecProps().Values("HasLinkedItems"), "0");
}

}  // namespace
