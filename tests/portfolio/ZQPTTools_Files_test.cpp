// The five portfolio files: built-in defaults, the layout of each file, the patches chosen by the
// file's version, and damaged files.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/ZQException.h"
#include "tests/common/TestUtil.h"
#include "tests/portfolio/PortfolioFixture.h"

namespace zq {
namespace {

using zqtest::FileBytes;

// The loaders fill global lists, and the tests read their results there. The folder is a temporary
// one that belongs to the fixture object, so no test sees another's files.
class PortfolioFiles : public zqtest::PortfolioTest {
protected:
  // Writes a file of the folder and returns its path.
  std::string Write(const std::string& name, const FileBytes& bytes) {
    const std::string path = Folder() + name;
    // Tests that loop over versions write the same name again and again, so a call has to replace
    // the former content.
    zqtest::WriteFileBytes(path, bytes.Bytes());
    return path;
  }
  // The closing slash is needed: file names are appended directly to the folder, here and in the
  // paths that the error messages report.
  std::string Folder() const { return fDir.Str() + "/"; }

  zqtest::TempDir fDir;
};

TPortAllocation* At(const TPortAllocList& list, int i) { return list.Get(i); }
// The list holds base objects. The cast gives null for an object of another type, and callers use
// the result unchecked.
TPASMAClass* SMAAt(int i) { return dynamic_cast<TPASMAClass*>(SMAClassList->Objects(i)); }

// ---------------------------------------------------------------------------------------------
// Defaults

TEST_F(PortfolioFiles, DefaultsWithoutFiles) {
  // The folder is still empty, so everything below comes from the built-in rows that the second
  // argument allows.
  LoadPortfolioFiles(Folder(), true);

  ASSERT_EQ(BasicAllocList->Count(), 3);
  const char* basicNames[] = {"Aggressive", "Balanced", "Conservative"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(At(*BasicAllocList, i)->UID, std::uint32_t(10 + i));
    EXPECT_EQ(At(*BasicAllocList, i)->Name, basicNames[i]);
    EXPECT_EQ(At(*BasicAllocList, i)->AllocType, PAT_Basic);
  }
  EXPECT_EQ(At(*BasicAllocList, 1)->Alloc, "1.91,0,0,3.08,0,1.25,0");
  EXPECT_FALSE(DefCGRateOverTimeOn);
  EXPECT_EQ(DefCGRateOverTime->Count(), 0);

  ASSERT_EQ(SMAManagerList->Count(), 1);
  EXPECT_EQ(At(*SMAManagerList, 0)->Name, DefaultSMAManagerName);
  EXPECT_EQ(At(*SMAManagerList, 0)->AllocType, PAT_NONE);
  // The manager itself carries PAT_NONE. The lookup is asked for PAT_SMAMG, which stands for the
  // manager list and not for the AllocType of the object found.
  EXPECT_EQ(FindPortAllocation(PAT_SMAMG, 1, false), At(*SMAManagerList, 0));
  ASSERT_EQ(SMAPortfolioList->Count(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(At(*SMAPortfolioList, i)->UID, std::uint32_t(i + 1));
    // ParentMUID ties a portfolio to its manager's UID; all seven belong to the single default
    // manager.
    EXPECT_EQ(At(*SMAPortfolioList, i)->ParentMUID, 1u);
    EXPECT_EQ(At(*SMAPortfolioList, i)->AllocType, PAT_SMA);
  }
  EXPECT_EQ(At(*SMAPortfolioList, 2)->Alloc,
            "1,1,5.70,0.53,0.21,1.77,4.27,5.70,0.8,6.14,8.16,6.69,8.84,|1:25,2:3.9,3:4.3,4: 0.0,5:4.1,6: 0.0,7:32.1,"
            "8: 0.0,9:30.6,A: 0.0");
  EXPECT_EQ(At(*SMAPortfolioList, 2)->GetFullName(), "SMA: " + std::string(DefaultSMAManagerName) + ", Core Growth");
  ASSERT_EQ(SMAClassList->Count(), 15);
  for (int j = 0; j < 15; ++j) EXPECT_EQ(SMAAt(j)->UID, std::uint32_t(j + 1));
  // UIDs follow the rows while the keys do not: UID 14 has key "0015" and UID 15 has "0014".
  // Classes read from a file are sorted by key instead, as SMAFileVersions shows.
  EXPECT_EQ(SMAClassList->Strings(13), "0015");  // row order, not sorted
  EXPECT_EQ(SMAClassList->Strings(14), "0014");

  ASSERT_EQ(LibAllocList->Count(), 20);
  for (int i = 0; i < 20; ++i) {
    const TPortAllocation* p = At(*LibAllocList, i);
    SCOPED_TRACE(p->Name);
    EXPECT_EQ(p->UID, std::uint32_t(i + 1));
    EXPECT_EQ(p->AllocType, PAT_AA);
    // The twenty presets are two blocks of ten: the second block holds the segregated ones, and
    // only the first seven presets of all start active.
    EXPECT_EQ(p->JustMF, i > 9);
    EXPECT_EQ(p->Active, i < 7);
    EXPECT_EQ(p->Name.find("(segregated)") != std::string::npos, i > 9);
    EXPECT_DOUBLE_EQ(p->GetLibTtlShare(), 100);  // every sub-class of the presets exists
  }
  EXPECT_EQ(At(*LibAllocList, 13)->Name, "Income/Growth (segregated)");
  EXPECT_EQ(At(*LibAllocList, 13)->Alloc, "25:40~43:40~24:20");

  EXPECT_EQ(LibSubClassList->Count(), kLibSubClassRowCount);

  ASSERT_EQ(DtlSubClassList->Count(), 18);
  // The list is sorted by key, so UIDs come in no fixed order. 18 different values with 1 as the
  // lowest and 18 as the highest can only be 1 to 18 without a gap.
  std::set<std::uint32_t> uids;
  for (int i = 0; i < 18; ++i) uids.insert(dynamic_cast<TAssetSubClass*>(DtlSubClassList->Objects(i))->UID);
  EXPECT_EQ(uids.size(), 18u);
  EXPECT_EQ(*uids.begin(), 1u);
  EXPECT_EQ(*uids.rbegin(), 18u);
  EXPECT_EQ(DtlSubClassList->Strings(0), "0000001");  // the GICs' header 0 sorts first
  EXPECT_EQ(DtlSubClassList->Strings(17), "0050003");
  EXPECT_EQ(SubClassHdrList->Count(), 34);
  ASSERT_EQ(DtlAllocList->Count(), 2);
  EXPECT_EQ(At(*DtlAllocList, 0)->Name, "Custom");
  EXPECT_EQ(At(*DtlAllocList, 0)->UID, 1u);
  EXPECT_TRUE(At(*DtlAllocList, 0)->Custom);
  EXPECT_EQ(At(*DtlAllocList, 1)->Name, "Conservative");
  EXPECT_EQ(At(*DtlAllocList, 1)->Alloc, "1:20|9:80|");
  EXPECT_EQ(At(*DtlAllocList, 1)->AllocType, PAT_Dtl);
  // Shares in the text are percents, but CalcGeoAlloc returns fractions: "1:20" becomes 0.2 for
  // Canada.
  TGeoVals g{};
  At(*DtlAllocList, 1)->CalcGeoAlloc(g);  // sub-class 9 is U.S. mid-term fixed income
  EXPECT_DOUBLE_EQ(g[0], 0.2);
  EXPECT_DOUBLE_EQ(g[1], 0.8);
}

TEST_F(PortfolioFiles, MissingFilesWithoutDefaults) {
  // With false, a missing file leaves its lists empty.
  LoadPortfolioFiles(Folder(), false);
  EXPECT_EQ(BasicAllocList->Count(), 0);
  EXPECT_EQ(SMAManagerList->Count(), 0);
  EXPECT_EQ(SMAPortfolioList->Count(), 0);
  EXPECT_EQ(SMAClassList->Count(), 0);
  EXPECT_EQ(LibAllocList->Count(), 0);
  EXPECT_EQ(DtlSubClassList->Count(), 0);
  // Built at every load: the library sub-classes, the headers and the "Custom" allocation.
  EXPECT_EQ(LibSubClassList->Count(), kLibSubClassRowCount);
  EXPECT_EQ(SubClassHdrList->Count(), 34);
  ASSERT_EQ(DtlAllocList->Count(), 1);
  EXPECT_EQ(At(*DtlAllocList, 0)->Name, "Custom");
}

// The built-in library rows: one row per Ind, each with its own returns row, a header of its
// class, and mixes that add up to 100.
TEST_F(PortfolioFiles, BuiltInLibraryRows) {
  EXPECT_EQ(LibSubClassRows(1), "0,2,000101, 1,0,Canada, 100,  0,  0,  0,   100,  0,  0,  0,  0,   0,0,,3.36,3.36");
  // Both tables are numbered from 1, but row 0 differs: the returns table has a real
  // "Miscellaneous" row there, the sub-class table gives an empty text, as it does past its last
  // row, 215.
  EXPECT_EQ(LibReturnsRows(0), "0,0,Miscellaneous,5460819");
  EXPECT_EQ(LibSubClassRows(0), "");
  EXPECT_EQ(LibSubClassRows(216), "");
  // An unknown Ind falls back to returns row 1, not to the "Miscellaneous" row 0.
  EXPECT_EQ(FindDefaultReturnsRow(9999), 1);

  BuildLibSubClasses();
  ASSERT_EQ(LibSubClassList->Count(), 215);
  // The library class of each header class (funds, corporate-class shares and ETFs are the
  // library's classes 3 to 5; GICs and mortgage-backed its class 6).
  const int libClassOfHeaderClass[8] = {0, 1, 2, -1, 3, 4, 5, 6};
  std::set<int> inds;
  std::map<int, int> perClass;
  std::string previousOrder;
  for (int i = 0; i < LibSubClassList->Count(); ++i) {
    const auto* s = dynamic_cast<const TLibAssetSubClass*>(LibSubClassList->Objects(i));
    SCOPED_TRACE(s->Ind);
    // insert reports false in its second member when the Ind was already there, so a repeated Ind
    // fails here.
    EXPECT_TRUE(inds.insert(s->Ind).second);
    ++perClass[s->ClassInd];
    // DefaultStrValueInd is the row number in the table, counted from 1. It can equal i + 1
    // throughout only if the sorted list has the same order as the table.
    EXPECT_EQ(s->DefaultStrValueInd, i + 1);  // sorting keeps the table order
    EXPECT_EQ(s->DefaultReturnsInd, i + 1);
    // Sub-class row and returns row are paired by position, so the Ind inside the returns row must
    // agree. A field that is not a number reads as -1 and fails too.
    EXPECT_EQ(StrToIntDef(GetNthToken(LibReturnsRows(i + 1), ",", 1), -1), s->Ind);
    // Strictly less, so two rows with an equal key fail as well.
    EXPECT_LT(previousOrder, s->Order);
    previousOrder = s->Order;
    // The lambda runs at once and gives the first header row whose index is the sub-class's
    // SubClassInd, or -1. The ASSERT after it must come before the row is used as an array index.
    const int hdrRow = [&] {
      for (int r = 0; r < 34; ++r)
        if (StrToIntDef(GetNthToken(SubClassHdrRows[std::size_t(r)], ",", 1), -1) == s->SubClassInd) return r;
      return -1;
    }();
    ASSERT_GE(hdrRow, 0);
    // Header class 3 maps to -1, which no sub-class has as its class, so a library row under such
    // a header fails.
    EXPECT_EQ(libClassOfHeaderClass[StrToIntDef(GetNthToken(SubClassHdrRows[std::size_t(hdrRow)], ",", 2), 0)],
              s->ClassInd);
    // Regions and asset kinds are two separate splits of the same holding, and each must reach 100
    // by itself. A short split would make part of a share vanish from the breakdowns.
    EXPECT_DOUBLE_EQ(s->GeoAr[0] + s->GeoAr[1] + s->GeoAr[2] + s->GeoAr[3], 100);
    EXPECT_DOUBLE_EQ(s->Cls[0] + s->Cls[1] + s->Cls[2] + s->Cls[3] + s->Cls[4], 100);
    if (!LibFundClasses.Contains(s->ClassInd)) {
      EXPECT_EQ(s->Fees, 0);  // direct holdings
    }
    EXPECT_GE(s->StD3, 0);
  }
  // The counts add up to the 215 rows: 6 + 6 + 7 + 64 + 62 + 64 + 6. Adding or moving a library
  // row means changing them here.
  EXPECT_EQ(perClass, (std::map<int, int>{{0, 6}, {1, 6}, {2, 7}, {3, 64}, {4, 62}, {5, 64}, {6, 6}}));

  // Rows named by the library's tables.
  struct Row {
    int ind, cls;
    const char* header;
    const char* name;
  };
  const Row rows[] = {
      {1, 0, "Under 1 Year", "Canada"},        {7, 6, "Mortgage-Backed", "5 Years"},
      {13, 1, "Over 10 Years", "Global"},      {20, 2, "Common Shares", "Other (Interest)"},
      {215, 3, "Fixed Income", "Floating Rate Loan"}, {71, 3, "Alternative Strategies", "Alternative Other"},
      {76, 6, "GICs", "5 Year"},               {90, 4, "Fixed Income", "Cdn F.I."},
      {128, 4, "Equity", "Geographic Equity"}, {213, 4, "Equity", "Global Infrastructure Equity"},
      {145, 4, "Alternative Strategies", "Alternative Other"}, {285, 5, "Equity", "U.S. Dividend & Income Equity"},
      {189, 5, "Equity", "Global Equity"},     {283, 5, "Alternative Strategies", "Alternative Private Debt"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ind);
    const TLibAssetSubClass* s = FindLibSubClassByInd(r.ind);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ClassInd, r.cls);
    EXPECT_EQ(s->HeaderName(), r.header);
    EXPECT_EQ(s->CompanyName, r.name);
  }
  // The two returns rows that the library first shipped.
  const TLibAssetSubClass* gic = FindLibSubClassByInd(72);
  EXPECT_DOUBLE_EQ(gic->Int, 4.75);
  EXPECT_EQ(gic->IncType, ALCINC_INT);  // its repeated second figure is not read as dividends
  const TLibAssetSubClass* hy = FindLibSubClassByInd(103);
  EXPECT_DOUBLE_EQ(hy->Int, 3.33);
  EXPECT_DOUBLE_EQ(hy->NAV3, -5.48);
  EXPECT_DOUBLE_EQ(hy->StD10, 6.93);
  EXPECT_DOUBLE_EQ(hy->Fees, 2.77);
  // Class 4 has no dividend-and-income rows of its own.
  EXPECT_EQ(FindLibSubClassByInd(284)->ClassInd, 3);
  EXPECT_EQ(FindLibSubClassByInd(287)->ClassInd, 5);

  EXPECT_EQ(FindHeaderRowOfClass(4), 10);
  EXPECT_EQ(FindHeaderRowOfClass(6), 26);
  // Row 0 is the true answer for class 7 and also the fallback for the unknown class 99, so a
  // result of 0 does not tell a caller whether the class exists.
  EXPECT_EQ(FindHeaderRowOfClass(7), 0);
  EXPECT_EQ(FindHeaderRowOfClass(99), 0);
}

// ---------------------------------------------------------------------------------------------
// Versions on both sides of each patch date

TEST_F(PortfolioFiles, BasicFileVersions) {
  struct Case {
    // A version is a day number. A patch applies to files whose version is below the patch's day,
    // so the cases come in pairs: the last version that is patched and the first that is not.
    std::int32_t version;
    int count;          // three read, three more added before 18 December 2015
    bool texts2017;     // the 31 August 2017 texts (the 2016 ones are overwritten by them)
    bool namesPatched;  // "FPSC " dropped
    bool rates;         // flag and rate list
  };
  // The pair 42970 and 42971 marks a change of layout rather than a patch: from 42971 on the file
  // itself holds the rates. At 99999 no patch applies.
  const Case cases[] = {
      {42355, 6, true, true, false}, {42356, 3, true, true, false},  {42732, 3, true, true, false},
      {42733, 3, true, true, false}, {42970, 3, true, true, false},  {42971, 3, true, true, true},
      {42977, 3, true, true, true},  {42978, 3, false, true, true},  {44006, 3, false, true, true},
      {44007, 3, false, false, true}, {99999, 3, false, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.version);
    FileBytes f;
    f.Head(k.version);
    // The flag and the rate text stand between the version and the allocations. In an older file
    // they would be taken for the allocation count and the first record, so they are written only
    // from 42971 on.
    if (k.version >= 42971) f.Int(1).Str("2020:0.5,2030:0.25");
    // UIDs are hexadecimal: A, B and C are 10, 11 and 12, the UIDs of the built-in portfolios,
    // which is how the patches find their targets. The first record claims kind 4, the others kind
    // 1.
    f.List({"A;FPSC Aggressive;1,0,0,1,0,1,0;0;0;1;4;0", "B;FPSC Balanced;2,0,0,2,0,1,0;0;0;1;1;0",
            "C;FPSCConservative;3,0,0,3,0,1,0;0;0;1;1;0"});
    LoadBasicPortfolios(Write("PortfolioBasic.dat", f), true);
    ASSERT_EQ(BasicAllocList->Count(), k.count);
    const TPortAllocation* a10 = At(*BasicAllocList, 0);
    EXPECT_EQ(a10->AllocType, PAT_Basic);  // whatever the record says
    EXPECT_EQ(a10->Alloc, k.texts2017 ? "0.93,0,0,5.07,0,1.25,0" : "1,0,0,1,0,1,0");
    EXPECT_EQ(At(*BasicAllocList, 1)->Alloc, k.texts2017 ? "1.9,0,0,3.27,0,1.25,0" : "2,0,0,2,0,1,0");
    EXPECT_EQ(a10->Name, k.namesPatched ? "Aggressive" : "FPSC Aggressive");
    // The third name has no space after the prefix, and the patched result has to be the same as
    // for names with one.
    EXPECT_EQ(At(*BasicAllocList, 2)->Name, k.namesPatched ? "Conservative" : "FPSCConservative");
    EXPECT_EQ(DefCGRateOverTimeOn, k.rates);
    // A year that is not in the list reads as 0, so this also covers files without rates.
    EXPECT_DOUBLE_EQ(DefCGRateOverTime->GetVal(2030), k.rates ? 0.25 : 0);
    if (k.count == 6) {
      // The added defaults keep their own texts (the patches address the first of each UID).
      EXPECT_EQ(At(*BasicAllocList, 3)->UID, 10u);
      EXPECT_EQ(At(*BasicAllocList, 3)->Alloc, "0.93,0,0,4.82,0,1.25,0");
    }
  }
}

TEST_F(PortfolioFiles, SMAFileVersions) {
  struct Case {
    std::int32_t version;
    // The limits are 42269 for the manager's name, 43110 for the currency class, 43839 for the
    // portfolio rows and 44293 for the equity type. Patches add up: the oldest version gets all
    // four, and 44293 none.
    bool managerNamed, currencyAdded, rows2020, equityPatch;
  };
  const Case cases[] = {
      {42268, true, true, true, true},    {42269, false, true, true, true},  {43109, false, true, true, true},
      {43110, false, false, true, true},  {43838, false, false, true, true}, {43839, false, false, false, true},
      {44292, false, false, false, true}, {44293, false, false, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.version);
    FileBytes f;
    f.Head(k.version).List({"1;Old manager;;0;0;1;6;0"});
    // A list is a count followed by its texts, so this Int and the loop write the same layout as
    // List. The portfolios take UIDs 1 to 7, those of the built-in rows that replace them in old
    // files.
    f.Int(7);
    for (int i = 1; i <= 7; ++i) f.Str(std::to_string(i) + ";P" + std::to_string(i) + ";old|1:100;1;0;1;2;0");
    // Class 2 is written before class 1 to show the sorting. Its record also ends one field early,
    // and the class still loads as fixed income.
    f.List({"0002,2,Cash Equivalents,16728210,0", "0001,1,Opportunity Investments,6915884,0,0"});
    LoadSMAPortfolios(Write("PortfolioSMA.dat", f), true);
    ASSERT_EQ(SMAManagerList->Count(), 1);
    EXPECT_EQ(At(*SMAManagerList, 0)->AllocType, PAT_NONE);  // managers carry no kind
    EXPECT_EQ(At(*SMAManagerList, 0)->Name, k.managerNamed ? std::string(DefaultSMAManagerName) : "Old manager");
    ASSERT_EQ(SMAClassList->Count(), k.currencyAdded ? 3 : 2);
    EXPECT_EQ(SMAClassList->Strings(0), "0001");  // sorted by Order
    if (k.currencyAdded) {
      EXPECT_EQ(SMAAt(2)->Name, "Currency");
    }
    const TPortAllocation* p1 = At(*SMAPortfolioList, 0);
    EXPECT_EQ(p1->Name, k.rows2020 ? "Core Income" : "P1");
    // Nine characters are enough to tell the texts apart: "old|1:100" is the whole unpatched text,
    // "1,1,3.41," only the start of the built-in one.
    EXPECT_EQ(p1->Alloc.substr(0, 9), k.rows2020 ? "1,1,3.41," : "old|1:100");
    EXPECT_EQ(At(*SMAPortfolioList, 6)->Name, k.rows2020 ? "Special Opportunities Focus" : "P7");
    EXPECT_EQ(SMAAt(0)->AddType, k.equityPatch ? SMA_Equity : SMA_FixedIncome);
    EXPECT_EQ(SMAAt(1)->AddType, SMA_FixedIncome);  // UID 2 is not an equity class
  }
}

TEST_F(PortfolioFiles, PresetFileVersions) {
  for (std::int32_t version : {42899, 42900}) {
    SCOPED_TRACE(version);
    FileBytes f;
    // Below version 42900 the text is rewritten: sub-class 39 becomes 38, 23 becomes 21, 16 stays,
    // the list gets a closing "~", and the part after the second bar is dropped. From 42900 on it
    // is kept to the letter.
    f.Head(version).List({"1;Old;39:50~23:25~16:25|1.5|16:20~=7:10~;0;0;1;2;0"});
    LoadLibraryPresets(Write("PortfolioLibrary.dat", f), true);
    ASSERT_EQ(LibAllocList->Count(), 1);
    EXPECT_EQ(At(*LibAllocList, 0)->AllocType, PAT_AA);
    EXPECT_EQ(At(*LibAllocList, 0)->Alloc,
              version < 42900 ? "38:50~21:25~16:25~|1.5" : "39:50~23:25~16:25|1.5|16:20~=7:10~");
  }
}

TEST_F(PortfolioFiles, ReturnsFile) {
  for (std::int32_t version : {43839, 43840}) {
    SCOPED_TRACE(version);
    // Loading changes the sub-classes in place, so each pass starts from freshly built ones.
    // Otherwise the second pass would see the 0 that the first left in Int.
    BuildLibSubClasses();
    const double int77 = FindLibSubClassByInd(77)->Int;  // a corporate-class money-market fund
    ASSERT_GT(int77, 0);
    FileBytes f;
    // An empty field keeps the built-in value: the record for 77 sets only CG. Records with an
    // unknown Ind or one that is not a number are skipped without an error.
    f.Head(version).List({"43,Renamed,1.5", "77,,,,,5", "9999,Nothing", "abc,Nothing"});
    // The first seven Ints are the NAV periods, the next seven the deviation periods. Only the low
    // byte of each is kept, so 257 becomes 1.
    for (int v : {0, 1, 2, 257, 3, 4, 5, 2, 2, 2, 2, 2, 2, 2, 6, 6, 6, 6, 6, 6}) f.Int(v);
    LoadLibraryReturns(Write("PortfolioReturns.dat", f));
    const TLibAssetSubClass* s43 = FindLibSubClassByInd(43);
    EXPECT_EQ(s43->CompanyName, "Renamed");
    EXPECT_DOUBLE_EQ(s43->Int, 1.5);
    const TLibAssetSubClass* s77 = FindLibSubClassByInd(77);
    // In files before 43840 this fund's Int is moved to CG: the 5 from the file plus the built-in
    // Int, with Int left at 0.
    EXPECT_DOUBLE_EQ(s77->CG, version < 43840 ? 5 + int77 : 5);
    EXPECT_DOUBLE_EQ(s77->Int, version < 43840 ? 0 : int77);
    EXPECT_EQ(LibNAVPeriod, (std::array<std::uint8_t, 7>{0, 1, 2, 1, 3, 4, 5}));
    EXPECT_EQ(LibStDPeriod, (std::array<std::uint8_t, 7>{2, 2, 2, 2, 2, 2, 2}));
  }
  // Fewer period Ints leave the rest 0; a missing file keeps them.
  FileBytes f;
  // The file may end between two period Ints without an error. Ending inside one is damage, as "a
  // period cut short" in DamagedFiles shows.
  f.Head(44000).List({}).Int(1).Int(2).Int(1);
  LoadLibraryReturns(Write("PortfolioReturns.dat", f));
  EXPECT_EQ(LibNAVPeriod, (std::array<std::uint8_t, 7>{1, 2, 1, 0, 0, 0, 0}));
  EXPECT_EQ(LibStDPeriod, (std::array<std::uint8_t, 7>{}));
  LoadLibraryReturns(Folder() + "Missing.dat");
  EXPECT_EQ(LibNAVPeriod, (std::array<std::uint8_t, 7>{1, 2, 1, 0, 0, 0, 0}));
}

TEST_F(PortfolioFiles, DetailedFile) {
  FileBytes f;
  // The two texts hold header names and header colours as "index:value" parts. The part "x" has no
  // colon and is ignored, and only the first colon splits, so "Bal:anced" keeps its own.
  f.Head(44000).Str("11:My fixed income|x|10:|12:Bal:anced").Str("11:255|12:abc");
  f.List({"1;Mine;2:50|9:50;0;0;1;1;1", "7;Other;1:100;0;0;1;1;0"});
  // The third field is the class, the fourth the header. A header of -1 is replaced by the first
  // header of class 4, which is 10. The records are out of order, so the sorting shows too.
  f.List({"0009;9;4;-1;0;;0;255", "0001;2;2;7;1"});
  LoadDetailedPortfolios(Write("PortfolioDetailed.dat", f), true);
  ASSERT_EQ(DtlAllocList->Count(), 2);  // UID 1 is there: no "Custom"
  EXPECT_EQ(At(*DtlAllocList, 0)->Name, "Mine");
  EXPECT_EQ(At(*DtlAllocList, 1)->AllocType, PAT_Dtl);
  ASSERT_EQ(DtlSubClassList->Count(), 2);
  EXPECT_EQ(DtlSubClassList->Strings(0), "0001");
  const TAssetSubClass* fund = FindDtlSubClass(9);
  EXPECT_EQ(fund->SubClassInd, 10);  // the first header of its class
  ASSERT_EQ(SubClassHdrList->Count(), 34);
  EXPECT_EQ(SubClassHdrList->Get(11)->Name, "My fixed income");
  EXPECT_EQ(SubClassHdrList->Get(11)->Color, 255);
  EXPECT_EQ(SubClassHdrList->Get(10)->Name, "Money Market");  // an empty name changes nothing
  EXPECT_EQ(SubClassHdrList->Get(12)->Name, "Bal:anced");
  EXPECT_EQ(SubClassHdrList->Get(12)->Color, 11184640);  // a colour that is not a number
  // The file changes a header's name and colour only; its other properties stay as built in.
  EXPECT_TRUE(SubClassHdrList->Get(12)->ForeignDividend);

  // Without an allocation of UID 1 the "Custom" one comes first.
  FileBytes g;
  g.Head(44000).Str("").Str("").List({"7;Other;1:100;0;0;1;1;0"}).List({});
  LoadDetailedPortfolios(Write("PortfolioDetailed.dat", g), true);
  ASSERT_EQ(DtlAllocList->Count(), 2);
  EXPECT_EQ(At(*DtlAllocList, 0)->Name, "Custom");
  EXPECT_EQ(DtlSubClassList->Count(), 0);  // a file gets no default sub-classes
}

// ---------------------------------------------------------------------------------------------
// Damaged files

std::string PastEnd(const std::string& path, const std::string& record, std::int64_t at, const std::string& what,
                    std::int64_t need, std::int64_t left) {
  // The message has two layers: the loader names the file and the record, then the reader's own
  // text gives the file again with the offset and the byte counts.
  return "Damaged portfolio file \"" + path + "\" (" + record + "): Read past the end of file \"" + path +
         "\" at offset " + std::to_string(at) + ": " + what + " needs " + std::to_string(need) + " bytes, " +
         std::to_string(left) + " left";
}

TEST_F(PortfolioFiles, DamagedFiles) {
  enum Kind { Basic, SMA, Library, Returns, Detailed };
  struct Case {
    const char* name;
    Kind kind;
    FileBytes bytes;
    std::string record, what;
    // Offset at which the failed read began, and the bytes it needed. For a text the need includes
    // its 4-byte length: a length of 100 needs 104.
    std::int64_t at, need;
    // The state that stays.
    int basic = 0, smaClasses = 0, presets = 0, headers = 0;
  };
  // At this version no patch adds records, so what a list holds afterwards was read from the
  // damaged file itself.
  const FileBytes head = FileBytes().Head(44293);
  std::vector<Case> cases;
  cases.push_back({"empty file", Basic, FileBytes(), "header", "an integer", 0, 4});
  cases.push_back({"header length past the end", Basic, FileBytes().Int(100).Str("x"), "header", "a text", 0, 104});
  {
    FileBytes f = head;
    // The flag and the empty rate text belong to this version's layout. The count promises three
    // records but two follow, so the third read starts exactly at the end, with 0 bytes left, and
    // the two records stay.
    f.Int(1).Str("").Int(3).Str("A;A;1;0;0;1;1;0").Str("B;B;1;0;0;1;1;0");
    cases.push_back({"an allocation count past the end", Basic, f, "allocation 3 of 3", "an integer",
                     std::int64_t(f.Size()), 4, 2});
  }
  {
    // An old file: the record read and the three defaults added by the patch stay.
    FileBytes f = FileBytes().Head(42000);
    // The 50 is taken as a text length. From there the file has 4 + 4 + 5 = 13 bytes, hence the
    // offset of size - 13, while 4 + 50 = 54 are needed.
    f.Int(2).Str("A;A;1;0;0;1;1;0").Int(50).Str("short");
    cases.push_back({"a record length past the end", Basic, f, "allocation 2 of 2", "a text",
                     std::int64_t(f.Size()) - 13, 54, 4});
  }
  {
    FileBytes f = head;
    f.List({}).List({}).Int(5).Str("0001,1,A,1,0");
    cases.push_back({"an SMA class count past the end", SMA, f, "SMA class 2 of 5", "an integer",
                     std::int64_t(f.Size()), 4, 0, 1});
  }
  {
    // The text takes 4 + 7 = 11 bytes, so the version starts at 11. Cutting two bytes leaves two
    // of its four.
    const FileBytes f = FileBytes().Str("Library").Int(0);
    cases.push_back({"a version cut short", Library, f.Cut(f.Size() - 2), "version", "an integer", 11, 4});
  }
  {
    FileBytes f = head;
    f.List({}).Int(0).Int(1).Int(2).Int(0).Int(0).Int(0).Int(0);
    const std::int64_t at = std::int64_t(f.Size());
    // The explicit length is needed because the text contains a zero byte, at which a plain
    // literal would end.
    f.Raw(std::string("\x01\x00", 2));
    cases.push_back({"a period cut short", Returns, f, "deviation periods", "an integer", at, 4});
  }
  {
    FileBytes f = head;
    // The length says 40, but only 7 bytes follow it. The 34 built-in headers must be there all
    // the same.
    f.Int(40).Str("abc");
    cases.push_back({"header names past the end", Detailed, f, "header names", "a text",
                     std::int64_t(head.Size()), 44, 0, 0, 0, 34});
  }
  for (Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case needs a clean start, or lists filled by the case before would spoil the counts
    // below. The library is built again because the returns loader writes into it.
    Reset();
    BuildLibSubClasses();
    // Indexed by Kind, so the names must keep the order of the enum.
    const char* names[] = {"PortfolioBasic.dat", "PortfolioSMA.dat", "PortfolioLibrary.dat", "PortfolioReturns.dat",
                           "PortfolioDetailed.dat"};
    const std::string path = Write(names[k.kind], k.bytes);
    const std::int64_t left = std::int64_t(k.bytes.Size()) - k.at;
    try {
      switch (k.kind) {
        case Basic: LoadBasicPortfolios(path, true); break;
        case SMA: LoadSMAPortfolios(path, true); break;
        case Library: LoadLibraryPresets(path, true); break;
        case Returns: LoadLibraryReturns(path); break;
        case Detailed: LoadDetailedPortfolios(path, true); break;
      }
      // ADD_FAILURE does not leave the test, so the state checks below still run and show what the
      // load did.
      ADD_FAILURE() << "no error";
    } catch (const EPortfolioFileError& e) {
      EXPECT_EQ(e.Message(), PastEnd(path, k.record, k.at, k.what, k.need, left));
      EXPECT_EQ(e.FileName(), path);
    }
    EXPECT_EQ(BasicAllocList->Count(), k.basic);
    EXPECT_EQ(SMAClassList->Count(), k.smaClasses);
    EXPECT_EQ(LibAllocList->Count(), k.presets);
    EXPECT_EQ(SubClassHdrList->Count(), k.headers);
    if (k.kind == Detailed) {
      // The allocation is added even though the load ended in an error.
      EXPECT_EQ(DtlAllocList->Count(), 1);  // "Custom"
    }
    if (k.kind == Returns) {
      // The first seven Ints were complete and stay in force, although reading the deviation
      // periods failed.
      EXPECT_EQ(LibNAVPeriod, (std::array<std::uint8_t, 7>{0, 1, 2, 0, 0, 0, 0}));
    }
    EXPECT_EQ(zqtest::ReadFileBytes(path), k.bytes.Bytes());  // the file is left as it was
  }
}

TEST_F(PortfolioFiles, EveryFileLoadsWhenOneIsDamaged) {
  Write("PortfolioBasic.dat", FileBytes().Head(44293).Int(1).Str("").Int(2).Str("A;A;1;0;0;1;1;0"));
  Write("PortfolioSMA.dat", FileBytes().Head(44293).List({"1;Mine;;0;0;1;0;0"}).List({}).List({}));
  // Only a text length of 3 with nothing behind it, so this file already fails in its header.
  Write("PortfolioDetailed.dat", FileBytes().Int(3));
  try {
    LoadPortfolioFiles(Folder(), true);
    ADD_FAILURE() << "no error";
  } catch (const EPortfolioFileError& e) {
    // Both damaged files are named, one line each.
    const std::string msg = e.Message();
    // Position 0 means the message begins with this file. The second error follows after a line
    // break, and FileName gives the first damaged file only.
    EXPECT_EQ(msg.find("Damaged portfolio file \"" + Folder() + "PortfolioBasic.dat\" (allocation 2 of 2)"), 0u);
    EXPECT_NE(msg.find("\nDamaged portfolio file \"" + Folder() + "PortfolioDetailed.dat\" (header)"),
              std::string::npos);
    EXPECT_EQ(e.FileName(), Folder() + "PortfolioBasic.dat");
  }
  // The lists are filled although an exception was thrown: errors are held back until every file
  // has been tried. A damaged file is not topped up with defaults, so only its one complete record
  // is here.
  EXPECT_EQ(BasicAllocList->Count(), 1);
  ASSERT_EQ(SMAManagerList->Count(), 1);
  EXPECT_EQ(At(*SMAManagerList, 0)->Name, "Mine");
  EXPECT_EQ(LibAllocList->Count(), 20);  // defaults: the file is missing
  EXPECT_EQ(LibSubClassList->Count(), kLibSubClassRowCount);
  EXPECT_EQ(SubClassHdrList->Count(), 34);

  // One damaged file raises its own error.
  Write("PortfolioDetailed.dat", FileBytes().Head(44293).Str("").Str("").List({}).List({}));
  // The detailed file is now intact while the basic one is still damaged, so a single error
  // remains to be raised.
  EXPECT_THROW(LoadPortfolioFiles(Folder(), true), EPortfolioFileError);
}

}  // namespace
}  // namespace zq
