#pragma once
// Portfolio allocations: named model portfolios of every kind with their allocation texts, the
// operations that read and edit shares inside those texts, and the unit's global allocation lists.
//
// Allocation text (Alloc) by kind; shares are percentages of the whole portfolio (100 = all):
// - PAT_Basic: seven numbers joined by ",": interest, dividend, foreign-dividend and capital-gains
//   returns, standard deviation, fees, turnover rate (percent a year).
// - PAT_SMA: a ","-list of figures (positions 4-7 interest, dividend, foreign-dividend and
//   capital-gains returns, 9 fees, 11 standard deviation, 14 turnover), "|", then SMA class entries
//   "UID:share" joined by ",".
// - PAT_AA: "|"-fields: the library sub-class entries "Ind:share" joined by "~", the fees, and up
//   to two turnover texts.
// - PAT_Dtl: records "UID:share,more fields" joined by "|".
// - PAT_Bnk: one interest rate. PAT_SMAMG: no text.
// UIDs are written in base 62; numbers with the '.'-decimal format, read with 0 when bad.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ZQFnDecl_Lists.h"
#include "portfolio/ZQPTTools_Breakdown.h"
#include "portfolio/ZQPTTools_Classes.h"

namespace zq {

// "", "Basic", "SMA", "Library", "Detailed", "Banking", "SMA Manager".
extern const std::array<std::string_view, kPortAllocTypeCount> AllocTypeCaptions;

// The return kinds of the unit.
enum TReturnType : std::uint8_t {
  RTN_NONE, RTN_INT, RTN_INT_FT, RTN_INT_MTE, RTN_INT_STE, RTN_INT_TB, RTN_INT_TN, RTN_INT_TBO,
  RTN_DIV, RTN_DIV_QL, RTN_DIV_ORD, RTN_FDiv, RTN_CG, RTN_CG_ST, RTN_CG_STTR, RTN_CG_LT,
  RTN_CG_LTTR, RTN_NAV, RTN_TURNR, RTN_OptPrem, RTN_ROC, RTN_TTL, RTN_FEES, RTN_NET, RTN_STD
};

// The fund classes, whose capital gains are realised gains beside their NAV growth: the library
// class indexes of mutual funds, corporate-class shares and ETFs, and the detailed ones.
inline constexpr TByteSet LibFundClasses{3, 4, 5};
inline constexpr TByteSet DtlFundClasses{4, 5, 6};

// Regional helpers. Index := the region of the largest value (the first of equal values; 0 for
// all zeros); IsUS := Index is the U.S.
void GetMainRegion(const TGeoVals& values, std::uint8_t& Index, bool& IsUS);
// Whether the main region of the geographic values is the United States.
bool MainRegionIsUS(const TGeoVals& values);
void ClearRegionValues(TGeoVals& values);
void AddRegionValues(TGeoVals& values, const TGeoVals& add);

class TPortAllocation : public TObject {
public:
  // UID := a new unique id; every other field zero or empty (not active, kind PAT_NONE).
  TPortAllocation();
  ~TPortAllocation() override = default;
  TPortAllocation(const TPortAllocation&) = delete;
  TPortAllocation& operator=(const TPortAllocation&) = delete;

  // Record text form: UID (base 62), Name, Alloc, ParentMUID (base 62), JustMF, Active, AllocType,
  // Custom joined by ";". Missing or bad fields read as 0, empty, empty, 0, false, true, PAT_Basic,
  // false. Reading sets BaseAlloc to the Alloc read. A ";" inside a name or a text does not survive.
  std::string GetAsString() const;
  void SetAsString(const std::string& Value);
  // A copy with UID, Name, Alloc, ParentMUID, BaseAlloc, JustMF, Active and AllocType; Third,
  // Custom and RunStD of the copy stay false, false and 0.
  std::unique_ptr<TPortAllocation> Clone() const;
  // Caption of the kind + ": " + (for SMA the manager's name + ", " when it is found) + Name.
  std::string GetFullName() const;

  // ---- returns, fees and geography (percent a year of the portfolio value) ----
  //
  // A regional array holds at least four elements, indexed by TGeo (ERangeError otherwise). Kinds
  // without figures (PAT_NONE, PAT_Bnk, PAT_SMAMG and above) leave the outputs of GetReturns,
  // GetGeoReturns and CalcGeoAlloc untouched and give 0 from the other operations. The dividend
  // rate of a sub-class in Year is its Dvd grown by DvdGR percent a year after CurYear.

  // The return components of a year. Basic and SMA texts give their figures (the capital-gains
  // figure is NAV growth); library and detailed allocations sum their sub-classes. In a stochastic
  // run NAV growth (basic, SMA) or the realised gains (library, detailed, mode 0) are drawn with
  // RunStD.
  virtual void GetReturns(double& IntR, double& DivR, double& FDivR, double& CGR, double& NAVR,
                          double& Fees, double& StD, double& ROC, int Year);
  // The components split by region; the caller clears the arrays first (basic writes element 0,
  // SMA writes all four, library and detailed add). GeoDivR holds all dividends, GeoFDivR the
  // foreign part again.
  virtual void GetGeoReturns(std::span<double> GeoIntR, std::span<double> GeoDivR,
                             std::span<double> GeoFDivR, std::span<double> GeoCGR,
                             std::span<double> GeoNAVR, std::span<double> GeoROCR, int Year);
  // The regional split: basic 100 on Canada (percent), SMA fractions, library percent, detailed
  // fractions.
  virtual void CalcGeoAlloc(std::span<double> GeoAlloc);

  // Library and detailed returns. The Calc forms are those of GetReturns; the Show forms report
  // every sub-class's gains as CGR and its NAV growth as NAVR, and return of capital only for
  // T-class holdings.
  void GetCalcLibReturns(double& IntR, double& DivR, double& FDivR, double& CGR, double& OptPrem,
                         double& NAVR, double& Fees, double& StD, double& ROC, int Year) const;
  void GetShowLibReturns(double& IntR, double& DivR, double& FDivR, double& CGR, double& OptPrem,
                         double& NAVR, double& Fees, double& StD, double& ROC, int Year) const;
  void GetCalcDtlReturns(double& IntR, double& DivR, double& FDivR, double& CGR, double& OptPrem,
                         double& NAVR, double& Fees, double& StD, double& ROC, int Year) const;
  void GetShowDtlReturns(double& IntR, double& DivR, double& FDivR, double& CGR, double& OptPrem,
                         double& NAVR, double& Fees, double& StD, double& ROC, int Year) const;
  // Regional returns of a library allocation (added to the arrays).
  void CalcLibGeoReturns(std::span<double> GeoIntR, std::span<double> GeoDivR, std::span<double> GeoFDivR,
                         std::span<double> GeoCGR, std::span<double> GeoNAVR, std::span<double> GeoROCR,
                         int Year) const;
  // Regional splits by kind (each clears the array first).
  static void CalcSMAGeoAlloc(const std::string& sAlloc, std::span<double> GeoAlloc);
  void CalcLibGeoAlloc(std::span<double> GeoAlloc) const;
  void CalcDtlGeoAlloc(std::span<double> GeoAlloc) const;

  double GetFees() const;
  double GetDtlFees() const;
  // Interest, dividends, foreign dividends, gains, NAV growth, option premium and return of
  // capital of CurYear; fees are not subtracted.
  double GetTtlReturn();
  double GetLibTtlReturn() const;
  double GetTotalStDev();

  // U.S. parts as fractions (1 = all of it).
  double GetUSCurrencyPercent() const;
  double GetUSForEstatePercent() const;
  double GetUSGeoEstatePercent() const;
  double GetUSGeoPercent() const;
  double GetSMAUSCurrencyPercent() const;
  double GetLibUSCurrencyPercent() const;
  double GetDtlUSCurrencyPercent() const;
  double GetLibUSForEstatePercent() const;
  double GetDtlUSForEstatePercent() const;
  double GetLibUSGeoEstatePercent() const;
  double GetDtlUSGeoEstatePercent() const;

  // The capital-gains rate of the T-class holdings by region (the four elements are set).
  void GetTClassGeoCGRate(std::span<double> GeoAlloc) const;
  void GetLibTClassGeoCGRate(std::span<double> GeoAlloc) const;
  void GetDtlTClassGeoCGRate(std::span<double> GeoAlloc) const;

  // ---- breakdowns ----

  // Empties lst and adds the rows of the breakdown by class (isByClass) or by region. By class: a
  // library preset gives the five asset kinds in display order (every row, also when 0), an SMA
  // portfolio one row per SMA class it holds, a detailed portfolio one row per header it holds;
  // basic and banking allocations give none. By region: four rows.
  void GetAllocBy(std::vector<std::unique_ptr<TAllocBy>>& lst, bool isByClass) const;
  // The class fractions of the allocation of a reference: SMA by class UID, library by asset kind
  // (TAlCls), detailed by header index; other kinds leave the dictionary empty.
  static void CalcByClassAlloc(const std::string& sAlloc, TFeesAssetClassesPr& dcClassesAlloc);
  // Class UID -> share / 100 of every class entry of an SMA text with a share above 0; a class
  // named twice raises the dictionary's duplicate error.
  static void CalcSMAByClassAlloc(const std::string& sAlloc, TFeesAssetClassesPr& dcSMAClassesAlloc);
  // Header index -> the summed share / 100 of the records with a share above 0.
  void CalcDtlByClassAlloc(TFeesAssetClassesPr& dcClassesAlloc) const;
  // The percent of the allocation in each asset kind (five elements at least).
  void CalcLibClsAlloc(std::span<double> ClsAlloc) const;
  // Library allocations: the weighted deviation by library class index (seven elements at least).
  void AllocStDByAssetClass(std::span<double> ClsAlloc) const;
  // Detailed allocations: sector number (a row of SectorRows) -> percent of the allocation.
  void PopulateSectorsList(TIndDblList& SectorsList) const;

  // Position 14 of the first part of an SMA text.
  double GetSMATurnOverRate() const;
  // The library turnover text weighted by the shares of the sub-classes and headers it names,
  // rounded to 2 decimals.
  double GetLibAverageTurnoverRate() const;

  double RunStD() const { return fRunStD; }
  void SetRunStD(double value) { fRunStD = value; }

  // ---- basic allocations ----
  static std::string GetBasicStr(double IntR, double DivR, double FDivR, double CGR, double StD,
                                 double Fees, double TR);
  double GetBasicInterestReturn() const;  // field 1
  double GetBasicCGReturn() const;        // field 4
  double GetBasicTurnOverRate() const;    // field 7

  // ---- SMA allocations ----
  // Alloc with positions 4 to 7 of its first part replaced (missing positions added empty first);
  // Alloc itself is not changed.
  std::string GetSMAStr(double IntR, double DivR, double FDivR, double CGR) const;
  // Sum of the positive shares whose SMA class (found in SMAClassList) has a UID in ClsInds.
  double GetSMAClsShare(std::span<const std::uint32_t> ClsInds) const;
  double GetSMAClsShare(std::initializer_list<std::uint32_t> ClsInds) const;
  // The same over the classes of an AddType.
  double GetSMAClsShareByType(TSMAAddType SMAType) const;

  // ---- detailed allocations ----
  // The share of the last record of cls's UID; 0 when cls is null or has no record.
  double GetDtlShare(const TPAClass* cls) const;
  static double GetClDtlShare(const std::string& sAlloc, const TPAClass* cls);
  static double GetClDtlShare(const std::string& sAlloc, std::uint32_t clsUID);
  void SetDtlShare(const TPAClass* cls, double shareval);
  // Replaces the share of every record of cls's UID (keeping their further fields), or appends a
  // record for it. A null class leaves the text as it is.
  static std::string SetClDtlShare(const std::string& sAlloc, const TPAClass* cls, double shareval);
  // Keeps every record of another UID. A null class changes nothing.
  void DeleteDtlShare(const TPAClass* cls);
  // Sum of the positive shares whose detailed sub-class has its ClassInd / header index in the set.
  double GetDtlClsShare(const TByteSet& ClsInds) const;
  double GetDtlHrdSubClsShare(const TByteSet& HdrSubClsInds) const;
  // Clears lst, then one line per record with a positive share whose sub-class is found: the share
  // in the format "00.00", with the sub-class as the line's (borrowed) object.
  void ListDtlHoldings(TStringList& lst) const;

  // ---- library allocations ----
  double GetLibSubClsShare(int SubClsInd) const;
  static double ClGetLibSubClsShare(const std::string& sAlloc, int SubClsInd);
  // Sets one entry's share (a share of 0 or less removes it); keeps only the entries and fees.
  void SetLibSubClsShare(int SubClsInd, double Share);
  // Gives one sub-class the money value SubClsValue while the others keep their money;
  // PortfolioValue (dollars) is updated and the shares recomputed against it.
  void SetLibSubClsValue(int SubClsInd, double SubClsValue, double& PortfolioValue);
  static std::string ClSetLibSubClsValue(const std::string& sAlloc, int SubClsInd, double SubClsValue,
                                         double& PortfolioValue);
  // Adds the money value SubClsValue to one sub-class.
  static std::string ClAddLibSubClsValue(const std::string& sAlloc, int SubClsInd, double SubClsValue,
                                         double& PortfolioValue);
  // Sum of the shares whose library sub-class has its ClassInd / SubClassInd in the set.
  double GetLibClsShare(const TByteSet& ClsInds) const;
  double GetLibHrdSubClsShare(const TByteSet& HdrSubClsInds) const;
  // Scales the entries of one library class to the total Share, keeping their proportions.
  void SetLibClsShare(int ClsInd, double Share);
  // Every entry of ClsIndFrom is given the Ind ClsIndTo, its share kept.
  void ReplaceLibClsShare(int ClsIndFrom, int ClsIndTo);
  // Sum of the shares whose library sub-class exists.
  double GetLibTtlShare() const;
  // Field 3 when it is empty or holds "~", else field 4.
  std::string GetLibTurnOverRate() const;

  std::uint32_t UID = 0;
  std::string Name;
  std::string Alloc;
  std::string BaseAlloc;  // Alloc as it was last read from the record text form
  std::uint32_t ParentMUID = 0;  // SMA portfolios: the UID of their manager
  TPortAllocType AllocType = PAT_NONE;
  bool JustMF = false;
  bool Active = false;
  bool Third = false;   // a copy kept in the user-portfolio list
  bool Custom = false;  // made by the user
  // On a user copy: the plan's user portfolios file that the copy was read from or last saved to;
  // empty for a copy that no file holds yet. Not part of the text form.
  std::string UserFile;

private:
  // 100 for RTN_CG_STTR, 1 for every other kind.
  double GetReturn(TReturnType kind) const;

  double fRunStD = 0;
};

// An owned list of allocations with typed access (the owned list of foundation/ZQOwnedList.h).
// Positions outside the list raise EListError "List index out of bounds (%d)".
class TPortAllocList : public TOwnedList<TPortAllocation> {};

// ---------------------------------------------------------------------------------------------
// Global allocation lists (created by CreateAllocationLists, freed by FreeAllocationLists)

extern std::unique_ptr<TPortAllocList> BasicAllocList;    // PAT_Basic
extern std::unique_ptr<TPortAllocList> SMAManagerList;    // looked up as PAT_SMAMG
extern std::unique_ptr<TPortAllocList> SMAPortfolioList;  // PAT_SMA
extern std::unique_ptr<TPortAllocList> LibAllocList;      // PAT_AA
extern std::unique_ptr<TPortAllocList> DtlAllocList;      // PAT_Dtl
// The user's copies: line = comma list of uses, object = TPortAllocation (owned).
extern std::unique_ptr<TStringList> UserPortfolioList;
// The user's copies of classes: line = comma list of uses, object = TPASMAClass or TAssetSubClass.
extern std::unique_ptr<TStringList> UserClassList;

// The allocation of that kind and UID in the kind's list; when none and UseUser, the user's copy;
// else null. Borrowed. PAT_NONE, PAT_Bnk and kinds above PAT_SMAMG have no list.
TPortAllocation* FindPortAllocation(TPortAllocType kind, std::uint32_t UID, bool UseUser);
// The first copy in UserPortfolioList with that AllocType and UID.
TPortAllocation* FindUserPortfolio(std::uint8_t kind, std::uint32_t UID);
bool UserPortfolioExists(std::uint8_t kind, std::uint32_t UID);

}  // namespace zq
