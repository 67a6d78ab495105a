#pragma once
// The classes that allocation texts refer to: managed-account (SMA) classes, detailed sub-classes
// (single holdings or fund categories with their own returns) grouped under sub-class headers,
// the library sub-classes of the asset-allocation presets, and the current-holdings row of an
// investment account. The records live in the unit's global class lists, which own them; an object
// taken from a list is borrowed.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl_AlcCls.h"
#include "foundation/ZQFnDecl_Lists.h"
#include "foundation/ZQOwnedList.h"
#include "platform/ZQStrings.h"

namespace zq {

// ---------------------------------------------------------------------------------------------
// Kinds of allocation

// The kind of an allocation (one byte). Values above PAT_SMAMG can be read from a text; no list
// holds them.
enum TPortAllocType : std::uint8_t {
  PAT_NONE = 0,   // no kind
  PAT_Basic = 1,  // fixed yearly return figures
  PAT_SMA = 2,    // managed-account portfolio: return figures and shares of SMA classes
  PAT_AA = 3,     // library asset-allocation preset: shares of library sub-classes
  PAT_Dtl = 4,    // detailed portfolio: shares of detailed sub-classes (holdings)
  PAT_Bnk = 5,    // banking allocation: one interest rate
  PAT_SMAMG = 6,  // managed-account manager: the owner of SMA portfolios
};
inline constexpr int kPortAllocTypeCount = 7;

// A set of byte values (class indexes, header indexes). A value outside 0..255 is never in a set.
class TByteSet {
public:
  constexpr TByteSet() = default;
  constexpr TByteSet(std::initializer_list<int> values) {
    for (int v : values) Include(v);
  }
  constexpr void Include(int v) {
    if (v >= 0 && v < 256) fBits[std::size_t(v) / 64] |= std::uint64_t(1) << (v % 64);
  }
  constexpr bool Contains(int v) const {
    return v >= 0 && v < 256 && (fBits[std::size_t(v) / 64] >> (v % 64) & 1) != 0;
  }

private:
  std::array<std::uint64_t, 4> fBits{};
};

// Whether Value equals one element.
bool CardinalInArray(std::span<const std::uint32_t> Values, std::uint32_t Value);
bool CardinalInArray(std::initializer_list<std::uint32_t> Values, std::uint32_t Value);

// ---------------------------------------------------------------------------------------------
// Constant tables

// Names of the detailed class indexes 0..7: "ST Fixed", "M/LT Fixed", "Equities", "Other",
// "Funds", "CCSs", "ETFs", "GICs/MB".
extern const std::array<std::string_view, 8> DtlClassNames;
// The SMA classes whose AddType defaults to SMA_Equity.
extern const std::array<std::uint32_t, 10> SMAEquityClassUIDs;
// The built-in sub-class header rows: Ind, ClassInd, name, colour, foreign-dividend flag.
extern const std::array<std::string_view, 34> SubClassHdrRows;
// The 23 sectors of the sector breakdown: group, flag, name, colour (empty rows are unused).
extern const std::array<std::string_view, 23> SectorRows;

// The built-in library sub-class rows (1..215) and returns rows (0..215), kept with the portfolio
// files' defaults. A row number outside the table gives the empty text.
std::string_view LibSubClassRows(int Row);
std::string_view LibReturnsRows(int Row);
inline constexpr int kLibSubClassRowCount = 215;

// The NAV and standard-deviation columns of the library sub-classes of each library class index
// 0..6: 0 the three-year column, 1 the five-year, any other value the ten-year. 0 until the
// returns file is read.
extern std::array<std::uint8_t, 7> LibNAVPeriod;
extern std::array<std::uint8_t, 7> LibStDPeriod;

// ---------------------------------------------------------------------------------------------
// Classes

// The base of all allocation classes.
class TPAClass : public TObject {
public:
  // UID := a new unique id; white; region Canada; not deleted.
  TPAClass();
  ~TPAClass() override = default;
  TPAClass(const TPAClass&) = delete;
  TPAClass& operator=(const TPAClass&) = delete;

  // The text form (the base ignores the text and gives the empty text).
  virtual void SetAsString(const std::string& Value);
  virtual std::string GetAsString() const;
  std::string AsString() const { return GetAsString(); }

  std::string Order;  // sort key of the class lists
  std::uint32_t UID = 0;
  TColor Color = 0xFFFFFF;
  TGeo Geo = GEO_CA;
  bool Deleted = false;
  // The class came from a plan's user file and is missing from the library.
  bool Third = false;
  // PAT_SMA or the detailed kind on user copies and the classes added from them; 0 otherwise.
  TPortAllocType AllocType = PAT_NONE;
  TPAClass* ReplacedWith = nullptr;  // borrowed
  // On a user copy: the plan's user portfolios file that the copy was read from or last saved to;
  // empty for a copy that no file holds yet. Not part of any text form.
  std::string UserFile;
};

// A managed-account class. Text form: Order, UID (base 62), Name, Color, Geo, AddType joined by ",".
class TPASMAClass : public TPAClass {
public:
  TPASMAClass() = default;
  // The colour is a colour name when it starts with "cl", else a decimal number (0 when bad);
  // a region outside 0..3 or a bad number reads as Canada. Without a sixth field AddType is
  // SMA_Equity for the UIDs of SMAEquityClassUIDs and SMA_FixedIncome for the others.
  void SetAsString(const std::string& Value) override;
  std::string GetAsString() const override;

  // This class's share in an SMA allocation text (the first entry of its UID after the first "|");
  // 0 when none.
  double GetShare(const std::string& s) const;
  // Replaces this class's share in the SMA text, or appends an entry for it.
  void SetShare(double shareval, std::string& s) const;
  // Removes this class's entries from the SMA text.
  void DeleteShare(std::string& sAlloc) const;

  std::string Name;
  TSMAAddType AddType = SMA_FixedIncome;
};

class TAssetSubClass;

// A header that groups detailed sub-classes. Its identity is its position in SubClassHdrList.
class TAssetSubClassHdr {
public:
  // The sum of the shares of the records of a detailed text whose sub-class has this header's
  // ClassInd and, as SubClassInd, this header's position in SubClassHdrList.
  double GetShare(const std::string& sAlloc) const;
  // The same over the sub-classes held in U.S. currency.
  double GetUS(const std::string& sAlloc) const;
  // DtlClassNames[ClassInd] + ">" + Name.
  std::string GetFullName() const;

  std::int32_t Ind = 0;
  std::int32_t ClassInd = 0;
  std::string Name;
  TColor Color = 0;
  // Dividends of the sub-classes under this header outside Canada are foreign dividends.
  bool ForeignDividend = false;
};

// The owned list of headers; a header's position is its index. Get raises EListError "List index
// out of bounds (%d)" outside the list.
class TAssetSubClassHdrList : public TOwnedList<TAssetSubClassHdr> {};

// The kinds of return of the library sub-classes.
enum TAssetClassReturnType : std::uint8_t {
  ACRTN_NONE, ACRTN_INT, ACRTN_CG, ACRTN_TR, ACRTN_TINT, ACRTN_TEX, ACRTN_INFPR, ACRTN_TIP,
  ACRTN_MUNI, ACRTN_CORP, ACRTN_GOV, ACRTN_HIYI, ACRTN_OTHT, ACRTN_MTE, ACRTN_STE, ACRTN_TRS,
  ACRTN_OTE, ACRTN_INFL, ACRTN_GLOB, ACRTN_CLOBHIYI, ACRTN_EMMR, ACRTN_ALT, ACRTN_DIVQ,
  ACRTN_DIVORD, ACRTN_DIVGR, ACRTN_STCG, ACRTN_LTCG, ACRTN_FITR, ACRTN_TTL, ACRTN_STD
};

// A detailed sub-class: one holding or fund category with its own returns.
//
// Text form, 27 fields joined by ";" (numbers '.'-decimal, bad or missing numbers 0): Order, UID
// (base 62), ClassInd, SubClassInd, Geo, GeoName, Currency, Color (white when bad), Int, Dvd,
// DvdGR, CG, StD, NAV, CompanyName, Fees, TClass, OptPrem, SectorsLst, FundCode, GeoAr[0..3],
// ROC, BKSCode, DividendsAsDlr.
class TAssetSubClass : public TPAClass {
public:
  TAssetSubClass();

  void SetAsString(const std::string& Value) override;
  std::string GetAsString() const override;

  // NAV growth and standard deviation (a library sub-class picks a column by its class).
  virtual double GetNAV() const { return fNAV; }
  virtual double GetStD() const { return fStD; }
  virtual void SetNAV(double value) { fNAV = value; }
  virtual void SetStD(double value) { fStD = value; }
  double NAV() const { return GetNAV(); }
  double StD() const { return GetStD(); }

  // The name of the header at position SubClassInd; EListError outside the header list.
  std::string GetSubClassName() const;
  std::string SubClassName() const { return GetSubClassName(); }
  // The header at position SubClassInd clamped to the list; null when the list is empty.
  TAssetSubClassHdr* GetSubClassHdr() const;
  // The explicit region name, or GeoNames[Geo] when there is none.
  std::string GeoName() const;
  void SetGeoName(const std::string& name) { fGeoName = name; }
  // CompanyName, or GeoName when it is empty.
  std::string GetGraphName() const;
  // DtlClassNames[ClassInd] > SubClassName > (GeoName for classes 0, 1 and 7, else CompanyName).
  std::string GetFullName() const;
  // The four imported regional values sum above 0.
  bool HasImportedGeo() const;
  // The sector's name when the sub-class has exactly one sector and it is numbered 0..22; else
  // empty.
  std::string GetSectorForTable() const;

  std::uint8_t ClassInd = 0;      // detailed class index
  std::int32_t SubClassInd = 0;   // position of its header in SubClassHdrList
  std::string CompanyName;
  TCurrency Currency = CRN_CDN;
  // Rates in percent a year.
  double Int = 0, Dvd = 0, DvdGR = 0, CG = 0, OptPrem = 0, Fees = 0;
  double NAV3 = 0, NAV5 = 0, NAv10 = 0;
  double StD3 = 0, StD5 = 0, StD10 = 0;
  double RunStD = 0;      // standard deviation of this sub-class's draws in a stochastic run
  bool TClass = false;    // a T-class holding (pays return of capital)
  TIndDblList SectorsLst; // sector number -> percent of the holding (owned)
  std::string FundCode;
  TGeoVals GeoAr{};       // imported regional mix in percent; zeros when none
  double Value = 0;
  double ROC = 0;         // return of capital, percent a year
  std::string BKSCode;
  bool DividendsAsDlr = false;  // the dividend figure is a dollar amount, not a rate

private:
  double fNAV = 0;
  double fStD = 0;
  std::string fGeoName;
};

// One of the library sub-classes of the asset-allocation presets.
class TLibAssetSubClass : public TAssetSubClass {
public:
  TLibAssetSubClass() = default;

  // Reads a row of LibSubClassRows: ClassInd, SubClassInd, Order, Ind, FundNo, CompanyName,
  // GeoAr[0..3], Cls[0..4], IncType, ForeignDividend, mmLnk joined by ","; further fields are
  // ignored. Numbers are integers (leading blanks allowed, bad ones 0).
  void SetAsString(const std::string& Value) override;
  // The library sub-classes have no text form of their own: the empty text.
  std::string GetAsString() const override;

  // The column LibNAVPeriod / LibStDPeriod [ClassInd] selects (0: 3 years, 1: 5 years, else 10).
  double GetNAV() const override;
  double GetStD() const override;
  void SetNAV(double value) override;
  void SetStD(double value) override;

  // Reads a row of LibReturnsRows: its key (skipped), Int, Dvd, DvdGR, CG, NAV3, NAV5, NAv10, StD3,
  // StD5, StD10, OptPrem, Fees.
  void SetReturnsFromString(const std::string& Value);
  // The edited form, 20 fields joined by ",": CompanyName, Int, Dvd, DvdGR, CG, two empty fields,
  // OptPrem, Fees, TClass, GeoAr[0..3], NAV3, NAV5, NAv10, StD3, StD5, StD10. A field that holds its
  // built-in default is left empty unless SaveAllPropToFile is set.
  std::string GetEdiredAsString() const;
  // Sets only the fields whose text is not empty.
  void SetEdiredAsString(const std::string& Value);

  // The name of the built-in header row whose Ind is SubClassInd; empty outside 0..33.
  std::string HeaderName() const;
  // InitialNAV - Int - Dvd - CG when InitialNAV is 0 or more, else InitialNAV.
  double CalcNAVOnAssetSubClassCreate(double InitialNAV) const;

  std::int32_t Ind = 0;  // the identifier used in library texts
  TAlClsVals Cls{};      // mix over the five TAlCls classes in percent
  bool ForeignDividend = false;
  TAclIncType IncType = ALCINC_INT;
  std::string mmLnk;
  std::int32_t FundNo = 0;
  std::string OldAsString;
  bool ReduceChecked = false;
  std::int32_t DefaultStrValueInd = 0;  // its row of LibSubClassRows (1..215)
  std::int32_t DefaultReturnsInd = 0;   // its row of LibReturnsRows (1..215)
  bool SaveToFile = true;
  bool SaveAllPropToFile = false;

private:
  double GetReturn(TAssetClassReturnType kind) const;
};

// One current-holdings row of an investment account. Text form: the sub-class UID (base 62),
// PValue, ACB, ShNum, Price, TurnOverR, OptPrem joined by ";" (OptPrem -1 when missing or bad).
// A current-holdings text is such rows joined by "|".
class TCHPortAllocation : public TObject {
public:
  TCHPortAllocation() = default;

  // A row without a sub-class writes an empty UID field, which reads back as no sub-class.
  std::string GetAsString() const;
  // Looks the UID up in DtlSubClassList (SubClass null when not found).
  void SetAsString(const std::string& Value);
  std::string AsString() const { return GetAsString(); }

  // Num and Price := fields 4 and 5 of the first row whose UID field is IntToStr62(scUID); both 0
  // when none.
  static void FindShNumAndPriceForSubClassUID(const std::string& DtlStr, std::uint32_t scUID,
                                              double& Num, double& Price);
  // Share := field 2 of the last row with that UID over the sum of field 2 of all rows; 0 when the
  // sum is 0 or no row matches.
  static void FindShareForSubClassUID(const std::string& DtlStr, std::uint32_t scUID, double& Share);

  TAssetSubClass* SubClass = nullptr;  // borrowed from DtlSubClassList
  std::string FundCode;
  std::string AccountName;
  double PValue = 0, ACB = 0, ShNum = 0, Price = 0, TurnOverR = 0;
  double OptPrem = -1;  // -1: not given
  double InitPValue = 0, InitACBValue = 0;
};

// ---------------------------------------------------------------------------------------------
// Global class lists (created by CreateAllocationLists, freed by FreeAllocationLists)

// Line = Order, object = TPASMAClass (owned).
extern std::unique_ptr<TStringList> SMAClassList;
// Line = Order, object = TLibAssetSubClass (owned).
extern std::unique_ptr<TStringList> LibSubClassList;
// The headers of the detailed sub-classes.
extern std::unique_ptr<TAssetSubClassHdrList> SubClassHdrList;
// Line = Order, object = TAssetSubClass (owned).
extern std::unique_ptr<TStringList> DtlSubClassList;

// A new Order for sub: the sub-class header index in three digits followed by one more than the
// largest number (read from the fourth character on, at most seven characters) of the Orders of
// the list's sub-classes with the same ClassInd and SubClassInd, in four digits.
std::string NextSubClassOrder(const TStringList& list, const TAssetSubClass& sub);

// Lookups (linear, first match wins; the results are borrowed).
// The class of the list (SMAClassList or DtlSubClassList) whose UID equals the base-62 uid; null
// when none.
TPAClass* FindSubClassByUID(std::string_view uid, const TStringList& list);
// Whether SMAClassList (kind 2) or otherwise DtlSubClassList holds a class with that UID.
bool SubClassUIDExists(std::uint32_t UID, std::uint8_t kind);
TLibAssetSubClass* FindLibSubClassByInd(int Ind);
// The Ind of the first library sub-class of the class index; 0 when none.
int FirstLibSubClassIndOfClass(int ClsInd);
TAssetSubClass* FindDtlSubClass(std::uint32_t UID);

}  // namespace zq
