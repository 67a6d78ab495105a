/*
 * Holds the program-wide state and constant tables, and builds and tears down the parts that exist
 * only at run time. InitDeclarations sets the data version first, because the product rows derive
 * their version fields from it, then creates the other tables step by step and records its
 * progress in gInitSteps. DoneDeclarations reads that counter, so it also cleans up after a
 * start-up that failed halfway. The current date is one shared state of four variables, which
 * SetCurDate and TCurDateGuard keep in step. Province and trust-income lookups read the constant
 * tables directly and need no start-up.
 */
#include "foundation/ZQFnDecl.h"

#include <bit>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl_AcNum.h"
#include "foundation/ZQFnDecl_AlcCls.h"
#include "foundation/ZQFnDecl_Attitudes.h"
#include "foundation/ZQFnDecl_Config.h"
#include "platform/ZQException.h"
#include "platform/ZQText.h"
#include "ZQFnDecl_ProvinceRows_Gen.h"
#include "ZQFnDecl_Provinces_Gen.h"

namespace zq {

using namespace zq::literals;

// ---------------------------------------------------------------------------------------------
// Globals

TProdConstTable ProdConsts;

// Both dates are 0 until InitDeclarations assigns them; DoneDeclarations leaves their values in
// place.
TDateTime DataVersionDate = 0;
TDateTime CGRuleChangeDate = 0;

// The initial zeros are not a matching set: day number 0 is 30 December 1899, yet the parts read
// 0. They agree only after SetCurDate has run, and assigning CurDate directly leaves the parts
// behind.
std::int32_t CurDate = 0;
std::uint16_t CurYear = 0;
std::uint16_t CurMonth = 0;
std::uint16_t CurDay = 0;

bool IsFrenchLanguage = true;
bool CalcByTaxableYears = false;
std::int32_t CurrentPartyID = 0;

// These lists are null before InitDeclarations and again after DoneDeclarations, so they may be
// dereferenced only between the two calls.
std::unique_ptr<TStringList> FrenchNameList;
std::unique_ptr<TStringList> FrenchAllocNames;
std::unique_ptr<TStringList> FrenchSpecProps;
std::unique_ptr<TStringList> FrenchSpareList;
std::unique_ptr<TStringList> FrenchSpareSortedList;
std::unique_ptr<TStringList> ClearedNamesList;

std::string MainBankAccountName = "Main Bank Account";
std::string MainBankInvestmentAccountName = "Main Bank / Investment Account";

// ---------------------------------------------------------------------------------------------
// Constant tables

// The provinces table comes from foundation/data/provinces.txt.
static_assert(provincesdata::kCount == kProvinceCount);
// The numeric columns stay texts here and are parsed by TableNumber at each lookup.
const std::array<TProvinceRec, kProvinceCount> Provinces = provincesdata::kRows;

// MakeSettlorAccount indexes this table with the enumerator itself, so rows must keep the order of
// TTrustIncomeType. The blank row holds the place of TIT_OTHERTYPE (9); without it TIT_BUSINCOME
// (10) would point past the last row.
const std::array<TTrustIncomeKindRec, kTrustIncomeTypeCount> TrustIncomeKinds = {{
    {"Eligible Dividends", "ELIGD_P", "SETTLOR_ELIGD_"},
    {"Ordinary Dividends", "ORDIND_P", "SETTLOR_ORDIND_"},
    {"Other Income", "OTHINC_PC", "SETTLOR_OTHINC_"},
    {"Capital", "CAP_P", ""},
    {"Cash", "", ""},
    {"PN Cash", "", ""},
    {"Capital Gains", "CAPLGAIN_P", "SETTLOR_CAPGAIN_"},
    {"CDA Dividends", "CDAD_P", "SETTLOR_CDA_"},
    {"QSB Shares", "QSB_P", ""},
    {"", "", ""},
    {"Business Income", "BUSINC_PC", ""},
}};

// 455 stands twice in Kestova's list.
const std::array<std::int32_t, kKXRptSectionCount> KXRptSectionNumbers = {
    148, 1,   69,  2,   77,  4,   5,   406, 79,  167, 407, 168, 408, 467, 194, 195, 196, 197, 198, 199,
    401, 402, 6,   64,  65,  409, 66,  67,  93,  94,  177, 95,  178, 128, 179, 170, 171, 172, 173, 174,
    175, 176, 7,   8,   410, 75,  448, 92,  9,   71,  72,  68,  10,  11,  12,  13,  434, 14,  80,  81,
    15,  433, 16,  82,  83,  412, 17,  169, 181, 186, 189, 468, 21,  22,  23,  24,  25,  415, 27,  28,
    29,  188, 190, 200, 70,  84,  85,  86,  87,  88,  89,  90,  91,  455, 32,  33,  99,  134, 120, 135,
    100, 136, 121, 137, 101, 138, 34,  452, 129, 139, 130, 140, 185, 35,  96,  114, 115, 116, 117, 36,
    37,  110, 111, 102, 141, 126, 142, 462, 463, 103, 143, 127, 464, 104, 38,  39,  112, 113, 118, 144,
    460, 461, 109, 145, 18,  19,  20,  43,  44,  78,  180, 146, 471, 472, 193, 40,  41,  119, 147, 42,
    131, 132, 45,  46,  73,  74,  182, 183, 449, 455, 450, 456, 451, 457, 52,  122, 105, 53,  123, 106,
    48,  124, 107, 458, 453, 474, 54,  125, 108, 423, 470, 61,  133, 97,  98,  411, 426, 428, 429, 465,
    430, 431, 432, 466, 418, 444, 419, 420, 421, 422, 424, 425, 438, 447, 446, 454, 459, 439, 473, 435,
    445, 436, 440, 441, 442, 443, 501, 502, 503, 504, 505};

// NWF stands twice in Renholt's list.
const std::array<std::string_view, kRJRptSectionCount> RJRptSectionKeys = {
    "COVER",      "COVERCUST",  "DSCLM",         "ADVDSCLM",   "CORP",       "CORP_MAP",   "CORP_MAPALL",
    "TODO",       "TODO_INS",   "TODO_DOC",      "TODO_SUM",   "TODO_ACT",   "COMPARE",    "COMPARE_G",
    "COMPARE_GT", "FINRAT",     "FINRAT_R1",     "FINRAT_R2",  "FINRAT_R3",  "FINRAT_R4",  "FINRAT_R5",
    "FINRAT_R6",  "NW",         "NW_STM_BC",     "NW_STM",     "NW_STM_YEBC", "NW_STM_YE", "NW_A",
    "NW_L",       "NW_B",       "SRC",           "SRC_TBL",    "SRC_STM",    "USE",        "USE_TBL",
    "USE_TAX",    "USE_AAINC",  "USE_CGL",       "TACT",       "TACT_INS",   "TACT_DIV",   "ALLOC",
    "ALLOC_INV_TTL", "ALLOC_INV", "ALLOC_INVC",  "CFF",        "CFF_DTL",    "CFF_SUM",    "CFF_TBL",
    "NWF",        "NWF_GRH",    "NWF_TBL",       "NWF",        "PAY",        "PAY_Life",   "PAY_Dis",
    "PAY_CI",     "APX",        "APX_DEF",       "APX_DEFSEC", "APX_DEFMF",  "APX_DEFCCS", "APX_DEFETF",
    "APX_A",      "APX_INFO",   "APX_PSU",       "APX_NCFAY",  "APX_NWAY",   "Contr",      "Signoff"};

// A surplus key fails to compile, but a missing one silently leaves an empty view at the end of
// the array. Change kGQRptSectionCount together with the list.
const std::array<std::string_view, kGQRptSectionCount> GQRptSectionKeys = {
    "COVER",     "COVERCUST",  "DSCLM",      "ADVDSCLM",   "CORP",        "CORP_INC",      "CORP_CAP",
    "CORP_MAP",  "CORP_MAPALL", "TODO",      "TODO_DOC",   "TODO_ACT",    "COMPARE",       "COMPARE_G",
    "COMPARE_GT", "NW",        "NW_STM_BC",  "NW_STM",     "NW_STM_YEBC", "NW_STM_YE",     "NW_A",
    "NW_L",      "SRC",        "SRC_TBL",    "SRC_STM",    "USE",         "USE_TBL",       "USE_TAX",
    "USE_CGL",   "TACT",       "TACT_INS",   "TACT_IDIV",  "TACT_CDIV",   "ALLOC",         "ALLOC_INV_TTL",
    "ALLOC_INV", "ALLOC_INVC", "CFF",        "CFF_DTL",    "CFF_SUM",     "CFF_TBL",       "NWF",
    "NWF_GRH",   "NWF_TBL",    "APX",        "APX_DEF",    "APX_DEFSEC",  "APX_DEFMF",     "APX_DEFCCS",
    "APX_DEFETF", "APX_A",     "APX_INFO",   "APX_PSU",    "APX_NCFAY",   "APX_NWAY",      "Contr",
    "Signoff"};

// ---------------------------------------------------------------------------------------------
// Products table

std::size_t TProdConstTable::Check(int product) {
  // The test works on the signed value, before the conversion to std::size_t would turn -1 into a
  // huge index. PROD_UNKNOWN (3) passes and yields its empty row; 5 raises.
  if (product < 0 || product >= kProductCount)
    throw ERangeError("Product index out of bounds (" + std::to_string(product) + ")");
  return std::size_t(product);
}

namespace {

// The eight bytes of a double in memory order (little-endian, as the data files hold it), each as
// two upper-case hexadecimal digits.
std::string DoubleHexBytes(double v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  std::string out;
  // The lowest byte comes out first, but within a byte the high digit precedes the low one. For
  // 45425.0 the bits are 40E62E2000000000, so the result is 00000000202EE640.
  for (int i = 0; i < 8; ++i, bits >>= 8) {
    out += kHex[(bits >> 4) & 0xF];
    out += kHex[bits & 0xF];
  }
  return out;
}

// Holds only the columns that differ between products; FillProductRows supplies the shared
// extensions and the version fields itself.
struct TProdRowSource {
  TProduct product;
  const char* name;
  const char* clsid;
  const char* regRoot;
  const char* icoFileName;
  TDynamicIntArray participantEntries, otherEntries, jointEntries, jvEntries, parentEntries;
  const char* extBckup;
  const char* extRepTmpl;
  const char* extRepTextTempl;
  const char* jointName;
};

void FillProductRows() {
  // The rows are filled by position, so the five lists must stay in the order participant, other,
  // joint, joint venture, parent. A list {948} is one element of value 948, not 948 elements, and
  // {0} is a list with one zero entry, unlike the empty {}.
  const TProdRowSource rows[] = {
      {PROD_KX, "Kestova", "{65AE6712-F78C-4D14-85D0-BD2654F9BBA5}",
       "SOFTWARE\\Quorvel Systems Corp.\\Kestova\\1.0", "Kestova.ico",
       {948, -2336}, {948}, {-2334}, {0}, {948, 2232, -2336}, "kxb", "kxr", "kxt", "Joint"},
      {PROD_RJ, "Renholt", "{90BE2FC6-4CD3-42E4-A849-8C4FE0C3336A}",
       "SOFTWARE\\Quorvel Systems Corp.\\Renholt\\1.0", "Renholt.ico",
       {948, 852, -2336, -6358, 847}, {}, {0}, {948, -288}, {}, "rjb", "rjr", "rjt", ""},
      {PROD_GQ, "Gavrell", "{B14A9043-EC00-4554-BC00-C75EE16C17F4}",
       "SOFTWARE\\Quorvel Systems Corp.\\Gavrell\\1.0", "Gavrell.ico",
       {948, -2336, -6358, 0}, {}, {0}, {948, -288}, {}, "gqb", "gqr", "gqt", ""},
      {PROD_KXUS, "Kestova US", "{9621585C-4295-408D-A5BE-5EB279FAE627}",
       "SOFTWARE\\Quorvel Systems Corp.\\KestovaUS\\1.0", "KestovaUS.ico",
       {948, -2336}, {948}, {-2334}, {0}, {}, "kub", "kur", "kut", "Joint"},
  };
  // Needs DataVersionDate to be set already. 13 May 2024 is day 45425, which becomes DBVERSION,
  // while EXEVERSION and its hex text keep the same value as a double.
  const auto dbVersion = static_cast<std::int32_t>(std::nearbyint(DataVersionDate));
  const std::string exeHex = DoubleHexBytes(DataVersionDate);
  for (const auto& src : rows) {
    // The target row is chosen by the product's ordinal, not by its position in the list:
    // PROD_KXUS is listed fourth but goes to index 4, and index 3 is left untouched.
    TProdConstRec& r = ProdConsts.Edit(src.product);
    r.NAME = src.name;
    r.PRODCLSID = src.clsid;
    r.REGROOT = src.regRoot;
    r.ICOFILENAME = src.icoFileName;
    r.PARTICIPANTENTRIES = src.participantEntries;
    r.OTHERENTRIES = src.otherEntries;
    r.JOINTENTRIES = src.jointEntries;
    r.JVENTRIES = src.jvEntries;
    r.PARENTENTRIES = src.parentEntries;
    r.EXT_BCKUP = src.extBckup;
    r.EXT_SETTINGS = "xjs";
    r.EXT_PORTALLOC = "xja";
    r.EXT_PORTALLOCCUST = "xjc";
    r.EXT_REPTMPL = src.extRepTmpl;
    r.EXT_MAP = "xjm";
    r.EXT_REPTEXTTEMPL = src.extRepTextTempl;
    r.EXT_COLOURSET = "xjcs";
    r.JOINTNM = src.jointName;
    r.JOINTNAME = src.jointName;
    r.DBVERSION = dbVersion;
    r.EXEVERSION = DataVersionDate;
    r.EXEVERSIONHEX = exeHex;
  }
}

// Assigning a fresh record also resets CorePath, DataPath and MultiUsers, which FillProductRows
// does not restore. A host therefore has to set them after InitDeclarations has run.
void ClearProductRows() {
  for (int p = 0; p < kProductCount; ++p) ProdConsts.Edit(TProduct(p)) = TProdConstRec{};
}

// A number of the constant tables; 0 when the text is not one.
double TableNumber(std::string_view s) { return StrToFloatDefDot(s, 0); }

// How far InitDeclarations got, so that the finalization undoes only what was done.
int gInitSteps = 0;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Current date

namespace {

// These bounds belong to a day count in which day 0 is 30 December 1899, so earlier dates are
// negative.
constexpr std::int32_t kFirstDay = -693593;  // 1 January of year 1
constexpr std::int32_t kLastDay = 2958465;   // 31 December 9999

// Expects CurDate to lie within kFirstDay..kLastDay already; years 1 to 9999 then fit the 16-bit
// parts.
void DeriveCurDateParts() {
  int y, m, d;
  DecodeDate(double(CurDate), y, m, d);
  CurYear = std::uint16_t(y);
  CurMonth = std::uint16_t(m);
  CurDay = std::uint16_t(d);
}

}  // namespace

void SetCurDate(std::int32_t date) {
  // Checked before anything is written, so a rejected date leaves all four variables as they were.
  // TCurDateGuard's constructor relies on this: if it throws, its destructor does not run and
  // nothing would be restored.
  if (date < kFirstDay || date > kLastDay)
    throw ERangeError("Current date out of range (" + std::to_string(date) + ")");
  CurDate = date;
  DeriveCurDateParts();
}

// The old values are captured in the initialiser list, before SetCurDate overwrites them. Guards
// may be nested, as each one puts back the date it found.
TCurDateGuard::TCurDateGuard(std::int32_t date)
    : fDate(CurDate), fYear(CurYear), fMonth(CurMonth), fDay(CurDay) {
  SetCurDate(date);
}

TCurDateGuard::~TCurDateGuard() {
  CurDate = fDate;
  // SetCurDate is not used here because it can throw, and an exception leaving a destructor ends
  // the program. In range, the parts are derived from the date rather than copied back, so a guard
  // opened on the initial zeros leaves 1899, 12 and 30 behind.
  if (fDate >= kFirstDay && fDate <= kLastDay) {
    DeriveCurDateParts();
  } else {
    // A date that was assigned past the calendar's range: put everything back as it was.
    CurYear = fYear;
    CurMonth = fMonth;
    CurDay = fDay;
  }
}

// ---------------------------------------------------------------------------------------------
// Lookups

int ProvinceIndexOfEntry(std::int32_t entryID) {
  // Comparing as numbers makes the match independent of how the text is written, and every 32-bit
  // integer is exact as a double. The first matching row wins. Text that is not a number counts as
  // 0, so it could match only an entryID of 0.
  for (int i = 0; i < kProvinceCount; ++i)
    if (TableNumber(Provinces[std::size_t(i)].EntryID) == double(entryID)) return i;
  return -1;
}

double ProvinceSalesTaxRate(std::int32_t entryID) {
  int i = ProvinceIndexOfEntry(entryID);
  // The result 0 can mean an unknown entry, a rate text that is not a number or a true zero rate;
  // callers that must tell these apart need ProvinceIndexOfEntry.
  return i < 0 ? 0 : TableNumber(Provinces[std::size_t(i)].SalesTax);
}

double ProvinceRealEstateRate(std::int32_t entryID) {
  int i = ProvinceIndexOfEntry(entryID);
  return i < 0 ? 0 : TableNumber(Provinces[std::size_t(i)].RealEstateRate);
}

std::string MakeSettlorAccount(TTrustIncomeType kind, int number) {
  // The enumeration is unsigned underneath, so only the upper bound needs a test.
  if (int(kind) >= kTrustIncomeTypeCount)
    throw ERangeError("Trust income kind out of bounds (" + std::to_string(int(kind)) + ")");
  // Built from BenefPrefix, not from the SettlorPrefix column. TIT_CAPITALGAINS with 7 gives
  // SETTLOR_CAPLGAIN_P_7, and a kind with an empty prefix, such as TIT_CASH, gives SETTLOR__7.
  return "SETTLOR_" + std::string(TrustIncomeKinds[kind].BenefPrefix) + "_" + std::to_string(number);
}

// ---------------------------------------------------------------------------------------------
// Start-up

void InitDeclarations() {
  gInitSteps = 0;
  try {
    // 1. The data version and the date of the capital-gains rule change.
    DataVersionDate = EncodeDate(2024, 5, 13);
    CGRuleChangeDate = EncodeDate(2024, 6, 25);
    // 2. The configuration object.
    InitDeclConfig();
    // The counter moves only after a step has succeeded. If InitLifeValues throws, it still reads
    // 2, so DoneDeclarations frees the configuration but does not call DoneLifeValues.
    gInitSteps = 2;
    // 3. The whole products table is cleared.
    ClearProductRows();
    // 4. The life values in the current language.
    InitLifeValues();
    gInitSteps = 4;
    // 5. The rows of the four products; the unknown product's row stays empty.
    FillProductRows();
    // 6. The French texts, empty until the French-texts reader fills them.
    FrenchNameList = std::make_unique<TStringList>();
    FrenchAllocNames = std::make_unique<TStringList>();
    FrenchSpecProps = std::make_unique<TStringList>();
    FrenchSpareList = std::make_unique<TStringList>();
    FrenchSpareSortedList = std::make_unique<TStringList>();
    gInitSteps = 6;
    // 7. The account names of the tax-form and balance lines.
    InitAcNumNames();
    gInitSteps = 7;
    // 8. The Quebec row of the provinces table carries its accented name ("Québec") in the
    //    constant table itself, so there is nothing to change here.
    // 9. The built-in asset-allocation class tree.
    InitAlcClasses();
    gInitSteps = 9;
    // 10. The cleared names, owning one TClearedNames per line.
    ClearedNamesList = std::make_unique<TStringList>(true);
    gInitSteps = 10;
  } catch (...) {
    // Undoes the completed steps, then passes the same exception on to the caller.
    DoneDeclarations();
    throw;
  }
}

void DoneDeclarations() {
  // The counter is copied and zeroed first, so a second call skips the Done functions. The list
  // resets and ClearProductRows need no test, since they do no harm on null pointers or empty
  // rows.
  const int steps = gInitSteps;
  gInitSteps = 0;
  // The French-text lists.
  FrenchNameList.reset();
  FrenchAllocNames.reset();
  FrenchSpecProps.reset();
  FrenchSpareList.reset();
  FrenchSpareSortedList.reset();
  // The cleared names with their objects.
  ClearedNamesList.reset();
  // The asset-allocation class trees.
  if (steps >= 9) DoneAlcClasses();
  // The configuration object.
  if (steps >= 2) DoneDeclConfig();
  // The line name list.
  if (steps >= 7) DoneAcNumNames();
  // The unit's texts and arrays: the life values and the products table.
  if (steps >= 4) DoneLifeValues();
  // Runs whatever step was reached, so the table is empty after a failed start as well as after a
  // normal shutdown.
  ClearProductRows();
}

}  // namespace zq
