// Item lookups of the plan model: tree walks and index reads, owned filters, single-item
// lookups, the account-view listings, the party checks and used-by links.
#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/plans/ZQFnRRSP.h"
#include "model/ZQFnModelData.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

std::vector<TFinItem*> Items(const TFinItemList* l) { return {l->begin(), l->end()}; }

int Row(icl::TItemClassId id) { return ItemClassIndex(ItemClassOf(id)); }

// An item that records the hooks the lookups call on it.
class Recorder : public TFinItem {
public:
  using TFinItem::TFinItem;
  static inline std::vector<TFinItem*>* Log = nullptr;
  static inline TFinItem* ThrowOn = nullptr;
  void AfterChildEdit(TFinItem* Child) override {
    if (Log) Log->push_back(Child ? Child : this);
  }
  double GetNowValue(bool) override {
    if (Log) Log->push_back(this);
    if (ThrowOn == this) throw std::runtime_error("refresh failed");
    return 0;
  }
};
const TItemClassInfo kRecorderClass{"TRecorderItem", icl::TFinItem, &NewItem<Recorder>, true};

class Lookups : public ::testing::Test {
protected:
  Lookups() {
    TEntry* root = fx.AddEntry(200, 0, 2);
    fx.AddEntry(201, 0, 2, FP_ALL, root);
    fx.AddEntry(202, 0, 2);
  }
  TFinItem* Make(std::int32_t entryID, TFinItem* parent = nullptr) { return fx.NewItem(entryID, parent); }
  TFinItem* MakeRecorder(std::int32_t entryID, TFinItem* parent = nullptr) {
    auto item = kRecorderClass.Create(fx.Entry(entryID), ++fx.Model->LastItemID, fx.Model.get());
    return parent ? parent->AdoptChild(std::move(item)) : fx.Model->Add(std::move(item));
  }
  static void Own(TFinItem* item, std::initializer_list<std::pair<TParty*, double>> owners) {
    item->ItemOwners = std::make_unique<TItemOwners>();
    for (const auto& [p, f] : owners) item->ItemOwners->AddShare(p, f);
  }

  TParticipant stranger;  // outlives the model whose items name it
  PlanFixture fx;
  TModelData& md = *fx.Model;
};

TEST_F(Lookups, FindByEntryIDModes) {
  // Construction order a, c, d, b; tree order a, b, c, d. Entry 201 lies under root entry 200,
  // so item d (under a tree of entry 202) is found only by the walk over every tree.
  TFinItem* a = Make(200);
  TFinItem* c = Make(202);
  TFinItem* d = Make(201, c);
  TFinItem* b = Make(201, a);
  TFinItemList l;

  EXPECT_EQ(Items(md.FindByEntryID(&l, {201}, false)), (std::vector<TFinItem*>{b}));
  EXPECT_EQ(Items(md.FindByEntryID(&l, {201, 999}, false)), (std::vector<TFinItem*>{b, d}));
  EXPECT_EQ(Items(md.FindByEntryID(&l, {202, 200}, false)), (std::vector<TFinItem*>{a, c}));
  EXPECT_TRUE(md.FindByEntryID(&l, {999}, false)->Empty());  // not in the chart
  EXPECT_TRUE(md.FindByEntryID(&l, {}, false)->Empty());

  {
    TCurrentGuard<bool> calc(md.DoingBalanceCalc.Act, true);
    // Index order (construction), IDs in the order given, a repeated ID adds nothing.
    EXPECT_EQ(Items(md.FindByEntryID(&l, {201}, false)), (std::vector<TFinItem*>{d, b}));
    EXPECT_EQ(Items(md.FindByEntryID(&l, {202, 201, 202}, false)), (std::vector<TFinItem*>{c, d, b}));
  }

  // Exclusion is inherited: a's child b is skipped with a, unless excluded items are asked for.
  a->SetisExclude(true);
  EXPECT_EQ(Items(md.FindByEntryID(&l, {201, 200}, false)), (std::vector<TFinItem*>{d}));
  EXPECT_EQ(Items(md.FindByEntryID(&l, {201, 200}, true)), (std::vector<TFinItem*>{a, b, d}));
  {
    TCurrentGuard<bool> calc(md.DoingBalanceCalc.Act, true);
    EXPECT_EQ(Items(md.FindByEntryID(&l, {201}, false)), (std::vector<TFinItem*>{d}));
  }
}

TEST_F(Lookups, SharedResultList) {
  fx.AddSampleItems();
  TFinItem* a = Make(200);
  // A list lookup without a list fills SearchResult; the single-item forms of the entry lookups
  // leave it alone, the single-item class lookup refills it.
  md.FindByEntryID(nullptr, {200}, false);
  ASSERT_EQ(Items(&md.SearchResult), (std::vector<TFinItem*>{a}));
  EXPECT_EQ(md.FindByEntryID({101}), fx.Financed);
  EXPECT_EQ(md.FindByEntryIDOwned({101}, 2), fx.Financed);
  EXPECT_EQ(md.FindByEntryIDOwned({101}, 3), nullptr);
  EXPECT_EQ(Items(&md.SearchResult), (std::vector<TFinItem*>{a}));
  EXPECT_EQ(md.FindByClassOwned({ItemClassRow(25)}, 2), fx.Financed);
  EXPECT_EQ(Items(&md.SearchResult), (std::vector<TFinItem*>{fx.Financed}));
  // A deleted item leaves the shared list.
  md.Delete(md.IndexOf(fx.Financed));
  EXPECT_TRUE(md.SearchResult.Empty());
}

TEST_F(Lookups, ClassLookups) {
  fx.AddSampleItems();  // Account (row 0), Financed (row 25) > Account2, Header (row 3) > HeaderAsset (row 1)
  TFinItemList l;
  const TItemClass finItem = ItemClassRow(0), financed = ItemClassRow(25), asset = ItemClassRow(1);
  EXPECT_EQ(Items(md.FindByClass(&l, {financed, finItem}, false)),
            (std::vector<TFinItem*>{fx.Account, fx.Financed, fx.Account2}));
  {
    TCurrentGuard<bool> calc(md.DoingBalanceCalc.Act, true);
    EXPECT_EQ(Items(md.FindByClass(&l, {financed, finItem}, false)),
              (std::vector<TFinItem*>{fx.Financed, fx.Account, fx.Account2}));
  }
  // The inheriting form includes the class itself and its descendants.
  EXPECT_EQ(Items(md.FindByClassInherits(&l, asset, false)), (std::vector<TFinItem*>{fx.HeaderAsset}));
  EXPECT_EQ(md.FindByClassInherits(&l, finItem, false)->Count(), 5);
  EXPECT_EQ(Items(md.FindByClassOrInherits(&l, {asset}, false)), (std::vector<TFinItem*>{fx.HeaderAsset}));

  // Owned filters: Financed is Paul's (flag 2), Header joint (flag 4); Account2 inherits Paul.
  // The joint header is no item of Paul's alone.
  EXPECT_EQ(Items(md.FindByClassInheritsOwned(&l, {finItem}, 2, false)),
            (std::vector<TFinItem*>{fx.Account, fx.Financed, fx.Account2}));
  EXPECT_EQ(Items(md.FindByClassOwned(&l, {financed, finItem}, 3, false)),
            (std::vector<TFinItem*>{fx.Account}));  // no owners at all: anyone
  EXPECT_EQ(Items(md.FindByClassInheritsOwnedX(&l, {asset}, {-1}, false)),
            (std::vector<TFinItem*>{fx.HeaderAsset}));
  // Mary is a principal: her own items and the joint ones.
  EXPECT_EQ(Items(md.FindByClassOwnedAndJoint(&l, {ItemClassRow(3), financed}, 3)),
            (std::vector<TFinItem*>{fx.Header}));
  fx.Header->SetisExclude(true);
  EXPECT_TRUE(md.FindByClassOwnedAndJoint(&l, {ItemClassRow(3)}, 3, true)->Empty());
}

TEST_F(Lookups, FindByEntryOnlyInTreesOfTheRootEntry) {
  TFinItem* a = Make(200);
  TFinItem* b = Make(201, a);
  TFinItem* c = Make(202);
  Make(201, c);
  TFinItemList l;
  EXPECT_EQ(Items(md.FindByEntry(&l, {fx.Entry(201)}, false)), (std::vector<TFinItem*>{b}));
  EXPECT_EQ(Items(md.FindByEntry(&l, {fx.Entry(200), fx.Entry(201)}, false)), (std::vector<TFinItem*>{a, b}));
  Own(a, {{fx.Mary, 2}});
  EXPECT_TRUE(md.FindByEntryOwned(&l, {fx.Entry(201)}, 2, false)->Empty());
  EXPECT_EQ(Items(md.FindByEntryOwned(&l, {fx.Entry(201)}, 3, false)), (std::vector<TFinItem*>{b}));
}

// The lookups a recalculation keeps answer as the walks do after every change of the trees: the
// same script of changes runs once with a lookup scope open all along and once without, and the
// answers after each step are the same.
std::vector<std::string> KeptLookupsScript(bool Scoped) {
  PlanFixture fx;
  TEntry* root = fx.AddEntry(200, 0, 2);
  fx.AddEntry(201, 0, 2, FP_ALL, root);
  fx.AddEntry(202, 0, 2);
  fx.AddSampleItems();
  TModelData& md = *fx.Model;
  std::unique_ptr<TModelData::TLookupScope> scope;
  if (Scoped) scope = std::make_unique<TModelData::TLookupScope>(md);
  const TItemClass finItem = ItemClassRow(0), financed = ItemClassRow(25), asset = ItemClassRow(1);
  std::vector<std::string> answers;
  auto answer = [&](const std::string& Step) {
    std::string text = Step + ":";
    auto add = [&](const char* What, const TFinItemList* l) {
      text += std::string(" ") + What + "=";
      for (const TFinItem* i : *l) text += std::to_string(i->ItemID()) + ",";
    };
    TFinItemList l;
    for (bool all : {false, true}) {
      add("e201", md.FindByEntryID(&l, {201}, all));
      add("e201,100", md.FindByEntryID(&l, {201, 100}, all));
      add("e202,200", md.FindByEntryID(&l, {202, 200}, all));
      add("entry201", md.FindByEntry(&l, {fx.Entry(201)}, all));
      add("class", md.FindByClass(&l, {financed, finItem}, all));
      add("inherits", md.FindByClassInherits(&l, {finItem}, all));
      add("asset", md.FindByClassInherits(&l, {asset}, all));
    }
    text += " kinds=";
    for (const TFinItem* i : md.ItemsOfKinds({asset}, {financed})) text += std::to_string(i->ItemID()) + ",";
    answers.push_back(text);
  };
  TFinItem* a = fx.NewItem(200);
  TFinItem* c = fx.NewItem(202);
  TFinItem* d = fx.NewItem(201, c);
  fx.NewItem(201, a);
  answer("made");
  fx.NewItem(201, a);
  answer("a child added");
  d->SetParent(a);
  answer("a child moved");
  a->SetisExclude(true);
  answer("excluded");
  a->SetisExclude(false);
  md.Delete(md.IndexOf(c));
  answer("a tree deleted");
  {
    // The children lent to a holder outside the trees, then given back.
    std::unique_ptr<TFinItem> holder = ItemClassOf(icl::TOwned)->Create(a->Entry(), ++md.LastItemID, &md);
    {
      TLentChildren lent(a, holder.get());
      while (a->Children.Count() > 0) holder->AdoptChild(a->ExtractChild(a->Children.Get(0)));
      answer("children lent");
    }
    answer("children back");
  }
  answer("holder freed");
  md.Delete(md.IndexOf(fx.Financed));
  fx.NewItem(101);
  answer("a tree deleted and another made");
  return answers;
}

TEST(KeptLookups, AnswerAsTheWalksAfterEveryChangeOfTheTrees) {
  const std::vector<std::string> walked = KeptLookupsScript(false), kept = KeptLookupsScript(true);
  ASSERT_EQ(walked.size(), kept.size());
  for (std::size_t i = 0; i < walked.size(); ++i) EXPECT_EQ(kept[i], walked[i]);
}

TEST_F(Lookups, KeyedLookups) {
  TFinItem* a = Make(200);
  TFinItem* b = Make(201, a);
  TFinItem* c = Make(202);
  a->SetAccounts("+A1_HOME,-E1_X");
  b->SetAccounts("A1_OTHER");
  fx.Entry(202)->Accounts = "L1_MORT";
  fx.Entry(202)->fHint = "Mortgage";
  fx.Entry(202)->I_T = 77;
  TFinItemList l;
  EXPECT_EQ(Items(md.FindByAccount(&l, {"E1_X", "A1_OTHER"}, false)), (std::vector<TFinItem*>{a, b}));
  EXPECT_EQ(Items(md.FindByEntryAccount(&l, {"L1_MORT"}, false)), (std::vector<TFinItem*>{c}));
  EXPECT_EQ(Items(md.FindByEntryHint(&l, {"Mortgage"}, false)), (std::vector<TFinItem*>{c}));
  EXPECT_TRUE(md.FindByEntryHint(&l, {"mortgage"}, false)->Empty());
  EXPECT_EQ(Items(md.FindByEntryIT(&l, {77}, false)), (std::vector<TFinItem*>{c}));
  EXPECT_EQ(md.FindByEntryTypeID(&l, {3}, false)->Count(), 3);  // store type 2 has type ID 3

  // Single items, excluded ones included where the lookup says so.
  c->SetisExclude(true);
  b->SpecProps().SetValue("TRNSFROM", "41");
  c->SpecProps().SetValue("ExportToZOLTItemID", "900");
  auto link = std::make_unique<TUIDLink>();
  link->SetMdUid(7);
  link->SetItemUid(8);
  c->UidLinks = std::make_unique<TUIDLinkList>();
  c->UidLinks->Add(std::move(link));
  EXPECT_EQ(md.FindByEntryIDParent(201, a), b);
  EXPECT_EQ(md.FindByEntryIDParent(200, a), a);
  EXPECT_EQ(md.FindByEntryIDParent(201, nullptr), nullptr);
  EXPECT_EQ(md.FindByTransferredFromID(41), b);
  EXPECT_EQ(md.FindByExpToZOLTItemID(202, 900, nullptr), c);
  EXPECT_EQ(md.FindByExpToZOLTItemID(201, b->ItemID(), a), b);
  EXPECT_EQ(md.FindByExpToZOLTItemID(201, b->ItemID(), c), nullptr);
  EXPECT_EQ(md.FindByUidLink(8, 7), c);
  EXPECT_EQ(md.FindByUidLink(7, 8), nullptr);
}

TEST_F(Lookups, FindByIDs) {
  TFinItem* a = Make(200);
  TFinItem* b = Make(201, a);
  TFinItem* c = Make(202);
  TFinItem* d = Make(201, c);
  a->SetisExclude(true);
  TFinItemList l;
  // Entry -1: the item by ID, never an excluded one.
  EXPECT_EQ(md.FindByIDs(&l, -1, b->ItemID(), true), nullptr);
  EXPECT_EQ(md.FindByIDs(&l, -1, d->ItemID(), false), d);
  // Item -1: the entry's items into the list, no single result.
  EXPECT_EQ(md.FindByIDs(&l, 201, -1, true), nullptr);
  EXPECT_EQ(Items(&l), (std::vector<TFinItem*>{b}));
  // Both: the item ID in the trees of the entry's root entry; the item's own entry is not compared.
  EXPECT_EQ(md.FindByIDs(&l, 201, a->ItemID(), true), a);
  EXPECT_EQ(md.FindByIDs(&l, 201, b->ItemID(), false), nullptr);
  EXPECT_EQ(md.FindByIDs(&l, 201, d->ItemID(), true), nullptr);  // d sits in a tree of 202
  EXPECT_EQ(md.FindByIDs(&l, 999, d->ItemID(), true), nullptr);
}

TEST_F(Lookups, FindByClonedFromID) {
  PlanFixture other;
  other.AddEntry(200, 0, 2);
  TFinItem* src = other.NewItem(200);
  TFinItem* mine = Make(200);
  TFinItem* copy = Make(200);
  // Same item ID in both models.
  src->SetItemID(mine->ItemID());
  EXPECT_EQ(md.FindByClonedFromID(src), mine);
  // This item was copied from the other, or the other from this one.
  src->SetItemID(500);
  copy->SpecProps().SetValue("ClonedFromItemID", "500");
  EXPECT_EQ(md.FindByClonedFromID(src), copy);
  copy->SpecProps().SetValue("ClonedFromItemID", "");
  src->SpecProps().SetValue("ClonedFromItemID", std::to_string(copy->ItemID()));
  EXPECT_EQ(md.FindByClonedFromID(src), copy);
  src->SpecProps().SetValue("ClonedFromItemID", "");
  EXPECT_EQ(md.FindByClonedFromID(src), nullptr);
  EXPECT_EQ(md.FindByClonedFromID(nullptr), nullptr);
}

TEST_F(Lookups, PartyChecksSkipExcludedSubtrees) {
  TFinItem* header = Make(102);  // store type 1: owners
  Own(header, {{fx.Kid, 2}});
  TFinItem* child = Make(102, header);
  Own(child, {{fx.Mary, 4}});
  TFinItem* payItem = Make(100);  // store type 2: payers
  fx.AddPay(payItem, 2024, 100, {{fx.Paul, 100}});
  TFinItem* later = Make(102);
  Own(later, {{fx.Trust, 1}});

  EXPECT_TRUE(md.HasData(fx.Kid));
  EXPECT_TRUE(md.HasData(fx.Mary));
  EXPECT_TRUE(md.HasData(fx.Paul));
  EXPECT_TRUE(md.HasData(fx.Trust));
  EXPECT_FALSE(md.HasData(fx.Corp));
  EXPECT_TRUE(md.OwnsItems(fx.Kid));
  EXPECT_TRUE(md.OwnsItems(fx.Mary));
  EXPECT_FALSE(md.OwnsItems(fx.Paul));   // a payer, not an owner
  EXPECT_FALSE(md.OwnsItems(fx.Trust));  // a later owner only

  header->SetisExclude(true);
  EXPECT_FALSE(md.HasData(fx.Kid));
  EXPECT_FALSE(md.HasData(fx.Mary));  // the child is excluded with its parent
  EXPECT_FALSE(md.OwnsItems(fx.Mary));
  EXPECT_FALSE(md.HasData(nullptr));
}

TEST_F(Lookups, CollectUsedByIDs) {
  TFinItem* a = Make(200);
  TFinItem* b = Make(201, a);
  a->SpecProps().SetValue("USEDBY", "1200,1300:57");
  b->SpecProps().SetValue("USEDBY", "1200,0,1400:57,x,1500:");
  b->SetAccounts("RRSPPA");
  TItemClassAr classes;
  TIntrList entryIDs, itemIDs;
  md.CollectUsedByIDs(a, classes, entryIDs, itemIDs);
  EXPECT_EQ(entryIDs.AsString(), "1200");
  EXPECT_EQ(itemIDs.AsString(), "57");
  EXPECT_EQ(classes, (TItemClassAr{ItemClassOf(icl::TRRSP)}));
}

TEST_F(Lookups, ApplyUsedByRunsRetirementPlansLast) {
  const int rrspRow = Row(icl::TRRSP);
  fx.AddEntry(300, rrspRow, 2);
  std::vector<TFinItem*> log;
  TCurrentGuard<std::vector<TFinItem*>*> logGuard(Recorder::Log, &log);
  TFinItem* parent = MakeRecorder(200);
  // Plans of type LIRA, RRSP, spousal, LIRRSP, employee share plan, in tree order.
  std::vector<TFinItem*> plans;
  for (int i = 0; i < 5; ++i) plans.push_back(Make(300, parent));
  TFinItem* other = Make(202, parent);
  const TRRSPType types[] = {RRSP_LIRA, RRSP_RRSP, RRSP_SPS, RRSP_LIRRSP, RRSP_ESPP};
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(ItemAs<TRRSP>(plans[std::size_t(i)]));
    ItemAs<TRRSP>(plans[std::size_t(i)])->RRSPType = types[i];
  }
  TIntrList entryIDs, itemIDs;
  itemIDs.Add(other->ItemID());
  md.ApplyUsedByX({ItemClassOf(icl::TRRSP)}, entryIDs, itemIDs);
  // A plan's own reaction also tells its parent when it finishes: each plan shows once in a row.
  log.erase(std::unique(log.begin(), log.end()), log.end());
  EXPECT_EQ(log, (std::vector<TFinItem*>{other, plans[1], plans[2], plans[4], plans[3], plans[0]}));

  // Nothing to apply: nothing runs.
  log.clear();
  md.ApplyUsedByX({}, TIntrList(), TIntrList());
  EXPECT_TRUE(log.empty());
}

TEST_F(Lookups, ApplyUsedByFollowsDirtyTopLevelItems) {
  std::vector<TFinItem*> log;
  TCurrentGuard<std::vector<TFinItem*>*> logGuard(Recorder::Log, &log);
  TFinItem* user = MakeRecorder(202);
  TFinItem* dirty = Make(200);
  TFinItem* clean = Make(200);
  dirty->SpecProps().SetValue("USEDBY", "202");
  clean->SpecProps().SetValue("USEDBY", "200");
  dirty->fStatus.Include(isDirty);
  md.ApplyUsedBy();
  EXPECT_EQ(log, (std::vector<TFinItem*>{user}));
}

TEST_F(Lookups, RefreshNowValuesChildrenFirstAndAlwaysResets) {
  std::vector<TFinItem*> log;
  TCurrentGuard<std::vector<TFinItem*>*> logGuard(Recorder::Log, &log);
  TFinItem* top = MakeRecorder(200);
  TFinItem* child = MakeRecorder(201, top);
  TFinItem* second = MakeRecorder(202);
  md.RefreshNowValues();
  EXPECT_EQ(log, (std::vector<TFinItem*>{child, top, second}));
  EXPECT_FALSE(md.RefreshingNowValues);

  TCurrentGuard<TFinItem*> throwGuard(Recorder::ThrowOn, top);
  EXPECT_THROW(md.RefreshNowValues(), std::runtime_error);
  EXPECT_FALSE(md.RefreshingNowValues);
}

TEST_F(Lookups, CMLines) {
  TEntry* house = fx.AddEntry(400, 0, 1);
  house->I_T = 5;
  house->I_A = 12;
  house->I_B = -1;
  house->I_M = 3;
  house->CM_A_L = 1;
  TEntry* car = fx.AddEntry(401, 0, 1);
  car->I_T = 6;
  car->I_A = 1;
  car->I_B = 2;
  car->I_M = -4;
  car->CM_A_L = 1;
  car->CM_E_L = 1;
  car->Groups.Include(EGRP_VEHICLE);
  TEntry* sub = fx.AddEntry(402, 0, 1, FP_ALL, house);
  sub->I_T = 250;  // the liability view takes the parent's type
  sub->I_A = 12;
  sub->I_M = 3;
  sub->CM_A_L = 2;
  sub->CM_L_L = 2;

  // A party that is not among the participants.
  stranger.ID = 77;
  TFinItem* h = Make(400);
  Own(h, {{&stranger, 2}});
  TFinItem* hs = Make(402, h);
  TFinItem* c = Make(401);
  Own(c, {{fx.Mary, 2}});

  TModelData::TCMLines lines;
  md.FindCMEntries(lines, "A", 1, -2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Text, "0050120000030-1");
  EXPECT_EQ(lines[0].Item, h);
  EXPECT_EQ(lines[1].Text, "006001020000002");  // Mary is participant 2
  EXPECT_EQ(lines[1].Item, c);

  // A leased vehicle moves from the asset view to the expense view.
  c->SpecProps().SetValue("BuyLease", "lease");
  md.FindCMEntries(lines, "A", 1, 3);
  EXPECT_TRUE(lines.empty());
  md.FindCMEntries(lines, "E", 1, 3);
  ASSERT_EQ(lines.size(), 1u);

  // Level 2 of the asset view skips the children of level-1 entries; the liability view does not.
  md.FindCMEntries(lines, "A", 2, -2);
  EXPECT_TRUE(lines.empty());
  md.FindCMEntries(lines, "L", 2, -2);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Text, "0050120000030-1");
  EXPECT_EQ(lines[0].Item, hs);
  md.FindCMEntriesChildren(lines, h, "A", 2);  // added to the lines there are
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].Text, "2500120000030-1");
  EXPECT_EQ(lines[1].Item, hs);
}

}  // namespace
