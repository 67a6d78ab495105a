// Ownership of an item: owner flags, changing owners, moving rules, ownership questions,
// exclusion, joint tenancy, the US mark and the disposition texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "tests/common/PlanFixture.h"

using namespace zq;
using zqtest::PlanFixture;

namespace {

TDateTime Day(int y, int m, int d) { return EncodeDate(y, m, d); }

// Gives the row number that AddEntry takes to make an entry of the item class behind this ID.
// CanMoveTo checks that the row it uses for the item is not negative before building on it.
int RowOf(icl::TItemClassId id) { return ItemClassIndex(ItemClassOf(id)); }

// (party ID, flag) pairs of an owner list, in list order.
std::vector<std::pair<int, int>> Flags(const TSharesList* owners) {
  // A null list gives an empty result, so comparing with an empty FlagList passes both for an item
  // without a list and for one whose list holds nobody. The flag sits in the Share field of an
  // owner list and is cut to an int here.
  std::vector<std::pair<int, int>> r;
  if (owners)
    for (int i = 0; i < owners->Count(); ++i)
      r.emplace_back(owners->Get(i)->Party->ID, int(owners->Get(i)->Share));
  return r;
}

using FlagList = std::vector<std::pair<int, int>>;

// A top-level item (entry -40, owners only) with an ownership child (entry -41, pays).
struct OwnFixture : PlanFixture {
  // The entries must exist before NewItem is called with their IDs, so the constructor adds them.
  // Entry -42 serves only as the grandchild in the exclusion test.
  OwnFixture() {
    AddEntry(-40, 0, 1);
    AddEntry(-41, 0, 2);
    AddEntry(-42, 0, 1);
  }
  // The child is both placed under the item and set as its Ownership pointer. The methods under
  // test reach the ownership pays through that pointer, so a test adds pays to item->Ownership and
  // then questions the item itself. Without a parent the item is top level.
  TFinItem* WithOwnership(TFinItem* parent = nullptr) {
    TFinItem* item = NewItem(-40, parent);
    item->Ownership = NewItem(-41, item);
    return item;
  }
};

}  // namespace

// SaveOwnership rebuilds ItemOwners from one of several sources. With nullptr it reads the pays of
// the ownership child, unless a fixed owner is set; with a list it takes the parties of that list.
// In the expected pairs Paul is 2, Mary 3, the child 4 and the corporation 300.
TEST(ItemOwnership, SaveOwnershipFlags) {
  OwnFixture fx;
  // Both principals share the first year: flag 4 each; the child joins in year 3: flag 1.
  TFinItem* joint = fx.WithOwnership();
  fx.AddPay(joint->Ownership, 2024, 0, {{fx.Paul, 50}, {fx.Mary, 50}});
  fx.AddPay(joint->Ownership, 2025, 0, {{fx.Paul, 50}, {fx.Mary, 50}});
  fx.AddPay(joint->Ownership, 2026, 0, {{fx.Paul, 40}, {fx.Mary, 40}, {fx.Kid, 20}});
  joint->SaveOwnership(nullptr);
  // The flag depends on being in the first pay and on how many share it, not on the percentages:
  // Paul and Mary drop to 40 in 2026 and still get 4.
  EXPECT_EQ(Flags(joint->ItemOwners.get()), (FlagList{{2, 4}, {3, 4}, {4, 1}}));

  // A sole first-year owner gets 2; a principal who comes later only 1.
  TFinItem* sole = fx.WithOwnership();
  fx.AddPay(sole->Ownership, 2024, 0, {{fx.Paul, 100}});
  // Mary holds all of 2030, yet gets 1, because only the owners of the first pay can get 2 or 4.
  fx.AddPay(sole->Ownership, 2030, 0, {{fx.Mary, 100}});
  sole->SaveOwnership(nullptr);
  EXPECT_EQ(Flags(sole->ItemOwners.get()), (FlagList{{2, 2}, {3, 1}}));

  // A fixed owner up the chain wins over everything else.
  TFinItem* fixed = fx.WithOwnership();
  fixed->FFixedOwner = fx.Corp;
  // Paul's pay is there to be overruled: he must not appear in the result at all, not even with
  // flag 1.
  fx.AddPay(fixed->Ownership, 2024, 0, {{fx.Paul, 100}});
  fixed->SaveOwnership(nullptr);
  EXPECT_EQ(Flags(fixed->ItemOwners.get()), (FlagList{{300, 2}}));

  // Owners handed in: 2 for one, 4 for each of several.
  TSharesList one, two;
  one.AddShare(fx.Mary, 100);
  two.AddShare(fx.Paul, 60);
  two.AddShare(fx.Mary, 40);
  TFinItem* plain = fx.NewItem(-40);
  plain->SaveOwnership(&one);
  EXPECT_EQ(Flags(plain->ItemOwners.get()), (FlagList{{3, 2}}));
  // The second call replaces the list left by the first one. The shares of 60 and 40 do not reach
  // the flags; only the number of owners counts.
  plain->SaveOwnership(&two);
  EXPECT_EQ(Flags(plain->ItemOwners.get()), (FlagList{{2, 4}, {3, 4}}));

  // Only the non-party would remain: the previous owners stay.
  TSharesList nonParty;
  nonParty.AddShare(fx.NonParty, 100);
  plain->SaveOwnership(&nonParty);
  EXPECT_EQ(Flags(plain->ItemOwners.get()), (FlagList{{2, 4}, {3, 4}}));

  // An item deeper down keeps an empty list.
  TFinItem* deep = fx.NewItem(-40, plain);
  deep->SaveOwnership(&one);
  EXPECT_EQ(Flags(deep->ItemOwners.get()), FlagList{});
}

// An item that is its own ownership (the will of the default chart: its own pays are not kept in
// the model file) takes the owners it is given, so that the plan read again knows whose it is and
// posts its children's values as the plan made did.
TEST(ItemOwnership, AnItemThatIsItsOwnOwnershipKeepsTheOwnersItIsGiven) {
  PlanFixture fx;
  // The item is made by the model itself, not by NewItem, so that its Ownership pointer is set to
  // itself and the party ID passed in becomes its first owner with flag 2.
  TFinItem* will = fx.Model->AddEntry(nullptr, -2483, fx.Mary->ID);
  ASSERT_NE(will, nullptr);
  ASSERT_EQ(will->Ownership, will);
  EXPECT_EQ(Flags(will->ItemOwners.get()), (FlagList{{3, 2}}));
  TSharesList both;
  both.AddShare(fx.Paul, 50);
  both.AddShare(fx.Mary, 50);
  // The item has no pays to read its owners from, so the list handed in must decide: two owners,
  // flag 4 each, in place of Mary alone with 2.
  will->SaveOwnership(&both);
  EXPECT_EQ(Flags(will->ItemOwners.get()), (FlagList{{2, 4}, {3, 4}}));
}

// A header's owners come from two places: first those of its children, then the parties named by
// SHOWFOR. There "-1" stands for both principals and a positive number is a party ID.
TEST(ItemOwnership, HeaderGathersChildrenAndShowFor) {
  OwnFixture fx;
  fx.RemoveBodies();
  TFinItem* header = fx.NewItem(102);
  TFinItem* asset = fx.NewItem(-40, header);
  TSharesList kid;
  kid.AddShare(fx.Kid, 100);
  header->SpecProps().SetValue("SHOWFOR", "-1");
  asset->SaveOwnership(&kid);  // the child's rebuild runs its header's
  EXPECT_EQ(Flags(asset->ItemOwners.get()), (FlagList{{4, 2}}));
  // The child comes first with the flag 2 gathered from the asset. SHOWFOR then adds Paul and
  // Mary, with 4 each because there are two of them.
  EXPECT_EQ(Flags(header->ItemOwners.get()), (FlagList{{4, 2}, {2, 4}, {3, 4}}));
  header->SpecProps().SetValue("SHOWFOR", "3");
  // The header's list is built anew, not added to: Paul disappears, and Mary, now the only party
  // from SHOWFOR, changes from 4 to 2.
  header->SaveOwnership(nullptr);
  EXPECT_EQ(Flags(header->ItemOwners.get()), (FlagList{{4, 2}, {3, 2}}));
}

// The cases mostly come in pairs that differ in one condition, so a failing name points to the
// rule that changed. A child blocks a plain item but not a class asset, and a bank account or an
// item under a business may move only in the corporate product.
TEST(ItemOwnership, CanMoveTo) {
  struct Case {
    const char* name;
    TProduct product;
    int row;
    int parentRow;  // -1 top level
    bool defaultEntry, withChild, want;
  } cases[] = {
      {"plain item", PROD_KX, 0, -1, false, false, true},
      {"plain item with a child", PROD_KX, 0, -1, false, true, false},
      {"default entry", PROD_KX, 0, -1, true, false, false},
      {"class asset", PROD_KX, RowOf(icl::TClassAsset), -1, false, true, true},
      {"full account", PROD_KX, RowOf(icl::TPortfolioX), -1, false, false, true},
      {"bank account, personal", PROD_KX, RowOf(icl::TBankAccount), -1, false, false, false},
      {"bank account, corporate", PROD_RJ, RowOf(icl::TBankAccount), -1, false, false, true},
      {"under a business, corporate", PROD_RJ, RowOf(icl::TMortgage), RowOf(icl::TBusiness), false,
       false, true},
      {"under a business, personal", PROD_KX, RowOf(icl::TMortgage), RowOf(icl::TBusiness), false,
       false, false},
      {"plain item under a header", PROD_KX, 0, RowOf(icl::TAssetHeader), false, false, false},
      {"plain item under a plain item", PROD_KX, 0, 0, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(c.row, 0);
    // Each case needs its own fixture, because the product is fixed when the plan is built and the
    // entry IDs -50 and -51 are used again every time.
    PlanFixture fx(c.product);
    TEntry* e = fx.AddEntry(-50, c.row, 2);
    // This value in I_T is what makes CanMoveTo treat the entry as a default one; the item is
    // otherwise the same as in the first case.
    if (c.defaultEntry) e->I_T = 20;
    TFinItem* parent = nullptr;
    if (c.parentRow >= 0) parent = fx.NewItem(fx.AddEntry(-51, c.parentRow, 1));
    TFinItem* item = fx.NewItem(e, parent);
    if (c.withChild) fx.NewItem(100, item);
    EXPECT_EQ(item->CanMoveTo(), c.want);
  }
}

TEST(ItemOwnership, YearsOwnedAndOwnershipQuestions) {
  OwnFixture fx;
  TFinItem* item = fx.WithOwnership();
  // OwnedByWillOrTransfer answers true only for entries in this group. The end of the test takes
  // the group away again and asks the same question about Mary.
  item->oEntry->Groups.Include(EGRP_WILLTR);
  TFinItem* own = item->Ownership;
  fx.AddPay(own, 2024, 0, {{fx.Paul, 100}});
  fx.AddPay(own, 2025, 0, {{fx.Paul, 100}});
  fx.AddPay(own, 2026, 0, {{fx.Mary, 100}});
  fx.AddPay(own, 2027, 0, {{fx.Paul, 50}, {fx.Mary, 50}});

  // The expected first year, last year and party of a run of ownership. Party -1 asks about any
  // owner and reports the first payer, Paul. A party that never owns the item gets 0, 0 and -1.
  struct Run {
    int party, from, to, pr;
  } runs[] = {{2, 2024, 2025, 2}, {3, 2026, 2027, 3}, {-1, 2024, 2027, 2}, {4, 0, 0, -1}};
  for (const Run& r : runs) {
    // The outputs start at 9, a value no case expects, so an output that GetYearsOwned leaves
    // unwritten shows up as a failure, also for the party without any years.
    std::int32_t from = 9, to = 9, pr = 9;
    // A run ends at the first pay without the party. Paul has half of 2027 again, but 2026 is
    // Mary's, so his run is 2024 to 2025. Shared years count: Mary's run is 2026 to 2027.
    own->GetYearsOwned(r.party, from, to, pr);
    EXPECT_EQ(from, r.from) << r.party;
    EXPECT_EQ(to, r.to) << r.party;
    EXPECT_EQ(pr, r.pr) << r.party;
  }

  // The question is put to the item although the pays belong to its ownership child.
  EXPECT_TRUE(item->OwnedByInYear(2026, 3));
  EXPECT_FALSE(item->OwnedByInYear(2025, 3));
  EXPECT_TRUE(item->OwnedByInYear(-1, 2));  // the first pay
  // Paul owns a share in the last pay, 2027, but a year without a pay of its own does not fall
  // back to it.
  EXPECT_FALSE(item->OwnedByInYear(2040, 2));

  EXPECT_TRUE(item->OwnedOnlyByPartyInAnyYear(3));  // 2026, a later pay
  TFinItem* firstOnly = fx.WithOwnership();
  fx.AddPay(firstOnly->Ownership, 2024, 0, {{fx.Kid, 100}});
  fx.AddPay(firstOnly->Ownership, 2025, 0, {{fx.Kid, 50}, {fx.Paul, 50}});
  EXPECT_FALSE(firstOnly->OwnedOnlyByPartyInAnyYear(4));  // 100 only in the first pay

  // Mary receives the item later, alone in 2026; Paul owns it from the start; the joint
  // ownership of 2027 follows a first year that was not joint.
  EXPECT_TRUE(item->OwnedByWillOrTransfer(3));
  EXPECT_FALSE(item->OwnedByWillOrTransfer(2));
  // Here -1 asks about joint ownership. It counts as received later because the first pay, 2024,
  // belongs to Paul alone.
  EXPECT_TRUE(item->OwnedByWillOrTransfer(-1));
  item->oEntry->Groups.Exclude(EGRP_WILLTR);
  EXPECT_FALSE(item->OwnedByWillOrTransfer(3));
}

// SetJointPayers overwrites the shares of a pay held by the two principals: the first gets Share1
// of the model and the second the rest, 100 - 70 = 30.
TEST(ItemOwnership, JointPayersTakeTheModelShare) {
  OwnFixture fx;
  fx.Model->Share1 = 70;
  TFinItem* item = fx.NewItem(-41);
  // Mary is listed first on purpose. If the order within the pay decided, she would get the 70.
  TPay* pay = fx.AddPay(item, 2024, 0, {{fx.Mary, 50}, {fx.Paul, 50}});
  item->SetJointPayers(pay);
  EXPECT_DOUBLE_EQ(pay->ShareVal(fx.Paul), 70);  // Paul comes first among the participants
  EXPECT_DOUBLE_EQ(pay->ShareVal(fx.Mary), 30);
  TPay* withKid = fx.AddPay(item, 2025, 0, {{fx.Paul, 50}, {fx.Kid, 50}});
  // A pay shared with anyone other than the second principal keeps its shares, so Paul stays at 50
  // although Share1 is 70.
  item->SetJointPayers(withKid);
  EXPECT_DOUBLE_EQ(withKid->ShareVal(fx.Paul), 50);
}

// Excluding a parent also excludes its children. A child that was already excluded gets the mark
// DounbleExclude, and including the parent again uses up that mark and leaves the child excluded.
// Without it the child's own exclusion would be lost.
TEST(ItemExclusion, ReincludingTheParentLeavesADoublyExcludedChild) {
  OwnFixture fx;
  TEntry* e = fx.AddEntry(42, 0, 1);  // a positive entry: inclusion and exclusion end the edit
  TFinItem* parent = fx.NewItem(e);
  TFinItem* before = fx.NewItem(e, parent);
  TFinItem* with = fx.NewItem(e, parent);
  before->SetisExclude(true);
  EXPECT_TRUE(before->Status().Contains(isDirty));
  EXPECT_TRUE(parent->Status().Contains(isDirty));  // the child's edit reached its parent

  // The statuses are cleared so that the dirty checks below show only what the next call touched.
  for (TFinItem* i : {parent, before, with}) i->SetStatus({});  // as after a save
  parent->SetisExclude(true);
  EXPECT_TRUE(parent->FisExclude);
  EXPECT_TRUE(with->FisExclude);
  EXPECT_EQ(before->SpecProps().Values("DounbleExclude"), "1");
  EXPECT_EQ(with->SpecProps().IndexOfName("DounbleExclude"), -1);
  EXPECT_FALSE(before->Status().Contains(isDirty));  // left as it was
  EXPECT_TRUE(with->Status().Contains(isDirty));
  EXPECT_TRUE(parent->Status().Contains(isDirty));

  for (TFinItem* i : {parent, before, with}) i->SetStatus({});
  parent->SetisExclude(false);
  EXPECT_FALSE(parent->isExclude());
  EXPECT_FALSE(with->isExclude());
  EXPECT_TRUE(before->isExclude());
  EXPECT_EQ(before->SpecProps().IndexOfName("DounbleExclude"), -1);
  EXPECT_TRUE(parent->Status().Contains(isDirty));

  // A deeper tree: every level is treated, the grandchild first.
  TFinItem* grandchild = fx.NewItem(fx.Entry(-42), with);
  for (TFinItem* i : {parent, before, with}) i->SetStatus({});
  // At this point one child is excluded by itself and the other is included. The grandchild hangs
  // under the included one, so it is reached only if the call goes on below the first level.
  parent->SetisExclude(true);
  EXPECT_TRUE(grandchild->FisExclude);
  EXPECT_TRUE(grandchild->isExclude());
}

// Some entries are excluded by the kind of plan and not by a flag set on the item. The kind is
// either a quick plan or a plan marked ConvertedFromQPost, and each applies to particular entry
// IDs. SpecialInclude "1" lifts the exclusion, except in a quick plan.
TEST(ItemExclusion, SpecialExclusion) {
  struct Case {
    const char* name;
    int entryID;
    bool quickPlan, convertedFromQPost;
    const char* specialInclude;
    bool want;
  } cases[] = {
      {"quick-plan expenses", -2025, true, false, "", true},
      {"re-included outside a quick plan", -2025, false, true, "1", false},
      {"re-inclusion ignored in a quick plan", -2025, true, false, "1", true},
      {"converted plan", -5294, false, true, "", true},
      {"converted plan, other entry", -5000, false, true, "", false},
      {"plain plan", -5293, false, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnFixture fx;
    fx.Model->isQuickPlan = c.quickPlan;
    if (c.convertedFromQPost) fx.Model->SpecProps.SetValue("ConvertedFromQPost", "1");
    TFinItem* item = fx.NewItem(fx.AddEntry(c.entryID, 0, 1));
    item->SpecProps().SetValue("SpecialInclude", c.specialInclude);
    EXPECT_EQ(item->IsSpecialExcluded(), c.want);
    // No case calls SetisExclude, so isExclude must take the special exclusion into account by
    // itself.
    EXPECT_EQ(item->isExclude(), c.want);
  }
  OwnFixture fx;
  fx.Model->SpecProps.SetValue("ConvertedFromQPost", "1");
  TFinItem* item = fx.NewItem(fx.AddEntry(-5293, 0, 1));
  EXPECT_TRUE(item->isExclude());
  // Including the item again writes SpecialInclude on the item and leaves the mark of the plan
  // alone, so other items of the plan are not affected.
  item->SetIsSpecialExcluded(false);
  EXPECT_EQ(item->SpecProps().Values("SpecialInclude"), "1");
  EXPECT_FALSE(item->isExclude());
  item->SetIsSpecialExcluded(true);
  EXPECT_TRUE(item->isExclude());
}

// The key JTWROS holds the base state, and a key with a year added changes it from that year on.
// The latest change up to the year asked for wins: 2030 finds JTWROS2026 and gives true, while
// 2025 has only the base "0".
TEST(ItemOwnership, JointTenancyByYear) {
  OwnFixture fx;  // the current year is 2024
  TFinItem* own = fx.NewItem(-41);
  fx.AddPay(own, 2024, 0, {{fx.Paul, 50}, {fx.Mary, 50}});
  own->SpecProps().SetValue("JTWROS", "0");
  own->SpecProps().SetValue("JTWROS2026", "1");
  // If this key were read, the cases 2023 and 2025 would give true.
  own->SpecProps().SetValue("JTWROS2022", "1");  // before the current year: never read
  struct Case {
    int year;
    bool want;
  } cases[] = {{-1, false}, {2023, false}, {2025, false}, {2026, true}, {2030, true}};
  for (const Case& c : cases) EXPECT_EQ(own->GetIsJTWROS(c.year), c.want) << c.year;

  own->SetIsJTWROS(2028, false);  // tenancy from 2026 ends in 2028
  EXPECT_TRUE(own->GetIsJTWROS(2027));
  EXPECT_FALSE(own->GetIsJTWROS(2028));
  // This turns the change just made for 2028 round: the key of that same year now holds "1" and
  // tenancy continues from 2026 without a break.
  own->SetIsJTWROS(2028, true);
  EXPECT_EQ(own->SpecProps().Values("JTWROS2028"), "1");
  EXPECT_TRUE(own->GetIsJTWROS(2028));
  own->SetIsJTWROS(2029, true);  // already true: nothing written
  EXPECT_EQ(own->SpecProps().IndexOfName("JTWROS2029"), -1);
  own->SetIsJTWROS(2024, true);  // the current (and first pay's) year writes the base key
  EXPECT_EQ(own->SpecProps().Values("JTWROS"), "1");
  EXPECT_TRUE(own->GetIsJTWROS(2025));
  // 256 is 0x100, so its low byte is 0 and the answer is false, although the number itself is not
  // zero.
  own->SpecProps().SetValue("JTWROS", "256");  // only the low byte counts
  EXPECT_FALSE(own->GetIsJTWROS(-1));
}

// Three links go in, two of them of the item kind. Setting a new item link removes both and
// appends the new one, which leaves 3 - 2 + 1 = 2, with the case link now first.
TEST(ItemOwnership, UidLinkReplacesEveryLinkOfItsKind) {
  OwnFixture fx;
  TFinItem* item = fx.NewItem(-40);
  for (TUIDLinkType t : {UIDLINK_Item, UIDLINK_Case, UIDLINK_Item})
    item->UidLinks->Add(std::make_unique<TUIDLink>(t));
  auto link = std::make_unique<TUIDLink>(UIDLINK_Item);
  link->SetItemUid(77);
  // The item takes ownership of the link, so the local pointer is empty after this call and must
  // not be used again.
  item->SetUidLink(std::move(link));
  ASSERT_EQ(item->UidLinks->Count(), 2);
  EXPECT_EQ(item->UidLinks->Get(0)->LinkType, UIDLINK_Case);
  EXPECT_EQ(item->ExternalItemUID(), 77u);
}

TEST(ItemOwnership, USMarkLivesOnTheOwnershipChild) {
  OwnFixture fx;
  TFinItem* item = fx.WithOwnership();
  EXPECT_FALSE(item->US());
  item->SetUS(true);
  EXPECT_EQ(item->Ownership->SpecProps().Values("US"), "1");
  EXPECT_EQ(item->SpecProps().IndexOfName("US"), -1);
  EXPECT_TRUE(item->US());
  EXPECT_FALSE(item->USReadonly());

  // Under a business the mark is read from the ownership child of the business, so the held item
  // counts as US without a key of its own and is read-only.
  TFinItem* business = fx.NewItem(fx.AddEntry(-60, RowOf(icl::TBusiness), 1));
  business->Ownership = fx.NewItem(-41, business);
  business->Ownership->SpecProps().SetValue("US", "1");
  TFinItem* held = fx.WithOwnership(business);
  EXPECT_TRUE(held->US());
  EXPECT_TRUE(held->USReadonly());
  held->SetUS(false);  // ignored under a business
  EXPECT_TRUE(held->US());
  // The ignored call must not leave a key behind on the held item's own ownership either.
  EXPECT_EQ(held->Ownership->SpecProps().IndexOfName("US"), -1);
}

// A disposition is kept as two texts: the record with eight fields split by commas, and the shares
// as party ID and percentage. In the record come type, date, value, party ID, commission, the CG
// flag, item ID and the liability flag. The date is a day number: 47665 is 1 July 2030.
TEST(ItemDispositions, RecordTextRoundTrip) {
  OwnFixture fx;
  TFinItem* item = fx.NewItem(-40);
  TBenef b;
  b.DspType = DSPSELL;
  b.SetDspDate(Day(2030, 7, 1));
  b.DspVal = 1500.5;
  b.DspParty = fx.Mary;
  b.DspComm = 2.5;
  b.DspCG = true;
  b.DspItemID = 7;
  b.AddShare(fx.Kid, 100);
  std::string sh;
  const std::string rec = item->EncodeDispX(&b, sh);
  EXPECT_EQ(rec, "1,47665,1500.5,3,2.5,1,7,0");
  EXPECT_EQ(sh, "4:100");

  TBenef back;
  item->DecodeDispX(&back, rec, sh);
  EXPECT_EQ(back.DspType, DSPSELL);
  EXPECT_EQ(back.DspDate(), Day(2030, 7, 1));
  EXPECT_DOUBLE_EQ(back.DspVal, 1500.5);
  EXPECT_EQ(back.DspParty, fx.Mary);
  EXPECT_DOUBLE_EQ(back.DspComm, 2.5);
  EXPECT_TRUE(back.DspCG);
  EXPECT_EQ(back.DspItemID, 7);
  EXPECT_FALSE(back.DSPTransferLiab);
  EXPECT_DOUBLE_EQ(back.ShareVal(fx.Kid), 100);

  // Texts that are short or unreadable and what they decode to. Each field is judged by itself: an
  // unknown type still keeps its date, and an unknown party ID still keeps the type.
  struct Bad {
    const char* dsp;
    TDspType type;
    TDateTime date;
  } bad[] = {
      {"", DSPNONE, 0},
      {"99,45000", DSPNONE, 45000},      // an unknown type
      {"2.5,x,1", DSPNONE, 0},           // a fraction is no type; unreadable numbers read 0
      {"10,45000,,9999", DSPGIVE, 45000}  // nobody has ID 9999
  };
  for (const Bad& c : bad) {
    TBenef r;
    // The party is set beforehand, so the null expected below proves that decoding clears old
    // values and does not just skip missing fields.
    r.DspParty = fx.Paul;
    item->DecodeDispX(&r, c.dsp, "");
    EXPECT_EQ(r.DspType, c.type) << c.dsp;
    EXPECT_EQ(r.DspDate(), c.date) << c.dsp;
    EXPECT_EQ(r.DspParty, nullptr) << c.dsp;
    EXPECT_EQ(r.Count(), 0) << c.dsp;
  }
  std::string none;
  EXPECT_EQ(item->EncodeDispX(nullptr, none), "");
  EXPECT_EQ(none, "");
}

// The distribution is stored under GQDISTR as the text that the record's own Encode gives. Passing
// nullptr removes the key and does not leave an empty one.
TEST(ItemDispositions, TrustDistribution) {
  OwnFixture fx;
  TFinItem* item = fx.NewItem(-40);
  TBenef b;
  b.Participant = fx.Paul;
  b.AddShare(fx.Kid, 100);
  item->EncodeDistr(&b);
  EXPECT_EQ(item->SpecProps().Values("GQDISTR"), b.Encode());
  TBenef back;
  item->DecodeDistr(&back);
  EXPECT_EQ(back.Participant, fx.Paul);
  EXPECT_DOUBLE_EQ(back.ShareVal(fx.Kid), 100);
  item->EncodeDistr(nullptr);
  EXPECT_EQ(item->SpecProps().IndexOfName("GQDISTR"), -1);
}

// Callers hand percentages: the pays keep them, the owner lists turn them into owner flags.
TEST(ItemOwnership, ChangeItemOwnersPushesSharesAndFlags) {
  OwnFixture fx;
  TFinItem* item = fx.NewItem(-41);
  item->SetdtStart(Day(2024, 1, 1));
  item->SetdtEnd(Day(2026, 12, 31));
  // The item needs an owner list of its own here: as the end of the test shows, ChangeItemOwners
  // does nothing to a top-level item without one.
  item->ItemOwners = std::make_unique<TItemOwners>();
  item->ItemOwners->AddShare(fx.Paul, 2);
  for (int y = 2024; y <= 2026; ++y) fx.AddPay(item, y, 10, {{fx.Paul, 100}});
  TFinItem* child = fx.NewItem(-41, item);
  fx.AddPay(child, 2024, 5, {{fx.Paul, 100}});

  TSharesList both;
  both.AddShare(fx.Paul, 60);
  both.AddShare(fx.Mary, 40);
  // One call reaches the item, its child and all their pays. The child had no owner list before
  // and gets one with the same flags.
  item->ChangeItemOwners(&both);
  EXPECT_EQ(Flags(item->ItemOwners.get()), (FlagList{{2, 4}, {3, 4}}));
  EXPECT_EQ(Flags(child->ItemOwners.get()), (FlagList{{2, 4}, {3, 4}}));
  for (const TFinItem* i : {item, child})
    for (const TPay* p : *i->Pays()) {
      EXPECT_DOUBLE_EQ(p->ShareVal(fx.Paul), 60) << p->Year();
      EXPECT_DOUBLE_EQ(p->ShareVal(fx.Mary), 40) << p->Year();
    }
  // With two owners there is no single party to report, so the answer is -1. After MoveTo leaves
  // Mary alone it is her ID, 3.
  EXPECT_EQ(item->GetPartyId(), -1);
  EXPECT_TRUE(item->Status().Contains(isDirty));

  TSharesList mary;
  mary.AddShare(fx.Mary, 100);
  item->MoveTo(&mary);
  EXPECT_EQ(Flags(item->ItemOwners.get()), (FlagList{{3, 2}}));
  EXPECT_DOUBLE_EQ(item->Pays()->Get(2)->ShareVal(fx.Mary), 100);
  EXPECT_EQ(item->GetPartyId(), 3);

  // An item without owners of its own and without a parent is left alone.
  TFinItem* loose = fx.NewItem(-41);
  fx.AddPay(loose, 2024, 1, {{fx.Paul, 100}});
  loose->ChangeItemOwners(&mary);
  EXPECT_DOUBLE_EQ(loose->Pays()->Get(0)->ShareVal(fx.Paul), 100);
}

// Both parents are made from the same entry and differ only in their owner. The child leaves
// Paul's parent and goes under Mary's, and a second child that is not changed must stay where it
// is.
TEST(ItemOwnership, ChangingAChildsOwnerMovesItUnderThatOwnersParent) {
  OwnFixture fx;
  TFinItem* paulsParent = fx.NewItem(-40);
  paulsParent->ItemOwners = std::make_unique<TItemOwners>();
  paulsParent->ItemOwners->AddShare(fx.Paul, 2);
  TFinItem* marysParent = fx.NewItem(-40);
  marysParent->ItemOwners = std::make_unique<TItemOwners>();
  marysParent->ItemOwners->AddShare(fx.Mary, 2);
  TFinItem* moving = fx.NewItem(-41, paulsParent);
  TFinItem* staying = fx.NewItem(-41, paulsParent);
  fx.AddPay(moving, 2024, 10, {{fx.Paul, 100}});
  // This property names the old owner, Paul, by ID, so the change rewrites it to Mary's 3.
  moving->SpecProps().SetValue("OWN", "2");
  moving->SpecProps().SetValue("OWNER", "4");  // not the old owner: left alone

  TSharesList mary;
  mary.AddShare(fx.Mary, 100);
  moving->ChangeItemOwners(&mary);
  EXPECT_EQ(moving->Parent(), marysParent);
  EXPECT_EQ(paulsParent->Children.Count(), 1);
  EXPECT_EQ(paulsParent->Children.Get(0), staying);
  EXPECT_EQ(moving->SpecProps().Values("OWN"), "3");
  EXPECT_EQ(moving->SpecProps().Values("OWNER"), "4");
  EXPECT_DOUBLE_EQ(moving->Pays()->Get(0)->ShareVal(fx.Mary), 100);
  EXPECT_EQ(Flags(moving->ItemOwners.get()), (FlagList{{3, 2}}));
  EXPECT_TRUE(marysParent->Status().Contains(isDirty));
}

TEST(ItemOwnership, ManualOwnerChangeFromAYear) {
  OwnFixture fx;
  TFinItem* item = fx.WithOwnership();
  TFinItem* own = item->Ownership;
  for (int y = 2024; y <= 2030; ++y) fx.AddPay(own, y, 0, {{fx.Paul, 100}});
  TSharesList mary;
  mary.AddShare(fx.Mary, 100);
  // The new owner takes over the pay of the given year and every later one; the pays of 2024 to
  // 2026 stay with Paul.
  own->AddManualOwners(2027, &mary);
  for (const TPay* p : *own->Pays()) {
    const bool marys = p->Year() >= 2027;
    EXPECT_DOUBLE_EQ(p->ShareVal(fx.Mary), marys ? 100 : 0) << p->Year();
    EXPECT_DOUBLE_EQ(p->ShareVal(fx.Paul), marys ? 0 : 100) << p->Year();
  }
  // A second change of the same year replaces the first.
  TSharesList kid;
  kid.AddShare(fx.Kid, 100);
  own->AddManualOwners(2027, &kid);
  EXPECT_DOUBLE_EQ(own->PayByYear(2027)->ShareVal(fx.Kid), 100);
  // A slash in this text would mean that both changes of 2027 had been kept one beside the other.
  EXPECT_EQ(own->SpecProps().Values("BenefManOwn").find('/'), std::string::npos);
}

TEST(ItemDispositions, GiftsCountInTheYearBeforeTheirDate) {
  OwnFixture fx;
  TFinItem* item = fx.NewItem(-40);
  item->SetdtStart(Day(2024, 1, 1));
  item->SetdtEnd(Day(2060, 12, 31));
  TBenef gift;
  gift.DspType = DSPGIVE;
  gift.SetDspDate(Day(2030, 7, 1));
  gift.DspParty = fx.Kid;
  // The gift is dated 1 July 2030, so DecodeDisp finds it when asked for 2029 and finds nothing
  // for 2030.
  item->EncodeDisp(&gift, 2030, 2030);
  TBenef r;
  item->DecodeDisp(&r, 2029);
  EXPECT_EQ(r.DspType, DSPGIVE);
  EXPECT_EQ(r.DspParty, fx.Kid);
  item->DecodeDisp(&r, 2030);
  EXPECT_EQ(r.DspType, DSPNONE);
  EXPECT_EQ(r.DspParty, nullptr);
  // For 2030 this finds the gift that DecodeDisp just reported as none, but for 2031 it finds
  // nothing.
  item->GetNextDispForYear(&r, 2030);
  EXPECT_EQ(r.DspType, DSPGIVE);
  item->GetNextDispForYear(&r, 2031);
  EXPECT_EQ(r.DspType, DSPNONE);

  // A sale in 2035 ends the list; a later gift added after it is dropped.
  TBenef sale;
  sale.DspType = DSPSELL;
  sale.SetDspDate(Day(2035, 3, 1));
  item->EncodeDisp(&sale, 2035, 2035);
  TBenef late;
  late.Assign(&gift);
  late.SetDspDate(Day(2040, 1, 1));
  item->EncodeDisp(&late, 2041, 2041);
  // Year -1 asks for the last record of the list. It is the sale of 2035, so the gift of 2040 was
  // not kept.
  item->DecodeDisp(&r, -1);
  EXPECT_EQ(r.DspType, DSPSELL);
  item->EncodeDisp(nullptr, 2029, 2029);  // the gift's year is the year before its date
  // The year 2000 lies before all records and gives the first one. That is now the sale, which
  // proves that the gift was removed.
  item->DecodeDisp(&r, 2000);
  EXPECT_EQ(r.DspType, DSPSELL);
  // Without a record and with -1 for both years the whole list is emptied, and the DSP key goes
  // with it.
  item->EncodeDisp(nullptr, -1, -1);
  EXPECT_EQ(item->SpecProps().IndexOfName("DSP"), -1);
}

TEST(ItemDispositions, SameDateKeepsTheOrderAdded) {
  OwnFixture fx;
  TFinItem* item = fx.NewItem(-40);
  item->SetdtEnd(Day(2060, 12, 31));
  for (double val : {1.0, 2.0, 3.0}) {
    TBenef g;
    g.DspType = DSPGIVE;
    g.SetDspDate(Day(2030, 7, 1));
    g.DspVal = val;
    // The two years name the span whose old records are replaced. No record falls in 2090, so all
    // three gifts stay; with the gift's own year each would push out the one before.
    item->EncodeDisp(&g, 2090, 2090);
  }
  TBenef earlier;
  earlier.DspType = DSPGIVE;
  earlier.SetDspDate(Day(2028, 1, 1));
  earlier.DspVal = 0;
  // Added last but dated 2028, this record must be sorted to the front. The last record is
  // therefore still the third gift, with the value 3.
  item->EncodeDisp(&earlier, 2090, 2090);
  TBenef r;
  item->DecodeDisp(&r, -1);
  EXPECT_DOUBLE_EQ(r.DspVal, 3);
  // The text keeps the order, so a fresh decoding finds the same last record.
  TFinItem* copy = fx.NewItem(-40);
  copy->SetdtEnd(Day(2060, 12, 31));
  copy->CopyDSPBenef(item);
  EXPECT_EQ(copy->SpecProps().Values("DSP"), item->SpecProps().Values("DSP"));
  copy->DecodeDisp(&r, -1);
  EXPECT_DOUBLE_EQ(r.DspVal, 3);
  copy->DecodeDisp(&r, 2000);
  EXPECT_DOUBLE_EQ(r.DspVal, 0);
}

TEST(ItemDispositions, DecodingDropsWhatLiesOutsideThePeriod) {
  OwnFixture fx;
  TEntry* keepsNone = fx.AddEntry(-43, 0, 1);
  // An entry with a DSP property of its own makes its items keep records of type 0. Items of the
  // other entry drop them when decoding.
  keepsNone->SpecProps.SetValue("DSP", "x");
  for (TEntry* e : {fx.Entry(-40), keepsNone}) {
    SCOPED_TRACE(e->EntryID);
    TFinItem* item = fx.NewItem(e);
    item->SetdtStart(Day(2024, 1, 1));
    item->SetdtEnd(Day(2029, 12, 31));
    // As dates these are 1 January 2025, noon on 1 January 2026 and 1 January 2031. The last one
    // lies beyond the item's end in 2029 and is dropped for both entries.
    item->SpecProps().SetValue("DSP", "0,45658|1,46023.5|1,47849|");  // 2025, 2025, 2030
    item->SpecProps().SetValue("DSPSh", "|4:100||");
    item->DSPBenefsToStr();  // nothing decoded yet: nothing written
    EXPECT_EQ(item->SpecProps().Values("DSP"), "0,45658|1,46023.5|1,47849|");
    item->DSPStrToBenefs();
    item->DSPBenefsToStr();
    if (e == keepsNone) {
      // Writing back fills the short records up to all eight fields with zeros.
      EXPECT_EQ(item->SpecProps().Values("DSP"), "0,45658,0,0,0,0,0,0|1,46023.5,0,0,0,0,0,0|");
      EXPECT_EQ(item->SpecProps().Values("DSPSh"), "|4:100|");
    } else {
      EXPECT_EQ(item->SpecProps().Values("DSP"), "1,46023.5,0,0,0,0,0,0|");
      // The shares are matched to the records by position. When the first record is dropped its
      // empty share part goes too, so "4:100" still belongs to the record of 46023.5.
      EXPECT_EQ(item->SpecProps().Values("DSPSh"), "4:100|");
    }
  }
}

TEST(ItemDispositions, RemovingRecords) {
  OwnFixture fx;
  TFinItem* item = fx.NewItem(-40);
  item->SetdtEnd(Day(2060, 12, 31));
  // The fourth field is the party ID. Removing party 4 takes out the first and third records in
  // one call and leaves the one of 47665, so asking a second time finds nothing to remove.
  item->SpecProps().SetValue("DSP", "10,47300,0,4|10,47665,0,3|10,48000,0,4|");
  EXPECT_TRUE(item->DeleteDSPBenefParticipant(4));
  EXPECT_FALSE(item->DeleteDSPBenefParticipant(4));
  // The limit is strict: a record dated exactly 47665 is not after that date and stays. One day
  // less, 47664, removes it.
  EXPECT_FALSE(item->DeleteDSPBenefAfterDate(47665));
  EXPECT_TRUE(item->DeleteDSPBenefAfterDate(47664));
  TBenef r;
  item->DecodeDisp(&r, -1);
  EXPECT_EQ(r.DspType, DSPNONE);
  item->ClearDSPBenefList();
  item->EncodeSpecProps();  // writes the decoded list back
  EXPECT_EQ(item->SpecProps().IndexOfName("DSP"), -1);
}
