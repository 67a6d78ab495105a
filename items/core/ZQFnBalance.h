#pragma once
// The balance store: where a projection keeps its results. A balance (TBalance) holds named
// accounts (TAccount); an account holds one record per calendar year (TAccountDate), in ascending
// year order; a year holds one value per person (TAccountVal) and, beside them, values per
// financial item and person (TFinItemVal). The balance also keeps per-party capital-gains pools
// (TCGManager), two credit years per person and the person-item lists that the posting code fills.
//
// Ownership: the balance owns its accounts (its name list), an account its years, a year its
// person values, item values and item sums. The name index holds the same accounts without owning
// them. The person-item lists and item lists borrow their items from the model.
//
// Sources: ZQFnBalance.cpp (the store), ZQFnBalance_Queries.cpp (read-only queries and account
// breakdowns), ZQFnBalance_CG.cpp (capital-gains pools and credit years), ZQFnBalance_File.cpp
// (the binary file and the text dump).
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/QvUtils.h"  // TColor
#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQFnDecl_Lists.h"
#include "foundation/ZQFnDecl_TaxLines.h"
#include "items/core/ZQFnFinItem.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQStrings.h"

namespace zq {

class TModelData;
class TParticipant;
class TAccountDate;

// ---------------------------------------------------------------------------------------------
// Kinds of the per-party item lists

// The dividend kinds of a corporation (stored as the ordinal).
enum TDivType : std::uint8_t {
  DIV_CDA, DIV_GRIP, DIV_LRIP, DIV_CASH, DIV_CASH_PN, REDEM_CASH, IREDEM_CASH, DIV_CASH_SH,
  DIV_CASH_PN_SH, DIV_AUTOWD, REDEM_CASH_PN
};
inline constexpr int kDivTypeCount = 11;

// The credits and losses whose use a credit-use item records (stored as the ordinal).
enum TCrdUseType : std::uint8_t {
  CRDUSE_REGDON, CRDUSE_CULTDON, CRDUSE_ECODON, CRDUSE_NCAPLOSS, CRDUSE_CAPLOSS, CRDUSE_FRMLOSS,
  CRDUSE_RFRMLOSS, CRDUSE_PPROPLOSS, CRDUSE_LPLOSS, CRDUSE_P4T_NCAPLOSS, CRDUSE_P4T_FRMLOSS,
  CRDUSE_DEPPROP, CRDUSE_FSHLOSS, CRDUSE_SHRDON, CRDUSE_PERSDON, CRDUSE_DEPRDON
};
inline constexpr int kCrdUseTypeCount = 16;

// Items keyed by person: each line is a person ID as decimal text and carries that person's item
// (borrowed from the model; nil when a loaded ID named no item). Several lines may share a key.
class TPersonItems {
public:
  explicit TPersonItems(TModelData* amd = nullptr) : md(amd) {}
  TModelData* md = nullptr;

  int Count() const { return static_cast<int>(fLines.size()); }
  const std::string& Strings(int Index) const;
  TFinItem* Objects(int Index) const;
  int AddObject(const std::string& S, TFinItem* Item);
  void Clear() { fLines.clear(); }
  // The item of the first line keyed by that person's ID; nil when none.
  TFinItem* Find(std::int32_t PeopleID) const;
  // Empties Lst, then appends every item keyed by that person's ID, in list order.
  void List(std::int32_t PeopleID, TFinItemList& Lst) const;
  // (items/loans/ZQFnResidences.cpp) Appends the item under its first owner's ID, under "-1" when
  // two or more owners carry the joint flag, under "0" when it has no owner; appends the items of
  // an entry ID / of exactly an item class (excluded items left out).
  void AddItem(TFinItem* FinItem);
  void Load(std::int32_t EntryID);
  void Load(TItemClass ItemClass);

private:
  std::vector<std::pair<std::string, TFinItem*>> fLines;
};

// The capital-gains inclusion rate a plan starts with, until its settings say otherwise; a balance
// without a model reads its capital-gains accounts at this rate.
inline constexpr double kDefaultCGRate = 0.6667;

// ---------------------------------------------------------------------------------------------
// Values

// The value of one person in one account year.
// A year hands its values out for reading only: every change goes through the year, so that the
// year knows when it last changed (see TAccountDate::Written).
struct TAccountVal {
  TAccountVal() = default;
  TAccountVal(std::int32_t aPeopleID, double aVal) : fVal(aVal), PeopleID(aPeopleID) {}
  double fVal = 0;
  std::int32_t PeopleID = 0;
  double Val() const { return fVal; }
};

// The value of one financial item for one person in one account year.
struct TFinItemVal {
  TFinItemVal(std::int32_t aPeopleID, double aVal, std::int32_t aFinItemID)
      : fVal(aVal), PeopleID(aPeopleID), FinItemID(aFinItemID) {}
  double fVal = 0;
  std::int32_t OwnerID = 0;  // as the poster gave it (-1: none); 0 in item sums
  std::int32_t PeopleID = 0;
  std::int32_t FinItemID = 0;
  double Val() const { return fVal; }
};

// Walks values held in place, giving a pointer to each (as a list of owned objects would).
template <class T>
class TValPtrIter {
public:
  explicit TValPtrIter(T* p) : fP(p) {}
  T* operator*() const { return fP; }
  TValPtrIter& operator++() {
    ++fP;
    return *this;
  }
  TValPtrIter operator+(std::ptrdiff_t n) const { return TValPtrIter(fP + n); }
  bool operator==(const TValPtrIter& o) const { return fP == o.fP; }
  bool operator!=(const TValPtrIter& o) const { return fP != o.fP; }
  T* get() const { return fP; }

private:
  T* fP;
};

// The item values of a year, held in place in one block: walked and indexed as a list of owned
// values (each element reads as a pointer), so that copying a year copies one block instead of
// making every value anew. A pointer to a value stays valid until the next value is added to the
// list or one is erased from it. A long list finds a person's value of an item through a table
// of its positions, built on the first search and kept while values are only added.
class TFinItemVals {
public:
  using iterator = TValPtrIter<const TFinItemVal>;
  TFinItemVals() = default;
  TFinItemVals(const TFinItemVals&) = delete;
  TFinItemVals& operator=(const TFinItemVals&) = delete;

  std::size_t size() const { return fVals.size(); }
  bool empty() const { return fVals.empty(); }
  const TFinItemVal* operator[](std::size_t Index) const { return &fVals[Index]; }
  iterator begin() const { return iterator(fVals.data()); }
  iterator end() const { return iterator(fVals.data() + fVals.size()); }
  const TFinItemVal* back() const { return (*this)[fVals.size() - 1]; }
  // The first value of that person and item in the list; nil when none.
  const TFinItemVal* Find(std::int32_t PeopleID, std::int32_t FinItemID) const { return FindAt(PeopleID, FinItemID); }

private:
  // The values are changed by their year alone, which marks itself written.
  friend class TAccountDate;
  TFinItemVal* At(std::size_t Index) { return &fVals[Index]; }
  TFinItemVal* push_back(const TFinItemVal& V);
  void erase(std::size_t Index) {
    fIndexed = false;
    fVals.erase(fVals.begin() + std::ptrdiff_t(Index));
  }
  // Empties the list and keeps its block for the values added next.
  void clear() {
    fIndexed = false;
    fVals.clear();
  }
  // Takes a copy of Src's values (their block reused when it is large enough).
  void assign(const TFinItemVals& Src) {
    fIndexed = false;
    fVals = Src.fVals;
  }
  TFinItemVal* FindAt(std::int32_t PeopleID, std::int32_t FinItemID) const;
  // Whether the two lists hold the same bytes (the bytes between the fields too, so that lists
  // made apart may read as different, never lists that differ as the same).
  static bool SameBytes(const TFinItemVals& A, const TFinItemVals& B) {
    if (A.fVals.size() != B.fVals.size()) return false;
    return A.fVals.empty() || std::memcmp(A.fVals.data(), B.fVals.data(), A.fVals.size() * sizeof(TFinItemVal)) == 0;
  }

  // Lists shorter than this are searched value by value.
  static constexpr std::size_t kIndexFrom = 16;
  static std::size_t Slot(std::int32_t PeopleID, std::int32_t FinItemID, std::size_t Mask) {
    const std::uint64_t k = std::uint64_t(std::uint32_t(PeopleID)) << 32 | std::uint32_t(FinItemID);
    return std::size_t((k * 0x9E3779B97F4A7C15ull) >> 32) & Mask;
  }
  // Enters position At under its person and item unless an earlier value holds them.
  void IndexAt(std::uint32_t At) const;
  void BuildIndex() const;
  std::vector<TFinItemVal> fVals;
  // Positions + 1 by the hash of person and item, open addressing, at most half full; made when
  // a long list is searched (fIndexed), and set aside when a value is erased, the list is
  // emptied or outgrows it. Its block is kept for the next build, so that a year emptied and
  // filled again (a balance copied into another, a base balance made again) finds it.
  mutable std::unique_ptr<std::vector<std::uint32_t>> fIndex;
  mutable bool fIndexed = false;
};

// The item sums of a year, absent until the year makes them: read through it, made, emptied and
// dropped by the year alone.
class TFinItemSums {
public:
  explicit operator bool() const { return bool(fP); }
  const TFinItemVals& operator*() const { return *fP; }
  const TFinItemVals* operator->() const { return fP.get(); }
  const TFinItemVals* get() const { return fP.get(); }

private:
  friend class TAccountDate;
  std::unique_ptr<TFinItemVals> fP;
};

// One year of one account: person values in insertion order, item values, and item sums (absent
// until SumFinVals or Assign makes them). The first person values are held inside the record
// itself and only a year with more persons moves them to a block of its own, so that a lookup
// reads a year and its values from one place: a pointer to a person value stays valid until the
// next value is added to the same year.
//
// The values are read through the year and changed only through it: each change marks the year
// with the balance store's count of copies made so far (Written), so that a balance copied again
// over its earlier copy passes over the years that neither side changed since (CopiedFrom).
class TAccountDate {
  // Person values held inside the record; a plan's accounts rarely have more persons a year.
  static constexpr std::uint32_t kInlineVals = 5;
  // First, and 112 bytes together, so that a lookup of a year held in place reads the record's
  // first two cache lines only (the records are kept 64-byte aligned).
  std::uint32_t fCount = 0;
  std::uint32_t fCapacity = kInlineVals;  // above kInlineVals: the values are in fHeap
  std::uint64_t fWritten = Stamp();        // the stamp at the year's last change
  const TAccountDate* fCopyOf = nullptr;   // the year this one was last found or made a copy of
  std::uint64_t fCopiedAt = 0;             // the stamp of that copy
  TAccountVal fInline[kInlineVals];
  std::unique_ptr<TAccountVal[]> fHeap;  // the values once they outgrow fInline

public:
  // The year is taken from dtPay (an account creates its years for 31 December of the year).
  explicit TAccountDate(TDateTime adtPay);
  // A year whose date is known to fall in it (a copy of another account's year).
  TAccountDate(std::int32_t aYear, TDateTime adtPay);
  TAccountDate(const TAccountDate&) = delete;
  // Records are kept in large blocks of their own (see ZQFnBalance.cpp).
  static void* operator new(std::size_t Size);
  static void operator delete(void* P, std::size_t Size) noexcept;
  TAccountDate& operator=(const TAccountDate&) = delete;

  std::int32_t Year = 0;
  TDateTime dtPay = 0;
  // Read here, changed through the year's own calls only.
  TFinItemVals FinItemVals;
  TFinItemSums FinItemSums;

  int Count() const { return static_cast<int>(fCount); }
  const TAccountVal* AccountVal(int Index) const;
  const TFinItemVal* FinItemVal(int Index) const;
  int FICount() const { return static_cast<int>(FinItemVals.size()); }
  // The sum of the year's person values (0 without values).
  double TotalVal() const;

  // Appends a person value without looking for one of the same person.
  const TAccountVal* Add(std::int32_t PeopleID, double Val);
  // Records an item value: an existing (person, item) record takes Val (SumVal: adds it) and keeps
  // its OwnerID; else a new record is appended. Nil, and nothing recorded, while StochasticRun is on.
  const TFinItemVal* AddFinItem(std::int32_t PeopleID, double Val, std::int32_t FinItemID, bool SumVal,
                                std::int32_t OwnerID);
  // Appends an item value without looking for one of the same person and item.
  const TFinItemVal* AppendFinItem(const TFinItemVal& V);
  // The item value at Index takes Val as it is; EraseFinItemVal takes it out of the list.
  void SetFinItemValAt(int Index, double Val);
  void EraseFinItemVal(int Index);
  // The value of the first item value with both IDs; 0 when none.
  double GetPeopleFinItemVal(std::int32_t PeopleID, std::int32_t FinItemID) const;
  // The first person value of that person; nil when none.
  const TAccountVal* Find(std::int32_t PeopleID) const { return FindIn(PeopleID); }
  double FindVal(std::int32_t PeopleID) const;
  // The sum of the single-person FindVal over the IDs in order (an ID listed twice counts twice).
  double FindVal(std::span<const std::int32_t> PeopleIDs) const;
  // Adds Val to the person's value, creating the value when absent.
  const TAccountVal* SumVal(std::int32_t PeopleID, double Val);
  // Sets the person's value, creating it when absent.
  const TAccountVal* SetVal(std::int32_t PeopleID, double Val);
  // The person's value, when present, takes Val as it is (no edge for a value beyond the range);
  // false when the year holds no value of that person.
  bool PutVal(std::int32_t PeopleID, double Val);
  // Frees the person values; item values and sums remain.
  void Clear() {
    Touch();
    fCount = 0;
  }
  void ClearFinItemVals() {
    Touch();
    FinItemVals.clear();
  }
  // An absent sums list stays absent.
  void ClearFinItemSums() {
    Touch();
    if (FinItemSums) FinItemSums.fP->clear();
  }
  // The sums made absent.
  void DropFinItemSums() {
    Touch();
    FinItemSums.fP.reset();
  }
  // Rebuilds FinItemSums from the item values: of one person, or with -1 of the model's
  // principals merged by item.
  void SumFinVals(std::int32_t PeopleID, TModelData* md);
  // Copies another year: person values appended; with AssignAll this year is emptied first and
  // gets the item values and sums too.
  void Assign(const TAccountDate* Src, bool AssignAll);
  // Makes this year what a new year given Src by Assign(Src, true) would hold (no sums where Src
  // has none), unless it is known to hold that already: the last copy made between the two, or
  // found, stands unchanged on both sides since. Stamp must be the copy's (NewCopyStamp).
  void CopyOf(const TAccountDate& Src, std::uint64_t CopyStamp);
  // Whether the last copy between the two, or found, stands unchanged on both sides since.
  bool StillCopyOf(const TAccountDate& Src) const {
    return fCopyOf == &Src && fWritten <= fCopiedAt && Src.fWritten <= fCopiedAt;
  }
  // Assign(Src, true), no sums left where Src has none.
  void CopyWhole(const TAccountDate& Src);

  // The stamp of the year's last change. Each change takes the stamp that stands (Stamp); a copy
  // takes a new one as it starts and another as it ends (NewCopyStamp), so that a change after
  // the copy is seen later than the copy, and one before it no later.
  std::uint64_t Written() const { return fWritten; }
  static std::uint64_t Stamp() { return sStamp.load(std::memory_order_relaxed); }
  static std::uint64_t NewCopyStamp() { return sStamp.fetch_add(1, std::memory_order_relaxed) + 1; }

  TValPtrIter<const TAccountVal> begin() const { return TValPtrIter<const TAccountVal>(Data()); }
  TValPtrIter<const TAccountVal> end() const { return TValPtrIter<const TAccountVal>(Data() + fCount); }

private:
  static std::atomic<std::uint64_t> sStamp;
  void Touch() { fWritten = Stamp(); }
  TAccountVal* FindIn(std::int32_t PeopleID) const {
    if (fCapacity > kInlineVals) return FindInHeap(PeopleID);
    // Every slot held in the record is compared, from the last to the first, without a branch on
    // the comparison or on the count: the slots' addresses do not wait for the record's first
    // line, so all its lines are fetched at once, and where the match lies, being unpredictable,
    // holds back no lookup that follows.
    TAccountVal* r = nullptr;
    TAccountVal* const v = const_cast<TAccountVal*>(fInline);
    const std::uint32_t n = fCount;
    for (std::uint32_t i = kInlineVals; i-- > 0;) r = i < n && v[i].PeopleID == PeopleID ? v + i : r;
    return r;
  }
  TAccountVal* AddVal(std::int32_t PeopleID, double Val);
  TAccountVal* FindInHeap(std::int32_t PeopleID) const;
  TAccountVal* Data() const {
    return fHeap ? fHeap.get() : const_cast<TAccountVal*>(fInline);
  }
  // Whether this year holds, bit for bit, what a whole copy of Src would give it.
  bool HoldsCopyOf(const TAccountDate& Src) const;
  // Makes a year its account gave up what a new year of that year and date is (the blocks of
  // its values kept for the values to come).
  friend class TAccount;
  void Renew(std::int32_t aYear, TDateTime adtPay);

};

// One named account: its years in ascending order, each year at most once.
class TAccount {
public:
  TAccount() = default;
  TAccount(const TAccount&) = delete;
  TAccount& operator=(const TAccount&) = delete;
  // Accounts are kept in large blocks of their own, as the years are (see ZQFnBalance.cpp).
  static void* operator new(std::size_t Size);
  static void operator delete(void* P, std::size_t Size) noexcept;

  // The comma-separated account expressions into which this account is summed.
  std::string Accounts;

  int Count() const { return static_cast<int>(fYears.size()); }
  TAccountDate* AccountDate(int Index) const;

  // Inserts a new year in order; an existing year raises EListError "Duplicate Year in TAccount"
  // and leaves the account unchanged.
  TAccountDate* Add(std::int32_t Year);
  [[gnu::always_inline]] TAccountDate* Find(std::int32_t Year) const {
    if (TAccountDate* d = Cached(Year)) return d;
    return FindBySearch(Year);
  }
  // The year, inserted in order when absent (a year after the last one is appended unsearched).
  TAccountDate* FindOrAdd(std::int32_t Year);
  double FindVal(std::int32_t Year, std::int32_t PeopleID) const;
  double FindValX(std::int32_t Year, std::span<const std::int32_t> PeopleIDs) const;
  // Replaces this account by a copy of Src's years up to YearTo (every year for -1).
  void Assign(const TAccount* Src, bool AssignAll, std::int32_t YearTo);
  // Copies Src's record of Year; a target year whose source year is absent loses its person
  // values and keeps its item values.
  void AssignYear(const TAccount* Src, std::int32_t Year);
  // Appends each non-empty token of sAccounts that Accounts does not hold yet, each after a ",".
  void AddAccounts(const std::string& sAccounts);
  // The colour of the last expression (with at least two "_"-parts) that has a colour; 0 without.
  TColor GetColor() const;
  // The account ID used for the online-service export: "IA" for "FA1", else ID.
  static std::string GetZOLTID(const std::string& ID);
  // Frees all years; Accounts remains. The years' records are kept aside in the account and each
  // is made a new year as the account adds its year again: a balance made again (the base
  // balance, an account projected again) makes the same years of the same accounts, which so
  // find their records, and the blocks of their values, where they were.
  void Clear();
  // Removes that person's values in every year; item values remain.
  void ClearX(std::int32_t PeopleID);

  // Position of the first year not below Year in positions 0..Hi; true when it is Year.
  bool FindYearIndex(std::int32_t Year, int Hi, int& Index) const;

  std::vector<std::unique_ptr<TAccountDate>>::const_iterator begin() const { return fYears.begin(); }
  std::vector<std::unique_ptr<TAccountDate>>::const_iterator end() const { return fYears.end(); }

private:
  friend class TBalance;  // CopyFrom reuses the years in place
  std::unique_ptr<TAccountDate> NewYear(std::int32_t Year);
  TAccountDate* InsertYear(int Index, std::int32_t Year);
  // The record of Year when the year cache holds it; nil otherwise.
  TAccountDate* Cached(std::int32_t Year) const {
    const TYearSlot& c = fYearCache[std::uint32_t(Year) % kYearCacheSize];
    return c.Date && c.Year == Year ? c.Date : nullptr;
  }
  // Find for a year that the year cache does not hold.
  TAccountDate* FindBySearch(std::int32_t Year) const;
  // A year and its record, so that a lookup finds both in one place without visiting the
  // records it passes.
  struct TYearSlot {
    std::int32_t Year = 0;
    TAccountDate* Date = nullptr;  // nil: an empty slot
  };
  std::vector<std::unique_ptr<TAccountDate>> fYears;
  std::vector<TYearSlot> fYearIndex;  // the years of fYears, in the same order
  // The years by their remainder of kYearCacheSize, the first one added of each remainder: a
  // lookup reads its slot straight from the account, without waiting for the index, and an
  // account of up to kYearCacheSize consecutive years is held whole.
  static constexpr std::uint32_t kYearCacheSize = 128;
  std::array<TYearSlot, kYearCacheSize> fYearCache{};
  // The years Clear gave up, each at its year less fSpareFirst (nil where none is kept): a year
  // the account adds again takes the record of that year, made as a new one, with the blocks its
  // values had (see Clear). At most kSpareSpan years from the first are kept.
  static constexpr std::int32_t kSpareSpan = 256;
  std::int32_t fSpareFirst = 0;
  std::vector<std::unique_ptr<TAccountDate>> fSpareYears;
  // The record for a new year of that year and date: the year given up before, or a new one.
  std::unique_ptr<TAccountDate> TakeYear(std::int32_t Year, TDateTime Date);
};

// ---------------------------------------------------------------------------------------------
// Capital-gains pools

// The kind of a pool record (stored in one byte).
enum TCGType : std::uint8_t {
  T_CG, T_CGD, T_CGL, T_CGSH, T_CGSHD, T_CGD50, T_CGLE, T_CGPR, T_CGTW, T_CGTWD, T_CGR, T_CGOTH,
  T_CGCHSEC
};
// A set of kinds in 16 bits (bit n = kind n); the empty set selects every record.
using TCGTypeSet = TSmallSet<TCGType, std::uint16_t>;

struct TCGRec {
  TCGType CGType = T_CG;
  double InitAmount = 0;        // as booked
  double Amount = 0;            // still in the pool
  double InclusionRate = 0;
  double AdditionalAmount = 0;  // counted only by SumAdditions
};

// The capital-gains pools of one party: the gains booked so far with their inclusion rates and
// what is left of each, and what is left of the yearly rule amount of 250,000.
class TCGManager {
public:
  static constexpr double kRuleAmount = 250000;

  TCGManager(double aCGRate50, TModelData* amd);

  // Removes every record; the rule amount becomes aReplCGRule250000Amount (250,000 for -1).
  void Clear(double aReplCGRule250000Amount);
  void AddCG(std::int32_t aYear, double aCGVal, double aCG50Val, TCGType aCGType,
             double aAdditionalAmount);
  void AddSecDonCG(std::int32_t aYear, double aCGVal);
  void AddSharesCG(std::int32_t aYear, double aCGVal, double aCG50Val, double aCGValNotLCGEDed,
                   double aLCGEMax50, double aLCGEMax, double aLCGEVal, double aCEIAmount,
                   const TAccountVal* aAVCEICredit, TAccountDate* aADCEILeft, std::int32_t aPartyID);
  // Draws on the selected pools, latest record first; aReduceAmountMaxBeforeInclRate caps what is
  // taken before the inclusion rate (-1: no cap).
  void Reduce(double aReduceAmount, TCGTypeSet aInclTypes, bool aApplyInclRate,
              double aReduceAmountMaxBeforeInclRate, double& aReducedAmount,
              double& aReducedInclRateAmount);
  // Gives back what reductions took, oldest record first.
  void BackReduction(double aReduceAmount, TCGTypeSet aInclTypes, bool aApplyInclRate,
                     double& aReducedAmount, double& aReducedInclRateAmount);
  void ReduceToZero(TCGTypeSet aInclTypes);
  double Sum(bool aInitial, bool aApplyInclRate, TCGTypeSet aInclTypes, bool aReversRate) const;
  double SumAdditions(TCGTypeSet aInclTypes) const;

  double CGRule250Amount() const { return fCGRule250000Amount; }
  const std::vector<TCGRec>& CGarray() const { return fCGarray; }

private:
  void AddCGRec(TCGType Kind, double Amount, double Rate, double Additional);
  double YearRate(std::int32_t Year) const;

  TModelData* fmd = nullptr;
  double fCGRate50 = 0.5;
  double fCGRule250000Amount = kRuleAmount;
  std::vector<TCGRec> fCGarray;
};

// ---------------------------------------------------------------------------------------------
// The balance

// The accounts of a balance by name (exact, case-sensitive): an open-addressed table, at most half
// full, whose small slots hold a key of the name (its length, first 16 bytes and hash) and the
// account, so that a lookup usually reads one slot and, for a name of up to 16 bytes, nothing else.
class TAccountNameIndex {
public:
  [[gnu::always_inline]] TAccount* Find(std::string_view Name) const {
    if (fSlots.empty()) return nullptr;
    const TNameKey k = Key(Name);
    const std::size_t mask = fSlots.size() - 1;
    for (std::size_t i = k.Hash & mask;; i = (i + 1) & mask) {
      const Slot& s = fSlots[i];
      if (!s.Account) return nullptr;
      if (s.Key.Same(k) && (k.Len <= 16 || fNames[i] == Name)) return s.Account;
    }
  }
  // Points Name at Account; a name already present takes the new account.
  void Put(const std::string& Name, TAccount* Account);
  void Clear();
  void swap(TAccountNameIndex& Other) noexcept;

private:
  // A name's length, 16 bytes taken from it that with the length determine a name of up to 16
  // bytes, and a hash of all its bytes: a name of up to 16 bytes is compared by these alone,
  // without reading the stored text.
  struct TNameKey {
    std::uint64_t Hash = 0, W0 = 0, W1 = 0;
    std::size_t Len = 0;
    bool Same(const TNameKey& o) const {
      return Hash == o.Hash && W0 == o.W0 && W1 == o.W1 && Len == o.Len;
    }
  };
  static std::uint64_t Load64(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }
  static std::uint64_t Load32(const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
  }
  static std::uint64_t Mix(std::uint64_t h, std::uint64_t w) {
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 32);
  }
  static TNameKey Key(std::string_view Name) {
    const char* p = Name.data();
    const std::size_t n = Name.size();
    TNameKey k;
    k.Len = n;
    // Whole words only, overlapping where the length is not a multiple of the word: the words
    // still cover every byte of a name of up to 16 bytes.
    if (n >= 8) {
      k.W0 = Load64(p);
      k.W1 = Load64(n >= 16 ? p + 8 : p + n - 8);
    } else if (n >= 4) {
      k.W0 = Load32(p) | Load32(p + n - 4) << 32;
    } else if (n > 0) {
      k.W0 = std::uint64_t(std::uint8_t(p[0])) | std::uint64_t(std::uint8_t(p[n / 2])) << 8 |
             std::uint64_t(std::uint8_t(p[n - 1])) << 16;
    }
    std::uint64_t h = Mix(Mix(0x9E3779B97F4A7C15ull ^ n, k.W0), k.W1);
    for (std::size_t off = 16; off < n; off += 8) h = Mix(h, Load64(p + std::min(off, n - 8)));
    h *= 0xC4CEB9FE1A85EC53ull;
    k.Hash = h ^ (h >> 29);
    return k;
  }
  struct Slot {
    TNameKey Key;
    TAccount* Account = nullptr;  // nil: an empty slot
  };
  void Grow();
  std::vector<Slot> fSlots;          // a power of two of them, or none
  std::vector<std::string> fNames;   // the name of each slot, beside the slots to keep them small
  std::size_t fCount = 0;
};

class TBalance {
public:
  explicit TBalance(TModelData* amd);
  ~TBalance();
  TBalance(const TBalance&) = delete;
  TBalance& operator=(const TBalance&) = delete;

  TModelData* md = nullptr;
  std::int32_t EntryLastEdit = 0;
  TPersonItems Portfolios, EstateWills, CLGItems, CorpValues, JVOwnerships;
  TFinItemList CorpShares, RDSPs;
  std::array<TPersonItems, kDivTypeCount> CDivs;
  std::array<TPersonItems, kCrdUseTypeCount> CrdUses;
  std::unique_ptr<TAccountDate> adCGCredit, adGEICredit;

  TDateTime DataLastEdit() const { return fDataLastEdit; }
  void SetDataLastEdit(TDateTime v) { fDataLastEdit = v; }

  // ---- the name list ----
  int Count() const { return static_cast<int>(fLines.size()); }
  const std::string& Strings(int Index) const;
  TAccount* GetAccount(int Index) const;
  // Frees every account and empties the name list and index; lists, pools and credit years stay.
  void Clear();

  // A new account appended under the name (also when the name exists: the index then gives the
  // new one).
  TAccount* Add(const std::string& AccountName, const std::string& Accounts);
  TAccount* Find(const std::string& AccountName) const { return fAccountDictionary.Find(AccountName); }
  TAccountDate* FindAccountDate(const std::string& AccountName, std::int32_t Year) const;
  TAccount* FindOrAdd(const std::string& AccountName);
  // Frees Account's years when given, else sets it to a new account under AccountName.
  void ClearOrAdd(TAccount*& Account, const std::string& AccountName);

  // ---- copying ----
  // A copy bound to amd (the caller owns it): lists with items found again in amd, accounts with
  // their years up to YearTo, item values only with CloneAll or for "-5419" and "-8743".
  std::unique_ptr<TBalance> Clone(TModelData* amd, bool CloneAll, std::int32_t YearTo) const;
  // Makes this balance what Clone(amd, true, -1) of Src would make, reusing the accounts and
  // years this balance already holds where Src holds the same names and years in the same order.
  void CopyFrom(const TBalance& Src, TModelData* amd);
  void AssignYear(TBalance* Source, std::int32_t Year);
  void AssignYearForAccount(TBalance* Source, const std::string& AccountID, std::int32_t Year);
  // Takes Year from SrBalance, whole accounts this balance lacks, and drops accounts SrBalance
  // lacks.
  void ResetYearValues(const TBalance* SrBalance, std::int32_t Year);

  // ---- posting ----
  // Adds Val to each account of the comma list ("-" before a name: -Val) for the person and year.
  void SummOrAdd(const std::string& AccountIDs, std::int32_t Year, std::int32_t PeopleID, double Val);
  // The accounts of a comma list as SummOrAdd finds or adds them, in the list's order, each with
  // its sign; resolved at the first posting and kept by the poster while no line is removed.
  struct TPostTargets {
    bool Resolved = false;
    std::vector<std::pair<TAccount*, bool>> Accounts;  // the account, true for a "-" name
  };
  // SummOrAdd through Targets: the list's accounts are looked up by name only at the first call.
  void SummOrAdd(TPostTargets& Targets, const std::string& AccountIDs, std::int32_t Year,
                 std::int32_t PeopleID, double Val);
  TAccountDate* SummOrAddDate(std::string_view AccountID, std::int32_t Year, std::int32_t PeopleID,
                              double Val);
  static void SummAccounts(const TAccount* src, TAccount* dst);

  // ---- capital-gains pools and credit years (ZQFnBalance_CG.cpp) ----
  TCGManager* GetPartyCGManager(std::int32_t PartyID);
  void InitCGCredit(std::int32_t aYear, std::int32_t iDate);
  void InitCEICredit(std::int32_t aYear, std::int32_t iDate);

  // ---- the file and the text dump (ZQFnBalance_File.cpp) ----
  // Writes the balance to fname through "~" + the file name in the same folder, renamed into
  // place when complete. Throws on failure; the old file is then untouched.
  void Save(const std::string& fname) const;
  // Replaces the content by the file's, resolving item IDs against amd. A damaged file raises
  // EBalanceFileError (or "Duplicate Year in TAccount") and leaves the balance empty.
  void Load(const std::string& fname, TModelData* amd);
  // The same over a reader already holding the bytes.
  void Load(TBufReadFile& f, TModelData* amd);
  // The text dump: one line per person value, "year<TAB>person<TAB>account<TAB>value" + CR LF.
  void Print(const std::string& aFileName) const;
  std::string PrintText() const;

  // ---- queries (ZQFnBalance_Queries.cpp) ----
  double FindVal(const std::string& AccountName, std::int32_t Year, std::int32_t PeopleID,
                 double DefVal) const;
  double FindValX(const std::string& AccountName, std::int32_t Year,
                  std::span<const std::int32_t> PeopleIDs) const;
  double FindValXX(const std::string& AccountName, std::int32_t Year) const;
  double FindValSumm(const std::string& AccountName, std::int32_t PeopleID, double DefVal) const;
  double FindValSummX(const std::string& AccountName, std::span<const std::int32_t> PeopleIDs,
                      std::int32_t YearTo) const;
  double FindValSummFromYear(const std::string& AccountName, std::int32_t PeopleID,
                             std::int32_t Year, std::int32_t LastYear) const;
  double AccountTotal(const std::string& AccountID, std::int32_t FromYear, std::int32_t ToYear,
                      std::int32_t PeopleID) const;
  double AccountTotalFromYear(const std::string& AccountID, std::int32_t FromYear,
                              const TParticipant* People) const;
  double AccountMax(const std::string& AccountID, std::int32_t FromYear, std::int32_t ToYear,
                    std::int32_t PeopleID) const;
  void AccountMin(const std::string& AccountID, std::int32_t FromYear, std::int32_t ToYear,
                  std::int32_t PeopleID, TIndDblObjRec& Result) const;
  void AccountFAMin(std::int32_t FromYear, std::int32_t ToYear, std::int32_t PeopleID,
                    TIndDblObjRec& Result) const;
  void AccountCFMin(std::int32_t FromYear, std::int32_t ToYear, std::int32_t PeopleID,
                    TIndDblObjRec& Result) const;
  double GetTaxLineValue(const std::string& TaxLineNo, std::int32_t Year,
                         std::int32_t PeopleID) const;

  // ---- account breakdowns ----
  void ListAllE(const std::string& AccountID, std::int32_t Year, TStringList& Result) const;
  std::string ListPopulatedAccounts(const std::string& MainAcc, std::span<const std::int32_t> PIDs,
                                    std::int32_t YearFrom, std::int32_t YearTo,
                                    std::span<const std::string> ExcludeAcc) const;
  void ExploreAccount(const std::string& AccountID, std::int32_t Year, std::int32_t PeopleID,
                      TStringList& Result) const;
  void ExploreEntry(const std::string& AccountID, const std::string& EntryID, std::int32_t Year,
                    std::int32_t PeopleID, TStringList& Result) const;
  void ListAccountItems(const std::string& AccountID, std::span<const std::int32_t> ExcludedEntries,
                        std::int32_t Year, std::int32_t PeopleID, TStringList& Result,
                        double& Summ) const;

  std::unordered_map<std::int32_t, std::unique_ptr<TCGManager>>& CGManagers() {
    return fCGManagersList;
  }

private:
  struct Line {
    std::string Name;
    std::unique_ptr<TAccount> Account;
  };
  // The IDs of the model's principals (status PEOPLE_PRT), in participant order.
  std::vector<std::int32_t> PrincipalSet() const;
  // The model's capital-gains inclusion rate of the year; kDefaultCGRate without a model.
  double CGRate(std::int32_t Year) const;
  void RemoveLine(int Index);
  void ListEntryAccounts(const std::string& AccountID, std::int32_t Year, std::int32_t PeopleID,
                         std::int32_t First, std::int32_t Second, TStringList& Target) const;
  // Empties the accounts, the lists and the stamps (the state a failed load leaves).
  void ClearContent();

  std::vector<Line> fLines;
  TAccountNameIndex fAccountDictionary;
  // The accounts Clear gave up, emptied, by name: an account added again under its name takes
  // its account, and the records of its years, back (see TAccount::Clear).
  std::unordered_map<std::string, std::unique_ptr<TAccount>> fSpareAccounts;
  std::unordered_map<std::int32_t, std::unique_ptr<TCGManager>> fCGManagersList;
  TDateTime fDataLastEdit = 0;
};

// A balance file that ends early or whose counts exceed its data.
class EBalanceFileError : public Exception {
public:
  using Exception::Exception;
};

}  // namespace zq
