/*
 * Exercises a chart of entries and accounts from its file to the numbers drawn from it: loading,
 * lookup, colours, French texts and account expressions. Tests that need a file write it first,
 * build a TEntries on its path and then call Load, which also reads the French texts beside it and
 * the colours stored in the registry. Account expressions are kept as text in the entries and
 * decoded on demand, largely through static functions that need no chart. Loading touches
 * process-wide state (the language flag, the shared French tables, the registry), and CurEntries
 * can redirect a load, so each fixture test runs between two resets.
 */
#include "foundation/ZQFnEntries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_Attitudes.h"
#include "platform/ZQRegistry.h"
#include "platform/ZQText.h"
#include "tests/common/ChartFixture.h"
#include "tests/common/TestUtil.h"

using namespace zq;
using namespace zq::literals;
using zqtest::ChartSpec;

namespace {

// A function rather than a constant, so ProdConsts is read when a test asks for the key and not
// during static initialisation, whose order across source files C++ leaves open.
std::string kColorSet() { return ProdConsts[PROD_KX].REGROOT + "\\ColorSet"; }

// Every test starts from the start-up state of the unit's shared state and leaves it so.
class EntriesTest : public ::testing::Test {
protected:
  // The language flag is saved apart from Reset because Reset does not set it, while a load may: a
  // PROD_KX chart without a French file turns French off. TearDown therefore puts the saved value
  // back after resetting the rest.
  void SetUp() override {
    fSavedFrench = IsFrenchLanguage;
    Reset();
  }
  void TearDown() override {
    Reset();
    IsFrenchLanguage = fSavedFrench;
  }
  static void Reset() {
    CurEntries = nullptr;
    QuickPlanOn = false;
    InitLifeValues();  // built-in texts with empty French columns
    // Loading leaves FrenchAllocNames sorted, so emptying a list is not enough: the sorted flag
    // must go too, or the next test would start with a list that reorders what is added to it.
    for (TStringList* l : {FrenchNameList.get(), FrenchAllocNames.get(), FrenchSpecProps.get(),
                           FrenchSpareList.get(), FrenchSpareSortedList.get()}) {
      l->Clear();
      l->SetSorted(false);
    }
    TRegistry reg;
    // Removing the whole key drops the stored colours and the "DefFor" mark together. With the
    // mark left behind, the colour migration would not run in a later test, and leftover colours
    // would override the fixture's defaults.
    reg.DeleteKey(kColorSet());
  }
  std::string Dir() const { return fDir.Str(); }

  // GoogleTest builds a new fixture object for each test, so each one works with its own directory
  // object and the fixed names such as Entries.dat and French.dat do not meet between tests.
  zqtest::TempDir fDir;
  bool fSavedFrench = true;
};

// Takes the roots in list order without sorting, so a comparison also proves that the roots of the
// second forest come after those of the first.
std::vector<std::int32_t> RootIDs(const TEntries& c) {
  std::vector<std::int32_t> r;
  for (int i = 0; i < c.lEntries.Count(); ++i) r.push_back(c.lEntries[i]->EntryID);
  return r;
}

// The group is the object attached to its ID in the string list, hence the cast. An unknown ID
// gives null. The result is const, so tests that change a colour cast that away or fetch the
// object from the list themselves.
const TAccGroup* Group(const TEntries& c, const std::string& id) {
  const int i = c.lAccGroups.IndexOf(id);
  return i < 0 ? nullptr : static_cast<const TAccGroup*>(c.lAccGroups.Objects(i));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Entries and accounts

TEST_F(EntriesTest, EntryCodesAndDerivedModes) {
  // The values sit on both sides of each switch: 9 and 10, 200 and 201, 210 and 211. Both 10 and
  // 200 count as default, 201 and 210 do not, and 211 does again, so an off-by-one in a bound
  // shows up.
  struct Case {
    std::int32_t it;
    bool isDefault;
  } cases[] = {{9, false}, {10, true}, {200, true}, {201, false}, {210, false}, {211, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.it);
    TEntry e;
    e.I_T = c.it;
    EXPECT_EQ(e.IsDefault(), c.isDefault);
  }

  auto chart = zqtest::LoadFixtureChart(Dir());
  // 11 has I_T 250 under 10 (I_T 10); a root with I_T 250 keeps it.
  EXPECT_EQ(chart->GetEntryByID(11)->GetIT(), 10);
  TEntry root;
  root.I_T = 250;
  EXPECT_EQ(root.GetIT(), 250);
  // Level counts the ancestors: 14 lies under 13, which lies under 10, giving 2, and a root gives
  // 0. ParentOf follows the same chain over more than one step and also holds for an entry and
  // itself, so callers cannot use it as a strict "above" test.
  EXPECT_EQ(chart->GetEntryByID(14)->Level(), 2);
  EXPECT_EQ(chart->GetEntryByID(10)->Level(), 0);
  EXPECT_TRUE(chart->GetEntryByID(10)->ParentOf(chart->GetEntryByID(14)));
  EXPECT_TRUE(chart->GetEntryByID(14)->ParentOf(chart->GetEntryByID(14)));
  EXPECT_FALSE(chart->GetEntryByID(14)->ParentOf(chart->GetEntryByID(13)));
  EXPECT_FALSE(chart->GetEntryByID(20)->ParentOf(chart->GetEntryByID(14)));

  // Show derives extra modes from the stored ones and returns them as a new set. Here mdEntries
  // brings in mdRealTime and mdStrategyEntryPanelShow. FShow must stay untouched, since it is the
  // value read from the file.
  TEntry e;
  e.FShow = TFormModeSet{mdEntries};
  const TFormModeSet s = e.Show();
  EXPECT_EQ(s, (TFormModeSet{mdEntries, mdRealTime, mdStrategyEntryPanelShow}));
  e.FShow = TFormModeSet{mdFinEntries, mdWill};
  EXPECT_EQ(e.Show(), (TFormModeSet{mdFinEntries, mdSolutions1, mdWill, mdRealTimeWill}));
  EXPECT_EQ(e.FShow, (TFormModeSet{mdFinEntries, mdWill}));  // as stored
}

TEST_F(EntriesTest, GetEntryByIdFindsEveryStoredIdentifierOnly) {
  // The sizes run from a single entry over small odd and even counts to 1000. For each, the first,
  // last and inner positions are looked up, so a search that mishandles an edge of its range fails
  // at some size.
  for (int n : {1, 4, 5, 6, 11, 1000}) {
    SCOPED_TRACE(n);
    TEntries chart(PROD_KX, Dir() + "/none.dat");
    // The entries belong to this vector, while the chart's index gets bare pointers to them. They
    // are added in ascending order of ID, the order in which a loaded chart keeps its index.
    std::vector<std::unique_ptr<TEntry>> store;
    for (int i = 0; i < n; ++i) {
      store.push_back(std::make_unique<TEntry>());
      store.back()->EntryID = 10 * (i + 1);
      chart.lEntriesByID.push_back(store.back().get());
    }
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(chart.GetEntryByID(10 * (i + 1)), store[i].get()) << i;
      // With IDs 10, 20, 30 the probes are 15, 25 and 35, so they fall into each gap and finally
      // past the last entry. The checks for 0 and -7 cover the side below the first one.
      EXPECT_EQ(chart.GetEntryByID(10 * (i + 1) + 5), nullptr);
    }
    EXPECT_EQ(chart.GetEntryByID(0), nullptr);
    EXPECT_EQ(chart.GetEntryByID(-7), nullptr);
    // The store is declared after the chart and so is destroyed before it. Emptying the index here
    // keeps the chart from holding pointers to freed entries while its own destructor runs.
    chart.lEntriesByID.clear();
  }
  TEntries empty(PROD_KX, Dir() + "/none.dat");
  EXPECT_EQ(empty.GetEntryByID(1), nullptr);
}

TEST_F(EntriesTest, NamesFollowTheLanguageAndQuickPlan) {
  TEntry e;
  e.fName = "House";
  e.fHint = "Where you live";
  IsFrenchLanguage = true;
  EXPECT_EQ(e.Name(), "House");  // no French name yet
  e.fFrenchName = "Maison";
  EXPECT_EQ(e.Name(), "Maison");
  EXPECT_EQ(e.Hint(), "Where you live");
  IsFrenchLanguage = false;
  EXPECT_EQ(e.Name(), "House");

  // The quick-plan text stands in for both names of E1_PT, even when a French name is present.
  // With French on as well, the French name wins over it, so the order is French first, then the
  // quick-plan text, then the stored name.
  TAcc a;
  a.ID = "E1_PT";
  a.FName = "Open portfolio";
  a.FName1 = "Open portfolio full";
  EXPECT_EQ(a.Name(), "Open portfolio");
  QuickPlanOn = true;
  EXPECT_EQ(a.Name(), "Open Port. Additional Savings Target");
  EXPECT_EQ(a.Name1(), "Open Port. Additional Savings Target");
  a.FFrenchName = "Portefeuille";
  EXPECT_EQ(a.Name(), "Open Port. Additional Savings Target");
  IsFrenchLanguage = true;
  EXPECT_EQ(a.Name(), "Portefeuille");

  // The line-break form puts blanks around the first slash and leaves later ones alone:
  // "Other/Assets/X" becomes "Other / Assets/X". It applies to A1_OA and FA1_OA but not to A1_HM.
  // I1_PP gets a fixed text whatever name it holds and whatever the flag says.
  struct MsCase {
    std::string id, name;
    bool addLine;
    std::string expected;
  } ms[] = {
      {"A1_OA", "Other/Assets/X", true, "Other / Assets/X"},
      {"A1_OA", "Other/Assets", false, "Other/Assets"},
      {"FA1_OA", "A/B", true, "A / B"},
      {"I1_PP", "Personal", false, "Pers. Prop. Sales"},
      {"I1_PP", "Personal", true, "Pers. Prop. Sales"},
      {"A1_HM", "Home/x", true, "Home/x"},
  };
  IsFrenchLanguage = false;
  for (const auto& c : ms) {
    SCOPED_TRACE(c.id + " " + c.name);
    TAcc m;
    m.ID = c.id;
    m.FName = c.name;
    EXPECT_EQ(m.GetMSName(c.addLine), c.expected);
  }
}

TEST_F(EntriesTest, AccountColoursAndGroups) {
  // A text is read as a colour name or as a decimal number, so "clRed" and "255" give the same
  // value, red being the low byte. Empty text and "blue" fall back to the caller's 77, but an
  // unknown name that starts with "cl" gives kColorNone instead of the fallback.
  struct Case {
    std::string color;
    TColor expected;
  } cases[] = {{"clRed", 0x0000FF}, {"255", 255}, {"", 77}, {"blue", 77}, {"clNoSuchColour", kColorNone}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.color);
    TAcc a;
    a.Color = c.color;
    EXPECT_EQ(a.GetColor(77), c.expected);
    // The constructor puts 1234 into both Color and DefColor. While the two agree, the group
    // counts as unchanged and the account's own colour is used. Setting Color to 999 makes them
    // differ, and from then on the group overrides the account.
    TAccGroup g("G", "Group", 1234);
    a.AccGroup = &g;
    EXPECT_EQ(a.GetColor(77), c.expected);  // group unchanged
    g.Color = 999;
    EXPECT_EQ(a.GetColor(77), 999);  // the user changed the group's colour
  }

  TAcc src;
  src.ID = "X_1";
  src.FName = "n";
  src.FName1 = "n1";
  src.FFrenchName = "fr";
  src.Order = "5";
  src.Props = "G,p";
  src.Multi = "m";
  TAccGroup sg("G", "G", 1);
  src.AccGroup = &sg;
  // A clone takes over the texts but not the group link, so AccGroup is null until the copy is
  // given a group. Order, Props and the French name are compared one by one in addition to the
  // AsString comparison.
  auto copy = src.Clone();
  EXPECT_EQ(copy->AsString(), src.AsString());
  EXPECT_EQ(copy->Order, "5");
  EXPECT_EQ(copy->Props, "G,p");
  EXPECT_EQ(copy->FFrenchName, "fr");
  EXPECT_EQ(copy->AccGroup, nullptr);

  // Certain group IDs carry a fixed name that replaces the one passed in, so "IN" is "Insurance"
  // whatever the account is called. An ID without a fixed name, such as "ZZ", keeps the given
  // text.
  EXPECT_EQ(TAccGroup("IN", "whatever", 5).Name, "Insurance");
  EXPECT_EQ(TAccGroup("LXX", "x", 5).Name, "Other Liabilities");
  EXPECT_EQ(TAccGroup("FM", "x", 5).Name, "Family");
  EXPECT_EQ(TAccGroup("IXX", "x", 5).Name, "Other Income");
  TAccGroup g("ZZ", "Mine", 5);
  EXPECT_EQ(g.Name, "Mine");
  EXPECT_EQ(g.Color, 5);
  EXPECT_EQ(g.DefColor, 5);

  auto chart = zqtest::LoadFixtureChart(Dir());
  EXPECT_EQ(chart->GetAccColor("A1_HM", 7), 0x0000FF);
  // No group of its own: the parent's colour; the parent A1 has neither colour nor group.
  EXPECT_EQ(chart->GetAccColor("A1_RRSP_XX", 7), 16711680);
  EXPECT_EQ(chart->GetAccColor("A1_OA", 7), 7);
  EXPECT_EQ(chart->GetAccColor("NOPE", 7), 7);
  // A changed group colour wins.
  const_cast<TAccGroup*>(Group(*chart, "RRSP"))->Color = 42;
  EXPECT_EQ(chart->GetAccColor("A1_RRSP_XX", 7), 42);
  EXPECT_EQ(chart->GetAccColor("A1_RRSP_SP", 7), 42);

  // The static lookup has no chart argument and goes through CurEntries. With no current chart, or
  // with an unknown account, it returns the caller's fallback, here 3.
  EXPECT_EQ(TAcc::GetColorByAccID("A1_VH", 3), 3);  // no current chart
  CurEntries = chart.get();
  EXPECT_EQ(TAcc::GetColorByAccID("A1_VH", 3), 255);
  EXPECT_EQ(TAcc::GetColorByAccID("NOPE", 3), 3);
  chart.reset();
  EXPECT_EQ(CurEntries, nullptr);  // a chart that goes stops being current
}

TEST_F(EntriesTest, EntryValuesAndComplexExport) {
  TEntry e12;
  e12.EntryID = 12;
  TEntryVals vals;
  // The text "112,120" contains the characters 12 but not the entry 12, so the match has to
  // compare whole items of the list. ID 1 occurs inside several numbers and still must find
  // nothing.
  auto v1 = std::make_unique<TEntryVal>();
  v1->Entries = "112,120";
  auto v2 = std::make_unique<TEntryVal>();
  v2->Entries = "3,12,40";
  // The plain pointer is taken before the move, because afterwards v2 is empty and the list owns
  // the object. It serves to check identity, not just equal contents.
  TEntryVal* second = v2.get();
  vals.Add(std::move(v1));
  vals.Add(std::move(v2));
  EXPECT_EQ(vals.FindByEntry(&e12), second);
  e12.EntryID = 1;
  EXPECT_EQ(vals.FindByEntry(&e12), nullptr);

  // Each flag is one bit of an unsigned 32-bit word. Bits 0 and 31 give 0x80000001, and clearing
  // bit 0 leaves 0x80000000, which shows that clearing one flag does not disturb the top one.
  TEntryVal v;
  v.SetValue(0, true);
  v.SetValue(31, true);
  EXPECT_EQ(v.Values, 0x80000001u);
  EXPECT_TRUE(v.Value(31));
  EXPECT_FALSE(v.Value(5));
  v.SetValue(0, false);
  EXPECT_EQ(v.Values, 0x80000000u);
  v.SetValue(40, true);  // outside the 32 bits: ignored
  EXPECT_EQ(v.Values, 0x80000000u);

  auto chart = zqtest::LoadFixtureChart(Dir());
  struct Case {
    std::int32_t id;
    bool expected;
  } cases[] = {
      {12, true},   // EGRP_VEHICLE
      {13, true},   // its own setting
      {14, true},   // parent 13 has the setting, item class 18
      {11, false},  // parent 10 has no setting
      {10, false},  // a root
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(chart->GetEntryByID(c.id)->ComplexExportToZOLT(), c.expected);
  }
}

TEST_F(EntriesTest, ToStringWritesEveryField) {
  IsFrenchLanguage = false;
  TEntry e;
  e.EntryID = 7;
  e.fName = "Car";
  e.FShow = TFormModeSet{mdEntries, mdNeeds};
  // Version is written as the names of its set bits: 0x09 is bits 0 and 3, hence "EVF_0 EVF_3".
  // Each set member is followed by a blank, also the last. EGRP_WILLTR is set below but does not
  // appear in the expected text.
  e.Version = 0x09;
  e.Groups = TEntryGrpSet{EGRP_HOME, EGRP_GIFT, EGRP_WILLTR};
  e.Val = 1.5;
  e.SpecProps.Add("A=1");
  e.SpecProps.Add("B=2");
  const std::string s = e.ToString(";");
  EXPECT_EQ(s,
            "ItemClassNo=0;EntryID=7;I_T=-1;I_A=-1;I_B=-1;I_M=-1;Help=0;PPHelp=0;TRVHelp=0;"
            "Image=0;Panel=0;AudioHelp=;Name=Car;Hint=;FPay=0;"
            "EntryType.ID=nil;EntryType.Name=nil;EntryType.StoreType=nil;EntryType.Multi=nil;"
            "Show=mdEntries ;Version=EVF_0 EVF_3 ;Groups=EGRP_HOME EGRP_GIFT ;"
            "DefPays=0;PayType=0;PayStart=0;Accounts=;Val=1.5;Parties=;SpecProps: A=1,B=2,");
  // The type's four fields read "nil" while the entry has no type and show real values once one is
  // attached. The delimiter passed in separates the fields, whereas the items of SpecProps are
  // followed by commas whatever delimiter is chosen.
  TEntryType t;
  t.ID = 3;
  t.Name = "Asset";
  t.StoreType = 2;
  t.Multi = true;
  e.EntryType = &t;
  EXPECT_NE(e.ToString("|").find("EntryType.ID=3|EntryType.Name=Asset|EntryType.StoreType=2|"
                                 "EntryType.Multi=1|"),
            std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Entries file

TEST_F(EntriesTest, LoadReadsTheFixtureChart) {
  IsFrenchLanguage = false;
  auto chart = zqtest::LoadFixtureChart(Dir());
  const TEntries& c = *chart;
  EXPECT_EQ(c.Version(), ProdConsts[PROD_KX].DBVERSION);
  EXPECT_EQ(c.FrenchFileName(), Dir() + "/French.dat");
  ASSERT_EQ(c.lAcc.Count(), 19);
  ASSERT_EQ(c.lEntriesByID.size(), 15u);
  ASSERT_EQ(c.lEntryTypes.Count(), 2);
  // The second forest's roots follow the first forest's.
  EXPECT_EQ(RootIDs(c), (std::vector<std::int32_t>{10, 20, 30, 40}));
  // Children keep the order of the file, and Parent points back to the very object held in the
  // parent's list. Both directions are checked because other code walks up (Level, GetIT) as well
  // as down.
  const TEntry* assets = c.GetEntryByID(10);
  ASSERT_EQ(assets->Children.Count(), 3);
  EXPECT_EQ(assets->Children[2]->EntryID, 13);
  EXPECT_EQ(assets->Children[2]->Children[0]->EntryID, 14);
  EXPECT_EQ(c.GetEntryByID(14)->Parent, assets->Children[2]);
  EXPECT_EQ(c.GetEntryByID(40)->Children.Count(), 3);

  const TEntry* home = c.GetEntryByID(11);
  EXPECT_EQ(home->ItemClassNo, 2);
  // The field holds the raw 250 from the file. The value that applies comes from GetIT, which
  // takes it from the parent, so code that reads I_T directly sees a different number.
  EXPECT_EQ(home->I_T, 250);
  EXPECT_EQ(home->I_A, -1);
  EXPECT_EQ(home->Image, 3);
  EXPECT_EQ(home->Panel, 4);
  EXPECT_EQ(home->Help, 1101);
  EXPECT_EQ(home->PPHelp, 1102);
  EXPECT_EQ(home->TRVHelp, 1103);
  EXPECT_EQ(home->FShow, TFormModeSet{mdEntries});
  EXPECT_EQ(home->Version, 0x05);
  EXPECT_EQ(home->PayType, 2);
  EXPECT_EQ(home->FPay, FP_NULEND);
  EXPECT_TRUE(home->DefPays);
  EXPECT_EQ(home->PayStart, 2025);
  EXPECT_EQ(home->Val, 350000.5);
  EXPECT_EQ(home->Name(), "Residence");
  EXPECT_EQ(home->Hint(), "Principal residence");
  EXPECT_EQ(home->Accounts, "A1_HM,*TI_CG:0.5");
  EXPECT_EQ(home->AudioHelp, "home.wav");
  EXPECT_EQ(home->Parties, "1,2");
  EXPECT_EQ(home->CM_I_L, 1);
  EXPECT_EQ(home->CM_L_L, 4);
  EXPECT_EQ(home->SpecProps.Values("Label"), "Main");
  // EGRP=HOME,GIFT,BOGUS: the unknown group name is ignored.
  EXPECT_EQ(home->Groups, (TEntryGrpSet{EGRP_HOME, EGRP_GIFT}));
  EXPECT_EQ(home->EntryType, nullptr);  // type byte 255
  ASSERT_NE(c.GetEntryByID(13)->EntryType, nullptr);
  EXPECT_EQ(c.GetEntryByID(13)->EntryType->Name, "Asset");
  // The file names a type by its position, and loading turns that into a pointer to the object in
  // lEntryTypes. Comparing pointers shows that the entries share that object instead of holding
  // copies.
  EXPECT_EQ(c.GetEntryByID(21)->EntryType, c.lEntryTypes[1]);
  EXPECT_FALSE(c.lEntryTypes[1]->Multi);
  EXPECT_EQ(c.lEntryTypes[0]->StoreType, 1);

  EXPECT_EQ(c.GetEntryByFIClassNo(25)->EntryID, 21);
  EXPECT_EQ(c.GetEntryByFIClassNo(999), nullptr);
  // GetRootEntry looks at roots alone, so 31 gives null there, while GetEntryName still finds a
  // name for the same number. For an unknown number the name lookup returns the caller's fallback
  // text.
  EXPECT_EQ(c.GetRootEntry(30)->EntryID, 20);
  EXPECT_EQ(c.GetRootEntry(31), nullptr);  // 21 is no root
  EXPECT_EQ(c.GetEntryName(31, "x"), "Employment");
  EXPECT_EQ(c.GetEntryName(99, "x"), "x");
  EXPECT_EQ(c.GetAccName("A1_VH"), "Vehicles");
  EXPECT_EQ(c.GetAccFullName("A1_VH"), "All vehicles");
  EXPECT_EQ(c.GetAccName("NOPE"), "");

  ASSERT_EQ(c.lEntryVals.Count(), 2);
  EXPECT_EQ(c.lEntryVals[0]->Name, "Family");
  EXPECT_EQ(c.lEntryVals[0]->Attitudes, "12");
  // The defaults from the file stay in DefValues. The working flags in Values begin at 0, so
  // loading does not switch the defaults on.
  EXPECT_EQ(c.lEntryVals[0]->DefValues, 5u);
  EXPECT_EQ(c.lEntryVals[0]->Values, 0u);
  EXPECT_EQ(c.lEntryVals.FindByEntry(c.GetEntryByID(40)), c.lEntryVals[0]);
  EXPECT_EQ(chart->ssTaxLabels().Values("T2"), "Line two");

  // Groups: by the first property of the accounts; the first account names and colours a group.
  EXPECT_TRUE(c.lAccGroups.Sorted());
  std::vector<std::string> ids;
  for (int i = 0; i < c.lAccGroups.Count(); ++i) ids.push_back(c.lAccGroups[i]);
  EXPECT_EQ(ids, (std::vector<std::string>{"EXX", "HM", "IXX", "LXX", "RRSP", "VH"}));
  const TAccGroup* rrsp = Group(c, "RRSP");
  EXPECT_EQ(rrsp->Name, "RRSP");
  EXPECT_EQ(rrsp->DefColor, 16711680);
  EXPECT_EQ(rrsp->Color, 16711680);
  EXPECT_EQ(c.lAcc.Find("A1_RRSP_SP")->AccGroup, rrsp);
  EXPECT_EQ(Group(c, "LXX")->Name, "Other Liabilities");
  EXPECT_EQ(Group(c, "HM")->DefColor, 0x0000FF);
  EXPECT_EQ(c.lAcc.Find("A1")->AccGroup, nullptr);
}

TEST_F(EntriesTest, OtherProductsHaveNoListingLevels) {
  auto chart = zqtest::LoadFixtureChart(Dir(), PROD_RJ);
  EXPECT_EQ(chart->lEntriesByID.size(), 15u);
  // The same kind of file gives CM_I_L the value 1 for entry 11 under PROD_KX. Here the field
  // stays 0, so the product passed to the chart decides whether the listing levels are filled.
  EXPECT_EQ(chart->GetEntryByID(11)->CM_I_L, 0);
  EXPECT_EQ(chart->GetEntryByID(43)->Accounts, "/E1_OTH:0.25");
}

TEST_F(EntriesTest, VersionCheck) {
  ChartSpec spec = zqtest::FixtureChart();
  // Without the version section the file still loads and the version reads as 0. The message
  // prints versions as day counts, with 0 as the first day of the count.
  spec.HasVersion = false;
  const std::string path = zqtest::WriteChartFile(spec, Dir() + "/Entries.dat").Path;
  {
    TEntries chart(PROD_KX, path);
    try {
      // The version is judged after the data is in place, so the exception is a warning about a
      // usable chart: a caller may catch it and carry on. Passing false skips the check but reads
      // the version all the same.
      chart.Load(true);
      FAIL() << "no EEntriesVersion";
    } catch (const EEntriesVersion& e) {
      EXPECT_EQ(e.Message(), path + "\rWrong Entries.dat version.\r12/30/1899 05/13/2024");
    }
    // Fully loaded all the same.
    EXPECT_EQ(chart.Version(), 0);
    EXPECT_EQ(chart.lEntriesByID.size(), 15u);
    EXPECT_EQ(chart.lAccGroups.Count(), 6);
  }
  {
    TEntries chart(PROD_KX, path);
    EXPECT_NO_THROW(chart.Load(false));
    EXPECT_EQ(chart.Version(), 0);
  }
  spec.HasVersion = true;
  // This is one day before the version the product expects, so the check asks for the exact value
  // and does not accept a near one.
  spec.Version = 45424;
  zqtest::WriteChartFile(spec, path);
  {
    TEntries chart(PROD_KX, path);
    EXPECT_THROW(chart.Load(true), EEntriesVersion);
    EXPECT_EQ(chart.Version(), 45424);
  }
  spec.Version = ProdConsts[PROD_KX].DBVERSION;
  zqtest::WriteChartFile(spec, path);
  TEntries chart(PROD_KX, path);
  EXPECT_NO_THROW(chart.Load(true));
}

TEST_F(EntriesTest, DamagedEntriesFilesFailClearlyAndChangeNothing) {
  const ChartSpec good = zqtest::FixtureChart();
  // The layout gives the byte offset at which each section of the good file begins. The cuts below
  // are computed from these offsets and stay right if the fixture's contents change.
  const zqtest::ChartLayout layout = zqtest::WriteChartFile(good, Dir() + "/good.dat");
  const std::string goodBytes = zqtest::ReadFileBytes(layout.Path);
  const auto& sec = layout.Sections;  // accounts, types, entries, forest 1, forest 2, values, labels, version, end

  enum Kind { ReadPastEnd, ListIndex };
  struct Case {
    std::string name;
    std::string bytes;
    Kind kind;
    std::string contains;
  };
  std::vector<Case> cases;
  const char* sectionNames[] = {"accounts", "entry types", "entries", "first forest",
                                "second forest", "entry values", "tax labels", "version"};
  // A section opens with a four-byte integer. Cutting at +2 stops inside it, and the message must
  // name where that read began, not where the file ends. Cutting at +6 keeps the count and two
  // bytes of the first element. The version is a single integer without elements, hence i < 7. A
  // version section that is absent is accepted, but one cut in half is an error.
  for (int i = 0; i < 8; ++i) {
    // Inside the section's first Int, and inside its first element.
    cases.push_back({std::string("cut in count of ") + sectionNames[i],
                     goodBytes.substr(0, static_cast<std::size_t>(sec[i] + 2)), ReadPastEnd,
                     "at offset " + std::to_string(sec[i])});
    if (i < 7)
      cases.push_back({std::string("cut in first element of ") + sectionNames[i],
                       goodBytes.substr(0, static_cast<std::size_t>(sec[i] + 6)), ReadPastEnd,
                       "Read past the end"});
  }
  cases.push_back({"cut in the middle of the entries",
                   goodBytes.substr(0, static_cast<std::size_t>((sec[2] + sec[3]) / 2)),
                   ReadPastEnd, "Read past the end"});
  cases.push_back({"empty file", "", ReadPastEnd, "at offset 0"});

  auto bytesOf = [&](const ChartSpec& spec) {
    return zqtest::ReadFileBytes(zqtest::WriteChartFile(spec, Dir() + "/tmp.dat").Path);
  };
  // Builds the integer byte by byte with the lowest first, as the file stores it, independent of
  // the machine's byte order. The cast to unsigned keeps the shift well defined for negative
  // values.
  auto le32 = [](std::int32_t v) {
    std::string s(4, '\0');
    for (int k = 0; k < 4; ++k) s[k] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xFF);
    return s;
  };
  // Lengths past the end: a short text of 200 with 3 bytes left; a Str length of 2^31-1; a
  // count of 2^31-1 accounts; an entry's long StrX cut short.
  cases.push_back({"short text past the end", le32(1) + std::string(1, char(200)) + "abc",
                   ReadPastEnd, "at offset 4"});
  // The four bytes of the count and eleven zero bytes put the Str length at offset 15, which is
  // the offset the message has to report.
  cases.push_back({"Str length past the end", le32(1) + std::string(11, '\0') + le32(0x7FFFFFFF),
                   ReadPastEnd, "at offset 15"});
  cases.push_back({"count past the end", le32(0x7FFFFFFF) + std::string(30, '\0'), ReadPastEnd,
                   "Read past the end"});
  {
    ChartSpec s = good;
    // The long text lies inside the entries section, so the start of that section, sec[2], is
    // still the one measured on the good file, and the cut falls within the text.
    s.Entries[0].Accounts = std::string(300, 'A');
    const std::string b = bytesOf(s);
    cases.push_back({"StrX past the end", b.substr(0, static_cast<std::size_t>(sec[2]) + 4 + 62 + 7 + 13 + 4 + 100),
                     ReadPastEnd, "Read past the end"});
  }
  {
    ChartSpec s = good;
    s.Entries[3].Type = 2;  // two types only
    cases.push_back({"entry type outside the list", bytesOf(s), ListIndex, "List index out of bounds (2)"});
  }
  {
    // One specification is reused and the same position is overwritten three times. With 15
    // entries the valid positions are 0 to 14, so 15 is the first one past the end and -1 the
    // first below. Position 1 is valid but already taken, and an entry may have just one place
    // across both forests.
    ChartSpec s = good;
    s.Forest2[1].Children[0].Pos = 15;
    cases.push_back({"tree position past the entries", bytesOf(s), ListIndex,
                     "List index out of bounds (15): tree position (15 entries)"});
    s.Forest2[1].Children[0].Pos = -1;
    cases.push_back({"negative tree position", bytesOf(s), ListIndex, "List index out of bounds (-1)"});
    s.Forest2[1].Children[0].Pos = 1;
    cases.push_back({"entry placed twice", bytesOf(s), ListIndex, "placed a second time"});
  }
  {
    ChartSpec s = good;
    // Position 0 is the root itself. Accepting it would close a loop of parents, and a walk
    // upwards through them would never reach a root.
    s.Forest1[0].Children.push_back({0, {}});  // the root as its own child
    cases.push_back({"entry as its own child", bytesOf(s), ListIndex, "placed a second time"});
  }

  const std::string path = Dir() + "/Entries.dat";
  zqtest::WriteFileBytes(path, goodBytes);
  // One chart is loaded from the good file and then used for the whole list of damaged ones. Each
  // failed load therefore runs against a filled chart and has to leave it intact for the next
  // case.
  TEntries chart(PROD_KX, path);
  chart.Load(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zqtest::WriteFileBytes(path, c.bytes);
    try {
      chart.Load(true);
      ADD_FAILURE() << "loaded";
    } catch (const EBufReadError& e) {
      EXPECT_EQ(c.kind, ReadPastEnd) << e.what();
      EXPECT_NE(e.Message().find(c.contains), std::string::npos) << e.what();
      EXPECT_NE(e.Message().find(path), std::string::npos) << e.what();
      EXPECT_EQ(e.FileName(), path);
    } catch (const EListError& e) {
      EXPECT_EQ(c.kind, ListIndex) << e.what();
      EXPECT_NE(e.Message().find(c.contains), std::string::npos) << e.what();
      EXPECT_NE(e.Message().find(path), std::string::npos) << e.what();
    }
    // The chart keeps what it held; the damaged file stays as it was.
    EXPECT_EQ(chart.lEntriesByID.size(), 15u);
    // Besides the counts, a parent link is checked, because a load that failed halfway could keep
    // the number of entries and still have taken the trees apart.
    EXPECT_EQ(chart.GetEntryByID(41)->Parent, chart.GetEntryByID(40));
    EXPECT_EQ(chart.lAcc.Count(), 19);
    EXPECT_EQ(chart.Version(), ProdConsts[PROD_KX].DBVERSION);
    EXPECT_EQ(zqtest::ReadFileBytes(path), c.bytes);
  }

  TEntries missing(PROD_KX, Dir() + "/missing.dat");
  EXPECT_THROW(missing.Load(true), EInOutError);
}

TEST_F(EntriesTest, UnplacedEntriesAndDeepChains) {
  // An entry that no forest holds stays findable.
  ChartSpec s = zqtest::FixtureChart();
  s.Forest2[1].Children.pop_back();  // 43
  {
    TEntries chart(PROD_KX, zqtest::WriteChartFile(s, Dir() + "/u.dat").Path);
    chart.Load(true);
    ASSERT_NE(chart.GetEntryByID(43), nullptr);
    EXPECT_EQ(chart.GetEntryByID(43)->Parent, nullptr);
    EXPECT_EQ(chart.GetEntryByID(40)->Children.Count(), 2);
  }

  // A chain 30000 entries deep loads and frees without exhausting the stack.
  const int n = 30000;
  // The chain is nested through the forest alone; the entries themselves are a flat list with IDs
  // 1 to 30000. Loading, freeing and the walks up the chain must therefore work without recursing
  // once per level.
  ChartSpec chain;
  chain.Version = ProdConsts[PROD_KX].DBVERSION;
  for (int i = 0; i < n; ++i) {
    zqtest::FxEntry e;
    e.EntryID = i + 1;
    chain.Entries.push_back(e);
  }
  std::string forest;
  auto put32 = [&](std::int32_t v) {
    for (int k = 0; k < 4; ++k) forest += static_cast<char>((v >> (8 * k)) & 0xFF);
  };
  // The raw forest begins with a four-byte count of roots. Each node is then a four-byte position
  // followed by one byte with its number of children, and the children come directly after it. A 1
  // in that byte continues the chain and the 0 of the last node ends it.
  put32(1);
  for (int i = 0; i < n; ++i) {
    put32(i);
    forest += static_cast<char>(i + 1 < n ? 1 : 0);
  }
  chain.Forest1Raw = forest;
  TEntries chart(PROD_KX, zqtest::WriteChartFile(chain, Dir() + "/chain.dat").Path);
  chart.Load(true);
  const TEntry* last = chart.GetEntryByID(n);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Level(), n - 1);
  EXPECT_EQ(last->GetIT(), -1);
  EXPECT_TRUE(chart.lEntries[0]->ParentOf(last));
}

// ---------------------------------------------------------------------------------------------
// French texts

TEST_F(EntriesTest, FrenchTextsLoadInEveryEncoding) {
  for (auto enc : {zqtest::FrenchEncoding::Ansi, zqtest::FrenchEncoding::Utf8Bom,
                   zqtest::FrenchEncoding::Utf16LeBom}) {
    SCOPED_TRACE(int(enc));
    // The French tables are shared by the whole process. Without this reset, texts from the
    // previous encoding would still be there and could hide a load that reads nothing.
    Reset();
    IsFrenchLanguage = true;
    // The file has to exist before the chart is loaded, since Load picks it up from the chart's
    // directory. Its absence would also switch French off for this product.
    zqtest::WriteFrenchFile(Dir(), zqtest::FixtureFrenchLines(), enc);
    auto chart = zqtest::LoadFixtureChart(Dir());
    const TEntries& c = *chart;
    EXPECT_TRUE(IsFrenchLanguage);
    // Entries: trimmed; "~" becomes LF CR; a blank name leaves the name alone.
    EXPECT_EQ(c.GetEntryByID(11)->fFrenchName, std::string("Résidence\n\rprincipale"_cp));
    EXPECT_EQ(c.GetEntryByID(11)->Hint(), std::string("Maison où vous vivez"_cp));
    EXPECT_EQ(c.GetEntryByID(12)->fFrenchName, "");
    EXPECT_EQ(c.GetEntryByID(12)->Name(), "Vehicle");
    EXPECT_EQ(c.GetEntryByID(12)->fFrenchHint, "Indice du vehicule");
    EXPECT_EQ(c.GetEntryByID(13)->Name(), "REER");
    EXPECT_EQ(c.GetEntryByID(13)->fFrenchHint, "");
    // Tax labels: the French ones, then the English ones the French lack.
    EXPECT_EQ(c.ssFrTaxLabels.Text(), "T1=Ligne un\r\nT3=Ligne trois\r\nT2=Line two\r\n");
    EXPECT_EQ(chart->ssTaxLabels().Values("T1"), "Ligne un");
    // Accounts: the text after the first "|", as it stands.
    EXPECT_EQ(c.lAcc.Find("A1_HM")->Name(), "Maison");
    // The leading blank stays, because account texts are taken over as they stand, unlike the
    // entries' texts, which are trimmed.
    EXPECT_EQ(c.lAcc.Find("E1_PT")->FFrenchName, " Portefeuille ouvert");
    EXPECT_EQ(c.lAcc.Find("A1_VH")->FFrenchName, "");
    // The shared tables.
    EXPECT_EQ(LifeValuesDef[0][TXT_FRENCHNAME], "Valeur 1");
    EXPECT_EQ(LifeValuesDef[19][TXT_FRENCHDESCR], "Description 20");
    EXPECT_EQ(LifeValuesDef[19][TXT_NAME], "Wealth");
    EXPECT_EQ(AttitudeTexts[0][ATT_FRENCH], std::string("Énoncé 1"_cp));
    EXPECT_EQ(AttitudeTexts[26][ATT_FRENCH], std::string("Énoncé 27"_cp));
    EXPECT_EQ(AttitudeGroupTexts[8][TXT_FRENCHNAME], "Groupe 9");
    EXPECT_EQ(AttitudeGroupTexts[8][TXT_FRENCHDESCR], "Description du groupe 9");
    EXPECT_EQ(FrenchNameList->Values("Partnership"), std::string("Société de personnes"_cp));
    EXPECT_EQ(FrenchNameList->Count(), 2);
    EXPECT_TRUE(FrenchAllocNames->Sorted());
    EXPECT_EQ(FrenchAllocNames->Text(), "Geo1=Canada\r\nGeo2=" + std::string("États-Unis"_cp) + "\r\n");
    EXPECT_EQ(FrenchSpareList->Text(), "spare line\r\n");
    EXPECT_EQ(FrenchSpareSortedList->Text(), "a\r\nb\r\n");
    EXPECT_EQ(FrenchSpecProps->Text(), "11|Label|" + std::string("Étiquette"_cp) + "\r\n31|Caption|Titre\r\n");
  }
}

TEST_F(EntriesTest, FrenchTextsByProduct) {
  // Without a French file the personal product switches French off; another product does not.
  IsFrenchLanguage = true;
  // The returned chart is dropped at once. What matters is the effect of the load on the language
  // flag, and the order matters too: the PROD_KX load comes second because it changes the flag.
  zqtest::LoadFixtureChart(Dir(), PROD_RJ);
  EXPECT_TRUE(IsFrenchLanguage);
  zqtest::LoadFixtureChart(Dir(), PROD_KX);
  EXPECT_FALSE(IsFrenchLanguage);

  // Only the personal product takes the entries' French names; every product takes the accounts'.
  IsFrenchLanguage = true;
  // A French file is written to the first directory alone. A chart loaded from rjDir that still
  // has French account names can therefore have got them only through the current chart.
  zqtest::TempDir kxDir, rjDir;
  zqtest::WriteFrenchFile(kxDir.Str(), zqtest::FixtureFrenchLines());
  auto kx = zqtest::LoadFixtureChart(kxDir.Str(), PROD_KX);
  // No chart is current yet, so this one reads the French file in its own directory. The accounts
  // get their names from it while the entries do not.
  auto rjOwn = zqtest::LoadFixtureChart(kxDir.Str(), PROD_RJ);
  EXPECT_EQ(rjOwn->GetEntryByID(13)->fFrenchName, "");
  EXPECT_EQ(rjOwn->lAcc.Find("A1_HM")->FFrenchName, "Maison");

  // A corporate or trust chart loaded while a chart is current reads the current chart's French
  // file; a personal chart keeps its own.
  CurEntries = kx.get();
  for (TProduct p : {PROD_RJ, PROD_GQ}) {
    SCOPED_TRACE(int(p));
    auto other = zqtest::LoadFixtureChart(rjDir.Str(), p);
    EXPECT_EQ(other->FrenchFileName(), kx->FrenchFileName());
    EXPECT_EQ(other->lAcc.Find("A1_HM")->FFrenchName, "Maison");
  }
  auto us = zqtest::LoadFixtureChart(rjDir.Str(), PROD_KXUS);
  EXPECT_EQ(us->FrenchFileName(), rjDir.Str() + "/French.dat");
  EXPECT_EQ(us->lAcc.Find("A1_HM")->FFrenchName, "");
}

TEST_F(EntriesTest, TruncatedFrenchFileChangesNothing) {
  IsFrenchLanguage = true;
  // A first, complete file fills the shared tables.
  zqtest::TempDir first;
  zqtest::WriteFrenchFile(first.Str(), zqtest::FixtureFrenchLines());
  zqtest::LoadFixtureChart(first.Str());
  ASSERT_EQ(FrenchNameList->Count(), 2);

  const std::vector<std::string> full = zqtest::FixtureFrenchLines();
  // Index of the first life-value line: after header, entries (5 + sep), tax labels (2 + sep),
  // accounts (3 + sep).
  const std::size_t lifeStart = 1 + 6 + 3 + 4;
  // The cuts below are counted from this line, so its index is checked first: 1 + 6 + 3 + 4 gives
  // 14. If the fixture's lines change, this stops the test before the cases fail for a misleading
  // reason.
  ASSERT_EQ(full[lifeStart], "Valeur 1|Description 1");
  // The second column is the number of lines kept. The cut inside the life values keeps 14 + 7 =
  // 21 lines, that is 7 of the 20 values. The third column is the group the message must name.
  struct Case {
    std::string name;
    std::size_t keep;
    std::string group;
  } cases[] = {
      {"empty file", 0, "header"},
      {"inside the life values", lifeStart + 7, "life values"},
      {"at the skipped line after the life values' spare texts", lifeStart + 25, "spare texts"},
      {"inside the attitudes", lifeStart + 26 + 10, "attitudes"},
      {"inside the attitude groups", full.size() - 9, "attitude groups"},
      {"at the line skipped after the attitude groups", full.size() - 6, "attitude groups"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.keep));
    // The changed value makes a partial load visible. Where the cut keeps this line, applying it
    // would replace the text from the first file, which the check after the failed load would then
    // notice.
    for (auto& l : lines)
      if (l.rfind("Partnership=", 0) == 0) l = "Partnership=Autre";
    const std::string path = zqtest::WriteFrenchFile(Dir(), lines);
    zqtest::WriteFixtureChart(Dir());
    // A new chart for each case makes the empty French names below meaningful, as nothing can be
    // left from an earlier load. Load throws, yet the entries and accounts are there: a damaged
    // French file fails after the chart's own data is in place.
    TEntries chart(PROD_KX, Dir() + "/Entries.dat");
    try {
      chart.Load(true);
      ADD_FAILURE() << "loaded";
    } catch (const EListError& e) {
      EXPECT_NE(e.Message().find("ends inside the " + c.group), std::string::npos) << e.what();
      EXPECT_NE(e.Message().find(path), std::string::npos) << e.what();
    }
    // Nothing of the damaged file was applied.
    EXPECT_EQ(chart.GetEntryByID(13)->fFrenchName, "");
    EXPECT_EQ(chart.lAcc.Find("A1_HM")->FFrenchName, "");
    EXPECT_TRUE(chart.ssFrTaxLabels.Empty());
    EXPECT_EQ(FrenchNameList->Values("Partnership"), std::string("Société de personnes"_cp));
    EXPECT_EQ(LifeValuesDef[0][TXT_FRENCHNAME], "Valeur 1");
    EXPECT_EQ(FrenchSpecProps->Count(), 2);
  }
  // The last groups may end with the file.
  std::vector<std::string> noSettings(full.begin(), full.end() - 2);
  // Dropping the last two lines removes the settings. The shared table held two of them from the
  // first file and now has none, so a successful load replaces the table instead of adding to it.
  zqtest::WriteFrenchFile(Dir(), noSettings);
  zqtest::LoadFixtureChart(Dir());
  EXPECT_EQ(FrenchSpecProps->Count(), 0);
  EXPECT_EQ(FrenchSpareSortedList->Count(), 2);
}

// ---------------------------------------------------------------------------------------------
// Account-group colours

TEST_F(EntriesTest, ColourMigrationRunsOnce) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kColorSet(), true));
    reg.WriteInteger("HM", 16734731);  // the old default: dropped
    reg.WriteInteger("VH", 123);       // the user's own: kept
    reg.WriteInteger("EXX", 11378834);  // the old default: dropped
    reg.WriteInteger("PC_3", 13229215);
    reg.WriteInteger("PC_4", 1);
    reg.WriteInteger("PC_20", 0);  // not in the table: 0, dropped
    reg.WriteInteger("PC_39", 0);  // beyond the slots the migration looks at
    reg.CloseKey();
  }
  // Loading first runs the migration over the stored values and then gives the groups their
  // colours. HM's stored value equals an old default, so it is removed and the group falls back to
  // 0x0000FF, while VH keeps the stored 123.
  auto chart = zqtest::LoadFixtureChart(Dir());
  EXPECT_EQ(Group(*chart, "HM")->Color, 0x0000FF);
  EXPECT_EQ(Group(*chart, "VH")->Color, 123);
  EXPECT_EQ(Group(*chart, "EXX")->Color, 0);
  EXPECT_EQ(chart->GetAccColor("A1_VH", 5), 123);
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kColorSet()));
    // The mark is what ends the migration: once it reads 2019, later loads leave the stored values
    // alone. PC_39 survives because it lies beyond the slots that are examined, even though it
    // holds 0 just like the dropped PC_20.
    EXPECT_EQ(reg.ReadInteger("DefFor"), 2019);
    EXPECT_FALSE(reg.ValueExists("HM"));
    EXPECT_FALSE(reg.ValueExists("EXX"));
    EXPECT_TRUE(reg.ValueExists("VH"));
    EXPECT_FALSE(reg.ValueExists("PC_3"));
    EXPECT_TRUE(reg.ValueExists("PC_4"));
    EXPECT_FALSE(reg.ValueExists("PC_20"));
    EXPECT_TRUE(reg.ValueExists("PC_39"));
  }
  // Once "DefFor" is 2019 nothing is removed any more.
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kColorSet(), true));
    // The same number that was dropped before is now kept, because after the migration it can only
    // be a colour chosen since. The next load must use it.
    reg.WriteInteger("HM", 16734731);
    reg.CloseKey();
  }
  auto again = zqtest::LoadFixtureChart(Dir());
  EXPECT_EQ(Group(*again, "HM")->Color, 16734731);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kColorSet()));
  EXPECT_EQ(reg.ReadInteger("HM"), 16734731);

  // A stored value that is not a number is an error of the store, not a colour.
  reg.CloseKey();
  // The key was opened for reading, so it is closed and opened again for writing before the text
  // is stored.
  ASSERT_TRUE(reg.OpenKey(kColorSet(), true));
  reg.WriteString("VH", "red");
  reg.CloseKey();
  EXPECT_THROW(zqtest::LoadFixtureChart(Dir()), ERegistryException);
}

TEST_F(EntriesTest, GroupColoursRoundTripThroughTheRegistry) {
  auto chart = zqtest::LoadFixtureChart(Dir());
  auto* hm = static_cast<TAccGroup*>(chart->lAccGroups.Objects(chart->lAccGroups.IndexOf("HM")));
  auto* vh = static_cast<TAccGroup*>(chart->lAccGroups.Objects(chart->lAccGroups.IndexOf("VH")));
  hm->Color = 0x123456;
  vh->Color = 0x654321;
  // Saving compares each group's Color with its DefColor. A group that differs is written, and for
  // one that agrees no value remains, so the registry holds departures from the defaults and
  // nothing else.
  chart->SaveAccGroupsColors(chart->lAccGroups);
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kColorSet()));
    EXPECT_EQ(reg.ReadInteger("HM"), 0x123456);
    EXPECT_FALSE(reg.ValueExists("RRSP"));  // unchanged groups are not stored
  }
  // A second chart is built from the same file, so the changed colours can reach it only through
  // the registry. RRSP, which was not stored, shows its default.
  auto reloaded = zqtest::LoadFixtureChart(Dir());
  EXPECT_EQ(Group(*reloaded, "HM")->Color, 0x123456);
  EXPECT_EQ(Group(*reloaded, "VH")->Color, 0x654321);
  EXPECT_EQ(reloaded->GetAccColor("A1_HM", 0), 0x123456);
  EXPECT_EQ(Group(*reloaded, "RRSP")->Color, 16711680);

  // Back to the default: the stored value goes.
  hm->Color = hm->DefColor;
  // HM now equals its default, so this save has to delete the value written before. Merely
  // skipping it would bring 0x123456 back on the next load.
  chart->SaveAccGroupsColors(chart->lAccGroups);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kColorSet()));
  EXPECT_FALSE(reg.ValueExists("HM"));
  EXPECT_TRUE(reg.ValueExists("VH"));
  reg.CloseKey();
  chart->LoadAccGroupsColors(chart->lAccGroups);
  EXPECT_EQ(hm->Color, 0x0000FF);
  EXPECT_EQ(vh->Color, 0x654321);
}

// ---------------------------------------------------------------------------------------------
// Account expressions

TEST_F(EntriesTest, ExtractAccountAndTokens) {
  // One leading operator is removed and the rest is cut at the first colon, so "#E1_PEN:2:3" gives
  // "E1_PEN". Text without an operator comes back whole, colon included. Behind an operator the
  // name is limited to 255 characters.
  struct Case {
    std::string expr, account;
  } cases[] = {
      {"*TI_CG:0.5", "TI_CG"}, {"TI_CG:0.5", "TI_CG:0.5"}, {"@TI_CG", "TI_CG"}, {"", ""},
      {"~", ""}, {"#E1_PEN:2:3", "E1_PEN"}, {"^" + std::string(300, 'x'), std::string(255, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(TEntries::ExtractAccount(c.expr), c.account);
  }
  // The token comes back complete, with operator and factor, and the first match wins. The account
  // asked for may carry an operator of its own, which is ignored. Names must be equal in full, so
  // "TI" does not match "TI_CG", and an empty name is not found even in a list with an empty item.
  EXPECT_EQ(TEntries::GetAccToken("TI_CG", "I1_X,*TI_CG:0.5,TI_CG"), "*TI_CG:0.5");
  EXPECT_EQ(TEntries::GetAccToken("@TI_CG", "I1_X,*TI_CG:0.5"), "*TI_CG:0.5");
  EXPECT_EQ(TEntries::GetAccToken("TI", "I1_X,*TI_CG:0.5"), "");
  EXPECT_TRUE(TEntries::AccountIn("I1_X", "I1_X,*TI_CG:0.5"));
  EXPECT_FALSE(TEntries::AccountIn("", ",I1_X"));
  EXPECT_FALSE(TEntries::AccountIn("I1", "I1_X"));
}

TEST_F(EntriesTest, DecodeAccValCases) {
  const double cgr = 0.5;
  // The clamp belongs to the operator: with 10 and -30 the "+" form gives -20 and is raised to 0,
  // while the "-" form adds the same -30 and keeps -20. A "=" without a number gives 0.01. In the
  // last row the first token is the plain one, so the value stays 10.
  struct Case {
    std::string account, list;
    double val, expected;
    TProduct prod;
  } cases[] = {
      {"TI_CG", "I1_X,*TI_CG:0.5", 100, 50, PROD_KX},
      {"TI_CG", "+TI_CG:-30", 10, 0, PROD_KX},      // positive clamp of -20
      {"TI_CG", "-TI_CG:-30", 10, -20, PROD_KX},    // "-" does not negate
      {"TI_CG", "/TI_CG:4", 10, 40, PROD_KX},       // "/" does not divide
      {"TI_CG", "*TI_CG:-1", 10, 0, PROD_KX},       // "*" clamps
      {"TI_CG", "=TI_CG", 10, 0.01, PROD_KX},
      {"TI_CG", "=TI_CG:7", 10, 7, PROD_KX},
      {"TI_CG", "#TI_CG:2", 10, 0, PROD_KX},        // a property reference without props
      {"TI_CG", "*TI_CG:CGR", 10, 5, PROD_KX},
      {"TI_CG", "TI_CG", 10, 10, PROD_KX},
      {"TI_CG", "~TI_CG:3", 10, 10, PROD_KX},
      {"TI_CG", "^TI_CG", -10, -10, PROD_KX},
      {"TI_CG", "*TI_CG:abc", 10, 0, PROD_KX},      // a bad number reads 0
      {"TI_CG", "I1_X", 10, 0, PROD_KX},            // not in the list
      {"*TI_CG:9", "TI_CG,*TI_CG:0.5", 10, 10, PROD_GQ},  // the first match counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.account + " in " + c.list);
    EXPECT_DOUBLE_EQ(TEntries::DecodeAccVal(c.prod, c.account, c.list, c.val, cgr), c.expected);
  }
  // The number after "#" is a position counted from 1, so 2 picks 7.5 from "5,7.5,9". A fraction
  // is rounded with halves going to the even number: 2.5 becomes 2 and 3.5 becomes 4. A position
  // outside the list, however large, gives 0.
  EXPECT_DOUBLE_EQ(TEntries::DecodeAccVal(PROD_KX, "TI_CG", "#TI_CG:2", 10, "5,7.5,9", cgr), 7.5);
  EXPECT_DOUBLE_EQ(TEntries::DecodeAccVal(PROD_KX, "TI_CG", "#TI_CG:2.5", 10, "5,7.5,9", cgr), 7.5);
  EXPECT_DOUBLE_EQ(TEntries::DecodeAccVal(PROD_KX, "TI_CG", "#TI_CG:3.5", 10, "5,7.5,9,11", cgr), 11);
  EXPECT_DOUBLE_EQ(TEntries::DecodeAccVal(PROD_KX, "TI_CG", "#TI_CG:1e300", 10, "5,7.5,9", cgr), 0);

  // A fixed value in rV takes precedence over the property, and rV equal to 0 means that none is
  // set. That is why "=X_A:0" is decoded to 0.01: a true zero would be taken for no fixed value.
  TItemAccRec r;
  r.PropNum = 2;
  EXPECT_DOUBLE_EQ(TEntries::ApplyAccKoefs(r, 100, "5,7.5,9"), 7.5);
  r.rV = 3;
  EXPECT_DOUBLE_EQ(TEntries::ApplyAccKoefs(r, 100, "5,7.5,9"), 3);
}

TEST_F(EntriesTest, DecodeAccKoefsNineOperators) {
  struct Case {
    std::string expr;
    double rK, rA, rV;
    std::int32_t propNum;
    bool positive, modified, owner, payer, fullYear;
  } cases[] = {
      {"*X_A:2", 2, 0, 0, 0, true, true, false, false, false},
      {"/X_A:2", 2, 0, 0, 0, false, true, false, false, false},
      {"+X_A:2", 1, 2, 0, 0, true, true, false, false, false},
      {"-X_A:2", 1, 2, 0, 0, false, true, false, false, false},
      {"=X_A:2", 1, 0, 2, 0, false, true, false, false, false},
      {"=X_A:0", 1, 0, 0.01, 0, false, true, false, false, false},
      {"#X_A:2.5", 1, 0, 0, 2, false, true, false, false, false},
      {"#X_A:3.5", 1, 0, 0, 4, false, true, false, false, false},
      {"^X_A", 1, 0, 0, 0, false, false, true, false, false},
      {"~X_A", 1, 0, 0, 0, false, true, false, true, false},
      {"@X_A", 1, 0, 0, 0, false, false, false, false, true},
      {"X_A", 1, 0, 0, 0, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    TItemAccRec r;
    // The record is filled with stale values first. Decoding must keep ItemAcc, which belongs to
    // the caller, and overwrite the rest, so the 99 in rK and the settlor flag have to disappear.
    // The "Y," in front of the list makes sure that the match is searched for and not simply the
    // first item.
    r.ItemAcc = "kept";
    r.UseSettlor = true;
    r.rK = 99;
    TEntries::DecodeAccKoefs(PROD_KX, "X_A", "Y," + c.expr, r, 0.5);
    EXPECT_EQ(r.ItemAcc, "kept");
    EXPECT_EQ(r.AccID, "X_A");
    EXPECT_DOUBLE_EQ(r.rK, c.rK);
    EXPECT_DOUBLE_EQ(r.rA, c.rA);
    EXPECT_DOUBLE_EQ(r.rV, c.rV);
    EXPECT_EQ(r.PropNum, c.propNum);
    EXPECT_EQ(r.Positive, c.positive);
    EXPECT_EQ(r.ValModified, c.modified);
    EXPECT_EQ(r.UseOwner, c.owner);
    EXPECT_EQ(r.IgnorePayer, c.payer);
    EXPECT_EQ(r.FullYear, c.fullYear);
    EXPECT_FALSE(r.UseSettlor);
  }
  // No match: the record is reset, factor 0.
  TItemAccRec r;
  r.rK = 5;
  r.AccID = "old";
  TEntries::DecodeAccKoefs(PROD_KX, "Z", "X_A", r, 0.5);
  EXPECT_EQ(r.AccID, "");
  EXPECT_EQ(r.rK, 0);
  // The settlor, in the trust product only and never behind an operator.
  TEntries::DecodeAccKoefs(PROD_GQ, "SETTLOR_ELIGD_P_12", "SETTLOR_ELIGD_P_12", r, 0.5);
  EXPECT_TRUE(r.UseSettlor);
  TEntries::DecodeAccKoefs(PROD_KX, "SETTLOR_ELIGD_P_12", "SETTLOR_ELIGD_P_12", r, 0.5);
  EXPECT_FALSE(r.UseSettlor);
  TEntries::DecodeAccKoefs(PROD_GQ, "SETTLOR_X", "^SETTLOR_X", r, 0.5);
  EXPECT_FALSE(r.UseSettlor);
  EXPECT_TRUE(r.UseOwner);

  // This step reads the record's own ItemAcc and replaces rK when the text refers to the rate. If
  // it does not, the factor already decoded stays as it was.
  TItemAccRec cg;
  cg.ItemAcc = "*TI_CG:CGR";
  cg.rK = 1;
  TEntries::DecodeAccCGRateKoef(cg, 0.667);
  EXPECT_DOUBLE_EQ(cg.rK, 0.667);
  cg.ItemAcc = "CGR_X";  // only after the first character
  cg.rK = 1;
  TEntries::DecodeAccCGRateKoef(cg, 0.667);
  EXPECT_DOUBLE_EQ(cg.rK, 1);
}

TEST_F(EntriesTest, DecodeItemAccSubstitutesTheItem) {
  auto chart = zqtest::LoadFixtureChart(Dir());
  TStringList props;
  // The item's number goes in after each "n" marker and replaces a number already there, sign
  // included: "Xn-5" with item 7 becomes "Xn7". With TaxProc 80 the factor is 0.8 and is also
  // written into the text. A missing or unreadable percentage counts as 1, so the value is left
  // whole. The rate 0.5 passed below fills in for CGR.
  struct Case {
    std::string itemAcc, taxProc;
    std::int32_t itemID;
    std::string expItemAcc, expAccID;
    double rK;
    bool fullYear;
  } cases[] = {
      {"*E1_Xn_T:CGR", "", 42, "*E1_Xn42_T:CGR", "E1_Xn42_T", 0.5, false},
      {"*TI_CG:TaxProc", "80", 1, "*TI_CG:0.8", "TI_CG", 0.8, true},
      {"*TI_CG:TaxProc", "", 1, "*TI_CG:1", "TI_CG", 1, true},
      {"*TI_CG:TaxProc", "bad", 1, "*TI_CG:1", "TI_CG", 1, true},
      {"E1_Xn-5_T", "", 7, "E1_Xn7_T", "E1_Xn7_T", 1, false},
      {"L_PF_Pn", "", 42, "L_PF_Pn42", "L_PF_Pn42", 1, false},
      {"@An1_Bn2x_C", "", -3, "@An-3_Bn-3x_C", "An-3_Bn-3x_C", 1, true},
      {"TI_INT", "", 5, "TI_INT", "TI_INT", 1, true},  // a full-year account of the product
      {"", "", 5, "", "", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.itemAcc);
    // The property list is shared by the cases, so it is emptied first. An empty column leaves the
    // property out altogether, which is a different case from a property with unreadable text.
    props.Clear();
    if (!c.taxProc.empty()) props.Add("TaxProc=" + c.taxProc);
    const TItemAccRec r = chart->DecodeItemAcc(c.itemAcc, c.itemID, props, 0.5);
    EXPECT_EQ(r.ItemAcc, c.expItemAcc);
    EXPECT_EQ(r.AccID, c.expAccID);
    EXPECT_DOUBLE_EQ(r.rK, c.rK);
    EXPECT_EQ(r.FullYear, c.fullYear);
  }
}

TEST_F(EntriesTest, RemoveAccountsWithTheSharedPatterns) {
  ASSERT_TRUE(AccPatternT67 && AccPatternT125 && AccPatternT67A);
  // The pattern is matched against the bare account, after the operator and factor are taken off.
  // Otherwise "*T7s_x:2" could not match a pattern anchored at both ends. The remaining items keep
  // their order and their full text.
  std::string s = "T6sA,B125s2019,TI_CG";
  s = TEntries::RemoveAccounts(s, *AccPatternT67);
  EXPECT_EQ(s, "B125s2019,TI_CG");
  s = TEntries::RemoveAccounts(s, *AccPatternT125);
  EXPECT_EQ(s, "TI_CG");
  s = TEntries::RemoveAccounts(s, *AccPatternT67A);
  EXPECT_EQ(s, "TI_CG");
  struct Case {
    std::string list, pattern, expected;
  } cases[] = {
      {"*T7s_x:2,B6As1,@T125s12345,TI_CG", R"(^[TB][67]s\w+$)", "B6As1,@T125s12345,TI_CG"},
      {"*T7s_x:2,B6As1,@T125s12345,TI_CG", R"(^[TB][67]As\w+$)", "*T7s_x:2,@T125s12345,TI_CG"},
      {"*T7s_x:2,B6As1,@T125s12345,TI_CG", R"(^[TB]125s\d{4}$)", "*T7s_x:2,B6As1,@T125s12345,TI_CG"},
      {"t6sA,T6s", R"(^[TB][67]s\w+$)", "t6sA,T6s"},  // case-sensitive; \w+ needs a character
      {"ABC,XBCX,Q", "BC", "Q"},                       // a search anywhere
      {"", "BC", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list + " / " + c.pattern);
    EXPECT_EQ(TEntries::RemoveAccounts(c.list, c.pattern), c.expected);
  }
  // A pattern passed as text is compiled during the call, so a malformed one surfaces here as an
  // exception, unlike the shared patterns, which are already compiled.
  EXPECT_THROW(TEntries::RemoveAccounts("A", std::string("[unclosed")), ERegularExpression);
  // An account text far longer than any real one (an entries file allows 16 MB) is matched
  // without exhausting the stack.
  const std::string longAcc = "T6s" + std::string(200000, 'a');
  EXPECT_EQ(TEntries::RemoveAccounts(longAcc + ",TI_CG", *AccPatternT67), "TI_CG");
  // The "BC" stands behind 200003 other characters, so the search has to run through the whole
  // text to find it.
  EXPECT_EQ(TEntries::RemoveAccounts(longAcc + "BC,Q", "BC"), "Q");
}

TEST_F(EntriesTest, AccountClassification) {
  // The rules differ by product. Some names count only when complete, so "TI_CG" passes under
  // PROD_KX and "TI_CG2" does not. Others go by their beginning, with exceptions: under PROD_GQ
  // "B_X" passes but "BEN_X" does not. An unknown product has no full-year accounts here.
  struct FullYear {
    TProduct prod;
    std::string acc;
    bool expected;
  } full[] = {
      {PROD_KX, "P249", true},     {PROD_KX, "TI_CG", true},   {PROD_KX, "TI_CG2", false},
      {PROD_KX, "tc_ch", false},   {PROD_RJ, "Txx", true},     {PROD_KXUS, "B1", true},
      {PROD_RJ, "A1", false},      {PROD_GQ, "BEN_X", false},  {PROD_GQ, "B_X", true},
      {PROD_GQ, "CRDUSE1", true},  {PROD_GQ, "AV_1", true},    {PROD_GQ, "QSB_P", true},
      {PROD_GQ, "QSB_P2", false},  {PROD_UNKNOWN, "T1", false},
  };
  for (const auto& c : full) {
    SCOPED_TRACE(c.acc);
    EXPECT_EQ(TEntries::FullYearAccount(c.prod, c.acc), c.expected);
  }
  struct Taxable {
    std::string acc;
    bool taxable, byDate;
  } taxable[] = {
      {"T1", true, false},      {"BEN_1", false, false}, {"B1", true, false},
      {"CDAD_Ppr", true, true}, {"CG_CH", true, true},   {"RNT_TI", true, false},
      {"I1_X", false, false},   {"CAPGAIN_P", true, true},
  };
  for (const auto& c : taxable) {
    SCOPED_TRACE(c.acc);
    // The output starts as the opposite of what is expected. The check after the call thus proves
    // that the function sets it in each case, also when it returns false.
    bool byDate = !c.byDate;
    EXPECT_EQ(TEntries::GQTaxableAccount(c.acc, byDate), c.taxable);
    EXPECT_EQ(byDate, c.byDate);
  }
  for (const char* acc : {"I1_RP", "I1_RP_NI_3", "E1_RP_C_4", "E1_RS_O_1"})
    EXPECT_TRUE(TEntries::IsRentPropAcc(acc)) << acc;
  for (const char* acc : {"I1_R", "E1_RP_C", "I1_CB"}) EXPECT_FALSE(TEntries::IsRentPropAcc(acc)) << acc;

  // The parent is the name up to its last underscore, and a name without one has no parent.
  // Colours and sort orders are inherited along this rule, so the naming of accounts is what forms
  // their hierarchy.
  EXPECT_EQ(TEntries::GetParentAcc("A1_RRSP_SP"), "A1_RRSP");
  EXPECT_EQ(TEntries::GetParentAcc("A1"), "");
  EXPECT_EQ(TEntries::GetParentAcc(""), "");
}

TEST_F(EntriesTest, AccountOrderAndSubAccounts) {
  IsFrenchLanguage = false;
  auto chart = zqtest::LoadFixtureChart(Dir());
  EXPECT_EQ(chart->GetAccOrder("A1_VH"), "0120");
  EXPECT_EQ(chart->GetAccOrder("A1_HM"), "0100");      // empty: the parent's
  EXPECT_EQ(chart->GetAccOrder("A1_NEW"), "0100");     // unknown: the parent's
  EXPECT_EQ(chart->GetAccOrder("E1_PT"), "0500");
  EXPECT_EQ(chart->GetAccOrder("A1_OA_X"), "99999999");  // parent without order
  EXPECT_EQ(chart->GetAccOrder("ZZ"), "99999999");

  TStringList ss;
  for (const char* l : {"Unknown|ZZ", "Expenses|E1", "Vehicles| A1_VH ", "Home|A1_HM", "Assets|A1"})
    ss.Add(l);
  // The account is read from the second field and blanks around it are ignored, though the line
  // itself keeps them. Assets and Home both have the order 0100, since A1_HM takes over its
  // parent's. The unknown ZZ gets 99999999 and goes last.
  chart->SortByAccountsOrder(ss, 2, 1, '|');
  EXPECT_EQ(ss.Text(), "Assets|A1\r\nHome|A1_HM\r\nVehicles| A1_VH \r\nExpenses|E1\r\nUnknown|ZZ\r\n");

  std::vector<TAcc*> subs;
  // The list is one of expressions, so operators and factors are taken off before the lookup. Left
  // out are the parent itself, the unknown A1_NONE, E1_LV from another branch, and A1X, which
  // shares the letters but has no underscore after the parent's name.
  chart->ListSubAccounts("A1,*A1_HM:2,A1_NONE,@A1_VH,E1_LV,A1X", "A1", subs);
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[0]->ID, "A1_HM");
  EXPECT_EQ(subs[1]->ID, "A1_VH");
  subs.clear();
  chart->ListSubAccounts("A1,E1_LV", "", subs);
  EXPECT_EQ(subs.size(), 2u);

  TStringList names;
  // Accounts at any depth below the parent are listed, A1_RRSP_SP included, and the lines come out
  // sorted by full name. The list is not cleared between the calls here, yet the second result
  // holds one line, so the function replaces the contents.
  chart->ListSubAccountsAndNames("A1", names, false);
  EXPECT_EQ(names.Text(),
            "All vehicles|A1_VH\r\nHome residence|A1_HM\r\nOther/Assets full|A1_OA\r\n"
            "Registered savings|A1_RRSP\r\nSpousal RRSP|A1_RRSP_SP\r\n");
  chart->ListSubAccountsAndNames("A1_RRSP", names, true);
  EXPECT_EQ(names.Text(), "Assets\\Spousal RRSP|A1_RRSP_SP\r\n");
  chart->ListSubAccountsAndNames("", names, false);
  EXPECT_EQ(names.Count(), 19);
}

TEST_F(EntriesTest, TemporaryAccounts) {
  IsFrenchLanguage = false;
  auto chart = zqtest::LoadFixtureChart(Dir());
  TAccList& l = chart->lAcc;
  const int before = l.Count();
  // The pattern account is found by taking the number out: "E1_Xn42_T" leads to "E1_Xn_T". Its
  // display fields are copied, but order, properties and group are not, so a temporary account
  // stays out of the groups. The item's own name goes into FName1.
  TAcc* a = l.CreateTmpAccount("E1_Xn42_T", "House 42");
  EXPECT_EQ(l.Find("E1_Xn42_T"), a);
  EXPECT_EQ(a->FName, "Pattern");  // the pattern's name: the number is not in the last part
  EXPECT_EQ(a->FName1, "House 42");
  EXPECT_EQ(a->NextLvl, "NL");
  EXPECT_EQ(a->Plus, "PL");
  EXPECT_EQ(a->Minus, "MI");
  EXPECT_EQ(a->Color, "clBlue");
  EXPECT_EQ(a->Chart, "CH");
  EXPECT_EQ(a->SummChart, "SC");
  EXPECT_EQ(a->Multi, "1");
  EXPECT_EQ(a->Order, "");
  EXPECT_EQ(a->Props, "");
  EXPECT_EQ(a->AccGroup, nullptr);
  // The number in the last part: the item's own name stays.
  TAcc* b = l.CreateTmpAccount("E1_Xn-7", "Car");
  EXPECT_EQ(b->FName, "Car");
  EXPECT_EQ(b->Color, "");
  // No pattern account.
  TAcc* c = l.CreateTmpAccount("Q_Zn5_R", "Other");
  // Without a pattern account the call still succeeds and creates an account with just the given
  // name, so callers get a usable account in either case.
  EXPECT_EQ(c->FName, "Other");
  EXPECT_EQ(l.Count(), before + 3);
  EXPECT_EQ(chart->GetAccOrder("E1_Xn42_T"), "99999999");  // parent E1_Xn42 unknown

  // The three added accounts go and the pattern E1_Xn_T stays, since it came from the file.
  // Afterwards accounts are looked up by ID, because a, b and c pointed to accounts that are no
  // longer in the list.
  l.ClearTmpAccounts();
  EXPECT_EQ(l.Count(), before);
  EXPECT_NE(l.Find("E1_Xn_T"), nullptr);
  EXPECT_EQ(l.Find("E1_Xn42_T"), nullptr);
  EXPECT_EQ(l.Find("Q_Zn5_R"), nullptr);
}
