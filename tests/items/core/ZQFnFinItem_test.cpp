/*
 * Checks the base plan item on its own: how it is built from a chart entry, indexed by the model,
 * renamed, cloned, assigned, re-parented and asked about its owners, links and display rules. Each
 * test builds a PlanFixture, takes or adds entries, has the fixture create items from them (under
 * a parent where one is given), then changes settings and reads the results back. Items, entries
 * and participants belong to one fixture's model, so the tests that cross models use a second
 * fixture and compare party pointers with that fixture's own people. Entries are mostly adjusted
 * before the item is built on them; where one is changed afterwards, the test relies on the item
 * reading its entry live.
 */
#include "items/core/ZQFnFinItem.h"

#include <gtest/gtest.h>

#include <vector>

#include "items/core/ZQFnOwned.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnTFSA.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using zqtest::PlanFixture;

TEST(FinItemCreate, FieldsAfterConstruction) {
  PlanFixture fx;
  TEntry* e = fx.Entry(100);
  e->Accounts = "A1_X,E1_Y";
  // The setting is put on the entry, not the item, and must be there before NewItem; the check on
  // "RATE" shows that the new item sees it through its own SpecProps.
  e->SpecProps.Add("RATE=3");
  TFinItem* item = fx.NewItem(e);
  EXPECT_NE(item->Pays(), nullptr);
  EXPECT_EQ(item->Name(), "Plain item");
  EXPECT_EQ(item->Accounts(), "A1_X,E1_Y");
  EXPECT_EQ(item->SpecProps().Values("RATE"), "3");
  EXPECT_EQ(item->SpecProps().FinItem, item);
  EXPECT_EQ(item->Status(), TItemStatusSet{isToDo});
  EXPECT_EQ(item->FPay, FP_ENTRY);
  EXPECT_EQ(item->UID(), 0u);
  EXPECT_EQ(item->md, fx.Model.get());
  EXPECT_EQ(item->ItemClass(), TFinItem::ClassInfo());
  EXPECT_DOUBLE_EQ(fx.Model->EntryIDsExists.GetVal(100), 1);

  // An entry whose type does not store pays: no pays list, and the pays operations do nothing.
  TFinItem* hdr = fx.NewItem(102);
  EXPECT_EQ(hdr->Pays(), nullptr);
  EXPECT_EQ(hdr->PayByYear(2024), nullptr);
  EXPECT_EQ(hdr->PayByYearEx(2024), nullptr);
  // Without a pays list, -1 stands both for "no last year" and for "not added", so callers must
  // not use either result as a year or an index.
  EXPECT_EQ(hdr->GetLastPayYear(), -1);
  EXPECT_EQ(hdr->AddPay(std::make_unique<TPay>(2024)), -1);
  hdr->ClearPays(0);
  EXPECT_EQ(hdr->EnabledPaysCount(), 0);
  EXPECT_EQ(hdr->InflApplied(), IA_No);

  // The name is the entry's name when it has no hint, the French hint while French is on.
  TEntry* bare = fx.AddEntry(300, 0, 2);
  bare->fName = "Bare";
  // This check has to come before the guard below turns French on.
  EXPECT_EQ(fx.NewItem(bare)->Name(), "Bare");
  bare->fFrenchHint = "Nu";
  TFrenchLanguageGuard fr(true);
  EXPECT_EQ(fx.NewItem(bare)->Name(), "Nu");
}

TEST(FinItemCreate, ItemWithoutEntryHasPaysAndNoSettings) {
  PlanFixture fx;
  // Create hands the item to the test and not to the model's item list. It is declared after fx,
  // so it is destroyed first, while the model it was created with still exists.
  std::unique_ptr<TFinItem> item = TFinItem::ClassInfo()->Create(nullptr, 7, fx.Model.get());
  EXPECT_NE(item->Pays(), nullptr);
  EXPECT_EQ(item->SpecProps().Count(), 0);
  EXPECT_EQ(item->Name(), "");
}

TEST(FinItemCreate, ModelIndexesFollowConstructionAndDestruction) {
  PlanFixture fx;
  TFinItem* a = fx.NewItem(100);
  // As a child of a, b is freed with it further down, although only a is deleted by name.
  TFinItem* b = fx.NewItem(100, a);
  TFinItemList* byEntry = fx.Model->GetFinItemListByEntryID(100);
  TFinItemList* byClass = fx.Model->GetFinItemListByClass(TFinItem::ClassInfo());
  ASSERT_NE(byEntry, nullptr);
  ASSERT_NE(byClass, nullptr);
  EXPECT_EQ(byEntry->Count(), 2);
  EXPECT_EQ(byEntry->Get(1), b);
  EXPECT_EQ(fx.Model->GetFinItemListByEntryID(555), nullptr);
  // The asset placeholder is indexed under its registry class.
  TFinItem* asset = fx.NewItem(103);
  ASSERT_NE(fx.Model->GetFinItemListByClass(ItemClassByName("TAsset")), nullptr);
  EXPECT_EQ(fx.Model->GetFinItemListByClass(ItemClassByName("TAsset"))->Get(0), asset);
  // Freeing an item (and its child) takes both out of the indexes, the others kept in their
  // order, whether it lies among them or after them; the lists stay.
  TFinItem* c = fx.NewItem(100);
  TFinItem* d = fx.NewItem(100);
  // The entry's list goes from a, b, c, d to c, d. From here on a and b are dangling pointers,
  // which may be compared as addresses but not followed.
  fx.Model->Delete(fx.Model->IndexOf(a));
  EXPECT_EQ(fx.Model->GetFinItemListByEntryID(100), byEntry);
  EXPECT_EQ(std::vector<TFinItem*>(byEntry->begin(), byEntry->end()), (std::vector<TFinItem*>{c, d}));
  EXPECT_EQ(byClass->IndexOf(a), -1);
  EXPECT_EQ(byClass->IndexOf(b), -1);
  // Here the removed item is the last of its list, the other position that removal has to handle.
  fx.Model->Delete(fx.Model->IndexOf(d));
  EXPECT_EQ(std::vector<TFinItem*>(byEntry->begin(), byEntry->end()), (std::vector<TFinItem*>{c}));
  // byEntry and byClass are still read after this, so clearing the model must empty the index
  // lists without freeing them.
  fx.Model->Clear();
  EXPECT_EQ(byEntry->Count(), 0);
  EXPECT_EQ(byClass->IndexOf(c), -1);
}

TEST(FinItemList, RemoveLastTakesTheLastOccurrence) {
  PlanFixture fx;
  TFinItem* x = fx.NewItem(100);
  TFinItem* y = fx.NewItem(100);
  TFinItemList l;
  for (TFinItem* i : {x, y, x}) l.Add(i);
  // The list is x, y, x, so the match at index 2 goes and the x at index 0 keeps its place. The
  // result is the index removed, or -1 when the item is not found. Removal does not free the item,
  // which is used again below.
  EXPECT_EQ(l.RemoveLast(x), 2);
  EXPECT_EQ(std::vector<TFinItem*>(l.begin(), l.end()), (std::vector<TFinItem*>{x, y}));
  EXPECT_EQ(l.RemoveLast(nullptr), -1);
  EXPECT_EQ(l.RemoveLast(x), 0);
  EXPECT_EQ(l.Count(), 1);
}

TEST(FinItemParent, SetParentMovesTheItem) {
  PlanFixture fx;
  TFinItem* p1 = fx.NewItem(100);
  TFinItem* p2 = fx.NewItem(100);
  TFinItem* c = fx.NewItem(100, p1);
  EXPECT_EQ(c->Parent(), p1);
  c->SetParent(p2);
  EXPECT_EQ(p1->Children.Count(), 0);
  ASSERT_EQ(p2->Children.Count(), 1);
  EXPECT_EQ(p2->Children.Get(0), c);
  // Extraction passes ownership to the caller. Keeping the result in a variable keeps c alive for
  // the checks that follow.
  std::unique_ptr<TFinItem> out = p2->ExtractChild(c);
  EXPECT_EQ(out.get(), c);
  EXPECT_EQ(c->Parent(), nullptr);
  EXPECT_EQ(p2->Children.Count(), 0);
}

TEST(FinItemClone, IDsAcrossModels) {
  PlanFixture fx;
  TFinItem* src = fx.NewItem(100);
  src->SetUID(4711);
  src->SetValue(12.5);
  fx.AddPay(src, 2024, 100, {{fx.Paul, 60}, {fx.Mary, 40}});
  TFinItem* child = fx.NewItem(100, src);
  child->SetValue(3);
  const std::int32_t srcID = src->ItemID();
  // Read after both src and its child exist, so the next ID handed out in this model is before +
  // 1.
  const std::int32_t before = fx.Model->LastItemID;

  // Within the same model the source's ID is taken: the clone gets a new one.
  std::unique_ptr<TFinItem> same = src->Clone(nullptr, true);
  // The clone is numbered ahead of its cloned child, hence before + 1 and not before + 2.
  EXPECT_EQ(same->ItemID(), before + 1);
  EXPECT_EQ(same->SpecProps().Values("ClonedFromItemID"), std::to_string(srcID));
  EXPECT_EQ(same->UID(), 4711u);
  EXPECT_DOUBLE_EQ(same->Value(), 12.5);
  ASSERT_EQ(same->Children.Count(), 1);
  EXPECT_DOUBLE_EQ(same->Children.Get(0)->Value(), 3);
  EXPECT_EQ(same->Children.Get(0)->Parent(), same.get());
  ASSERT_EQ(same->Pays()->Count(), 1);
  // The copied pay must point back at the clone; if it still named the source, work on the clone's
  // pays would reach the wrong item.
  EXPECT_EQ(same->Pays()->Get(0)->FinItem, same.get());
  EXPECT_EQ(same->Pays()->Get(0)->Get(0)->Party, fx.Paul);

  // Into another model without that ID: the clone keeps the ID, the counter still advances, and
  // the payers are the other model's participants of the same IDs (nil when missing).
  PlanFixture other;
  other.Model->Participants.Delete(other.Model->Participants.IndexOf(other.Mary));
  // A fixed counter makes the numbers below predictable: cloning the item and its child uses 51
  // and 52, even though the item then keeps its source's ID.
  other.Model->LastItemID = 50;
  std::unique_ptr<TFinItem> moved = src->Clone(other.Model.get(), true);
  EXPECT_EQ(moved->ItemID(), srcID);
  EXPECT_EQ(other.Model->LastItemID, 52);  // the item and its child
  EXPECT_EQ(moved->md, other.Model.get());
  // Mary's share is kept with a null party and not dropped, so code that walks the payers of a
  // moved item has to allow for null.
  ASSERT_EQ(moved->Pays()->Get(0)->Count(), 2);
  EXPECT_EQ(moved->Pays()->Get(0)->Get(0)->Party, other.Paul);
  EXPECT_EQ(moved->Pays()->Get(0)->Get(1)->Party, nullptr);
  // Without CopyIDs the clone always takes the new ID.
  EXPECT_EQ(src->Clone(other.Model.get(), false)->ItemID(), 53);
}

TEST(FinItemStatus, DefaultChildCarriesItsChangeIntoTheParent) {
  PlanFixture fx;
  TEntry* def = fx.AddEntry(-512, 0, 0, FP_ALL, fx.Entry(100));
  // The stored child further down gets the same I_T, so the only difference that matters between
  // the two is whether the entry's type keeps pays.
  def->I_T = 20;
  TFinItem* parent = fx.NewItem(100);
  TFinItem* child = fx.NewItem(def, parent);
  child->SetStatus(TItemStatusSet{isToDo, isDirty});
  // A status without isChanged writes no key at all, which differs from the "0" written once a
  // change has been recorded and then cleared.
  EXPECT_EQ(parent->SpecProps().IndexOfName("-512_CHANGED"), -1);
  child->SetStatus(TItemStatusSet{isChanged});
  EXPECT_EQ(parent->SpecProps().Values("-512_CHANGED"), "1");
  child->SetStatus(TItemStatusSet{isChanged, isDirty});
  EXPECT_EQ(parent->SpecProps().Values("-512_CHANGED"), "1");
  child->SetStatus(TItemStatusSet{});
  EXPECT_EQ(parent->SpecProps().Values("-512_CHANGED"), "0");
  // A stored child (its type keeps pays) leaves the parent alone.
  TEntry* stored = fx.AddEntry(-513, 0, 2, FP_ALL, fx.Entry(100));
  stored->I_T = 20;
  fx.NewItem(stored, parent)->SetStatus(TItemStatusSet{isChanged});
  EXPECT_EQ(parent->SpecProps().IndexOfName("-513_CHANGED"), -1);
}

TEST(FinItemName, ConfidentialAndFrenchForms) {
  PlanFixture fx;
  TEntry* car = fx.AddEntry(400, 0, 2);
  // The run of spaces and the tab are deliberate: the confidential name must come out with single
  // spaces and with "Buy" replaced, as in "Own car".
  car->fHint = "Buy   car\t";
  car->Groups.Include(EGRP_VEHICLE);
  TFinItem* item = fx.NewItem(car);
  item->FName = "My red car";
  EXPECT_EQ(item->Name(), "My red car");
  fx.Model->isKeepConfidential = true;
  struct Case {
    const char* BuyLease;
    const char* Name;
  } cases[] = {{"lease", "Lease car"}, {"LEASE", "Lease car"}, {"Buy", "Own car"}, {"", "Own car"}};
  // The setting is compared without regard to case, so "LEASE" gives "Lease car"; "Buy" and an
  // empty value both give "Own car".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.BuyLease);
    item->SpecProps().SetValue("BuyLease", c.BuyLease);
    EXPECT_EQ(item->Name(), c.Name);
  }
  // Under a living-expenses header the item keeps its own name.
  TFinItem* hdr = fx.NewItem(fx.AddEntry(-2337, 0, 2));
  TFinItem* under = fx.NewItem(fx.AddEntry(401, 0, 2), hdr);
  under->FName = "Groceries at Joe's";
  EXPECT_EQ(under->Name(), "Groceries at Joe's");
  // The owner's first name, or "Joint".
  TEntry* named = fx.AddEntry(402, 0, 2);
  named->fHint = "Salary";
  named->SpecProps.Add("AddPartyName=1");
  TFinItem* salary = fx.NewItem(named);
  // With no owners set the item counts as joint; a single owner, as below, gives that person's
  // first name.
  EXPECT_EQ(salary->Name(), "Salary (Joint)");
  salary->ItemOwners = std::make_unique<TItemOwners>();
  salary->ItemOwners->AddShare(fx.Mary, 2);
  EXPECT_EQ(salary->Name(), "Salary (Mary)");

  // French labels of a vehicle's additions child.
  fx.Model->isKeepConfidential = false;
  // Confidential mode replaces names too, so it is switched off before the French labels are
  // checked.
  TEntry* fin = fx.AddEntry(403, 25, 2);
  fin->Groups.Include(EGRP_VEHICLE);
  auto* vehicle = ItemAs<TFinanced>(fx.NewItem(fin));
  ASSERT_NE(vehicle, nullptr);
  TFinItem* adds = fx.NewItem(100, vehicle);
  // Being a child of the vehicle is not enough: the label goes to the child bound as Additions.
  // The second child below is left unbound and keeps its ordinary name.
  vehicle->Additions = adds;
  TFrenchLanguageGuard fr(true);
  EXPECT_EQ(adds->Name(), "Acheter");
  vehicle->SpecProps().SetValue("BuyLease", "Lease");
  EXPECT_EQ(adds->Name(), "Louer");
  TFinItem* other = fx.NewItem(100, vehicle);
  EXPECT_EQ(other->Name(), "Plain item");
}

TEST(FinItemLinks, ExternalItemUID) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  EXPECT_EQ(item->ExternalItemUID(), 0u);
  // A link of another type comes first, so reading or writing the item link has to search by type
  // and not take index 0.
  item->UidLinks->Add(std::make_unique<TUIDLink>(UIDLINK_Case));
  item->SetExternalItemUID(7);
  EXPECT_EQ(item->ExternalItemUID(), 7u);
  ASSERT_EQ(item->UidLinks->Count(), 2);
  EXPECT_EQ(item->UidLinks->Get(1)->LinkType, UIDLINK_Item);
  item->SetExternalItemUID(9);
  // The second call overwrites the existing item link, so the count stays at 2.
  EXPECT_EQ(item->UidLinks->Count(), 2);
  EXPECT_EQ(item->ExternalItemUID(), 9u);
}

TEST(FinItemFilters, ShowForModeAndUsingClasses) {
  PlanFixture fx;
  TFinItem* plain = fx.NewItem(100);
  EXPECT_TRUE(plain->ShowForMode(mdDetails));
  TFinItem* hidden = fx.NewItem(fx.AddEntry(-8629, 0, 2));
  EXPECT_FALSE(hidden->ShowForMode(mdData));
  TFinItem* joint = fx.NewItem(fx.AddEntry(-2334, 0, 2));
  EXPECT_FALSE(joint->ShowForMode(mdDetails));
  EXPECT_TRUE(joint->ShowForMode(mdData));
  TEntry* high = fx.AddEntry(500, 0, 2);
  high->I_T = 40;
  TFinItem* h = fx.NewItem(high);
  EXPECT_FALSE(h->ShowForMode(mdDetails));
  // The setting is added to the entry after h was built, and h still obeys it: FORCEIMAGE
  // overrides the hiding caused by the high I_T.
  high->SpecProps.Add("FORCEIMAGE=7");
  EXPECT_TRUE(h->ShowForMode(mdDetails));
  // A line of credit (row 19) is a financing item: hidden from the details.
  TFinItem* loc = fx.NewItem(fx.AddEntry(501, 19, 2));
  EXPECT_FALSE(loc->ShowForMode(mdDetails));

  // Account expressions may carry a leading star and a factor after a colon; the class is still
  // recognised from the account inside.
  plain->SetAccounts("A1_X,*TI1_GE:0.5");
  ASSERT_EQ(plain->UsedByClasses().size(), 1u);
  EXPECT_EQ(plain->UsedByClasses()[0], TRRSP::ClassInfo());
  plain->SetAccounts("TFSAPA");
  EXPECT_EQ(plain->UsedByClasses()[0], TTFSA::ClassInfo());
  plain->SetAccounts("A1_X");
  EXPECT_TRUE(plain->UsedByClasses().empty());
  // TFSAPA, which gave a class above, gives none under this product.
  PlanFixture corp(PROD_RJ);
  TFinItem* ci = corp.NewItem(100);
  ci->SetAccounts("TFSAPA");
  EXPECT_TRUE(ci->UsedByClasses().empty());
}

TEST(FinItemOwners, PartyIdAndOwnerLookup) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  TFinItem* child = fx.NewItem(100, item);
  // GetPartyId returns 0 for no owners, the party's ID for one owner and -1 for several. The child
  // has no owners of its own, so its answers come from the parent.
  EXPECT_EQ(child->GetPartyId(), 0);
  item->ItemOwners = std::make_unique<TItemOwners>();
  item->ItemOwners->AddShare(fx.Paul, 2);
  EXPECT_EQ(TFinItem::FindItemOwners(child), item->ItemOwners.get());
  EXPECT_EQ(child->GetPartyId(), 2);
  item->ItemOwners->AddShare(fx.Mary, 2);
  EXPECT_EQ(child->GetPartyId(), -1);
  item->ItemOwners->Clear();
  item->ItemOwners->AddShare(fx.Corp, 2);
  EXPECT_EQ(item->GetPartyId(), 300);
  // Without owners the default of 55 comes back unchanged. With Paul as owner the default of 40
  // lies below his age, so his age is returned.
  EXPECT_EQ(item->CalcWDStartDefValue(nullptr, 55), 55);
  TSharesList owners;
  owners.AddShare(fx.Paul, 100);
  EXPECT_EQ(item->CalcWDStartDefValue(&owners, 40), 54);  // Paul is 54 in 2024
}

TEST(FinItemAssign, CopiesFieldsAndRebindsAcrossModels) {
  PlanFixture fx, other;
  TFinItem* src = fx.NewItem(100);
  src->SetdtStart(EncodeDate(2024, 2, 1));
  src->SetdtEnd(EncodeDate(2030, 1, 1));
  src->FName = "Source";
  src->SpecProps().SetValue("X", "1");
  src->ItemOwners = std::make_unique<TItemOwners>();
  src->ItemOwners->AddShare(fx.Mary, 2);
  fx.AddPay(src, 2025, 10, {{fx.Mary, 100}});
  TFinItem* dst = other.NewItem(100);
  // This pay for 2000 must be gone afterwards: Assign replaces the target's pays and does not
  // merge them.
  fx.AddPay(dst, 2000, 1);
  dst->Assign(src);
  EXPECT_EQ(dst->FName, "Source");
  EXPECT_DOUBLE_EQ(dst->dtStart(), src->dtStart());
  EXPECT_EQ(dst->SpecProps().Values("X"), "1");
  ASSERT_EQ(dst->Pays()->Count(), 1);
  EXPECT_EQ(dst->Pays()->Get(0)->Year(), 2025);
  EXPECT_EQ(dst->Pays()->Get(0)->Get(0)->Party, other.Mary);
  ASSERT_NE(dst->ItemOwners, nullptr);
  EXPECT_EQ(dst->ItemOwners->Get(0)->Party, other.Mary);
}

TEST(FinItemHooks, EditNotificationsClimbToTheTopItem) {
  PlanFixture fx;
  TFinItem* top = fx.NewItem(100);
  TFinItem* mid = fx.NewItem(100, top);
  TFinItem* leaf = fx.NewItem(100, mid);
  leaf->NotifyEdit();  // reaches the top item, which absorbs it; nothing to observe but no loop
  EXPECT_TRUE(leaf->CanCreateChild(nullptr));
  EXPECT_FALSE(leaf->CustomDetails());
  EXPECT_FALSE(leaf->ShowCustomDetailsForYear(2024));
  // Starts at 5 to show that the call overwrites the variable with 0 and does not add to it; the
  // 70 is handed back whole.
  double used = 5;
  EXPECT_DOUBLE_EQ(leaf->SetAutoPayDown(70, 2024, fx.Paul, used), 70);
  EXPECT_DOUBLE_EQ(used, 0);
  EXPECT_EQ(leaf->GetBeneficiariesFinItem(), nullptr);
  TEntry* ben = fx.AddEntry(600, 0, 2);
  // The panel number marks the entry as the beneficiaries one, and it is set before an item is
  // built on it.
  ben->Panel = 80;
  TFinItem* b = fx.NewItem(ben, top);
  EXPECT_EQ(top->GetBeneficiariesFinItem(), b);
  EXPECT_FALSE(top->IsWillAsset());
  // Whether the top item belongs to the will follows from its beneficiaries child's entry being
  // shown in that mode, read at the time of the call.
  ben->FShow.Include(mdWill);
  EXPECT_TRUE(top->IsWillAsset());
}

TEST(FinItemContrib, ContributionSettings) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  item->SetContribPercent(2, 12.5);
  item->SetContribChecked(3, true);
  EXPECT_DOUBLE_EQ(item->ContribPercent(2), 12.5);
  EXPECT_TRUE(item->ContribChecked(3));
  EXPECT_FALSE(item->ContribChecked(2));
  // With -1 the party is taken from the item's owners, so without owners the answer is false
  // although party 3 is checked.
  EXPECT_FALSE(item->ContribChecked(-1));  // no owners
  item->ItemOwners = std::make_unique<TItemOwners>();
  item->ItemOwners->AddShare(fx.Mary, 2);
  EXPECT_TRUE(item->ContribChecked(-1));
  // Clears the percentages as well as the check marks, for whichever party they were set: 2 had
  // only a percentage, 3 only a mark.
  item->RemoveContribChecked();
  EXPECT_EQ(item->SpecProps().IndexOfName("ContribPercent2"), -1);
  EXPECT_FALSE(item->ContribChecked(3));
}

}  // namespace
