// Breakdowns of allocations by asset class, region and sector, and the class fractions of fees.
#include <gtest/gtest.h>

#include "foundation/ZQFnDecl.h"
#include "platform/ZQException.h"
#include "tests/portfolio/PortfolioFixture.h"

namespace zq {
namespace {

using Rows = std::vector<std::unique_ptr<TAllocBy>>;

struct Expected {
  const char* name;
  double proc, us;
};

// Rows are matched by position, so their order counts. The ASSERT on the count keeps rows[i] in
// range, but it ends only this helper: the calling test goes on.
void ExpectRows(const Rows& rows, std::initializer_list<Expected> expected) {
  ASSERT_EQ(rows.size(), expected.size());
  std::size_t i = 0;
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(rows[i]->Name, e.name);
    EXPECT_NEAR(rows[i]->Proc, e.proc, 1e-9);
    EXPECT_NEAR(rows[i]->US, e.us, 1e-9);
    ++i;
  }
}

// Region names are English unless a test turns French on.
class Breakdowns : public zqtest::PortfolioTest {
protected:
  void SetUp() override {
    PortfolioTest::SetUp();
    // The language flag outlives a test, so the value found here is put back in TearDown, also
    // after a test that stopped at a failed ASSERT.
    fFrench = IsFrenchLanguage;
    IsFrenchLanguage = false;
  }
  void TearDown() override {
    IsFrenchLanguage = fFrench;
    PortfolioTest::TearDown();
  }
  bool fFrench = false;
};

TEST_F(Breakdowns, BasicAndBanking) {
  for (TPortAllocType kind : {PAT_Basic, PAT_Bnk}) {
    auto a = Alloc(kind, "1,0,0,1,0,1,0");
    Rows rows;
    // A stale row goes in first: the empty result shows that GetAllocBy clears the list and does
    // not append to it.
    rows.push_back(std::make_unique<TAllocBy>());
    a->GetAllocBy(rows, true);
    EXPECT_TRUE(rows.empty());
    a->GetAllocBy(rows, false);
    ExpectRows(rows, {{"Canada", 100, 0}, {"U.S.", 0, 0}, {"Global", 0, 0}, {"Emerging Markets", 0, 0}});
    EXPECT_EQ(rows[1]->Color, GeoColors[1]);
  }
  for (TPortAllocType kind : {PAT_NONE, PAT_SMAMG}) {
    Rows rows;
    Alloc(kind, "")->GetAllocBy(rows, false);
    EXPECT_TRUE(rows.empty());
  }
}

TEST_F(Breakdowns, LibraryPreset) {
  TLibAssetSubClass* us = AddLib(16, 2, {0, 100, 0, 0});
  us->Cls = {0, 0, 100, 0, 0};
  TLibAssetSubClass* bal = AddLib(31, 3, {60, 40, 0, 0});
  bal->Cls = {0, 25, 75, 0, 0};
  AddLib(72, 6)->Cls = {0, 0, 0, 0, 100};
  // Sub-class 999 does not exist, so its 40 counts nowhere and the rest is not scaled up: equities
  // get 20 + 40 * 75% = 50, mid/long-term 40 * 25% = 10, together 60.
  auto a = Alloc(PAT_AA, "16:20~31:40~999:40");
  Rows rows;
  a->GetAllocBy(rows, true);
  // Every asset kind in display order, also those that hold nothing.
  ExpectRows(rows, {{"GIC/MB", 0, 0}, {"Short-Term", 0, 0}, {"Mid/Long-Term", 10, 0}, {"Equities", 50, 20}, {"Other", 0, 0}});
  // Rows stand in display order but colours are indexed by asset class: the first row is class 4.
  EXPECT_EQ(rows[0]->Color, AlClsColors[4]);
  a->GetAllocBy(rows, false);
  // Canada is 40 * 60% = 24, the U.S. 20 + 40 * 40% = 36.
  ExpectRows(rows, {{"Canada", 24, 0}, {"U.S.", 36, 100}, {"Global", 0, 0}, {"Emerging Markets", 0, 0}});

  TAlClsVals cls{};
  a->CalcLibClsAlloc(cls);
  EXPECT_EQ(cls, (TAlClsVals{0, 10, 50, 0, 0}));
  TFeesAssetClassesPr dc;
  // The leading number picks how the last part is read: 3 as library shares, 4 as detailed ones.
  // Results are fractions, so 10 percent comes back as 0.1.
  TPortAllocation::CalcByClassAlloc("3||0|16:20~31:40", dc);
  EXPECT_EQ(dc.Count(), 2);
  EXPECT_DOUBLE_EQ(dc.GetProcValue(ALCLS_LT), 0.1);
  EXPECT_DOUBLE_EQ(dc.ProcValue(ALCLS_EQ), 0.5);
  EXPECT_EQ(dc.GetProcValue(ALCLS_GIC), 0);  // absent

  us->StD3 = 16;
  bal->StD3 = 10;
  double std7[7];
  a->AllocStDByAssetClass(std7);
  // The slot is the sub-class's ClassInd and the value its share times StD3: 20% * 16 = 3.2 in
  // slot 2, 40% * 10 = 4 in slot 3.
  EXPECT_DOUBLE_EQ(std7[2], 3.2);
  EXPECT_DOUBLE_EQ(std7[3], 4);
  double short6[6];
  EXPECT_THROW(a->AllocStDByAssetClass(short6), ERangeError);
}

TEST_F(Breakdowns, SMAPortfolio) {
  AddSMAClass("0002,2,Cash Equivalents,16728210,0");
  AddSMAClass("0008,8,Equities: U.S.,10076484,1");
  AddSMAClass("0009,9,Equities: Global,11915640,2");
  auto a = Alloc(PAT_SMA, "1,1,1|8:60,2:40,9: 0.0");
  Rows rows;
  a->GetAllocBy(rows, true);
  // Rows follow the class list, not the text, and class 9 with its share of 0 gets no row, unlike
  // the library's empty asset kinds.
  ExpectRows(rows, {{"Cash Equivalents", 40, 0}, {"Equities: U.S.", 60, 100}});
  EXPECT_EQ(rows[1]->Color, 10076484);
  a->GetAllocBy(rows, false);
  // The last field of a class row is the region index: class 8 has 1, so its 60 goes to the U.S.
  ExpectRows(rows, {{"Canada", 40, 0}, {"U.S.", 60, 100}, {"Global", 0, 0}, {"Emerging Markets", 0, 0}});

  TFeesAssetClassesPr dc;
  TPortAllocation::CalcSMAByClassAlloc("1|8:60,2:40,9:0,Z:5", dc);
  EXPECT_EQ(dc.Count(), 3);  // classes need not exist; a share of 0 is left out
  EXPECT_DOUBLE_EQ(dc.GetProcValue(8), 0.6);
  EXPECT_DOUBLE_EQ(dc.GetProcValue(35), 0.05);  // "Z"
  try {
    TPortAllocation::CalcSMAByClassAlloc("1|8:60,8:40", dc);
    ADD_FAILURE() << "no error";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "Duplicates not allowed");
  }
}

TEST_F(Breakdowns, DetailedPortfolio) {
  BuildHeaders();
  TAssetSubClass* usFund = AddDtl(1, 4, 10, GEO_US);  // header 10: Funds, Money Market
  usFund->Currency = CRN_US;
  AddDtl(2, 4, 10);
  AddDtl(3, 2, 7)->GeoAr = {0, 0, 50, 50};
  // No sub-class 4 was added, so its 10 is dropped.
  auto a = Alloc(PAT_Dtl, "1:15|2:25|3:60|4:10");
  Rows rows;
  a->GetAllocBy(rows, true);
  // In header order; the U.S. part in percent of the row.
  ExpectRows(rows, {{"Equities: Common Shares", 60, 0}, {"Funds: Money Market", 40, 100 * 15.0 / 40}});
  EXPECT_EQ(rows[1]->Color, 16728210);
  a->GetAllocBy(rows, false);
  // Sub-class 3 splits its 60 evenly, 30 to each of the last two regions.
  ExpectRows(rows, {{"Canada", 25, 0}, {"U.S.", 15, 100}, {"Global", 30, 0}, {"Emerging Markets", 30, 0}});

  TFeesAssetClassesPr dc;
  // The negative share is left out: header 10 gets 15 + 25 = 40, not 35.
  TPortAllocation::CalcByClassAlloc("4||0|1:15|2:25|3:60|1:-5", dc);
  EXPECT_EQ(dc.Count(), 2);  // one key per header
  EXPECT_DOUBLE_EQ(dc.GetProcValue(10), 0.4);
  EXPECT_DOUBLE_EQ(dc.GetProcValue(7), 0.6);
  TPortAllocation::CalcByClassAlloc("1||0|1,0,0,1,0,1,0", dc);
  EXPECT_EQ(dc.Count(), 0);
}

TEST_F(Breakdowns, FrenchRegionNames) {
  auto a = Alloc(PAT_Basic, "1");
  // Names are looked up as "Geo" plus the row index. Geo1 and Geo3 are missing on purpose: their
  // rows get an empty name, not the English one.
  FrenchAllocNames->Add("Geo0=Canada (fr)");
  FrenchAllocNames->Add("Geo2=Mondial");
  IsFrenchLanguage = true;
  Rows rows;
  a->GetAllocBy(rows, false);
  // Emptied before the checks, because this fixture's TearDown restores only the language flag.
  FrenchAllocNames->Clear();
  ExpectRows(rows, {{"Canada (fr)", 100, 0}, {"", 0, 0}, {"Mondial", 0, 0}, {"", 0, 0}});
}

TEST_F(Breakdowns, Sectors) {
  BuildHeaders();
  TAssetSubClass* weighted = AddDtl(1, 2, 7);
  weighted->SectorsLst.PutVal(12, 60);
  weighted->SectorsLst.PutVal(14, 30);
  TAssetSubClass* mm = AddDtl(2, 5, 17);  // a money-market header, whatever its weights
  mm->SectorsLst.PutVal(7, 100);
  AddDtl(3, 5, 18);  // fixed income
  AddDtl(4, 0, 2);   // short-term fixed
  AddDtl(5, 1, 5);   // mid/long-term fixed
  AddDtl(6, 7, 0);   // GICs
  AddDtl(7, 3, 9);   // no sector weights
  TAssetSubClass* over = AddDtl(8, 2, 7);
  over->SectorsLst.PutVal(5, 120);  // weights above 100 leave nothing uncovered
  TIndDblList sectors;
  sectors.PutVal(19, 1);
  // Sub-class 1 is listed twice and both shares count: 20 * 60% = 12 and 20 * 30% = 6. Sub-class 7
  // has no weights, so its whole 11 goes to sector 0, while the unknown sub-class 9 adds nothing
  // there.
  Alloc(PAT_Dtl, "1:10|1:10|2:5|3:6|4:7|5:8|6:9|7:11|8:5|9:50")->PopulateSectorsList(sectors);
  EXPECT_EQ(sectors.GetVal(19), 0);  // the list starts empty
  EXPECT_DOUBLE_EQ(sectors.GetVal(12), 12);
  EXPECT_DOUBLE_EQ(sectors.GetVal(14), 6);
  EXPECT_DOUBLE_EQ(sectors.GetVal(22), 2);  // two holdings leave 1 each uncovered
  EXPECT_DOUBLE_EQ(sectors.GetVal(2), 5 + 7);
  EXPECT_DOUBLE_EQ(sectors.GetVal(3), 6 + 8);
  EXPECT_DOUBLE_EQ(sectors.GetVal(1), 9);
  EXPECT_DOUBLE_EQ(sectors.GetVal(0), 11);
  EXPECT_DOUBLE_EQ(sectors.GetVal(5), 6);
  EXPECT_EQ(sectors.GetVal(7), 0);
  // A library allocation yields no sectors, but the call still clears what the previous one left.
  Alloc(PAT_AA, "1:100")->PopulateSectorsList(sectors);
  EXPECT_EQ(sectors.Count(), 0);
}

}  // namespace
}  // namespace zq
