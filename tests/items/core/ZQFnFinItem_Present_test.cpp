/*
 * Checks how a plan item presents itself: whether it shows, which ancestor's panel it uses, its
 * names and accounts, its audio clip, and the series types its panel allows. The tests build their
 * entries and items through a PlanFixture, then change an entry, a setting or a parent link and
 * read the item's answer again. Several rules depend on the product, which is passed when the
 * fixture is constructed, so such cases need a fixture of their own. The last two tests need no
 * items: they call static panel tables and compare the out parameters with the values the caller
 * put in.
 */
#include <gtest/gtest.h>

#include <set>

#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnOwned.h"
#include "items/plans/ZQFnRetPlan.h"
#include "items/plans/ZQFnRRSP.h"
#include "platform/ZQText.h"
#include "tests/common/PlanFixture.h"

namespace {

using namespace zq;
using namespace zq::literals;
using zqtest::PlanFixture;
using TSet = TFinItem::TLPSeriesTypeSet;

// The registry row of a class, for chart entries of that class.
std::int32_t RowOf(icl::TItemClassId Id) { return ItemClassIndex(ItemClassOf(Id)); }

// Writes FName directly instead of calling SetName, so naming an item during setup does not run
// the replacement in report texts that SetName brings with it.
TFinItem* Named(PlanFixture& fx, TEntry* e, const std::string& name, TFinItem* parent = nullptr) {
  TFinItem* item = fx.NewItem(e, parent);
  item->FName = name;
  return item;
}

// A registered plan made as itself (its registry row still makes a placeholder).
const TItemClassInfo kPresentRRSP{"TPresentRRSP", icl::TRRSP, &NewItem<TRRSP>, true};

TEST(ItemVisibility, SetVisibleAndQuickPlanEntries) {
  PlanFixture fx;
  TFinItem* item = fx.NewItem(100);
  fx.AddPay(item, 2024, 10);
  fx.AddPay(item, 2025, 20);
  item->SpecProps().SetValue("Visible", "0");
  EXPECT_FALSE(item->Visible(mdData));
  // Being shown is stored as the absence of the key: showing deletes the "0" line and writes no
  // "1". The two pays survive this call, whose second argument is false, and are gone after the
  // later call that hides with true.
  item->SetVisible(true, false);
  EXPECT_EQ(item->SpecProps().IndexOfName("Visible"), -1);
  EXPECT_TRUE(item->Visible(mdData));
  EXPECT_EQ(item->Pays()->Count(), 2);
  item->SetVisible(false, true);
  EXPECT_EQ(item->SpecProps().Values("Visible"), "0");
  EXPECT_FALSE(item->Visible(mdEntries));
  EXPECT_EQ(item->Pays()->Count(), 0);

  // Two entries follow the quick-plan mode, whatever their own setting says.
  TFinItem* quick = fx.NewItem(fx.AddEntry(-8726, 0, 2));
  TFinItem* full = fx.NewItem(fx.AddEntry(-5771, 0, 2));
  quick->SetVisible(false, false);
  full->SetVisible(false, false);
  // Both items store the same hidden setting, so the opposite answers come from the entry IDs and
  // the mode alone. The ordinary item is checked in each mode as well, because the switch must not
  // bring back an item hidden by its own setting.
  for (bool qp : {false, true}) {
    SCOPED_TRACE(qp);
    fx.Model->isQuickPlan = qp;
    EXPECT_EQ(quick->Visible(mdData), qp);
    EXPECT_EQ(full->Visible(mdData), !qp);
    EXPECT_FALSE(item->Visible(mdData));
  }

  // The actual-to-date graph is the entry's choice, exactly "1".
  EXPECT_FALSE(item->ShowActTdyGraph());
  // "11" begins with the accepted value, so a test of the first character or for any nonzero
  // number would wrongly pass it.
  fx.Entry(100)->SpecProps.SetValue("ShowActTdyGraph", "11");
  EXPECT_FALSE(item->ShowActTdyGraph());
  fx.Entry(100)->SpecProps.SetValue("ShowActTdyGraph", "1");
  EXPECT_TRUE(item->ShowActTdyGraph());
}

TEST(ItemVisibility, ChildCountsCopyAndReportLevels) {
  PlanFixture fx;
  TEntry* shown = fx.AddEntry(200, 0, 2);
  shown->SetShow(TFormModeSet{mdData});
  TEntry* secondary = fx.AddEntry(201, 0, 2);
  secondary->I_T = 20;
  fx.Entry(102)->I_T = 1;
  TFinItem* header = fx.NewItem(102);  // its entry stores no pays
  EXPECT_TRUE(header->CanCopyTo());
  EXPECT_FALSE(header->CanPowerBILevels());  // no pays and no secondary child
  // Three children, of which one counts as visible and one as secondary, so each counter must pick
  // by its own rule. Gaining them turns both earlier answers round: the header stops being a copy
  // target and starts to offer report levels.
  fx.NewItem(shown, header);
  fx.NewItem(secondary, header);
  fx.NewItem(100, header);
  EXPECT_EQ(header->VisibleChildrenCount(), 1);
  EXPECT_EQ(header->SecondaryChildrenCount(), 1);
  EXPECT_FALSE(header->CanCopyTo());
  EXPECT_TRUE(header->CanPowerBILevels());

  // With pays of its own an item stays a copy target even with a child under it, unlike the header
  // above.
  TFinItem* withPays = fx.NewItem(100);
  fx.NewItem(shown, withPays);
  EXPECT_TRUE(withPays->CanCopyTo());
  TEntry* own = fx.AddEntry(202, 0, 2);
  // This entry is added with the same arguments as the others here, so the hint text is what
  // refuses copying.
  own->fHint = "Ownership";
  EXPECT_FALSE(fx.NewItem(own)->CanCopyTo());

  // By product and I_T, for an item with pays.
  struct Case {
    TProduct product;
    std::int32_t it;
    bool expected;
  } cases[] = {
      {PROD_KX, 5, false}, {PROD_KX, 0, true},  {PROD_KX, 9, true},   {PROD_KX, 10, false},
      {PROD_RJ, 5, true},  {PROD_RJ, 0, false}, {PROD_GQ, 3, true},   {PROD_GQ, 12, false},
  };
  // The same I_T can give opposite answers: 5 is refused for PROD_KX but accepted for PROD_RJ, and
  // 0 the other way round. For PROD_KX the table pins the upper edge, with 9 accepted and 10
  // refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.product) << " I_T " << c.it);
    PlanFixture p(c.product);
    p.Entry(100)->I_T = c.it;
    EXPECT_EQ(p.NewItem(100)->CanPowerBILevels(), c.expected);
  }
}

// The tree is top, then mid, then three children of mid. The call returns the child it was given
// and hands back, through its last argument, the item whose panel is to be shown.
TEST(ItemPanel, ChildWithoutPanelIsShownByTheTopmostAncestor) {
  PlanFixture fx;
  TEntry* withPanel = fx.AddEntry(210, 0, 2);
  withPanel->Panel = 12;
  // The negative entry ID is what matters here: although its panel is 12, the child is treated
  // like one without a panel.
  TEntry* defaultChild = fx.AddEntry(-210, 0, 2);
  defaultChild->Panel = 12;
  TFinItem* top = fx.NewItem(withPanel);
  TFinItem* mid = fx.NewItem(withPanel, top);
  TFinItem* noPanel = fx.NewItem(100, mid);  // entry 100 has panel 0
  TFinItem* negative = fx.NewItem(defaultChild, mid);
  TFinItem* own = fx.NewItem(withPanel, mid);

  // The search goes past mid, which has panel 12 itself, and ends at top. Stopping at the nearest
  // ancestor with a panel would give mid and fail here.
  for (TFinItem* child : {noPanel, negative}) {
    TFinItem* show = nullptr;
    EXPECT_EQ(child->FindFinItemToShowPanel(child, "", show), child);
    EXPECT_EQ(show, top);
  }
  TFinItem* show = nullptr;
  EXPECT_EQ(own->FindFinItemToShowPanel(own, "", show), own);
  EXPECT_EQ(show, own);
  // Asked of an ancestor, a child with a panel of its own stops there.
  EXPECT_EQ(mid->FindFinItemToShowPanel(own, "", show), own);
  // The variable still held own from the call before, so this also proves that the call overwrites
  // it.
  EXPECT_EQ(show, mid);
}

TEST(ItemNames, CanEditName) {
  PlanFixture fx;
  struct Case {
    std::int32_t it;
    bool expected;
  } cases[] = {{0, true}, {9, true}, {10, false}, {199, false}, {200, true}, {209, true}, {210, false}};
  // One item serves every row while its entry's I_T changes underneath, so the answer must be
  // worked out from the entry at each call. The accepted values lie in two bands, 0 to 9 and 200
  // to 209, tested at their edges.
  TFinItem* item = fx.NewItem(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.it);
    fx.Entry(100)->I_T = c.it;
    EXPECT_EQ(item->CanEditName(), c.expected);
  }
  // Puts I_T back into an editable band, so that the refusal below can come only from the type's
  // ID.
  fx.Entry(100)->I_T = 1;
  fx.Type(2)->ID = 0;  // the entry type 0 is never renamed
  EXPECT_FALSE(item->CanEditName());
}

TEST(ItemNames, RenameCarriesIntoReportTextsOfTheSubtree) {
  PlanFixture fx;
  TFinItem* boat = Named(fx, fx.Entry(100), "Boat");
  // The middle item has no report text, so reaching the grandchild's text takes a walk through the
  // whole subtree and not just the direct children.
  TFinItem* child = fx.NewItem(100, boat);
  TFinItem* grandchild = fx.NewItem(100, child);
  boat->SpecProps().SetValue("RPTTXT_1", "Sell the boat, then BOAT again");
  boat->SpecProps().SetValue("NOTE", "boat");
  // The prefix must stand at the start of the key: XRPTTXT_1 merely contains it and is left alone,
  // while rpttxt_Sum below matches because case is ignored.
  boat->SpecProps().SetValue("XRPTTXT_1", "boat");
  grandchild->SpecProps().SetValue("rpttxt_Sum", "Boat costs");

  // Every occurrence is replaced whatever its case, so "boat" and "BOAT" both become "Yacht"
  // exactly as the new name is written.
  boat->SetName("Yacht");
  EXPECT_EQ(boat->FName, "Yacht");
  EXPECT_EQ(boat->SpecProps().Values("RPTTXT_1"), "Sell the Yacht, then Yacht again");
  EXPECT_EQ(boat->SpecProps().Values("NOTE"), "boat");
  EXPECT_EQ(boat->SpecProps().Values("XRPTTXT_1"), "boat");
  EXPECT_EQ(grandchild->SpecProps().Values("rpttxt_Sum"), "Yacht costs");
  EXPECT_EQ(boat->SpecProps().IndexOfName("RPTTXT_1"), 0);  // the line keeps its place

  // Names differing only in case still replace; equal names change nothing.
  boat->ReplaceRptName("Yacht", "YACHT");
  EXPECT_EQ(boat->SpecProps().Values("RPTTXT_1"), "Sell the YACHT, then YACHT again");
  grandchild->SpecProps().SetValue("RPTTXT_2", "yacht");
  // The stored text is lower-case "yacht". Had the replacement run, the match without case would
  // have turned it into "YACHT", so the unchanged text shows that equal names are skipped.
  boat->ReplaceRptName("YACHT", "YACHT");
  EXPECT_EQ(grandchild->SpecProps().Values("RPTTXT_2"), "yacht");
  // French letters compare without case too, byte for byte in the code page.
  grandchild->SpecProps().SetValue("RPTTXT_3", std::string("Le bateau ÉTÉ"_cp));
  boat->ReplaceRptName(std::string("été"_cp), "hiver");
  EXPECT_EQ(grandchild->SpecProps().Values("RPTTXT_3"), "Le bateau hiver");
  // A text that held only the name goes with it; the texts after it are still renamed.
  grandchild->SpecProps().SetValue("RPTTXT_4", "hiver");
  grandchild->SpecProps().SetValue("RPTTXT_5", "hiver sun");
  // Emptying RPTTXT_4 removes its line and moves the following lines up by one. A loop that then
  // simply stepped forward would miss RPTTXT_5, which is why that text is checked too. Only the
  // name is cut out, so the space before "sun" stays.
  grandchild->ReplaceRptName("hiver", "");
  EXPECT_EQ(grandchild->SpecProps().IndexOfName("RPTTXT_4"), -1);
  EXPECT_EQ(grandchild->SpecProps().Values("RPTTXT_5"), " sun");
  // An item without a name quotes nothing: naming it leaves the texts alone.
  TFinItem* unnamed = Named(fx, fx.Entry(100), "");
  unnamed->SpecProps().SetValue("RPTTXT_1", "abc");
  // The old name is empty, and an empty search text could match anywhere, so the replacement must
  // be skipped while the name itself is still set.
  unnamed->SetName("X");
  EXPECT_EQ(unnamed->SpecProps().Values("RPTTXT_1"), "abc");
  EXPECT_EQ(unnamed->FName, "X");
}

TEST(ItemNames, AccountViewNames) {
  PlanFixture fx;
  TEntry* portfolio = fx.AddEntry(220, RowOf(icl::TPortfolio), 2);
  TEntry* business = fx.AddEntry(221, RowOf(icl::TBusiness), 2);
  TEntry* building = fx.AddEntry(222, RowOf(icl::TBusBuild), 2);
  TEntry* vehicle = fx.AddEntry(223, 0, 2);
  // The vehicle entry uses row 0, unlike the three class entries above, so its group is what marks
  // it out.
  vehicle->Groups.Include(EGRP_VEHICLE);

  TFinItem* plain = Named(fx, fx.Entry(100), "Cash");
  TFinItem* plainChild = Named(fx, fx.Entry(100), "Interest", plain);
  TFinItem* asset = Named(fx, fx.Entry(103), "Cottage");
  TFinItem* assetChild = Named(fx, fx.Entry(100), "Repairs", asset);
  TFinItem* pf = Named(fx, portfolio, "Savings");
  TFinItem* pfChild = Named(fx, fx.Entry(100), "Fund", pf);
  TFinItem* pfGrandchild = Named(fx, fx.Entry(100), "Units", pfChild);
  TFinItem* bus = Named(fx, business, "Shop");
  TFinItem* car = Named(fx, vehicle, "Car");
  TFinItem* fuel = Named(fx, fx.Entry(100), "Fuel/oil", car);
  TFinItem* bld = Named(fx, building, "Depot");
  TFinItem* roof = Named(fx, fx.Entry(100), "Roof/walls", bld);

  // An ordinary parent adds nothing, while the special parents put their name in front in
  // NameForCM. NameForCML2 mostly gives the bare name, with two exceptions: under a vehicle it
  // keeps the prefix, and under a building it puts the word "Building" in place of the parent's
  // name. In both of these the slash gets spaces, so "Roof/walls" becomes "Building Roof / walls".
  struct Case {
    TFinItem* item;
    const char* cm;
    const char* cml2;
  } cases[] = {
      {plain, "Cash", "Cash"},
      {plainChild, "Interest", "Interest"},
      {assetChild, "Cottage - Repairs", "Repairs"},
      {pfChild, "Savings - Fund", "Fund"},
      {pfGrandchild, "Savings - Units", "Units"},  // the grandparent's form replaces the first
      {Named(fx, fx.Entry(100), "Till", bus), "Shop - Till", "Till"},
      {fuel, "Car - Fuel/oil", "Car - Fuel / oil"},
      {roof, "Depot - Roof/walls", "Building Roof / walls"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cm);
    EXPECT_EQ(c.item->NameForCM(), c.cm);
    EXPECT_EQ(c.item->NameForCML2(), c.cml2);
  }
}

TEST(ItemAccounts, EnableAndDisableAccounts) {
  PlanFixture fx;
  // Accounts match by name, ignoring the sign and the factor, so "TI_CG" finds "+TI_CG:0.5".
  // Enabling replaces the match in place with the expression as given, or appends it when absent;
  // disabling removes it, and an empty account changes nothing.
  struct Case {
    const char* accounts;
    const char* account;
    bool enable;
    const char* expected;
  } cases[] = {
      {"A1,+TI_CG:0.5,B2", "TI_CG", true, "A1,TI_CG,B2"},
      {"A1,+TI_CG:0.5,B2", "TI_CG", false, "A1,B2"},
      {"A1,+TI_CG:0.5,B2", "*TI_CG:2", true, "A1,*TI_CG:2,B2"},
      {"", "TI_CG", true, "TI_CG"},
      {"A1", "-B2:3", true, "A1,-B2:3"},
      {"A1,B2", "C3", false, "A1,B2"},
      {"TI_CG", "TI_CG", false, ""},
      // The 50 % forms of the capital-gains accounts go with them.
      {"A1,TI_CG50,TI_CG", "TI_CG", false, "A1"},
      {"TI_CGL,X,TI_CGL50", "TI_CGL", false, "X"},
      {"TI_CGD50,TI_CGD", "TI_CGD", false, ""},
      {"+TI_CG,TI_CG50", "+TI_CG", false, "TI_CG50"},  // only the plain account name does
      {"A1,B2", "", true, "A1,B2"},
  };
  TFinItem* item = fx.NewItem(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.accounts << " " << c.account << " " << c.enable);
    // The item is shared by all rows, so the list is set afresh before each one.
    item->SetAccounts(c.accounts);
    item->EnableAccount(c.account, c.enable);
    EXPECT_EQ(item->Accounts(), c.expected);
  }

  // Enabling from the entry restores the entry's own expression of the account.
  fx.Entry(100)->Accounts = "A1,*TI_CG:0.5";
  item->SetAccounts("A1");
  item->EnableEntryAccount("TI_CG", true);
  EXPECT_EQ(item->Accounts(), "A1,*TI_CG:0.5");
  // The entry does not list Z9, so there is no expression to restore and the name is added as
  // passed.
  item->EnableEntryAccount("Z9", true);
  EXPECT_EQ(item->Accounts(), "A1,*TI_CG:0.5,Z9");
  item->EnableEntryAccount("TI_CG", false);
  EXPECT_EQ(item->Accounts(), "A1,Z9");
}

TEST(ItemAccounts, ChildWithAccountAndPrimaryAccounts) {
  PlanFixture fx;
  TFinItem* parent = fx.NewItem(100);
  TFinItem* first = fx.NewItem(100, parent);
  TFinItem* last = fx.NewItem(100, parent);
  first->SetAccounts("A1_BA,TI_INT");
  last->SetAccounts("+TI_INT:2");
  // This later child lacks TI_INT, so the search below must return the last child that matches,
  // not simply the last child. The "A1_" search finds "A1_BA", so part of an account name is
  // enough.
  fx.NewItem(100, parent)->SetAccounts("E1");
  EXPECT_EQ(parent->FindChildWithAccount("TI_INT"), last);
  EXPECT_EQ(parent->FindChildWithAccount("A1_"), first);
  EXPECT_EQ(parent->FindChildWithAccount("ZZ"), nullptr);
  EXPECT_EQ(parent->FindChildWithAccount(""), nullptr);

  struct Case {
    TProduct product;
    std::int32_t entryID;
    bool expected;
  } cases[] = {
      {PROD_KX, 948, true},  {PROD_KX, 6213, true},  {PROD_KX, 6242, false},
      {PROD_RJ, 6213, true}, {PROD_GQ, 948, true},   {PROD_GQ, 6242, true},
      {PROD_GQ, 6213, false}, {PROD_KX, 2232, false},
  };
  // The list of primary entries differs by product: 6213 counts for PROD_KX and PROD_RJ but not
  // for PROD_GQ, and 6242 counts for PROD_GQ but not for PROD_KX.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.product) << " " << c.entryID);
    PlanFixture p(c.product);
    EXPECT_EQ(p.NewItem(p.AddEntry(c.entryID, 0, 2))->IsPrimaryAccount(), c.expected);
  }
}

// Gives each test a fresh plan and entries whose clip name carries their own ID, so an expected
// text shows which entry answered, for example "Entry231.mp3" for entry 231.
class ItemAudioHelp : public testing::Test {
protected:
  TEntry* Clip(std::int32_t EntryID, std::int32_t Row) {
    TEntry* e = fx.AddEntry(EntryID, Row, 2);
    e->AudioHelp = "Entry" + std::to_string(EntryID) + ".mp3";
    return e;
  }
  PlanFixture fx;
};

TEST_F(ItemAudioHelp, SpousalPlanContributions) {
  // Created through the local class row, because an item made from the registry would be a
  // placeholder and the cast to TRRSP would not yield a plan with the fields set below.
  auto* plan = ItemAs<TRRSP>(fx.Model->Add(kPresentRRSP.Create(Clip(230, 0), 90, fx.Model.get())));
  ASSERT_NE(plan, nullptr);
  TFinItem* yourCon = fx.NewItem(Clip(231, 0), plan);
  TFinItem* yourConD = fx.NewItem(Clip(232, 0), plan);
  TFinItem* other = fx.NewItem(Clip(233, 0), plan);
  // The three children are built alike, so the plan's two pointers are what single out the
  // contributions; the third child keeps its own clip after the plan turns spousal.
  plan->YourCon = yourCon;
  plan->YourConD = yourConD;
  EXPECT_EQ(yourCon->AudioHelp(), "Entry231.mp3");  // an ordinary plan
  plan->RRSPType = RRSP_SPS;
  EXPECT_EQ(yourCon->AudioHelp(), TFinItem::kAudioHelpSpousalPlan);
  EXPECT_EQ(yourConD->AudioHelp(), TFinItem::kAudioHelpSpousalPlan);
  EXPECT_EQ(other->AudioHelp(), "Entry233.mp3");
  EXPECT_EQ(plan->AudioHelp(), "Entry230.mp3");
}

TEST_F(ItemAudioHelp, LeasedAssetsAndBoughtClassAssets) {
  TFinItem* asset = fx.NewItem(Clip(240, RowOf(icl::TAsset)));
  EXPECT_EQ(asset->AudioHelp(), "Entry240.mp3");
  // The lease value is matched without regard to case, as "lease" here and "LEASE" further down
  // both silence the clip, unlike the exact match needed for "Buy".
  asset->SpecProps().SetValue("BuyLease", "lease");
  EXPECT_EQ(asset->AudioHelp(), "");

  TFinItem* classAsset = fx.NewItem(Clip(241, RowOf(icl::TClassAsset)));
  // The purchase is recognised by its entry ID, while the choice is read from the parent's
  // settings. Its sibling under the same parent keeps its own clip.
  TFinItem* purchase = fx.NewItem(Clip(-1979, 0), classAsset);
  TFinItem* otherChild = fx.NewItem(Clip(242, 0), classAsset);
  EXPECT_EQ(purchase->AudioHelp(), "Entry-1979.mp3");
  classAsset->SpecProps().SetValue("BuyLease", "buy");  // the match is exact
  EXPECT_EQ(purchase->AudioHelp(), "Entry-1979.mp3");
  classAsset->SpecProps().SetValue("BuyLease", "Buy");
  EXPECT_EQ(purchase->AudioHelp(), TFinItem::kAudioHelpClassAssetBuy);
  EXPECT_EQ(otherChild->AudioHelp(), "Entry242.mp3");
  // A leased class asset offers no clip of its own.
  classAsset->SpecProps().SetValue("BuyLease", "LEASE");
  EXPECT_EQ(classAsset->AudioHelp(), "");
}

TEST_F(ItemAudioHelp, BequestEntriesStopBeforeTheOtherRules) {
  // Under a parent that records no donation choice, a bequest entry keeps its clip, even when
  // it is itself a leased asset.
  TFinItem* parent = fx.NewItem(100);
  TFinItem* bequest = fx.NewItem(Clip(-1742, RowOf(icl::TAsset)), parent);
  // On an ordinary asset entry this setting gives an empty clip, so keeping the clip shows that
  // the bequest rule ends the search first.
  bequest->SpecProps().SetValue("BuyLease", "Lease");
  EXPECT_EQ(bequest->AudioHelp(), "Entry-1742.mp3");
}

TEST(ItemAudioHelpProducts, OnlyThePersonalProductRefines) {
  // The same asset class and lease setting silence the clip in the fixture's default product, so
  // the product alone makes the difference here.
  PlanFixture fx(PROD_RJ);
  TEntry* e = fx.AddEntry(240, RowOf(icl::TAsset), 2);
  e->AudioHelp = "Asset.mp3";
  TFinItem* asset = fx.NewItem(e);
  asset->SpecProps().SetValue("BuyLease", "LEASE");
  EXPECT_EQ(asset->AudioHelp(), "Asset.mp3");
}

TEST(ItemSeriesEntry, TypeRangeSetRows) {
  const TSet O{TFinItem::stOccasional};
  const TSet RI{TFinItem::stRepeated, TFinItem::stInterpolated};
  const TSet R{TFinItem::stRepeated};
  constexpr int kKept = -99;  // the MinY the caller had
  struct Case {
    int panel;
    TGraphPayType type;
    bool canChange;
    TSet set;
    int minY;
    bool repeatable;
  } cases[] = {
      {4, GRAPH_Rate, false, RI, kKept, false},       {248, GRAPH_Rate, false, RI, kKept, false},
      {5, GRAPH_DivRate, false, RI, 0, false},        {177, GRAPH_DivRate, false, O, 0, true},
      {6, GRAPH_Expence, true, RI, 0, false},         {7, GRAPH_Expence, true, O, 0, true},
      {250, GRAPH_Expence, true, O, 0, true},         {51, GRAPH_Expence, false, RI, 0, false},
      {36, GRAPH_Expence, false, O, 0, true},         {8, GRAPH_Income, true, RI, 0, false},
      {256, GRAPH_Income, true, RI, 0, false},        {9, GRAPH_Income, true, O, 0, true},
      {243, GRAPH_Income, true, RI, kKept, false},    {28, GRAPH_Income, false, RI, 0, false},
      {54, GRAPH_Income, false, O, 0, true},          {32, GRAPH_InsVal, false, RI, 0, false},
      {99, GRAPH_Rate1, true, R, kKept, false},       {167, GRAPH_Value, true, R, kKept, false},
  };
  for (const Case& c : cases) {
    // The flags start as the opposite of what is expected, so a row that failed to write them
    // would be caught. MinY starts at -99, which tells the rows that set it to 0 from those that
    // leave it alone. In these rows Repeatable is true exactly where the set holds only
    // stOccasional.
    SCOPED_TRACE(c.panel);
    TGraphPayType type = GRAPH_Value;
    bool canChange = !c.canChange;
    TSet set;
    int minY = kKept;
    bool repeatable = !c.repeatable;
    TFinItem::TypeRangeSet(c.panel, type, canChange, set, minY, repeatable);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(canChange, c.canChange);
    EXPECT_EQ(set, c.set);
    EXPECT_EQ(minY, c.minY);
    EXPECT_EQ(repeatable, c.repeatable);
  }

  // A panel outside the table sets only Repeatable, from the incoming set.
  for (const TSet& incoming : {O, RI}) {
    TGraphPayType type = GRAPH_InsVal;
    bool canChange = true;
    TSet set = incoming;
    int minY = 3;
    // Again starts from the wrong answer: false for the occasional set, which must end as true,
    // and true for the other, which must end as false.
    bool repeatable = incoming != O;
    TFinItem::TypeRangeSet(1, type, canChange, set, minY, repeatable);
    EXPECT_EQ(type, GRAPH_InsVal);
    EXPECT_TRUE(canChange);
    EXPECT_EQ(set, incoming);
    EXPECT_EQ(minY, 3);
    EXPECT_EQ(repeatable, incoming == O);
  }
}

TEST(ItemSeriesEntry, ShortTableAgreesWithTheFullOne) {
  // The short table names the series types of every panel of the full one except these, and
  // gives each the same types.
  const std::set<int> onlyInFull{36, 110, 147, 177, 180, 182, 194, 256};
  // Marks a set that no table has written: if it is still there after a call, the panel has no row
  // in that table.
  const TSet sentinel = TSet::FromBits(0x80);
  int shortRows = 0;
  for (int panel = 0; panel <= 300; ++panel) {
    SCOPED_TRACE(panel);
    TSet full = sentinel;
    TGraphPayType type = GRAPH_Income;
    bool canChange = false, repeatable = false;
    int minY = 0;
    TFinItem::TypeRangeSet(panel, type, canChange, full, minY, repeatable);
    TSet brief = sentinel;
    TFinItem::GetSeriesTypeSet(panel, brief);
    if (onlyInFull.count(panel)) {
      EXPECT_NE(full, sentinel);
      EXPECT_EQ(brief, sentinel);
    } else {
      EXPECT_EQ(brief, full);
    }
    if (brief != sentinel) ++shortRows;
  }
  // Two untouched sets are equal as well, so the comparison alone would pass with an empty short
  // table. The count of 74 rules that out and, with the eight panels listed above, means the full
  // table sets types for 82 panels from 0 to 300.
  EXPECT_EQ(shortRows, 40 + 31 + 3);
}

}  // namespace
