#include "foundation/ZQFnEntries_Default.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnEntries.h"

using namespace zq;

namespace {

const TProduct kProducts[] = {PROD_KX, PROD_KXUS, PROD_RJ, PROD_GQ};

// Every entry of the chart by walking its trees, each checked against its parent.
void Walk(const TEntry* e, const TEntry* parent, std::set<std::int32_t>& seen) {
  EXPECT_EQ(e->Parent, parent) << e->EntryID;
  EXPECT_TRUE(seen.insert(e->EntryID).second) << "entry " << e->EntryID << " placed twice";
  for (const auto& c : e->Children) Walk(c.get(), e, seen);
}

TEST(DefaultChart, EveryProductsChartIsWholeAndIndexed) {
  for (TProduct p : kProducts) {
    SCOPED_TRACE(ProdConsts[p].NAME);
    TEntries chart(p, "");
    LoadDefaultChart(chart);
    // The first three types store nothing, owners and pays, in that order.
    ASSERT_GE(chart.lEntryTypes.Count(), 3);
    for (int st = 0; st < 3; ++st) EXPECT_EQ(chart.lEntryTypes[st]->StoreType, st);

    std::set<std::int32_t> seen;
    for (int i = 0; i < chart.lEntries.Count(); ++i) Walk(chart.lEntries[i], nullptr, seen);
    // The index holds exactly the entries of the trees, in ascending order, each found by its ID.
    ASSERT_EQ(chart.lEntriesByID.size(), seen.size());
    for (std::size_t i = 0; i < chart.lEntriesByID.size(); ++i) {
      const TEntry* e = chart.lEntriesByID[i];
      if (i > 0) { EXPECT_LT(chart.lEntriesByID[i - 1]->EntryID, e->EntryID); }
      EXPECT_EQ(chart.GetEntryByID(e->EntryID), e);
      EXPECT_NE(e->EntryType, nullptr) << e->EntryID;
    }
    // Every product's cash position is the ownership child of its main bank account.
    const TEntry* cash = chart.GetEntryByID(-2268);
    ASSERT_NE(cash, nullptr);
    ASSERT_NE(cash->Parent, nullptr);
    EXPECT_EQ(cash->Parent->EntryID, 948);
    EXPECT_EQ(cash->ItemClassNo, -1);
    // The expressions' accounts are accounts of the chart.
    EXPECT_NE(chart.lAcc.Find("L_MRG"), nullptr);
    EXPECT_EQ(chart.GetAccName("NW"), "Net worth");
  }
}

TEST(DefaultChart, EntriesKeepTheirTableFields) {
  TEntries chart(PROD_KX, "");
  LoadDefaultChart(chart);
  struct Case {
    std::int32_t ID, Parent, Class;
    const char* Accounts;
    const char* Hint;
  } cases[] = {
      {1239, 0, 50, "", "Registered retirement savings plan"},  // by class name: TRRSP
      {-123901, 1239, -1, "A,A_RP,FA", "Ownership"},
      {-8995, 6213, -1, "", "Ownership"},
      {5001, 5000, -3, "L,L_MRG", "Balance"},
      {1001, 1, 0, "A,A_RE", "Ownership"},
      {9501, 9500, 0, "L,L_LOC", "Balance"},          // a line of credit's drawn balance is owed
      {-987001, 9870, -1, "A,A_RP,FA", "Ownership"},  // the education savings plan is held
      {1447, 1444, -1, "I,TI_XX,OAS", "OAS"},         // old age security is taxable cash income
      {9541, 9540, 0, "INS_COV", "Ownership"},        // a policy's coverage is no asset
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ID);
    const TEntry* e = chart.GetEntryByID(c.ID);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Parent ? e->Parent->EntryID : 0, c.Parent);
    EXPECT_EQ(e->ItemClassNo, c.Class);
    EXPECT_EQ(e->Accounts, c.Accounts);
    EXPECT_EQ(e->Hint(), c.Hint);
    EXPECT_EQ(e->I_T, c.Parent ? 20 : 5);
  }
  const TEntry* home = chart.GetEntryByID(1);
  EXPECT_TRUE(home->Groups.Contains(EGRP_HOME));
  EXPECT_EQ(home->SpecProps.Values("EGRP"), "HOME");
  const TEntry* benef = chart.GetEntryByID(-123913);
  EXPECT_EQ(benef->EntryType->ID, 47);
  EXPECT_EQ(benef->Panel, 130);
  EXPECT_TRUE(benef->Show().Contains(mdWill));
}

TEST(DefaultChart, LoadingAgainReplacesTheChart) {
  TEntries chart(PROD_KX, "");
  LoadDefaultChart(chart);
  const std::size_t entries = chart.lEntriesByID.size();
  const int accounts = chart.lAcc.Count(), types = chart.lEntryTypes.Count(), roots = chart.lEntries.Count();
  chart.lAcc.CreateTmpAccount("E1_Xn42_T", "Temporary");
  LoadDefaultChart(chart);
  EXPECT_EQ(chart.lEntriesByID.size(), entries);
  EXPECT_EQ(chart.lAcc.Count(), accounts);
  EXPECT_EQ(chart.lEntryTypes.Count(), types);
  EXPECT_EQ(chart.lEntries.Count(), roots);
  EXPECT_NE(chart.GetEntryByID(-2268), nullptr);
}

}  // namespace

// The trust's opening data is found by its owner (the trust whose returns read it), so its entry
// keeps the owners in the model file: a plan read again finds it for the same trust.
TEST(DefaultChart, TheTrustsOpeningDataKeepsItsOwners) {
  TEntries chart(PROD_GQ, "");
  LoadDefaultChart(chart);
  const TEntry* opening = chart.GetEntryByID(862);
  ASSERT_NE(opening, nullptr);
  EXPECT_EQ(opening->Parent, nullptr);
  ASSERT_NE(opening->EntryType, nullptr);
  EXPECT_EQ(opening->EntryType->StoreType, 1);
}
