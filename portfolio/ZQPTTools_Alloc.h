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

#include "portfolio/ZQPTTools_Classes.h"

namespace zq {

// "", "Basic", "SMA", "Library", "Detailed", "Banking", "SMA Manager".
extern const std::array<std::string_view, kPortAllocTypeCount> AllocTypeCaptions;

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

  // Returns, regional returns and regional split of the allocation for a year; the regional
  // arrays hold at least four elements.
  virtual void GetReturns(double& IntR, double& DivR, double& FDivR, double& CGR, double& NAVR,
                          double& Fees, double& StD, double& ROC, int Year);
  virtual void GetGeoReturns(std::span<double> GeoIntR, std::span<double> GeoDivR,
                             std::span<double> GeoFDivR, std::span<double> GeoCGR,
                             std::span<double> GeoNAVR, std::span<double> GeoROCR, int Year);
  virtual void CalcGeoAlloc(std::span<double> GeoAlloc);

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

private:
  double fRunStD = 0;
};

// An owned list of allocations with typed access. Positions outside the list raise EListError
// "List index out of bounds (%d)".
class TPortAllocList {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  TPortAllocation* Get(int Index) const;
  TPortAllocation* operator[](int Index) const { return Get(Index); }
  // Replaces (and frees) the allocation at Index.
  void Put(int Index, std::unique_ptr<TPortAllocation> Item);
  int Add(std::unique_ptr<TPortAllocation> Item);
  void Insert(int Index, std::unique_ptr<TPortAllocation> Item);
  void Delete(int Index);
  // Takes the allocation at Index out of the list and gives it to the caller.
  std::unique_ptr<TPortAllocation> Extract(int Index);
  void Clear() { fItems.clear(); }
  int IndexOf(const TPortAllocation* Item) const;

private:
  void CheckIndex(int Index) const;
  std::vector<std::unique_ptr<TPortAllocation>> fItems;
};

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
