// Allocation references, the returns comparison lines, and the unit's start-up and finalization.
#include <gtest/gtest.h>

#include "platform/ZQDateTime.h"
#include "tests/portfolio/PortfolioFixture.h"

namespace zq {
namespace {

// Exercises the functions that take an allocation reference, a text of kind, UID, stored turnover
// and own text parted by "|". The UID is hexadecimal, so "B" finds the allocation with UID 11.
// Tests fill the global lists through the fixture's helpers, then compare the results with
// hand-worked figures. A reference with a UID is looked up in those lists, while one without a UID
// is built from its own text. The last two tests cover the comparison lines and the freeing and
// rebuilding of the global lists.
class AllocRefs : public zqtest::PortfolioTest {
protected:
  AllocRefs() : fDate(std::int32_t(EncodeDate(2024, 1, 1))) {}
  TCurDateGuard fDate;
};

struct RefReturns {
  // The -1 presets let a test tell an output that was set to 0 from one that was not written.
  double IntR = -1, DivR = -1, FDivR = -1, CGR = -1, NAVR = -1, ROC = -1, Fees = -1;
};

RefReturns Get(const std::string& ref) {
  RefReturns r;
  GetAllocRefReturns(ref, r.IntR, r.DivR, r.FDivR, r.CGR, r.NAVR, r.ROC, r.Fees, 2024);
  return r;
}

TEST_F(AllocRefs, Fields) {
  struct Case {
    const char* ref;
    TPortAllocType kind;
    const char* uid;
    double turnover;
  };
  // An empty reference and a kind that is not a number, such as "x", both read as basic. Fields
  // after the third do not disturb the stored turnover.
  const Case cases[] = {
      {"", PAT_Basic, "", 0},
      {"4|A|2.5|x|y", PAT_Dtl, "A", 2.5},
      {"x|B", PAT_Basic, "B", 0},
      {"5||0|3.5", PAT_Bnk, "", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ref);
    EXPECT_EQ(GetAllocRefType(k.ref), k.kind);
    EXPECT_EQ(GetAllocRefUIDStr(k.ref), k.uid);
    EXPECT_DOUBLE_EQ(GetAllocRefStoredTurnover(k.ref), k.turnover);
  }
  // The own text is everything after the third "|".
  EXPECT_EQ(GetAllocRefAllocStr("4||0|1:20|9:80|"), "1:20|9:80|");
  EXPECT_EQ(GetLibAllocRefStr("3||0|15:100"), "15:100");
  // A basic reference gives an empty text here, although it does carry an own text.
  EXPECT_EQ(GetLibAllocRefStr("1||0|1,0,0,1,0,1,0"), "");
}

TEST_F(AllocRefs, BankingReference) {
  const std::string ref = "5||0|3.5";
  RefReturns r = Get(ref);
  EXPECT_DOUBLE_EQ(r.IntR, 3.5);
  // Five untouched presets would add up to -5, so a sum of 0 shows that these outputs were
  // written.
  EXPECT_EQ(r.DivR + r.FDivR + r.CGR + r.NAVR + r.ROC, 0);
  EXPECT_EQ(r.Fees, -1);  // left as it was
  EXPECT_EQ(GetAllocRefFees(nullptr, ref), 0);
  EXPECT_EQ(GetAllocRefTurnoverRate(ref), 0);
  EXPECT_DOUBLE_EQ(GetAllocRefTotalReturn(ref, 2024), 3.5);
  // The 9s prove that all four interest elements are overwritten: the rate goes to element 0 and
  // the others become 0.
  TGeoVals i{9, 9, 9, 9}, d{}, c{}, n{};
  GetAllocRefGeoReturns(ref, i, d, c, n, 2024);
  EXPECT_EQ(i, (TGeoVals{3.5, 0, 0, 0}));
}

TEST_F(AllocRefs, NamedAllocations) {
  // The seven figures are interest, dividends, foreign dividends, gains, deviation, fees and
  // turnover, in that order.
  AddAlloc(*BasicAllocList, 11, "Balanced", PAT_Basic, "1.91,0,0,3.08,0,1.25,4");
  const std::string ref = "1|B|7|";
  RefReturns r = Get(ref);
  EXPECT_DOUBLE_EQ(r.IntR, 1.91);
  EXPECT_DOUBLE_EQ(r.NAVR, 3.08);
  EXPECT_DOUBLE_EQ(r.Fees, 1.25);
  // 1.91 + 3.08 = 4.99; the fee of 1.25 is not taken off.
  EXPECT_DOUBLE_EQ(GetAllocRefTotalReturn(ref, 2024), 4.99);
  EXPECT_DOUBLE_EQ(GetAllocRefFees(nullptr, ref), 1.25);
  double IntR, DivR, Growth, TurnOver, Fees;
  GetAllocRefReturnsAndTurnover(ref, IntR, DivR, Growth, TurnOver, Fees, 2024);
  EXPECT_DOUBLE_EQ(Growth, 3.08);
  EXPECT_DOUBLE_EQ(TurnOver, 4);  // the allocation's own rate, not the stored 7
  EXPECT_DOUBLE_EQ(GetAllocRefTurnoverRate(ref), 4);
  EXPECT_DOUBLE_EQ(GetAllocRefTurnoverRate("6|1|7|"), 7);  // a kind without figures: the stored rate
  // Kind 4 has figures of its own, so an unknown UID gives 0 and does not fall back on the stored
  // 7.
  EXPECT_DOUBLE_EQ(GetAllocRefTurnoverRate("4|1|7|"), 0);

  auto a = NewAllocFromRef(ref);
  EXPECT_EQ(a->Name, "Balanced");
  EXPECT_EQ(a->UID, 11u);
  EXPECT_EQ(a->AllocType, PAT_Basic);
  // A reference to nothing: a nameless, empty allocation whose figures are all 0.
  auto none = NewAllocFromRef("1|Z|0|");
  EXPECT_EQ(none->Name, "");
  EXPECT_EQ(none->Alloc, "");
  EXPECT_EQ(GetAllocRefTotalReturn("1|Z|0|", 2024), 0);
  EXPECT_EQ(GetAllocRefFees(nullptr, "1|Z|0|"), 0);

  // With a UID the list's own object; without one a new "Current Holdings" allocation.
  TAllocOfRef of = GetAllocOfRef(ref);
  // Here Alloc only borrows the list's object, and Owned stays null because there is nothing to
  // free.
  EXPECT_EQ(of.Alloc, FindPortAllocation(PAT_Basic, 11, false));
  EXPECT_EQ(of.Owned, nullptr);
  of = GetAllocOfRef("1||0|2,0,0,1,0,1,0");
  ASSERT_NE(of.Owned, nullptr);
  // Alloc points into Owned, so it is valid only as long as the TAllocOfRef that holds both.
  EXPECT_EQ(of.Alloc, of.Owned.get());
  EXPECT_EQ(of.Alloc->Name, "Current Holdings");
  EXPECT_EQ(of.Alloc->UID, 0u);
  EXPECT_EQ(of.Alloc->Alloc, "2,0,0,1,0,1,0");
  // Unlike NewAllocFromRef, which returns an empty allocation for an unknown UID, this gives null,
  // so callers must check it.
  EXPECT_EQ(GetAllocOfRef("1|Z|0|").Alloc, nullptr);
}

TEST_F(AllocRefs, DetailedOwnHoldings) {
  AddAlloc(*DtlAllocList, 12, "Mine", PAT_Dtl, "1:100|");
  struct Case {
    const char* ref;
    const char* text;
  };
  // A detailed reference can carry holdings after a "UID:" prefix. They replace the list's text
  // only if the prefix equals the reference's UID and something follows it.
  const Case cases[] = {
      {"4|C|0|C:1:40|2:60|", "1:40|2:60|"},  // the reference's own holdings of allocation C
      {"4|C|0|D:1:40|", "1:100|"},           // the holdings of another allocation
      {"4|C|0|C:", "1:100|"},                // nothing after the ":"
      {"4|C|0|", "1:100|"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ref);
    EXPECT_EQ(GetAllocRefAllocStr(k.ref), k.text);
  }
  // Other kinds always use the allocation's text; the user copies are found too.
  auto user = std::make_unique<TPortAllocation>();
  user->UID = 7;
  user->AllocType = PAT_SMA;
  user->Alloc = "1,1,1|";
  // release() gives up the test's ownership, so the pointer must not be freed here as well.
  UserPortfolioList->AddObject("M:1,", user.release());
  EXPECT_EQ(GetAllocRefAllocStr("2|7|0|7:x"), "1,1,1|");
}

TEST_F(AllocRefs, RegionalAndUSParts) {
  AddSMAClass("0008,8,Equities: U.S.,10076484,1");
  AddSMAClass("0007,7,Equities: Canada,8233012,0");
  // Figures 4 to 7 are interest 2, dividends 1, foreign dividends 0.5 and growth 4, and figure 14
  // is the turnover. The weights after "|" put 40 % in the U.S. class and 60 % in the Canadian
  // one.
  const std::string ref = "2||0|0,0,0,2,1,0.5,4,0,1,0,12,0,0,3|8:40,7:60";
  TGeoVals i{}, d{}, c{}, n{}, f{}, r{};
  i.fill(9);
  GetAllocGeoReturns(nullptr, ref, i, d, f, c, n, r, 2024);
  // Element 0 is Canada and element 1 the U.S.: 2 x 60 % = 1.2 and 2 x 40 % = 0.8.
  EXPECT_DOUBLE_EQ(i[0], 1.2);
  EXPECT_DOUBLE_EQ(i[1], 0.8);
  // The regional dividends include the foreign ones, hence 1 + 0.5, while the next array holds the
  // foreign part alone.
  EXPECT_DOUBLE_EQ(d[1], 0.4 * 1.5);
  EXPECT_DOUBLE_EQ(f[1], 0.4 * 0.5);
  EXPECT_DOUBLE_EQ(GetAllocRefUSCurrencyPercent(ref), 0.4);
  EXPECT_DOUBLE_EQ(GetAllocRefUSGeoEstatePercent(ref), 0.4);
  EXPECT_EQ(GetAllocRefUSForEstatePercent(ref), 0);
  EXPECT_DOUBLE_EQ(GetAllocRefTurnoverRate(ref), 3);
  // The given allocation wins over the reference.
  auto basic = Alloc(PAT_Basic, "2,0,0,1,0,1,0");
  GetAllocGeoReturns(basic.get(), ref, i, d, f, c, n, r, 2024);
  EXPECT_EQ(i, (TGeoVals{2, 0, 0, 0}));

  TAssetSubClass* t = AddDtl(1, 4, 14, GEO_US);
  t->CG = 4;
  t->TClass = true;
  // Half of the T-class gains of 4.
  EXPECT_DOUBLE_EQ(GetAllocRefGeoCGRate("4||0|1:50"), 2);
}

TEST_F(AllocRefs, LibraryTurnoverAndClassShares) {
  AddLib(15, 2)->SubClassInd = 7;
  AddLib(43, 3)->SubClassInd = 14;
  const std::string ref = "3||9|15:50~43:50|1.2|15:10~=14:40~";
  // Sub-class 15 has its own rate of 10. Sub-class 43 has none and takes the 40 given after "="
  // for its index 14, so 50 % x 10 + 50 % x 40 = 25. The stored 9 is not used.
  EXPECT_DOUBLE_EQ(GetAllocRefTurnoverRate(ref), 25);
  EXPECT_DOUBLE_EQ(GetAllocRefLibAverageTurnover(ref), 25);
  EXPECT_EQ(GetAllocRefLibTurnOverRate(ref), "15:10~=14:40~");
  EXPECT_DOUBLE_EQ(GetAllocRefFees(nullptr, ref), 1.2);
  // The flag picks the side of "=": false searches the entries before it, true those after it. A
  // text without "=" has nothing on the second side.
  EXPECT_DOUBLE_EQ(GetAllocClassShare(15, "15:10~16:20=14:40", false), 10);
  EXPECT_DOUBLE_EQ(GetAllocClassShare(14, "15:10~16:20=14:40", true), 40);
  EXPECT_EQ(GetAllocClassShare(14, "15:10~16:20=14:40", false), 0);
  EXPECT_EQ(GetAllocClassShare(15, "15:10", true), 0);
}

TEST_F(AllocRefs, StochasticDeviationOfCustomAllocations) {
  auto custom = std::make_unique<TPortAllocation>();
  custom->UID = 5;
  custom->AllocType = PAT_Basic;
  custom->Alloc = "1,0,0,2,6,1,0";
  custom->Custom = true;
  BasicAllocList->Add(std::move(custom));
  AddAlloc(*BasicAllocList, 6, "Library", PAT_Basic, "1,0,0,2,6,1,0")->SetRunStD(3);
  StochasticRun = true;
  // With a negative value the allocation's own deviation applies; the 12 set further down
  // overrides it.
  StochasticStD = -1;
  EXPECT_DOUBLE_EQ(NewAllocFromRef("1|5|0|")->RunStD(), 6);  // its own deviation
  EXPECT_DOUBLE_EQ(NewAllocFromRef("1||0|1,0,0,2,8,1,0")->RunStD(), 8);
  // The library entry is not custom, so the 3 set on it counts and not the 6 in its text.
  EXPECT_DOUBLE_EQ(NewAllocFromRef("1|6|0|")->RunStD(), 3);  // copied from the library
  StochasticStD = 12;
  EXPECT_DOUBLE_EQ(NewAllocFromRef("1|5|0|")->RunStD(), 12);
  StochasticRun = false;
  EXPECT_DOUBLE_EQ(NewAllocFromRef("1|5|0|")->RunStD(), 0);
}

TEST_F(AllocRefs, ReturnsComparisonLines) {
  TStringList lines;
  // Both allocations are null, so each figure is 0 but all ten lines are still made.
  AddReturnsComparisonLines(3, lines, nullptr, nullptr, 2, 0.5);
  const char* expected[] = {
      "3|Interest Return|0|0||2|0.5",        "3|Dividend Return|0|0||2|0.5",
      "3|Foreign Dividend Return|0|0||2|0.5", "3|Capital Gains Return|0|0||2|0.5",
      "3|Net Asset Value Growth|0|0||2|0.5",  "3|Return of Capital|0|0||2|0.5",
      "3|Total Return|0|0|ttl|2|0.5",         "3|MER / Fees|0|0||2|0.5",
      "3|Net Return|0|0|ntl|2|0.5",           "3|Standard Deviation|0|0|std|2|0.5",
  };
  ASSERT_EQ(lines.Count(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(lines[i], expected[i]);

  auto a = Alloc(PAT_Basic, "1.91,0.5,0,3.08,9,1.25,0");
  lines.Clear();
  // The allocation is passed second, so its figures land in the fourth column and the third stays
  // 0.
  AddReturnsComparisonLines(1, lines, nullptr, a.get(), 0, 0);
  EXPECT_EQ(lines[1], "1|Dividend Return|0|0.5||0|0");
  EXPECT_EQ(lines[6], "1|Total Return|0|5.49|ttl|0|0");
  // Net is the total less fees: 1.91 + 0.5 + 3.08 = 5.49, then 5.49 - 1.25 = 4.24.
  EXPECT_EQ(lines[8], "1|Net Return|0|4.24|ntl|0|0");
  EXPECT_EQ(lines[9], "1|Standard Deviation|0|9|std|0|0");
}

// The unit's finalization frees every list and empties its texts; the start-up makes them again.
// The library start-up has already run the start-up once, so a second call changes nothing.
TEST(PortfolioUnit, LifeCycle) {
  InitPTTools();
  EXPECT_EQ(UPFileVersion, 44293);
  EXPECT_EQ(ReturnKindNames[7], "MER / Fees");
  PendingAllocUses = "M:1,";
  AddUserClassUse(PAT_SMA, 1, "M:1");
  DonePTTools();
  EXPECT_EQ(BasicAllocList, nullptr);
  EXPECT_EQ(UserPortfolioList, nullptr);
  EXPECT_EQ(DefCGRateOverTime, nullptr);
  EXPECT_EQ(PendingAllocUses, "");
  EXPECT_EQ(ReturnKindNames[0], "");
  DonePTTools();  // a second finalization does nothing
  // The lists are global, so they have to exist again before any later test uses them.
  InitPTTools();
  ASSERT_NE(BasicAllocList, nullptr);
  EXPECT_EQ(BasicAllocList->Count(), 0);
  EXPECT_NE(DtlSubClassList, nullptr);
  EXPECT_NE(UserClassList, nullptr);
  EXPECT_EQ(ReturnKindNames[9], "Standard Deviation");
}

}  // namespace
}  // namespace zq
