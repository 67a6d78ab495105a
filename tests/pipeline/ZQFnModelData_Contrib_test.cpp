// The order of a participant's withdrawal sources, the contribution list of a participant and
// what the list's items already received.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "platform/ZQDateTime.h"
#include "tests/common/AutoPayItems.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::ClassEntry;
using zqtest::OwnedItem;
using zqtest::PlanFixture;

// Each test builds its own plan, so ticks, start dates and order values set in one test cannot
// reach another. Item only names the new item and sets no contribution tick, so a test that needs
// an item in a year's list has to tick it itself.
struct ContribPlan {
  PlanFixture fx;
  TModelData& md() { return *fx.Model; }
  TFinItem* Item(std::int32_t entry, icl::TItemClassId cls, TParty* owner, const std::string& name) {
    TFinItem* fi = OwnedItem(fx, ClassEntry(fx, entry, cls), owner);
    fi->FName = name;
    return fi;
  }
};

// Reads the name through each source's fFI, so a failed comparison shows the order in words
// instead of pointer values.
std::vector<std::string> Names(const std::vector<TAutoWD*>& l) {
  std::vector<std::string> r;
  for (TAutoWD* w : l) r.push_back(w->fFI->FName);
  return r;
}

// The sources fall into three groups: Paul's registered plans, his open portfolio, and the rest.
// The flag turns the order of the groups round, but inside a group the sources stay as they came:
// rrsp1 before rrsp2, and tfsa before Mary's fund, in both results. Mary's fund is a RRIF, yet it
// stays with the rest because the call orders for Paul's ID.
TEST(OrderWDSources, RegisteredPlansFirstOrLastKeepingTheirOrder) {
  ContribPlan t;
  // Owns the sources for the whole test. The lists hold raw pointers into it, so it must outlive
  // both l and its copy.
  std::vector<std::unique_ptr<TAutoWD>> owned;
  std::vector<TAutoWD*> l;
  auto src = [&](std::int32_t entry, icl::TItemClassId cls, TParticipant* p, const char* name) {
    owned.push_back(std::make_unique<TAutoWD>(t.Item(entry, cls, p, name), p));
    l.push_back(owned.back().get());
  };
  src(300, icl::TTFSA, t.fx.Paul, "tfsa");
  src(301, icl::TPortfolioX, t.fx.Paul, "open");
  src(302, icl::TRRSP, t.fx.Paul, "rrsp1");
  src(303, icl::TRRIF, t.fx.Mary, "Mary's fund");
  src(302, icl::TRRSP, t.fx.Paul, "rrsp2");
  // OrderWDSources reorders the list it is given, so each later call starts again from this copy.
  const std::vector<TAutoWD*> original = l;
  t.md().OrderWDSources(true, l, t.fx.Paul->ID);
  EXPECT_EQ(Names(l), (std::vector<std::string>{"rrsp1", "rrsp2", "open", "tfsa", "Mary's fund"}));
  l = original;
  t.md().OrderWDSources(false, l, t.fx.Paul->ID);
  EXPECT_EQ(Names(l), (std::vector<std::string>{"tfsa", "Mary's fund", "open", "rrsp1", "rrsp2"}));
  // Only other participants' sources: nothing moves.
  l = original;
  t.md().OrderWDSources(false, l, t.fx.Kid->ID);
  // Compares the pointers themselves, so even a swap of two sources would show.
  EXPECT_EQ(l, original);
}

TEST(PopulateContribAutoList, DefaultKeysNumberTheLinesAsTheyComeAndSortAsText) {
  ContribPlan t;
  for (const char* name : {"a", "b", "c", "d"}) t.Item(300, icl::TBankAccount, t.fx.Paul, name);
  t.md().FindByEntryID({300});
  TFinItemList banks;
  t.md().FindByEntryID(&banks, {300}, false);
  // The second account has its own key, yet c after it still gets 003 and not 002: a line's number
  // comes from its place, and a keyed line uses up its number too.
  banks.Get(1)->SpecProps().SetValue("ContribOrder2", "050");
  TStringList l;
  bool hasLiab = false;
  // Starts at a value the call would not leave, so the -1 expected below shows that the call
  // writes it even when no over-withdrawal account is asked for.
  std::int32_t over = 7;
  t.md().PopulateContribAutoList(t.fx.Paul, l, false, -1, -1, false, hasLiab, over);
  // Keys 001, 050, 003 and 004: the keyed line sorts after all the others.
  std::vector<std::string> order, texts;
  for (int i = 0; i < l.Count(); ++i) {
    order.push_back(ObjectItem(l.Objects(i))->FName);
    texts.push_back(l.Strings(i));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "d", "b"}));
  // The sort keys do not stay in the list: after the sort each line carries the same text, and
  // only the line order tells what the keys were.
  EXPECT_EQ(texts, std::vector<std::string>(4, "2"));
  EXPECT_EQ(over, -1);
  EXPECT_FALSE(hasLiab);
}

TEST(PopulateContribAutoList, AYearLeavesOutUnmarkedAndLaterItems) {
  ContribPlan t;
  TFinItem* now = t.Item(300, icl::TBankAccount, t.fx.Paul, "now");
  TFinItem* later = t.Item(300, icl::TBankAccount, t.fx.Paul, "later");
  TFinItem* unmarked = t.Item(300, icl::TBankAccount, t.fx.Paul, "unmarked");
  // A start inside the year is enough: this account starts in March and is still in the list of
  // 2024.
  now->SetdtStart(EncodeDate(2024, 3, 1));
  later->SetdtStart(EncodeDate(2025, 1, 1));
  unmarked->SetdtStart(EncodeDate(2024, 1, 1));
  for (TFinItem* fi : {now, later}) fi->SetContribChecked(t.fx.Paul->ID, true);
  struct Case {
    std::int32_t year;
    // 2024 takes "now" alone, and 2025 adds "later", which starts on its first day. "unmarked" has
    // started by 2024 but has no tick, so it shows up only under -1, where neither the tick nor
    // the start date is looked at.
    int lines;
  } cases[] = {{2024, 1}, {2025, 2}, {-1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    TStringList l;
    bool hasLiab = false;
    std::int32_t over = 0;
    t.md().PopulateContribAutoList(t.fx.Paul, l, false, c.year, -1, false, hasLiab, over);
    EXPECT_EQ(l.Count(), c.lines);
  }
}

// The liabilities of a year's list: only those marked for the participant by that year, with the
// flag of liabilities; a year that takes none of them lists the rest alone, flag off.
TEST(PopulateContribAutoList, AYearTakesTheMarkedLiabilitiesOnly) {
  ContribPlan t;
  TFinItem* credit = t.Item(300, icl::TLineOfCredit, t.fx.Paul, "credit");
  TFinItem* later = t.Item(300, icl::TLineOfCredit, t.fx.Paul, "later");
  t.Item(300, icl::TLineOfCredit, t.fx.Paul, "unmarked");
  TFinItem* marys = t.Item(300, icl::TLineOfCredit, t.fx.Mary, "Mary's");
  TFinItem* bank = t.Item(301, icl::TBankAccount, t.fx.Paul, "bank");
  credit->SetdtStart(EncodeDate(2025, 1, 1));
  later->SetdtStart(EncodeDate(2030, 1, 1));
  bank->SetdtStart(EncodeDate(2024, 1, 1));
  for (TFinItem* fi : {credit, later, bank}) fi->SetContribChecked(t.fx.Paul->ID, true);
  // Ticked for its own owner, so that its absence from all of Paul's lists comes from the
  // participant asked for and not from a missing tick.
  marys->SetContribChecked(t.fx.Mary->ID, true);
  struct Case {
    std::int32_t year;
    std::vector<std::string> names;
    // In 2025 "credit" has started and "later" has not, so the list is credit and bank with the
    // flag on. In 2024 neither line has started, and the flag stays off although both are ticked.
    // Year -1 also takes the unticked line.
    bool liabilities;
  } cases[] = {{2024, {"bank"}, false},
               {2025, {"credit", "bank"}, true},
               {2030, {"credit", "later", "bank"}, true},
               {-1, {"credit", "later", "unmarked", "bank"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    TStringList l;
    bool hasLiab = false;
    std::int32_t over = 0;
    t.md().PopulateContribAutoList(t.fx.Paul, l, false, c.year, -1, false, hasLiab, over);
    std::vector<std::string> names;
    for (int i = 0; i < l.Count(); ++i) names.push_back(ObjectItem(l.Objects(i))->FName);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(hasLiab, c.liabilities);
  }
  // A mark taken back is seen by the next list.
  credit->SetContribChecked(t.fx.Paul->ID, false);
  // In 2025 "credit" was the only liability that had started. Without its tick just the bank
  // account is left, and the flag goes off with it.
  TStringList l;
  bool hasLiab = false;
  std::int32_t over = 0;
  t.md().PopulateContribAutoList(t.fx.Paul, l, false, 2025, -1, false, hasLiab, over);
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(ObjectItem(l.Objects(0)), bank);
  EXPECT_FALSE(hasLiab);
}

TEST(PopulateContribAutoList, TheOverWithdrawalAccountLeadsAndCountsOnce) {
  ContribPlan t;
  TFinItem* tfsa = t.Item(300, icl::TTFSA, t.fx.Paul, "tfsa");
  tfsa->SpecProps().SetValue("RRIFOverWD", "1");
  // The account's pay of 700 sits on the child in the ContribUnusedLimit role, which is where
  // GetAlreadyContributedCash finds it.
  TFinItem* limit = t.fx.NewItem(t.fx.AddEntry(320, 0, 2), tfsa);
  t.fx.AddPay(limit, 2024, 700, {{t.fx.Paul, 100}});
  zqtest::SetRoleChild(tfsa, TAutoPayChild::ContribUnusedLimit, limit);
  TStringList l;
  bool hasLiab = false;
  std::int32_t over = -1;
  t.md().PopulateContribAutoList(t.fx.Paul, l, false, -1, -1, true, hasLiab, over);
  // One account gives two lines: the leading one for the over-withdrawal, whose index comes back
  // in over, and its ordinary one. Summing line by line would give 1400, so the 700 below shows
  // that the repeated account is counted once.
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(over, 0);
  EXPECT_EQ(ObjectItem(l.Objects(0)), tfsa);
  EXPECT_EQ(ObjectItem(l.Objects(1)), tfsa);
  EXPECT_EQ(t.md().GetAlreadyContributedCash(l, t.fx.Paul, 2024, false), 700);
}

// In a year's list the over-withdrawal account leads though the year's list would not take it;
// another tax-free account is listed only when marked.
TEST(PopulateContribAutoList, AYearsListLeadsWithTheUnmarkedOverWithdrawalAccount) {
  ContribPlan t;
  TFinItem* overWD = t.Item(300, icl::TTFSA, t.fx.Paul, "over");
  TFinItem* marked = t.Item(300, icl::TTFSA, t.fx.Paul, "marked");
  TFinItem* unmarked = t.Item(300, icl::TTFSA, t.fx.Paul, "unmarked");
  overWD->SpecProps().SetValue("RRIFOverWD", "1");
  // All three have started before 2025, so only the tick and the addOverWD flag decide which are
  // listed.
  for (TFinItem* fi : {overWD, marked, unmarked}) fi->SetdtStart(EncodeDate(2024, 1, 1));
  marked->SetContribChecked(t.fx.Paul->ID, true);
  for (bool addOverWD : {true, false}) {
    SCOPED_TRACE(addOverWD);
    TStringList l;
    bool hasLiab = false;
    std::int32_t over = -1;
    t.md().PopulateContribAutoList(t.fx.Paul, l, false, 2025, -1, addOverWD, hasLiab, over);
    std::vector<TFinItem*> items;
    for (int i = 0; i < l.Count(); ++i) items.push_back(ObjectItem(l.Objects(i)));
    // Having no tick, the over-withdrawal account gets no ordinary line in a year's list. It
    // therefore appears once when asked for and not at all otherwise, unlike in the list for year
    // -1.
    const std::vector<TFinItem*> expected =
        addOverWD ? std::vector<TFinItem*>{overWD, marked} : std::vector<TFinItem*>{marked};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(over, addOverWD ? 0 : -1);
  }
}

// What counts depends on the class. A mortgage's prepayment counts only with inclMort. A line of
// credit needs the AUTOPD mark on the pay but not the flag. A TFSA gives its limit contribution
// less the over-withdrawal part, never below zero: 300 - 100 = 200, but 100 - 250 gives 0. An item
// without the child adds nothing.
TEST(GetAlreadyContributedCash, WhatEachKindOfItemReceived) {
  ContribPlan t;
  // Each item with the children it is read from: (role, pay value, props of the pay).
  struct Child {
    TAutoPayChild role;
    double val;
    const char* props;
  };
  struct Case {
    const char* what;
    icl::TItemClassId cls;
    std::vector<Child> children;
    bool inclMort;
    double expected;
  } cases[] = {
      {"mortgage without InclMort", icl::TMortgage, {{TAutoPayChild::Prepayments, 300, "AUTOPD"}}, false, 0},
      {"mortgage with InclMort", icl::TMortgage, {{TAutoPayChild::Prepayments, 300, "AUTOPD"}}, true, 300},
      {"line of credit: automatic pays only", icl::TLineOfCredit, {{TAutoPayChild::PayDowns, 400, "AUTOPD"}}, false, 400},
      {"line of credit: a manual pay", icl::TLineOfCredit, {{TAutoPayChild::PayDowns, 400, ""}}, false, 0},
      {"TFSA over-withdrawal above the limit", icl::TTFSA,
       {{TAutoPayChild::ContribUnusedLimit, 100, ""}, {TAutoPayChild::OverAutoWDContrib, 250, ""}}, false, 0},
      {"TFSA", icl::TTFSA,
       {{TAutoPayChild::ContribUnusedLimit, 300, ""}, {TAutoPayChild::OverAutoWDContrib, 100, ""}}, false, 200},
      {"bank account", icl::TBankAccount, {{TAutoPayChild::TransferInto, 90, ""}}, false, 90},
      {"missing child", icl::TRRSP, {}, false, 0},
  };
  // Each case takes an entry number of its own, so items of different classes never share an
  // entry.
  std::int32_t entry = 330;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFinItem* fi = t.Item(entry++, c.cls, t.fx.Paul, c.what);
    for (const Child& ch : c.children) {
      TFinItem* child = t.fx.NewItem(t.fx.Entry(100) ? t.fx.Entry(100) : t.fx.AddEntry(100, 0, 2), fi);
      t.fx.AddPay(child, 2024, ch.val, {{t.fx.Paul, 100}})->SetProps(ch.props);
      zqtest::SetRoleChild(fi, ch.role, child);
    }
    TStringList l;
    // The list is built by hand with the same line text PopulateContribAutoList leaves, so each
    // class is tested apart from the rules that choose the lines.
    l.AddObject("2", ItemObject(fi));
    EXPECT_EQ(t.md().GetAlreadyContributedCash(l, t.fx.Paul, 2024, c.inclMort), c.expected);
  }
}

}  // namespace
