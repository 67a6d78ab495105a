/*
 * Checks the routines that create, merge, normalise, copy, split and gather the yearly pays of
 * plan items. A case builds items through a PlanFixture, gives them pays with payer percentages,
 * runs a routine and reads the result back by year or by position. The later cases deal with items
 * routed to an account through string properties: first finding them and caching the outcome on
 * the account, then booking the listed parties' part of their pays into a target item. Which pays
 * of a linked item count depends on its entry's group and class, on its role children and, for
 * homes, on the routing property.
 */
#include "items/core/ZQFnPayRoutines.h"

#include <gtest/gtest.h>

#include <functional>

#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/core/ZQFnOwned.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/loans/ZQFnLoans.h"
#include "items/loans/ZQFnTaxShelter.h"
#include "platform/ZQException.h"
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
  // Shares are percentages, so merging goes through amounts: 300 at 50/50 is 150 each, Paul adds
  // 100, and 250 and 150 out of 400 give 62.5 and 37.5.
  MergePayIntoItem(item, &in, true);
  TPay* p = item->PayByYear(2024);
  EXPECT_DOUBLE_EQ(p->NomVal(), 400);
  EXPECT_DOUBLE_EQ(p->ShareVal(f.Paul), 62.5);
  EXPECT_DOUBLE_EQ(p->ShareVal(f.Mary), 37.5);

  // Amounts that cancel out leave every share at 0.
  TPay neg(2024);
  // Brings the total to exactly 0, where an amount can no longer be expressed as a percentage of
  // the sum.
  neg.SetNomVal(-400);
  neg.AddShare(f.Kid, 100);
  MergePayIntoItem(item, &neg, true);
  EXPECT_DOUBLE_EQ(p->NomVal(), 0);
  for (int i = 0; i < p->Count(); ++i) EXPECT_EQ(p->Get(i)->Share, 0);

  // A year the item lacks gets a clone; without payer merging only the values add up.
  TPay other(2025);
  other.SetNomVal(7);
  // The first call puts 7 into the empty year and the second adds another 7, giving 14. The source
  // is a local variable, so the item needs a pay of its own.
  MergePayIntoItem(item, &other, true);
  MergePayIntoItem(item, &other, false);
  EXPECT_DOUBLE_EQ(item->PayByYear(2025)->NomVal(), 14);
}

TEST(PayRoutines, NewItemPayCopiesTheNeighboursPayers) {
  PlanFixture f;
  TFinItem* item = f.NewItem(100);
  // The item has no other pay yet, so there is no neighbour to copy payers from and the new pay
  // starts without any.
  TPay* only = NewItemPay(item, 2026, true, 10);
  EXPECT_EQ(only->Count(), 0);
  // Has to come before the next creation, which takes its payers from this pay.
  only->AddShare(f.Mary, 100);
  TPay* first = NewItemPay(item, 2024, true, 5);  // becomes the first of two: takes the second's
  EXPECT_DOUBLE_EQ(first->ShareVal(f.Mary), 100);
  EXPECT_EQ(item->Pays()->Get(0), first);
  // The year already holds 5, so adding 3 gives 8, while the setter below replaces the amount with
  // 3.
  EXPECT_DOUBLE_EQ(AddItemNomValByYear(item, 2024, false, 3)->NomVal(), 8);
  EXPECT_DOUBLE_EQ(SetItemNomValByYear(item, 2024, false, 3)->NomVal(), 3);
}

TEST(PayRoutines, FixPayPropsUIDsTreatsCaseAsRepeated) {
  PlanFixture f;
  TFinItem* item = f.NewItem(100);
  // The first token of the props is the identifier and the second is other data that has to
  // survive. The first holder of an identifier keeps it; a later repeat, compared without case,
  // and an empty one get a new identifier.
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
  // Generated identifiers must also differ from one another under the same case-blind comparison,
  // or the repair would create new duplicates.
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
  // The first group starts with 0 instead of its year, followed by party:share pairs. 2025 has the
  // same payers as 2024 and is left out; 2026 differs and is written with its year.
  EXPECT_EQ(text, "0,2:100,2026,2:50,3:50");
  item->DeletePayByYear(2026);
  // The string still holds the previous result, so this also shows that the output is replaced and
  // not appended to.
  EncodePayChanges(item, text);
  EXPECT_EQ(text, "0,2:100");
}

// NomVals in, Node flags after MarkPayNodes.
TEST(PayRoutines, MarkInterpolateAndSimplifyNodes) {
  struct Case {
    std::vector<double> vals;
    std::vector<bool> nodes;
  };
  // The first and last pay are nodes even when nothing changes. In 1, 2, 2, 3 the first 2 is a
  // node because the value changes there, while the second 2 repeats its predecessor and is not.
  const Case marks[] = {
      {{5}, {true}},
      {{1, 1, 1}, {true, false, true}},
      {{1, 2, 2, 3}, {true, true, false, true}},
  };
  for (const Case& c : marks) {
    // The rows have 1, 3 and 4 values, so the size is enough to tell which one failed.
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
    // The ends are 100 and 102 over four steps, so each year adds 0.5. The zeros between them are
    // placeholders that the interpolation overwrites. The year comes from the current count, so
    // the pays land in consecutive years from 2024.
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
    // A positive tolerance is an absolute amount; a negative one is a fraction of the value.
    double tol;
    bool middleNode;
  };
  // The middle value 101 lies 1 above the straight line between its neighbours. Tolerances of 0.5
  // and of 0.5 percent of about 100 are smaller than that and keep the node; 2 and 5 percent are
  // larger and drop it.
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
    // The end pays stay nodes whatever the tolerance, since the line is drawn between them.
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
  // Party 2 is Paul: 25 percent of 200 is 50. Party 3 has no share in this pay and reads as 0.
  EXPECT_DOUBLE_EQ(ItemPayPartyNomValByYear(item, 2024, 2), 50);
  EXPECT_DOUBLE_EQ(ItemPayPartyNomValByYear(item, 2024, 3), 0);
  EXPECT_EQ(ItemPayNomValByYear(nullptr, 2024), 0);
  // The props filter is case-sensitive: the pay carries "p", so asking for "P" finds nothing
  // although Paul pays in that year.
  EXPECT_EQ(ItemPayPartyValByYearProps(item, 2024, 2, "P"), 0);
  std::int32_t a, b;
  // Both years are output parameters. The 2025 pay is disabled, so the enabled range shrinks to
  // 2024 alone.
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
  // Month:amount pairs. Amounts that are powers of two make the sum reveal which months were
  // counted: 15 is 1+2+4+8, so months 0 to 3 are in and month 4, after the item's end in March, is
  // out.
  p->SetProps("0:1,1:2,2:4,3:8,4:16");
  EXPECT_DOUBLE_EQ(SumPayMonthlyValues(false, p), 15);
  // A zero nominal value makes the sum 0 even though the props still list monthly amounts.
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
  // Adding keeps what the target has: 2024 is missing there and becomes 100 * 0.5 = 50, while 2025
  // becomes 1 + 200 * 0.5 = 101.
  AddScaledPaysTo(src, dst, 0.5);
  EXPECT_DOUBLE_EQ(dst->PayByYear(2024)->NomVal(), 50);
  EXPECT_DOUBLE_EQ(dst->PayByYear(2025)->NomVal(), 101);
  // Copying replaces the target's pays, so 2025 ends at 200 and not at 301.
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
  // 2024 is matched against the base list, which names Paul and Mary just as the pay does, so
  // 60/40 stays instead of becoming 50/50. 2025 takes the list that names Mary alone, which
  // replaces Paul.
  SetPaysPayersByYear(src, {&only}, base, false, 2024, 0, nullptr, 0);
  EXPECT_DOUBLE_EQ(src->PayByYear(2024)->ShareVal(f.Paul), 60);
  EXPECT_DOUBLE_EQ(src->PayByYear(2025)->ShareVal(f.Mary), 100);

  TIndDblList amounts;
  amounts.PutVal(2, 10);
  amounts.PutVal(99, 5);  // no such participant
  // Creates the missing 2030 pay. Paul's 10 is multiplied by the factor 2, and the unknown party
  // 99 is dropped, leaving one payer.
  TPay* p = AddPayersToYearPay(amounts, src, 2030, 2);
  EXPECT_EQ(p->Count(), 1);
  EXPECT_DOUBLE_EQ(p->ShareVal(f.Paul), 20);
}

TEST(PayRoutines, PortfolioLinkedItemsKeepTheirCache) {
  PlanFixture f;
  f.AddEntry(208, ItemClassIndex(ItemClassOf(icl::TDonShares)), 2);
  TFinItem* account = f.NewItem(100);
  TFinItem* linked = f.NewItem(100);
  // Routing is stored on the linked item as the account's ID in text form.
  linked->SpecProps().SetValue("PORTFTE", std::to_string(account->ItemID()));
  TFinItemList items;
  ListPortfolioLinkedItems(items, account);
  ASSERT_EQ(items.Count(), 1);
  EXPECT_EQ(items[0], linked);
  // The search leaves its outcome on the account, "1" for found and "0" for none, so that later
  // calls can skip the search.
  EXPECT_EQ(account->SpecProps().Values("HasLinkedItems"), "1");
  // A cached "0" suppresses the search even though the item is still routed here. Code that
  // changes a routing property therefore has to clear this value, or the new link stays unseen.
  account->SpecProps().SetValue("HasLinkedItems", "0");
  ListPortfolioLinkedItems(items, account);
  EXPECT_TRUE(items.Empty());
  linked->SpecProps().SetValue("PORTFTE", "");
  account->SpecProps().SetValue("HasLinkedItems", "");
  ListPortfolioLinkedItems(items, account);
  EXPECT_EQ(account->SpecProps().Values("HasLinkedItems"), "0");

  // Children are searched too; the donation named by "WDIID" is listed once even when it is
  // routed through the account as well, and only a share donation counts.
  TFinItem* nested = f.NewItem(100, linked);
  // Uses "PORTF" where the parent used "PORTFTE"; either property links an item.
  nested->SpecProps().SetValue("PORTF", std::to_string(account->ItemID()));
  TFinItem* don = f.NewItem(208);
  don->SpecProps().SetValue("PORTF", std::to_string(account->ItemID()));
  account->SpecProps().SetValue("WDIID", std::to_string(don->ItemID()));
  // The previous search left "0" here, which would hide the newly routed items.
  account->SpecProps().SetValue("HasLinkedItems", "1");
  ListPortfolioLinkedItems(items, account);
  ASSERT_EQ(items.Count(), 2);
  EXPECT_EQ(items[0], nested);
  EXPECT_EQ(items[1], don);
  // The cache covers only the search by routing. The donation named on the account itself is still
  // listed.
  account->SpecProps().SetValue("HasLinkedItems", "0");
  ListPortfolioLinkedItems(items, account);
  ASSERT_EQ(items.Count(), 1);
  EXPECT_EQ(items[0], don);
  // This ID belongs to an item of entry 100, which is not a share donation, so it is ignored.
  account->SpecProps().SetValue("WDIID", std::to_string(linked->ItemID()));
  ListPortfolioLinkedItems(items, account);
  EXPECT_TRUE(items.Empty());
}

// The linked items' pays gathered into a child of the account, by entry group and class.
class LinkedPays : public ::testing::Test {
public:
  LinkedPays() {
    const auto row = [](icl::TItemClassId id) { return ItemClassIndex(ItemClassOf(id)); };
    const auto grouped = [&](std::int32_t id, int classRow, TEntryGrp g) {
      // Gives the entry exactly one group, so that a case exercises a single group rule at a time.
      f.AddEntry(id, classRow, 2)->Groups = TEntryGrpSet{g};
    };
    grouped(200, row(icl::TAsset), EGRP_HOME);
    grouped(201, 0, EGRP_VACATION);
    grouped(202, row(icl::TAsset), EGRP_VEHICLE);
    grouped(203, row(icl::TAsset), EGRP_PERSPROP);
    grouped(204, 0, EGRP_EDUCATION);
    grouped(205, 0, EGRP_GIFT);
    grouped(206, row(icl::TAsset), EGRP_OTHERASSET);
    f.AddEntry(207, row(icl::TAddition), 2);
    f.AddEntry(208, row(icl::TDonShares), 2);
    f.AddEntry(209, row(icl::TSpousalMortgage), 2);
    f.AddEntry(210, row(icl::TInsurance), 2);
    f.AddEntry(211, row(icl::TJQDebt), 2);
    account = f.NewItem(100);
    // The target sits below the account because home routing is compared with the account the
    // target belongs to.
    target = f.NewItem(100, account);
    // Only Paul is listed, so half of each 50/50 pay is collected.
    parties.AddShare(f.Paul, 100);
  }

  // An item of the entry with pays of 2024 and 2025 worth a and b, paid by Paul and Mary.
  TFinItem* Item(std::int32_t entry, double a, double b, TFinItem* parent = nullptr) {
    TFinItem* item = f.NewItem(entry, parent);
    item->SetdtStart(EncodeDate(2020, 1, 1));
    item->SetdtEnd(EncodeDate(2040, 12, 31));
    for (auto [year, v] : {std::pair{2024, a}, std::pair{2025, b}})
      f.AddPay(item, year, v, {{f.Paul, 50}, {f.Mary, 50}})->SetRuleNo(5);  // Val = NomVal
    return item;
  }
  // Being a child is not enough to have a role: the result must also be assigned to the owner's
  // matching field, as the two helpers below do.
  TFinItem* Role(TFinItem* item, double a, double b) { return Item(100, a, b, item); }
  void BuySell(TFinItem* item, TFinItem* child) { ItemAs<TOwned>(item)->BuySell = child; }
  void Additions(TFinItem* item, TFinItem* child) { ItemAs<TFinanced>(item)->Additions = child; }

  PlanFixture f;
  TFinItem* account = nullptr;
  TFinItem* target = nullptr;
  TSharesList parties;
};

TEST_F(LinkedPays, CollectPayForPartiesTakesTheListedPartiesPositiveParts) {
  TFinItem* src = Item(100, 1000, -50);
  parties.AddShare(f.Kid, 100);  // pays no part
  f.AddPay(target, 2024, 7, {{f.Mary, 100}});
  // Paul's half of 1000 is added to Mary's existing 7, giving 507. Mary's own half stays behind
  // because she is not among the listed parties.
  CollectPayForParties(src->PayByYear(2024), target, parties);
  CollectPayForParties(src->PayByYear(2025), target, parties);
  const TPay* p = target->PayByYear(2024);
  EXPECT_DOUBLE_EQ(p->NomVal(), 507);
  EXPECT_DOUBLE_EQ(p->PartyNomVal(f.Paul->ID), 500);
  EXPECT_DOUBLE_EQ(p->PartyNomVal(f.Mary->ID), 7);
  EXPECT_TRUE(p->Node());
  EXPECT_EQ(target->PayByYear(2025), nullptr);  // a negative part adds nothing
  // A null target must be tolerated.
  CollectPayForParties(src->PayByYear(2024), nullptr, parties);
}

// Each row links one item (with role children worth 1/10/100/... in 2024 and twice as much in
// 2025) and tells how much of it reaches the target (Paul's half of the gathered pays).
TEST_F(LinkedPays, RulesByGroupAndClass) {
  struct Case {
    const char* what;
    bool allHomeCosts;
    std::function<TFinItem*(LinkedPays&)> make;
    double want2024, want2025;
  };
  const std::string id = std::to_string(account->ItemID());
  const auto home = [id](LinkedPays& t, const char* routing) {
    // Own pays, taxes, operating costs and purchase use separate decimal places, so the collected
    // sum shows which of them were taken.
    TFinItem* h = t.Item(200, 1, 2);
    h->SpecProps().SetValue(routing, id);
    ItemAs<TAsset>(h)->PayablePropertyTaxes = t.Role(h, 10, 20);
    ItemAs<TAsset>(h)->OperatingExp = t.Role(h, 100, 200);
    t.BuySell(h, t.Role(h, 1000, 2000));
    return h;
  };
  const auto withBuySell = [](LinkedPays& t, std::int32_t entry) {
    TFinItem* i = t.Item(entry, 1, 2);
    t.BuySell(i, t.Role(i, 10, 20));
    t.Additions(i, t.Role(i, 100, 200));
    return i;
  };
  // Wanted values are half of what the rule takes. A home routed for costs gives (10 + 100) / 2 =
  // 55; routed for purchase it gives 1000 / 2 = 500 in 2024 and nothing in 2025, since only the
  // purchase's first year counts. Personal property combines both: (10 + 100) / 2 = 55, then 200 /
  // 2 = 100 from the additions alone.
  const Case cases[] = {
      {"home, costs routed", false, [&](LinkedPays& t) { return home(t, "PORTFTE"); }, 55, 110},
      {"home, purchase routed", false, [&](LinkedPays& t) { return home(t, "PORTF"); }, 500, 0},
      {"home, all costs", true, [&](LinkedPays& t) { return home(t, "PORTF"); }, 55, 110},
      {"home addition", false,
       [](LinkedPays& t) {
         // The parent decides here: the same addition below an item that is not a home contributes
         // nothing.
         TFinItem* a = t.Item(207, 1, 2, t.Item(200, 0, 0));
         t.Additions(a, t.Role(a, 10, 20));
         return a;
       },
       5, 10},
      {"addition outside a home", false,
       [](LinkedPays& t) {
         TFinItem* a = t.Item(207, 1, 2, t.Item(100, 0, 0));
         t.Additions(a, t.Role(a, 10, 20));
         return a;
       },
       0, 0},
      {"vacation", false, [](LinkedPays& t) { return t.Item(201, 10, 20); }, 5, 10},
      {"vehicle", false, [&](LinkedPays& t) { return withBuySell(t, 202); }, 5, 10},
      {"vehicle without purchase", false,
       [](LinkedPays& t) {
         TFinItem* i = t.Item(202, 1, 2);
         // An empty purchase must not make the rule fall back on the vehicle's own pays.
         t.BuySell(i, t.f.NewItem(100, i));  // a purchase child without pays
         return i;
       },
       0, 0},
      {"personal property", false, [&](LinkedPays& t) { return withBuySell(t, 203); }, 55, 100},
      {"personal property, one child in both roles", false,
       [](LinkedPays& t) {
         TFinItem* i = t.Item(203, 1, 2);
         // One child serves both roles and must be counted once: 10 / 2 = 5, not 10. It counts as
         // an addition, so its 2025 pay is included too.
         TFinItem* c = t.Role(i, 10, 20);
         t.BuySell(i, c);
         t.Additions(i, c);
         return i;
       },
       5, 10},
      {"education", false, [](LinkedPays& t) { return t.Item(204, 10, 20); }, 5, 10},
      {"gift", false, [](LinkedPays& t) { return t.Item(205, 10, 20); }, 5, 10},
      {"other asset", false, [&](LinkedPays& t) { return withBuySell(t, 206); }, 5, 0},
      {"share donation", false,
       [](LinkedPays& t) {
         TFinItem* d = t.Item(208, 10, 20);
         // The expense and gain children are there to show that they do not add to the donation's
         // own 10 and 20.
         ItemAs<TDonShares>(d)->Expense = t.Role(d, 1, 1);
         ItemAs<TDonShares>(d)->CG = t.Role(d, 1, 1);
         return d;
       },
       5, 10},
      {"spousal loan prepayments", false,
       [](LinkedPays& t) {
         TFinItem* m = t.Item(209, 1, 2);
         // Only the prepayments count; the loan's own 1 and 2 are left out, as the next row
         // confirms.
         ItemAs<TMortgage>(m)->Prepayments = t.Role(m, 10, 20);
         return m;
       },
       5, 10},
      {"spousal loan without prepayments", false, [](LinkedPays& t) { return t.Item(209, 1, 2); }, 0, 0},
      {"insurance premiums", false,
       [](LinkedPays& t) {
         TFinItem* i = t.Item(210, 1, 2);
         ItemAs<TInsurance>(i)->Expense = t.Role(i, 10, 20);
         return i;
       },
       5, 10},
      {"joint debt", false,
       [](LinkedPays& t) {
         TFinItem* d = t.Item(211, 1, 2);
         t.BuySell(d, t.Role(d, 10, 20));
         return d;
       },
       5, 10},
      {"plain item", false, [](LinkedPays& t) { return t.Item(100, 10, 20); }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The target is shared by the rows and collecting adds to existing pays, so leftovers would
    // raise the next row's sums.
    target->ClearPays();
    TFinItemList items;
    items.Add(c.make(*this));
    CollectPortfolioLinkedPays(items, target, parties, c.allHomeCosts);
    EXPECT_DOUBLE_EQ(ItemPayNomValByYear(target, 2024), c.want2024);
    EXPECT_DOUBLE_EQ(ItemPayNomValByYear(target, 2025), c.want2025);
    // Paul is the only listed party, so the whole collected amount must be booked under him.
    EXPECT_DOUBLE_EQ(ItemPayPartyNomValByYear(target, 2024, f.Paul->ID), c.want2024);
  }
}

TEST_F(LinkedPays, ShareDonationFreesItsExpenseAndGainPays) {
  TFinItem* d = Item(208, 10, 20);
  TFinItem* e = ItemAs<TDonShares>(d)->Expense = Role(d, 1, 1);
  TFinItem* g = ItemAs<TDonShares>(d)->CG = Role(d, 1, 1);
  TFinItemList items;
  items.Add(d);
  items.Add(Item(201, 2, 4));  // a later item still counts
  // Collecting changes its source here: the donation's expense and gain children lose their pays.
  CollectPortfolioLinkedPays(items, target, parties, false);
  EXPECT_TRUE(e->Pays()->Empty());
  EXPECT_TRUE(g->Pays()->Empty());
  // Half of the donation's 20 plus half of the later item's 4 is 12.
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(target, 2025), 12);
}

TEST_F(LinkedPays, HomeRoutingNeedsATargetInsideTheAccount) {
  TFinItem* h = Item(200, 1, 2);
  // Gives the home a cost that would show up as 5 in 2024 if the missing routing were taken for a
  // match.
  ItemAs<TAsset>(h)->PayablePropertyTaxes = Role(h, 10, 20);
  TFinItemList items;
  items.Add(h);
  TFinItem* loose = f.NewItem(100);  // no account: "PORTFTE" (absent here) matches nothing
  CollectPortfolioLinkedPays(items, loose, parties, false);
  EXPECT_TRUE(loose->Pays()->Empty());
}

TEST_F(LinkedPays, RealItemsAnswerTheirOwnRoles) {
  TFinItemList items;
  // A real home without property-tax children links none of its pays.
  items.Add(Item(200, 1, 2));
  // Asking for all home costs reads the cost roles even though none is assigned, so unset roles
  // have to be accepted.
  EXPECT_NO_THROW(CollectPortfolioLinkedPays(items, target, parties, true));
  // Rules that need no family role run as they are.
  items.Put(0, Item(201, 10, 20));
  CollectPortfolioLinkedPays(items, target, parties, true);
  // The target was not cleared after the first call, so exactly 10 / 2 = 5 also proves that the
  // home added nothing.
  EXPECT_DOUBLE_EQ(ItemPayNomValByYear(target, 2024), 5);
}

}  // namespace
