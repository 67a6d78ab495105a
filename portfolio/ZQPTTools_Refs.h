#pragma once
// Allocation references: the short text an investment item stores to name its allocation, and the
// routines that answer the item's questions (returns, fees, geography, turnover) from it; the
// returns comparison of the investment policy statement.
//
// A reference is at least three fields joined by "|": the kind (a TPortAllocType ordinal; missing
// or not a number: PAT_Basic), the allocation's UID in base 62 (empty or 0: the reference names no
// allocation), the turnover rate stored with it ('.'-decimal), and everything after the third "|",
// the reference's own allocation text (it may itself contain "|"). Without a UID the own text is
// the allocation text (for the banking kind the interest rate); a detailed reference that names an
// allocation may carry its own holdings of it as "UID:detailed text".
//
// None of these routines raises for a bad reference: a reference to an allocation that exists
// nowhere gives an allocation without name or text whose figures are all 0.
#include <array>
#include <memory>
#include <span>
#include <string>

#include "platform/ZQStrings.h"
#include "portfolio/ZQPTTools_Alloc.h"

namespace zq {

// "Interest Return", "Dividend Return", "Foreign Dividend Return", "Capital Gains Return",
// "Net Asset Value Growth", "Return of Capital", "Total Return", "MER / Fees", "Net Return",
// "Standard Deviation" (set by InitReturnKindNames, emptied at the unit's finalization).
extern std::array<std::string, 10> ReturnKindNames;
void InitReturnKindNames();

// In a turnover text ("Ind:rate" entries joined by "~", a "=" between the entries by sub-class and
// those by header), the rate of the first entry with key Ind in the part after "=" (second) or
// before it; 0 when none.
double GetAllocClassShare(int Ind, const std::string& text, bool second);

TPortAllocType GetAllocRefType(const std::string& ref);
std::string GetAllocRefUIDStr(const std::string& ref);
double GetAllocRefStoredTurnover(const std::string& ref);
// The allocation text the reference stands for: the named allocation's text (for a detailed one
// the reference's own holdings when they name that allocation), or the own text without a UID.
std::string GetAllocRefAllocStr(const std::string& ref);
// GetAllocRefAllocStr of a library reference; empty for every other kind.
std::string GetLibAllocRefStr(const std::string& ref);
// A new allocation for the reference (the caller owns it): UID, kind and text of the reference,
// with name, RunStD, JustMF and Custom of the named allocation when it is found. In a stochastic
// run a custom allocation or one without UID draws with StochasticStD (its own deviation when that
// is -1).
std::unique_ptr<TPortAllocation> NewAllocFromRef(const std::string& ref);

// The allocation of a reference: with a UID the library's (or the user copy's) own object,
// borrowed (null when none); without one a new "Current Holdings" allocation, owned here.
struct TAllocOfRef {
  TPortAllocation* Alloc = nullptr;         // the allocation, borrowed or Owned.get()
  std::unique_ptr<TPortAllocation> Owned;   // set when the allocation was made for the reference
};
TAllocOfRef GetAllocOfRef(const std::string& ref);

// Fees of Alloc, or of the reference's allocation when Alloc is null; 0 for the banking kind.
double GetAllocRefFees(TPortAllocation* Alloc, const std::string& ref);
// IntR, DivR, FDivR, CGR, NAVR, ROC := 0 (Fees is left as it is), then the reference's returns
// for the year: the banking rate as interest, else the allocation's returns.
void GetAllocRefReturns(const std::string& ref, double& IntR, double& DivR, double& FDivR, double& CGR,
                        double& NAVR, double& ROC, double& Fees, int Year);
double GetAllocRefTotalReturn(const std::string& ref, int Year);
// The returns with the foreign dividends in DivR and Growth = gains + NAV growth; TurnOver from the
// allocation for basic and SMA references, else the stored rate.
void GetAllocRefReturnsAndTurnover(const std::string& ref, double& IntR, double& DivR, double& Growth,
                                   double& TurnOver, double& Fees, int Year);
// Basic and SMA: the allocation's rate; library: the weighted library rate; detailed: 0; any other
// kind the stored rate.
double GetAllocRefTurnoverRate(const std::string& ref);
double GetAllocRefAllocTurnover(const std::string& ref);
double GetAllocRefLibAverageTurnover(const std::string& ref);
std::string GetAllocRefLibTurnOverRate(const std::string& ref);

// Clears the six arrays (four elements at least), then the regional returns of Alloc (or of the
// reference's allocation when Alloc is null): the banking rate as Canadian interest, else
// GetGeoReturns.
void GetAllocGeoReturns(TPortAllocation* Alloc, const std::string& ref, std::span<double> GeoIntR,
                        std::span<double> GeoDivR, std::span<double> GeoFDivR, std::span<double> GeoCGR,
                        std::span<double> GeoNAVR, std::span<double> GeoROCR, int Year);
void GetAllocRefGeoReturns(const std::string& ref, std::span<double> GeoIntR, std::span<double> GeoDivR,
                           std::span<double> GeoCGR, std::span<double> GeoNAVR, int Year);

double GetAllocRefUSCurrencyPercent(const std::string& ref);
double GetAllocRefUSGeoEstatePercent(const std::string& ref);
double GetAllocRefUSForEstatePercent(const std::string& ref);
void GetAllocRefTClassGeoCGRate(const std::string& ref, std::span<double> GeoAlloc);
double GetAllocRefGeoCGRate(const std::string& ref);

// Adds ten lines "Key|label|value 1|value 2|marker|N|X" comparing the returns of two allocations
// (null: all 0) for CurYear: interest, dividends, foreign dividends, gains, NAV growth, return of
// capital, total ("ttl"), fees, net ("ntl") and deviation ("std").
void AddReturnsComparisonLines(int Key, TStringList& list, TPortAllocation* Alloc1, TPortAllocation* Alloc2, int N,
                               double X);

}  // namespace zq
