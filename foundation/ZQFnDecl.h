#pragma once
// Shared declarations of the library: the product enumeration and the products table, the data
// version, the program-wide current date, the language switch, the shared enumerations and the
// constant name tables. InitDeclarations fills the run-time tables before any window exists;
// DoneDeclarations frees them again.
//
// The configuration object `Cnf` (foundation/ZQFnDecl_Config.h), the account names of the
// tax-form lines (foundation/ZQFnDecl_AcNum.h), the life values (foundation/ZQFnDecl_Attitudes.h)
// and the asset-allocation classes (foundation/ZQFnDecl_AlcCls.h) belong to this unit's start-up
// too; they are declared in their own headers.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ZQDateTime.h"
#include "platform/ZQStrings.h"

namespace zq {

// ---------------------------------------------------------------------------------------------
// Products

// The product of a model (stored as one byte).
enum TProduct : std::uint8_t {
  PROD_KX = 0,       // Kestova, personal planning (Canada)
  PROD_RJ = 1,       // Renholt, corporate planning
  PROD_GQ = 2,       // Gavrell, trust planning
  PROD_UNKNOWN = 3,  // no product
  PROD_KXUS = 4,     // Kestova US, personal planning (US edition)
};
inline constexpr int kProductCount = 5;

// A dynamic array of 32-bit integers.
using TDynamicIntArray = std::vector<std::int32_t>;

// One product's constants. The entry lists hold entry identifiers of the chart of entries; an
// identifier of 0 is skipped by the code that creates default items. Extensions are stored
// without the leading point.
struct TProdConstRec {
  std::string NAME;         // product name shown to the user
  std::string PRODCLSID;    // class identifier, a GUID in text form
  std::string REGROOT;      // registry key under the current user
  std::string ICOFILENAME;  // icon file name
  TDynamicIntArray PARTICIPANTENTRIES;  // default items of a new principal participant
  TDynamicIntArray OTHERENTRIES;        // default items of any other new participant
  TDynamicIntArray JOINTENTRIES;        // default items of the joint (household) party
  TDynamicIntArray JVENTRIES;           // default items of a new joint venture
  TDynamicIntArray PARENTENTRIES;       // default items of a new participant of relation status 6
  std::string EXT_BCKUP;          // plan backup
  std::string EXT_SETTINGS;       // settings file
  std::string EXT_PORTALLOC;      // portfolio allocation file
  std::string EXT_PORTALLOCCUST;  // custom portfolio allocation file
  std::string EXT_REPTMPL;        // report section template
  std::string EXT_MAP;            // diagram file
  std::string EXT_REPTEXTTEMPL;   // report text template
  std::string EXT_COLOURSET;      // colour set
  std::string JOINTNM;            // short name of the joint party
  std::string JOINTNAME;          // name of the joint party
  std::int32_t DBVERSION = 0;     // the data version as a whole day number
  double EXEVERSION = 0;          // the data version as a date
  std::string EXEVERSIONHEX;      // EXEVERSION's eight bytes in memory order, as upper-case hex
  std::string CorePath;           // the product's core folder (set by a host that knows it)
  std::string DataPath;           // the product's data folder (set by a host that knows it)
  bool MultiUsers = false;        // multi-user installation (set by a host that knows it)
};

// The products table, indexed by TProduct. Read-only for the library; only a host that knows a
// product's folders changes CorePath, DataPath and MultiUsers, through Edit. An index outside the
// five products raises ERangeError.
class TProdConstTable {
public:
  const TProdConstRec& operator[](TProduct product) const { return fRows[Check(int(product))]; }
  const TProdConstRec& operator[](int product) const { return fRows[Check(product)]; }
  TProdConstRec& Edit(TProduct product) { return fRows[Check(int(product))]; }
  static constexpr int Count() { return kProductCount; }

private:
  static std::size_t Check(int product);
  std::array<TProdConstRec, kProductCount> fRows;
};
extern TProdConstTable ProdConsts;

// ---------------------------------------------------------------------------------------------
// Shared globals

// The data version, 13 May 2024: the chart-of-entries file is checked against the DBVERSION
// derived from it, and model files are written with that DBVERSION.
extern TDateTime DataVersionDate;
// 25 June 2024: capital gains realised before this date go to the accounts of the earlier rules.
extern TDateTime CGRuleChangeDate;

// The plan's current date as a day number and its calendar parts. They start at 0; the
// recalculation sets them through SetCurDate (or TCurDateGuard), so that the parts follow the date.
extern std::int32_t CurDate;
extern std::uint16_t CurYear;
extern std::uint16_t CurMonth;
extern std::uint16_t CurDay;

// Sets CurDate and derives CurYear, CurMonth and CurDay from it. A day number whose year lies
// outside 1..9999 raises ERangeError and changes nothing.
void SetCurDate(std::int32_t date);

// Sets the current date for a scope and restores the previous CurDate (deriving the parts again)
// when the scope ends, on every path.
class TCurDateGuard {
public:
  explicit TCurDateGuard(std::int32_t date);
  ~TCurDateGuard();
  TCurDateGuard(const TCurDateGuard&) = delete;
  TCurDateGuard& operator=(const TCurDateGuard&) = delete;

private:
  std::int32_t fDate;
  std::uint16_t fYear, fMonth, fDay;
};

// Names, hints and labels are given in French where a French text exists; the French-texts
// reader clears it when the personal product has no French file.
extern bool IsFrenchLanguage;
// On while the trust projection computes the balance of the trusts' taxable years.
extern bool CalcByTaxableYears;
// The participant a screen has selected; the US personal items act for it. Nothing in the library
// selects one, so it stays 0.
extern std::int32_t CurrentPartyID;

// The French texts, created empty at start-up and filled by the French-texts reader.
extern std::unique_ptr<TStringList> FrenchNameList;    // English words and names to French ones
extern std::unique_ptr<TStringList> FrenchAllocNames;  // French names of allocation breakdowns
extern std::unique_ptr<TStringList> FrenchSpecProps;   // EntryID|setting|French value
extern std::unique_ptr<TStringList> FrenchSpareList;        // a group of the file nothing reads
extern std::unique_ptr<TStringList> FrenchSpareSortedList;  // a sorted group nothing reads

// One saved pair of names of an anonymised party, carried as the object of a ClearedNamesList line.
class TClearedNames : public TObject {
public:
  TClearedNames() = default;
  TClearedNames(std::int32_t partyID, std::string firstName, std::string lastName)
      : PartyID(partyID), ClearedFirstName(std::move(firstName)), ClearedLastName(std::move(lastName)) {}
  std::int32_t PartyID = 0;
  std::string ClearedFirstName;
  std::string ClearedLastName;
};
// The cleared names of anonymised participants: a list that owns its TClearedNames objects; it
// starts empty.
extern std::unique_ptr<TStringList> ClearedNamesList;

// Default names of the main bank account, used when the account is created or looked for.
extern std::string MainBankAccountName;            // "Main Bank Account"
extern std::string MainBankInvestmentAccountName;  // "Main Bank / Investment Account"
inline constexpr std::string_view MainBankAccShortName = "Main Bank Acc";
inline constexpr std::string_view MainInvAccShortName = "Main Inv. Acc.";

// ---------------------------------------------------------------------------------------------
// Shared enumerations (ordinal = position, from 0)

// A set of values of a small enumeration, one bit per ordinal, held in Bits (the stored width).
template <typename E, typename Bits>
class TSmallSet {
public:
  constexpr TSmallSet() = default;
  constexpr TSmallSet(std::initializer_list<E> values) {
    for (E v : values) Include(v);
  }
  static constexpr TSmallSet FromBits(Bits bits) {
    TSmallSet s;
    s.fBits = bits;
    return s;
  }
  constexpr Bits ToBits() const { return fBits; }
  constexpr bool Contains(E v) const { return (fBits & Bit(v)) != 0; }
  constexpr void Include(E v) { fBits = Bits(fBits | Bit(v)); }
  constexpr void Exclude(E v) { fBits = Bits(fBits & ~Bit(v)); }
  constexpr bool Empty() const { return fBits == 0; }
  constexpr TSmallSet operator+(TSmallSet o) const { return FromBits(Bits(fBits | o.fBits)); }
  constexpr TSmallSet operator-(TSmallSet o) const { return FromBits(Bits(fBits & ~o.fBits)); }
  constexpr TSmallSet operator*(TSmallSet o) const { return FromBits(Bits(fBits & o.fBits)); }
  constexpr bool operator==(const TSmallSet&) const = default;

private:
  static constexpr Bits Bit(E v) { return Bits(Bits(1) << unsigned(v)); }
  Bits fBits = 0;
};

enum TGUIStyle : std::uint8_t { GUI_Buttons, GUI_Menu };

enum TGraphPayType : std::uint8_t {
  GRAPH_Income, GRAPH_Expence, GRAPH_Rate, GRAPH_Rate1, GRAPH_DivRate, GRAPH_InsVal, GRAPH_Value
};

enum TFormMode : std::uint8_t {
  mdAbout, mdAllocation, mdCompare, mdData, mdDetails, mdEntries, mdEstate, mdMain, mdNeeds,
  mdPortfolio, mdSolutions, mdSolutions1, mdTactics, mdToDo, mdAttitudes, mdFinEntries, mdTour,
  mdValues, mdQuorvel, mdWill, mdBusiness, mdRetirement, mdDividends, mdDistributions,
  mdCollaborative, mdRealTime, mdRealTimeWill, mdPartnership, mdStrategyEntryPanelShow
};
// Stored in four bytes, one bit per ordinal.
using TFormModeSet = TSmallSet<TFormMode, std::uint32_t>;

enum TLoanType : std::uint8_t { LN_NONE, LN_ANY, LN_PERS, LN_TERM, LN_SEC, LN_MRG, LN_LOC, LN_REVMRG };
using TLoanTypeSet = TSmallSet<TLoanType, std::uint8_t>;

enum TTrustIncomeType : std::uint8_t {
  TIT_ELIGDIV, TIT_ORDINDIV, TIT_INCOME, TIT_CAPITAL, TIT_CASH, TIT_PNCASH, TIT_CAPITALGAINS,
  TIT_CDADIV, TIT_QSBSHARES, TIT_OTHERTYPE, TIT_BUSINCOME
};
inline constexpr int kTrustIncomeTypeCount = 11;

// The kinds of change-log record of a plan model (100 values, 0 to 99). The reserved ranges are
// written by the planning products, not by this library.
enum TMdLogType : std::uint8_t {
  MDL_MNEW, MDL_MSYN, MDL_INEW, MDL_IEDT, MDL_IDEL,
  MDL_I1, MDL_I2, MDL_I3, MDL_I4, MDL_I5, MDL_I6, MDL_I7, MDL_I8, MDL_I9, MDL_I10,
  MDL_I11, MDL_I12, MDL_I13, MDL_I14, MDL_I15, MDL_I16, MDL_I17, MDL_I18, MDL_I19, MDL_I20,
  MDL_PNEW, MDL_PEDT, MDL_PResetBenefs,
  MDL_P2, MDL_P3, MDL_P4, MDL_P5, MDL_P6, MDL_P7, MDL_P8, MDL_P9, MDL_P10,
  MDL_P11, MDL_P12, MDL_P13, MDL_P14, MDL_P15, MDL_P16, MDL_P17, MDL_P18, MDL_P19, MDL_P20,
  MDL_P21, MDL_P22, MDL_P23, MDL_P24, MDL_P25, MDL_P26, MDL_P27, MDL_P28, MDL_P29, MDL_P30,
  MDL_PDEL,
  MDL_TKX_INS, MDL_TKX_RET, MDL_TKX_SEN, MDL_TKX_TAX, MDL_TKX_EXP, MDL_TKX_ASS, MDL_TKX_INS_I,
  MDL_T8, MDL_T9, MDL_T10, MDL_T11, MDL_T12, MDL_T13, MDL_T14,
  MDL_TRJ_VAL, MDL_TRJ_SBD, MDL_TRJ_TAXDED, MDL_TRJ_DIV,
  MDL_T19, MDL_T20, MDL_T21, MDL_T22, MDL_T23, MDL_T24, MDL_T25, MDL_T26, MDL_T27, MDL_T28,
  MDL_T29, MDL_T30,
  MDL_IMPKX, MDL_IMPRJ,
  MDL_IMP3, MDL_IMP4, MDL_IMP5, MDL_IMP6, MDL_IMP7, MDL_IMP8, MDL_IMP9, MDL_IMP10,
  MDL_IINC, MDL_IEXC
};
inline constexpr int kMdLogTypeCount = 100;

// ---------------------------------------------------------------------------------------------
// Constant tables

// One province or territory: name, two-letter code, the identifier of its residence entry, the
// sales-tax rate as a fraction, a real-estate rate in percent and an ordinal, all as texts. A
// participant's province number is the row number counted from 1.
struct TProvinceRec {
  std::string_view Name;
  std::string_view Code;
  std::string_view EntryID;
  std::string_view SalesTax;
  std::string_view RealEstateRate;
  std::string_view Ordinal;
};
inline constexpr int kProvinceCount = 13;
extern const std::array<TProvinceRec, kProvinceCount> Provinces;

// Row (0-based) of the province whose residence entry is EntryID; -1 when none.
int ProvinceIndexOfEntry(std::int32_t entryID);
// The sales-tax fraction / real-estate rate in percent of the province with that residence entry;
// 0 when no row has it.
double ProvinceSalesTaxRate(std::int32_t entryID);
double ProvinceRealEstateRate(std::int32_t entryID);

// One kind of trust income: display name, account-name prefix of the beneficiaries' share and of
// the settlor's share (empty where a kind has none).
struct TTrustIncomeKindRec {
  std::string_view Name;
  std::string_view BenefPrefix;
  std::string_view SettlorPrefix;
};
extern const std::array<TTrustIncomeKindRec, kTrustIncomeTypeCount> TrustIncomeKinds;

// The settlor's account of a kind of trust income: "SETTLOR_" + the kind's beneficiary prefix +
// "_" + Number (SETTLOR_ELIGD_P_12). A kind outside the enumeration raises ERangeError.
std::string MakeSettlorAccount(TTrustIncomeType kind, int number);

// The report section lists of the products (their first column, in table order): Kestova's
// section numbers, and Renholt's and Gavrell's section keys.
inline constexpr int kKXRptSectionCount = 231;
inline constexpr int kRJRptSectionCount = 70;
inline constexpr int kGQRptSectionCount = 57;
extern const std::array<std::int32_t, kKXRptSectionCount> KXRptSectionNumbers;
extern const std::array<std::string_view, kRJRptSectionCount> RJRptSectionKeys;
extern const std::array<std::string_view, kGQRptSectionCount> GQRptSectionKeys;

// ---------------------------------------------------------------------------------------------
// Start-up

// Fills the products table and creates the unit's run-time tables (with the configuration, the
// life values, the tax-form line names and the asset-allocation classes). Runs once at start-up.
void InitDeclarations();
// Frees what InitDeclarations created, in reverse.
void DoneDeclarations();

}  // namespace zq
