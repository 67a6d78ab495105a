/*
 * Checks the shared declarations of the program: the product table, version dates, the current
 * date, the province and trust tables, enumeration ordinals, sets and the run-time lists. CurDate,
 * CurYear, CurMonth and CurDay form one global state that SetCurDate changes together and
 * TCurDateGuard puts back. The product table and the lists are filled by InitDeclarations and
 * emptied or freed by DoneDeclarations. The final test runs that cycle and ends with everything
 * rebuilt, because the other tests use the same globals.
 */
#include "foundation/ZQFnDecl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"

using namespace zq;

namespace {

using Ints = TDynamicIntArray;

// Expected values for one product. It holds what can differ between products, while the values
// that the four products share are written out in the ProductRows test.
struct ProductRow {
  TProduct product;
  const char* name;
  const char* regRoot;
  const char* ico;
  // The lists are compared element by element and in order, and {} differs from {0}: Renholt has
  // no other entries but a single 0 as its joint entries.
  Ints participant, other, joint, jv, parent;
  const char* bckup;
  const char* repTmpl;
  const char* repTextTempl;
  // Checked against both JOINTNM and JOINTNAME. The underscore keeps it apart from the joint entry
  // numbers.
  const char* joint_;
};

// PROD_UNKNOWN has no row here; ExpectEmptyRow checks it instead.
const ProductRow kRows[] = {
    {PROD_KX, "Kestova", "SOFTWARE\\Quorvel Systems Corp.\\Kestova\\1.0", "Kestova.ico",
     {948, -2336}, {948}, {-2334}, {0}, {948, 2232, -2336}, "kxb", "kxr", "kxt", "Joint"},
    {PROD_RJ, "Renholt", "SOFTWARE\\Quorvel Systems Corp.\\Renholt\\1.0", "Renholt.ico",
     {948, 852, -2336, -6358, 847}, {}, {0}, {948, -288}, {}, "rjb", "rjr", "rjt", ""},
    {PROD_GQ, "Gavrell", "SOFTWARE\\Quorvel Systems Corp.\\Gavrell\\1.0", "Gavrell.ico",
     {948, -2336, -6358, 0}, {}, {0}, {948, -288}, {}, "gqb", "gqr", "gqt", ""},
    {PROD_KXUS, "Kestova US", "SOFTWARE\\Quorvel Systems Corp.\\KestovaUS\\1.0", "KestovaUS.ico",
     {948, -2336}, {948}, {-2334}, {0}, {}, "kub", "kur", "kut", "Joint"},
};

// Accepts 38 characters: a brace at each end, dashes at 9, 14, 19 and 24, and hexadecimal digits
// elsewhere, which makes groups of 8, 4, 4, 4 and 12.
bool IsGuidText(const std::string& s) {
  // The size is tested first, so front and back are not called on an empty string, which would be
  // undefined.
  if (s.size() != 38 || s.front() != '{' || s.back() != '}') return false;
  for (std::size_t i = 1; i < 37; ++i) {
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    // The cast matters because isxdigit is undefined for a negative char other than EOF.
    if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

// Describes a row with nothing filled in, which is the state of PROD_UNKNOWN and of the whole
// table after DoneDeclarations.
void ExpectEmptyRow(const TProdConstRec& r) {
  EXPECT_EQ(r.NAME, "");
  EXPECT_EQ(r.PRODCLSID, "");
  EXPECT_EQ(r.REGROOT, "");
  EXPECT_EQ(r.ICOFILENAME, "");
  EXPECT_TRUE(r.PARTICIPANTENTRIES.empty());
  EXPECT_TRUE(r.OTHERENTRIES.empty());
  EXPECT_TRUE(r.JOINTENTRIES.empty());
  EXPECT_TRUE(r.JVENTRIES.empty());
  EXPECT_TRUE(r.PARENTENTRIES.empty());
  for (const std::string* ext : {&r.EXT_BCKUP, &r.EXT_SETTINGS, &r.EXT_PORTALLOC, &r.EXT_PORTALLOCCUST,
                                 &r.EXT_REPTMPL, &r.EXT_MAP, &r.EXT_REPTEXTTEMPL, &r.EXT_COLOURSET,
                                 &r.JOINTNM, &r.JOINTNAME, &r.EXEVERSIONHEX})
    EXPECT_EQ(*ext, "");
  EXPECT_EQ(r.DBVERSION, 0);
  EXPECT_EQ(r.EXEVERSION, 0.0);
  EXPECT_EQ(r.CorePath, "");
  EXPECT_EQ(r.DataPath, "");
  EXPECT_FALSE(r.MultiUsers);
}

}  // namespace

TEST(ZQFnDecl, ProductRows) {
  std::set<std::string> clsids;
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    const TProdConstRec& r = ProdConsts[row.product];
    EXPECT_EQ(r.NAME, row.name);
    EXPECT_TRUE(IsGuidText(r.PRODCLSID)) << r.PRODCLSID;
    // The set drops repeats, so two products that shared an identifier would leave fewer than
    // four.
    clsids.insert(r.PRODCLSID);
    EXPECT_EQ(r.REGROOT, row.regRoot);
    EXPECT_EQ(r.ICOFILENAME, row.ico);
    EXPECT_EQ(r.PARTICIPANTENTRIES, row.participant);
    EXPECT_EQ(r.OTHERENTRIES, row.other);
    EXPECT_EQ(r.JOINTENTRIES, row.joint);
    EXPECT_EQ(r.JVENTRIES, row.jv);
    EXPECT_EQ(r.PARENTENTRIES, row.parent);
    EXPECT_EQ(r.EXT_BCKUP, row.bckup);
    EXPECT_EQ(r.EXT_SETTINGS, "xjs");
    EXPECT_EQ(r.EXT_PORTALLOC, "xja");
    EXPECT_EQ(r.EXT_PORTALLOCCUST, "xjc");
    EXPECT_EQ(r.EXT_REPTMPL, row.repTmpl);
    EXPECT_EQ(r.EXT_MAP, "xjm");
    EXPECT_EQ(r.EXT_REPTEXTTEMPL, row.repTextTempl);
    EXPECT_EQ(r.EXT_COLOURSET, "xjcs");
    EXPECT_EQ(r.JOINTNM, row.joint_);
    EXPECT_EQ(r.JOINTNAME, row.joint_);
    EXPECT_EQ(r.DBVERSION, 45425);
    EXPECT_EQ(r.EXEVERSION, 45425.0);
    // The double 45425 is 40E62E2000000000 with its highest byte first. The text lists the bytes
    // from lowest to highest, so it ends in E640.
    EXPECT_EQ(r.EXEVERSIONHEX, "00000000202EE640");
    EXPECT_EQ(r.CorePath, "");
    EXPECT_EQ(r.DataPath, "");
    EXPECT_FALSE(r.MultiUsers);
  }
  EXPECT_EQ(clsids.size(), 4u);  // one class identifier per real product
  {
    SCOPED_TRACE("PROD_UNKNOWN");
    ExpectEmptyRow(ProdConsts[PROD_UNKNOWN]);
  }
}

TEST(ZQFnDecl, ProductTableIndexing) {
  EXPECT_EQ(ProdConsts.Count(), 5);
  // Comparing addresses proves that a plain number and the enumeration value reach the same row,
  // not just equal ones.
  EXPECT_EQ(&ProdConsts[4], &ProdConsts[PROD_KXUS]);
  // Five rows have the indexes 0 to 4, so 5 and -1 are the nearest invalid ones on either side.
  EXPECT_THROW(ProdConsts[5], ERangeError);
  EXPECT_THROW(ProdConsts[-1], ERangeError);
  EXPECT_THROW(ProdConsts[TProduct(200)], ERangeError);  // a product byte read from a damaged file
  EXPECT_EQ(sizeof(TProduct), 1u);
}

TEST(ZQFnDecl, VersionDates) {
  EXPECT_EQ(DataVersionDate, 45425.0);
  EXPECT_EQ(DataVersionDate, EncodeDate(2024, 5, 13));
  EXPECT_EQ(CGRuleChangeDate, 45468.0);
  EXPECT_EQ(CGRuleChangeDate, EncodeDate(2024, 6, 25));
  // The hexadecimal form is the double's bytes as a data file holds them.
  const double v = ProdConsts[PROD_KX].EXEVERSION;
  unsigned char bytes[8];
  std::memcpy(bytes, &v, 8);
  // On a little-endian machine the highest byte is the last in memory, so bytes 7 and 6 match the
  // final 40 and the E6 before it in EXEVERSIONHEX.
  EXPECT_EQ(bytes[7], 0x40);
  EXPECT_EQ(bytes[6], 0xE6);
}

TEST(ZQFnDecl, CurrentDate) {
  // The date is global, so the value found here is put back at the end for the tests that follow.
  const std::int32_t saved = CurDate;
  struct Case {
    std::int32_t date;
    int year, month, day;
  } cases[] = {
      {45425, 2024, 5, 13}, {0, 1899, 12, 30}, {-1, 1899, 12, 29}, {36526, 2000, 1, 1},
      {-693593, 1, 1, 1},   {2958465, 9999, 12, 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    // Day 0 is 30 December 1899 and negative numbers count back from there. The last two cases are
    // the ends of the calendar, 1 January of year 1 and 31 December 9999.
    SetCurDate(c.date);
    EXPECT_EQ(CurDate, c.date);
    EXPECT_EQ(CurYear, c.year);
    EXPECT_EQ(CurMonth, c.month);
    EXPECT_EQ(CurDay, c.day);
  }
  // A day number outside the calendar changes nothing.
  SetCurDate(45425);
  // One day beyond each end of the calendar.
  EXPECT_THROW(SetCurDate(2958466), ERangeError);
  EXPECT_THROW(SetCurDate(-693594), ERangeError);
  EXPECT_EQ(CurDate, 45425);
  EXPECT_EQ(CurYear, 2024);
  SetCurDate(saved);
}

TEST(ZQFnDecl, CurrentDateGuard) {
  SetCurDate(45425);  // 13 May 2024
  {
    // The argument is evaluated before the guard changes anything, so CurYear is still 2024 and
    // the date is 1 January 2024, day 45292.
    TCurDateGuard guard(int(EncodeDate(CurYear, 1, 1)));
    EXPECT_EQ(CurDate, 45292);
    EXPECT_EQ(CurMonth, 1);
    EXPECT_EQ(CurDay, 1);
  }
  EXPECT_EQ(CurDate, 45425);
  EXPECT_EQ(CurMonth, 5);
  EXPECT_EQ(CurDay, 13);

  // Restored when the scope is left by an exception, also from nested guards.
  try {
    TCurDateGuard outer(36526);
    // Guards must be released in reverse order, as locals are: inner brings back 36526, then outer
    // brings back 45425.
    TCurDateGuard inner(0);
    EXPECT_EQ(CurYear, 1899);
    throw std::runtime_error("pass failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(CurDate, 45425);
  EXPECT_EQ(CurYear, 2024);

  // A guard that cannot set its date leaves the current one alone.
  EXPECT_THROW(TCurDateGuard bad(99999999), ERangeError);
  EXPECT_EQ(CurDate, 45425);
  EXPECT_EQ(CurYear, 2024);
}

TEST(ZQFnDecl, Provinces) {
  ASSERT_EQ(Provinces.size(), 13u);
  EXPECT_EQ(Provinces[0].Name, "Alberta");
  // The byte is joined on separately because an escape inside the literal would take the following
  // b, e and c as further hexadecimal digits.
  EXPECT_EQ(Provinces[8].Name, std::string("Qu") + char(0xE9) + "bec");  // Windows-1252 é
  EXPECT_EQ(Provinces[8].Code, "QC");
  EXPECT_EQ(Provinces[12].Code, "YT");
  std::set<std::string_view> codes, ordinals;
  for (const auto& p : Provinces) {
    codes.insert(p.Code);
    ordinals.insert(p.Ordinal);
  }
  EXPECT_EQ(codes.size(), 13u);
  // Sets are used so that a code or an ordinal given to two provinces lowers the count below 13.
  EXPECT_EQ(ordinals.size(), 13u);  // the ordinals 0..12, each once

  struct Case {
    std::int32_t entry;
    int index;
    double pst, realEstate;
  } cases[] = {
      {885, 0, 0, 4.04},     {886, 1, 0.07, 6.32},   {889, 4, 0.08, 4.20}, {893, 7, 0.1, 5.53},
      {894, 8, 0.075, 5.66}, {5614, 11, 0, 3},       {5615, 12, 0, 4.54},
      {891, -1, 0, 0},  // no province has this entry
      {0, -1, 0, 0},         {-1, -1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    // An entry without a province gives index -1 and a rate of 0 from both rate functions. A 0
    // alone does not mean unknown: entry 885 has index 0 and a sales tax rate of 0.
    EXPECT_EQ(ProvinceIndexOfEntry(c.entry), c.index);
    EXPECT_DOUBLE_EQ(ProvinceSalesTaxRate(c.entry), c.pst);
    EXPECT_DOUBLE_EQ(ProvinceRealEstateRate(c.entry), c.realEstate);
  }
}

TEST(ZQFnDecl, TrustIncomeKindsAndSettlorAccounts) {
  EXPECT_EQ(TrustIncomeKinds[TIT_ELIGDIV].Name, "Eligible Dividends");
  EXPECT_EQ(TrustIncomeKinds[TIT_OTHERTYPE].Name, "");
  EXPECT_EQ(TrustIncomeKinds[TIT_BUSINCOME].BenefPrefix, "BUSINC_PC");
  EXPECT_EQ(TrustIncomeKinds[TIT_CAPITALGAINS].SettlorPrefix, "SETTLOR_CAPGAIN_");
  EXPECT_EQ(TrustIncomeKinds[TIT_QSBSHARES].SettlorPrefix, "");

  struct Case {
    TTrustIncomeType kind;
    int number;
    const char* account;
  } cases[] = {
      {TIT_ELIGDIV, 12, "SETTLOR_ELIGD_P_12"},
      {TIT_CASH, 12, "SETTLOR__12"},  // no beneficiary prefix
      {TIT_INCOME, 0, "SETTLOR_OTHINC_PC_0"},
      {TIT_CDADIV, -1, "SETTLOR_CDAD_P_-1"},
      {TIT_BUSINCOME, 301, "SETTLOR_BUSINC_PC_301"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.account);
    // The account is SETTLOR_, the kind's BenefPrefix, an underscore and the number, so BUSINC_PC
    // with 301 gives SETTLOR_BUSINC_PC_301. TIT_CASH has an empty prefix, which leaves two
    // underscores side by side.
    EXPECT_EQ(MakeSettlorAccount(c.kind, c.number), c.account);
  }
  // TIT_BUSINCOME has ordinal 10, so 11 is the first value past the kinds and must raise an error
  // instead of reading beyond the table.
  EXPECT_THROW(MakeSettlorAccount(TTrustIncomeType(11), 1), ERangeError);
}

TEST(ZQFnDecl, EnumerationOrdinals) {
  // These checks run in the compiler, so inserting or moving a value in an enumeration stops the
  // build when it shifts a listed ordinal.
  static_assert(PROD_KX == 0 && PROD_RJ == 1 && PROD_GQ == 2 && PROD_UNKNOWN == 3 && PROD_KXUS == 4);
  static_assert(GUI_Menu == 1 && GRAPH_Value == 6 && LN_REVMRG == 7 && TIT_BUSINCOME == 10);
  static_assert(mdMain == 7 && mdQuorvel == 18 && mdStrategyEntryPanelShow == 28);
  // The change-log kinds, with the first and last of every reserved range.
  static_assert(MDL_MNEW == 0 && MDL_MSYN == 1 && MDL_INEW == 2 && MDL_IEDT == 3 && MDL_IDEL == 4);
  static_assert(MDL_I1 == 5 && MDL_I20 == 24);
  static_assert(MDL_PNEW == 25 && MDL_PEDT == 26 && MDL_PResetBenefs == 27);
  static_assert(MDL_P2 == 28 && MDL_P30 == 56 && MDL_PDEL == 57);
  static_assert(MDL_TKX_INS == 58 && MDL_TKX_ASS == 63 && MDL_TKX_INS_I == 64);
  static_assert(MDL_T8 == 65 && MDL_T14 == 71);
  static_assert(MDL_TRJ_VAL == 72 && MDL_TRJ_SBD == 73 && MDL_TRJ_TAXDED == 74 && MDL_TRJ_DIV == 75);
  static_assert(MDL_T19 == 76 && MDL_T30 == 87 && MDL_IMPKX == 88 && MDL_IMPRJ == 89);
  static_assert(MDL_IMP3 == 90 && MDL_IMP10 == 97 && MDL_IINC == 98 && MDL_IEXC == 99);
  // The last kind is 99, which makes 100 kinds, and these fit in the single byte that the type
  // must keep.
  static_assert(MDL_IEXC + 1 == kMdLogTypeCount && sizeof(TMdLogType) == 1);
  SUCCEED();
}

TEST(ZQFnDecl, Sets) {
  // The form modes reach ordinal 28 and so need the fourth byte, while LN_REVMRG at 7 is the top
  // bit of a single byte.
  static_assert(sizeof(TFormModeSet) == 4 && sizeof(TLoanTypeSet) == 1);
  TFormModeSet modes{mdAbout, mdMain, mdStrategyEntryPanelShow};
  EXPECT_EQ(modes.ToBits(), (1u << 0) | (1u << 7) | (1u << 28));
  EXPECT_TRUE(modes.Contains(mdMain));
  EXPECT_FALSE(modes.Contains(mdNeeds));
  modes.Exclude(mdMain);
  modes.Include(mdNeeds);
  EXPECT_EQ(modes, TFormModeSet::FromBits((1u << 0) | (1u << 8) | (1u << 28)));
  // The operators work as set operations: * keeps the common members, - removes members and +
  // joins two sets. mdTour is not in modes, so only mdNeeds is left.
  EXPECT_EQ(modes * TFormModeSet({mdNeeds, mdTour}), TFormModeSet({mdNeeds}));
  EXPECT_EQ(modes - TFormModeSet({mdAbout}), TFormModeSet({mdNeeds, mdStrategyEntryPanelShow}));

  TLoanTypeSet loans = TLoanTypeSet{LN_MRG} + TLoanTypeSet{LN_REVMRG};
  // 0xA0 has bits 5 and 7 set, for LN_MRG and LN_REVMRG.
  EXPECT_EQ(loans.ToBits(), 0xA0);
  EXPECT_TRUE(loans.Contains(LN_REVMRG));
  EXPECT_TRUE(TLoanTypeSet{}.Empty());
}

TEST(ZQFnDecl, RunTimeLists) {
  for (auto* list : {&FrenchNameList, &FrenchAllocNames, &FrenchSpecProps, &FrenchSpareList,
                     &FrenchSpareSortedList, &ClearedNamesList}) {
    ASSERT_NE(list->get(), nullptr);
    EXPECT_TRUE((*list)->Empty());
  }
  // The cleared-names list owns its objects (the leak checker sees one left behind).
  EXPECT_TRUE(ClearedNamesList->OwnsObjects());
  ClearedNamesList->AddObject("301", new TClearedNames(301, "Spouse 1", "Client"));
  // Objects gives back a base pointer. The cast recovers the record's fields and would give null
  // for an object of another class.
  auto* rec = dynamic_cast<TClearedNames*>(ClearedNamesList->Objects(0));
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->PartyID, 301);
  EXPECT_EQ(rec->ClearedFirstName, "Spouse 1");
  // Frees the record, since the list owns it, and leaves the list empty as this test expects it at
  // the start.
  ClearedNamesList->Clear();

  EXPECT_EQ(MainBankAccountName, "Main Bank Account");
  EXPECT_EQ(MainBankInvestmentAccountName, "Main Bank / Investment Account");
  EXPECT_EQ(MainBankAccShortName, "Main Bank Acc");
  EXPECT_EQ(MainInvAccShortName, "Main Inv. Acc.");
}

TEST(ZQFnDecl, ReportSectionLists) {
  EXPECT_EQ(KXRptSectionNumbers.front(), 148);
  EXPECT_EQ(KXRptSectionNumbers[1], 1);
  EXPECT_EQ(KXRptSectionNumbers.back(), 505);
  int count455 = 0;
  for (int n : KXRptSectionNumbers) count455 += n == 455;
  // 455 occurs twice, so a section number does not point to one single place in the list. NWF
  // below repeats in the same way, at 49 and 52.
  EXPECT_EQ(count455, 2);
  EXPECT_EQ(RJRptSectionKeys.front(), "COVER");
  EXPECT_EQ(RJRptSectionKeys[49], "NWF");
  EXPECT_EQ(RJRptSectionKeys[52], "NWF");
  EXPECT_EQ(RJRptSectionKeys[54], "PAY_Life");
  EXPECT_EQ(RJRptSectionKeys.back(), "Signoff");
  EXPECT_EQ(GQRptSectionKeys[5], "CORP_INC");
  EXPECT_EQ(GQRptSectionKeys[32], "TACT_CDIV");
  EXPECT_EQ(GQRptSectionKeys.back(), "Signoff");
  // Counts distinct keys, so a key changed into a repeat of another one would lower the number.
  EXPECT_EQ(std::set<std::string_view>(GQRptSectionKeys.begin(), GQRptSectionKeys.end()).size(), 57u);
}

TEST(ZQFnDecl, FinalizationAndRestart) {
  // This path and the list entry below are leftovers that must not survive the cycle of
  // finalization and restart.
  ProdConsts.Edit(PROD_RJ).CorePath = "C:\\Renholt\\";
  ClearedNamesList->AddObject("5", new TClearedNames(5, "Child 1", "Client"));
  DoneDeclarations();
  for (int p = 0; p < 5; ++p) {
    SCOPED_TRACE(p);
    ExpectEmptyRow(ProdConsts[p]);
  }
  // After finalization the lists are null and not merely empty, so they must not be used until
  // InitDeclarations has run.
  EXPECT_EQ(FrenchNameList, nullptr);
  EXPECT_EQ(ClearedNamesList, nullptr);
  DoneDeclarations();  // a second finalization finds nothing to free

  // Builds the table and the lists anew: the standard values are back, while the path set above is
  // gone.
  InitDeclarations();
  EXPECT_EQ(ProdConsts[PROD_KXUS].NAME, "Kestova US");
  EXPECT_EQ(ProdConsts[PROD_RJ].CorePath, "");
  EXPECT_EQ(ProdConsts[PROD_GQ].EXEVERSIONHEX, "00000000202EE640");
  ASSERT_NE(ClearedNamesList, nullptr);
  EXPECT_TRUE(ClearedNamesList->Empty());
  ASSERT_NE(FrenchSpecProps, nullptr);
}
