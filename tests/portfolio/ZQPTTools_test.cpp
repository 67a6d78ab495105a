// The classes and the allocations of the portfolio unit: text forms, share editing inside
// allocation texts, the global lists and their lookups.
#include "portfolio/ZQPTTools.h"

#include <gtest/gtest.h>

#include "foundation/QvCrypt.h"
#include "platform/ZQException.h"

namespace zq {
namespace {

// Every test starts and ends with empty global lists.
class PortfolioLists : public ::testing::Test {
protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // The period arrays are not part of the lists, so they are cleared separately. Without that, the
  // periods LibrarySubClassRowsAndColumns writes at index 3 would decide which columns NAV and StD
  // read in a later test.
  static void Reset() {
    FreeAllocationLists();
    CreateAllocationLists();
    LibNAVPeriod.fill(0);
    LibStDPeriod.fill(0);
  }

  // The text is parsed before the object is listed, because the list entry is made under the Order
  // that the text supplies. The returned pointer is only borrowed: the fixture gives up ownership
  // when it calls release.
  static TPASMAClass* AddSMAClass(const std::string& text) {
    auto c = std::make_unique<TPASMAClass>();
    c->SetAsString(text);
    TPASMAClass* p = c.get();
    // Order is read through p and not through c, because the arguments may be evaluated in either
    // order and c is already null once release has run.
    SMAClassList->AddObject(p->Order, c.release());
    return p;
  }

  // Neither Order nor a check for a repeated UID is made here. A test that needs an Order assigns
  // it to the listed object afterwards, and a test may list the same UID twice on purpose.
  static TAssetSubClass* AddDtl(std::uint32_t uid, int classInd, int subClassInd, TGeo geo = GEO_CA,
                                TCurrency cur = CRN_CDN) {
    auto c = std::make_unique<TAssetSubClass>();
    c->UID = uid;
    c->ClassInd = std::uint8_t(classInd);
    c->SubClassInd = subClassInd;
    c->Geo = geo;
    c->Currency = cur;
    TAssetSubClass* p = c.get();
    DtlSubClassList->AddObject(p->Order, c.release());
    return p;
  }

  // Library sub-classes are identified by Ind, the number that stands before the colon in library
  // allocation texts, so UID is left as the constructor made it.
  static TLibAssetSubClass* AddLib(int ind, int classInd, int subClassInd) {
    auto c = std::make_unique<TLibAssetSubClass>();
    c->Ind = ind;
    c->ClassInd = std::uint8_t(classInd);
    c->SubClassInd = subClassInd;
    TLibAssetSubClass* p = c.get();
    LibSubClassList->AddObject(p->Order, c.release());
    return p;
  }

  // The headers of the built-in rows, in row order.
  static void AddBuiltInHeaders() {
    // Rows are added in their own order because tests address headers by list position. Tokens
    // count from 1, and a colour that cannot be read becomes 0xFFFFFF, not 0.
    for (std::string_view row : SubClassHdrRows) {
      auto h = std::make_unique<TAssetSubClassHdr>();
      h->Ind = StrToIntDef(GetNthToken(row, ",", 1), 0);
      h->ClassInd = StrToIntDef(GetNthToken(row, ",", 2), 0);
      h->Name = GetNthToken(row, ",", 3);
      h->Color = StrToIntDef(GetNthToken(row, ",", 4), 0xFFFFFF);
      h->ForeignDividend = StrToIntDef(GetNthToken(row, ",", 5), 0) != 0;
      SubClassHdrList->Add(std::move(h));
    }
  }

  // The target list is a parameter since the kind does not decide it here: the caller must pair
  // the kind with the right global list, and FindPortAllocation later depends on that pairing.
  static TPortAllocation* AddAlloc(TPortAllocList& list, std::uint32_t uid, const std::string& name,
                                   TPortAllocType kind, const std::string& alloc = "") {
    auto a = std::make_unique<TPortAllocation>();
    a->UID = uid;
    a->Name = name;
    a->AllocType = kind;
    a->Alloc = alloc;
    TPortAllocation* p = a.get();
    list.Add(std::move(a));
    return p;
  }
};

// ---------------------------------------------------------------------------------------------
// SMA classes

TEST_F(PortfolioLists, SMAClassTextForm) {
  struct Case {
    const char* text;
    std::uint32_t uid;
    TColor color;
    TGeo geo;
    TSMAAddType addType;
  };
  // The UID is the second field in base 62, so A is 10, B is 11 and F is 15; the first field is
  // only the Order and may differ, as in 0014 with F. With no sixth field the add type follows
  // from the UID: 1, 7, 10, 11 and 15 give equity, 2 and 4 give fixed income.
  const Case cases[] = {
      {"0001,1,Opportunity Investments,6915884,0", 1, 6915884, GEO_CA, SMA_Equity},
      {"0002,2,Cash Equivalents,16728210,0", 2, 16728210, GEO_CA, SMA_FixedIncome},
      {"0007,7,Equities: Canada,8233012,0", 7, 8233012, GEO_CA, SMA_Equity},
      {"0010,A,Equities: International,13295010,2", 10, 13295010, GEO_GLOBAL, SMA_Equity},
      {"0011,B,Equities: Emerging,14478015,3", 11, 14478015, GEO_EMERGING, SMA_Equity},
      {"0014,F,Currency,16751052,1", 15, 16751052, GEO_US, SMA_Equity},
      {"0004,4,Bonds: U.S.,15847823,1", 4, 15847823, GEO_US, SMA_FixedIncome},
      // A sixth field overrides the default of the UID either way.
      {"0002,2,Cash Equivalents,16728210,0,2", 2, 16728210, GEO_CA, SMA_Cash},
      {"0007,7,Equities: Canada,8233012,0,0", 7, 8233012, GEO_CA, SMA_FixedIncome},
      // Colour names and bad numbers.
      {"0002,2,Cash Equivalents,clPurple,0", 2, 0x800080, GEO_CA, SMA_FixedIncome},
      {"0002,2,Cash Equivalents,clred,0", 2, kColorNone, GEO_CA, SMA_FixedIncome},
      {"0002,2,Cash Equivalents,q12,0", 2, 0, GEO_CA, SMA_FixedIncome},
      {"0002,2,Cash Equivalents,12,bad,7", 2, 12, GEO_CA, SMA_FixedIncome},
      {"0002,2,Cash Equivalents,12,9", 2, 12, GEO_CA, SMA_FixedIncome},  // no region 9
  };
  // Each case gets a new object, so nothing carries over from the row before. Bad input falls back
  // field by field: in "12,bad,7" the region becomes GEO_CA and the add type 7 is ignored in
  // favour of the fixed income default of UID 2.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    TPASMAClass c;
    c.SetAsString(k.text);
    EXPECT_EQ(c.UID, k.uid);
    EXPECT_EQ(c.Color, k.color);
    EXPECT_EQ(c.Geo, k.geo);
    EXPECT_EQ(c.AddType, k.addType);
  }
  TPASMAClass c;
  c.SetAsString("0001,1,Opportunity Investments,6915884,0");
  EXPECT_EQ(c.Order, "0001");
  EXPECT_EQ(c.Name, "Opportunity Investments");
  // The text read had five fields but six are written: the add type derived from the UID is now
  // stated, with 1 for equity, so reading it back no longer needs the default.
  EXPECT_EQ(c.GetAsString(), "0001,1,Opportunity Investments,6915884,0,1");
  TPASMAClass back;
  back.SetAsString(c.AsString());
  EXPECT_EQ(back.GetAsString(), c.GetAsString());
}

TEST_F(PortfolioLists, SMAClassSharesInsideAnAllocationText) {
  const std::string text =
      "1,1,5.70,0.53,0.21,1.77,4.27,5.70,0.8,6.14,8.16,6.69,8.84,|1:25,2:3.9,3:4.3,4: 0.0,5:4.1";
  // Only the UID matters for finding a share. The pairs after the bar are keyed by the base 62
  // UID, so the class with UID 11 looks for B.
  TPASMAClass c2, c4, cB;
  c2.UID = 2;
  c4.UID = 4;
  cB.UID = 11;
  EXPECT_DOUBLE_EQ(c2.GetShare(text), 3.9);
  // A result of 0 has two meanings: class 4 is present with " 0.0", while class 11 has no pair at
  // all. The caller cannot tell them apart from GetShare.
  EXPECT_DOUBLE_EQ(c4.GetShare(text), 0);
  EXPECT_DOUBLE_EQ(cB.GetShare(text), 0);
  EXPECT_DOUBLE_EQ(c2.GetShare("no classes"), 0);

  std::string s = text;
  // SetShare edits the string in place. It rewrites only the matching pair, keeps the others as
  // written, including the space in "4: 0.0", and leaves a closing comma that the next append
  // relies on.
  c2.SetShare(10.5, s);
  EXPECT_EQ(s, "1,1,5.70,0.53,0.21,1.77,4.27,5.70,0.8,6.14,8.16,6.69,8.84,|1:25,2:10.5,3:4.3,4: 0.0,5:4.1,");
  cB.SetShare(7, s);
  EXPECT_EQ(s, "1,1,5.70,0.53,0.21,1.77,4.27,5.70,0.8,6.14,8.16,6.69,8.84,|1:25,2:10.5,3:4.3,4: 0.0,5:4.1,B:7,");
  EXPECT_DOUBLE_EQ(cB.GetShare(s), 7);
  // The pair goes together with its comma, so no empty item is left between 1:25 and 3:4.3. The
  // figures before the bar are not touched.
  c2.DeleteShare(s);
  EXPECT_EQ(s, "1,1,5.70,0.53,0.21,1.77,4.27,5.70,0.8,6.14,8.16,6.69,8.84,|1:25,3:4.3,4: 0.0,5:4.1,B:7,");
  EXPECT_DOUBLE_EQ(c2.GetShare(s), 0);
}

// ---------------------------------------------------------------------------------------------
// Detailed sub-classes and headers

TEST_F(PortfolioLists, AssetSubClassTextForm) {
  TAssetSubClass a;
  a.Order = "0020003";
  a.UID = 12345;
  a.ClassInd = 4;
  a.SubClassInd = 14;
  a.Geo = GEO_US;
  a.SetGeoName("North");
  a.Currency = CRN_US;
  a.Color = 8233012;
  a.Int = 1.5;
  a.Dvd = 2.25;
  a.DvdGR = 0.5;
  a.CG = 3;
  // Deviation and NAV go through setters, not plain fields, because in the library sub-class the
  // same calls choose one of three period columns.
  a.SetStD(12.5);
  a.SetNAV(6.75);
  a.CompanyName = "Fund Co";
  a.Fees = 1.1;
  a.TClass = true;
  a.OptPrem = 0.3;
  a.SectorsLst.PutVal(12, 60);
  a.SectorsLst.PutVal(14, 40);
  a.FundCode = "FC100";
  a.GeoAr = {10, 60, 25, 5};
  a.ROC = 4;
  a.BKSCode = "BK9";
  a.DividendsAsDlr = true;
  // The text has three levels of separators: semicolons between fields, commas between sectors and
  // a colon inside a sector pair. The four region shares take a field each. The UID is in base 62:
  // 12345 is 3 * 3844 + 13 * 62 + 7, with 13 written as D.
  const std::string text = a.GetAsString();
  EXPECT_EQ(text,
            "0020003;" + IntToStr62(12345) +
                ";4;14;1;North;1;8233012;1.5;2.25;0.5;3;12.5;6.75;Fund Co;1.1;1;0.3;12:60,14:40;FC100;"
                "10;60;25;5;4;BK9;1");
  TAssetSubClass b;
  // Comparing the rewritten text checks every written field at once; the single checks after it
  // cover the values that are reached through methods.
  b.SetAsString(text);
  EXPECT_EQ(b.GetAsString(), text);
  EXPECT_EQ(b.GeoName(), "North");
  EXPECT_DOUBLE_EQ(b.NAV(), 6.75);
  EXPECT_DOUBLE_EQ(b.StD(), 12.5);
  EXPECT_DOUBLE_EQ(b.SectorsLst.GetVal(14), 40);

  // The built-in rows are short: the missing fields read as empty and 0.
  TAssetSubClass r;
  // The position decides the meaning, so the empty fields must stay: the colour is field 8 and the
  // company name field 15. The empty UID field gives 0 and replaces the unique UID the constructor
  // assigned.
  r.SetAsString("0007;;7;01;0;;0;7420433;;;;;;;5 Years");
  EXPECT_EQ(r.UID, 0u);
  EXPECT_EQ(r.ClassInd, 7);
  EXPECT_EQ(r.SubClassInd, 1);
  EXPECT_EQ(r.Color, 7420433);
  EXPECT_EQ(r.CompanyName, "5 Years");
  EXPECT_EQ(r.Currency, CRN_CDN);
  TAssetSubClass s;
  s.SetAsString("0001;x");
  // The colour is the exception among the missing fields: it reads as 0xFFFFFF, not 0.
  EXPECT_EQ(s.Color, 0xFFFFFF);
  EXPECT_DOUBLE_EQ(s.Int, 0);
  EXPECT_FALSE(s.TClass);
  EXPECT_EQ(s.SectorsLst.Count(), 0);
}

TEST_F(PortfolioLists, AssetSubClassNames) {
  AddBuiltInHeaders();
  TAssetSubClass fixed;
  fixed.ClassInd = 0;
  fixed.SubClassInd = 2;
  fixed.Geo = GEO_US;
  fixed.CompanyName = "Bank";
  EXPECT_EQ(fixed.SubClassName(), "Under 1 Year");
  EXPECT_EQ(fixed.GeoName(), "U.S.");
  EXPECT_EQ(fixed.GetGraphName(), "Bank");
  // The last part of the full name depends on the sub-class: this one ends with its region
  // although CompanyName is set, while the fund below ends with its company name.
  EXPECT_EQ(fixed.GetFullName(), "ST Fixed>Under 1 Year>U.S.");

  TAssetSubClass fund;
  fund.ClassInd = 4;
  fund.SubClassInd = 14;
  fund.CompanyName = "Maple Growth";
  EXPECT_EQ(fund.GetFullName(), "Funds>Equity>Maple Growth");
  fund.CompanyName.clear();
  // With no company name the graph name falls back to the region name, here that of the default
  // region of a new object.
  EXPECT_EQ(fund.GetGraphName(), "Canada");

  // The header by position is clamped to the list; the name by position is not.
  fund.SubClassInd = 40;
  // The built-in rows fill positions 0 to 33, so 40 is clamped to 33, and -3 further down is
  // clamped to 0.
  EXPECT_EQ(fund.GetSubClassHdr(), SubClassHdrList->Get(33));
  EXPECT_THROW(fund.SubClassName(), EListError);
  fund.SubClassInd = -3;
  EXPECT_EQ(fund.GetSubClassHdr(), SubClassHdrList->Get(0));
  // A try block is used because the message matters as well as the type. GetFullName goes through
  // the unclamped name, so the original index -3 shows up in the text, and FAIL is reached only if
  // nothing is thrown.
  try {
    fund.GetFullName();
    FAIL();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (-3)");
  }
}

TEST_F(PortfolioLists, SectorForTable) {
  struct Case {
    std::vector<std::pair<int, double>> sectors;
    const char* expected;
  };
  // A name comes back only when exactly one sector is held and its number has a name. The size of
  // the share plays no part: sector 22 with 50 still gives its name.
  const Case cases[] = {
      {{{12, 100}}, "Energy"},
      {{{0, 100}}, "No Sector"},
      {{{22, 50}}, "Miscellaneous"},
      {{{4, 100}}, ""},             // an unused number
      {{{23, 100}}, ""},            // beyond the table
      {{{12, 60}, {14, 40}}, ""},   // two sectors
      {{}, ""},
  };
  for (const Case& k : cases) {
    TAssetSubClass a;
    for (auto [n, v] : k.sectors) a.SectorsLst.PutVal(n, v);
    EXPECT_EQ(a.GetSectorForTable(), k.expected) << a.SectorsLst.AsString();
  }
  TAssetSubClass a;
  a.GeoAr = {0, 0, 0, 0};
  EXPECT_FALSE(a.HasImportedGeo());
  // A single nonzero region share is enough, even in the last place and below 1.
  a.GeoAr[3] = 0.5;
  EXPECT_TRUE(a.HasImportedGeo());
}

TEST_F(PortfolioLists, HeaderSharesOfADetailedText) {
  AddBuiltInHeaders();
  AddDtl(1, 4, 14, GEO_CA, CRN_CDN);  // Funds > Equity (header position 14)
  AddDtl(2, 4, 14, GEO_US, CRN_US);
  AddDtl(3, 4, 11);                   // Funds > Fixed Income
  AddDtl(4, 5, 14);                   // another class with the same header position
  // Records are split by bars, and anything after a comma in a record is ignored for the share.
  // Equity gets 20 + 30 = 50 from UIDs 1 and 2. UID 4 has header position 14 too but belongs to
  // class 5, and UID 9 is not in the detailed list, so neither counts.
  const std::string text = "1:20|2:30,x|3:10|4:15|9:25|";
  const TAssetSubClassHdr* equity = SubClassHdrList->Get(14);
  EXPECT_DOUBLE_EQ(equity->GetShare(text), 50);
  // Only UID 2 counts here, which has both the U.S. region and the U.S. currency, so this check
  // does not show which of the two is used.
  EXPECT_DOUBLE_EQ(equity->GetUS(text), 30);
  EXPECT_DOUBLE_EQ(SubClassHdrList->Get(11)->GetShare(text), 10);
  EXPECT_EQ(equity->GetFullName(), "Funds>Equity");
  EXPECT_EQ(SubClassHdrList->Get(17)->GetFullName(), "Funds>Alternative Strategies");
  EXPECT_EQ(SubClassHdrList->Get(33)->Ind, 33);
}

// ---------------------------------------------------------------------------------------------
// Library sub-classes

TEST_F(PortfolioLists, LibrarySubClassRowsAndColumns) {
  TLibAssetSubClass a;
  // The padding blanks before the numbers are part of the row format and must not disturb the
  // parsing. The order of the fields is fixed, and an empty one, such as mmLnk, still takes its
  // place.
  a.SetAsString("0,2,000101, 1,0,Canada, 100,  0,  0,  0,   100,  0,  0,  0,  0,   0,0,,3.36,3.36");
  EXPECT_EQ(a.ClassInd, 0);
  EXPECT_EQ(a.SubClassInd, 2);
  EXPECT_EQ(a.Order, "000101");
  EXPECT_EQ(a.Ind, 1);
  EXPECT_EQ(a.CompanyName, "Canada");
  EXPECT_EQ(a.GeoAr, (TGeoVals{100, 0, 0, 0}));
  EXPECT_EQ(a.Cls, (TAlClsVals{100, 0, 0, 0, 0}));
  EXPECT_EQ(a.IncType, ALCINC_INT);
  EXPECT_FALSE(a.ForeignDividend);
  EXPECT_EQ(a.mmLnk, "");
  EXPECT_EQ(a.GetAsString(), "");
  EXPECT_TRUE(a.SaveToFile);
  EXPECT_FALSE(a.SaveAllPropToFile);

  // The first field is not one of the returns. The values 4, 5 and 6 land in the three NAV columns
  // and 7, 8 and 9 in the three deviation columns, which lets the loop below tell the columns
  // apart by value.
  a.SetReturnsFromString("001,1.5,2,0.5,3,4,5,6,7,8,9,0.25,1.2");
  EXPECT_DOUBLE_EQ(a.Int, 1.5);
  EXPECT_DOUBLE_EQ(a.CG, 3);
  EXPECT_DOUBLE_EQ(a.NAV5, 5);
  EXPECT_DOUBLE_EQ(a.StD10, 9);
  EXPECT_DOUBLE_EQ(a.Fees, 1.2);

  // The NAV and standard-deviation columns follow the period of the class.
  a.ClassInd = 3;
  struct Case {
    std::uint8_t period;
    double nav, sd;
  };
  // Period 0 picks the first column, 1 the second and 2 the third. An unknown period such as 9
  // also uses the third instead of failing.
  for (const Case& k : {Case{0, 4, 7}, Case{1, 5, 8}, Case{2, 6, 9}, Case{9, 6, 9}}) {
    SCOPED_TRACE(int(k.period));
    LibNAVPeriod[3] = k.period;
    LibStDPeriod[3] = k.period;
    EXPECT_DOUBLE_EQ(a.NAV(), k.nav);
    EXPECT_DOUBLE_EQ(a.StD(), k.sd);
  }
  LibNAVPeriod[3] = 1;
  // With period 1 the setter writes NAV5 alone; the other two columns keep 4 and 6.
  a.SetNAV(50);
  EXPECT_DOUBLE_EQ(a.NAV5, 50);
  EXPECT_DOUBLE_EQ(a.NAV3, 4);
  EXPECT_DOUBLE_EQ(a.NAv10, 6);
  // Through the text form the same column is written and read.
  EXPECT_EQ(GetNthToken(a.TAssetSubClass::GetAsString(), ";", 14), "50");
}

TEST_F(PortfolioLists, LibrarySubClassEditedForm) {
  TLibAssetSubClass a;  // no built-in row: the defaults are the empty name and zeros
  a.CompanyName = "Mine";
  a.Int = 2;
  a.Fees = 1.25;
  a.GeoAr = {50, 50, 0, 0};
  a.NAv10 = 7;
  // Only values that differ from the defaults are written, but each empty field keeps its comma,
  // so the 20 positions stay fixed: the fees are field 9, the first region share field 11 and
  // NAv10 field 17.
  const std::string edited = a.GetEdiredAsString();
  EXPECT_EQ(edited, "Mine,2,,,,,,,1.25,,50,50,,,,,7,,,");

  TLibAssetSubClass b;
  b.SetEdiredAsString(edited);
  EXPECT_EQ(b.GetEdiredAsString(), edited);
  b.TClass = true;
  EXPECT_EQ(GetNthToken(b.GetEdiredAsString(), ",", 10), "1");
  // This flag also writes the values that equal the defaults, so the zeros appear. Fields 6 and 7
  // stay empty even then.
  b.SaveAllPropToFile = true;
  EXPECT_EQ(b.GetEdiredAsString(), "Mine,2,0,0,0,,,0,1.25,1,50,50,0,0,0,0,7,0,0,0");

  // Empty fields change nothing; a 0 in field 10 clears TClass.
  TLibAssetSubClass c;
  c.CompanyName = "Keep";
  c.CG = 3;
  c.TClass = true;
  // Since an empty field means unchanged, it cannot be used to reset a value; a reset has to be
  // written out, as the 0 for TClass is below.
  c.SetEdiredAsString(",,,,,,,,,,,,,,,,,,,");
  EXPECT_EQ(c.CompanyName, "Keep");
  EXPECT_DOUBLE_EQ(c.CG, 3);
  EXPECT_TRUE(c.TClass);
  // The 9s stand in fields 6 and 7, which the full form leaves empty; CG keeps its 3.
  c.SetEdiredAsString(",,,,,9,9,,,0");
  EXPECT_FALSE(c.TClass);
  EXPECT_DOUBLE_EQ(c.CG, 3);
}

TEST_F(PortfolioLists, LibrarySubClassHeaderNameAndNAV) {
  struct Case {
    int subClassInd;
    const char* name;
  };
  // The header list is empty in this test, so the names do not come from it. A number out of range
  // gives an empty name, where TAssetSubClass::SubClassName throws. The number is not simply a
  // list position: 17 is Money Market here, while the built-in header at position 17 is
  // Alternative Strategies.
  for (const Case& k : {Case{2, "Under 1 Year"}, Case{0, "GICs"}, Case{31, "Alternative Strategies"},
                        Case{17, "Money Market"}, Case{33, "Alternative Strategies"}, Case{34, ""},
                        Case{-1, ""}}) {
    TLibAssetSubClass a;
    a.SubClassInd = k.subClassInd;
    EXPECT_EQ(a.HeaderName(), k.name) << k.subClassInd;
  }
  TLibAssetSubClass a;
  a.Int = 2;
  a.Dvd = 1;
  a.CG = 3;
  // The NAV part is what remains of the total return: 10 - 2 - 1 - 3 = 4. It may go negative, as 0
  // gives -6, but -1 is passed through unchanged instead of becoming -7.
  EXPECT_DOUBLE_EQ(a.CalcNAVOnAssetSubClassCreate(10), 4);
  EXPECT_DOUBLE_EQ(a.CalcNAVOnAssetSubClassCreate(0), -6);
  EXPECT_DOUBLE_EQ(a.CalcNAVOnAssetSubClassCreate(-1), -1);
}

// ---------------------------------------------------------------------------------------------
// Current holdings

TEST_F(PortfolioLists, CurrentHoldingsRows) {
  TAssetSubClass* sub = AddDtl(77, 4, 14);
  TCHPortAllocation h;
  h.SubClass = sub;
  h.PValue = 1500.5;
  h.ACB = 1200;
  h.ShNum = 100;
  h.Price = 15.005;
  h.TurnOverR = 20;
  h.FundCode = "not written";
  // The sub-class is written only as its UID. FundCode is not part of the row and is lost on
  // reading, and the closing -1 is the option premium of a new object.
  EXPECT_EQ(h.AsString(), IntToStr62(77) + ";1500.5;1200;100;15.005;20;-1");

  TCHPortAllocation r;
  r.SetAsString(h.AsString());
  // The UID is resolved to the very object in the detailed list, so that list has to be filled
  // before holdings are read.
  EXPECT_EQ(r.SubClass, sub);
  EXPECT_DOUBLE_EQ(r.Price, 15.005);
  EXPECT_DOUBLE_EQ(r.OptPrem, -1);
  EXPECT_EQ(r.FundCode, "");

  // The same object is read again, so this also shows that an unknown UID clears the earlier
  // pointer and that an unreadable premium returns to -1.
  r.SetAsString(IntToStr62(78) + ";10;5;1;2;3;bad");
  EXPECT_EQ(r.SubClass, nullptr);
  EXPECT_DOUBLE_EQ(r.OptPrem, -1);
  r.SetAsString(IntToStr62(77) + ";10;5;1;2;3;0.5");
  EXPECT_DOUBLE_EQ(r.OptPrem, 0.5);

  // A row without a sub-class writes no UID and reads back without one.
  TCHPortAllocation none;
  none.PValue = 5;
  EXPECT_EQ(none.AsString(), ";5;0;0;0;0;-1");
  // The read just before had found the sub-class, so a null pointer here proves that an empty UID
  // resets it.
  r.SetAsString(none.AsString());
  EXPECT_EQ(r.SubClass, nullptr);
}

TEST_F(PortfolioLists, CurrentHoldingsLookups) {
  const std::string text = "A;300;250;10;30;0;-1|B;100;90;4;25;0;-1";
  // The start value of -1 cannot be a share, so a 0 later proves that the function wrote its
  // result even when the UID was not found.
  double share = -1;
  TCHPortAllocation::FindShareForSubClassUID(text, 10, share);
  // The share is the value of the row over the sum of all rows: 300 / (300 + 100) = 0.75.
  EXPECT_DOUBLE_EQ(share, 0.75);
  TCHPortAllocation::FindShareForSubClassUID(text, 11, share);
  EXPECT_DOUBLE_EQ(share, 0.25);
  TCHPortAllocation::FindShareForSubClassUID(text, 12, share);
  EXPECT_DOUBLE_EQ(share, 0);
  // The rows add up to 0, and the result is 0 and not the outcome of a division by zero.
  TCHPortAllocation::FindShareForSubClassUID("A;0|B;0", 10, share);
  EXPECT_DOUBLE_EQ(share, 0);
  // The last row of a UID counts.
  TCHPortAllocation::FindShareForSubClassUID("A;300|A;100", 10, share);
  EXPECT_DOUBLE_EQ(share, 0.25);

  double num = -1, price = -1;
  // Here the first row of a UID counts, unlike in the share lookup: the added row with 99 and 99
  // is ignored, and the number and price come from fields 4 and 5 of the earlier B row.
  TCHPortAllocation::FindShNumAndPriceForSubClassUID(text + "|B;1;1;99;99", 11, num, price);
  EXPECT_DOUBLE_EQ(num, 4);
  EXPECT_DOUBLE_EQ(price, 25);
  TCHPortAllocation::FindShNumAndPriceForSubClassUID(text, 12, num, price);
  EXPECT_DOUBLE_EQ(num, 0);
  EXPECT_DOUBLE_EQ(price, 0);
}

// ---------------------------------------------------------------------------------------------
// Orders and lookups

TEST_F(PortfolioLists, NextSubClassOrder) {
  TAssetSubClass* a = AddDtl(1, 0, 2);
  a->Order = "0020003";
  TAssetSubClass* b = AddDtl(2, 0, 2);
  b->Order = "0020011";
  TAssetSubClass* other = AddDtl(3, 1, 2);
  other->Order = "0020099";
  TAssetSubClass* bad = AddDtl(4, 0, 2);
  bad->Order = "002x";
  TAssetSubClass sub;
  sub.ClassInd = 0;
  sub.SubClassInd = 2;
  // An Order is three digits of sub-class and four of running number. The highest number in class
  // 0, sub-class 2 is 11, so 12 follows. The 99 belongs to class 1, and "002x" has no readable
  // number, so both are left out.
  EXPECT_EQ(NextSubClassOrder(*DtlSubClassList, sub), "0020012");
  sub.SubClassInd = 14;
  // With nothing listed for the sub-class the numbering starts at 1.
  EXPECT_EQ(NextSubClassOrder(*DtlSubClassList, sub), "0140001");
}

TEST_F(PortfolioLists, ClassLookups) {
  AddSMAClass("0001,1,Opportunity Investments,6915884,0");
  AddSMAClass("0010,A,Equities: International,13295010,2");
  TAssetSubClass* d = AddDtl(10, 4, 14);
  AddDtl(10, 5, 14);  // the first of equal UIDs wins
  AddLib(43, 3, 14);
  AddLib(21, 3, 10);
  AddLib(1, 0, 2);

  // The UID is passed as its base 62 text, the form used in allocation texts, so A finds UID 10.
  EXPECT_EQ(FindSubClassByUID("A", *SMAClassList)->UID, 10u);
  EXPECT_EQ(FindSubClassByUID("B", *SMAClassList), nullptr);
  EXPECT_EQ(FindSubClassByUID("A", *DtlSubClassList), d);
  // The second argument selects the list by allocation kind: 2 is the SMA kind and 4 the detailed
  // kind. UID 1 is therefore found under 2 but not under 4.
  EXPECT_TRUE(SubClassUIDExists(1, 2));
  EXPECT_FALSE(SubClassUIDExists(1, 4));
  EXPECT_TRUE(SubClassUIDExists(10, 4));
  EXPECT_EQ(FindDtlSubClass(10), d);
  EXPECT_EQ(FindDtlSubClass(11), nullptr);
  EXPECT_EQ(FindLibSubClassByInd(21)->SubClassInd, 10);
  EXPECT_EQ(FindLibSubClassByInd(22), nullptr);
  // First means first in list order, not the lowest number: 43 was added before 21. A class
  // without sub-classes gives 0.
  EXPECT_EQ(FirstLibSubClassIndOfClass(3), 43);
  EXPECT_EQ(FirstLibSubClassIndOfClass(0), 1);
  EXPECT_EQ(FirstLibSubClassIndOfClass(6), 0);
  EXPECT_TRUE(CardinalInArray(SMAEquityClassUIDs, 15));
  EXPECT_FALSE(CardinalInArray(SMAEquityClassUIDs, 2));
  EXPECT_FALSE(CardinalInArray({}, 2));
}

// ---------------------------------------------------------------------------------------------
// Allocation records

TEST_F(PortfolioLists, AllocationRecordTextForm) {
  TPortAllocation a;
  // Reading an empty text is not the same as creating an object: it gives UID 0, an active record
  // and the basic kind, while a new object is inactive with PAT_NONE.
  a.SetAsString("");
  EXPECT_EQ(a.UID, 0u);
  EXPECT_EQ(a.Name, "");
  EXPECT_TRUE(a.Active);
  EXPECT_EQ(a.AllocType, PAT_Basic);
  EXPECT_FALSE(a.JustMF);
  EXPECT_FALSE(a.Custom);
  EXPECT_EQ(a.GetAsString(), "0;;;0;0;1;1;0");

  struct Case {
    const char* text;
    TPortAllocType kind;
    bool active;
  };
  // Only a readable 0 switches Active off; an empty or bad field leaves it on. In the same way an
  // empty or bad kind becomes PAT_Basic. The object is reused, so each read must set both fields
  // afresh.
  for (const Case& k : {Case{"1;n;x;0;0;0;4;0", PAT_Dtl, false}, Case{"1;n;x;0;0;;;0", PAT_Basic, true},
                        Case{"1;n;x;0;0;bad;bad;0", PAT_Basic, true}, Case{"1;n;x;0;0;1;6", PAT_SMAMG, true}}) {
    SCOPED_TRACE(k.text);
    a.SetAsString(k.text);
    EXPECT_EQ(a.AllocType, k.kind);
    EXPECT_EQ(a.Active, k.active);
  }

  TPortAllocation b;
  b.UID = 123456;
  b.Name = "Core Growth";
  b.Alloc = "1,1,5.70|1:25,A: 0.0";
  b.ParentMUID = 1;
  b.JustMF = true;
  b.Active = true;
  b.AllocType = PAT_SMA;
  b.Custom = true;
  const std::string text = b.GetAsString();
  EXPECT_EQ(text, IntToStr62(123456) + ";Core Growth;1,1,5.70|1:25,A: 0.0;1;1;1;2;1");
  TPortAllocation c;
  c.SetAsString(text);
  EXPECT_EQ(c.GetAsString(), text);
  // BaseAlloc is not written as a field of its own; reading sets it to the allocation text just
  // loaded.
  EXPECT_EQ(c.BaseAlloc, b.Alloc);
}

TEST_F(PortfolioLists, CloneAndFullName) {
  auto* mgr = AddAlloc(*SMAManagerList, 1, "Northwind Managers", PAT_NONE);
  auto* sma = AddAlloc(*SMAPortfolioList, 3, "Core Growth", PAT_SMA);
  sma->ParentMUID = 1;
  sma->Custom = true;
  sma->Third = true;
  sma->SetRunStD(4);
  sma->BaseAlloc = "base";
  // A clone is only a partial copy: identity, parent and base text are kept, while Custom, Third
  // and the running deviation start afresh. Since the UID stays the same, a lookup by UID cannot
  // tell the clone from its source.
  auto copy = sma->Clone();
  EXPECT_EQ(copy->UID, 3u);
  EXPECT_EQ(copy->ParentMUID, 1u);
  EXPECT_EQ(copy->BaseAlloc, "base");
  EXPECT_FALSE(copy->Custom);
  EXPECT_FALSE(copy->Third);
  EXPECT_EQ(copy->RunStD(), 0);

  EXPECT_EQ(sma->GetFullName(), "SMA: Northwind Managers, Core Growth");
  // The manager is found by comparing ParentMUID with the UIDs in the manager list, so a changed
  // UID breaks the link, and the name then simply leaves the manager out.
  mgr->UID = 2;  // the manager is gone
  EXPECT_EQ(sma->GetFullName(), "SMA: Core Growth");
  auto* basic = AddAlloc(*BasicAllocList, 11, "Balanced", PAT_Basic);
  EXPECT_EQ(basic->GetFullName(), "Basic: Balanced");
  // A kind outside the known range gives an empty prefix, but the colon remains.
  basic->AllocType = TPortAllocType(40);
  EXPECT_EQ(basic->GetFullName(), ": Balanced");
}

TEST_F(PortfolioLists, BasicAndSMAFigures) {
  TPortAllocation a;
  a.Alloc = TPortAllocation::GetBasicStr(1.91, 0, 0, 3.08, 0, 1.25, 0);
  EXPECT_EQ(a.Alloc, "1.91,0,0,3.08,0,1.25,0");
  // The basic text has seven comma fields: interest is the first, capital gain the fourth and
  // turnover the seventh.
  a.Alloc = "1.91,0,0,3.08,0,1.25,35";
  EXPECT_DOUBLE_EQ(a.GetBasicInterestReturn(), 1.91);
  EXPECT_DOUBLE_EQ(a.GetBasicCGReturn(), 3.08);
  EXPECT_DOUBLE_EQ(a.GetBasicTurnOverRate(), 35);

  a.Alloc = "1,1,5.70,0.53,0.21,1.77,4.27,5.70,0.8,6.14,8.16,6.69,8.84,|1:25,2:3.9";
  // The four arguments replace fields 4 to 7, so 0.53, 0.21, 1.77 and 4.27 become 1, 2, 3 and 4.
  // The result is returned and Alloc itself stays as it was.
  EXPECT_EQ(a.GetSMAStr(1, 2, 3, 4), "1,1,5.70,1,2,3,4,5.70,0.8,6.14,8.16,6.69,8.84,|1:25,2:3.9");
  EXPECT_EQ(a.Alloc, "1,1,5.70,0.53,0.21,1.77,4.27,5.70,0.8,6.14,8.16,6.69,8.84,|1:25,2:3.9");
  // A text too short for field 4 is filled up with an empty third field, so the figures still land
  // in fields 4 to 7, before the bar.
  a.Alloc = "1,1|1:25";
  EXPECT_EQ(a.GetSMAStr(1, 2, 3, 4.5), "1,1,,1,2,3,4.5|1:25");

  AddSMAClass("0001,1,Opportunity Investments,6915884,0");  // equity
  AddSMAClass("0002,2,Cash Equivalents,16728210,0");        // fixed income
  AddSMAClass("0007,7,Equities: Canada,8233012,0");         // equity
  a.Alloc = "1,1,5.70|1:25,2:3.9,7:32.1,9:30.6,2:-1";
  // The sum is 25 + 32.1 = 57.1. Asking for 9 adds nothing although the text gives it 30.6,
  // because a class has to be in SMAClassList to count.
  EXPECT_DOUBLE_EQ(a.GetSMAClsShare({1, 7, 9}), 57.1);  // 9 is not in the class list
  EXPECT_DOUBLE_EQ(a.GetSMAClsShare({2}), 3.9);          // the negative share is skipped
  EXPECT_DOUBLE_EQ(a.GetSMAClsShareByType(SMA_Equity), 57.1);
  EXPECT_DOUBLE_EQ(a.GetSMAClsShareByType(SMA_FixedIncome), 3.9);
  EXPECT_DOUBLE_EQ(a.GetSMAClsShareByType(SMA_Cash), 0);
}

TEST_F(PortfolioLists, DetailedShares) {
  TAssetSubClass* s1 = AddDtl(1, 4, 14);
  TAssetSubClass* s9 = AddDtl(9, 1, 4);
  TAssetSubClass* sA = AddDtl(10, 2, 7, GEO_US);
  TAssetSubClass missing;
  missing.UID = 11;

  TPortAllocation a;
  // UID 1 stands twice on purpose, to show that reading takes the last record while writing and
  // deleting treat both.
  a.Alloc = "1:20,x|9:80|1:30,y";
  EXPECT_DOUBLE_EQ(a.GetDtlShare(s1), 30);  // the later record counts
  EXPECT_DOUBLE_EQ(a.GetDtlShare(s9), 80);
  EXPECT_DOUBLE_EQ(a.GetDtlShare(&missing), 0);
  EXPECT_DOUBLE_EQ(a.GetDtlShare(nullptr), 0);
  EXPECT_DOUBLE_EQ(TPortAllocation::GetClDtlShare(a.Alloc, 9u), 80);

  // Both records of the UID are rewritten, their further fields kept.
  a.SetDtlShare(s1, 25);
  EXPECT_EQ(a.Alloc, "1:25,x|9:80|1:25,y|");
  // A missing UID is appended after a closing "|" and without one of its own.
  a.SetDtlShare(sA, 0);
  EXPECT_EQ(a.Alloc, "1:25,x|9:80|1:25,y|A:0");
  // The static form returns a new text and adds the missing bar before the appended record; UID 11
  // is written as B.
  EXPECT_EQ(TPortAllocation::SetClDtlShare("1:20|9:80", &missing, 5.5), "1:20|9:80|B:5.5");
  // Without a class the text stays.
  EXPECT_EQ(TPortAllocation::SetClDtlShare("1:20|9:80", nullptr, 5), "1:20|9:80");
  a.DeleteDtlShare(nullptr);
  EXPECT_EQ(a.Alloc, "1:25,x|9:80|1:25,y|A:0");

  a.DeleteDtlShare(s1);
  EXPECT_EQ(a.Alloc, "9:80|A:0|");

  a.Alloc = "1:20|9:50|A:30|B:40|9:-5";
  // Class 4 gives 20 and class 1 gives 50. The record of -5 is skipped instead of being
  // subtracted, and B is left out because UID 11 is not listed.
  EXPECT_DOUBLE_EQ(a.GetDtlClsShare({4, 1}), 70);
  EXPECT_DOUBLE_EQ(a.GetDtlClsShare({2}), 30);
  EXPECT_DOUBLE_EQ(a.GetDtlClsShare({3}), 0);
  // Here the sum goes by header position whatever the class: 20 from UID 1 at position 14 and 30
  // from UID 10 at position 7.
  EXPECT_DOUBLE_EQ(a.GetDtlHrdSubClsShare({14, 7}), 50);
  EXPECT_DOUBLE_EQ(a.GetDtlHrdSubClsShare({300}), 0);

  TStringList lst;
  lst.Add("old");
  a.Alloc = "1:5.5|9:0|B:20|A:40.125";
  // The old content of the list is dropped, and so are zero shares and UIDs without a sub-class.
  // Shares are written with two digits before the point and two after, so 5.5 becomes 05.50 and
  // 40.125 is rounded to 40.13.
  a.ListDtlHoldings(lst);
  ASSERT_EQ(lst.Count(), 2);
  EXPECT_EQ(lst[0], "05.50");
  EXPECT_EQ(lst.Objects(0), s1);
  EXPECT_EQ(lst[1], "40.13");
  EXPECT_EQ(lst.Objects(1), sA);
}

TEST_F(PortfolioLists, LibraryShares) {
  AddLib(1, 0, 2);
  AddLib(4, 0, 3);
  AddLib(8, 1, 4);
  AddLib(43, 3, 14);
  TPortAllocation a;
  // In a library text the shares stand before the first bar as number and share pairs joined by
  // tildes. The shares by class and header below need the listed objects: 43 and 8 have headers 14
  // and 4, which gives 50 + 30 = 80.
  a.Alloc = "1:5~4:15~8:30~43:50|1.2|1:10~43:20=14:30|x";
  EXPECT_DOUBLE_EQ(a.GetLibSubClsShare(4), 15);
  EXPECT_DOUBLE_EQ(a.GetLibSubClsShare(5), 0);
  EXPECT_DOUBLE_EQ(a.GetLibClsShare({0}), 20);
  EXPECT_DOUBLE_EQ(a.GetLibClsShare({0, 3}), 70);
  EXPECT_DOUBLE_EQ(a.GetLibHrdSubClsShare({14, 4}), 80);
  EXPECT_DOUBLE_EQ(a.GetLibTtlShare(), 100);
  EXPECT_EQ(a.GetLibTurnOverRate(), "1:10~43:20=14:30");

  TPortAllocation b;
  b.Alloc = a.Alloc;
  // A share of 0 drops the entry instead of storing 0. Every edit keeps only the first two bar
  // fields, since turnover figures tied to the old shares would no longer fit, and closes the list
  // with a tilde.
  b.SetLibSubClsShare(4, 0);  // removes the entry and the turnover texts
  EXPECT_EQ(b.Alloc, "1:5~8:30~43:50~|1.2");
  b.SetLibSubClsShare(21, 5);  // appended
  EXPECT_EQ(b.Alloc, "1:5~8:30~43:50~21:5~|1.2");
  b.SetLibSubClsShare(8, 12.5);
  EXPECT_EQ(b.Alloc, "1:5~8:12.5~43:50~21:5~|1.2");
  EXPECT_DOUBLE_EQ(b.GetLibTtlShare(), 67.5);  // 21 is no library sub-class here

  b.Alloc = "1:5~4:15~8:30~43:50|1.2";
  // The entry changes its number from 4 to 5 but keeps its share of 15 and its place in the text.
  b.ReplaceLibClsShare(4, 5);
  EXPECT_EQ(b.Alloc, "1:5~5:15~8:30~43:50~|1.2");

  struct Turnover {
    const char* alloc;
    const char* expected;
  };
  // The turnover text has no fixed field: it was the third above and is the fourth in two of these
  // cases. A plain x is not taken for one, and a text without further fields gives an empty
  // result.
  for (const Turnover& k : {Turnover{"1:100|1|2|1:5~2:6", "1:5~2:6"}, Turnover{"1:100|1||x", ""},
                            Turnover{"1:100|1|5|1:5=3:1", "1:5=3:1"}, Turnover{"1:100", ""}}) {
    TPortAllocation t;
    t.Alloc = k.alloc;
    EXPECT_EQ(t.GetLibTurnOverRate(), k.expected) << k.alloc;
  }
}

TEST_F(PortfolioLists, LibraryValues) {
  // Set: the sub-class gets the money value, the others keep their money; Add: the value is added
  // to the sub-class's money; the member form works on the allocation's own text.
  enum Op { kSet, kAdd, kMember };
  // In the first case the portfolio of 1000 holds 500 in each entry. Setting entry 1 to 700 makes
  // the total 700 + 500 = 1200, and both shares are worked out anew from it. The expected text is
  // built with the same arithmetic, so that the last digits of the unrounded shares agree.
  const struct {
    const char* what;
    Op op;
    const char* alloc;
    int subcls;
    double value;
    double pv;
    std::string expected;
    double pvAfter;
  } cases[] = {
      {"set: the others keep their money", kSet, "1:50~2:50|1.2", 1, 700, 1000,
       "1:" + FloatToStrDot(700.0 / 1200 * 100) + "~2:" + FloatToStrDot(1000 * 50.0 / 100 / 1200 * 100) + "~|1.2",
       1200},
      {"set: a value that takes the portfolio to nothing leaves no entry", kSet, "1:50~2:50|1.2", 2, -800, 1000,
       "|1.2", 0},
      {"set: the only entry to 0", kSet, "1:100|1.2", 1, 0, 1000, "|1.2", 0},
      {"set: a sub-class without an entry is appended", kSet, "1:100|", 3, 1000, 1000, "1:50~3:50~|", 2000},
      {"set: an entry that ends at 0 is dropped", kSet, "1:50~3:50|", 3, 0, 2000, "1:100~|", 1000},
      {"add: the sub-class keeps its money and adds to it", kAdd, "1:50~2:50|1.2", 1, 1000, 1000,
       "1:75~2:25~|1.2", 2000},
      {"add: below nothing leaves no entry", kAdd, "1:50~2:50|1.2", 1, -2000, 1000, "|1.2", 0},
      {"member: the same value rewrites the text without the turnover field", kMember, "1:50~2:50|1.2|x", 2,
       500, 1000, "1:50~2:50~|1.2", 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The portfolio value goes in and comes back changed, so each case works on its own copy and
    // checks it at the end.
    double pv = c.pv;
    std::string result;
    switch (c.op) {
      case kSet:
        result = TPortAllocation::ClSetLibSubClsValue(c.alloc, c.subcls, c.value, pv);
        break;
      case kAdd:
        // Adding starts from the money already there: 500 + 1000 = 1500 of a new total of 2000 is
        // 75, and the other 500 falls to 25.
        result = TPortAllocation::ClAddLibSubClsValue(c.alloc, c.subcls, c.value, pv);
        break;
      case kMember: {
        TPortAllocation a;
        a.Alloc = c.alloc;
        a.SetLibSubClsValue(c.subcls, c.value, pv);
        result = a.Alloc;
        break;
      }
    }
    EXPECT_EQ(result, c.expected);
    EXPECT_DOUBLE_EQ(pv, c.pvAfter);
  }
}

TEST_F(PortfolioLists, LibraryClassScaling) {
  AddLib(1, 0, 2);
  AddLib(4, 0, 3);
  AddLib(8, 1, 4);
  AddLib(11, 1, 5);
  TPortAllocation a;
  a.Alloc = "1:10~4:30~8:60~99:5|1.2|t";
  // The class held 10 + 30 = 40, so both entries are multiplied by 20 / 40 and become 5 and 15.
  // Number 8 belongs to class 1 and 99 is not in the library list, so neither is scaled.
  a.SetLibClsShare(0, 20);  // 10:30 kept, total 20; the others stay as written
  EXPECT_EQ(a.Alloc, "1:5~4:15~8:60~99:5~|1.2");
  a.SetLibClsShare(0, 0);
  EXPECT_EQ(a.Alloc, "8:60~99:5~|1.2");

  // A class that holds nothing gets the whole share in its first sub-class.
  a.Alloc = "8:60|1.2|t";
  a.SetLibClsShare(0, 40);
  EXPECT_EQ(a.Alloc, "8:60~1:40~|1.2");
  a.Alloc = "8:60|1.2|t";
  // With no entry to scale and a share of 0 nothing is appended; only the turnover field goes, and
  // the list is not closed with a tilde.
  a.SetLibClsShare(0, 0);
  EXPECT_EQ(a.Alloc, "8:60|1.2");
  a.Alloc = "8:60|1.2|t";
  // FirstLibSubClassIndOfClass gives 0 for such a class, so the share is stored under the number
  // 0.
  a.SetLibClsShare(5, 10);  // a class without library sub-classes
  EXPECT_EQ(a.Alloc, "8:60~0:10~|1.2");
}

// ---------------------------------------------------------------------------------------------
// Lists and lookups

TEST_F(PortfolioLists, FindPortAllocation) {
  AddAlloc(*BasicAllocList, 10, "Aggressive", PAT_Basic);
  AddAlloc(*BasicAllocList, 11, "Balanced", PAT_Basic);
  AddAlloc(*SMAManagerList, 1, "Manager", PAT_NONE);
  AddAlloc(*SMAPortfolioList, 1, "Core Income", PAT_SMA);
  AddAlloc(*LibAllocList, 1, "Safety of Principal", PAT_AA);
  AddAlloc(*DtlAllocList, 1, "Custom", PAT_Dtl);
  auto user = std::make_unique<TPortAllocation>();
  user->UID = 7;
  user->AllocType = PAT_Basic;
  user->Name = "Mine";
  TPortAllocation* userCopy = user.get();
  UserPortfolioList->AddObject("M1:12,", user.release());

  struct Case {
    TPortAllocType kind;
    std::uint32_t uid;
    bool useUser;
    const char* name;  // nullptr: none
  };
  // UID 1 occurs in several lists, so the expected name tells which list the kind led to. User
  // portfolios count only when asked for and only if their kind matches: UID 7 is found as basic
  // but not as SMA. Kinds without a list give null.
  const Case cases[] = {
      {PAT_Basic, 11, true, "Balanced"},    {PAT_Basic, 7, true, "Mine"},
      {PAT_Basic, 7, false, nullptr},       {PAT_SMA, 7, true, nullptr},
      {PAT_SMAMG, 1, false, "Manager"},     {PAT_SMA, 1, false, "Core Income"},
      {PAT_AA, 1, false, "Safety of Principal"}, {PAT_Dtl, 1, false, "Custom"},
      {PAT_NONE, 1, true, nullptr},         {PAT_Bnk, 1, true, nullptr},
      {TPortAllocType(9), 1, true, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(int(k.kind)) + "/" + std::to_string(k.uid));
    const TPortAllocation* a = FindPortAllocation(k.kind, k.uid, k.useUser);
    if (!k.name) {
      EXPECT_EQ(a, nullptr);
    } else {
      // This has to be an assertion that ends the test, because the next line dereferences the
      // pointer.
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->Name, k.name);
    }
  }
  EXPECT_EQ(FindUserPortfolio(PAT_Basic, 7), userCopy);
  EXPECT_TRUE(UserPortfolioExists(PAT_Basic, 7));
  EXPECT_FALSE(UserPortfolioExists(PAT_AA, 7));
}

TEST_F(PortfolioLists, AllocationListAccess) {
  TPortAllocList list;
  AddAlloc(list, 1, "a", PAT_Basic);
  AddAlloc(list, 2, "b", PAT_Basic);
  auto c = std::make_unique<TPortAllocation>();
  c->Name = "c";
  list.Insert(0, std::move(c));
  EXPECT_EQ(list[0]->Name, "c");
  EXPECT_EQ(list.IndexOf(list.Get(2)), 2);
  // Extract takes the entry out and hands ownership to the caller, so the object outlives its
  // place in the list. What remains is a and b, which makes index 2 in the next block the first
  // one out of range.
  auto taken = list.Extract(0);
  EXPECT_EQ(taken->Name, "c");
  EXPECT_EQ(list.Count(), 2);
  try {
    list.Get(2);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (2)");
  }
  EXPECT_THROW(list.Put(-1, nullptr), EListError);
  list.Delete(0);
  EXPECT_EQ(list[0]->Name, "b");
}

TEST_F(PortfolioLists, NewObjectsGetUniqueIDs) {
  TPortAllocation a, b;
  TPASMAClass c;
  // The constructor assigns the UIDs, so two objects made in a row must differ before either is
  // loaded from a text.
  EXPECT_NE(a.UID, b.UID);
  EXPECT_EQ(a.AllocType, PAT_NONE);
  EXPECT_FALSE(a.Active);
  EXPECT_EQ(c.Color, 0xFFFFFF);
  EXPECT_EQ(c.Geo, GEO_CA);
  EXPECT_EQ(c.ReplacedWith, nullptr);
}

}  // namespace
}  // namespace zq
